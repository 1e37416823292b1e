/*
 * Starts enough of the engine to run a UI scene without a window, and takes it down again in a
 * fixed order. StartRuntime loads the scripts and binds their native calls; the constructor then
 * installs a test screen, clock and home folder, picks a graphics device, creates the managers and
 * can build a UI hierarchy. StepFrame moves the clock and runs the player loop, and PresentedFrame
 * gives the pixels of a real device. Screen size, clock and the engine's managers are
 * process-wide, so one scene must end before the next begins.
 */
#include "Tests/Support/UiTestScene.h"

#include "Tests/Support/FakeMetalShell.h"
#include "Tests/Support/TempFolderAtExit.h"

#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/TypewriterEffect.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Text/TextAssetReader.h"
#include "App/UIToolkit/Text/LoomText.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomDebug.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
    // ---- The screen and the clock ----

    int s_Width = 1136;
    // Kept outside the scene object because the screen manager and the clock are reached through
    // engine callbacks that carry no scene. The constructor sets them anew.
    int s_Height = 640;
    float s_Dpi = 326.0f;

    // Reads the variables on each call, so a size or DPI changed in mid-test is seen at the next
    // query without making the manager again.
    class UiTestScreen final : public ScreenManager
    {
    public:
        int GetWidth() const override { return s_Width; }
        int GetHeight() const override { return s_Height; }
        float GetDPI() const override { return s_Dpi; }
        ScreenResolution GetScreenSize() const override { return ScreenResolution{s_Width, s_Height, 60}; }
    };

    // Moves only when StepFrame adds to it, so engine time does not depend on how fast the test
    // runs. It starts at one second rather than zero.
    std::uint64_t s_Nanoseconds = 1'000'000'000;
    std::uint64_t ReadClock(void*)
    {
        return s_Nanoseconds;
    }

    // ---- Camera calls the engine does not bind yet ----
    //
    // Thin forwards to the engine's camera, registered only where nothing is
    // bound, so the engine's own bindings take over once they exist.

    Camera& Cam(ScriptingObjectPtr self)
    {
        // The forwards below reach their camera through this and use it unchecked, so self has to
        // stand for a camera.
        return *ResolveScriptingReceiver<Camera>(self);
    }
    // Turns an engine object into its script object; a null object stays null, so callers can pass
    // on a failed lookup directly.
    ScriptingObjectPtr Wrapper(Object* object)
    {
        return object != nullptr ? InstanceIDToScriptingObject(object->GetInstanceID()) : nullptr;
    }

    // Null both when there is no main camera object and when that object has no camera component.
    ScriptingObjectPtr GetMain()
    {
        GameObject* main = FindMainCamera();
        return main != nullptr ? Wrapper(main->QueryComponent<Camera>()) : nullptr;
    }
    std::int32_t GetAllCamerasCount()
    {
        return GetRenderManager().GetCameraCount();
    }
    std::int32_t GetAllCameras(ScriptingArrayPtr array)
    {
        auto cameras = Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Camera>>(array);
        // One slot more than the count, so the vector is never empty and data() gives a real
        // buffer even with no cameras.
        std::vector<Camera*> found(std::size_t(GetRenderManager().GetCameraCount()) + 1, nullptr);
        int count = 0;
        if (!GetRenderManager().GetAllCameras(found.data(), int(found.size()), count))
            return 0;
        // The script's array may be shorter than the list. Only what fits is written, and the
        // return value is the number written: three cameras into an array of two return 2.
        count = count < cameras.Length() ? count : cameras.Length();
        for (int i = 0; i < count; ++i)
            cameras[i] = static_cast<OrvanEngine::Camera*>(static_cast<System::Object*>(Wrapper(found[std::size_t(i)])));
        return count;
    }
    // Booleans cross to the scripts as 32-bit integers: 1 or 0 going out, and anything but 0
    // counts as true coming in.
    std::int32_t GetOrthographic(ScriptingObjectPtr self) { return Cam(self).GetOrthographic() ? 1 : 0; }
    void SetOrthographic(ScriptingObjectPtr self, std::int32_t value) { Cam(self).SetOrthographic(value != 0); }
    float GetOrthographicSize(ScriptingObjectPtr self) { return Cam(self).GetOrthographicSize(); }
    void SetOrthographicSize(ScriptingObjectPtr self, float value) { Cam(self).SetOrthographicSize(value); }
    float GetFieldOfView(ScriptingObjectPtr self) { return Cam(self).GetFov(); }
    void SetFieldOfView(ScriptingObjectPtr self, float value) { Cam(self).SetFov(value); }
    float GetNear(ScriptingObjectPtr self) { return Cam(self).GetNear(); }
    void SetNear(ScriptingObjectPtr self, float value) { Cam(self).SetNear(value); }
    float GetFar(ScriptingObjectPtr self) { return Cam(self).GetFar(); }
    void SetFar(ScriptingObjectPtr self, float value) { Cam(self).SetFar(value); }
    float GetDepth(ScriptingObjectPtr self) { return Cam(self).GetDepth(); }
    void SetDepth(ScriptingObjectPtr self, float value) { Cam(self).SetDepth(value); }
    // The scripts see masks as signed and the engine as unsigned, with the same bits: -1 on the
    // script side is 0xFFFFFFFF here, every layer.
    std::int32_t GetCullingMask(ScriptingObjectPtr self) { return std::int32_t(Cam(self).GetCullingMask()); }
    void SetCullingMask(ScriptingObjectPtr self, std::int32_t value) { Cam(self).SetCullingMask(std::uint32_t(value)); }
    std::int32_t GetEventMask(ScriptingObjectPtr self) { return std::int32_t(Cam(self).GetEventMask()); }
    void SetEventMask(ScriptingObjectPtr self, std::int32_t value) { Cam(self).SetEventMask(std::uint32_t(value)); }
    std::int32_t GetClearFlags(ScriptingObjectPtr self) { return std::int32_t(Cam(self).GetClearFlags()); }
    void SetClearFlags(ScriptingObjectPtr self, std::int32_t value) { Cam(self).SetClearFlags(std::uint32_t(value)); }
    std::int32_t GetSortMode(ScriptingObjectPtr self) { return Cam(self).GetTransparencySortMode(); }
    void SetSortMode(ScriptingObjectPtr self, std::int32_t value) { Cam(self).SetTransparencySortMode(value); }
    // Structures cross by pointer, both as arguments and as results, which is why these functions
    // return void and write through their last parameter.
    void SetBackgroundColor(ScriptingObjectPtr self, const ColorRGBAf* value) { Cam(self).SetBackgroundColor(*value); }
    void GetRect(ScriptingObjectPtr self, Rectf* value) { *value = Cam(self).GetNormalizedViewportRect(); }
    void SetRect(ScriptingObjectPtr self, const Rectf* value) { Cam(self).SetNormalizedViewportRect(*value); }
    void GetPixelRect(ScriptingObjectPtr self, Rectf* value) { *value = Cam(self).GetPixelRect(); }
    void ViewportToWorld(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
    {
        *result = Cam(self).ViewportToWorldPoint(*point);
    }
    void WorldToViewport(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
    {
        *result = Cam(self).WorldToViewportPoint(*point);
    }
    void WorldToScreen(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
    {
        *result = Cam(self).WorldToScreenPoint(*point);
    }
    void ScreenToWorld(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)
    {
        *result = Cam(self).ScreenToWorldPoint(*point);
    }

    ScriptingObjectPtr GetTargetTexture(ScriptingObjectPtr self) { return Wrapper(Cam(self).GetTargetTexture()); }
    void ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point, Ray* result)
    {
        *result = Cam(self).ScreenPointToRay(*point);
    }
    // The scene runs no physics: the engine's mouse messages hit nothing.
    ScriptingObjectPtr RaycastNothing(ScriptingObjectPtr, const Ray*, float, std::int32_t, std::int32_t)
    {
        return nullptr;
    }
    ScriptingObjectPtr RaycastNothing2D(ScriptingObjectPtr, const Ray*, float, std::int32_t) { return nullptr; }

    // The clipboard of the immediate-mode GUI: the engine's copy buffer.
    ScriptingStringPtr GetSystemCopyBuffer()
    {
        return NewScriptingString(GetCopyBuffer().c_str());
    }
    void SetSystemCopyBuffer(ScriptingStringPtr text)
    {
        SetCopyBuffer(ScriptingStringToUTF8(text));
    }

    // Erases the function's type so that unlike signatures fit one table. The compiler can no
    // longer check them, so each function must match the parameters and return type that the
    // scripts' declaration of that name uses.
    template <class F>
    std::pair<const char*, InternalCallFunction> Entry(const char* name, F* function)
    {
        return {name, reinterpret_cast<InternalCallFunction>(function)};
    }

    // Built once on first use and then shared by each registration. The names are the keys the
    // runtime looks calls up by, so a misspelt one would simply leave its call unbound.
    const UiTestScene::Fakes& SceneStandIns()
    {
        static const UiTestScene::Fakes s_StandIns = {
            Entry("OrvanEngine.Camera::get_main", &GetMain),
            Entry("OrvanEngine.Camera::get_allCamerasCount", &GetAllCamerasCount),
            Entry("OrvanEngine.Camera::GetAllCameras", &GetAllCameras),
            Entry("OrvanEngine.Camera::get_orthographic", &GetOrthographic),
            Entry("OrvanEngine.Camera::set_orthographic", &SetOrthographic),
            Entry("OrvanEngine.Camera::get_orthographicSize", &GetOrthographicSize),
            Entry("OrvanEngine.Camera::set_orthographicSize", &SetOrthographicSize),
            Entry("OrvanEngine.Camera::get_fieldOfView", &GetFieldOfView),
            Entry("OrvanEngine.Camera::set_fieldOfView", &SetFieldOfView),
            Entry("OrvanEngine.Camera::get_nearClipPlane", &GetNear),
            Entry("OrvanEngine.Camera::set_nearClipPlane", &SetNear),
            Entry("OrvanEngine.Camera::get_farClipPlane", &GetFar),
            Entry("OrvanEngine.Camera::set_farClipPlane", &SetFar),
            Entry("OrvanEngine.Camera::get_depth", &GetDepth),
            Entry("OrvanEngine.Camera::set_depth", &SetDepth),
            Entry("OrvanEngine.Camera::get_cullingMask", &GetCullingMask),
            Entry("OrvanEngine.Camera::set_cullingMask", &SetCullingMask),
            Entry("OrvanEngine.Camera::get_eventMask", &GetEventMask),
            Entry("OrvanEngine.Camera::set_eventMask", &SetEventMask),
            Entry("OrvanEngine.Camera::get_clearFlags", &GetClearFlags),
            Entry("OrvanEngine.Camera::set_clearFlags", &SetClearFlags),
            Entry("OrvanEngine.Camera::get_transparencySortMode", &GetSortMode),
            Entry("OrvanEngine.Camera::set_transparencySortMode", &SetSortMode),
            Entry("OrvanEngine.Camera::INTERNAL_set_backgroundColor", &SetBackgroundColor),
            Entry("OrvanEngine.Camera::INTERNAL_get_rect", &GetRect),
            Entry("OrvanEngine.Camera::INTERNAL_set_rect", &SetRect),
            Entry("OrvanEngine.Camera::INTERNAL_get_pixelRect", &GetPixelRect),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &ViewportToWorld),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &WorldToViewport),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &WorldToScreen),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &ScreenToWorld),
            Entry("OrvanEngine.Camera::get_targetTexture", &GetTargetTexture),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &ScreenPointToRay),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_RaycastTry", &RaycastNothing),
            Entry("OrvanEngine.Camera::INTERNAL_CALL_RaycastTry2D", &RaycastNothing2D),
            Entry("OrvanEngine.GUIUtility::get_systemCopyBuffer", &GetSystemCopyBuffer),
            Entry("OrvanEngine.GUIUtility::set_systemCopyBuffer", &SetSystemCopyBuffer),
        };
        return s_StandIns;
    }

    // The registration callback takes no arguments, so StartRuntime leaves the test's own
    // functions here for it to find.
    UiTestScene::Fakes& ExtraFakes()
    {
        static UiTestScene::Fakes s_Extra;
        return s_Extra;
    }

    void RegisterSceneCalls()
    {
        RegisterEngineInternalCalls();
        for (const auto& [name, function] : SceneStandIns())
        {
            if (ResolveInternalCall(name) == nullptr)
                RegisterInternalCall(name, function);
        }
        for (const auto& [name, function] : ExtraFakes())
            RegisterInternalCall(name, function);
    }

    // Runs at both ends of a scene: before the hierarchy is built, so nothing from an earlier
    // scene is seen, and before the objects are destroyed, so no static still refers to them. A
    // toolkit class that gains static state has to be added here.
    void ResetToolkitStatics()
    {
        LoomTools::ResetStatics();
        LoomDebug::ResetStatics();
        UIAnchoredRect::ResetStatics();
        UIRoot::ResetStatics();
        UICamera::ResetStatics();
        UIButton::ResetStatics();
        UIKeyNavigation::ResetStatics();
        UIInput::ResetStatics();
        Localization::ResetStatics();
        UIPopupList::ResetStatics();
        TypewriterEffect::ResetStatics();
        TweenBase::current = nullptr;
        UIDrawCall::ResetStatics();
        UIPanel::ResetStatics();
        TextAssetReader::ResetStatics();
        UIFont::ResetStatics();
        UILabel::ResetStatics();
        LoomText::ResetStatics();
        UISprite::ResetStatics();
        UISpriteBase::ResetStatics();
    }

    // The global managers a frame reads, freshly reset.
    // The toolkit looks its default shader up by name; the scene ships a
    // plain one with a main texture under that name.
    void AddDefaultShader()
    {
        // Used when there is no engine device, in place of the baked shaders. Its programs are
        // placeholders: a test on this path can find the shader and its main texture property but
        // draws no pixels with it.
        auto* shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
        const std::string source = std::string("Shader \"") + ToolkitNames::kDefaultShader +
                                   "\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
                                   "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }";
        // Entered in the mapper only when the source is accepted; otherwise the name stays unknown
        // there. The mapper itself must already be in place, so this runs after PlaceManagers.
        if (shader->SetScriptAndRebuild(source))
            GetScriptMapper()->AddShader(shader, ToolkitNames::kDefaultShader);
    }

    // The fatal checks return from this function only, so a failure fails the test but the
    // constructor goes on without the remaining managers.
    void PlaceManagers()
    {
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTagManager,
                         ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager,
                         ManagerContext::kBuildSettings, ManagerContext::kScriptMapper})
        {
            // The class to create is looked up by slot, so the list above names slots only. Each
            // manager is reset before it is published, and the engine never finds a half-set one.
            auto* manager = static_cast<GameManager*>(
                Produce(GetManagerContext().m_ManagerClassIDs[slot], 0, kMemManager, ObjectCreationMode::Default));
            ASSERT_NE(manager, nullptr) << "manager slot " << slot;
            manager->Reset();
            SetGlobalManager(slot, manager);
        }
        auto* mono = static_cast<MonoManager*>(
            Produce(MonoManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        ASSERT_NE(mono, nullptr);
        SetGlobalManager(ManagerContext::kMonoManager, mono);
        // The names have to be known before FinishLoad, which completes the manager with the list
        // it has by then.
        mono->SetAssemblyNames({"OrvanEngine.dll", "OrvanEngine.UI.dll", "Assembly-CSharp.dll"});
        mono->FinishLoad(AwakeFromLoadMode(0));
    }

    // ---- The engine's device and shaders ----

    ::Shader* s_ErrorShader = nullptr;
    ::Shader* s_ClearShader = nullptr;
    ::Shader* FindBuiltinShader(const char* name)
    {
        // Compares whole file names and knows just these two. Anything else gets null, and both
        // are null again once the device has stopped.
        const std::string wanted(name);
        if (wanted == "Internal-ErrorShader.shader")
            return s_ErrorShader;
        return wanted == "Internal-Clear.shader" ? s_ClearShader : nullptr;
    }

    // The shaders a toolkit, canvas or immediate-mode GUI screen draws with,
    // baked as the data builder bakes them and found by their own names.
    ::Shader* BakeShaderFile(const std::filesystem::path& file)
    {
        // A file that cannot be opened is not caught here; it reads as empty text and goes to the
        // baker like any other source.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BakedShader baked;
        std::string reason;
        // A shader that will not bake fails the test with the baker's reason, but the rest are
        // still tried. The caller gets null.
        if (!BakeShaderSource(text.str(), baked, &reason))
        {
            ADD_FAILURE() << file << ": " << reason;
            return nullptr;
        }
        auto* shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
        // The baked data goes in first, then loading is finished, and only then is the shader
        // entered in the mapper under the name from its own source, which can differ from the
        // file's name.
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        GetScriptMapper()->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    // Needs the script mapper and the built-in textures, so the constructor calls it after both.
    // The error and clear shaders are kept in variables as well, because the engine asks for them
    // by file name through the finder.
    void BakeEngineShaders()
    {
        const std::filesystem::path folder(ORVAN_SHADER_SOURCES);
        s_ErrorShader = BakeShaderFile(folder / "Internal-ErrorShader.shader");
        s_ClearShader = BakeShaderFile(folder / "Internal-Clear.shader");
        SetBuiltinShaderFinder(&FindBuiltinShader);
        for (const char* file : {"UI-Default.shader", "Sprites-Default.shader", "Unlit-Texture.shader", "Demo-Lit.shader"})
            BakeShaderFile(folder / file);
        // Chosen by prefix, so a new toolkit shader in the folder is picked up without a change
        // here. The order of a directory listing is not fixed, and nothing may depend on it.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Loom-") || name.starts_with("Internal-GUITextureClip"))
                BakeShaderFile(entry.path());
        }
    }
}

