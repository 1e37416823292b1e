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

#include <string>

namespace
{
// Ids of the live scene objects of the class that the unload takes down.
void CollectUnprotectedSceneObjects(int classID, dynamic_array<int>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(classID, objects, ObjectOrder::ByInstanceID);
    for (Object* object : objects)
    {
        if (!object->IsPersistent() && (object->GetHideFlags() & kSurviveSceneUnloadHideFlag) == 0)
            out.push_back(object->GetInstanceID());
    }
}
} // namespace

void UnloadPreviousScene()
{
    const double start = GetTimeSinceStartup();

    // Game objects first, so their components go with them and no component
    // is refused for a dependency; then whatever component had no game object.
    // Assets a scene file brought stay for the unused-asset collection that
    // follows a single load: the new scene's own assets are live already.
    dynamic_array<int> gameObjects(kMemTempAlloc);
    CollectUnprotectedSceneObjects(GameObject::kClassID, gameObjects);
    for (int instanceID : gameObjects)
    {
        // An earlier destruction may have taken it down with its parent.
        if (Object* object = FindObjectInIDMap(instanceID))
            DestroyObject(object, true);
    }
    dynamic_array<int> components(kMemTempAlloc);
    CollectUnprotectedSceneObjects(Orvan::Component::kClassID, components);
    for (int instanceID : components)
    {
        if (Object* object = FindObjectInIDMap(instanceID))
            DestroyObject(object, true);
    }

    GetRuntimeSceneManager().UnloadAllScenes();
    GlobalCallbacks::Get().levelObjectsUnloaded.Invoke();

    const double elapsedMs = (GetTimeSinceStartup() - start) * 1000.0;
    const std::string message = Format("UnloadTime: %f ms\n", elapsedMs);
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeLog, 0);
}

void FinishLevelLoad()
{
    GlobalCallbacks::Get().sceneLoadCompleted.Invoke();
    // The device forgets the state it cached for the old scene's objects.
    if (IsGfxDevice())
        GetGfxDevice()->InvalidateState();
    if (GameManager* manager = GetGlobalManager(ManagerContext::kPhysicsManager))
        manager->FinishLoad(AwakeFromLoadMode::Default);
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(kAfterLoadingCompleted);
    // The new scene's objects take the current quality level's settings.
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->ApplySettings(-1, false);
}
