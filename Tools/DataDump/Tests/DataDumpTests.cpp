#include "Tools/DataDump/DataDump.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Tools/ArchivePacker/ArchivePacker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes ReadDiskFile(const std::string& path)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(std::uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}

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
        result.status = RunDataDump(options, &result.report, &result.error);
        return result;
    }

    // Two assets, an object of an unknown class and one external reference.
    Bytes WriteSample(const SerializedWriterOptions& options, std::size_t valueCount = 3)
    {
        TestAsset* first = MakeAsset("first", 7);
        TestAsset* second = MakeAsset("second", -3);
        second->m_Values.clear();
        for (std::size_t i = 0; i < valueCount; ++i)
            second->m_Values.push_back(std::int32_t(100 + i));
        second->m_Text = "quote \" and\nline";
        SerializedFileWriter writer(options);
        writer.DeclareObject(*first, 2);
        writer.DeclareObject(*second, 9);
        writer.AddObject(*second, 9);
        writer.AddObject(*first, 2);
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
    ASSERT_STREQ(ClassIDToName(kUnregisteredClassID), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedWriterOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        const Bytes bytes = WriteSample(options);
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
        EXPECT_TRUE(Contains(out.substr(b, out.find('\n', b) - b), " size 5")) << out;
        EXPECT_TRUE(Contains(out, "objects: 3\n")) << out;
    }
}

TEST_F(DataDumpTest, FieldsFollowTheStoredTypeTree)
{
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
        EXPECT_TRUE(Contains(out, "m_Values (vector) [20]: 100 101 102 103 104 105 106 107 ...\n")) << out;
        // The first asset's reference was written as {0, 0}; the data after
        // the long array lines up only if the skipped elements were counted.
        EXPECT_TRUE(Contains(out, "m_PathID (SInt64) = 0\n")) << out;
        EXPECT_FALSE(Contains(out, "data ends early")) << out;
        EXPECT_TRUE(Contains(out, "m_B (UInt8) = 5\n")) << out;

        const DumpResult json = Dump(Path("fields.assets"), true, true);
        ASSERT_EQ(json.status, 0) << json.error;
        EXPECT_TRUE(Contains(json.report, "{\"name\":\"m_Number\",\"type\":\"int\",\"value\":7}")) << json.report;
        EXPECT_TRUE(Contains(json.report, "{\"name\":\"m_Values\",\"type\":\"vector\",\"count\":20,"
                                          "\"items\":[100,101,102,103,104,105,106,107]}"))
            << json.report;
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
        c.damage(options, ignored);
        Bytes bytes = WriteSample(options);
        c.damage(options, bytes);
        WriteDiskFile(Path("bad.assets"), bytes);

        const DumpResult result = Dump(Path("bad.assets"), true);
        EXPECT_NE(result.status, 0);
        EXPECT_TRUE(result.report.empty()) << result.report;
        EXPECT_TRUE(Contains(result.error, "serialized file reader refused")) << result.error;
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
        tree.GetNode(element).m_ByteSize = 4;

        SerializedFileWriter writer;
        writer.AddRawObject(1, kUnregisteredClassID, c.data, &tree);
        WriteDiskFile(Path("odd.assets"), writer.Build());

        for (bool json : {false, true})
        {
            const DumpResult result = Dump(Path("odd.assets"), true, json);
            ASSERT_EQ(result.status, 0) << result.error;
            EXPECT_TRUE(Contains(result.report, c.said)) << result.report;
        }
    }
}

