#include "Runtime/Platform/iOS/Preferences.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include "Tests/Support/TempAppHomeTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

using PreferencesTest = TempAppHomeTest;

TEST_F(PreferencesTest, AtSignsInKeysAreStoredAsUnderscores)
{
    EXPECT_EQ(ConvertPreferenceKey("a@b@c"), "a_b_c");

    EXPECT_TRUE(SetPreferenceString("user@mail", "one"));
    EXPECT_EQ(GetPreferenceString("user@mail", "default"), "one");
    EXPECT_EQ(GetPreferenceString("user_mail", "default"), "one");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("user_mail"), "one");

    EXPECT_TRUE(SetPreferenceString("user_mail", "two"));
    EXPECT_EQ(GetPreferenceString("user@mail", "default"), "two");
}

TEST_F(PreferencesTest, MissingOrNonTextValuesGiveTheDefault)
{
    // A number stored by another writer of the same file.
    fs::create_directories(m_Home / "Library/Preferences");
    std::ofstream(m_Home / "Library/Preferences/UserDefaults.prefs", std::ios::binary)
        << NSUserDefaults::kFileHeader << "f 6 3\nvolume0.5\n";
    NSUserDefaults::resetStandardUserDefaults();

    EXPECT_EQ(GetPreferenceString("volume", "fallback"), "fallback");
    EXPECT_EQ(GetPreferenceString("absent", "fallback"), "fallback");
    EXPECT_EQ(GetPreferenceString("absent", ""), "");
}

TEST_F(PreferencesTest, SyncWritesWhatANewProcessReads)
{
    SetPreferenceString("OrvanGraphicsQuality", "3");
    SyncPreferences();
    // A new process starts with fresh user defaults over the same file.
    NSUserDefaults fresh((m_Home / "Library/Preferences/UserDefaults.prefs").string());
    EXPECT_EQ(fresh.stringForKey("OrvanGraphicsQuality"), "3");
}

TEST_F(PreferencesTest, IntegersAreReadOnlyFromIntegerNumbers)
{
    // Numbers of several kinds stored by another writer of the same file.
    fs::create_directories(m_Home / "Library/Preferences");
    std::ofstream(m_Home / "Library/Preferences/UserDefaults.prefs", std::ios::binary)
        << NSUserDefaults::kFileHeader << "i 5 2\nlevel-3\n"
        << "f 6 3\nvolume0.5\n"
        << "q 4 11\nhuge99999999999\n"
        << "q 3 2\nbad4x\n";
    NSUserDefaults::resetStandardUserDefaults();

    EXPECT_EQ(GetPreferenceInt("level", 7), -3);
    EXPECT_EQ(GetPreferenceInt("volume", 7), 7);
    EXPECT_EQ(GetPreferenceInt("huge", 7), 7);
    EXPECT_EQ(GetPreferenceInt("bad", 7), 7);
    EXPECT_EQ(GetPreferenceInt("absent", 7), 7);

    SetPreferenceString("text", "3");
    EXPECT_EQ(GetPreferenceInt("text", 7), 7);
    EXPECT_TRUE(SetPreferenceInt("OrvanGraphicsQuality", 4));
    EXPECT_EQ(GetPreferenceInt("OrvanGraphicsQuality", 7), 4);
    EXPECT_EQ(GetPreferenceString("OrvanGraphicsQuality", "none"), "none");
    SyncPreferences();
    NSUserDefaults fresh((m_Home / "Library/Preferences/UserDefaults.prefs").string());
    const std::optional<NSUserDefaultsValue> stored = fresh.objectForKey("OrvanGraphicsQuality");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->typeCode, 'q');
    EXPECT_EQ(stored->text, "4");
}
