// The base library's folder listings, file length and file operations on a
// temporary tree: full paths in ordinal order, links followed, and the
// exception each kind of failure raises, and a file stream written and
// rewound.

#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using System::IO::Directory;
    using System::IO::File;
    using System::IO::FileInfo;
    using RuntimeTests::RaisedException;

    // Each test runs on its own fixture object and so on its own tree, which it may change freely.
    // The folders are a (with inner in it), b, .hidden and a link to a. The files are x.wav,
    // empty.mp3 and a link whose target does not exist.
    class ManagedIOTest : public testing::Test
    {
    protected:
        ManagedIOTest()
        {
            // mkdtemp needs a name ending in six X and writes the chosen name back into the same
            // buffer, so the pattern has to be a writable string.
            std::string pattern = (fs::temp_directory_path() / "orvan-io-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr)
                m_Root = pattern;
            fs::create_directories(m_Root / "b");
            // Leaves a with a subfolder but no file, which the listing test relies on for an empty
            // result.
            fs::create_directories(m_Root / "a" / "inner");
            fs::create_directories(m_Root / ".hidden");
            Write("x.wav", 5);
            Write("empty.mp3", 0);
            fs::create_directory_symlink(m_Root / "a", m_Root / "link to a");
            // Nothing ever creates the target. The link is therefore still listed as a file, while
            // an existence test or a length, which follow it, find nothing.
            fs::create_symlink(m_Root / "gone", m_Root / "dangling");
        }
        ~ManagedIOTest() override
        {
            // The overload with an error code does not throw on a filesystem error, which a
            // destructor must not let out. Links are removed themselves and their targets are not
            // followed.
            std::error_code ignored;
            fs::remove_all(m_Root, ignored);
        }

        void Write(const char* name, std::size_t bytes)
        {
            // The stream is a temporary, so the file is closed and has its full size when this
            // returns. Zero bytes still creates the file.
            std::ofstream(m_Root / name, std::ios::binary) << std::string(bytes, 'x');
        }
        std::string Path(const char* name = "") const { return (m_Root / name).string(); }

        // Turns a managed array into plain strings, so that one comparison covers the count, the
        // order and the text of a listing and prints readably when it fails.
        static std::vector<std::string> Texts(Scripting::ArrayRef<Scripting::Ref<System::String>> array)
        {
            std::vector<std::string> texts;
            for (std::int32_t i = 0; i < array.Length(); ++i)
                texts.push_back(Scripting::ToUTF8(array[i]));
            return texts;
        }

        fs::path m_Root;
    };
}

TEST_F(ManagedIOTest, WholeFilesAreReadAsTextByTheirMarkAndWrittenAsUTF8)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    // A byte order mark picks the encoding and is not part of the text: EF BB BF is UTF-8, FF FE
    // little-endian and FE FF big-endian UTF-16. AC 20 after FF FE is thus 0x20AC, the euro sign.
    // Without a mark the bytes are UTF-8, and a bad byte becomes U+FFFD. The lengths 6 and 4 are
    // given because a zero byte would otherwise end the literal, and the literal is split before
    // the a because that letter would continue the hex escape.
    const std::vector<Case> cases = {
        {"plain \xC3\xA9", u"plain \u00e9"},
        {"\xEF\xBB\xBFmarked", u"marked"},
        {std::string("\xFF\xFE" "a\0\xAC\x20", 6), u"a\u20ac"},
        {std::string("\xFE\xFF\0b", 4), u"b"},
        {"bad \xFF", u"bad \uFFFD"},
        {"", u""},
    };
    for (const Case& c : cases)
    {
        std::ofstream(Path("t.txt"), std::ios::binary | std::ios::trunc) << c.bytes;
        const Scripting::StringRef read = File::ReadAllText(Scripting::NewString(Path("t.txt")));
        // Built from the pointer and the managed length, so a leftover mark or an extra character
        // makes the texts differ.
        EXPECT_EQ(std::u16string(read->GetChars(), std::size_t(read->GetLength())), c.text) << c.bytes;
    }
    File::WriteAllText(Scripting::NewString(Path("t.txt")), Scripting::NewString("new \xC3\xA9"));
    std::ifstream in(Path("t.txt"), std::ios::binary);
    // Comparing the whole file also shows that no mark is written in front of the text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new \xC3\xA9");
    EXPECT_EQ(RaisedException([&] { File::ReadAllText(Scripting::NewString(Path("missing"))); }),
              "FileNotFoundException: Could not find file '" + Path("missing") + "'");
    EXPECT_EQ(RaisedException([&] { File::ReadAllText(Scripting::NewString(Path("b"))); }),
              "UnauthorizedAccessException: Access to the path '" + Path("b") + "' is denied.");
}

