#include "Pods/AdMediation/RBScriptedAdFeed.h"

#include "Pods/AdMediation/RBOrvanAdEventManager.h"
#include "Pods/AdMediation/RBOrvanAdEventManagerDefaultImpl.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/ObjCRuntime.h"

namespace
{
void ReportFailure()
{
    Class bridge = objc_getClass(kRBOrvanBridgeClassName);
    IMP imp = bridge != nullptr ? method_getImplementation(class_getClassMethod(bridge, kRBInterstitialFailedSelector))
                                : nullptr;
    if (imp == nullptr)
    {
        NSLog("wasn't able to find %s that reports failed ads", kRBOrvanBridgeClassName);
        return;
    }
    reinterpret_cast<void (*)(Class, SEL)>(imp)(bridge, kRBInterstitialFailedSelector);
}

void SendFill(const RBOrvanAdEventExecutor& executor, ScriptedAdKind kind, std::int32_t reward)
{
    switch (kind)
    {
    case ScriptedAdKind::Banner:
        executor.adDidLoad();
        executor.adDidImpression();
        executor.adDidClick();
        break;
    case ScriptedAdKind::Interstitial:
        executor.interstitialAdDidLoad();
        executor.interstitialAdDidImpression();
        executor.interstitialAdDidClick();
        executor.interstitialAdDidClose();
        break;
    case ScriptedAdKind::Video:
        executor.videoAdDidLoad();
        executor.videoAdDidImpression();
        executor.videoAdDidClick();
        executor.videoAdDidClose();
        break;
    case ScriptedAdKind::RewardedVideo:
        executor.rewardedAdDidReady();
        executor.rewardedAdDidImpression();
        executor.rewardedAdDidReward(reward);
        executor.rewardedAdDidClose();
        break;
    }
}
}  // namespace

const char* RBScriptedAdFeed::bannerTypeForKind(ScriptedAdKind kind)
{
    switch (kind)
    {
    case ScriptedAdKind::Banner:
        return "banner";
    case ScriptedAdKind::Interstitial:
        return "interstitial";
    case ScriptedAdKind::Video:
        return "video";
    case ScriptedAdKind::RewardedVideo:
        return "rewardedVideo";
    }
    return "banner";
}

ScriptedAdOutcome RBScriptedAdFeed::requestAd(ScriptedAdKind kind)
{
    const ScriptedAdStep step = m_Network.nextStep(kind);
    switch (step.outcome)
    {
    case ScriptedAdOutcome::Fill:
        for (const auto& executor : m_Manager.adListenersAtBannerType(bannerTypeForKind(kind)))
            SendFill(*executor, kind, step.rewardAmount);
        break;
    case ScriptedAdOutcome::NoFill:
        break;
    case ScriptedAdOutcome::Failure:
        ReportFailure();
        break;
    }
    return step.outcome;
}
