// User info of notifications between platform objects and script objects.
// Script collections are walked through their methods by name, so any
// class implementing the interfaces converts, not only the base library's.

#include "Runtime/Platform/iOS/NotificationServices.h"

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookups.h"

#include <cstring>
#include <initializer_list>

namespace
{
using Kind = NSPropertyListObject::Kind;
using System::Collections::ArrayList;
using System::Collections::Hashtable;

// Never returns, so it can stand as the last statement of a function that must give a value.
[[noreturn]] void RaiseInvalidType()
{
    RaiseManagedException("System", "Exception", "Invalid key/value type.");
}

const ScriptingCorlibClasses& Corlib()
{
    return GetScriptingCorlibClasses();
}

// The runtime sees only the address of the local copy, so T must have the exact size and layout of
// klass. A double handed over for m_Single would be read as four bytes of the wrong format.
template <class T>
ScriptingObjectPtr Box(ScriptingClassPtr klass, T value)
{
    return BoxScriptingValue(klass, &value);
}

// Nothing here checks the boxed class: sizeof(T) bytes are copied whatever the object is. Callers
// either compare the class first or rely on the return type of the method they called, such as the
// Boolean of MoveNext.
template <class T>
T Unboxed(ScriptingObjectPtr boxed)
{
    T value;
    std::memcpy(&value, UnboxScriptingObject(boxed), sizeof(T));
    return value;
}

// The first of the names the object's class answers with that many
// parameters; a collection without one cannot be read.
ScriptingMethodPtr FindMethod(ScriptingObjectPtr object, std::initializer_list<const char*> names, int parameterCount)
{
    // Order matters: the plain name comes first, then the qualified ones. A class that implements
    // an interface member explicitly has it only under the qualified name, so the plain lookup
    // fails there.
    for (const char* name : names)
    {
        if (ScriptingMethodPtr method = ScriptingFindMethod(GetScriptingObjectClass(object), name, parameterCount))
            return method;
    }
    RaiseInvalidType();
}

// A script exception thrown by the method leaves through this call.
ScriptingObjectPtr Call(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments = nullptr)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(method, object, arguments, &exception);
    // The invocation reports a script exception through the out parameter, so it is checked before
    // the result is used. Callers therefore never go on with the result of a failed call.
    if (exception != nullptr)
        ThrowScriptingException(exception);
    return result;
}

// An exact match, not an inheritance test: an instance of a derived class answers false.
bool IsOf(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    return GetScriptingObjectClass(object) == klass;
}

ScriptingObjectPtr NewArrayList()
{
    auto* list = static_cast<ArrayList*>(NewScriptingObject(ArrayList::s_ScriptingClass));
    if (list == nullptr)
        RaiseManagedException("System", "OutOfMemoryException", nullptr);
    return list;
}

// Picks the script class from the number's type encoding. Null means that the encoding has no
// counterpart here, and the containers in ToScriptObject then leave the entry out.
ScriptingObjectPtr NumberToScript(const NSPropertyListObject& number)
{
    const char* type = number.objCType();
    // Only one-character encodings pass. The first character is tested before the second, so an
    // empty encoding is not read past its terminator.
    if (type[0] == '\0' || type[1] != '\0')
        return nullptr;
    switch (type[0])
    {
        // Foundation encodes a BOOL number as 'c', the same as a signed char, so a char number of
        // 5 also arrives in scripts as true.
        case 'c':
            return Box(Corlib().m_Boolean, Scripting::Bool(number.boolValue()));
        case 'd':
            return Box(Corlib().m_Double, number.doubleValue());
        // Narrowed before boxing, because a Single holds four bytes.
        case 'f':
            return Box(Corlib().m_Single, float(number.doubleValue()));
        case 'i':
            return Box(Corlib().m_Int32, number.intValue());
        case 'q':
            return Box(Corlib().m_Int64, number.longLongValue());
        default:
            return nullptr;
    }
}

// The enumerator the object's "GetEnumerator" gives.
ScriptingObjectPtr EnumeratorOf(ScriptingObjectPtr collection)
{
    // The result may be null when the script method returns null; both callers then treat the
    // collection as empty.
    return Call(FindMethod(collection,
                           {"GetEnumerator", "System.Collections.IEnumerable.GetEnumerator",
                            "System.Collections.Generic.IEnumerable`1.GetEnumerator"},
                           0),
                collection);
}

bool MoveNext(ScriptingMethodPtr moveNext, ScriptingObjectPtr enumerator)
{
    return Unboxed<Scripting::Bool>(Call(moveNext, enumerator));
}

// Declared ahead because the two collection converters below and ToPlatform call each other.
std::optional<NSPropertyListObject> ToPlatform(ScriptingObjectPtr object, int depth);

