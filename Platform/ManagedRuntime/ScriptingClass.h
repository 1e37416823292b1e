#pragma once
// Class records, images and type records of the managed runtime.
//
// A class record describes one managed class: its names, image, parent,
// interfaces, declaring type, type attribute flags, element-type kind, sizes,
// how to install its C++ vtable into fresh memory, its finalizer and its
// static storage. Records are created by RegisterScriptingClass (or on demand
// for array classes), live until the process ends and are never changed after
// registration except for the lazily filled caches (array classes,
// System.Type object).
//
// Registration happens during start-up on the main thread; lookups and
// queries are safe from any thread once registration is over. Every query
// accepts null and answers null, 0 or false for it.

#include "Platform/ManagedRuntime/Forward.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Element-type codes of the runtime's type records (the standard metadata
// codes of the managed instruction set).
enum class ScriptingTypeKind : std::uint8_t
{
    End = 0x00,
    Void = 0x01,
    Boolean = 0x02,
    Char = 0x03,
    I1 = 0x04,
    U1 = 0x05,
    I2 = 0x06,
    U2 = 0x07,
    I4 = 0x08,
    U4 = 0x09,
    I8 = 0x0A,
    U8 = 0x0B,
    R4 = 0x0C,
    R8 = 0x0D,
    String = 0x0E,
    Ptr = 0x0F,
    ByRef = 0x10,
    ValueType = 0x11,
    Class = 0x12,
    Var = 0x13,
    Array = 0x14,
    GenericInst = 0x15,
    TypedByRef = 0x16,
    I = 0x18,
    U = 0x19,
    FnPtr = 0x1B,
    Object = 0x1C,
    SZArray = 0x1D,
    MVar = 0x1E,
};

// Type attribute flags, as the managed metadata defines them.
constexpr std::uint32_t kTypeAttributeVisibilityMask = 0x7;
constexpr std::uint32_t kTypeAttributePublic = 0x1;
constexpr std::uint32_t kTypeAttributeNestedPublic = 0x2;
constexpr std::uint32_t kTypeAttributeSequentialLayout = 0x8;
constexpr std::uint32_t kTypeAttributeInterface = 0x20;
constexpr std::uint32_t kTypeAttributeAbstract = 0x80;
constexpr std::uint32_t kTypeAttributeSealed = 0x100;
constexpr std::uint32_t kTypeAttributeSerializable = 0x2000;
constexpr std::uint32_t kTypeAttributeBeforeFieldInit = 0x100000;

// Field attribute flags, as the managed metadata defines them.
constexpr std::uint32_t kFieldAttributeAccessMask = 0x7;
constexpr std::uint32_t kFieldAttributePrivate = 0x1;
constexpr std::uint32_t kFieldAttributeFamily = 0x4;
constexpr std::uint32_t kFieldAttributePublic = 0x6;
constexpr std::uint32_t kFieldAttributeStatic = 0x10;
constexpr std::uint32_t kFieldAttributeInitOnly = 0x20;
constexpr std::uint32_t kFieldAttributeLiteral = 0x40;
constexpr std::uint32_t kFieldAttributeNotSerialized = 0x80;

// Method attribute flags, as the managed metadata defines them.
constexpr std::uint32_t kMethodAttributePrivate = 0x1;
constexpr std::uint32_t kMethodAttributeFamily = 0x4;
constexpr std::uint32_t kMethodAttributePublic = 0x6;
constexpr std::uint32_t kMethodAttributeStatic = 0x10;
constexpr std::uint32_t kMethodAttributeVirtual = 0x40;
constexpr std::uint32_t kMethodAttributeAbstract = 0x400;
constexpr std::uint32_t kMethodAttributeSpecialName = 0x800;

// The runtime's description of a type: a kind code and, for class-like kinds,
// its class. Each class record owns the type record of its own type.
struct ScriptingType
{
    ScriptingTypeKind m_Kind = ScriptingTypeKind::Class;
    ScriptingClassPtr m_Class = nullptr;
};

