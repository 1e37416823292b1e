#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"

#include <cstring>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void AppendText(Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// A version 17 file written out by hand: no type trees, one object of class
// 49 with local id 1 and the four bytes AA BB CC DD, and one external
// reference "other.assets" with GUID words 1, 2, 3, 4 and type 2.
Bytes GoldenVersion17File()
{
    Bytes file;
    Append(file, {0, 0, 0, 0x6B, 0, 0, 0, 0x84, 0, 0, 0, 17, 0, 0, 0, 0x80, 0, 0, 0, 0}); // header
    AppendText(file, "1.0.0f1");
    Append(file, {9, 0, 0, 0});              // target platform
    Append(file, {0, 1, 0, 0, 0});           // no type trees, one type
    Append(file, {49, 0, 0, 0, 0, 0xFF, 0xFF}); // class 49, not stripped, no script
    file.insert(file.end(), 16, 0);          // type hash
    Append(file, {1, 0, 0, 0});              // one object, already aligned
    Append(file, {1, 0, 0, 0, 0, 0, 0, 0});  // local id 1
    Append(file, {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}); // start 0, size 4, type 0
    Append(file, {0, 0, 0, 0});              // no script types
    Append(file, {1, 0, 0, 0, 0});           // one external; its unused string
    Append(file, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0});
    AppendText(file, "other.assets");
    AppendText(file, ""); // user information
    file.push_back(0);    // padding to the data offset 128
    Append(file, {0xAA, 0xBB, 0xCC, 0xDD});
    return file;
}
} // namespace

class SerializedFileTest : public PersistentTest
{
};

TEST_F(SerializedFileTest, WriterMatchesHandWrittenVersion17Bytes)
{
    SerializedWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, 49, {0xAA, 0xBB, 0xCC, 0xDD}, nullptr);
    const std::uint32_t guid[4] = {1, 2, 3, 4};
    writer.AddExternal("other.assets", guid, 2);
    EXPECT_EQ(writer.Build(), GoldenVersion17File());
}

TEST_F(SerializedFileTest, ReaderParsesHandWrittenVersion17Bytes)
{
    int result = 0;
    SerializedFilePtr file = OpenBytes(GoldenVersion17File(), &result);
    ASSERT_EQ(result, kSerializedFileOK);
    EXPECT_EQ(file->GetVersion(), 17);
    EXPECT_EQ(file->GetTargetPlatform(), 9);
    EXPECT_STREQ(file->GetEngineVersion(), "1.0.0f1");
    EXPECT_FALSE(file->HasTypeTrees());
    ASSERT_EQ(file->GetObjects().size(), 1u);
    const SerializedObjectInfo& info = file->GetObjects()[0];
    EXPECT_EQ(info.localID, 1);
    EXPECT_EQ(info.byteStart, 128u); // absolute
    EXPECT_EQ(info.byteSize, 4u);
    EXPECT_EQ(info.classID, 49);
    EXPECT_EQ(info.scriptTypeIndex, -1);
    ASSERT_EQ(file->GetExternals().size(), 1u);
    EXPECT_STREQ(file->GetExternals()[0].pathName.c_str(), "other.assets");
    EXPECT_EQ(file->GetExternals()[0].guid[3], 4u);
    EXPECT_EQ(file->GetExternals()[0].type, 2);
    EXPECT_EQ(file->GetHighestID(), 1);
}

