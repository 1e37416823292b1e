#pragma once
// The screens from launch into the main scene ("Assembly-CSharp.dll").
//
// StartScreenMessage, on the first screen: one centred line that runs
// through four waiting texts, 0.5 s each, until the ad client is ready;
// then, when its daily gate opens (or waitForClient is set), it shows the
// display sequence's announced items and, 1.2 s later, starts the sequence
// (gate open) or moves on; with the gate closed it moves on at once. The
// sequence's end opens the loading scene; moving on loads the next scene.
//
// LoadingScreen, on the loading scene: survives the scene change, sets its
// engine UI label and skip button (found by name under its first child),
// loads the main scene, destroys itself in its wake-up frame and asks the
// ad client to show an interstitial. A skip is recorded for the main scene
// to read once, loads the main scene asynchronously and destroys the
// screen a frame later.
//
// ConnectionCheck downloads a reachability probe when its class-wide check
// event is raised: offline, it shows the no-connection panel; online and
// asked, it lets the ad client show an interstitial. The panel's button
// hides the panel and closes the slide panel. A check whose component is
// gone by then does nothing; the component leaves the event when it goes.
// Main thread only.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace OrvanEngine::UI
{
    class Button;
    class Text;
}

class UIButton;

namespace AppScripts
{
    class SlidePanel;

    class ConnectionCheck final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ConnectionCheck)
    public:
        class CheckHandler final : public Scripting::Delegate<void(bool)>
        {
            ORVAN_SCRIPTING_CLASS(CheckHandler)
        };

        // A reachability probe: it answers, or the device is offline.
        static constexpr char kProbeAddress[] = "https://orvan.example/connection-probe";
        static constexpr char16_t kPanelButtonLine[] = u"ConnectionCheck: panel button";
        static constexpr char16_t kShownLine[] = u"ConnectionCheck: panel shown ";
        static constexpr char16_t kHiddenLine[] = u"ConnectionCheck: panel hidden";
        static constexpr char16_t kInterstitialLine[] = u"ConnectionCheck: online, interstitial asked";

        void Construct();
        // Engine messages.
        void Start();
        void OnDestroy();

        void StartCheck(bool showAdWhenOnline);
        Scripting::Ref<System::Object> Check(bool showAdWhenOnline);
        void SetPanelShown(bool shown);
        void OnPanelButton();

        static void add_OnCheck(Scripting::Ref<CheckHandler> handler) { OnCheck = Scripting::Combine(OnCheck, handler); }
        static void remove_OnCheck(Scripting::Ref<CheckHandler> handler) { OnCheck = Scripting::Remove(OnCheck, handler); }
        static void ClearCheckEvent() { OnCheck = nullptr; }

        // Stored.
        Scripting::Ref<SlidePanel> slidePanel;
        Scripting::Ref<OrvanEngine::GameObject> panel;
        // The probe; tests point it at a file or the loopback.
        Scripting::StringRef probeAddress;
        // Run-time.
        Scripting::Ref<UIButton> panelButton;
        Scripting::Bool online;
        Scripting::Ref<CheckHandler> checkHandler;

        inline static Scripting::Ref<CheckHandler> OnCheck;

    private:
        Scripting::Enumerator Probe(bool showAdWhenOnline);
    };

    class StartScreenMessage final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(StartScreenMessage)
    public:
        static constexpr const char16_t* kTexts[4] = {u"Loading", u"Loading.", u"Loading..", u"Loading..."};
        // The skin's label style draws the line.
        static constexpr char kStyleName[] = "label";
        static constexpr char kContinueMethod[] = "Continue";
        static constexpr std::int32_t kLoadingScene = 2;
        static constexpr const char16_t* kSequenceItems[3] = {u"Starting", u"Tuning the effects", u"Almost ready"};
        static constexpr char16_t kNextSceneLine[] = u"StartScreenMessage: loading the next scene";
        static constexpr char16_t kLoadingSceneLine[] = u"StartScreenMessage: the sequence ended, loading";

        // Engine messages.
        void Start();
        void OnGUI();

        void OnClientReady();
        void SetMessage(Scripting::StringRef text) { message = text; }
        static void LoadNextScene();
        void ContinueLater();
        // The operation ContinueLater schedules.
        void Continue();
        Scripting::Ref<System::Object> AnimateMessage();

        // Our handlers of the display sequence.
        void OnSequenceItem(Scripting::Ref<System::Object> item, float rate);
        void OnSequenceFinished();

        Scripting::StringRef message;
        Scripting::Bool waitForClient;
        // What the gate answered when the client became ready.
        Scripting::Bool gateOpen;

    private:
        Scripting::Enumerator Animation();
    };

    class LoadingScreen final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LoadingScreen)
    public:
        class SkipHandler final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(SkipHandler)
        };

        static constexpr char16_t kDefaultPrefix[] = u"Loading in";
        static constexpr char16_t kSeparator[] = u" ";
        static constexpr char kLabelName[] = "LoadingLabel";
        static constexpr char kSkipName[] = "SkipButton";
        static constexpr std::int32_t kMainScene = 1;
        static constexpr char16_t kSkippedLine[] = u"LoadingScreen: skipped";
        static constexpr char kSkipEventName[] = "LoadingSkipped";

        void Construct();
        // Engine message.
        void Awake();

        void Skip();
        static bool ConsumeSkip();
        static void OnSkipped();
        Scripting::Ref<System::Object> LoadMainScene();

        static void add_OnSkip(Scripting::Ref<SkipHandler> handler) { OnSkip = Scripting::Combine(OnSkip, handler); }
        static void remove_OnSkip(Scripting::Ref<SkipHandler> handler) { OnSkip = Scripting::Remove(OnSkip, handler); }
        static void ResetStatics()
        {
            skipped = false;
            OnSkip = nullptr;
        }

        std::int32_t startSeconds;
        Scripting::StringRef prefix;
        Scripting::Ref<OrvanEngine::UI::Text> label;
        Scripting::Ref<OrvanEngine::UI::Button> skipButton;

        inline static Scripting::Bool skipped;
        inline static Scripting::Ref<SkipHandler> OnSkip;

    private:
        Scripting::Enumerator MainSceneLoader();
    };

    void RegisterStartScreenClasses(ScriptingImagePtr image);
}
