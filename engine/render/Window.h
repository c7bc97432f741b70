#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context and the GL backend attached
// to every world. Feeds keyboard, mouse and game controller events to the input layer,
// keeps Screen's size current and writes screenshots.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct WindowOptions
{
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool resizable = true;
    bool vsync = true;
    const char* title = "Streetpaint";
    // Size of the 3D scene against the window: "auto" or 0.5 to 1 (see RenderScale.h).
    std::string renderScale = "1";
};

class Window
{
public:
    // nullptr when no window can be made (no display, no GL 3.3); `error` says why.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events; false once the window is asked to close.
    bool PumpEvents();
    // Shows the drawn frame.
    void Present();
    // The frame drawn last, before Present: RGBA rows from the top.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    bool SaveScreenshot(const std::string& pngFile);

    int Width() const;
    int Height() const;
    // Takes "auto" or 0.5 to 1; false (logged) and no change otherwise.
    bool SetRenderScale(std::string_view setting);

private:
    Window() = default;
    struct State;
    std::unique_ptr<State> state;
};