TEST_F(ManagedIOTest, ListingsGiveFullPathsInOrdinalOrder)
{
    const std::string root = m_Root.string();
    // Ordinal order goes by character code: the dot (0x2E) comes before the letters. A linked
    // folder is listed under its own name, not its target's, and inner is absent because a listing
    // does not descend.
    const std::vector<std::string> folders = {root + "/.hidden", root + "/a", root + "/b", root + "/link to a"};
    const std::vector<std::string> files = {root + "/dangling", root + "/empty.mp3", root + "/x.wav"};
    EXPECT_EQ(Texts(Directory::GetDirectories(Scripting::NewString(root))), folders);
    EXPECT_EQ(Texts(Directory::GetFiles(Scripting::NewString(root))), files);
    // A trailing separator is not doubled.
    EXPECT_EQ(Texts(Directory::GetDirectories(Scripting::NewString(root + "/"))), folders);
    // A folder without files gives an empty array, not an exception.
    EXPECT_EQ(Texts(Directory::GetFiles(Scripting::NewString(Path("a")))), std::vector<std::string>{});
}

TEST_F(ManagedIOTest, AFileLengthIsReadInBytes)
{
    EXPECT_EQ(FileInfo::New(Scripting::NewString(Path("x.wav")))->get_Length(), 5);
    EXPECT_EQ(FileInfo::New(Scripting::NewString(Path("empty.mp3")))->get_Length(), 0);
    // The file does not exist yet, and constructing the object must not raise for that. Only
    // get_Length looks at the disk.
    Scripting::Ref<FileInfo> info = FileInfo::New(Scripting::NewString(Path("later.wav")));
    Write("later.wav", 38);
    EXPECT_EQ(info->get_Length(), 38) << "read at the call, not at construction";
}

TEST_F(ManagedIOTest, EachFailureRaisesTheBaseLibrarysException)
{
    struct Case
    {
        const char* name;
        std::function<void()> call;
        // The start of the text from RaisedException. Some rows stop at the class name and others
        // at the quote before the path.
        const char* raised;
    };
    const std::string missing = Path("missing");
    // Null and empty paths raise different classes. Asking a folder or a dangling link for its
    // length counts as a file not found, just like a missing name.
    const Case cases[] = {
        {"missing folder", [&] { Directory::GetFiles(Scripting::NewString(missing)); },
         "DirectoryNotFoundException: Could not find a part of the path '"},
        {"a file as folder", [&] { Directory::GetDirectories(Scripting::NewString(Path("x.wav"))); }, "IOException: "},
        {"null folder", [] { Directory::GetDirectories(nullptr); }, "ArgumentNullException: "},
        {"empty folder", [] { Directory::GetFiles(Scripting::NewString("")); }, "ArgumentException: "},
        {"missing file", [&] { FileInfo::New(Scripting::NewString(missing))->get_Length(); },
         "FileNotFoundException: Could not find file '"},
        {"folder length", [&] { FileInfo::New(Scripting::NewString(Path("a")))->get_Length(); },
         "FileNotFoundException: "},
        {"dangling link length", [&] { FileInfo::New(Scripting::NewString(Path("dangling")))->get_Length(); },
         "FileNotFoundException: "},
        {"null file", [] { FileInfo::New(nullptr); }, "ArgumentNullException: "},
    };
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with the expected prefix. The call in the message runs again only when the check
    // fails.
    for (const Case& c : cases)
        EXPECT_EQ(RaisedException(c.call).rfind(c.raised, 0), 0u) << c.name << ": " << RaisedException(c.call);
}

TEST_F(ManagedIOTest, AFolderWithoutReadPermissionRaisesUnauthorizedAccess)
{
    // The superuser can list a folder whatever its permission bits say, so nothing would be
    // raised.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    fs::permissions(m_Root / "b", fs::perms::none);
    EXPECT_EQ(RaisedException([&] { Directory::GetFiles(Scripting::NewString(Path("b"))); }),
              "UnauthorizedAccessException: Access to the path '" + Path("b") + "' is denied.");
    // Gives the bits back so that the destructor can open the folder while removing the tree. The
    // check above is an EXPECT, so this line is reached even when it fails.
    fs::permissions(m_Root / "b", fs::perms::owner_all);
}

