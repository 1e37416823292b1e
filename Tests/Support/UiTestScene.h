#pragma once
// A headless scene for the UI toolkit's tests: the engine's object model
// with its real classes, the app's script assembly, the frame loop on the
// null graphics device, a screen whose size and dots per inch the test sets,
// a clock that moves only by StepFrame, and an app home of its own (data
// folder and preferences). The constructor builds a UI root with its event
// camera and panel through the toolkit's own CreateUIHierarchy.
//
// With engineDevice the scene draws as the player does instead: the OpenGL
// ES device on the real driver (EGL surfaceless), or the Metal device on the
// fake shell, the shaders of Data/Shaders baked and found by name, and each
// StepFrame rendering the cameras through the player loop into a back buffer
// of the screen's size, which is read back when the frame is presented.
//
// The script runtime starts once per test program (StartRuntime, from a
// test environment): internal calls are fixed when it starts. One scene at a
// time; main thread only. The references below are components, kept alive
// by their engine objects. With audio, RenderAudio drives the capture output.

#include "Platform/GLES/FrameSink.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Mono/InternalCalls.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AudioManager;
class UIRoot;
class UIPanel;
class UICamera;
namespace OrvanEngine
{
    class Camera;
    class GameObject;
}

class UiTestScene
{
public:
    using Fakes = std::vector<std::pair<const char*, InternalCallFunction>>;

    struct Options
    {
        int screenWidth = 1136;
        int screenHeight = 640;
        float dpi = 326.0f;
        // Builds the root, event camera and panel; false leaves the scene
        // empty.
        bool createHierarchy = true;
        // Places the 3D physics manager, so colliders answer ray casts.
        bool physics = false;
        // Starts the 2D physics module with its settings.
        bool physics2D = false;
        // Renders through the OpenGL ES device and the baked shaders (see
        // above); the UI camera clears to opaque black.
        bool engineDevice = false;
        // With engineDevice: the Metal device on the fake shell in place of
        // the OpenGL ES one, each frame's drawable read back at present.
        bool metalDevice = false;

        // Runs the audio system on the capture output at this rate (0: no
        // audio), with the file system its clips and file downloads read.
        int audioOutputRate = 0;
    };

    // Starts the script runtime with the engine's internal calls, then the
    // scene's stand-ins for calls the engine does not bind yet (only where
    // nothing is bound), then extra, which replace anything of the same
    // name. False when the runtime does not start.
    static bool StartRuntime(const char* programName, const Fakes& extra = {});
    static void StopRuntime();

    UiTestScene() : UiTestScene(Options{}) {}
    explicit UiTestScene(const Options& options);
    ~UiTestScene();
    UiTestScene(const UiTestScene&) = delete;
    UiTestScene& operator=(const UiTestScene&) = delete;

    // Take effect at once; the toolkit reads them through the script API.
    static void SetScreenSize(int width, int height);
    static void SetDpi(float dpi);

    // Renders frames of the capture output (only with audio).
    void RenderAudio(unsigned frames);

    // One frame of the player loop after the clock moved by seconds.
    void StepFrame(double seconds = 1.0 / 60.0);

    // With engineDevice: false when this machine has no driver (the test
    // then skips), and the frame last presented, top row first.
    bool DeviceReady() const;
    const FrameImage& PresentedFrame() const;

    // An empty object at the top of the scene.
    static Scripting::Ref<OrvanEngine::GameObject> NewObject(const char* name);
    // The app's persistent data folder in this scene's home.
    std::string DataFolder() const;

    // What CreateUIHierarchy made (null without createHierarchy).
    Scripting::Ref<UIRoot> root;
    Scripting::Ref<UICamera> eventCamera;
    Scripting::Ref<OrvanEngine::Camera> camera;
    Scripting::Ref<UIPanel> panel;

private:
    struct EngineDevice;

    std::filesystem::path m_Home;
    bool m_Physics2D = false;
    AudioManager* m_AudioManager = nullptr;
    GfxDeviceNull m_Device;
    std::unique_ptr<EngineDevice> m_Engine;
};
