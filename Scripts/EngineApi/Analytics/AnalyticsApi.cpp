/*
 * Implements the script-side analytics classes as thin wrappers over internal calls.
 * AnalyticsService checks the event name, gets the one shared handler and, when there are
 * parameters, collects them in a CustomEventData before sending it. CustomEventData turns each
 * boxed value into the Add overload for its exact class, and each overload ends in an internal
 * call that fits the type. Native objects are made by Construct and released by Dispose or the
 * finaliser. RegisterAnalyticsClasses makes the classes and a chosen part of their members known
 * to the scripting runtime.
 */
#include "Scripts/EngineApi/Analytics/AnalyticsApi.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The class name is fixed by the macro, so a call gives just the method name. Both are plain
// strings: a misspelt one still compiles, and the types given to Call are not checked against the
// native function here.
#define EVENT_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Analytics.CustomEventData", method)
#define HANDLER_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Analytics.OrvanAnalyticsHandler", method)

namespace OrvanEngine::Analytics
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        constexpr char kNullValueText[] = "null";
        // The largest magnitude a decimal holds: 2^96 - 1.
        constexpr double kDecimalMax = 79228162514264337593543950335.0;

        // Copies the bytes out of a boxed value. T must have the size and layout of the boxed
        // class, so callers compare the class first; the value must not be null. memcpy avoids any
        // demand on the alignment of the box.
        template <class T>
        T Unboxed(const Ref<System::Object>& value)
        {
            T result;
            std::memcpy(&result, UnboxScriptingObject(value.Get()), sizeof(T));
            return result;
        }

        // A value type's own text: its ToString when it has one, else its
        // class name.
        StringRef ValueText(const Ref<System::Object>& value)
        {
            // The search goes by name over the methods the runtime lists for the class, and the
            // first match is used.
            ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
            std::vector<ScriptingMethodPtr> methods;
            GetScriptingClassMethods(klass, methods);
            for (ScriptingMethodPtr method : methods)
                if (std::strcmp(ScriptingMethodGetName(method), "ToString") == 0)
                {
                    ScriptingExceptionPtr exception = nullptr;
                    ScriptingObjectPtr text = InvokeScriptingMethod(method, value.Get(), nullptr, &exception);
                    // An exception thrown by the script's ToString is caught at the invoke and
                    // raised again here, so it reaches the caller of Add and no half-made text is
                    // used.
                    if (exception != nullptr)
                        ThrowScriptingException(exception);
                    return As<System::String>(text);
                }
            return Scripting::NewString(ScriptingClassGetName(klass));
        }
    }

    // ---- CustomEventData

    Ref<CustomEventData> CustomEventData::New(StringRef name)
    {
        // Allocation does not run a constructor, so Construct has to follow before the object is
        // used; it creates the native event under the given name.
        auto* made = static_cast<CustomEventData*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(name);
        return made;
    }
    void CustomEventData::Construct(StringRef name) { EVENT_ICALL("InternalCreate").Call<void>(Raw(this), name.Get()); }
    void CustomEventData::Dispose() { EVENT_ICALL("InternalDestroy").Call<void>(Raw(this)); }
    void CustomEventData::Finalize()
    {
        // Makes the same call as Dispose. An object that was disposed earlier may come here as
        // well, so InternalDestroy has to accept a repeated call.
        WrapperCalls::FinalizeAfter([this] { EVENT_ICALL("InternalDestroy").Call<void>(Raw(this)); });
    }

    // Native booleans cross as 32-bit words.
    bool CustomEventData::Add(StringRef key, StringRef value)
    {
        // The native answer is compared with zero, so any nonzero word counts as true. The typed
        // overloads below follow the same pattern.
        return EVENT_ICALL("AddString").Call<std::int32_t>(Raw(this), key.Get(), value.Get()) != 0;
    }
    bool CustomEventData::Add(StringRef key, bool value)
    {
        // The bool is widened to a 32-bit word to match the native parameter.
        return EVENT_ICALL("AddBool").Call<std::int32_t>(Raw(this), key.Get(), std::int32_t(value)) != 0;
    }
    bool CustomEventData::Add(StringRef key, char16_t value)
    {
        // One UTF-16 code unit is passed, not a text; a character outside the basic plane does not
        // fit in it.
        return EVENT_ICALL("AddChar").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::uint8_t value)
    {
        return EVENT_ICALL("AddByte").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::int8_t value)
    {
        return EVENT_ICALL("AddSByte").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::int16_t value)
    {
        return EVENT_ICALL("AddInt16").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::uint16_t value)
    {
        return EVENT_ICALL("AddUInt16").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::int32_t value)
    {
        return EVENT_ICALL("AddInt32").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::uint32_t value)
    {
        return EVENT_ICALL("AddUInt32").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::int64_t value)
    {
        return EVENT_ICALL("AddInt64").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    bool CustomEventData::Add(StringRef key, std::uint64_t value)
    {
        return EVENT_ICALL("AddUInt64").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }
    // There is no separate call for floats: the value is rounded to its decimal form and goes on
    // as a double through AddDouble.
    bool CustomEventData::Add(StringRef key, float value) { return Add(key, SingleThroughDecimal(value)); }
    bool CustomEventData::Add(StringRef key, double value)
    {
        return EVENT_ICALL("AddDouble").Call<std::int32_t>(Raw(this), key.Get(), value) != 0;
    }

    // Also ends in AddDouble, so digits beyond the roughly 15 to 17 that a double holds are lost.
    bool CustomEventData::Add(StringRef key, System::Decimal value) { return Add(key, System::Decimal::ToDouble(value)); }

    // Makes a float arrive as the number a person would write. Widened directly, 0.1f would be
    // 0.10000000149; printed with seven digits it is "0.1", which reads back as the double 0.1.
    double CustomEventData::SingleThroughDecimal(float value)
    {
        // NaN and the infinities have no decimal form, so they raise an overflow just as a too
        // large value does.
        if (!std::isfinite(value) || std::fabs(double(value)) > kDecimalMax)
            ThrowScriptingOverflow();
        // A float becomes a decimal of its seven significant digits.
        char text[32];
        // The longest output has a sign, seven digits, a point and an exponent, as in
        // "-1.234568e+28", and fits well within the 32 bytes.
        std::snprintf(text, sizeof(text), "%.7g", double(value));
        return std::strtod(text, nullptr);
    }

    // Adds the entries one by one in the order of the collection. The results of the single Add
    // calls are not passed on: true means that no entry raised an exception. When one does raise,
    // the entries before it have already been added.
    bool CustomEventData::Add(const EventParameters& eventData)
    {
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        for (const auto& [key, value] : eventData)
        {
            // A null has no class to ask for, so it is handled before the class lookup. The key is
            // kept, with the text "null" as its value.
            if (value == nullptr)
            {
                Add(key, Scripting::NewString(kNullValueText));
                continue;
            }
            // The tests compare exact classes. An enum is a class of its own and does not match
            // its underlying integer; it falls through to the value type branch and is sent as
            // text. That branch must stay behind the specific ones, since the numbers, char and
            // bool are value types too and would all become text. A reference type other than
            // string is refused, with its class name in the message.
            const ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
            if (klass == corlib.m_String)
                Add(key, As<System::String>(value.Get()));
            else if (klass == corlib.m_Char)
                Add(key, Unboxed<char16_t>(value));
            else if (klass == corlib.m_SByte)
                Add(key, Unboxed<std::int8_t>(value));
            else if (klass == corlib.m_Byte)
                Add(key, Unboxed<std::uint8_t>(value));
            else if (klass == corlib.m_Int16)
                Add(key, Unboxed<std::int16_t>(value));
            else if (klass == corlib.m_UInt16)
                Add(key, Unboxed<std::uint16_t>(value));
            else if (klass == corlib.m_Int32)
                Add(key, Unboxed<std::int32_t>(value));
            else if (klass == corlib.m_UInt32)
                Add(key, Unboxed<std::uint32_t>(value));
            else if (klass == corlib.m_Int64)
                Add(key, Unboxed<std::int64_t>(value));
            else if (klass == corlib.m_UInt64)
                Add(key, Unboxed<std::uint64_t>(value));
            else if (klass == corlib.m_Boolean)
                Add(key, Unboxed<std::uint8_t>(value) != 0);
            else if (klass == corlib.m_Single)
                Add(key, Unboxed<float>(value));
            else if (klass == corlib.m_Double)
                Add(key, Unboxed<double>(value));
            else if (klass == System::Decimal::s_ScriptingClass)
                Add(key, Unboxed<System::Decimal>(value));
            else if (ScriptingClassIsValueType(klass))
                Add(key, ValueText(value));
            else
                RaiseArgumentException("Invalid type: %s. Only value types and strings are supported",
                                        ScriptingClassGetName(klass));
        }
        return true;
    }

    // ---- OrvanAnalyticsHandler

    Ref<OrvanAnalyticsHandler> OrvanAnalyticsHandler::New()
    {
        // As with CustomEventData, the object is unusable until Construct has created its native
        // side.
        auto* made = static_cast<OrvanAnalyticsHandler*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }
    void OrvanAnalyticsHandler::Construct() { HANDLER_ICALL("InternalCreate").Call<void>(Raw(this)); }
    void OrvanAnalyticsHandler::Dispose() { HANDLER_ICALL("InternalDestroy").Call<void>(Raw(this)); }
    void OrvanAnalyticsHandler::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { HANDLER_ICALL("InternalDestroy").Call<void>(Raw(this)); });
    }

    AnalyticsResult OrvanAnalyticsHandler::Transaction(StringRef productId, double amount, StringRef currency,
                                                       StringRef receiptPurchaseData, StringRef signature,
                                                       bool usingIAPService)
    {
        // A missing receipt or signature is sent as an empty string, so the native call gets a
        // string object for both. The product id and currency are passed on as they came, null
        // included.
        if (receiptPurchaseData == nullptr)
            receiptPurchaseData = Scripting::NewString("");
        if (signature == nullptr)
            signature = Scripting::NewString("");
        return HANDLER_ICALL("InternalTransaction")
            .Call<std::int32_t>(Raw(this), productId.Get(), amount, currency.Get(), receiptPurchaseData.Get(),
                                signature.Get(), std::int32_t(usingIAPService));
    }
    AnalyticsResult OrvanAnalyticsHandler::CustomEvent(StringRef customEventName)
    {
        // The short way for an event without parameters: the name goes over directly and no
        // CustomEventData is made.
        return HANDLER_ICALL("SendCustomEventName").Call<std::int32_t>(Raw(this), customEventName.Get());
    }
    AnalyticsResult OrvanAnalyticsHandler::CustomEvent(Ref<CustomEventData> eventData)
    {
        // Passes the script object of the event; its native data is reached through that object,
        // so it must not have been disposed before this call.
        return HANDLER_ICALL("SendCustomEvent").Call<std::int32_t>(Raw(this), Raw(eventData.Get()));
    }

    // ---- AnalyticsService

    Ref<OrvanAnalyticsHandler> AnalyticsService::GetHandler()
    {
        // The handler is made on first use and kept in the static field, so later calls, from
        // native code or from scripts through GetHandler, share one native handler.
        if (s_Handler == nullptr)
            s_Handler = OrvanAnalyticsHandler::New();
        return s_Handler;
    }

    AnalyticsResult AnalyticsService::CustomEvent(StringRef customEventName, const EventParameters* eventData)
    {
        // The null test comes first so that the conversion to UTF-8 runs on a real string. The
        // raise is relied on to leave the function, since the code below uses the name.
        if (customEventName == nullptr || Scripting::ToUTF8(customEventName).empty())
            RaiseArgumentException("%s", "Cannot set custom event name to an empty or null string");
        const Ref<OrvanAnalyticsHandler> handler = GetHandler();
        // Null parameters and an empty collection take different paths: null sends the name alone,
        // while an empty collection still sends a CustomEventData, just without entries.
        if (eventData == nullptr)
            return handler->CustomEvent(customEventName);
        // Released by its finaliser, not here.
        const Ref<CustomEventData> data = CustomEventData::New(customEventName);
        // Filled completely before the send: a value of an unsupported type raises here, and then
        // nothing is sent.
        data->Add(*eventData);
        return handler->CustomEvent(data);
    }

    AnalyticsResult AnalyticsService::Transaction(StringRef productId, double amount, StringRef currency,
                                                  StringRef receiptPurchaseData, StringRef signature,
                                                  bool usingIAPService)
    {
        return GetHandler()->Transaction(productId, amount, currency, receiptPurchaseData, signature, usingIAPService);
    }

    AnalyticsResult AnalyticsService::Transaction(StringRef productId, System::Decimal amount, StringRef currency,
                                                  StringRef receiptPurchaseData, StringRef signature,
                                                  bool usingIAPService)
    {
        // The amount is now a double, so this picks the overload above and does not call itself.
        return Transaction(productId, System::Decimal::ToDouble(amount), currency, receiptPurchaseData, signature,
                           usingIAPService);
    }
}

