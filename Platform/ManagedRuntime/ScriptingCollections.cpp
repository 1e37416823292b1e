// The base class library's date, non-generic collections and their
// interfaces (ManagedCollections.h).

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Threads/WallClock.h"

#include <cstring>
#include <ctime>
#include <initializer_list>

namespace
{
    using Scripting::ArrayRef;
    using Scripting::Ref;
    using System::Object;
    using ObjectArray = ArrayRef<Ref<Object>>;

    // The five interface pointers stay null until RegisterInterfaces fills them, and the getters
    // further down hand them out unchecked, so nothing may ask for them before
    // RegisterScriptingCollections has run.
    ScriptingClassPtr s_Enumerable = nullptr;
    ScriptingClassPtr s_Collection = nullptr;
    ScriptingClassPtr s_List = nullptr;
    ScriptingClassPtr s_Dictionary = nullptr;
    ScriptingClassPtr s_DictionaryEnumerator = nullptr;
    // Filled by the last step of RegisterScriptingCollections, with the open two-parameter
    // dictionary type.
    ScriptingClassPtr s_DictionaryDefinition = nullptr;

    // Shared by CheckVersion and ThrowDictionaryModified, so every collection reports a change
    // during enumeration in the same words.
    const char* const kCollectionModified = "Collection was modified; enumeration operation may not execute.";

    // Raised by the DateTime date constructor and the ArrayList index checks. It lives in this
    // anonymous namespace, yet scripts see it as System.ArgumentOutOfRangeException through its
    // registration.
    class ArgumentOutOfRangeException final : public System::ArgumentException
    {
        ORVAN_SCRIPTING_CLASS(ArgumentOutOfRangeException)
    };

    // Being noreturn, it lets callers with a result end a failed check here without a return
    // value.
    [[noreturn]] void Raise(ScriptingClassPtr klass, const char* message)
    {
        ThrowScriptingException(NewScriptingException(klass, message));
    }

    // Enumerators copy the collection's version when they are created and compare it here. The
    // test is for inequality, not order, so a counter that wraps still counts as changed.
    void CheckVersion(std::int32_t expected, std::int32_t actual)
    {
        if (expected != actual)
            Raise(System::InvalidOperationException::s_ScriptingClass, kCollectionModified);
    }

    // Room for at least minimum references, doubling from 4; the first
    // count references are kept.
    ObjectArray Grown(const ObjectArray& items, std::int32_t count, std::int32_t minimum)
    {
        // A null or empty array starts at 4 and others double: 4 becomes 8, then 16. The minimum
        // wins when it is larger, which lets Hashtable ask for a values array as long as its keys
        // array.
        std::int32_t capacity = items.IsNull() || items.Length() == 0 ? 4 : items.Length() * 2;
        if (capacity < minimum)
            capacity = minimum;
        ObjectArray grown = ObjectArray::New(capacity);
        // With a null source, count must be 0, so that the loop never touches it. The old array is
        // left as it was, and the caller has to store the returned one.
        for (std::int32_t i = 0; i < count; ++i)
            grown.Data()[i] = items.Data()[i];
        return grown;
    }

    // Nulls the used slots so that the backing array no longer keeps the old elements alive. The
    // array keeps its length for reuse. Callers test for a null array first.
    void ClearReferences(const ObjectArray& items, std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
            items.Data()[i] = nullptr;
    }

    // Key equality for Hashtable: same object, same string content, or same class and same bytes
    // for boxed values. Two boxes of Int32 5 match, while Int32 5 and Int64 5 do not, because
    // their classes differ. Other reference types match by identity alone; no managed Equals is
    // called.
    bool KeysEqual(Object* a, Object* b)
    {
        if (a == b)
            return true;
        // Two nulls have already matched above, so here at most one side is null. The test must
        // come before the class lookups, which need real objects.
        if (a == nullptr || b == nullptr)
            return false;
        ScriptingClassPtr klass = GetScriptingObjectClass(a);
        if (klass != GetScriptingObjectClass(b))
            return false;
        if (klass == GetScriptingCorlibClasses().m_String)
            return System::String::Equals(static_cast<System::String*>(a), static_cast<System::String*>(b));
        // Both objects have the same class by now, so one m_ValueSize fits both boxes.
        if (ScriptingClassIsValueType(klass))
            return std::memcmp(UnboxScriptingObject(a), UnboxScriptingObject(b), klass->m_ValueSize) == 0;
        return false;
    }

