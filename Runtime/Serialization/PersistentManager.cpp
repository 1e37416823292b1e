#include "Runtime/Serialization/PersistentManager.h"

#include "Runtime/Core/Containers/LabelledHashMapAllocator.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{
PersistentManager* s_PersistentManager = nullptr;

void LogError(const std::string& message, int instanceID = 0)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string ToLowerASCII(const char* text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

bool FileExists(const std::string& path)
{
    std::uint64_t size = 0;
    return !path.empty() && GetFileCacherServices().getFileSize(path.c_str(), &size);
}

void LogResourceImageError(const char* what, const std::string& path, std::uint64_t size)
{
    const std::string message = Format("Serialized file: companion resource file '%s' %s (%llu bytes)", path.c_str(),
                                       what, static_cast<unsigned long long>(size));
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
}

// A companion resource file read whole into memory (label Resource). Its
// length is a 32-bit value, as the loader's file-length query gives it; a
// longer file, one no allocation can hold or one that reads short fails
// with a message instead of ending the process or loading zeros.
bool ReadResourceImage(const std::string& path, ResourceImage& image)
{
    constexpr std::uint64_t kMaxResourceImageSize = 0xFFFFFFFFu;
    std::uint64_t size = 0;
    if (!GetFileCacherServices().getFileSize(path.c_str(), &size))
    {
        LogResourceImageError("cannot be read", path, 0);
        return false;
    }
    if (size > kMaxResourceImageSize)
    {
        LogResourceImageError("is longer than a resource image may be", path, size);
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(
        LabelledAlloc(size != 0 ? size : 1, 16, kMemResource, kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (bytes == nullptr)
    {
        LogResourceImageError("does not fit in memory", path, size);
        return false;
    }
    if (size != 0)
    {
        FileCacherRead reader(path.c_str(), kPersistentCacheBlockSize);
        if (reader.GetStoreLength() != size || !reader.TryReadRange(bytes, 0, size))
        {
            LabelledFree(bytes, kMemResource);
            LogResourceImageError("could not be read whole", path, size);
            return false;
        }
    }
    image.bytes = bytes;
    image.size = size;
    return true;
}

void FreeResourceImages(ResourceImage* images)
{
    for (int i = 0; i < kMaxResourceImages; ++i)
    {
        if (images[i].bytes != nullptr)
            LabelledFree(images[i].bytes, kMemResource);
        images[i] = ResourceImage();
    }
}

SerializedFile* NewSerializedFile()
{
    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, __FILE__,
                                 __LINE__);
    return new (memory) SerializedFile();
}
} // namespace

// LoadProgress -------------------------------------------------------------------

void LoadProgress::Step()
{
    done = std::min(done + 1, total);
    if (progress != nullptr)
        *progress = total == 0 ? 1.0f : maximum * float(done) / float(total);
}

// Remapper -----------------------------------------------------------------------

namespace
{
// Local ids come from files and may take any 64-bit value: the two that the
// table reserves as markers are kept beside it.
constexpr LocalIdentifierInFileType kLocalIDEmptyKey = INT64_MIN;
constexpr LocalIdentifierInFileType kLocalIDDeletedKey = INT64_MIN + 1;

struct LocalIDHash
{
    std::size_t operator()(LocalIdentifierInFileType localID) const
    {
        std::uint64_t x = std::uint64_t(localID);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return std::size_t(x);
    }
};

using LocalIDToInstanceIDMap =
    google::dense_hash_map<LocalIdentifierInFileType, int, LocalIDHash, std::equal_to<LocalIdentifierInFileType>,
                           LabelledHashMapAllocator<std::pair<const LocalIdentifierInFileType, int>, kMemSerialization>>;

// The pairs of one file. Files mostly number their objects densely from 1,
// and a whole-file load maps them in that order: such ids sit in an array
// indexed from the first id mapped, read and written in sequence. Ids far
// from that run go to a hash table.
class FileInstanceIDs
{
public:
    FileInstanceIDs()
    {
        m_Sparse.set_empty_key(kLocalIDEmptyKey);
        m_Sparse.set_deleted_key(kLocalIDDeletedKey);
    }

    int Find(LocalIdentifierInFileType localID) const
    {
        if (const int* slot = DenseSlot(localID); slot != nullptr && *slot != 0)
            return *slot;
        if (IsReserved(localID))
            return m_Reserved[localID - kLocalIDEmptyKey];
        if (m_Sparse.empty())
            return 0;
        auto it = m_Sparse.find(localID);
        return it != m_Sparse.end() ? it->second : 0;
    }

    // The pair must not be mapped yet.
    void Insert(LocalIdentifierInFileType localID, int instanceID)
    {
        ++m_Count;
        if (m_Dense.empty() && !IsReserved(localID))
            m_DenseBase = localID;
        if (int* slot = DenseSlot(localID))
        {
            *slot = instanceID;
            ++m_DenseCount;
            return;
        }
        // The run grows over small gaps, as long as at least half its slots
        // stay in use.
        if (localID >= m_DenseBase && !IsReserved(localID))
        {
            const std::uint64_t offset = std::uint64_t(localID) - std::uint64_t(m_DenseBase);
            if (offset < 2 * (m_DenseCount + 1) + 64)
            {
                m_Dense.resize_initialized(std::size_t(offset) + 1, 0);
                m_Dense[std::size_t(offset)] = instanceID;
                ++m_DenseCount;
                return;
            }
        }
        if (IsReserved(localID))
            m_Reserved[localID - kLocalIDEmptyKey] = instanceID;
        else
            m_Sparse.insert(std::make_pair(localID, instanceID));
    }

    void Erase(LocalIdentifierInFileType localID)
    {
        if (int* slot = DenseSlot(localID); slot != nullptr && *slot != 0)
        {
            *slot = 0;
            --m_DenseCount;
            --m_Count;
        }
        else if (IsReserved(localID))
        {
            if (m_Reserved[localID - kLocalIDEmptyKey] != 0)
                --m_Count;
            m_Reserved[localID - kLocalIDEmptyKey] = 0;
        }
        else if (!m_Sparse.empty())
        {
            m_Count -= m_Sparse.erase(localID);
        }
    }

    bool Empty() const { return m_Count == 0; }
    std::size_t Size() const { return m_Count; }
    void Reserve(std::size_t count) { m_Dense.reserve(m_Dense.size() + count); }

    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (std::size_t i = 0; i < m_Dense.size(); ++i)
        {
            if (m_Dense[i] != 0)
                visit(LocalIdentifierInFileType(std::uint64_t(m_DenseBase) + i), m_Dense[i]);
        }
        for (int i = 0; i < 2; ++i)
        {
            if (m_Reserved[i] != 0)
                visit(kLocalIDEmptyKey + i, m_Reserved[i]);
        }
        for (const auto& [localID, instanceID] : m_Sparse)
            visit(localID, instanceID);
    }

private:
    static bool IsReserved(LocalIdentifierInFileType localID)
    {
        return localID == kLocalIDEmptyKey || localID == kLocalIDDeletedKey;
    }
    int* DenseSlot(LocalIdentifierInFileType localID)
    {
        return const_cast<int*>(static_cast<const FileInstanceIDs*>(this)->DenseSlot(localID));
    }
    const int* DenseSlot(LocalIdentifierInFileType localID) const
    {
        if (localID < m_DenseBase)
            return nullptr;
        const std::uint64_t offset = std::uint64_t(localID) - std::uint64_t(m_DenseBase);
        return offset < m_Dense.size() ? &m_Dense[std::size_t(offset)] : nullptr;
    }

    LocalIdentifierInFileType m_DenseBase = 0;
    dynamic_array<int> m_Dense{kMemSerialization};
    std::size_t m_DenseCount = 0;
    LocalIDToInstanceIDMap m_Sparse;
    // The ids of the two reserved local ids, 0 when unmapped.
    int m_Reserved[2] = {0, 0};
    std::size_t m_Count = 0;
};

// Instance id -> (file index, local id). Ids are handed out in steps of 2
// from 2, so they index pages of a table directly; a page goes when its last
// pair does.
class InstanceIDIdentifiers
{
public:
    InstanceIDIdentifiers() = default;
    InstanceIDIdentifiers(const InstanceIDIdentifiers&) = delete;
    InstanceIDIdentifiers& operator=(const InstanceIDIdentifiers&) = delete;
    ~InstanceIDIdentifiers()
    {
        for (Page* page : m_Pages)
            FreePage(page);
    }

    const SerializedObjectIdentifier* Find(int instanceID) const
    {
        if (instanceID <= 0 || (instanceID & 1) != 0)
            return nullptr;
        const std::size_t index = std::size_t(instanceID) >> 1;
        const std::size_t pageIndex = index / kPageSize;
        if (pageIndex >= m_Pages.size() || m_Pages[pageIndex] == nullptr)
            return nullptr;
        const SerializedObjectIdentifier& entry = m_Pages[pageIndex]->entries[index % kPageSize];
        return entry.serializedFileIndex != -1 ? &entry : nullptr;
    }

    // Ids from the remapper are positive and even; nothing else has a slot.
    void Insert(int instanceID, const SerializedObjectIdentifier& identifier)
    {
        if (instanceID <= 0 || (instanceID & 1) != 0)
            return;
        const std::size_t index = std::size_t(instanceID) >> 1;
        const std::size_t pageIndex = index / kPageSize;
        if (pageIndex >= m_Pages.size())
            m_Pages.resize_initialized(pageIndex + 1, nullptr);
        Page*& page = m_Pages[pageIndex];
        if (page == nullptr)
        {
            void* memory = LabelledAlloc(sizeof(Page), alignof(Page), kMemSerialization, 0, __FILE__, __LINE__);
            page = new (memory) Page();
        }
        SerializedObjectIdentifier& entry = page->entries[index % kPageSize];
        if (entry.serializedFileIndex == -1)
            ++page->live;
        entry = identifier;
    }

    void Erase(int instanceID)
    {
        if (Find(instanceID) == nullptr)
            return;
        const std::size_t index = std::size_t(instanceID) >> 1;
        Page*& page = m_Pages[index / kPageSize];
        page->entries[index % kPageSize] = SerializedObjectIdentifier();
        if (--page->live == 0)
        {
            FreePage(page);
            page = nullptr;
        }
    }

private:
    static constexpr std::size_t kPageSize = 4096;
    struct Page
    {
        SerializedObjectIdentifier entries[kPageSize];
        std::size_t live = 0;
    };
    static void FreePage(Page* page)
    {
        if (page == nullptr)
            return;
        page->~Page();
        LabelledFree(page, kMemSerialization);
    }

    dynamic_array<Page*> m_Pages{kMemSerialization};
};
} // namespace

struct Remapper::Maps
{
    // Indexed by file index; null for a file with no pairs.
    dynamic_array<FileInstanceIDs*> files{kMemSerialization};
    InstanceIDIdentifiers toIdentifier;

    Maps() = default;
    ~Maps()
    {
        for (FileInstanceIDs* file : files)
            DeleteFile(file);
    }
    static void DeleteFile(FileInstanceIDs* file)
    {
        if (file == nullptr)
            return;
        file->~FileInstanceIDs();
        LabelledFree(file, kMemSerialization);
    }
    FileInstanceIDs* Find(std::int32_t fileIndex) const
    {
        return fileIndex >= 0 && std::size_t(fileIndex) < files.size() ? files[std::size_t(fileIndex)] : nullptr;
    }
    FileInstanceIDs& FindOrCreate(std::int32_t fileIndex)
    {
        if (std::size_t(fileIndex) >= files.size())
            files.resize_initialized(std::size_t(fileIndex) + 1, nullptr);
        FileInstanceIDs*& file = files[std::size_t(fileIndex)];
        if (file == nullptr)
        {
            void* memory = LabelledAlloc(sizeof(FileInstanceIDs), alignof(FileInstanceIDs), kMemSerialization, 0,
                                         __FILE__, __LINE__);
            file = new (memory) FileInstanceIDs();
        }
        return *file;
    }
};

Remapper::Remapper()
{
    void* memory = LabelledAlloc(sizeof(Maps), alignof(Maps), kMemSerialization, 0, __FILE__, __LINE__);
    m_Maps = new (memory) Maps();
}

Remapper::~Remapper()
{
    m_Maps->~Maps();
    LabelledFree(m_Maps, kMemSerialization);
}

int Remapper::GetOrCreateInstanceID(std::int32_t fileIndex, LocalIdentifierInFileType localID)
{
    // File indices come from the registry and are never negative.
    if (fileIndex < 0)
        return 0;
    if (const int id = GetInstanceID(fileIndex, localID); id != 0)
        return id;
    m_HighestID += 2;
    m_Maps->FindOrCreate(fileIndex).Insert(localID, m_HighestID);
    m_Maps->toIdentifier.Insert(m_HighestID, SerializedObjectIdentifier{fileIndex, localID});
    return m_HighestID;
}

int Remapper::GetInstanceID(std::int32_t fileIndex, LocalIdentifierInFileType localID) const
{
    if (fileIndex == m_PreallocatedFile && m_PreallocatedFile != -1)
    {
        const std::int64_t id = std::int64_t(m_PreallocatedFirst) + 2 * localID;
        if (localID >= 0 && id <= m_PreallocatedLast)
            return int(id);
    }
    const FileInstanceIDs* file = m_Maps->Find(fileIndex);
    return file != nullptr ? file->Find(localID) : 0;
}

bool Remapper::InstanceIDToIdentifier(int instanceID, SerializedObjectIdentifier& out) const
{
    if (m_PreallocatedFile != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast &&
        (instanceID - m_PreallocatedFirst) % 2 == 0)
    {
        out = {m_PreallocatedFile, (instanceID - m_PreallocatedFirst) / 2};
        return true;
    }
    const SerializedObjectIdentifier* identifier = m_Maps->toIdentifier.Find(instanceID);
    if (identifier == nullptr)
    {
        out = {-1, 0};
        return false;
    }
    out = *identifier;
    return true;
}

void Remapper::Remove(int instanceID)
{
    const SerializedObjectIdentifier* found = m_Maps->toIdentifier.Find(instanceID);
    if (found == nullptr)
        return;
    const SerializedObjectIdentifier identifier = *found;
    m_Maps->toIdentifier.Erase(instanceID);
    FileInstanceIDs*& file = m_Maps->files[std::size_t(identifier.serializedFileIndex)];
    file->Erase(identifier.localIdentifierInFile);
    // A file whose pairs are all gone gives its tables back.
    if (file->Empty())
    {
        Maps::DeleteFile(file);
        file = nullptr;
    }
}

void Remapper::RemoveFile(std::int32_t fileIndex)
{
    FileInstanceIDs* file = m_Maps->Find(fileIndex);
    if (file == nullptr)
        return;
    file->ForEach([&](LocalIdentifierInFileType, int instanceID) { m_Maps->toIdentifier.Erase(instanceID); });
    Maps::DeleteFile(file);
    m_Maps->files[std::size_t(fileIndex)] = nullptr;
}

void Remapper::Reserve(std::int32_t fileIndex, std::size_t count)
{
    if (fileIndex >= 0 && count != 0)
        m_Maps->FindOrCreate(fileIndex).Reserve(count);
}

void Remapper::GetInstanceIDsOfFile(std::int32_t fileIndex, dynamic_array<int>& out) const
{
    const FileInstanceIDs* file = m_Maps->Find(fileIndex);
    if (file == nullptr)
        return;
    dynamic_array<std::pair<LocalIdentifierInFileType, int>> pairs(kMemTempAlloc);
    pairs.reserve(file->Size());
    file->ForEach([&](LocalIdentifierInFileType localID, int instanceID) { pairs.push_back({localID, instanceID}); });
    std::sort(pairs.begin(), pairs.end());
    for (const auto& pair : pairs)
        out.push_back(pair.second);
}

void Remapper::PreallocateRange(std::int32_t fileIndex, LocalIdentifierInFileType highestLocalID)
{
    m_PreallocatedFirst = m_HighestID + 2;
    m_PreallocatedLast = int(std::int64_t(m_PreallocatedFirst) + 2 * highestLocalID);
    m_HighestID = m_PreallocatedLast;
    m_PreallocatedFile = fileIndex;
}

void Remapper::ClearPreallocatedRange()
{
    m_PreallocatedFirst = 0;
    m_PreallocatedLast = 0;
    m_PreallocatedFile = -1;
}

// PersistentManager: construction and files ------------------------------------

PersistentManager::PersistentManager()
{
    RegisterBuiltinConversions();
}

PersistentManager::~PersistentManager()
{
    for (std::size_t i = 0; i < m_Streams.size(); ++i)
    {
        CloseStream(std::int32_t(i));
        delete m_Streams[i].destroyedObjects;
        delete m_LocalToGlobalNameSpace[i];
        delete m_GlobalToLocalNameSpace[i];
    }
    delete m_SpareAwakeQueue;
    ClearConversions();
}

void PersistentManager::AddFileSlot()
{
    m_Streams.push_back(StreamNameSpace{});
    m_LocalToGlobalNameSpace.push_back(new FileIndexMap());
    m_GlobalToLocalNameSpace.push_back(new FileIndexMap());
}

void PersistentManager::SetPathRedirect(const char* pathName, const char* realPath)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string name(pathName);
    auto it = std::lower_bound(m_RedirectedPaths.begin(), m_RedirectedPaths.end(), name,
                               [](const auto& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    const bool found = it != m_RedirectedPaths.end() && strcasecmp(it->first.c_str(), pathName) == 0;
    if (realPath == nullptr || realPath[0] == '\0')
    {
        if (found)
            m_RedirectedPaths.erase(it);
    }
    else if (found)
    {
        it->second = realPath;
    }
    else
    {
        m_RedirectedPaths.insert(it, {name, std::string(realPath)});
    }
}

std::string PersistentManager::GetRealPath(const char* pathName)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_RedirectedPaths.begin(), m_RedirectedPaths.end(), std::string(pathName),
                               [](const auto& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    if (it != m_RedirectedPaths.end() && strcasecmp(it->first.c_str(), pathName) == 0)
        return it->second;
    LabelledString absolute = GetFileCacherServices().resolvePath(pathName);
    return std::string(absolute.c_str());
}

void PersistentManager::BuildFileIndexMaps(std::int32_t fileIndex)
{
    SerializedFile& file = *m_Streams[std::size_t(fileIndex)].stream;
    FileIndexMap& localToGlobal = *m_LocalToGlobalNameSpace[std::size_t(fileIndex)];
    FileIndexMap& globalToLocal = *m_GlobalToLocalNameSpace[std::size_t(fileIndex)];
    const FileIdentifierPages& externals = file.GetExternals();
    // Data files name each other by bare file name: such a file lies beside
    // the one naming it, so a file opened by its full path finds its
    // neighbours under the paths they are opened by.
    const std::string ownPath(GetFileIdentifier(fileIndex).pathName.c_str());
    const std::size_t folderEnd = ownPath.rfind('/');
    for (std::size_t i = 0; i < externals.size(); ++i)
    {
        const std::int32_t local = std::int32_t(i + 1);
        std::int32_t global;
        if (folderEnd != std::string::npos && std::strchr(externals[i].pathName.c_str(), '/') == nullptr)
        {
            FileIdentifier beside = externals[i];
            beside.pathName = (ownPath.substr(0, folderEnd + 1) + externals[i].pathName.c_str()).c_str();
            global = RegisterFileIdentifier(beside, true);
        }
        else
            global = RegisterFileIdentifier(externals[i], true);
        globalToLocal[global] = local;
        localToGlobal[local] = global;
    }
    globalToLocal[fileIndex] = 0;
    localToGlobal[0] = fileIndex;
}

StreamNameSpace& PersistentManager::GetStreamNameSpace(std::int32_t fileIndex)
{
    StreamNameSpace& slot = m_Streams[std::size_t(fileIndex)];
    if (slot.stream != nullptr)
        return slot;
    const std::string pathName = GetPathName(fileIndex);
    if (pathName.empty())
        return slot;
    const std::string realPath = GetRealPath(pathName.c_str());
    if (!FileExists(realPath))
        return slot;

    const std::uint32_t loadFlags = strcasecmp(pathName.c_str(), "library/orvan default resources") == 0 ||
                                            strcasecmp(pathName.c_str(), "library/orvan editor resources") == 0
                                        ? kLoadFlagBuiltinResources
                                        : 0;
    ResourceImage images[kMaxResourceImages];
    static constexpr const char* kExtensions[] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        const std::string companion = realPath + "." + kExtensions[i];
        if (FileExists(companion) && !ReadResourceImage(companion, images[i]))
        {
            // The file cannot be used without its companion: it stays
            // closed, and the next request tries again.
            FreeResourceImages(images);
            slot.loadResult = kSerializedFileInvalid;
            slot.tried = true;
            return slot;
        }
    }
    SerializedFile* file = NewSerializedFile();
    const int result = file->InitializeRead(realPath.c_str(), images, kPersistentCacheBlockSize, loadFlags, 0, -1);
    // The slot may have moved if registering external files grew the array.
    m_Streams[std::size_t(fileIndex)].loadResult = result;
    m_Streams[std::size_t(fileIndex)].tried = true;
    if (result != kSerializedFileOK)
    {
        file->Release();
        return m_Streams[std::size_t(fileIndex)];
    }
    m_Streams[std::size_t(fileIndex)].stream = file;
    BuildFileIndexMaps(fileIndex);
    return m_Streams[std::size_t(fileIndex)];
}

bool PersistentManager::LoadStream(const char* pathName, const char* realPath, std::uint32_t loadFlags,
                                   std::uint64_t offset, std::int64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    if (m_Streams[std::size_t(fileIndex)].stream != nullptr)
    {
        LogError("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(realPath))
        return false;
    SerializedFile* file = NewSerializedFile();
    const int result = file->InitializeRead(realPath, nullptr, kPersistentCacheBlockSize, loadFlags, offset, size);
    m_Streams[std::size_t(fileIndex)].loadResult = result;
    m_Streams[std::size_t(fileIndex)].tried = true;
    if (result != kSerializedFileOK)
    {
        file->Release();
        return false;
    }
    file->SetKeepLoaded(true);
    m_Streams[std::size_t(fileIndex)].stream = file;
    BuildFileIndexMaps(fileIndex);
    Mutex::AutoLock namesLock(m_LoadedStreamNamesMutex);
    m_LoadedStreamNames.insert(pathName);
    return true;
}

void PersistentManager::CloseStream(std::int32_t fileIndex)
{
    StreamNameSpace& slot = m_Streams[std::size_t(fileIndex)];
    if (slot.stream != nullptr)
    {
        slot.stream->Release();
        slot.stream = nullptr;
    }
    m_LocalToGlobalNameSpace[std::size_t(fileIndex)]->clear();
    m_GlobalToLocalNameSpace[std::size_t(fileIndex)]->clear();
}

void PersistentManager::UnloadStream(const char* pathName, bool dropDestroyedIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, false);
    if (fileIndex < 0)
        return;
    CloseStream(fileIndex);
    {
        Mutex::AutoLock namesLock(m_LoadedStreamNamesMutex);
        m_LoadedStreamNames.erase(pathName);
    }
    if (dropDestroyedIDs)
    {
        delete m_Streams[std::size_t(fileIndex)].destroyedObjects;
        m_Streams[std::size_t(fileIndex)].destroyedObjects = nullptr;
    }
}

void PersistentManager::UnloadNonDirtyStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (std::size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& slot = m_Streams[i];
        if (slot.stream == nullptr)
            continue;
        const bool dirty = slot.destroyedObjects != nullptr && !slot.destroyedObjects->empty();
        if (slot.stream->IsKeepLoaded() || dirty)
        {
            ++kept;
            continue;
        }
        CloseStream(std::int32_t(i));
        ++closed;
    }
    const std::string message =
        Format("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeLog, 0);
}

bool PersistentManager::IsStreamLoaded(const char* pathName)
{
    Mutex::AutoLock lock(m_LoadedStreamNamesMutex);
    return m_LoadedStreamNames.count(pathName) != 0;
}

bool PersistentManager::IsStreamOpen(const char* pathName)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, false);
    return fileIndex >= 0 && m_Streams[std::size_t(fileIndex)].stream != nullptr;
}

