#pragma once
// PlayerSettings: the global manager (table slot 0, class 129) holding the
// project-wide player options chosen when the build was made: identity,
// bundle identifier and version, default cursor, screen size and
// orientation rules, rendering path and colour space, stack-trace policy
// per log type, audio-session wishes, cloud-service identity, and a long
// tail of other platforms' options that the file format carries along
// (read and written in their place, otherwise unused).
//
// Loaded with the global managers, then read only, except runInBackground
// and graphicsJobs, which their two owners change at run time.
//
// Bad input: the consistency check clamps the rendering path to 0..3, the
// colour space to 0..1 and brings the stack-trace list to six entries; a
// stored "macFullscreenMode" of 0 reads as 1; IsAutorotationAllowed logs
// "orientation out of range" for an orientation outside 0..3.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

class Texture2D;

// The aspect ratios the desktop start-up dialog offers; stored as "4:3",
// "5:4", "16:10", "16:9", "Others".
struct AspectRatios
{
    static const char* GetTypeString() { return "AspectRatios"; }

    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// Every option that a reset restores, with its reset value.
struct PlayerSettingsFields
{
    GUID productGUID;
    bool AndroidProfiler = false;
    // 4: automatic rotation.
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    bool useOnDemandResources = false;
    // Updates per second.
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    PPtr<Texture2D> defaultCursor;
    // Pixels.
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    // 0 gamma, 1 linear.
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    // Indexed by log type: 0 none, 1 script only, 2 full.
    dynamic_array<int> m_StackTraceTypes = dynamic_array<int>(6, 1, kMemManager);
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int tizenShowActivityIndicatorOnLoading = -1;
    int iosAppInBackgroundBehavior = 0;
    int displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    // Stored as "Override IPod Music".
    bool overrideIPodMusic = false;
    bool muteOtherAudioSources = false;
    // Stored as "Prepare IOS For Recording".
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    bool allowFullscreenSwitch = true;
    int macFullscreenMode = 2;
    int d3d9FullscreenMode = 1;
    int d3d11FullscreenMode = 1;
    unsigned int xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    bool uiUse16BitDepthBuffer = false;
    bool ignoreAlphaClear = false;
    int xboxOneResolution = 0;
    int xboxOneMonoLoggingLevel = 0;
    int xboxOneLoggingLevel = 1;
    PPtr<Texture2D> ps3SplashScreen;
    int videoMemoryForVertexBuffers = 0;
    int psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int wiiUTVResolution = 0;
    int wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int wiiUControllerCount = 0;
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0";
    dynamic_array<PPtr<Object>> preloadedAssets = dynamic_array<PPtr<Object>>(kMemManager);
    bool metroEnableIndependentInputSource = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool singlePassStereoRendering = false;
    bool protectGraphicsMemory = false;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled = false;
};

class PlayerSettings : public GlobalGameManager, public PlayerSettingsFields
{
    ORVAN_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129, "PlayerSettings", false)
    // Class version 8.
    ORVAN_DECLARE_SERIALIZE(PlayerSettings)

public:
    static constexpr int kStackTraceTypeCount = 6;

    void Reset() override;
    void CheckConsistency() override;
    // Applies the stack-trace policy of every log type.
    void FinishLoad(AwakeFromLoadMode mode) override;

    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3
    // landscape left; any other logs "orientation out of range" and is not
    // allowed.
    bool IsAutorotationAllowed(int orientation) const;
    // m_ActiveColorSpace on a device that reads and writes sRGB, else 0
    // (gamma).
    int GetColorSpaceForDevice() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }

    // Not restored by a reset: set at construction.
    AspectRatios m_SupportedAspectRatios;

protected:
    explicit PlayerSettings(MemoryLabel label);
    ~PlayerSettings() override = default;
};

// Slot 0; the global managers must be loaded.
PlayerSettings& GetPlayerSettings();
// Slot 0 untyped; null until the global managers are loaded.
GameManager* GetPlayerSettingsRaw();

// What the application shell reads of the loaded settings (surface
// creation, view controllers, sensors, resigning active); the global
// managers must be loaded.
int GetDisableDepthAndStencilBuffers();
int GetUseOSAutorotation();
// Updates per second; 0 or below leaves the accelerometer off.
int GetAccelerometerFrequency();
int GetAppInBackgroundBehavior();

// Enters PlayerSettings into the class registration table (unless the id
// has an entry already), with the class initialisation that registers its
// older field names and the post-initialisation that installs the default
// cursor.
void RegisterPlayerSettingsClass();