// Writes the C++ vtable pointer (and nothing else that is not zero) into
// zeroed memory of the class's instance size: a placement new of the class's
// C++ type, whose members carry no initialisers.
using ScriptingInstallVTableFunction = void (*)(void* memory);
// Runs on the finalizer thread for an unreachable object of the class.
using ScriptingFinalizerFunction = void (*)(ScriptingObjectPtr object);

// A block of static storage of a class (a C++ static of script code) that
// the reachability scan reads for references.
struct ScriptingStaticStorage
{
    const void* m_Address = nullptr;
    std::size_t m_Size = 0;
};

// Types of members are resolved on first use, so a class can name itself
// or a class registered after it.
using ScriptingClassGetter = ScriptingClassPtr (*)();

// An attribute on a class, field or method: its class, and how to make an
// instance with the attribute's arguments (on request only).
struct ScriptingAttribute
{
    ScriptingClassGetter m_Class = nullptr;
    std::function<ScriptingObjectPtr()> m_Construct;
};

struct ScriptingField
{
    std::string m_Name;
    ScriptingClassPtr m_Parent = nullptr;
    ScriptingClassGetter m_TypeClass = nullptr;
    std::uint32_t m_Flags = kFieldAttributePublic;
    // Byte offset within the object, header included; for value types
    // within the boxed form. Static fields: 0.
    std::uint32_t m_Offset = 0;
    // Bytes and alignment of the C++ member.
    std::uint32_t m_Size = 0;
    std::uint32_t m_Alignment = 1;
    // Static fields: the storage.
    void* m_StaticAddress = nullptr;
    std::vector<ScriptingAttribute> m_Attributes;
};

// Calls a method with its arguments as the invocation layer passes them:
// a value argument as the address of the value, a reference argument as the
// reference itself. The result is boxed for value types, null for void.
// Managed exceptions leave as ThrownScriptingException.
using ScriptingInvoker = ScriptingObjectPtr (*)(ScriptingObjectPtr self, void** arguments);
// The same call for a method that returns a value type: the value is written
// to result (storage of the return class's value size) instead of a box.
using ScriptingValueInvoker = void (*)(ScriptingObjectPtr self, void** arguments, void* result);

struct ScriptingMethodRecord
{
    std::string m_Name;
    ScriptingClassPtr m_Class = nullptr;
    std::uint32_t m_Flags = kMethodAttributePublic;
    ScriptingClassGetter m_ReturnClass = nullptr;
    std::vector<ScriptingClassGetter> m_ParameterClasses;
    // Per parameter: passes a value back (ref or out). Shorter than the
    // parameter list when a registration did not say; missing ones are not.
    std::vector<bool> m_ParameterByRef;
    // Per parameter, when the registration named them.
    std::vector<std::string> m_ParameterNames;
    ScriptingInvoker m_Invoker = nullptr;
    // Set for methods that return a value type; null otherwise.
    ScriptingValueInvoker m_ValueInvoker = nullptr;
    // The C++ function the invoker calls, for ScriptingMethodFromPointer.
    const void* m_NativePointer = nullptr;
    std::vector<ScriptingAttribute> m_Attributes;
};

struct ScriptingProperty
{
    std::string m_Name;
    ScriptingClassPtr m_Parent = nullptr;
    ScriptingMethodPtr m_Getter = nullptr;
    ScriptingMethodPtr m_Setter = nullptr;
};

// Member lists of a registration; the method and property records are
// moved into the class as they are.
struct ScriptingMemberDefinition
{
    std::vector<ScriptingField> m_Fields;
    std::vector<ScriptingField> m_StaticFields;
    std::vector<ScriptingMethodRecord> m_Methods;
    // Getter and setter by method name (either may be empty).
    struct Property
    {
        std::string m_Name;
        std::string m_Getter;
        std::string m_Setter;
    };
    std::vector<Property> m_Properties;
    std::vector<ScriptingAttribute> m_Attributes;
};

