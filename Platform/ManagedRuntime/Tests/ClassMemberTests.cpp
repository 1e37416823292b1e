/*
 * Registers a small family of C++ classes, an enum, an interface and two delegate types with the
 * scripting runtime, then checks what the runtime reports about them and how it calls them.
 * RegisterMemberTestClasses builds the metadata and has to run before the tests, which reach the
 * classes through their s_ScriptingClass pointers. The tests read fields, methods, attributes,
 * types and assemblies back, and run registered methods through InvokeScriptingMethod and its
 * typed and boxed variants. Expected names, flags and numbers mirror the registration and the
 * method bodies, so a change on one side needs the matching change on the other.
 */
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/Tests/ClassLayoutCheck.h"
#include "Platform/ManagedRuntime/Tests/ClassMemberTestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MemberTests
{
    namespace
    {
        // Null until RegisterMemberTestClasses has run. The interface is registered from a bare
        // definition instead of a C++ class, so this pointer takes the place of an
        // s_ScriptingClass member.
        ScriptingClassPtr s_Drawable = nullptr;
    }

    // Receives the arguments written at the registration of the attribute: for Square's "name"
    // field these are "m_Title" and 3. The C string is turned into a managed string here, so every
    // instance gets its own.
    void RenamedAttribute::Construct(const char* oldName, std::int32_t version)
    {
        m_OldName = NewScriptingString(oldName);
        m_Version = version;
    }

    // Registered as ".ctor", which is how RunScriptingDefaultConstructor comes to run it. m_Sides
    // is a field of the base class Shape. The starting side of 1 is what makes the Scale results
    // in the invocation tests come out as plain powers of the factor.
    void Square::Construct()
    {
        m_Side = 1.0f;
        m_Sides = 4;
    }

    // Changes the square in place, so results build up over calls: from side 1, a factor of 3
    // returns 3, then 9, then 27. The returned value is the side with its fraction cut off.
    // Storing the label lets a test check that a reference argument arrives as the same object.
    std::int32_t Square::Scale(std::int32_t factor, Ref<System::String> label)
    {
        m_Side *= float(factor);
        m_Name = label;
        return std::int32_t(m_Side);
    }

    // Static, so the square comes in as an ordinary argument and the invoker is given no object.
    // With the name "big", loud gives "big!" and otherwise the result is "big".
    Ref<System::String> Square::Describe(Ref<Square> square, bool loud)
    {
        std::string text = ScriptingStringToUTF8(square->m_Name.Get());
        return NewScriptingString((loud ? text + "!" : text).c_str());
    }

    // Has neither a parameter nor a result and ends in a managed exception on every call, which
    // gives the tests one method for both the void case and the failure case.
    void Square::Fail()
    {
        ThrowScriptingException(NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "no"));
    }

    // The log is built on the first call, so it is ready whichever code asks first. It lives until
    // the process ends and is shared by all callers: entries stay until someone clears the
    // returned vector.
    std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    void Recorder::OnEvent(std::int32_t value)
    {
        // The entry is written before the throw, so a handler that fails still leaves a trace of
        // having been called. Id 2 with value 5 logs "2:5".
        Calls().push_back(std::to_string(m_Id) + ":" + std::to_string(value));
        if (m_Throws)
            ThrowScriptingException(NewScriptingException(System::InvalidOperationException::s_ScriptingClass,
                                                          "handler failed"));
    }

    void RecordStatic(std::int32_t value)
    {
        // The word in front keeps these entries apart from those of Recorder, which start with a
        // number.
        Calls().push_back("static:" + std::to_string(value));
    }

    ScriptingClassPtr GetDrawableInterface()
    {
        return s_Drawable;
    }
}

