// The input bridge: the charge rule, camera-relative movement, AI characters, and the
// selected character's stats.

#include "CharacterFixture.h"

#include "ai/CharacterAI.h"
#include "core/DataHandler.h"

namespace
{
using InputBridge = CharacterTest;

// Stands in for the AI brain, a kind of it that steers nothing, so the direction written
// here stays: the bridge knows the brain only by its registered type name.
class StandInBrain : public CharacterAI
{
protected:
    void Update(float) override {}
};

void RegisterStandInBrain()
{
    RegisterComponent<StandInBrain>("StandInBrain").Base<CharacterAI>();
}
}  // namespace

// Holding "Fire1" 1.2 s at 60 fps charges twice, about 0.5 s apart; the release frame punches.
TEST_F(InputBridge, HoldingFire1ChargesTwiceAndReleasePunches)
{
    GameObject& player = MakeCharacter(world, {.name = "Player", .team = 1, .active = true});
    const InputHandler& input = *player.GetComponent<InputHandler>();
    std::vector<int> charged, punched;
    for (int frame = 1; frame <= 80; ++frame) {
        Input::Feed::SetButton("Fire1", frame <= 72);
        Frame();
        if (input.launcherInput)
            charged.push_back(frame);
        if (input.punchInput)
            punched.push_back(frame);
    }
    ASSERT_EQ(charged.size(), 2u);
    EXPECT_NEAR(charged[0], 31, 1);
    EXPECT_NEAR(charged[1] - charged[0], 31, 1);
    EXPECT_EQ(punched, std::vector<int>{73});
}

TEST_F(InputBridge, ChargeRuleResetsWhenReleased)
{
    GameObject& player = MakeCharacter(world, {.name = "Player", .team = 1});
    InputHandler& input = *player.GetComponent<InputHandler>();
    Frame();
    bool launch = true;
    float timer = 0.4f;
    input.HandleChargeInput(launch, timer, true);
    EXPECT_FALSE(launch) << "0.4 s + one frame is not past 0.5 s";
    EXPECT_NEAR(timer, 0.4f + 1.0f / 60.0f, 1e-6f);
    timer = 0.49f;
    input.HandleChargeInput(launch, timer, true);
    EXPECT_TRUE(launch);
    EXPECT_FLOAT_EQ(timer, 0.0f) << "the hold time starts again";
    input.HandleChargeInput(launch, timer, true);
    EXPECT_FALSE(launch) << "true for one frame only";
    timer = 0.3f;
    input.HandleChargeInput(launch, timer, false);
    EXPECT_FALSE(launch);
    EXPECT_FLOAT_EQ(timer, 0.0f);
}

