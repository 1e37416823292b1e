#pragma once
// Device information, text assets and the unhandled-exception hook
// ("OrvanEngine.dll"). The runtime's start-up registers the hook by name.

#include "Platform/ManagedRuntime/ManagedAppDomain.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace OrvanEngine
{
    class SystemInfo : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SystemInfo)
    public:
        static Scripting::Ref<System::String> get_operatingSystem();
        static std::int32_t get_systemMemorySize();
        static Scripting::Ref<System::String> get_graphicsDeviceVersion();
        static std::int32_t get_graphicsShaderLevel();
        static Scripting::Ref<System::String> get_deviceName();
        static Scripting::Ref<System::String> get_deviceModel();
        static std::int32_t get_deviceType();
    };

    class TextAsset : public Object
    {
        ORVAN_SCRIPTING_CLASS(TextAsset)
    public:
        Scripting::Ref<System::String> get_text();
        Scripting::ArrayRef<std::uint8_t> get_bytes();
        Scripting::Ref<System::String> ToString() { return get_text(); }
    };

    // A sorting layer by its id, copied as is to and from native memory.
    struct SortingLayer
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // The sorting order of the layer with that id.
        static std::int32_t GetLayerValueFromID(std::int32_t id);

        std::int32_t m_Id;
    };

    class SystemClock : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SystemClock)
    public:
        // 1970-01-01 00:00:00, universal time.
        inline static System::DateTime s_Epoch{System::DateTime::kUnixEpochTicks, System::DateTimeKind::Utc};
    };

    // The base library's stack, under the engine's name.
    class GenericStack final : public System::Collections::Stack
    {
        ORVAN_SCRIPTING_CLASS(GenericStack)
    public:
        void Construct() { Stack::Construct(); }
    };

    class UnhandledExceptionHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(UnhandledExceptionHandler)
    public:
        // Subscribes the handler below to the domain's unhandled-exception
        // event.
        static void RegisterUECatcher();
        // Logs the event's exception object as an error, each inner
        // exception after it, then tells the native side.
        static void HandleUnhandledException(Scripting::Ref<System::Object> sender,
                                             Scripting::Ref<System::UnhandledExceptionEventArgs> arguments);
        static void HandleUnhandledException(Scripting::Ref<System::Object> exceptionObject);
        // The error log of an exception and its inner exceptions.
        static void PrintException(const char* title, Scripting::Ref<System::Exception> exception);
        static void NativeUnhandledExceptionHandler();
    };
}
