#pragma once
// Stand-in for Core Data's store coordinator, with one store: an SQLite
// database file that it opens itself. Tables and indices come from the model
// (one table per entity, one column per attribute, the row key "Z_PK"); every
// value reaches SQL as a bound parameter. The store runs in WAL mode with
// synchronous NORMAL, so a committed save survives the process being killed,
// and waits for a busy database rather than failing at once.
//
// Any thread (internally locked): contexts on several threads share it. A
// coordinator without a store (adding it failed) fails every fetch and save
// with an error.

#include "Platform/CoreData/NSManagedObject.h"
#include "Platform/CoreData/NSManagedObjectModel.h"
#include "Platform/Foundation/NSError.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The store kinds: this stand-in keeps the whole store in one database file
// (plus the database's write-ahead journal beside it while it is open).
inline constexpr const char* NSBinaryStoreType = "Binary";
inline constexpr const char* NSSQLiteStoreType = "SQLite";

// Error codes of the Cocoa domain the stand-in gives.
inline constexpr long NSPersistentStoreInvalidTypeError = 134000;
inline constexpr long NSPersistentStoreSaveError = 134030;
inline constexpr long NSCoreDataError = 134060;
inline constexpr long NSPersistentStoreOpenError = 134080;

class NSPersistentStoreCoordinator
{
public:
    explicit NSPersistentStoreCoordinator(NSManagedObjectModel model);
    ~NSPersistentStoreCoordinator();
    NSPersistentStoreCoordinator(const NSPersistentStoreCoordinator&) = delete;
    NSPersistentStoreCoordinator& operator=(const NSPersistentStoreCoordinator&) = delete;

    const NSManagedObjectModel& managedObjectModel() const { return m_Model; }

    // addPersistentStoreWithType:configuration:URL:options:error: opens or
    // creates the file and its tables. False, with the error, when the type is
    // unknown, a store is already added, or the file cannot be opened as a
    // database of this model.
    bool addPersistentStoreWithType(const char* storeType, const std::string& path, NSError* error);
    bool hasStore() const;

    // Used by contexts.
    struct FetchedRow
    {
        std::int64_t rowId = 0;
        std::vector<NSAttributeValue> values;  // empty when values were not asked for
    };
    struct Change
    {
        enum class Kind
        {
            Insert,
            Update,
            Delete,
        };
        Kind kind = Kind::Insert;
        const NSEntityDescription* entity = nullptr;
        std::int64_t rowId = 0;  // Update, Delete
        const std::vector<NSAttributeValue>* values = nullptr;  // Insert, Update
        // Update: the attributes written (the others keep their stored
        // values, so an unchanged indexed column costs no index write).
        const std::vector<bool>* changed = nullptr;
    };
    bool Fetch(const NSEntityDescription& entity, const NSPredicate* predicate, bool withValues,
               std::vector<FetchedRow>& rows, NSError* error);
    // The values of one saved row; false when it is gone or unreadable.
    bool FetchValues(const NSEntityDescription& entity, std::int64_t rowId, std::vector<NSAttributeValue>& values);
    // Row keys of inserts, in change order, are written to insertedRowIds.
    bool Save(const std::vector<Change>& changes, std::vector<std::int64_t>& insertedRowIds, NSError* error);

private:
    sqlite3_stmt* Statement(const std::string& sql, NSError* error);
    bool Execute(const char* sql, NSError* error);
    // One statement through the prepared cache, for those run on every save.
    bool ExecuteKept(const std::string& sql, NSError* error);
    void Close();

    const NSManagedObjectModel m_Model;
    mutable std::mutex m_Lock;
    sqlite3* m_Db = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_Statements;
};

// An error of the Cocoa domain with a UTF-8 description.
NSError CoreDataMakeError(long code, const std::string& description);