// Owns the real graphics device of a scene, either OpenGL ES or Metal on a fake shell, and the
// engine services that drawing needs. The calls come in three steps: Start before the object
// model, StopRendering while the objects still live, and Stop after they are gone.
struct UiTestScene::EngineDevice
{
    std::unique_ptr<GfxDevice> device;
    RecordingFrameSink sink;
    // The Metal device's shell, and a pool for what the scene's set-up and
    // teardown autorelease (each frame runs in a pool of its own).
    std::unique_ptr<FakeMetalShell> metalShell;
    std::unique_ptr<MTLAutoreleasePoolScope> metalPool;
    FrameImage metalFrame;
    // These two record what Start itself created. A job queue or pass context that was there
    // before belongs to someone else and is left alone by Stop.
    bool madeJobQueue = false;
    bool madePassContext = false;
    int previousWidth = 0;
    int previousHeight = 0;

    // Before the object model starts: the device every texture, mesh and
    // shader of the scene is made on.
    bool Start(int width, int height, bool metal)
    {
        RunInitCallbacks();
        if (metal)
        {
            // The pool comes first so that it catches what the shell and the device autorelease
            // while they are made. When no device can be made, the shell goes before the pool for
            // the same reason.
            metalPool = std::make_unique<MTLAutoreleasePoolScope>();
            metalShell = std::make_unique<FakeMetalShell>(std::uint32_t(width), std::uint32_t(height));
            device.reset(CreateGfxDeviceMetal(kGfxRendererMetal));
            if (device == nullptr)
            {
                metalShell.reset();
                metalPool.reset();
                return false;
            }
        }
        else
        {
            // The software rasteriser starts one thread per core unless told.
            setenv("LP_NUM_THREADS", "2", 1);
            // Remembered so that Stop can give the next fixture its screen size back.
            previousWidth = GetShellScreenWidth();
            previousHeight = GetShellScreenHeight();
            // A context another fixture left keeps its back buffer's size; the
            // scene's screen needs a back buffer of its own size.
            if (GetCurrentNativeContext() != nullptr && (previousWidth != width || previousHeight != height))
                ReleaseShellGLResources();
            // Set before the context is created, because the back buffer takes its size from it.
            SetShellScreenSize(width, height);
            if (!CreateMasterGraphicsContext(3))
                return false;
            device.reset(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
            if (device == nullptr)
            {
                ReleaseShellGLResources();
                return false;
            }
            // From here on the shell hands its presented frames to the sink, where PresentedFrame
            // finds the last one.
            SetShellFrameSink(&sink);
        }
        // Both pointers are replaced: the constructor had put the scene's plain device in the
        // current one, and the texture map and render buffers below must be set up on the real
        // one.
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
        TextureIdMap::Initialize();
        // Cameras cull through the job queue; one worker is enough.
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue(1);
            madeJobQueue = true;
        }
        InstallShaderAssetHooks();
        CreateRenderSurfaceRegistry();
        InitializeRenderBufferManager();
        // Made only when none exists, like the job queue above, and remembered for the same
        // reason.
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            madePassContext = true;
        }
        StaticObjectRegistry::CreateVertexFormats();
        return true;
    }

    // Before the objects go: what holds render textures.
    void StopRendering()
    {
        // The active target is cleared first, so that the manager does not release a texture that
        // is still set for drawing.
        RenderTexture::SetActive(nullptr);
        CleanupRenderBufferManager();
    }

    // After every object is gone.
    void Stop()
    {
        // Cached textures and shaders were made on the device and have been destroyed with the
        // other objects by now. The caches have to forget them before another scene looks them up.
        ForgetBuiltinTextures();
        ::Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        s_ErrorShader = s_ClearShader = nullptr;
        DestroyRenderSurfaceRegistry();
        if (madePassContext)
            DestroyGlobalShaderPassContext();
        if (madeJobQueue)
            DestroyJobQueue();
        // The two devices end in different orders. For Metal the device goes before the texture
        // map and the record pool, and the autorelease pool is drained last; for OpenGL ES the
        // texture map goes first and the context outlives the device.
        if (metalShell)
        {
            // The shell's surfaces go back to the device that made them.
            metalShell->ReleaseSurfaces();
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            device.reset();
            metalShell.reset();
            TextureIdMap::Uninitialize();
            TextureRecordPool::Destroy();
            metalPool.reset();
            return;
        }
        TextureIdMap::Uninitialize();
        SetShellFrameSink(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        // Ahead of the shell's GL resources, so that the context is still there while the device
        // lets go of its own objects.
        device.reset();
        // The next scene may ask for another screen size, and the next
        // fixture finds the size it set.
        ReleaseShellGLResources();
        SetShellScreenSize(previousWidth, previousHeight);
    }

    // The drawable the frame presented, as the OpenGL ES frame sink keeps
    // frames: RGBA, top row first (the drawable's own order).
    void ReadMetalFrame()
    {
        // When nothing was presented, the frame read before is kept and not cleared.
        const MTLTexture* drawable = metalShell != nullptr ? metalShell->PresentedDrawable() : nullptr;
        if (drawable == nullptr)
            return;
        metalFrame.width = int(drawable->width());
        metalFrame.height = int(drawable->height());
        const std::vector<std::uint8_t>& bgra = drawable->Storage(0, 0);
        metalFrame.rgba.assign(bgra.size(), 0);
        // Swaps blue and red: the bytes 10 20 30 FF become 30 20 10 FF. The bound i + 3 keeps the
        // loop within the buffer even if its size is no multiple of four.
        for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        {
            metalFrame.rgba[i] = bgra[i + 2];
            metalFrame.rgba[i + 1] = bgra[i + 1];
            metalFrame.rgba[i + 2] = bgra[i];
            metalFrame.rgba[i + 3] = bgra[i + 3];
        }
    }
};

