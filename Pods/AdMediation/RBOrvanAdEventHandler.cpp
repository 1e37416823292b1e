#include "Pods/AdMediation/RBOrvanAdEventHandler.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
void WriteMembers(rapidjson::Writer<rapidjson::StringBuffer>& writer, const RBOrvanAdEventHandler::Dictionary& dictionary)
{
    for (const auto& [key, value] : dictionary)
    {
        writer.Key(key.data(), rapidjson::SizeType(key.size()));
        writer.String(value.data(), rapidjson::SizeType(value.size()));
    }
}
}  // namespace

RBOrvanAdEventHandler::Dictionary RBOrvanAdEventHandler::bannerTypeAndEventInfoDictionaryForBannerType(
    std::string_view bannerType, std::string_view event)
{
    return Dictionary{{"bannerType", std::string(bannerType)}, {"event", std::string(event)}};
}

std::string RBOrvanAdEventHandler::jsonStringFromDictionary(const Dictionary& dictionary)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    WriteMembers(writer, dictionary);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string RBOrvanAdEventHandler::jsonForOrvanMessageWithBannerType(std::string_view bannerType, std::string_view event)
{
    return jsonStringFromDictionary(bannerTypeAndEventInfoDictionaryForBannerType(bannerType, event));
}

std::string RBOrvanAdEventHandler::jsonForOrvanMessageWithBannerType(std::string_view bannerType, std::string_view event,
                                                                     std::int32_t reward)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    WriteMembers(writer, bannerTypeAndEventInfoDictionaryForBannerType(bannerType, event));
    writer.Key("data");
    writer.StartObject();
    writer.Key("reward");
    writer.Int(reward);
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void RBOrvanAdEventHandler::Send(const std::string& object, const std::string& method, std::string_view bannerType,
                                 std::string_view event) const
{
    if (m_Delegate)
        m_Delegate->sendMessageToOrvan(object, method, jsonForOrvanMessageWithBannerType(bannerType, event));
}

void RBOrvanAdEventHandler::adDidLoadWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "banner", "loaded");
}

void RBOrvanAdEventHandler::adDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "banner", "imp");
}

void RBOrvanAdEventHandler::adDidClickWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "banner", "click");
}

void RBOrvanAdEventHandler::interstitialAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "interstitial", "imp");
}

void RBOrvanAdEventHandler::interstitialAdDidClickWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "interstitial", "click");
}

void RBOrvanAdEventHandler::interstitialAdDidLoadWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "interstitial", "loaded");
}

void RBOrvanAdEventHandler::interstitialAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "interstitial", "closed");
}

void RBOrvanAdEventHandler::videoAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "video", "imp");
}

void RBOrvanAdEventHandler::videoAdDidClickWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "video", "click");
}

void RBOrvanAdEventHandler::videoAdDidLoadWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "video", "loaded");
}

void RBOrvanAdEventHandler::videoAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "video", "closed");
}

void RBOrvanAdEventHandler::rewardedAdDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "rewardedVideo", "imp");
}

void RBOrvanAdEventHandler::rewardedAdDidReadyWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "rewardedVideo", "ready");
}

void RBOrvanAdEventHandler::rewardedAdDidCloseWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "rewardedVideo", "closed");
}

void RBOrvanAdEventHandler::rewardedAdDidRewardWithOrvanObject(const std::string& object, const std::string& method,
                                                          std::int32_t reward) const
{
    if (m_Delegate)
        m_Delegate->sendMessageToOrvan(object, method, jsonForOrvanMessageWithBannerType("rewardedVideo", "success", reward));
}

void RBOrvanAdEventHandler::innerInAppDidImpressionWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "innerInApp", "imp");
}

void RBOrvanAdEventHandler::innerInAppDidCloseWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "innerInApp", "closed");
}

void RBOrvanAdEventHandler::innerInAppDidPurchaseCompleteSuccesfulyWithOrvanObject(const std::string& object, const std::string& method) const
{
    Send(object, method, "innerInApp", "success");
}
