/*
 * Each frame the held gun is stepped first, so that its canFire flag is current. A ray through the
 * screen centre then picks the Actor in view, which can trigger a shot without any input, and the
 * fire button and reload key are read last. Every shot goes through ShootProjectile, which spends
 * a round and then launches the bullet. At start-up the same component attaches a character model
 * and connects it to the player's animator, hit flash and camera. Weapon and Actor are reached
 * through handles, which are tested before use.
 */
#include "weapons/PlayerFire.h"

#include "characters/Actor.h"
#include "characters/CharacterEffects.h"
#include "characters/Hit.h"
#include "core/DataHandler.h"
#include "core/RuntimeResources.h"
#include "engine/anim/Animator.h"
#include "engine/camera/ThirdPersonCameraRig.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "hud/PlayerCanvas.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

namespace
{
// The player's side, for a player object that lacks its Actor.
constexpr int PLAYER_TEAM = 1;

// Collects the matches before destroying any, so the hierarchy is not changed while it is being
// searched. The scratch vector also tells the compiler which T to look for; its pointers must not
// be used afterwards.
template <class T>
void DestroyAllBelow(GameObject& root, std::vector<T*>& scratch)
{
    scratch.clear();
    root.FindAllInChildren<T>(scratch, true);
    for (T* c : scratch)
        Destroy(*c);
}
}  // namespace

void PlayerFire::OnFirstFrame()
{
    wManager = GetComponent<WeaponHandler>();
    // Overwrites whatever mask was set before the first frame, so a different value has to be
    // assigned later than this.
    ignoneShoot = IGNORE_SHOOT;
    actor = GetComponent<Actor>();
    if (!wManager)
        Log::Warning("PlayerFire on '%s': no WeaponHandler on its object; the player cannot fire",
                     Owner().Name().c_str());
    if (!actor)
        Log::Warning("PlayerFire on '%s': no Actor on its object; the player counts as team %d", Owner().Name().c_str(),
                     PLAYER_TEAM);
    // The swatch shows the starting paint before any station changes it.
    if (PlayerCanvas* hud = PlayerCanvas::canvas.Get())
        hud->SetPaint(paintData);
    CreateDecyPlayerCharacter();
}

// Each early return leaves the player as it was. Once the model exists the order matters: physics
// parts are stripped, then an animator is chosen, and only then is the camera given a bone to look
// at.
void PlayerFire::CreateDecyPlayerCharacter()
{
    const DataHandler* data = DataHandler::Instance();
    const RuntimeResources* resources = RuntimeResources::Instance();
    if (!data || !resources) {
        Log::Warning("PlayerFire on '%s': no DataHandler or resource table; no character model is built",
                     Owner().Name().c_str());
        return;
    }
    const int index = data->SelectedCharacterIndex();
    // With 3 characters, 0 to 2 pass and -1 or 3 is refused; an empty table refuses every index.
    if (index < 0 || index >= int(resources->playerCharacters.size())) {
        Log::Warning("PlayerFire on '%s': selected character %d is outside the %d player characters; no model is "
                     "built",
                     Owner().Name().c_str(), index, int(resources->playerCharacters.size()));
        return;
    }
    const TemplateRef& ref = resources->playerCharacters[size_t(index)];
    // A level whose player already wears a body ships without the character templates.
    if (!Assets::IsRegularFile(Assets::ResourcePath(ref.name))) {
        Log::Warning("PlayerFire on '%s': no character template '%s'; the player keeps the body it has",
                     Owner().Name().c_str(), ref.name.c_str());
        return;
    }
    const Template* source = ref.Get();
    if (!source)
        return;
    GameObject* model = GetWorld().Instantiate(*source, Owner().Position(), Owner().Rotation(), &Owner());
    if (!model)
        return;
    // Replaces the world placement given to Instantiate: the model sits one unit below the
    // player's origin, in the player's own space.
    model->SetLocalPosition(Vector3(0.0f, -1.0f, 0.0f));
    model->SetLocalRotation(Quaternion::Identity());
    model->SetLocalScale(Vector3::One());
    // A visual model only: hits and physics belong to the player's own body.
    std::vector<Joint*> joints;
    // Joints go before the rigidbodies they tie together, so none is left attached to a removed
    // body.
    DestroyAllBelow(*model, joints);
    std::vector<Collider*> colliders;
    DestroyAllBelow(*model, colliders);
    std::vector<Rigidbody*> bodies;
    DestroyAllBelow(*model, bodies);
    ThirdPersonCameraRig* rig = Owner().FindInChildren<ThirdPersonCameraRig>(true);
    Animator* animator = model->FindInChildren<Animator>(true);
    if (!animator) {
        // A model without a controller of its own is driven by the player's, which takes
        // the model's bones from now on.
        animator = GetComponent<Animator>();
        if (animator)
            animator->Rebind();
    }
    // The hit flash shows on the model when the scene gave the player no parts of its own.
    if (CharacterEffects* fx = GetComponent<CharacterEffects>(); fx && fx->bodyMesh.empty()) {
        std::vector<SkinnedMeshRenderer*> parts;
        model->FindAllInChildren(parts, true);
        for (SkinnedMeshRenderer* part : parts)
            fx->bodyMesh.emplace_back(part);
    }
    // Has to follow the Rebind above, so that the head bone looked up on the player's animator is
    // the new model's.
    if (rig && animator)
        rig->SetLookAt(animator->GetBoneTransform(HumanBone::Head));
}

