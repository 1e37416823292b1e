#pragma once
// The script face of the analytics service ("OrvanEngine.dll",
// OrvanEngine.Analytics): AnalyticsService with its one process-wide
// handler, OrvanAnalyticsHandler over the native service, and
// CustomEventData, a named event whose typed parameters are added on the
// native side one at a time. Main thread.
//
// Parameter tables are plain C++ values in insertion order: script code is
// C++, and the runtime has no generic dictionary class.

#include "Platform/ManagedRuntime/ManagedDecimal.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace OrvanEngine::Analytics
{
    // The native side's result codes; 1 when no analytics is available.
    using AnalyticsResult = std::int32_t;
    using EventParameters = std::vector<std::pair<Scripting::Ref<System::String>, Scripting::Ref<System::Object>>>;

    class CustomEventData : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CustomEventData)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static Scripting::Ref<CustomEventData> New(StringRef name);
        void Construct(StringRef name);
        void Dispose();
        void Finalize();

        bool Add(StringRef key, StringRef value);
        bool Add(StringRef key, bool value);
        bool Add(StringRef key, char16_t value);
        bool Add(StringRef key, std::uint8_t value);
        bool Add(StringRef key, std::int8_t value);
        bool Add(StringRef key, std::int16_t value);
        bool Add(StringRef key, std::uint16_t value);
        bool Add(StringRef key, std::int32_t value);
        bool Add(StringRef key, std::uint32_t value);
        bool Add(StringRef key, std::int64_t value);
        bool Add(StringRef key, std::uint64_t value);
        // Through the decimal step: seven significant digits, so 0.1 stays
        // 0.1; NaN, infinities and magnitudes past 2^96 raise
        // System.OverflowException.
        bool Add(StringRef key, float value);
        bool Add(StringRef key, double value);
        // Through Decimal.ToDouble.
        bool Add(StringRef key, System::Decimal value);
        // Each value by its exact class; other value types as their text;
        // another reference type raises System.ArgumentException with the
        // earlier entries already added.
        bool Add(const EventParameters& eventData);

        // The double a float becomes through the decimal conversion.
        static double SingleThroughDecimal(float value);

        Scripting::NativeInt m_Ptr;
    };

    class OrvanAnalyticsHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(OrvanAnalyticsHandler)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static Scripting::Ref<OrvanAnalyticsHandler> New();
        void Construct();
        void Dispose();
        void Finalize();

        // A null receipt or signature goes as the empty string.
        AnalyticsResult Transaction(StringRef productId, double amount, StringRef currency, StringRef receiptPurchaseData,
                                    StringRef signature, bool usingIAPService);
        AnalyticsResult CustomEvent(StringRef customEventName);
        AnalyticsResult CustomEvent(Scripting::Ref<CustomEventData> eventData);

        Scripting::NativeInt m_Ptr;
    };

    class AnalyticsService : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(AnalyticsService)
    public:
        using StringRef = Scripting::Ref<System::String>;

        static Scripting::Ref<OrvanAnalyticsHandler> GetHandler();
        // A null or empty name raises System.ArgumentException before the
        // handler is touched; null parameters send the name alone.
        static AnalyticsResult CustomEvent(StringRef customEventName, const EventParameters* eventData);
        static AnalyticsResult Transaction(StringRef productId, double amount, StringRef currency,
                                           StringRef receiptPurchaseData, StringRef signature, bool usingIAPService);
        // The scripts' form: the amount through Decimal.ToDouble.
        static AnalyticsResult Transaction(StringRef productId, System::Decimal amount, StringRef currency,
                                           StringRef receiptPurchaseData, StringRef signature, bool usingIAPService);

        inline static Scripting::Ref<OrvanAnalyticsHandler> s_Handler;
    };
}

namespace OrvanEngine
{
    void RegisterAnalyticsClasses(ScriptingImagePtr image);
}
