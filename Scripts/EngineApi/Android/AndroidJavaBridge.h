#pragma once
// The script side of the Java bridge ("OrvanEngine.dll"): raw JNI calls,
// checked calls that turn a pending Java exception into a managed one, Java
// object and class wrappers, interface proxies, and the helpers that convert
// script arguments into JNI values and build JNI type signatures. The JNI
// natives of this platform do nothing, so all of this runs over 0 handles
// and every attempt to wrap a Java object ends in System.Exception.
// Script thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdint>

namespace OrvanEngine
{
    using JavaPtr = std::intptr_t;
    using ScriptArguments = Scripting::ArrayRef<Scripting::Ref<System::Object>>;

    // One JNI argument value, laid out as JNI's union.
    struct jvalue
    {
        union
        {
            Scripting::Bool z;
            std::int8_t b;
            char16_t c;
            std::int16_t s;
            std::int32_t i;
            std::int64_t j;
            float f;
            double d;
            std::intptr_t l;
        };
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    };
    using JValues = Scripting::ArrayRef<jvalue>;

    // The raw calls. Those that produce a handle pass a local slot set to 0
    // to their internal call and return it.
    class AndroidJNI : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidJNI)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static JavaPtr FindClass(StringRef name);
        static JavaPtr FromReflectedMethod(JavaPtr reflectedMethod);
        static JavaPtr ExceptionOccurred();
        static void ExceptionClear();
        static JavaPtr NewGlobalRef(JavaPtr object);
        static void DeleteGlobalRef(JavaPtr object);
        static void DeleteLocalRef(JavaPtr object);
        static JavaPtr GetObjectClass(JavaPtr object);
        static JavaPtr GetMethodID(JavaPtr javaClass, StringRef name, StringRef signature);
        static JavaPtr GetStaticMethodID(JavaPtr javaClass, StringRef name, StringRef signature);
        static JavaPtr NewStringUTF(StringRef text);
        static StringRef GetStringUTFChars(JavaPtr text);

        static void CallVoidMethod(JavaPtr object, JavaPtr method, JValues args);
        static JavaPtr CallObjectMethod(JavaPtr object, JavaPtr method, JValues args);
        static StringRef CallStringMethod(JavaPtr object, JavaPtr method, JValues args);
        static bool CallBooleanMethod(JavaPtr object, JavaPtr method, JValues args);
        static std::uint8_t CallByteMethod(JavaPtr object, JavaPtr method, JValues args);
        static char16_t CallCharMethod(JavaPtr object, JavaPtr method, JValues args);
        static std::int16_t CallShortMethod(JavaPtr object, JavaPtr method, JValues args);
        static std::int32_t CallIntMethod(JavaPtr object, JavaPtr method, JValues args);
        static std::int64_t CallLongMethod(JavaPtr object, JavaPtr method, JValues args);
        static float CallFloatMethod(JavaPtr object, JavaPtr method, JValues args);
        static double CallDoubleMethod(JavaPtr object, JavaPtr method, JValues args);
        static JavaPtr CallStaticObjectMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static StringRef CallStaticStringMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static bool CallStaticBooleanMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static std::uint8_t CallStaticByteMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static char16_t CallStaticCharMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static std::int16_t CallStaticShortMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static std::int32_t CallStaticIntMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static std::int64_t CallStaticLongMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static float CallStaticFloatMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static double CallStaticDoubleMethod(JavaPtr javaClass, JavaPtr method, JValues args);

        static JavaPtr ToBooleanArray(Scripting::ArrayRef<Scripting::Bool> array);
        static JavaPtr ToByteArray(Scripting::ArrayRef<std::uint8_t> array);
        static JavaPtr ToCharArray(Scripting::ArrayRef<char16_t> array);
        static JavaPtr ToShortArray(Scripting::ArrayRef<std::int16_t> array);
        static JavaPtr ToIntArray(Scripting::ArrayRef<std::int32_t> array);
        static JavaPtr ToLongArray(Scripting::ArrayRef<std::int64_t> array);
        static JavaPtr ToFloatArray(Scripting::ArrayRef<float> array);
        static JavaPtr ToDoubleArray(Scripting::ArrayRef<double> array);
        static JavaPtr ToObjectArray(Scripting::ArrayRef<Scripting::NativeInt> array);
        // The native conversion makes an array of the root object class;
        // another element class needs the array made and filled here.
        static JavaPtr ToObjectArray(Scripting::ArrayRef<Scripting::NativeInt> array, JavaPtr arrayClass);
        static Scripting::ArrayRef<Scripting::Bool> FromBooleanArray(JavaPtr array);
        static Scripting::ArrayRef<std::uint8_t> FromByteArray(JavaPtr array);
        static Scripting::ArrayRef<char16_t> FromCharArray(JavaPtr array);
        static Scripting::ArrayRef<std::int16_t> FromShortArray(JavaPtr array);
        static Scripting::ArrayRef<std::int32_t> FromIntArray(JavaPtr array);
        static Scripting::ArrayRef<std::int64_t> FromLongArray(JavaPtr array);
        static Scripting::ArrayRef<float> FromFloatArray(JavaPtr array);
        static Scripting::ArrayRef<double> FromDoubleArray(JavaPtr array);
        static std::int32_t GetArrayLength(JavaPtr array);
        static JavaPtr NewObjectArray(std::int32_t length, JavaPtr elementClass, JavaPtr initialElement);
        static JavaPtr GetObjectArrayElement(JavaPtr array, std::int32_t index);
        static void SetObjectArrayElement(JavaPtr array, std::int32_t index, JavaPtr element);
    };

    // Each call, then the pending-exception check, also when the call threw
    // (an exception the check raises replaces the call's). The deletes skip
    // both the call and the check for a 0 handle.
    class AndroidJNIChecked : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidJNIChecked)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static JavaPtr FindClass(StringRef name);
        static JavaPtr GetObjectClass(JavaPtr object);
        static JavaPtr GetMethodID(JavaPtr javaClass, StringRef name, StringRef signature);
        static JavaPtr GetStaticMethodID(JavaPtr javaClass, StringRef name, StringRef signature);
        static JavaPtr FromReflectedMethod(JavaPtr reflectedMethod);
        static JavaPtr NewStringUTF(StringRef text);
        static StringRef GetStringUTFChars(JavaPtr text);
        static JavaPtr NewGlobalRef(JavaPtr object);
        static void DeleteLocalRef(JavaPtr object);
        static void DeleteGlobalRef(JavaPtr object);
        static void CallVoidMethod(JavaPtr object, JavaPtr method, JValues args);
        static JavaPtr CallObjectMethod(JavaPtr object, JavaPtr method, JValues args);
        static JavaPtr CallStaticObjectMethod(JavaPtr javaClass, JavaPtr method, JValues args);
        static std::int32_t GetArrayLength(JavaPtr array);
        static JavaPtr ToObjectArray(Scripting::ArrayRef<Scripting::NativeInt> array, JavaPtr arrayClass);

        // Any call of AndroidJNI, checked.
        template <class Call>
        static auto Checked(Call call) -> decltype(call());

        // A pending Java exception: cleared and raised as
        // AndroidJavaThrowable; the local handles it took are released in
        // every case.
        static void RaisePendingJavaException();
    };

    class AndroidJavaClassHandle;

    class AndroidJavaHandle : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidJavaHandle)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static Scripting::Ref<AndroidJavaHandle> New(JavaPtr jobject);
        // A 0 handle raises System.Exception.
        void Construct(JavaPtr jobject);

        void CallVoid(StringRef methodName, ScriptArguments args);
        // T: a primitive, System.String, a wrapper, or an array of them.
        template <class T>
        T CallTyped(StringRef methodName, ScriptArguments args);
        template <class T>
        T CallStaticTyped(StringRef methodName, ScriptArguments args);

        JavaPtr GetRawObject() const { return m_jobject.m_Value; }
        JavaPtr GetRawClass() const { return m_jclass.m_Value; }

        // Both global handles once; the finaliser likewise.
        void Dispose();
        void Finalize();

        static void DebugLog(StringRef text);
        static Scripting::Ref<AndroidJavaHandle> FindJavaClass(StringRef className);
        // Made on first use; its construction throws here, so each use
        // tries again.
        static Scripting::Ref<AndroidJavaClassHandle> JavaClassType();
        // Wrap a local handle and release it, also when wrapping throws.
        static Scripting::Ref<AndroidJavaHandle> WrapLocal(JavaPtr local);
        static Scripting::Ref<AndroidJavaClassHandle> WrapLocalClass(JavaPtr local);

        Scripting::Bool m_disposed;
        Scripting::NativeInt m_jobject;
        Scripting::NativeInt m_jclass;

        inline static Scripting::Bool s_Debug = false;
        inline static Scripting::Ref<AndroidJavaClassHandle> s_JavaClassType;

    protected:
        void ReleaseHandles();
        template <class T>
        T CallTypedOn(bool isStatic, JavaPtr target, StringRef methodName, ScriptArguments args);
    };

    class AndroidJavaClassHandle : public AndroidJavaHandle
    {
        ORVAN_SCRIPTING_CLASS(AndroidJavaClassHandle)
    public:
        static Scripting::Ref<AndroidJavaClassHandle> New(JavaPtr jclass);
        static Scripting::Ref<AndroidJavaClassHandle> New(StringRef className);
        void Construct(JavaPtr jclass);
        void Construct(StringRef className);
    };

    class AndroidJavaProxy : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidJavaProxy)
    public:
        static Scripting::Ref<AndroidJavaProxy> New(Scripting::Ref<System::String> interfaceName);
        void Construct(Scripting::Ref<System::String> interfaceName);
        void Construct(Scripting::Ref<AndroidJavaClassHandle> javaInterface);

        Scripting::Ref<AndroidJavaClassHandle> javaInterface;
    };

    class AndroidRunnableCallback final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(AndroidRunnableCallback)
    };

    class AndroidRunnableProxy : public AndroidJavaProxy
    {
        ORVAN_SCRIPTING_CLASS(AndroidRunnableProxy)
    public:
        static Scripting::Ref<AndroidRunnableProxy> New(Scripting::Ref<AndroidRunnableCallback> callback);
        void Construct(Scripting::Ref<AndroidRunnableCallback> callback);
        void run();

        Scripting::Ref<AndroidRunnableCallback> mRunnable;
    };

    class AndroidJavaThrowable : public System::Exception
    {
        ORVAN_SCRIPTING_CLASS(AndroidJavaThrowable)
    public:
        static Scripting::Ref<AndroidJavaThrowable> New(Scripting::Ref<System::String> message,
                                                        Scripting::Ref<System::String> javaStackTrace);
        void Construct(Scripting::Ref<System::String> message, Scripting::Ref<System::String> javaStackTrace);
        // The Java stack trace, then the managed one.
        Scripting::Ref<System::String> get_StackTrace();

        Scripting::Ref<System::String> mJavaStackTrace;
    };

    class AndroidReflectionHelper : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidReflectionHelper)
    public:
        static bool IsPrimitive(ScriptingClassPtr klass);
        static bool IsAssignableFrom(ScriptingClassPtr target, ScriptingClassPtr klass);
        // Checked FindClass and GetStaticMethodID; the class's local handle
        // is released in every case.
        static JavaPtr GetStaticMethodID(const char* className, const char* methodName, const char* signature);
        // The Java-side helper's class and method ids, found on first use.
        static void EnsureLoaded();

        inline static Scripting::Bool s_Loaded = false;
        inline static JavaPtr s_ReflectionHelperClass = 0;
        inline static JavaPtr s_GetConstructorID = 0;
        inline static JavaPtr s_GetMethodID = 0;
        inline static JavaPtr s_GetFieldID = 0;
        inline static JavaPtr s_NewProxyInstance = 0;
    };

    class _AndroidJNIHelper : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(_AndroidJNIHelper)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static JavaPtr CreateRunnableProxyHandle(Scripting::Ref<AndroidRunnableCallback> callback);
        static JValues BuildArgumentValues(ScriptArguments args);
        static void ReleaseArgumentValues(ScriptArguments args, JValues values);
        static JavaPtr ConvertArrayToJava(Scripting::Ref<System::Object> array);
        // An object, or a System.Type for the type itself.
        static StringRef GetTypeSignature(Scripting::Ref<System::Object> argument);
        static StringRef GetArgumentsSignature(ScriptArguments args);
        // The Java-side helper's reflected method object (a local handle).
        static JavaPtr FindReflectedMethod(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic);
        // The reflected method's id; when that throws, the direct lookup,
        // and the first exception again when that gives 0.
        static JavaPtr FindMethodId(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic);
        static JavaPtr FindMethodIdDirect(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic);

        // The signature of a class, for the generics' result types.
        static StringRef GetClassSignature(ScriptingClassPtr klass);
        template <class T>
        static StringRef JniSignature(ScriptArguments args);
        template <class T>
        static T ArrayFromJava(JavaPtr array);
    };

    class AndroidJNIHelper : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AndroidJNIHelper)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static JavaPtr CreateJavaProxy(Scripting::Ref<AndroidJavaProxy> proxy);
        static JavaPtr CreateRunnableProxyHandle(Scripting::Ref<AndroidRunnableCallback> callback);
        static JValues BuildArgumentValues(ScriptArguments args);
        static void ReleaseArgumentValues(ScriptArguments args, JValues values);
        static JavaPtr FindMethodId(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic);
        static JavaPtr FindMethodId(JavaPtr javaClass, StringRef methodName, ScriptArguments args, bool isStatic);
        template <class T>
        static JavaPtr GetMethodID(JavaPtr javaClass, StringRef methodName, ScriptArguments args, bool isStatic)
        {
            return _AndroidJNIHelper::FindMethodId(javaClass, methodName, _AndroidJNIHelper::JniSignature<T>(args),
                                                   isStatic);
        }
        template <class T>
        static T ConvertFromJNIArray(JavaPtr array)
        {
            return _AndroidJNIHelper::ArrayFromJava<T>(array);
        }
    };

    void RegisterAndroidJavaBridgeClasses(ScriptingImagePtr image);
}

#include "Scripts/EngineApi/Android/AndroidJavaBridge.inl"
