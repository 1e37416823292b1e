#pragma once
// RBAdManager ("Assembly-CSharp.dll"): the ad client's component on a game
// object that survives scene loads. It waits for the configuration, then
// registers its object as the receiver of native ad events, switches on
// the features its settings choose, and every frame watches the scene, the
// time scale and the screen orientation, publishing each change as an
// event; with engine-event forwarding on, those events go on to the native
// side through the facade. Its class state holds what the client shares:
// the history text, the logger, the listener name, the ready state and the
// display sequence with its daily gate. Native events arrive through
// onAdEvent and go out to the hubs (RBAdEvents.h). Main thread.

#include "App/Scripts/Ads/RBAdEvents.h"

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Texture2D;
}

namespace AdScripts
{
    class RBScriptLogger;
    class RBAdTestMenu;
    class RBAdDialog;

    class RBSequenceItemHandler final : public Scripting::Delegate<void(Scripting::Ref<System::Object>, float)>
    {
        ORVAN_SCRIPTING_CLASS(RBSequenceItemHandler)
    };

    class RBAdManager final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBAdManager)
    public:
        using Items = Scripting::ArrayRef<Scripting::Ref<System::Object>>;
        using Table = System::Collections::Generic::Dictionary<Scripting::StringRef, std::int32_t>;

        static constexpr char16_t kLoggerPrefix[] = u"[RBAdManager] ";
        static constexpr char16_t kTitle[] = u"Ad history";
        static constexpr char kObjectName[] = "RBAdManager";
        // A scene holding an object whose name contains the marker, or
        // left from the start level, is no new scene for the ads.
        static constexpr char16_t kNoAdSceneMarker[] = u"NoAdScene";
        static constexpr char16_t kStartLevelName[] = u"Start";
        // The ad kinds, as the native events name them.
        static constexpr char16_t kBannerKind[] = u"banner";
        static constexpr char16_t kInterstitialKind[] = u"interstitial";
        static constexpr char16_t kVideoKind[] = u"video";
        static constexpr char16_t kRewardedKind[] = u"rewardedVideo";
        static constexpr char16_t kLoadEvent[] = u"loaded";
        static constexpr char16_t kImpressionEvent[] = u"imp";
        static constexpr char16_t kCloseEvent[] = u"closed";
        static constexpr char16_t kRewardEvent[] = u"success";
        // The payload's members.
        static constexpr char16_t kKindKey[] = u"bannerType";
        static constexpr char16_t kEventKey[] = u"event";
        static constexpr char16_t kDataKey[] = u"data";
        static constexpr char16_t kAmountKey[] = u"reward";
        static constexpr char16_t kNameKey[] = u"name";
        static constexpr char16_t kPayloadFailureLabel[] = u"Could not read the ad event: ";
        // The display sequence.
        static constexpr char16_t kDayKey[] = u"RBAdSequenceDay";
        static constexpr char16_t kSkipText[] = u"The display sequence was skipped";
        static constexpr char16_t kGateFailureLabel[] = u"The daily gate failed: ";
        // The reward's history lines: "<first>\n<second><amount><third><name>\n".
        static constexpr char16_t kRewardFirstLabel[] = u"Rewarded video completed";
        static constexpr char16_t kRewardSecondLabel[] = u"Reward: ";
        static constexpr char16_t kRewardThirdLabel[] = u" of ";

        // Inspector defaults.
        void Construct();

        // Engine messages.
        void Awake();
        void Update();
        // The history overlay, the test menu and the dialog, while
        // showHistory is on.
        void OnGUI();

        void Initialize();
        void ApplyEngineEventForwarding();
        void CheckSceneChange();
        void CheckTimeScale();
        void CheckOrientation();
        static void WhenReady(ActionRef callback);

        // The native side's message receivers.
        void onAdEvent(Scripting::StringRef payload);
        void OnCrossPromoMessage(Scripting::StringRef message);
        void OnAdDisabledMessage(Scripting::StringRef answer);

        // The options file's engine-event and cross-promotion values: read
        // into this manager, or written back from it (the file is rewritten
        // pretty-printed). A file that is no JSON object is left alone.
        void LoadSettingsFromOptionsFile();
        void StoreEngineEventsToOptionsFile();
        void StoreCrossPromoToOptionsFile();

        // The display sequence and its daily gate.
        void StartSequence(Items items, bool speedUp);
        void NextSequenceStep();
        Scripting::Ref<System::Object> WaitAndCall(float seconds, ActionRef callback);
        void SkipSequence();
        static bool ShouldRunSequence();
        static bool CheckDailyGate();
        static void ShowExitOrMandatory(bool onExit);
        // The local day of the year, 1 to 366, of the engine's calendar.
        static std::int32_t LocalDayOfYear();

        static Scripting::StringRef get_listenerName();
        static Scripting::StringRef get_historyText();
        static void AppendHistory(std::u16string_view text);
        // Subscribes the eighteen history writers, made on the first run;
        // a second run subscribes the same writers again.
        static void SubscribeHistory();
        static void AppendReport(std::int32_t amount, Scripting::StringRef name);
        // A texture of the engine's default kind filled with the colour and
        // uploaded.
        static Scripting::Ref<OrvanEngine::Texture2D> MakeTexture(std::int32_t width, std::int32_t height,
                                                                  OrvanEngine::Color colour);
        static Scripting::Ref<RBScriptLogger> get_logger();
        // Replaces the five settings on every frame while useOverrides is on.
        static void SetOverrides(bool debug, bool history, bool forward, bool applyOnce, bool once);
        static void ResetStatics();

        RB_AD_EVENT(NewScene)
        RB_AD_EVENT(Pause)
        RB_AD_EVENT(Resume)
        RB_AD_EVENT(ApplicationInactive)
        RB_AD_EVENT(OrientationChanged)
        RB_AD_EVENT(SkipRequest)
        RB_AD_EVENT(SequenceFinished)
        RB_AD_EVENT(Ready)
        inline static ActionRef OnSequenceNotice;
        static void add_OnSequenceNotice(ActionRef handler) { OnSequenceNotice = Scripting::Combine(OnSequenceNotice, handler); }
        static void remove_OnSequenceNotice(ActionRef handler)
        {
            OnSequenceNotice = Scripting::Remove(OnSequenceNotice, handler);
        }
        // Only while a manager lives.
        static void RaiseSequenceNotice();
        inline static Scripting::Ref<RBSequenceItemHandler> OnSequenceItem;
        static void add_OnSequenceItem(Scripting::Ref<RBSequenceItemHandler> handler)
        {
            OnSequenceItem = Scripting::Combine(OnSequenceItem, handler);
        }
        static void remove_OnSequenceItem(Scripting::Ref<RBSequenceItemHandler> handler)
        {
            OnSequenceItem = Scripting::Remove(OnSequenceItem, handler);
        }

        // Inspector settings.
        Scripting::Bool debugAdapter;
        Scripting::Bool showHistory;
        Scripting::Bool forwardEngineEvents;
        Scripting::Bool applyCrossPromoOnce;
        Scripting::Bool crossPromoOnce;
        // Run-time state.
        Scripting::StringRef lastLevelName;
        float levelTimer;
        float lastTimeScale;
        std::int32_t lastOrientation;
        OrvanEngine::Vector2 historyScroll;

        // Class state, in the order the class initialisation sets it.
        inline static Scripting::ArrayRef<Scripting::Bool> overrides;
        inline static Scripting::Bool useOverrides;
        inline static Scripting::StringRef title;
        inline static Scripting::StringRef historyText;
        inline static Scripting::Ref<RBScriptLogger> logger;
        inline static Scripting::Ref<RBAdManager> instance;
        inline static Scripting::Bool isReady;
        inline static Items sequenceItems;
        inline static std::int32_t sequenceIndex;
        inline static Scripting::Bool speedUpOnSkip;
        inline static Scripting::Bool shortDelays;
        inline static std::int32_t sequenceTime;
        inline static Scripting::Bool shownToday;
        inline static Scripting::Bool listenerAccepted;
        inline static Scripting::Bool skipRequested;
        inline static Scripting::Bool sequenceDone;
        inline static float waitElapsed;
        inline static float waitStep;
        inline static Scripting::Bool waitCancelled;
        inline static Scripting::StringRef listenerName;
        inline static Scripting::Ref<RBAdTestMenu> testMenu;
        inline static Scripting::Ref<RBAdDialog> dialog;
        // Handlers made once: the history writers (sixteen without
        // arguments, the ad-disabled and the reward writer), the dialog's
        // opener: the five forwarders, the skip and notice
        // handlers of the running manager.
        inline static Scripting::ArrayRef<ActionRef> forwarders;
        inline static ActionRef skipHandler;
        inline static ActionRef noticeHandler;
        inline static Scripting::ArrayRef<ActionRef> historyWriters;
        inline static Scripting::Ref<RBAdDisabledHandler> disabledWriter;
        inline static Scripting::Ref<RBRewardHandler> rewardWriter;
        inline static ActionRef dialogOpener;
        // The dispatch tables of onAdEvent, each made on first use.
        inline static Scripting::Ref<Table> kinds;
        inline static Scripting::Ref<Table> bannerEvents;
        inline static Scripting::Ref<Table> interstitialEvents;
        inline static Scripting::Ref<Table> videoEvents;
        inline static Scripting::Ref<Table> rewardedEvents;
        inline static Scripting::Bool classReady;

    private:
        static void EnsureClassState();
        void ApplyOverrides();
        void RewardPath(const Scripting::StringRef& payload);
        static Scripting::Enumerator WaitSteps(float seconds, ActionRef callback);
    };

    // The cross-promotion dialog of the test set-up: two buttons, one that
    // disables ads and one that only closes it.
    class RBAdDialog final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdDialog)
    public:
        static constexpr char16_t kText[] = u"Turn the ads off?";
        static constexpr char16_t kDisableText[] = u"Disable ads";
        static constexpr char16_t kCloseText[] = u"Close";

        static Scripting::Ref<RBAdDialog> New();
        // Only inside OnGUI; nothing while hidden.
        static void Draw();
        static void ResetStatics() { visible = false; }

        inline static Scripting::Bool visible;
    };

    // Sample user info the test menu sends to the native side.
    class RBUserInfo : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBUserInfo)
    public:
        static constexpr char16_t kUserInfoLabel[] = u"User info: ";

        void Send();

        Scripting::StringRef gender;
        Scripting::StringRef birthday;
        Scripting::StringRef maritalStatus;
        Scripting::StringRef age;
    };
}
