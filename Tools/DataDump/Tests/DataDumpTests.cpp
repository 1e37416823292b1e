/*
 * Tests the dump tool end to end: files are written to disk by the engine's test writers, dumped
 * through RunDataDump, and the report or the error text is searched for expected pieces. Some
 * inputs are sound, others are damaged on purpose, and a refused input must give a non-zero status
 * with the reader's own result code. Extraction is checked by reading the written files back and
 * comparing bytes. One test runs the built executable for its exit status and standard error, and
 * a corpus of many layouts is passed through a small JSON grammar checker. The last tests cover
 * the serialized file writer that the others depend on.
 */
#include "Tools/DataDump/DataDump.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Tools/ArchivePacker/ArchivePacker.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result and no test failure. Tests use this to show
// that nothing was written, which works only where the expected content is not empty.
Bytes ReadDiskFile(const std::string& path)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        // Must be an int: in a char, the byte 0xFF could not be told from EOF and would end the
        // read early.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(std::uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper; the
// calling test is marked as failed but goes on.
void WriteDiskFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty())
    {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

// True for directories as well as files, and true for an empty file, which ReadDiskFile cannot
// tell from a missing one.
bool FileExistsOnDisk(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// On a refusal report is expected to be empty and error to hold the reason; on success status is
// 0.
struct DumpResult
{
    int status;
    std::string report;
    std::string error;
};

// A class id the registry does not know.
constexpr int kUnregisteredClassID = 4321;

class DataDumpTest : public PersistentTest
{
protected:
    void SetUp() override
    {
        PersistentTest::SetUp();
        // The base fixture comes up first and the file system on top of it; TearDown undoes them
        // in reverse order.
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        PersistentTest::TearDown();
    }

    static DumpResult Dump(const std::string& path, bool fields = false, bool json = false,
                           const std::string& extract = "")
    {
        DataDumpOptions options;
        options.path = path;
        options.fields = fields;
        options.json = json;
        options.extractDir = extract;
        DumpResult result;
        // Every call starts with fresh, empty strings, so text found in a result comes from this
        // run alone.
        result.status = RunDataDump(options, &result.report, &result.error);
        return result;
    }

    // Two assets, an object of an unknown class and one external reference.
    Bytes WriteSample(const SerializedWriterOptions& options, std::size_t valueCount = 3)
    {
        TestAsset* first = MakeAsset("first", 7);
        TestAsset* second = MakeAsset("second", -3);
        second->m_Values.clear();
        // The values count up from 100, so a wrongly skipped or repeated element would show as a
        // wrong number: with twenty values the list runs from 100 to 119.
        for (std::size_t i = 0; i < valueCount; ++i)
            second->m_Values.push_back(std::int32_t(100 + i));
        // A quote and a line feed, both of which must be escaped in the dump.
        second->m_Text = "quote \" and\nline";
        SerializedFileWriter writer(options);
        writer.DeclareObject(*first, 2);
        writer.DeclareObject(*second, 9);
        // The objects are added as 9, 2 and then 4, while the tests expect them listed as 2, 4, 9.
        // The listing therefore cannot pass by just following the order of these calls.
        writer.AddObject(*second, 9);
        writer.AddObject(*first, 2);
        // The unregistered class has no code to describe it, so its tree is built by hand: a
        // 4-byte int and one byte, matching the five data bytes below. m_B is the single byte 5
        // and reads the same in either byte order, which lets one expectation serve both.
        TypeTree tree;
        tree.SetType(tree.Root(), "Raw");
        tree.SetName(tree.Root(), "Base");
        const TypeTreeIterator number = tree.AddChildNode(tree.Root());
        tree.SetType(number, "int");
        tree.SetName(number, "m_A");
        tree.GetNode(number).m_ByteSize = 4;
        const TypeTreeIterator byte = tree.AddChildNode(tree.Root());
        tree.SetType(byte, "UInt8");
        tree.SetName(byte, "m_B");
        tree.GetNode(byte).m_ByteSize = 1;
        writer.AddRawObject(4, kUnregisteredClassID, {1, 2, 3, 4, 5}, &tree);
        // Four different words, so that a swapped order or byte order would show in the printed
        // guid.
        const std::uint32_t guid[4] = {0x11, 0x22, 0x33, 0x44};
        writer.AddExternal("library/other.assets", guid, 3);
        return writer.Build();
    }

    static bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(DataDumpTest, ListsWhatTheWriterWrote)
{
    struct Case
    {
        const char* name;
        int version;
        bool bigEndian;
        bool typeTrees;
    };
    const Case cases[] = {
        {"current, little-endian", kMaxSerializedFileVersion, false, true},
        {"current, big-endian", kMaxSerializedFileVersion, true, true},
        {"without type trees", kMaxSerializedFileVersion, false, false},
        {"version 9", 9, false, true},
    };
    // The cases below rest on this: if a class were ever registered under that id, the
    // "(unregistered)" text would no longer be expected.
    ASSERT_STREQ(ClassIDToName(kUnregisteredClassID), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedWriterOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        const Bytes bytes = WriteSample(options);
        // Each case overwrites the same file, so a case must write before it dumps.
        const std::string path = Path("sample.assets");
        WriteDiskFile(path, bytes);

        const DumpResult result = Dump(path);
        ASSERT_EQ(result.status, 0) << result.error;
        const std::string& out = result.report;
        EXPECT_TRUE(Contains(out, "file size " + std::to_string(bytes.size()))) << out;
        EXPECT_TRUE(Contains(out, "version " + std::to_string(c.version) + ",")) << out;
        EXPECT_TRUE(Contains(out, c.bigEndian ? "big-endian" : "little-endian")) << out;
        EXPECT_TRUE(Contains(out, std::string("engine version: ") + kOrvanVersionString)) << out;
        EXPECT_TRUE(Contains(out, "target platform: " + std::to_string(kSerializedFileTargetPlatform))) << out;
        EXPECT_TRUE(Contains(out, c.typeTrees ? "type trees present" : "type trees absent")) << out;
        EXPECT_TRUE(Contains(out, "[1] library/other.assets guid 00000011000000220000003300000044 type 3")) << out;
        // Objects in local-id order, with the names the registry knows.
        const std::size_t a = out.find("object 2: class 325 TestAsset");
        const std::size_t b = out.find("object 4: class 4321 (unregistered) offset ");
        const std::size_t d = out.find("object 9: class 325 TestAsset");
        ASSERT_NE(a, std::string::npos) << out;
        ASSERT_NE(b, std::string::npos) << out;
        ASSERT_NE(d, std::string::npos) << out;
        EXPECT_LT(a, b);
        EXPECT_LT(b, d);
        // Cuts the report down to object 4's own line before looking for the size; otherwise the
        // text could match the line of another object. Five is the length of the raw data.
        EXPECT_TRUE(Contains(out.substr(b, out.find('\n', b) - b), " size 5")) << out;
        EXPECT_TRUE(Contains(out, "objects: 3\n")) << out;
    }
}

TEST_F(DataDumpTest, FieldsFollowTheStoredTypeTree)
{
    // The same expectations are used for both byte orders, since the printed values must not
    // depend on how the file stores them.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedWriterOptions options;
        options.bigEndian = bigEndian;
        // Twenty values: more than are shown, so the rest must be skipped
        // correctly for the reference after them to read right.
        WriteDiskFile(Path("fields.assets"), WriteSample(options, 20));

        const DumpResult text = Dump(Path("fields.assets"), true);
        ASSERT_EQ(text.status, 0) << text.error;
        const std::string& out = text.report;
        EXPECT_TRUE(Contains(out, "m_Name (string) = \"first\"\n")) << out;
        EXPECT_TRUE(Contains(out, "m_Number (int) = 7\n")) << out;
        EXPECT_TRUE(Contains(out, "m_Real (float) = 3.5\n")) << out;
        EXPECT_TRUE(Contains(out, "m_Values (vector) [3]: 7 8 9\n")) << out;
        EXPECT_TRUE(Contains(out, "m_Number (int) = -3\n")) << out;
        EXPECT_TRUE(Contains(out, "m_Text (string) = \"quote \\\" and\\u000aline\"\n")) << out;
        // Eight of the twenty values are shown and the dots stand for the other twelve. The
        // bracketed count is the full one.
        EXPECT_TRUE(Contains(out, "m_Values (vector) [20]: 100 101 102 103 104 105 106 107 ...\n")) << out;
        // The first asset's reference was written as {0, 0}; the data after
        // the long array lines up only if the skipped elements were counted.
        EXPECT_TRUE(Contains(out, "m_PathID (SInt64) = 0\n")) << out;
        EXPECT_FALSE(Contains(out, "data ends early")) << out;
        EXPECT_TRUE(Contains(out, "m_B (UInt8) = 5\n")) << out;

        const DumpResult json = Dump(Path("fields.assets"), true, true);
        ASSERT_EQ(json.status, 0) << json.error;
        EXPECT_TRUE(Contains(json.report, "{\"name\":\"m_Number\",\"type\":\"int\",\"value\":7}")) << json.report;
        // JSON has no dots for the elements left out; a reader sees it from a count of 20 beside
        // eight items.
        EXPECT_TRUE(Contains(json.report, "{\"name\":\"m_Values\",\"type\":\"vector\",\"count\":20,"
                                          "\"items\":[100,101,102,103,104,105,106,107]}"))
            << json.report;
        // For an unregistered class the JSON gives an empty name, where the text report prints
        // "(unregistered)".
        EXPECT_TRUE(Contains(json.report, "\"localID\":4,\"classID\":4321,\"className\":\"\",\"offset\":"))
            << json.report;
        EXPECT_TRUE(Contains(json.report, "{\"name\":\"m_B\",\"type\":\"UInt8\",\"value\":5}")) << json.report;
        EXPECT_EQ(json.report.back(), '\n');
    }
}

TEST_F(DataDumpTest, RefusedSerializedFilesGiveTheReadersResultAndMessage)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so a case can change
        // the writer's options, the finished bytes, or both.
        void (*damage)(SerializedWriterOptions&, Bytes&);
        int result;
        const char* message; // null: the reader says nothing more
    };
    const Case cases[] = {
        {"too new", [](SerializedWriterOptions& o, Bytes&) { o.headerVersionOverride = 99; }, kSerializedFileTooNew,
         nullptr},
        {"other platform", [](SerializedWriterOptions& o, Bytes&) { o.targetPlatform = 3; }, kSerializedFileInvalid,
         "created for another build target"},
        {"object past the end", [](SerializedWriterOptions& o, Bytes&) { o.lastObjectSizeDelta = 1 << 20; },
         kSerializedFileInvalid, nullptr},
        {"huge object count", [](SerializedWriterOptions& o, Bytes&) { o.objectCountOverride = 0x7FFFFFFF; },
         kSerializedFileInvalid, nullptr},
        {"truncated", [](SerializedWriterOptions&, Bytes& b) { b.resize(b.size() / 2); }, kSerializedFileInvalid,
         nullptr},
        {"shorter than a header", [](SerializedWriterOptions&, Bytes& b) { b.resize(12); }, kSerializedFileInvalid,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedWriterOptions options;
        Bytes ignored;
        // The damage runs twice. This first call matters for cases that change the options, which
        // must happen before the file is built; byte damage goes to an empty throwaway vector. The
        // second call, on the built bytes, matters for cases such as the truncated one, and its
        // change to the options has no further effect.
        c.damage(options, ignored);
        Bytes bytes = WriteSample(options);
        c.damage(options, bytes);
        WriteDiskFile(Path("bad.assets"), bytes);

        const DumpResult result = Dump(Path("bad.assets"), true);
        EXPECT_NE(result.status, 0);
        // A refused file must not leave half a report behind, so that callers can tell from the
        // report alone that nothing was dumped.
        EXPECT_TRUE(result.report.empty()) << result.report;
        EXPECT_TRUE(Contains(result.error, "serialized file reader refused")) << result.error;
        // The colon after the number is part of the pattern, so a code that merely begins with the
        // same digits does not match.
        EXPECT_TRUE(Contains(result.error, "(result " + std::to_string(c.result) + ":")) << result.error;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(Contains(result.error, c.message)) << result.error;
        }
    }
}

