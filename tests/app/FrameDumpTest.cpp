// What the dump shows of a frame's look and sound: renderers' own material copies beside
// the shared materials, the sounds started since the previous dump, render settings,
// mixers, animators, particles and the physics step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/StateDump.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Serialization.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace
{
// Builds small scenes in code, lets them run and checks the JSON that StateDump returns. A test
// sets up its objects, steps the world, changes something, steps again and dumps; FindObject and
// FindComponent then pick entries out of that dump. DT fixes the frame length, so expected times
// and fade weights can be worked out from the number of steps. The listener volume and the silent
// audio backend are static state outside the world, which the fixture sets before each test.
constexpr float DT = 1.0f / 60.0f;

// Turns its body white on the body's own material copy, as a hit flash does.
class FlashOnHit : public Component
{
public:
    Handle<Renderer> body;

    void Flash()
    {
        // With no renderer set, the flash does nothing.
        if (Renderer* r = body.Get()) {
            r->MaterialInstance()->SetColor(PROP_COLOR, Color::White);
            r->MaterialInstance()->SetColor(PROP_FRESNEL_COLOR, Color::White);
        }
    }
};

// Holds a fresh log and world for each test, and keeps the static listener volume from leaking
// between tests: it is set to 1 both before and after, because a test may change it and then stop
// early on a failed assertion.
class FrameDump : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameTypes();
        Audio::ForceSilent(true);
        AudioListener::volume = 1.0f;
    }
    void TearDown() override { AudioListener::volume = 1.0f; }

    LogCapture log;
    HeadlessWorld world{DT};
};

// Returns the first object of that name in any scene of the dump, or null. The pointer leads into
// the dump passed in, so that dump has to be kept in a variable for as long as the result is used.
const Json* FindObject(const Json& dump, const std::string& name)
{
    for (const Json& scene : dump["scenes"])
        for (const Json& object : scene["objects"])
            if (object["name"] == name)
                return &object;
    return nullptr;
}

// The type must match exactly: a SkinnedMeshRenderer is not found by asking for a MeshRenderer.
// The result points into the dump, as with FindObject.
const Json* FindComponent(const Json& dump, const std::string& object, const std::string& type)
{
    if (const Json* o = FindObject(dump, object))
        for (const Json& c : (*o)["components"])
            if (c["type"] == type)
                return &c;
    return nullptr;
}

// Writes the expected colour through the field writer for Color, so the tests need not spell out
// its JSON form.
Json ColorJson(Color c)
{
    SaveContext save;
    return FieldTraits<Color>::Write(c, save);
}

// The samples are all zero, so the clip is silent and only its length matters: 0.1 s gives 2205
// samples, 2 s gives 44100.
AudioClip* Clip(const char* name, float seconds)
{
    return AudioClip::Create(name, 1, 22050, std::vector<int16_t>(static_cast<size_t>(seconds * 22050)));
}
}  // namespace

TEST_F(FrameDump, HitBodyFlashesOnItsOwnMaterialCopyTheSharedOneUntouched)
{
    const Color skin = Color::FromBytes(200, 150, 120);
    Material* shared = Materials::Define("DumpTestSkin", ShaderKind::Lit);
    shared->SetColor(PROP_COLOR, skin);
    // A character's body: the renderer's dump state reaches it through two base types.
    SkinnedMeshRenderer& hit = world.Spawn<SkinnedMeshRenderer>("Hit Body");
    MeshRenderer& bystander = world.Spawn<MeshRenderer>("Bystander");
    hit.SetSharedMaterial(shared);
    bystander.SetSharedMaterial(shared);
    FlashOnHit& flash = hit.Owner().AddComponent<FlashOnHit>();
    flash.body = &hit;
    world.Step(2);

    const Json before = StateDump(world);
    ASSERT_TRUE(FindComponent(before, "Hit Body", "SkinnedMeshRenderer"));
    // No copy exists until something asks for one, so the copy seen after the flash is the flash's
    // doing.
    EXPECT_TRUE((*FindComponent(before, "Hit Body", "SkinnedMeshRenderer"))["materialInstance"].is_null());

    flash.Flash();
    world.Step(1);
    const Json after = StateDump(world);
    const Json& hitRenderer = *FindComponent(after, "Hit Body", "SkinnedMeshRenderer");
    EXPECT_EQ(hitRenderer["material"], "DumpTestSkin");
    const Json& own = hitRenderer["materialInstance"];
    ASSERT_TRUE(own.is_object()) << hitRenderer.dump();
    EXPECT_EQ(own["name"], "DumpTestSkin (Instance)");
    EXPECT_EQ(own["shader"], "Lit");
    EXPECT_EQ(own["_Color"], ColorJson(Color::White));
    EXPECT_EQ(own["_FresnelColor"], ColorJson(Color::White));
    // The flash leaves this property alone, so the copy still shows the unextruded value.
    EXPECT_EQ(own["_ExtrusionAmount"], 0.0f);

    // Had the flash written to the shared material, this renderer would have turned white too.
    const Json& other = *FindComponent(after, "Bystander", "MeshRenderer");
    EXPECT_EQ(other["material"], "DumpTestSkin");
    EXPECT_TRUE(other["materialInstance"].is_null());

    // Written once for the frame, with the values every other user still draws with.
    const Json& materials = after["render"]["materials"];
    // Indexing a const Json with a missing key is undefined, so the key is asserted before its
    // values are read.
    ASSERT_TRUE(materials.contains("DumpTestSkin")) << materials.dump();
    EXPECT_EQ(materials["DumpTestSkin"]["_Color"], ColorJson(skin));
    EXPECT_EQ(materials["DumpTestSkin"]["_FresnelColor"], ColorJson(Color::Black));
    EXPECT_FALSE(materials.contains("DumpTestSkin (Instance)"));
    EXPECT_TRUE(materials.contains("Sky")) << "the sky's material is shared too";
}

