/*
 * Builds an event in layers: the data dictionary becomes JSON text, that text goes as a string
 * into the body's JSON, and the body goes into a store record beside the session and the name.
 * createEventWithName only adds the current session; the work runs down through
 * createEventWithNameForSession and createEventBodyWithName to jsonStringForEvent. Problems with
 * the name or the data do not stop the record from being made; only a failure to create the store
 * object does.
 */
#include "Pods/Corvalin/Corvalin/QNEventBuilder.h"

#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>

namespace
{
    std::int64_t Milliseconds(double seconds)
    {
        // 1.2345 seconds become 1234. The first test below is negated so that NaN, for which every
        // comparison is false, also takes the minimum instead of reaching the cast.
        const double ms = seconds * 1000.0;
        // Truncated toward zero; a clock far outside the 64-bit range
        // saturates rather than being undefined.
        if (!(ms > double(std::numeric_limits<std::int64_t>::min())))
            return std::numeric_limits<std::int64_t>::min();
        // The 64-bit maximum rounds up to 2^63 as a double, a value that no longer fits, hence >=
        // and not >.
        if (ms >= double(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        return std::int64_t(ms);
    }
}

bool QNEventBuilder::removeEndTimedEventFromDictionary(QNDictionary& dictionary)
{
    auto found = dictionary.find(kQNEndTimedEventKey);
    if (found == dictionary.end())
        return false;
    const bool value = QNBoolValue(found->second);
    // The flag is read before this line because erasing destroys the value that the iterator
    // points to.
    dictionary.erase(found);
    return value;
}

std::string QNEventBuilder::eventDataToString(const std::optional<QNDictionary>& data)
{
    // Absent and empty data both give an empty object, which keeps them apart from the empty text
    // returned when writing fails.
    if (!data || data->empty())
        return "{}";
    std::optional<std::string> text = QNDictionaryToJSON(*data);
    if (!text)
    {
        // The entries' names show which dictionary it was; values may be
        // what could not be written.
        std::string keys;
        for (const auto& [key, value] : *data)
            keys += (keys.empty() ? "" : ", ") + key;
        QN_WARNING("Event data format error {%s}", keys.c_str());
        return std::string();
    }
    return *text;
}

std::optional<std::string> QNEventBuilder::jsonStringForEvent(const std::optional<std::string>& name,
                                                              const std::optional<QNDictionary>& data)
{
    // Works on a copy, so the caller's dictionary keeps its entry. The flag has to be taken out
    // before the data is turned into text, or it would appear inside "data" as well.
    std::optional<QNDictionary> rest = data;
    const bool endTimedEvent = rest ? removeEndTimedEventFromDictionary(*rest) : false;
    const std::string dataText = eventDataToString(rest);
    const std::optional<std::string> appId = Corvalin::innerId();

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    bool ok = writer.StartObject();
    // A missing name or app id leaves its key out instead of writing a null. One that is not valid
    // UTF-8 makes the whole body fail.
    if (name)
        ok = ok && writer.Key("event") && writer.String(name->data(), rapidjson::SizeType(name->size()));
    if (appId)
        ok = ok && writer.Key("app_id") && writer.String(appId->data(), rapidjson::SizeType(appId->size()));
    // The time is taken while the body is built, not when the record is saved.
    ok = ok && writer.Key("timestamp") && writer.Int64(Milliseconds(QNAnalyticsNow()));
    // Written as a string, not as a nested object, so its quotes are escaped: {"a":1} appears as
    // "{\"a\":1}", and a reader has to parse it a second time.
    ok = ok && writer.Key("data") && writer.String(dataText.data(), rapidjson::SizeType(dataText.size()));
    ok = ok && writer.Key(kQNEndTimedEventKey) && writer.Bool(endTimedEvent);
    ok = ok && writer.EndObject();
    if (!ok)
        return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<std::string> QNEventBuilder::createEventBodyWithName(const std::optional<std::string>& name,
                                                                   const std::optional<QNDictionary>& event)
{
    if (!name)
        QN_WARNING("Event name must be provided");
    return jsonStringForEvent(name, event);
}

NSManagedObject* QNEventBuilder::createEventWithNameForSession(const std::optional<std::string>& name,
                                                               const std::optional<QNDictionary>& event,
                                                               const std::string& session,
                                                               NSManagedObjectContext& context)
{
    NSManagedObject* record = QNAnalyticsCoreDataManager::sharedManager().entityForName(kQNEventEntity, context);
    if (record == nullptr)
        return nullptr;
    record->setValueForKey(session, kQNEventSSID);
    // If the body could not be written, its attribute stays unset and the record is still returned
    // with its session and, when given, its name.
    if (std::optional<std::string> body = createEventBodyWithName(name, event))
        record->setValueForKey(std::move(*body), kQNEventBody);
    if (name)
        record->setValueForKey(*name, kQNEventName);
    return record;
}

NSManagedObject* QNEventBuilder::createEventWithName(const std::optional<std::string>& name,
                                                     const std::optional<QNDictionary>& event,
                                                     NSManagedObjectContext& context)
{
    // The session id is read at this moment and stored in the record, so a later change of session
    // does not move the event.
    return createEventWithNameForSession(name, event, QNSessionManager::sharedManager().currentSessionId(), context);
}
