// Damage from a hit to the knock-out: health, messages, the damage number, dying once.

#include "CharacterFixture.h"

#include "engine/anim/Animator.h"
#include "engine/ui/Text.h"
#include "hud/PopupText.h"

namespace
{
using HealthTest = CharacterTest;

// Fills in the parts of a hit that these tests do not vary. The default point is 1 m above the
// ground at the origin.
Hit MakeHit(Actor* shooter, float damage, Vector3 at = {0, 1, 0}, Color col = Color::Red)
{
    return Hit(shooter, Vector3::Forward(), at, 0, damage, 0.0f, 0.0f, col);
}

// The text that the last damage number shows: the shown text that is not idle.
std::vector<PopupText*> ShownTexts(World& world)
{
    // Idle texts of the pool are inactive objects, so the active flag tells a shown number from a
    // waiting one.
    std::vector<PopupText*> all, shown;
    world.FindAll(all, true);
    for (PopupText* t : all)
        if (t->Owner().ActiveSelf())
            shown.push_back(t);
    return shown;
}
}  // namespace

// The bullet's side of a kill: the flag comes back true, the shooter counts the kill and
// its components hear "OnKill"; the victim hears "OnHit" then "OnKnockOut" and dies once.
TEST_F(HealthTest, HitToKnockOutAndKillCount)
{
    // Without a pool on a canvas the hit would show no number, and the count of shown texts below
    // would be 0.
    MakePopupPool(world);
    GameObject& shooterObject = MakeCharacter(world, {.name = "Player", .team = 1});
    GameObject& victimObject =
        MakeCharacter(world, {.name = "Gangster", .team = 0, .position = {0, 0, 5}, .health = 15});
    Frame();
    CharacterHealth& victim = *victimObject.GetComponent<CharacterHealth>();
    int deaths = 0;
    victim.OnDeath.AddListener([&] { ++deaths; });

    bool killed = false;
    // Found through the interface, so the test depends on no more than what a bullet needs to know
    // of its victim.
    IDamageable* target = victimObject.GetComponent<IDamageable>();
    ASSERT_NE(target, nullptr);
    // Damage of 15.9 removes 15 whole points from a health of 15, which leaves exactly 0, and 0
    // already counts as dead.
    target->TakeDamage(MakeHit(shooterObject.GetComponent<Actor>(), 15.9f), killed);
    if (killed)
        shooterObject.GetComponent<Actor>()->KillUpdate();

    EXPECT_TRUE(killed);
    EXPECT_FLOAT_EQ(victim.CurrentHealth(), 0.0f);
    EXPECT_TRUE(victim.IsDead());
    EXPECT_EQ(deaths, 1);
    // Comparing the whole list checks the order and also that neither message came twice.
    EXPECT_EQ(victimObject.GetComponent<MessageRecorder>()->heard, (std::vector<std::string>{"OnHit", "OnKnockOut"}));
    EXPECT_EQ(shooterObject.GetComponent<Actor>()->kills, 1);
    EXPECT_EQ(shooterObject.GetComponent<MessageRecorder>()->heard, std::vector<std::string>{"OnKill"});

    // A second hit in the same frame finds the character dead: nothing at all happens.
    bool secondKilled = false;
    // The flag must stay false here, or a shooter with two bullets in one frame would count the
    // same kill twice.
    target->TakeDamage(MakeHit(shooterObject.GetComponent<Actor>(), 30.0f), secondKilled);
    EXPECT_FALSE(secondKilled);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(victimObject.GetComponent<MessageRecorder>()->heard.size(), 2u);
    // No frame has run since the first hit, so its number is still showing and is the one counted.
    EXPECT_EQ(ShownTexts(world).size(), 1u) << "no second damage number";
    victim.Dead();
    EXPECT_EQ(deaths, 1) << "a death bound in the scene raises OnDeath only once";
}

// The knock-out plays "Death" and, with no camera to see it, the body is gone at the
// first one-second check.
TEST_F(HealthTest, KnockedOutCharacterPlaysDeathThenVanishesOffScreen)
{
    // The world has no camera, so nothing can see the body and the first check is free to remove
    // it.
    GameObject& victimObject = MakeCharacter(world, {.name = "Gangster", .health = 10, .animator = true});
    Frame();
    bool killed = false;
    victimObject.GetComponent<CharacterHealth>()->TakeDamage(MakeHit(nullptr, 50.0f), killed);
    // The animator needs a frame to act on the knock-out. "Death" may then be the state being
    // blended to or already the current one, so both are accepted.
    Frame();
    const Animator& anim = *victimObject.GetComponent<Animator>();
    EXPECT_TRUE(anim.GetNextAnimatorStateInfo(0).IsName("Death") ||
                anim.GetCurrentAnimatorStateInfo(0).IsName("Death"));
    // With the frame above this makes 51 frames, about 0.85 s; 15 more make 1.1 s, so the
    // one-second check falls between the two expectations.
    world.Step(50);
    EXPECT_TRUE(victimObject.ActiveSelf()) << "checked first one second after the knock-out";
    world.Step(15);
    EXPECT_FALSE(victimObject.ActiveSelf());
}