// Object data that disagrees with its own tree: the dump says where it
// stopped instead of reading past the object or looping on a stored count.
TEST_F(DataDumpTest, FieldsOfDataThatContradictsItsTree)
{
    struct Case
    {
        const char* name;
        const char* elementType;
        std::vector<std::uint8_t> data;
        const char* said;
    };
    // The counts are stored little-endian. FF FF FF 7F is 2147483647, and with 4-byte elements
    // that needs far more than the four bytes left. FF FF FF FF is -1. The third case has a count
    // of 1 that fits its data, so the walk gets as far as the element type before it stops. The
    // last has two bytes where the count needs four.
    const Case cases[] = {
        {"count beyond the data", "int", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, "array count 2147483647 exceeds the data"},
        {"negative count", "int", {0xFF, 0xFF, 0xFF, 0xFF}, "array count -1 exceeds the data"},
        {"unknown element type", "Widget", {1, 0, 0, 0, 9, 9, 9, 9}, "unknown element type Widget"},
        {"data ends inside the count", "int", {1, 0}, "data ends early"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypeTree tree;
        tree.SetType(tree.Root(), "Raw");
        tree.SetName(tree.Root(), "Base");
        const TypeTreeIterator vector = tree.AddChildNode(tree.Root());
        tree.SetType(vector, "vector");
        tree.SetName(vector, "m_List");
        // Builds the shape the field walker recognises as a container: a field whose only child is
        // an array node, which in turn holds the count and then one element description.
        const TypeTreeIterator array = tree.AddChildNode(vector);
        tree.SetType(array, "Array");
        tree.SetName(array, "Array");
        tree.GetNode(array).m_IsArray = 1;
        const TypeTreeIterator size = tree.AddChildNode(array);
        tree.SetType(size, "int");
        tree.SetName(size, "size");
        tree.GetNode(size).m_ByteSize = 4;
        const TypeTreeIterator element = tree.AddChildNode(array);
        tree.SetType(element, c.elementType);
        tree.SetName(element, "data");
        // All cases use 4-byte elements, also the unknown type, so the count check passes there
        // and the type name is what stops the walk.
        tree.GetNode(element).m_ByteSize = 4;

        SerializedFileWriter writer;
        writer.AddRawObject(1, kUnregisteredClassID, c.data, &tree);
        WriteDiskFile(Path("odd.assets"), writer.Build());

        for (bool json : {false, true})
        {
            const DumpResult result = Dump(Path("odd.assets"), true, json);
            // The file itself is well formed and the reader accepts it, so the status is 0. The
            // contradiction is reported inside the dump, in both styles.
            ASSERT_EQ(result.status, 0) << result.error;
            EXPECT_TRUE(Contains(result.report, c.said)) << result.report;
        }
    }
}

class DataDumpArchiveTest : public DataDumpTest
{
protected:
    // Packs one small serialized file and one larger file and returns the archive's path. The two
    // source files stay on disk, so tests can compare extracted nodes with them.
    std::string PackSample(ArchivePackCompression compression)
    {
        SerializedWriterOptions options;
        WriteDiskFile(Path("sample.assets"), WriteSample(options));
        Bytes big(200000);
        // Mixes repetitive letters with more varied bytes. In each run of 251 the first 200 cycle
        // through a to e, and the rest take the low byte of i * 7: index 3 gives 'd', index 200
        // gives 1400 modulo 256, which is 120. At 200000 bytes the file is longer than three
        // chunks of 65536, so the data cannot fit in one block.
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = std::uint8_t(i % 251 < 200 ? 'a' + i % 5 : i * 7);
        WriteDiskFile(Path("big.bin"), big);
        ArchivePackOptions pack;
        pack.outputPath = Path("sample.orvan");
        pack.compression = compression;
        pack.chunkSize = 65536;
        pack.inputs = {{"data/sample.assets", Path("sample.assets")}, {"big.bin", Path("big.bin")}};
        std::string error;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(PackArchive(pack, &error)) << error;
        return pack.outputPath;
    }
};

TEST_F(DataDumpArchiveTest, ListsBlocksAndNodesAndExtractsThem)
{
    for (ArchivePackCompression compression : {ArchivePackCompression::Lz4, ArchivePackCompression::Stored})
    {
        const bool lz4 = compression == ArchivePackCompression::Lz4;
        SCOPED_TRACE(lz4 ? "lz4" : "stored");
        const std::string archive = PackSample(compression);
        // Read back after packing, as the originals against which the extracted nodes are compared
        // byte for byte.
        const Bytes assets = ReadDiskFile(Path("sample.assets"));
        const Bytes big = ReadDiskFile(Path("big.bin"));
        const std::string folder = Path(lz4 ? "out-lz4" : "out-stored");

        const DumpResult result = Dump(archive, false, false, folder);
        ASSERT_EQ(result.status, 0) << result.error;
        const std::string& out = result.report;
        EXPECT_TRUE(Contains(out, "signature: OrvanFS\n")) << out;
        EXPECT_TRUE(Contains(out, "format version: 6\n")) << out;
        // 65536 is the chunk size set in PackSample, so at least one block must be full.
        EXPECT_TRUE(Contains(out, "uncompressed 65536 compression ")) << out;
        EXPECT_TRUE(Contains(out, lz4 ? "compression lz4" : "compression none")) << out;
        EXPECT_TRUE(Contains(out, "  data/sample.assets offset 0 size " + std::to_string(assets.size()) + " flags 0x0"))
            << out;
        EXPECT_TRUE(Contains(out, "  big.bin offset ")) << out;
        EXPECT_TRUE(Contains(out, " size 200000 flags 0x0")) << out;

        EXPECT_EQ(ReadDiskFile(folder + "/data/sample.assets"), assets);
        EXPECT_EQ(ReadDiskFile(folder + "/big.bin"), big);
        // rmdir removes only empty directories, hence this order: the file, its subfolder, the
        // other file, then the folder itself.
        std::remove((folder + "/data/sample.assets").c_str());
        rmdir((folder + "/data").c_str());
        std::remove((folder + "/big.bin").c_str());
        rmdir(folder.c_str());
    }

    // Uses the archive left by the last pass of the loop, which is the stored one, since both
    // passes write to the same path.
    const DumpResult json = Dump(Path("sample.orvan"), false, true);
    ASSERT_EQ(json.status, 0) << json.error;
    EXPECT_TRUE(Contains(json.report, "{\"kind\":\"archive\",\"signature\":\"OrvanFS\",\"version\":6,"))
        << json.report;
    EXPECT_TRUE(Contains(json.report, "{\"path\":\"big.bin\",\"offset\":")) << json.report;
}

TEST_F(DataDumpArchiveTest, ExtractWritesNothingOutsideTheFolder)
{
    WriteDiskFile(Path("payload.bin"), {1, 2, 3});
    ArchivePackOptions pack;
    pack.outputPath = Path("escape.orvan");
    pack.inputs = {{"../escaped.bin", Path("payload.bin")}};
    std::string error;
    ASSERT_TRUE(PackArchive(pack, &error)) << error;

    // The folder is made beforehand, so that "../escaped.bin" would resolve to a real place beside
    // it if the tool tried to write there.
    mkdir(Path("out").c_str(), 0755);
    const DumpResult result = Dump(pack.outputPath, false, false, Path("out"));
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(Contains(result.error, "unsafe path \"../escaped.bin\"")) << result.error;
    // Looks where the node would have landed, one level above the output folder. The payload has
    // three bytes, so an empty result means no such file was written.
    EXPECT_TRUE(ReadDiskFile(Path("escaped.bin")).empty());
    rmdir(Path("out").c_str());
}

TEST_F(DataDumpArchiveTest, RefusedArchivesGiveTheReadersResultAndMessage)
{
    const Bytes archive = ReadDiskFile(PackSample(ArchivePackCompression::Lz4));
    struct Case
    {
        const char* name;
        // Number of leading bytes kept from the sound archive. The version case keeps them all, so
        // that the patched byte is the only thing wrong.
        std::size_t keep;
        std::size_t patchAt; // the byte set to patchValue when not 0
        std::uint8_t patchValue;
        // Tells the two kinds of refusal apart: 1 for data that ends early and -1 for a format the
        // reader does not accept.
        int result;
        const char* message;
    };
    // Data that ends early is a read failure, which the reader does not
    // log; a format it does not accept is logged.
    const Case cases[] = {
        {"header cut", 20, 0, 0, 1, "read failed or the data ends early"},
        {"blocks info cut", 60, 0, 0, 1, "read failed or the data ends early"},
        {"format version 99", archive.size(), 11, 99, -1, "Unable to read header from archive file: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes(archive.begin(), archive.begin() + std::ptrdiff_t(c.keep));
        // Zero means no patch, so byte 0 itself cannot be patched through this table. patchAt must
        // also lie below keep.
        if (c.patchAt != 0)
            bytes[c.patchAt] = c.patchValue;
        WriteDiskFile(Path("bad.orvan"), bytes);
        const DumpResult result = Dump(Path("bad.orvan"));
        EXPECT_NE(result.status, 0);
        // The whole prefix is compared, including the file's path and the code, so the error must
        // name the file that was refused.
        EXPECT_TRUE(Contains(result.error, "archive reader refused " + Path("bad.orvan") + " (result " +
                                               std::to_string(c.result) + ":"))
            << result.error;
        EXPECT_TRUE(Contains(result.error, c.message)) << result.error;
    }
}

// Runs the executable; the exit status and what it wrote to standard error.
int RunExecutable(const std::string& arguments, std::string* errorOutput, const std::string& errorPath)
{
    // The macro must be defined as the tool's path when this is compiled. Arguments and paths go
    // into the shell command unquoted, so they must not contain spaces or shell characters.
    // Standard output is dropped and standard error goes to errorPath.
    const std::string command = std::string(ORVAN_DUMP_EXECUTABLE) + " " + arguments + " >/dev/null 2>" + errorPath;
    const int status = std::system(command.c_str());
    const Bytes error = ReadDiskFile(errorPath);
    errorOutput->assign(error.begin(), error.end());
    std::remove(errorPath.c_str());
    // std::system returns a wait status and not the exit code itself. If the process did not end
    // by exiting, for instance after a signal, -1 is returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataDumpTest, ExecutableExitsNonZeroOnlyOnRefusal)
{
    SerializedWriterOptions good;
    WriteDiskFile(Path("good.assets"), WriteSample(good));
    SerializedWriterOptions bad;
    // Gives a file that is well formed but made for another platform, so the refusal comes from
    // the reader's check and not from broken bytes.
    bad.targetPlatform = 3;
    WriteDiskFile(Path("bad.assets"), WriteSample(bad));

    std::string error;
    EXPECT_EQ(RunExecutable("--fields " + Path("good.assets"), &error, Path("stderr.txt")), 0) << error;
    // Success must leave standard error empty, so that scripts may treat any output there as a
    // problem.
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_NE(RunExecutable(Path("bad.assets"), &error, Path("stderr.txt")), 0);
    EXPECT_TRUE(Contains(error, "orvan-dump: serialized file reader refused")) << error;
    EXPECT_TRUE(Contains(error, "created for another build target")) << error;
    // The file named here is the good one; the unknown option alone must cause the failure.
    EXPECT_NE(RunExecutable("--bogus " + Path("good.assets"), &error, Path("stderr.txt")), 0);
    EXPECT_TRUE(Contains(error, "unknown option --bogus")) << error;
}
} // namespace

namespace
{
// A strict check that text is one JSON document (RFC 8259), so the tests
// need no parser from elsewhere.
class JsonChecker
{
public:
    // Keeps a reference and no copy, so the text has to live until Check has returned. A temporary
    // works only if Check is called in the same expression.
    explicit JsonChecker(const std::string& text) : m_Text(text) {}

    // Accepts exactly one value with optional white space around it. Comparing the position with
    // the size is what rejects "[] []", where a complete value is followed by another. An instance
    // checks one text once, since the position is not reset.
    bool Check()
    {
        SkipSpace();
        if (!Value())
            return false;
        SkipSpace();
        return m_Position == m_Text.size();
    }
    // After a failed check this is about where the parse gave up; the corpus test prints it to
    // help find the fault in a long report.
    std::size_t Position() const { return m_Position; }

private:
    // Chooses the rule from the next character without consuming it. On success the position is
    // just behind the value; on failure it can be anywhere, because no rule steps back and the
    // whole check ends.
    bool Value()
    {
        // Bounds the recursion between Value, Object and Array, so deeply nested text is rejected
        // instead of using up the stack.
        if (++m_Depth > 200)
            return false;
        bool ok = false;
        const char c = Peek();
        if (c == '{')
            ok = Object();
        else if (c == '[')
            ok = Array();
        else if (c == '"')
            ok = String();
        else if (c == '-' || (c >= '0' && c <= '9'))
            ok = Number();
        else
            ok = Word("true") || Word("false") || Word("null");
        --m_Depth;
        return ok;
    }
    bool Object()
    {
        // Steps over the brace that Value has already seen.
        ++m_Position;
        SkipSpace();
        if (Take('}'))
            return true;
        // A comma always leads back to another member, so a trailing comma fails: the next round
        // finds the closing brace where a name must start. Array works the same way.
        do
        {
            SkipSpace();
            if (!String())
                return false;
            SkipSpace();
            if (!Take(':'))
                return false;
            SkipSpace();
            if (!Value())
                return false;
            SkipSpace();
        } while (Take(','));
        return Take('}');
    }
    bool Array()
    {
        ++m_Position;
        SkipSpace();
        if (Take(']'))
            return true;
        do
        {
            SkipSpace();
            if (!Value())
                return false;
            SkipSpace();
        } while (Take(','));
        return Take(']');
    }
    bool String()
    {
        if (!Take('"'))
            return false;
        while (m_Position < m_Text.size())
        {
            const unsigned char c = static_cast<unsigned char>(m_Text[m_Position++]);
            if (c == '"')
                return true;
            // Raw control characters are not allowed inside JSON strings. This is what would catch
            // a dump that copies a line feed from the data without escaping it.
            if (c < 0x20)
                return false;
            if (c == '\\')
            {
                if (m_Position >= m_Text.size())
                    return false;
                const char e = m_Text[m_Position++];
                if (e == 'u')
                {
                    for (int i = 0; i < 4; ++i)
                    {
                        if (m_Position >= m_Text.size() || !std::isxdigit(static_cast<unsigned char>(m_Text[m_Position++])))
                            return false;
                    }
                }
                else if (std::strchr("\"\\/bfnrt", e) == nullptr)
                    return false;
            }
        }
        return false;
    }
    bool Number()
    {
        Take('-');
        // After a leading zero no further digit is taken. For "[01]" the number ends behind the 0,
        // and Array then fails because it finds 1 where a comma or bracket must stand.
        if (Take('0'))
        {
        }
        else if (!Digits())
            return false;
        // A point must be followed by at least one digit, so "1." is refused while "1.0" and
        // "-0.0" pass.
        if (Take('.') && !Digits())
            return false;
        if (Take('e') || Take('E'))
        {
            // The sign of the exponent is optional; if there is no plus a minus is tried, and the
            // result of that does not matter.
            if (!Take('+'))
                Take('-');
            if (!Digits())
                return false;
        }
        return true;
    }
    bool Digits()
    {
        const std::size_t start = m_Position;
        while (m_Position < m_Text.size() && m_Text[m_Position] >= '0' && m_Text[m_Position] <= '9')
            ++m_Position;
        return m_Position > start;
    }
    bool Word(const char* word)
    {
        const std::size_t length = std::strlen(word);
        // The position moves only on a full match, which lets Value try true, false and null one
        // after the other. Near the end of the text compare sees a shorter piece, which simply
        // differs.
        if (m_Text.compare(m_Position, length, word) != 0)
            return false;
        m_Position += length;
        return true;
    }
    char Peek() const { return m_Position < m_Text.size() ? m_Text[m_Position] : '\0'; }
    bool Take(char c)
    {
        // At the end Peek returns a zero character, so the bounds test keeps that from ever
        // counting as a match.
        if (Peek() != c || m_Position >= m_Text.size())
            return false;
        ++m_Position;
        return true;
    }
    void SkipSpace()
    {
        while (m_Position < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Position]) != nullptr)
            ++m_Position;
    }

    const std::string& m_Text;
    std::size_t m_Position = 0;
    int m_Depth = 0;
};

TEST(JsonCheckerTest, TellsDocumentsFromDamage)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // The checker is tested itself, since one that accepted everything would make the corpus test
    // worthless. "[1,,2]" and "[1,]" are what misplaced separators would produce. In the case with
    // the tab, C++ turns \t into a real tab, so the JSON string holds a raw control character.
    const Case cases[] = {
        {"{\"a\":[1,-0.0,2e5,\"x\\u0041\"],\"b\":{},\"c\":null}", true},
        {"[1,,2]", false},
        {"[1,]", false},
        {"{\"a\":1", false},
        {"[01]", false},
        {"\"tab\there\"", false},
        {"[] []", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonChecker(c.text).Check(), c.valid) << c.text;
}

// A tree of plain fields for raw objects: (name, type, size, align after).
struct RawField
{
    const char* name;
    const char* type;
    // Must match the size the dump tool knows for the type, otherwise the walk stops with an
    // unknown field type.
    int size;
    bool align;
};

TypeTree RawTree(std::initializer_list<RawField> fields)
{
    TypeTree tree;
    tree.SetType(tree.Root(), "Raw");
    tree.SetName(tree.Root(), "Base");
    for (const RawField& field : fields)
    {
        // Each field becomes a direct child of the root, in list order, which is also the order in
        // which the dump reads the data.
        const TypeTreeIterator node = tree.AddChildNode(tree.Root());
        tree.SetType(node, field.type);
        tree.SetName(node, field.name);
        tree.GetNode(node).m_ByteSize = field.size;
        // Sets the one bit and keeps whatever flags the new node already has.
        if (field.align)
            tree.GetNode(node).m_MetaFlag |= kAlignBytesFlag;
    }
    return tree;
}

TEST_F(DataDumpTest, FieldsAlignToTheFilePosition)
{
    // m_B, then padding to the next multiple of 4 in the file, then m_A.
    const TypeTree tree = RawTree({{"m_B", "UInt8", 1, true}, {"m_A", "int", 4, false}});
    // A leading object of another class moves the second one's start.
    const TypeTree leadingTree = RawTree({{"m_Bytes", "UInt8", 1, false}});
    SerializedWriterOptions options;
    options.objectAlignment = 1;
    // The leading object's length goes from 1 to 4 bytes to shift where the second object starts.
    // Aligning to the object's own start instead of the file position would then read m_A from the
    // wrong place for some of these lengths.
    for (std::size_t leading = 1; leading <= 4; ++leading)
    {
        SerializedFileWriter writer(options);
        writer.AddRawObject(1, kUnregisteredClassID + 1, Bytes(leading, 0), &leadingTree);
        int result = 0;
        std::vector<std::uint8_t> probe;
        {
            // The padding depends on where the object starts, which is known only once a file has
            // been built. A trial file with the same leading object and eight placeholder bytes is
            // built and opened to find that position.
            SerializedFileWriter measure(options);
            measure.AddRawObject(1, kUnregisteredClassID + 1, Bytes(leading, 0), &leadingTree);
            measure.AddRawObject(2, kUnregisteredClassID, Bytes(8, 0), &tree);
            probe = measure.Build();
        }
        SerializedFilePtr file = OpenBytes(probe, &result);
        ASSERT_EQ(result, 0);
        const std::uint32_t start = file->GetObjects()[1].byteStart;
        // Bytes of m_A begin at the first multiple of 4 after m_B.
        const std::size_t padding = (4 - (start + 1) % 4) % 4;
        Bytes data = {7};
        // The padding is filled with 0xEE and not zero, so that reading m_A too early gives a
        // visibly wrong number. 0x2A followed by three zeros is 42 in little-endian order.
        data.insert(data.end(), padding, 0xEE);
        for (std::uint8_t byte : {0x2A, 0, 0, 0})
            data.push_back(byte);
        writer.AddRawObject(2, kUnregisteredClassID, data, &tree);
        WriteDiskFile(Path("unaligned.assets"), writer.Build());

        const DumpResult dump = Dump(Path("unaligned.assets"), true, false);
        ASSERT_EQ(dump.status, 0) << dump.error;
        EXPECT_TRUE(Contains(dump.report, "m_A (int) = 42")) << "start " << start << "\n" << dump.report;
    }
}

TEST_F(DataDumpTest, RealsKeepTheirPointAndSign)
{
    const TypeTree tree = RawTree({{"m_Zero", "float", 4, false}, {"m_One", "double", 8, false}});
    // The fields are packed without a gap: four bytes for the float and eight for the double,
    // which starts at offset 4. Neither node has the align flag, so the dump must not skip
    // anything between them.
    Bytes data(12, 0);
    const float negativeZero = -0.0f;
    const double one = 1.0;
    std::memcpy(data.data(), &negativeZero, 4);
    std::memcpy(data.data() + 4, &one, 8);
    SerializedFileWriter writer;
    writer.AddRawObject(1, kUnregisteredClassID, data, &tree);
    WriteDiskFile(Path("reals.assets"), writer.Build());
    const DumpResult dump = Dump(Path("reals.assets"), true, true);
    ASSERT_EQ(dump.status, 0) << dump.error;
    // Printed plainly these values would be "-0" and "1". The added ".0" keeps them reals, and the
    // minus sign of the zero has to survive.
    EXPECT_TRUE(Contains(dump.report, "\"name\":\"m_Zero\",\"type\":\"float\",\"value\":-0.0}")) << dump.report;
    EXPECT_TRUE(Contains(dump.report, "\"value\":1.0}")) << dump.report;
}

class DataDumpCorpusTest : public DataDumpTest
{
protected:
    // Serialized files of several layouts and damaged ones, archives of
    // every layout and damaged ones; returns their paths.
    std::vector<std::string> WriteCorpus()
    {
        std::vector<std::string> paths;
        // Writes a file and records its path together, so the returned list holds exactly what was
        // written. Names must differ, or a later file would replace an earlier one.
        auto add = [&](const std::string& name, const Bytes& bytes) {
            WriteDiskFile(Path(name.c_str()), bytes);
            paths.push_back(Path(name.c_str()));
        };
        struct Layout
        {
            const char* name;
            int version;
            bool typeTrees;
            bool bigEndian;
            std::uint32_t alignment;
        };
        const Layout layouts[] = {
            {"v17", 17, true, false, 8},  {"v17-big", 17, true, true, 8}, {"v17-odd", 17, true, false, 1},
            {"v15", 15, true, false, 8},  {"v14", 14, true, false, 4},    {"v9", 9, true, false, 8},
            {"v8", 8, true, false, 8},    {"v5", 5, true, false, 8},      {"v17-bare", 17, false, false, 8},
        };
        for (const Layout& layout : layouts)
        {
            SerializedWriterOptions options;
            options.version = layout.version;
            options.typeTrees = layout.typeTrees;
            options.bigEndian = layout.bigEndian;
            options.objectAlignment = layout.alignment;
            // Twenty values make the list longer than the eight elements shown, so the skipping of
            // hidden elements is exercised in every layout.
            const Bytes good = WriteSample(options, 20);
            add(std::string(layout.name) + ".assets", good);
            // Damage: cut, a flipped byte in every 97, a last object that
            // claims more than it has.
            add(std::string(layout.name) + "-cut.assets", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3)));
            Bytes flipped = good;
            // Starts at byte 20, so the first 20 bytes stay intact and the damage falls behind
            // them.
            for (std::size_t i = 20; i < flipped.size(); i += 97)
                flipped[i] ^= 0xA5;
            add(std::string(layout.name) + "-flipped.assets", flipped);
            // Changed only after the sound file has been built, because the options are shared by
            // all variants of a layout. A negative delta lowers the stated size of the last object
            // by three bytes.
            options.lastObjectSizeDelta = -3;
            add(std::string(layout.name) + "-short.assets", WriteSample(options, 20));
        }
        // Fields whose data contradicts the tree.
        const TypeTree tree = RawTree({{"m_A", "int", 4, false}, {"m_B", "int", 4, false}, {"m_C", "double", 8, false}});
        SerializedFileWriter contradicting;
        // The tree asks for 16 bytes and the object has five. m_A reads as 1, then m_B finds a
        // single byte and the walk stops, so the JSON must close properly after one good field and
        // an error record.
        contradicting.AddRawObject(1, kUnregisteredClassID, Bytes{1, 0, 0, 0, 2}, &tree);
        add("contradicting.assets", contradicting.Build());

        using namespace ArchiveTests;
        for (BlockKind kind : {BlockKind::Stored, BlockKind::Lz4, BlockKind::LzmaWhole, BlockKind::LzmaStreamed})
        {
            FixtureArchive fixture;
            fixture.blocks = {{kind, MakeTextData(3000, 1)}, {kind, MakeTextData(2000, 2)}};
            // The quotes in the first name test the escaping of node paths. The nodes cover the
            // two blocks exactly: 0 to 3000 and 3000 to 5000.
            fixture.nodes = {{"a \"quoted\" node", 0, 3000, 4}, {"dir/b", 3000, 2000, 0}};
            const std::string name = "archive" + std::to_string(int(kind));
            add(name + ".orvan", fixture.Build());
            // Stays set for the damaged variant below, which therefore also has its blocks info at
            // the end.
            fixture.blocksInfoAtEnd = true;
            add(name + "-end.orvan", fixture.Build());
            Bytes damaged = fixture.Build();
            for (std::size_t i = 60; i < damaged.size(); i += 31)
                damaged[i] ^= 0x5A;
            add(name + "-damaged.orvan", damaged);
        }
        FixtureArchive claiming;
        claiming.blocks = {{BlockKind::LzmaWhole, Bytes(100, 7)}};
        // The block holds 100 bytes of data but states the largest 32-bit size, so the tool has to
        // cope with a claim it cannot satisfy.
        claiming.firstBlockClaimedSize = 0xFFFFFFFF;
        add("claiming.orvan", claiming.Build());
        std::vector<FixtureNode> webNodes = {{"level0", 0, 0, 0}};
        const Bytes payload = MakeTextData(5000, 3);
        // Gives 19, the same offset that OldWebArchiveListsItsNodes expects to find in the report
        // for this layout.
        webNodes[0].offset = 4 + 7 + 8;
        webNodes[0].size = payload.size();
        Bytes stream;
        add("web.orvan", BuildWebLegacy(payload, webNodes, stream));
        add("raw.orvan", BuildRawLegacy(payload, {{"whole", 0, 5000, 0}}));
        add("legacy.orvan", BuildLegacyArchive({{BlockKind::LzmaWhole, payload}}, {{"n", 0, 5000, 0}}));
        return paths;
    }
};