// The order of registration matters, because each step uses class pointers produced by earlier
// ones: the interface, the attributes and Shape come before Square, and Outer before Inner. The
// base library has to be registered already, since its object, attribute and delegate classes are
// read here as parents.
void RuntimeTests::RegisterMemberTestClasses(ScriptingImagePtr image)
{
    using namespace MemberTests;
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;

    // Filled in by hand because there is no C++ layout to describe. The abstract flag is set next
    // to the interface flag, and ClassFactsAndNullSafety expects both to be reported.
    ScriptingClassDefinition drawable;
    drawable.m_Namespace = "MemberTests";
    drawable.m_Name = "IDrawable";
    drawable.m_Flags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
    s_Drawable = RegisterScriptingClass(image, drawable);

    Scripting::RegisterEnum<Mood>(image, "MemberTests", "Mood");
    {
        // A value type passes a null parent and says what it is through the class kind, where
        // Shape or Outer pass the object class.
        Scripting::ClassBuilder<Point> builder(image, "MemberTests", "Point", nullptr, Scripting::ClassKind::ValueType);
        ORVAN_SCRIPTING_FIELD(builder, x);
        ORVAN_SCRIPTING_FIELD(builder, y);
        builder.Register();
    }
    // This parent is what lets a search for System::Attribute itself find the attributes derived
    // from it, as the attribute test does on the "name" field.
    ScriptingClassPtr attribute = System::Attribute::s_ScriptingClass;
    Scripting::RegisterClass<SerializeFieldAttribute>(image, "MemberTests", "SerializeFieldAttribute", attribute);
    {
        Scripting::ClassBuilder<RenamedAttribute> builder(image, "MemberTests", "RenamedAttribute", attribute);
        ORVAN_SCRIPTING_FIELD(builder, m_OldName);
        ORVAN_SCRIPTING_FIELD(builder, m_Version);
        builder.Register();
    }
    // Declared outside the block because Square needs it as its parent after Shape's builder has
    // gone out of scope.
    ScriptingClassPtr shape;
    {
        Scripting::ClassBuilder<Shape> builder(image, "MemberTests", "Shape", object);
        ORVAN_SCRIPTING_FIELD(builder, m_Sides);
        // Area is marked virtual here and again in Square, so a lookup that starts from this
        // record can end at Square's. get_Sides has no virtual flag and stays the same method for
        // derived objects.
        builder.Method<&Shape::Area>("Area", kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Method<&Shape::GetSides>("get_Sides");
        // The getter is named by its registered method name, so the two strings must agree. No
        // setter is given, and the property then reports a null one.
        builder.Property("Sides", "get_Sides");
        shape = builder.Register();
    }
    {
        Scripting::ClassBuilder<Square> builder(image, "MemberTests", "Square", shape);
        // The interface pointer must be set by now. The attribute chained here belongs to the
        // class as a whole, not to the field that follows.
        builder.Interface(s_Drawable).ClassAttribute<SerializeFieldAttribute>();
        ORVAN_SCRIPTING_FIELD(builder, m_Side);
        ORVAN_SCRIPTING_FIELD(builder, m_Filled);
        ORVAN_SCRIPTING_FIELD(builder, m_Mood);
        // The registered name is "name", not m_Name, and lookups have to use it. Both attributes
        // attach to this field, and the arguments of the second must suit
        // RenamedAttribute::Construct, which takes a text and a number.
        builder.Field("name", &Square::m_Name, kFieldAttributePrivate)
            .Attribute<SerializeFieldAttribute>()
            .Attribute<RenamedAttribute>("m_Title", 3);
        ORVAN_SCRIPTING_FIELD(builder, m_Corner);
        ORVAN_SCRIPTING_FIELD(builder, m_Tags);
        ORVAN_SCRIPTING_FIELD(builder, m_Numbers);
        // A static field does not take part in the instance layout: FieldsOf(Square) lists seven
        // fields without it, while a search by name does find it.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, s_Last);
        builder.Method<&Square::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Method<&Square::Area>("Area", kMethodAttributePublic | kMethodAttributeVirtual);
        ORVAN_SCRIPTING_METHOD(builder, Scale).Attribute<SerializeFieldAttribute>();
        // The names are given in parameter order, so index 1 is "count", which the boxed-call test
        // asks for.
        ORVAN_SCRIPTING_METHOD(builder, Swap).ParameterNames({"label", "count"});
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Describe);
        ORVAN_SCRIPTING_METHOD(builder, Fail);
        builder.Register();
    }
    ScriptingClassPtr outer = Scripting::RegisterClass<Outer>(image, "MemberTests", "Outer", object);
    {
        Scripting::ClassBuilder<Outer::Inner> builder(image, "MemberTests", "Inner", object);
        // The class is registered as plain "Inner". It is this link that makes it reachable as
        // "Outer/Inner", puts it among Outer's nested types and gives it the type name
        // "MemberTests.Outer/Inner".
        builder.DeclaringType(outer);
        ORVAN_SCRIPTING_FIELD(builder, m_Depth);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<Recorder> builder(image, "MemberTests", "Recorder", object);
        ORVAN_SCRIPTING_FIELD(builder, m_Id);
        ORVAN_SCRIPTING_FIELD(builder, m_Throws);
        ORVAN_SCRIPTING_METHOD(builder, OnEvent);
        builder.Register();
    }
    // Both delegate classes share this parent and stay two distinct classes, although neither
    // registers fields or methods here.
    ScriptingClassPtr multicast = System::MulticastDelegate::s_ScriptingClass;
    Scripting::RegisterClass<Handler>(image, "MemberTests", "Handler", multicast);
    Scripting::RegisterClass<OtherHandler>(image, "MemberTests", "OtherHandler", multicast);
}

using namespace MemberTests;

namespace
{
    // Lists the instance fields the class itself declares. For Square that leaves out m_Sides,
    // which belongs to Shape, and the static s_Last.
    std::vector<ScriptingFieldPtr> FieldsOf(ScriptingClassPtr klass)
    {
        std::vector<ScriptingFieldPtr> fields;
        GetScriptingClassFields(klass, fields);
        return fields;
    }

    std::string TypeName(ScriptingTypePtr type)
    {
        // The name is a buffer that the caller has to free, so it is copied into the string first.
        // A null name turns into a readable marker, because a std::string must not be built from a
        // null pointer.
        char* name = ScriptingTypeGetName(type);
        std::string result = name != nullptr ? name : "<null>";
        ScriptingFree(name);
        return result;
    }

