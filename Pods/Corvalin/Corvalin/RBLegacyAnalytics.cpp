#include "Pods/Corvalin/Corvalin/RBLegacyAnalytics.h"

#include <variant>

void RBAnalyticsCollector::custom(const std::optional<QNDictionary>& data)
{
    QNAnalyticsCollector::customEventEventData(std::string("custom"), data);
}

void RBEventCollector::custom(const std::optional<QNDictionary>& data)
{
    // "custom.%@" of the entry: a missing entry reads "(null)", a number its
    // decimal text, as the format writes them.
    std::string value = "(null)";
    if (data)
    {
        auto found = data->find("custom");
        if (found != data->end())
        {
            if (const std::string* text = std::get_if<std::string>(&found->second))
                value = *text;
            else if (const std::int64_t* integer = std::get_if<std::int64_t>(&found->second))
                value = std::to_string(*integer);
            else if (const bool* flag = std::get_if<bool>(&found->second))
                value = *flag ? "1" : "0";
            else if (const QNRawJson* raw = std::get_if<QNRawJson>(&found->second))
                value = raw->text;
            else
                value = std::to_string(std::get<double>(found->second));
        }
    }
    QNAnalyticsCollector::customEventEventData("custom." + value, data);
}
