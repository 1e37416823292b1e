/*
 * Tests which fields of a script class are picked for serialization, how deep nested classes may
 * go, and the names and slots used along the way. Registered sample classes supply the metadata;
 * ContextOf turns one field into the description that SelectSerializedField judges, and Walk
 * repeats this for nested classes, linking each context to its parent. The parent links produce
 * the hierarchy in the depth warning, and the flag in ManagedFieldCommandList keeps that warning
 * to one per list. RegisterFieldTestClasses must have run first, since the tests find the classes
 * by name.
 */
#include "Runtime/Mono/ManagedFieldSelection.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>
#include <vector>

namespace
{
    using Scripting::Ref;

    // Put on a single field, it makes a private field eligible; m_PrivateMarked and m_Private
    // differ in nothing else.
    class SerializeFieldAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SerializeFieldAttribute)
    };

    // Put on a whole class, it makes the private fields of that class eligible, as Secretive
    // shows.
    class SerializePrivateVariablesAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(SerializePrivateVariablesAttribute)
    };

    // Fields of every visibility and attribute the selection tells apart.
    class Chosen : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Chosen)
    public:
        std::int32_t m_Public;
        std::int32_t m_ReadOnly;
        std::int32_t m_NotSerialized;
        std::int32_t m_Private;
        std::int32_t m_PrivateMarked;
        std::int32_t m_Protected;
        // Registered under the name "odd.name", which no C++ member could have; the selection
        // refuses that field.
        std::int32_t m_Dotted;
        // Delegates are refused even though the field gets the same default registration as
        // m_Public.
        Ref<System::MulticastDelegate> m_Handler;
        // Typed as plain Object and still selected here: choosing a field is a separate matter
        // from what a later step makes of its type.
        Ref<System::Object> m_Other;
        static std::int32_t s_Static;
    };
    std::int32_t Chosen::s_Static = 0;

    // Both fields are private and covered by the class attribute. Only m_Private is chosen, so the
    // attribute lifts the visibility rule but not the read-only one.
    class Secretive : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Secretive)
    public:
        std::int32_t m_Private;
        std::int32_t m_ReadOnly;
    };

    // Not an engine object: its own type is never stored by value.
    class Node : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Node)
    public:
        // A field of the class's own type would nest without end by value, so it is refused at
        // once, with no need for the depth limit.
        Ref<Node> m_Next;
    };

    class EngineObjectLayout : public System::Object
    {
    public:
        // Holds the native pointer's place, so that the layout of Linked matches its registered
        // engine base class.
        void* m_CachedPtr;
    };

    // An engine object refers to its own kind by reference.
    class Linked : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(Linked)
    public:
        Ref<Linked> m_Next;
    };

    // Declared ahead because Outer and Inner refer to each other; Ref needs just the name at this
    // point.
    class Inner;
    class Outer : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Outer)
    public:
        Ref<Inner> m_Inner;
    };
    class Inner : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Inner)
    public:
        Ref<Outer> m_Outer;
    };

    // In the global namespace.
    class Loose : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Loose)
    public:
        std::int32_t m_Value;
    };

    ScriptingClassPtr Find(const char* name)
    {
        return MonoTests::FindTestClass("Fields", name);
    }

    ScriptingFieldPtr FieldOf(ScriptingClassPtr klass, const char* name)
    {
        return ScriptingClassGetFieldFromName(klass, name);
    }

    // Derives kind, class, flags and name from the field itself, so a case needs no hand-written
    // metadata. The parent is kept as a pointer, so it must outlive the returned context.
    ManagedFieldContext ContextOf(ScriptingFieldPtr field, int depth, const ManagedFieldContext* parent)
    {
        ManagedFieldContext context;
        context.field = field;
        context.fieldType = ScriptingFieldGetType(field);
        context.kind = ScriptingTypeGetKind(context.fieldType);
        context.fieldClass = ScriptingClassFromType(context.fieldType);
        context.attributes = std::int32_t(ScriptingFieldGetFlags(field));
        context.name = ScriptingFieldGetName(field);
        context.depth = depth;
        context.coreClasses = &GetCoreScriptingClasses();
        context.parent = parent;
        return context;
    }

    // The walk's descent into class-kind fields, enough to reach the limit.
    void Walk(ManagedFieldCommandList& list, ScriptingClassPtr klass, int depth, const ManagedFieldContext* parent)
    {
        std::vector<ScriptingFieldPtr> fields;
        GetScriptingClassFields(klass, fields);
        for (ScriptingFieldPtr field : fields)
        {
            // Lives on this call's stack while the nested Walk runs, which keeps every parent
            // pointer valid up to the root.
            ManagedFieldContext context = ContextOf(field, depth, parent);
            // Selection comes first, so refusing a class field is what ends the recursion. Without
            // the depth limit, Outer and Inner would call each other forever.
            if (SelectSerializedField(list, klass, depth, context, GetCoreScriptingClasses()) &&
                context.kind == kManagedKindClass)
                Walk(list, context.fieldClass, depth + 1, &context);
        }
    }

    using ManagedFieldSelectionTest = MonoManagerTest;

    TEST_F(ManagedFieldSelectionTest, FieldsAreChosenByKindVisibilityAndAttributes)
    {
        // Each row differs from a selected one in as little as possible, so a failing row points
        // at one rule: static, read-only, not serialized, visibility, name, delegate or own type.
        const struct
        {
            const char* className;
            const char* fieldName;
            bool selected;
        } cases[] = {
            {"Chosen", "m_Public", true},
            {"Chosen", "s_Static", false},
            {"Chosen", "m_ReadOnly", false},
            {"Chosen", "m_NotSerialized", false},
            {"Chosen", "m_Private", false},
            {"Chosen", "m_PrivateMarked", true},
            {"Chosen", "m_Protected", false},
            {"Chosen", "odd.name", false},
            {"Chosen", "m_Handler", false},
            {"Chosen", "m_Other", true},
            {"Secretive", "m_Private", true},
            {"Secretive", "m_ReadOnly", false},
            {"Node", "m_Next", false},
            {"Linked", "m_Next", true},
        };
        ScopedLogCapture capture;
        for (const auto& test : cases)
        {
            const ScriptingClassPtr klass = Find(test.className);
            ASSERT_NE(klass, nullptr) << test.className;
            const ScriptingFieldPtr field = FieldOf(klass, test.fieldName);
            ASSERT_NE(field, nullptr) << test.fieldName;
            // A new list per row, so no state such as a given warning passes from one case to the
            // next.
            ManagedFieldCommandList list;
            ManagedFieldContext context = ContextOf(field, 0, nullptr);
            EXPECT_EQ(SelectSerializedField(list, klass, 0, context, GetCoreScriptingClasses()), test.selected)
                << test.className << "." << test.fieldName;
            // The flags are set for refused fields as well, so a caller may read them whatever the
            // answer was.
            EXPECT_EQ(context.metaFlags, kManagedFieldMetaFlags);
        }
        // Refusing a field by these rules is silent; only the depth limit is expected to log.
        EXPECT_TRUE(capture.GetMessages().empty());
    }

    TEST_F(ManagedFieldSelectionTest, ClassesHoldingEachOtherStopAtDepthEightWithOneWarning)
    {
        ScopedLogCapture capture;
        ManagedFieldCommandList list;
        // Depth 0 is Outer.m_Inner, depth 1 Inner.m_Outer and so on, so even depths are m_Inner.
        // Depths 0 to 7 are accepted and the field at depth 8 is refused, which is why the message
        // starts at 8 and names m_Inner.
        Walk(list, Find("Outer"), 0, nullptr);
        // A second build of the same lists stays silent.
        Walk(list, Find("Outer"), 0, nullptr);
        const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, 512u);
        // The flag in the list is what silenced the second walk; a walk with a new list would warn
        // again.
        EXPECT_EQ(list.depthWarningGiven, 1);
        EXPECT_EQ(entries[0].message,
                  "Serialization depth limit 7 exceeded at 'Fields::Outer.m_Inner'. There may be an object composition "
                  "cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n"
                  "8: Fields::Outer.m_Inner\n7: Fields::Inner.m_Outer\n6: Fields::Outer.m_Inner\n"
                  "5: Fields::Inner.m_Outer\n4: Fields::Outer.m_Inner\n3: Fields::Inner.m_Outer\n"
                  "2: Fields::Outer.m_Inner\n1: Fields::Inner.m_Outer\n0: Fields::Outer.m_Inner\n");

        // Below the limit only class-kind and array fields are stopped.
        ManagedFieldCommandList deep;
        // Depth 9 is past the limit, yet a number is still accepted, because it cannot lead any
        // deeper.
        ManagedFieldContext number = ContextOf(FieldOf(Find("Chosen"), "m_Public"), 9, nullptr);
        EXPECT_TRUE(SelectSerializedField(deep, Find("Chosen"), 9, number, GetCoreScriptingClasses()));
        ManagedFieldContext nested = ContextOf(FieldOf(Find("Outer"), "m_Inner"), 9, nullptr);
        // The class field at the same depth is refused, and as this list is a new one, its own
        // warning flag goes up.
        EXPECT_FALSE(SelectSerializedField(deep, Find("Outer"), 9, nested, GetCoreScriptingClasses()));
        EXPECT_EQ(deep.depthWarningGiven, 1);
    }

    TEST_F(ManagedFieldSelectionTest, HierarchyNamesShowTheNamespaceWhenThereIsOne)
    {
        EXPECT_EQ(FormatFieldHierarchyName(ContextOf(FieldOf(Find("Chosen"), "m_Public"), 0, nullptr)),
                  "Fields::Chosen.m_Public");
        // Searched with an empty namespace. The formatted name must then start at the class,
        // without a leading "::".
        const ScriptingClassPtr loose = MonoTests::FindTestClass("", "Loose");
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(FormatFieldHierarchyName(ContextOf(FieldOf(loose, "m_Value"), 0, nullptr)), "Loose.m_Value");
    }

    TEST(ManagedFieldCommandListTest, SlotsAreZeroedAndKeptInOrder)
    {
        ManagedFieldCommandList list;
        for (int i = 0; i < 5; ++i)
        {
            // The slot is checked and marked before the next one is added, so the reference is not
            // used across a growth of the list.
            ManagedFieldCommand& command = AddManagedFieldCommand(list);
            EXPECT_EQ(command.routine, nullptr);
            EXPECT_EQ(command.payload[0], 0);
            command.payload[0] = static_cast<unsigned char>(i + 1);
        }
        ASSERT_EQ(list.commands.size(), 5u);
        // The fifth slot still carries 4 + 1 = 5, so adding slots neither moved nor cleared
        // earlier payloads out of order.
        EXPECT_EQ(list.commands[4].payload[0], 5);
        EXPECT_EQ(list.depthWarningGiven, 0);
    }
}

