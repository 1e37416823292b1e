#include "Pods/AdMediation/RBOrvanAdEventExecutor.h"

#include <functional>

RBOrvanAdEventExecutor::RBOrvanAdEventExecutor(std::shared_ptr<RBOrvanAdEventHandler> eventHandler,
                                               std::string orvanObject, std::string orvanMethod)
    : m_EventHandler(std::move(eventHandler)), m_OrvanObject(std::move(orvanObject)), m_OrvanMethod(std::move(orvanMethod))
{
}

bool RBOrvanAdEventExecutor::isEqual(const RBOrvanAdEventExecutor* other) const
{
    return isEqualToExecutor(other);
}

bool RBOrvanAdEventExecutor::isEqualToExecutor(const RBOrvanAdEventExecutor* other) const
{
    if (other == this)
        return true;
    return other != nullptr && m_OrvanObject == other->m_OrvanObject && m_OrvanMethod == other->m_OrvanMethod;
}

std::uint64_t RBOrvanAdEventExecutor::hash() const
{
    const std::hash<std::string> hashText;
    return std::uint64_t(hashText(m_OrvanObject)) * 31 + std::uint64_t(hashText(m_OrvanMethod));
}

void RBOrvanAdEventExecutor::adDidLoad() const
{
    if (m_EventHandler)
        m_EventHandler->adDidLoadWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::adDidImpression() const
{
    if (m_EventHandler)
        m_EventHandler->adDidImpressionWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::adDidClick() const
{
    if (m_EventHandler)
        m_EventHandler->adDidClickWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::interstitialAdDidImpression() const
{
    if (m_EventHandler)
        m_EventHandler->interstitialAdDidImpressionWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::interstitialAdDidClick() const
{
    if (m_EventHandler)
        m_EventHandler->interstitialAdDidClickWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::interstitialAdDidLoad() const
{
    if (m_EventHandler)
        m_EventHandler->interstitialAdDidLoadWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::interstitialAdDidClose() const
{
    if (m_EventHandler)
        m_EventHandler->interstitialAdDidCloseWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::videoAdDidImpression() const
{
    if (m_EventHandler)
        m_EventHandler->videoAdDidImpressionWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::videoAdDidClick() const
{
    if (m_EventHandler)
        m_EventHandler->videoAdDidClickWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::videoAdDidLoad() const
{
    if (m_EventHandler)
        m_EventHandler->videoAdDidLoadWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::videoAdDidClose() const
{
    if (m_EventHandler)
        m_EventHandler->videoAdDidCloseWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::rewardedAdDidImpression() const
{
    if (m_EventHandler)
        m_EventHandler->rewardedAdDidImpressionWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::rewardedAdDidReady() const
{
    if (m_EventHandler)
        m_EventHandler->rewardedAdDidReadyWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::rewardedAdDidClose() const
{
    if (m_EventHandler)
        m_EventHandler->rewardedAdDidCloseWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::rewardedAdDidReward(std::int32_t reward) const
{
    if (m_EventHandler)
        m_EventHandler->rewardedAdDidRewardWithOrvanObject(m_OrvanObject, m_OrvanMethod, reward);
}

void RBOrvanAdEventExecutor::innerInAppWillShowShop() const
{
    if (m_EventHandler)
        m_EventHandler->innerInAppDidImpressionWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::innerInAppDidDismissShop() const
{
    if (m_EventHandler)
        m_EventHandler->innerInAppDidCloseWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}

void RBOrvanAdEventExecutor::innerInAppSuccessPurchase() const
{
    if (m_EventHandler)
        m_EventHandler->innerInAppDidPurchaseCompleteSuccesfulyWithOrvanObject(m_OrvanObject, m_OrvanMethod);
}
