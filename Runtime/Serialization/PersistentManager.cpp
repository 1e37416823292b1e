#include "Runtime/Serialization/PersistentManager.h"

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>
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

int Remapper::GetOrCreateInstanceID(std::int32_t fileIndex, LocalIdentifierInFileType localID)
{
    if (fileIndex == m_PreallocatedFile && m_PreallocatedFile != -1)
    {
        if (const int id = GetInstanceID(fileIndex, localID); id != 0)
            return id;
    }
    // One search serves both the lookup and the insertion; the new id is the
    // highest, so it goes at the end of the reverse map.
    const std::pair<std::int32_t, LocalIdentifierInFileType> key(fileIndex, localID);
    auto it = m_ToInstanceID.lower_bound(key);
    if (it != m_ToInstanceID.end() && it->first == key)
        return it->second;
    m_HighestID += 2;
    m_ToInstanceID.emplace_hint(it, key, m_HighestID);
    m_ToIdentifier.emplace_hint(m_ToIdentifier.end(), m_HighestID, key);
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
    auto it = m_ToInstanceID.find({fileIndex, localID});
    return it != m_ToInstanceID.end() ? it->second : 0;
}

bool Remapper::InstanceIDToIdentifier(int instanceID, SerializedObjectIdentifier& out) const
{
    if (m_PreallocatedFile != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast &&
        (instanceID - m_PreallocatedFirst) % 2 == 0)
    {
        out = {m_PreallocatedFile, (instanceID - m_PreallocatedFirst) / 2};
        return true;
    }
    auto it = m_ToIdentifier.find(instanceID);
    if (it == m_ToIdentifier.end())
    {
        out = {-1, 0};
        return false;
    }
    out = {it->second.first, it->second.second};
    return true;
}

void Remapper::Remove(int instanceID)
{
    auto it = m_ToIdentifier.find(instanceID);
    if (it == m_ToIdentifier.end())
        return;
    m_ToInstanceID.erase(it->second);
    m_ToIdentifier.erase(it);
}

void Remapper::RemoveFile(std::int32_t fileIndex)
{
    auto it = m_ToInstanceID.lower_bound({fileIndex, INT64_MIN});
    while (it != m_ToInstanceID.end() && it->first.first == fileIndex)
    {
        m_ToIdentifier.erase(it->second);
        it = m_ToInstanceID.erase(it);
    }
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
    m_Remapper.ForEachOfFile(fileIndex, [&](int instanceID) {
        if (Object* object = FindObjectInIDMap(instanceID))
            out.push_back(object);
    });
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
