/*
 * Exercises the managed collections and DateTime, for the most part the way scripts reach them:
 * classes and methods are found by name and run through their invokers. Call looks a method up
 * with MethodOf, invokes it and rethrows a managed exception, so that RaisedException can turn it
 * into text to compare. Arguments follow the invoker's rule of references as themselves and values
 * by address, so passing an integer needs a variable or a box, depending on the parameter. The
 * dictionary test works on the C++ template directly instead.
 */
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedRuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace RuntimeTests;

namespace
{
    using System::Collections::ArrayList;
    using System::Collections::Hashtable;

    // Covers the System.Collections namespace only, so DateTime, which lives in System, is looked
    // up separately.
    ScriptingClassPtr CorlibClass(const char* name)
    {
        return ScriptingClassFromName(GetCorlibImage(), "System.Collections", name);
    }

    // The object's method of that name, searched from its class upwards.
    ScriptingMethodPtr MethodOf(ScriptingObjectPtr object, const char* name)
    {
        // Starting at the object's own class means an override is found before the base method it
        // replaces. The walk ends with null when no class in the chain has the name.
        for (ScriptingClassPtr klass = GetScriptingObjectClass(object); klass != nullptr;
             klass = ScriptingClassGetParent(klass))
        {
            std::vector<ScriptingMethodPtr> methods;
            GetScriptingClassMethods(klass, methods);
            for (ScriptingMethodPtr method : methods)
                if (std::string(ScriptingMethodGetName(method)) == name)
                    return method;
        }
        return nullptr;
    }

    // The name must exist on the object's class or one of its bases. The argument pointers are
    // used only during the call, so the address of a local variable will do.
    ScriptingObjectPtr Call(ScriptingObjectPtr object, const char* name, std::vector<void*> arguments = {})
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = InvokeScriptingMethod(MethodOf(object, name), object, arguments.data(), &exception);
        // The invoker reports an exception through the slot and returns null. Rethrowing keeps a
        // failed call from being mistaken for one that returned null.
        if (exception != nullptr)
            ThrowScriptingException(exception);
        return result;
    }

    // The cast is unchecked, so the caller must know that the object is a string.
    std::string Text(ScriptingObjectPtr string)
    {
        return ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(string));
    }

    // The C++ type must have the size of the class, because the value is read through its address.
    // That is why the 64-bit key below is written as std::int64_t(7): a bare 7 would be an int of
    // four bytes.
    template <class T>
    ScriptingObjectPtr Box(ScriptingClassPtr klass, T value)
    {
        return BoxScriptingValue(klass, &value);
    }
}

TEST(ManagedCollections, ClassesAreFoundByNameAndImplementTheirInterfaces)
{
    ScriptingClassPtr table = CorlibClass("Hashtable");
    ScriptingClassPtr list = CorlibClass("ArrayList");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(ScriptingClassIsSubclassOf(table, GetScriptingDictionaryInterface()));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(table, GetScriptingCollectionInterface()));
    // A Hashtable is a dictionary and a collection but not a list, so code that tests for the list
    // interface will not pick it up.
    EXPECT_FALSE(ScriptingClassIsSubclassOf(table, GetScriptingListInterface()));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(list, GetScriptingListInterface()));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(list, GetScriptingEnumerableInterface()));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(CorlibClass("HashtableEnumerator"), GetScriptingEnumeratorInterface()));
    EXPECT_TRUE(ScriptingClassIsValueType(ScriptingClassFromName(GetCorlibImage(), "System", "DateTime")));
}