SerializedFile* PersistentManager::GetSerializedFile(const char* pathName)
{
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    return GetStreamNameSpace(fileIndex).stream;
}

std::string PersistentManager::GetStreamLoadError(const char* pathName)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    if (fileIndex < 0)
        return Format("Unknown error occurred while loading '%s'.", pathName);
    const StreamNameSpace& slot = m_Streams[std::size_t(fileIndex)];
    if (!slot.tried || slot.loadResult == kSerializedFileOK)
        return std::string();
    if (slot.loadResult == kSerializedFileTooNew)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of "
                      "Orvan supports.",
                      pathName);
    return Format("Unknown error occurred while loading '%s'.", pathName);
}

// Identity ---------------------------------------------------------------------

int PersistentManager::InstanceIDFromPathAndLocalID(const char* pathName, LocalIdentifierInFileType localID)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    return m_Remapper.GetOrCreateInstanceID(fileIndex, localID);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToIdentifier(instanceID, out);
}

bool PersistentManager::IsLocalIDDestroyed(std::int32_t fileIndex, LocalIdentifierInFileType localID)
{
    const dynamic_array<LocalIdentifierInFileType>* destroyed = m_Streams[std::size_t(fileIndex)].destroyedObjects;
    return destroyed != nullptr && std::binary_search(destroyed->begin(), destroyed->end(), localID);
}

