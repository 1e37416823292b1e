/*
 * Reads, writes and deletes the session rows and event records through contexts on the shared
 * store. Every lookup goes through one fetch helper, and bulk deletes share one helper that marks
 * the objects and saves once. Methods given a context work in the caller's; the others open a
 * fresh one and drop it on return. Failures are logged and not reported to the caller.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsDataAccess.h"

#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"


namespace
{
    // Saves everything pending in the context, not just the caller's last change.
    void SaveLogged(NSManagedObjectContext& context)
    {
        NSError error;
        if (!context.save(&error))
            NSLog("Corvalin: %s", error.description().c_str());
    }

    void DeleteAllAndSave(NSManagedObjectContext& context, const std::vector<NSManagedObject*>& objects)
    {
        // With nothing to delete the save is skipped too, so other pending changes in the context
        // stay unsaved.
        if (objects.empty())
            return;
        for (NSManagedObject* object : objects)
            context.deleteObject(object);
        SaveLogged(context);
    }
}

// No predicate means every object of the entity. The pointers returned belong to the context
// passed in and must not outlive it.
std::vector<NSManagedObject*> QNFetch(NSManagedObjectContext& context, const char* entity,
                                      std::optional<NSPredicate> predicate, bool withFetchedPropertyValues)
{
    NSFetchRequest request;
    request.entityName = entity;
    request.predicate = std::move(predicate);
    request.includesPropertyValues = withFetchedPropertyValues;
    NSError error;
    std::optional<std::vector<NSManagedObject*>> objects = context.executeFetchRequest(request, &error);
    // A failed fetch gives the same empty list as a fetch without matches; only the log tells them
    // apart.
    if (!objects)
    {
        NSLog("Corvalin: %s", error.description().c_str());
        return {};
    }
    return std::move(*objects);
}

// Event records.

void QNAnalyticsEventDataAccessDefault::saveEvent(NSManagedObject*, NSManagedObjectContext& context)
{
    // The object argument is unused: the record must already have been inserted into this context,
    // whose pending changes are saved as a whole.
    NSError error;
    if (!context.save(&error))
        NSLog("Corvalin: Warning! Wasn't able to save event with reason %s", error.description().c_str());
}

std::vector<NSManagedObject*> QNAnalyticsEventDataAccessDefault::eventsForSSIDString(const std::string& ssid,
                                                                                    bool withFetchedPropertyValues,
                                                                                    NSManagedObjectContext& context)
{
    return QNFetch(context, kQNEventEntity, NSPredicate::predicateWithFormat("(ssid == %@)", ssid),
                   withFetchedPropertyValues);
}

void QNAnalyticsEventDataAccessDefault::deleteEventsForSSIDString(const std::string& ssid, NSManagedObjectContext& context)
{
    // Property values are not asked for, because deleting needs only the objects themselves; this
    // spares loading every body.
    DeleteAllAndSave(context, eventsForSSIDString(ssid, false, context));
}

void QNAnalyticsEventDataAccessDefault::deleteAllObjects()
{
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    DeleteAllAndSave(*context, QNFetch(*context, kQNEventEntity, std::nullopt, false));
}

// Session rows.

QNAnalyticsSSIDDataAccessDefault::QNAnalyticsSSIDDataAccessDefault(std::function<double()> clock)
    : m_Clock(std::move(clock))
{
}

double QNAnalyticsSSIDDataAccessDefault::creationTime()
{
    // A clock given to the constructor replaces the system one, which lets the caller fix the
    // times that are stored.
    if (m_Clock)
        return m_Clock();
    return QNAnalyticsNow();
}

// Keeps one row per session id by looking it up before inserting. For a new id "A", a call with
// status 0 inserts a row; a second call with status 1 finds that row, changes its status and time,
// and leaves a single row.
void QNAnalyticsSSIDDataAccessDefault::saveOrUpdateSSID(const std::string& ssid, std::int64_t status)
{
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    std::vector<NSManagedObject*> rows = ssidWithName(ssid, true, *context);
    NSManagedObject* row = nullptr;
    if (rows.empty())
    {
        row = QNAnalyticsCoreDataManager::sharedManager().entityForName(kQNSSIDEntity, *context);
        if (row == nullptr)
            return;
        row->setValueForKey(ssid, kQNSSIDName);
    }
    else
    {
        // With duplicates the first row fetched is updated and the rest keep their old status;
        // fetch order is not specified here.
        if (rows.size() > 1)
            QN_WARNING("Internal Inconsistency. SSID object for any ssid id should be only one at whole application");
        row = rows.front();
    }
    // Status and time are written together in one save, so the time always belongs to the stored
    // status. It is renewed even when the status stays the same.
    row->setValueForKey(status, kQNSSIDStatus);
    row->setValueForKey(creationTime(), kQNSSIDChangeStatusTime);
    SaveLogged(*context);
}

std::vector<NSManagedObject*> QNAnalyticsSSIDDataAccessDefault::allSSIDWithStatus(std::int64_t status,
                                                                                  bool withFetchedPropertyValues,
                                                                                  NSManagedObjectContext& context)
{
    return QNFetch(context, kQNSSIDEntity, NSPredicate::predicateWithFormat("(status == %i)", status),
                   withFetchedPropertyValues);
}

std::vector<NSManagedObject*> QNAnalyticsSSIDDataAccessDefault::allSSIDWithFetchedPropertyValues(
    bool withFetchedPropertyValues, NSManagedObjectContext& context)
{
    return QNFetch(context, kQNSSIDEntity, std::nullopt, withFetchedPropertyValues);
}

std::vector<NSManagedObject*> QNAnalyticsSSIDDataAccessDefault::ssidWithName(const std::string& name,
                                                                            bool withFetchedPropertyValues,
                                                                            NSManagedObjectContext& context)
{
    return QNFetch(context, kQNSSIDEntity, NSPredicate::predicateWithFormat("(name == %@)", name),
                   withFetchedPropertyValues);
}

void QNAnalyticsSSIDDataAccessDefault::deleteSSIDObject(NSManagedObject* object, NSManagedObjectContext& context)
{
    // Null is accepted and does nothing, not even a save.
    if (object == nullptr)
        return;
    context.deleteObject(object);
    SaveLogged(context);
}

void QNAnalyticsSSIDDataAccessDefault::deleteSSID(const std::string& ssid, NSManagedObjectContext& context)
{
    // Deletes every row with this name, so duplicates go as well.
    DeleteAllAndSave(context, ssidWithName(ssid, false, context));
}

void QNAnalyticsSSIDDataAccessDefault::deleteAllObjects()
{
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    // Only session rows are removed here; the event records of those sessions are left to the
    // event access.
    DeleteAllAndSave(*context, QNFetch(*context, kQNSSIDEntity, std::nullopt, false));
}
