// streetpaint: runs a scene, headless (tests, autoplay, benchmarks) or in a window.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/FrameStampSink.h"
#include "app/GameTypes.h"
#include "app/StateDump.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/RenderScale.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Window.h"
#include "engine/ui/DevPanel.h"

namespace
{
// Turns the command line into one Options value, sets process-wide state from it (paths, random
// seed, log level, reachability, input bindings) and then runs a single scene in a window or
// headless. Both loops number their frames from 1 and pass each one through the input script, the
// recorder, the world step and the end of the input frame, in that order. A windowed run that
// cannot open its window returns -1, and main then runs the same options headless. Other results
// are exit codes: 0, or one of the constants here, of which the first also covers output files
// that cannot be written.
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SCENE = 3;
// The run itself went through to its end; only the load report counted problems, so a calling
// script can tell this from a clean 0 and from a scene that never loaded.
constexpr int EXIT_SCENE_PROBLEMS = 4;

// ParseOptions overwrites a field only when its option is given. For the file and directory fields
// an empty string means the option was not asked for.
struct Options
{
    bool headless = false;
    std::string scene = "Viewer";
    // Limits headless and screenshot runs; a plain window heeds it only when framesGiven is set.
    int frames = 600;
    // Game seconds per frame for headless and screenshot runs. An input script that carries frame
    // times overrides it, and a plain window uses measured time instead.
    float dt = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::string dumpFile;
    // Frame numbers at which a headless run writes its state, 0 being the scene as loaded. As a
    // set it drops repeats and makes the order of the list irrelevant.
    std::set<uint64_t> dumpFrames;
    // Tells an explicit --frames 600 from the default 600, which a window must treat as "no
    // limit".
    bool framesGiven = false;
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    // When set, a windowed run also switches to fixed time steps, no vsync and no device network,
    // so the picture does not depend on the machine's speed or connection.
    std::string screenshotFile;
    std::string renderScale;  // empty: the stored setting "renderScale" (full size when none)
    std::string inputScript;
    std::string recordInput;
    bool logStamps = false;
    LogLevel logLevel = LogLevel::Debug;
    std::string reachability;  // "online" / "offline": forced; empty: the stored setting, else the device
};

void Usage(FILE* to)
{
    std::fprintf(to, "usage: streetpaint [--headless] [--scene NAME] [--frames N] [--dt SECONDS] [--seed S]\n"
                     "                   [--data-dir DIR] [--assets DIR] [--dump FILE --dump-frames 10,120,600]\n"
                     "                   [--width W] [--height H] [--fullscreen] [--screenshot FILE.png --frames N]\n"
                     "                   [--render-scale 0.5..1|auto] [--input-script FILE] [--record-input FILE]\n"
                     "                   [--log-stamps] [--log-level debug|warning|error] [--online | --offline]\n");
}

// Succeeds only when the whole text is one number: "12" passes, "12x" stops before the x and
// fails, and an empty text fails too. A value too large for T is an error rather than wrapped, and
// an unsigned T refuses a minus sign.
template <class T>
bool ParseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Cuts the text at each comma and parses the pieces: "10,120" inserts 10, then 120. An empty piece
// in the middle, as in "10,,20", fails, while a trailing comma just leaves nothing more to read.
// On failure the frames parsed before the bad piece stay in the set.
bool ParseFrameList(std::string_view text, std::set<uint64_t>& out)
{
    while (!text.empty()) {
        const size_t comma = text.find(',');
        uint64_t frame = 0;
        // Without a comma the count is npos, so substr takes all the text that is left.
        if (!ParseNumber(text.substr(0, comma), frame))
            return false;
        out.insert(frame);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return !out.empty();
}

// Returns -1 when the options are fine, else the exit code.
int ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next word as the option's value and moves i onto it, so the outer loop does
        // not read it as an option. The word is taken whatever it looks like, even with leading
        // dashes. When there is none, i stays on the option, which the message can then name.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "streetpaint: %s needs a value\n", argv[i]);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--scene") {
            if (!value(v))
                return EXIT_USAGE;
            o.scene = v;
        } else if (arg == "--frames") {
            if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
                std::fprintf(stderr, "streetpaint: --frames takes a whole number of 0 or more\n");
                return EXIT_USAGE;
            }
            o.framesGiven = true;
        } else if (arg == "--width" || arg == "--height") {
            // Bound by reference, so both options share one parse and range check that writes
            // straight into the chosen field.
            int& size = arg == "--width" ? o.width : o.height;
            if (!value(v) || !ParseNumber(v, size) || size < 64 || size > 16384) {
                std::fprintf(stderr, "streetpaint: %s takes pixels, 64 to 16384\n", argv[i - 1]);
                return EXIT_USAGE;
            }
        } else if (arg == "--fullscreen") {
            o.fullScreen = true;
        } else if (arg == "--screenshot") {
            if (!value(v))
                return EXIT_USAGE;
            o.screenshotFile = v;
        } else if (arg == "--render-scale") {
            // Parsed only to check the value here; the text itself is stored and later handed to
            // the window options.
            RenderScaleSetting scale;
            if (!value(v) || !ParseRenderScale(v, scale)) {
                std::fprintf(stderr, "streetpaint: --render-scale takes auto or 0.5 to 1\n");
                return EXIT_USAGE;
            }
            o.renderScale = v;
        } else if (arg == "--dt") {
            // The negated comparison also turns away "nan", which from_chars accepts for a float
            // and which a plain o.dt <= 0 test would let through.
            if (!value(v) || !ParseNumber(v, o.dt) || !(o.dt > 0.0f) || o.dt > 1.0f) {
                std::fprintf(stderr, "streetpaint: --dt takes seconds per frame, above 0 and at most 1\n");
                return EXIT_USAGE;
            }
        } else if (arg == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed)) {
                std::fprintf(stderr, "streetpaint: --seed takes a whole number\n");
                return EXIT_USAGE;
            }
        } else if (arg == "--data-dir") {
            if (!value(v))
                return EXIT_USAGE;
            o.dataDir = v;
        } else if (arg == "--assets") {
            if (!value(v))
                return EXIT_USAGE;
            o.assetsDir = v;
        } else if (arg == "--input-script") {
            if (!value(v))
                return EXIT_USAGE;
            o.inputScript = v;
        } else if (arg == "--record-input") {
            if (!value(v))
                return EXIT_USAGE;
            o.recordInput = v;
        } else if (arg == "--online" || arg == "--offline") {
            // Dropping the two dashes leaves "online" or "offline", the same words the stored
            // setting uses. If both options are given, the later one wins.
            o.reachability = arg.substr(2);
        } else if (arg == "--log-stamps") {
            o.logStamps = true;
        } else if (arg == "--log-level") {
            if (!value(v))
                return EXIT_USAGE;
            if (v == "debug")
                o.logLevel = LogLevel::Debug;
            else if (v == "warning")
                o.logLevel = LogLevel::Warning;
            else if (v == "error")
                o.logLevel = LogLevel::Error;
            else {
                std::fprintf(stderr, "streetpaint: --log-level takes debug, warning or error\n");
                return EXIT_USAGE;
            }
        } else if (arg == "--dump") {
            if (!value(v))
                return EXIT_USAGE;
            o.dumpFile = v;
        } else if (arg == "--dump-frames") {
            if (!value(v) || !ParseFrameList(v, o.dumpFrames)) {
                std::fprintf(stderr, "streetpaint: --dump-frames takes frame numbers like 10,120,600\n");
                return EXIT_USAGE;
            }
        } else {
            std::fprintf(stderr, "streetpaint: unknown option '%s'\n", argv[i]);
            Usage(stderr);
            return EXIT_USAGE;
        }
    }
    // Checked after the loop because the two options may come in either order. Comparing the
    // strings catches the same path even when no such file exists; equivalent() catches two
    // spellings of, or links to, one file. The error_code overload makes a missing file count as
    // different instead of throwing.
    std::error_code same;
    if (!o.recordInput.empty() && !o.inputScript.empty() &&
        (o.recordInput == o.inputScript || std::filesystem::equivalent(o.recordInput, o.inputScript, same))) {
        std::fprintf(stderr, "streetpaint: --record-input would write over the --input-script it replays\n");
        return EXIT_USAGE;
    }
    // A dump without a frame list means the state after the last frame: with --frames 300 that is
    // frame 300. Done after the loop so that a --frames following --dump still counts.
    if (!o.dumpFile.empty() && o.dumpFrames.empty())
        o.dumpFrames.insert(static_cast<uint64_t>(o.frames));
    return -1;
}