NSPropertyListObject DictionaryToPlatform(ScriptingObjectPtr dictionary, int depth)
{
    NSPropertyListObject result = NSPropertyListObject::dictionary();
    ScriptingObjectPtr enumerator = EnumeratorOf(dictionary);
    if (enumerator == nullptr)
        return result;
    // The methods are looked up once on the enumerator's class and reused for each entry. An
    // enumerator lacking one of them raises here, even when the dictionary is empty.
    ScriptingMethodPtr moveNext = FindMethod(enumerator, {"MoveNext"}, 0);
    ScriptingMethodPtr getKey =
        FindMethod(enumerator, {"get_Key", "System.Collections.IDictionaryEnumerator.get_Key"}, 0);
    ScriptingMethodPtr getValue =
        FindMethod(enumerator, {"get_Value", "System.Collections.IDictionaryEnumerator.get_Value"}, 0);
    // An enumerator starts before its first entry, so MoveNext has to succeed before a key or
    // value is read.
    while (MoveNext(moveNext, enumerator))
    {
        ScriptingObjectPtr key = Call(getKey, enumerator);
        if (!IsOf(key, Corlib().m_String))
            RaiseInvalidType();
        // The value is one level below its dictionary: with the root at depth 0, its values
        // convert at depth 1. No value comes back for a script null, and that key is then left out
        // of the result.
        std::optional<NSPropertyListObject> value = ToPlatform(Call(getValue, enumerator), depth + 1);
        if (value)
            result.setObject(std::move(*value), ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(key)));
    }
    return result;
}

// The first element decides the result. Bytes 1, 2 become data of two bytes, while Byte 1 followed
// by Int32 2 raises. Int32 1 followed by Byte 2 raises too, since ToPlatform has no case for a
// lone Byte. An empty list becomes an empty array, so empty data does not come back as data.
NSPropertyListObject ListToPlatform(ScriptingObjectPtr list, int depth)
{
    ScriptingMethodPtr getCount =
        FindMethod(list, {"get_Count", "System.Collections.Generic.ICollection`1.get_Count"}, 0);
    const std::int32_t count = Unboxed<std::int32_t>(Call(getCount, list));
    ScriptingObjectPtr first = nullptr;
    if (count > 0)
    {
        // A value-type argument is passed as a pointer to the value, so index must stay alive
        // until the call returns.
        std::int32_t index = 0;
        void* arguments[] = {&index};
        first = Call(FindMethod(list, {"get_Item", "System.Collections.Generic.IList`1.get_Item"}, 1), list,
                     arguments);
    }
    // A null first element selects the array form, in which a later Byte raises.
    const bool isData = first != nullptr && IsOf(first, Corlib().m_Byte);

    std::vector<std::uint8_t> bytes;
    NSPropertyListObject array = NSPropertyListObject::array();
    ScriptingObjectPtr enumerator = EnumeratorOf(list);
    if (enumerator != nullptr)
    {
        ScriptingMethodPtr moveNext = FindMethod(enumerator, {"MoveNext"}, 0);
        ScriptingMethodPtr getCurrent =
            FindMethod(enumerator, {"get_Current", "System.Collections.IEnumerator.get_Current"}, 0);
        while (MoveNext(moveNext, enumerator))
        {
            ScriptingObjectPtr item = Call(getCurrent, enumerator);
            if (isData)
            {
                if (!IsOf(item, Corlib().m_Byte))
                    RaiseInvalidType();
                // Data takes the raw byte. In the array form below a null item is dropped instead,
                // so later items move down by one index.
                bytes.push_back(Unboxed<std::uint8_t>(item));
            }
            else if (std::optional<NSPropertyListObject> value = ToPlatform(item, depth + 1))
                array.addObject(std::move(*value));
        }
    }
    return isData ? NSPropertyListObject::data(std::move(bytes)) : array;
}
} // namespace

