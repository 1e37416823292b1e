/*
 * Keeps the managed objects of one context and carries their changes to the store through the
 * coordinator. m_Objects owns every object inserted or fetched, and m_ByRow finds the one that
 * stands for a stored row by entity and row id. Inserting, setting and deleting only change flags
 * on the objects; save turns the flags into one list of changes, passes it on in a single call and
 * resets them once that succeeds. Without a coordinator, inserting, fetching, filling and saving
 * all fail.
 */
#include "Platform/CoreData/NSManagedObjectContext.h"

#include "Platform/CoreData/NSPersistentStoreCoordinator.h"

#include <algorithm>

NSManagedObjectContext::NSManagedObjectContext(NSManagedObjectContextConcurrencyType type) : m_ConcurrencyType(type)
{
}

NSManagedObjectContext::~NSManagedObjectContext() = default;

void NSManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator)
{
    // Objects keep the address of an entity found through this coordinator's model, and m_ByRow
    // uses that address as part of its key.
    m_Coordinator = std::move(coordinator);
}

NSManagedObject* NSManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName)
{
    if (m_Coordinator == nullptr)
        return nullptr;
    const NSEntityDescription* entity = m_Coordinator->managedObjectModel().entityNamed(entityName);
    if (entity == nullptr)
        return nullptr;
    // Plain new, because the constructor is private and std::make_unique is not a friend.
    std::unique_ptr<NSManagedObject> object(new NSManagedObject(*entity, *this));
    object->m_Inserted = true;
    // The row id stays 0 and m_ByRow has no entry until save. The returned pointer stays good as
    // the vector grows, since only the unique_ptr moves.
    m_Objects.push_back(std::move(object));
    return m_Objects.back().get();
}

// No result means the fetch failed; an empty vector means that nothing matched.
std::optional<std::vector<NSManagedObject*>> NSManagedObjectContext::executeFetchRequest(const NSFetchRequest& request,
                                                                                         NSError* error)
{
    if (m_Coordinator == nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, "the context has no coordinator");
        return std::nullopt;
    }
    const NSEntityDescription* entity = m_Coordinator->managedObjectModel().entityNamed(request.entityName);
    if (entity == nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, "no entity named " + request.entityName);
        return std::nullopt;
    }
    std::vector<NSPersistentStoreCoordinator::FetchedRow> rows;
    if (!m_Coordinator->Fetch(*entity, request.predicate ? &*request.predicate : nullptr,
                              request.includesPropertyValues, rows, error))
        return std::nullopt;
    std::vector<NSManagedObject*> objects;
    objects.reserve(rows.size());
    for (NSPersistentStoreCoordinator::FetchedRow& row : rows)
    {
        // One object per row within a context, as the framework keeps it.
        auto known = m_ByRow.find({entity, row.rowId});
        if (known != m_ByRow.end())
        {
            // The known object is returned as it is and the fetched values are dropped, so unsaved
            // edits survive a fetch. One that is still a fault stays a fault, even when this
            // request asked for values.
            objects.push_back(known->second);
            continue;
        }
        std::unique_ptr<NSManagedObject> object(new NSManagedObject(*entity, *this));
        object->m_RowId = row.rowId;
        if (request.includesPropertyValues)
            object->m_Values = std::move(row.values);
        else
            object->m_Fault = true;
        m_ByRow.emplace(std::pair{entity, row.rowId}, object.get());
        m_Objects.push_back(std::move(object));
        objects.push_back(m_Objects.back().get());
    }
    return objects;
}

void NSManagedObjectContext::deleteObject(NSManagedObject* object)
{
    if (object == nullptr || object->m_Context != this)
        return;
    // An object never saved has nothing to remove from the store: it stays
    // owned (a caller may still hold it) but takes no part in the save.
    object->m_Inserted = false;
    // hasChanges counts any object with this flag, so an edited object deleted before its first
    // save would otherwise still be reported.
    object->m_Updated = false;
    object->m_Deleted = true;
}

bool NSManagedObjectContext::hasChanges() const
{
    return std::any_of(m_Objects.begin(), m_Objects.end(), [](const auto& object) {
        // An object inserted and then deleted has row id 0 and counts as no change.
        return (object->m_Inserted && !object->m_Deleted) || (object->m_Deleted && object->m_RowId != 0) ||
               object->m_Updated;
    });
}

bool NSManagedObjectContext::FillFault(NSManagedObject& object)
{
    if (m_Coordinator == nullptr ||
        !m_Coordinator->FetchValues(*object.m_Entity, object.m_RowId, object.m_Values))
        return false;
    // Cleared only on success, so the next read tries the store again.
    object.m_Fault = false;
    return true;
}

bool NSManagedObjectContext::save(NSError* error)
{
    if (m_Coordinator == nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreSaveError, "the context has no coordinator");
        return false;
    }
    using Change = NSPersistentStoreCoordinator::Change;
    std::vector<Change> changes;
    std::vector<NSManagedObject*> inserted;
    for (const auto& object : m_Objects)
    {
        // Deletion is tested first and overrides the other marks. An object without a row id adds
        // no change at all.
        if (object->m_Deleted)
        {
            if (object->m_RowId != 0)
                changes.push_back({Change::Kind::Delete, object->m_Entity, object->m_RowId, nullptr, nullptr});
        }
        else if (object->m_Inserted)
        {
            // The changes point at the object's own values and marks instead of copying them, so
            // neither may change until Save returns.
            changes.push_back({Change::Kind::Insert, object->m_Entity, 0, &object->m_Values, nullptr});
            inserted.push_back(object.get());
        }
        else if (object->m_Updated)
            changes.push_back({Change::Kind::Update, object->m_Entity, object->m_RowId, &object->m_Values,
                               &object->m_Changed});
    }
    std::vector<std::int64_t> rowIds;
    // On failure no flag has been touched yet, and a later save collects the same changes again.
    if (!m_Coordinator->Save(changes, rowIds, error))
        return false;
    // Row ids match the inserts by position, skipping other changes: for insert A, delete, insert
    // B, the ids 12 and 13 go to A and B.
    for (std::size_t i = 0; i < inserted.size() && i < rowIds.size(); ++i)
    {
        inserted[i]->m_RowId = rowIds[i];
        inserted[i]->m_Inserted = false;
        // From here on a fetch of this row finds this object instead of making a second one.
        m_ByRow.emplace(std::pair{inserted[i]->m_Entity, rowIds[i]}, inserted[i]);
    }
    for (const auto& object : m_Objects)
    {
        object->m_Updated = false;
        object->m_Changed.assign(object->m_Changed.size(), false);
        if (object->m_Deleted && object->m_RowId != 0)
        {
            // Erased while the row id is still known, as it is part of the key. With the id then
            // at 0, the next save does not delete the row again.
            m_ByRow.erase({object->m_Entity, object->m_RowId});
            object->m_RowId = 0;
        }
    }
    return true;
}