// The scripted presses and axes of --input-script, or none; false when the file is bad (logged).
bool LoadInputScript(const Options& o, ScriptedInput& script)
{
    // The script object is left untouched here, and the loops still call it on every frame.
    if (o.inputScript.empty())
        return true;
    if (script.Load(o.inputScript))
        return true;
    std::fprintf(stderr, "streetpaint: the input script '%s' could not be used; see the log above\n",
                 o.inputScript.c_str());
    return false;
}

// --record-input: the recorder is open, or none was asked for; false when the file cannot be written.
bool OpenRecording(const Options& o, InputRecorder& recorder)
{
    if (o.recordInput.empty() || recorder.Open(o.recordInput))
        return true;
    std::fprintf(stderr, "streetpaint: cannot write the input recording to '%s'\n", o.recordInput.c_str());
    return false;
}

// Both runs call this once their loop has ended, whether or not a recording was asked for. A
// failed close makes the run return an error even though its frames have all been stepped.
bool CloseRecording(const Options& o, InputRecorder& recorder)
{
    if (recorder.Close())
        return true;
    std::fprintf(stderr, "streetpaint: the input recording '%s' is incomplete\n", o.recordInput.c_str());
    return false;
}

// Steps the scene without a window, as fast as it can, up to o.frames times. Problems in the load
// report do not stop the run; they only change the exit code at the end. A dump or recording that
// cannot be written does end it early.
int RunHeadless(const Options& o)
{
    Audio::ForceSilent(true);  // headless: no sound device is opened
    ScriptedInput script;
    if (!LoadInputScript(o, script))
        return EXIT_USAGE;
    HeadlessWorld world(o.dt);
    PrepareWorld(world);
    const SceneLoadReport report = world.LoadScene(o.scene);
    if (!report.loaded) {
        std::fprintf(stderr, "streetpaint: scene '%s' could not be loaded: %s\n", o.scene.c_str(),
                     report.error.c_str());
        return EXIT_SCENE;
    }
    DumpFile dump;
    // Frame 0 is the scene as loaded, before any hook but OnAlive and OnEnabled has run.
    auto dumpDue = [&](int frame) {
        // A frame that is not due counts as success, so false means just one thing to the callers:
        // a write failed.
        if (o.dumpFile.empty() || !o.dumpFrames.count(static_cast<uint64_t>(frame)))
            return true;
        Json doc = StateDump(world);
        // Added to the world's state so that a dump tells which scene and seed produced it.
        doc["scene"] = o.scene;
        doc["seed"] = o.seed;
        if (dump.Append(doc))
            return true;
        std::fprintf(stderr, "streetpaint: cannot write the dump to '%s'\n", o.dumpFile.c_str());
        return false;
    };
    // Opened before the first step, so a bad path ends the run at once instead of after many
    // frames.
    if (!o.dumpFile.empty() && !dump.Open(o.dumpFile)) {
        std::fprintf(stderr, "streetpaint: cannot write the dump to '%s'\n", o.dumpFile.c_str());
        return EXIT_USAGE;
    }
    // The loop starts at 1, so a request for frame 0 has to be served here.
    if (!dumpDue(0))
        return EXIT_USAGE;
    InputRecorder recorder;
    if (!OpenRecording(o, recorder))
        return EXIT_USAGE;
    // The quit request is tested between frames: the frame that raises it still finishes, its dump
    // included, and no further one starts.
    for (int frame = 1; frame <= o.frames && !Application::QuitRequested(); ++frame) {
        script.Apply(static_cast<uint64_t>(frame), world.Time().time);
        // A recording carries its frame times (a windowed run's vary); they win over --dt.
        const float dt = script.HasFrameTime() ? script.FrameTime() : o.dt;
        // Captured after the script has fed its input and before the world steps, with the dt that
        // step will use, so that the recording matches what the frame is given.
        recorder.Capture(static_cast<uint64_t>(frame), dt);
        world.Frame(dt);
        Input::Feed::EndFrame(dt);
        if (!dumpDue(frame))
            return EXIT_USAGE;
    }
    if (!CloseRecording(o, recorder))
        return EXIT_USAGE;
    // The count comes from the world rather than o.frames, because a quit request may have ended
    // the loop sooner.
    std::printf("streetpaint: ran scene '%s' headless for %d frames (%.2f game seconds), %d objects\n", o.scene.c_str(),
                int(world.Time().frameCount), world.Time().time, world.ObjectCount());
    if (report.problems > 0) {
        std::fprintf(stderr, "streetpaint: scene '%s' loaded with %d problem(s); see the log above\n", o.scene.c_str(),
                     report.problems);
        return EXIT_SCENE_PROBLEMS;
    }
    return 0;
}
// The window's loop: real frame times, or the fixed --dt while a screenshot is due so
// that the picture is the same on every run. Returns -1 when no window could be opened.
int RunWindowed(const Options& o)
{
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.fullScreen = o.fullScreen;
    // Screenshot frames advance by a set dt, so waiting for the display would add time without
    // changing the picture.
    wo.vsync = o.screenshotFile.empty();
    // A screenshot is drawn at full size unless asked otherwise: the same picture on every machine.
    wo.renderScale = !o.renderScale.empty()     ? o.renderScale
                     : o.screenshotFile.empty() ? Settings::GetString("renderScale", "1")
                                                : "1";
    ScriptedInput script;
    if (!LoadInputScript(o, script))
        return EXIT_USAGE;
    std::string error;
    // Declared before the world, so it is destroyed after it: whatever the world releases on its
    // way out still finds the window there.
    std::unique_ptr<Window> window = Window::Open(wo, error);
    if (!window) {
        std::fprintf(stderr, "streetpaint: no display (%s); running headless\n", error.c_str());
        return -1;
    }
    // Played by hand, the game watches the device's network; a screenshot must not depend
    // on the machine, so it keeps the set value, as headless runs do.
    Application::UseDeviceReachability(o.screenshotFile.empty());
    World world;
    PrepareWorld(world);
#ifdef STREETPAINT_DEV_PANEL
    DevPanel::Install();
    // Being the last of the three declared, after window and world, it is destroyed first, and on
    // every return below.
    struct PanelGuard
    {
        ~PanelGuard() { DevPanel::Uninstall(); }  // before the window's GL context goes
    } panelGuard;
#endif
    RenderSystem::Of(world);  // draws every frame, even a scene with nothing but UI
    const SceneLoadReport report = world.LoadScene(o.scene);
    if (!report.loaded) {
        std::fprintf(stderr, "streetpaint: scene '%s' could not be loaded: %s\n", o.scene.c_str(),
                     report.error.c_str());
        return EXIT_SCENE;
    }
    const bool fixedStep = !o.screenshotFile.empty();
    // -1 stands for no limit. A plain window gets -1, --frames 100 gives 100, and --screenshot
    // alone gives the default 600.
    int lastFrame = o.framesGiven || fixedStep ? o.frames : -1;
    // With --frames 0 the loop would never reach the code that writes the screenshot, so at least
    // one frame is run.
    if (fixedStep && lastFrame < 1)
        lastFrame = 1;
    InputRecorder recorder;
    if (!OpenRecording(o, recorder))
        return EXIT_USAGE;
    // Started after the scene has loaded, so the loading time does not end up in the first frame's
    // dt.
    auto last = std::chrono::steady_clock::now();
    for (int frame = 1; lastFrame < 0 || frame <= lastFrame; ++frame) {
        if (!window->PumpEvents() || Application::QuitRequested())
            break;
        const auto now = std::chrono::steady_clock::now();
        // Measured from one loop top to the next, so it covers the previous frame's step, drawing
        // and any wait in Present.
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        script.Apply(static_cast<uint64_t>(frame), world.Time().time);
        // A recording's frame times come first, so that its replay in a window steps as it was played.
        const float dt = script.HasFrameTime() ? script.FrameTime() : fixedStep ? o.dt : real;
        // The device's network is read on the wall clock; while recording it holds for the
        // frame at the value the recording has, so that the replay sees what this frame saw.
        const bool pinNetwork = recorder.IsOpen() && !Application::ReachabilityForced();
        // Forces the value just read to itself, which freezes it for this frame. A choice already
        // forced by option or setting is left out by pinNetwork, since the clear after the step
        // would wipe it for the rest of the run.
        if (pinNetwork)
            Application::ForceReachability(Application::Reachability());
        recorder.Capture(static_cast<uint64_t>(frame), dt);
        world.Frame(dt);
        if (pinNetwork)
            Application::ClearForcedReachability();
        // Taken after the last step but before Present, because OpenGL leaves the back buffer
        // undefined once the buffers have been swapped.
        if (fixedStep && frame == lastFrame) {
            if (!window->SaveScreenshot(o.screenshotFile)) {
                std::fprintf(stderr, "streetpaint: cannot write the screenshot '%s'\n", o.screenshotFile.c_str());
                return EXIT_USAGE;
            }
            std::printf("streetpaint: wrote '%s' after %d frames\n", o.screenshotFile.c_str(), frame);
        }
        window->Present();
        Input::Feed::EndFrame(dt);
    }
    if (!CloseRecording(o, recorder))
        return EXIT_USAGE;
    if (report.problems > 0) {
        std::fprintf(stderr, "streetpaint: scene '%s' loaded with %d problem(s); see the log above\n", o.scene.c_str(),
                     report.problems);
        return EXIT_SCENE_PROBLEMS;
    }
    return 0;
}

