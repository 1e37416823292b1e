#pragma once
// What the frame loop asks of the engine's iOS layer: which displays to
// draw and the events recorded between frames for delivery to scripts.
//
// Main thread.

// The displays connected, as the shell's display manager counts them.
int GetDisplayCount();
// Whether a lost device may be ignored for the display, which is what
// decides that the display is drawn: only display 0 passes.
bool IsDeviceLostIgnorable(int displayIndex);

// The events the shell records between frames, in the order the frame
// delivers them. kDeferredUnused is never set.
enum DeferredPlayerEvent
{
    kDeferredDisplaysUpdated,
    kDeferredBannerClicked,
    kDeferredBannerLoaded,
    kDeferredBannerFailed,
    kDeferredInterstitialLoaded,
    kDeferredInterstitialViewed,
    kDeferredUnused,
    kDeferredResignActive,
    kDeferredBecomeActive,
    kDeferredPlayerEventCount
};
void SetDeferredPlayerEvent(DeferredPlayerEvent event);
bool IsDeferredPlayerEventSet(DeferredPlayerEvent event);

// Delivers the events recorded since the last frame, each once, then clears
// them. The pause pair reaches scripts as "OnApplicationPause", a changed
// display list as Display.FireDisplaysUpdated and the ad events as the Fire
// methods of the script classes ADBannerView and ADInterstitialAd.
void ProcessDeferredPlayerEvents();

// The ad layer's notifications, each recorded for the next frame.
void NotifyBannerWasClicked();
void NotifyBannerWasLoaded();
void NotifyBannerFailedToLoad();
void NotifyInterstitialWasLoaded();
void NotifyInterstitialWasViewed();

// The shell's system ad objects (banner, interstitial) are released through
// the functions it installs; scripts hand back the address they were given.
// Without a function, or for address 0, nothing happens.
using AdObjectReleaseFunction = void (*)(void* object);
void SetAdObjectReleaseFunctions(AdObjectReleaseFunction banner, AdObjectReleaseFunction interstitial);
void ReleaseBannerAdObject(void* object);
void ReleaseInterstitialAdObject(void* object);
