#pragma once
// The analytics store's set-up: the model (the session rows "QNSSID" and the
// event records "QNEvent"), the coordinator over the store file "corvalin.db"
// in the app's folder under Application Support, and a fresh context for every
// operation. One shared instance per process, made once; a store that cannot
// be opened is logged as a warning and every later operation fails softly
// (fetches find nothing, saves are lost and logged). Any thread.

#include "Platform/CoreData/NSManagedObjectContext.h"

#include <memory>
#include <string>
#include <string_view>

// Session statuses of the session rows.
enum class QNSessionStatus : int
{
    Active = 0,
    Done = 1,
    Sending = 2,
};

// Entity and attribute names of the store's model.
inline constexpr char kQNSSIDEntity[] = "QNSSID";
inline constexpr char kQNSSIDName[] = "name";
inline constexpr char kQNSSIDStatus[] = "status";
inline constexpr char kQNSSIDChangeStatusTime[] = "changeStatusTime";
inline constexpr char kQNEventEntity[] = "QNEvent";
inline constexpr char kQNEventSSID[] = "ssid";
inline constexpr char kQNEventBody[] = "body";
// The record's event name beside its body, indexed, so a session's
// "session_end" record is found without reading every body.
inline constexpr char kQNEventName[] = "event";

class QNAnalyticsCoreDataManager
{
public:
    // Made on first use; making it opens the store at once.
    static QNAnalyticsCoreDataManager& sharedManager();

    std::shared_ptr<NSPersistentStoreCoordinator> storeCoordinator();
    // A new private-queue context on the coordinator, on every call.
    std::unique_ptr<NSManagedObjectContext> managedObjectContext();
    // Inserts a new object of the entity into the context; null for an
    // unknown entity.
    NSManagedObject* entityForName(std::string_view entityName, NSManagedObjectContext& context);

    // The store file's path; creates its folder, logging a warning when that
    // fails.
    std::string dbFileURL();
    // The model resource's path in the main bundle, with a warning when it is
    // missing. The model itself is described in code (see the .cpp), so a
    // missing resource costs only the warning.
    std::string coreDataModelFileURL();

    // The model the store is made from.
    static NSManagedObjectModel MakeModel();
    // The folder name for an app name: one path component ("/" becomes "_",
    // "." and ".." become "_"); empty for no name.
    static std::string FolderNameForAppName(std::string_view appName);

    // Test control: drops the shared instance (and its store), so the next
    // sharedManager() opens the store of the current home.
    static void resetSharedManagerForTesting();

private:
    QNAnalyticsCoreDataManager() = default;

    std::shared_ptr<NSPersistentStoreCoordinator> m_Coordinator;
};
