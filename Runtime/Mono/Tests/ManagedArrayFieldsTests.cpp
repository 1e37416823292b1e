/*
 * Checks how array and generic list fields of a managed object are read and stored back through
 * one common form, an array with a count. PayloadOf and ContextOf build by hand the input that a
 * field command needs, and Holder supplies one field of each sort. An element routine then stands
 * in for the code that transfers the items: it copies what it was shown into s_SeenByElements and
 * may replace the array. RunManagedArrayCommand is judged by that copy and by what Holder contains
 * afterwards. RegisterArrayFieldTestClasses has to run before the tests, since they use the
 * classes it registers.
 */
#include "Runtime/Mono/ManagedArrayFields.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
    using Scripting::ArrayRef;
    using Scripting::Ref;
    using IntList = System::Collections::Generic::List<std::int32_t>;

    // One field of each array-like sort with the same element type, so the two paths can be
    // compared.
    class Holder : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Holder)
    public:
        ArrayRef<std::int32_t> m_Array;
        Ref<IntList> m_List;
    };

    // A script class that only borrows the list's name.
    class Impostor : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Impostor)
    };

    // Fills the field description from the registered metadata, so the name must be one that
    // Holder was registered with. A null element routine is enough when only the accessor is used.
    ManagedArrayCommandPayload PayloadOf(const char* fieldName, ManagedFieldRoutine elementRoutine)
    {
        const ScriptingFieldPtr field = ScriptingClassGetFieldFromName(Holder::s_ScriptingClass, fieldName);
        ManagedArrayCommandPayload payload;
        payload.info.field = field;
        payload.info.fieldName = ScriptingFieldGetName(field);
        payload.info.fieldClass = ScriptingClassFromType(ScriptingFieldGetType(field));
        payload.info.kind = ScriptingTypeGetKind(ScriptingFieldGetType(field));
        payload.info.offset = ScriptingFieldGetOffset(field);
        payload.elementRoutine = elementRoutine;
        return payload;
    }

    // Accepts a null holder: the class is still set, which gives the case of a command run without
    // an instance.
    ManagedFieldRunContext ContextOf(Holder* holder)
    {
        ManagedFieldRunContext context;
        context.instance = holder;
        context.instanceClass = Holder::s_ScriptingClass;
        return context;
    }

    Holder* NewHolder()
    {
        return static_cast<Holder*>(NewScriptingObject(Holder::s_ScriptingClass));
    }

    // Overwritten by each element routine run, so it has to be checked before the next command is
    // run.
    ManagedArrayInfo s_SeenByElements;

    // What an element routine of a reading family does with 3 stored
    // elements: a new array when the counts differ.
    void ReadThreeElements(const void*, ManagedFieldRunContext& context)
    {
        // Copied before any change, so the test sees what the command offered and not what this
        // routine made of it.
        s_SeenByElements = *context.arrayInfo;
        // A null field arrives with count -1 and a fresh array is made; on a second run the count
        // is already 3 and the array is left alone.
        if (context.arrayInfo->count != 3)
        {
            context.arrayInfo->array = NewScriptingArray(GetScriptingCorlibClasses().m_Int32, 4, 3);
            context.arrayInfo->count = 3;
        }
    }

    void LeaveAlone(const void*, ManagedFieldRunContext& context)
    {
        s_SeenByElements = *context.arrayInfo;
    }

    using ManagedArrayFieldsTest = MonoManagerTest;

    TEST_F(ManagedArrayFieldsTest, ArraysAndGenericListsAreArrayLikeAndNothingElse)
    {
        const ScriptingClassPtr int32 = GetScriptingCorlibClasses().m_Int32;
        EXPECT_TRUE(IsManagedArrayLikeClass(ScriptingArrayClassOf(int32, 1)));
        EXPECT_TRUE(IsManagedArrayLikeClass(Scripting::ClassOf<IntList>::Get()));
        // Same element type but rank 2: only one-dimensional arrays count as array-like.
        EXPECT_FALSE(IsManagedArrayLikeClass(ScriptingArrayClassOf(int32, 2)));
        // Its namespace and name equal those of the real list, so a test by name alone would
        // wrongly accept it.
        EXPECT_FALSE(IsManagedArrayLikeClass(Impostor::s_ScriptingClass));
        EXPECT_FALSE(IsManagedArrayLikeClass(Holder::s_ScriptingClass));
        EXPECT_FALSE(IsManagedArrayLikeClass(nullptr));
    }

    TEST_F(ManagedArrayFieldsTest, ListGivesItsItemArrayWithItsCount)
    {
        Holder* holder = NewHolder();
        Ref<IntList> list = Scripting::NewList<std::int32_t>();
        // Five adds grow the backing array to 8 slots and the removal leaves 4 items. Capacity and
        // count now differ, so handing out the array's own length would be noticed.
        for (std::int32_t i = 0; i < 5; ++i)
            list->Add(i);
        list->RemoveAt(4);
        holder->m_List = list;
        ASSERT_EQ(list->m_Items.Length(), 8);

        ManagedArrayFieldAccessor accessor;
        accessor.Init(PayloadOf("m_List", nullptr).info, ContextOf(holder));
        const ManagedArrayInfo info = accessor.GetArray();
        EXPECT_EQ(info.array, list->m_Items.Get());
        EXPECT_EQ(info.count, 4);
        EXPECT_EQ(accessor.GetElementClass(), GetScriptingCorlibClasses().m_Int32);
    }

    TEST_F(ManagedArrayFieldsTest, ArrayCommandStoresOnlyWhatTheElementsMade)
    {
        Holder* holder = NewHolder();
        ManagedFieldRunContext context = ContextOf(holder);

        // A null array that the elements leave alone stays null.
        ManagedArrayCommandPayload plain = PayloadOf("m_Array", &LeaveAlone);
        RunManagedArrayCommand(&plain, context);
        EXPECT_EQ(s_SeenByElements.array, nullptr);
        // Null is reported as -1 and not as 0, so an element routine can tell a missing array from
        // an empty one.
        EXPECT_EQ(s_SeenByElements.count, -1);
        EXPECT_TRUE(holder->m_Array.IsNull());

        // A null list read with 3 elements holds a new list of exactly 3.
        ManagedArrayCommandPayload listed = PayloadOf("m_List", &ReadThreeElements);
        RunManagedArrayCommand(&listed, context);
        ASSERT_FALSE(holder->m_List.IsNull());
        EXPECT_EQ(holder->m_List->Count(), 3);
        EXPECT_EQ(holder->m_List->m_Items.Length(), 3);

        // A same-length array keeps its object.
        ManagedArrayCommandPayload array = PayloadOf("m_Array", &ReadThreeElements);
        RunManagedArrayCommand(&array, context);
        const ScriptingArrayPtr first = holder->m_Array.Get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetScriptingArrayLength(first), 3);
        RunManagedArrayCommand(&array, context);
        // The second run sees count 3, keeps the array, and the field must still hold the very
        // same object.
        EXPECT_EQ(holder->m_Array.Get(), first);

        // Without an instance the elements see no array and nothing is stored.
        ManagedFieldRunContext empty = ContextOf(nullptr);
        // The field held three elements in the last run, so a -1 here can only come from this run
        // without an instance.
        RunManagedArrayCommand(&plain, empty);
        EXPECT_EQ(s_SeenByElements.count, -1);
    }
}

namespace MonoTests
{
    void RegisterArrayFieldTestClasses()
    {
        ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
        {
            // Fields are registered under the names that PayloadOf looks up; a renamed member must
            // be changed in both places.
            Scripting::ClassBuilder<Holder> builder(scripts, "Fields", "Holder", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(builder, m_Array);
            ORVAN_SCRIPTING_FIELD(builder, m_List);
            builder.Register();
        }
        // The script class takes the real list's namespace and name but lives in the script image
        // and derives from plain Object.
        Scripting::RegisterClass<Impostor>(scripts, "System.Collections.Generic", "List`1",
                                           GetScriptingCorlibClasses().m_Object);
    }
}