    // Looks through the methods reported for this one class and does not walk to the parent, so
    // the tests ask Shape for "get_Sides". The match is exact in case, the first of several equal
    // names wins, and an unknown name gives null.
    ScriptingMethodPtr MethodNamed(ScriptingClassPtr klass, const char* name)
    {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
        {
            if (std::strcmp(ScriptingMethodGetName(method), name) == 0)
                return method;
        }
        return nullptr;
    }

}

TEST(ScriptingClassMembers, FieldsComeBackInDeclarationOrderWithHeaderOffsets)
{
    ScriptingClassPtr square = Square::s_ScriptingClass;
    struct Expected
    {
        const char* name;
        std::size_t offset;
        ScriptingTypeKind kind;
        std::uint32_t flags;
    };
    // The offsets follow from the C++ layout. Shape's four-byte field sits at 16, so m_Side starts
    // at 20 and m_Filled at 24. The two-byte enum is aligned to 26 and ends at 28, then padding
    // leads to 32 for the first eight-byte reference. The eight-byte Point at 40 and the
    // references at 48 and 56 fill the object up to 64.
    const Expected kExpected[] = {
        {"m_Side", 20, ScriptingTypeKind::R4, kFieldAttributePublic},
        {"m_Filled", 24, ScriptingTypeKind::Boolean, kFieldAttributePublic},
        {"m_Mood", 26, ScriptingTypeKind::ValueType, kFieldAttributePublic},
        {"name", 32, ScriptingTypeKind::String, kFieldAttributePrivate},
        {"m_Corner", 40, ScriptingTypeKind::ValueType, kFieldAttributePublic},
        {"m_Tags", 48, ScriptingTypeKind::SZArray, kFieldAttributePublic},
        {"m_Numbers", 56, ScriptingTypeKind::GenericInst, kFieldAttributePublic},
    };
    std::vector<ScriptingFieldPtr> fields = FieldsOf(square);
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(fields.size(), std::size(kExpected));
    // The last reference starts at 56 and takes eight bytes, so a size of 64 leaves no room for a
    // member after it that was never registered.
    ASSERT_EQ(sizeof(Square), 64u);
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        const Expected& e = kExpected[i];
        EXPECT_STREQ(ScriptingFieldGetName(fields[i]), e.name);
        EXPECT_EQ(ScriptingFieldGetOffset(fields[i]), e.offset) << e.name;
        EXPECT_EQ(ScriptingTypeGetKind(ScriptingFieldGetType(fields[i])), int(e.kind)) << e.name;
        EXPECT_EQ(ScriptingFieldGetFlags(fields[i]), e.flags) << e.name;
        EXPECT_EQ(ScriptingFieldGetParent(fields[i]), square) << e.name;
    }
    // The base's field is the first after the 16-byte header; value-type
    // fields count the header of the boxed form.
    std::vector<ScriptingFieldPtr> shapeFields = FieldsOf(Shape::s_ScriptingClass);
    ASSERT_EQ(shapeFields.size(), 1u);
    EXPECT_EQ(ScriptingFieldGetOffset(shapeFields[0]), 16u);
    std::vector<ScriptingFieldPtr> pointFields = FieldsOf(Point::s_ScriptingClass);
    ASSERT_EQ(pointFields.size(), 2u);
    EXPECT_EQ(ScriptingFieldGetOffset(pointFields[0]), 16u);
    EXPECT_EQ(ScriptingFieldGetOffset(pointFields[1]), 20u);
    // A field read through its offset is the C++ member.
    auto* object = static_cast<Square*>(NewScriptingObject(square));
    object->m_Side = 2.5f;
    float side;
    // Copies the bytes at the reported offset, which must be counted from the start of the object,
    // header included, for this to land on the member.
    std::memcpy(&side, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(fields[0]), sizeof(side));
    EXPECT_EQ(side, 2.5f);
}

TEST(ScriptingClassMembers, RegisteredFieldsCoverEveryClassLayout)
{
    // A data member left out of a registration leaves a gap (or shifts a
    // later offset) that the compiler's layout does not have.
    std::string problems;
    // The lower bound keeps the test from passing when the check looked at hardly anything and so
    // had nothing to report. The problems are compared as text so that a failure prints them.
    EXPECT_GT(RuntimeTests::CheckRegisteredLayouts(nullptr, problems), 30);
    EXPECT_EQ(problems, "");
}

TEST(ScriptingClassMembers, ParentAndInterfaceRelations)
{
    ScriptingClassPtr square = Square::s_ScriptingClass;
    ScriptingClassPtr shape = Shape::s_ScriptingClass;
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        ScriptingClassPtr other;
        bool hasParent;
        bool isSubclass;
    };
    // The interface row is where the two questions differ: HasParent follows base classes alone,
    // while IsSubclassOf also accepts an implemented interface. Both count a class as related to
    // itself, neither works from base to derived, and null on either side gives false.
    const Case kCases[] = {
        {"itself", square, square, true, true},
        {"base", square, shape, true, true},
        {"root", square, object, true, true},
        {"interface", square, GetDrawableInterface(), false, true},
        {"derived is no base", shape, square, false, false},
        {"base lacks interface", shape, GetDrawableInterface(), false, false},
        {"null other", square, nullptr, false, false},
        {"null class", nullptr, shape, false, false},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(ScriptingClassHasParent(c.klass, c.other), c.hasParent) << c.name;
        EXPECT_EQ(ScriptingClassIsSubclassOf(c.klass, c.other), c.isSubclass) << c.name;
    }
    // The root has no parent, which is what ends a loop that climbs from class to class.
    EXPECT_EQ(ScriptingClassGetParent(object), nullptr);
}