void PlayerFire::Update(float)
{
    WeaponHandler* wm = wManager.Get();
    if (!wm)
        return;
    wm->Tick();
    // Read only after Tick, so a gun swapped during that step is the one used below.
    Weapon* w = wm->currentWeapon.Get();
    if (!w)
        return;

    if (Camera* cam = Camera::Main()) {
        // The halves are whole pixels: 1920 by 1080 gives (960, 540), and a width of 1367 gives
        // 683.
        const Vector3 centre(float(Screen::Width() / 2), float(Screen::Height() / 2), 0.0f);
        const Ray ray = cam->ScreenPointToRay(centre);
        RaycastHit hit;
        // Despite its name, the mask lists the layers the ray can hit. Triggers are skipped, so an
        // invisible zone cannot block the view of a target.
        if (Physics::Raycast(ray.origin, ray.direction, CENTRE_RAY_LENGTH, hit, ignoneShoot, QueryTriggers::Ignore)) {
            // Only the collider's own object is asked for an Actor, so a collider on a child
            // object without one counts as scenery.
            Actor* target = hit.collider ? hit.collider->Owner().GetComponent<Actor>() : nullptr;
            Actor* self = actor.Get();
            // actorID is compared as a team number. Without an own Actor the player is team 1, so
            // a target with 1 is spared and one with 2 is shot at.
            const int team = self ? self->actorID : PLAYER_TEAM;
            if (target && target->actorID != team && w->canFire)
                ShootProjectile(paintData.Current());
            crossHairTarget = target;
            crossHairHasTarget = target != nullptr;
            ++crossHairUpdates;
            if (PlayerCanvas* hud = PlayerCanvas::Canvas())
                hud->SetCrossHairColor(self, target, target != nullptr);
        }
    } else {
        Log::WarningOnce(this, "PlayerFire on '%s': no main camera; nothing is under the crosshair",
                         Owner().Name().c_str());
    }

    // `canFire` is what the gun's own timing step left: the shot above does not clear it.
    const bool pressed = Input::GetButtonDown("Fire1");
    const bool held = Input::GetButton("Fire1");
    // The press lasts one frame, so a gun without autoFire shoots once per click; an autoFire gun
    // repeats while the button is held, whenever canFire allows.
    if (pressed && w->canFire && !w->autoFire)
        ShootProjectile(paintData.Current());
    if (held && w->canFire && w->autoFire)
        ShootProjectile(paintData.Current());

    // ReloadWeapon restarts its wait when called again, so the interacting test keeps repeated
    // presses from postponing the refill.
    if (Input::GetKeyDown(KeyCode::R) && w->currentBullets < w->bulletsPerMagezine && !w->interacting)
        Reload();
}

// Does not test canFire; the callers in Update do that.
void PlayerFire::ShootProjectile(Color color)
{
    WeaponHandler* wm = wManager.Get();
    Weapon* w = wm ? wm->currentWeapon.Get() : nullptr;
    if (!w)
        return;
    // PlayEffectsLocal also stops on an empty magazine but cannot report it, so without this test
    // a bullet would still be launched.
    if (w->currentBullets <= 0) {
        w->ReloadWeapon();
        return;
    }
    // Runs before the launch because it adds this shot's spread: from 0 with an addition of 0.1,
    // the bullet already flies with 0.1.
    w->PlayEffectsLocal(color);
    w->ShootProjectileBullet(color, ignoneShoot);
}

void PlayerFire::Reload()
{
    WeaponHandler* wm = wManager.Get();
    if (Weapon* w = wm ? wm->currentWeapon.Get() : nullptr)
        w->ReloadWeapon();
}

// The attacker is held by a handle and may be gone by now; then no feed is shown.
void PlayerFire::OnHit(const Hit& hit)
{
    PlayerCanvas* hud = PlayerCanvas::Canvas();
    const Actor* attacker = hit.attacker.Get();
    if (hud && attacker)
        hud->DamageFeed(Owner(), attacker->Owner());
}
