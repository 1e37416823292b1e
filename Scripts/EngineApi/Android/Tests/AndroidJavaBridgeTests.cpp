// The Java bridge's script logic, first over the inert JNI natives of this
// platform, then over a small fake Java side registered in their place: it
// hands out handles by name, keeps a pending exception, and records what is
// released.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Platform/ManagedRuntime/Tests/ClassLayoutCheck.h"
#include "Scripts/EngineApi/Android/AndroidJavaBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Off: every native answers 0, as the engine's own do.
    struct FakeJava
    {
        // Gates most of the natives below, but not the pending exception, the direct method lookup
        // or the log, which work either way.
        bool enabled = false;
        // Makes CallVoidMethod leave a Java exception pending. Method lookups are not affected, so
        // a test can let the lookup succeed and the call itself fail.
        bool throwOnCall = false;
        // The one pending exception: while set, ExceptionOccurred answers handle 900, until
        // ExceptionClear resets it.
        bool pending = false;
        bool reflectionThrows = false;
        // What GetMethodID answers; 0 stands for a method that was not found.
        JavaPtr directMethod = 0;
        // Counts up with each string made, so a handle tells which string it belongs to: 702 is
        // the third one since the fixture reset the state.
        JavaPtr nextLocal = 700;
        // Object handle to class handle, read by GetObjectClass.
        std::map<JavaPtr, JavaPtr> classOf;
        // Calls and releases in the order they happen. Tests clear it after their preparations and
        // then compare what is left, so a new entry in a native below can break their
        // expectations.
        std::vector<std::string> log;
    };
    // Global because the natives are plain functions that receive no context. The fixtures reset
    // it before each test.
    FakeJava s_Java;

    std::string Utf8(ScriptingStringPtr text) { return text == nullptr ? "<null>" : ScriptingStringToUTF8(text); }

    void FindClass(ScriptingStringPtr name, JavaPtr* out)
    {
        static const std::map<std::string, JavaPtr> kClasses = {{"java/lang/Object", 100},
                                                                {"java/lang/String", 101},
                                                                {"java/lang/Throwable", 102},
                                                                {"android/util/Log", 103}};
        // An unknown name gives 0 and leaves no exception pending, unlike real JNI, where a failed
        // FindClass also throws.
        const auto found = kClasses.find(Utf8(name));
        *out = s_Java.enabled && found != kClasses.end() ? found->second : 0;
    }
    // An object missing from the map gets class 0, and the lookup adds that entry to the map.
    void GetObjectClass(JavaPtr object, JavaPtr* out) { *out = s_Java.enabled ? s_Java.classOf[object] : 0; }
    // Returns the same number, so that a later "global 2" in the log can be matched to object 2.
    // Only the prefix in the log tells a global release from a local one.
    void NewGlobalRef(JavaPtr object, JavaPtr* out) { *out = s_Java.enabled ? object : 0; }
    void DeleteGlobalRef(JavaPtr handle) { s_Java.log.push_back("global " + std::to_string(handle)); }
    void DeleteLocalRef(JavaPtr handle) { s_Java.log.push_back("local " + std::to_string(handle)); }
    void ExceptionOccurred(JavaPtr* out) { *out = s_Java.pending ? 900 : 0; }
    void ExceptionClear() { s_Java.pending = false; }
    void NewStringUTF(ScriptingStringPtr text, JavaPtr* out)
    {
        *out = s_Java.enabled ? s_Java.nextLocal++ : 0;
        // Logged even while the fake is off and the handle is 0.
        s_Java.log.push_back("string " + Utf8(text));
    }
    ScriptingStringPtr CallStringMethod(JavaPtr, JavaPtr, ScriptingArrayPtr)
    {
        // Answers every string call on an object alike. The exception test finds this text again
        // as the message of the managed exception.
        return s_Java.enabled ? NewScriptingString("java.lang.IllegalStateException: boom") : nullptr;
    }
    ScriptingStringPtr CallStaticStringMethod(JavaPtr, JavaPtr, ScriptingArrayPtr)
    {
        // Likewise for static string calls; this text becomes the Java part of the stack trace.
        return s_Java.enabled ? NewScriptingString("\tat Player.play\n") : nullptr;
    }
    void CallVoidMethod(JavaPtr object, JavaPtr, ScriptingArrayPtr)
    {
        s_Java.log.push_back("call " + std::to_string(object));
        // As in JNI, the call returns normally and only leaves the exception pending. It reaches
        // the script when the checked call looks for it afterwards.
        if (s_Java.throwOnCall)
            s_Java.pending = true;
    }
    void ToObjectArray(ScriptingArrayPtr, JavaPtr* out)
    {
        s_Java.log.push_back("object array");
        *out = s_Java.enabled ? 800 : 0;
    }
    void NewObjectArray(std::int32_t length, JavaPtr elementClass, JavaPtr, JavaPtr* out)
    {
        // Length and element class are all the array test needs to see; the initial element is
        // ignored.
        s_Java.log.push_back("array of " + std::to_string(length) + " class " + std::to_string(elementClass));
        *out = s_Java.enabled ? 801 : 0;
    }
    // The reflection helper finds method 600, which is method id 42.
    void CallStaticObjectMethod(JavaPtr, JavaPtr, ScriptingArrayPtr, JavaPtr* out)
    {
        *out = s_Java.enabled && !s_Java.reflectionThrows ? 600 : 0;
        // The result is 0 in this case too, so the bridge has to notice the pending exception and
        // not just a missing handle.
        if (s_Java.reflectionThrows)
            s_Java.pending = true;
    }
    void GetMethodID(JavaPtr, ScriptingStringPtr, ScriptingStringPtr, JavaPtr* out) { *out = s_Java.directMethod; }
    // Any handle but 600 gives 0, so a result of 42 proves that the id came by way of the
    // reflected method.
    void FromReflectedMethod(JavaPtr method, JavaPtr* out) { *out = s_Java.enabled && method == 600 ? 42 : 0; }

    template <class Function>
    InternalCallFunction AsCall(Function function)
    {
        // The cast drops the parameter types, so the compiler cannot check a fake against the way
        // the bridge calls it. A changed signature has to be changed on both sides.
        return reinterpret_cast<InternalCallFunction>(function);
    }

    void RegisterFakeJava()
    {
        // Has to come first: the registrations below replace entries of the same name, and natives
        // not listed here keep the engine's own version.
        RegisterEngineInternalCalls();
        const std::string jni = "OrvanEngine.AndroidJNI::";
        // The names with INTERNAL_CALL_ belong to natives that return a handle through a trailing
        // out pointer. The others return their result directly or have none, and their fakes are
        // shaped accordingly.
        RegisterInternalCall((jni + "INTERNAL_CALL_FindClass").c_str(), AsCall(&FindClass));
        RegisterInternalCall((jni + "INTERNAL_CALL_GetObjectClass").c_str(), AsCall(&GetObjectClass));
        RegisterInternalCall((jni + "INTERNAL_CALL_NewGlobalRef").c_str(), AsCall(&NewGlobalRef));
        RegisterInternalCall((jni + "DeleteGlobalRef").c_str(), AsCall(&DeleteGlobalRef));
        RegisterInternalCall((jni + "DeleteLocalRef").c_str(), AsCall(&DeleteLocalRef));
        RegisterInternalCall((jni + "INTERNAL_CALL_ExceptionOccurred").c_str(), AsCall(&ExceptionOccurred));
        RegisterInternalCall((jni + "ExceptionClear").c_str(), AsCall(&ExceptionClear));
        RegisterInternalCall((jni + "INTERNAL_CALL_NewStringUTF").c_str(), AsCall(&NewStringUTF));
        RegisterInternalCall((jni + "CallStringMethod").c_str(), AsCall(&CallStringMethod));
        RegisterInternalCall((jni + "CallStaticStringMethod").c_str(), AsCall(&CallStaticStringMethod));
        RegisterInternalCall((jni + "CallVoidMethod").c_str(), AsCall(&CallVoidMethod));
        RegisterInternalCall((jni + "INTERNAL_CALL_ToObjectArray").c_str(), AsCall(&ToObjectArray));
        RegisterInternalCall((jni + "INTERNAL_CALL_NewObjectArray").c_str(), AsCall(&NewObjectArray));
        RegisterInternalCall((jni + "INTERNAL_CALL_CallStaticObjectMethod").c_str(), AsCall(&CallStaticObjectMethod));
        RegisterInternalCall((jni + "INTERNAL_CALL_FromReflectedMethod").c_str(), AsCall(&FromReflectedMethod));
        RegisterInternalCall((jni + "INTERNAL_CALL_GetMethodID").c_str(), AsCall(&GetMethodID));
    }

    class BridgeEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // After the engine's own natives, which they replace.
            SetScriptingInternalCallRegistration(&RegisterFakeJava);
            static const char* const kArguments[] = {"EngineApiAndroidTests"};
            // A fatal failure here keeps googletest from running the tests, which could do nothing
            // without the runtime.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // Runs during static initialisation, before the tests start. Googletest takes ownership of the
    // environment and deletes it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BridgeEnvironment);

    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            // The class of the thrown object itself, without its namespace. "Exception" therefore
            // means exactly that class, while a derived one such as AndroidJavaThrowable reports
            // its own name.
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }
    Ref<System::Object> Object(System::Object* object) { return Ref<System::Object>(object); }
    template <class T>
    Ref<System::Object> Box(ScriptingClassPtr klass, T value)
    {
        // Boxing reads the value through a bare address, so T must have the size and layout that
        // klass describes.
        return Object(static_cast<System::Object*>(BoxScriptingValue(klass, &value)));
    }
    Ref<System::Object> TypeObject(ScriptingClassPtr klass)
    {
        return Object(static_cast<System::Object*>(ScriptingClassGetSystemType(klass)));
    }
    ScriptArguments Arguments(std::initializer_list<Ref<System::Object>> values)
    {
        // An empty list gives an array of length 0, not a null array; tests that want the latter
        // pass nullptr themselves.
        ScriptArguments args = ScriptArguments::New(std::intptr_t(values.size()));
        std::int32_t i = 0;
        for (const Ref<System::Object>& value : values)
            args[i++] = value;
        return args;
    }
    std::string Signature(const Ref<System::Object>& argument)
    {
        return Scripting::ToUTF8(_AndroidJNIHelper::GetTypeSignature(argument));
    }

    class InertBridgeTest : public testing::Test
    {
    protected:
        // The fakes stay registered for the whole run. Resetting the state switches them off,
        // which makes them behave like the inert natives.
        void SetUp() override { s_Java = FakeJava{}; }
    };

    class FakeJavaBridgeTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Java = FakeJava{};
            s_Java.enabled = true;
            // Objects 1 and 3 share a class and object 2 has another, which gives the array test
            // both a uniform and a mixed array.
            s_Java.classOf = {{1, 501}, {2, 502}, {3, 501}};
        }
        void TearDown() override { s_Java = FakeJava{}; }
    };
}

