// streetpaint-save: inspect, check and create save files outside the game.
//   dump FILE          the whole decoded graph as JSON on stdout
//   check FILE         whether FILE is a save the game can load, and why not (exit 0 or 1)
//   new [--force] FILE write the default graph to FILE (refuses to replace one without --force)

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "core/save/Nrbf.h"
#include "core/save/SaveFileIO.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_FILE = 1;
constexpr int EXIT_USAGE = 2;

int Usage()
{
    std::fprintf(stderr,
                 "usage: streetpaint-save dump FILE\n"
                 "       streetpaint-save check FILE\n"
                 "       streetpaint-save new [--force] FILE\n");
    return EXIT_USAGE;
}

int Refuse(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
    return EXIT_BAD_FILE;
}

bool Load(const std::string& file, ReadFileResult& read)
{
    read = ReadFile(file);
    return read.Ok();
}

int Dump(const std::string& file)
{
    ReadFileResult read;
    if (!Load(file, read))
        return Refuse(file, read.error);
    nrbf::ReadResult stream = nrbf::Read(read.bytes);
    if (!stream.ok)
        return Refuse(file, "damaged: " + stream.error);
    std::string json;
    std::string error;
    if (!GraphToJson(stream.graph, json, error))
        return Refuse(file, error);
    std::printf("%s\n", json.c_str());
    return EXIT_OK;
}

int Check(const std::string& file)
{
    ReadFileResult read;
    if (!Load(file, read))
        return Refuse(file, read.error);
    const DecodeResult decoded = DecodeGameData(read.bytes);
    switch (decoded.status) {
    case DecodeStatus::Ok: break;
    case DecodeStatus::NotGameData: return Refuse(file, "not a save: " + decoded.error);
    case DecodeStatus::Damaged: return Refuse(file, "damaged: " + decoded.error);
    }
    std::printf("%s: valid save (%zu bytes)\n", file.c_str(), read.bytes.size());
    for (const std::string& note : decoded.notes)
        std::printf("%s: note: %s\n", file.c_str(), note.c_str());
    return EXIT_OK;
}

int New(const std::string& file, bool force)
{
    std::error_code ec;
    if (!force && std::filesystem::exists(file, ec))
        return Refuse(file, "already exists; not replaced (use --force)");
    const std::vector<std::uint8_t> bytes = EncodeGameData(GameData());
    std::string error;
    if (bytes.empty() || !WriteFileAtomically(file, bytes, error))
        return Refuse(file, bytes.empty() ? std::string("cannot encode the default graph") : error);
    std::printf("%s: wrote the default save (%zu bytes)\n", file.c_str(), bytes.size());
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "new") {
        const bool force = argc == 4 && std::string_view(argv[2]) == "--force";
        if (argc != 3 && !force)
            return Usage();
        return New(argv[argc - 1], force);
    }
    if (argc != 3)
        return Usage();
    if (command == "dump")
        return Dump(argv[2]);
    if (command == "check")
        return Check(argv[2]);
    return Usage();
}
