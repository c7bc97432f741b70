// libFuzzer entry for the save file decoder: any bytes must come back as a result, never a
// crash, hang or runaway allocation; a save that decodes must also save back as itself.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "core/save/Nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    const nrbf::ReadResult read = nrbf::Read(bytes);
    if (read.ok) {
        // The tool's paths over the same graph. Writing back may legitimately fail or grow
        // past the reader's limits (structs used twice are written twice), so only run it.
        nrbf::Write(read.graph);
        std::string json;
        std::string error;
        GraphToJson(read.graph, json, error);
    }

    const DecodeResult decoded = DecodeGameData(bytes);
    if (decoded.Ok()) {
        // Compared as bytes: a NaN float from the file is never equal to itself.
        const std::vector<std::uint8_t> saved = EncodeGameData(*decoded.data);
        const DecodeResult again = DecodeGameData(saved);
        if (!again.Ok() || EncodeGameData(*again.data) != saved)
            __builtin_trap();
    } else if (decoded.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
