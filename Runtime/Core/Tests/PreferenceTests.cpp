#include "Runtime/Core/Utilities/PreferenceUtility.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Platform/iOS/Preferences.h"

#include "Tests/Support/TempAppHomeTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

using PreferenceTest = TempAppHomeTest;

TEST_F(PreferenceTest, BoolsAreStoredAsYesAndNo)
{
    struct Case
    {
        const char* stored;  // null: nothing stored
        bool defaultValue;
        bool expected;
    };
    const Case kCases[] = {
        {"yes", false, true},
        {"no", true, false},
        {"YES", false, false},  // exact texts only
        {"true", true, true},
        {"", false, false},
        {nullptr, true, true},
    };
    for (const Case& c : kCases)
    {
        NSUserDefaults::standardUserDefaults().removeObjectForKey("flag");
        if (c.stored != nullptr)
            SetPreferenceStringC("flag", c.stored);
        EXPECT_EQ(GetPreferenceBool("flag", c.defaultValue), c.expected)
            << (c.stored ? c.stored : "(none)") << " default " << c.defaultValue;
    }

    SetPreferenceBool("flag", true);
    EXPECT_EQ(GetPreferenceStringOrEmpty("flag"), "yes");
    SetPreferenceBool("flag", false);
    EXPECT_EQ(GetPreferenceStringOrEmpty("flag"), "no");
    EXPECT_EQ(GetPreferenceStringOrEmpty("never-set"), "");
}

TEST_F(PreferenceTest, ValuesSurviveARestartThroughThePreferencesFile)
{
    SetPreferenceStringC("player@name", "Ada");
    SetPreferenceBool("tutorialDone", true);
    SyncPreferences();
    EXPECT_TRUE(fs::is_regular_file(m_Home / "Library/Preferences/UserDefaults.prefs"));

    // A fresh user-defaults instance reads what the file holds.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(GetPreferenceStringOrEmpty("player@name"), "Ada");
    EXPECT_EQ(GetPreferenceStringOrEmpty("player_name"), "Ada");  // '@' is stored as '_'
    EXPECT_TRUE(GetPreferenceBool("tutorialDone", false));
}