TEST_F(FrameDump, SoundsSinceThePreviousDumpWithTheirSources)
{
    world.Spawn<AudioListener>("Camera");
    GameObject& car = world.CreateObject("Car");
    // The car stays inactive while its source is set up, so it becomes active with its clip in
    // place and playOnAwake already off.
    car.SetActive(false);
    car.SetPosition({4, 0, -2});
    AudioSource& engine = car.AddComponent<AudioSource>();
    engine.clip = Clip("test_engine_loop", 2.0f);
    engine.loop = true;
    engine.volume = 0.7f;
    engine.playOnAwake = false;
    car.SetActive(true);
    AudioSource& enemy = world.Spawn<AudioSource>("Enemy");
    enemy.playOnAwake = false;

    // Two frames pass before any sound starts, which is the start time of 2 * DT expected below.
    world.Step(2);
    engine.Play();
    enemy.PlayOneShot(Clip("test_hurt_1", 0.1f));
    // Eight frames last about 0.133 s, longer than the 0.1 s one-shot but far shorter than the 2 s
    // loop, so one voice is left.
    world.Step(8);
    // Copies the audio part out, because the whole dump is a temporary that ends with this
    // statement.
    const Json first = StateDump(world)["audio"];
    ASSERT_EQ(first["sounds"].size(), 2u) << first.dump();
    // Sounds are listed in the order they were started: the loop first, then the one-shot.
    const Json& loop = first["sounds"][0];
    EXPECT_EQ(loop["clip"], "test_engine_loop");
    EXPECT_EQ(loop["source"], "Car");
    EXPECT_EQ(loop["loop"], true);
    EXPECT_EQ(loop["oneShot"], false);
    EXPECT_NEAR(loop["volume"].get<float>(), 0.7f, 1e-6f);
    EXPECT_EQ(loop["pitch"], 1.0f);
    EXPECT_EQ(loop["position"], Json::array({4.0f, 0.0f, -2.0f}));
    EXPECT_NEAR(loop["time"].get<double>(), 2 * DT, 1e-6);
    const Json& hurt = first["sounds"][1];
    EXPECT_EQ(hurt["clip"], "test_hurt_1");
    EXPECT_EQ(hurt["source"], "Enemy");
    EXPECT_EQ(hurt["oneShot"], true);
    EXPECT_EQ(hurt["sourceAlive"], true);
    EXPECT_EQ(first["soundsLost"], 0);
    EXPECT_EQ(first["voicesPlaying"], 1) << "the one-shot is over, the loop plays on";
    EXPECT_EQ(first["backend"], "silent");
    EXPECT_EQ(first["listener"]["object"], "Camera");

    world.Step(5);
    // The loop is still playing here, but the list holds only sounds started since the last dump,
    // so it is empty.
    EXPECT_TRUE(StateDump(world)["audio"]["sounds"].empty()) << "each sound is shown in one dump only";

    // A sound whose source is gone by the dump frame still names it.
    enemy.PlayOneShot(Clip("test_hurt_2", 0.1f));
    AudioSource::PlayClipAtPoint(Clip("test_knockout", 0.1f), {1, 2, 3}, 0.5f);
    // The step after this lets the destruction take effect before the dump, so the name can no
    // longer be read from a live object.
    Destroy(enemy.Owner());
    world.Step(1);
    const Json third = StateDump(world)["audio"];
    ASSERT_EQ(third["sounds"].size(), 2u) << third.dump();
    EXPECT_EQ(third["sounds"][0]["source"], "Enemy");
    EXPECT_EQ(third["sounds"][0]["sourceAlive"], false);
    // A clip played at a point has no source object, so the source is null and atPoint marks the
    // entry instead.
    EXPECT_TRUE(third["sounds"][1]["source"].is_null());
    EXPECT_EQ(third["sounds"][1]["atPoint"], true);
    EXPECT_EQ(third["sounds"][1]["position"], Json::array({1.0f, 2.0f, 3.0f}));
}

