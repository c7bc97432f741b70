/*
 * Drives the mission HUD in two ways: Update polls the held gun, health and kills each frame,
 * while the public methods push crosshair, damage, paint and instruction changes. OnAlive claims
 * the static handle and looks for the player; OnFirstFrame looks again if no weapon handler was
 * found, then starts the repeating connection check, which writes the world's time scale. Widgets
 * are reached through handles tested before use, so a HUD without one skips that readout. Ammo and
 * kill texts are rewritten only when their numbers change, and damage opacity is raised by
 * DamageFeed and worn down by Update.
 */
#include "hud/PlayerCanvas.h"

#include <charconv>

#include "characters/Actor.h"
#include "characters/CharacterHealth.h"
#include "characters/CharacterMotor.h"
#include "core/DataHandler.h"
#include "core/GameManager.h"
#include "core/RuntimeResources.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tweens.h"
#include "engine/tween/UiTween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "services/AddsCalling.h"
#include "services/Analytics.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
const MessageId OP_RESET_BTN{"ResetBtn"};
const MessageId OP_CHECK_INTERNET{"CheckInternetConnection"};

// Counted from zero, so the panel needs at least three images before the slot may be read.
constexpr size_t PICTURE_SLOT = 2;  // the third image of the instruction panel
constexpr size_t PANEL_IMAGE_ROOM = 8;

// The missing HUD is reported once per scene: callers ask on every event.
class MissingCanvasReport : public WorldSystem
{
public:
    // Lives in a world system rather than in the HUD, because it is needed exactly when there is
    // no HUD to hold it.
    bool reported = false;
    void SceneUnloading(Scene&) override { reported = false; }
    void SceneLoaded(Scene&) override { reported = false; }
};

// Prefers the health the motor already refers to and searches its object only when that handle is
// empty. The result can still be null, so callers must test it.
CharacterHealth* HealthOf(const CharacterMotor& motor)
{
    if (CharacterHealth* h = motor.health.Get())
        return h;
    return motor.GetComponent<CharacterHealth>();
}

// Writes "magazine / reserve" into `out`; the length written.
size_t FormatAmmo(int magazine, int reserve, char (&out)[32])
{
    // The longest int, -2147483648, takes 11 characters, so 12 are enough here. With the three
    // separator characters at most 14 are used, which leaves at least 18 for the reserve. For 30
    // and 90 the result is "30 / 90" with length 7; no terminator is written, so the length must
    // travel with the buffer.
    char* p = std::to_chars(out, out + 12, magazine).ptr;
    *p++ = ' ';
    *p++ = '/';
    *p++ = ' ';
    p = std::to_chars(p, out + sizeof out, reserve).ptr;
    return static_cast<size_t>(p - out);
}
}  // namespace

PlayerCanvas* PlayerCanvas::Canvas()
{
    if (PlayerCanvas* c = canvas.Get())
        return c;
    if (World* world = World::CurrentOrNull()) {
        MissingCanvasReport& report = world->System<MissingCanvasReport>();
        if (!report.reported) {
            report.reported = true;
            Log::Write(LogLevel::Error, NO_CANVAS);
        }
    }
    return nullptr;
}

void PlayerCanvas::OnAlive()
{
    // The first live HUD keeps the handle. A second one destroys its own object and returns before
    // it claims anything, so callers of Canvas() go on seeing the first.
    PlayerCanvas* live = canvas.Get();
    if (live && live != this) {
        Destroy(Owner());
        return;
    }
    canvas = this;
    panelImages.reserve(PANEL_IMAGE_ROOM);
    if (!playerWeaponHandler)
        FindPlayer();
}

// Fills the weapon handler, then health and team record from the same player object. It runs only
// while playerWeaponHandler is empty, so a scene that sets the handler by hand gets no help here
// with playerHealth and playerActor.
void PlayerCanvas::FindPlayer()
{
    // The player may still be switched off while the scene comes alive.
    GameObject* player = nullptr;
    if (WeaponHandler* handler = GetWorld().FindFirst<WeaponHandler>(true)) {
        playerWeaponHandler = handler;
        player = &handler->Owner();
    } else {
        // Without an inventory there is no gun to show, but the player's root (tagged
        // "Player") still has a health and a team record to show.
        std::vector<Actor*> actors;
        GetWorld().FindAll<Actor>(actors, true);
        for (Actor* a : actors)
            if (a->Owner().CompareTag("Player")) {
                // The first tagged actor wins; other actors, such as enemies, are passed over by
                // the tag test.
                player = &a->Owner();
                break;
            }
        Log::WarningOnce(this, "PlayerCanvas on '%s': no WeaponHandler in the scene, so no gun to show%s",
                         Owner().Name().c_str(), player ? "" : " and no player");
        if (!player)
            return;
    }
    // Set in the scene, they stay; only empty ones are taken from the player.
    if (!playerHealth)
        playerHealth = player->GetComponent<CharacterHealth>();
    if (!playerActor)
        playerActor = player->GetComponent<Actor>();
}

