/*
 * Gathers events between frames as one flag each and hands them to scripts in a fixed order when
 * asked. The Notify functions record through SetDeferredPlayerEvent; ProcessDeferredPlayerEvents
 * takes each flag and calls the matching script method or sends the pause message. The flags have
 * no lock, so recording and delivery belong on one thread. Releasing ad objects is separate and
 * happens at once.
 */
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

#include "Runtime/Platform/iOS/ApplicationGlue.h"

#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"

#include <utility>

namespace
{
// A flag, not a counter: two banner clicks between frames reach scripts as one.
bool s_Deferred[kDeferredPlayerEventCount] = {};

// Clears the flag before the caller delivers, so the same event recorded again by a script handler
// survives until the next call.
bool TakeDeferred(DeferredPlayerEvent event)
{
    const bool set = s_Deferred[event];
    s_Deferred[event] = false;
    return set;
}

void SendApplicationPause(bool paused)
{
    MessageData data = MessageData::FromBool(paused);
    SendMessageToAllGameObjects(kOnApplicationPause, data);
}
} // namespace

int GetDisplayCount()
{
    return ShellDisplayCount();
}

bool IsDeviceLostIgnorable(int displayIndex)
{
    return displayIndex == 0;
}

void SetDeferredPlayerEvent(DeferredPlayerEvent event)
{
    // The value kDeferredPlayerEventCount is itself refused, since it would index one past the
    // array.
    if (event >= 0 && event < kDeferredPlayerEventCount)
        s_Deferred[event] = true;
}

bool IsDeferredPlayerEventSet(DeferredPlayerEvent event)
{
    return event >= 0 && event < kDeferredPlayerEventCount && s_Deferred[event];
}

void ProcessDeferredPlayerEvents()
{
    // The flag is taken first in the condition, so without a scripting manager the event is
    // dropped, not kept for later.
    if (TakeDeferred(kDeferredDisplaysUpdated) && GetScriptingManagerPtr() != nullptr)
    {
        ScriptingInvocation announce("OrvanEngine.dll", "OrvanEngine", "Display", "FireDisplaysUpdated");
        announce.Invoke(nullptr);
    }
    // The system ads' events, each set flag raising its script event once.
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    const std::pair<DeferredPlayerEvent, ScriptingMethodRecord*> adEvents[] = {
        {kDeferredBannerClicked, classes.m_ADBannerViewFireBannerWasClicked},
        {kDeferredBannerLoaded, classes.m_ADBannerViewFireBannerWasLoaded},
        {kDeferredBannerFailed, classes.m_ADBannerViewFireBannerFailedToLoad},
        {kDeferredInterstitialLoaded, classes.m_ADInterstitialAdFireInterstitialWasLoaded},
        {kDeferredInterstitialViewed, classes.m_ADInterstitialAdFireInterstitialWasViewed},
    };
    // Here too the flag is taken before the other tests: an event whose script method is null is
    // consumed silently.
    for (const auto& [event, method] : adEvents)
        if (TakeDeferred(event) && method != nullptr && GetScriptingManagerPtr() != nullptr)
        {
            ScriptingInvocation fire{ScriptingMethod(method)};
            fire.Invoke(nullptr);
        }
    TakeDeferred(kDeferredUnused);
    // When both flags are set, scripts get pause true and then false, whatever order they were
    // recorded in.
    if (TakeDeferred(kDeferredResignActive))
        SendApplicationPause(true);
    if (TakeDeferred(kDeferredBecomeActive))
        SendApplicationPause(false);
}

void NotifyBannerWasClicked()
{
    SetDeferredPlayerEvent(kDeferredBannerClicked);
}

void NotifyBannerWasLoaded()
{
    SetDeferredPlayerEvent(kDeferredBannerLoaded);
}

void NotifyBannerFailedToLoad()
{
    SetDeferredPlayerEvent(kDeferredBannerFailed);
}

void NotifyInterstitialWasLoaded()
{
    SetDeferredPlayerEvent(kDeferredInterstitialLoaded);
}

void NotifyInterstitialWasViewed()
{
    SetDeferredPlayerEvent(kDeferredInterstitialViewed);
}

namespace
{
AdObjectReleaseFunction s_ReleaseBanner = nullptr;
AdObjectReleaseFunction s_ReleaseInterstitial = nullptr;
} // namespace

// Both functions are replaced together; passing null for one turns off releasing for that kind.
void SetAdObjectReleaseFunctions(AdObjectReleaseFunction banner, AdObjectReleaseFunction interstitial)
{
    s_ReleaseBanner = banner;
    s_ReleaseInterstitial = interstitial;
}

void ReleaseBannerAdObject(void* object)
{
    if (object != nullptr && s_ReleaseBanner != nullptr)
        s_ReleaseBanner(object);
}

void ReleaseInterstitialAdObject(void* object)
{
    if (object != nullptr && s_ReleaseInterstitial != nullptr)
        s_ReleaseInterstitial(object);
}