// The test's functions and the registration callback are put in place before the runtime is
// initialised, since the scripts' calls are bound through them. False means that the runtime or
// the scripts' assembly did not load, and a scene with a hierarchy cannot be built then.
bool UiTestScene::StartRuntime(const char* programName, const Fakes& extra)
{
    ExtraFakes() = extra;
    SetScriptingInternalCallRegistration(&RegisterSceneCalls);
    const char* const arguments[] = {programName};
    if (!InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments))
        return false;
    if (LoadScriptingAssembly("Assembly-CSharp.dll") == nullptr)
        return false;
    return true;
}

void UiTestScene::StopRuntime()
{
    // Managed objects the tests let go of still own native parts (coroutine
    // records and frames, curves) until they are finalized, and the process
    // ends before a collection would come: one last collection hands them
    // back, so that only a real leak outlives the runtime.
    Coroutine::ReleaseAfterObjectsAreGone();
    // Comes after the coroutine call above, so that coroutine records are in their final release
    // mode when the closing collection finalizes the last script objects.
    CleanupScriptingRuntime();
}

// The order of the steps matters throughout: screen, clock and home first, then the device, the
// object model, the managers and optional modules, the shaders, and last the hierarchy, which uses
// them all. The destructor undoes this roughly backwards.
UiTestScene::UiTestScene(const Options& options)
{
    s_Width = options.screenWidth;
    s_Height = options.screenHeight;
    s_Dpi = options.dpi;
    s_Nanoseconds = 1'000'000'000;
    // Installed and read once before anything else is built, so that engine time is taken from the
    // scene's clock from its first reading on.
    SetTimeSinceStartupClock(&ReadClock, nullptr);
    (void)GetTimeSinceStartup();

    // A program that keeps its scene to the end (a fuzz target does) still
    // leaves no home behind.
    m_Home = MakeTempFolderRemovedAtExit("orvan-ui-scene");
    // The defaults are reset after the home has moved, so that settings opened from here on belong
    // to this scene and not to the one before.
    FoundationSetHomeDirectory(m_Home.string());
    NSUserDefaults::resetStandardUserDefaults();
    SetCopyBuffer("");

    SetScreenManagerCreator([]() -> ScreenManager* { return new UiTestScreen(); });
    CreateScreenManager();
    // The plain device is current first and is the fallback: if the real one cannot start, it is
    // set again and the scene goes on without pixels. DeviceReady tells a test which case it has.
    SetGfxDevice(&m_Device);
    if (options.engineDevice)
    {
        m_Engine = std::make_unique<EngineDevice>();
        if (!m_Engine->Start(options.screenWidth, options.screenHeight, options.metalDevice))
        {
            m_Engine.reset();
            SetGfxDevice(&m_Device);
        }
    }

    // The registry and the event manager have to exist before the classes start, and the classes
    // before the first Produce call. The 2D physics module is made ahead of the classes too.
    CreateObjectRegistry();
    CreateEventManager();
    m_Physics2D = options.physics2D;
    if (m_Physics2D)
        CreatePhysics2DModule();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    PlaceManagers();
    if (m_Physics2D)
    {
        auto* settings = static_cast<Physics2DSettings*>(
            Produce(Physics2DSettings::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        // Non-fatal on purpose: the fatal form returns from the function, which a constructor does
        // not allow. The null check below does the guarding instead.
        EXPECT_NE(settings, nullptr);
        if (settings != nullptr)
        {
            settings->Reset();
            SetGlobalManager(ManagerContext::kPhysics2DSettings, settings);
        }
    }
    if (options.physics)
    {
        auto* physics = static_cast<PhysicsManager*>(
            Produce(PhysicsManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        EXPECT_NE(physics, nullptr);
        if (physics != nullptr)
        {
            physics->Reset();
            SetGlobalManager(ManagerContext::kPhysicsManager, physics);
        }
    }
    // A rate of zero or less means no audio at all, and RenderAudio then does nothing. The output
    // type is chosen before the manager is made, so the sound system starts with the capturing
    // output.
    if (options.audioOutputRate > 0)
    {
        CreateFileSystem();
        AudioKit::PlatformOutputSettings output;
        output.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
        AudioKit::SetPlatformOutput(output);
        m_AudioManager = static_cast<AudioManager*>(
            Produce(AudioManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
        EXPECT_NE(m_AudioManager, nullptr);
        if (m_AudioManager != nullptr)
        {
            m_AudioManager->Reset();
            SetGlobalManager(ManagerContext::kAudioManager, m_AudioManager);
            // The sample rate is set between the reset, which would overwrite it, and FinishLoad,
            // which loads the manager with it.
            m_AudioManager->SetSampleRate(options.audioOutputRate);
            m_AudioManager->FinishLoad(AwakeFromLoadMode::Default);
            CreateAudioModule();
        }
    }
    if (m_Engine)
    {
        // What the player's render settings make first: the shaders' default
        // textures ("white" and the others).
        InitializeBuiltinTextures();
        // The classes just started registered vertex formats of their own
        // (the GUI's textured rectangles).
        StaticObjectRegistry::CreateVertexFormats();
        BakeEngineShaders();
    }
    else
        AddDefaultShader();
    GetTimeManager()->ResetTime(true);
    {
        // The legacy animation's steps come with its class and stay: the
        // toolkit's players drive Animation components.
        const PlayerLoopHooks installed = GetPlayerLoopHooks();
        // The hooks were copied just above because this line clears them all. Only the two
        // animation hooks are put back, so a frame runs no other stage unless it is installed
        // again below.
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        GetPlayerLoopHooks().AnimationUpdate = installed.AnimationUpdate;
        GetPlayerLoopHooks().AnimationFixedUpdate = installed.AnimationFixedUpdate;
    }
    ResetPlayerLoopState();
    // Canvases batch and draw in the player loop's canvas stages: the
    // canvas class made its manager with its hooks, which the reset above
    // cleared. Made again, it puts them back; the class's cleanup ends it.
    if (m_Engine)
    {
        CanvasManager::Destroy();
        CanvasManager::Create();
    }
    // After the player loop reset and before the hierarchy, whose toolkit objects fill these
    // statics again.
    ResetToolkitStatics();
    // A fixed seed: every run draws the same numbers.
    SeedEngineRandom(12345u);

    // The GUI draws with the player data's built-in skin; these scenes run
    // without player data, so they get a skin of the default styles, its
    // texts light as the built-in one's are for the app's dark screens.
    if (IsScriptingRuntimeInitialized())
    {
        const Scripting::Ref<OrvanEngine::GUISkin> skin = OrvanEngine::ScriptableObject::CreateInstance<OrvanEngine::GUISkin>();
        if (skin != nullptr)
        {
            skin->Apply();
            for (int slot : {0, 1, 2, 3, 6})
                skin->GetSlot(slot)->get_normal()->set_textColor(OrvanEngine::Color(0.9f, 0.9f, 0.9f, 1.0f));
            // The engine keeps this pointer as its default skin, so the destructor clears it
            // before it destroys the skin with the other objects.
            SetDefaultGUISkin(static_cast<Object*>(GetCachedPtrFromScriptingObject(skin.Get())));
        }
    }

    if (options.createHierarchy)
    {
        // The root sits on the panel's own object, and the event camera is found among the root's
        // children. Without createHierarchy none of the four members is assigned here.
        panel = LoomTools::CreateUIHierarchy(false);
        root = panel->get_gameObject()->GetComponent<UIRoot>();
        eventCamera = root->get_gameObject()->GetComponentInChildren<UICamera>();
        camera = eventCamera->get_ownCamera();
        if (m_Engine)
        {
            // With real pixels the background shows, so it is set to opaque black, the same ground
            // that UiBatchImage::Draw clears to.
            camera->set_clearFlags(2);
            camera->set_backgroundColor(OrvanEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
    }
}

// Script references and toolkit statics go first, then the objects, the managers and classes, and
// the device only after them, because textures, meshes and shaders give back what they hold on it.
UiTestScene::~UiTestScene()
{
    SetDefaultGUISkin(nullptr);
    // Dropped by hand: as members they would otherwise live until after this body, when the
    // objects and the registry are already gone.
    root = nullptr;
    eventCamera = nullptr;
    camera = nullptr;
    panel = nullptr;
    ResetToolkitStatics();
    if (m_Engine)
        m_Engine->StopRendering();

    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    // Sources and clips go while the audio system they play on still runs.
    for (Object* object : remaining)
    {
        // The managers are in this list too and are destroyed with the rest. The audio manager
        // alone waits, as its sound system must outlast the sources.
        if (object != m_AudioManager)
            DestroyObjectHighLevel(object);
    }
    // Manager first, then its slot, the module, the output setting and the file system: the
    // reverse of how the constructor brought them up. The default output is put back for whoever
    // starts audio next.
    if (m_AudioManager != nullptr)
    {
        DestroyObjectHighLevel(m_AudioManager);
        m_AudioManager = nullptr;
        SetGlobalManager(ManagerContext::kAudioManager, nullptr);
        DestroyAudioModule();
        AudioKit::SetPlatformOutput(AudioKit::PlatformOutputSettings());
        DestroyFileSystem();
    }
    // The managers were destroyed above, so the slots hold stale pointers until they are cleared
    // here, ahead of the class cleanups that might look at them.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetGlobalManager(slot, nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    if (m_Physics2D)
        DestroyPhysics2DModule();
    // The hooks point into modules that have just been taken down, and the loop must not call them
    // in the next scene.
    GetPlayerLoopHooks() = PlayerLoopHooks{};
    ResetPlayerLoopState();

    // Reached only when the last object is gone. The device pointer is then cleared in either
    // case, since the plain device is a member and ends with the scene.
    if (m_Engine)
        m_Engine->Stop();
    m_Engine.reset();
    SetGfxDevice(nullptr);
    DestroyScreenManager();
    SetScreenManagerCreator(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    FoundationSetHomeDirectory("");
    std::error_code ignored;
    if (!m_Home.empty())
    {
        // Errors are ignored because a destructor has no one to tell. The folder is then struck
        // from the list kept for process exit, which has nothing left to do for it.
        std::filesystem::remove_all(m_Home, ignored);
        ForgetFolderAtExit(m_Home.string());
    }
    SetCopyBuffer("");
    SetTimeSinceStartupClock(nullptr, nullptr);
}

// False both when no engine device was asked for and when one was asked for but could not start,
// so a test can skip its pixel checks on either.
bool UiTestScene::DeviceReady() const
{
    return m_Engine != nullptr;
}

// Metal frames are copied by StepFrame and OpenGL ES frames by the sink; without an engine device
// this is an empty image. The reference points into the scene, so keep a copy to compare one frame
// with a later one.
const FrameImage& UiTestScene::PresentedFrame() const
{
    static const FrameImage s_None;
    if (m_Engine && m_Engine->metalShell)
        return m_Engine->metalFrame;
    return m_Engine ? m_Engine->sink.LastFrame() : s_None;
}

// Changes what the screen manager reports, not the size of the device's back buffer, which stays
// as Start made it.
void UiTestScene::SetScreenSize(int width, int height)
{
    s_Width = width;
    s_Height = height;
}

void UiTestScene::SetDpi(float dpi)
{
    s_Dpi = dpi;
}

// Moves the captured output on by the given number of sample frames. Audio time is apart from the
// scene's clock: StepFrame does not advance this output itself, so a test that needs both has to
// call both.
void UiTestScene::RenderAudio(unsigned frames)
{
    if (m_AudioManager == nullptr || m_AudioManager->GetFMODSystem() == nullptr)
        return;
    if (AudioKit::Output* output = m_AudioManager->GetFMODSystem()->getOutputHandle())
        (void)output->advance(frames);
}

// The clock moves before the loop runs, so the frame sees the new time. Rounding to whole
// nanoseconds makes a sixtieth of a second 16,666,667.
void UiTestScene::StepFrame(double seconds)
{
    s_Nanoseconds += std::uint64_t(std::llround(seconds * 1e9));
    if (m_Engine && m_Engine->metalShell)
    {
        // As the shell runs each frame of the Metal device.
        RunInAutoreleasePool([] { PlayerLoop(true); });
        // Read after the frame's pool has drained, while the shell still holds the drawable it
        // presented.
        m_Engine->ReadMetalFrame();
        return;
    }
    PlayerLoop(true);
}

Scripting::Ref<OrvanEngine::GameObject> UiTestScene::NewObject(const char* name)
{
    return OrvanEngine::GameObject::New(Scripting::NewString(name));
}

std::string UiTestScene::DataFolder() const
{
    // Asked through the scripts' own call, so a test looks in the very folder where the app's code
    // writes.
    return Scripting::ToUTF8(OrvanEngine::Application::get_persistentDataPath());
}
