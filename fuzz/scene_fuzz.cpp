// libFuzzer entry for the scene loader with every type the program registers: any text must
// load or be refused with a report, step a few frames headless with a click and dump, never
// crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/GameTypes.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Assets.h"
#include "engine/core/HeadlessWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/Input.h"
#include "fuzz/KnownFaults.h"

namespace
{
// Every line is dropped: formatting thousands of warnings per input would be most of the run.
class QuietSink : public LogSink
{
public:
    void Write(LogLevel, const char*) override {}
};

void Prepare()
{
    static QuietSink quiet;
    if (!std::getenv("STREETPAINT_FUZZ_LOG"))
        Log::SetSink(&quiet);
    Audio::ForceSilent(true);
    Assets::SetRoot(STREETPAINT_FUZZ_ASSETS);
    // The navigation cache and settings go to a folder of this run, not the player's.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "streetpaint-fuzz-data";
    std::error_code ignored;
    std::filesystem::create_directories(data, ignored);
    Paths::SetPersistentDataPath(data.string());
    RegisterGameTypes();
    InputBindings::LoadDefaults();
    InputBindings::LoadFile(std::string(STREETPAINT_FUZZ_ASSETS) + "/input.json");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = (Prepare(), true);
    (void)prepared;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (SkipKnownFault(text))
        return -1;  // kept out of the corpus too
    HeadlessWorld world;
    PrepareWorld(world);
    const SceneLoadReport report = world.LoadSceneFromText("Fuzz", text);
    if (!report.loaded) {
        if (report.error.empty())
            __builtin_trap();  // a refused scene always says why
        return 0;
    }
    // A click in the middle of the screen, where a scene's first button sits, so that the
    // UI's handlers run too.
    Input::Feed::Reset();
    Input::Feed::SetMousePosition(Vector2(640, 360));
    for (int frame = 0; frame < 3; ++frame) {
        Input::Feed::SetMouseButton(0, frame == 0);
        world.Step(1);
        Input::Feed::EndFrame(world.frameSeconds);
    }
    const std::string dump = world.Dump().dump();
    if (dump.empty())
        __builtin_trap();
    return 0;
}