TEST_F(InertBridgeTest, WrappingAnythingThrowsAndNothingIsPending)
{
    EXPECT_EQ(Raised([] { AndroidJavaClassHandle::New(Text("java/util/List")); }), "Exception");
    EXPECT_EQ(Raised([] { AndroidJavaClassHandle::New(Text("")); }), "Exception");
    EXPECT_EQ(Raised([] { AndroidJavaProxy::New(Text("java.lang.Runnable")); }), "Exception");
    EXPECT_EQ(Raised([] { AndroidJavaHandle::New(0); }), "Exception");
    EXPECT_EQ(AndroidJavaHandle::s_JavaClassType, nullptr) << "tried again on each use";
    EXPECT_EQ(Raised([] { AndroidJNIChecked::RaisePendingJavaException(); }), "<nothing raised>");
    // The reflected lookup yields 0 without an exception, so the result is simply 0 and nothing is
    // raised.
    EXPECT_EQ(_AndroidJNIHelper::FindMethodId(0, Text("run"), Text("()V"), false), 0);

    // A callback's proxy cannot be built.
    const auto callback = Ref<AndroidRunnableCallback>(
        static_cast<AndroidRunnableCallback*>(NewScriptingObject(AndroidRunnableCallback::s_ScriptingClass)));
    // Passing a callback needs a proxy, and the proxy needs the class of its Java interface, which
    // cannot be wrapped here. The error therefore shows up while the arguments are converted.
    EXPECT_EQ(Raised([&] { _AndroidJNIHelper::BuildArgumentValues(Arguments({Object(callback.Get())})); }), "Exception");
    EXPECT_EQ(Raised([&] { AndroidJNIHelper::CreateRunnableProxyHandle(callback); }), "Exception");

    // Strings and arrays become 0 handles.
    const JValues values = _AndroidJNIHelper::BuildArgumentValues(
        Arguments({Object(Text("x").Get()), Object(Scripting::ArrayRef<std::int32_t>::New(2).Get())}));
    // Unlike the callback, these need no wrapper object, so a failed conversion passes silently as
    // 0.
    EXPECT_EQ(values[0].l, 0);
    EXPECT_EQ(values[1].l, 0);
}

