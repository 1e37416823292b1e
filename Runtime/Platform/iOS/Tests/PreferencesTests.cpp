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