TEST_F(HealthTest, DamageRemovesWholePointsAndShowsTheExactNumber)
{
    struct Case
    {
        float health, damage;
        float left;
        const char* text;
        bool knockOut;
    };
    // Health drops by the whole part of the damage while the text keeps the fraction: 12.7 takes
    // 12 from 100 and shows "-12.7", and 0.5 takes nothing. Health is not held at zero, so 25 from
    // 10 leaves -15.
    const Case cases[] = {
        {100, 20, 80, "-20", false},   {100, 12.7f, 88, "-12.7", false}, {100, 0.5f, 100, "-0.5", false},
        {15, 15.9f, 0, "-15.9", true}, {10, 25, -15, "-25", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh world per case leaves one main camera and one shown number, with nothing carried
        // over from the case before.
        HeadlessWorld w;
        PrepareWorld(w);
        MakeCamera(w, {0, 1, -10}, {0, 0, 0});
        MakePopupPool(w);
        GameObject& o = MakeCharacter(w, {.health = c.health});
        w.Step(1);
        CharacterHealth& health = *o.GetComponent<CharacterHealth>();
        bool killed = false;
        health.TakeDamage(MakeHit(nullptr, c.damage, {0, 1, 0}, Color::Yellow), killed);
        EXPECT_FLOAT_EQ(health.CurrentHealth(), c.left);
        EXPECT_EQ(killed, c.knockOut);
        EXPECT_EQ(health.IsDead(), c.knockOut);
        const MessageRecorder& heard = *o.GetComponent<MessageRecorder>();
        ASSERT_FALSE(heard.heard.empty());
        EXPECT_EQ(heard.heard.front(), "OnHit") << "even a hit that removes nothing is told";
        // The health is lowered before "OnHit" is sent, so a receiver can read the result of the
        // hit.
        EXPECT_FLOAT_EQ(heard.healthAtHit, c.left) << "receivers see the lowered health";
        const std::vector<PopupText*> shown = ShownTexts(w);
        ASSERT_EQ(shown.size(), 1u);
        const Text* text = shown[0]->text.Get();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->color, Color::Yellow);
        // Placed at the hit point's pixel on the main camera's screen.
        const Vector3 screen = Camera::Main()->WorldToScreenPoint({0, 1, 0});
        EXPECT_NEAR(shown[0]->Owner().Position().x, screen.x, 0.01f);
        EXPECT_NEAR(shown[0]->Owner().Position().y, screen.y, 0.01f);
        EXPECT_FLOAT_EQ(shown[0]->Owner().Position().z, 0.0f);
    }
}

TEST_F(HealthTest, IntegerDamageHealingAndTheLateDeath)
{
    GameObject& o = MakeCharacter(world, {.health = 100});
    Frame();
    CharacterHealth& health = *o.GetComponent<CharacterHealth>();
    // Whole-number arguments select the overloads that take no Hit. Two calls of 40 would leave 20
    // if they lowered the health.
    health.TakeDamage(40);
    health.TakeDamage(40, Vector3::Zero());
    EXPECT_FLOAT_EQ(health.CurrentHealth(), 100.0f) << "integer damage never lowers the health";
    EXPECT_FALSE(health.IsDead());

    // 80 + 50 would be 130, so this heal has to run into the limit of 100.
    health.SetCurrentHealth(80);
    health.Heal(50);
    EXPECT_FLOAT_EQ(health.CurrentHealth(), 100.0f) << "healing stops at the full health";

    int deaths = 0;
    health.OnDeath.AddListener([&] { ++deaths; });
    // Health is put at 0 directly. After two more integer hits the character is dead and OnDeath
    // has been raised once in total, so repeated calls on a dead character must not raise it
    // again.
    health.SetCurrentHealth(0);
    health.TakeDamage(1, Vector3::Zero());
    health.TakeDamage(1, Vector3::Zero());
    EXPECT_TRUE(health.IsDead());
    EXPECT_EQ(deaths, 1);
    health.Heal(30);
    EXPECT_TRUE(health.IsDead()) << "healing does not revive";
}

TEST_F(HealthTest, SceneWithoutPopupPoolLogsOnceAndShowsNothing)
{
    GameObject& o = MakeCharacter(world, {.health = 100});
    Frame();
    // Created after the first frame, so the count covers what the two hits log.
    LogCapture log;
    CharacterHealth& health = *o.GetComponent<CharacterHealth>();
    bool killed = false;
    health.TakeDamage(MakeHit(nullptr, 10), killed);
    // The second hit shows that the message is not repeated. Both hits still lower the health, 100
    // - 10 - 10 = 80, because the missing pool affects only the display.
    health.TakeDamage(MakeHit(nullptr, 10), killed);
    EXPECT_FLOAT_EQ(health.CurrentHealth(), 80.0f);
    EXPECT_EQ(log.Count("CharacterHealth on 'Character': the scene has no PopupTextPool; damage numbers are not shown"),
              1);
    EXPECT_TRUE(ShownTexts(world).empty());
}

TEST_F(HealthTest, NonFiniteDamageIsRefused)
{
    // The pool is present so that the message about a missing one cannot mix with the warnings
    // counted below.
    MakePopupPool(world);
    GameObject& o = MakeCharacter(world, {.health = 100});
    Frame();
    LogCapture log;
    CharacterHealth& health = *o.GetComponent<CharacterHealth>();
    bool killed = false;
    // A NaN must never reach the health: it compares false with every number, so a check against 0
    // could no longer find the character dead.
    health.TakeDamage(MakeHit(nullptr, std::numeric_limits<float>::quiet_NaN()), killed);
    health.TakeDamage(MakeHit(nullptr, std::numeric_limits<float>::infinity()), killed);
    EXPECT_FLOAT_EQ(health.CurrentHealth(), 100.0f);
    // The flag is shared by both calls and not reset between them, so this one check covers the
    // NaN and the infinite hit.
    EXPECT_FALSE(killed);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 2);
}
