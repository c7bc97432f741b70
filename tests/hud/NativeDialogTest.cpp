// The yes/no dialog request: which addresses it may open, the panel that stands in for
// the device's dialog, and the headless run that only logs.

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "hud/NativeDialog.h"
#include "hud/NativeDialogService.h"

// Checks the address rule at both ends: when SetUrlString stores an address, and again when the
// panel's Yes button is pressed. The first tests read the request object alone; the others use it
// in a HeadlessWorld, step frames and look at what Application recorded as opened. That record is
// global and outlives a world, so the tests that read LastOpenedURL call Application::Reset first.
TEST(NativeDialog, OnlyPlainWebAddressesAreKept)
{
    struct Case
    {
        const char* url;
        bool kept;
    };
    const Case cases[] = {
        {"https://example.com/game?id=7", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=game", false},
        {"https://", false},
        {"https:///path", false},
        {"http://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"https://example.com/\"; rm", false},
        {"example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LogCapture log;
        NativeDialog dialog("Rate us", "Like the game?");
        dialog.SetUrlString("https://previous.example.com");
        dialog.SetUrlString(c.url);
        EXPECT_EQ(dialog.urlString, c.kept ? std::string(c.url) : std::string());
        // The count covers both SetUrlString calls, so the good address must not have warned
        // either.
        EXPECT_EQ(log.CountAt(LogLevel::Warning), c.kept ? 0 : 1) << log.Dump();
    }
}

TEST(NativeDialog, ButtonTextsDefaultToYesAndNo)
{
    const NativeDialog plain("Title", "Message");
    EXPECT_EQ(plain.yesButton, "Yes");
    EXPECT_EQ(plain.noButton, "No");
    const NativeDialog own("Title", "Message", "Sure", "Later");
    EXPECT_EQ(own.yesButton, "Sure");
    EXPECT_EQ(own.noButton, "Later");
}

TEST(NativeDialog, HeadlessRequestIsLoggedAndShowsNothing)
{
    RegisterGameTypes();
    Application::Reset();
    LogCapture log;
    HeadlessWorld world;
    world.Step(1);
    // Counted after a first step, so the later comparison sees just what init() and the next frame
    // might add.
    const int objects = world.ObjectCount();
    NativeDialog dialog("Rate us", "Like the game?");
    dialog.SetUrlString("https://example.com/rate");
    dialog.init();
    world.Step(1);
    EXPECT_EQ(world.ObjectCount(), objects);
    EXPECT_TRUE(log.Mentions("native dialog not shown")) << log.Dump();
    EXPECT_TRUE(Application::LastOpenedURL().empty());
}

namespace
{
// Looks the button up by object name, which stays Yes or No whatever its label says: the panel
// test labels them "Sure" and "Later" and still presses "Yes" and "No".
Button& ButtonOf(World& world, const char* name)
{
    GameObject* o = world.FindObject(std::string("Native Dialog/Panel/") + name);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<Button>();
}
}  // namespace

TEST(NativeDialog, PanelOpensTheAddressOnlyOnYes)
{
    RegisterGameTypes();
    struct Case
    {
        const char* url;
        const char* press;
        const char* opened;
    };
    const Case cases[] = {
        {"https://example.com/rate", "Yes", "https://example.com/rate"},
        {"https://example.com/rate", "No", ""},
        {"", "Yes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.url << " " << c.press);
        Application::Reset();
        LogCapture log;
        HeadlessWorld world;
        NativeDialog dialog("Rate us", "Like the game?", "Sure", "Later");
        dialog.SetUrlString(c.url);
        GameObject* panel = NativeDialogService::ShowPanel(world, dialog);
        ASSERT_NE(panel, nullptr);
        // A Handle turns false once its object is destroyed, which the raw pointer from ShowPanel
        // could not tell.
        const Handle<GameObject> live(panel);
        world.Step(1);
        EXPECT_EQ(world.FindObject("Native Dialog/Panel/Title")->GetComponent<Text>()->text, "Rate us");
        EXPECT_EQ(world.FindObject("Native Dialog/Panel/Yes/Label")->GetComponent<Text>()->text, "Sure");
        // The point (5, 5) lies beside the panel; the shade has to catch it, or a press there
        // would reach the UI behind the dialog.
        const UiDrawItem* hit = UiSystem::Of(world).Raycast({5.0f, 5.0f});
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->object->Name(), "Shade") << "a press beside the panel goes nowhere else";
        ButtonOf(world, c.press).Press();
        world.Step(1);
        EXPECT_EQ(Application::LastOpenedURL(), c.opened);
        EXPECT_FALSE(live) << "an answer closes the panel";
    }
}

TEST(NativeDialog, PanelRefusesAnAddressSetBehindTheRequestsBack)
{
    RegisterGameTypes();
    Application::Reset();
    LogCapture log;
    HeadlessWorld world;
    NativeDialog dialog("Update", "A new version is out");
    // Writing the field directly goes round the check in SetUrlString, so only a second check on
    // the panel's side can refuse this address.
    dialog.urlString = "file:///etc/passwd";
    NativeDialogService::ShowPanel(world, dialog);
    world.Step(1);
    ButtonOf(world, "Yes").Press();
    EXPECT_TRUE(Application::LastOpenedURL().empty());
    EXPECT_TRUE(log.Mentions("refused to open")) << log.Dump();
}