TEST_F(DataDumpCorpusTest, JsonFieldsParseForEveryFile)
{
    const std::vector<std::string> paths = WriteCorpus();
    // Counts the files that gave a report, so the test cannot pass by refusing everything. The
    // corpus has 53 files: 36 from nine layouts with four variants each, one contradicting file,
    // twelve archives of four block kinds, and four more. Half of that rounds down to 26, so at
    // least 27 must be dumped.
    int dumped = 0;
    for (const std::string& path : paths)
    {
        const DumpResult dump = Dump(path, true, true);
        if (dump.status != 0)
        {
            // A refusal counts as a valid outcome for a damaged file, but only if no partial JSON
            // is left in the report.
            EXPECT_TRUE(dump.report.empty()) << path;
            continue;
        }
        ++dumped;
        JsonChecker checker(dump.report);
        EXPECT_TRUE(checker.Check()) << path << " at " << checker.Position() << ":\n" << dump.report;
    }
    // Most of the corpus is readable; refusals give no report at all.
    EXPECT_GT(dumped, int(paths.size()) / 2);
}

TEST_F(DataDumpArchiveTest, OldWebArchiveListsItsNodes)
{
    using namespace ArchiveTests;
    const Bytes payload = MakeTextData(5000, 3);
    std::vector<FixtureNode> nodes = {{"level0", 4 + 7 + 8, 5000, 0}};
    Bytes stream;
    WriteDiskFile(Path("web.orvan"), BuildWebLegacy(payload, nodes, stream));
    // The output folder does not exist yet, so the extraction has to create it. Listing and
    // extraction are both checked from this one run.
    const DumpResult dump = Dump(Path("web.orvan"), false, false, Path("web-out"));
    ASSERT_EQ(dump.status, 0) << dump.error;
    EXPECT_TRUE(Contains(dump.report, "nodes: 1\n  level0 offset 19 size 5000")) << dump.report;
    EXPECT_EQ(ReadDiskFile(Path("web-out") + "/level0"), payload);
    std::remove((Path("web-out") + "/level0").c_str());
    rmdir(Path("web-out").c_str());
}

