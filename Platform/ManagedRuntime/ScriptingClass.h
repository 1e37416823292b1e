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

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// Calls function for every registered class (array classes included), in
// registration order; for the reachability scan's walk over static storage.
void ForEachScriptingClass(void (*function)(ScriptingClassPtr klass, void* userData), void* userData);