    // Made by ArrayList::GetEnumerator, which sets the list, the index and the version. The index
    // is -1 before the first MoveNext and equals the list size after the last one; both positions
    // make get_Current raise.
    class ArrayListEnumerator final : public Object
    {
        ORVAN_SCRIPTING_CLASS(ArrayListEnumerator)
    public:
        bool MoveNext()
        {
            // Checked before the end test, so a loop that changes the list in its last pass still
            // raises instead of ending quietly.
            CheckVersion(m_Version, m_List->m_Version);
            // With three elements the index goes -1, 0, 1, 2 and then rests at 3, where further
            // calls keep returning false. An empty list goes straight from -1 to 0 and returns
            // false.
            if (m_Index + 1 >= m_List->m_Size)
            {
                m_Index = m_List->m_Size;
                m_Current = nullptr;
                return false;
            }
            // The element is saved here, and get_Current returns this copy instead of reading the
            // list again.
            m_Current = m_List->m_Items.Data()[++m_Index];
            return true;
        }
        // Does not check the version: after a set_Item it still returns the element MoveNext
        // saved, and the change is reported by the next MoveNext or Reset. The range test does use
        // the list's present size.
        Ref<Object> get_Current() const
        {
            if (m_Index < 0 || m_Index >= m_List->m_Size)
                Raise(System::InvalidOperationException::s_ScriptingClass, "Enumeration has not started or has ended.");
            return m_Current;
        }
        void Reset()
        {
            // Rewinding does not take a new version, so an enumerator whose list has changed
            // cannot be revived by Reset; a new one is needed.
            CheckVersion(m_Version, m_List->m_Version);
            m_Index = -1;
            m_Current = nullptr;
        }

        // Keeps the list reachable for as long as the enumerator is.
        Ref<System::Collections::ArrayList> m_List;
        Ref<Object> m_Current;
        std::int32_t m_Index;
        std::int32_t m_Version;
    };

    // Walks the table's parallel key and value arrays by index, so entries come in the order they
    // were added. It uses the same -1 and past-the-end positions as ArrayListEnumerator but saves
    // no current element.
    class HashtableEnumerator final : public Object
    {
        ORVAN_SCRIPTING_CLASS(HashtableEnumerator)
    public:
        bool MoveNext()
        {
            CheckVersion(m_Version, m_Table->m_Version);
            // A table of two entries gives index 0, then 1, then rests at 2 with false; repeated
            // calls stay there.
            if (m_Index + 1 >= m_Table->m_Count)
            {
                m_Index = m_Table->m_Count;
                return false;
            }
            ++m_Index;
            return true;
        }
        // Reads the table's arrays at the moment of the call. A value replaced through set_Item
        // since the last MoveNext is therefore seen here, before the next MoveNext raises.
        System::Collections::DictionaryEntry get_Entry() const
        {
            if (m_Index < 0 || m_Index >= m_Table->m_Count)
                Raise(System::InvalidOperationException::s_ScriptingClass, "Enumeration has not started or has ended.");
            return {m_Table->m_Keys.Data()[m_Index], m_Table->m_Values.Data()[m_Index]};
        }
        // Going through get_Entry gives the key and value getters its position check.
        Ref<Object> get_Key() const { return get_Entry().m_Key; }
        Ref<Object> get_Value() const { return get_Entry().m_Value; }
        // Boxes a fresh copy of the entry on each call, so two calls at one position return
        // different objects. get_Key and get_Value avoid that box.
        Ref<Object> get_Current() const
        {
            System::Collections::DictionaryEntry entry = get_Entry();
            return BoxScriptingValue(System::Collections::DictionaryEntry::s_ScriptingClass, &entry);
        }
        void Reset()
        {
            CheckVersion(m_Version, m_Table->m_Version);
            m_Index = -1;
        }

        Ref<System::Collections::Hashtable> m_Table;
        std::int32_t m_Index;
        std::int32_t m_Version;
    };

    // One row of the tables in RegisterInterfaces.
    struct InterfaceMethod
    {
        const char* m_Name;
        // A getter instead of a class pointer, so the class need not be looked up while the
        // interface is being registered. Null stands for a method that returns nothing, such as
        // set_Item.
        ScriptingClassGetter m_Return;
        // A count is enough because RegisterInterface declares each parameter as Object.
        int m_ParameterCount;
    };

