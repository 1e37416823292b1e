// The loading half of the persistent manager: producing objects of files,
// reading their data, and integrating them from the activation queue.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>
#include <cstdint>

namespace
{
void LogError(const std::string& message, int instanceID = 0)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}
} // namespace

// Creates the object without reading its data and does not queue it;
// FindOrProduceInActivationQueue does that. Missing produce data gives null silently, while a
// class that cannot be produced is logged as well.
Object* PersistentManager::ProduceObject(SerializedFile& file, LocalIdentifierInFileType localID, int instanceID)
{
    SerializedProduceData data;
    if (!file.GetProduceData(localID, data))
        return nullptr;
    Object* object = Produce(data.classID, instanceID, data.label, ObjectCreationMode::LoadingThread);
    if (object == nullptr)
    {
        LogError(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
                        "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                        data.classID));
        return nullptr;
    }
    // A local id of 0 means that the object has no script. The script is set up here, before
    // ReadAndFinish reads any of the object's data.
    if (data.script.localIdentifierInFile != 0 && object->IsDerivedFrom(kMonoBehaviourClassID))
        SetupLoadedScriptBehaviour(file, *object, data.script);
    return object;
}

// The component is given the script id in every case, but the class only when the script object
// already exists and is valid. Otherwise SetupScript gets nulls.
void PersistentManager::SetupLoadedScriptBehaviour(SerializedFile& file, Object& behaviour,
                                                   const LocalSerializedObjectIdentifier& script)
{
    // The reference is relative to the file being produced from, which
    // need not be the active one yet.
    std::int32_t fileIndex = -1;
    // A linear search by address turns the file into its index; the index stays -1 if the file is
    // not among the streams.
    for (std::size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].stream == &file)
        {
            fileIndex = std::int32_t(i);
            break;
        }
    }
    const int scriptID =
        FileRefToInstanceIDInFile(fileIndex, FileReference{script.localSerializedFileIndex, script.localIdentifierInFile});
    // A script loaded by the same batch may still wait in the queue and not yet be in the id map,
    // so the queue is asked first.
    Object* scriptObject = scriptID != 0 ? FindObjectInActivationQueue(scriptID) : nullptr;
    if (scriptObject == nullptr && scriptID != 0)
    {
        Mutex::AutoLock objects(GetObjectMutex());
        scriptObject = FindObjectInIDMap(scriptID);
    }

    IScriptBehaviourSupport& support = GetScriptBehaviourSupport();
    auto& component = static_cast<Orvan::Component&>(behaviour);
    support.SetBehaviourScript(component, scriptID);
    if (scriptObject != nullptr && support.IsScriptValid(*scriptObject))
        support.SetupScript(component, support.GetScriptClass(*scriptObject), scriptObject);
    else
        support.SetupScript(component, nullptr, nullptr);
}

// Callers hold m_Mutex. The integration mutex is released while the object is produced, so it is
// m_Mutex that stops two of these loads from producing the same id twice.
Object* PersistentManager::FindOrProduceInActivationQueue(SerializedFile& file, LocalIdentifierInFileType localID,
                                                          int instanceID, bool readRequested)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        if (ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID))
        {
            // The flag is only ever raised here: a caller that merely preallocates does not cancel
            // a read that was already requested.
            if (readRequested)
                entry->readRequested = true;
            return entry->object;
        }
    }
    Object* object = ProduceObject(file, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    // The entry is added only after production has succeeded, so a failed id leaves nothing in the
    // queue. The reference is used up under the lock, because a later insertion may move the
    // entries to a bigger table.
    Mutex::AutoLock integration(m_IntegrationMutex);
    ActivationEntry& entry = m_ThreadedObjectActivationQueue.Insert(instanceID);
    entry.object = object;
    entry.readRequested = readRequested;
    return object;
}

// FinishLoadThreaded runs before readComplete is set, both under the integration mutex, so whoever
// sees the flag under that mutex gets an object whose threaded part is finished. If the entry is
// gone, only the object is finished.
void PersistentManager::FinishReadObject(int instanceID, Object& object, const TypeTree* typeTree, bool safeRead)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    object.FinishLoadThreaded();
    if (ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID))
    {
        entry->typeTree = typeTree;
        entry->safeRead = safeRead;
        entry->readComplete = true;
    }
}

// Reads the data of an object that has been produced already. m_ActiveNameSpace names the file
// being read for as long as the read lasts, and LoadObjectOnDemand refuses to work while it is
// set.
void PersistentManager::ReadAndFinish(SerializedFile& file, std::int32_t fileIndex, LocalIdentifierInFileType localID,
                                      Object& object, bool persistent, LoadProgress* progress)
{
    const std::int32_t previous = m_ActiveNameSpace;
    m_ActiveNameSpace = fileIndex;
    const TypeTree* typeTree = nullptr;
    bool safeRead = false;
    file.ReadObject(localID, 1, persistent, &typeTree, &safeRead, object);
    // The previous value is restored rather than -1, so that a read nested in another one leaves
    // the outer file active.
    m_ActiveNameSpace = previous;
    FinishReadObject(object.GetInstanceID(), object, typeTree, safeRead);
    if (progress != nullptr)
        progress->Loaded(object);
}