void PersistentManager::MarkLocalIDDestroyed(std::int32_t fileIndex, LocalIdentifierInFileType localID)
{
    StreamNameSpace& slot = m_Streams[std::size_t(fileIndex)];
    if (slot.destroyedObjects == nullptr)
        slot.destroyedObjects = new dynamic_array<LocalIdentifierInFileType>(kMemSerialization);
    // Kept sorted: every availability test searches it.
    dynamic_array<LocalIdentifierInFileType>& destroyed = *slot.destroyedObjects;
    auto it = std::lower_bound(destroyed.begin(), destroyed.end(), localID);
    if (it != destroyed.end() && *it == localID)
        return;
    const std::size_t index = std::size_t(it - destroyed.begin());
    destroyed.push_back(localID);
    std::rotate(destroyed.begin() + std::ptrdiff_t(index), destroyed.end() - 1, destroyed.end());
}

SerializedFile* PersistentManager::GetSerializedFileIfObjectAvailable(std::int32_t fileIndex,
                                                                      LocalIdentifierInFileType localID)
{
    if (fileIndex < 0 || std::size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    SerializedFile* file = GetStreamNameSpace(fileIndex).stream;
    if (file == nullptr || !file->HasObject(localID) || IsLocalIDDestroyed(fileIndex, localID))
        return nullptr;
    return file;
}

int PersistentManager::GetClassIDFromInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return -1;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(identifier.serializedFileIndex,
                                                              identifier.localIdentifierInFile);
    return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::GetClassIDFromPathAndLocalID(const char* pathName, LocalIdentifierInFileType localID)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    SerializedFile* file = GetSerializedFileIfObjectAvailable(fileIndex, localID);
    return file != nullptr ? file->GetClassID(localID) : -1;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    const int classID = GetClassIDFromInstanceID(instanceID);
    const RTTI* rtti = classID >= 0 ? FindRTTIByClassID(classID) : nullptr;
    return rtti != nullptr && !rtti->isAbstract && rtti->factory != nullptr;
}