// Every layout the reader knows, written by the writer from the same three
// assets, loads the same objects with ids 2, 4, 6 in mapping order.
TEST_F(SerializedFileTest, EveryVersionLoadsTheSameObjects)
{
    struct Case
    {
        int version;
        bool typeTrees;
        bool bigEndian;
    };
    std::vector<Case> cases;
    for (int version : {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 6, 5, 3, 2})
    {
        for (bool typeTrees : {true, false})
        {
            for (bool bigEndian : {false, true})
                cases.push_back({version, typeTrees, bigEndian});
        }
    }

    for (const Case& c : cases)
    {
        const std::string name = "v" + std::to_string(c.version) + (c.typeTrees ? " trees" : " no trees") +
                                 (c.bigEndian ? " big-endian" : " little-endian");
        TestAsset* first = MakeAsset("first", 10);
        TestAsset* second = MakeAsset("second", 20);
        TestAsset* third = MakeAsset("third", 30);
        first->m_Other = second;
        third->m_Other = first;

        SerializedWriterOptions options;
        options.version = c.version;
        options.typeTrees = c.typeTrees;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        writer.DeclareObject(*first, 1);
        writer.DeclareObject(*second, 5);
        writer.DeclareObject(*third, 9);
        writer.AddObject(*third, 9);
        writer.AddObject(*first, 1);
        writer.AddObject(*second, 5);
        const std::string path = Path("level.assets");
        ASSERT_TRUE(writer.WriteToFile(path)) << name;
        DestroyAll();

        // Files before 7 carry no engine version; without type trees only
        // the built-in resource files skip the check.
        const bool builtin = !c.typeTrees;
        const char* pathName = builtin ? "library/orvan default resources" : "level.assets";
        CleanupPersistentManager();
        CreateAsyncReadManager();
        CreatePersistentManager();
        PersistentManager& manager = GetPersistentManager();
        manager.SetPathRedirect(pathName, path.c_str());

        EXPECT_FALSE(manager.LoadFileCompletely(pathName)) << name;
        EXPECT_EQ(manager.GetStreamLoadError(pathName), "") << name;
        auto* a = ObjectCast<TestAsset>(FindObjectInIDMap(2));
        auto* b = ObjectCast<TestAsset>(FindObjectInIDMap(4));
        auto* d = ObjectCast<TestAsset>(FindObjectInIDMap(6));
        ASSERT_TRUE(a != nullptr && b != nullptr && d != nullptr) << name;
        EXPECT_STREQ(a->GetName(), "first") << name;
        EXPECT_EQ(a->m_Number, 10) << name;
        EXPECT_EQ(b->m_Real, 10.0f) << name;
        EXPECT_EQ(d->m_Text, "text of third") << name;
        EXPECT_EQ(b->m_Values, (std::vector<std::int32_t>{20, 21, 22})) << name;
        EXPECT_EQ(a->m_Other.GetInstanceID(), 4) << name;
        EXPECT_EQ(d->m_Other.GetInstanceID(), 2) << name;
        EXPECT_EQ(b->m_Other.GetInstanceID(), 0) << name;
        EXPECT_EQ(a->m_FinishLoadCount, 1) << name;
        EXPECT_TRUE(a->IsPersistent()) << name;
        SerializedObjectIdentifier identifier;
        ASSERT_TRUE(manager.InstanceIDToSerializedObjectIdentifier(6, identifier)) << name;
        EXPECT_EQ(identifier.localIdentifierInFile, 9) << name;
        DestroyAll();
    }
}

TEST_F(SerializedFileTest, DamagedOrForeignFilesAreRefused)
{
    struct Case
    {
        const char* name;
        void (*configure)(SerializedWriterOptions& options);
        void (*damage)(Bytes& bytes);
        int result;
        const char* message; // null: no message expected
    };
    static const Case kCases[] = {
        {"version 18", [](SerializedWriterOptions& o) { o.headerVersionOverride = 18; }, nullptr,
         kSerializedFileTooNew, nullptr},
        {"version 1", [](SerializedWriterOptions& o) { o.headerVersionOverride = 1; }, nullptr,
         kSerializedFileInvalid, nullptr},
        {"metadata size all ones", nullptr, [](Bytes& b) { std::memset(b.data(), 0xFF, 4); }, kSerializedFileInvalid,
         nullptr},
        {"shorter than a header", nullptr, [](Bytes& b) { b.resize(19); }, kSerializedFileInvalid, nullptr},
        {"file size beyond the bytes", nullptr, [](Bytes& b) { b.pop_back(); }, kSerializedFileInvalid, nullptr},
        {"endianness byte 2", nullptr, [](Bytes& b) { b[16] = 2; }, kSerializedFileInvalid, nullptr},
        {"wrong platform", [](SerializedWriterOptions& o) { o.targetPlatform = 5; }, nullptr,
         kSerializedFileInvalid, "File's Build target is: 5"},
        {"class id 65536",
         nullptr, nullptr, kSerializedFileInvalid, "uses new 32-bit ClassIDs"},
        {"engine version mismatch",
         [](SerializedWriterOptions& o) {
             o.typeTrees = false;
             o.engineVersion = "0.9.0f1";
         },
         nullptr, kSerializedFileInvalid, "Actual version: 0.9.0f1."},
        {"object past the end", [](SerializedWriterOptions& o) { o.lastObjectSizeDelta = 1; },
         nullptr, kSerializedFileInvalid, nullptr},
        {"object size wrapping 32 bits",
         [](SerializedWriterOptions& o) { o.lastObjectSizeDelta = 0xFFFFFFF0ll; }, nullptr,
         kSerializedFileInvalid, nullptr},
        {"external count past the metadata",
         [](SerializedWriterOptions& o) { o.externalCountOverride = 100000; }, nullptr,
         kSerializedFileInvalid, nullptr},
        {"object count past the metadata",
         [](SerializedWriterOptions& o) { o.objectCountOverride = 0x7FFFFFFF; }, nullptr,
         kSerializedFileInvalid, nullptr},
        {"negative object count",
         [](SerializedWriterOptions& o) { o.objectCountOverride = -1 - 1; }, nullptr,
         kSerializedFileInvalid, nullptr},
    };

    for (const Case& c : kCases)
    {
        SerializedWriterOptions options;
        options.typeTrees = false;
        if (c.configure != nullptr)
            c.configure(options);
        SerializedFileWriter writer(options);
        writer.AddRawObject(1, 49, {1, 2, 3, 4}, nullptr);
        if (std::strcmp(c.name, "class id 65536") == 0)
            writer.AddRawObject(7, 65536, {1, 2, 3, 4}, nullptr);
        Bytes bytes = writer.Build();
        if (c.damage != nullptr)
            c.damage(bytes);

        ScopedLogCapture log;
        int result = 0;
        SerializedFilePtr file = OpenBytes(bytes, &result);
        EXPECT_EQ(result, c.result) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.name;
        }
    }
}

