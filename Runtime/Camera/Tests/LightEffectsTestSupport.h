#pragma once
// What the level-of-detail, halo, flare and projector tests share: a clock
// stepped by hand, a screen for the cameras, a camera on its own game
// object, and a world where cameras draw with real shaders and materials.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cmath>
#include <cstdint>
#include <string>

// The engine clock, advanced only by the test.
class SteppedTestClock
{
public:
    void Install()
    {
        SetTimeSinceStartupClock(&Read, this);
        (void)GetTimeSinceStartup();
    }
    static void Uninstall() { SetTimeSinceStartupClock(nullptr, nullptr); }
    void Advance(double seconds) { m_Nanoseconds += std::uint64_t(std::llround(seconds * 1e9)); }

private:
    static std::uint64_t Read(void* userData) { return static_cast<SteppedTestClock*>(userData)->m_Nanoseconds; }
    std::uint64_t m_Nanoseconds = 1000000000;
};

template <int Width, int Height>
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }
};

// A camera at the position, looking along +z (or straight down), enabled.
inline Camera& MakeTestCamera(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), bool lookDown = false)
{
    GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Transform& transform = *gameObject.QueryTransform();
    transform.SetPosition(position);
    if (lookDown)
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.14159265f * 0.5f));
    return *gameObject.QueryComponent<Camera>();
}

// The object model with the real camera, shader and material classes, the
// script mapper and graphics settings in their slots, a time manager on the
// stepped clock and the static vertex formats made. The device and the
// built-in error shader are the caller's.
class ShadedCameraWorld
{
public:
    // The stand-in textures record what is asked of them; the real ones are
    // for tests that draw with textures made in code.
    void Start(GfxDevice& device, TextureClasses textures = TextureClasses::StandIn)
    {
        RunInitCallbacks();
        SetScreenManagerCreator([]() -> ScreenManager* { return new FixedScreen<200, 200>(); });
        CreateScreenManager();
        clock.Install();
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, textures, ShaderClasses::Engine,
                         CameraClasses::Engine);
        m_TextureIds = textures == TextureClasses::Engine;
        if (m_TextureIds)
            TextureIdMap::Initialize();
        InstallShaderAssetHooks();
        SetGfxDevice(&device);
        StaticObjectRegistry::CreateVertexFormats();
        mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, mapper);
        graphics = ProduceObject<GraphicsSettings>();
        SetGlobalManager(ManagerContext::kGraphicsSettings, graphics);
        time = ProduceObject<TimeManager>();
        SetGlobalManager(ManagerContext::kTimeManager, time);
        time->ResetTime(true);
        SetBuiltinShaderFinder(&FindErrorShader);
    }
    static void UseErrorShader(Shader* shader) { ErrorShader() = shader; }
    void Stop()
    {
        SetFlareAssetLookup(nullptr);
        CleanupLensFlareManager();
        Shader::ProcessPendingShaderResets();
        for (int slot : {ManagerContext::kScriptMapper, ManagerContext::kGraphicsSettings, ManagerContext::kTimeManager})
            SetGlobalManager(slot, nullptr);
        StopObjectModel();
        if (m_TextureIds)
            TextureIdMap::Uninitialize();
        m_TextureIds = false;
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        ErrorShader() = nullptr;
        SetGfxDevice(nullptr);
        SteppedTestClock::Uninstall();
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
    }

    static Shader* NewShader(const std::string& source)
    {
        auto* shader = ProduceObject<Shader>();
        shader->SetScriptAndRebuild(source);
        return shader;
    }

    // Past the time manager's skipped and nominal first frames: every Step
    // after this advances game time by exactly its seconds.
    void WarmUpTime()
    {
        Step(0.0);
        Step(0.02);
    }
    // One frame of game time on the stepped clock.
    void Step(double seconds)
    {
        clock.Advance(seconds);
        time->AdvanceFrame();
    }

    SteppedTestClock clock;
    ScriptMapper* mapper = nullptr;
    GraphicsSettings* graphics = nullptr;
    TimeManager* time = nullptr;

private:
    bool m_TextureIds = false;
    static Shader*& ErrorShader()
    {
        static Shader* s_ErrorShader = nullptr;
        return s_ErrorShader;
    }
    static Shader* FindErrorShader(const char* name)
    {
        return std::string(name) == "Internal-ErrorShader.shader" ? ErrorShader() : nullptr;
    }
};
