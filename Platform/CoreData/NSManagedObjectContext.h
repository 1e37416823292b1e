#pragma once
// Stand-in for Core Data's managed object context: a unit of work over a
// coordinator's store. Inserts, changes and deletes stay in the context until
// save, which writes them in one transaction (all or nothing). The context owns
// its objects. Each context is used by one thread at a time; any number of
// contexts may work on one coordinator from different threads.

#include "Platform/CoreData/NSManagedObject.h"
#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

enum class NSManagedObjectContextConcurrencyType
{
    PrivateQueue,
    MainQueue,
};

class NSManagedObjectContext
{
public:
    explicit NSManagedObjectContext(NSManagedObjectContextConcurrencyType type = NSManagedObjectContextConcurrencyType::PrivateQueue);
    ~NSManagedObjectContext();
    NSManagedObjectContext(const NSManagedObjectContext&) = delete;
    NSManagedObjectContext& operator=(const NSManagedObjectContext&) = delete;

    // Shared by every context bound to the coordinator (it owns the store).
    void setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);
    NSPersistentStoreCoordinator* persistentStoreCoordinator() const { return m_Coordinator.get(); }

    // NSEntityDescription insertNewObjectForEntityForName:inManagedObjectContext:
    // null when there is no coordinator or the model has no such entity.
    NSManagedObject* insertNewObjectForEntityForName(std::string_view entityName);

    // The objects the request finds in the store, saved state only (changes
    // not yet saved in this context are not matched). Nothing, with the
    // error, when the entity is unknown or the store cannot be read.
    std::optional<std::vector<NSManagedObject*>> executeFetchRequest(const NSFetchRequest& request,
                                                                     NSError* error);
    // Marks the object for deletion at the next save; an object inserted and
    // never saved is just dropped. Objects of another context are ignored.
    void deleteObject(NSManagedObject* object);

    bool hasChanges() const;
    // Writes every change in one transaction; false, with the error and
    // nothing written, when the store refuses any of it. The changes stay
    // pending after a failure.
    bool save(NSError* error);

private:
    friend class NSManagedObject;
    bool FillFault(NSManagedObject& object);

    NSManagedObjectContextConcurrencyType m_ConcurrencyType;
    std::shared_ptr<NSPersistentStoreCoordinator> m_Coordinator;
    std::vector<std::unique_ptr<NSManagedObject>> m_Objects;
    // Saved objects by row, so a row fetched twice is one object.
    std::map<std::pair<const NSEntityDescription*, std::int64_t>, NSManagedObject*> m_ByRow;
};