// What a registration says about a class; the runtime derives the rest.
struct ScriptingClassDefinition
{
    const char* m_Namespace = "";
    const char* m_Name = "";
    ScriptingClassPtr m_Parent = nullptr;
    ScriptingClassPtr m_DeclaringType = nullptr;
    std::vector<ScriptingClassPtr> m_Interfaces;
    std::uint32_t m_Flags = kTypeAttributePublic;
    ScriptingTypeKind m_Kind = ScriptingTypeKind::Class;
    // Bytes of an instance, header included (of the boxed form for value
    // types).
    std::uint32_t m_InstanceSize = 0;
    // Value types: bytes of the unboxed value. Reference types: unused.
    std::uint32_t m_ValueSize = 0;
    // False when instances hold no managed references beyond the header:
    // they are then allocated pointer-free.
    bool m_HasReferences = true;
    bool m_IsEnum = false;
    // Enums: the class of the underlying integer type.
    ScriptingClassPtr m_EnumBaseClass = nullptr;
    ScriptingInstallVTableFunction m_InstallVTable = nullptr;
    // Null inherits the parent's finalizer.
    ScriptingFinalizerFunction m_Finalizer = nullptr;
    std::vector<ScriptingStaticStorage> m_Statics;
    // A generic definition (List`1) or a constructed type (List<int>). A
    // constructed type is not found by name; its definition is.
    bool m_IsGenericDefinition = false;
    ScriptingClassPtr m_GenericDefinition = nullptr;
    std::vector<ScriptingClassPtr> m_GenericArguments;
    // sizeof the C++ type (of the value for value types); 0 when the class
    // has none. The field coverage test compares fields against it.
    std::uint32_t m_NativeSize = 0;
    std::uint32_t m_NativeAlignment = 0;
    // Compiler-made classes (closures) whose fields are not listed.
    bool m_FieldsUnlisted = false;
    ScriptingMemberDefinition m_Members;
};

struct ScriptingClass
{
    std::string m_Name;
    std::string m_Namespace;
    ScriptingImagePtr m_Image = nullptr;
    ScriptingClassPtr m_Parent = nullptr;
    ScriptingClassPtr m_DeclaringType = nullptr;
    std::vector<ScriptingClassPtr> m_Interfaces;
    std::uint32_t m_Flags = 0;
    ScriptingType m_Type;
    std::uint32_t m_InstanceSize = 0;
    std::uint32_t m_ValueSize = 0;
    // Bytes one value of this class takes inside an array.
    std::uint32_t m_ArrayElementSize = 0;
    bool m_IsValueType = false;
    bool m_IsEnum = false;
    bool m_HasReferences = true;
    ScriptingClassPtr m_EnumBaseClass = nullptr;
    ScriptingInstallVTableFunction m_InstallVTable = nullptr;
    ScriptingFinalizerFunction m_Finalizer = nullptr;
    std::vector<ScriptingStaticStorage> m_Statics;

    bool m_IsGenericDefinition = false;
    ScriptingClassPtr m_GenericDefinition = nullptr;
    std::vector<ScriptingClassPtr> m_GenericArguments;
    std::uint32_t m_NativeSize = 0;
    std::uint32_t m_NativeAlignment = 0;
    bool m_FieldsUnlisted = false;

    // Members in declaration order. Records are allocated once and never
    // move: handles to them are kept.
    std::vector<ScriptingFieldPtr> m_Fields;
    std::vector<ScriptingFieldPtr> m_StaticFields;
    std::vector<ScriptingMethodPtr> m_Methods;
    std::vector<ScriptingProperty*> m_Properties;
    std::vector<ScriptingClassPtr> m_NestedTypes;
    std::vector<ScriptingAttribute> m_Attributes;

    // The System.Type object, made on first request and kept by a strong
    // GC handle.
    std::atomic<ScriptingGCHandle> m_SystemTypeHandle = 0;

    // Array classes only.
    ScriptingClassPtr m_ElementClass = nullptr;
    std::uint32_t m_Rank = 0;

