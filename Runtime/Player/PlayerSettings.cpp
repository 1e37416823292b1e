/*
 * Stores the player's project settings, moves them to and from serialized data, and hands the ones
 * other systems need to the cursor and the log. Registration supplies field renames and a
 * post-initialisation step; loading then runs Transfer, and FinishLoad passes on the values.
 * CheckConsistency brings out-of-range values back into range, but FinishLoad also copes with data
 * it has not repaired yet. The default cursor has two routes, post-initialisation and FinishLoad,
 * because settings may arrive before or after the graphics device. The free functions read the
 * loaded object through its global manager slot.
 */
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>

namespace
{
// A container stored as a "vector" whose "Array" carries the align flag
// (the stream is padded to 4 after the elements), as strings do.
template <class Container>
struct AlignedArray
{
    static constexpr bool kAllowTypeConversion = true;
    // A reference, so elements are read straight into the caller's container; the wrapper needs to
    // live no longer than the transfer call.
    Container& data;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The array itself is transferred without flags and the padding is requested separately
        // afterwards, which puts the alignment on the inner array and not on the field that holds
        // it.
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
        transfer.Align();
    }
};

// Wraps the container for a single call and names the type "vector" explicitly, since the stored
// type name would otherwise have to come from the wrapper.
template <class TransferFunction, class Container>
void TransferAlignedArray(TransferFunction& transfer, Container& data, const char* name)
{
    AlignedArray<Container> array{data};
    transfer.TransferWithTypeString(array, name, "vector");
}

// The texture references are stored under their class's name; this layer
// never dereferences them.
template <class TransferFunction>
void TransferTextureReference(TransferFunction& transfer, PPtr<Texture2D>& reference, const char* name)
{
    transfer.TransferWithTypeString(reference, name, "PPtr<Texture2D>");
}

// Copies the values into the shared cursor record, so a later change to the settings object does
// not show there until this runs again. The texture is passed on as an instance ID and is not
// loaded here.
void InstallDefaultCursor(const PlayerSettings& settings)
{
    DefaultCursor& cursor = GetDefaultCursor();
    cursor.textureInstanceID = settings.defaultCursor.GetInstanceID();
    cursor.hotspotX = settings.cursorHotspot.x;
    cursor.hotspotY = settings.cursorHotspot.y;
    // Raised even if no texture is assigned: it says that the settings were delivered, not that a
    // custom cursor exists.
    cursor.isSet = true;
}

