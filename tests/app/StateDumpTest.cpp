// The program's checks from outside: the state dump, JSON Lines dump files and stamped log lines.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/FrameStampSink.h"
#include "app/GameTypes.h"
#include "app/StateDump.h"
#include "core/DataHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "services/ServiceLog.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace
{
// Hands back a reference into its argument, so the dump must outlive whatever is read through it.
const Json& Members(const Json& object)
{
    return object["members"];
}

// Walks the dumped record down to its list of pairs, where an object keeps its fields under
// "members" and a list its elements under "items". A dump without a "balance" pair gives -1, which
// no expected balance here can match.
int Balance(const Json& dump)
{
    const Json& player = Members(dump["gameData"]["root"])["playerData"];
    for (const Json& pair : Members(Members(player)["playerDataDic"])["KeyValuePairs"]["items"])
        if (Members(pair)["key"] == "balance")
            return Members(pair)["value"];
    return -1;
}

// Parsing runs with exceptions off, so a malformed line becomes a discarded value that fails the
// caller's is_object check instead of throwing. A file that cannot be opened gives an empty list.
std::vector<Json> ReadJsonLines(const std::string& path)
{
    std::vector<Json> docs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        docs.push_back(Json::parse(line, nullptr, false));
    return docs;
}
}  // namespace

TEST(StateDump, ShowsTheLiveRecordAndItsRequests)
{
    RegisterGameTypes();
    TempDir data;
    // Set before the handler is spawned, so that it already has the temporary directory when it
    // starts.
    Paths::SetPersistentDataPath(data.path);
    // The log is static and may hold requests from earlier tests in the same process, which would
    // upset the count of two below.
    ServiceLog::Clear();
    HeadlessWorld world;
    DataHandler& handler = world.Spawn<DataHandler>("Data");
    world.Step(3);
    handler.DecreamentData("balance", 50);  // not saved: only the live record has it
    handler.ShowAd();
    world.Step(2);
    handler.ShowRewardedAd();

    const Json dump = StateDump(world);
    // The 50 taken above leaves 150, so the record began with 200.
    EXPECT_EQ(Balance(dump), 150);
    EXPECT_EQ(dump["application"]["targetFrameRate"], 60);
    EXPECT_EQ(dump["application"]["sleepTimeout"], Application::SLEEP_NEVER);
    // At 1/60 s a step, frame 3 is 3/60 = 0.05 s and frame 5 is 5/60 = 0.0833 s, rounded, hence
    // the tolerance below.
    const Json expected = Json::parse(R"([
        {"kind": "interstitial", "text": "", "frame": 3, "time": 0.05},
        {"kind": "rewarded video", "text": "", "frame": 5, "time": 0.0833}])");
    ASSERT_EQ(dump["services"].size(), 2u) << dump["services"].dump();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(dump["services"][i]["kind"], expected[i]["kind"]);
        EXPECT_EQ(dump["services"][i]["frame"], expected[i]["frame"]);
        EXPECT_NEAR(dump["services"][i]["time"].get<double>(), expected[i]["time"].get<double>(), 1e-3);
    }

    // The step lets the destruction take effect before the second dump; handler must not be used
    // from here on.
    Destroy(handler.Owner());
    world.Step(1);
    EXPECT_TRUE(StateDump(world)["gameData"].is_null());
}

TEST(FrameStampSink, StampsFrameAndTimeAndKeepsTheLevel)
{
    // Installed before the stamping sink, and still listening after the inner block has removed
    // it.
    LogCapture capture;
    HeadlessWorld world(0.25f);
    world.Step(3);
    {
        FrameStampSink stamps;
        Log::Warning("late by %d", 2);
        Log::Write(LogLevel::Error, "fixed text");
    }
    Log::Debug("plain");
    // Three lines for three messages: a stamped message arrives once, not again in its plain form.
    // Three steps of 0.25 s give the 0.750 in the stamps.
    ASSERT_EQ(capture.Lines().size(), 3u) << capture.Dump();
    EXPECT_EQ(capture.Lines()[0].text, "[f=3 t=0.750] late by 2");
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[1].text, "[f=3 t=0.750] fixed text");
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[2].text, "plain");
}

// A falling "Player" body crosses a finish line whose TriggerEvents start the mission and ask
// for an advert; the dump and the stamped log both place the requests at the same frame.
TEST(ProgramDump, OneLinePerDumpFrameTiedToTheStampedLog)
{
    // Holds both the program's data and the dump file, and is shared by the two runs below.
    TempDir dir;
    const std::string dumpFile = dir.path + "/run.jsonl";
    const std::string run = std::string(STREETPAINT_GAME) + " --headless --scene Progress --assets " +
                            STREETPAINT_APP_TEST_DATA + " --data-dir " + dir.path + " --dump " + dumpFile;
    const CommandResult result = RunCommand(run + " --frames 120 --dump-frames 0,30,120 --log-stamps");
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const std::vector<Json> docs = ReadJsonLines(dumpFile);
    ASSERT_EQ(docs.size(), 3u);
    const uint64_t frames[] = {0, 30, 120};
    for (size_t i = 0; i < docs.size(); ++i) {
        // Stops here on a line that failed to parse, before the lookups by key, which need an
        // object.
        ASSERT_TRUE(docs[i].is_object()) << "line " << i + 1;
        EXPECT_EQ(docs[i]["frame"], frames[i]);
        EXPECT_EQ(docs[i]["scene"], "Progress");
        EXPECT_EQ(docs[i]["gameData"]["root"]["$class"], "GameData");
    }
    EXPECT_TRUE(docs[0]["services"].empty());
    const Json& requests = docs[2]["services"];
    ASSERT_EQ(requests.size(), 2u) << requests.dump();
    EXPECT_EQ(requests[0]["kind"], "screen hit");
    EXPECT_EQ(requests[0]["text"], "Level 2 Started");
    EXPECT_EQ(requests[1]["kind"], "interstitial");
    // The crossing must fall between the second and third dumps, so the request's own frame
    // number, not a dump's, is what ties it to the log.
    const uint64_t frame = requests[1]["frame"];
    EXPECT_GT(frame, 30u);
    EXPECT_LT(frame, 120u);
    const std::string stamped = "[f=" + std::to_string(frame) + " t=";
    const size_t at = result.output.find("] debug: service request: interstitial");
    ASSERT_NE(at, std::string::npos) << result.output;
    // Searching back from the message, the nearest stamp of any frame must also be the nearest
    // stamp of this frame. For frame 57 the text sought is "[f=57 t=", whose tail keeps 5 from
    // matching 57.
    EXPECT_EQ(result.output.rfind(stamped, at), result.output.rfind("[f=", at)) << result.output;

    // Points into docs, which must stay unchanged while it is used.
    const Json* finishEvents = nullptr;
    for (const Json& scene : docs[2]["scenes"])
        for (const Json& object : scene["objects"])
            if (object["name"] == "Finish Line")
                finishEvents = &object["components"][1];
    ASSERT_TRUE(finishEvents);
    EXPECT_EQ((*finishEvents)["type"], "TriggerEvents");
    EXPECT_EQ((*finishEvents)["once"], true);
    EXPECT_EQ((*finishEvents)["onEnter"].size(), 2u);

    // A second run starts the file afresh.
    ASSERT_EQ(RunCommand(run + " --frames 5").exitCode, 0);
    // Without a frame list the run leaves one dump, at its last frame; had the file been appended
    // to, there would be four lines.
    const std::vector<Json> again = ReadJsonLines(dumpFile);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["frame"], 5);
}