void PersistentManager::GetLoadableFileIDs(const char* pathName, dynamic_array<LocalIdentifierInFileType>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    SerializedFile* file = GetStreamNameSpace(fileIndex).stream;
    if (file == nullptr)
        return;
    dynamic_array<LocalIdentifierInFileType> all(kMemTempAlloc);
    file->GetAllFileIDs(all);
    for (LocalIdentifierInFileType id : all)
    {
        if (!IsLocalIDDestroyed(fileIndex, id))
            out.push_back(id);
    }
}

void PersistentManager::GetLoadableFileIDsAndClassIDs(const char* pathName,
                                                      dynamic_array<LocalIdentifierInFileType>& localIDs,
                                                      dynamic_array<int>& classIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::size_t first = localIDs.size();
    GetLoadableFileIDs(pathName, localIDs);
    if (localIDs.size() == first)
        return;
    const SerializedFile* file = GetStreamNameSpace(RegisterPathName(pathName, true)).stream;
    for (std::size_t i = first; i < localIDs.size(); ++i)
        classIDs.push_back(file->GetClassID(localIDs[i]));
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    Object* live = FindObjectInIDMap(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
    {
        if (mode == UnpersistMode::MarkDestroyed)
            MarkLocalIDDestroyed(identifier.serializedFileIndex, identifier.localIdentifierInFile);
        m_Remapper.Remove(instanceID);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}

bool PersistentManager::ForgetFileMappings(const char* pathName)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, false);
    if (fileIndex < 0)
        return false;
    m_Remapper.RemoveFile(fileIndex);
    return true;
}