// Class initialisation: data stored under the older names is read into the
// newer fields.
void RegisterPlayerSettingsFieldRenames()
{
    // Arguments run from the old name to the new one, and the new one must match the string used
    // in Transfer. Old data holding "defaultWebScreenWidth" therefore lands in
    // defaultScreenWidthWeb. The class name limits the renames to this class.
    RegisterFieldRename(PlayerSettings::kClassName, "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename(PlayerSettings::kClassName, "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename(PlayerSettings::kClassName, "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterFieldRename(PlayerSettings::kClassName, "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename(PlayerSettings::kClassName, "enableHWStatistics", "submitAnalytics");
}

// Class post-initialisation (graphics start-up).
void InstallDefaultCursorFromLoadedSettings()
{
    // The cast also passes over a test's stand-in in slot 0.
    if (const PlayerSettings* settings = dynamic_cast<const PlayerSettings*>(GetPlayerSettingsRaw()))
        InstallDefaultCursor(*settings);
}
} // namespace

PlayerSettings::PlayerSettings(MemoryLabel label) : GlobalGameManager(label)
{
    // Construction leaves every string empty; a reset gives the two bundle
    // texts their defaults.
    bundleIdentifier.clear();
    bundleVersion.clear();
}

// One function describes the layout for every kind of transfer, so the order of the calls, the
// stored names and the Align calls together form the data format. Moving, adding or dropping a
// call shifts everything after it for a reader that goes by position, and changing a name loses
// the value for a reader that matches by name.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class data comes first in the stream, ahead of the fields declared here.
    Super::Transfer(transfer);
    // Belongs to the layout below; data carrying another version can be told apart by it.
    transfer.SetVersion(8);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // Padding after small fields brings the next one back to a multiple of 4. A one-byte flag at
    // offset 16 ends at 17, and the stream moves on to 20.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferTextureReference(transfer, defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", kCompactRecordMetaFlag);
    TransferTextureReference(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // This list and preloadedAssets carry their own padding through TransferAlignedArray, so no
    // Align call follows them here.
    TransferAlignedArray(transfer, m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    // A run of 21 flags shares the one Align after allowFullscreenSwitch. At one byte per flag
    // that makes 21 bytes and 3 of padding, 24 in total.
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name, spaces included, differs from the member's name, and so does that of
    // prepareIOSForRecording below. Existing data is matched by these strings, so they must not be
    // tidied up to follow the members.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // Mode 0 is no longer offered; data that still holds it means mode 1.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // This flag and the next two are each followed by their own Align, so at one byte per flag
    // they take 4 bytes apiece. Merging the three Align calls into one would shrink 12 bytes to 4
    // and move all later fields.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    // Here five flags share a single Align: at one byte per flag, 5 bytes and 3 of padding.
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    TransferTextureReference(transfer, ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    // One of the fields that also receives data stored under an older name, here
    // "iPhoneBundleIdentifier".
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    TransferAlignedArray(transfer, preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    // Directly after another Align the position is already a multiple of 4, so this call adds no
    // bytes.
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

ORVAN_IMPLEMENT_SERIALIZE(PlayerSettings)

void PlayerSettings::Reset()
{
    Super::Reset();
    // Assigns a freshly built set of defaults to the PlayerSettingsFields part alone, leaving the
    // object's identity and its other base data as they are. A field added to that struct is reset
    // without any change here, whereas one declared directly in PlayerSettings would not be.
    static_cast<PlayerSettingsFields&>(*this) = PlayerSettingsFields();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values go to the nearest limit: a stored 7 becomes 3 and a stored -1 becomes 0.
    // Only this path is limited here, m_MobileRenderingPath is not.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    // The list must hold one entry per log type because it is indexed by type. Missing entries are
    // filled with 1, the same value FinishLoad falls back on.
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        m_StackTraceTypes.resize_initialized(kStackTraceTypeCount, 1);
}

void PlayerSettings::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Settings read from a file after the graphics start-up (a reload)
    // still reach the cursor; before it, the start-up's post-initialisation
    // installs it.
    constexpr int kLoadedFromFileBits = int(AwakeFromLoadMode::LoadedFromFile);
    // Without a device the cursor is left to the post-initialisation step, and an awake that does
    // not come from a file leaves the installed cursor alone.
    if ((int(mode) & kLoadedFromFileBits) != 0 && IsGfxDevice())
        InstallDefaultCursor(*this);
    // Runs for every mode, unlike the cursor step, so the log's settings follow this object each
    // time it finishes loading.
    for (int i = 0; i < kStackTraceTypeCount; ++i)
    {
        // A list the consistency check has not repaired yet is not read
        // past its end: the missing types keep the fill value.
        const int kind = static_cast<std::size_t>(i) < m_StackTraceTypes.size() ? m_StackTraceTypes[i] : 1;
        SetStackTraceType(static_cast<LogType>(i), static_cast<StackTraceLogType>(kind));
    }
}

// The numbers are a fixed contract with callers: 0 portrait, 1 upside down, 2 landscape right, 3
// landscape left. Right comes before left, so the last two cases must not be swapped.
bool PlayerSettings::IsAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        // A value such as 4 or -1 is reported against this object's instance ID and counts as not
        // allowed.
        ReportLogEntry("orientation out of range", 0, "", 0, kLogModeError, GetInstanceID());
        return false;
    }
}

// Falls back to 0 when the graphics device cannot read and write sRGB: a stored 1 then yields 0,
// while m_ActiveColorSpace keeps the project's choice.
int PlayerSettings::GetColorSpaceForDevice() const
{
    return GetGraphicsCaps().hasSRGBReadWrite ? m_ActiveColorSpace : 0;
}

// For callers that run after the global managers are loaded; the slot must hold a real
// PlayerSettings because the cast does not check the type. Code that may run earlier takes
// GetPlayerSettingsRaw and tests for null.
PlayerSettings& GetPlayerSettings()
{
    GameManager* manager = GetGlobalManager(ManagerContext::kPlayerSettings);
    ASSERT(manager != nullptr, "PlayerSettings: the global managers are not loaded");
    return *static_cast<PlayerSettings*>(manager);
}

GameManager* GetPlayerSettingsRaw()
{
    return GetGlobalManager(ManagerContext::kPlayerSettings);
}

// This getter and the three after it go through GetPlayerSettings and so share its precondition.
// The flags are turned into plain 0 or 1 for callers that expect an int.
int GetDisableDepthAndStencilBuffers()
{
    return GetPlayerSettings().disableDepthAndStencilBuffers ? 1 : 0;
}

int GetUseOSAutorotation()
{
    return GetPlayerSettings().useOSAutorotation ? 1 : 0;
}

int GetAccelerometerFrequency()
{
    return GetPlayerSettings().accelerometerFrequency;
}

int GetAppInBackgroundBehavior()
{
    return GetPlayerSettings().iosAppInBackgroundBehavior;
}

void RegisterPlayerSettingsClass()
{
    // The renames go in with class initialisation so that they are known before any settings data
    // is read, while the cursor step waits for post-initialisation, when the settings may already
    // be loaded.
    RegisterEngineClassCallbacks(PlayerSettings::kClassID, &ObjectClass<PlayerSettings>::RegisterRTTI,
                                 &RegisterPlayerSettingsFieldRenames, &InstallDefaultCursorFromLoadedSettings,
                                 nullptr);
}