TEST(ScriptingClassMembers, ClassFactsAndNullSafety)
{
    // An enum cannot carry an s_ScriptingClass member, so its class is looked up through the
    // ClassOf template.
    ScriptingClassPtr mood = Scripting::ClassOf<Mood>::Get();
    EXPECT_TRUE(ScriptingClassIsEnum(mood));
    EXPECT_TRUE(ScriptingClassIsValueType(mood));
    // Mood is stored as a 16-bit integer, hence an array element of 2 bytes. Point is a value type
    // but no enum, so the same question gives null for it.
    EXPECT_EQ(ScriptingClassGetEnumBaseType(mood), ScriptingClassGetType(GetScriptingCorlibClasses().m_Int16));
    EXPECT_EQ(ScriptingClassArrayElementSize(mood), 2u);
    EXPECT_EQ(ScriptingClassGetEnumBaseType(Point::s_ScriptingClass), nullptr);
    EXPECT_TRUE(ScriptingClassIsInterface(GetDrawableInterface()));
    EXPECT_TRUE(ScriptingClassIsAbstract(GetDrawableInterface()));
    EXPECT_FALSE(ScriptingClassIsAbstract(Square::s_ScriptingClass));
    // The open List definition is generic but not inflated. Filling in an element type, as
    // RegisterListClass does with int32, gives an inflated class.
    EXPECT_TRUE(ScriptingClassIsGeneric(GetScriptingListDefinition()));
    EXPECT_FALSE(ScriptingClassIsInflated(GetScriptingListDefinition()));
    EXPECT_TRUE(ScriptingClassIsInflated(Scripting::RegisterListClass<std::int32_t>()));
    EXPECT_STREQ(ScriptingClassGetAssemblyName(Square::s_ScriptingClass), "RuntimeTests.dll");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(GetScriptingCorlibClasses().m_String), "mscorlib.dll");

    // Element sizes inside arrays.
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    struct SizeCase
    {
        ScriptingClassPtr klass;
        std::uint32_t size;
    };
    // An element is what one array slot holds. Square objects take 64 bytes, but a slot holds only
    // the 8-byte reference, as for String. Point is a value type and lies in the slot itself, and
    // its two four-byte fields also come to 8.
    const SizeCase kSizes[] = {
        {corlib.m_Boolean, 1}, {corlib.m_Byte, 1},   {corlib.m_Char, 2},   {corlib.m_Int16, 2},
        {corlib.m_Int32, 4},   {corlib.m_Single, 4}, {corlib.m_Int64, 8},  {corlib.m_Double, 8},
        {corlib.m_IntPtr, 8},  {corlib.m_String, 8}, {Square::s_ScriptingClass, 8}, {Point::s_ScriptingClass, 8},
    };
    for (const SizeCase& c : kSizes)
    {
        EXPECT_EQ(ScriptingClassArrayElementSize(c.klass), c.size) << ScriptingClassGetName(c.klass);
        // The array class must report the same size as its element class, since both describe the
        // stride of the same memory.
        EXPECT_EQ(ScriptingArrayClassElementSize(ScriptingArrayClassOf(c.klass, 1)), c.size) << ScriptingClassGetName(c.klass);
    }
    ScriptingClassPtr squares = ScriptingArrayClassOf(Square::s_ScriptingClass, 1);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingClassGetType(squares)), int(ScriptingTypeKind::SZArray));
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(squares)), Square::s_ScriptingClass);
    EXPECT_EQ(TypeName(ScriptingClassGetType(squares)), "MemberTests.Square[]");
    // The second argument is the rank: 1 gives "[]" and 2 gives "[,]".
    EXPECT_EQ(TypeName(ScriptingClassGetType(ScriptingArrayClassOf(corlib.m_Int32, 2))), "System.Int32[,]");

    // Every query takes null.
    EXPECT_EQ(ScriptingClassGetDeclaringType(nullptr), nullptr);
    EXPECT_FALSE(ScriptingClassIsEnum(nullptr));
    EXPECT_EQ(ScriptingClassGetFlags(nullptr), 0u);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromTypeOf(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassGetFieldFromName(nullptr, "x"), nullptr);
    EXPECT_EQ(ScriptingMethodGetName(nullptr), nullptr);
    EXPECT_EQ(ScriptingMethodGetParamCount(nullptr), 0);
    EXPECT_EQ(ScriptingFieldGetType(nullptr), nullptr);
    EXPECT_EQ(ScriptingTypeGetName(nullptr), nullptr);
    EXPECT_EQ(ScriptingArrayClassOf(nullptr, 1), nullptr);
    EXPECT_EQ(UnsupportedEnumTypeMessage(nullptr), "");
}

