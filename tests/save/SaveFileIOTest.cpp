/*
 * Tests saving and loading on a real temporary folder, made anew for each test.
 * WriteFileAtomically goes through a temporary file and a rename, and the tests check that the
 * target holds either the whole old save or the whole new one at each point where it can stop. A
 * hook that refuses at a chosen WriteStage plays the part of a crash. Reading is checked for
 * telling a missing file from one that cannot be used.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/save/GameDataCodec.h"
#include "core/save/SaveFileIO.h"

namespace fs = std::filesystem;

namespace
{

// A fresh folder per test, removed afterwards.
class SaveFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in this very buffer, so the string must be
        // writable and its path is taken over only after the call.
        std::string pattern = (fs::temp_directory_path() / "streetpaint-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        target = folder / "RaceGameData";
    }

    void TearDown() override
    {
        // The overload with an error code does not throw for file system errors, so a failed
        // cleanup cannot break a test that has passed.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::vector<std::uint8_t> Contents(const fs::path& path)
    {
        const ReadFileResult r = ReadFile(path);
        // Records a failure but still returns, so the caller's own comparison runs too.
        EXPECT_TRUE(r.Ok()) << r.error;
        return r.bytes;
    }

    void Put(const fs::path& path, const std::vector<std::uint8_t>& bytes)
    {
        // The stream is a temporary, so it is flushed and closed when this statement ends and the
        // file is complete on return.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    fs::path folder;
    fs::path target;
};

// The hook is a plain function and cannot carry a stage with it, so the stage is passed through
// this variable. Set it before the write that should stop.
WriteStage stopAt = WriteStage::TempOpened;
bool StopAtChosenStage(WriteStage stage)
{
    // True lets the save go on; false at the chosen stage makes WriteFileAtomically give up there
    // and report failure.
    return stage != stopAt;
}

// A save that differs from the default one, so a comparison shows which of the two is on disk.
GameData Progressed()
{
    GameData g;
    g.playerData.playerDataDic.Set("balance", 5000);
    g.levels[1].unlocked = true;
    return g;
}

}  // namespace

TEST_F(SaveFolder, WritesAndReadsBackWithNothingLeftOver)
{
    const std::vector<std::uint8_t> file = EncodeGameData(GameData());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, file, error)) << error;
    EXPECT_EQ(Contents(target), file);
    EXPECT_FALSE(fs::exists(AtomicWriteTempPath(target)));

    // A second save replaces the whole file.
    const std::vector<std::uint8_t> shorter = {1, 2, 3};
    ASSERT_TRUE(WriteFileAtomically(target, shorter, error)) << error;
    EXPECT_EQ(Contents(target), shorter);
}

TEST_F(SaveFolder, InterruptedSaveLeavesThePreviousFileWhole)
{
    const std::vector<std::uint8_t> previous = EncodeGameData(GameData());
    const std::vector<std::uint8_t> next = EncodeGameData(Progressed());
    struct Case
    {
        WriteStage stage;
        bool nextInPlace;  // a crash after the rename already shows the new file
    };
    const Case cases[] = {
        {WriteStage::TempOpened, false},
        {WriteStage::TempWritten, false},
        {WriteStage::TempSynced, false},
        {WriteStage::Renamed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        std::string error;
        // Puts the old save back, since the round before ended with the new one in place.
        ASSERT_TRUE(WriteFileAtomically(target, previous, error)) << error;
        stopAt = c.stage;
        // Reports failure even at Renamed, where the new file is already visible, so a false
        // result does not prove that the old save is still there.
        EXPECT_FALSE(WriteFileAtomically(target, next, error, StopAtChosenStage));
        EXPECT_FALSE(error.empty());

        // Decodes the file as loading would, so a mix of old and new bytes fails here.
        const DecodeResult loaded = DecodeGameData(Contents(target));
        ASSERT_TRUE(loaded.Ok()) << loaded.error;
        EXPECT_EQ(*loaded.data, c.nextInPlace ? Progressed() : GameData());

        // The next save goes through over whatever the crash left behind.
        ASSERT_TRUE(WriteFileAtomically(target, next, error)) << error;
        EXPECT_EQ(Contents(target), next);
        EXPECT_FALSE(fs::exists(AtomicWriteTempPath(target)));
    }
}

TEST_F(SaveFolder, FailedSaveReportsWhyAndKeepsThePreviousFile)
{
    const std::vector<std::uint8_t> previous = EncodeGameData(GameData());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, previous, error)) << error;

    // Something in the way of the temporary file: the save cannot start.
    fs::create_directory(AtomicWriteTempPath(target));
    // The folder has the temporary file's name, so opening that file fails before the target is
    // touched. The message must name the path in the way.
    EXPECT_FALSE(WriteFileAtomically(target, EncodeGameData(Progressed()), error));
    EXPECT_NE(error.find(AtomicWriteTempPath(target).filename().string()), std::string::npos) << error;
    EXPECT_EQ(Contents(target), previous);
    fs::remove(AtomicWriteTempPath(target));

    // A target that cannot be replaced: the temporary file is cleaned up.
    const fs::path blocked = folder / "blocked";
    // A file cannot be renamed over a folder, so this save gets through the writing and fails at
    // the last step, with a finished temporary file to clear away.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(WriteFileAtomically(blocked, previous, error));
    EXPECT_NE(error.find("rename"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(AtomicWriteTempPath(blocked)));

    // The parent folder does not exist, and saving does not create it.
    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "RaceGameData", previous, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SaveFolder, ReadTellsMissingFromUnreadable)
{
    struct Case
    {
        const char* what;
        fs::path path;
        // The largest size still accepted: the same 2000-byte file fails with 1999 and passes with
        // 2000.
        std::size_t cap;
        ReadStatus status;
        const char* reason;
    };
    Put(folder / "big", std::vector<std::uint8_t>(2000, 7));
    const Case cases[] = {
        {"no file", folder / "none", MAX_SAVE_FILE_BYTES, ReadStatus::Missing, "cannot open"},
        {"a folder", folder, MAX_SAVE_FILE_BYTES, ReadStatus::Failed, "not a regular file"},
        {"over the cap", folder / "big", 1999, ReadStatus::Failed, "larger than the 1999 byte limit"},
        {"at the cap", folder / "big", 2000, ReadStatus::Ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadFileResult r = ReadFile(c.path, c.cap);
        EXPECT_EQ(r.status, c.status) << r.error;
        // An empty reason is found in any string, so the successful case passes this check
        // whatever the message.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        // A refused file yields no bytes at all, not the part that would fit under the cap.
        EXPECT_EQ(r.bytes.size(), c.status == ReadStatus::Ok ? 2000u : 0u);
    }
}
