#pragma once
// Shared setup for the UI suites: registered types, a clean input state, a fixed screen,
// a frame step that ends the input frame the way the runner does, and click counters.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

// Counts the calls that scene data binds to it.
class ClickCounter : public Component
{
public:
    int clicks = 0;
    float lastValue = 0.0f;
    void Bump() { ++clicks; }
    void Take(float v)
    {
        ++clicks;
        lastValue = v;
    }
};

inline void RegisterUiTestTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterUiTypes();
    RegisterTweenTypes();
    RegisterComponent<ClickCounter>("ClickCounter")
        .Method("Bump", &ClickCounter::Bump)
        .Method("Take", &ClickCounter::Take);
}

class UiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterUiTestTypes();
        Input::Feed::Reset();
        Touches::Reset();
        UiScreen::SetSize(1280, 720);
    }
    void TearDown() override
    {
        Input::Feed::Reset();
        Touches::Reset();
        UiScreen::SetSize(1280, 720);
    }

    // One frame as the runner does it: the world's frame, then the input frame ends.
    void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            world.Step(1);
            Input::Feed::EndFrame(world.frameSeconds);
        }
    }

    void Load(const std::string& json)
    {
        const SceneLoadReport r = world.LoadSceneFromText("UiTestScene", json);
        ASSERT_TRUE(r.loaded) << r.error;
        ASSERT_EQ(r.problems, 0);
    }

    template <class T>
    T& Find(const char* name)
    {
        GameObject* o = world.FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }

    HeadlessWorld world;
};