TEST(ScriptingClassMembers, NamesNestedTypesAndFieldSearch)
{
    ScriptingImagePtr image = ScriptingClassGetImage(Square::s_ScriptingClass);
    EXPECT_EQ(ScriptingClassFromName(image, "MemberTests", "Square"), Square::s_ScriptingClass);
    // Class names are matched with case, so "square" does not find Square.
    EXPECT_EQ(ScriptingClassFromName(image, "MemberTests", "square"), nullptr);
    EXPECT_EQ(ScriptingClassFromName(image, "", "Square"), nullptr);
    // A nested class is found by its path with a slash, under the namespace of the outer class.
    EXPECT_EQ(ScriptingClassFromName(image, "MemberTests", "Outer/Inner"), Outer::Inner::s_ScriptingClass);
    EXPECT_EQ(ScriptingClassGetDeclaringType(Outer::Inner::s_ScriptingClass), Outer::s_ScriptingClass);
    EXPECT_STREQ(ScriptingClassGetNamespace(Outer::Inner::s_ScriptingClass), "MemberTests");
    std::vector<ScriptingClassPtr> nested;
    GetScriptingClassNestedTypes(Outer::s_ScriptingClass, nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], Outer::Inner::s_ScriptingClass);
    EXPECT_EQ(TypeName(ScriptingClassGetType(Outer::Inner::s_ScriptingClass)), "MemberTests.Outer/Inner");

    // Field search walks up the bases; static fields are found as well.
    EXPECT_EQ(ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "m_Sides"), FieldsOf(Shape::s_ScriptingClass)[0]);
    ScriptingFieldPtr last = ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "s_Last");
    ASSERT_NE(last, nullptr);
    EXPECT_NE(ScriptingFieldGetFlags(last) & kFieldAttributeStatic, 0u);
    // The runtime points at the C++ variable itself, so a write from either side is seen by the
    // other.
    EXPECT_EQ(ScriptingFieldGetStaticAddress(last), &Square::s_Last);
    // The walk goes upwards only: a field declared by Square is not visible from Shape.
    EXPECT_EQ(ScriptingClassGetFieldFromName(Shape::s_ScriptingClass, "m_Side"), nullptr);
    EXPECT_EQ(ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "missing"), nullptr);

    // The property is declared by Shape and found through Square, and its getter is still Shape's
    // own method record.
    ScriptingProperty* sides = ScriptingClassGetPropertyFromName(Square::s_ScriptingClass, "Sides");
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->m_Getter, MethodNamed(Shape::s_ScriptingClass, "get_Sides"));
    EXPECT_EQ(sides->m_Setter, nullptr);

    // Public access is the low four bits equal to 6.
    EXPECT_TRUE(IsPublicFieldAccess(kFieldAttributePublic | kFieldAttributeStatic));
    EXPECT_FALSE(IsPublicFieldAccess(kFieldAttributePrivate));
    // 0xE has 6 in its low three bits, but the fourth bit makes the value 14. A check that masked
    // only three bits would take it for public.
    EXPECT_FALSE(IsPublicFieldAccess(0xE));
}

TEST(ScriptingClassMembers, ValueResultsComeBackUnboxedThroughTheTypedInvoke)
{
    ScriptingClassPtr square = Square::s_ScriptingClass;
    ScriptingMethodPtr scale = MethodNamed(square, "Scale");
    auto* object = static_cast<Square*>(NewScriptingObject(square));
    RunScriptingDefaultConstructor(object);
    std::int32_t factor = 3;
    ScriptingStringPtr label = NewScriptingString("big");
    // The layout that invokers expect: one pointer per parameter, the address of the variable for
    // a value and the object pointer itself for a reference. The array is reused below, so every
    // call scales by 3 again.
    void* arguments[] = {&factor, label};
    ScriptingExceptionPtr exception = nullptr;

    // Scale multiplies the side and returns it: 3, then 9 in place, then 27.
    ScriptingObjectPtr boxed = InvokeScriptingMethod(scale, object, arguments, &exception);
    ASSERT_NE(boxed, nullptr);
    // Starts at a value Scale cannot return here, so the 9 checked below must have been written by
    // the call.
    std::int32_t result = -1;
    EXPECT_TRUE(InvokeScriptingMethodValue(scale, object, arguments, &result, &exception));
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(result, 9);
    // Each boxed result is a box of its own: a caller may write through it.
    ScriptingObjectPtr again = InvokeScriptingMethod(scale, object, arguments, &exception);
    ASSERT_NE(again, boxed);
    // The first box still holds 3 after two more calls, so later results did not overwrite it.
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(boxed)), 3);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(again)), 27);

    // Methods without a value result are not called; an exception leaves the
    // result as it was.
    EXPECT_FALSE(InvokeScriptingMethodValue(MethodNamed(square, "Describe"), nullptr, arguments, &result, &exception));
    EXPECT_FALSE(InvokeScriptingMethodValue(MethodNamed(square, "Fail"), object, nullptr, &result, &exception));
    result = 77;
    // A null object raises an exception, yet the answer is true because Scale does return a value.
    // Callers therefore have to look at the exception before they use the result, which still
    // holds the 77 set above.
    EXPECT_TRUE(InvokeScriptingMethodValue(scale, nullptr, arguments, &result, &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(exception), System::NullReferenceException::s_ScriptingClass);
    EXPECT_EQ(result, 77);
}