    // Lazily made array classes of this element class, by rank 1 to 4.
    static constexpr std::uint32_t kMaxArrayRank = 4;
    std::atomic<ScriptingClassPtr> m_ArrayClasses[kMaxArrayRank] = {};
};

// One registration unit ("mscorlib.dll", ...): a named set of classes.
struct ScriptingImage;
// The application domain; this runtime has exactly one, the root domain.
struct ScriptingDomain;

// Images. Creating an image of an existing name returns that image.
ScriptingImagePtr CreateScriptingImage(const char* name);
ScriptingImagePtr FindScriptingImage(const char* name);
const char* ScriptingImageGetName(ScriptingImagePtr image);
ScriptingImagePtr GetCorlibImage();
// Every image, in creation order (the base class library first).
int GetScriptingImageCount();
ScriptingImagePtr GetScriptingImage(int index);

// Adds a class to an image. A second class of the same namespace and name in
// one image is refused (logged, null).
ScriptingClassPtr RegisterScriptingClass(ScriptingImagePtr image, const ScriptingClassDefinition& definition);

// Exact, case-sensitive lookup in one image; null when absent.
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);

const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
std::uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
// klass is parent or derives from it (interfaces not considered).
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent);
// As ScriptingClassHasParent, or klass implements other as an interface.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
std::uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
std::uint32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass);
// The array class of elementClass with the given rank (1 to 4), made on first
// request; null for a null class or a rank outside 1 to 4.
ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank);

int ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
// The element class for array types, the class otherwise.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// A display name ("System.Int32", "Outer+Inner", "System.Byte[]",
// "System.Collections.Generic.List`1[System.Int32]") in a heap string the
// caller releases with ScriptingFree. Null for null.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// ---- More class queries ----

const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
// Also true for generic parameters.
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
// A generic definition.
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
// A constructed generic type.
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
std::uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
// The underlying type of an enum; null for other classes.
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
// True when the class carries an attribute of attributeClass (or a class
// derived from it).
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// A new instance of the class's first attribute of attributeClass, made
// with the attribute's arguments; null when it has none.
ScriptingObjectPtr ScriptingClassGetAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);

// The System.Type object of a class: one per class, cached. Null for null.
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
// The class of a System.Type object; null for null or another object.
ScriptingClassPtr ScriptingClassFromTypeOf(ScriptingObjectPtr systemType);

// The class's own members, appended in declaration order.
void GetScriptingClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields);
void GetScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods);
void GetScriptingClassNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& types);
// Static fields of the class itself, in declaration order.
void GetScriptingClassStaticFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields);
// Searches the class, then its base classes; instance and static fields.
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
// The class's own property of that name, then its base classes'.
ScriptingProperty* ScriptingClassGetPropertyFromName(ScriptingClassPtr klass, const char* name);

// The base class library's one-parameter list ("List`1" in mscorlib.dll),
// constructed over any element type.
bool IsScriptingGenericListClass(ScriptingClassPtr klass);
// The list's item array field (its second declared field); null for other
// classes.
ScriptingFieldPtr GetScriptingListItemsField(ScriptingClassPtr klass);

// ---- Methods ----

const char* ScriptingMethodGetName(ScriptingMethodPtr method);
// Inline: every routed call checks it.
inline int ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return method != nullptr ? int(method->m_ParameterClasses.size()) : 0;
}
// Null when index is out of range.
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
std::uint32_t ScriptingMethodGetFlags(ScriptingMethodPtr method);
// True unless static.
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
ScriptingObjectPtr ScriptingMethodGetAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
// The implementation of method for the object's own class: the override of
// a virtual method nearest to the object's class, the method itself
// otherwise. Null for a null object or method.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// The method whose record, invoker or C++ function is at pointer; null for
// an unknown pointer.
ScriptingMethodPtr ScriptingMethodFromPointer(const void* pointer);
// Calls the method through its invoker. A managed exception is caught: it
// lands in exceptionOut when given (dropped otherwise) and the result is
// null. exceptionOut is cleared first.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                         ScriptingExceptionPtr* exceptionOut);
// Calls a method that returns a value type without boxing its result: the
// value lands in result, storage of the return class's value size owned by
// the caller. False, with nothing called, when the method does not return a
// value type. A managed exception is handled as by InvokeScriptingMethod; the
// answer is then true and result is left as it was.
// Inline: the call costs little more than the method's own (no boxing, no
// call of its own around the invoker's).
inline bool InvokeScriptingMethodValue(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                       void* result, ScriptingExceptionPtr* exceptionOut);

