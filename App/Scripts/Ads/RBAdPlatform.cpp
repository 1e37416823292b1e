/*
 * Carries out the ad operations through interchangeable adapters, which differ in whether they
 * reach the native ad library, write history or only log. The device adapter calls through the
 * replaceable table s_Entries inside an exception guard and then writes its records; the recording
 * and simulated adapters write such records without that table, and the log-only ones write mostly
 * debug lines. History lines go to RBAdManager, debug lines to its logger when the adapter's
 * DebugMode is on. The two callback operations work in the other direction: they raise the
 * cross-promotion events that the rest of the program subscribes to. RBAdMediation holds the
 * adapter in use and makes the device one when none is set.
 */
#include "App/Scripts/Ads/RBAdPlatform.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Pods/AdMediation/RBAdBridge.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <exception>
#include <string>

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using std::u16string;

    namespace
    {
        // The argument labels and joining texts.
        constexpr char16_t kObjectLabel[] = u"object: ";
        constexpr char16_t kBannerTypeLabel[] = u"banner type: ";
        // Starts with a space because it follows the object name or banner type on the same debug
        // line.
        constexpr char16_t kResultLabel[] = u" result: ";
        constexpr char16_t kOrientationLabel[] = u"orientation: ";
        constexpr char16_t kAmountLabel[] = u"amount: ";
        constexpr char16_t kTextLabel[] = u"text: ";
        constexpr char16_t kWidthLabel[] = u"banner width: ";
        constexpr char16_t kHeightLabel[] = u"banner height: ";
        constexpr char16_t kDisabledLabel[] = u"ad disabled: ";
        constexpr char16_t kSimulatedWidthLabel[] = u"simulated banner width: ";
        constexpr char16_t kSimulatedHeightLabel[] = u"simulated banner height: ";
        // The two joining texts carry a space at both ends, as they stand between two values on
        // one line.
        constexpr char16_t kBannerTypeJoin[] = u" with banner type ";
        constexpr char16_t kRewardTextJoin[] = u" with text ";
        constexpr char16_t kNewSceneTypeLine[] = u"NewSceneEvent: flag type ";
        constexpr char16_t kBooleanTypeName[] = u"System.Boolean";
        constexpr char16_t kSimulatedTitle[] = u"Simulated ";
        constexpr char16_t kNewLine[] = u"\n";

        // The device adapter reads this table at the moment of each call, so a table put in by
        // SetEntryPoints takes effect with the next operation.
        RBAdEntryPoints s_Entries = NativeAdEntryPoints();

        u16string Title(const char16_t* operation)
        {
            return u16string(operation);
        }
        // Used for history titles only: "PauseSceneEvent" becomes "Simulated PauseSceneEvent".
        u16string SimulatedTitle(const char16_t* operation)
        {
            return kSimulatedTitle + u16string(operation);
        }
        // The start of a debug line, for example "SetUserInfo: ", to which the caller adds its
        // values.
        u16string DebugText(const char16_t* operation)
        {
            return u16string(operation) + u": ";
        }

        // Adds the line break itself, so callers pass bare lines and one call makes one entry.
        void History(const u16string& line)
        {
            RBAdManager::AppendHistory(line + kNewLine);
        }

        // The flag decides only whether the line is logged. Callers have already built the text by
        // then, so whatever they call while building it runs with debugging off as well.
        void Debug(bool on, const u16string& line)
        {
            if (on)
                RBAdManager::get_logger()->Log(Text(line));
        }

        // The enumeration name of the engine's screen orientation.
        u16string OrientationName(std::int32_t value)
        {
            // The position in the table is the enumeration value, so 3 gives "LandscapeLeft". An
            // entry put in the middle would shift the names after it.
            static constexpr const char16_t* kNames[] = {u"Unknown", u"Portrait", u"PortraitUpsideDown",
                                                         u"LandscapeLeft", u"LandscapeRight", u"AutoRotation"};
            // Both ends are checked before the table is indexed; a value outside it, such as 7,
            // comes back as the text "7".
            if (value >= 0 && value < std::int32_t(sizeof(kNames) / sizeof(kNames[0])))
                return kNames[value];
            return IntText(value);
        }

        // The native call inside the guard: what it throws is logged through
        // the manager's logger and the fallback answers.
        template <class R, class Call>
        R Guarded(Call call, R fallback)
        {
            // The scripting exception has its own handler, placed first, because it already
            // carries an exception object that can be logged as it is. Something thrown that
            // matches neither handler still leaves this function.
            try
            {
                return call();
            }
            catch (const ThrownScriptingException& thrown)
            {
                // Without a logger the failure goes unlogged, and the caller still gets the
                // fallback.
                if (const Ref<RBScriptLogger> logger = RBAdManager::get_logger())
                    logger->LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())));
            }
            catch (const std::exception& error)
            {
                if (const Ref<RBScriptLogger> logger = RBAdManager::get_logger())
                {
                    // A C++ exception has no scripting object, so one is made from its what() text
                    // to suit LogException.
                    logger->LogException(Ref<System::Exception>(static_cast<System::Exception*>(
                        NewScriptingException(System::Exception::s_ScriptingClass, error.what()))));
                }
            }
            // Reached only after one of the handlers has run.
            return fallback;
        }

        // Turns "did it throw" into a value: true when the call came back, false when the guard
        // caught something. Most callers drop it; the two ad listener operations record it as
        // their result.
        template <class Call>
        bool GuardedVoid(Call call)
        {
            return Guarded<bool>([&] {
                call();
                return true;
            }, false);
        }

        // Returns a temporary string. Callers take c_str() from it inside the native call's own
        // argument list, which keeps the text alive until that call returns and no longer.
        std::string C(const StringRef& text)
        {
            return Scripting::ToUTF8(text);
        }

        // AdDisabledCallback and CrossPromoCallback are the same in every
        // adapter but for the history title.
        void AdDisabled(bool debug, const u16string& title, const u16string& debugText, const StringRef& answer)
        {
            // The title passed in ends with a space, so the answer follows it on the same line.
            // This line is written before the event is raised, and so stands ahead of whatever the
            // event's handlers add.
            History(title + Units(answer));
            // Works on a copy, so the history and debug lines keep the answer's own capitals.
            u16string lowered = Units(answer);
            // Lowers A to Z only, for instance 'Y' (89) to 'y' (121); other characters stay as
            // they are.
            for (char16_t& c : lowered)
            {
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
            }
            // An answer counts as "disabled" only if it equals kDisabledAnswer whole, apart from
            // capitals. That constant must hold no capital A to Z, or nothing could match it.
            // Other answers, an empty one among them if the constant is not empty, raise the event
            // with false.
            RBCrossPromoEvents::RaiseAdDisabled(lowered == kDisabledAnswer);
            // Written after the event, and from a fresh query rather than from the answer, so the
            // history shows what the mediation reports at that point.
            History(kDisabledLabel + BoolText(RBAdMediation::IsAdDisabled()));
            Debug(debug, debugText + Units(answer));
        }

        // Raises the event first, unlike AdDisabled: history lines written by handlers during the
        // event come before this title.
        void CrossPromo(bool debug, const u16string& title, const u16string& debugText)
        {
            RBCrossPromoEvents::RaiseCrossPromo();
            History(title);
            Debug(debug, debugText);
        }

        // Makes three history lines: the title, the object and the banner type.
        void ListenerHistory(const u16string& title, const StringRef& objectName, const StringRef& bannerType)
        {
            History(title);
            History(kObjectLabel + Units(objectName));
            History(kBannerTypeLabel + Units(bannerType));
        }

        // With the names "Ads" and "top" this gives "AddAdListener: Ads with banner type top".
        u16string ListenerDebug(const char16_t* operation, const StringRef& objectName, const StringRef& bannerType)
        {
            return DebugText(operation) + Units(objectName) + kBannerTypeJoin + Units(bannerType);
        }
    }

    // The table is filled by position, so the addresses must stand in the order in which
    // RBAdEntryPoints declares its members. Two entries with the same signature could change
    // places without a compile error, and the wrong native function would then be called.
    RBAdEntryPoints NativeAdEntryPoints()
    {
        return RBAdEntryPoints{
            &_setUserInfo,
            &_newSceneEvent,
            &_pauseSceneEvent,
            &_resumeSceneEvent,
            &_applicationInactiveEvent,
            &_orientationChanged,
            &_addAdListener,
            &_removeAdListener,
            &_enableCross,
            &_isAdDisabled,
            &_disableAd,
            &_setInterstitialListenerWithGameObject,
            &_removeInterstitialListener,
            &_isInterstitialLoaded,
            &_isVideoLoaded,
            &_showInterstitial,
            &_showMandatoryInterstitial,
            &_showInterstitialOnExit,
            &_showRewardedVideo,
            &_isRewardedVideoReady,
            &_getBannerWidth,
            &_getBannerHeight,
        };
    }

    namespace
    {
        // The history lines and debug lines an operation writes, the same in
        // the device, recording and simulated adapters but for the
        // simulated one's own titles.
        struct Records
        {
            // Filled from the adapter's DebugMode each time, as a Records object is made anew for
            // every operation and keeps nothing between them.
            bool debug;
            // Changes the history titles only; the debug text is worded the same either way.
            bool simulated;

            u16string T(const char16_t* operation) const
            {
                return simulated ? SimulatedTitle(operation) : Title(operation);
            }
            // Title line and debug text + tail.
            void Notice(const char16_t* operation, const u16string& tail = u16string()) const
            {
                // The tail reaches the debug line alone. For SetUserInfo this means that the
                // history shows the title but not the user info.
                History(T(operation));
                Debug(debug, DebugText(operation) + tail);
            }
            void Orientation(const u16string& name) const
            {
                // The name gets a history line of its own, but shares one debug line with the
                // operation.
                History(T(u"OrientationChanged"));
                History(kOrientationLabel + name);
                Debug(debug, DebugText(u"OrientationChanged") + name);
            }
            // The result part only where the adapter has a result.
            void Listener(const char16_t* operation, const StringRef& objectName, const StringRef& bannerType,
                          const u16string& result = u16string()) const
            {
                // The result is added to the debug line only; the history does not show whether
                // the call succeeded.
                ListenerHistory(T(operation), objectName, bannerType);
                Debug(debug, ListenerDebug(operation, objectName, bannerType) + result);
            }
            void WithObject(const char16_t* operation, const StringRef& objectName, const u16string& result = u16string()) const
            {
                // Two history lines, title and object; as with Listener, the result goes to the
                // debug line alone.
                History(T(operation));
                History(kObjectLabel + Units(objectName));
                Debug(debug, DebugText(operation) + Units(objectName) + result);
            }
            void Reward(std::int32_t amount, const StringRef& text) const
            {
                // Three history lines, while the debug text joins the values, as in
                // "ShowRewardedVideo: 5 with text coins".
                History(T(u"ShowRewardedVideo"));
                History(kAmountLabel + IntText(amount));
                History(kTextLabel + Units(text));
                Debug(debug, DebugText(u"ShowRewardedVideo") + IntText(amount) + kRewardTextJoin + Units(text));
            }
            void CrossPromoCallback() const { CrossPromo(debug, T(u"CrossPromoCallback"), DebugText(u"CrossPromoCallback")); }
            void AdDisabledCallback(const StringRef& answer) const
            {
                // The space at the end of the title separates it from the answer that AdDisabled
                // puts straight after it.
                AdDisabled(debug, T(u"AdDisabledCallback "), DebugText(u"AdDisabledCallback"), answer);
            }
            // A query's debug line: the answer, or nothing where the adapter
            // has none to tell.
            bool Query(const char16_t* operation, bool answer, bool withValue) const
            {
                // Writes no history, and hands the answer back unchanged so that an adapter can
                // record and return in one statement.
                Debug(debug, DebugText(operation) + (withValue ? BoolText(answer) : u16string()));
                return answer;
            }
            std::int32_t Size(const char16_t* operation, const char16_t* label, std::int32_t value, bool withValue) const
            {
                // The history line shows the value in any case, even a 0 that stands for "no
                // answer"; withValue governs the debug line only.
                History(label + IntText(value));
                Debug(debug, DebugText(operation) + (withValue ? IntText(value) : u16string()));
                return value;
            }
        };

        u16string ScreenOrientation()
        {
            return OrientationName(OrvanEngine::Screen::get_orientation());
        }
    }

    // ---- RBDeviceAdPlatform: the guarded native call, then its records ----

    Ref<RBDeviceAdPlatform> RBDeviceAdPlatform::New()
    {
        return Ref<RBDeviceAdPlatform>(static_cast<RBDeviceAdPlatform*>(NewScriptingObject(s_ScriptingClass)));
    }

    // Copies the whole table, so the caller's own may go away afterwards. Every entry has to be
    // filled, because the operations call through them without a null check.
    void RBDeviceAdPlatform::SetEntryPoints(const RBAdEntryPoints& entries)
    {
        s_Entries = entries;
    }

    const RBAdEntryPoints& RBDeviceAdPlatform::GetEntryPoints()
    {
        return s_Entries;
    }

    // Shows the pattern of the device operations: the guard keeps a caught failure from leaving
    // the method, so the records are written even when the native call threw.
    void RBDeviceAdPlatform::SetUserInfo(StringRef userInfo)
    {
        GuardedVoid([&] { s_Entries.setUserInfo(C(userInfo).c_str()); });
        Records{DebugMode, false}.Notice(u"SetUserInfo", Units(userInfo));
    }

    void RBDeviceAdPlatform::NewSceneEvent()
    {
        GuardedVoid([&] { s_Entries.newSceneEvent(); });
        Records{DebugMode, false}.Notice(u"NewSceneEvent");
        // A second line for the debug log only, "NewSceneEvent: flag type System.Boolean"; the
        // history has just the title.
        Debug(DebugMode, u16string(kNewSceneTypeLine) + kBooleanTypeName);
    }

    void RBDeviceAdPlatform::PauseSceneEvent()
    {
        GuardedVoid([&] { s_Entries.pauseSceneEvent(); });
        Records{DebugMode, false}.Notice(u"PauseSceneEvent");
    }

    void RBDeviceAdPlatform::ResumeSceneEvent()
    {
        GuardedVoid([&] { s_Entries.resumeSceneEvent(); });
        Records{DebugMode, false}.Notice(u"ResumeSceneEvent");
    }

    void RBDeviceAdPlatform::ApplicationInactiveEvent()
    {
        GuardedVoid([&] { s_Entries.applicationInactiveEvent(); });
        Records{DebugMode, false}.Notice(u"ApplicationInactiveEvent");
    }

    void RBDeviceAdPlatform::OrientationChanged()
    {
        // The orientation is read once, so the native side and the records get the same name.
        // Value 1 is sent as "Portrait".
        const u16string name = ScreenOrientation();
        GuardedVoid([&] { s_Entries.orientationChanged(C(Text(name)).c_str()); });
        Records{DebugMode, false}.Orientation(name);
    }

    void RBDeviceAdPlatform::AddAdListener(StringRef objectName, StringRef bannerType)
    {
        // Success means that the native call returned without throwing; it says nothing about
        // whether an ad will follow.
        const bool success = GuardedVoid([&] { s_Entries.addAdListener(C(objectName).c_str(), C(bannerType).c_str()); });
        Records{DebugMode, false}.Listener(u"AddAdListener", objectName, bannerType, kResultLabel + BoolText(success));
    }

    void RBDeviceAdPlatform::RemoveAdListener(StringRef objectName, StringRef bannerType)
    {
        // As in AddAdListener, the result is false only when the guard caught an exception.
        const bool success = GuardedVoid([&] { s_Entries.removeAdListener(C(objectName).c_str(), C(bannerType).c_str()); });
        Records{DebugMode, false}.Listener(u"RemoveAdListener", objectName, bannerType, kResultLabel + BoolText(success));
    }

    void RBDeviceAdPlatform::EnableCross(StringRef objectName)
    {
        // The method name goes along with the object name, and here it is a constant rather than
        // the caller's choice.
        GuardedVoid([&] { s_Entries.enableCross(C(objectName).c_str(), kCrossPromoMethod); });
        Records{DebugMode, false}.WithObject(u"EnableCross", objectName);
    }

    // An incoming notice, so no native call is made: it raises the event and writes the records.
    void RBDeviceAdPlatform::CrossPromoCallback()
    {
        Records{DebugMode, false}.CrossPromoCallback();
    }

    bool RBDeviceAdPlatform::IsAdDisabled()
    {
        // If the native call throws, the answer is false, so ads count as not disabled.
        const bool answer = Guarded<bool>([&] { return s_Entries.isAdDisabled(); }, false);
        return Records{DebugMode, false}.Query(u"IsAdDisabled", answer, true);
    }

    void RBDeviceAdPlatform::DisableAd(StringRef objectName)
    {
        // Only the request is made and recorded here. The disabled event is raised in
        // AdDisabledCallback, when an answer is handed to it.
        GuardedVoid([&] { s_Entries.disableAd(C(objectName).c_str(), kAdDisabledMethod); });
        Records{DebugMode, false}.WithObject(u"DisableAd", objectName);
    }

    void RBDeviceAdPlatform::AdDisabledCallback(StringRef answer)
    {
        Records{DebugMode, false}.AdDisabledCallback(answer);
    }

    bool RBDeviceAdPlatform::SetInterstitialListener(StringRef objectName)
    {
        // The native answer itself is returned, unlike in AddAdListener; false can therefore mean
        // either a refusal or a caught exception.
        const bool answer =
            Guarded<bool>([&] { return s_Entries.setInterstitialListenerWithGameObject(C(objectName).c_str()); }, false);
        Records{DebugMode, false}.WithObject(u"SetInterstitialListener", objectName, kResultLabel + BoolText(answer));
        return answer;
    }

    void RBDeviceAdPlatform::RemoveInterstitialListener()
    {
        GuardedVoid([&] { s_Entries.removeInterstitialListener(); });
        Records{DebugMode, false}.Notice(u"RemoveInterstitialListener");
    }

    bool RBDeviceAdPlatform::IsInterstitialLoaded()
    {
        // A failed query counts as "not loaded".
        const bool answer = Guarded<bool>([&] { return s_Entries.isInterstitialLoaded(); }, false);
        return Records{DebugMode, false}.Query(u"IsInterstitialLoaded", answer, true);
    }

    bool RBDeviceAdPlatform::IsVideoLoaded()
    {
        const bool answer = Guarded<bool>([&] { return s_Entries.isVideoLoaded(); }, false);
        return Records{DebugMode, false}.Query(u"IsVideoLoaded", answer, true);
    }

    void RBDeviceAdPlatform::ShowInterstitial()
    {
        // Does not ask IsInterstitialLoaded first; a caller that cares has to do so itself.
        GuardedVoid([&] { s_Entries.showInterstitial(); });
        Records{DebugMode, false}.Notice(u"ShowInterstitial");
    }

    void RBDeviceAdPlatform::ShowMandatoryInterstitial()
    {
        GuardedVoid([&] { s_Entries.showMandatoryInterstitial(); });
        Records{DebugMode, false}.Notice(u"ShowMandatoryInterstitial");
    }

    void RBDeviceAdPlatform::ShowInterstitialOnExit()
    {
        GuardedVoid([&] { s_Entries.showInterstitialOnExit(); });
        Records{DebugMode, false}.Notice(u"ShowInterstitialOnExit");
    }

    void RBDeviceAdPlatform::ShowRewardedVideo(std::int32_t amount, StringRef text)
    {
        // The amount is passed on as it is, with no range check. No reward event is raised here,
        // only the request is recorded.
        GuardedVoid([&] { s_Entries.showRewardedVideo(amount, C(text).c_str()); });
        Records{DebugMode, false}.Reward(amount, text);
    }

    bool RBDeviceAdPlatform::IsRewardedVideoReady()
    {
        // As with the other queries, a caught exception reads as "not ready".
        const bool answer = Guarded<bool>([&] { return s_Entries.isRewardedVideoReady(); }, false);
        return Records{DebugMode, false}.Query(u"IsRewardedVideoReady", answer, true);
    }

    std::int32_t RBDeviceAdPlatform::GetBannerWidth()
    {
        // The fallback is 0, so a failed query puts "banner width: 0" in the history, and callers
        // have to reckon with a zero width.
        const std::int32_t width = Guarded<std::int32_t>([&] { return s_Entries.getBannerWidth(); }, 0);
        return Records{DebugMode, false}.Size(u"GetBannerWidth", kWidthLabel, width, true);
    }

    std::int32_t RBDeviceAdPlatform::GetBannerHeight()
    {
        const std::int32_t height = Guarded<std::int32_t>([&] { return s_Entries.getBannerHeight(); }, 0);
        return Records{DebugMode, false}.Size(u"GetBannerHeight", kHeightLabel, height, true);
    }

    // ---- RBRecordingAdPlatform and RBSimulatedAdPlatform: the records
    // without the native side ----

