/*
 * Checks a key-value store that loads its file when constructed and writes it back on synchronize.
 * Most tests write through one store and read through a second one on the same path, so that the
 * values seen come from the file and not from memory. The damage tests write broken files by hand
 * and expect the constructor itself to set the bad file aside, log one warning and write a new
 * file with what could be read. They install a manual clock, because the kept file's name contains
 * the time.
 */
#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and a
// store can read it right after.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a fresh folder of its own. The preferences folder below it is not created, so
// the store has to make it when it first writes.
class NSUserDefaultsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, which is why the pattern is a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "orvan-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_File = m_Root / "Library/Preferences/UserDefaults.prefs";
    }
    void TearDown() override
    {
        // The error code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    fs::path m_Root;
    fs::path m_File;
};
} // namespace

TEST_F(NSUserDefaultsTest, StringsRoundTripThroughTheFile)
{
    // Keys and values that would break a format based on separators: newlines, a nul byte, bytes
    // that are not UTF-8, and a key that looks like a record's own length line. The s suffix keeps
    // the bytes after the nul.
    const std::pair<std::string, std::string> kValues[] = {
        {"plain", "value"},
        {"empty", ""},
        {"with spaces and\nnewlines", "line one\nline two\n"},
        {"binary", "a\0b\xff"s},
        {"unicode", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {"5 5\n", "looks like a header"},
    };
    {
        // The scope ends this store before the file is read again below.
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

// A record is a type code, the key length, the value length and a newline, then key and value
// without a gap, then a newline. In "q 5 2\nlevel42\n" the first 5 bytes give the key "level" and
// the next 2 the value "42".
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

        // Changing another key forces the file to be rewritten, so the number has to be carried
        // through and not merely left untouched on disk.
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

    // The 16 spare bytes let the read return more than the old length, so content that had grown
    // in place would show up as a difference.
    std::string seenByOldReader(firstBytes.size() + 16, '\0');
    const ssize_t n = ::pread(oldFd, seenByOldReader.data(), seenByOldReader.size(), 0);
    ::close(oldFd);
    ASSERT_GE(n, 0);
    seenByOldReader.resize(std::size_t(n));
    EXPECT_EQ(seenByOldReader, firstBytes);

    struct stat after;
    ASSERT_EQ(::stat(m_File.c_str(), &after), 0);
    // The open descriptor keeps the old inode in use, so its number cannot be given to the new
    // file and a different number proves a replacement.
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
    // Creating the folder fails because "Library" is a plain file; the store must report it by the
    // return value and a single warning.
    EXPECT_FALSE(defaults.synchronize());
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    // The value stays in memory after the failure, so a later synchronize could still write it.
    EXPECT_EQ(defaults.stringForKey("key"), "kept");

    // A store without a file cannot be synchronized once it has changes.
    NSUserDefaults memoryOnly("");
    EXPECT_TRUE(memoryOnly.synchronize());
    memoryOnly.setObjectForKey("v", "k");
    EXPECT_FALSE(memoryOnly.synchronize());
}

// A damaged file is kept beside the new one under the time it was found,
// the values before the damage survive, and the store names the kept copy
// under its key; one warning tells of it.
TEST_F(NSUserDefaultsTest, ADamagedFileIsKeptAsideAndTheValuesBeforeTheDamageSurvive)
{
    // 2024-03-05 06:07:08 UTC.
    FoundationManualClock clock(731311628.0);
    // The clock counts seconds from the start of 2001 in UTC: 8464 days and 22028 seconds, which
    // is 06:07:08 on the last day. The installed pointer refers to a local object, so it must be
    // taken out again before the test returns.
    SetFoundationClock(&clock);
    const std::string keptName = "UserDefaults.prefs.damaged-20240305-060708";

    // A whole file as the store writes it: its values in key order.
    {
        NSUserDefaults defaults(m_File.string());
        defaults.setObjectForKey("first", "a");
        defaults.setIntegerForKey(42, "b");
        defaults.setObjectForKey("third value", "c");
        ASSERT_TRUE(defaults.synchronize());
    }
    const std::string whole = ReadFile(m_File);
    const std::string header = NSUserDefaults::kFileHeader;
    // Where c's entry starts, and its value length field.
    const std::size_t lastEntry = whole.find("@ 1 11\nc");
    // "third value" has 11 bytes and its key 1, hence the search text. The cases below cut or
    // replace this last record and keep the two before it.
    ASSERT_NE(lastEntry, std::string::npos) << whole;
    const std::string beforeLast = whole.substr(0, lastEntry);
    std::string randomBytes(300, '\0');
    // A fixed seed gives the same bytes on every run; the unsigned arithmetic wraps, and the top
    // byte of each step is used.
    std::uint32_t seed = 12345;
    for (char& c : randomBytes)
    {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }

    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> survivors;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> ab = {"a", "b"};
    // The lying lengths all break the last record. With 5, the value ends after "third" and a
    // space stands where the newline should be; with 14, only 12 bytes are left after the key. A
    // missing final newline counts as damage too, so "c" is dropped although its value is
    // complete. Junk after whole records costs none of them.
    const Case kCases[] = {
        // Nothing to read.
        {"random bytes", randomBytes, none},
        {"empty", "", none},
        {"wrong header", "SomethingElse 1\n@ 1 1\nab\n", none},
        // Cut short: the values read whole are kept.
        {"truncated in a value", whole.substr(0, whole.size() - 4), ab},
        {"truncated in a length", beforeLast + "@ 1", ab},
        {"truncated before the record end", whole.substr(0, whole.size() - 1), ab},
        // A length that lies.
        {"length past the end", beforeLast + "@ 1 4294967295\nc third value\n", ab},
        {"length too short", beforeLast + "@ 1 5\ncthird value\n", ab},
        {"length too long", beforeLast + "@ 1 14\ncthird value\n", ab},
        {"count too long", beforeLast + "@ 00000000001 11\ncthird value\n", ab},
        {"missing count", beforeLast + "@  11\ncthird value\n", ab},
        // Something else at a value's start.
        {"bad type code", beforeLast + "# 1 11\ncthird value\n", ab},
        {"whole values then junk", whole + "zz", {"a", "b", "c"}},
    };
    for (const Case& c : kCases)
    {
        // Clearing the folder removes the copy kept by the previous case, so that the plain name
        // is free and gets no number added.
        fs::remove_all(m_File.parent_path());
        WriteFile(m_File, c.bytes);
        ScopedLogCapture log;
        {
            NSUserDefaults defaults(m_File.string());
            // Taken straight after construction: loading alone must find the damage, log it and
            // move the file.
            const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
            ASSERT_EQ(entries.size(), 1u) << c.name;
            EXPECT_EQ(entries[0].type, LogType::Warning) << c.name;
            EXPECT_NE(entries[0].message.find("kept it as '" + (m_File.parent_path() / keptName).string() + "'"),
                      std::string::npos)
                << c.name << ": " << entries[0].message;
            EXPECT_EQ(defaults.stringForKey(NSUserDefaults::kDamagedFileKey), keptName) << c.name;
        }
        EXPECT_EQ(ReadFile(m_File.parent_path() / keptName), c.bytes) << c.name << ": the damaged bytes are kept";

        // The survivors are in the file already, without a synchronize.
        NSUserDefaults reloaded(m_File.string());
        // The same capture is still running, so a count of 1 shows that loading the rewritten file
        // logged nothing more.
        EXPECT_EQ(log.GetEntries().size(), 1u) << c.name << ": the file written is whole";
        const std::map<std::string, std::string> expected = {{"a", "first"}, {"b", "42"}, {"c", "third value"}};
        for (const auto& [key, text] : expected)
        {
            // Each key is checked both ways: survivors must be there with their text, and the
            // others must be absent.
            const bool survives = std::find(c.survivors.begin(), c.survivors.end(), key) != c.survivors.end();
            const std::optional<NSUserDefaultsValue> value = reloaded.objectForKey(key);
            EXPECT_EQ(value.has_value(), survives) << c.name << ": " << key;
            if (value && survives)
                EXPECT_EQ(value->text, text) << c.name << ": " << key;
        }
        EXPECT_EQ(reloaded.stringForKey(NSUserDefaults::kDamagedFileKey), keptName) << c.name;
    }

    // A second damaged file found at the same time keeps the first copy.
    WriteFile(m_File, "junk");
    {
        // The folder still holds the copy from the last case, so the name is taken and the new
        // copy gets "-2".
        ScopedLogCapture log;
        NSUserDefaults defaults(m_File.string());
        EXPECT_EQ(defaults.stringForKey(NSUserDefaults::kDamagedFileKey), keptName + "-2");
    }
    // The first copy must still hold the last case's bytes and not the new junk.
    EXPECT_EQ(ReadFile(m_File.parent_path() / keptName), kCases[std::size(kCases) - 1].bytes);
    EXPECT_EQ(ReadFile(m_File.parent_path() / (keptName + "-2")), "junk");
    SetFoundationClock(nullptr);
}

TEST_F(NSUserDefaultsTest, AFileTooLargeIsKeptAsideUnreadAndAFolderInItsPlaceIsLeftAlone)
{
    FoundationManualClock clock(731311628.0);
    SetFoundationClock(&clock);
    // Sparse: the size is what counts, and it is checked before any read.
    WriteFile(m_File, std::string(NSUserDefaults::kFileHeader));
    // Extends the file to one byte over the limit without writing that many bytes.
    fs::resize_file(m_File, NSUserDefaults::kMaxFileSize + 1);
    {
        ScopedLogCapture log;
        NSUserDefaults defaults(m_File.string());
        ASSERT_EQ(log.GetEntries().size(), 1u);
        EXPECT_NE(log.GetEntries()[0].message.find("larger than"), std::string::npos);
        EXPECT_EQ(defaults.stringForKey(NSUserDefaults::kDamagedFileKey),
                  "UserDefaults.prefs.damaged-20240305-060708");
    }
    EXPECT_EQ(fs::file_size(m_File.parent_path() / "UserDefaults.prefs.damaged-20240305-060708"),
              NSUserDefaults::kMaxFileSize + 1);
    // A small new file has taken the place of the large one, again without a synchronize.
    EXPECT_LT(fs::file_size(m_File), 100u);

    // Not a file at all: nothing to keep, nothing written over it.
    fs::remove_all(m_File.parent_path());
    // Makes a folder at the very path where the store expects its file.
    fs::create_directories(m_File);
    {
        ScopedLogCapture log;
        NSUserDefaults defaults(m_File.string());
        // The folder is reported with one warning, but no name is stored under the damage key
        // because nothing was moved.
        ASSERT_EQ(log.GetEntries().size(), 1u);
        EXPECT_FALSE(defaults.objectForKey(NSUserDefaults::kDamagedFileKey).has_value());
    }
    EXPECT_TRUE(fs::is_directory(m_File));
    SetFoundationClock(nullptr);

    // A missing file is simply an empty store.
    fs::remove_all(m_File.parent_path());
    ScopedLogCapture log;
    NSUserDefaults empty(m_File.string());
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(empty.objectForKey("a").has_value());
}