namespace MonoTests
{
    void RegisterFieldTestClasses()
    {
        // The engine image is looked up, not created, so it must exist before this runs; the
        // script image is created here.
        ScriptingImagePtr engine = FindScriptingImage("OrvanEngine.dll");
        ScriptingClassPtr attribute = ScriptingClassFromName(GetCorlibImage(), "System", "Attribute");
        ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        // The managed names have no "Attribute" ending although the C++ classes do. Lookup goes by
        // the managed name.
        Scripting::RegisterClass<SerializeFieldAttribute>(engine, "OrvanEngine", "SerializeField", attribute);
        Scripting::RegisterClass<SerializePrivateVariablesAttribute>(engine, "OrvanEngine",
                                                                     "SerializePrivateVariables", attribute);

        ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
        {
            Scripting::ClassBuilder<Chosen> builder(scripts, "Fields", "Chosen", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Public);
            // Public, so that the read-only flag alone can be the reason for the refusal.
            builder.Field("m_ReadOnly", &Chosen::m_ReadOnly, kFieldAttributePublic | kFieldAttributeInitOnly);
            builder.Field("m_NotSerialized", &Chosen::m_NotSerialized,
                          kFieldAttributePublic | kFieldAttributeNotSerialized);
            builder.Field("m_Private", &Chosen::m_Private, kFieldAttributePrivate);
            // Same flags as m_Private above, plus the attribute.
            builder.Field("m_PrivateMarked", &Chosen::m_PrivateMarked, kFieldAttributePrivate)
                .Attribute<SerializeFieldAttribute>();
            builder.Field("m_Protected", &Chosen::m_Protected, kFieldAttributeFamily);
            // Bound to m_Dotted through the member pointer; the given text is the name that
            // metadata shows.
            builder.Field("odd.name", &Chosen::m_Dotted);
            ORVAN_SCRIPTING_FIELD(builder, m_Handler);
            ORVAN_SCRIPTING_FIELD(builder, m_Other);
            builder.StaticField("s_Static", &Chosen::s_Static, kFieldAttributePublic | kFieldAttributeStatic);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Secretive> builder(scripts, "Fields", "Secretive", object);
            // The attribute goes on the class, not on the fields, so both private fields fall
            // under it.
            builder.ClassAttribute<SerializePrivateVariablesAttribute>();
            builder.Field("m_Private", &Secretive::m_Private, kFieldAttributePrivate);
            builder.Field("m_ReadOnly", &Secretive::m_ReadOnly, kFieldAttributePrivate | kFieldAttributeInitOnly);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Node> builder(scripts, "Fields", "Node", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Next);
            builder.Register();
        }
        {
            // The engine object base is what makes the self-typed m_Next a reference; Node has the
            // same field under plain Object and is refused.
            Scripting::ClassBuilder<Linked> builder(scripts, "Fields", "Linked", GetEngineObjectClass());
            ORVAN_SCRIPTING_FIELD(builder, m_Next);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Outer> builder(scripts, "Fields", "Outer", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Inner);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Inner> builder(scripts, "Fields", "Inner", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Outer);
            builder.Register();
        }
        {
            // The empty namespace is the point of this class.
            Scripting::ClassBuilder<Loose> builder(scripts, "", "Loose", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            builder.Register();
        }
    }
}