TEST(ScriptingClassMembers, MethodsDescribeThemselvesAndRunThroughTheirInvokers)
{
    ScriptingClassPtr square = Square::s_ScriptingClass;
    ScriptingMethodPtr scale = MethodNamed(square, "Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(ScriptingMethodGetClass(scale), square);
    EXPECT_TRUE(ScriptingMethodIsInstance(scale));
    ASSERT_EQ(ScriptingMethodGetParamCount(scale), 2);
    EXPECT_EQ(ScriptingMethodGetParameterType(scale, 0), ScriptingClassGetType(GetScriptingCorlibClasses().m_Int32));
    EXPECT_EQ(ScriptingMethodGetParameterType(scale, 1), ScriptingClassGetType(GetScriptingCorlibClasses().m_String));
    // An index past the last parameter or below zero gives null instead of reading outside the
    // list.
    EXPECT_EQ(ScriptingMethodGetParameterType(scale, 2), nullptr);
    EXPECT_EQ(ScriptingMethodGetParameterType(scale, -1), nullptr);
    EXPECT_EQ(ScriptingMethodGetReturnType(scale), ScriptingClassGetType(GetScriptingCorlibClasses().m_Int32));
    // A method without a result reports the Void type, not a null type.
    EXPECT_EQ(ScriptingMethodGetReturnType(MethodNamed(square, "Fail")),
              ScriptingClassGetType(GetScriptingCorlibClasses().m_Void));
    EXPECT_TRUE(ScriptingMethodHasAttribute(scale, SerializeFieldAttribute::s_ScriptingClass));
    EXPECT_FALSE(ScriptingMethodHasAttribute(MethodNamed(square, "Fail"), SerializeFieldAttribute::s_ScriptingClass));

    // Values by address, references as themselves, a boxed result.
    auto* object = static_cast<Square*>(NewScriptingObject(square));
    RunScriptingDefaultConstructor(object);
    EXPECT_EQ(object->m_Side, 1.0f);
    EXPECT_EQ(object->m_Sides, 4);
    std::int32_t factor = 3;
    ScriptingStringPtr label = NewScriptingString("big");
    void* arguments[] = {&factor, label};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(scale, object, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(result), GetScriptingCorlibClasses().m_Int32);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(result)), 3);
    // Compares pointers, not text: the label was handed over as the same string object.
    EXPECT_EQ(object->m_Name.Get(), label);

    ScriptingMethodPtr describe = MethodNamed(square, "Describe");
    EXPECT_FALSE(ScriptingMethodIsInstance(describe));
    Scripting::Bool loud = true;
    // The square is the first argument because Describe is static. The expected "big!" relies on
    // the Scale call above having stored the label as the name.
    void* describeArguments[] = {object, &loud};
    ScriptingObjectPtr text = InvokeScriptingMethod(describe, nullptr, describeArguments, &exception);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(text)), "big!");

    // A managed exception comes back, with a null result; without a slot it
    // is dropped.
    ScriptingMethodPtr fail = MethodNamed(square, "Fail");
    EXPECT_EQ(InvokeScriptingMethod(fail, object, nullptr, &exception), nullptr);
    // Must be non-null before its class is read on the next line, so a missing exception ends the
    // test here.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(exception), System::InvalidOperationException::s_ScriptingClass);
    EXPECT_EQ(InvokeScriptingMethod(fail, object, nullptr, nullptr), nullptr);
    // An instance method on null raises System.NullReferenceException.
    InvokeScriptingMethod(scale, nullptr, arguments, &exception);
    EXPECT_EQ(GetScriptingObjectClass(exception), System::NullReferenceException::s_ScriptingClass);

    // Method records from raw pointers: the record, its invoker, the C++
    // function of a static method.
    EXPECT_EQ(ScriptingMethodFromPointer(scale), scale);
    EXPECT_EQ(ScriptingMethodFromPointer(reinterpret_cast<const void*>(scale->m_Invoker)), scale);
    EXPECT_EQ(ScriptingMethodFromPointer(reinterpret_cast<const void*>(&Square::Describe)), describe);
    // The address of a local variable belongs to no method, and an unknown pointer gives null.
    EXPECT_EQ(ScriptingMethodFromPointer(&factor), nullptr);
}

TEST(ScriptingClassMembers, VirtualMethodResolvesForTheObjectsOwnClass)
{
    ScriptingMethodPtr baseArea = MethodNamed(Shape::s_ScriptingClass, "Area");
    ScriptingMethodPtr squareArea = MethodNamed(Square::s_ScriptingClass, "Area");
    ScriptingMethodPtr getSides = MethodNamed(Shape::s_ScriptingClass, "get_Sides");
    ScriptingObjectPtr square = NewScriptingObject(Square::s_ScriptingClass);
    ScriptingObjectPtr shape = NewScriptingObject(Shape::s_ScriptingClass);
    // The lookup starts from the base's record but goes by the class of the object: a Square leads
    // to Square's Area, a plain Shape keeps its own. A null object or method gives null.
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(square, baseArea), squareArea);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(shape, baseArea), baseArea);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(square, getSides), getSides);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(nullptr, baseArea), nullptr);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(square, nullptr), nullptr);
}