TEST_F(DataDumpArchiveTest, ExtractTakesEveryReadableNodeAndNamesTheOthers)
{
    using namespace ArchiveTests;
    ScopedLogCapture log;
    // Block 0 claims twice its data: node "bad" cannot be read; the nodes
    // before and after it can.
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::LzmaWhole, MakeTextData(1000, 1)}, {BlockKind::Stored, MakeTextData(500, 2)}};
    fixture.firstBlockClaimedSize = 2000;
    // In unpacked positions block 0 covers 0 to 2000 by its claim and block 1 covers 2000 to 2500.
    // "good" therefore needs only the sound block. "dir" has no data and must not be counted as a
    // failure, as the expected message speaks of one node.
    fixture.nodes = {{"bad", 0, 2000, 0}, {"good", 2000, 500, 0}, {"dir", 0, 0, 1}};
    WriteDiskFile(Path("partly.orvan"), fixture.Build());
    const std::string folder = Path("partly-out");
    const DumpResult dump = Dump(Path("partly.orvan"), false, false, folder);
    // The status is non-zero although one node was written, so a caller must not take a failure to
    // mean that the folder is empty.
    EXPECT_NE(dump.status, 0);
    EXPECT_TRUE(Contains(dump.error, "cannot extract 1 node: bad: the archive's data cannot be read at 0"))
        << dump.error;
    EXPECT_EQ(ReadDiskFile(folder + "/good"), MakeTextData(500, 2));
    // A node that cannot be read must leave no file at all, not even an empty or partial one.
    EXPECT_FALSE(FileExistsOnDisk(folder + "/bad"));
    std::remove((folder + "/good").c_str());
    rmdir(folder.c_str());

    // Paths are checked before anything is written.
    fixture.firstBlockClaimedSize = 0;
    // The first block now really holds 2000 bytes, so all the data is readable and the paths are
    // the only reason left to refuse.
    fixture.blocks[0] = {BlockKind::Stored, MakeTextData(2000, 1)};
    // The acceptable node comes first on purpose: if paths were checked one at a time while
    // writing, "first" would already be on disk when "../escape" is reached. The expected message
    // lists both bad paths, so the check must go on after the first one.
    fixture.nodes = {{"first", 0, 2000, 0}, {"../escape", 2000, 500, 0}, {"/root", 0, 10, 0}};
    WriteDiskFile(Path("escaping.orvan"), fixture.Build());
    const DumpResult refused = Dump(Path("escaping.orvan"), false, false, folder);
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(Contains(refused.error, "unsafe path \"../escape\", unsafe path \"/root\"")) << refused.error;
    EXPECT_FALSE(FileExistsOnDisk(folder + "/first"));
}
} // namespace

