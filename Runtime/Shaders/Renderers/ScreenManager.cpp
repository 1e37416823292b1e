/*
 * Implements the platform-independent part of the screen manager and owns its single global
 * instance. A resolution request is only stored; ApplyRequestedResolution later fills its gaps
 * from the current state, passes it to the virtual SetResolutionImmediate and clears it.
 * Orientation changes update a mask and then call an installed hook. The creator must be installed
 * before CreateScreenManager, which otherwise does nothing. The creator, hook and re-evaluation
 * count live outside the instance and outlast it.
 */
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Player/PlayerSettings.h"

#include <new>

namespace
{
ScreenManagerCreator s_Creator = nullptr;
ScreenManager* s_ScreenManager = nullptr;
OrientationReevaluationHook s_ReevaluationHook = nullptr;
int s_ReevaluationCount = 0;

constexpr int kBlitTextureHideFlags = 61;
} // namespace

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // Not the texture's own clean-up: the id names the shell's surface.
    NamedObject::CleanupBeforeDestroy();
    TextureIdMap::RemoveTexture(m_TextureID);
}

void ScreenManager::SetRequestedResolution(int width, int height, int fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::CompleteRequest(int& width, int& height, bool& fullscreen, int& refreshRate) const
{
    // Each value is completed on its own: a request for width 1280 alone on a 1920 by 1080 screen
    // becomes 1280 by 1080. For fullscreen, 1 means true and any other value except -1 means
    // windowed.
    width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : GetFullscreen();
    refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetScreenSize().refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    int refreshRate = 0;
    CompleteRequest(width, height, fullscreen, refreshRate);
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // The request is cleared whatever SetResolutionImmediate answers, so a refused mode is not
    // tried again on the next call.
    m_RequestedWidth = -1;
    m_RequestedHeight = -1;
    m_RequestedFullscreen = -1;
    m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    // The base class cannot change modes. A platform class overrides this to make requests take
    // effect.
    return false;
}

ScreenResolution ScreenManager::GetScreenSize() const
{
    ScreenResolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    // ApplyCursorState is virtual and an override can reach m_CursorState, so the value is put
    // back after the call.
    const std::uint8_t savedState = m_CursorState;
    if (CanApplyCursorState())
        ApplyCursorState(GetCursorLockState() != 1);
    else
        ApplyCursorState(false);
    m_CursorState = savedState;
}

void ScreenManager::RequestCurrentResolution()
{
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    int refreshRate = 0;
    CompleteRequest(width, height, fullscreen, refreshRate);
    SetRequestedResolution(width, height, fullscreen ? 1 : 0, refreshRate);
}

void ScreenManager::SetAllowedOrientation(int bits, bool enabled)
{
    if (enabled)
        m_AllowedOrientations |= bits;
    else
        m_AllowedOrientations &= ~bits;
    // The mask is already updated here, so a hook that reads it sees the new orientations.
    ++s_ReevaluationCount;
    if (s_ReevaluationHook != nullptr)
        s_ReevaluationHook();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetCursorLockState(0);
}

void ScreenManager::EnableOrientationsFromPlayerSettings()
{
    const PlayerSettings& settings = GetPlayerSettings();
    // Each call sets or clears its own bit, so flags that are off also remove earlier permissions.
    // Portrait and landscape left alone leave 1 | 4 = 5 in these four bits. The base
    // SetAllowedOrientation runs the hook on each of the four calls.
    SetAllowedOrientation(kAllowedPortrait, settings.allowedAutorotateToPortrait);
    SetAllowedOrientation(kAllowedPortraitUpsideDown, settings.allowedAutorotateToPortraitUpsideDown);
    SetAllowedOrientation(kAllowedLandscapeRight, settings.allowedAutorotateToLandscapeRight);
    SetAllowedOrientation(kAllowedLandscapeLeft, settings.allowedAutorotateToLandscapeLeft);
}

void ScreenManager::RequestDefaultOrientation(int settingValue)
{
    // The settings put landscape right before landscape left, the reverse of the orientation
    // constants, so adding 1 to the setting would swap the two. The range test below keeps the
    // index inside this table.
    static constexpr int kOrientations[] = {kOrientationPortrait, kOrientationPortraitUpsideDown,
                                            kOrientationLandscapeRight, kOrientationLandscapeLeft};
    if (settingValue < 0 || settingValue > 3)
        return;
    RequestOrientation(kOrientations[settingValue]);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTexture != nullptr)
        return m_LowerResBlitTexture;
    void* memory = LabelledNew(sizeof(LowerResBlitTexture), kMemBaseObject, 16, "", 0);
    auto* texture = new (memory) LowerResBlitTexture(kMemBaseObject);
    // The object gets its instance id before it is reset and loaded, and is cached only once fully
    // set up. Its size stays 0 by 0 until SetSize is called.
    AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->FinishLoad(AwakeFromLoadMode::Created);
    texture->SetHideFlags(kBlitTextureHideFlags);
    m_LowerResBlitTexture = texture;
    return texture;
}

void SetScreenManagerCreator(ScreenManagerCreator creator)
{
    s_Creator = creator;
}

void CreateScreenManager()
{
    // Without a creator an existing manager is left in place.
    if (s_Creator == nullptr)
        return;
    // Made again (a second scene set up over the first), the new one replaces
    // the old, which would otherwise be lost.
    DestroyScreenManager();
    // The old manager is gone before the creator runs, so GetScreenManager answers null during
    // that call.
    s_ScreenManager = s_Creator();
}

void DestroyScreenManager()
{
    // Deleting through the base works because its destructor is virtual, and it requires the
    // creator to have used new. With no manager this does nothing.
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager* GetScreenManager()
{
    return s_ScreenManager;
}

void SetOrientationReevaluationHook(OrientationReevaluationHook hook)
{
    // Passing null removes the hook, and requests are still counted.
    s_ReevaluationHook = hook;
}

int GetOrientationReevaluationCount()
{
    return s_ReevaluationCount;
}