TEST(ScriptingClassMembers, AttributesAreInstantiatedWithTheirArguments)
{
    ScriptingFieldPtr name = ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "name");
    EXPECT_TRUE(ScriptingFieldHasAttribute(name, SerializeFieldAttribute::s_ScriptingClass));
    // The field carries no attribute of exactly this class. It matches because the search accepts
    // attributes derived from the class asked for.
    EXPECT_TRUE(ScriptingFieldHasAttribute(name, System::Attribute::s_ScriptingClass));
    EXPECT_FALSE(ScriptingFieldHasAttribute(ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "m_Side"),
                                            SerializeFieldAttribute::s_ScriptingClass));
    auto* renamed = static_cast<RenamedAttribute*>(ScriptingFieldGetAttribute(name, RenamedAttribute::s_ScriptingClass));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(renamed->m_OldName.Get()), "m_Title");
    EXPECT_EQ(renamed->m_Version, 3);
    // Each request makes a fresh instance.
    EXPECT_NE(ScriptingFieldGetAttribute(name, RenamedAttribute::s_ScriptingClass), renamed);
    EXPECT_TRUE(ScriptingClassHasAttribute(Square::s_ScriptingClass, SerializeFieldAttribute::s_ScriptingClass));
    // Attributes on Square say nothing about its base. In the same way, RenamedAttribute sits on a
    // field of Square, so asking the class for it below gives null.
    EXPECT_FALSE(ScriptingClassHasAttribute(Shape::s_ScriptingClass, SerializeFieldAttribute::s_ScriptingClass));
    EXPECT_NE(ScriptingClassGetAttribute(Square::s_ScriptingClass, SerializeFieldAttribute::s_ScriptingClass), nullptr);
    EXPECT_EQ(ScriptingClassGetAttribute(Square::s_ScriptingClass, RenamedAttribute::s_ScriptingClass), nullptr);
}

TEST(ScriptingClassMembers, SystemTypeIsOnePerClassAndSurvivesCollection)
{
    ScriptingObjectPtr type = ScriptingClassGetSystemType(Square::s_ScriptingClass);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(type), System::Type::s_ScriptingClass);
    // The address is kept as a plain number and the pointer is cleared, so no pointer variable of
    // the test refers to the type object while the collection runs.
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(type);
    type = nullptr;
    RuntimeTests::CollectAndFinalize();
    ScriptingObjectPtr again = ScriptingClassGetSystemType(Square::s_ScriptingClass);
    // The same address after a collection means the runtime keeps the type object alive by itself
    // and does not move it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again), address);
    EXPECT_EQ(ScriptingClassFromTypeOf(again), Square::s_ScriptingClass);
    EXPECT_NE(ScriptingClassGetSystemType(Shape::s_ScriptingClass), again);
    // An ordinary object is not a type object, so it gives null even though its own class is
    // registered.
    EXPECT_EQ(ScriptingClassFromTypeOf(NewScriptingObject(Shape::s_ScriptingClass)), nullptr);
}

TEST(ScriptingClassMembers, EnumMessageNamesTheEnumFieldAndClass)
{
    ScriptingFieldPtr mood = ScriptingClassGetFieldFromName(Square::s_ScriptingClass, "m_Mood");
    // The enum appears with its namespace, the class holding the field without one.
    EXPECT_EQ(UnsupportedEnumTypeMessage(mood),
              "Unsupported enum type 'MemberTests.Mood' used for field 'm_Mood' in class 'Square'");
}