TEST_F(FrameDump, RenderSettingsMixersAnimatorsParticlesAndThePhysicsStep)
{
    RenderSettings& settings = RenderSystem::Of(world).settings;
    settings.fogColor = Color::FromBytes(10, 20, 30);
    settings.fogDensity = 0.05f;
    settings.ambientLight = Color::FromBytes(40, 50, 60);
    Material* sky = Materials::Define("DumpTestSky", ShaderKind::Sky);
    sky->SetFloat(PROP_EXPOSURE, 0.4f);
    settings.skybox = sky;
    world.Time().fixedDeltaTime = 0.01f;
    AudioListener::volume = 0.25f;
    AudioMixer* mixer = AudioMixer::Load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    // A transition of zero length puts the mixer fully on Normal, a known start for the fade to
    // EndGame below.
    mixer->FindSnapshot("Normal")->TransitionTo(0.0f);

    GameObject& figure = world.CreateObject("Figure");
    // Inactive until the controller is set, so the animator does not become active without one.
    figure.SetActive(false);
    Animator& animator = figure.AddComponent<Animator>();
    animator.controller = "Humanoid";
    figure.SetActive(true);
    world.Spawn<Animator>("Prop");  // no controller: nothing to show, nothing breaks
    ParticleSystem& sparks = world.Spawn<ParticleSystem>("Sparks");
    // Stopped before Emit, so the system adds no particles of its own and the count stays at the
    // three emitted here.
    sparks.Stop();
    sparks.Emit(3);
    world.Step(1);
    mixer->FindSnapshot("EndGame")->TransitionTo(1.0f);
    animator.SetFloat("Vertical", 0.75f);
    animator.SetBool("aiming", true);
    animator.CrossFadeInFixedTime("Death", 1.0f, 0);
    // Thirty frames are 0.5 s, half of both the mixer's and the animator's 1 s fades.
    world.Step(30);

    const Json dump = StateDump(world);
    const Json& s = dump["render"]["settings"];
    EXPECT_EQ(s["fogColor"], ColorJson(Color::FromBytes(10, 20, 30)));
    EXPECT_EQ(s["fogMode"], "ExponentialSquared");
    EXPECT_NEAR(s["fogDensity"].get<float>(), 0.05f, 1e-6f);
    EXPECT_EQ(s["ambientLight"], ColorJson(Color::FromBytes(40, 50, 60)));
    EXPECT_EQ(s["skybox"], "DumpTestSky");
    EXPECT_NEAR(s["skyExposure"].get<float>(), 0.4f, 1e-6f);
    EXPECT_NEAR(dump["physics"]["fixedDeltaTime"].get<float>(), 0.01f, 1e-6f);
    EXPECT_NEAR(dump["audio"]["listener"]["volume"].get<float>(), 0.25f, 1e-6f);

    const Json* gameMixer = nullptr;
    for (const Json& m : dump["audio"]["mixers"])
        if (m["name"] == "GameMixer")
            gameMixer = &m;
    ASSERT_TRUE(gameMixer) << dump["audio"].dump();
    for (const Json& snap : (*gameMixer)["snapshots"]) {
        SCOPED_TRACE(snap.dump());
        // Halfway through the fade Normal and EndGame weigh 0.5 each, and LowTime, which takes no
        // part, weighs 0.
        const float expected = snap["name"] == "LowTime" ? 0.0f : 0.5f;
        EXPECT_NEAR(snap["weight"].get<float>(), expected, 1e-3f);
    }

    const Json& anim = *FindComponent(dump, "Figure", "Animator");
    EXPECT_NEAR(anim["parameters"]["Vertical"].get<float>(), 0.75f, 1e-6f);
    EXPECT_EQ(anim["parameters"]["aiming"], true);
    // The test never sets OnGround, so true is the value the parameter starts with.
    EXPECT_EQ(anim["parameters"]["OnGround"], true);
    ASSERT_EQ(anim["layers"].size(), 2u) << anim.dump();
    const Json& base = anim["layers"][0];
    EXPECT_EQ(base["name"], "Base");
    EXPECT_EQ(base["state"], "Locomotion") << "the state being left, while it fades";
    EXPECT_EQ(base["nextState"], "Death");
    // The tolerance of 0.05 allows for three frames of a 1 s fade.
    EXPECT_NEAR(base["transition"].get<float>(), 0.5f, 0.05f);
    EXPECT_EQ(anim["layers"][1]["name"], "UpperBody");
    EXPECT_EQ(anim["layers"][1]["weight"], 1.0f);

    const Json& prop = *FindComponent(dump, "Prop", "Animator");
    EXPECT_TRUE(prop["parameters"].empty());
    EXPECT_TRUE(prop["layers"].empty());

    const Json& particles = *FindComponent(dump, "Sparks", "ParticleSystem");
    EXPECT_EQ(particles["playing"], false);
    EXPECT_EQ(particles["particleCount"], 3) << "stopped, its particles live on";
    // Ends the half-finished fade, so that the mixer is not left between two snapshots.
    mixer->FindSnapshot("Normal")->TransitionTo(0.0f);
}