TEST_F(SerializedFileTest, OldLayoutEdgeCases)
{
    // A version 8 file whose endianness byte (before the metadata at the
    // end) is 1 reads big-endian; 2 is refused.
    SerializedWriterOptions options;
    options.version = 8;
    options.bigEndian = true;
    SerializedFileWriter writer(options);
    writer.AddRawObject(3, 49, {1, 2, 3, 4}, nullptr);
    Bytes bytes = writer.Build();
    int result = 0;
    SerializedFilePtr file = OpenBytes(bytes, &result);
    ASSERT_EQ(result, kSerializedFileOK);
    EXPECT_TRUE(file->IsBigEndian());
    EXPECT_EQ(file->GetClassID(3), 49);
    const std::uint32_t metadataSize = std::uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    bytes[bytes.size() - metadataSize] = 2;
    file = OpenBytes(bytes, &result);
    EXPECT_EQ(result, kSerializedFileInvalid);

    // Version 6 without type trees has no version string, which never
    // matches, unless the built-in resources flag skips the check.
    SerializedWriterOptions old;
    old.version = 6;
    old.typeTrees = false;
    SerializedFileWriter oldWriter(old);
    oldWriter.AddRawObject(1, 49, {1, 2, 3, 4}, nullptr);
    {
        ScopedLogCapture log;
        file = OpenBytes(oldWriter.Build(), &result);
        EXPECT_EQ(result, kSerializedFileInvalid);
    }
    file = OpenBytes(oldWriter.Build(), &result, kLoadFlagBuiltinResources);
    EXPECT_EQ(result, kSerializedFileOK);
}

TEST_F(SerializedFileTest, ClassTableFacts)
{
    SerializedWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, 241, {}, nullptr);        // remapped to 240
    writer.AddRawObject(2, 4321, {1, 2, 3, 4}, nullptr); // a class the engine does not know
    writer.AddRawObject(3, 0, {}, nullptr);
    int result = 0;
    SerializedFilePtr file = OpenBytes(writer.Build(), &result);
    ASSERT_EQ(result, kSerializedFileOK);
    EXPECT_EQ(file->GetClassID(1), 240);
    EXPECT_TRUE(file->HasObject(2));
    EXPECT_FALSE(file->HasObject(4));
    ClassIDSet classes;
    file->GetClassIDsInFile(classes);
    EXPECT_TRUE(classes.Test(240));
    EXPECT_TRUE(classes.Test(0));
    EXPECT_FALSE(classes.Test(241));
    // Only classes the registry can produce are loadable; Object (0) is
    // registered without a factory, 4321 is unknown.
    dynamic_array<LocalIdentifierInFileType> ids(kMemTempAlloc);
    file->GetAllFileIDs(ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(SerializedFileTest, StreamReadOfTooFewBytesIsReported)
{
    TestAsset* asset = MakeAsset("short", 1);
    SerializedWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter data(options);
    data.AddObject(*asset, 1);
    Bytes objectBytes;
    {
        // The asset's bytes followed by four bytes nobody reads.
        int result = 0;
        SerializedFilePtr file = OpenBytes(data.Build(), &result);
        ASSERT_EQ(result, kSerializedFileOK);
        const SerializedObjectInfo& info = file->GetObjects()[0];
        const Bytes all = data.Build();
        objectBytes.assign(all.begin() + info.byteStart, all.begin() + info.byteStart + info.byteSize);
    }
    objectBytes.insert(objectBytes.end(), 4, 0);
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, TestAsset::kClassID, objectBytes, nullptr);
    int result = 0;
    SerializedFilePtr file = OpenBytes(writer.Build(), &result);
    ASSERT_EQ(result, kSerializedFileOK);

    TestAsset* target = Make<TestAsset>();
    ScopedLogCapture log;
    bool safeRead = true;
    file->ReadObject(1, 0, true, nullptr, &safeRead, *target);
    EXPECT_FALSE(safeRead);
    EXPECT_EQ(target->m_Number, 1);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'TestAsset'. (Read"));
}
