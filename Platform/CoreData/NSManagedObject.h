#pragma once
// Stand-in for Core Data's managed objects, fetch requests and predicates.
//
// A managed object belongs to the context that inserted or fetched it and
// lives as long as that context; it is used on the context's thread only. An
// object fetched without its values is a fault: reading a value fills it from
// the store first. Reading an attribute the entity does not have, or setting
// a value of the wrong kind, is refused (nothing, false) rather than stored.

#include "Platform/CoreData/Forward.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// An attribute's value: none (nil), text, integer or floating number.
using NSAttributeValue = std::variant<std::monostate, std::string, std::int64_t, double>;

class NSManagedObject
{
public:
    NSManagedObject(const NSManagedObject&) = delete;
    NSManagedObject& operator=(const NSManagedObject&) = delete;

    const NSEntityDescription& entity() const { return *m_Entity; }
    NSManagedObjectContext* managedObjectContext() const { return m_Context; }

    // valueForKey: nil (monostate) when unset, unknown, or the fault cannot be
    // filled.
    NSAttributeValue valueForKey(std::string_view key);
    // setValue:forKey: false when the entity has no such attribute or the
    // value's kind differs from the attribute's (nil is always accepted).
    bool setValueForKey(NSAttributeValue value, std::string_view key);

    // Convenience getters: nothing when the value is nil or of another kind.
    std::optional<std::string> stringForKey(std::string_view key);
    std::optional<std::int64_t> integerForKey(std::string_view key);
    std::optional<double> doubleForKey(std::string_view key);

    bool isFault() const { return m_Fault; }
    bool isInserted() const { return m_Inserted; }
    bool isDeleted() const { return m_Deleted; }
    bool isUpdated() const { return m_Updated; }

private:
    friend class NSManagedObjectContext;
    NSManagedObject(const NSEntityDescription& entity, NSManagedObjectContext& context);

    const NSEntityDescription* m_Entity;
    NSManagedObjectContext* m_Context;
    std::int64_t m_RowId = 0;  // 0 until saved
    std::vector<NSAttributeValue> m_Values;  // by the entity's attribute order
    std::vector<bool> m_Changed;  // set since the last save, by attribute
    bool m_Fault = false;
    bool m_Inserted = false;
    bool m_Deleted = false;
    bool m_Updated = false;
};

// A predicate of the one form the library's fetches use: "(key == %@)" for a
// text and "(key == %i)" for an integer, the argument always bound, never
// pasted into a query.
class NSPredicate
{
public:
    // Nothing when the format is not of that form or the argument's kind
    // differs from the placeholder's.
    static std::optional<NSPredicate> predicateWithFormat(std::string_view format, NSAttributeValue argument);

    const std::string& key() const { return m_Key; }
    const NSAttributeValue& argument() const { return m_Argument; }

private:
    std::string m_Key;
    NSAttributeValue m_Argument;
};

struct NSFetchRequest
{
    std::string entityName;
    std::optional<NSPredicate> predicate;  // none: every object
    bool includesPropertyValues = true;  // false: faults, identities only
};
