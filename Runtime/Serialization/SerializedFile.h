#pragma once
// SerializedFile: the read side of one serialized file (or one byte range of
// a larger stream). It validates and parses the big-endian header and the
// metadata (engine version, target platform, type table with optional type
// trees, object table, script types, external references) and reads the
// data of single objects into objects that already exist.
//
// Outside data is never trusted: every count and string of the metadata is
// bounded by the metadata block, every object range by the data area; a bad
// file makes InitializeRead fail (mostly without a message, see below) and
// object reads never read outside the file.
//
// Owned through its reference count (Release); used under the persistent
// manager's main mutex from one thread at a time. No lock of its own.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SerializedFileFormat.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class CacheReaderBase;
class Object;
class TypeTree;


struct SerializedType
{
    std::uint32_t m_ScriptID[4] = {};
    std::uint32_t m_OldTypeHash[4] = {};
    TypeTree* m_OldType = nullptr; // owned
    // -1 not compared yet, 0 same as the engine's own tree, 1 different.
    std::int32_t m_TypeTreeState = -1;
};

struct SerializedObjectInfo
{
    LocalIdentifierInFileType localID;
    std::uint32_t byteStart; // absolute within the read range
    std::uint32_t byteSize;
    std::int32_t typeID;
    std::int16_t classID;
    std::int16_t scriptTypeIndex; // -1 none
    std::uint8_t stripped;
};

// What producing an object of the file needs.
struct SerializedProduceData
{
    int classID = 0;
    LocalSerializedObjectIdentifier script{-1, 0};
    MemoryLabel label = kMemBaseObject;
};

// The 327 class ids below kClassIDSetSize that objects of a file use.
constexpr int kClassIDSetSize = 327;
struct ClassIDSet
{
    std::uint64_t words[(kClassIDSetSize + 63) / 64] = {};
    bool Test(int classID) const
    {
        return classID >= 0 && classID < kClassIDSetSize && (words[classID / 64] >> (classID % 64) & 1) != 0;
    }
    void Set(int classID) { words[classID / 64] |= std::uint64_t(1) << (classID % 64); }
};

// External references, kept in pages of 1024 records so that a record
// never moves once made.
class FileIdentifierPages
{
public:
    static constexpr std::size_t kPageSize = 1024;
    FileIdentifierPages() = default;
    ~FileIdentifierPages();
    FileIdentifierPages(const FileIdentifierPages&) = delete;
    FileIdentifierPages& operator=(const FileIdentifierPages&) = delete;

    std::size_t size() const { return m_Count; }
    FileIdentifier& operator[](std::size_t index) { return m_Pages[index / kPageSize][index % kPageSize]; }
    const FileIdentifier& operator[](std::size_t index) const { return m_Pages[index / kPageSize][index % kPageSize]; }
    void push_back(const FileIdentifier& identifier);
    void pop_back();
    // Appends default records or removes records from the end.
    void resize(std::size_t count);

private:
    dynamic_array<FileIdentifier*> m_Pages{kMemSerialization};
    std::size_t m_Count = 0;
};

class SerializedFile
{
public:
    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file through a block cache of the given size (read size -1:
    // the whole file) and reads header and metadata. Resource images are
    // taken over (freed by the file). Returns kSerializedFileOK,
    // kSerializedFileTooNew or kSerializedFileInvalid.
    [[nodiscard]] int InitializeRead(const char* path, const ResourceImage* resourceImages, std::uint64_t cacheSize,
                                     std::uint32_t loadFlags, std::uint64_t readOffset, std::int64_t readSize);
    // The same over a store the caller made (memory, tests); the file owns it.
    [[nodiscard]] int InitializeRead(const char* path, std::unique_ptr<CacheReaderBase> reader,
                                     const ResourceImage* resourceImages, std::uint32_t loadFlags,
                                     std::uint64_t readOffset, std::int64_t readSize);

    bool HasObject(LocalIdentifierInFileType localID) const { return FindObject(localID) != nullptr; }
    // The id must exist.
    int GetClassID(LocalIdentifierInFileType localID) const;
    const TypeTree* GetTypeTree(LocalIdentifierInFileType localID) const;
    LocalIdentifierInFileType GetHighestID() const;
    [[nodiscard]] bool GetProduceData(LocalIdentifierInFileType localID, SerializedProduceData& out) const;
    // Appends, in table order, the local ids whose class the registry can
    // produce; objects of unknown classes are left out.
    void GetAllFileIDs(dynamic_array<LocalIdentifierInFileType>& out) const;
    void GetClassIDsInFile(ClassIDSet& out) const;
    void AddExternalRef(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }

    // Reads one object's data into object (mode 1: loading on the loading
    // thread). Unknown ids read nothing. Byte-count mismatches are logged.
    void ReadObject(LocalIdentifierInFileType localID, int mode, bool persistent, const TypeTree** outTypeTree,
                    bool* outSafeRead, Object& object);

    // Atomic; the last release frees the file.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const dynamic_array<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const std::map<std::int32_t, SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    const FileIdentifierPages& GetExternals() const { return m_Externals; }
    int GetVersion() const { return m_Version; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_EnableTypeTree; }
    const char* GetEngineVersion() const { return m_EngineVersion.c_str(); }
    const char* GetPath() const { return m_Path.c_str(); }
    bool IsKeepLoaded() const { return m_KeepLoaded; }
    void SetKeepLoaded(bool keep) { m_KeepLoaded = keep; }
    CacheReaderBase* GetReader() const { return m_Reader.get(); }
    std::uint32_t GetReadFlags() const { return m_ReadFlags; }

private:
    ~SerializedFile();
    friend class MetadataParser;

    int ReadHeader();
    bool ReadMetadata(const std::uint8_t* metadata, std::size_t size);
    bool ReadMetadataSwapped(const std::uint8_t* metadata, std::size_t size);
    template <bool kSwap>
    bool ReadMetadataImpl(const std::uint8_t* metadata, std::size_t size);
    bool CheckEngineVersion() const;
    bool ExtractScriptTypesFromObjects();
    void PatchRemappedClassIDs();
    const SerializedObjectInfo* FindObject(LocalIdentifierInFileType localID) const;
    void ReportMismatchedSerialization(int classID, std::uint64_t expected, std::uint64_t read, Object& object);

    std::map<std::int32_t, SerializedType> m_Types;
    dynamic_array<SerializedObjectInfo> m_Objects{kMemSerialization};
    // Where the last lookup ended: objects are mostly looked up in file order.
    mutable std::atomic<std::size_t> m_LastFoundObject{0};
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes{kMemSerialization};
    FileIdentifierPages m_Externals;
    LabelledString m_EngineVersion{kMemSerialization};
    LabelledString m_Path{kMemSerialization};
    std::unique_ptr<CacheReaderBase> m_Reader;
    ResourceImage m_ResourceImages[kMaxResourceImages];
    std::uint64_t m_ReadOffset = 0;
    std::uint64_t m_ReadSize = 0;
    std::uint64_t m_DataOffset = 0;
    std::uint64_t m_ObjectLimit = 0;
    std::int32_t m_Version = 0;
    std::int32_t m_TargetPlatform = -2;
    std::uint32_t m_ReadFlags = 0;
    std::uint32_t m_LoadFlags = 0;
    MemoryLabel m_ObjectLabel = kMemBaseObject;
    bool m_BigEndian = false;
    bool m_EnableTypeTree = false;
    bool m_KeepLoaded = false;
    std::atomic<int> m_RefCount{1};
};