    // The corlib classes are wrapped in functions because method records take the address of a
    // getter, not a class.
    ScriptingClassPtr ObjectClass()
    {
        return GetScriptingCorlibClasses().m_Object;
    }
    ScriptingClassPtr Int32Class()
    {
        return GetScriptingCorlibClasses().m_Int32;
    }

    // Builds an interface from its table rows and returns the registered class. The methods are
    // abstract and carry no code pointer; the implementing classes supply the bodies.
    ScriptingClassPtr RegisterInterface(ScriptingImagePtr image, const char* name, ScriptingClassPtr base,
                                        std::initializer_list<InterfaceMethod> methods)
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = "System.Collections";
        definition.m_Name = name;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        // A base interface goes into the interface list, not the parent. A null base is simply
        // left out, so passing a pointer that is not filled yet would drop the inheritance without
        // any error.
        if (base != nullptr)
            definition.m_Interfaces.push_back(base);
        for (const InterfaceMethod& method : methods)
        {
            ScriptingMethodRecord record;
            record.m_Name = method.m_Name;
            record.m_Flags = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
            record.m_ReturnClass = method.m_Return;
            record.m_ParameterClasses.assign(std::size_t(method.m_ParameterCount), &ObjectClass);
            definition.m_Members.m_Methods.push_back(std::move(record));
        }
        return RegisterScriptingClass(image, definition);
    }

    // The kind enum is registered ahead of DateTime, which has a field and a getter of that type.
    void RegisterDateTime(ScriptingImagePtr image)
    {
        Scripting::RegisterEnum<System::DateTimeKind>(image, "System", "DateTimeKind");
        Scripting::ClassBuilder<System::DateTime> builder(image, "System", "DateTime", nullptr,
                                                          Scripting::ClassKind::ValueType);
        // DateTime holds a number and an enum, so the collector need not scan it: objects of
        // classes without references are allocated in the pointer-free kind. Adding a reference
        // field would require removing HasReferences(false), or the collector would miss what that
        // field points to.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable).HasReferences(false);
        builder.Field("ticks", &System::DateTime::m_Ticks, kFieldAttributePrivate);
        builder.Field("kind", &System::DateTime::m_Kind, kFieldAttributePrivate);
        // Construct is overloaded, so the cast picks which overload each .ctor entry binds.
        builder.Method<static_cast<void (System::DateTime::*)(std::int64_t)>(&System::DateTime::Construct)>(".ctor");
        builder.Method<static_cast<void (System::DateTime::*)(std::int32_t, std::int32_t, std::int32_t)>(
            &System::DateTime::Construct)>(".ctor");
        builder.Method<&System::DateTime::get_Ticks>("get_Ticks");
        builder.Method<&System::DateTime::get_Kind>("get_Kind");
        builder.Method<&System::DateTime::ToUniversalTime>("ToUniversalTime");
        builder.Method<&System::DateTime::get_Now>("get_Now", kMethodAttributePublic | kMethodAttributeStatic);
        // Properties refer to their accessors by name, so these strings must match the method
        // names registered above.
        builder.Property("Ticks", "get_Ticks");
        builder.Property("Kind", "get_Kind");
        builder.Property("Now", "get_Now");
        builder.Register();
    }

    // The order matters, because each base pointer is read when it is passed: IEnumerable before
    // ICollection, and ICollection before IList and IDictionary.
    void RegisterInterfaces(ScriptingImagePtr image)
    {
        s_Enumerable = RegisterInterface(image, "IEnumerable", nullptr,
                                         {{"GetEnumerator", &GetScriptingEnumeratorInterface, 0}});
        s_Collection = RegisterInterface(image, "ICollection", s_Enumerable, {{"get_Count", &Int32Class, 0}});
        s_List = RegisterInterface(image, "IList", s_Collection,
                                   {{"get_Item", &ObjectClass, 1}, {"set_Item", nullptr, 2}, {"Add", &Int32Class, 1}});
        s_DictionaryEnumerator = RegisterInterface(image, "IDictionaryEnumerator", GetScriptingEnumeratorInterface(),
                                                   {{"get_Key", &ObjectClass, 0}, {"get_Value", &ObjectClass, 0}});
        // GetEnumerator is declared again here, although IEnumerable already has it, so that
        // through IDictionary it is typed as returning the dictionary enumerator.
        s_Dictionary = RegisterInterface(image, "IDictionary", s_Collection,
                                         {{"get_Item", &ObjectClass, 1},
                                          {"set_Item", nullptr, 2},
                                          {"Add", nullptr, 2},
                                          {"GetEnumerator", &GetScriptingDictionaryEnumeratorInterface, 0}});
    }

    // Must run after RegisterInterfaces, since the builders read s_List, s_Dictionary and
    // s_DictionaryEnumerator as they go.
    void RegisterCollections(ScriptingImagePtr image)
    {
        using namespace System::Collections;
        // Methods that implement an interface have to be virtual in the managed type system.
        const std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        {
            Scripting::ClassBuilder<DictionaryEntry> builder(image, "System.Collections", "DictionaryEntry", nullptr,
                                                             Scripting::ClassKind::ValueType);
            // Unlike DateTime, this value type is not marked as free of references, because its
            // key and value are both object references.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Field("_key", &DictionaryEntry::m_Key, kFieldAttributePrivate);
            builder.Field("_value", &DictionaryEntry::m_Value, kFieldAttributePrivate);
            builder.Method<&DictionaryEntry::get_Key>("get_Key");
            builder.Method<&DictionaryEntry::get_Value>("get_Value");
            builder.Property("Key", "get_Key");
            builder.Property("Value", "get_Value");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ArrayList> builder(image, "System.Collections", "ArrayList", ObjectClass());
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable).Interface(s_List);
            builder.Field("_items", &ArrayList::m_Items, kFieldAttributePrivate);
            builder.Field("_size", &ArrayList::m_Size, kFieldAttributePrivate);
            builder.Field("_version", &ArrayList::m_Version, kFieldAttributePrivate);
            builder.Method<&ArrayList::Construct>(".ctor");
            builder.Method<&ArrayList::Add>("Add", kVirtual);
            builder.Method<&ArrayList::get_Count>("get_Count", kVirtual);
            builder.Method<&ArrayList::get_Item>("get_Item", kVirtual);
            builder.Method<&ArrayList::set_Item>("set_Item", kVirtual);
            builder.Method<&ArrayList::Clear>("Clear", kVirtual);
            // The C++ return type is plain Object, so the enumerator type has to be stated
            // separately.
            builder.Method<&ArrayList::GetEnumerator>("GetEnumerator", kVirtual).ReturnsEnumerator();
            builder.Property("Count", "get_Count");
            builder.Property("Item", "get_Item", "set_Item");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Stack> builder(image, "System.Collections", "Stack", ObjectClass());
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Field("_array", &Stack::m_Array, kFieldAttributePrivate);
            builder.Field("_size", &Stack::m_Size, kFieldAttributePrivate);
            builder.Field("_version", &Stack::m_Version, kFieldAttributePrivate);
            builder.Method<&Stack::Construct>(".ctor");
            builder.Method<&Stack::Push>("Push", kVirtual);
            builder.Method<&Stack::Pop>("Pop", kVirtual);
            builder.Method<&Stack::Peek>("Peek", kVirtual);
            builder.Method<&Stack::get_Count>("get_Count", kVirtual);
            builder.Method<&Stack::Clear>("Clear", kVirtual);
            builder.Property("Count", "get_Count");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ArrayListEnumerator> builder(image, "System.Collections", "ArrayListEnumerator",
                                                                 ObjectClass());
            // Not public, and registered without a constructor: scripts get one from
            // GetEnumerator, which fills in its starting state, and use it through the enumerator
            // interface.
            builder.Flags(kTypeAttributeSealed).Interface(GetScriptingEnumeratorInterface());
            builder.Field("list", &ArrayListEnumerator::m_List, kFieldAttributePrivate);
            builder.Field("currentElement", &ArrayListEnumerator::m_Current, kFieldAttributePrivate);
            builder.Field("index", &ArrayListEnumerator::m_Index, kFieldAttributePrivate);
            builder.Field("version", &ArrayListEnumerator::m_Version, kFieldAttributePrivate);
            builder.Method<&ArrayListEnumerator::MoveNext>("MoveNext", kVirtual);
            builder.Method<&ArrayListEnumerator::get_Current>("get_Current", kVirtual);
            builder.Method<&ArrayListEnumerator::Reset>("Reset", kVirtual);
            builder.Property("Current", "get_Current");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Hashtable> builder(image, "System.Collections", "Hashtable", ObjectClass());
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable).Interface(s_Dictionary);
            builder.Field("keys", &Hashtable::m_Keys, kFieldAttributePrivate);
            builder.Field("values", &Hashtable::m_Values, kFieldAttributePrivate);
            builder.Field("count", &Hashtable::m_Count, kFieldAttributePrivate);
            builder.Field("version", &Hashtable::m_Version, kFieldAttributePrivate);
            builder.Method<&Hashtable::Construct>(".ctor");
            builder.Method<&Hashtable::Add>("Add", kVirtual);
            builder.Method<&Hashtable::get_Item>("get_Item", kVirtual);
            builder.Method<&Hashtable::set_Item>("set_Item", kVirtual);
            builder.Method<&Hashtable::ContainsKey>("ContainsKey", kVirtual);
            builder.Method<&Hashtable::get_Count>("get_Count", kVirtual);
            builder.Method<&Hashtable::Clear>("Clear", kVirtual);
            builder.Method<&Hashtable::GetEnumerator>("GetEnumerator", kVirtual).ReturnsEnumerator();
            builder.Property("Count", "get_Count");
            builder.Property("Item", "get_Item", "set_Item");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<HashtableEnumerator> builder(image, "System.Collections", "HashtableEnumerator",
                                                                 ObjectClass());
            // IDictionaryEnumerator was registered with the plain enumerator interface as its
            // base, so this one entry covers both.
            builder.Flags(kTypeAttributeSealed).Interface(s_DictionaryEnumerator);
            builder.Field("hashtable", &HashtableEnumerator::m_Table, kFieldAttributePrivate);
            builder.Field("index", &HashtableEnumerator::m_Index, kFieldAttributePrivate);
            builder.Field("version", &HashtableEnumerator::m_Version, kFieldAttributePrivate);
            builder.Method<&HashtableEnumerator::MoveNext>("MoveNext", kVirtual);
            builder.Method<&HashtableEnumerator::get_Current>("get_Current", kVirtual);
            builder.Method<&HashtableEnumerator::get_Key>("get_Key", kVirtual);
            builder.Method<&HashtableEnumerator::get_Value>("get_Value", kVirtual);
            builder.Method<&HashtableEnumerator::get_Entry>("get_Entry", kVirtual);
            builder.Method<&HashtableEnumerator::Reset>("Reset", kVirtual);
            builder.Property("Current", "get_Current");
            builder.Property("Key", "get_Key");
            builder.Property("Value", "get_Value");
            builder.Property("Entry", "get_Entry");
            builder.Register();
        }
    }
}

