#pragma once
// Writes the event records: a body of five keys ("event", "app_id",
// "timestamp" in milliseconds, "data" as compact JSON text without its
// "end_timed_event" entry, and that entry's flag as "end_timed_event") and the
// unsaved store record that carries it. A missing name warns and the record is
// still made; data that cannot be written warns and leaves "data" empty. Any
// thread; the record lives in the given context.

#include "Platform/CoreData/Forward.h"
#include "Pods/Corvalin/Corvalin/QNDictionary.h"

#include <optional>
#include <string>

class QNEventBuilder
{
public:
    // For the session manager's current session.
    static NSManagedObject* createEventWithName(const std::optional<std::string>& name,
                                                const std::optional<QNDictionary>& event,
                                                NSManagedObjectContext& context);
    static NSManagedObject* createEventWithNameForSession(const std::optional<std::string>& name,
                                                          const std::optional<QNDictionary>& event,
                                                          const std::string& session, NSManagedObjectContext& context);
    static std::optional<std::string> createEventBodyWithName(const std::optional<std::string>& name,
                                                              const std::optional<QNDictionary>& event);
    static std::optional<std::string> jsonStringForEvent(const std::optional<std::string>& name,
                                                         const std::optional<QNDictionary>& data);
    static std::string eventDataToString(const std::optional<QNDictionary>& data);
    // Removes the entry and answers its flag; false when absent.
    static bool removeEndTimedEventFromDictionary(QNDictionary& dictionary);
};

inline constexpr char kQNEndTimedEventKey[] = "end_timed_event";
