/*
 * Lets script code call Java through JNI. Raw calls go to the engine's internal calls; the checked
 * layer turns a pending Java exception into a managed AndroidJavaThrowable. Handle objects keep
 * global references to a Java object and its class until they are disposed or finalised. To call a
 * method, the helper derives a JNI signature from the classes of the arguments, looks up the
 * method ID, converts the arguments to jvalues, makes the call and then frees the local references
 * that the conversion created. The last function registers these classes with the scripting
 * runtime, base classes before derived ones.
 */
#include "Scripts/EngineApi/Android/AndroidJavaBridge.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cstring>
#include <string>

// Binds a method name to its internal call under the AndroidJNI class, so the call sites below
// give only the method part.
#define JNI_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.AndroidJNI", method)

namespace OrvanEngine
{
    using Scripting::ArrayRef;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        // Java-side names and signatures.
        constexpr char kObjectClass[] = "java/lang/Object";
        // These names use slashes because they go to JNI's FindClass.
        constexpr char kStringClass[] = "java/lang/String";
        constexpr char kClassClass[] = "java/lang/Class";
        constexpr char kThrowableClass[] = "java/lang/Throwable";
        constexpr char kLogClass[] = "android/util/Log";
        // This name uses dots, unlike the ones above, because it goes through Class.forName, which
        // expects the Java form of a name.
        constexpr char kRunnableInterface[] = "java.lang.Runnable";
        constexpr char kReflectionHelperClass[] = "org/orvan/engine/ReflectionHelper";
        // Signatures wrap the slashed name in a leading L and a closing semicolon, the JNI form
        // for an object type.
        constexpr char kObjectSignature[] = "Ljava/lang/Object;";
        constexpr char kStringSignature[] = "Ljava/lang/String;";
        constexpr char kClassSignature[] = "Ljava/lang/Class;";
        constexpr char kRunnableSignature[] = "Ljava/lang/Runnable;";

        StringRef Text(const char* text) { return Scripting::NewString(text); }
        StringRef Text(const std::string& text) { return Scripting::NewString(text); }

        // Gives the exact runtime class of the object. The callers in this code rule out null
        // before they ask.
        ScriptingClassPtr ClassOfObject(const Ref<System::Object>& object)
        {
            return GetScriptingObjectClass(object.Get());
        }

        // Copies the raw bytes out of the box without any conversion or check. The caller must
        // already have compared the exact class, or the bytes are read as the wrong type.
        template <class T>
        T Unboxed(const Ref<System::Object>& value)
        {
            T result;
            std::memcpy(&result, UnboxScriptingObject(value.Get()), sizeof(T));
            return result;
        }

        // The runtime hands out an allocated name, so it is copied into the string before it is
        // freed. A null name gives an empty text.
        std::string ClassName(ScriptingClassPtr klass)
        {
            char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
            std::string text = name != nullptr ? name : "";
            ScriptingFree(name);
            return text;
        }

        // The element class is set only for arrays, which makes it the test for one.
        bool IsArrayClass(ScriptingClassPtr klass) { return klass->m_ElementClass != nullptr; }

        // A class signature from a Java class name with dots.
        StringRef ObjectSignatureOf(const StringRef& javaName)
        {
            std::string name = Scripting::ToUTF8(javaName);
            for (char& c : name)
                if (c == '.')
                    c = '/';
            // For example, java.lang.Runnable becomes Ljava/lang/Runnable; here.
            return Text("L" + name + ";");
        }

        // Raises a plain System.Exception. The message goes in as an argument of "%s", so a
        // percent sign inside a class name is not taken as a format.
        [[noreturn]] void RaiseException(const std::string& message)
        {
            RaiseManagedException("System", "Exception", "%s", message.c_str());
        }
    }

    namespace AndroidBridgeDetail
    {
        // A way in for code outside this source file, since RaiseException and ClassName are local
        // to it. The class name is placed between the two texts.
        void RaiseUnsupportedType(const char* before, ScriptingClassPtr klass, const char* after)
        {
            RaiseException(before + ClassName(klass) + after);
        }
        void ReleaseValues(ScriptArguments args, JValues values) { _AndroidJNIHelper::ReleaseArgumentValues(args, values); }
    }

    // ---- AndroidJNI

    JavaPtr AndroidJNI::FindClass(StringRef name)
    {
        // The INTERNAL_CALL_ natives return a Java reference through a trailing pointer instead of
        // a return value. The slot starts at zero. This layer does not look for Java exceptions,
        // so its callers have to.
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_FindClass").Call<void>(name.Get(), &slot);
        return slot;
    }
    JavaPtr AndroidJNI::FromReflectedMethod(JavaPtr reflectedMethod)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_FromReflectedMethod").Call<void>(reflectedMethod, &slot);
        return slot;
    }
    JavaPtr AndroidJNI::ExceptionOccurred()
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_ExceptionOccurred").Call<void>(&slot);
        return slot;
    }
    // Must run before other JNI work once an exception is pending, because JNI permits only a few
    // calls in that state.
    void AndroidJNI::ExceptionClear() { JNI_ICALL("ExceptionClear").Call<void>(); }
    JavaPtr AndroidJNI::NewGlobalRef(JavaPtr object)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_NewGlobalRef").Call<void>(object, &slot);
        return slot;
    }
    void AndroidJNI::DeleteGlobalRef(JavaPtr object) { JNI_ICALL("DeleteGlobalRef").Call<void>(object); }
    void AndroidJNI::DeleteLocalRef(JavaPtr object) { JNI_ICALL("DeleteLocalRef").Call<void>(object); }
    // Returns a new local reference that the caller has to delete; AndroidJavaHandle::Construct
    // does so after taking a global one.
    JavaPtr AndroidJNI::GetObjectClass(JavaPtr object)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_GetObjectClass").Call<void>(object, &slot);
        return slot;
    }
    // A method ID is not a reference and is never deleted, but it holds only while its class stays
    // loaded.
    JavaPtr AndroidJNI::GetMethodID(JavaPtr javaClass, StringRef name, StringRef signature)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_GetMethodID").Call<void>(javaClass, name.Get(), signature.Get(), &slot);
        return slot;
    }
    JavaPtr AndroidJNI::GetStaticMethodID(JavaPtr javaClass, StringRef name, StringRef signature)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_GetStaticMethodID").Call<void>(javaClass, name.Get(), signature.Get(), &slot);
        return slot;
    }
    JavaPtr AndroidJNI::NewStringUTF(StringRef text)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_NewStringUTF").Call<void>(text.Get(), &slot);
        return slot;
    }
    // Unlike the JNI function of the same name, this gives back a managed string, so the caller
    // has no character buffer to release.
    StringRef AndroidJNI::GetStringUTFChars(JavaPtr text)
    {
        return StringRef(JNI_ICALL("GetStringUTFChars").Call<ScriptingStringPtr>(text));
    }