void PersistentManager::CollectLoadedObjectsOfFile(const char* pathName, dynamic_array<Object*>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, false);
    if (fileIndex < 0)
        return;
    dynamic_array<int> ids(kMemTempAlloc);
    m_Remapper.GetInstanceIDsOfFile(fileIndex, ids);
    for (int instanceID : ids)
    {
        if (Object* object = FindObjectInIDMap(instanceID))
            out.push_back(object);
    }
}

int PersistentManager::FileRefToInstanceID(const FileReference& reference)
{
    Mutex::AutoLock lock(m_Mutex);
    return FileRefToInstanceIDInFile(m_ActiveNameSpace, reference);
}

int PersistentManager::FileRefToInstanceIDInFile(std::int32_t fileIndex, const FileReference& reference)
{
    Mutex::AutoLock lock(m_Mutex);
    if (reference.localID == 0 || fileIndex < 0 || std::size_t(fileIndex) >= m_LocalToGlobalNameSpace.size())
        return 0;
    std::int32_t global = fileIndex;
    if (reference.fileIndex != 0)
    {
        const FileIndexMap& localToGlobal = *m_LocalToGlobalNameSpace[std::size_t(fileIndex)];
        auto it = localToGlobal.find(reference.fileIndex);
        if (it == localToGlobal.end())
            return 0;
        global = it->second;
    }
    return m_Remapper.GetOrCreateInstanceID(global, reference.localID);
}

