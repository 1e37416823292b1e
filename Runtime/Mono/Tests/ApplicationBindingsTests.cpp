/*
 * Runs the internal calls for application, display, logging, hash, layer and unhandled exceptions
 * through their call sites and compares what they answer or change with fixed values. The host's
 * side is played by shell callbacks, an input manager made for the test and the shared
 * UIApplication, which records opened addresses. Those are global, so the display and address
 * tests reset what they changed.
 */
#include "Runtime/Mono/InternalCalls.h"

#include "Platform/Host/UIApplication.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

namespace
{
    InternalCallSite& Site(const char* className, const char* method)
    {
        InternalCallSite* found = FindEngineInternalCallSite(className, method);
        EXPECT_NE(found, nullptr) << className << "::" << method;
        return *found;
    }

    std::string Text(ScriptingStringPtr string) { return ScriptingStringToUTF8(string); }

    using ApplicationBindingsTest = MonoManagerTest;
}

TEST_F(ApplicationBindingsTest, FixedAnswersOfThisPlayer)
{
    EXPECT_EQ(Site("OrvanEngine.Application", "get_isEditor").Call<std::int32_t>(), 0);
    EXPECT_EQ(Site("OrvanEngine.Application", "get_platform").Call<std::int32_t>(), 8);
    EXPECT_EQ(Site("OrvanEngine.SystemInfo", "get_deviceType").Call<std::int32_t>(), 1);
    // The start values differ from 0, so the checks below show that the call writes both even
    // though its own answer is 0.
    std::int32_t x = 5;
    std::int32_t y = 6;
    EXPECT_EQ(Site("OrvanEngine.Display", "RelativeMouseAtImpl").Call<std::int32_t>(std::int32_t(10), std::int32_t(20), &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(ApplicationBindingsTest, DisplaySizesComeFromTheShellByNativeKey)
{
    // Only the address counts: it serves as the display's native key. Being static, it can be
    // named in the lambdas without a capture.
    static int s_Screen = 0;
    ApplicationShellCallbacks shell{};
    shell.displaySystemResolution = [](const void* display, int* width, int* height) {
        if (display != &s_Screen)
            return;
        *width = 1170;
        *height = 2532;
    };
    // Half the system size in each direction (1170 / 2 = 585, 2532 / 2 = 1266), so a mix-up of the
    // two callbacks would show.
    shell.displayRenderingResolution = [](const void* display, int* width, int* height) {
        if (display != &s_Screen)
            return;
        *width = 585;
        *height = 1266;
    };
    // The call takes the key as an integer, and the shell has to get the same address back as a
    // pointer.
    const auto key = reinterpret_cast<std::intptr_t>(&s_Screen);
    // No shell reports -1 here, so a variable that was left alone can be recognised.
    std::int32_t width = -1;
    std::int32_t height = -1;
    // No shell: the sizes are left alone.
    Site("OrvanEngine.Display", "GetSystemExtImpl").Call<void>(key, &width, &height);
    EXPECT_EQ(width, -1);
    SetApplicationShellCallbacks(shell);
    Site("OrvanEngine.Display", "GetSystemExtImpl").Call<void>(key, &width, &height);
    EXPECT_EQ(width, 1170);
    EXPECT_EQ(height, 2532);
    Site("OrvanEngine.Display", "GetRenderingExtImpl").Call<void>(key, &width, &height);
    EXPECT_EQ(width, 585);
    EXPECT_EQ(height, 1266);
    // Empty callbacks bring back the state without a shell for the tests that follow.
    SetApplicationShellCallbacks({});
}

TEST_F(ApplicationBindingsTest, QuitRaisesTheInputManagersRequest)
{
    // Without an input manager there is nothing to ask and nothing breaks.
    Site("OrvanEngine.Application", "Quit").Call<void>();
    auto* input = static_cast<InputManager*>(ProduceObjectOfClass(InputManager::kClassID));
    SetGlobalManager(ManagerContext::kInputManager, input);
    Site("OrvanEngine.Application", "Quit").Call<void>();
    // The call only raises a flag on the manager and returns; the process goes on running.
    EXPECT_TRUE(input->GetQuitRequested());
}

TEST_F(ApplicationBindingsTest, OpenURLHandsTheTextToTheShell)
{
    UIApplication& application = UIApplication::sharedApplication();
    // The list belongs to the shared application, so it is emptied first to make the count of one
    // exact.
    application.clearOpenedURLs();
    // The letter outside ASCII shows that the text survives the way into a managed string and back
    // to UTF-8.
    Site("OrvanEngine.Application", "OpenURL").Call<void>(NewScriptingString("https://example.org/ä"));
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0], "https://example.org/ä");
    application.clearOpenedURLs();
}

TEST_F(ApplicationBindingsTest, LogForwarderIsRegisteredOnceAndRemoved)
{
    // A reference, not a copy, so the later counts see each change. Other hooks may be registered
    // already, which is why the test compares with the starting count.
    const GlobalCallbacks::LogCallbacks& hooks = GlobalCallbacks::Get().logMessageHooks;
    const int before = hooks.GetNumRegistered();
    InternalCallSite& define = Site("OrvanEngine.Application", "SetLogCallbackDefined");
    define.Call<void>(std::int32_t(1));
    // A second hook would forward each message twice, so a repeated definition must not add one.
    define.Call<void>(std::int32_t(1));
    EXPECT_EQ(hooks.GetNumRegistered(), before + 1);
    define.Call<void>(std::int32_t(0));
    EXPECT_EQ(hooks.GetNumRegistered(), before);
    // Removing what is not there does nothing.
    define.Call<void>(std::int32_t(0));
    EXPECT_EQ(hooks.GetNumRegistered(), before);
}

TEST_F(ApplicationBindingsTest, ScriptLogTypesSelectTheirModes)
{
    struct Case
    {
        std::int32_t type;
        std::uint32_t mode;
    };
    // Types 1 and 7 share one mode. The modes are compared whole, so an extra bit fails as much as
    // a missing one.
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}};
    for (const Case& c : cases)
    {
        // A new capture for each pass, so that only the one entry of this pass is counted.
        ScopedLogCapture capture;
        Site("OrvanEngine.DebugLogHandler", "Internal_Log")
            .Call<void>(c.type, NewScriptingString("from a script"), ScriptingObjectPtr(nullptr));
        const auto entries = capture.GetEntries();
        ASSERT_EQ(entries.size(), 1u) << c.type;
        EXPECT_EQ(entries[0].mode, c.mode) << c.type;
        EXPECT_EQ(entries[0].instanceID, 0);
    }
}