TEST_F(InertBridgeTest, TypedCallsAnswerZeroAndEmpty)
{
    // Allocated without Construct, which would raise for a 0 handle. This is how the typed calls
    // can be reached at all over the inert natives.
    auto* handle = static_cast<AndroidJavaHandle*>(NewScriptingObject(AndroidJavaHandle::s_ScriptingClass));
    // A null argument array counts as no arguments, as does the empty one in the next call.
    EXPECT_EQ(handle->CallTyped<std::int32_t>(Text("size"), nullptr), 0);
    EXPECT_EQ(handle->CallStaticTyped<double>(Text("max"), Arguments({})), 0.0);
    EXPECT_EQ(Scripting::ToUTF8(handle->CallTyped<Ref<System::String>>(Text("name"), nullptr)), "");
    // A wrapper result has no zero form: the call answers handle 0 and wrapping it raises.
    EXPECT_EQ(Raised([&] { handle->CallTyped<Ref<AndroidJavaHandle>>(Text("next"), nullptr); }), "Exception");

    // The two kinds of array differ for handle 0: strings come back as an empty array, integers as
    // a null one. Code that uses the results has to allow for both.
    const auto strings = _AndroidJNIHelper::ArrayFromJava<Scripting::ArrayRef<Ref<System::String>>>(0);
    ASSERT_FALSE(strings.IsNull());
    EXPECT_EQ(strings.Length(), 0);
    EXPECT_TRUE(_AndroidJNIHelper::ArrayFromJava<Scripting::ArrayRef<std::int32_t>>(0).IsNull());
}

