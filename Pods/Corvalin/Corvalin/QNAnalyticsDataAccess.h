#pragma once
// The store's data accesses: the event records (protocol
// QNAnalyticsEventDataAccess) and the session rows (protocol
// QNAnalyticsSSIDDataAccess), each with its default implementation over the
// shared store. Operations given a context use it on the calling thread; the
// others open a fresh one. Failures are logged ("Corvalin: %@") and read as
// no result; nothing here throws. Any thread.

#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QNAnalyticsEventDataAccess
{
public:
    virtual ~QNAnalyticsEventDataAccess() = default;
    // Saves the context the record was inserted into.
    virtual void saveEvent(NSManagedObject* event, NSManagedObjectContext& context) = 0;
    virtual std::vector<NSManagedObject*> eventsForSSIDString(const std::string& ssid, bool withFetchedPropertyValues,
                                                              NSManagedObjectContext& context) = 0;
    virtual void deleteEventsForSSIDString(const std::string& ssid, NSManagedObjectContext& context) = 0;
    virtual void deleteAllObjects() = 0;
};

class QNAnalyticsSSIDDataAccess
{
public:
    virtual ~QNAnalyticsSSIDDataAccess() = default;
    virtual void saveOrUpdateSSID(const std::string& ssid, std::int64_t status) = 0;
    virtual std::vector<NSManagedObject*> allSSIDWithStatus(std::int64_t status, bool withFetchedPropertyValues,
                                                            NSManagedObjectContext& context) = 0;
    virtual std::vector<NSManagedObject*> allSSIDWithFetchedPropertyValues(bool withFetchedPropertyValues,
                                                                           NSManagedObjectContext& context) = 0;
    virtual std::vector<NSManagedObject*> ssidWithName(const std::string& name, bool withFetchedPropertyValues,
                                                       NSManagedObjectContext& context) = 0;
    virtual void deleteSSIDObject(NSManagedObject* object, NSManagedObjectContext& context) = 0;
    virtual void deleteSSID(const std::string& ssid, NSManagedObjectContext& context) = 0;
    virtual void deleteAllObjects() = 0;
    // Seconds since 1970 (with fraction).
    virtual double creationTime() = 0;
};

class QNAnalyticsEventDataAccessDefault final : public QNAnalyticsEventDataAccess
{
public:
    void saveEvent(NSManagedObject* event, NSManagedObjectContext& context) override;
    std::vector<NSManagedObject*> eventsForSSIDString(const std::string& ssid, bool withFetchedPropertyValues,
                                                      NSManagedObjectContext& context) override;
    void deleteEventsForSSIDString(const std::string& ssid, NSManagedObjectContext& context) override;
    void deleteAllObjects() override;
};

class QNAnalyticsSSIDDataAccessDefault final : public QNAnalyticsSSIDDataAccess
{
public:
    // The clock gives seconds since 1970; the library's clock when empty.
    explicit QNAnalyticsSSIDDataAccessDefault(std::function<double()> clock = {});

    void saveOrUpdateSSID(const std::string& ssid, std::int64_t status) override;
    std::vector<NSManagedObject*> allSSIDWithStatus(std::int64_t status, bool withFetchedPropertyValues,
                                                    NSManagedObjectContext& context) override;
    std::vector<NSManagedObject*> allSSIDWithFetchedPropertyValues(bool withFetchedPropertyValues,
                                                                   NSManagedObjectContext& context) override;
    std::vector<NSManagedObject*> ssidWithName(const std::string& name, bool withFetchedPropertyValues,
                                               NSManagedObjectContext& context) override;
    void deleteSSIDObject(NSManagedObject* object, NSManagedObjectContext& context) override;
    void deleteSSID(const std::string& ssid, NSManagedObjectContext& context) override;
    void deleteAllObjects() override;
    double creationTime() override;

private:
    std::function<double()> m_Clock;
};

// Fetches the entity's objects, matching the predicate when one is given;
// a failure is logged ("Corvalin: %@") and gives an empty list.
std::vector<NSManagedObject*> QNFetch(NSManagedObjectContext& context, const char* entity,
                                      std::optional<NSPredicate> predicate, bool withFetchedPropertyValues);
