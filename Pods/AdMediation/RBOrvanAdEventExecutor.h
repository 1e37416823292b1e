#pragma once
// One registered listener of an ad kind: the script object's name, the
// method to call ("onAdEvent" for listeners the manager makes) and the
// handler that writes and sends each event. Equality and the hash take the
// two names only. Immutable once made; any thread.

#include "Pods/AdMediation/RBOrvanAdEventHandler.h"

class RBOrvanAdEventExecutor
{
public:
    // initWithEventHandler:orvanObject:orvanMethod:
    RBOrvanAdEventExecutor(std::shared_ptr<RBOrvanAdEventHandler> eventHandler, std::string orvanObject,
                           std::string orvanMethod);

    const std::shared_ptr<RBOrvanAdEventHandler>& eventHandler() const { return m_EventHandler; }
    const std::string& orvanObject() const { return m_OrvanObject; }
    const std::string& orvanMethod() const { return m_OrvanMethod; }

    void adDidLoad() const;
    void adDidImpression() const;
    void adDidClick() const;
    void interstitialAdDidImpression() const;
    void interstitialAdDidClick() const;
    void interstitialAdDidLoad() const;
    void interstitialAdDidClose() const;
    void videoAdDidImpression() const;
    void videoAdDidClick() const;
    void videoAdDidLoad() const;
    void videoAdDidClose() const;
    void rewardedAdDidImpression() const;
    void rewardedAdDidReady() const;
    void rewardedAdDidClose() const;
    void rewardedAdDidReward(std::int32_t reward) const;
    void innerInAppWillShowShop() const;
    void innerInAppDidDismissShop() const;
    void innerInAppSuccessPurchase() const;

    bool isEqual(const RBOrvanAdEventExecutor* other) const;
    bool isEqualToExecutor(const RBOrvanAdEventExecutor* other) const;
    std::uint64_t hash() const;

private:
    std::shared_ptr<RBOrvanAdEventHandler> m_EventHandler;
    std::string m_OrvanObject;
    std::string m_OrvanMethod;
};
