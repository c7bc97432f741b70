// The program records a run's input (--record-input) and its replay repeats the run: the
// Arena, with its gangsters' AI, bullets and paint, dumps the same bytes at the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace
{
// Runs the built game as a separate process and compares the files it leaves behind. Play starts
// one run, File gives the path of a result in the test's temporary folder, and ReadFile loads it
// for comparison. A first run feeds on a script and records its input; later runs take that
// recording as their script, so their dumps and their own recordings can be held against the
// earlier ones.
const std::string GAME = STREETPAINT_GAME;
const std::string ARENA_SCRIPT = std::string(STREETPAINT_TEST_ASSETS) + "/input/Arena.json";
// Seven frames, the number of lines expected in the dump. The last one is also the length of the
// run, so changing either means changing --frames or the count.
const std::string DUMP_FRAMES = "1,150,420,700,1000,1100,1440";

// Reads in binary mode so that bytes are compared as written. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InputRecording : public testing::Test
{
protected:
    // Runs the Arena on a data folder of its own; the program's exit code.
    int Play(const std::string& name, const std::string& options)
    {
        // The name keeps runs apart: each gets its own save folder and its own .out file, which
        // takes both standard output and errors. Callers only compare the result with zero, since
        // std::system reports a status in a form that depends on the platform.
        const std::string command = GAME + " --scene Arena --seed 1 --log-level error --data-dir " + dir.path + "/" +
                                    name + "-data " + options + " > " + dir.path + "/" + name + ".out 2>&1";
        return std::system(command.c_str());
    }
    std::string File(const std::string& name) const { return dir.path + "/" + name; }

    TempDir dir;
};
}  // namespace

TEST_F(InputRecording, ReplayOfAHeadlessRunDumpsTheSameBytes)
{
    const std::string dumpAt = " --frames 1440 --dump-frames " + DUMP_FRAMES + " --dump ";
    ASSERT_EQ(Play("played", "--headless --input-script " + ARENA_SCRIPT + " --record-input " + File("rec.json") +
                                 dumpAt + File("played.jsonl")),
              0)
        << ReadFile(File("played.out"));
    // The replay records itself as well, so that its recording can be compared with the one it was
    // fed.
    ASSERT_EQ(Play("replayed", "--headless --input-script " + File("rec.json") + " --record-input " +
                                   File("again.json") + dumpAt + File("replayed.jsonl")),
              0)
        << ReadFile(File("replayed.out"));
    const std::string played = ReadFile(File("played.jsonl")), replayed = ReadFile(File("replayed.jsonl"));
    ASSERT_EQ(std::count(played.begin(), played.end(), '\n'), 7);
    EXPECT_NE(played.find("\"kills\":1"), std::string::npos) << "the run shoots the gangster down";
    // Compares with == inside EXPECT_TRUE, so a failure prints the offset of the first differing
    // byte and not two whole dumps.
    EXPECT_TRUE(played == replayed)
        << "the dumps part at byte "
        << std::mismatch(played.begin(), played.end(), replayed.begin(), replayed.end()).first - played.begin();
    EXPECT_EQ(ReadFile(File("rec.json")), ReadFile(File("again.json"))) << "a replay records itself unchanged";

    // The recording carries its frame time: another --dt does not change the replay.
    ASSERT_EQ(
        Play("other-dt", "--headless --dt 0.05 --input-script " + File("rec.json") + dumpAt + File("other-dt.jsonl")),
        0);
    // At 0.05 s a frame, 1440 frames would be 72 s of play; equal dumps show that the recorded
    // frame times were used.
    EXPECT_TRUE(ReadFile(File("other-dt.jsonl")) == played);
}

TEST_F(InputRecording, AWindowedRunReplaysHeadlessWithItsFrameTimes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY";
    // Played in a window with real frame times, then replayed headless twice.
    ASSERT_EQ(Play("window", "--frames 240 --input-script " + ARENA_SCRIPT + " --record-input " + File("win.json")), 0)
        << ReadFile(File("window.out"));
    const std::string recording = ReadFile(File("win.json"));
    ASSERT_NE(recording.find("\"frameTime\""), std::string::npos);
    const std::string dumpAt = " --frames 240 --dump-frames 60,120,240 --dump ";
    ASSERT_EQ(Play("first", "--headless --input-script " + File("win.json") + " --record-input " + File("first.json") +
                                dumpAt + File("first.jsonl")),
              0);
    // The windowed run writes no dump, so the two headless replays are compared with each other,
    // and the window only through its recording.
    ASSERT_EQ(Play("second", "--headless --input-script " + File("win.json") + dumpAt + File("second.jsonl")), 0);
    EXPECT_EQ(recording, ReadFile(File("first.json"))) << "the replay feeds what the window fed, frame by frame";
    EXPECT_TRUE(ReadFile(File("first.jsonl")) == ReadFile(File("second.jsonl")));
}

TEST_F(InputRecording, RefusesToWriteOverTheScriptItReplays)
{
    const std::string script = dir.Write("script.json", R"({"events": [{"frame": 2, "tap": "Jump"}]})");
    // Both options name the same file, so the run must fail and leave the script as it was, which
    // the last read of it confirms.
    EXPECT_NE(Play("same", "--headless --frames 5 --input-script " + script + " --record-input " + script), 0);
    EXPECT_NE(ReadFile(File("same.out")).find("--record-input would write over the --input-script it replays"),
              std::string::npos);
    EXPECT_EQ(ReadFile(script), R"({"events": [{"frame": 2, "tap": "Jump"}]})");
    // The folder does not exist, so the run must end with an error even though the game itself
    // could play.
    EXPECT_NE(Play("nowhere", "--headless --frames 5 --record-input " + dir.path + "/no/such/folder/rec.json"), 0);
    EXPECT_NE(ReadFile(File("nowhere.out")).find("cannot write the input recording"), std::string::npos);
}