#define RB_RECORDED_OPERATIONS(Adapter, simulatedTitles)                                                     \
    void Adapter::SetUserInfo(StringRef userInfo)                                                           \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Notice(u"SetUserInfo", Units(userInfo));                        \
    }                                                                                                       \
    void Adapter::PauseSceneEvent() { Records{DebugMode, simulatedTitles}.Notice(u"PauseSceneEvent"); }      \
    void Adapter::ResumeSceneEvent() { Records{DebugMode, simulatedTitles}.Notice(u"ResumeSceneEvent"); }    \
    void Adapter::ApplicationInactiveEvent()                                                                \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Notice(u"ApplicationInactiveEvent");                            \
    }                                                                                                       \
    void Adapter::OrientationChanged() { Records{DebugMode, simulatedTitles}.Orientation(ScreenOrientation()); } \
    void Adapter::AddAdListener(StringRef objectName, StringRef bannerType)                                 \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Listener(u"AddAdListener", objectName, bannerType);             \
    }                                                                                                       \
    void Adapter::RemoveAdListener(StringRef objectName, StringRef bannerType)                              \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Listener(u"RemoveAdListener", objectName, bannerType);          \
    }                                                                                                       \
    void Adapter::CrossPromoCallback() { Records{DebugMode, simulatedTitles}.CrossPromoCallback(); }         \
    void Adapter::AdDisabledCallback(StringRef answer) { Records{DebugMode, simulatedTitles}.AdDisabledCallback(answer); } \
    bool Adapter::SetInterstitialListener(StringRef objectName)                                             \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.WithObject(u"SetInterstitialListener", objectName);             \
        return false;                                                                                       \
    }                                                                                                       \
    void Adapter::RemoveInterstitialListener()                                                              \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Notice(u"RemoveInterstitialListener");                          \
    }                                                                                                       \
    bool Adapter::IsInterstitialLoaded() { return Records{DebugMode, simulatedTitles}.Query(u"IsInterstitialLoaded", false, false); } \
    bool Adapter::IsVideoLoaded() { return Records{DebugMode, simulatedTitles}.Query(u"IsVideoLoaded", false, false); } \
    void Adapter::ShowInterstitial() { Records{DebugMode, simulatedTitles}.Notice(u"ShowInterstitial"); }    \
    void Adapter::ShowMandatoryInterstitial()                                                               \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Notice(u"ShowMandatoryInterstitial");                           \
    }                                                                                                       \
    void Adapter::ShowInterstitialOnExit() { Records{DebugMode, simulatedTitles}.Notice(u"ShowInterstitialOnExit"); } \
    void Adapter::ShowRewardedVideo(std::int32_t amount, StringRef text)                                    \
    {                                                                                                       \
        Records{DebugMode, simulatedTitles}.Reward(amount, text);                                           \
    }                                                                                                       \
    bool Adapter::IsRewardedVideoReady() { return Records{DebugMode, simulatedTitles}.Query(u"IsRewardedVideoReady", false, false); }

    // Writes out the operations that both adapters share; the flag only picks the "Simulated "
    // titles. Their loaded and ready queries and SetInterstitialListener answer false. The
    // operations in which the two differ are written by hand below, and the macro must not define
    // those as well.
    RB_RECORDED_OPERATIONS(RBRecordingAdPlatform, false)
    RB_RECORDED_OPERATIONS(RBSimulatedAdPlatform, true)
