#pragma once
// Writes the payloads of native ad events for scripts and hands each, with
// the listener's object and method names, to its delegate; without a
// delegate an event is dropped silently. A payload is compact JSON with
// "bannerType" and "event", and for the reward also "data" holding only
// "reward", a 32-bit integer. Any thread; the handler keeps no state but its
// delegate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What receives a payload: the object name, the method name, the text.
class RBOrvanAdEventDelegate
{
public:
    virtual ~RBOrvanAdEventDelegate() = default;
    virtual void sendMessageToOrvan(const std::string& object, const std::string& method,
                                    const std::string& message) = 0;
};

class RBOrvanAdEventHandler
{
public:
    // A dictionary of text members, in the order written.
    using Dictionary = std::vector<std::pair<std::string, std::string>>;

    RBOrvanAdEventHandler() = default;
    explicit RBOrvanAdEventHandler(std::shared_ptr<RBOrvanAdEventDelegate> delegate) : m_Delegate(std::move(delegate)) {}

    const std::shared_ptr<RBOrvanAdEventDelegate>& delegate() const { return m_Delegate; }
    void setDelegate(std::shared_ptr<RBOrvanAdEventDelegate> delegate) { m_Delegate = std::move(delegate); }

    void adDidLoadWithOrvanObject(const std::string& object, const std::string& method) const;
    void adDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const;
    void adDidClickWithOrvanObject(const std::string& object, const std::string& method) const;
    void interstitialAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const;
    void interstitialAdDidClickWithOrvanObject(const std::string& object, const std::string& method) const;
    void interstitialAdDidLoadWithOrvanObject(const std::string& object, const std::string& method) const;
    void interstitialAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const;
    void videoAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const;
    void videoAdDidClickWithOrvanObject(const std::string& object, const std::string& method) const;
    void videoAdDidLoadWithOrvanObject(const std::string& object, const std::string& method) const;
    void videoAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const;
    void rewardedAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const;
    void rewardedAdDidReadyWithOrvanObject(const std::string& object, const std::string& method) const;
    void rewardedAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const;
    void rewardedAdDidRewardWithOrvanObject(const std::string& object, const std::string& method, std::int32_t reward) const;
    void innerInAppDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const;
    void innerInAppDidCloseWithOrvanObject(const std::string& object, const std::string& method) const;
    void innerInAppDidPurchaseCompleteSuccesfulyWithOrvanObject(const std::string& object, const std::string& method) const;

    static Dictionary bannerTypeAndEventInfoDictionaryForBannerType(std::string_view bannerType, std::string_view event);
    static std::string jsonForOrvanMessageWithBannerType(std::string_view bannerType, std::string_view event);
    static std::string jsonForOrvanMessageWithBannerType(std::string_view bannerType, std::string_view event,
                                                         std::int32_t reward);
    static std::string jsonStringFromDictionary(const Dictionary& dictionary);

private:
    void Send(const std::string& object, const std::string& method, std::string_view bannerType,
              std::string_view event) const;

    std::shared_ptr<RBOrvanAdEventDelegate> m_Delegate;
};
