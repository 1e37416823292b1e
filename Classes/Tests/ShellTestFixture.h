#pragma once
// The shell's test fixture: a recording engine behind the controller, a
// counting surface backend, and a headless host on a manual clock.

#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AVAudioSession.h"
#include "Pods/AdMediation/RBAnalyticsLite.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"

#include "Classes/Orvan/DisplayManager.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIViewController.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The engine as the shell sees it: frames, the pause state with the queued
// pause message, and what scripts were told.
struct RecordingEngine
{
    int graphicsStarts = 0;
    int frames = 0;
    int cleanups = 0;
    bool paused = false;
    bool pauseQueued = false;
    bool deferredResign = false;
    bool deferredBecome = false;
    int backgroundBehavior = 0;
    int targetFrameRate = 60;
    std::vector<std::int32_t> graphicsAPIs;
    std::vector<bool> pauseMessages;
    std::vector<bool> focusMessages;
    int antiAliasing = 0;
    bool linear = false;
    int orientationFinishes = 0;
    std::vector<std::pair<int, int>> installedBuffers;
    int disconnectedDisplays = 0;
    // Each frame presents, as the device does.
    bool presentEachFrame = false;
};
RecordingEngine s_Engine;

void SendPause(bool paused)
{
    s_Engine.pauseMessages.push_back(paused);
}

const ShellEngine kRecordingEngine = {
    [](const char*) { return true; },
    [] {
        ++s_Engine.graphicsStarts;
        NotifyGfxInited();
        return true;
    },
    [] {},
    [](bool) {
        ++s_Engine.frames;
        if (s_Engine.deferredResign)
            SendPause(true);
        if (s_Engine.deferredBecome)
            SendPause(false);
        s_Engine.deferredResign = s_Engine.deferredBecome = false;
        if (s_Engine.presentEachFrame)
            NotifyPresent(nullptr);
    },
    [] { ++s_Engine.cleanups; },
    [](bool paused) {
        if (!s_Engine.pauseQueued)
            SendPause(paused);
        s_Engine.pauseQueued = false;
        s_Engine.paused = paused;
    },
    [](bool focused) { s_Engine.focusMessages.push_back(focused); },
    [] { return s_Engine.paused; },
    [] { s_Engine.pauseQueued = s_Engine.deferredResign = true; },
    [] { s_Engine.pauseQueued = s_Engine.deferredBecome = true; },
    [] { return s_Engine.backgroundBehavior; },
    [] { return ClampFrameRateForDisplayLink(s_Engine.targetFrameRate); },
    [](int capacity, int* out) {
        return SelectRenderingAPIsFrom(s_Engine.graphicsAPIs.data(), int(s_Engine.graphicsAPIs.size()), capacity, out);
    },
    [] {},
    [] {},
    [] { return s_Engine.paused ? 2 : 0; },
    [](int) { return s_Engine.antiAliasing; },
    [] { return s_Engine.linear; },
    [] { return 0; },
    [] { return 1; },
    [] { ++s_Engine.orientationFinishes; },
    [](int width, int height, void*, void*) { s_Engine.installedBuffers.push_back({width, height}); },
    [](void*, void*) { ++s_Engine.disconnectedDisplays; },
};

std::vector<std::string> s_Assertions;

// The surface operations, counted: what was made and presented.
struct SurfaceCounts
{
    int system = 0;
    int rendering = 0;
    int depth = 0;
    int engine = 0;
    int presents = 0;
};
SurfaceCounts s_Surfaces;

const DisplaySurfaceBackend kCountingBackend = {
    [](OrvanDisplaySurfaceBase*) {},
    [](const OrvanDisplaySurfaceBase* s) { return s->systemWidth != 0; },
    [](OrvanDisplaySurfaceBase*) { ++s_Surfaces.system; },
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) { ++s_Surfaces.rendering; },
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) { ++s_Surfaces.depth; },
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) { ++s_Surfaces.engine; },
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) { ++s_Surfaces.presents; },
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) {},
    [](OrvanDisplaySurfaceBase*) {},
};

// The files the ad layer's start-up reads from the bundle: the inner id
// and report addresses on a loopback port nothing listens on.
inline void WriteAdLayerFiles(const std::filesystem::path& bundle)
{
    std::ofstream(bundle / "rb_builds.txt") << R"({"build_params":[{"innerID":"shell-test"}]})";
    std::ofstream(bundle / "rb_analytics_lite_config.txt")
        << R"({"inst_url":"http://127.0.0.1:9/install","usage_url":"http://127.0.0.1:9/usage"})";
}

// One bundle for the process, holding the ad layer's files.
inline const std::string& AdLayerBundle()
{
    static const std::string s_Path = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("orvan-shell-ads-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        WriteAdLayerFiles(path);
        return path.string();
    }();
    return s_Path;
}

class AppControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Engine = {};
        s_Surfaces = {};
        s_Assertions.clear();
        UIScreen::resetScreens();
        UIDevice::currentDevice().reset();
        UIApplication::sharedApplication().setStatusBarOrientation(1);
        ResetViewControllerStandIn();
        ResetIPhoneScreenState();
        // The engine asks for portrait unless a test says otherwise.
        ScreenManagerIPhone().RequestOrientation(1);
        SetDisplaySurfaceBackend(&kCountingBackend);
        ResetAppControllerState();
        SetVersionFlags("10.3");
        SetShellEngine(&kRecordingEngine);
        SetRenderingAPIProbe([](int api) { return api != apiMetal; });
        SetShellAssertionHandler([](const char* text) { s_Assertions.push_back(text); });
        AVAudioSession::sharedInstance().reset();
        RegisterOrvanAppController();
        FoundationSetMainBundlePath(AdLayerBundle());
    }

    void TearDown() override
    {
        m_Host.terminate();
        // The ad layer's reports and the analytics session's sends answer on
        // their own threads: none may outlive the test's process statics.
        while (!RBAnalyticsLite::allReportsAnswered() ||
               UIApplication::sharedApplication().runningBackgroundTaskCount() > 0)
        {
            MainRunLoop::main().runPendingBlocks();
            std::this_thread::yield();
        }
        SetShellEngine(nullptr);
        SetShellAssertionHandler(nullptr);
        SetDisplaySurfaceBackend(nullptr);
        ResetAppControllerState();
        ResetIPhoneScreenState();
        FoundationSetMainBundlePath("");
    }

    OrvanAppController& Controller() { return *GetAppController(); }

    // Launch, first activation, and the turn that runs the second half.
    void StartApp()
    {
        ASSERT_TRUE(m_Host.launch(AppControllerClassName));
        m_Host.becomeActive();
        m_Host.tick();
        ASSERT_TRUE(GetShellFlags().appReady);
    }

    // A fresh application whose engine is set up before the start.
    template <typename Configure>
    void Restart(Configure configure)
    {
        TearDown();
        SetUp();
        configure();
        StartApp();
    }

    ManualHostClock m_Clock;
    HeadlessHost m_Host{m_Clock};
};
} // namespace
