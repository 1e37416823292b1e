/*
 * Gives scripts one set of static ad calls and lets what lies behind them be swapped at two
 * levels: the whole adapter, through the interface, or just the C functions under the device
 * adapter, through a table of function pointers. A call runs from a static method to get_platform
 * and then, by virtual dispatch, into the adapter held in the shared static field. EnableCross and
 * DisableAd return nothing to their caller; the interface has CrossPromoCallback and
 * AdDisabledCallback for what comes back. The debug flag belongs to the adapter object, so it
 * lasts only as long as that object stays in the field.
 */
#pragma once
// The ad facade and its platform adapters ("Assembly-CSharp.dll").
// RBAdMediation forwards every operation to the one IRBAdPlatform it makes
// on first use, an RBDeviceAdPlatform, which crosses to the native bridge
// through its C entry points: each call is guarded (what it throws goes to
// the manager's exception log and the answer becomes false or 0), appends
// its record to the manager's history text and, in debug mode, writes a
// debug line. The recording, simulated and three log-only adapters answer
// the same interface without the native side and guard nothing. Main
// thread.

#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace AdScripts
{
    // Each operation has a body that does nothing and, where it answers, answers false or 0, so a
    // direct subclass compiles without overriding any of them. The adapters below do not lean on
    // that: the macro declares an override of every operation for them, so a new operation has to
    // be added in both places. Because the macro's lines say override, a signature changed only
    // here stops the build instead of quietly leaving the default body in effect.
    class IRBAdPlatform : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IRBAdPlatform)
    public:
        virtual bool get_DebugMode() { return false; }
        virtual void set_DebugMode(bool) {}
        virtual void SetUserInfo(Scripting::StringRef) {}
        virtual void NewSceneEvent() {}
        virtual void PauseSceneEvent() {}
        virtual void ResumeSceneEvent() {}
        virtual void ApplicationInactiveEvent() {}
        virtual void OrientationChanged() {}
        virtual void AddAdListener(Scripting::StringRef, Scripting::StringRef) {}
        virtual void RemoveAdListener(Scripting::StringRef, Scripting::StringRef) {}
        virtual void EnableCross(Scripting::StringRef) {}
        virtual void CrossPromoCallback() {}
        virtual bool IsAdDisabled() { return false; }
        virtual void DisableAd(Scripting::StringRef) {}
        virtual void AdDisabledCallback(Scripting::StringRef) {}
        virtual bool SetInterstitialListener(Scripting::StringRef) { return false; }
        virtual void RemoveInterstitialListener() {}
        virtual bool IsInterstitialLoaded() { return false; }
        virtual bool IsVideoLoaded() { return false; }
        virtual void ShowInterstitial() {}
        virtual void ShowMandatoryInterstitial() {}
        virtual void ShowInterstitialOnExit() {}
        virtual void ShowRewardedVideo(std::int32_t, Scripting::StringRef) {}
        virtual bool IsRewardedVideoReady() { return false; }
        virtual std::int32_t GetBannerWidth() { return 0; }
        virtual std::int32_t GetBannerHeight() { return 0; }
    };

    // The native side's receivers that the adapters name, and the answer
    // that means "ads are disabled".
    inline constexpr char kCrossPromoMethod[] = "OnCrossPromoMessage";
    // The method names are narrow strings because the entries that take them, enableCross and
    // disableAd, have const char* parameters.
    inline constexpr char kAdDisabledMethod[] = "OnAdDisabledMessage";
    // Wide, unlike the method names, because it is matched with managed text, the StringRef that
    // AdDisabledCallback receives, and does not go through the C entries.
    inline constexpr char16_t kDisabledAnswer[] = u"disabled";

    // The bridge's C entry points as the device adapter calls them; a test
    // puts in entries of its own.
    struct RBAdEntryPoints
    {
        // The 22 entries cover the 26 interface operations less four: the two DebugMode accessors
        // and the two callbacks have no native counterpart. Text crosses as const char*, so the
        // StringRef arguments have to be converted before the call. The pointers have no default
        // initializers; a table built by hand must set each entry that may be called, since an
        // uninitialized local one holds indeterminate pointers.
        void (*setUserInfo)(const char* userInfo);
        void (*newSceneEvent)();
        void (*pauseSceneEvent)();
        void (*resumeSceneEvent)();
        void (*applicationInactiveEvent)();
        // The interface's OrientationChanged passes no argument, so the orientation text has to be
        // obtained on the adapter's side.
        void (*orientationChanged)(const char* orientation);
        void (*addAdListener)(const char* objectName, const char* bannerType);
        void (*removeAdListener)(const char* objectName, const char* bannerType);
        // A receiver is an object name plus a method name. Callers of EnableCross give only the
        // object, and the method comes from the constants above; disableAd below has the same
        // shape.
        void (*enableCross)(const char* objectName, const char* method);
        bool (*isAdDisabled)();
        void (*disableAd)(const char* objectName, const char* method);
        // Takes the object alone, with no method name, and reports its outcome at once as a bool,
        // unlike enableCross and disableAd.
        bool (*setInterstitialListenerWithGameObject)(const char* objectName);
        void (*removeInterstitialListener)();
        bool (*isInterstitialLoaded)();
        bool (*isVideoLoaded)();
        void (*showInterstitial)();
        void (*showMandatoryInterstitial)();
        void (*showInterstitialOnExit)();
        void (*showRewardedVideo)(std::int32_t amount, const char* text);
        bool (*isRewardedVideoReady)();
        std::int32_t (*getBannerWidth)();
        std::int32_t (*getBannerHeight)();
    };
    // The bridge's own entries.
    RBAdEntryPoints NativeAdEntryPoints();

