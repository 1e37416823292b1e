/*
 * Tears down what a scene or an asset bundle leaves behind, and finishes a scene load. Scene
 * unloading gathers instance ids first and destroys afterwards, since destroying one object can
 * take others with it. Load completion is a fixed series of steps on global managers, several of
 * which may be absent. Bundle unloading copies what it needs from the bundle and its archive, cuts
 * the ties in the persistent manager, and only then lets go of the archive and its data on disk.
 */
#include "Runtime/Player/SceneUnloading.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <string>
#include <vector>

namespace
{
// An object that is no game object, or a game object without a Transform, is not a root; the
// second pass of UnloadSceneObjects takes the latter.
bool IsRootGameObject(Object* object)
{
    GameObject* gameObject = ObjectCast<GameObject>(object);
    if (gameObject == nullptr)
        return false;
    const Transform* transform = gameObject->QueryComponent<Transform>();
    return transform != nullptr && transform->GetParent() == nullptr;
}
} // namespace

void UnloadSceneObjects()
{
    const double start = GetTimeSinceStartup();

    // Ids are kept instead of pointers: destroying a root also destroys its children, whose
    // pointers would then dangle, while a lookup by id just returns null.
    dynamic_array<int> gameObjects(kMemTempAlloc);
    {
        // The pointer list lives only in this block and is gone before the first object is
        // destroyed.
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClassID(GameObject::kClassID, objects, ObjectOrder::ByInstanceID);
        for (Object* object : objects)
        {
            if (!object->IsPersistent() && (object->GetHideFlags() & kSurviveSceneUnloadHideFlag) == 0)
                gameObjects.push_back(object->GetInstanceID());
        }
    }
    // Roots first, so each hierarchy goes down in one destruction; then
    // whatever was not under a destroyed root.
    for (int instanceID : gameObjects)
    {
        // With root A and its child B both listed, destroying A takes B along; B's own lookup then
        // gives null and is passed over, in this loop or the next.
        Object* object = FindObjectInIDMap(instanceID);
        if (object != nullptr && IsRootGameObject(object))
            DestroyObject(object, true);
    }
    // Catches, for example, an unmarked child below a root that carries the survive flag: it was
    // no root in the first pass, and its parent was not destroyed.
    for (int instanceID : gameObjects)
    {
        if (Object* object = FindObjectInIDMap(instanceID))
            DestroyObject(object, true);
    }

    // Comes after the destruction, so the scenes are dropped once their objects are gone, and the
    // callbacks that follow see both done.
    GetRuntimeSceneManager().UnloadAllScenes();
    GlobalCallbacks::Get().levelObjectsUnloaded.Invoke();

    // The difference is taken in double and only then narrowed, so a long running time costs no
    // precision. A difference of 0.25 prints as 250 ms.
    const float elapsedSeconds = float(GetTimeSinceStartup() - start);
    ConsolePrint("UnloadTime: %f ms\n", double(elapsedSeconds * 1000.0f));
}

void CompleteSceneLoad()
{
    GlobalCallbacks::Get().sceneLoadCompleted.Invoke();
    // The old scene's temporary render textures are not kept.
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->GarbageCollect(0);
    // The device forgets the state it cached for the old scene's objects.
    if (IsGfxDevice())
        GetGfxDevice()->InvalidateState();
    // A message that is logged only once may appear again in the new scene.
    ClearLogOnceMessages();
    if (GameManager* manager = GetGlobalManager(ManagerContext::kPhysicsManager))
        manager->FinishLoad(AwakeFromLoadMode::Default);
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(kAfterLoadingCompleted);
    // The new scene's objects take the current quality level's settings.
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->ApplySettings(-1, false);
}

// The bundle must still hold its archive reader for the files to be unloaded; the reader's node
// list tells which files those are.
void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllObjects)
{
    // Happens before the reader is checked, so a bundle whose files are already gone still leaves
    // the manager.
    GetAssetBundleManager().RemoveAssetBundle(&bundle);
    ArchiveStorageReader* reader = bundle.GetArchiveStorage();
    if (reader == nullptr)
    {
        ReportLogEntry("Resource file has already been unloaded.", 0, "", 0, kLogModeError, bundle.GetInstanceID());
        return;
    }
    // Both values are read now because SetDataPath clears them below, before the data is released
    // or deleted.
    const std::string dataPath = bundle.GetDataPath();
    const bool cached = bundle.IsDataPathCached();

    PersistentManager& persistentManager = GetPersistentManager();
    const ArchiveNodes& nodes = reader->GetNodes();
    // The mount path is derived from the first node and used for all of them; an archive without
    // nodes falls back to the root and yields no files.
    const std::string mountPath = nodes.empty() ? std::string(kAssetBundleRoot) : GetArchiveMountPath(nodes[0].path);
    // Full paths are copied out because the nodes belong to the reader, which is released at the
    // end. Nodes without the serialized-file flag are left out.
    std::vector<std::string> files;
    for (const ArchiveNodeEntry& node : nodes)
    {
        if ((node.flags & kNodeSerializedFile) != 0)
            files.push_back(PathJoin(mountPath, node.path));
    }
    const int bundleID = bundle.GetInstanceID();
    for (const std::string& file : files)
    {
        if (unloadAllObjects)
        {
            dynamic_array<Object*> loaded(kMemTempAlloc);
            persistentManager.CollectLoadedObjectsOfFile(file.c_str(), loaded);
            // The object mutex is held while this file's objects are deleted and is released
            // before the file's mappings are forgotten.
            Mutex::AutoLock lock(GetObjectMutex());
            for (Object* object : loaded)
            {
                // The bundle object goes with its own unload, after this.
                if (object->GetInstanceID() != bundleID)
                    DeleteRegisteredObject(object);
            }
        }
        persistentManager.ForgetFileMappings(file.c_str());
    }
    // The bundle object no longer stands for an object of its file.
    bundle.SetIsPersistent(false);
    // A second loop, so that the mappings of every file are gone before the first stream is
    // closed.
    for (const std::string& file : files)
        persistentManager.UnloadStream(file.c_str(), true);

    // The file system lets go of the reader before the bundle gives up its own hold on it; the
    // other order could leave the file system with a released reader.
    GetAssetBundleFileSystem().RemoveArchive(reader);
    bundle.TakeArchiveStorage()->Release(kMemFile);
    bundle.SetDataPath(std::string(), false);
    // Without a data path there is no cache entry to give back and no file to delete.
    if (dataPath.empty())
        return;
    if (cached)
        GetCachingManager().ReleaseEntryInUse(dataPath);
    else
        DeleteFileOrDirectory(dataPath.c_str());
}