TEST_F(ApplicationBindingsTest, HashTextAndUnknownLayers)
{
    const std::string text = Text(Site("OrvanEngine.Hash128", "Internal_Hash128ToString")
                                      .Call<ScriptingStringPtr>(std::uint32_t(1), std::uint32_t(0), std::uint32_t(0), std::uint32_t(0)));
    // The first word is 1 and the text begins with 01, so a word is written from its lowest byte
    // up; the highest byte first would give 00000001. Four words make 2 + 30 = 32 digits.
    EXPECT_EQ(text, "01" + std::string(30, '0'));
    EXPECT_EQ(Site("OrvanEngine.LayerMask", "NameToLayer").Call<std::int32_t>(NewScriptingString("no such layer")), -1);
}

TEST(UnhandledExceptionBindings, WorkerThreadsReturnAndTheMainThreadEndsTheProcess)
{
    // In this style the death test starts the test program afresh for its child process instead of
    // only forking, which suits a test that has used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InternalCallSite& handler = Site("OrvanEngine.UnhandledExceptionHandler", "NativeUnhandledExceptionHandler");
    bool returned = false;
    std::thread worker([&] {
        handler.Call<void>();
        returned = true;
    });
    // The join orders the worker's write to returned before the read below, so a plain bool is
    // enough.
    worker.join();
    EXPECT_TRUE(returned);
    // Runs in a child process, so the ending of that process does not take the test run with it.
    EXPECT_DEATH(handler.Call<void>(), "");
}
