// The bridge's generic members: each a switch on its type argument in the
// order Int32, Boolean, Byte, Int16, Int64, Single, Double, Char.

#include "Platform/ManagedRuntime/ManagedString.h"

#include <string>
#include <type_traits>

namespace OrvanEngine
{
    namespace AndroidBridgeDetail
    {
        template <class T>
        struct IsArrayRef : std::false_type
        {
        };
        template <class E>
        struct IsArrayRef<Scripting::ArrayRef<E>> : std::true_type
        {
            using Element = E;
        };

        [[noreturn]] void RaiseUnsupportedType(const char* before, ScriptingClassPtr klass, const char* after);
        void ReleaseValues(ScriptArguments args, JValues values);
    }

    template <class Call>
    auto AndroidJNIChecked::Checked(Call call) -> decltype(call())
    {
        using R = decltype(call());
        if constexpr (std::is_void_v<R>)
        {
            try
            {
                call();
            }
            catch (...)
            {
                RaisePendingJavaException();
                throw;
            }
            RaisePendingJavaException();
        }
        else
        {
            R result{};
            try
            {
                result = call();
            }
            catch (...)
            {
                RaisePendingJavaException();
                throw;
            }
            RaisePendingJavaException();
            return result;
        }
    }

    template <class T>
    T AndroidJavaHandle::CallTyped(StringRef methodName, ScriptArguments args)
    {
        return CallTypedOn<T>(false, m_jobject.m_Value, methodName, args);
    }

    template <class T>
    T AndroidJavaHandle::CallStaticTyped(StringRef methodName, ScriptArguments args)
    {
        return CallTypedOn<T>(true, m_jclass.m_Value, methodName, args);
    }

    template <class T>
    T AndroidJavaHandle::CallTypedOn(bool isStatic, JavaPtr target, StringRef methodName, ScriptArguments args)
    {
        using Checked = AndroidJNIChecked;
        if (args.IsNull())
            args = ScriptArguments::New(1);
        const JavaPtr method = AndroidJNIHelper::GetMethodID<T>(m_jclass.m_Value, methodName, args, isStatic);
        const JValues values = AndroidJNIHelper::BuildArgumentValues(args);
        auto run = [&]() -> T {
            auto pick = [&](auto instance, auto statics) {
                return Checked::Checked([&] { return isStatic ? statics(target, method, values) : instance(target, method, values); });
            };
            if constexpr (std::is_same_v<T, std::int32_t>)
                return pick(&AndroidJNI::CallIntMethod, &AndroidJNI::CallStaticIntMethod);
            else if constexpr (std::is_same_v<T, bool>)
                return pick(&AndroidJNI::CallBooleanMethod, &AndroidJNI::CallStaticBooleanMethod);
            else if constexpr (std::is_same_v<T, std::uint8_t>)
                return pick(&AndroidJNI::CallByteMethod, &AndroidJNI::CallStaticByteMethod);
            else if constexpr (std::is_same_v<T, std::int16_t>)
                return pick(&AndroidJNI::CallShortMethod, &AndroidJNI::CallStaticShortMethod);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return pick(&AndroidJNI::CallLongMethod, &AndroidJNI::CallStaticLongMethod);
            else if constexpr (std::is_same_v<T, float>)
                return pick(&AndroidJNI::CallFloatMethod, &AndroidJNI::CallStaticFloatMethod);
            else if constexpr (std::is_same_v<T, double>)
                return pick(&AndroidJNI::CallDoubleMethod, &AndroidJNI::CallStaticDoubleMethod);
            else if constexpr (std::is_same_v<T, char16_t>)
                return pick(&AndroidJNI::CallCharMethod, &AndroidJNI::CallStaticCharMethod);
            else if constexpr (std::is_arithmetic_v<T>)
                return T{};
            else if constexpr (std::is_same_v<T, Scripting::Ref<System::String>>)
                return pick(&AndroidJNI::CallStringMethod, &AndroidJNI::CallStaticStringMethod);
            else if constexpr (std::is_same_v<T, Scripting::Ref<AndroidJavaClassHandle>>)
                return WrapLocalClass(pick(&AndroidJNI::CallObjectMethod, &AndroidJNI::CallStaticObjectMethod));
            else if constexpr (std::is_same_v<T, Scripting::Ref<AndroidJavaHandle>>)
                return WrapLocal(pick(&AndroidJNI::CallObjectMethod, &AndroidJNI::CallStaticObjectMethod));
            else if constexpr (AndroidBridgeDetail::IsArrayRef<T>::value)
            {
                const JavaPtr array = pick(&AndroidJNI::CallObjectMethod, &AndroidJNI::CallStaticObjectMethod);
                try
                {
                    T result = _AndroidJNIHelper::ArrayFromJava<T>(array);
                    AndroidJNIChecked::DeleteLocalRef(array);
                    return result;
                }
                catch (...)
                {
                    AndroidJNIChecked::DeleteLocalRef(array);
                    throw;
                }
            }
            else
                AndroidBridgeDetail::RaiseUnsupportedType("JNI: Unknown return type '", Scripting::ClassOf<T>::Get(), "'");
        };
        try
        {
            T result = run();
            AndroidBridgeDetail::ReleaseValues(args, values);
            return result;
        }
        catch (...)
        {
            AndroidBridgeDetail::ReleaseValues(args, values);
            throw;
        }
    }

