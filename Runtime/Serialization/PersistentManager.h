#pragma once
// PersistentManager: the engine-wide authority over serialized files and the
// objects that come from them. It gives every file a file index and every
// (file index, local id) pair a positive even instance id (2, 4, 6, ... in
// mapping order) and maps it back, opens files on first use, produces
// objects of a file and reads their data on demand, in batches or by whole
// file, and keeps read objects in the activation queue until they are
// integrated (entered into the id map and given FinishLoad in awake order).
//
// PathNamePersistentManager identifies files by path name (ASCII case
// insensitive) and is the only implementation; CreatePersistentManager
// installs it as the global instance, the object model's persistent object
// source and the transfers' file reference resolver.
//
// Threads: any (the loading thread and the main thread). Lock order:
// m_Mutex, then m_IntegrationMutex, then the object mutex of the id map;
// nothing takes m_Mutex while holding only m_IntegrationMutex.
// m_LoadedStreamNamesMutex guards only the set of loaded stream names.
//
// Bad input: files that do not exist or fail to open yield null objects and
// a load result (GetStreamLoadError); nothing asserts on file contents.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/PersistentManagerActivationQueue.h"
#include "Runtime/Serialization/SerializedFile.h"

#include <string>

class AwakeFromLoadQueue;

constexpr std::uint32_t kPersistentCacheBlockSize = 7168;

struct SerializedObjectIdentifier
{
    std::int32_t serializedFileIndex = -1;
    LocalIdentifierInFileType localIdentifierInFile = 0;
};

// Progress of a load: maximum × done / total into the operation's value.
struct LoadProgress
{
    using ObjectCallback = void (*)(Object& object, void* userData);
    float* progress = nullptr;
    float maximum = 0.9f;
    int total = 0;
    int done = 0;
    dynamic_array<std::pair<ObjectCallback, void*>> callbacks{kMemSerialization};

    void Step();
    void Loaded(Object& object) const
    {
        for (const auto& [callback, userData] : callbacks)
            callback(object, userData);
    }
};

struct StreamNameSpace
{
    SerializedFile* stream = nullptr;
    dynamic_array<LocalIdentifierInFileType>* destroyedObjects = nullptr; // created on first use
    std::int32_t loadResult = kSerializedFileInvalid;
    // Whether opening was attempted (a missing file is not an attempt).
    bool tried = false;
};

// (file index, local id) <-> instance id, plus the preallocated range of a
// scene load. A file's pairs sit in an array over its dense run of local ids
// (a whole-file load maps every object of the file in order) with a hash
// table for the ids outside it; instance ids lead back through a paged
// table. A file's ids are listed in local-id order on request.
class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The id of a pair, assigning m_HighestID + 2 when new.
    int GetOrCreateInstanceID(std::int32_t fileIndex, LocalIdentifierInFileType localID);
    // 0 when unmapped (and not in the preallocated range).
    int GetInstanceID(std::int32_t fileIndex, LocalIdentifierInFileType localID) const;
    bool InstanceIDToIdentifier(int instanceID, SerializedObjectIdentifier& out) const;
    void Remove(int instanceID);
    void RemoveFile(std::int32_t fileIndex);
    // Room for count more pairs of the file's dense run without growing it.
    void Reserve(std::int32_t fileIndex, std::size_t count);
    // The mapped ids of a file, in ascending local-id order.
    void GetInstanceIDsOfFile(std::int32_t fileIndex, dynamic_array<int>& out) const;

    void PreallocateRange(std::int32_t fileIndex, LocalIdentifierInFileType highestLocalID);
    void ClearPreallocatedRange();
    int GetHighestID() const { return m_HighestID; }
    void SetHighestID(int id) { m_HighestID = id; }

private:
    struct Maps;
    Maps* m_Maps;
    int m_HighestID = 0;
    int m_PreallocatedFirst = 0;
    int m_PreallocatedLast = 0;
    std::int32_t m_PreallocatedFile = -1;
};

