/*
 * Opens an SDL window with an OpenGL context, passes SDL events on to the input layer and reads
 * drawn frames back for screenshots. Open builds SDL, window, context and device in that order,
 * and hands the device to RenderSystem once it has initialised. PumpEvents applies the
 * application's cursor wishes first and then drains the event queue, which also keeps Screen's
 * size current. A frame has to be read before Present swaps it away. The destructor takes things
 * down in reverse, with the GL objects going before their context.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Holds the SDL and GL handles, so Window.h needs no SDL header. Open fills it and the destructor
// releases what it holds.
struct Window::State
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlDevice> device;
    // Opened when SDL reports a device, closed when it is removed or with the window.
    std::vector<SDL_GameController*> controllers;
    // Scratch space for one picture row in ReadPixels, kept between calls so that captures of the
    // same size reuse it.
    std::vector<uint8_t> flipRow;
    // Which device finger holds each of the input layer's finger slots.
    SDL_FingerID fingers[Touches::MAX_FINGERS] = {};
    bool fingerUsed[Touches::MAX_FINGERS] = {};
    bool pointerHeld = false;  // the application's cursor lock, as last asked of SDL
    bool cursorShown = true;

    // SDL's finger ids can be any number, while the input layer wants a small slot index. A finger
    // keeps its slot from touch to release. Only a new touch passes claim = true, so motion from a
    // finger that found no free slot gives -1 and is dropped.
    int FingerSlot(SDL_FingerID id, bool claim)
    {
        for (int i = 0; i < Touches::MAX_FINGERS; ++i)
            if (fingerUsed[i] && fingers[i] == id)
                return i;
        if (!claim)
            return -1;
        for (int i = 0; i < Touches::MAX_FINGERS; ++i)
            if (!fingerUsed[i]) {
                fingerUsed[i] = true;
                fingers[i] = id;
                return i;
            }
        return -1;  // more fingers than slots: the extra ones are ignored
    }
};

namespace
{
KeyCode MapKey(SDL_Keycode k)
{
    // Works by offset, so KeyCode must list its letters in the same unbroken order as SDL: SDLK_c
    // is 2 past SDLK_a and becomes KeyCode::A + 2. The digits and function keys below rely on the
    // same rule.
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back key
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
    }
}

int MapMouseButton(Uint8 b)
{
    // SDL counts the middle button before the right one, while the input layer has right as 1 and
    // middle as 2, so the numbers cannot just be shifted. Other buttons give -1, which PumpEvents
    // skips.
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

float ControllerAxisValue(Sint16 v)
{
    // A Sint16 runs from -32768 to 32767, so each side has its own divisor and both ends come out
    // as exactly -1 and 1.
    return v < 0 ? v / 32768.0f : v / 32767.0f;
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error)
{
    // SDL would fall back to an off-screen driver; without a display the game runs headless
    // instead, unless a driver is asked for by name.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        error = "DISPLAY is not set";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Fingers come as touches only, not also as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // These attributes shape the window's pixel format and the context, so they must be set before
    // either is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = options.width > 0 ? options.width : 1280;
    const int h = options.height > 0 ? options.height : 720;
    SDL_Window* sdlWindow =
        SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sdlWindow) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(sdlWindow);
        SDL_Quit();
        return nullptr;
    }
    // GL calls and the swap interval act on the current context, so it is bound before the device
    // initialises and the version strings are read.
    SDL_GL_MakeCurrent(sdlWindow, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    std::unique_ptr<Window> window(new Window());
    window->state = std::make_unique<State>();
    window->state->window = sdlWindow;
    window->state->context = context;
    window->state->device = std::make_unique<GlDevice>();
    if (!window->state->device->Init(error)) {
        // The state already holds the window and context, so the destructor releases both.
        window.reset();
        return nullptr;
    }
    // SetRenderScale logs a setting it cannot parse, and "1" then takes its place.
    if (!window->SetRenderScale(options.renderScale))
        window->SetRenderScale("1");
    Log::Debug("window %dx%d (%s), OpenGL %s (%s)", w, h, SDL_GetCurrentVideoDriver(),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    Screen::SetFullScreen(options.fullScreen);
    // The drawable can differ from the requested size, as in full-screen desktop mode, so Screen
    // gets the measured one.
    int dw = w, dh = h;
    SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh);
    Screen::SetSize(dw, dh);
    RenderSystem::SetDevice(window->state->device.get());
    return window;
}

Window::~Window()
{
    if (!state)
        return;
    // Another window may have set its own device since; that one stays in place.
    if (RenderSystem::Device() == state->device.get())
        RenderSystem::SetDevice(nullptr);
    // Relative mode belongs to SDL as a whole, which keeps running, so it would outlast this
    // window.
    if (state->pointerHeld)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    for (SDL_GameController* c : state->controllers)
        SDL_GameControllerClose(c);
    if (state->context) {
        // The device and the overlays free their GL objects while the context still exists.
        SDL_GL_MakeCurrent(state->window, state->context);
        GlContext::Closing();
        state->device.reset();
        SDL_GL_DeleteContext(state->context);
    }
    if (state->window)
        SDL_DestroyWindow(state->window);
    // SDL itself stays up: after a full shutdown its X11 driver does not come back in the
    // same process, and a later window would fall to the off-screen driver.
}

int Window::Width() const
{
    return Screen::Width();
}
int Window::Height() const
{
    return Screen::Height();
}

bool Window::SetRenderScale(std::string_view setting)
{
    RenderScaleSetting scale;
    if (!ParseRenderScale(setting, scale)) {
        // A string_view need not end in a null character, so its length is passed along with the
        // data.
        Log::Warning("render scale '%.*s': takes 'auto' or 0.5 to 1; kept as it was", static_cast<int>(setting.size()),
                     setting.data());
        return false;
    }
    state->device->SetRenderScale(scale);
    return true;
}

bool Window::PumpEvents()
{
    bool open = true;
    // A locked cursor is held in the window and reports only motion, so the mouse turns the view.
    if (const bool lock = Application::CursorLocked(); lock != state->pointerHeld) {
        // Stored before the call, even if that fails: a refused capture is not asked for again on
        // every pump, only after the application's wish changes.
        state->pointerHeld = lock;
        if (SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE) != 0)
            Log::WarningOnce("window: the pointer cannot be captured (%s)", SDL_GetError());
    }
    if (const bool show = Application::CursorVisible(); show != state->cursorShown) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
        state->cursorShown = show;
    }
    SDL_Event e;
    const int h = Screen::Height();
    int winW = 1, winH = 1;
    SDL_GetWindowSize(state->window, &winW, &winH);
    // Mouse events come in window units and Screen counts drawable pixels. With a window 1280 wide
    // and a drawable of 2560, sx is 2 and an event at x 100 becomes 200. A size of 0 is replaced
    // by 1 to avoid dividing by zero.
    const float sx = static_cast<float>(Screen::Width()) / static_cast<float>(winW > 0 ? winW : 1);
    const float sy = static_cast<float>(h) / static_cast<float>(winH > 0 ? winH : 1);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Holding a key makes the system send repeated key-downs; only the real press and
            // release go through.
            if (e.key.repeat == 0)
                if (const KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None)
                    Input::Feed::SetKey(k, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL gives this id to mouse events it makes from touches. Fingers already arrive
            // through the finger events below, so these would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            if (const int b = MapMouseButton(e.button.button); b >= 0)
                Input::Feed::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            // Sent for buttons MapMouseButton does not know, too. Window y grows downwards, so
            // with h 720 and sy 1 an event at y 20 becomes 700.
            Input::Feed::SetMousePosition({e.button.x * sx, static_cast<float>(h) - e.button.y * sy});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // Pixels with the origin at the bottom-left; motion up is positive.
            Input::Feed::SetMousePosition({e.motion.x * sx, static_cast<float>(h) - e.motion.y * sy});
            Input::Feed::AddMouseDelta({e.motion.xrel * sx, -e.motion.yrel * sy});
            break;
        case SDL_MOUSEWHEEL: {
            const float dy = static_cast<float>(e.wheel.y);
            // With reversed scrolling SDL marks the event as flipped, and negating the value gives
            // the usual direction again.
            Input::Feed::AddMouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -dy : dy);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions come as 0..1 across the window, from the top.
            const bool down = e.type != SDL_FINGERUP;
            const int slot = state->FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0)
                break;
            const Vector2 at{e.tfinger.x * static_cast<float>(Screen::Width()),
                             (1.0f - e.tfinger.y) * static_cast<float>(h)};
            Touches::Feed(slot, at, down);
            // Freed only after Feed has passed the release on under this slot; the next new finger
            // may then claim it.
            if (!down)
                state->fingerUsed[slot] = false;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here cdevice.which is a device index, but on removal it is an instance id. That is
            // why the removal case compares joystick instance ids and not list positions.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                state->controllers.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < state->controllers.size(); ++i)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(state->controllers[i])) == e.cdevice.which) {
                    SDL_GameControllerClose(state->controllers[i]);
                    state->controllers.erase(state->controllers.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            break;
        case SDL_CONTROLLERAXISMOTION:
            InputBindings::SetControllerAxis(e.caxis.axis, ControllerAxisValue(e.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            InputBindings::SetControllerButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this event for sizes changed by the user and by the program alike.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int dw = 0, dh = 0;
                SDL_GL_GetDrawableSize(state->window, &dw, &dh);
                Screen::SetSize(dw, dh);
            }
            break;
        default: break;
        }
    }
    return open;
}

void Window::Present()
{
    SDL_GL_SwapWindow(state->window);
}

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height)
{
    // The outputs are changed before the read can fail, so a caller must check the result before
    // using them.
    width = Screen::Width();
    height = Screen::Height();
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // Packs rows without padding, to match the width * 4 bytes per row used here.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The contents of the back buffer are undefined after a swap, so this must run before Present.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    // GL reads from the bottom row up; pictures go top down.
    const size_t row = static_cast<size_t>(width) * 4;
    state->flipRow.resize(row);
    // Swaps rows from both ends towards the middle. With height 5, rows 0 and 1 trade places with
    // 4 and 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::copy(a, a + row, state->flipRow.data());
        std::copy(b, b + row, a);
        std::copy(state->flipRow.data(), state->flipRow.data() + row, b);
    }
    // Alpha is every fourth byte, starting at 3. Drawing can leave any value there, which would
    // make parts of the picture see-through.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

bool Window::SaveScreenshot(const std::string& pngFile)
{
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Error("screenshot: cannot read the frame");
        return false;
    }
    if (!stbi_write_png(pngFile.c_str(), w, h, 4, rgba.data(), w * 4)) {
        Log::Error("screenshot: cannot write '%s'", pngFile.c_str());
        return false;
    }
    return true;
}