// "" when the registration named no parameter at index (or it is out of
// range).
const char* ScriptingMethodGetParameterName(ScriptingMethodPtr method, int index);
// The parameter passes a value back (a ref or out parameter).
bool ScriptingMethodParameterIsByRef(ScriptingMethodPtr method, int index);
// Whether value (null included) may be handed to a parameter of klass: null
// to a reference class, an instance of klass or a class derived from it, a
// boxed value of exactly that value type.
bool ScriptingValueFitsClass(ScriptingObjectPtr value, ScriptingClassPtr klass);
// Calls method with boxed arguments, one per parameter (count must match).
// Nothing is called and the answer is false when an argument does not fit
// its parameter (ScriptingValueFitsClass; null to a value type gives its
// default value). A ref or out parameter gets storage of its own; after the
// call the value it holds is written back into arguments[i] (boxed again
// for value types), so arguments must be managed or stack memory. The
// result lands in resultOut when given (boxed; null for void). A managed
// exception is not caught: it leaves as ThrownScriptingException.
bool InvokeScriptingMethodBoxed(ScriptingMethodPtr method, ScriptingObjectPtr object, ScriptingObjectPtr* arguments,
                                int count, ScriptingObjectPtr* resultOut);

// ---- Fields ----

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
std::uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
std::uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The storage of a static field; null for instance fields.
void* ScriptingFieldGetStaticAddress(ScriptingFieldPtr field);
// A field's value boxed (a reference as it is); object is ignored for static
// fields. Null for a null field, or a null object and an instance field.
ScriptingObjectPtr ScriptingFieldGetValueBoxed(ScriptingFieldPtr field, ScriptingObjectPtr object);
// Stores a boxed value into the field with the managed unboxing conversion
// (System.InvalidCastException for a value of another type).
void ScriptingFieldSetValueBoxed(ScriptingFieldPtr field, ScriptingObjectPtr object, ScriptingObjectPtr value);
// A property read or written through its getter or setter; null, or
// nothing, when the property has none. Exceptions leave as
// ThrownScriptingException.
ScriptingObjectPtr ScriptingPropertyGetValueBoxed(ScriptingProperty* property, ScriptingObjectPtr object);
void ScriptingPropertySetValueBoxed(ScriptingProperty* property, ScriptingObjectPtr object, ScriptingObjectPtr value);
// True when the access bits (low four) of the flags say public.
bool IsPublicFieldAccess(std::uint32_t flags);
// "Unsupported enum type '<field type>' used for field '<field>' in class
// '<class>'", for enums whose underlying type a serializer cannot store.
std::string UnsupportedEnumTypeMessage(ScriptingFieldPtr field);

// Calls function for every registered class (array classes included), in
// registration order; for the reachability scan's walk over static storage.
void ForEachScriptingClass(void (*function)(ScriptingClassPtr klass, void* userData), void* userData);

// --- Inline invocation ---------------------------------------------------------

inline bool InvokeScriptingMethodValue(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                       void* result, ScriptingExceptionPtr* exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    if (method == nullptr || method->m_ValueInvoker == nullptr)
        return false;
    try
    {
        ScriptingFrameScope frame(method);
        method->m_ValueInvoker(object, arguments, result);
    }
    catch (const ThrownScriptingException& thrown)
    {
        if (exceptionOut != nullptr)
            *exceptionOut = thrown.GetException();
    }
    return true;
}