class DataDumpArchiveTest : public DataDumpTest
{
protected:
    std::string PackSample(ArchivePackCompression compression)
    {
        SerializedWriterOptions options;
        WriteDiskFile(Path("sample.assets"), WriteSample(options));
        Bytes big(200000);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = std::uint8_t(i % 251 < 200 ? 'a' + i % 5 : i * 7);
        WriteDiskFile(Path("big.bin"), big);
        ArchivePackOptions pack;
        pack.outputPath = Path("sample.orvan");
        pack.compression = compression;
        pack.chunkSize = 65536;
        pack.inputs = {{"data/sample.assets", Path("sample.assets")}, {"big.bin", Path("big.bin")}};
        std::string error;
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
        const Bytes assets = ReadDiskFile(Path("sample.assets"));
        const Bytes big = ReadDiskFile(Path("big.bin"));
        const std::string folder = Path(lz4 ? "out-lz4" : "out-stored");

        const DumpResult result = Dump(archive, false, false, folder);
        ASSERT_EQ(result.status, 0) << result.error;
        const std::string& out = result.report;
        EXPECT_TRUE(Contains(out, "signature: OrvanFS\n")) << out;
        EXPECT_TRUE(Contains(out, "format version: 6\n")) << out;
        EXPECT_TRUE(Contains(out, "uncompressed 65536 compression ")) << out;
        EXPECT_TRUE(Contains(out, lz4 ? "compression lz4" : "compression none")) << out;
        EXPECT_TRUE(Contains(out, "  data/sample.assets offset 0 size " + std::to_string(assets.size()) + " flags 0x0"))
            << out;
        EXPECT_TRUE(Contains(out, "  big.bin offset ")) << out;
        EXPECT_TRUE(Contains(out, " size 200000 flags 0x0")) << out;

        EXPECT_EQ(ReadDiskFile(folder + "/data/sample.assets"), assets);
        EXPECT_EQ(ReadDiskFile(folder + "/big.bin"), big);
        std::remove((folder + "/data/sample.assets").c_str());
        rmdir((folder + "/data").c_str());
        std::remove((folder + "/big.bin").c_str());
        rmdir(folder.c_str());
    }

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

    mkdir(Path("out").c_str(), 0755);
    const DumpResult result = Dump(pack.outputPath, false, false, Path("out"));
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(Contains(result.error, "unsafe path \"../escaped.bin\"")) << result.error;
    EXPECT_TRUE(ReadDiskFile(Path("escaped.bin")).empty());
    rmdir(Path("out").c_str());
}

TEST_F(DataDumpArchiveTest, RefusedArchivesGiveTheReadersResultAndMessage)
{
    const Bytes archive = ReadDiskFile(PackSample(ArchivePackCompression::Lz4));
    struct Case
    {
        const char* name;
        std::size_t keep;
        std::size_t patchAt; // the byte set to patchValue when not 0
        std::uint8_t patchValue;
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
        if (c.patchAt != 0)
            bytes[c.patchAt] = c.patchValue;
        WriteDiskFile(Path("bad.orvan"), bytes);
        const DumpResult result = Dump(Path("bad.orvan"));
        EXPECT_NE(result.status, 0);
        EXPECT_TRUE(Contains(result.error, "archive reader refused " + Path("bad.orvan") + " (result " +
                                               std::to_string(c.result) + ":"))
            << result.error;
        EXPECT_TRUE(Contains(result.error, c.message)) << result.error;
    }
}

// Runs the executable; the exit status and what it wrote to standard error.
int RunExecutable(const std::string& arguments, std::string* errorOutput, const std::string& errorPath)
{
    const std::string command = std::string(ORVAN_DUMP_EXECUTABLE) + " " + arguments + " >/dev/null 2>" + errorPath;
    const int status = std::system(command.c_str());
    const Bytes error = ReadDiskFile(errorPath);
    errorOutput->assign(error.begin(), error.end());
    std::remove(errorPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataDumpTest, ExecutableExitsNonZeroOnlyOnRefusal)
{
    SerializedWriterOptions good;
    WriteDiskFile(Path("good.assets"), WriteSample(good));
    SerializedWriterOptions bad;
    bad.targetPlatform = 3;
    WriteDiskFile(Path("bad.assets"), WriteSample(bad));

    std::string error;
    EXPECT_EQ(RunExecutable("--fields " + Path("good.assets"), &error, Path("stderr.txt")), 0) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_NE(RunExecutable(Path("bad.assets"), &error, Path("stderr.txt")), 0);
    EXPECT_TRUE(Contains(error, "orvan-dump: serialized file reader refused")) << error;
    EXPECT_TRUE(Contains(error, "created for another build target")) << error;
    EXPECT_NE(RunExecutable("--bogus " + Path("good.assets"), &error, Path("stderr.txt")), 0);
    EXPECT_TRUE(Contains(error, "unknown option --bogus")) << error;
}
} // namespace