namespace
{
// An asset whose stream holds one more value than its tree describes: no
// byte-order conversion can walk its data.
class MismatchedAsset final : public NamedObject
{
    ORVAN_OBJECT_CLASS(MismatchedAsset, NamedObject, 320, "MismatchedAsset", false)
    ORVAN_DECLARE_SERIALIZE(MismatchedAsset)

protected:
    explicit MismatchedAsset(MemoryLabel label) : NamedObject(label) {}
    ~MismatchedAsset() override = default;
};

template <class TransferFunction>
void MismatchedAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::int32_t value = 5;
    transfer.Transfer(value, "m_Value");
    // The extra byte is sent only while writing. A tree built by a transfer that does not write
    // lacks it, so the stored data is one byte longer than its tree says. Without this condition
    // data and tree would agree and the test would prove nothing.
    if constexpr (TransferFunction::kIsWriting)
    {
        std::uint8_t extra = 1;
        transfer.Transfer(extra, "m_Extra");
    }
}
ORVAN_IMPLEMENT_SERIALIZE(MismatchedAsset)

class SerializedWriterTest : public DataDumpTest
{
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, so the class is already registered when the fixtures below
        // start up.
        RegisterClassCallbacks(MismatchedAsset::kClassID, &ObjectClass<MismatchedAsset>::RegisterRTTI, nullptr,
                               nullptr, nullptr);
        DataDumpTest::SetUp();
    }
};

TEST_F(SerializedWriterTest, DataItsTreeCannotConvertFailsTheWriter)
{
    SerializedWriterOptions options;
    // Big-endian output is what makes the writer convert data by walking the tree; without it the
    // mismatch would go unnoticed.
    options.bigEndian = true;
    SerializedFileWriter writer(options);
    EXPECT_TRUE(writer.AddObject(*MakeAsset("fine", 1), 1));
    EXPECT_FALSE(writer.AddObject(*Make<MismatchedAsset>(), 2));
    // One failed object spoils the whole writer: Build gives nothing even though object 1 was
    // accepted. WriteToFile must then fail too, without creating a file.
    EXPECT_TRUE(writer.Build().empty());
    EXPECT_FALSE(writer.WriteToFile(Path("mismatched.assets")));
    EXPECT_FALSE(FileExistsOnDisk(Path("mismatched.assets")));

    // Native order needs no conversion: the same object is written.
    SerializedFileWriter native;
    EXPECT_TRUE(native.AddObject(*Make<MismatchedAsset>(), 2));
    EXPECT_FALSE(native.Build().empty());
}
} // namespace