#undef RB_RECORDED_OPERATIONS

    void RBRecordingAdPlatform::NewSceneEvent()
    {
        // Unlike the device adapter, adds no debug line about the flag type.
        Records{DebugMode, false}.Notice(u"NewSceneEvent");
    }

    void RBRecordingAdPlatform::EnableCross(StringRef objectName)
    {
        // Leaves no trace in the history; the device and simulated adapters write a title and an
        // object line here.
        Debug(DebugMode, DebugText(u"EnableCross") + Units(objectName));
    }

    bool RBRecordingAdPlatform::IsAdDisabled()
    {
        // A fixed false, even after DisableAd, since this adapter does not note that call.
        return Records{DebugMode, false}.Query(u"IsAdDisabled", false, false);
    }

    void RBRecordingAdPlatform::DisableAd(StringRef objectName)
    {
        // Records the request and stops there: no callback is run and no event raised.
        Records{DebugMode, false}.WithObject(u"DisableAd", objectName);
    }

    std::int32_t RBRecordingAdPlatform::GetBannerWidth()
    {
        // With no native side there is no size to tell, so 0 is returned and shown in the history,
        // while the debug line leaves the value out.
        return Records{DebugMode, false}.Size(u"GetBannerWidth", kWidthLabel, 0, false);
    }

    std::int32_t RBRecordingAdPlatform::GetBannerHeight()
    {
        return Records{DebugMode, false}.Size(u"GetBannerHeight", kHeightLabel, 0, false);
    }

    void RBSimulatedAdPlatform::NewSceneEvent()
    {
        // The level name follows the title on one line, which is why the operation text ends with
        // a space: a level "Menu" gives "Simulated NewSceneEvent Menu".
        History(SimulatedTitle(u"NewSceneEvent ") + Units(OrvanEngine::Application::get_loadedLevelName()));
        Debug(DebugMode, DebugText(u"NewSceneEvent"));
    }

    void RBSimulatedAdPlatform::EnableCross(StringRef objectName)
    {
        Records{DebugMode, true}.WithObject(u"EnableCross", objectName);
    }

    bool RBSimulatedAdPlatform::IsAdDisabled()
    {
        // Answers from the adapter's own flag, which DisableAd sets. The debug line does not show
        // the value.
        return Records{DebugMode, true}.Query(u"IsAdDisabled", adDisabled, false);
    }

    void RBSimulatedAdPlatform::DisableAd(StringRef objectName)
    {
        // Set before the callback, because AdDisabled raises the event and queries the state
        // during it; a query that reaches this adapter then already answers true.
        adDisabled = true;
        // Plays the part of the native answer within the same call. The callback's history lines
        // therefore stand before the "Simulated DisableAd" title.
        AdDisabledCallback(Text(kDisabledAnswer));
        Records{DebugMode, true}.WithObject(u"DisableAd", objectName);
    }

    std::int32_t RBSimulatedAdPlatform::GetBannerWidth()
    {
        // Half the screen width in integer division: 1136 gives 568.
        const std::int32_t width = OrvanEngine::Screen::get_width() / 2;
        return Records{DebugMode, true}.Size(u"GetBannerWidth", kSimulatedWidthLabel, width, false);
    }

    // Scales the height with the screen's width: 640 gives 640 * 50 / 320 = 100, and 1136 gives
    // 177, rounded down. The product is formed unsigned, so it cannot run into signed overflow.
    std::int32_t RBSimulatedAdPlatform::GetBannerHeight()
    {
        // The width, not the height: a phone banner's 320 by 50 points.
        const std::int32_t height = std::int32_t(std::uint32_t(OrvanEngine::Screen::get_width()) * 50u) / 320;
        return Records{DebugMode, true}.Size(u"GetBannerHeight", kSimulatedHeightLabel, height, false);
    }

    // ---- The log-only adapters ----

    const char16_t* RBLogAdPlatform::Wording() const
    {
        // The wording is the prefix of the adapter's debug lines. Calls go through Wording(), so
        // an adapter can change the prefix without rewriting its operations; the echo adapter
        // defines nothing else here.
        return u"[log] ";
    }
    const char16_t* RBEchoAdPlatform::Wording() const
    {
        return u"[echo] ";
    }
    const char16_t* RBOrientationLogAdPlatform::Wording() const
    {
        return u"[orientation log] ";
    }