// Generates one typed call per Java return type. The method name itself becomes the internal call
// name, so renaming a method here also changes which native it binds to. Native is the type that
// crosses the boundary and Result the type handed to the caller; they differ only for strings,
// where the raw pointer is wrapped in a reference.
#define BRIDGE_CALL(Name, Result, Native)                                                            \
    Result AndroidJNI::Name(JavaPtr target, JavaPtr method, JValues args)                            \
    {                                                                                                \
        return Result(JNI_ICALL(#Name).Call<Native>(target, method, static_cast<ScriptingArrayPtr>(args.Get()))); \
    }
    BRIDGE_CALL(CallStringMethod, StringRef, ScriptingStringPtr)
    BRIDGE_CALL(CallByteMethod, std::uint8_t, std::uint8_t)
    BRIDGE_CALL(CallCharMethod, char16_t, char16_t)
    BRIDGE_CALL(CallShortMethod, std::int16_t, std::int16_t)
    BRIDGE_CALL(CallIntMethod, std::int32_t, std::int32_t)
    BRIDGE_CALL(CallLongMethod, std::int64_t, std::int64_t)
    BRIDGE_CALL(CallFloatMethod, float, float)
    BRIDGE_CALL(CallDoubleMethod, double, double)
    BRIDGE_CALL(CallStaticStringMethod, StringRef, ScriptingStringPtr)
    BRIDGE_CALL(CallStaticByteMethod, std::uint8_t, std::uint8_t)
    BRIDGE_CALL(CallStaticCharMethod, char16_t, char16_t)
    BRIDGE_CALL(CallStaticShortMethod, std::int16_t, std::int16_t)
    BRIDGE_CALL(CallStaticIntMethod, std::int32_t, std::int32_t)
    BRIDGE_CALL(CallStaticLongMethod, std::int64_t, std::int64_t)
    BRIDGE_CALL(CallStaticFloatMethod, float, float)
    BRIDGE_CALL(CallStaticDoubleMethod, double, double)
#undef BRIDGE_CALL

    // Native booleans cross as 32-bit words.
    bool AndroidJNI::CallBooleanMethod(JavaPtr object, JavaPtr method, JValues args)
    {
        // Reading the full word and comparing with zero avoids relying on the width or the exact
        // true value of the native boolean.
        return JNI_ICALL("CallBooleanMethod").Call<std::int32_t>(object, method, static_cast<ScriptingArrayPtr>(args.Get())) != 0;
    }
    bool AndroidJNI::CallStaticBooleanMethod(JavaPtr javaClass, JavaPtr method, JValues args)
    {
        return JNI_ICALL("CallStaticBooleanMethod")
                   .Call<std::int32_t>(javaClass, method, static_cast<ScriptingArrayPtr>(args.Get())) != 0;
    }
    void AndroidJNI::CallVoidMethod(JavaPtr object, JavaPtr method, JValues args)
    {
        JNI_ICALL("CallVoidMethod").Call<void>(object, method, static_cast<ScriptingArrayPtr>(args.Get()));
    }
    // Object results come through the slot like the other references; a Java null arrives as 0.
    JavaPtr AndroidJNI::CallObjectMethod(JavaPtr object, JavaPtr method, JValues args)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_CallObjectMethod").Call<void>(object, method, static_cast<ScriptingArrayPtr>(args.Get()), &slot);
        return slot;
    }
    JavaPtr AndroidJNI::CallStaticObjectMethod(JavaPtr javaClass, JavaPtr method, JValues args)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_CallStaticObjectMethod")
            .Call<void>(javaClass, method, static_cast<ScriptingArrayPtr>(args.Get()), &slot);
        return slot;
    }

