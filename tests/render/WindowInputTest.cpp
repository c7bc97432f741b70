// The window turns device events into the named input: keys, the back key, the pointer
// (origin at the bottom-left) and its buttons. Needs a display, like the screenshot test.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"

// Pushes hand-made SDL events into SDL's queue, lets the window pump them, and reads the result
// through the static Input and Touches queries. That state outlives a window and is shared by both
// tests, so each one resets what it uses at the start and again at the end. Each also pumps once
// before queueing its own events, so that start-up events are already drained. Press edges are
// checked straight after a pump, because ending the frame clears them while the held state stays.
TEST(WindowInput, DeviceEventsReachTheNamedInput)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    std::string error;
    WindowOptions options;
    options.vsync = false;
    std::unique_ptr<Window> window = Window::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    Input::Feed::Reset();
    window->PumpEvents();  // whatever the window manager sent first

    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // value on error, so a lost event is reported here and not as a puzzling input failure further
    // down.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_r;
    push(key);
    key.key.keysym.sym = SDLK_AC_BACK;
    push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    push(motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 100;
    button.button.y = 50;
    push(button);
    ASSERT_TRUE(window->PumpEvents());

    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::BackPressed()) << "the phone's back key is Escape";
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_NEAR(Input::MousePosition().x, 100.0f, 1.0f);
    EXPECT_NEAR(Input::MousePosition().y, static_cast<float>(Screen::Height()) - 50.0f, 1.0f) << "y counts up";

    Input::Feed::EndFrame(1.0f / 60.0f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::R)) << "pressed on one frame only";
    EXPECT_TRUE(Input::GetKey(KeyCode::R));

    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_r;
    push(key);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // The key release was queued ahead of the quit and must still be handled by the same pump,
    // which the next check shows.
    EXPECT_FALSE(window->PumpEvents()) << "closing the window ends the loop";
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
    Input::Feed::Reset();
}

TEST(WindowInput, FingersAreTouchesNotAlsoAMouse)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    std::string error;
    WindowOptions options;
    options.vsync = false;
    std::unique_ptr<Window> window = Window::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    Input::Feed::Reset();
    Touches::Reset();
    window->PumpEvents();

    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 77;  // device ids are arbitrary; slots start at 0
    // SDL gives finger coordinates as fractions of the window, so 0.25 is a quarter of the width.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    push(finger);
    // SDL can repeat a touch as a mouse event marked SDL_TOUCH_MOUSEID. If the window took it, one
    // tap would count both as a finger and as a left click.
    SDL_Event fromTouch{};
    fromTouch.type = SDL_MOUSEBUTTONDOWN;
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    push(fromTouch);
    window->PumpEvents();
    const Touches::Finger& f = Touches::Get(0);
    EXPECT_TRUE(f.held);
    EXPECT_TRUE(f.downEdge);
    EXPECT_NEAR(f.position.x, Screen::Width() * 0.25f, 1.0f);
    EXPECT_NEAR(f.position.y, Screen::Height() * 0.5f, 1.0f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    finger.type = SDL_FINGERUP;
    push(finger);
    window->PumpEvents();
    EXPECT_FALSE(Touches::Get(0).held);
    EXPECT_TRUE(Touches::Get(0).upEdge);
    Touches::Reset();
}
