#pragma once
// The device's screen manager. The screen state lives in process-wide values
// that the shell updates whenever the game view's surface changes size or the
// interface rotates (UpdateScreenSize), and that the view controllers and the
// surface code read back. A requested resolution always takes the shape of
// the orientation it is shown in. Main thread.

#include "Runtime/Shaders/Renderers/ScreenManager.h"

class ScreenManagerIPhone final : public ScreenManager
{
public:
    void SetRequestedResolution(int width, int height, int fullscreen, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    // 15 while the system idle timer runs, -1 while it is disabled.
    int GetSleepTimeout() const override;
    // -1 disables the system idle timer; any other value enables it.
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // The shell owns the orientation: this only complains.
    void SetScreenOrientation(int orientation) override;
};

// Installs ScreenManagerIPhone as what CreateScreenManager makes.
void InstallScreenManagerIPhone();

// Functions for the shell.
// Each requested value when above 0, else the screen value.
void GetRequestedResolution(int& width, int& height);
// The orientation's bit is set in the screen manager's allowed mask.
bool IsOrientationAllowed(int orientation);
// The current orientation under automatic rotation, else the requested one.
int GetEffectiveOrientation();
bool IsAutorotationRequested();
// Takes the surface's new size and the reported orientation; the surface's
// shape wins over the orientation. Answers the current orientation (0 when
// the orientation is unknown).
int UpdateScreenSize(int width, int height, int orientation);
void SetScreenSize(int width, int height);

// The process-wide screen state, for the shell's views and for tests.
struct IPhoneScreenState
{
    int systemWidth = 0;
    int systemHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int currentOrientation = 0;
    int requestedOrientation = 0;
};
IPhoneScreenState GetIPhoneScreenState();
// Test control: back to the state at start-up.
void ResetIPhoneScreenState();