// Reads one object into the queue without integrating it. The returned object may not be fully
// read: an entry whose read was already requested is handed back as it is, so if A leads to B and
// B back to A, the second request for A ends here instead of recursing.
Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID);
        if (entry != nullptr && entry->readRequested)
            return entry->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file =
        GetSerializedFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    // Passing true marks the entry before the read starts, which is what the check at the top
    // relies on.
    Object* object = FindOrProduceInActivationQueue(*file, identifier.localIdentifierInFile, instanceID, true);
    if (object == nullptr)
        return nullptr;
    ReadAndFinish(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true, nullptr);
    return object;
}

// There are two ways through: an object that is fully read is integrated alone, and anything else
// is read under m_Mutex, after which the whole queue is integrated.
Object* PersistentManager::LoadObjectOnDemand(int instanceID)
{
    // Locked by hand because IntegrateObject takes over the held mutex and releases it itself. The
    // other path must unlock before m_Mutex is taken.
    m_IntegrationMutex.Lock();
    ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID);
    if (entry != nullptr && entry->readComplete)
        return IntegrateObject(instanceID);
    m_IntegrationMutex.Unlock();

    Mutex::AutoLock lock(m_Mutex);
    // The thread that is reading can enter m_Mutex again, so the lock does not stop a load from
    // inside a read; this test does. -1 means that no file is being read.
    if (m_ActiveNameSpace != -1)
    {
        LogError("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
                 "of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObjectThreaded(instanceID);
    // The read may have queued other objects too, so the whole queue is integrated and not just
    // this id.
    if (object != nullptr)
        IntegrateAllThreadedObjects();
    return object;
}

// Gives out an object by id, possibly before its data is read: a live object first, then a queued
// one, and otherwise a newly produced one. The new entry has readRequested false, which leaves its
// read to ReadRemainingPreallocatedObjects.
Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    {
        // The main thread registers integrated objects meanwhile.
        Mutex::AutoLock objects(GetObjectMutex());
        if (Object* live = FindObjectInIDMap(instanceID))
            return live;
    }
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        if (ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID))
            return entry->object;
    }
    // The integration mutex is released before m_Mutex is taken (lock order).
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file =
        GetSerializedFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    // The queue is searched once more inside this call, which covers an entry added between the
    // check above and the taking of m_Mutex.
    return FindOrProduceInActivationQueue(*file, identifier.localIdentifierInFile, instanceID, false);
}

// Takes m_Mutex for the whole lookup, ahead of the object and integration mutexes. The object may
// come back with its data unread, as nothing here reads or integrates it.
Object* PersistentManager::FindOrLoadObjectLocked(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    return PreallocateObjectThreaded(instanceID);
}

// Repeats until a pass finds nothing, since reading one object can preallocate more. If A's read
// adds B, the first pass reads A, the second reads B and the third finds the list empty.
void PersistentManager::ReadRemainingPreallocatedObjects()
{
    dynamic_array<int> pending(kMemTempAlloc);
    for (;;)
    {
        pending.clear();
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            // The ids are collected first and read afterwards, because a read can insert entries
            // and rehash the table that ForEach is walking.
            m_ThreadedObjectActivationQueue.ForEach([&](ActivationEntry& entry) {
                if (!entry.readRequested)
                    pending.push_back(entry.instanceID);
            });
        }
        if (pending.empty())
            return;
        for (int instanceID : pending)
        {
            // An entry whose object cannot be read any more is not retried.
            if (ReadObjectThreaded(instanceID) == nullptr)
            {
                Mutex::AutoLock integration(m_IntegrationMutex);
                if (ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID))
                {
                    // Without readRequested the outer loop would collect this id again and never
                    // end. With readComplete set, IntegrateObject accepts the entry.
                    entry->readRequested = true;
                    entry->readComplete = true;
                }
            }
        }
    }
}

