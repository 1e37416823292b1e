/*
 * Drives the iPhone screen manager through surface size updates and script-side requests, then
 * checks what it reports and how cameras follow. The fixture creates a new manager over reset
 * screen state for each test. Requests arrive through Screen(), while UpdateScreenSize stands for
 * the device reporting a surface, and the two are kept apart: a request does not decide the
 * effective orientation when the surface has another shape.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// Global because the console hook is a plain function pointer and can carry no state of its own.
std::string g_Console;

// Appends the formatted text to g_Console; anything past 255 characters of one message is cut off
// by vsnprintf.
bool CaptureConsole(int, const char* format, va_list args)
{
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    g_Console += line;
    return false;
}

class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetIPhoneScreenState();
        // Has to come before CreateScreenManager, which builds the manager through the installed
        // creator. TearDown clears that creator again.
        InstallScreenManagerIPhone();
        CreateScreenManager();
    }
    void TearDown() override
    {
        // Undoes what a test did to the sleep timeout, and has to run while the manager still
        // exists.
        GetScreenManager()->SetSleepTimeout(0);
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        ResetIPhoneScreenState();
    }
    ScreenManager& Screen() { return *GetScreenManager(); }
};
}  // namespace

// The requested size is kept in the shape of the requested orientation: 640x1136 asked for in
// landscape becomes 1136x640. Requesting portrait afterwards turns it back without a new
// SetRequestedResolution call.
TEST_F(ScreenManagerIPhoneTest, RequestTakesTheOrientationsShape)
{
    Screen().RequestOrientation(kOrientationLandscapeLeft);
    Screen().SetRequestedResolution(640, 1136, 1, 60);
    IPhoneScreenState state = GetIPhoneScreenState();
    EXPECT_EQ(state.requestedWidth, 1136);
    EXPECT_EQ(state.requestedHeight, 640);

    Screen().RequestOrientation(kOrientationPortrait);
    state = GetIPhoneScreenState();
    EXPECT_EQ(state.requestedWidth, 640);
    EXPECT_EQ(state.requestedHeight, 1136);
    EXPECT_EQ(Screen().GetRequestedOrientation(), kOrientationPortrait);

    int width = 0;
    int height = 0;
    GetRequestedResolution(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 1136);
}

TEST_F(ScreenManagerIPhoneTest, SurfaceShapeWinsOverTheReportedOrientation)
{
    struct Case
    {
        int width, height, orientation, expected;
    };
    // When shape and reported orientation disagree, the answer is an orientation that fits the
    // shape: a 1136x640 surface reported as portrait counts as landscape left, and one reported as
    // upside down as landscape right. A report that fits is kept, and 0 stays 0.
    const Case cases[] = {
        {1136, 640, kOrientationPortrait, kOrientationLandscapeLeft},
        {1136, 640, kOrientationPortraitUpsideDown, kOrientationLandscapeRight},
        {640, 1136, kOrientationLandscapeLeft, kOrientationPortraitUpsideDown},
        {640, 1136, kOrientationLandscapeRight, kOrientationPortrait},
        {640, 1136, kOrientationPortrait, kOrientationPortrait},
        {640, 1136, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The result is both returned and stored in the manager, so callers may use either.
        EXPECT_EQ(UpdateScreenSize(c.width, c.height, c.orientation), c.expected);
        EXPECT_EQ(Screen().GetScreenOrientation(), c.expected);
    }
    UpdateScreenSize(1136, 640, kOrientationLandscapeLeft);
    EXPECT_EQ(Screen().GetWidth(), 1136);
    EXPECT_EQ(Screen().GetHeight(), 640);
    const ScreenResolution current = Screen().GetCurrentResolution();
    EXPECT_EQ(current.refreshRate, 60);
}

// Autorotation is remembered as a request, separate from the orientation in effect. The second
// half requests portrait but reports a landscape surface: the request ends autorotation, yet the
// effective orientation is landscape right.
TEST_F(ScreenManagerIPhoneTest, AutorotationRequestSurvivesRotation)
{
    Screen().RequestOrientation(kOrientationAutoRotation);
    Screen().SetRequestedResolution(640, 1136, 1, 60);
    UpdateScreenSize(1136, 640, kOrientationLandscapeLeft);
    EXPECT_TRUE(IsAutorotationRequested());
    EXPECT_EQ(GetEffectiveOrientation(), kOrientationLandscapeLeft);
    EXPECT_EQ(Screen().GetWidth(), 1136);
    EXPECT_EQ(Screen().GetHeight(), 640);

    Screen().RequestOrientation(kOrientationPortrait);
    UpdateScreenSize(1136, 640, kOrientationLandscapeRight);
    EXPECT_FALSE(IsAutorotationRequested());
    EXPECT_EQ(GetEffectiveOrientation(), kOrientationLandscapeRight);
}

// The getter does not simply return what was set: -1 reads back as -1, but 0 reads back as 15.
TEST_F(ScreenManagerIPhoneTest, SleepTimeoutFollowsTheIdleTimer)
{
    Screen().SetSleepTimeout(-1);
    EXPECT_EQ(Screen().GetSleepTimeout(), -1);
    Screen().SetSleepTimeout(0);
    EXPECT_EQ(Screen().GetSleepTimeout(), 15);
}

TEST_F(ScreenManagerIPhoneTest, ShellQueriesAndTheRefusedSetter)
{
    Screen().SetAllowedOrientation(kAllowedLandscapeLeft, true);
    EXPECT_TRUE(IsOrientationAllowed(kOrientationLandscapeLeft));
    EXPECT_FALSE(IsOrientationAllowed(kOrientationPortrait));
    EXPECT_EQ(Screen().GetDPI(), 326.0f);

    UpdateScreenSize(640, 1136, kOrientationPortrait);
    g_Console.clear();
    // Installed around the one refused call, so g_Console holds that call's message and nothing
    // else.
    SetConsoleHook(&CaptureConsole);
    Screen().SetScreenOrientation(kOrientationLandscapeLeft);
    SetConsoleHook(nullptr);
    EXPECT_EQ(g_Console, "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    // The refused call leaves the orientation from UpdateScreenSize in place.
    EXPECT_EQ(Screen().GetScreenOrientation(), kOrientationPortrait);
}

TEST_F(ScreenManagerIPhoneTest, RotatingTheDeviceReshapesEveryImplicitCamera)
{
    UpdateScreenSize(640, 1136, kOrientationPortrait);
    StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::Engine);
    Camera& first = *CreateGameObject("first", {"Transform", "Camera"}).QueryComponent<Camera>();
    Camera& second = *CreateGameObject("second", {"Transform", "Camera"}).QueryComponent<Camera>();
    Camera& fixed = *CreateGameObject("fixed", {"Transform", "Camera"}).QueryComponent<Camera>();
    // An aspect set by hand takes this camera out of the automatic updates, so it stays at 2.0
    // through the rotation, while the others go from 640/1136 (about 0.56) to 1136/640 (1.775).
    fixed.SetAspect(2.0f);
    EXPECT_FLOAT_EQ(640.0f / 1136.0f, first.GetAspect());

    UpdateScreenSize(1136, 640, kOrientationLandscapeLeft);
    EXPECT_FLOAT_EQ(1136.0f / 640.0f, first.GetAspect());
    EXPECT_FLOAT_EQ(1136.0f / 640.0f, second.GetAspect());
    EXPECT_FLOAT_EQ(2.0f, fixed.GetAspect());
    // The display's buffers coming back at a new size tell the cameras too.
    SetScreenSize(1000, 1000);
    EXPECT_FLOAT_EQ(1.0f, second.GetAspect());
    // Stopped here because the fixture's TearDown does not do it; the camera references above must
    // not be used afterwards.
    StopObjectModel();
}
