// streetpaint-save: inspect, check and create save files outside the game.
//   dump FILE          the whole decoded graph as JSON on stdout
//   check FILE         whether FILE is a save the game can load, and why not (exit 0 or 1); when
//                      not, whether its last good copy FILE.bak is
//   new [--force] FILE write the default graph to FILE (refuses to replace one without --force)
//   write [--force] FILE [--from JSON]
//                      write the JSON that `dump` prints (from stdin, or the file JSON) as a save

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "core/save/Nrbf.h"
#include "core/save/SaveFileIO.h"
#include "tools/GameDataFromJson.h"

namespace
{

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_FILE = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::size_t MAX_JSON_BYTES = 16u << 20;  // a dump is some tens of KB

int Usage(FILE* to = stderr)
{
    std::fprintf(to, "usage: streetpaint-save dump FILE\n"
                     "       streetpaint-save check FILE\n"
                     "       streetpaint-save new [--force] FILE\n"
                     "       streetpaint-save write [--force] FILE [--from JSON_FILE]\n"
                     "\n"
                     "dump   prints the save's whole graph as JSON\n"
                     "check  says whether the game can load FILE, and why not (exit 1); when it cannot,\n"
                     "       checks the last good copy FILE.bak that the game would load instead\n"
                     "new    writes the default save\n"
                     "write  reads JSON as `dump` prints it, from standard input or JSON_FILE, and writes it\n"
                     "       as a save; JSON that does not fit the save's records is refused with the field\n"
                     "       named (exit 1). An existing FILE is only replaced with --force.\n");
    return EXIT_USAGE;
}

int Refuse(const std::string& file, const std::string& reason)
{
    std::fflush(stdout);  // keeps the lines in order when both streams go to one place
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
        return Refuse(file, (stream.unsupported ? "unsupported: " : "damaged: ") + stream.error);
    std::string json;
    std::string error;
    if (!GraphToJson(stream.graph, json, error))
        return Refuse(file, error);
    std::printf("%s\n", json.c_str());
    return EXIT_OK;
}

// Whether `file` holds a save the game can load, printed as "<file>: valid save ..." on
// standard output or "<file>: damaged: ..." (or "not a save", "unsupported", a read error) on
// standard error.
bool CheckOne(const std::string& file, const char* which)
{
    ReadFileResult read;
    if (!Load(file, read)) {
        Refuse(file, read.error);
        return false;
    }
    const DecodeResult decoded = DecodeGameData(read.bytes);
    switch (decoded.status) {
    case DecodeStatus::Ok: break;
    case DecodeStatus::NotGameData: Refuse(file, "not a save: " + decoded.error); return false;
    case DecodeStatus::Damaged: Refuse(file, "damaged: " + decoded.error); return false;
    case DecodeStatus::Unsupported: Refuse(file, "unsupported: " + decoded.error); return false;
    }
    std::printf("%s: valid save (%zu bytes), read from %s\n", file.c_str(), read.bytes.size(), which);
    for (const std::string& note : decoded.notes)
        std::printf("%s: note: %s\n", file.c_str(), note.c_str());
    return true;
}

// As the game starts: the save, or when it cannot be loaded, the last good copy beside it.
// Exit 1 whenever the save itself cannot be loaded.
int Check(const std::string& file)
{
    if (CheckOne(file, "the save"))
        return EXIT_OK;
    const std::string backup = file + ".bak";
    std::error_code ec;
    if (!std::filesystem::exists(backup, ec)) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: no last good copy; the game would start from the default save\n", backup.c_str());
        return EXIT_BAD_FILE;
    }
    if (CheckOne(backup, "the last good copy"))
        std::printf("%s: the game would set the save aside and load this copy\n", backup.c_str());
    else
        Refuse(backup, "the last good copy cannot be loaded either; the game would start from the default save");
    return EXIT_BAD_FILE;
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

bool ReadJsonSource(const std::string& from, std::string& text, std::string& error)
{
    if (from.empty()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (text.size() > MAX_JSON_BYTES) {
            error = "more than " + std::to_string(MAX_JSON_BYTES) + " bytes; not a dump";
            return false;
        }
        return true;
    }
    const ReadFileResult read = ReadFile(from, MAX_JSON_BYTES);
    if (!read.Ok()) {
        error = read.error;
        return false;
    }
    text.assign(read.bytes.begin(), read.bytes.end());
    return true;
}

int Write(const std::string& file, const std::string& from, bool force)
{
    std::error_code ec;
    if (!force && std::filesystem::exists(file, ec))
        return Refuse(file, "already exists; not replaced (use --force)");
    const std::string source = from.empty() ? std::string("standard input") : from;
    std::string text;
    std::string error;
    if (!ReadJsonSource(from, text, error))
        return Refuse(source, error);
    GameData data;
    if (!GameDataFromJson(text, data, error))
        return Refuse(source, error + "; nothing written");
    const std::vector<std::uint8_t> bytes = EncodeGameData(data);
    if (bytes.empty())
        return Refuse(source, "the records cannot be encoded (a wallet too large for a save?); nothing written");
    if (!WriteFileAtomically(file, bytes, error))
        return Refuse(file, error);
    std::printf("%s: wrote the save (%zu bytes)\n", file.c_str(), bytes.size());
    return EXIT_OK;
}

int WriteCommand(int argc, char** argv)
{
    std::string file;
    std::string from;
    bool force = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--force")
            force = true;
        else if (arg == "--from" && i + 1 < argc)
            from = argv[++i];
        else if (!arg.starts_with("--") && file.empty())
            file = arg;
        else
            return Usage();
    }
    return file.empty() ? Usage() : Write(file, from, force);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        Usage(stdout);
        return EXIT_OK;
    }
    if (argc < 3)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "write")
        return WriteCommand(argc, argv);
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