TEST_F(InertBridgeTest, SignaturesFollowJniRules)
{
    const auto& corlib = GetScriptingCorlibClasses();
    EXPECT_EQ(Scripting::ToUTF8(_AndroidJNIHelper::JniSignature<std::int32_t>(Arguments({}))), "()I");
    // Traced: the boxed Int64 gives J, the Boolean gives Z, the null argument falls back to
    // java/lang/Object, and the result type follows the closing parenthesis.
    EXPECT_EQ(Scripting::ToUTF8(_AndroidJNIHelper::JniSignature<Ref<System::String>>(
                  Arguments({Box<std::int64_t>(corlib.m_Int64, 1), Box<Scripting::Bool>(corlib.m_Boolean, true), nullptr}))),
              "(JZLjava/lang/Object;)Ljava/lang/String;");
    // With no result type to go by, the signature ends in V. An array puts [ before the code of
    // its element, so char16_t gives [C.
    EXPECT_EQ(Scripting::ToUTF8(_AndroidJNIHelper::GetArgumentsSignature(
                  Arguments({Box<float>(corlib.m_Single, 1.0f), Object(Scripting::ArrayRef<char16_t>::New(1).Get())}))),
              "(F[C)V");

    EXPECT_EQ(Signature(Object(Text("any").Get())), Signature(TypeObject(corlib.m_String)));
    EXPECT_EQ(Signature(Object(Text("any").Get())), "Ljava/lang/String;");
    EXPECT_EQ(Signature(nullptr), "Ljava/lang/Object;");
    // An unsigned integer gives an empty signature and no exception, unlike the unsupported types
    // at the end of this test.
    EXPECT_EQ(Signature(Box<std::uint32_t>(corlib.m_UInt32, 1)), "");
    // A wrapper type is described as a plain object, whatever Java class an instance might hold.
    EXPECT_EQ(Signature(TypeObject(AndroidJavaHandle::s_ScriptingClass)), "Ljava/lang/Object;");
    EXPECT_EQ(Signature(TypeObject(AndroidJavaClassHandle::s_ScriptingClass)), "Ljava/lang/Class;");
    EXPECT_EQ(Signature(TypeObject(AndroidRunnableCallback::s_ScriptingClass)), "Ljava/lang/Runnable;");
    // An array of rank 2 is refused; JNI writes nested arrays as arrays of arrays.
    EXPECT_EQ(Raised([&] { Signature(TypeObject(ScriptingArrayClassOf(corlib.m_Int32, 2))); }), "Exception");
    EXPECT_EQ(Raised([&] { Signature(TypeObject(corlib.m_Object)); }), "Exception");
}

