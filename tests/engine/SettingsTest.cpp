/*
 * Checks that settings survive a trip through their file, and what happens when that file is
 * damaged or cannot be written. Values are set in memory, written by Save or at the end of a
 * world's frame, and read back after Reload, which drops what is in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"
#include "support/TempDir.h"

TEST(StoredSettings, PersistInTheDataFolder)
{
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path + "/data");
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("banner", 7), 7);
    Settings::SetInt("banner", 1);
    Settings::SetFloat("volume", 0.25f);
    Settings::SetString("AltStoreAds", "store");
    {
        HeadlessWorld world;
        world.Step(1);  // written when the frame ends
    }
    // Without this the reads below would be answered from memory and prove nothing about the file.
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("banner"), 1);
    EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 0.25f);
    EXPECT_EQ(Settings::GetString("AltStoreAds"), "store");
    EXPECT_EQ(Settings::GetInt("AltStoreAds", -1), -1) << "a key of another kind reads as the fallback";
    Settings::DeleteKey("banner");
    Settings::Save();
    Settings::Reload();
    EXPECT_FALSE(Settings::HasKey("banner"));

    // A damaged file is ignored with a warning and replaced on the next save.
    std::ofstream(dir.path + "/data/settings.json") << "{ broken";
    Settings::Reload();
    // The capture starts after Reload and still sees the warning, because the file is read at the
    // first access and not by Reload itself.
    LogCapture log;
    EXPECT_EQ(Settings::GetInt("volume", 3), 3);
    EXPECT_TRUE(log.Mentions("settings file is damaged"));
    Settings::SetInt("POP", 2);
    Settings::Save();
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("POP"), 2);
}

TEST(StoredSettings, AFailedWriteIsLoggedAndLeavesTheOldFileWhole)
{
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path);
    Settings::Reload();
    Settings::SetInt("banner", 1);
    Settings::Save();
    // A folder where the temporary file goes makes the next write fail before the rename.
    std::filesystem::create_directory(dir.path + "/settings.json.tmp");
    Settings::SetInt("banner", 2);
    LogCapture log;
    // The new value 2 stays in memory only, so reading the file again gives 1.
    Settings::Save();
    EXPECT_TRUE(log.Mentions("settings could not be written")) << log.Dump();
    EXPECT_TRUE(log.Mentions("settings.json.tmp")) << "the reason names the file";
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("banner"), 1);
}