// Generates the conversions from a managed array to a new Java array. They use the INTERNAL_CALL_
// prefix because the result is a Java reference, while the conversions back to managed arrays
// further down return the array directly.
#define BRIDGE_TO_ARRAY(Name, Element)                                                  \
    JavaPtr AndroidJNI::Name(ArrayRef<Element> array)                                   \
    {                                                                                   \
        JavaPtr slot = 0;                                                               \
        JNI_ICALL("INTERNAL_CALL_" #Name).Call<void>(static_cast<ScriptingArrayPtr>(array.Get()), &slot); \
        return slot;                                                                    \
    }
    BRIDGE_TO_ARRAY(ToBooleanArray, Scripting::Bool)
    BRIDGE_TO_ARRAY(ToByteArray, std::uint8_t)
    BRIDGE_TO_ARRAY(ToCharArray, char16_t)
    BRIDGE_TO_ARRAY(ToShortArray, std::int16_t)
    BRIDGE_TO_ARRAY(ToIntArray, std::int32_t)
    BRIDGE_TO_ARRAY(ToLongArray, std::int64_t)
    BRIDGE_TO_ARRAY(ToFloatArray, float)
    BRIDGE_TO_ARRAY(ToDoubleArray, double)
    BRIDGE_TO_ARRAY(ToObjectArray, Scripting::NativeInt)
#undef BRIDGE_TO_ARRAY

    JavaPtr AndroidJNI::ToObjectArray(ArrayRef<Scripting::NativeInt> array, JavaPtr arrayClass)
    {
        // With no element class given, the native conversion takes over and the class is not
        // chosen here.
        if (arrayClass == 0)
            return ToObjectArray(array);
        // A null managed array becomes an empty Java array, not a Java null.
        const std::int32_t length = array.IsNull() ? 0 : array.Length();
        // The array starts out filled with null and each slot is then set in order, so a zero
        // element simply stays null in Java.
        const JavaPtr made = NewObjectArray(length, arrayClass, 0);
        for (std::int32_t i = 0; i < length; ++i)
            SetObjectArrayElement(made, i, array[i].m_Value);
        return made;
    }

// Generates the conversions from a Java array to a managed one. The internal call carries the
// plain method name, and the raw array pointer is wrapped without a check of its element type, so
// the template argument has to match the native result.
#define BRIDGE_FROM_ARRAY(Name, Element)                                                   \
    ArrayRef<Element> AndroidJNI::Name(JavaPtr array)                                      \
    {                                                                                      \
        return ArrayRef<Element>(JNI_ICALL(#Name).Call<ScriptingArrayPtr>(array));         \
    }
    BRIDGE_FROM_ARRAY(FromBooleanArray, Scripting::Bool)
    BRIDGE_FROM_ARRAY(FromByteArray, std::uint8_t)
    BRIDGE_FROM_ARRAY(FromCharArray, char16_t)
    BRIDGE_FROM_ARRAY(FromShortArray, std::int16_t)
    BRIDGE_FROM_ARRAY(FromIntArray, std::int32_t)
    BRIDGE_FROM_ARRAY(FromLongArray, std::int64_t)
    BRIDGE_FROM_ARRAY(FromFloatArray, float)
    BRIDGE_FROM_ARRAY(FromDoubleArray, double)
#undef BRIDGE_FROM_ARRAY

    std::int32_t AndroidJNI::GetArrayLength(JavaPtr array) { return JNI_ICALL("GetArrayLength").Call<std::int32_t>(array); }
    JavaPtr AndroidJNI::NewObjectArray(std::int32_t length, JavaPtr elementClass, JavaPtr initialElement)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_NewObjectArray").Call<void>(length, elementClass, initialElement, &slot);
        return slot;
    }
    JavaPtr AndroidJNI::GetObjectArrayElement(JavaPtr array, std::int32_t index)
    {
        JavaPtr slot = 0;
        JNI_ICALL("INTERNAL_CALL_GetObjectArrayElement").Call<void>(array, index, &slot);
        return slot;
    }
    void AndroidJNI::SetObjectArrayElement(JavaPtr array, std::int32_t index, JavaPtr element)
    {
        JNI_ICALL("SetObjectArrayElement").Call<void>(array, index, element);
    }

    // ---- AndroidJNIChecked

    JavaPtr AndroidJNIChecked::FindClass(StringRef name) { return Checked([&] { return AndroidJNI::FindClass(name); }); }
    JavaPtr AndroidJNIChecked::GetObjectClass(JavaPtr object)
    {
        return Checked([&] { return AndroidJNI::GetObjectClass(object); });
    }
    JavaPtr AndroidJNIChecked::GetMethodID(JavaPtr javaClass, StringRef name, StringRef signature)
    {
        return Checked([&] { return AndroidJNI::GetMethodID(javaClass, name, signature); });
    }
    // A method that does not exist makes JNI throw, so callers see a managed exception here;
    // FindMethodIdDirect relies on this and turns it back into 0.
    JavaPtr AndroidJNIChecked::GetStaticMethodID(JavaPtr javaClass, StringRef name, StringRef signature)
    {
        return Checked([&] { return AndroidJNI::GetStaticMethodID(javaClass, name, signature); });
    }
    JavaPtr AndroidJNIChecked::FromReflectedMethod(JavaPtr reflectedMethod)
    {
        return Checked([&] { return AndroidJNI::FromReflectedMethod(reflectedMethod); });
    }
    JavaPtr AndroidJNIChecked::NewStringUTF(StringRef text) { return Checked([&] { return AndroidJNI::NewStringUTF(text); }); }
    StringRef AndroidJNIChecked::GetStringUTFChars(JavaPtr text)
    {
        return Checked([&] { return AndroidJNI::GetStringUTFChars(text); });
    }
    JavaPtr AndroidJNIChecked::NewGlobalRef(JavaPtr object) { return Checked([&] { return AndroidJNI::NewGlobalRef(object); }); }
    // Zero is skipped, which lets cleanup code pass references it may not have obtained yet. The
    // deletion needs no exception check, as JNI allows it even while an exception is pending.
    void AndroidJNIChecked::DeleteLocalRef(JavaPtr object)
    {
        if (object != 0)
            AndroidJNI::DeleteLocalRef(object);
    }
    void AndroidJNIChecked::DeleteGlobalRef(JavaPtr object)
    {
        if (object != 0)
            AndroidJNI::DeleteGlobalRef(object);
    }
    void AndroidJNIChecked::CallVoidMethod(JavaPtr object, JavaPtr method, JValues args)
    {
        Checked([&] { AndroidJNI::CallVoidMethod(object, method, args); });
    }
    JavaPtr AndroidJNIChecked::CallObjectMethod(JavaPtr object, JavaPtr method, JValues args)
    {
        return Checked([&] { return AndroidJNI::CallObjectMethod(object, method, args); });
    }
    JavaPtr AndroidJNIChecked::CallStaticObjectMethod(JavaPtr javaClass, JavaPtr method, JValues args)
    {
        return Checked([&] { return AndroidJNI::CallStaticObjectMethod(javaClass, method, args); });
    }
    std::int32_t AndroidJNIChecked::GetArrayLength(JavaPtr array)
    {
        return Checked([&] { return AndroidJNI::GetArrayLength(array); });
    }
    JavaPtr AndroidJNIChecked::ToObjectArray(ArrayRef<Scripting::NativeInt> array, JavaPtr arrayClass)
    {
        return Checked([&] { return AndroidJNI::ToObjectArray(array, arrayClass); });
    }

    // Turns a pending Java exception into a managed one and returns quietly when there is none.
    // The managed exception carries the Java toString text as its message and the text from
    // android.util.Log as its Java stack trace.
    void AndroidJNIChecked::RaisePendingJavaException()
    {
        const JavaPtr exception = AndroidJNI::ExceptionOccurred();
        if (exception == 0)
            return;
        // The exception is cleared before the lookups below, since JNI forbids most calls while
        // one is pending. The local reference taken above keeps the Java object usable afterwards.
        AndroidJNI::ExceptionClear();
        JavaPtr throwableClass = 0;
        JavaPtr logClass = 0;
        // Runs on both the success and the failure path. The two classes start at zero, so a
        // failure before they are found deletes only the exception reference.
        auto release = [&] {
            DeleteLocalRef(exception);
            DeleteLocalRef(throwableClass);
            DeleteLocalRef(logClass);
        };
        Ref<AndroidJavaThrowable> thrown;
        try
        {
            // From here on the raw layer is used and not the checked wrappers, so collecting the
            // details of one exception does not start the same handling again.
            throwableClass = AndroidJNI::FindClass(Text(kThrowableClass));
            logClass = AndroidJNI::FindClass(Text(kLogClass));
            const JavaPtr toString = AndroidJNI::GetMethodID(throwableClass, Text("toString"), Text("()Ljava/lang/String;"));
            const JavaPtr stackTrace = AndroidJNI::GetStaticMethodID(logClass, Text("getStackTraceString"),
                                                                     Text("(Ljava/lang/Throwable;)Ljava/lang/String;"));
            // Calls toString on the throwable itself, with an empty argument array because the
            // method takes none.
            const StringRef message = AndroidJNI::CallStringMethod(exception, toString, JValues::New(0));
            JValues args = JValues::New(1);
            args[0].l = exception;
            const StringRef javaStackTrace = AndroidJNI::CallStaticStringMethod(logClass, stackTrace, args);
            thrown = AndroidJavaThrowable::New(message, javaStackTrace);
        }
        catch (...)
        {
            release();
            throw;
        }
        // The Java references go first, because the throw below leaves the function. By now the
        // exception object holds managed strings only and needs nothing from Java.
        release();
        ThrowScriptingException(thrown.Get());
    }

    // ---- AndroidJavaThrowable

    Ref<AndroidJavaThrowable> AndroidJavaThrowable::New(StringRef message, StringRef javaStackTrace)
    {
        Ref<AndroidJavaThrowable> made(static_cast<AndroidJavaThrowable*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(message, javaStackTrace);
        return made;
    }
    // Fills the inherited message directly and keeps the Java trace in a field of its own, so that
    // the managed trace can still be added when it is asked for.
    void AndroidJavaThrowable::Construct(StringRef message, StringRef javaStackTrace)
    {
        m_Message = message;
        mJavaStackTrace = javaStackTrace;
    }
    // Puts the Java trace in front of the managed one, so a log shows where Java failed and then
    // which script code called it.
    StringRef AndroidJavaThrowable::get_StackTrace()
    {
        return Text(Scripting::ToUTF8(mJavaStackTrace) + Scripting::ToUTF8(GetStackTrace()));
    }

    // ---- AndroidJavaHandle

    Ref<AndroidJavaHandle> AndroidJavaHandle::New(JavaPtr jobject)
    {
        Ref<AndroidJavaHandle> made(static_cast<AndroidJavaHandle*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(jobject);
        return made;
    }
    // Takes global references of its own to the object and its class, as local ones end with the
    // native frame and belong to one thread. The caller still owns the reference passed in and has
    // to delete it if it is local.
    void AndroidJavaHandle::Construct(JavaPtr jobject)
    {
        // Zero is refused up front, before any JNI call is made with it.
        if (jobject == 0)
            RaiseException("JNI: Init'd AndroidJavaObject with null ptr!");
        const JavaPtr jclass = AndroidJNIChecked::GetObjectClass(jobject);
        m_jobject.m_Value = AndroidJNI::NewGlobalRef(jobject);
        m_jclass.m_Value = AndroidJNI::NewGlobalRef(jclass);
        // Only the local class reference made in this method is deleted; the global copy keeps the
        // class alive.
        AndroidJNIChecked::DeleteLocalRef(jclass);
    }

    // Calls a Java method that returns void. The method is found from the classes of the
    // arguments, so they must match the declared Java parameters closely enough for the lookup to
    // succeed.
    void AndroidJavaHandle::CallVoid(StringRef methodName, ScriptArguments args)
    {
        // A null array stands for one null argument, which gives the signature
        // (Ljava/lang/Object;)V. To call a method without parameters, pass an empty array.
        if (args.IsNull())
            args = ScriptArguments::New(1);
        // The lookup comes before the argument conversion, so a method that is not found leaves no
        // argument references to free.
        const JavaPtr method = AndroidJNIHelper::FindMethodId(m_jclass.m_Value, methodName, args, false);
        const JValues values = AndroidJNIHelper::BuildArgumentValues(args);
        try
        {
            AndroidJNIChecked::CallVoidMethod(m_jobject.m_Value, method, values);
        }
        catch (...)
        {
            // The same argument array is passed back because the classes of its elements decide
            // which values are references that need deleting.
            AndroidJNIHelper::ReleaseArgumentValues(args, values);
            throw;
        }
        AndroidJNIHelper::ReleaseArgumentValues(args, values);
    }

    // Shared by Dispose and the finaliser. The first call sets the flag and deletes both global
    // references; later calls do nothing, so disposing twice is harmless. A class handle has a
    // zero object reference, which the checked delete skips.
    void AndroidJavaHandle::ReleaseHandles()
    {
        if (m_disposed)
            return;
        m_disposed = true;
        AndroidJNIChecked::DeleteGlobalRef(m_jobject.m_Value);
        AndroidJNIChecked::DeleteGlobalRef(m_jclass.m_Value);
    }
    // The disposed flag is what keeps the finaliser from releasing again.
    void AndroidJavaHandle::Dispose() { ReleaseHandles(); }
    void AndroidJavaHandle::Finalize() { ReleaseHandles(); }

    void AndroidJavaHandle::DebugLog(StringRef text)
    {
        if (s_Debug)
            Debug::Log(Scripting::ToUTF8(text).c_str());
    }

    // Looks a class up through Java's own Class.forName instead of JNI's FindClass. The result is
    // a handle whose object is the java.lang.Class instance. Slashes are turned into dots first,
    // so android/util/Log and android.util.Log both work.
    Ref<AndroidJavaHandle> AndroidJavaHandle::FindJavaClass(StringRef className)
    {
        std::string name = Scripting::ToUTF8(className);
        for (char& c : name)
            if (c == '/')
                c = '.';
        ScriptArguments args = ScriptArguments::New(1);
        args[0] = Ref<System::Object>(Text(name).Get());
        return JavaClassType()->CallStaticTyped<Ref<AndroidJavaHandle>>(Text("forName"), args);
    }

    // Wraps java.lang.Class on first use and keeps it in a static field. It uses FindClass and not
    // FindJavaClass, because FindJavaClass itself needs this handle and the two would call each
    // other without end.
    Ref<AndroidJavaClassHandle> AndroidJavaHandle::JavaClassType()
    {
        if (s_JavaClassType == nullptr)
            s_JavaClassType = WrapLocalClass(AndroidJNIChecked::FindClass(Text(kClassClass)));
        return s_JavaClassType;
    }

    // Takes over a local reference: the new handle holds global ones, and the local is deleted
    // whether or not the construction succeeds. The caller must not use or delete it afterwards. A
    // zero raises from the constructor.
    Ref<AndroidJavaHandle> AndroidJavaHandle::WrapLocal(JavaPtr local)
    {
        try
        {
            Ref<AndroidJavaHandle> made = New(local);
            AndroidJNIChecked::DeleteLocalRef(local);
            return made;
        }
        catch (...)
        {
            AndroidJNIChecked::DeleteLocalRef(local);
            throw;
        }
    }
    // The same transfer of ownership for a reference that is itself a class, which becomes a class
    // handle and not an object handle.
    Ref<AndroidJavaClassHandle> AndroidJavaHandle::WrapLocalClass(JavaPtr local)
    {
        try
        {
            Ref<AndroidJavaClassHandle> made = AndroidJavaClassHandle::New(local);
            AndroidJNIChecked::DeleteLocalRef(local);
            return made;
        }
        catch (...)
        {
            AndroidJNIChecked::DeleteLocalRef(local);
            throw;
        }
    }

    // ---- AndroidJavaClassHandle

    Ref<AndroidJavaClassHandle> AndroidJavaClassHandle::New(JavaPtr jclass)
    {
        Ref<AndroidJavaClassHandle> made(static_cast<AndroidJavaClassHandle*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(jclass);
        return made;
    }
    Ref<AndroidJavaClassHandle> AndroidJavaClassHandle::New(StringRef className)
    {
        Ref<AndroidJavaClassHandle> made(static_cast<AndroidJavaClassHandle*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(className);
        return made;
    }
    // Holds a global reference to the class and leaves the object at zero, since a class handle
    // has no instance. The caller keeps ownership of the reference passed in.
    void AndroidJavaClassHandle::Construct(JavaPtr jclass)
    {
        if (jclass == 0)
            RaiseException("JNI: Init'd AndroidJavaClass with null ptr!");
        m_jclass.m_Value = AndroidJNI::NewGlobalRef(jclass);
        m_jobject.m_Value = 0;
    }
    void AndroidJavaClassHandle::Construct(StringRef className)
    {
        DebugLog(Text("Creating AndroidJavaClass from " + Scripting::ToUTF8(className)));
        // The lookup returns a temporary handle around the Class instance.
        const Ref<AndroidJavaHandle> found = FindJavaClass(className);
        try
        {
            // The raw object is taken here, not the raw class: the object is the class that was
            // asked for, while the raw class would be java.lang.Class itself.
            m_jclass.m_Value = AndroidJNI::NewGlobalRef(found->GetRawObject());
            m_jobject.m_Value = 0;
        }
        catch (...)
        {
            found->Dispose();
            throw;
        }
        // Disposed at once on both paths so that its global references do not wait for the
        // finaliser; this handle now has its own.
        found->Dispose();
    }

    // ---- Proxies

    Ref<AndroidJavaProxy> AndroidJavaProxy::New(StringRef interfaceName)
    {
        Ref<AndroidJavaProxy> made(static_cast<AndroidJavaProxy*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(interfaceName);
        return made;
    }
    // Resolves the interface by name right away, so an unknown interface raises here and not when
    // the proxy is first passed to Java.
    void AndroidJavaProxy::Construct(StringRef interfaceName) { javaInterface = AndroidJavaClassHandle::New(interfaceName); }
    void AndroidJavaProxy::Construct(Ref<AndroidJavaClassHandle> javaInterfaceHandle) { javaInterface = javaInterfaceHandle; }

    Ref<AndroidRunnableProxy> AndroidRunnableProxy::New(Ref<AndroidRunnableCallback> callback)
    {
        Ref<AndroidRunnableProxy> made(static_cast<AndroidRunnableProxy*>(NewScriptingObject(s_ScriptingClass)));
        made->Construct(callback);
        return made;
    }
    // Sets up the Runnable interface in the base class before storing the callback.
    void AndroidRunnableProxy::Construct(Ref<AndroidRunnableCallback> callback)
    {
        AndroidJavaProxy::Construct(Text(kRunnableInterface));
        mRunnable = callback;
    }
    // The lower-case name matches Java's Runnable.run. A proxy without a callback does nothing
    // when it is run.
    void AndroidRunnableProxy::run()
    {
        if (mRunnable != nullptr)
            mRunnable->Invoke();
    }

    // ---- AndroidReflectionHelper

    bool AndroidReflectionHelper::IsPrimitive(ScriptingClassPtr klass)
    {
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        for (ScriptingClassPtr primitive :
             {corlib.m_Boolean, corlib.m_Char, corlib.m_SByte, corlib.m_Byte, corlib.m_Int16, corlib.m_UInt16, corlib.m_Int32,
              corlib.m_UInt32, corlib.m_Int64, corlib.m_UInt64, corlib.m_IntPtr, corlib.m_UIntPtr, corlib.m_Single,
              corlib.m_Double})
            if (klass == primitive)
                return true;
        return false;
    }
    // The target comes first. The class itself counts as well as its subclasses, and a null class
    // gives false.
    bool AndroidReflectionHelper::IsAssignableFrom(ScriptingClassPtr target, ScriptingClassPtr klass)
    {
        return klass != nullptr && (klass == target || ScriptingClassIsSubclassOf(klass, target));
    }
    // Finds the class only for the duration of the lookup and deletes the local reference on both
    // paths. The returned ID stays usable as long as the class is loaded.
    JavaPtr AndroidReflectionHelper::GetStaticMethodID(const char* className, const char* methodName, const char* signature)
    {
        const JavaPtr javaClass = AndroidJNIChecked::FindClass(Text(className));
        try
        {
            const JavaPtr method = AndroidJNIChecked::GetStaticMethodID(javaClass, Text(methodName), Text(signature));
            AndroidJNIChecked::DeleteLocalRef(javaClass);
            return method;
        }
        catch (...)
        {
            AndroidJNIChecked::DeleteLocalRef(javaClass);
            throw;
        }
    }
    // Looks up the Java reflection helper and its method IDs on first use; later calls return at
    // once. FindReflectedMethod calls this before it reads the static fields.
    void AndroidReflectionHelper::EnsureLoaded()
    {
        if (s_Loaded)
            return;
        s_Loaded = true;
        // The global reference makes the class usable from later calls and keeps it from being
        // unloaded, which would end the validity of the IDs below.
        s_ReflectionHelperClass = AndroidJNI::NewGlobalRef(AndroidJNIChecked::FindClass(Text(kReflectionHelperClass)));
        s_GetConstructorID = GetStaticMethodID(kReflectionHelperClass, "getConstructorID",
                                               "(Ljava/lang/Class;Ljava/lang/String;)Ljava/lang/reflect/Constructor;");
        // The parameters are the class, the method name, the signature and a boolean for static;
        // FindReflectedMethod fills its four arguments in this order.
        s_GetMethodID = GetStaticMethodID(kReflectionHelperClass, "getMethodID",
                                          "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Method;");
        s_GetFieldID = GetStaticMethodID(kReflectionHelperClass, "getFieldID",
                                         "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Field;");
        s_NewProxyInstance = GetStaticMethodID(kReflectionHelperClass, "newProxyInstance",
                                               "(ILjava/lang/Class;)Ljava/lang/Object;");
    }

    // ---- _AndroidJNIHelper

    JavaPtr _AndroidJNIHelper::CreateRunnableProxyHandle(Ref<AndroidRunnableCallback> callback)
    {
        const Ref<AndroidRunnableProxy> proxy = AndroidRunnableProxy::New(callback);
        return AndroidJNIHelper::CreateJavaProxy(Ref<AndroidJavaProxy>(proxy.Get()));
    }

    // Converts script arguments to JNI values, one slot per argument in the same order; a null
    // array gives an empty result. Strings, arrays, proxies and callbacks create new local
    // references, while handles lend the ones they own. ReleaseArgumentValues follows the same
    // division, so a new argument kind has to be considered in both.
    JValues _AndroidJNIHelper::BuildArgumentValues(ScriptArguments args)
    {
        const std::int32_t count = args.IsNull() ? 0 : args.Length();
        JValues values = JValues::New(count);
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Ref<System::Object> argument = args[i];
            jvalue& value = values[i];
            // The slot is cleared first, so a null argument is left at zero and reaches Java as
            // null.
            value.j = 0;
            if (argument == nullptr)
                continue;
            const ScriptingClassPtr klass = ClassOfObject(argument);
            if (AndroidReflectionHelper::IsPrimitive(klass))
            {
                if (klass == corlib.m_Int32)
                    value.i = Unboxed<std::int32_t>(argument);
                else if (klass == corlib.m_Boolean)
                    value.z = Unboxed<std::uint8_t>(argument) != 0;
                else if (klass == corlib.m_Byte)
                    value.b = Unboxed<std::int8_t>(argument);
                else if (klass == corlib.m_Int16)
                    value.s = Unboxed<std::int16_t>(argument);
                else if (klass == corlib.m_Int64)
                    value.j = Unboxed<std::int64_t>(argument);
                else if (klass == corlib.m_Single)
                    value.f = Unboxed<float>(argument);
                else if (klass == corlib.m_Double)
                    value.d = Unboxed<double>(argument);
                else if (klass == corlib.m_Char)
                    value.c = Unboxed<char16_t>(argument);
            }
            else if (klass == corlib.m_String)
                value.l = AndroidJNIChecked::NewStringUTF(StringRef(static_cast<System::String*>(argument.Get())));
            else if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaClassHandle::s_ScriptingClass, klass))
                value.l = static_cast<AndroidJavaHandle*>(argument.Get())->GetRawClass();
            else if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaHandle::s_ScriptingClass, klass))
                value.l = static_cast<AndroidJavaHandle*>(argument.Get())->GetRawObject();
            else if (IsArrayClass(klass))
                value.l = ConvertArrayToJava(argument);
            else if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaProxy::s_ScriptingClass, klass))
                value.l = AndroidJNIHelper::CreateJavaProxy(Ref<AndroidJavaProxy>(static_cast<AndroidJavaProxy*>(argument.Get())));
            else if (AndroidReflectionHelper::IsAssignableFrom(AndroidRunnableCallback::s_ScriptingClass, klass))
                value.l = CreateRunnableProxyHandle(
                    Ref<AndroidRunnableCallback>(static_cast<AndroidRunnableCallback*>(argument.Get())));
            else
                RaiseException("JNI; Unknown argument type '" + ClassName(klass) + "'");
        }
        return values;
    }

    // Deletes the local references made by BuildArgumentValues. The references of object and class
    // handles are left alone, because the handles still own them, and the slots of numbers hold no
    // reference at all. Both arrays must be the pair used for the build, with their elements
    // unchanged.
    void _AndroidJNIHelper::ReleaseArgumentValues(ScriptArguments args, JValues values)
    {
        if (args.IsNull() || values.IsNull())
            return;
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        // Stops at the shorter of the two arrays, so a mismatch in length cannot read past either
        // one.
        for (std::int32_t i = 0; i < args.Length() && i < values.Length(); ++i)
        {
            if (args[i] == nullptr)
                continue;
            const ScriptingClassPtr klass = ClassOfObject(args[i]);
            if (klass == corlib.m_String || IsArrayClass(klass) ||
                AndroidReflectionHelper::IsAssignableFrom(AndroidRunnableCallback::s_ScriptingClass, klass) ||
                AndroidReflectionHelper::IsAssignableFrom(AndroidJavaProxy::s_ScriptingClass, klass))
                AndroidJNIChecked::DeleteLocalRef(values[i].l);
        }
    }

    // Creates a Java array from a managed one and returns a reference that the caller has to
    // delete. The element class of the array decides the route: primitives convert in one call,
    // strings one by one, and handles through an array of raw references. Another element class
    // raises an exception.
    JavaPtr _AndroidJNIHelper::ConvertArrayToJava(Ref<System::Object> array)
    {
        const ScriptingClassPtr element = ClassOfObject(array)->m_ElementClass;
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        System::Array* raw = static_cast<System::Array*>(static_cast<System::Object*>(array.Get()));
        // Runs the chosen conversion under the exception check, so that each branch below only
        // names its function and its typed view of the array.
        auto checked = [](auto convert, auto typed) { return AndroidJNIChecked::Checked([&] { return convert(typed); }); };
        if (AndroidReflectionHelper::IsPrimitive(element))
        {
            if (element == corlib.m_Int32)
                return checked(&AndroidJNI::ToIntArray, ArrayRef<std::int32_t>(raw));
            if (element == corlib.m_Boolean)
                return checked(&AndroidJNI::ToBooleanArray, ArrayRef<Scripting::Bool>(raw));
            if (element == corlib.m_Byte)
                return checked(&AndroidJNI::ToByteArray, ArrayRef<std::uint8_t>(raw));
            if (element == corlib.m_Int16)
                return checked(&AndroidJNI::ToShortArray, ArrayRef<std::int16_t>(raw));
            if (element == corlib.m_Int64)
                return checked(&AndroidJNI::ToLongArray, ArrayRef<std::int64_t>(raw));
            if (element == corlib.m_Single)
                return checked(&AndroidJNI::ToFloatArray, ArrayRef<float>(raw));
            if (element == corlib.m_Double)
                return checked(&AndroidJNI::ToDoubleArray, ArrayRef<double>(raw));
            if (element == corlib.m_Char)
                return checked(&AndroidJNI::ToCharArray, ArrayRef<char16_t>(raw));
            return 0;
        }
        if (element == corlib.m_String)
        {
            const ArrayRef<StringRef> strings(raw);
            const JavaPtr stringClass = AndroidJNIChecked::FindClass(Text(kStringClass));
            // All slots start as null and are filled in the loop.
            const JavaPtr made = AndroidJNI::NewObjectArray(strings.Length(), stringClass, 0);
            for (std::int32_t i = 0; i < strings.Length(); ++i)
            {
                const JavaPtr text = AndroidJNIChecked::NewStringUTF(strings[i]);
                AndroidJNI::SetObjectArrayElement(made, i, text);
                // The Java array now holds the string, so the local reference can go. Deleting it
                // in the loop keeps a long array from filling the limited table of local
                // references.
                AndroidJNIChecked::DeleteLocalRef(text);
            }
            AndroidJNIChecked::DeleteLocalRef(stringClass);
            return made;
        }
        if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaHandle::s_ScriptingClass, element))
        {
            const ArrayRef<Ref<AndroidJavaHandle>> handles(raw);
            // java.lang.Object accepts elements of any class, so it serves as the element type
            // when the handles do not agree on one.
            const JavaPtr fallbackClass = AndroidJNIChecked::FindClass(Text(kObjectClass));
            ArrayRef<Scripting::NativeInt> objects = ArrayRef<Scripting::NativeInt>::New(handles.Length());
            JavaPtr arrayClass = 0;
            for (std::int32_t i = 0; i < handles.Length(); ++i)
            {
                const Ref<AndroidJavaHandle> handle = handles[i];
                if (handle == nullptr)
                {
                    objects[i].m_Value = 0;
                    continue;
                }
                objects[i].m_Value = handle->GetRawObject();
                const JavaPtr elementClass = handle->GetRawClass();
                // The first non-null handle sets the element class, and a different class
                // reference later switches to the fallback. With class references A, A, B the
                // value goes A, A, Object, and it stays Object from then on. If all handles are
                // null it remains zero, and the conversion that needs no class is used.
                if (elementClass != arrayClass)
                    arrayClass = arrayClass == 0 ? elementClass : fallbackClass;
            }
            const JavaPtr made = AndroidJNIChecked::ToObjectArray(objects, arrayClass);
            // Deleted only after the array is made, since the fallback may be its element class.
            AndroidJNIChecked::DeleteLocalRef(fallbackClass);
            return made;
        }
        RaiseException("JNI; Unknown array type '" + ClassName(element) + "'");
    }

    // Void is handled here because it has no argument form. Other classes go on as their
    // System.Type object, which GetTypeSignature treats as a type and not as a value.
    StringRef _AndroidJNIHelper::GetClassSignature(ScriptingClassPtr klass)
    {
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        if (klass == corlib.m_Void)
            return Text("V");
        return GetTypeSignature(Ref<System::Object>(static_cast<System::Object*>(ScriptingClassGetSystemType(klass))));
    }

    // Gives the JNI signature for one argument, which is either a value or a System.Type standing
    // for its class. A null gives java.lang.Object, as there is no class to read. The order of the
    // tests matters, since class handles are also handles.
    StringRef _AndroidJNIHelper::GetTypeSignature(Ref<System::Object> argument)
    {
        if (argument == nullptr)
            return Text(kObjectSignature);
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        const ScriptingClassPtr systemType = System::Type::s_ScriptingClass;
        // Decides how the argument is read: a type supplies the class it describes, a value
        // supplies its own. Branches that need an actual instance test this flag.
        const bool isType = ClassOfObject(argument) == systemType;
        const ScriptingClassPtr klass =
            isType ? reinterpret_cast<ScriptingClassPtr>(static_cast<System::Type*>(argument.Get())->m_Class.m_Value)
                   : ClassOfObject(argument);
        if (AndroidReflectionHelper::IsPrimitive(klass))
        {
            // The one-letter codes are fixed by JNI; note J for a 64-bit integer, because L starts
            // an object name, and Z for a boolean, because B is the byte.
            const std::pair<ScriptingClassPtr, const char*> codes[] = {
                {corlib.m_Int32, "I"}, {corlib.m_Boolean, "Z"}, {corlib.m_Byte, "B"}, {corlib.m_Int16, "S"},
                {corlib.m_Int64, "J"}, {corlib.m_Single, "F"}, {corlib.m_Double, "D"}, {corlib.m_Char, "C"}};
            for (const auto& [primitive, code] : codes)
                if (klass == primitive)
                    return Text(code);
            return Text("");
        }
        if (klass == corlib.m_String)
            return Text(kStringSignature);
        if (!isType && AndroidReflectionHelper::IsAssignableFrom(AndroidJavaProxy::s_ScriptingClass, klass))
        {
            const auto* proxy = static_cast<AndroidJavaProxy*>(argument.Get());
            // Wraps the interface's class reference as an ordinary object, so that getName is
            // called on the Class instance. For a Runnable proxy this gives Ljava/lang/Runnable;
            // as the signature.
            const Ref<AndroidJavaHandle> interfaceObject = AndroidJavaHandle::New(proxy->javaInterface->GetRawClass());
            return ObjectSignatureOf(interfaceObject->CallTyped<StringRef>(Text("getName"), ScriptArguments::New(0)));
        }
        if (AndroidReflectionHelper::IsAssignableFrom(AndroidRunnableCallback::s_ScriptingClass, klass))
            return Text(kRunnableSignature);
        // This test comes before the one for plain handles; otherwise a class handle would be
        // asked for getClass on an object it does not have.
        if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaClassHandle::s_ScriptingClass, klass))
            return Text(kClassSignature);
        if (AndroidReflectionHelper::IsAssignableFrom(AndroidJavaHandle::s_ScriptingClass, klass))
        {
            // A bare type has no Java object to ask, so the most general signature is used.
            if (isType)
                return Text(kObjectSignature);
            auto* handle = static_cast<AndroidJavaHandle*>(argument.Get());
            // Asks Java for the real class of the object, so the signature follows the runtime
            // class: an ArrayList gives Ljava/util/ArrayList; even if the method declares a List.
            const Ref<AndroidJavaHandle> javaClass =
                handle->CallTyped<Ref<AndroidJavaHandle>>(Text("getClass"), ScriptArguments::New(0));
            try
            {
                const StringRef name = javaClass->CallTyped<StringRef>(Text("getName"), ScriptArguments::New(0));
                // Released as soon as the name is a managed string. If the next line fails, the
                // handler below disposes again, which the disposed flag makes harmless.
                javaClass->Dispose();
                return ObjectSignatureOf(name);
            }
            catch (...)
            {
                javaClass->Dispose();
                throw;
            }
        }
        if (IsArrayClass(klass))
        {
            // Java has no true multi-dimensional arrays, only arrays of arrays, so a managed rank
            // above one has no signature.
            if (klass->m_Rank != 1)
                RaiseException("JNI: System.Array in n dimensions is not allowed");
            return Text("[" +
                        Scripting::ToUTF8(GetTypeSignature(Ref<System::Object>(
                            static_cast<System::Object*>(ScriptingClassGetSystemType(klass->m_ElementClass))))));
        }
        RaiseException("JNI: Unknown signature for type '" + ClassName(klass) + "' (obj = " +
                       (isType ? ClassName(klass) : ClassName(ClassOfObject(argument))) + ") " +
                       (isType ? "equal" : "instance"));
    }

    // Joins the argument signatures and closes with V, so the result describes a void method. An
    // Int32 and a String give (ILjava/lang/String;)V, and a null or empty array gives ()V.
    StringRef _AndroidJNIHelper::GetArgumentsSignature(ScriptArguments args)
    {
        std::string text = "(";
        if (!args.IsNull())
            for (std::int32_t i = 0; i < args.Length(); ++i)
                text += Scripting::ToUTF8(GetTypeSignature(args[i]));
        text += ")V";
        return Text(text);
    }

    // Asks the Java helper class for the reflected method and returns a local reference that the
    // caller must delete.
    JavaPtr _AndroidJNIHelper::FindReflectedMethod(JavaPtr javaClass, StringRef methodName, StringRef signature,
                                                   bool isStatic)
    {
        AndroidReflectionHelper::EnsureLoaded();
        JValues args = JValues::New(4);
        // The class reference is borrowed from the caller, which is why the release step below
        // deletes only the two strings.
        args[0].l = javaClass;
        auto release = [&] {
            AndroidJNIChecked::DeleteLocalRef(args[1].l);
            AndroidJNIChecked::DeleteLocalRef(args[2].l);
        };
        try
        {
            args[1].l = AndroidJNIChecked::NewStringUTF(methodName);
            args[2].l = AndroidJNIChecked::NewStringUTF(signature);
            args[3].z = isStatic;
            const JavaPtr reflected = AndroidJNIChecked::CallStaticObjectMethod(
                AndroidReflectionHelper::s_ReflectionHelperClass, AndroidReflectionHelper::s_GetMethodID, args);
            release();
            return reflected;
        }
        catch (...)
        {
            release();
            throw;
        }
    }

    // Tries the Java reflection helper first and asks JNI directly only if that raises. Reflection
    // gets the first try on purpose of order here: a direct lookup demands the exact signature,
    // and the signatures built above come from runtime classes.
    JavaPtr _AndroidJNIHelper::FindMethodId(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic)
    {
        JavaPtr reflected = 0;
        try
        {
            reflected = FindReflectedMethod(javaClass, methodName, signature, isStatic);
            const JavaPtr method = AndroidJNIChecked::FromReflectedMethod(reflected);
            AndroidJNIChecked::DeleteLocalRef(reflected);
            return method;
        }
        catch (const ThrownScriptingException&)
        {
            // The reference is still zero if the reflection lookup itself failed, and set if only
            // the conversion to an ID failed; the checked delete handles both.
            AndroidJNIChecked::DeleteLocalRef(reflected);
            const JavaPtr direct = FindMethodIdDirect(javaClass, methodName, signature, isStatic);
            if (direct != 0)
                return direct;
            // Rethrows the exception of the reflection lookup. The one from the direct lookup has
            // already been caught and dropped, so the caller sees the first failure.
            throw;
        }
    }

    // Reports a failed lookup as 0 instead of an exception, which lets FindMethodId choose which
    // error to raise.
    JavaPtr _AndroidJNIHelper::FindMethodIdDirect(JavaPtr javaClass, StringRef methodName, StringRef signature,
                                                  bool isStatic)
    {
        try
        {
            return isStatic ? AndroidJNIChecked::GetStaticMethodID(javaClass, methodName, signature)
                            : AndroidJNIChecked::GetMethodID(javaClass, methodName, signature);
        }
        catch (const ThrownScriptingException&)
        {
            return 0;
        }
    }

    // ---- AndroidJNIHelper

    JavaPtr AndroidJNIHelper::CreateJavaProxy(Ref<AndroidJavaProxy> proxy)
    {
        // The Java proxy implements the interface by its class handle and
        // forwards its calls to the script object.
        JavaPtr slot = 0;
        ORVAN_ENGINE_ICALL("OrvanEngine.AndroidJNIHelper", "INTERNAL_CALL_CreateJavaProxy")
            .Call<void>(proxy->javaInterface->GetRawClass(), static_cast<ScriptingObjectPtr>(proxy.Get()), &slot);
        return slot;
    }
    JavaPtr AndroidJNIHelper::CreateRunnableProxyHandle(Ref<AndroidRunnableCallback> callback)
    {
        return _AndroidJNIHelper::CreateRunnableProxyHandle(callback);
    }
    // The class with the underscore holds the implementation; this one forwards to it, so a change
    // in behaviour belongs there.
    JValues AndroidJNIHelper::BuildArgumentValues(ScriptArguments args) { return _AndroidJNIHelper::BuildArgumentValues(args); }
    void AndroidJNIHelper::ReleaseArgumentValues(ScriptArguments args, JValues values)
    {
        _AndroidJNIHelper::ReleaseArgumentValues(args, values);
    }
    JavaPtr AndroidJNIHelper::FindMethodId(JavaPtr javaClass, StringRef methodName, StringRef signature, bool isStatic)
    {
        return _AndroidJNIHelper::FindMethodId(javaClass, methodName, signature, isStatic);
    }
    // Derives the signature from the arguments and always looks for a void method, which suits
    // CallVoid.
    JavaPtr AndroidJNIHelper::FindMethodId(JavaPtr javaClass, StringRef methodName, ScriptArguments args, bool isStatic)
    {
        return _AndroidJNIHelper::FindMethodId(javaClass, methodName, _AndroidJNIHelper::GetArgumentsSignature(args),
                                               isStatic);
    }

    // ---- Registration

    void RegisterAndroidJavaBridgeClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        {
            // Registered as a value type, so an array of it holds the values themselves, one after
            // another, and not references to boxes.
            Scripting::ClassBuilder<jvalue> builder(image, kNamespace, "jvalue", nullptr, Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, z);
            ORVAN_SCRIPTING_FIELD(builder, b);
            ORVAN_SCRIPTING_FIELD(builder, c);
            ORVAN_SCRIPTING_FIELD(builder, s);
            ORVAN_SCRIPTING_FIELD(builder, i);
            ORVAN_SCRIPTING_FIELD(builder, j);
            ORVAN_SCRIPTING_FIELD(builder, f);
            ORVAN_SCRIPTING_FIELD(builder, d);
            ORVAN_SCRIPTING_FIELD(builder, l);
            builder.Register();
        }
        Scripting::RegisterClass<AndroidJNI>(image, kNamespace, "AndroidJNI", root);
        Scripting::RegisterClass<AndroidJNIChecked>(image, kNamespace, "AndroidJNIChecked", root);
        Scripting::RegisterClass<AndroidReflectionHelper>(image, kNamespace, "AndroidReflectionHelper", root);
        {
            Scripting::ClassBuilder<AndroidJavaHandle> builder(image, kNamespace, "AndroidJavaHandle", root);
            builder.Field("m_disposed", &AndroidJavaHandle::m_disposed, kFieldAttributePrivate);
            builder.Field("m_jobject", &AndroidJavaHandle::m_jobject, kFieldAttributePrivate);
            builder.Field("m_jclass", &AndroidJavaHandle::m_jclass, kFieldAttributePrivate);
            builder.StaticField("s_JavaClassType", &AndroidJavaHandle::s_JavaClassType, kFieldAttributePrivate);
            builder.Method<&AndroidJavaHandle::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            ORVAN_SCRIPTING_METHOD(builder, CallVoid);
            // Each instantiation of the template is listed by itself under one shared name; a
            // return type that is not listed is not visible to the runtime by this name.
            builder.Method<&AndroidJavaHandle::CallTyped<std::int32_t>>("CallTyped");
            builder.Method<&AndroidJavaHandle::CallTyped<StringRef>>("CallTyped");
            builder.Method<&AndroidJavaHandle::CallTyped<Ref<AndroidJavaHandle>>>("CallTyped");
            builder.Method<&AndroidJavaHandle::CallStaticTyped<Ref<AndroidJavaHandle>>>("CallStaticTyped");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AndroidJavaClassHandle> builder(image, kNamespace, "AndroidJavaClassHandle",
                                                                    AndroidJavaHandle::s_ScriptingClass);
            // The cast picks the string overload, as the constructor that takes a raw reference
            // has the same C++ name. Only the string form is registered.
            builder.Method<static_cast<void (AndroidJavaClassHandle::*)(StringRef)>(&AndroidJavaClassHandle::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AndroidJavaProxy> builder(image, kNamespace, "AndroidJavaProxy", root);
            ORVAN_SCRIPTING_FIELD(builder, javaInterface);
            builder.Method<static_cast<void (AndroidJavaProxy::*)(StringRef)>(&AndroidJavaProxy::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AndroidRunnableCallback> builder(image, kNamespace, "AndroidRunnableCallback",
                                                                     System::MulticastDelegate::s_ScriptingClass);
            // Sealed as well as public, as is usual for a delegate class.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AndroidRunnableProxy> builder(image, kNamespace, "AndroidRunnableProxy",
                                                                  AndroidJavaProxy::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(builder, mRunnable);
            ORVAN_SCRIPTING_METHOD(builder, run);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AndroidJavaThrowable> builder(image, kNamespace, "AndroidJavaThrowable",
                                                                  GetScriptingCorlibClasses().m_Exception);
            builder.Field("mJavaStackTrace", &AndroidJavaThrowable::mJavaStackTrace, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_StackTrace);
            // The getter is registered above under its accessor name, and this line ties it to the
            // property, which puts the Java trace into the StackTrace that scripts read.
            builder.Property("StackTrace", "get_StackTrace");
            builder.Register();
        }
        Scripting::RegisterClass<_AndroidJNIHelper>(image, kNamespace, "_AndroidJNIHelper", root);
        Scripting::RegisterClass<AndroidJNIHelper>(image, kNamespace, "AndroidJNIHelper", root);
    }
}