TEST_F(FakeJavaBridgeTest, ArgumentValuesByTypeOrder)
{
    const auto& corlib = GetScriptingCorlibClasses();
    const JValues values = _AndroidJNIHelper::BuildArgumentValues(Arguments({
        Box<std::int32_t>(corlib.m_Int32, -7), Box<Scripting::Bool>(corlib.m_Boolean, true), Box<std::uint8_t>(corlib.m_Byte, 200),
        Box<std::int16_t>(corlib.m_Int16, -3), Box<std::int64_t>(corlib.m_Int64, 1ll << 40), Box<float>(corlib.m_Single, 0.5f),
        Box<double>(corlib.m_Double, 0.25), Box<char16_t>(corlib.m_Char, u'x'), Box<std::uint32_t>(corlib.m_UInt32, 99),
        nullptr, Object(Text("tag").Get())}));
    EXPECT_EQ(values[0].i, -7);
    EXPECT_TRUE(values[1].z);
    // The JNI byte is signed, so 200 is stored as -56 and has to be cast back before comparing.
    EXPECT_EQ(std::uint8_t(values[2].b), 200);
    EXPECT_EQ(values[3].s, -3);
    // The value needs more than 32 bits; had it gone through the int member, the result would be
    // 0.
    EXPECT_EQ(values[4].j, 1ll << 40);
    EXPECT_EQ(values[5].f, 0.5f);
    EXPECT_EQ(values[6].d, 0.25);
    EXPECT_EQ(values[7].c, u'x');
    EXPECT_EQ(values[8].j, 0) << "an unsigned integer has no JNI type";
    EXPECT_EQ(values[9].l, 0);
    // The only string among the arguments, hence the first local handle.
    EXPECT_EQ(values[10].l, 700);

    // Any other object has no JNI form (System.Object itself has no
    // instances here; an exception object stands in for it).
    const Ref<System::Object> plain = Object(static_cast<System::Object*>(NewScriptingObject(corlib.m_Exception)));
    // Raises, whereas the unsigned integer above passes as 0.
    EXPECT_EQ(Raised([&] { _AndroidJNIHelper::BuildArgumentValues(Arguments({plain})); }), "Exception");
}

TEST_F(FakeJavaBridgeTest, ObjectArraysTrackTheirElementClass)
{
    struct Case
    {
        const char* name;
        std::vector<JavaPtr> objects;  // 0 for a null element
        std::string expected;
    };
    // Traced: classes 501 and 502 differ, so the array falls back to java/lang/Object, handle 100.
    // With 1, 0, 3 the null is skipped and both others have 501. With nulls alone no class is
    // found, and the native conversion makes the array.
    const Case cases[] = {
        {"two classes", {1, 2}, "array of 2 class 100"},
        {"one class", {1, 0, 3}, "array of 3 class 501"},
        {"all null", {0, 0}, "object array"},
    };
    for (const Case& c : cases)
    {
        auto handles = Scripting::ArrayRef<Ref<AndroidJavaHandle>>::New(std::intptr_t(c.objects.size()));
        for (std::size_t i = 0; i < c.objects.size(); ++i)
            if (c.objects[i] != 0)
                handles[std::int32_t(i)] = AndroidJavaHandle::New(c.objects[i]);
        // Cleared after the wrappers are made, so the first entry is the creation of the array.
        s_Java.log.clear();
        _AndroidJNIHelper::ConvertArrayToJava(Object(handles.Get()));
        ASSERT_FALSE(s_Java.log.empty()) << c.name;
        EXPECT_EQ(s_Java.log.front(), c.expected) << c.name;
        EXPECT_EQ(s_Java.log.back(), "local 100") << c.name << ": the fallback class is released";
    }
}

TEST_F(FakeJavaBridgeTest, ReleasingArgumentsLeavesWrappersAlone)
{
    const Ref<AndroidJavaHandle> handle = AndroidJavaHandle::New(1);
    const ScriptArguments args = Arguments({Object(handle.Get()), Object(Text("a").Get())});
    const JValues values = _AndroidJNIHelper::BuildArgumentValues(args);
    // The wrapper's own handle is passed on, not a new local one.
    EXPECT_EQ(values[0].l, 1);
    s_Java.log.clear();
    _AndroidJNIHelper::ReleaseArgumentValues(args, values);
    // Only the string's handle was made for this call. Releasing handle 1 as well would take it
    // from the wrapper, which still owns it.
    EXPECT_EQ(s_Java.log, std::vector<std::string>{"local 700"});
}

