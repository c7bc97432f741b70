// The hit flash on each body renderer's own material, the character's sounds, and the
// state behaviour that holds a bool while its state runs.

#include "CharacterFixture.h"

#include "characters/ChangeStateBool.h"
#include "characters/CharacterEffects.h"
#include "characters/CharacterSounds.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace
{
using EffectsTest = CharacterTest;

struct FlashScene
{
    GameObject* character = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    SkinnedMeshRenderer* other = nullptr;  // another character's body on the same material
    CharacterEffects* effects = nullptr;
};

// Both renderers start on the same shared material, but only the character's body is listed in
// bodyMesh. The bystander therefore shows whether a flash leaks through the shared material.
FlashScene MakeFlashScene(World& world)
{
    Material* skin = Materials::Define("Flash Test Skin", ShaderKind::Lit);
    FlashScene s;
    s.character = &MakeCharacter(world, {.name = "Flashing"});
    GameObject& part = world.CreateObject("Body", s.character);
    s.body = &part.AddComponent<SkinnedMeshRenderer>();
    s.body->material = skin;
    GameObject& bystander = world.CreateObject("Bystander");
    s.other = &bystander.AddComponent<SkinnedMeshRenderer>();
    s.other->material = skin;
    s.effects = &s.character->AddComponent<CharacterEffects>();
    // MakeCharacter has already switched the object on, so the list is filled after the component
    // is added, yet before the first frame runs.
    s.effects->bodyMesh.emplace_back(s.body);
    return s;
}

void SendHit(GameObject& o)
{
    // The message goes straight to the components without passing through CharacterHealth, so
    // repeated hits neither lower health nor kill.
    o.SendMessage(MSG_ON_HIT, Hit(Vector3::Zero(), 0, 10.0f, 0, 0, Color::Red));
}
}  // namespace

// At 60 fps each 0.05 s step halves the flash; only this renderer's own copy changes.
TEST_F(EffectsTest, HitFlashesTheBodysOwnMaterialAndFades)
{
    FlashScene s = MakeFlashScene(world);
    // Taken before the hit, to show later that the shared colour has not moved.
    const Color sharedBefore = s.body->SharedMaterial()->GetColor(PROP_FRESNEL_COLOR);
    Frame();
    SendHit(*s.character);
    // The colour is white as soon as the message returns; no frame has to pass.
    EXPECT_EQ(s.effects->fresnelColor, Color(1, 1, 1, 1));
    // Four frames are about 0.067 s, past the step at 0.05 s but short of the one at 0.1 s, so red
    // is halved once. Alpha does not fade and stays at 1.
    world.Step(4);  // one fade step, 0.05 s after the first frame
    ASSERT_TRUE(s.body->HasOwnMaterial());
    const Color flashed = s.body->GetMaterial()->GetColor(PROP_FRESNEL_COLOR);
    EXPECT_NEAR(flashed.r, 0.5f, 1e-4f);
    EXPECT_NEAR(flashed.a, 1.0f, 1e-6f);
    EXPECT_EQ(s.body->SharedMaterial()->GetColor(PROP_FRESNEL_COLOR), sharedBefore)
        << "the shared material is untouched";
    EXPECT_NE(s.body->GetMaterial(), s.body->SharedMaterial());
    EXPECT_FALSE(s.other->HasOwnMaterial());

    // Seven frames in all are about 0.117 s, past the second step: 1, 0.5, 0.25.
    world.Step(3);
    EXPECT_NEAR(s.effects->fresnelColor.r, 0.25f, 1e-4f);
    // A second hit 0.1 s after the first is white again, whatever the fade had reached.
    SendHit(*s.character);
    EXPECT_EQ(s.effects->fresnelColor, Color(1, 1, 1, 1));
    // Half a second holds about ten halvings, which leaves roughly 0.001; seven would already pass
    // the 0.01 limit.
    world.Step(30);
    EXPECT_LT(s.body->GetMaterial()->GetColor(PROP_FRESNEL_COLOR).r, 0.01f);
    EXPECT_FLOAT_EQ(s.body->GetMaterial()->GetColor(PROP_FRESNEL_COLOR).a, 1.0f);
}

