// Each save leaves one debug line with the file and its size, so a run's saves can be counted.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/GameData.h"
#include "core/SaveLoadManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "support/TempDir.h"

TEST(SaveCount, EachSaveLogsTheFileAndItsBytes)
{
    TempDir data;
    Paths::SetPersistentDataPath(data.path);
    LogCapture log;
    GameData progress;
    ASSERT_TRUE(SaveLoadManager::SaveDate(progress));
    const std::string line =
        "saved 'RaceGameData' (" + std::to_string(std::filesystem::file_size(SaveLoadManager::FilePath())) + " bytes)";
    EXPECT_TRUE(log.HasAt(LogLevel::Debug, line)) << log.Dump();

    progress.playerData.playerDataDic.Set("balance", 99999);
    ASSERT_TRUE(SaveLoadManager::SaveDate(progress));
    ASSERT_TRUE(SaveLoadManager::SaveDefualtData(progress));  // a file is there: nothing is written
    int saves = 0;
    for (const LogCapture::Line& l : log.Lines())
        saves += l.level == LogLevel::Debug && l.text.rfind("saved 'RaceGameData' (", 0) == 0 ? 1 : 0;
    EXPECT_EQ(saves, 2) << log.Dump();

    // A save that fails writes no such line: here the data folder is a file.
    log.Clear();
    const std::string blocker = data.path + "/blocker";
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    Paths::SetPersistentDataPath(blocker);
    EXPECT_FALSE(SaveLoadManager::SaveDate(progress));
    EXPECT_FALSE(log.Mentions("saved '")) << log.Dump();
}
