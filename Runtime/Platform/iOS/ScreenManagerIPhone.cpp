/*
 * Keeps the screen size, the requested resolution and the orientation in one g_State, which the
 * class's overrides and the free functions share. Requests for a resolution or orientation are
 * stored and turned to the matching shape; UpdateScreenSize then brings the surface's size,
 * settles the orientation and derives the screen size from both. A request alone therefore leaves
 * GetWidth and GetHeight unchanged until the next UpdateScreenSize. InstallScreenManagerIPhone has
 * to run before the screen manager is created.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include "Platform/Host/UIApplication.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <utility>

namespace
{
IPhoneScreenState g_State;

// Cameras with an implicit aspect follow the screen's new shape.
void TellCamerasAboutTheScreen()
{
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->UpdateCameraAspects();
}

bool IsPortrait(int orientation)
{
    return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
}

bool IsLandscape(int orientation)
{
    return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
}

// Swaps the requested sides when their shape contradicts the orientation: 1920x1080 in portrait
// becomes 1080x1920. A pair with a side at or below 0 is no full request and stays as it is, as
// does a square one or an orientation that is neither portrait nor landscape.
void NormaliseRequestedResolution(int orientation)
{
    int& width = g_State.requestedWidth;
    int& height = g_State.requestedHeight;
    if (width <= 0 || height <= 0)
        return;
    if ((IsPortrait(orientation) && height < width) || (IsLandscape(orientation) && width < height))
        std::swap(width, height);
}

ScreenManager* CreateScreenManagerIPhone()
{
    return new ScreenManagerIPhone();
}
}  // namespace

void ScreenManagerIPhone::SetRequestedResolution(int width, int height, int fullscreen, int refreshRate)
{
    ScreenManager::SetRequestedResolution(width, height, fullscreen, refreshRate);
    g_State.requestedWidth = width;
    g_State.requestedHeight = height;
    NormaliseRequestedResolution(GetEffectiveOrientation());
}

// No switch happens here: the arguments are ignored and success is reported. The size changes
// through UpdateScreenSize or SetScreenSize.
bool ScreenManagerIPhone::SetResolutionImmediate(int, int, bool, int)
{
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{g_State.screenWidth, g_State.screenHeight, 60};
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return UIApplication::sharedApplication().idleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    // A timeout of 30 enables the timer like any value but -1, and GetSleepTimeout then answers
    // 15, not 30.
    UIApplication::sharedApplication().setIdleTimerDisabled(timeout == -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return g_State.screenWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return g_State.screenHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    g_State.requestedOrientation = orientation;
    m_RequestedOrientation = orientation;
    // Automatic rotation names no shape of its own, so the current orientation decides how the
    // request is turned.
    NormaliseRequestedResolution(orientation == kOrientationAutoRotation ? g_State.currentOrientation : orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return g_State.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    ConsolePrint("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void InstallScreenManagerIPhone()
{
    SetScreenManagerCreator(&CreateScreenManagerIPhone);
}

void GetRequestedResolution(int& width, int& height)
{
    width = g_State.requestedWidth > 0 ? g_State.requestedWidth : g_State.screenWidth;
    height = g_State.requestedHeight > 0 ? g_State.requestedHeight : g_State.screenHeight;
}

bool IsOrientationAllowed(int orientation)
{
    const ScreenManager* manager = GetScreenManager();
    if (manager == nullptr || orientation < kOrientationPortrait || orientation > kOrientationLandscapeRight)
        return false;
    // The bit number is the orientation less one, so orientation 3 tests 1 << 2 = 4.
    return (manager->GetAllowedOrientations() & (1 << (orientation - 1))) != 0;
}

int GetEffectiveOrientation()
{
    return IsAutorotationRequested() ? g_State.currentOrientation : g_State.requestedOrientation;
}

bool IsAutorotationRequested()
{
    return g_State.requestedOrientation == kOrientationAutoRotation;
}

int UpdateScreenSize(int width, int height, int orientation)
{
    g_State.systemWidth = width;
    g_State.systemHeight = height;
    g_State.currentOrientation = orientation;
    // An unknown orientation still records the system size and clears the current orientation, but
    // leaves the screen size, the requests and the cameras alone.
    if (orientation == 0)
        return 0;
    // A 1334x750 surface reported as portrait becomes landscape left; a 750x1334 one reported as
    // landscape left becomes portrait upside down. A square surface keeps the reported
    // orientation.
    if (height < width && IsPortrait(orientation))
        g_State.currentOrientation =
            orientation == kOrientationPortrait ? kOrientationLandscapeLeft : kOrientationLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        g_State.currentOrientation =
            orientation == kOrientationLandscapeLeft ? kOrientationPortraitUpsideDown : kOrientationPortrait;
    // Has to come before the screen size is taken from the request: 1280x720 requested on a
    // 750x1334 portrait surface is turned first, giving a 720x1280 screen.
    NormaliseRequestedResolution(g_State.currentOrientation);
    // A fixed request follows what the surface shows. Automatic rotation is kept, or
    // IsAutorotationRequested would turn false after the first update.
    if (g_State.requestedOrientation != kOrientationAutoRotation)
        g_State.requestedOrientation = g_State.currentOrientation;
    g_State.screenWidth = g_State.requestedWidth > 0 ? g_State.requestedWidth : width;
    g_State.screenHeight = g_State.requestedHeight > 0 ? g_State.requestedHeight : height;
    TellCamerasAboutTheScreen();
    return g_State.currentOrientation;
}

// Sets the size directly, bypassing the requested resolution and the orientation.
void SetScreenSize(int width, int height)
{
    g_State.screenWidth = width;
    g_State.screenHeight = height;
    TellCamerasAboutTheScreen();
}

IPhoneScreenState GetIPhoneScreenState()
{
    return g_State;
}

void ResetIPhoneScreenState()
{
    g_State = IPhoneScreenState();
}