TEST_F(EffectsTest, CharacterWithoutBodyMeshesStillFades)
{
    // With bodyMesh empty there is no material to write to, but the effect must still run its fade
    // without failing.
    GameObject& o = MakeCharacter(world, {.name = "Bare"});
    CharacterEffects& effects = o.AddComponent<CharacterEffects>();
    Frame();
    SendHit(o);
    world.Step(7);  // two fade steps
    EXPECT_NEAR(effects.fresnelColor.r, 0.25f, 1e-4f);
}

// A kill plays two kill sounds: one free-standing at the character, one through its source.
TEST_F(EffectsTest, KillPlaysTwoSoundsAndEmptyListsPlayNothing)
{
    GameObject& o = MakeCharacter(world, {.name = "Shooter", .team = 1, .position = {2, 0, 3}});
    CharacterSounds& sounds = o.AddComponent<CharacterSounds>();
    ASSERT_NE(sounds.audios.Get(), nullptr) << "a source of its own is added when none is set";
    AudioClip* kill = AudioClip::Load("kill");
    ASSERT_NE(kill, nullptr);
    sounds.killSounds = {kill};
    AudioSystem& audio = world.System<AudioSystem>();
    // Clears what was played earlier, so the counts below belong to this test's messages.
    audio.ClearHistory();

    for (int i = 0; i < 50; ++i)
        SendHit(o);  // no hurt sounds listed: nothing plays, however lucky the draw
    EXPECT_EQ(audio.PlayedCount(), 0);

    // KillUpdate sends "OnKill" to the shooter's own components, and CharacterSounds answers it.
    // With one clip in the list both draws must give the same sound.
    o.GetComponent<Actor>()->KillUpdate();
    ASSERT_EQ(audio.PlayedCount(), 2);
    EXPECT_EQ(audio.Played(0)->clip, kill);
    EXPECT_EQ(audio.Played(0)->source, nullptr) << "the first is placed in the world";
    EXPECT_EQ(audio.Played(1)->source, sounds.audios.Get());
}

TEST_F(EffectsTest, OneHitInFiveOrSoIsHeard)
{
    GameObject& o = MakeCharacter(world, {.name = "Hurt"});
    CharacterSounds& sounds = o.AddComponent<CharacterSounds>();
    sounds.hurtSound = {AudioClip::Load("hurt_1"), AudioClip::Load("hurt_2")};
    AudioSystem& audio = world.System<AudioSystem>();
    audio.ClearHistory();
    // The fixture seeds Random with 7, so the draws repeat from run to run. About 20 of 100 hits
    // should be heard; the limits accept 9 to 34, so the test does not hang on one exact sequence.
    for (int i = 0; i < 100; ++i)
        SendHit(o);
    EXPECT_GT(audio.PlayedCount(), 8);
    EXPECT_LT(audio.PlayedCount(), 35);
}

TEST_F(EffectsTest, ChangeStateBoolHoldsItsParameterWhileTheStateRuns)
{
    // The bool "go" moves between the two states, with zero-length transitions so no blend delays
    // the change. No transition reads "busy" and the test never sets it, so its value shows what
    // the state behaviour did. Both states can share a clip because only the state logic matters.
    const Json definition = Json::parse(R"({
      "parameters": [{"name": "busy", "type": "bool", "default": false},
                     {"name": "go", "type": "bool", "default": false}],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [
        {"name": "Idle", "clip": "idle",
         "transitions": [{"to": "Attack", "duration": 0, "fixedDuration": true,
                          "conditions": [{"parameter": "go", "mode": "if"}]}]},
        {"name": "Attack", "clip": "idle",
         "behaviours": [{"type": "ChangeStateBool", "name": "busy", "state": true}],
         "transitions": [{"to": "Idle", "duration": 0, "fixedDuration": true,
                          "conditions": [{"parameter": "go", "mode": "ifNot"}]}]}]}]
    })");
    std::shared_ptr<AnimatorController> controller = AnimatorController::FromJson(definition, "test controller");
    ASSERT_NE(controller, nullptr);
    Animator& anim = world.Spawn<Animator>("Puppet");
    anim.SetController(controller);
    Frame();
    EXPECT_FALSE(anim.GetBool("busy"));
    anim.SetBool("go", true);
    // Two frames leave room for the transition to be taken and for the entered state's behaviour
    // to act before the bool is read.
    Frame();
    Frame();
    EXPECT_TRUE(anim.GetBool("busy"));
    anim.SetBool("go", false);
    Frame();
    Frame();
    EXPECT_FALSE(anim.GetBool("busy")) << "set false when the state is left";
}