TEST(ScriptingClassMembers, GenericListLayoutAndItemsField)
{
    ScriptingClassPtr ints = Scripting::RegisterListClass<std::int32_t>();
    ScriptingClassPtr squares = Scripting::RegisterListClass<Ref<Square>>();
    EXPECT_NE(ints, squares);
    // Registering the same element type again returns the existing class, so the call can also be
    // used as a lookup.
    EXPECT_EQ(Scripting::RegisterListClass<std::int32_t>(), ints);
    // The offsets are the same for both element types because the elements live in a separate
    // array. The list holds only the 8-byte reference to it at 16, with the count after it at 24.
    for (ScriptingClassPtr list : {ints, squares})
    {
        EXPECT_TRUE(IsScriptingGenericListClass(list));
        EXPECT_STREQ(ScriptingClassGetName(list), "List`1");
        ScriptingFieldPtr items = GetScriptingListItemsField(list);
        ASSERT_NE(items, nullptr);
        EXPECT_STREQ(ScriptingFieldGetName(items), "_items");
        EXPECT_EQ(ScriptingFieldGetOffset(items), 16u);
        EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(list, "_size")), 24u);
        EXPECT_EQ(ScriptingTypeGetKind(ScriptingFieldGetType(items)), int(ScriptingTypeKind::SZArray));
    }
    // The type name spells out the element type, while the class name is "List`1" for every list.
    EXPECT_EQ(TypeName(ScriptingClassGetType(ints)), "System.Collections.Generic.List`1<System.Int32>");
    // Only the definition is found by name.
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System.Collections.Generic", "List`1"), GetScriptingListDefinition());
    // A class of the same name outside the base library is not the list.
    EXPECT_FALSE(IsScriptingGenericListClass(Square::s_ScriptingClass));
    EXPECT_EQ(GetScriptingListItemsField(Square::s_ScriptingClass), nullptr);

    auto list = Scripting::NewList<std::int32_t>();
    // Adds 0, 10 and so on up to 80. With the first removed, eight values from 10 to 80 remain, so
    // index 7 holds 80 and index 8 is out of range.
    for (std::int32_t i = 0; i < 9; ++i)
        list->Add(i * 10);
    list->RemoveAt(0);
    EXPECT_EQ(list->Count(), 8);
    EXPECT_EQ((*list)[7], 80);
    // The count sits right after the items array, as the serializers read it.
    std::int32_t count;
    // The 8 is the size of the array reference: 16 + 8 = 24, the offset of the count.
    std::memcpy(&count, reinterpret_cast<char*>(list.Get()) + ScriptingFieldGetOffset(GetScriptingListItemsField(ints)) + 8,
                sizeof(count));
    EXPECT_EQ(count, 8);
    // Called directly from C++, the managed exception arrives as a C++ one, because no invoker
    // stands in between to put it in a slot.
    EXPECT_THROW((*list)[8], ThrownScriptingException);
}

TEST(ScriptingClassMembers, AssembliesAreFoundByNameWithOrWithoutExtension)
{
    EXPECT_EQ(LoadScriptingAssembly("mscorlib.dll"), GetCorlibImage());
    EXPECT_EQ(LoadScriptingAssembly("mscorlib"), GetCorlibImage());
    ScriptingImagePtr scripts = LoadScriptingAssembly("Assembly-CSharp");
    ASSERT_NE(scripts, nullptr);
    // The image keeps its full name with the extension, even when it was asked for without.
    EXPECT_STREQ(ScriptingImageGetName(scripts), "Assembly-CSharp.dll");
    EXPECT_EQ(LoadScriptingAssembly("Assembly-CSharp.dll"), scripts);
    // At most one extension is made up for, and case counts, so neither a doubled ".dll" nor a
    // lowercase name finds the assembly.
    EXPECT_EQ(LoadScriptingAssembly("Assembly-CSharp.dll.dll"), nullptr);
    EXPECT_EQ(LoadScriptingAssembly("assembly-csharp"), nullptr);
    EXPECT_EQ(LoadScriptingAssembly(nullptr), nullptr);
}

TEST(ScriptingClassMembers, BoxedCallsCheckTheirArgumentsAndPassRefValuesBack)
{
    const ScriptingClassPtr square = Square::s_ScriptingClass;
    auto* object = static_cast<Square*>(NewScriptingObject(square));
    object->m_Name = Scripting::NewString("named");
    ScriptingMethodPtr swap = nullptr;
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(square, methods);
    for (ScriptingMethodPtr method : methods)
        swap = std::string(ScriptingMethodGetName(method)) == "Swap" ? method : swap;
    ASSERT_NE(swap, nullptr);
    EXPECT_TRUE(ScriptingMethodParameterIsByRef(swap, 0));
    EXPECT_TRUE(ScriptingMethodParameterIsByRef(swap, 1));
    // There is no third parameter, and an index past the end answers false.
    EXPECT_FALSE(ScriptingMethodParameterIsByRef(swap, 2));
    EXPECT_STREQ(ScriptingMethodGetParameterName(swap, 1), "count");

    std::int32_t three = 3;
    ScriptingObjectPtr boxedThree = BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &three);
    // Boxed calls take every argument as an object, values included. Both parameters are by
    // reference, so this array also receives the results: the old name in slot 0, which starts as
    // null, and 6 for the 3 in slot 1.
    ScriptingObjectPtr arguments[2] = {nullptr, boxedThree};
    ASSERT_TRUE(InvokeScriptingMethodBoxed(swap, object, arguments, 2, nullptr));
    EXPECT_EQ(Scripting::ToUTF8(Scripting::Ref<System::String>(static_cast<System::String*>(arguments[0]))), "named");
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(arguments[1])), 6);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(boxedThree)), 3) << "the caller's box is not written";

    float side = 2.0f;
    ScriptingObjectPtr wrong[2] = {nullptr, BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &side)};
    // The box has the wrong class, so the call is refused. Slot 0 stays null, which shows that
    // Swap did not hand its name back.
    EXPECT_FALSE(InvokeScriptingMethodBoxed(swap, object, wrong, 2, nullptr)) << "a float is no int";
    EXPECT_EQ(wrong[0], nullptr);

    ScriptingFieldPtr sideField = ScriptingClassGetFieldFromName(square, "m_Side");
    // The setter takes a box and puts the value inside it into the field, so the C++ member reads
    // 2 afterwards. The getter goes the other way and returns a box.
    ScriptingFieldSetValueBoxed(sideField, object, BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &side));
    EXPECT_EQ(object->m_Side, 2.0f);
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(ScriptingFieldGetValueBoxed(sideField, object))), 2.0f);
}