void PlayerCanvas::OnDestroyed()
{
    // A duplicate HUD being destroyed does not hold the handle, and without this test it would
    // clear the live one's entry.
    if (canvas.Holds(this))
        canvas.Reset();
}

void PlayerCanvas::OnFirstFrame()
{
    if (!playerWeaponHandler)
        FindPlayer();
    if (Image* portrait = playerImage.Get()) {
        DataHandler* data = DataHandler::Instance();
        // The portrait needs both the saved selection and the level table, so the table is asked
        // for only once the selection is there. An index outside the table leaves the authored
        // portrait in place.
        RuntimeResources* table = data ? RuntimeResources::Instance() : nullptr;
        if (data && table) {
            const int index = data->SelectedCharacterIndex();
            if (index >= 0 && index < static_cast<int>(table->characterImages.size()))
                portrait->SetPicture(table->characterImages[static_cast<size_t>(index)]);
            else
                Log::Warning("PlayerCanvas on '%s': no character portrait %d in the level table (it has %d)",
                             Owner().Name().c_str(), index, static_cast<int>(table->characterImages.size()));
        }
    }
    // The first check comes one full period after the start, not on this frame.
    CallRepeating(OP_CHECK_INTERNET, CONNECTION_PERIOD, CONNECTION_PERIOD);
}

// The damage overlay fades in a straight line: from the 2.0 a hit writes, at 2.0 per second, it
// reaches 0 after one second. MoveTowards stops at 0, so the opacity does not go negative.
void PlayerCanvas::Update(float dt)
{
    RefreshAmmo();
    RefreshHealth();
    RefreshEnemyHealth();
    RefreshKills();
    if (CanvasGroup* group = damageGroup.Get())
        group->alpha = Mathf::MoveTowards(group->alpha, 0.0f, DAMAGE_FADE_RATE * dt);
}

void PlayerCanvas::RefreshAmmo()
{
    const WeaponHandler* handler = playerWeaponHandler.Get();
    const Weapon* gun = handler ? handler->currentWeapon.Get() : nullptr;
    if (!gun)
        return;  // between a throw and the next equip: the last readout stays
    if (Image* icon = gunImage.Get()) {
        // A gun without an icon (the empty hand) shows none rather than a blank box.
        icon->SetEnabled(gun->gunIcon != nullptr);
        if (gun->gunIcon)
            icon->SetPicture(gun->gunIcon->Name());
    }
    // ammoShown forces the first write whatever the counts are. The remembered counts are updated
    // only after a text was written, so a readout that is attached later still gets filled.
    if (ammoShown && gun->currentBullets == shownMagazine && gun->bulletsLeft == shownReserve)
        return;
    if (Text* text = gunData.Get()) {
        char buffer[32];
        const size_t length = FormatAmmo(gun->currentBullets, gun->bulletsLeft, buffer);
        text->SetText(std::string_view(buffer, length));
        shownMagazine = gun->currentBullets;
        shownReserve = gun->bulletsLeft;
        ammoShown = true;
    }
}

void PlayerCanvas::RefreshHealth()
{
    const CharacterHealth* health = playerHealth.Get();
    Slider* bar = playerHealthslider.Get();
    if (!health || !bar)
        return;
    // The maximum goes first, so that the value is set against the range it belongs to.
    bar->SetMaxValue(health->StartingHealth());
    bar->SetValue(health->CurrentHealth());
}

// One bar stands for the whole enemy side: starting and current health are summed over the list.
// Two enemies with 100 each, one at 40 and one dead at 0, give a bar of 40 out of 200. If the dead
// one's object is then destroyed, it leaves both sums and the bar becomes 40 out of 100.
void PlayerCanvas::RefreshEnemyHealth()
{
    GameManager* manager = GameManager::Instance();
    if (!manager)
        return;
    if (manager->enemyCharacters.empty()) {
        // Not collected yet: ask once (the mission controller collects them itself when the
        // match starts), so a scene without enemies is not searched every frame.
        if (askedForCharacters)
            return;
        // Set before the request, so even a search that finds nobody is not repeated by this HUD.
        askedForCharacters = true;
        manager->GetAllCharacters();
        return;  // the bar stays as it is this frame
    }
    float starting = 0.0f;
    float current = 0.0f;
    for (const Handle<CharacterMotor>& entry : manager->enemyCharacters) {
        const CharacterMotor* motor = entry.Get();
        const CharacterHealth* health = motor ? HealthOf(*motor) : nullptr;
        if (!health)
            continue;  // destroyed since the list was made: nothing left to read
        // A dead enemy still counts, its health at 0 or below as it stands.
        starting += health->StartingHealth();
        current += health->CurrentHealth();
    }
    if (Slider* bar = enemyHealthslider.Get()) {
        bar->SetMaxValue(starting);
        bar->SetValue(current);
    }
}

