#pragma once
// Hands what the scripted ad network answers to the registered listeners of
// the ad kind: a fill sends the kind's events to every executor of the
// kind's banner type, in the order an ad lives them (banner: loaded, imp,
// click; interstitial and video: loaded, imp, click, closed; rewarded video:
// ready, imp, success with the amount, closed); a no-fill sends nothing; a
// failure is reported through the ad bridge's interstitial-failed operation,
// found by name in the object runtime. The listener list is a snapshot
// taken per request. Any thread.

#include "Platform/Services/ScriptedAdNetwork.h"

class RBOrvanAdEventManager;

inline constexpr const char* kRBInterstitialFailedSelector = "onInterstitialFailed";

class RBScriptedAdFeed
{
public:
    RBScriptedAdFeed(ScriptedAdNetwork& network, RBOrvanAdEventManager& manager)
        : m_Network(network), m_Manager(manager)
    {
    }

    // One ad request of the kind; answers the network's outcome.
    ScriptedAdOutcome requestAd(ScriptedAdKind kind);

    // The banner type that listeners of a kind register under.
    static const char* bannerTypeForKind(ScriptedAdKind kind);

private:
    ScriptedAdNetwork& m_Network;
    RBOrvanAdEventManager& m_Manager;
};
