#pragma once
// The C++ object model of managed code.
//
// Every managed object starts with two pointer-size words: word 0 is the C++
// vtable pointer, through which GetScriptingClass reaches the class record,
// word 1 the lock word. A wrapper of an engine object keeps the native
// address in its first field (offset 16); a boxed value starts at offset 16;
// a string is the header, a 32-bit length in UTF-16 units, the units and a
// terminating 0; an array is the header, its class in the bounds slot, a
// pointer-size length and then the elements from offset 32.
//
// Managed objects are made only by the runtime's allocation: the memory comes
// zeroed from the collector and only the vtable is installed, so a managed
// class must not give its members initialisers (field initialisers belong to
// its registered constructor) and no C++ destructor ever runs.
//
// Declare a managed class with ORVAN_SCRIPTING_CLASS(Type) in its body: the
// registration stores its class record in Type::s_ScriptingClass.

#include "Platform/ManagedRuntime/Forward.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#define ORVAN_SCRIPTING_CLASS(Type)                                                        \
public:                                                                                    \
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;                            \
    ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }      \
                                                                                           \
private:

constexpr std::size_t kScriptingArrayHeaderSize = 4 * sizeof(void*);
// Length word and first unit of a string.
constexpr std::size_t kScriptingStringLengthOffset = kScriptingObjectHeaderSize;
constexpr std::size_t kScriptingStringCharsOffset = kScriptingObjectHeaderSize + sizeof(std::int32_t);

namespace System
{
    class Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        virtual ScriptingClassPtr GetScriptingClass() const { return s_ScriptingClass; }

        // The monitor word; 0 while no thread locks the object.
        std::uintptr_t m_LockWord;

    protected:
        ~Object() = default;
    };

    class String final : public Object
    {
        ORVAN_SCRIPTING_CLASS(String)
    public:
        std::int32_t GetLength() const { return m_Length; }
        const char16_t* GetChars() const { return &m_FirstChar; }
        char16_t* GetChars() { return &m_FirstChar; }
        // The unit at index; outside [0, length) raises
        // System.IndexOutOfRangeException.
        char16_t At(std::int32_t index) const
        {
            if (std::uint32_t(index) >= std::uint32_t(m_Length))
                ThrowScriptingIndexOutOfRange();
            return GetChars()[index];
        }
        // Ordinal comparison; two nulls are equal.
        static bool Equals(const String* a, const String* b);

        std::int32_t m_Length;
        char16_t m_FirstChar;
    };

    class Array : public Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        // The array's own class lives in the bounds slot, so one C++ type
        // serves arrays of every element class.
        ScriptingClassPtr GetScriptingClass() const override { return m_Bounds; }

        void* GetData() { return reinterpret_cast<char*>(this) + kScriptingArrayHeaderSize; }
        const void* GetData() const { return reinterpret_cast<const char*>(this) + kScriptingArrayHeaderSize; }

        ScriptingClassPtr m_Bounds;
        std::uintptr_t m_Length;
    };

    class Exception : public Object
    {
        ORVAN_SCRIPTING_CLASS(Exception)
    public:
        Scripting::Ref<String> GetMessage() const { return m_Message; }
        // The frames at the first raise, innermost first (null before it).
        Scripting::Ref<String> GetStackTrace() const { return m_StackTraceString; }

        Scripting::Ref<String> m_Message;
        Scripting::Ref<Exception> m_InnerException;
        // The error code a COM-style caller sees; 0 until a constructor sets
        // one.
        std::int32_t m_HResult;
        Scripting::Ref<String> m_StackTraceString;
    };

    class SystemException : public Exception
    {
        ORVAN_SCRIPTING_CLASS(SystemException)
    };
    class ArithmeticException : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(ArithmeticException)
    };
    class OverflowException final : public ArithmeticException
    {
        ORVAN_SCRIPTING_CLASS(OverflowException)
    };
    class NullReferenceException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(NullReferenceException)
    };
    class IndexOutOfRangeException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(IndexOutOfRangeException)
    };
    class InvalidCastException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(InvalidCastException)
    };
    class OutOfMemoryException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(OutOfMemoryException)
    };
    class ArgumentException : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(ArgumentException)
    public:
        Scripting::Ref<String> m_ParamName;
    };
    class ArgumentNullException final : public ArgumentException
    {
        ORVAN_SCRIPTING_CLASS(ArgumentNullException)
    };
    class InvalidOperationException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(InvalidOperationException)
    };
    class MemberAccessException : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(MemberAccessException)
    };
    class MissingMemberException : public MemberAccessException
    {
        ORVAN_SCRIPTING_CLASS(MissingMemberException)
    };
    class MissingMethodException final : public MissingMemberException
    {
        ORVAN_SCRIPTING_CLASS(MissingMethodException)
    };
    class NotSupportedException final : public SystemException
    {
        ORVAN_SCRIPTING_CLASS(NotSupportedException)
    };

    namespace Security
    {
        class SecurityException final : public SystemException
        {
            ORVAN_SCRIPTING_CLASS(SecurityException)
        };
    }

    namespace Threading
    {
        class Thread final : public Object
        {
            ORVAN_SCRIPTING_CLASS(Thread)
        public:
            std::int32_t m_ManagedThreadId;
        };
    }
}

static_assert(sizeof(System::Object) == kScriptingObjectHeaderSize, "two-word header");

