// What the game sees of the device's network: the value set by the platform, a forced
// value (--online / --offline, the setting), and the cached reading of the interfaces.

#include <gtest/gtest.h>

#include "engine/core/Application.h"

namespace
{
class ReachabilityTest : public testing::Test
{
protected:
    ReachabilityTest() { Application::Reset(); }
    ~ReachabilityTest() override { Application::Reset(); }
};

NetworkReachability Opposite(NetworkReachability r)
{
    return r == NetworkReachability::NotReachable ? NetworkReachability::ViaLocalArea
                                                  : NetworkReachability::NotReachable;
}
}  // namespace

TEST_F(ReachabilityTest, ForcedValueBeatsTheSetValueAndTheDevice)
{
    EXPECT_EQ(Application::Reachability(), NetworkReachability::ViaLocalArea) << "headless start: online";
    Application::SetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::Reachability(), NetworkReachability::NotReachable);

    Application::ForceReachability(NetworkReachability::ViaCarrier);
    Application::SetReachability(NetworkReachability::NotReachable);
    Application::UseDeviceReachability(true);
    EXPECT_TRUE(Application::ReachabilityForced());
    EXPECT_EQ(Application::Reachability(), NetworkReachability::ViaCarrier);

    Application::ClearForcedReachability();
    EXPECT_FALSE(Application::ReachabilityForced());
    EXPECT_EQ(Application::Reachability(), Application::ReadDeviceReachability());

    Application::Reset();
    EXPECT_FALSE(Application::ReachabilityForced());
    EXPECT_EQ(Application::Reachability(), NetworkReachability::ViaLocalArea);
}

// The HUD asks every second; the interfaces are read once and the reading is kept.
TEST_F(ReachabilityTest, DeviceReadingIsKeptBetweenCalls)
{
    Application::UseDeviceReachability(true);
    const NetworkReachability first = Application::Reachability();
    EXPECT_EQ(first, Application::ReadDeviceReachability());
    Application::SetReachability(Opposite(first));  // stands in for a change the cache has not seen
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Application::Reachability(), Opposite(first));

    // Switched on again, the next call reads the interfaces afresh.
    Application::UseDeviceReachability(true);
    EXPECT_EQ(Application::Reachability(), first);
}

TEST_F(ReachabilityTest, SwitchAndSettingTexts)
{
    struct Case
    {
        const char* text;
        bool known;
        NetworkReachability value;
    };
    const Case cases[] = {
        {"online", true, NetworkReachability::ViaLocalArea}, {"offline", true, NetworkReachability::NotReachable},
        {"device", false, NetworkReachability::ViaCarrier},  {"Offline", false, NetworkReachability::ViaCarrier},
        {"", false, NetworkReachability::ViaCarrier},        {"offline ", false, NetworkReachability::ViaCarrier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NetworkReachability out = NetworkReachability::ViaCarrier;
        EXPECT_EQ(Application::ParseReachability(c.text, out), c.known);
        EXPECT_EQ(out, c.value);
    }
}
