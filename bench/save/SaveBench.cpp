// Cost of one save and one load of the default graph, through a real file in a temp folder.
// Saves fsync twice (file and folder), so they measure the disk as much as the codec.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/SaveFileIO.h"

namespace fs = std::filesystem;

namespace
{

// A temp folder for the whole run, removed at exit.
const fs::path& BenchFolder()
{
    // The static's initialiser runs once, on the first call, so the save and load benchmarks share
    // one folder and the encode and decode ones create none.
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "streetpaint-bench-XXXXXX").string();
        // mkdtemp overwrites the X characters inside `pattern`, which is why it gets a writable
        // buffer and why the string holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(BenchFolder(), ec);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// Works in memory only. The buffer is built anew in each pass, so allocating it is part of the
// time.
void BM_EncodeDefault(benchmark::State& state)
{
    const GameData data;
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = EncodeGameData(data);
        size = bytes.size();
        // Keeps the compiler from dropping the encoding as unused work.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_DecodeDefault(benchmark::State& state)
{
    // Encoded once before the loop, so the timing covers decoding alone.
    const std::vector<std::uint8_t> bytes = EncodeGameData(GameData());
    for (auto _ : state) {
        DecodeResult r = DecodeGameData(bytes);
        if (!r.Ok())
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.data);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// Times the encoding together with the write. Every pass targets the same path, so later passes
// replace the file an earlier one left.
void BM_SaveDefault(benchmark::State& state)
{
    const GameData data;
    const fs::path path = BenchFolder() / "RaceGameData";
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = EncodeGameData(data);
        std::string error;
        if (!WriteFileAtomically(path, bytes, error))
            state.SkipWithError(error.c_str());
        size = bytes.size();
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}

// Writes its own file first, so it also works when a filter runs it without BM_SaveDefault; that
// write lies outside the timed loop.
void BM_LoadDefault(benchmark::State& state)
{
    const fs::path path = BenchFolder() / "RaceGameData";
    std::string error;
    if (!WriteFileAtomically(path, EncodeGameData(GameData()), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        const ReadFileResult file = ReadFile(path);
        DecodeResult r = DecodeGameData(file.bytes);
        if (!r.Ok())
            state.SkipWithError(r.error.c_str());
        size = file.bytes.size();
        benchmark::DoNotOptimize(r.data);
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_EncodeDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDefault)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