// The classes of the base class library that the runtime itself needs.
struct ScriptingCorlibClasses
{
    ScriptingClassPtr m_Object;
    ScriptingClassPtr m_ValueType;
    ScriptingClassPtr m_Enum;
    ScriptingClassPtr m_String;
    ScriptingClassPtr m_Array;
    ScriptingClassPtr m_Void;
    ScriptingClassPtr m_Boolean;
    ScriptingClassPtr m_Char;
    ScriptingClassPtr m_SByte;
    ScriptingClassPtr m_Byte;
    ScriptingClassPtr m_Int16;
    ScriptingClassPtr m_UInt16;
    ScriptingClassPtr m_Int32;
    ScriptingClassPtr m_UInt32;
    ScriptingClassPtr m_Int64;
    ScriptingClassPtr m_UInt64;
    ScriptingClassPtr m_IntPtr;
    ScriptingClassPtr m_UIntPtr;
    ScriptingClassPtr m_Single;
    ScriptingClassPtr m_Double;
    ScriptingClassPtr m_Exception;
    ScriptingClassPtr m_Thread;
};
// Filled when the runtime starts; all null before.
const ScriptingCorlibClasses& GetScriptingCorlibClasses();

namespace Scripting
{
    // The managed boolean: one byte. Any non-zero byte reads as true, so a
    // stored 2 is just true.
    struct Bool
    {
        std::uint8_t m_Value;

        Bool() = default;
        constexpr Bool(bool value) : m_Value(value ? 1 : 0) {}
        constexpr operator bool() const { return m_Value != 0; }
    };
    static_assert(sizeof(Bool) == 1, "managed booleans are one byte");

    // Pointer-size integers are their own managed types (System.IntPtr,
    // System.UIntPtr), distinct from the 64-bit ones.
    struct NativeInt
    {
        std::intptr_t m_Value;
    };
    struct NativeUInt
    {
        std::uintptr_t m_Value;
    };

    // The class record of a C++ type: a managed class or a value-type struct
    // declares s_ScriptingClass; primitives map to the base library's classes;
    // Ref<T> is T's class; ArrayRef<T> (ManagedArray.h) the array class.
    // Enums have no members of their own: their class is kept here.
    template <class T>
    struct EnumClassSlot
    {
        inline static ScriptingClassPtr s_Class = nullptr;
    };

    template <class T>
    struct ClassOf
    {
        static ScriptingClassPtr Get()
        {
            if constexpr (std::is_enum_v<T>)
                return EnumClassSlot<T>::s_Class;
            else
                return T::s_ScriptingClass;
        }
    };
    template <class T>
    struct ClassOf<Ref<T>>
    {
        static ScriptingClassPtr Get() { return ClassOf<T>::Get(); }
    };

#define ORVAN_SCRIPTING_PRIMITIVE_CLASS(CppType, Member)                                       \
    template <>                                                                                \
    struct ClassOf<CppType>                                                                    \
    {                                                                                          \
        static ScriptingClassPtr Get() { return GetScriptingCorlibClasses().Member; }         \
    };
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(Bool, m_Boolean)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(bool, m_Boolean)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(char16_t, m_Char)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::int8_t, m_SByte)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::uint8_t, m_Byte)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::int16_t, m_Int16)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::uint16_t, m_UInt16)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::int32_t, m_Int32)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::uint32_t, m_UInt32)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::int64_t, m_Int64)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(std::uint64_t, m_UInt64)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(NativeInt, m_IntPtr)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(NativeUInt, m_UIntPtr)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(float, m_Single)
    ORVAN_SCRIPTING_PRIMITIVE_CLASS(double, m_Double)
#undef ORVAN_SCRIPTING_PRIMITIVE_CLASS
    // Raw pointers in managed objects are native-size integers to managed
    // code.
    template <class T>
    struct ClassOf<T*>
    {
        static ScriptingClassPtr Get() { return GetScriptingCorlibClasses().m_IntPtr; }
    };

    // A boxed value: the header, then the value. Installing a value-type
    // class's vtable installs the vtable of its Boxed form.
    template <class T>
    class Boxed final : public System::Object
    {
    public:
        ScriptingClassPtr GetScriptingClass() const override { return ClassOf<T>::Get(); }
        T m_Value;
    };

    // True when object is non-null and its class is klass, derives from it
    // or implements it.
    bool IsInstanceOf(ScriptingObjectPtr object, ScriptingClassPtr klass);

    // The managed "as": null when the object is not a T.
    template <class T, class U>
    Ref<T> As(const Ref<U>& reference)
    {
        if (!IsInstanceOf(reference.Get(), ClassOf<T>::Get()))
            return nullptr;
        return Ref<T>(static_cast<T*>(reference.Get()));
    }

    // The managed cast: null stays null; an object that is not a T raises
    // System.InvalidCastException.
    template <class T, class U>
    Ref<T> Cast(const Ref<U>& reference)
    {
        if (reference.Get() == nullptr)
            return nullptr;
        if (!IsInstanceOf(reference.Get(), ClassOf<T>::Get()))
            ThrowScriptingInvalidCast();
        return Ref<T>(static_cast<T*>(reference.Get()));
    }

    // Placement-constructs T in zeroed memory: installs the vtable only.
    template <class T>
    void InstallVTable(void* memory)
    {
        ::new (memory) T;
    }
}
