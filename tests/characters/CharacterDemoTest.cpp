// The shipped character scene: loads and runs quietly, the player finds the nearer
// gangster, and a kill there runs the whole road to the vanished body.

#include "CharacterFixture.h"

#include "hud/PopupText.h"

TEST(CharacterDemo, RunsWithoutWarningsAndThePlayerTargetsTheNearestGangster)
{
    RegisterFixtureTypes();
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    Assets::SetRoot(STREETPAINT_TEST_ASSETS);
    // Capturing starts before the world is made, so warnings raised while loading are counted as
    // well.
    LogCapture log;
    HeadlessWorld world;
    PrepareWorld(world);
    const SceneLoadReport report = world.LoadScene("CharacterDemo");
    ASSERT_TRUE(report.loaded) << report.error;
    EXPECT_EQ(report.problems, 0);
    // Long enough for the once-a-second target search to run and for the player to finish turning.
    world.Step(120);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 0) << log.Dump();
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();

    GameObject* player = world.FindObject("Player");
    GameObject* gangster = world.FindObject("Gangster 1");
    ASSERT_TRUE(player && gangster);
    const CharacterMotor& motor = *player->GetComponent<CharacterMotor>();
    EXPECT_EQ(motor.targetActor.Get(), gangster);
    EXPECT_TRUE(motor.states.onGround);
    // The height difference is dropped because the player turns only about the vertical axis. A
    // dot product above 0.99 allows an error of about 8 degrees.
    const Vector3 toTarget = (gangster->Position() - player->Position());
    EXPECT_GT(Vector3::Dot(player->Forward(), Vector3(toTarget.x, 0, toTarget.z).Normalized()), 0.99f)
        << "turned to face it";

    PopupTextPool* pool = PopupTextPool::Instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Idle(), PopupTextPool::START_COUNT);
    bool killed = false;
    // TakeDamage only reports the kill through the flag. Counting it is the caller's job, which is
    // why KillUpdate follows as a separate call.
    gangster->GetComponent<CharacterHealth>()->TakeDamage(Hit(player->GetComponent<Actor>(), Vector3::Forward(),
                                                              gangster->Position() + Vector3::Up(), 0, 150.0f, 0, 0,
                                                              Color::Magenta),
                                                          killed);
    ASSERT_TRUE(killed);
    player->GetComponent<Actor>()->KillUpdate();
    EXPECT_EQ(player->GetComponent<Actor>()->kills, 1);
    // One text has left the pool to show the damage number; 70 frames later it must be idle again.
    EXPECT_EQ(pool->Idle(), PopupTextPool::START_COUNT - 1);
    world.Step(70);
    EXPECT_EQ(pool->Idle(), PopupTextPool::START_COUNT) << "the number went back after its second";
    EXPECT_TRUE(gangster->ActiveSelf()) << "the camera still sees the body";
    // Turning the camera away takes the body out of view. The check repeats once a second, so one
    // falls within the next 70 frames.
    world.FindObject("Main Camera")->SetRotation(Quaternion::Euler(0, 180, 0));
    world.Step(70);
    EXPECT_FALSE(gangster->ActiveSelf()) << "gone at the first check with no camera seeing it";
    world.Step(70);
    // The dead target is first dropped by one search and then replaced by a later one, so the new
    // target needs time after the kill.
    EXPECT_EQ(motor.targetActor.Get(), world.FindObject("Gangster 2"));
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Dump();
}