TEST_F(ManagedIOTest, FilesAreTestedDeletedAndMovedOnlyWhereTheyAre)
{
    const auto text = [this](const char* name) { return Scripting::NewString(Path(name)); };
    EXPECT_TRUE(File::Exists(text("x.wav")));
    // Only a regular file counts: a folder, a missing name and a link to nothing all answer false.
    for (const char* notAFile : {"a", "missing", "dangling"})
        EXPECT_FALSE(File::Exists(text(notAFile))) << notAFile;
    // Null and empty names answer false here, whereas the listing calls raise for them.
    EXPECT_FALSE(File::Exists(nullptr));
    EXPECT_FALSE(File::Exists(Scripting::NewString("")));

    File::Move(text("x.wav"), text("b/moved.wav"));
    EXPECT_FALSE(fs::exists(m_Root / "x.wav"));
    EXPECT_EQ(fs::file_size(m_Root / "b" / "moved.wav"), 5u);
    // A taken destination is refused and both files stay.
    EXPECT_EQ(RaisedException([&] { File::Move(text("empty.mp3"), text("b/moved.wav")); }),
              "IOException: Cannot create a file when that file already exists.");
    EXPECT_TRUE(fs::exists(m_Root / "empty.mp3"));
    EXPECT_EQ(fs::file_size(m_Root / "b" / "moved.wav"), 5u);

    File::Delete(text("b/moved.wav"));
    EXPECT_FALSE(fs::exists(m_Root / "b" / "moved.wav"));
    // A missing file is accepted only while its folder exists. The table below has the other case,
    // where the folder is missing too and the call raises.
    File::Delete(text("b/moved.wav"));  // already gone: no error

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* raised;
    };
    // These rows depend on the steps above: empty.mp3 must still be in place, so that moving it
    // fails because of the destination folder and not the source.
    const Case cases[] = {
        {"move a missing file", [&] { File::Move(text("missing"), text("b/new")); },
         "FileNotFoundException: Could not find file '"},
        {"move into a missing folder", [&] { File::Move(text("empty.mp3"), text("missing/new")); },
         "DirectoryNotFoundException: "},
        {"move from null", [&] { File::Move(nullptr, text("b/new")); },
         "ArgumentNullException: Value cannot be null.\nParameter name: sourceFileName"},
        {"delete in a missing folder", [&] { File::Delete(text("missing/x")); }, "DirectoryNotFoundException: "},
        {"delete a folder", [&] { File::Delete(text("a")); }, "UnauthorizedAccessException: "},
        {"delete null", [] { File::Delete(nullptr); }, "ArgumentNullException: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedException(c.call).rfind(c.raised, 0), 0u) << c.name << ": " << RaisedException(c.call);
    // The refused move and the refused delete must have left their sources untouched.
    EXPECT_TRUE(fs::exists(m_Root / "empty.mp3"));
    EXPECT_TRUE(fs::is_directory(m_Root / "a"));
}

TEST_F(ManagedIOTest, AFileStreamWritesSeeksAndRefusesWhatTheBaseLibraryRefuses)
{
    using System::IO::FileStream;
    const Scripting::Ref<System::String> path = Scripting::NewString(Path("x.wav"));
    const Scripting::Ref<FileStream> stream = FileStream::New(path, FileStream::kModeCreate);
    EXPECT_EQ(stream->get_Length(), 0) << "Create replaces the file";
    Scripting::ArrayRef<std::uint8_t> bytes = Scripting::ArrayRef<std::uint8_t>::New(4);
    // Fills the array with a, b, c, d.
    for (std::int32_t i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t('a' + i);
    stream->Write(bytes, 0, 4);
    // Offset 1 and count 2 append bc, so the file holds abcdbc, 6 bytes.
    stream->Write(bytes, 1, 2);
    EXPECT_EQ(stream->get_Length(), 6);
    EXPECT_EQ(stream->Seek(0, FileStream::kSeekBegin), 0);
    // Overwrites the first byte with d and leaves the rest, which gives dbcdbc with the position
    // at 1.
    stream->Write(bytes, 3, 1);
    EXPECT_EQ(stream->get_Position(), 1);
    stream->Close();
    // Closing a second time is allowed and raises nothing.
    stream->Close();
    std::ifstream in(Path("x.wav"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "dbcdbc");

    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* raised;
    };
    // A stream that stays open, so the out-of-range row fails for its range and not for a closed
    // file: offset 2 plus count 3 is 5, past the 4 elements.
    const Scripting::Ref<FileStream> other = FileStream::New(Scripting::NewString(Path("z")), FileStream::kModeCreate);
    const Case cases[] = {
        {"closed", [&] { stream->Write(bytes, 0, 1); }, "IOException: Cannot access a closed file."},
        {"existing for CreateNew", [&] { FileStream::New(path, FileStream::kModeCreateNew); }, "IOException: "},
        {"missing folder", [&] { FileStream::New(Scripting::NewString(Path("missing/y")), FileStream::kModeCreate); },
         "DirectoryNotFoundException: "},
        {"a folder", [&] { FileStream::New(Scripting::NewString(Path("a")), FileStream::kModeCreate); },
         "UnauthorizedAccessException: "},
        {"out of the array", [&] { other->Write(bytes, 2, 3); }, "ArgumentException: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedException(c.call).rfind(c.raised, 0), 0u) << c.name << ": " << RaisedException(c.call);
    other->Close();
}