namespace OrvanEngine
{
    // Registers the three classes, each in its own scope with its own builder, and each derived
    // from the corlib's Object. Members that are left out, such as the Add overloads and
    // CustomEvent, are not registered here and stay callable from native code.
    void RegisterAnalyticsClasses(ScriptingImagePtr image)
    {
        using namespace Analytics;
        constexpr char kNamespace[] = "OrvanEngine.Analytics";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<CustomEventData> builder(image, kNamespace, "CustomEventData", root);
            // The field that ties the script object to its native one is declared to the runtime
            // as part of the object's layout.
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Method<&CustomEventData::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<OrvanAnalyticsHandler> builder(image, kNamespace, "OrvanAnalyticsHandler", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Method<&OrvanAnalyticsHandler::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            ORVAN_SCRIPTING_METHOD(builder, Transaction);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AnalyticsService> builder(image, kNamespace, "AnalyticsService", root);
            // Registered as private: scripts are meant to go through GetHandler, which makes the
            // handler when the field is still null.
            builder.StaticField("s_Handler", &AnalyticsService::s_Handler, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetHandler);
            // Transaction has two overloads, so its bare address would be ambiguous; the cast
            // selects the one with the decimal amount. The double version is not registered and
            // serves as its native helper.
            builder.Method<static_cast<AnalyticsResult (*)(Ref<System::String>, System::Decimal, Ref<System::String>,
                                                           Ref<System::String>, Ref<System::String>, bool)>(
                &AnalyticsService::Transaction)>("Transaction", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Register();
        }
    }
}