// Works like the ammo readout: killsShown forces the first write, and later frames return early
// while the count is unchanged. Sixteen characters hold any int.
void PlayerCanvas::RefreshKills()
{
    const Actor* actor = playerActor.Get();
    Text* text = killText.Get();
    if (!actor || !text || (killsShown && actor->kills == shownKills))
        return;
    char buffer[16];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, actor->kills).ptr;
    text->SetText(std::string_view(buffer, static_cast<size_t>(end - buffer)));
    shownKills = actor->kills;
    killsShown = true;
}

void PlayerCanvas::SetCrossHairColor(Actor* actor1, Actor* actor2, bool hasTarget)
{
    Image* crosshair = crossHairImage.Get();
    if (!crosshair)
        return;
    if (!hasTarget || !actor2) {
        // A target claimed without a team record reads as no target.
        crosshair->color = Color::White;
        return;
    }
    // Teams are compared by actorID. With no actor1 there is nothing to match, so the target
    // counts as hostile and the crosshair turns red.
    const bool sameTeam = actor1 && actor1->actorID == actor2->actorID;
    crosshair->color = sameTeam ? Color::Green : Color::Red;
}

// Turns the arrow by the angle between the source's forward direction and the line to the target.
// Angle has no sign, so the cross product supplies the side, read against the HUD's up axis. With
// forward (0,0,1), the target along (1,0,0) and up (0,1,0), the cross product is (0,1,0), the sign
// is +1 and the arrow gets -90 degrees. A target straight behind gives a zero cross product, which
// counts as +1.
void PlayerCanvas::DamageFeed(GameObject& source, GameObject& target)
{
    const Vector3 forward = source.Forward();
    const Vector3 d = (target.Position() - source.Position()).Normalized();
    const Vector3 c = Vector3::Cross(forward, d);
    const float a = Vector3::Angle(d, forward);
    const float s = Vector3::Dot(Owner().Up(), c) >= 0.0f ? 1.0f : -1.0f;
    if (GameObject* arrow = damageIndicator.Get())
        arrow->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, -(a * s)));
    if (CanvasGroup* group = damageGroup.Get())
        group->alpha = DAMAGE_FLASH;
}

void PlayerCanvas::SetPaint(const PaintData& paint)
{
    // A station set for a longer palette must not read past this one: Current() gives white.
    const Color colour = paint.Current();
    if (!paint.InRange())
        Log::WarningOnce(this, "PlayerCanvas on '%s': paint index %d is outside the palette of %d; showing white",
                         Owner().Name().c_str(), paint.currentColor, static_cast<int>(paint.colors.size()));
    if (Image* swatch = colorImg.Get()) {
        GameObject& o = swatch->Owner();
        Tweens::PunchScale(o, Vector3(1.5f, 1.5f, 1.5f), 0.3f, 10, 1.0f);
        Tweens::PunchRotation(o, o.LocalRotation().EulerAngles() + Vector3(30.0f, 30.0f, 30.0f), 0.2f, 2, 1.0f);
        swatch->color = colour;
    }
    if (ParticleSystem* splash = splashParticles.Get()) {
        // The colour is set before Play, and a splash still running is stopped first, so the new
        // one starts in the new paint.
        splash->startColor = colour;
        if (splash->IsPlaying())
            splash->Stop();
        splash->Play();
    }
}

void PlayerCanvas::ShowInstructionPanel(std::string_view msg)
{
    ShowInstruction(msg, false, nullptr);
}

void PlayerCanvas::ShowInstructionPanel(std::string_view msg, Texture* sprite)
{
    ShowInstruction(msg, true, sprite);
}

