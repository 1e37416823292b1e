#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/RenderLoops/Skybox.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/RotavexAnimation.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/WebRequest.h"

#include <limits>
#include <string>

namespace
{
constexpr const char kArchiveName[] = "data.orvan3d";
constexpr const char kManagersFile[] = "globalgamemanagers";
constexpr const char kManagerAssetsFile[] = "globalgamemanagers.assets";
constexpr const char kFirstLevelFile[] = "level0";
constexpr const char kFirstSharedAssetsFile[] = "sharedassets0.assets";
constexpr const char kDefaultResourcesPath[] = "library/orvan default resources";
constexpr const char kDefaultResourcesFile[] = "orvan default resources";
constexpr const char kBuiltinExtraFile[] = "Resources/orvan_builtin_extra";
// The object hide flag that keeps an object out of saved data.
constexpr int kDontSaveHideFlag = 4;

// Texture downloads decode on the request's job and finish on the main
// thread, through the texture code's own steps.
Texture2D* CreateDownloadedTexture(const std::uint8_t* bytes, std::size_t size, bool nonReadable)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return CreateTextureFromImageData(bytes, static_cast<std::uint32_t>(size), nonReadable);
}

void FinishDownloadedTexture(Texture2D* texture)
{
    FinishTextureFromImageData(*texture);
}

constexpr DownloadTextureInterface kDownloadTextures = {&CreateDownloadedTexture, &FinishDownloadedTexture};

bool s_EngineCoreInitialized = false;
bool s_EngineGraphicsInitialized = false;
bool s_MadeGlobalShaderPassContext = false;
int s_GfxDeviceType = -1;
std::string s_DataFolder;

void InstallBuiltinResourceRemaps(const char* dataFolder)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRedirect(kDefaultResourcesPath, PathJoin(dataFolder, kDefaultResourcesFile).c_str());
    manager.SetPathRedirect(ToLower(kBuiltinExtraFile).c_str(), kBuiltinExtraFile);
}

std::string DataPath(const char* name)
{
    return PathJoin(s_DataFolder, name);
}

bool IsRootWithoutParent(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Destroys the game objects the test selects; children go with their parent.
template <class Selects>
void DestroyGameObjectsWhere(Selects selects)
{
    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(GameObject::kClassID, ids, ObjectOrder::ByInstanceID);
    for (int id : ids)
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindObjectInIDMap(id));
        if (gameObject != nullptr && selects(*gameObject))
            DestroyObject(gameObject, true);
    }
}

// Deletes at once, without messages, every object the test selects. Each is
// looked up again when its turn comes: a deletion may take others with it.
template <class Selects>
void DeleteObjectsWhere(Selects selects)
{
    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(Object::kClassID, ids, ObjectOrder::ByInstanceID);
    for (int id : ids)
    {
        Object* object = FindObjectInIDMap(id);
        if (object != nullptr && selects(*object))
            DeleteRegisteredObject(object);
    }
}

// Before the object mutex is taken: the persistent manager's lock comes
// first in the lock order.
void DetachGlobalManagersFromTheirFiles()
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return;
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        if (GameManager* manager = GetGlobalManager(slot))
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), UnpersistMode::Detach);
    }
}

// The caller holds the object mutex.
void RemoveGlobalManagers()
{
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetGlobalManager(slot);
        if (manager == nullptr)
            continue;
        SetGlobalManager(slot, nullptr);
        DeleteRegisteredObject(manager);
    }
}

void DestroyAllObjects()
{
    GlobalCallbacks::Get().beforeCleanupObjects.Invoke();
    // Scene roots first, so that their children are destroyed by their
    // parents; then what survived, the don't-save roots among it.
    DestroyGameObjectsWhere([](GameObject& gameObject) {
        return !gameObject.IsPersistent() && (gameObject.GetHideFlags() & kDontSaveHideFlag) == 0 &&
               IsRootWithoutParent(gameObject);
    });
    DestroyGameObjectsWhere([](GameObject& gameObject) {
        return !gameObject.IsPersistent() && gameObject.QueryTransform() != nullptr &&
               gameObject.QueryTransform()->GetParent() == nullptr;
    });

    DetachGlobalManagersFromTheirFiles();
    LockObjectMutex();
    DeleteObjectsWhere([](Object& object) {
        return (object.GetHideFlags() & kDontSaveHideFlag) == 0 && !object.IsDerivedFrom(GameManager::kClassID);
    });
    GlobalCallbacks::Get().afterSceneObjectsDestroyed.Invoke();
    DeleteObjectsWhere([](Object& object) { return !object.IsDerivedFrom(GameManager::kClassID); });
    RemoveGlobalManagers();
    // Whatever is left but the player settings.
    const GameManager* playerSettings = GetGlobalManager(ManagerContext::kPlayerSettings);
    DeleteObjectsWhere([playerSettings](Object& object) { return &object != playerSettings; });
    // The last capture's file is complete before the engine goes.
    WaitForScreenshotWriter();
    UnlockObjectMutex();
}
} // namespace