TEST(ManagedCollections, HashtableFindsEqualKeysAndEnumeratesInInsertionOrder)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    ScriptingObjectPtr table = NewScriptingObject(CorlibClass("Hashtable"));
    RunScriptingDefaultConstructor(table);
    // Keys equal by text or by boxed value, not by identity.
    ScriptingObjectPtr song = NewScriptingString("song");
    ScriptingObjectPtr seven = Box(corlib.m_Int32, 7);
    Call(table, "Add", {song, NewScriptingString("intro")});
    Call(table, "Add", {seven, NewScriptingString("seven")});
    // The key is a new string object with the same text, so this replaces "intro" and adds
    // nothing: the count below stays 2.
    Call(table, "set_Item", {NewScriptingString("song"), NewScriptingString("outro")});
    EXPECT_EQ(Text(Call(table, "get_Item", {NewScriptingString("song")})), "outro");
    EXPECT_EQ(Text(Call(table, "get_Item", {Box(corlib.m_Int32, 7)})), "seven");
    // The class is part of a boxed key: a 64-bit 7 does not equal the 32-bit 7. A missing key
    // gives null here, where the generic dictionary raises an exception.
    EXPECT_EQ(Call(table, "get_Item", {Box(corlib.m_Int64, std::int64_t(7))}), nullptr);
    EXPECT_EQ(static_cast<Hashtable*>(table)->get_Count(), 2);

    // Add refuses a key that is already there, while set_Item above replaced its value.
    EXPECT_EQ(RaisedException([&] { Call(table, "Add", {NewScriptingString("song"), nullptr}); }),
              "ArgumentException: Item has already been added.");
    EXPECT_EQ(RaisedException([&] { Call(table, "get_Item", {nullptr}); }),
              "ArgumentNullException: Key cannot be null.");

    ScriptingObjectPtr enumerator = Call(table, "GetEnumerator");
    std::vector<std::string> keys;
    // An enumerator starts before the first entry, so MoveNext has to come before any read. Its
    // boxed result turns false past the last entry.
    while (*static_cast<Scripting::Bool*>(UnboxScriptingObject(Call(enumerator, "MoveNext"))))
    {
        ScriptingObjectPtr key = Call(enumerator, "get_Key");
        // Only the two keys added above can turn up, so a key that is not a string must be the
        // boxed 7.
        keys.push_back(GetScriptingObjectClass(key) == corlib.m_String ? Text(key) : "7");
        // The entry is a struct inside a box. Its key and value are compared by pointer, since it
        // must refer to the same objects that get_Key and get_Value return.
        auto* entry = static_cast<System::Collections::DictionaryEntry*>(UnboxScriptingObject(Call(enumerator, "get_Current")));
        EXPECT_EQ(entry->m_Key.Get(), key);
        EXPECT_EQ(entry->m_Value.Get(), Call(enumerator, "get_Value"));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"song", "7"}));

    // Changing the table ends enumerations begun before.
    ScriptingObjectPtr stale = Call(table, "GetEnumerator");
    Call(table, "Add", {NewScriptingString("late"), nullptr});
    EXPECT_EQ(RaisedException([&] { Call(stale, "MoveNext"); }),
              "InvalidOperationException: Collection was modified; enumeration operation may not execute.");
}

