/*
 * Writes preferences through the free functions and reads them back through the same functions,
 * through NSUserDefaults, or after a reload from disk. The cases share one file,
 * Library/Preferences/UserDefaults.prefs under the fixture's m_Home. Some tests write that file by
 * hand and then call resetStandardUserDefaults, so that the next read takes the new contents.
 * Others set values and call SyncPreferences before a reset or before a second NSUserDefaults
 * opens the file. Throughout, a read whose kind does not match the stored one gives the caller's
 * default.
 */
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

// Both spellings lead to one entry, so a write through either replaces what the other reads:
// "user@mail" stores "one" under "user_mail", and a later write to "user_mail" makes "user@mail"
// read "two".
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
    // A record is a type code, the key's length and the value's length, then key and value run
    // together: "f 6 3" takes "volume" and "0.5" out of "volume0.5". The lengths must match the
    // text exactly. The stream is a temporary, so the file is flushed and closed at the end of
    // this statement, before the reset below.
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
    // The second object below shares no memory with the standard defaults, so the value has to be
    // in the file before it is opened.
    SyncPreferences();
    // A new process starts with fresh user defaults over the same file.
    NSUserDefaults fresh((m_Home / "Library/Preferences/UserDefaults.prefs").string());
    EXPECT_EQ(fresh.stringForKey("OrvanGraphicsQuality"), "3");
}

TEST_F(PreferencesTest, IntegersAreReadOnlyFromIntegerNumbers)
{
    // Numbers of several kinds stored by another writer of the same file.
    fs::create_directories(m_Home / "Library/Preferences");
    // Four number records: a valid "i", a float, a "q" whose eleven digits do not fit in 32 bits,
    // and a "q" whose text "4x" is not a whole number. Just the first can be read as an int.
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

    // Text made of digits stays text: "3" is not parsed, so the int read gives 7.
    SetPreferenceString("text", "3");
    EXPECT_EQ(GetPreferenceInt("text", 7), 7);
    EXPECT_TRUE(SetPreferenceInt("OrvanGraphicsQuality", 4));
    EXPECT_EQ(GetPreferenceInt("OrvanGraphicsQuality", 7), 4);
    EXPECT_EQ(GetPreferenceString("OrvanGraphicsQuality", "none"), "none");
    SyncPreferences();
    NSUserDefaults fresh((m_Home / "Library/Preferences/UserDefaults.prefs").string());
    const std::optional<NSUserDefaultsValue> stored = fresh.objectForKey("OrvanGraphicsQuality");
    // Stops the test here when the entry is absent, since the lines below dereference the
    // optional.
    ASSERT_TRUE(stored.has_value());
    // SetPreferenceInt stores under the code 'q', while the read above also takes 'i'.
    EXPECT_EQ(stored->typeCode, 'q');
    EXPECT_EQ(stored->text, "4");
}

TEST_F(PreferencesTest, KindsNeverConvertAcrossReads)
{
    SetPreferenceInt("count", 5);
    EXPECT_TRUE(SetPreferenceFloat("volume", 2.5f));
    SetPreferenceString("name", "x");
    // Pass 0 reads the values as they were set; the sync and reset at its end make pass 1 read the
    // same values from the file, which shows that the kinds survive storage.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after a reload");
        EXPECT_EQ(GetPreferenceFloat("count", 1.5f), 1.5f);
        EXPECT_EQ(GetPreferenceInt("volume", 7), 7);
        EXPECT_EQ(GetPreferenceString("volume", "none"), "none");
        EXPECT_EQ(GetPreferenceFloat("name", 1.5f), 1.5f);
        EXPECT_EQ(GetPreferenceFloat("volume", 0.0f), 2.5f);
        EXPECT_EQ(GetPreferenceInt("count", 0), 5);
        SyncPreferences();
        NSUserDefaults::resetStandardUserDefaults();
    }
}

TEST_F(PreferencesTest, FloatsRoundTripExactlyAndDoublesRead)
{
    fs::create_directories(m_Home / "Library/Preferences");
    std::ofstream(m_Home / "Library/Preferences/UserDefaults.prefs", std::ios::binary)
        << NSUserDefaults::kFileHeader << "d 5 4\nratio0.25\n" << "f 3 3\nbadx.5\n";
    NSUserDefaults::resetStandardUserDefaults();
    // 0.25 is exact in both double and float, so narrowing the stored "d" value loses nothing and
    // an exact comparison holds.
    EXPECT_EQ(GetPreferenceFloat("ratio", 1.0f), 0.25f);
    EXPECT_EQ(GetPreferenceFloat("bad", 1.0f), 1.0f);

    // One third has no short decimal form. Stored with six digits, as 0.333333, it would read back
    // as a different float, so the exact comparison below needs the text to carry enough digits.
    const float third = 1.0f / 3.0f;
    SetPreferenceFloat("third", third);
    SyncPreferences();
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(GetPreferenceFloat("third", 0.0f), third);
}

TEST_F(PreferencesTest, KeysOfEveryKindExistAndDelete)
{
    SetPreferenceInt("a@b", 1);
    SetPreferenceFloat("f", 1.0f);
    SetPreferenceString("s", "t");
    EXPECT_TRUE(HasPreferenceKey("a@b"));
    EXPECT_TRUE(HasPreferenceKey("a_b"));
    EXPECT_TRUE(HasPreferenceKey("f"));
    EXPECT_TRUE(HasPreferenceKey("s"));
    EXPECT_FALSE(HasPreferenceKey("absent"));

    // Deleting goes through the same key conversion: removing "a@b" also removes "a_b", and the
    // lines below show the opposite direction.
    DeletePreferenceKey("a@b");
    EXPECT_FALSE(HasPreferenceKey("a_b"));
    SetPreferenceInt("a_b", 2);
    DeletePreferenceKey("a_b");
    EXPECT_FALSE(HasPreferenceKey("a@b"));

    DeleteAllPreferences();
    EXPECT_FALSE(HasPreferenceKey("f"));
    EXPECT_FALSE(HasPreferenceKey("s"));
    // Saves the emptied state and reloads it, so the last check looks at the file and not at
    // memory.
    SyncPreferences();
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(HasPreferenceKey("s"));
}