class PersistentManager : public IPersistentObjectSource, public IFileReferenceResolver
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual std::int32_t RegisterFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    // -1 when absent and not created.
    virtual std::int32_t RegisterPathName(const char* pathName, bool create) = 0;
    virtual std::string GetPathName(std::int32_t fileIndex) = 0;
    virtual FileIdentifier GetFileIdentifier(std::int32_t fileIndex) = 0;

    // Paths and files --------------------------------------------------------
    // An empty real path removes the redirect.
    void SetPathRedirect(const char* pathName, const char* realPath);
    std::string GetRealPath(const char* pathName);
    // The slot, opening its file when it has none. Callers hold m_Mutex.
    StreamNameSpace& GetStreamNameSpace(std::int32_t fileIndex);
    [[nodiscard]] bool LoadStream(const char* pathName, const char* realPath, std::uint32_t loadFlags,
                                  std::uint64_t offset, std::int64_t size);
    void UnloadStream(const char* pathName, bool dropDestroyedIDs);
    void UnloadNonDirtyStreams();
    bool IsStreamLoaded(const char* pathName);
    bool IsStreamOpen(const char* pathName);
    SerializedFile* GetSerializedFile(const char* pathName);
    std::string GetStreamLoadError(const char* pathName);

    // Identity ---------------------------------------------------------------
    int InstanceIDFromPathAndLocalID(const char* pathName, LocalIdentifierInFileType localID);
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out);
    int GetClassIDFromInstanceID(int instanceID);
    int GetClassIDFromPathAndLocalID(const char* pathName, LocalIdentifierInFileType localID);
    bool IsObjectAvailable(int instanceID) override;
    void GetLoadableFileIDs(const char* pathName, dynamic_array<LocalIdentifierInFileType>& out);
    // The same ids, and beside each (same position) its stored class id.
    void GetLoadableFileIDsAndClassIDs(const char* pathName, dynamic_array<LocalIdentifierInFileType>& localIDs,
                                       dynamic_array<int>& classIDs);
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    bool ForgetFileMappings(const char* pathName);
    void CollectLoadedObjectsOfFile(const char* pathName, dynamic_array<Object*>& out);
    int FileRefToInstanceID(const FileReference& reference) override;
    FileReference InstanceIDToFileRef(int instanceID) override;
    int GetHighestInstanceID() const { return m_Remapper.GetHighestID(); }

    // Loading ----------------------------------------------------------------
    Object* LoadObjectOnDemand(int instanceID) override;
    Object* PreallocateObjectThreaded(int instanceID) override;
    Object* ReadObjectThreaded(int instanceID);
    // Under the loading lock: the object of the id, live or queued for
    // activation, or else produced from its file and read with the rest of
    // the running load; null when the id names nothing loadable. For the
    // loading thread, which must not read an object inside another's read.
    Object* FindOrLoadObjectLocked(int instanceID);
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress);
    // Returns true when the file cannot be opened. localIDs null or count
    // -1: every loadable object. instanceIDsOut, when given, receives the id
    // of each loaded local id (0 for those skipped).
    bool LoadFileCompletelyThreaded(const char* pathName, const LocalIdentifierInFileType* localIDs,
                                    int* instanceIDsOut, int count, bool sceneMode, LoadProgress& progress);
    bool LoadFileCompletely(const char* pathName);
    bool ReloadFromDisk(Object& object);

    // Activation queue ------------------------------------------------------
    // Called with m_IntegrationMutex held; releases it.
    Object* IntegrateObject(int instanceID);
    void IntegrateAllThreadedObjects();
    // The ids of the queued entries, bucket by bucket in awake order; the
    // entries stay queued.
    void PostIntegrationIDs(dynamic_array<int>& integrationQueue);
    void CopyObjectsToAwakeQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& queue);
    Object* FindObjectInActivationQueue(int instanceID);
    Object* FindLoadedObjectInActivationQueue(int instanceID) override;
    std::size_t GetActivationQueueSize();

    Mutex& GetMutex() { return m_Mutex; }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