TEST_F(FakeJavaBridgeTest, PendingJavaExceptionRaisesAfterTheArgumentsAreReleased)
{
    const Ref<AndroidJavaHandle> handle = AndroidJavaHandle::New(1);
    s_Java.throwOnCall = true;
    s_Java.log.clear();
    try
    {
        handle->CallVoid(Text("play"), Arguments({Object(Text("song").Get())}));
        ADD_FAILURE() << "nothing raised";
    }
    catch (const ThrownScriptingException& thrown)
    {
        auto* throwable = static_cast<AndroidJavaThrowable*>(thrown.GetException());
        // Checked before the members are used, since the cast above does not verify the class.
        ASSERT_EQ(GetScriptingObjectClass(throwable), AndroidJavaThrowable::s_ScriptingClass);
        EXPECT_EQ(Scripting::ToUTF8(throwable->GetMessage()), "java.lang.IllegalStateException: boom");
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(Scripting::ToUTF8(throwable->get_StackTrace()).rfind("\tat Player.play\n", 0), 0u)
            << "the Java stack trace first";
    }
    // The exception has to be cleared on the Java side before it is raised in script, as JNI
    // permits few calls while one is pending.
    EXPECT_FALSE(s_Java.pending);
    // The method lookup's two strings, the argument, the call, the
    // exception's handles, then the argument's release.
    const std::vector<std::string> tail(s_Java.log.end() - 5, s_Java.log.end());
    // 900 is the exception, 102 and 103 are the Throwable and Log classes used to read it. The
    // string argument comes last, which shows that it is released even though the call raised.
    EXPECT_EQ(tail, (std::vector<std::string>{"call 1", "local 900", "local 102", "local 103", "local 702"}));
}

TEST_F(FakeJavaBridgeTest, MethodsAreFoundThroughTheReflectionHelperThenDirectly)
{
    EXPECT_EQ(_AndroidJNIHelper::FindMethodId(501, Text("play"), Text("()V"), false), 42);

    // The helper's lookup raises: the direct lookup answers, or the first
    // exception leaves again.
    s_Java.reflectionThrows = true;
    // The fake sets a new pending exception on each reflected lookup, so both calls below start
    // from the same failure.
    s_Java.directMethod = 77;
    EXPECT_EQ(_AndroidJNIHelper::FindMethodId(501, Text("play"), Text("()V"), false), 77);
    s_Java.directMethod = 0;
    // What leaves is the exception of the reflected lookup, not a 0 id that a caller might go on
    // to use.
    EXPECT_EQ(Raised([] { _AndroidJNIHelper::FindMethodId(501, Text("play"), Text("()V"), false); }),
              "AndroidJavaThrowable");
}

TEST_F(FakeJavaBridgeTest, DisposeReleasesOnce)
{
    const Ref<AndroidJavaHandle> handle = AndroidJavaHandle::New(2);
    s_Java.log.clear();
    handle->Dispose();
    handle->Dispose();
    handle->Finalize();
    // One release each for the object and its class; the second Dispose and the finaliser find the
    // handles already given up.
    EXPECT_EQ(s_Java.log, (std::vector<std::string>{"global 2", "global 502"}));
}

TEST_F(InertBridgeTest, EveryBridgeClassRegistersEachDataMember)
{
    // jvalue's members share one slot, as JNI's union does, so it is no
    // sequential layout; its fields all start at its first byte instead.
    std::string problems;
    const int checked = RuntimeTests::CheckRegisteredLayouts(
        [](ScriptingClassPtr klass) {
            // Selects by name, which leaves jvalue out; it is checked separately below.
            return klass->m_Namespace == "OrvanEngine" && klass->m_Name.find("Android") != std::string::npos;
        },
        problems);
    // Guards against a filter that matches nothing, which would leave the problem text empty and
    // let the test pass.
    EXPECT_GE(checked, 5);
    EXPECT_EQ(problems, "");

    ASSERT_EQ(jvalue::s_ScriptingClass->m_Fields.size(), 9u);
    // Field offsets count the object header, so the first byte of the value lies at the header's
    // size.
    for (ScriptingFieldPtr field : jvalue::s_ScriptingClass->m_Fields)
        EXPECT_EQ(field->m_Offset, kScriptingObjectHeaderSize) << field->m_Name;
    // Sharing one slot, the nine members together take no more than the widest of them, 8 bytes.
    EXPECT_EQ(jvalue::s_ScriptingClass->m_NativeSize, sizeof(std::int64_t));
}
