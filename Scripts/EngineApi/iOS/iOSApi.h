/*
 * Declares the C++ layouts that stand behind the script objects. An ad class pairs a native handle
 * per object with static delegates per class, so events are shared by its instances. A
 * notification holds a wrapper handle, and its accessors ask the native side each time instead of
 * caching values. A local notification has to be constructed before its accessors are used, and
 * finalizers hand the native resource back.
 */
#pragma once
// The iOS services' script classes ("OrvanEngine.dll", OrvanEngine.iOS): the
// system banner and interstitial ads, whose static events native code
// raises by name, and local and remote notifications over their native
// wrappers. Main thread.

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <cstdint>

namespace OrvanEngine::iOS
{
    // Passed to native code unchanged.
    enum class CalendarUnit : std::int32_t
    {
        // Each value is a single bit, from 2 (1 << 1) to 2048 (1 << 11). Zero has no enumerator,
        // yet the getter's unchecked cast can still return it.
        Era = 2,
        Year = 4,
        Month = 8,
        Day = 16,
        Hour = 32,
        Minute = 64,
        Second = 128,
        Week = 256,
        Weekday = 512,
        WeekdayOrdinal = 1024,
        Quarter = 2048,
    };

    // Consecutive numbers from 0 to 10 that go to native code as they are, so the order must not
    // change. A number outside this range is ignored by the native setter.
    enum class CalendarIdentifier : std::int32_t
    {
        GregorianCalendar = 0,
        BuddhistCalendar = 1,
        ChineseCalendar = 2,
        HebrewCalendar = 3,
        IslamicCalendar = 4,
        IslamicCivilCalendar = 5,
        JapaneseCalendar = 6,
        RepublicOfChinaCalendar = 7,
        PersianCalendar = 8,
        IndianCalendar = 9,
        ISO8601Calendar = 10,
    };

// Declares a separate delegate type per event, with no arguments and no result. Separate types let
// each one be registered as its own class nested in the ad class. The macro is undefined again
// after the two ad classes.
#define ORVAN_IOS_EVENT_DELEGATE(Name)                       \
    class Name final : public Scripting::Delegate<void()>    \
    {                                                        \
        ORVAN_SCRIPTING_CLASS(Name)                          \
    };

    // The handle belongs to one object, the events to the class. Firing an event does not involve
    // a particular instance.
    class ADBannerView : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ADBannerView)
    public:
        ORVAN_IOS_EVENT_DELEGATE(BannerWasClickedHandler)
        ORVAN_IOS_EVENT_DELEGATE(BannerWasLoadedHandler)
        ORVAN_IOS_EVENT_DELEGATE(BannerFailedToLoadHandler)

        // Each event's subscribers in order; one that raises ends the call.
        static void FireBannerWasClicked();
        static void FireBannerWasLoaded();
        static void FireBannerFailedToLoad();
        // Native_DestroyBanner with the handle.
        void Finalize();

        // Passed by value to the native destroy call in Finalize.
        Scripting::NativeInt bannerHandle;

        // Null until somebody subscribes. Being static, these keep their subscribers, and what
        // those capture, until they are reassigned.
        inline static Scripting::Ref<BannerWasClickedHandler> BannerWasClicked;
        inline static Scripting::Ref<BannerWasLoadedHandler> BannerWasLoaded;
        inline static Scripting::Ref<BannerFailedToLoadHandler> BannerFailedToLoad;
    };

    // Built like ADBannerView, with two events of its own and a handle released in Finalize.
    class ADInterstitialAd : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ADInterstitialAd)
    public:
        ORVAN_IOS_EVENT_DELEGATE(InterstitialWasLoadedHandler)
        ORVAN_IOS_EVENT_DELEGATE(InterstitialWasViewedHandler)

        static void FireInterstitialWasLoaded();
        static void FireInterstitialWasViewed();
        // Passes interstitialHandle to Native_DestroyInterstitial.
        void Finalize();

        Scripting::NativeInt interstitialHandle;

        inline static Scripting::Ref<InterstitialWasLoadedHandler> InterstitialWasLoaded;
        inline static Scripting::Ref<InterstitialWasViewedHandler> InterstitialWasViewed;
    };

#undef ORVAN_IOS_EVENT_DELEGATE

    // A script object in front of a native notification. The accessors pass this object to the
    // native, so changes take effect there at once and a read returns what the native kept, which
    // may differ from what was set.
    class LocalNotification : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(LocalNotification)
    public:
        // 2001-01-01 00:00:00 UTC, the platform's reference date, in ticks.
        static constexpr std::int64_t kReferenceDateTicks = 631139040000000000;

        // The constructor: the native wrapper and its notification.
        void Construct();
        // Calls Destroy, also when a script has already done so.
        void Finalize();

        System::DateTime get_fireDate();
        // Converted to UTC first.
        void set_fireDate(System::DateTime value);
        Scripting::Ref<System::String> get_timeZone();
        void set_timeZone(Scripting::Ref<System::String> value);
        CalendarUnit get_repeatInterval();
        void set_repeatInterval(CalendarUnit value);
        CalendarIdentifier get_repeatCalendar();
        void set_repeatCalendar(CalendarIdentifier value);
        Scripting::Ref<System::String> get_alertBody();
        // Null is accepted and comes back as null.
        void set_alertBody(Scripting::Ref<System::String> value);
        Scripting::Ref<System::String> get_alertAction();
        void set_alertAction(Scripting::Ref<System::String> value);
        bool get_hasAction();
        void set_hasAction(bool value);
        Scripting::Ref<System::String> get_alertLaunchImage();
        void set_alertLaunchImage(Scripting::Ref<System::String> value);
        std::int32_t get_applicationIconBadgeNumber();
        void set_applicationIconBadgeNumber(std::int32_t value);
        Scripting::Ref<System::String> get_soundName();
        void set_soundName(Scripting::Ref<System::String> value);
        static Scripting::Ref<System::String> get_defaultSoundName();
        Scripting::Ref<System::Object> get_userInfo();
        void set_userInfo(Scripting::Ref<System::Object> value);
        // May be called repeatedly; afterwards wrapperHandle is 0.
        void Destroy();

        // Written by the native side, which receives the whole object in Construct and Destroy.
        Scripting::NativeInt wrapperHandle;

        // The base used by both date conversions. It is a variable because it is registered as a
        // static script field; the constant supplies its starting value.
        inline static std::int64_t referenceDateTicks = kReferenceDateTicks;
    };

    // The read-only counterpart of LocalNotification, with getters and Destroy but no setters.
    class RemoteNotification : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RemoteNotification)
    public:
        // Empty, unlike LocalNotification: constructing one from script creates no native wrapper.
        void Construct() {}
        void Finalize();

        Scripting::Ref<System::String> get_alertBody();
        bool get_hasAction();
        std::int32_t get_applicationIconBadgeNumber();
        Scripting::Ref<System::String> get_soundName();
        Scripting::Ref<System::Object> get_userInfo();
        void Destroy();

        Scripting::NativeInt wrapperHandle;
    };

    // Reads the corlib classes and the MulticastDelegate class, so those must be set up before
    // this is called.
    void RegisterIOSClasses(ScriptingImagePtr image);
}
