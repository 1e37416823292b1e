/*
 * Forwards the system-information, sorting-layer and text-asset getters to engine internal calls,
 * and turns an unhandled script exception into error logs followed by a notice to the native side.
 * The getters keep no state of their own: each names its internal call by class and method and
 * hands back the result. For exceptions, RegisterUECatcher must run first to subscribe the
 * two-argument handler. When the event fires, that handler unwraps the exception object, the
 * one-argument handler logs it through PrintException, and the native call comes last.
 */
#include "Scripts/EngineApi/Core/SystemClasses.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <string>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        constexpr char kUnhandledTitle[] = "Unhandled Exception: ";
        constexpr char kInnerTitle[] = "Inner Exception: ";
    }

// The macro argument is both the C++ member name and, through #method, the name the internal call
// is looked up by, so renaming a getter also changes its lookup.
#define ORVAN_SYSTEM_INFO_TEXT(method)                                                                   \
    Ref<System::String> SystemInfo::method()                                                             \
    {                                                                                                    \
        return ORVAN_ENGINE_ICALL("OrvanEngine.SystemInfo", #method).Call<ScriptingStringPtr>();          \
    }
#define ORVAN_SYSTEM_INFO_NUMBER(method)                                                                 \
    std::int32_t SystemInfo::method()                                                                    \
    {                                                                                                    \
        return ORVAN_ENGINE_ICALL("OrvanEngine.SystemInfo", #method).Call<std::int32_t>();                \
    }
    ORVAN_SYSTEM_INFO_TEXT(get_operatingSystem)
    ORVAN_SYSTEM_INFO_NUMBER(get_systemMemorySize)
    ORVAN_SYSTEM_INFO_TEXT(get_graphicsDeviceVersion)
    ORVAN_SYSTEM_INFO_NUMBER(get_graphicsShaderLevel)
    ORVAN_SYSTEM_INFO_TEXT(get_deviceName)
    ORVAN_SYSTEM_INFO_TEXT(get_deviceModel)
    ORVAN_SYSTEM_INFO_NUMBER(get_deviceType)
#undef ORVAN_SYSTEM_INFO_TEXT
#undef ORVAN_SYSTEM_INFO_NUMBER

    std::int32_t SortingLayer::GetLayerValueFromID(std::int32_t id)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.SortingLayer", "GetLayerValueFromID").Call<std::int32_t>(id);
    }

    Ref<System::String> TextAsset::get_text()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.TextAsset", "get_text").Call<ScriptingStringPtr>(static_cast<ScriptingObjectPtr>(this));
    }

    Scripting::ArrayRef<std::uint8_t> TextAsset::get_bytes()
    {
        return Scripting::ArrayRef<std::uint8_t>(
            ORVAN_ENGINE_ICALL("OrvanEngine.TextAsset", "get_bytes").Call<ScriptingArrayPtr>(static_cast<ScriptingObjectPtr>(this)));
    }

    void UnhandledExceptionHandler::PrintException(const char* title, Ref<System::Exception> exception)
    {
        // Only the first pass uses the caller's title. An exception A.B with message "x" around an
        // inner C without namespace or message logs "Unhandled Exception: A.B: x", then "Inner
        // Exception: C". A null exception logs nothing.
        for (const char* heading = title; exception != nullptr; heading = kInnerTitle)
        {
            const ScriptingClassPtr klass = GetScriptingObjectClass(exception.Get());
            const std::string nameSpace = ScriptingClassGetNamespace(klass);
            std::string text = std::string(heading) + (nameSpace.empty() ? "" : nameSpace + ".") +
                               ScriptingClassGetName(klass);
            // A null message leaves out the colon too, while an empty one still adds ": ".
            if (exception->m_Message != nullptr)
                text += ": " + ScriptingStringToUTF8(exception->m_Message.Get());
            Debug::LogError(Ref<System::Object>(NewScriptingStringWithLength(text.data(), text.size())));
            exception = exception->m_InnerException;
        }
    }

    void UnhandledExceptionHandler::RegisterUECatcher()
    {
        // HandleUnhandledException is overloaded, so the cast is needed to pick the two-argument
        // form that matches the event's delegate.
        System::AppDomain::add_UnhandledException(
            Scripting::NewStaticDelegate<System::UnhandledExceptionEventHandler,
                                         static_cast<void (*)(Ref<System::Object>, Ref<System::UnhandledExceptionEventArgs>)>(
                                             &UnhandledExceptionHandler::HandleUnhandledException)>());
    }

    void UnhandledExceptionHandler::HandleUnhandledException(Ref<System::Object>,
                                                             Ref<System::UnhandledExceptionEventArgs> arguments)
    {
        // Null event arguments become a null exception object, so the native side is still told.
        HandleUnhandledException(arguments.IsNull() ? Ref<System::Object>() : arguments->m_Exception);
    }

    void UnhandledExceptionHandler::HandleUnhandledException(Ref<System::Object> exceptionObject)
    {
        // The null test must come first because the class is read from the object. The class test
        // is what makes the downcast valid; an object that is not an exception is not logged.
        if (exceptionObject != nullptr &&
            ScriptingClassIsSubclassOf(GetScriptingObjectClass(exceptionObject.Get()), System::Exception::s_ScriptingClass))
            PrintException(kUnhandledTitle, Ref<System::Exception>(static_cast<System::Exception*>(exceptionObject.Get())));
        // Outside the condition, so it runs after the logs and also when there was nothing to log.
        NativeUnhandledExceptionHandler();
    }

    void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.UnhandledExceptionHandler", "NativeUnhandledExceptionHandler").Call<void>();
    }
}