TEST(ManagedCollections, DictionaryHashesTextKeysAndEnumeratesInSlotOrder)
{
    using Scripting::NewString;
    using Map = System::Collections::Generic::Dictionary<Scripting::StringRef, Scripting::Ref<System::Object>>;
    Scripting::Ref<Map> map = Scripting::NewDictionary<Scripting::StringRef, Scripting::Ref<System::Object>>();
    // Joins the keys in the order ForEach visits them, each followed by a space, so one string
    // comparison checks both content and order.
    auto keys = [&map] {
        std::string joined;
        map->ForEach([&joined](const Scripting::StringRef& key, const Scripting::Ref<System::Object>&) {
            joined += Scripting::ToUTF8(key) + " ";
        });
        return joined;
    };
    // Enough keys to grow the table several times: order stays insertion.
    std::string expected;
    for (int i = 0; i < 40; ++i)
    {
        map->Add(NewString("k" + std::to_string(i)), NewString(std::to_string(i)));
        expected += "k" + std::to_string(i) + " ";
    }
    EXPECT_EQ(keys(), expected);
    EXPECT_EQ(map->Count(), 40);
    EXPECT_EQ(Text(map->get_Item(NewString("k17")).Get()), "17");

    // A removed member added back takes its freed slot, so it keeps its place.
    EXPECT_TRUE(map->Remove(NewString("k1")));
    EXPECT_FALSE(map->Remove(NewString("k1")));
    EXPECT_FALSE(map->ContainsKey(NewString("k1")));
    // A null value is still an entry: the key takes part in the enumeration and counts towards the
    // 40 checked below.
    map->set_Item(NewString("k1"), nullptr);
    EXPECT_EQ(keys(), expected);
    // Setting an existing key changes its value only, so the count stays the same.
    map->set_Item(NewString("k0"), NewString("zero"));
    EXPECT_EQ(Text(map->get_Item(NewString("k0")).Get()), "zero");
    EXPECT_EQ(map->Count(), 40);

    Scripting::Ref<System::Object> found;
    EXPECT_FALSE(map->TryGetValue(NewString("absent"), found));
    EXPECT_EQ(RaisedException([&] { map->get_Item(NewString("absent")); }),
              "KeyNotFoundException: The given key was not present in the dictionary.");
    EXPECT_EQ(RaisedException([&] { map->Add(NewString("k2"), nullptr); }),
              "ArgumentException: An item with the same key has already been added.");
    EXPECT_EQ(RaisedException([&] { map->ContainsKey(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: key");
    // The callback removes a key while ForEach is still walking the entries. The walk has to
    // notice the change and stop with an exception instead of going on.
    EXPECT_EQ(RaisedException([&] { map->ForEach([&](auto&, auto&) { map->Remove(NewString("k3")); }); }),
              "InvalidOperationException: Collection was modified; enumeration operation may not execute.");

    map->Clear();
    EXPECT_EQ(map->Count(), 0);
    EXPECT_EQ(keys(), "");
    // The slots used before Clear must not show through: the new key is the only one listed.
    map->Add(NewString("again"), nullptr);
    EXPECT_EQ(keys(), "again ");
    ASSERT_NE(GetScriptingObjectClass(map.Get()), nullptr);
    // The class made for this key and value type points back to the one generic definition, which
    // is how code can recognise any dictionary.
    EXPECT_EQ(GetScriptingObjectClass(map.Get())->m_GenericDefinition, GetScriptingDictionaryDefinition());
}

TEST(ManagedCollections, ArrayListGrowsChecksIndicesAndEnumerates)
{
    ScriptingObjectPtr list = NewScriptingObject(CorlibClass("ArrayList"));
    auto* typed = static_cast<ArrayList*>(list);
    for (int i = 0; i < 9; ++i)
    {
        // Add returns the index of the new element in a box. Element 4 is null, which the list has
        // to store and count like any other.
        ScriptingObjectPtr index = Call(list, "Add", {i == 4 ? nullptr : Box(GetScriptingCorlibClasses().m_Int32, i)});
        EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(index)), i);
    }
    EXPECT_EQ(typed->get_Count(), 9);
    EXPECT_EQ(typed->get_Item(4).Get(), nullptr);
    // Equal to the count, so it is the first index that is out of range. It is a variable because
    // get_Item takes an integer, passed by address.
    std::int32_t past = 9;
    EXPECT_EQ(RaisedException([&] { Call(list, "get_Item", {&past}); }),
              "ArgumentOutOfRangeException: Index is less than 0 or more than or equal to the list count.");

    ScriptingObjectPtr enumerator = Call(list, "GetEnumerator");
    int seen = 0;
    while (*static_cast<Scripting::Bool*>(UnboxScriptingObject(Call(enumerator, "MoveNext"))))
    {
        ScriptingObjectPtr item = Call(enumerator, "get_Current");
        // Compares by pointer: the enumerator has to return the stored object itself, and null at
        // index 4.
        EXPECT_EQ(item, typed->get_Item(seen).Get());
        ++seen;
    }
    EXPECT_EQ(seen, 9);
    // MoveNext has returned false by now, so there is no current element to read.
    EXPECT_EQ(RaisedException([&] { Call(enumerator, "get_Current"); }),
              "InvalidOperationException: Enumeration has not started or has ended.");
}

TEST(ManagedCollections, StackPopsInReverseOrderAndRefusesWhenEmpty)
{
    ScriptingObjectPtr stack = NewScriptingObject(CorlibClass("Stack"));
    auto* typed = static_cast<System::Collections::Stack*>(stack);
    std::vector<ScriptingObjectPtr> pushed;
    for (int i = 0; i < 6; ++i)
    {
        // Each pushed pointer is kept so that Pop can be checked for returning the same object.
        // The null at 2 must be popped like any other item and not be taken for an empty stack.
        pushed.push_back(i == 2 ? nullptr : Box(GetScriptingCorlibClasses().m_Int32, i));
        Call(stack, "Push", {pushed.back()});
    }
    EXPECT_EQ(typed->get_Count(), 6);
    // Peek leaves the item in place, which the first Pop below confirms by returning the same
    // object.
    EXPECT_EQ(Call(stack, "Peek"), pushed[5]);
    for (int i = 5; i >= 0; --i)
        EXPECT_EQ(Call(stack, "Pop"), pushed[std::size_t(i)]);
    EXPECT_EQ(RaisedException([&] { Call(stack, "Pop"); }), "InvalidOperationException: Stack empty.");
    EXPECT_EQ(RaisedException([&] { Call(stack, "Peek"); }), "InvalidOperationException: Stack empty.");
    // A stack that was emptied by Pop accepts new items again. Clear then has one to remove.
    Call(stack, "Push", {pushed[0]});
    Call(stack, "Clear");
    EXPECT_EQ(typed->get_Count(), 0);
}

TEST(ManagedCollections, DateTimeMethodsRunOnTheBoxedValue)
{
    ScriptingClassPtr dateClass = System::DateTime::s_ScriptingClass;
    System::DateTime zero{};
    // The constructor below runs on this box, so it must write into the boxed value itself. If it
    // worked on a copy, get_Ticks would still read the zero it was boxed with.
    ScriptingObjectPtr date = BoxScriptingValue(dateClass, &zero);
    std::int64_t ticks = 631139040000000000;
    Call(date, ".ctor", {&ticks});
    EXPECT_EQ(*static_cast<std::int64_t*>(UnboxScriptingObject(Call(date, "get_Ticks"))), ticks);

    // A zone two hours east of universal time, without daylight saving.
    const char* saved = std::getenv("TZ");
    // Copied before setenv, since changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string previous = saved != nullptr ? saved : "";
    // POSIX counts the offset westwards, so -2 means two hours ahead of universal time. The new
    // value takes effect through tzset.
    setenv("TZ", "ORV-2", 1);
    tzset();
    ScriptingObjectPtr universal = Call(date, "ToUniversalTime");
    const auto* value = static_cast<System::DateTime*>(UnboxScriptingObject(universal));
    // Local time is two hours ahead, so universal time is 7200 seconds' worth of ticks less. The
    // result is also marked Utc, and that mark is what keeps a second conversion from subtracting
    // again.
    EXPECT_EQ(value->m_Ticks, ticks - 2 * 3600 * System::DateTime::kTicksPerSecond);
    EXPECT_EQ(value->m_Kind, System::DateTimeKind::Utc);
    // Already universal: unchanged.
    EXPECT_EQ(static_cast<System::DateTime*>(UnboxScriptingObject(Call(universal, "ToUniversalTime")))->m_Ticks,
              value->m_Ticks);
    // An unset variable is not the same as an empty one, so the two cases are restored
    // differently. The checks above use EXPECT, which carries on after a failure, so a failed
    // comparison does not leave the test zone behind for later tests.
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
