#pragma once
// The runtime's public types, by name only. Engine code holds these as opaque
// handles (pointer-size, null for none); script code uses the C++ types of
// ManagedObject.h, ManagedRef.h and ManagedArray.h directly.

#include <cstddef>
#include <cstdint>

struct ScriptingClass;
struct ScriptingImage;
struct ScriptingDomain;
struct ScriptingType;
// The runtime's record of a method (the engine's ScriptingMethod pairs it
// with a flag byte).
struct ScriptingMethodRecord;
struct ScriptingField;
struct ScriptingProperty;
struct ScriptingAttribute;
struct ScriptingReachabilityScan;

namespace System
{
    class Object;
    class String;
    class Array;
    class Exception;
    class Type;
    class Attribute;
    class Delegate;
    class MulticastDelegate;
    namespace Threading
    {
        class Thread;
    }
}

using ScriptingClassPtr = ScriptingClass*;
using ScriptingImagePtr = ScriptingImage*;
using ScriptingDomainPtr = ScriptingDomain*;
using ScriptingTypePtr = ScriptingType*;
using ScriptingMethodPtr = ScriptingMethodRecord*;
using ScriptingFieldPtr = ScriptingField*;
using ScriptingObjectPtr = System::Object*;
using ScriptingStringPtr = System::String*;
using ScriptingArrayPtr = System::Array*;
using ScriptingExceptionPtr = System::Exception*;
using ScriptingThreadPtr = System::Threading::Thread*;

// 0 means none.
using ScriptingGCHandle = std::uint32_t;

namespace Scripting
{
    template <class T> class Ref;
    template <class T> class ArrayRef;
    template <class T> class Boxed;
    template <class Signature> class Delegate;
    template <class T> class ClassBuilder;
    class CoroutineEnumerator;
    class Enumerator;
    struct Bool;
}

// Every managed object starts with this header (ManagedObject.h); a wrapper
// of an engine object keeps the native address right after it.
constexpr std::size_t kScriptingObjectHeaderSize = 2 * sizeof(void*);