// Shared by both overloads. Asking for a picture with a null sprite is not the same as asking for
// none: the first shows the slot in white with an empty picture name, the second makes it
// transparent. The text is set before the panel is looked up, so it changes even when the panel is
// missing.
void PlayerCanvas::ShowInstruction(std::string_view msg, bool withPicture, Texture* sprite)
{
    if (Text* text = instructionText.Get())
        text->SetText(msg);
    GameObject* panel = InstructionPanel.Get();
    if (!panel) {
        Log::WarningOnce(this, "PlayerCanvas on '%s': no InstructionPanel", Owner().Name().c_str());
        return;
    }
    panelImages.clear();
    panel->FindAllInChildren<Image>(panelImages);
    if (panelImages.size() > PICTURE_SLOT) {
        Image* picture = panelImages[PICTURE_SLOT];
        if (withPicture) {
            picture->color = Color::White;
            picture->SetPicture(sprite ? std::string_view(sprite->Name()) : std::string_view());
        } else {
            picture->color = Color::Clear;
        }
    } else {
        Log::WarningOnce(this, "PlayerCanvas on '%s': the instruction panel has %d images, the picture is the third",
                         Owner().Name().c_str(), static_cast<int>(panelImages.size()));
    }
    // Emptied at once because these are raw pointers, which would dangle if the panel were
    // destroyed before the next call. The capacity stays for reuse.
    panelImages.clear();
    if (CanvasGroup* group = panel->GetComponent<CanvasGroup>()) {
        group->alpha = 1.0f;
        group->interactable = true;
        group->blocksRaycasts = true;
    }
    if (UiRect* rect = panel->GetComponent<UiRect>())
        Tweens::AnchorPosY(*rect, 0.0f, INSTRUCTION_SLIDE);
    if (UiTween* tween = panel->FindInChildren<UiTween>())
        tween->Play();
    if (Button* button = panel->FindInChildren<Button>()) {
        // Keeps the message from being dismissed by a tap already under way; ResetBtn unlocks the
        // button after INSTRUCTION_LOCK.
        button->SetInteractable(false);
        CallLater(OP_RESET_BTN, INSTRUCTION_LOCK);
    }
}

// Blocks input first, then slides the panel away by twice the screen height, for example to 2160
// on a screen 1080 high. The opacity is left alone and the object stays active, so ShowInstruction
// only has to slide it back to 0.
void PlayerCanvas::HideInstructionPanel()
{
    GameObject* panel = InstructionPanel.Get();
    if (!panel)
        return;
    if (CanvasGroup* group = panel->GetComponent<CanvasGroup>()) {
        group->interactable = false;
        group->blocksRaycasts = false;
    }
    if (UiRect* rect = panel->GetComponent<UiRect>())
        Tweens::AnchorPosY(*rect, 2.0f * static_cast<float>(Screen::Height()), INSTRUCTION_SLIDE);
}

// Looks the panel and button up again instead of keeping pointers, since either may be gone by the
// time the delayed call arrives.
void PlayerCanvas::ResetBtn()
{
    if (GameObject* panel = InstructionPanel.Get())
        if (Button* button = panel->FindInChildren<Button>())
            button->SetInteractable(true);
}

void PlayerCanvas::SetObjectiveText(std::string_view txt)
{
    if (Text* text = missionText.Get())
        text->SetText(txt);
}

void PlayerCanvas::RateUs()
{
    AddsCalling::Show_Rating();
}

void PlayerCanvas::QuitGame()
{
    Application::Quit();
}

void PlayerCanvas::ShowAd()
{
    AddsCalling::Hidee();
}

void PlayerCanvas::ShowRewardVideo()
{
    AddsCalling::Show_Rewarded_Ads();
}

// Without an analytics service the screen hit goes to the debug log, so callers need not check for
// one.
void PlayerCanvas::LogAnalyticsScreen(const std::string& msg)
{
    if (Analytics* analytics = Analytics::Instance())
        analytics->LogScreen(msg);
    else
        Log::Debug("no analytics hook for the screen hit \"%s\"", msg.c_str());
}

// Treats a paused game as normal even when offline, so the warning panel stays hidden then. Each
// run writes the time scale outright, so a value set elsewhere lasts only until the next check.
void PlayerCanvas::CheckInternetConnection()
{
    const bool online = Application::Reachability() != NetworkReachability::NotReachable;
    const GameManager* manager = GameManager::Instance();
    const bool paused = manager && manager->pause;
    TimeState& time = GetWorld().Time();
    const bool normal = online || paused;
    if (GameObject* panel = internetPanel.Get())
        panel->SetActive(!normal);
    time.timeScale = normal ? 1.0f : OFFLINE_TIME_SCALE;
    // The physics step shrinks with the time scale: offline it is 0.1 * 0.02 = 0.002 game seconds.
    // That keeps 50 steps per real second, so slowed motion stays smooth.
    time.fixedDeltaTime = time.timeScale * PHYSICS_STEP;
}