protected:
    // Appends the slot and the two maps of a newly registered file index.
    void AddFileSlot();

private:
    using FileIndexMap = LabelledMap<std::int32_t, std::int32_t, kMemSerialization>;

    void BuildFileIndexMaps(std::int32_t fileIndex);
    void CloseStream(std::int32_t fileIndex);
    SerializedFile* GetSerializedFileIfObjectAvailable(std::int32_t fileIndex, LocalIdentifierInFileType localID);
    Object* ProduceObject(SerializedFile& file, LocalIdentifierInFileType localID, int instanceID);
    void SetupLoadedScriptBehaviour(SerializedFile& file, Object& behaviour, const LocalSerializedObjectIdentifier& script);
    // FileRefToInstanceID relative to the given file rather than the active one.
    int FileRefToInstanceIDInFile(std::int32_t fileIndex, const FileReference& reference);
    Object* FindOrProduceInActivationQueue(SerializedFile& file, LocalIdentifierInFileType localID, int instanceID,
                                           bool readRequested);
    void ReadAndFinish(SerializedFile& file, std::int32_t fileIndex, LocalIdentifierInFileType localID,
                       Object& object, bool persistent, LoadProgress* progress);
    void FinishReadObject(int instanceID, Object& object, const TypeTree* typeTree, bool safeRead);
    void ReadRemainingPreallocatedObjects();
    bool IsLocalIDDestroyed(std::int32_t fileIndex, LocalIdentifierInFileType localID);
    void MarkLocalIDDestroyed(std::int32_t fileIndex, LocalIdentifierInFileType localID);

    dynamic_array<StreamNameSpace> m_Streams{kMemSerialization};
    dynamic_array<FileIndexMap*> m_LocalToGlobalNameSpace{kMemSerialization};
    dynamic_array<FileIndexMap*> m_GlobalToLocalNameSpace{kMemSerialization};
    Remapper m_Remapper;
    // Sorted by an ASCII case-insensitive comparison of the path name.
    LabelledVector<std::pair<std::string, std::string>, kMemSerialization> m_RedirectedPaths;
    std::int32_t m_ActiveNameSpace = -1;
    std::int32_t m_ActiveWriteNameSpace = -1;
    LabelledSet<std::string, kMemSerialization> m_LoadedStreamNames;
    ActivationQueue m_ThreadedObjectActivationQueue;
    // The room of the last integration's awake queue, for the next one.
    AwakeFromLoadQueue* m_SpareAwakeQueue = nullptr;
    // Lock order: m_Mutex, then m_IntegrationMutex, then the object mutex;
    // never one of these two while the object mutex is held (a caller that
    // holds it and loads or unpersists inverts the order the loader keeps).
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedStreamNamesMutex;
};

class PathNamePersistentManager final : public PersistentManager
{
public:
    PathNamePersistentManager() = default;

    std::int32_t RegisterFileIdentifier(const FileIdentifier& identifier, bool create) override;
    std::int32_t RegisterPathName(const char* pathName, bool create) override;
    std::string GetPathName(std::int32_t fileIndex) override;
    FileIdentifier GetFileIdentifier(std::int32_t fileIndex) override;

private:
    Mutex m_PathLock;
    LabelledMap<std::string, std::int32_t, kMemSerialization> m_LowerCasePathToIndex;
    LabelledVector<std::string, kMemSerialization> m_PathNames;
};

// The global instance (memory label Manager). Creating registers the safe
// reader's conversions and installs the manager as persistent object source
// and file reference resolver; cleanup undoes that and then destroys the
// asynchronous read manager.
void CreatePersistentManager();
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

// Reads the essential global managers (player settings, input, build,
// graphics and quality settings, start-up methods) from the managers file;
// the failure text of the first missing or wrong one, empty on success.
std::string LoadEssentialGlobalManagers(const char* managersPath);
// Reads every global manager slot of the mask, then the preload data of the
// assets file and that whole file; a failure text, empty on success.
std::string LoadGlobalManagers(const char* managersPath, const char* assetsPath, int mask);