FileReference PersistentManager::InstanceIDToFileRef(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // This system writes no serialized files, so without an active write
    // file a mapped id has no file-relative form either.
    if (instanceID == 0 || m_ActiveWriteNameSpace == -1 || !m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return FileReference{};
    FileIndexMap& globalToLocal = *m_GlobalToLocalNameSpace[std::size_t(m_ActiveWriteNameSpace)];
    auto it = globalToLocal.find(identifier.serializedFileIndex);
    std::int32_t local;
    if (it != globalToLocal.end())
    {
        local = it->second;
    }
    else
    {
        SerializedFile* file = m_Streams[std::size_t(m_ActiveWriteNameSpace)].stream;
        if (file == nullptr)
            return FileReference{};
        file->AddExternalRef(GetFileIdentifier(identifier.serializedFileIndex));
        local = std::int32_t(file->GetExternals().size());
        globalToLocal[identifier.serializedFileIndex] = local;
        (*m_LocalToGlobalNameSpace[std::size_t(m_ActiveWriteNameSpace)])[local] = identifier.serializedFileIndex;
    }
    return FileReference{local, identifier.localIdentifierInFile};
}

// Global instance ------------------------------------------------------------------

void CreatePersistentManager()
{
    if (s_PersistentManager != nullptr)
        return;
    void* memory = LabelledAlloc(sizeof(PathNamePersistentManager), alignof(PathNamePersistentManager), kMemManager, 0,
                                 __FILE__, __LINE__);
    s_PersistentManager = new (memory) PathNamePersistentManager();
    SetPersistentObjectSource(s_PersistentManager);
    SetFileReferenceResolver(s_PersistentManager);
}

void CleanupPersistentManager()
{
    if (s_PersistentManager != nullptr)
    {
        SetPersistentObjectSource(nullptr);
        SetFileReferenceResolver(nullptr);
        s_PersistentManager->~PersistentManager();
        LabelledFree(s_PersistentManager, kMemManager);
        s_PersistentManager = nullptr;
    }
    DestroyAsyncReadManager();
}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

// PathNamePersistentManager ------------------------------------------------------

std::int32_t PathNamePersistentManager::RegisterPathName(const char* pathName, bool create)
{
    Mutex::AutoLock lock(m_PathLock);
    const std::string lower = ToLowerASCII(pathName);
    auto it = m_LowerCasePathToIndex.find(lower);
    if (it != m_LowerCasePathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    const std::int32_t index = std::int32_t(m_PathNames.size());
    m_PathNames.emplace_back(pathName);
    m_LowerCasePathToIndex.emplace(lower, index);
    AddFileSlot();
    return index;
}

std::int32_t PathNamePersistentManager::RegisterFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return RegisterPathName(identifier.pathName.c_str(), create);
}

std::string PathNamePersistentManager::GetPathName(std::int32_t fileIndex)
{
    Mutex::AutoLock lock(m_PathLock);
    return fileIndex >= 0 && std::size_t(fileIndex) < m_PathNames.size() ? m_PathNames[std::size_t(fileIndex)]
                                                                          : std::string();
}

FileIdentifier PathNamePersistentManager::GetFileIdentifier(std::int32_t fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = GetPathName(fileIndex).c_str();
    return identifier;
}
