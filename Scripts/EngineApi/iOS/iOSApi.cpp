/*
 * Forwards the script-side iOS objects to the engine's internal calls and registers their classes
 * with the scripting runtime. Ad events run the other way: native code calls a registered static
 * Fire method, which invokes the delegate held in a static field. Notification accessors pass the
 * object itself to the native, which works from its wrapper handle, and convert strings, enums,
 * flags and dates on the way. Finalizers release the native side through the same kind of call.
 * RegisterIOSClasses must have run before objects of these classes can be created from script.
 */
#include "Scripts/EngineApi/iOS/iOSApi.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <cmath>
#include <limits>

// These four macros fix the managed class name, so a call site gives just the method. Both strings
// together name the native, and a misspelt one is not caught by the compiler.
#define BANNER_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.iOS.ADBannerView", method)
#define INTERSTITIAL_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.iOS.ADInterstitialAd", method)
#define LOCAL_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.iOS.LocalNotification", method)
#define REMOTE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.iOS.RemoteNotification", method)

namespace OrvanEngine::iOS
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // An event without subscribers is a null delegate, so the check makes raising it do
        // nothing instead of invoking through null. An exception from a subscriber is not caught
        // here and travels on to the caller.
        template <class Handler>
        void Fire(const Ref<Handler>& handler)
        {
            if (handler != nullptr)
                handler->Invoke();
        }

        // Wraps the raw string pointer a native returns in a typed reference. A null pointer stays
        // a null reference, which is how a notification without an alert body reads back.
        StringRef AsString(ScriptingStringPtr text)
        {
            return StringRef(text);
        }

        // Seconds to ticks, truncated toward zero; a date past what ticks
        // hold (or not a number) stops at the nearest end instead of
        // wrapping.
        std::int64_t TicksFromSeconds(double seconds)
        {
            // One second is 10000000 ticks, so 0.5 becomes 5000000. Fractions of a tick are cut
            // toward zero on both sides: 1.9 ticks give 1, and -1.9 give -1.
            const double ticks = std::trunc(seconds * 10000000.0);
            // Tested first because comparisons with NaN are false: it would pass both range checks
            // below and reach the integer cast, which is undefined for it. Zero makes get_fireDate
            // return the reference date.
            if (std::isnan(ticks))
                return 0;
            // As a double this literal rounds up to 2^63, one more than the largest int64. Hence
            // the test below uses >=, as 2^63 itself would already overflow the cast. Infinity is
            // caught here too.
            constexpr double kMax = 9223372036854775807.0;
            if (ticks >= kMax)
                return std::numeric_limits<std::int64_t>::max();
            // -kMax is exactly -2^63, the smallest int64, so returning the minimum is also exact
            // when the two are equal.
            if (ticks <= -kMax)
                return std::numeric_limits<std::int64_t>::min();
            return std::int64_t(ticks);
        }

        // Registers one event's delegate type as a class nested in its ad class. The owner must be
        // registered already, because its class pointer is needed as the declaring type.
        template <class Handler>
        void RegisterHandler(ScriptingImagePtr image, const char* nameSpace, const char* name, ScriptingClassPtr owner)
        {
            // MulticastDelegate is the base class, as for delegates declared in C#; it is what
            // lets several subscribers be combined in one field.
            Scripting::ClassBuilder<Handler> builder(image, nameSpace, name, System::MulticastDelegate::s_ScriptingClass);
            builder.DeclaringType(owner);
            builder.Register();
        }

        // Adds two tick counts and stops at the int64 limits instead of wrapping. Needed because
        // TicksFromSeconds may return a limit itself: the reference date plus the maximum would
        // otherwise turn into a negative date.
        std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
        {
            std::int64_t sum = 0;
            // Overflow needs two operands of the same sign, so the sign of b alone tells which
            // limit was passed.
            if (__builtin_add_overflow(a, b, &sum))
                return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
            return sum;
        }
    }

    // Static, since the event belongs to the class and not to one banner: subscribers are not told
    // which banner it concerns.
    void ADBannerView::FireBannerWasClicked() { Fire(BannerWasClicked); }
    void ADBannerView::FireBannerWasLoaded() { Fire(BannerWasLoaded); }
    void ADBannerView::FireBannerFailedToLoad() { Fire(BannerFailedToLoad); }

    // Unlike the notification classes, the native receives the bare handle value and not the
    // object. The field is not cleared here, and a zero handle is passed on like another value.
    void ADBannerView::Finalize()
    {
        WrapperCalls::FinalizeAfter(
            [this] { BANNER_ICALL("Native_DestroyBanner").Call<void>(std::intptr_t(bannerHandle.m_Value)); });
    }

    // Same path as the banner events: native code calls these by their registered names and Fire
    // skips an event with no subscribers.
    void ADInterstitialAd::FireInterstitialWasLoaded() { Fire(InterstitialWasLoaded); }
    void ADInterstitialAd::FireInterstitialWasViewed() { Fire(InterstitialWasViewed); }

    // Hands interstitialHandle by value to the native destroy call, in the same way as the
    // banner's finalizer.
    void ADInterstitialAd::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] {
            INTERSTITIAL_ICALL("Native_DestroyInterstitial").Call<void>(std::intptr_t(interstitialHandle.m_Value));
        });
    }

    // Nothing in this class's C++ code assigns wrapperHandle. InitWrapper gets the whole object so
    // that the native can store the handle in it, and the other calls depend on this having run
    // first.
    void LocalNotification::Construct() { LOCAL_ICALL("InitWrapper").Call<void>(Raw(this)); }

    // Uses the same Destroy that scripts can call, so an object destroyed by hand gets a second
    // call when it is collected. The native has to accept that, and leaves the handle zero.
    void LocalNotification::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { Destroy(); });
    }

    // The native counts seconds from the reference date as a double, while DateTime counts ticks
    // from year 1. For 0.5 seconds the sum is 631139040000000000 + 5000000 = 631139040005000000
    // ticks.
    System::DateTime LocalNotification::get_fireDate()
    {
        const double seconds = LOCAL_ICALL("GetFireDate").Call<double>(Raw(this));
        System::DateTime date{};
        // Reads the static field rather than the constant, as set_fireDate does. Both must use the
        // same base or a date would shift on its way through the native.
        date.Construct(SaturatingAdd(referenceDateTicks, TicksFromSeconds(seconds)));
        return date;
    }

    // The inverse of get_fireDate. The native value is an absolute time, so a local date has to be
    // moved to UTC before its ticks are compared with the UTC reference.
    void LocalNotification::set_fireDate(System::DateTime value)
    {
        const System::DateTime universal = value.ToUniversalTime();
        // The subtraction is done in integers before the conversion to double. The absolute tick
        // count is beyond 2^53 and could lose ticks, while a distance of up to 2^53 ticks, about
        // 28 years, converts exactly. Dates before 2001 give negative seconds.
        LOCAL_ICALL("SetFireDate")
            .Call<void>(Raw(this), double(universal.get_Ticks() - referenceDateTicks) / 10000000.0);
    }

    StringRef LocalNotification::get_timeZone()
    {
        return AsString(LOCAL_ICALL("get_timeZone").Call<ScriptingStringPtr>(Raw(this)));
    }

    // Passes the raw string pointer as it is; a null reference goes to the native as null and is
    // not turned into an empty string.
    void LocalNotification::set_timeZone(StringRef value)
    {
        LOCAL_ICALL("set_timeZone").Call<void>(Raw(this), value.Get());
    }

    CalendarUnit LocalNotification::get_repeatInterval()
    {
        // A plain cast without a check, so a value the native returns that has no enumerator
        // reaches the script as its bare number.
        return CalendarUnit(LOCAL_ICALL("get_repeatInterval").Call<std::int32_t>(Raw(this)));
    }

    void LocalNotification::set_repeatInterval(CalendarUnit value)
    {
        LOCAL_ICALL("set_repeatInterval").Call<void>(Raw(this), std::int32_t(value));
    }

    CalendarIdentifier LocalNotification::get_repeatCalendar()
    {
        return CalendarIdentifier(LOCAL_ICALL("get_repeatCalendar").Call<std::int32_t>(Raw(this)));
    }

    // No range check on this side: the number goes to the native, which keeps its previous
    // calendar when it does not know the new one. After setting 3 and then 42, the getter still
    // returns 3.
    void LocalNotification::set_repeatCalendar(CalendarIdentifier value)
    {
        LOCAL_ICALL("set_repeatCalendar").Call<void>(Raw(this), std::int32_t(value));
    }

    StringRef LocalNotification::get_alertBody()
    {
        return AsString(LOCAL_ICALL("get_alertBody").Call<ScriptingStringPtr>(Raw(this)));
    }

    // Null is allowed and reads back as null through get_alertBody.
    void LocalNotification::set_alertBody(StringRef value)
    {
        LOCAL_ICALL("set_alertBody").Call<void>(Raw(this), value.Get());
    }

    StringRef LocalNotification::get_alertAction()
    {
        return AsString(LOCAL_ICALL("get_alertAction").Call<ScriptingStringPtr>(Raw(this)));
    }

    void LocalNotification::set_alertAction(StringRef value)
    {
        LOCAL_ICALL("set_alertAction").Call<void>(Raw(this), value.Get());
    }

    // Flags cross the native boundary as 32-bit integers, so another width on one side would break
    // the call. A non-zero result counts as true.
    bool LocalNotification::get_hasAction() { return LOCAL_ICALL("get_hasAction").Call<std::int32_t>(Raw(this)) != 0; }

    void LocalNotification::set_hasAction(bool value)
    {
        // Sends exactly 1 or 0, matching the non-zero test in the getter.
        LOCAL_ICALL("set_hasAction").Call<void>(Raw(this), std::int32_t(value ? 1 : 0));
    }

    StringRef LocalNotification::get_alertLaunchImage()
    {
        return AsString(LOCAL_ICALL("get_alertLaunchImage").Call<ScriptingStringPtr>(Raw(this)));
    }

    void LocalNotification::set_alertLaunchImage(StringRef value)
    {
        LOCAL_ICALL("set_alertLaunchImage").Call<void>(Raw(this), value.Get());
    }

    std::int32_t LocalNotification::get_applicationIconBadgeNumber()
    {
        return LOCAL_ICALL("get_applicationIconBadgeNumber").Call<std::int32_t>(Raw(this));
    }

    // The number is passed through unchanged, negative values included; there is no limit on this
    // side.
    void LocalNotification::set_applicationIconBadgeNumber(std::int32_t value)
    {
        LOCAL_ICALL("set_applicationIconBadgeNumber").Call<void>(Raw(this), value);
    }

    StringRef LocalNotification::get_soundName()
    {
        return AsString(LOCAL_ICALL("get_soundName").Call<ScriptingStringPtr>(Raw(this)));
    }

    void LocalNotification::set_soundName(StringRef value)
    {
        LOCAL_ICALL("set_soundName").Call<void>(Raw(this), value.Get());
    }

    // Static, so no object is passed: the native takes no arguments, and adding Raw here would
    // break its signature.
    StringRef LocalNotification::get_defaultSoundName()
    {
        return AsString(LOCAL_ICALL("get_defaultSoundName").Call<ScriptingStringPtr>());
    }

    // The native returns an untyped object pointer, which As turns into a reference of the
    // requested type. Scripts have to cast the result to the type they stored.
    Ref<System::Object> LocalNotification::get_userInfo()
    {
        return As<System::Object>(LOCAL_ICALL("get_userInfo").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void LocalNotification::set_userInfo(Ref<System::Object> value)
    {
        LOCAL_ICALL("set_userInfo").Call<void>(Raw(this), value.Get());
    }

    // Can be reached from a script and again from Finalize. The native clears wrapperHandle to 0,
    // which makes the repeated call harmless.
    void LocalNotification::Destroy() { LOCAL_ICALL("Destroy").Call<void>(Raw(this)); }

    // Follows LocalNotification: the finalizer repeats the public Destroy, so one object may be
    // destroyed twice.
    void RemoteNotification::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { Destroy(); });
    }

    // The remote notification has getters and no setters. They call natives registered under its
    // own class name, so they are separate from the local ones despite the equal method names.
    StringRef RemoteNotification::get_alertBody()
    {
        return AsString(REMOTE_ICALL("get_alertBody").Call<ScriptingStringPtr>(Raw(this)));
    }

    // Same 32-bit flag convention as the local notification.
    bool RemoteNotification::get_hasAction()
    {
        return REMOTE_ICALL("get_hasAction").Call<std::int32_t>(Raw(this)) != 0;
    }

    std::int32_t RemoteNotification::get_applicationIconBadgeNumber()
    {
        return REMOTE_ICALL("get_applicationIconBadgeNumber").Call<std::int32_t>(Raw(this));
    }

    StringRef RemoteNotification::get_soundName()
    {
        return AsString(REMOTE_ICALL("get_soundName").Call<ScriptingStringPtr>(Raw(this)));
    }

    // Returned as a plain Object reference, like the local notification's user info.
    Ref<System::Object> RemoteNotification::get_userInfo()
    {
        return As<System::Object>(REMOTE_ICALL("get_userInfo").Call<ScriptingObjectPtr>(Raw(this)));
    }

    void RemoteNotification::Destroy() { REMOTE_ICALL("Destroy").Call<void>(Raw(this)); }

    // Describes the enums, ad classes, delegates and notifications to the runtime. The strings are
    // the names by which scripts and native code find these members, so changing one breaks its
    // users without a compile error.
    void RegisterIOSClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine.iOS";
        // The Fire methods need the static attribute because they have no object; native code
        // calls them on the class.
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        // System.Object, the parent class for the two ad classes and the two notification classes.
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        // The enums are registered ahead of LocalNotification, whose accessors use them in their
        // signatures.
        Scripting::RegisterEnum<CalendarUnit>(image, kNamespace, "CalendarUnit");
        Scripting::RegisterEnum<CalendarIdentifier>(image, kNamespace, "CalendarIdentifier");

        // Declared outside the builder's block because the delegate registrations that follow need
        // the finished class as their declaring type.
        ScriptingClassPtr banner;
        {
            Scripting::ClassBuilder<ADBannerView> builder(image, kNamespace, "ADBannerView", root);
            builder.Field("bannerHandle", &ADBannerView::bannerHandle, kFieldAttributePrivate);
            // Each event is exposed as a private static field under the event's own name, backed
            // by the C++ static whose address is given here. Subscribing and firing thus work on
            // one and the same delegate.
            builder.StaticField("BannerWasClicked", &ADBannerView::BannerWasClicked, kFieldAttributePrivate);
            builder.StaticField("BannerWasLoaded", &ADBannerView::BannerWasLoaded, kFieldAttributePrivate);
            builder.StaticField("BannerFailedToLoad", &ADBannerView::BannerFailedToLoad, kFieldAttributePrivate);
            builder.Method<&ADBannerView::FireBannerWasClicked>("FireBannerWasClicked", kStatic);
            builder.Method<&ADBannerView::FireBannerWasLoaded>("FireBannerWasLoaded", kStatic);
            builder.Method<&ADBannerView::FireBannerFailedToLoad>("FireBannerFailedToLoad", kStatic);
            banner = builder.Register();
        }
        RegisterHandler<ADBannerView::BannerWasClickedHandler>(image, kNamespace, "BannerWasClickedHandler", banner);
        RegisterHandler<ADBannerView::BannerWasLoadedHandler>(image, kNamespace, "BannerWasLoadedHandler", banner);
        RegisterHandler<ADBannerView::BannerFailedToLoadHandler>(image, kNamespace, "BannerFailedToLoadHandler",
                                                                 banner);

        // Same order as for the banner: class first, then the delegate types nested in it.
        ScriptingClassPtr interstitial;
        {
            Scripting::ClassBuilder<ADInterstitialAd> builder(image, kNamespace, "ADInterstitialAd", root);
            builder.Field("interstitialHandle", &ADInterstitialAd::interstitialHandle, kFieldAttributePrivate);
            builder.StaticField("InterstitialWasLoaded", &ADInterstitialAd::InterstitialWasLoaded,
                                kFieldAttributePrivate);
            builder.StaticField("InterstitialWasViewed", &ADInterstitialAd::InterstitialWasViewed,
                                kFieldAttributePrivate);
            builder.Method<&ADInterstitialAd::FireInterstitialWasLoaded>("FireInterstitialWasLoaded", kStatic);
            builder.Method<&ADInterstitialAd::FireInterstitialWasViewed>("FireInterstitialWasViewed", kStatic);
            interstitial = builder.Register();
        }
        RegisterHandler<ADInterstitialAd::InterstitialWasLoadedHandler>(image, kNamespace,
                                                                        "InterstitialWasLoadedHandler", interstitial);
        RegisterHandler<ADInterstitialAd::InterstitialWasViewedHandler>(image, kNamespace,
                                                                        "InterstitialWasViewedHandler", interstitial);
        {
            Scripting::ClassBuilder<LocalNotification> builder(image, kNamespace, "LocalNotification", root);
            builder.Field("wrapperHandle", &LocalNotification::wrapperHandle, kFieldAttributePrivate);
            // Registered from the mutable static, not from kReferenceDateTicks, because a field
            // needs storage with an address and the date conversions read this one.
            builder.StaticField("referenceDateTicks", &LocalNotification::referenceDateTicks, kFieldAttributePrivate);
            // ".ctor" is the runtime's fixed name for an instance constructor; creating the object
            // from script runs Construct through it.
            builder.Method<&LocalNotification::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_fireDate);
            ORVAN_SCRIPTING_METHOD(builder, set_fireDate);
            ORVAN_SCRIPTING_METHOD(builder, get_timeZone);
            ORVAN_SCRIPTING_METHOD(builder, set_timeZone);
            ORVAN_SCRIPTING_METHOD(builder, get_repeatInterval);
            ORVAN_SCRIPTING_METHOD(builder, set_repeatInterval);
            ORVAN_SCRIPTING_METHOD(builder, get_repeatCalendar);
            ORVAN_SCRIPTING_METHOD(builder, set_repeatCalendar);
            ORVAN_SCRIPTING_METHOD(builder, get_alertBody);
            ORVAN_SCRIPTING_METHOD(builder, set_alertBody);
            ORVAN_SCRIPTING_METHOD(builder, get_alertAction);
            ORVAN_SCRIPTING_METHOD(builder, set_alertAction);
            ORVAN_SCRIPTING_METHOD(builder, get_hasAction);
            ORVAN_SCRIPTING_METHOD(builder, set_hasAction);
            ORVAN_SCRIPTING_METHOD(builder, get_alertLaunchImage);
            ORVAN_SCRIPTING_METHOD(builder, set_alertLaunchImage);
            ORVAN_SCRIPTING_METHOD(builder, get_applicationIconBadgeNumber);
            ORVAN_SCRIPTING_METHOD(builder, set_applicationIconBadgeNumber);
            ORVAN_SCRIPTING_METHOD(builder, get_soundName);
            ORVAN_SCRIPTING_METHOD(builder, set_soundName);
            // Needs the static variant of the macro, as the method has no object.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_defaultSoundName);
            ORVAN_SCRIPTING_METHOD(builder, get_userInfo);
            ORVAN_SCRIPTING_METHOD(builder, set_userInfo);
            ORVAN_SCRIPTING_METHOD(builder, Destroy);
            // Properties refer to accessors by name, so each string must match a method registered
            // above. defaultSoundName names no setter and is therefore read-only.
            builder.Property("fireDate", "get_fireDate", "set_fireDate")
                .Property("timeZone", "get_timeZone", "set_timeZone")
                .Property("repeatInterval", "get_repeatInterval", "set_repeatInterval")
                .Property("repeatCalendar", "get_repeatCalendar", "set_repeatCalendar")
                .Property("alertBody", "get_alertBody", "set_alertBody")
                .Property("alertAction", "get_alertAction", "set_alertAction")
                .Property("hasAction", "get_hasAction", "set_hasAction")
                .Property("alertLaunchImage", "get_alertLaunchImage", "set_alertLaunchImage")
                .Property("applicationIconBadgeNumber", "get_applicationIconBadgeNumber",
                          "set_applicationIconBadgeNumber")
                .Property("soundName", "get_soundName", "set_soundName")
                .Property("defaultSoundName", "get_defaultSoundName")
                .Property("userInfo", "get_userInfo", "set_userInfo");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<RemoteNotification> builder(image, kNamespace, "RemoteNotification", root);
            builder.Field("wrapperHandle", &RemoteNotification::wrapperHandle, kFieldAttributePrivate);
            // Registered so that scripts can call a constructor, although Construct does nothing
            // for this class.
            builder.Method<&RemoteNotification::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_alertBody);
            ORVAN_SCRIPTING_METHOD(builder, get_hasAction);
            ORVAN_SCRIPTING_METHOD(builder, get_applicationIconBadgeNumber);
            ORVAN_SCRIPTING_METHOD(builder, get_soundName);
            ORVAN_SCRIPTING_METHOD(builder, get_userInfo);
            ORVAN_SCRIPTING_METHOD(builder, Destroy);
            // Getter names alone make these properties read-only, in line with the class having no
            // setters.
            builder.Property("alertBody", "get_alertBody")
                .Property("hasAction", "get_hasAction")
                .Property("applicationIconBadgeNumber", "get_applicationIconBadgeNumber")
                .Property("soundName", "get_soundName")
                .Property("userInfo", "get_userInfo");
            builder.Register();
        }
    }
}