// DebugText returns a string object, which is what lets + join the plain literals on both sides of
// it. RB_LOG_LINE(u"PauseSceneEvent", u"") gives "[log] PauseSceneEvent: " with this adapter's
// wording.
#define RB_LOG_LINE(operation, rest) Debug(DebugMode, Wording() + DebugText(operation) + (rest))

    void RBLogAdPlatform::SetUserInfo(StringRef userInfo)
    {
        RB_LOG_LINE(u"SetUserInfo", Units(userInfo));
    }
    void RBLogAdPlatform::NewSceneEvent()
    {
        RB_LOG_LINE(u"NewSceneEvent", u"");
        // The inner brackets are needed: without them Wording() and kNewSceneTypeLine, two plain
        // character pointers, would be added first, and that does not compile.
        Debug(DebugMode, Wording() + (kNewSceneTypeLine + u16string(kBooleanTypeName)));
    }
    void RBLogAdPlatform::PauseSceneEvent()
    {
        RB_LOG_LINE(u"PauseSceneEvent", u"");
    }
    void RBLogAdPlatform::ResumeSceneEvent()
    {
        RB_LOG_LINE(u"ResumeSceneEvent", u"");
    }
    void RBLogAdPlatform::ApplicationInactiveEvent()
    {
        RB_LOG_LINE(u"ApplicationInactiveEvent", u"");
    }
    void RBLogAdPlatform::OrientationChanged()
    {
        // The name goes to the debug log only; the history gets nothing.
        RB_LOG_LINE(u"OrientationChanged", OrientationName(OrvanEngine::Screen::get_orientation()));
    }
    void RBOrientationLogAdPlatform::OrientationChanged()
    {
        // Differs from the plain log adapter in that it writes two history lines as well. One
        // reading of the orientation serves both the history and the debug line.
        const u16string name = ScreenOrientation();
        History(Title(u"OrientationChanged"));
        History(kOrientationLabel + name);
        RB_LOG_LINE(u"OrientationChanged", name);
    }
    void RBLogAdPlatform::AddAdListener(StringRef objectName, StringRef bannerType)
    {
        // RB_LOG_LINE does not fit here, since ListenerDebug already begins with the operation and
        // its colon.
        Debug(DebugMode, Wording() + ListenerDebug(u"AddAdListener", objectName, bannerType));
    }
    void RBLogAdPlatform::RemoveAdListener(StringRef objectName, StringRef bannerType)
    {
        Debug(DebugMode, Wording() + ListenerDebug(u"RemoveAdListener", objectName, bannerType));
    }
    void RBLogAdPlatform::EnableCross(StringRef objectName)
    {
        RB_LOG_LINE(u"EnableCross", Units(objectName));
    }
    void RBLogAdPlatform::CrossPromoCallback()
    {
        // More than a log line: the event is raised and the title goes into the history, just as
        // in the other adapters, so subscribers still hear of it.
        CrossPromo(DebugMode, Title(u"CrossPromoCallback"), Wording() + DebugText(u"CrossPromoCallback"));
    }
    bool RBLogAdPlatform::IsAdDisabled()
    {
        RB_LOG_LINE(u"IsAdDisabled", u"");
        // The answer is fixed, and the debug line ends after the colon because there is no value
        // to tell.
        return false;
    }
    void RBLogAdPlatform::DisableAd(StringRef objectName)
    {
        // Only logged. Nothing is remembered, so IsAdDisabled goes on answering false.
        RB_LOG_LINE(u"DisableAd", Units(objectName));
    }
    void RBLogAdPlatform::AdDisabledCallback(StringRef answer)
    {
        // Like CrossPromoCallback, this does the full work: it compares the answer, raises the
        // event and writes history. Only the debug line carries the adapter's own wording.
        AdDisabled(DebugMode, Title(u"AdDisabledCallback "), Wording() + DebugText(u"AdDisabledCallback"), answer);
    }
    bool RBLogAdPlatform::SetInterstitialListener(StringRef objectName)
    {
        RB_LOG_LINE(u"SetInterstitialListener", Units(objectName));
        // Nothing is registered, and the caller is told so.
        return false;
    }
    void RBLogAdPlatform::RemoveInterstitialListener()
    {
        RB_LOG_LINE(u"RemoveInterstitialListener", u"");
    }
    bool RBLogAdPlatform::IsInterstitialLoaded()
    {
        RB_LOG_LINE(u"IsInterstitialLoaded", u"");
        // With this fixed answer, a caller that waits for a loaded ad before showing it gets no
        // further with this adapter.
        return false;
    }
    bool RBLogAdPlatform::IsVideoLoaded()
    {
        RB_LOG_LINE(u"IsVideoLoaded", u"");
        return false;
    }
    void RBLogAdPlatform::ShowInterstitial()
    {
        RB_LOG_LINE(u"ShowInterstitial", u"");
    }
    void RBLogAdPlatform::ShowMandatoryInterstitial()
    {
        RB_LOG_LINE(u"ShowMandatoryInterstitial", u"");
    }
    void RBLogAdPlatform::ShowInterstitialOnExit()
    {
        RB_LOG_LINE(u"ShowInterstitialOnExit", u"");
    }
    void RBLogAdPlatform::ShowRewardedVideo(std::int32_t amount, StringRef text)
    {
        // Same wording as the device adapter's debug line, behind the prefix, but the history has
        // no amount or text lines and no reward is raised.
        RB_LOG_LINE(u"ShowRewardedVideo", IntText(amount) + kRewardTextJoin + Units(text));
    }
    bool RBLogAdPlatform::IsRewardedVideoReady()
    {
        RB_LOG_LINE(u"IsRewardedVideoReady", u"");
        return false;
    }
    std::int32_t RBLogAdPlatform::GetBannerWidth()
    {
        RB_LOG_LINE(u"GetBannerWidth", u"");
        // Returns 0 without the history line that the recording adapter writes for the same
        // answer.
        return 0;
    }
    std::int32_t RBLogAdPlatform::GetBannerHeight()
    {
        RB_LOG_LINE(u"GetBannerHeight", u"");
        return 0;
    }

#undef RB_LOG_LINE

    // ---- RBAdMediation ----

    Ref<IRBAdPlatform> RBAdMediation::get_platform()
    {
        // Made on first need, so a platform that was set beforehand is kept and no device adapter
        // is created in its place.
        if (platform == nullptr)
            platform = RBDeviceAdPlatform::New();
        return platform;
    }

    void RBAdMediation::ResetStatics()
    {
        // The next get_platform makes a fresh device adapter, and whatever the old adapter kept,
        // such as the simulated one's adDisabled, does not carry over to it. The table s_Entries
        // is not touched here, so entries put in by SetEntryPoints stay in force.
        platform = nullptr;
    }
}
