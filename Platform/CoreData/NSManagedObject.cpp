/*
 * Reads and writes a managed object's attributes by name, and parses the fetch predicate. A name
 * is turned into an index into the entity's attribute list, and the same index serves m_Values and
 * m_Changed. An object that is still a fault asks its context to fill the values before they are
 * read or set. Setting a value only marks the object and the attribute; the context's save later
 * collects these marks.
 */
#include "Platform/CoreData/NSManagedObject.h"

#include "Platform/CoreData/NSManagedObjectContext.h"
#include "Platform/CoreData/NSManagedObjectModel.h"

namespace
{
    std::optional<std::size_t> AttributeIndex(const NSEntityDescription& entity, std::string_view key)
    {
        for (std::size_t i = 0; i < entity.attributes.size(); ++i)
            if (entity.attributes[i].name == key)
                return i;
        return std::nullopt;
    }

    // Nil fits no type here, so setValueForKey tests for it before asking.
    bool KindFits(const NSAttributeValue& value, NSAttributeType type)
    {
        switch (type)
        {
            case NSAttributeType::String: return std::holds_alternative<std::string>(value);
            case NSAttributeType::Integer64: return std::holds_alternative<std::int64_t>(value);
            case NSAttributeType::Double: return std::holds_alternative<double>(value);
        }
        return false;
    }
}

// Every value starts as nil and both vectors keep the length of the attribute list. The context
// sets the inserted or fault flag afterwards.
NSManagedObject::NSManagedObject(const NSEntityDescription& entity, NSManagedObjectContext& context)
    : m_Entity(&entity), m_Context(&context), m_Values(entity.attributes.size()),
      m_Changed(entity.attributes.size(), false)
{
}

NSAttributeValue NSManagedObject::valueForKey(std::string_view key)
{
    const std::optional<std::size_t> index = AttributeIndex(*m_Entity, key);
    // An unknown key is answered before the fault is filled, so it costs no trip to the store.
    if (!index)
        return std::monostate{};
    if (m_Fault && !m_Context->FillFault(*this))
        return std::monostate{};
    return m_Values[*index];
}

bool NSManagedObject::setValueForKey(NSAttributeValue value, std::string_view key)
{
    const std::optional<std::size_t> index = AttributeIndex(*m_Entity, key);
    if (!index)
        return false;
    // A whole number given for a floating attribute is taken as the number.
    if (m_Entity->attributes[*index].attributeType == NSAttributeType::Double)
        if (const std::int64_t* integer = std::get_if<std::int64_t>(&value))
            value = double(*integer);
    if (!std::holds_alternative<std::monostate>(value) && !KindFits(value, m_Entity->attributes[*index].attributeType))
        return false;
    // The other values must be known before the row is written whole.
    if (m_Fault && !m_Context->FillFault(*this))
        return false;
    m_Values[*index] = std::move(value);
    // Marked even when the new value equals the old one.
    m_Changed[*index] = true;
    // A new object is inserted with all its values, so it needs no update mark until it has been
    // saved.
    if (!m_Inserted)
        m_Updated = true;
    return true;
}

std::optional<std::string> NSManagedObject::stringForKey(std::string_view key)
{
    NSAttributeValue value = valueForKey(key);
    if (std::string* text = std::get_if<std::string>(&value))
        return std::move(*text);
    // The text is moved out of the local copy; the object keeps its own.
    return std::nullopt;
}

std::optional<std::int64_t> NSManagedObject::integerForKey(std::string_view key)
{
    const NSAttributeValue value = valueForKey(key);
    if (const std::int64_t* integer = std::get_if<std::int64_t>(&value))
        return *integer;
    // No conversion between number kinds: a Double attribute set with 3 holds 3.0 and gives
    // nothing here.
    return std::nullopt;
}

std::optional<double> NSManagedObject::doubleForKey(std::string_view key)
{
    const NSAttributeValue value = valueForKey(key);
    if (const double* number = std::get_if<double>(&value))
        return *number;
    return std::nullopt;
}

std::optional<NSPredicate> NSPredicate::predicateWithFormat(std::string_view format, NSAttributeValue argument)
{
    // "(" key " == " placeholder ")"
    if (format.size() < 2 || format.front() != '(' || format.back() != ')')
        return std::nullopt;
    // For "(id == %i)" inner is "id == %i", the separator is found at 2, the key is "id" and the
    // placeholder "%i". A second " == " would end up in the placeholder and be refused.
    const std::string_view inner = format.substr(1, format.size() - 2);
    const std::size_t equals = inner.find(" == ");
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = inner.substr(0, equals);
    const std::string_view placeholder = inner.substr(equals + 4);
    if (!NSManagedObjectModel::IsIdentifier(key))
        return std::nullopt;
    if (placeholder == "%@")
    {
        // A nil argument fails here and in the integer case, so a predicate never compares with
        // nil.
        if (!std::holds_alternative<std::string>(argument))
            return std::nullopt;
    }
    else if (placeholder == "%i" || placeholder == "%d")
    {
        if (!std::holds_alternative<std::int64_t>(argument))
            return std::nullopt;
    }
    else
        return std::nullopt;
    NSPredicate predicate;
    predicate.m_Key = std::string(key);
    predicate.m_Argument = std::move(argument);
    return predicate;
}