// --online / --offline, else the stored setting "reachability" ("online", "offline", or
// "device" for what the network interfaces say), forces what the game sees of the network.
void ApplyReachability(const Options& o)
{
    // The command line wins over the stored setting, which is read only when neither option was
    // given.
    const std::string wanted = !o.reachability.empty() ? o.reachability : Settings::GetString("reachability");
    NetworkReachability forced;
    // Text that does not parse leaves reachability unforced. Empty and "device" are valid ways to
    // ask for that; anything else is also logged.
    if (Application::ParseReachability(wanted, forced))
        Application::ForceReachability(forced);
    else if (!wanted.empty() && wanted != "device")
        Log::Warning("the setting \"reachability\" is \"%s\"; it takes online, offline or device", wanted.c_str());
}
}  // namespace

// The order of the set-up matters: the assets root must be in place before input.json is looked up
// under it, and the log level before ApplyReachability may warn.
int main(int argc, char** argv)
{
    Options options;
    // Only -1 goes on; --help returns 0 and so ends the program here as a success.
    if (const int code = ParseOptions(argc, argv, options); code >= 0)
        return code;
    if (!options.assetsDir.empty())
        Assets::SetRoot(options.assetsDir);
    if (!options.dataDir.empty())
        Paths::SetPersistentDataPath(options.dataDir);
    Random::Seed(options.seed);
    // Held until main returns, so it spans the windowed attempt as well as a headless run that
    // follows it.
    std::unique_ptr<FrameStampSink> stamps;
    Log::SetMinLevel(options.logLevel);
    if (options.logStamps)
        stamps = std::make_unique<FrameStampSink>();
    RegisterGameTypes();
    ApplyReachability(options);
    InputBindings::LoadDefaults();
    // The file is optional: without it the defaults loaded just before stay in force.
    if (const std::string bindings = Assets::Root() + "/input.json"; std::filesystem::exists(bindings))
        InputBindings::LoadFile(bindings);
    if (!options.headless) {
        if (const int code = RunWindowed(options); code >= 0)
            return code;
    }
    // Reached with --headless or after a window failed to open. This is only a notice; the exit
    // code still comes from the headless run.
    if (!options.screenshotFile.empty())
        std::fprintf(stderr, "streetpaint: no window, so no screenshot is written\n");
    return RunHeadless(options);
}