void PreInitializePlayer()
{
    if (s_EngineCoreInitialized)
        return;
    SetMainThreadID();
    s_EngineCoreInitialized = true;
    StartMainThreadMemory();
    CreateFileSystem();
    SetFileCacherServices(&GetFrontEndFileCacherServices());
    // Whoever starts the script runtime later finds every internal call.
    InstallEngineInternalCallRegistration();
    // Named here, so that it is part of every player, and entered before the
    // start-up table runs: the classes' start-ups later register their
    // animation bindings with it.
    RegisterAnimationModule();
    // Named here for the same reason: the GI module's start-up entry lives
    // in a file nothing else would pull into a static link.
    RequireEnlightenModule();
    RunInitCallbacks();
}

bool IsEngineCoreInitialized()
{
    return s_EngineCoreInitialized;
}

// The default resources are read from the data folder itself, which is the
// application folder's "Data" on a device: a host's data folder of another
// name then keeps its own built-in resources, not a sibling's.
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* /*applicationFolder*/)
{
    s_DataFolder = dataFolder;
    SetCurrentDirectory(dataFolder);
    CreatePersistentManager();
    InstallBuiltinResourceRemaps(dataFolder);

    // The optional modules are part of every player; naming them here keeps
    // them in a static link, before the engine start-up creates the modules.
    RegisterPhysicsModule(ModuleCallbacks::Get());
    RegisterPhysics2DModule(ModuleCallbacks::Get());
    RegisterAudioModule(ModuleCallbacks::Get());
    RegisterTextRenderingModule(ModuleCallbacks::Get());
    RegisterIMGUIModuleCallbacks(ModuleCallbacks::Get());
    WebRequestModule::Register(ModuleCallbacks::Get());
    if (!InitializeEngineNoGraphics())
    {
        ConsolePrint("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Named here so that the archive handler is part of every player: its
    // start-up registration alone would not keep it in a static link.
    RegisterArchivePlayerDataFactory();
    GetFileSystem().MountPlayerDataArchive(dataFolder, DataPath(kArchiveName).c_str());

    const std::string managers = DataPath(kManagersFile);
    if (!IsFileCreated(managers.c_str()))
    {
        ConsolePrint("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    const std::string error = LoadEssentialGlobalManagers(managers.c_str());
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().managersLoadedNoGraphics.Invoke();
    return true;
}

bool InitializeEngineNoGraphics()
{
    SetMainThreadID();
    StartBatchDeleteThread();
    StartObjectModelClasses();
    CreateAsyncReadManager();
    ModuleCallbacks& modules = ModuleCallbacks::Get();
    modules.RunPreInitialize();
    modules.initializeModule.Invoke();
    if (GetScreenManager() == nullptr)
    {
        InstallScreenManagerIPhone();
        CreateScreenManager();
    }
    FinishObjectModelClasses();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrint("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string requirement = GetGraphicsApiRequirementMessage(GetGraphicsCaps());
    if (!requirement.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: GPU not supported; %s\n", requirement.c_str());
        return false;
    }
    const std::string error =
        LoadGlobalManagers(DataPath(kManagersFile).c_str(), DataPath(kManagerAssetsFile).c_str(), -1);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().managersLoadedGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_EngineGraphicsInitialized)
        return true;
    ConsolePrint("Initialize engine version: %s\n", kOrvanVersionString);
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    GetBackgroundJobQueue().Start();
    InitializeBuiltinResources();
    // The global shader state that cameras and loops copy for their passes.
    if (GetGlobalShaderPassContext() == nullptr)
    {
        CreateGlobalShaderPassContext();
        s_MadeGlobalShaderPassContext = true;
    }
    // The formats that engine code declared at start-up get their layouts
    // now that vertex formats can be made.
    StaticObjectRegistry::CreateVertexFormats();
    // Downloaded textures upload to the device: they are made from here on.
    SetDownloadTextureInterface(&kDownloadTextures);
    s_EngineGraphicsInitialized = true;
    GlobalCallbacks::Get().graphicsInitialized.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

void StartPlayerFirstScene()
{
    GetRuntimeSceneManager().CreateEmptyActiveScene();
    GlobalCallbacks::Get().beforeFirstSceneLoad.Invoke();
    LoadFirstScene(false);
}

PreloadManagerOperation* LoadFirstScene(bool async)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.ClearDontDestroyOnLoad();
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);

    const std::string path = GetBuildSettings().GetScenePath(0);
    const std::string level = DataPath(kFirstLevelFile);
    const std::string shared = DataPath(kFirstSharedAssetsFile);
    if (async)
    {
        Scene* scene = nullptr;
        return scenes.LoadSceneAsync(path.c_str(), level.c_str(), shared.c_str(), GUID(), 0,
                                     LoadSceneMode::FirstScene, false, &scene);
    }
    Scene* scene = nullptr;
    scenes.LoadScene(path.c_str(), level.c_str(), shared.c_str(), GUID(), 0, LoadSceneMode::FirstScene, &scene);
    return nullptr;
}

bool CleanupPlayerEngine(bool forceQuit)
{
    SetPlayerPauseState(kPlayerPausedInBackground, false);
    if (!NotifyApplicationQuit(forceQuit))
    {
        SetPlayerPauseState(kPlayerRunning, false);
        return false;
    }
    GlobalCallbacks::Get().playerCleanup.Invoke();
    ShutdownPreloadManager();
    DestroyPreloadManager();
    SyncPreferences();
    CleanupEngine();
    if (IsScriptingRuntimeInitialized())
        CleanupScriptingRuntime();
    ShutdownTouchState();
    CleanupPersistentManager();
    return true;
}

void CleanupEngine()
{
    if (IsGfxDevice())
        GetGfxDevice()->FinishRendering();
    DestroyAllObjects();
    // The deleting thread runs the destroyed objects' destructors, which
    // still reach the managers the clean-ups below take down: it finishes
    // first, and later deletions run on this thread.
    StopBatchDeleteThread();
    // The script routines stopped with their behaviours still hold native
    // memory in their frames, which no later collection would come to.
    Coroutine::ReleaseAfterObjectsAreGone();
    ModuleCallbacks::Get().cleanupModule.Invoke();
    CleanupEngineGraphics();
    // The classes' own clean-ups, the pair of their start at engine start:
    // what they made (the render manager among it) is handed back while the
    // device and the memory manager still run.
    CallClassCleanups();
    GetBackgroundJobQueue().Stop();
    DestroyJobQueue();
    DestroyScreenManager();
}

void CleanupEngineGraphics()
{
    if (!s_EngineGraphicsInitialized)
        return;
    SetDownloadTextureInterface(nullptr);
    if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer())
        resources->ReleaseAll();
    ReleaseSkyboxBuffers();
    if (s_MadeGlobalShaderPassContext)
        DestroyGlobalShaderPassContext();
    s_MadeGlobalShaderPassContext = false;
    s_EngineGraphicsInitialized = false;
}

void PostCleanupPlayer()
{
    if (!s_EngineCoreInitialized)
        return;
    s_EngineCoreInitialized = false;
    RunCleanupCallbacks();
    SetFileCacherServices(nullptr);
    DestroyFileSystem();
    ResetCurrentDirectory();
    GetMemoryManager()->FrameMaintenance(true);
}

void SendGraphicsDeviceEvent(int deviceType, int event)
{
    if (event == kGfxDeviceEventInitialize)
        s_GfxDeviceType = deviceType;
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(event);
    // No native plug-in of this player listens for device events.
}

void SendRenderEvent(int eventID)
{
    if (!IsGfxDevice())
        return;
    // No native plug-in of this player has a render-event function, so the
    // pair brackets an empty list.
    (void)eventID;
    GfxDevice& device = *GetGfxDevice();
    device.BeforePluginRender();
    device.AfterPluginRender();
}

int GetRecordedGfxDeviceType()
{
    return s_GfxDeviceType;
}