// Null until RegisterScriptingCollections has finished.
ScriptingClassPtr GetScriptingDictionaryDefinition()
{
    return s_DictionaryDefinition;
}

// Sets the parameter name on the exception as well as in the message text, so scripts can read it
// from either.
[[noreturn]] void Scripting::ThrowDictionaryNullKey()
{
    auto* exception = static_cast<System::ArgumentException*>(
        NewScriptingException(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.\nParameter name: key"));
    // Creating the exception can yield null, so the name is stored only when there is an object to
    // hold it.
    if (exception != nullptr)
        exception->m_ParamName = static_cast<System::String*>(NewScriptingString("key"));
    ThrowScriptingException(exception);
}

[[noreturn]] void Scripting::ThrowDictionaryDuplicateKey()
{
    Raise(System::ArgumentException::s_ScriptingClass, "An item with the same key has already been added.");
}

[[noreturn]] void Scripting::ThrowDictionaryKeyNotFound()
{
    Raise(System::Collections::Generic::KeyNotFoundException::s_ScriptingClass,
          "The given key was not present in the dictionary.");
}

// The counterpart of CheckVersion for callers that do their own version comparison.
[[noreturn]] void Scripting::ThrowDictionaryModified()
{
    Raise(System::InvalidOperationException::s_ScriptingClass, kCollectionModified);
}

// The text must not be null. The hash is computed unsigned, where overflow wraps by definition,
// and returned as signed, so it can be negative: zero-length text gives 2166136261, which comes
// back as -2128831035. Callers must allow for that before using it as an index.
std::int32_t Scripting::HashScriptingString(const System::String* text)
{
    // FNV-1a over the UTF-16 units.
    std::uint32_t hash = 2166136261u;
    const std::int32_t length = text->GetLength();
    const char16_t* units = text->GetChars();
    for (std::int32_t i = 0; i < length; ++i)
    {
        // Mixes in a whole 16-bit unit per step, so the result differs from a byte-by-byte FNV-1a
        // of the same text.
        hash ^= std::uint32_t(units[i]);
        hash *= 16777619u;
    }
    return std::int32_t(hash);
}

ScriptingClassPtr GetScriptingEnumerableInterface()
{
    return s_Enumerable;
}

ScriptingClassPtr GetScriptingCollectionInterface()
{
    return s_Collection;
}

ScriptingClassPtr GetScriptingListInterface()
{
    return s_List;
}

ScriptingClassPtr GetScriptingDictionaryInterface()
{
    return s_Dictionary;
}

// Its address is stored in the IDictionary method table, so it also serves as a return-type getter
// there.
ScriptingClassPtr GetScriptingDictionaryEnumeratorInterface()
{
    return s_DictionaryEnumerator;
}

// ArgumentException and SystemException must already be registered, because their class pointers
// are read here as parents. The exception classes come first, then the interfaces, then the
// collections that implement them.
void RegisterScriptingCollections(ScriptingImagePtr image)
{
    Scripting::ClassOptions options;
    options.m_Flags = kTypeAttributePublic | kTypeAttributeSerializable;
    Scripting::RegisterClass<ArgumentOutOfRangeException>(image, "System", "ArgumentOutOfRangeException",
                                                          System::ArgumentException::s_ScriptingClass, options);
    Scripting::RegisterClass<System::Collections::Generic::KeyNotFoundException>(
        image, "System.Collections.Generic", "KeyNotFoundException", System::SystemException::s_ScriptingClass, options);
    RegisterDateTime(image);
    RegisterInterfaces(image);
    RegisterCollections(image);
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = "System.Collections.Generic";
        definition.m_Name = "Dictionary`2";
        definition.m_Parent = GetScriptingCorlibClasses().m_Object;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeSerializable;
        // Registers a bare open type with no fields or methods and a header-only size. The `2 in
        // its name is the standard suffix for two type parameters.
        definition.m_IsGenericDefinition = true;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        s_DictionaryDefinition = RegisterScriptingClass(image, definition);
    }
}

// ---- DateTime ----

void System::DateTime::Construct(std::int64_t ticks)
{
    // The count is taken as given, with no range check. Because the kind is Unspecified,
    // ToUniversalTime will treat the value as local time.
    m_Ticks = ticks;
    m_Kind = DateTimeKind::Unspecified;
}

void System::DateTime::Construct(std::int32_t year, std::int32_t month, std::int32_t day)
{
    // Month lengths of a common year; the leap day is added where February is used.
    static constexpr std::int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it indexes the table, and the short-circuit keeps a month of 0 or
    // 13 from reading outside it. 29 February passes in 2000 and 2024 but not in 1900.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0))
    {
        Raise(ArgumentOutOfRangeException::s_ScriptingClass,
              "Year, Month, and Day parameters describe an un-representable DateTime.");
    }
    // Days since 0001-01-01 of the proleptic Gregorian calendar.
    const std::int64_t y = year - 1;
    // Counts the full years before this one plus their leap days. For 1 January 1970, y is 1969:
    // 718685 + 492 - 19 + 4 + 0 gives 719162 days.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + (day - 1);
    // Adds the full months before this one. For 1 March 2024 that is 31 + 29 = 60 days.
    for (std::int32_t m = 1; m < month; ++m)
        days += kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
    // The day count is 64-bit, which the product needs: the seconds alone pass the 32-bit range
    // long before year 9999.
    m_Ticks = days * 86400 * kTicksPerSecond;
    m_Kind = DateTimeKind::Unspecified;
}

System::DateTime System::DateTime::get_Now()
{
    const std::int64_t milliseconds = std::int64_t(GetWallClockMilliseconds());
    // Whole seconds serve the zone lookup alone; the result is built from the milliseconds.
    const std::int64_t seconds = milliseconds / 1000;
    std::time_t time = std::time_t(seconds);
    std::tm local{};
    // If the lookup fails the offset is 0, and the result then holds universal time though still
    // marked Local.
    const std::int64_t offset = localtime_r(&time, &local) != nullptr ? std::int64_t(local.tm_gmtoff) : 0;
    // The ticks hold the local clock reading, not the universal instant, so the offset is added
    // in: a zone one hour ahead adds 3600000 milliseconds. The result is no finer than a
    // millisecond.
    return DateTime{kUnixEpochTicks + (milliseconds + offset * 1000) * (kTicksPerSecond / 1000), DateTimeKind::Local};
}

System::DateTime System::DateTime::ToUniversalTime() const
{
    // Local and Unspecified values both go on to be converted as local time.
    if (m_Kind == DateTimeKind::Utc)
        return *this;
    // The zone's offset at the instant the local time names, found from
    // the offset at that time read as universal.
    auto offsetAt = [](std::int64_t seconds) -> std::int64_t {
        std::time_t time = std::time_t(seconds);
        std::tm local{};
        return localtime_r(&time, &local) != nullptr ? std::int64_t(local.tm_gmtoff) : 0;
    };
    const std::int64_t localSeconds = (m_Ticks - kUnixEpochTicks) / kTicksPerSecond;
    const std::int64_t guess = offsetAt(localSeconds);
    // The second lookup corrects a guess made near a clock change. Take a zone going from +1 to +2
    // hours at 01:00 universal, and local 01:30 that day. Read as universal, 01:30 is after the
    // change and guesses +2; 01:30 minus 2 hours is 23:30 the day before, where the offset is +1.
    // The result is 00:30, which is right.
    const std::int64_t offset = offsetAt(localSeconds - guess);
    // The offset is taken from the full tick count, so the fraction of a second dropped in
    // localSeconds survives.
    return DateTime{m_Ticks - offset * kTicksPerSecond, DateTimeKind::Utc};
}

// ---- Stack ----

namespace System::Collections
{
    void Stack::Push(Scripting::Ref<Object> value)
    {
        // The first push finds a null array and gets 4 slots; later the array doubles when full.
        if (m_Array.IsNull() || m_Size == m_Array.Length())
            m_Array = Grown(m_Array, m_Size, m_Size + 1);
        m_Array.Data()[m_Size++] = value;
        ++m_Version;
    }

    Scripting::Ref<Object> Stack::Peek() const
    {
        if (m_Size == 0)
            Raise(InvalidOperationException::s_ScriptingClass, "Stack empty.");
        return m_Array.Data()[m_Size - 1];
    }

    Scripting::Ref<Object> Stack::Pop()
    {
        // Peek raises on an empty stack before anything has changed, so a failed Pop leaves size
        // and version alone. The value must be read before its slot is cleared.
        Scripting::Ref<Object> top = Peek();
        // The popped slot lets go of its value, so the collector can take it.
        m_Array.Data()[--m_Size] = nullptr;
        ++m_Version;
        return top;
    }

    void Stack::Clear()
    {
        // The array is still null if nothing was ever pushed. Otherwise it is kept, so later
        // pushes reuse its room.
        if (!m_Array.IsNull())
            ClearReferences(m_Array, m_Size);
        m_Size = 0;
        ++m_Version;
    }
}

// ---- ArrayList ----

namespace System::Collections
{
    std::int32_t ArrayList::Add(Scripting::Ref<Object> value)
    {
        if (m_Items.IsNull() || m_Size == m_Items.Length())
            m_Items = Grown(m_Items, m_Size, m_Size + 1);
        m_Items.Data()[m_Size] = value;
        ++m_Version;
        // Returns the index of the new element, which is the size before the increment.
        return m_Size++;
    }

    Scripting::Ref<Object> ArrayList::get_Item(std::int32_t index) const
    {
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
        // above any size.
        if (std::uint32_t(index) >= std::uint32_t(m_Size))
            Raise(ArgumentOutOfRangeException::s_ScriptingClass,
                  "Index is less than 0 or more than or equal to the list count.");
        return m_Items.Data()[index];
    }

    void ArrayList::set_Item(std::int32_t index, Scripting::Ref<Object> value)
    {
        // Replaces existing elements only; an index equal to the size raises instead of appending.
        if (std::uint32_t(index) >= std::uint32_t(m_Size))
            Raise(ArgumentOutOfRangeException::s_ScriptingClass,
                  "Index is less than 0 or more than or equal to the list count.");
        m_Items.Data()[index] = value;
        // Replacing an element counts as a change too, so assigning to the list inside a loop over
        // it makes the next MoveNext raise.
        ++m_Version;
    }

    void ArrayList::Clear()
    {
        if (!m_Items.IsNull())
            ClearReferences(m_Items, m_Size);
        m_Size = 0;
        // Raised even if the list was already empty, so live enumerators are invalidated either
        // way.
        ++m_Version;
    }

    Scripting::Ref<Object> ArrayList::GetEnumerator()
    {
        auto* enumerator = static_cast<ArrayListEnumerator*>(NewScriptingObject(ArrayListEnumerator::s_ScriptingClass));
        // An allocation failure is passed on as null, not as an exception.
        if (enumerator == nullptr)
            return nullptr;
        enumerator->m_List = this;
        enumerator->m_Index = -1;
        // The version at this moment is what the enumerator accepts; any later Add, set_Item or
        // Clear invalidates it.
        enumerator->m_Version = m_Version;
        return enumerator;
    }

    // ---- Hashtable ----

    std::int32_t Hashtable::IndexOf(Scripting::Ref<Object> key) const
    {
        // Every keyed operation comes through here, so this one test rejects null keys for Add,
        // both item accessors and ContainsKey.
        if (key.IsNull())
        {
            auto* exception = static_cast<ArgumentException*>(
                NewScriptingException(ArgumentNullException::s_ScriptingClass, "Key cannot be null."));
            if (exception != nullptr)
                exception->m_ParamName = static_cast<String*>(NewScriptingString("key"));
            ThrowScriptingException(exception);
        }
        // Keys are compared one after another with no hashing, so a lookup costs time in
        // proportion to the count. Only the first m_Count slots are in use.
        for (std::int32_t i = 0; i < m_Count; ++i)
        {
            if (KeysEqual(m_Keys.Data()[i].Get(), key.Get()))
                return i;
        }
        return -1;
    }

    void Hashtable::Add(Scripting::Ref<Object> key, Scripting::Ref<Object> value)
    {
        // Runs before any change, so a null or duplicate key leaves the table as it was.
        if (IndexOf(key) >= 0)
            Raise(ArgumentException::s_ScriptingClass, "Item has already been added.");
        // Testing the keys array is enough, because both arrays are grown together to the same
        // length.
        if (m_Keys.IsNull() || m_Count == m_Keys.Length())
        {
            m_Keys = Grown(m_Keys, m_Count, m_Count + 1);
            // Uses the new keys length as the minimum, which keeps the arrays equally long: with 4
            // full slots the keys grow to 8, then the values to 8.
            m_Values = Grown(m_Values, m_Count, m_Keys.Length());
        }
        m_Keys.Data()[m_Count] = key;
        m_Values.Data()[m_Count] = value;
        ++m_Count;
        ++m_Version;
    }

    Scripting::Ref<Object> Hashtable::get_Item(Scripting::Ref<Object> key) const
    {
        const std::int32_t index = IndexOf(key);
        // A missing key gives null, the same as a key stored with a null value; ContainsKey tells
        // the two apart.
        return index >= 0 ? m_Values.Data()[index] : nullptr;
    }

    void Hashtable::set_Item(Scripting::Ref<Object> key, Scripting::Ref<Object> value)
    {
        const std::int32_t index = IndexOf(key);
        if (index < 0)
        {
            // Add raises the version itself, so each set_Item counts as one change on either path.
            Add(key, value);
            return;
        }
        m_Values.Data()[index] = value;
        ++m_Version;
    }

    bool Hashtable::ContainsKey(Scripting::Ref<Object> key) const
    {
        return IndexOf(key) >= 0;
    }

    void Hashtable::Clear()
    {
        // Both arrays are first created in the same Add, so one null test covers them.
        if (!m_Keys.IsNull())
        {
            // Both arrays must be cleared while m_Count still tells how many slots are in use.
            ClearReferences(m_Keys, m_Count);
            ClearReferences(m_Values, m_Count);
        }
        m_Count = 0;
        ++m_Version;
    }

    Scripting::Ref<Object> Hashtable::GetEnumerator()
    {
        auto* enumerator = static_cast<HashtableEnumerator*>(NewScriptingObject(HashtableEnumerator::s_ScriptingClass));
        if (enumerator == nullptr)
            return nullptr;
        enumerator->m_Table = this;
        enumerator->m_Index = -1;
        // As with ArrayList, any later Add, set_Item or Clear makes this enumerator's next
        // MoveNext raise.
        enumerator->m_Version = m_Version;
        return enumerator;
    }
}
