// Serialized files from outside: the header and metadata parser, then every
// object read into a preload data object (the safe reader when the file
// has type trees, the stream readers otherwise). Nothing may read or write
// outside its buffers, allocate from an unchecked count, or loop without
// bound.
//
// Layout of an input: when byte 0 is odd the rest is the file itself;
// otherwise byte 1 picks one of the writer-made seed files (every layout
// version, with and without type trees, both byte orders) and the rest is a
// list of edits {offset (2 bytes), value} applied to it, so that mutations
// start from well-formed files.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
class OwningMemoryReader final : public CacheReaderBase
{
public:
    OwningMemoryReader(const std::uint8_t* data, std::size_t size) : m_Bytes(kMemTempAlloc), m_Reader(m_Bytes)
    {
        m_Bytes.assign(data, data + size);
    }
    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override
    {
        m_Reader.ReadRange(destination, position, size);
    }
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        m_Reader.AcquireBlock(block, begin, end);
    }
    void ReleaseBlock(std::int32_t block) override { m_Reader.ReleaseBlock(block); }
    std::uint64_t GetBlockSize() const override { return m_Reader.GetBlockSize(); }
    const char* GetStoreName() const override { return "fuzz"; }
    std::uint64_t GetStoreLength() const override { return m_Bytes.size(); }

private:
    dynamic_array<std::uint8_t> m_Bytes;
    MemoryCacheReader m_Reader;
};

std::vector<std::vector<std::uint8_t>>* s_Seeds = nullptr;

void MakeSeeds()
{
    s_Seeds = new std::vector<std::vector<std::uint8_t>>();
    for (int version : {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 6, 5, 3, 2})
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            SerializedWriterOptions options;
            options.version = version;
            options.typeTrees = (variant & 1) != 0;
            options.bigEndian = (variant & 2) != 0;
            SerializedFileWriter writer(options);
            auto* preload =
                static_cast<PreloadData*>(Produce(PreloadData::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
            preload->SetName("seed");
            preload->m_Assets.push_back(PPtr<Object>(preload));
            preload->m_Dependencies = {"one", "two"};
            writer.AddExternal("other.assets");
            writer.AddScriptType(1, 12000);
            writer.AddObject(*preload, 1);
            writer.AddObject(*preload, 3);
            s_Seeds->push_back(writer.Build());
            DestroyObjectHighLevel(preload);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    RegisterClassList();
    InitializeClassRegistry();
    CallClassInitializers();
    RegisterBuiltinConversions();
    MakeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::vector<std::uint8_t> bytes;
    if ((data[0] & 1) != 0)
    {
        bytes.assign(data + 1, data + size);
    }
    else
    {
        bytes = (*s_Seeds)[data[1] % s_Seeds->size()];
        for (std::size_t i = 2; i + 3 <= size; i += 3)
        {
            const std::size_t offset = (std::size_t(data[i]) | std::size_t(data[i + 1]) << 8) % bytes.size();
            bytes[offset] = data[i + 2];
        }
    }

    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, "", 0);
    SerializedFile* file = new (memory) SerializedFile();
    const int result = file->InitializeRead(
        "fuzz.assets", std::make_unique<OwningMemoryReader>(bytes.data(), bytes.size()), nullptr, 0, 0, -1);
    if (result == kSerializedFileOK)
    {
        ClassIDSet classes;
        file->GetClassIDsInFile(classes);
        dynamic_array<LocalIdentifierInFileType> ids(kMemTempAlloc);
        file->GetAllFileIDs(ids);
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            Object* object = Produce(PreloadData::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
            const TypeTree* tree = nullptr;
            bool safeRead = false;
            file->ReadObject(info.localID, 0, false, &tree, &safeRead, *object);
            DestroyObjectHighLevel(object);
        }
    }
    file->Release();
    return 0;
}
