#pragma once
// Test support for serialized files and the persistent manager: an asset
// class with fields of every kind the reader must handle, the object model
// started with it, the global manager stand-ins and PreloadData registered,
// a temporary folder, and opening bytes as a serialized file.

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

// A named asset with a number, a real, a text, an array and a reference.
class TestAsset final : public NamedObject
{
    ORVAN_OBJECT_CLASS(TestAsset, NamedObject, 325, "TestAsset", false)
    ORVAN_DECLARE_SERIALIZE(TestAsset)

public:
    std::int32_t m_Number = 0;
    float m_Real = 0.0f;
    std::string m_Text;
    std::vector<std::int32_t> m_Values;
    PPtr<Object> m_Other;
    int m_FinishLoadCount = 0;

    void FinishLoad(AwakeFromLoadMode) override { ++m_FinishLoadCount; }
    // Runs in the middle of every read of a TestAsset (null: nothing).
    static std::function<void()>& GetReadHook()
    {
        static std::function<void()> s_Hook;
        return s_Hook;
    }

protected:
    explicit TestAsset(MemoryLabel label) : NamedObject(label) {}
    ~TestAsset() override = default;
};

// An asset whose bulk bytes lie in a companion resource file: its stream
// holds only where they are; reading takes them from resource image 0.
class TestStreamedAsset final : public NamedObject
{
    ORVAN_OBJECT_CLASS(TestStreamedAsset, NamedObject, 326, "TestStreamedAsset", false)
    ORVAN_DECLARE_SERIALIZE(TestStreamedAsset)

public:
    StreamingInfo m_StreamData;
    std::vector<std::uint8_t> m_Bytes;
    bool m_BytesFound = false;

protected:
    explicit TestStreamedAsset(MemoryLabel label) : NamedObject(label) {}
    ~TestStreamedAsset() override = default;
};

using StandInPlayerSettings = StandIn<129, GlobalGameManager>;
using StandInBuildSettings = StandIn<141, GlobalGameManager>;
using StandInGraphicsSettings = StandIn<30, GlobalGameManager>;
using StandInQualitySettings = StandIn<47, GlobalGameManager>;
using StandInRuntimeInitializeOnLoadManager = StandIn<300, GlobalGameManager>;

// The object model with the classes above, the read manager and a fresh
// persistent manager; a temporary folder for files.
class PersistentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetFinishLoadCalls().clear();
        CreateObjectRegistry();
        CreateEventManager();
        RegisterClassCallbacks(TestAsset::kClassID, &ObjectClass<TestAsset>::RegisterRTTI, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TestStreamedAsset::kClassID, &ObjectClass<TestStreamedAsset>::RegisterRTTI, nullptr,
                               nullptr, nullptr);
        StandInPlayerSettings::Register();
        StandInBuildSettings::Register();
        StandInGraphicsSettings::Register();
        StandInQualitySettings::Register();
        StandInRuntimeInitializeOnLoadManager::Register();
        StartObjectModelClasses();
        FinishObjectModelClasses();

        CreateAsyncReadManager();
        CreatePersistentManager();

        std::string pattern = TestTempPattern("orvan-persistent");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        DestroyAll();
        CleanupPersistentManager();
        StopObjectModel();
        if (DIR* dir = opendir(m_Folder.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                if (entry->d_name[0] != '.')
                    std::remove((m_Folder + "/" + entry->d_name).c_str());
            }
            closedir(dir);
        }
        rmdir(m_Folder.c_str());
    }

    // Destroys every object, detaching it from its file first.
    void DestroyAll()
    {
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
    }

    std::string Path(const char* name) const { return m_Folder + "/" + name; }

    // Adds the essential global managers of "globalgamemanagers" to the
    // writer, each at its table slot + 1; the build settings' object is of
    // the given class.
    static void AddEssentialManagers(SerializedFileWriter& writer,
                                     int buildSettingsClassID = StandInBuildSettings::kClassID)
    {
        const std::pair<int, int> kSlots[] = {
            {ManagerContext::kPlayerSettings, StandInPlayerSettings::kClassID},
            {ManagerContext::kInputManager, 13},
            {ManagerContext::kBuildSettings, buildSettingsClassID},
            {ManagerContext::kGraphicsSettings, StandInGraphicsSettings::kClassID},
            {ManagerContext::kQualitySettings, StandInQualitySettings::kClassID},
            {ManagerContext::kRuntimeInitializeOnLoadManager, StandInRuntimeInitializeOnLoadManager::kClassID},
        };
        for (const auto& [slot, classID] : kSlots)
        {
            Object* manager = Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default);
            ASSERT_NE(manager, nullptr) << classID;
            writer.AddObject(*manager, slot + 1);
        }
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    }

    static TestAsset* MakeAsset(const char* name, std::int32_t number)
    {
        TestAsset* asset = Make<TestAsset>();
        asset->SetName(name);
        asset->m_Number = number;
        asset->m_Real = float(number) * 0.5f;
        asset->m_Text = std::string("text of ") + name;
        asset->m_Values = {number, number + 1, number + 2};
        return asset;
    }

    std::string m_Folder;
};

// Bytes opened as a serialized file over a memory store; the file is
// released by the deleter.
struct SerializedFileReleaser
{
    void operator()(SerializedFile* file) const { file->Release(); }
};
using SerializedFilePtr = std::unique_ptr<SerializedFile, SerializedFileReleaser>;

class OwningMemoryReader final : public CacheReaderBase
{
public:
    explicit OwningMemoryReader(const std::vector<std::uint8_t>& bytes) : m_Bytes(kMemTempAlloc), m_Reader(m_Bytes)
    {
        m_Bytes.assign(bytes.begin(), bytes.end());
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
    const char* GetStoreName() const override { return "test bytes"; }
    std::uint64_t GetStoreLength() const override { return m_Bytes.size(); }

private:
    dynamic_array<std::uint8_t> m_Bytes;
    MemoryCacheReader m_Reader;
};

inline SerializedFilePtr OpenBytes(const std::vector<std::uint8_t>& bytes, int* result, std::uint32_t loadFlags = 0)
{
    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, "", 0);
    SerializedFile* file = new (memory) SerializedFile();
    *result = file->InitializeRead("test.assets", std::make_unique<OwningMemoryReader>(bytes), nullptr, loadFlags, 0,
                                   -1);
    return SerializedFilePtr(file);
}
