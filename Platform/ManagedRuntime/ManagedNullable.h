#pragma once
// System.Nullable<T>: a value type holding a T and whether it has one, with
// the base library's field order {value, has_value}. Each Nullable<T> is
// registered as a constructed class of the generic definition "Nullable`1"
// on first use.
//
// Boxing follows managed code: a nullable without a value boxes to null,
// one with a value to a box of T; unboxing null gives "no value"
// (BoxScriptingValue, UnboxScriptingValueInto). A boxed nullable never exists.
//
//     System::Nullable<std::int32_t> n = System::Nullable<std::int32_t>::Of(3);
//     Ref<System::Object> boxed = Scripting::Box(n);             // a boxed Int32
//     auto back = Scripting::Unbox<System::Nullable<std::int32_t>>(boxed);

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <type_traits>

namespace System
{
    template <class T>
    struct Nullable
    {
        static_assert(!std::is_base_of_v<Object, T>, "a nullable holds a value type");

        // No initialisers: a nullable inside a managed object starts as the
        // zeroed memory, which is "no value".
        T m_Value;
        Scripting::Bool m_HasValue;

        static Nullable None()
        {
            Nullable result{};
            return result;
        }
        static Nullable Of(const T& value)
        {
            Nullable result{};
            result.m_Value = value;
            result.m_HasValue = true;
            return result;
        }

        bool HasValue() const { return m_HasValue; }
        // Raises System.InvalidOperationException without a value.
        const T& Value() const
        {
            if (!m_HasValue)
                ThrowScriptingException(NewScriptingException(InvalidOperationException::s_ScriptingClass,
                                                              "Nullable object must have a value."));
            return m_Value;
        }
        T GetValueOrDefault() const { return m_HasValue ? m_Value : T{}; }
    };
}

namespace Scripting
{
    template <class T>
    ScriptingClassPtr RegisterNullableClass()
    {
        using NullableType = System::Nullable<T>;
        // Thread-safe once: a constructed class is registered on first use.
        static ScriptingClassPtr klass = [] {
            ClassBuilder<NullableType> builder(GetCorlibImage(), "System", "Nullable`1", nullptr, ClassKind::ValueType);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable)
                .GenericInstanceOf(GetScriptingNullableDefinition(), {ClassOf<T>::Get()});
            builder.Field("value", &NullableType::m_Value, kFieldAttributePrivate);
            builder.Field("has_value", &NullableType::m_HasValue, kFieldAttributePrivate);
            return builder.Register();
        }();
        return klass;
    }

    template <class T>
    struct ClassOf<System::Nullable<T>>
    {
        static ScriptingClassPtr Get() { return RegisterNullableClass<T>(); }
    };

    // The managed unboxing conversion to T (see UnboxScriptingValueInto):
    // null into a nullable gives "no value", into another value type raises
    // System.NullReferenceException; another type raises
    // System.InvalidCastException. Booleans unbox as Scripting::Bool.
    template <class T>
    T Unbox(const Ref<System::Object>& object)
    {
        static_assert(!std::is_same_v<T, bool>, "unbox managed booleans as Scripting::Bool");
        static_assert(std::is_trivially_copyable_v<T>, "a value type");
        T result{};
        UnboxScriptingValueInto(ClassOf<T>::Get(), object.Get(), &result);
        return result;
    }
}
