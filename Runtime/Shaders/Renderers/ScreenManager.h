#pragma once
// ScreenManager: the one process-wide object that answers screen questions
// (size, dpi, orientation, fullscreen, cursor) and takes screen requests. A
// resolution change is requested first and applied later: the request keeps
// -1 for each value not asked for, and ApplyRequestedResolution completes
// the missing ones from the current state. The base class answers for a
// screen that supports nothing; the device's screen manager overrides the
// platform operations and is what CreateScreenManager makes, through the
// creator the application shell installs.
//
// LowerResBlitTexture stands for the application's intermediate render
// surface when rendering happens below the screen's resolution and the
// result is blitted to the screen: it has no pixels of its own, the shell
// binds the surface's native texture to its texture id.
//
// Main thread.

#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <vector>

// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 automatic rotation. Orientation k is bit
// 1 << (k - 1) of the allowed-orientation mask.
constexpr int kOrientationPortrait = 1;
constexpr int kOrientationPortraitUpsideDown = 2;
constexpr int kOrientationLandscapeLeft = 3;
constexpr int kOrientationLandscapeRight = 4;
constexpr int kOrientationAutoRotation = 5;
constexpr int kAllowedPortrait = 1;
constexpr int kAllowedPortraitUpsideDown = 2;
constexpr int kAllowedLandscapeLeft = 4;
constexpr int kAllowedLandscapeRight = 8;

struct ScreenResolution
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;
};

class LowerResBlitTexture final : public Texture
{
public:
    // Erases the id from the device's texture id map: the native texture
    // belongs to the shell, so no device texture is freed.
    void CleanupBeforeDestroy() override;

    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference*, int, bool, int) const override { return false; }
    // The operation this class adds after the texture operations.
    virtual int GetBlitSurfaceKind() const { return 0; }

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    friend class ScreenManager;
    explicit LowerResBlitTexture(MemoryLabel label) : Texture(label) {}
    ~LowerResBlitTexture() override = default;

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Virtual operations, in their fixed order.

    // fullscreen: 1 fullscreen, other values windowed, -1 not asked for.
    virtual void SetRequestedResolution(int width, int height, int fullscreen, int refreshRate);
    // False (nothing applied) when nothing is requested; otherwise applies
    // the request completed from the current state and clears it.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual void PlatformOperationA() {}
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const { return GetScreenSize(); }
    // Width and height of the screen, refresh rate 0.
    virtual ScreenResolution GetScreenSize() const;
    virtual bool CanApplyCursorState() const { return true; }
    virtual void ApplyCursorState(bool visible) { (void)visible; }
    virtual int GetCursorLockState() const { return 0; }
    virtual void SetCursorLockState(int state) { (void)state; }
    virtual bool GetPlatformFlagA() const { return true; }
    virtual void SetPlatformFlagA(bool value) { (void)value; }
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) { (void)timeout; }
    virtual bool GetPlatformFlagB() const { return true; }
    virtual void SetPlatformFlagB(bool value) { (void)value; }
    virtual bool GetShowCursor() const { return m_ShowCursor; }
    virtual void SetShowCursor(bool show);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Requests the current mode again (the missing values of a pending
    // request from the current state), so that the next apply re-applies it.
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetFullscreen() const { return m_Fullscreen; }
    virtual int GetPlatformValueA() const { return 0; }
    virtual int GetPlatformValueB() const { return 0; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets (enabled) or clears the bits of the allowed-orientation mask, then
    // asks the platform to re-evaluate the interface orientation.
    virtual void SetAllowedOrientation(int bits, bool enabled);
    virtual void PlatformOperationB() {}

    // Stores the flag; false also unlocks the cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // The player settings' four autorotation flags, as allowed orientations.
    void EnableOrientationsFromPlayerSettings();
    // The player settings' default orientation 0, 1, 2, 3 requests 1, 2, 4,
    // 3; any other value requests nothing.
    void RequestDefaultOrientation(int settingValue);
    // Created on first use, then the same object.
    LowerResBlitTexture* GetLowerResBlitTexture();

    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

    // Whether the pointer is over the player's window; the frame loop
    // samples it each frame outside batch mode.
    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // The display the frame is drawing, -1 between frames.
    void SetRenderingDisplay(int displayIndex) { m_RenderingDisplay = displayIndex; }
    int GetRenderingDisplay() const { return m_RenderingDisplay; }

protected:
    // The pending request completed from the current state.
    void CompleteRequest(int& width, int& height, bool& fullscreen, int& refreshRate) const;

    std::int32_t m_RequestedWidth = -1;
    std::int32_t m_RequestedHeight = -1;
    std::int32_t m_RequestedFullscreen = -1;
    std::int32_t m_RequestedRefreshRate = -1;
    std::uint64_t m_ReservedA = 0;
    std::uint8_t m_CursorState = 1;
    std::uint8_t m_Flags = 1;
    bool m_AllowCursorLock = true;
    bool m_ShowCursor = false;
    bool m_Fullscreen = false;
    std::int32_t m_AllowedOrientations = 0;
    std::int32_t m_ScreenOrientation = kOrientationPortrait;
    std::int32_t m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    std::uint64_t m_ReservedB = 0;
    bool m_CursorInsideWindow = false;
    std::int32_t m_RenderingDisplay = -1;
};

// The platform's screen manager, made with new; installed by the shell.
using ScreenManagerCreator = ScreenManager* (*)();
void SetScreenManagerCreator(ScreenManagerCreator creator);
// Makes the global screen manager through the creator (none without one),
// destroying the one made before.
void CreateScreenManager();
void DestroyScreenManager();
// Null before CreateScreenManager.
ScreenManager* GetScreenManager();

// What asks the platform to re-evaluate the interface orientation; the shell
// installs it. Every request is counted, with or without a hook.
using OrientationReevaluationHook = void (*)();
void SetOrientationReevaluationHook(OrientationReevaluationHook hook);
int GetOrientationReevaluationCount();