// The move direction is relative to the view, flat on the ground, of length 1.
TEST_F(InputBridge, MovementFollowsTheCameraOnTheGroundPlane)
{
    struct Case
    {
        const char* label;
        Vector3 cameraEuler;
        float horizontal, vertical;
        Vector3 expected;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {"both axes, level camera", {0, 0, 0}, 1, 1, {d, 0, d}},
        {"forward, camera turned right", {0, 90, 0}, 0, 1, {1, 0, 0}},
        {"back and left, camera turned right", {0, 90, 0}, -1, -1, {-d, 0, d}},
        {"forward, camera looking steeply down", {80, 0, 0}, 0, 1, {0, 0, 1}},
        {"no axis", {0, 0, 0}, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HeadlessWorld w;
        PrepareWorld(w);
        MakeCamera(w, {0, 10, -10}, c.cameraEuler);
        GameObject& player = MakeCharacter(w, {.name = "Player", .team = 1, .body = false, .active = true});
        for (int frame = 0; frame < 2; ++frame) {  // the first physics step falls in the second frame
            Input::Feed::SetAxis("Horizontal", c.horizontal);
            Input::Feed::SetAxis("Vertical", c.vertical);
            w.Step(1);
            Input::Feed::EndFrame(w.frameSeconds);
        }
        const CharacterMotor& motor = *player.GetComponent<CharacterMotor>();
        // The motor then writes -0.5 into the height of a moving direction; x and z are the bridge's.
        EXPECT_NEAR(motor.inp.moveDirection.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(motor.inp.moveDirection.z, c.expected.z, 1e-4f);
        EXPECT_FLOAT_EQ(motor.inp.horizontal, c.horizontal);
        EXPECT_FLOAT_EQ(motor.inp.vertical, c.vertical);
    }
}

// Before the match an inactive player reads nothing; an AI character never does.
TEST_F(InputBridge, InactivePlayersAndAiCharactersReadNoDevice)
{
    RegisterStandInBrain();
    MakeCamera(world, {0, 2, -5}, {0, 0, 0});
    GameObject& idle = MakeCharacter(world, {.name = "Idle Player", .team = 1, .body = false});

    GameObject& gangster = world.CreateObject("Brained Gangster");
    gangster.SetActive(false);
    gangster.AddComponent<StandInBrain>();
    gangster.AddComponent<Actor>();
    gangster.AddComponent<CharacterHealth>();
    CharacterMotor& aiMotor = gangster.AddComponent<CharacterMotor>();
    aiMotor.states.isActive = true;
    gangster.AddComponent<InputHandler>();
    gangster.SetActive(true);
    const InputHandler& aiInput = *gangster.GetComponent<InputHandler>();
    EXPECT_TRUE(aiInput.isAI);
    EXPECT_EQ(aiInput.ai.Get(), gangster.GetComponent<StandInBrain>());

    aiMotor.inp.moveDirection = {0, 0, 1};
    for (int i = 0; i < 40; ++i) {
        Input::Feed::SetAxis("Horizontal", 1.0f);
        Input::Feed::SetButton("Fire1", true);
        Frame();
    }
    EXPECT_FLOAT_EQ(aiInput.horizontalInput, 0.0f);
    EXPECT_FALSE(aiInput.launcherInput);
    EXPECT_EQ(aiInput.launchTimer, 0.0f);
    EXPECT_NEAR(aiMotor.inp.moveDirection.x, 0.0f, 1e-6f) << "the brain's direction is kept";
    EXPECT_NEAR(aiMotor.inp.moveDirection.z, 1.0f, 1e-6f);

    const InputHandler& idleInput = *idle.GetComponent<InputHandler>();
    EXPECT_FLOAT_EQ(idleInput.horizontalInput, 0.0f);
    EXPECT_EQ(idleInput.launchTimer, 0.0f);
    EXPECT_EQ(idle.GetComponent<CharacterMotor>()->inp.moveDirection, Vector3::Zero());
}

// Character 3 of the default table ("Chang") gives the player its speed, damage and health.
TEST_F(InputBridge, PlayerTakesTheSelectedCharactersStats)
{
    GameObject& holder = world.CreateObject("Data");
    holder.SetActive(false);
    holder.AddComponent<DataHandler>().selectedCharacterIndex = 3;
    holder.SetActive(true);
    GameObject& player = MakeCharacter(world, {.name = "Player", .team = 1, .health = 60, .moveSpeed = 9});
    Frame();
    const CharacterMotor& motor = *player.GetComponent<CharacterMotor>();
    const CharacterHealth& health = *player.GetComponent<CharacterHealth>();
    EXPECT_FLOAT_EQ(motor.stats.moveSpeed, 2.1f);
    EXPECT_FLOAT_EQ(motor.stats.damageMultiplier, 1.5f);
    EXPECT_FLOAT_EQ(health.StartingHealth(), 140.0f);
    EXPECT_FLOAT_EQ(health.CurrentHealth(), 140.0f) << "the level starts at the character's full health";
}

TEST_F(InputBridge, WithoutDataHandlerThePlayerKeepsTheScenesStats)
{
    LogCapture log;
    GameObject& player = MakeCharacter(world, {.name = "Player", .team = 1, .health = 60, .moveSpeed = 9});
    Frame();
    EXPECT_FLOAT_EQ(player.GetComponent<CharacterMotor>()->stats.moveSpeed, 9.0f);
    EXPECT_FLOAT_EQ(player.GetComponent<CharacterHealth>()->CurrentHealth(), 60.0f);
    EXPECT_TRUE(log.Mentions("no DataHandler"));
}