// Builds new script objects recursively, so the result shares nothing with the platform object. A
// null result for a nested value means it could not be expressed, and the container skips it.
ScriptingObjectPtr ToScriptObject(const NSPropertyListObject& object)
{
    switch (object.kind())
    {
        case Kind::Dictionary:
        {
            auto* table = static_cast<Hashtable*>(NewScriptingObject(Hashtable::s_ScriptingClass));
            if (table == nullptr)
                RaiseManagedException("System", "OutOfMemoryException", nullptr);
            for (const auto& [key, value] : object.entries())
            {
                ScriptingObjectPtr converted = ToScriptObject(value);
                // The key string is created only once its value is known to convert, so a skipped
                // entry leaves no trace in the table.
                if (converted != nullptr)
                    table->Add(NewScriptingStringWithLength(key.data(), key.size()), converted);
            }
            return table;
        }
        case Kind::Array:
        {
            auto* list = static_cast<ArrayList*>(NewArrayList());
            for (const NSPropertyListObject& item : object.items())
            {
                // Items without a script form are skipped, so the list can be shorter than the
                // array.
                if (ScriptingObjectPtr converted = ToScriptObject(item))
                    list->Add(converted);
            }
            return list;
        }
        case Kind::String:
            return NewScriptingStringWithLength(object.stringValue().data(), object.stringValue().size());
        case Kind::Data:
        {
            // Each byte is boxed as Byte, the form ListToPlatform recognises, so non-empty data
            // survives a round trip through scripts.
            auto* list = static_cast<ArrayList*>(NewArrayList());
            for (std::uint8_t byte : object.bytes())
                list->Add(Box(Corlib().m_Byte, byte));
            return list;
        }
        case Kind::Date:
        {
            // Universal, so that writing the value back does not move it by
            // the local zone's offset.
            System::DateTime date{TicksFromSecondsSinceReferenceDate(object.timeIntervalSinceReferenceDate()),
                                  System::DateTimeKind::Utc};
            return BoxScriptingValue(System::DateTime::s_ScriptingClass, &date);
        }
        case Kind::Number:
            return NumberToScript(object);
        default:
            RaiseInvalidType();
    }
}

std::optional<NSPropertyListObject> ToPlatformObject(ScriptingObjectPtr object)
{
    return ToPlatform(object, 0);
}

namespace
{
// Gives no value only for a script null; anything else converts or raises. A depth equal to
// kMaxJSONDepth still converts, one more raises.
std::optional<NSPropertyListObject> ToPlatform(ScriptingObjectPtr object, int depth)
{
    if (object == nullptr)
        return std::nullopt;
    // A collection that holds itself would recurse without end; user info
    // nests no deeper than a payload may.
    if (depth > kMaxJSONDepth)
        RaiseInvalidType();
    // Tested before the list interface, so a class implementing both converts as a dictionary and
    // keeps its keys.
    if (Scripting::IsInstanceOf(object, GetScriptingDictionaryInterface()))
        return DictionaryToPlatform(object, depth);
    if (Scripting::IsInstanceOf(object, GetScriptingListInterface()))
        return ListToPlatform(object, depth);
    const ScriptingClassPtr klass = GetScriptingObjectClass(object);
    const ScriptingCorlibClasses& corlib = Corlib();
    if (klass == corlib.m_String)
        return NSPropertyListObject::string(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(object)));
    if (klass == System::DateTime::s_ScriptingClass)
    {
        // Ticks carry no time zone, so they are read after the change to universal time. A local
        // 14:00 at two hours ahead of UTC is stored as 12:00.
        ScriptingObjectPtr universal = Call(FindMethod(object, {"ToUniversalTime"}, 0), object);
        const std::int64_t ticks = Unboxed<std::int64_t>(Call(FindMethod(universal, {"get_Ticks"}, 0), universal));
        return NSPropertyListObject::date(SecondsSinceReferenceDateFromTicks(ticks));
    }
    // The number classes are matched exactly, so others such as Int16 or UInt32 fall through to
    // the raise at the end.
    if (klass == corlib.m_Int32)
        return NSPropertyListObject::numberWithInt(Unboxed<std::int32_t>(object));
    if (klass == corlib.m_Int64)
        return NSPropertyListObject::numberWithLongLong(Unboxed<std::int64_t>(object));
    if (klass == corlib.m_Single)
        return NSPropertyListObject::numberWithFloat(Unboxed<float>(object));
    if (klass == corlib.m_Double)
        return NSPropertyListObject::numberWithDouble(Unboxed<double>(object));
    if (klass == corlib.m_Boolean)
        return NSPropertyListObject::numberWithBool(Unboxed<Scripting::Bool>(object));
    RaiseInvalidType();
}
} // namespace

// Each call converts afresh. Changing the returned table does not alter the notification until it
// is handed to SetUserInfo.
ScriptingObjectPtr GetUserInfo(const LocalNotificationWrapper& w)
{
    if (!w.notification || !w.notification->userInfo)
        return nullptr;
    return ToScriptObject(*w.notification->userInfo);
}

// A null dictionary clears the user info. The conversion finishes before the assignment, so when
// it raises, the previous user info stays in place. Without a notification nothing is converted,
// and an invalid key or value goes unreported.
void SetUserInfo(LocalNotificationWrapper& w, ScriptingObjectPtr dictionary)
{
    if (!w.notification)
        return;
    w.notification->userInfo = ToPlatformObject(dictionary);
}

ScriptingObjectPtr GetRemoteUserInfo(const RemoteNotificationRecord& r)
{
    return r.userInfo ? ToScriptObject(*r.userInfo) : nullptr;
}