    template <class T>
    Scripting::Ref<System::String> _AndroidJNIHelper::JniSignature(ScriptArguments args)
    {
        std::string text = "(";
        if (!args.IsNull())
            for (std::int32_t i = 0; i < args.Length(); ++i)
                text += Scripting::ToUTF8(GetTypeSignature(args[i]));
        text += ")";
        ScriptingClassPtr klass;
        if constexpr (std::is_same_v<T, bool>)
            klass = Scripting::ClassOf<Scripting::Bool>::Get();
        else
            klass = Scripting::ClassOf<T>::Get();
        text += Scripting::ToUTF8(GetClassSignature(klass));
        return Scripting::NewString(text);
    }

    template <class T>
    T _AndroidJNIHelper::ArrayFromJava(JavaPtr array)
    {
        using Checked = AndroidJNIChecked;
        static_assert(AndroidBridgeDetail::IsArrayRef<T>::value, "an array type");
        using E = typename AndroidBridgeDetail::IsArrayRef<T>::Element;
        auto from = [&](auto convert) { return Checked::Checked([&] { return convert(array); }); };
        if constexpr (std::is_same_v<E, std::int32_t>)
            return from(&AndroidJNI::FromIntArray);
        else if constexpr (std::is_same_v<E, Scripting::Bool>)
            return from(&AndroidJNI::FromBooleanArray);
        else if constexpr (std::is_same_v<E, std::uint8_t>)
            return from(&AndroidJNI::FromByteArray);
        else if constexpr (std::is_same_v<E, std::int16_t>)
            return from(&AndroidJNI::FromShortArray);
        else if constexpr (std::is_same_v<E, std::int64_t>)
            return from(&AndroidJNI::FromLongArray);
        else if constexpr (std::is_same_v<E, float>)
            return from(&AndroidJNI::FromFloatArray);
        else if constexpr (std::is_same_v<E, double>)
            return from(&AndroidJNI::FromDoubleArray);
        else if constexpr (std::is_same_v<E, char16_t>)
            return from(&AndroidJNI::FromCharArray);
        else if constexpr (std::is_arithmetic_v<E>)
            return T();
        else if constexpr (std::is_same_v<E, Scripting::Ref<System::String>>)
        {
            const std::int32_t length = Checked::GetArrayLength(array);
            T result = T::New(length);
            for (std::int32_t i = 0; i < length; ++i)
            {
                const JavaPtr element = AndroidJNI::GetObjectArrayElement(array, i);
                result[i] = Checked::GetStringUTFChars(element);
                Checked::DeleteLocalRef(element);
            }
            return result;
        }
        else if constexpr (std::is_same_v<E, Scripting::Ref<AndroidJavaHandle>>)
        {
            const std::int32_t length = Checked::GetArrayLength(array);
            T result = T::New(length);
            for (std::int32_t i = 0; i < length; ++i)
                result[i] = AndroidJavaHandle::WrapLocal(AndroidJNI::GetObjectArrayElement(array, i));
            return result;
        }
        else
            AndroidBridgeDetail::RaiseUnsupportedType("JNI: Unknown array element type '", Scripting::ClassOf<E>::Get(), "'");
    }
}