// Declares the full override set once for the four adapters that derive directly from the
// interface. Everything but the DebugMode accessors is only declared, so each class using the
// macro must define the rest itself or fail to link. It must be expanded under public, and it is
// undefined after the last adapter so that the name does not reach files including this header.
#define RB_AD_PLATFORM_OPERATIONS                                                               \
    bool get_DebugMode() override { return DebugMode; }                                         \
    void set_DebugMode(bool value) override { DebugMode = value; }                              \
    void SetUserInfo(Scripting::StringRef userInfo) override;                                   \
    void NewSceneEvent() override;                                                              \
    void PauseSceneEvent() override;                                                            \
    void ResumeSceneEvent() override;                                                           \
    void ApplicationInactiveEvent() override;                                                   \
    void OrientationChanged() override;                                                         \
    void AddAdListener(Scripting::StringRef objectName, Scripting::StringRef bannerType) override;    \
    void RemoveAdListener(Scripting::StringRef objectName, Scripting::StringRef bannerType) override; \
    void EnableCross(Scripting::StringRef objectName) override;                                 \
    void CrossPromoCallback() override;                                                         \
    bool IsAdDisabled() override;                                                               \
    void DisableAd(Scripting::StringRef objectName) override;                                   \
    void AdDisabledCallback(Scripting::StringRef answer) override;                              \
    bool SetInterstitialListener(Scripting::StringRef objectName) override;                     \
    void RemoveInterstitialListener() override;                                                 \
    bool IsInterstitialLoaded() override;                                                       \
    bool IsVideoLoaded() override;                                                              \
    void ShowInterstitial() override;                                                           \
    void ShowMandatoryInterstitial() override;                                                  \
    void ShowInterstitialOnExit() override;                                                     \
    void ShowRewardedVideo(std::int32_t amount, Scripting::StringRef text) override;            \
    bool IsRewardedVideoReady() override;                                                       \
    std::int32_t GetBannerWidth() override;                                                     \
    std::int32_t GetBannerHeight() override;

    // Final, so tests vary its behaviour through the entry table rather than by deriving from it.
    class RBDeviceAdPlatform final : public IRBAdPlatform
    {
        ORVAN_SCRIPTING_CLASS(RBDeviceAdPlatform)
    public:
        RB_AD_PLATFORM_OPERATIONS
        static Scripting::Ref<RBDeviceAdPlatform> New();
        // Static, so a replaced table serves the device adapter that RBAdMediation makes for
        // itself; a test needs no access to that instance. Put the earlier table back afterwards,
        // taking a copy through GetEntryPoints before the change, because the replacement outlives
        // any one adapter.
        static void SetEntryPoints(const RBAdEntryPoints& entries);
        static const RBAdEntryPoints& GetEntryPoints();

        // The macro's accessors use this exact name, so a class that expands the macro must
        // declare it. It may stand after them, since member function bodies written inside a class
        // see all of its members.
        Scripting::Bool DebugMode;
    };

    // Records what the device adapter would, without the native side.
    class RBRecordingAdPlatform final : public IRBAdPlatform
    {
        ORVAN_SCRIPTING_CLASS(RBRecordingAdPlatform)
    public:
        RB_AD_PLATFORM_OPERATIONS
        Scripting::Bool DebugMode;
    };

    // Answers banner sizes from the screen and remembers a disabling.
    class RBSimulatedAdPlatform final : public IRBAdPlatform
    {
        ORVAN_SCRIPTING_CLASS(RBSimulatedAdPlatform)
    public:
        RB_AD_PLATFORM_OPERATIONS
        Scripting::Bool adDisabled;
        // Independent of adDisabled above: the accessors touch this flag alone.
        Scripting::Bool DebugMode;
    };

    // The three log-only adapters differ in their debug wording, and the
    // orientation one also records orientation changes.
    class RBLogAdPlatform : public IRBAdPlatform
    {
        // Not final, unlike the other adapters that expand the macro, because the next two classes
        // derive from it and inherit its operations.
        ORVAN_SCRIPTING_CLASS(RBLogAdPlatform)
    public:
        RB_AD_PLATFORM_OPERATIONS
        Scripting::Bool DebugMode;

    protected:
        // The hook through which a derived adapter changes the text without redefining the
        // operations.
        virtual const char16_t* Wording() const;
    };
    class RBEchoAdPlatform final : public RBLogAdPlatform
    {
        ORVAN_SCRIPTING_CLASS(RBEchoAdPlatform)
    protected:
        // The one thing this class changes; all operations, OrientationChanged included, are the
        // base's.
        const char16_t* Wording() const override;
    };
    class RBOrientationLogAdPlatform final : public RBLogAdPlatform
    {
        ORVAN_SCRIPTING_CLASS(RBOrientationLogAdPlatform)
    public:
        // Replaces the version the macro declared in the base. The call still arrives through the
        // interface's virtual method, so callers need not know which log adapter is in place.
        void OrientationChanged() override;

    protected:
        const char16_t* Wording() const override;
    };

