/*
 * Checks per-world physics settings by two routes: the object Physics::Of returns for a given
 * world, and the static calls, which act on the current one. Each test keeps several worlds alive,
 * changes one and reads the others. The last goes past the stored settings and drops a ball in two
 * worlds to show the simulation obeys them too.
 */
#include "PhysicsFixtures.h"

// Layer names and the collision matrix belong to one world: a change made in one
// leaves the others, and worlds made later, at the project's settings (physics.json).
namespace
{
GameObject& DropBall(World& w, int layer)
{
    GameObject& o = PlaceObject(w, "Ball", {0, 1, 0}, layer);
    AddConfigured<Rigidbody>(o, [](Rigidbody&) {});
    AddConfigured<SphereCollider>(o, [](SphereCollider& s) { s.radius = 0.5f; });
    return o;
}
}  // namespace

TEST(PhysicsLayers, ChangesStayInTheWorldTheyWereMadeIn)
{
    struct Case
    {
        const char* what;
        void (*change)(Physics&);
        bool (*changed)(const Physics&);
    };
    // The first case ignores the pair as 8, 9 and reads it back as 9, 8, so it also needs the
    // matrix to be symmetric.
    const Case cases[] = {
        {"ignored pair", [](Physics& p) { p.IgnoreLayers(8, 9, true); },
         [](const Physics& p) { return p.LayersIgnored(9, 8); }},
        {"named layer", [](Physics& p) { p.RenameLayer(20, "Paint"); },
         [](const Physics& p) { return p.LayerName(20) == "Paint"; }},
        {"renamed layer", [](Physics& p) { p.RenameLayer(11, "Ghost"); },
         [](const Physics& p) { return p.LayerOfName("Player") != 11; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld a;
        HeadlessWorld b;
        c.change(Physics::Of(a));
        EXPECT_TRUE(c.changed(Physics::Of(a)));
        EXPECT_FALSE(c.changed(Physics::Of(b))) << "a world alive at the time";
        HeadlessWorld later;
        EXPECT_FALSE(c.changed(Physics::Of(later))) << "a world made afterwards";
    }
}

TEST(PhysicsLayers, FacadesChangeTheCurrentWorldOnly)
{
    HeadlessWorld a;
    HeadlessWorld b;  // current
    Physics::SetLayerName(20, "Paint");
    Physics::IgnoreLayerCollision(8, 9, true);
    EXPECT_EQ(Physics::NameToLayer("Paint"), 20);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    EXPECT_EQ(Physics::Of(a).LayerOfName("Paint"), -1);
    EXPECT_FALSE(Physics::Of(a).LayersIgnored(8, 9));
    EXPECT_EQ(Physics::Of(a).LayerOfName("Player"), 11) << "physics.json names every world's layers";

    LogCapture log;
    // 32 is one past the last layer: the call logs that and stores no name, so the lookup below
    // gives -1.
    Physics::SetLayerName(32, "Beyond");
    EXPECT_TRUE(log.Mentions("layers are 0..31"));
    EXPECT_EQ(Physics::NameToLayer("Beyond"), -1);
}

TEST(PhysicsLayers, EachWorldSimulatesWithItsOwnMatrix)
{
    HeadlessWorld a(1.0f / 50.0f);
    HeadlessWorld b(1.0f / 50.0f);
    Physics::Of(a).IgnoreLayers(12, 13, true);
    GameObject* balls[2];
    HeadlessWorld* worlds[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        // The slab is 1 m thick around y = -0.5, so its top is at y = 0. A ball held up by it
        // keeps its centre near 0.5, while one let through is below 0 after two seconds.
        AddBox(*worlds[i], "Slab", {0, -0.5f, 0}, {10, 1, 10}, 13);
        balls[i] = &DropBall(*worlds[i], 12);
    }
    a.Step(100);
    b.Step(100);
    EXPECT_LT(balls[0]->Position().y, 0.0f) << "falls through in the world that ignores the pair";
    EXPECT_GT(balls[1]->Position().y, 0.0f) << "rests on the slab in the other";
}
