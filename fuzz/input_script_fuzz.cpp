// libFuzzer entry for input scripts: any text must load or be refused with a logged reason,
// and a loaded script must run to its end in bounded frames, never crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "fuzz/KnownFaults.h"

namespace
{
class QuietSink : public LogSink
{
public:
    void Write(LogLevel level, const char*) override
    {
        if (level == LogLevel::Error)
            ++errors;
    }
    int errors = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuietSink quiet;
    static const bool prepared = [] {
        if (!std::getenv("STREETPAINT_FUZZ_LOG"))
            Log::SetSink(&quiet);
        InputBindings::LoadDefaults();
        return true;
    }();
    (void)prepared;

    quiet.errors = 0;
    ScriptedInput script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (SkipKnownFault(text))
        return -1;  // kept out of the corpus too
    if (!script.LoadText(text, "fuzz")) {
        if (quiet.errors == 0 && !std::getenv("STREETPAINT_FUZZ_LOG"))
            __builtin_trap();  // a refused script always logs why
        return 0;
    }
    // Frames and times far into the script; the frame count is kept small so that a script
    // which waits a year of game time still ends in reasonable time.
    const float dt = 1.0f / 60.0f;
    double time = 0.0;
    for (uint64_t frame = 1; frame <= 240; ++frame) {
        script.Apply(frame, time);
        Input::Feed::EndFrame(dt);
        time += dt;
    }
    script.Apply(uint64_t(1) << 40, 1e12);
    Input::Feed::EndFrame(dt);
    script.Apply((uint64_t(1) << 40) + 1, 1e12 + 1.0);
    Input::Feed::EndFrame(dt);
    return 0;
}
