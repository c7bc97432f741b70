// The sniper's scope: the model hides 0.05 s into an aim, shows again at once when the aim
// ends, and stays visible through a reload.

#include "WeaponTestKit.h"

namespace
{
// Runs after every gun in each frame's update and notes whether the model was visible then,
// before the frame's routines run.
class VisibilityProbe : public Component
{
public:
    // While this handle resolves to nothing, Update leaves visibleInUpdate at its last value,
    // which is true before the first reading.
    Handle<Renderer> watched;
    bool visibleInUpdate = true;

protected:
    void Update(float) override
    {
        if (Renderer* r = watched.Get())
            visibleInUpdate = r->Enabled();
    }
};

class SniperScopeTest : public WeaponsTest
{
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        RegisterComponent<VisibilityProbe>("VisibilityProbe").Order(100);
        GameObject& rig = world.CreateObject("Rig");
        rig.AddComponent<Camera>();
        sniper = &MakeGun<Sniper>(
            [&](Sniper& s) {
                s.canAim = true;
                s.hasScope = true;
                s.reloadTime = 1.0f;
                s.currentBullets = 5;
                s.bulletsPerMagezine = 5;
                s.bulletsLeft = 10;
                for (const char* part : {"Barrel", "Scope"}) {
                    // Two parts under the gun, so that Visible() can notice one hiding without the
                    // other.
                    GameObject& o = world.CreateObject(part, &s.Owner());
                    s.renderers.emplace_back(&o.AddComponent<MeshRenderer>());
                }
            },
            &rig);
        probe = &world.Spawn<VisibilityProbe>("Probe");
        probe->watched = sniper->renderers[0];
        Step();
    }

    // Each part clears one of the two flags, so a shown barrel with a hidden scope leaves both
    // false and fails the check. An empty list would leave both true and count as visible.
    bool Visible() const
    {
        bool all = true, none = true;
        for (const Handle<Renderer>& r : sniper->renderers) {
            all = all && r->Enabled();
            none = none && !r->Enabled();
        }
        EXPECT_TRUE(all || none) << "the parts hide and show together";
        return all;
    }

    Sniper* sniper = nullptr;
    VisibilityProbe* probe = nullptr;
};

TEST_F(SniperScopeTest, ModelHidesFiftyMillisecondsIntoTheAim)
{
    Tap("Fire2");  // t = 1/60 after the aim began
    EXPECT_TRUE(sniper->aiming);
    EXPECT_TRUE(Visible());
    Step();  // 2/60
    EXPECT_TRUE(Visible());
    Step(3);  // 4/60, past 0.05
    EXPECT_FALSE(Visible());
    Step(30);
    EXPECT_FALSE(Visible());
}

TEST_F(SniperScopeTest, ReleasingTheAimShowsTheModelInTheSameFrame)
{
    Tap("Fire2");
    Step(30);
    ASSERT_FALSE(Visible());
    Tap("Fire2");
    EXPECT_FALSE(sniper->aiming);
    // Hide routines started by the last scoped frames may still run after this frame's updates, so
    // visibility read once the frame is over could not prove the immediate show. The probe's
    // reading from Update can.
    EXPECT_TRUE(probe->visibleInUpdate) << "shown by the scope step of the release frame";
    // 4/60 s is about 0.067 s, longer than the 0.05 s delay.
    Step(4);
    EXPECT_TRUE(Visible()) << "routines of the last scoped frames have run out";
    Step(10);
    EXPECT_TRUE(Visible());
}

TEST_F(SniperScopeTest, AReloadShowsTheModelUntilItEnds)
{
    Tap("Fire2");
    Step(10);
    ASSERT_FALSE(Visible());
    sniper->currentBullets = 2;
    sniper->ReloadWeapon();
    Step();
    EXPECT_TRUE(Visible());
    // With the frame above, 56 frames or about 0.93 s have passed when the loop ends, just short
    // of the 1 s reload.
    for (int f = 0; f < 55; ++f) {
        Step();
        ASSERT_TRUE(Visible()) << "frame " << f << " of the reload";
    }
    // Brings the total to 1.1 s, which leaves about 0.1 s after the reload for the 0.05 s hide
    // delay to run again.
    Step(10);
    EXPECT_FALSE(sniper->interacting);
    EXPECT_TRUE(sniper->aiming) << "the aim toggle survived the reload";
    EXPECT_FALSE(Visible());
}

TEST_F(SniperScopeTest, WithoutAScopeTheModelNeverHides)
{
    sniper->hasScope = false;
    Tap("Fire2");
    Step(20);
    EXPECT_TRUE(sniper->aiming);
    EXPECT_TRUE(Visible());
}
}  // namespace
