#include "Platform/Foundation/NSUserDefaults.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class NSUserDefaultsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvan-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_File = m_Root / "Library/Preferences/UserDefaults.prefs";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    fs::path m_Root;
    fs::path m_File;
};
} // namespace

TEST_F(NSUserDefaultsTest, StringsRoundTripThroughTheFile)
{
    const std::pair<std::string, std::string> kValues[] = {
        {"plain", "value"},
        {"empty", ""},
        {"with spaces and\nnewlines", "line one\nline two\n"},
        {"binary", "a\0b\xff"s},
        {"unicode", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {"5 5\n", "looks like a header"},
    };
    {
        NSUserDefaults defaults(m_File.string());
        for (const auto& [key, value] : kValues)
            defaults.setObjectForKey(value, key);
        defaults.setObjectForKey("old", "replaced");
        defaults.setObjectForKey("new", "replaced");
        defaults.setObjectForKey("gone", "removed");
        defaults.removeObjectForKey("removed");
        ASSERT_TRUE(defaults.synchronize());
    }

    NSUserDefaults reloaded(m_File.string());
    for (const auto& [key, value] : kValues)
        EXPECT_EQ(reloaded.stringForKey(key), value) << key;
    EXPECT_EQ(reloaded.stringForKey("replaced"), "new");
    EXPECT_FALSE(reloaded.stringForKey("removed").has_value());
    EXPECT_FALSE(reloaded.objectForKey("never").has_value());
}

TEST_F(NSUserDefaultsTest, ValuesOfOtherKindsArePreservedButAreNoStrings)
{
    // A number written by a later version of the store (objCType 'q').
    WriteFile(m_File, std::string(NSUserDefaults::kFileHeader) + "q 5 2\nlevel42\n@ 4 3\nnameAda\n");
    {
        NSUserDefaults defaults(m_File.string());
        EXPECT_FALSE(defaults.stringForKey("level").has_value());
        const auto level = defaults.objectForKey("level");
        ASSERT_TRUE(level.has_value());
        EXPECT_EQ(level->typeCode, 'q');
        EXPECT_EQ(level->text, "42");
        EXPECT_EQ(defaults.stringForKey("name"), "Ada");

        defaults.setObjectForKey("Bo", "name");
        ASSERT_TRUE(defaults.synchronize());
    }
    NSUserDefaults reloaded(m_File.string());
    EXPECT_EQ(reloaded.objectForKey("level"), (NSUserDefaultsValue{'q', "42"}));
    EXPECT_EQ(reloaded.stringForKey("name"), "Bo");
}

TEST_F(NSUserDefaultsTest, SynchronizeReplacesTheFileAtomically)
{
    NSUserDefaults defaults(m_File.string());
    defaults.setObjectForKey("first", "key");
    ASSERT_TRUE(defaults.synchronize());
    const std::string firstBytes = ReadFile(m_File);

    // A reader that opened the old file keeps seeing all of it: the new
    // content arrives as a new file renamed over the old name.
    const int oldFd = ::open(m_File.c_str(), O_RDONLY);
    ASSERT_GE(oldFd, 0);
    struct stat before;
    ASSERT_EQ(::fstat(oldFd, &before), 0);

    defaults.setObjectForKey(std::string(100000, 'x'), "key");
    ASSERT_TRUE(defaults.synchronize());

    std::string seenByOldReader(firstBytes.size() + 16, '\0');
    const ssize_t n = ::pread(oldFd, seenByOldReader.data(), seenByOldReader.size(), 0);
    ::close(oldFd);
    ASSERT_GE(n, 0);
    seenByOldReader.resize(std::size_t(n));
    EXPECT_EQ(seenByOldReader, firstBytes);

    struct stat after;
    ASSERT_EQ(::stat(m_File.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(NSUserDefaults(m_File.string()).stringForKey("key"), std::string(100000, 'x'));

    // No temp file is left beside it, and the folder is private.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_File.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"UserDefaults.prefs"});
    struct stat folder;
    ASSERT_EQ(::stat(m_File.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(NSUserDefaultsTest, FailedWriteKeepsTheOldFileAndTheValues)
{
    // The preferences folder cannot be made: a file stands where it should be.
    WriteFile(m_Root / "Library", "not a folder");
    NSUserDefaults defaults(m_File.string());
    defaults.setObjectForKey("kept", "key");

    ScopedLogCapture log;
    EXPECT_FALSE(defaults.synchronize());
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(defaults.stringForKey("key"), "kept");

    // A store without a file cannot be synchronized once it has changes.
    NSUserDefaults memoryOnly("");
    EXPECT_TRUE(memoryOnly.synchronize());
    memoryOnly.setObjectForKey("v", "k");
    EXPECT_FALSE(memoryOnly.synchronize());
}

TEST_F(NSUserDefaultsTest, DamagedFilesLoadEmptyWithAWarningAndAreReplaced)
{
    const std::string header = NSUserDefaults::kFileHeader;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {
        {"wrong header", "SomethingElse 1\n@ 1 1\nab\n"},
        {"truncated value", header + "@ 3 10\nkeyshort"},
        {"length past the end", header + "@ 3 4294967295\nkeyv\n"},
        {"missing record end", header + "@ 3 1\nkeyvX"},
        {"bad type code", header + "# 3 1\nkeyv\n"},
        {"missing count", header + "@  1\nkeyv\n"},
        {"count too long", header + "@ 00000000003 1\nkeyv\n"},
        {"valid record then junk", header + "@ 3 1\nkeyv\nzz"},
    };
    for (const Case& c : kCases)
    {
        WriteFile(m_File, c.bytes);
        ScopedLogCapture log;
        NSUserDefaults defaults(m_File.string());
        EXPECT_FALSE(defaults.objectForKey("key").has_value()) << c.name;
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].type, LogType::Warning) << c.name;
        EXPECT_NE(entries[0].message.find("damaged"), std::string::npos) << entries[0].message;

        defaults.setObjectForKey("fresh", "key");
        ASSERT_TRUE(defaults.synchronize()) << c.name;
        EXPECT_EQ(NSUserDefaults(m_File.string()).stringForKey("key"), "fresh") << c.name;
    }

    // A missing file is simply an empty store.
    fs::remove(m_File);
    ScopedLogCapture log;
    NSUserDefaults empty(m_File.string());
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(empty.objectForKey("key").has_value());
}