#undef RB_AD_PLATFORM_OPERATIONS

    // Holds no logic of its own beyond choosing the adapter. Each forwarder fetches the adapter
    // anew, so a changed field takes effect from the next call, and results pass through
    // unaltered.
    class RBAdMediation final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdMediation)
    public:
        static Scripting::Ref<IRBAdPlatform> get_platform();

        // Even this call creates the adapter when there is none yet, so debug mode can be set
        // before any other ad call and is then in force for them.
        static void SetDebugMode(bool value) { get_platform()->set_DebugMode(value); }
        static void SetUserInfo(Scripting::StringRef userInfo) { get_platform()->SetUserInfo(userInfo); }
        static void NewSceneEvent() { get_platform()->NewSceneEvent(); }
        static void PauseSceneEvent() { get_platform()->PauseSceneEvent(); }
        static void ResumeSceneEvent() { get_platform()->ResumeSceneEvent(); }
        static void ApplicationInactiveEvent() { get_platform()->ApplicationInactiveEvent(); }
        static void OrientationChanged() { get_platform()->OrientationChanged(); }
        static void AddAdListener(Scripting::StringRef objectName, Scripting::StringRef bannerType)
        {
            get_platform()->AddAdListener(objectName, bannerType);
        }
        static void RemoveAdListener(Scripting::StringRef objectName, Scripting::StringRef bannerType)
        {
            get_platform()->RemoveAdListener(objectName, bannerType);
        }
        static void EnableCross(Scripting::StringRef objectName) { get_platform()->EnableCross(objectName); }
        static void CrossPromoCallback() { get_platform()->CrossPromoCallback(); }
        static bool IsAdDisabled() { return get_platform()->IsAdDisabled(); }
        static void DisableAd(Scripting::StringRef objectName) { get_platform()->DisableAd(objectName); }
        // Takes the answer as text, to be compared with kDisabledAnswer, and reaches the same
        // adapter object that DisableAd was forwarded to unless the field changed in between.
        static void AdDisabledCallback(Scripting::StringRef answer) { get_platform()->AdDisabledCallback(answer); }
        static bool SetInterstitialListener(Scripting::StringRef objectName)
        {
            return get_platform()->SetInterstitialListener(objectName);
        }
        static void RemoveInterstitialListener() { get_platform()->RemoveInterstitialListener(); }
        static bool IsInterstitialLoaded() { return get_platform()->IsInterstitialLoaded(); }
        static bool IsVideoLoaded() { return get_platform()->IsVideoLoaded(); }
        static void ShowInterstitial() { get_platform()->ShowInterstitial(); }
        static void ShowMandatoryInterstitial() { get_platform()->ShowMandatoryInterstitial(); }
        static void ShowInterstitialOnExit() { get_platform()->ShowInterstitialOnExit(); }
        static void ShowRewardedVideo(std::int32_t amount, Scripting::StringRef text)
        {
            get_platform()->ShowRewardedVideo(amount, text);
        }
        static bool IsRewardedVideoReady() { return get_platform()->IsRewardedVideoReady(); }
        static std::int32_t GetBannerWidth() { return get_platform()->GetBannerWidth(); }
        static std::int32_t GetBannerHeight() { return get_platform()->GetBannerHeight(); }

        static void ResetStatics();

        // One adapter for the whole process, typed as the interface so that any of the classes
        // above fits. State kept in the adapter, such as DebugMode or adDisabled, goes with it
        // when another is put here.
        inline static Scripting::Ref<IRBAdPlatform> platform;
    };
}