// Reads the listed objects into the queue and leaves integration to the caller. A negative count
// is treated as an empty list, and an id of 0 marks an element to skip.
void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    dynamic_array<int> ids(kMemTempAlloc);
    ids.assign(instanceIDs, instanceIDs + std::max(count, 0));
    {
        // The queue is checked before the live objects. An object integrated between the two
        // checks has left the queue but is registered by then, so the second check still finds it.
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int& id : ids)
        {
            // An entry that was only preallocated is skipped here as well; the call at the end of
            // this method reads it.
            if (m_ThreadedObjectActivationQueue.Find(id) != nullptr)
                id = 0;
        }
    }
    {
        Mutex::AutoLock objects(GetObjectMutex());
        DropLoadedInstanceIDs(ids.data(), ids.size());
    }
    // Skipped ids count towards the total, and the loop steps before it tests them, so progress
    // still adds up: five ids of which two are skipped add 5 and make five steps.
    progress.total += int(ids.size());
    for (int id : ids)
    {
        progress.Step();
        if (id == 0)
            continue;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
            continue;
        SerializedFile* file =
            GetSerializedFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
        if (file == nullptr)
            continue;
        Object* object = FindOrProduceInActivationQueue(*file, identifier.localIdentifierInFile, id, true);
        if (object == nullptr)
            continue;
        ReadAndFinish(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true,
                      &progress);
    }
    // Picks up objects that the reads above only preallocated.
    ReadRemainingPreallocatedObjects();
}

// Returns true on failure. A null localIDs or a count of -1 loads every loadable object of the
// file. instanceIDsOut, if given, needs room for one id per local id and gets them in the same
// order. The objects stay in the queue until someone integrates them.
bool PersistentManager::LoadFileCompletelyThreaded(const char* pathName, const LocalIdentifierInFileType* localIDs,
                                                   int* instanceIDsOut, int count, bool sceneMode,
                                                   LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::int32_t fileIndex = RegisterPathName(pathName, true);
    SerializedFile* file = GetStreamNameSpace(fileIndex).stream;
    if (file == nullptr)
        return true;

    dynamic_array<LocalIdentifierInFileType> fileIDs(kMemTempAlloc);
    if (localIDs == nullptr || count == -1)
    {
        GetLoadableFileIDs(pathName, fileIDs);
        progress.total += int(fileIDs.size());
    }
    else
    {
        fileIDs.assign(localIDs, localIDs + std::max(count, 0));
    }

    dynamic_array<int> ids(kMemTempAlloc);
    ids.resize_initialized(fileIDs.size(), 0);
    if (sceneMode)
    {
        // The limit tested below is computed in 64 bits, so it cannot overflow. With 1000 as the
        // remapper's highest id, local ids up to (2147483647 - 1000 - 2) / 2 = 1073741322 are
        // accepted.
        LocalIdentifierInFileType highest = 0;
        for (LocalIdentifierInFileType id : fileIDs)
            highest = std::max(highest, id);
        // Local ids come from the file: a range that would run past the
        // largest instance id cannot be preallocated.
        if (highest > (std::int64_t(INT32_MAX) - m_Remapper.GetHighestID() - 2) / 2)
            return true;
        // Scene ids are taken from a range set aside for this load, so this branch does not look
        // for objects that are already queued or loaded, as the other one does.
        m_Remapper.PreallocateRange(fileIndex, highest);
        for (std::size_t i = 0; i < fileIDs.size(); ++i)
            ids[i] = m_Remapper.GetInstanceID(fileIndex, fileIDs[i]);
    }
    else
    {
        m_Remapper.Reserve(fileIndex, fileIDs.size());
        for (std::size_t i = 0; i < fileIDs.size(); ++i)
            ids[i] = m_Remapper.GetOrCreateInstanceID(fileIndex, fileIDs[i]);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (int& id : ids)
            {
                // Zeroed ids are skipped by the read loop and are also what the caller finds in
                // instanceIDsOut.
                if (m_ThreadedObjectActivationQueue.Find(id) != nullptr)
                    id = 0;
            }
        }
        Mutex::AutoLock objects(GetObjectMutex());
        DropLoadedInstanceIDs(ids.data(), ids.size());
    }

    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        // Makes room once for the largest possible number of entries, skipped ids included, so
        // that the loop does not rehash again and again.
        m_ThreadedObjectActivationQueue.Reserve(fileIDs.size());
    }
    for (std::size_t i = 0; i < fileIDs.size(); ++i)
    {
        if (instanceIDsOut != nullptr)
            instanceIDsOut[i] = ids[i];
        if (ids[i] == 0)
            continue;
        progress.Step();
        Object* object = FindOrProduceInActivationQueue(*file, fileIDs[i], ids[i], true);
        if (object == nullptr)
            continue;
        // Objects of a scene are read as not persistent, those of other files as persistent.
        ReadAndFinish(*file, fileIndex, fileIDs[i], *object, !sceneMode, &progress);
    }

    // The range is cleared only after the remaining reads, because ReadObjectThreaded still looks
    // up identifiers in the remapper.
    ReadRemainingPreallocatedObjects();
    if (sceneMode)
        m_Remapper.ClearPreallocatedRange();
    return false;
}

// Loads and integrates in one call. Integration also runs after a failure, so objects queued by
// earlier loads become live either way.
bool PersistentManager::LoadFileCompletely(const char* pathName)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    const bool failed = LoadFileCompletelyThreaded(pathName, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return failed;
}

// Reads the stored data over the live object in place. The object never enters the queue, so both
// finishing steps are called here directly.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    const int instanceID = object.GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
    {
        LogError("Trying to reload asset from disk that is not stored on disk", instanceID);
        return false;
    }
    SerializedFile* file =
        GetSerializedFileIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
    {
        LogError("Trying to reload asset but can't find object on disk", instanceID);
        return false;
    }
    const std::int32_t previous = m_ActiveNameSpace;
    m_ActiveNameSpace = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, 0, true, nullptr, nullptr, object);
    m_ActiveNameSpace = previous;
    object.FinishLoadThreaded();
    object.FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // The read may have preallocated objects that the new data refers to; they are read and
    // integrated now.
    IntegrateAllThreadedObjects();
    return true;
}

// Activation queue -----------------------------------------------------------------

Object* PersistentManager::IntegrateObject(int instanceID)
{
    // Called with the integration mutex held, and releases it on both ways out. An entry that is
    // not fully read stays in the queue and gives null.
    ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID);
    if (entry == nullptr || !entry->readComplete)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    // The object pointer is copied out first, since the entry is no longer valid after the erase.
    // Erasing and registering happen under one hold of the integration mutex, so its holders do
    // not see the object missing from both places.
    m_ThreadedObjectActivationQueue.Erase(instanceID);
    {
        Mutex::AutoLock objects(GetObjectMutex());
        RegisterLoadedObject(object);
    }
    // FinishLoad runs after the unlock because it may itself load objects.
    m_IntegrationMutex.Unlock();
    object->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    return object;
}

// Runs until the queue is empty, as waking objects may queue new ones. The callers in this file
// already hold m_Mutex; that matters because the reads below lock m_Mutex while the integration
// mutex is held.
void PersistentManager::IntegrateAllThreadedObjects()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    while (!m_ThreadedObjectActivationQueue.empty())
    {
        ReadRemainingPreallocatedObjects();
        // The queue takes the room of the last one; a nested integration
        // (a FinishLoad that loads) finds none and makes its own.
        AwakeFromLoadQueue queue(kMemSerialization);
        if (m_SpareAwakeQueue != nullptr)
            queue.Swap(*m_SpareAwakeQueue);
        m_ThreadedObjectActivationQueue.ForEach([&](ActivationEntry& entry) {
            if (entry.object != nullptr)
                queue.Add(*entry.object);
        });
        // Cleared before anything wakes, so whatever a FinishLoad queues lands in an empty table
        // and is handled by the next turn of the loop.
        m_ThreadedObjectActivationQueue.Clear();
        // The whole batch is registered before the first object wakes, so that objects of one
        // batch can find each other by id.
        queue.RegisterObjectInstanceIDs();
        queue.PersistentManagerAwakeFromLoad();
        queue.RemoveAllItems();
        if (m_SpareAwakeQueue == nullptr)
            m_SpareAwakeQueue = new AwakeFromLoadQueue(kMemSerialization);
        queue.Swap(*m_SpareAwakeQueue);
    }
}

// Appends the queued ids in the bucket order of an awake queue that serves only for sorting. The
// activation queue itself is left unchanged.
void PersistentManager::PostIntegrationIDs(dynamic_array<int>& integrationQueue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    m_ThreadedObjectActivationQueue.ForEach([&](ActivationEntry& entry) {
        if (entry.object != nullptr)
            queue.Add(*entry.object);
    });
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
    {
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucketItems(bucket))
            integrationQueue.push_back(item.instanceID);
    }
}

// Moves the listed objects from the activation queue to the given one. Ids that are not queued are
// skipped, and entries without an object are just removed. readComplete is not looked at.
void PersistentManager::CopyObjectsToAwakeQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (int i = 0; i < count; ++i)
    {
        ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceIDs[i]);
        if (entry == nullptr)
            continue;
        if (entry->object != nullptr)
            queue.Add(*entry->object);
        m_ThreadedObjectActivationQueue.Erase(instanceIDs[i]);
    }
}

// Also returns objects whose data is not read yet; FindLoadedObjectInActivationQueue returns only
// those with a completed read.
Object* PersistentManager::FindObjectInActivationQueue(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::FindLoadedObjectInActivationQueue(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ActivationEntry* entry = m_ThreadedObjectActivationQueue.Find(instanceID);
    return entry != nullptr && entry->readComplete ? entry->object : nullptr;
}

// Counts unread and failed entries too, not only objects ready to integrate.
std::size_t PersistentManager::GetActivationQueueSize()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ThreadedObjectActivationQueue.size();
}
