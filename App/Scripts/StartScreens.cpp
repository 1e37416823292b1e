/*
 * Takes the app from its start screen to its main scene and checks the connection on request. The
 * start screen asks the ad client whether a sequence is to run, then either loads the following
 * scene or plays the sequence and loads the loading scene. The loading screen loads the main
 * scene; a skip is noted in a class-wide flag, which ConsumeSkip later turns into a connection
 * check and a skip event. Timed steps are coroutines, each behind a registered method that returns
 * the enumerator of a second one.
 */
#include "App/Scripts/StartScreens.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/ScreenHelpers.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Text.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

namespace AppScripts
{
    using AdScripts::RBAdManager;
    using AdScripts::Text;
    using AdScripts::Units;
    using OrvanEngine::Object;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        void LogLine(std::u16string_view text)
        {
            OrvanEngine::Debug::Log(Ref<System::Object>(Text(text)));
        }
    }

    // ---- ConnectionCheck ----

    void ConnectionCheck::Construct()
    {
        // The connection counts as present until a probe has ended and written its result.
        online = true;
        probeAddress = Scripting::NewString(kProbeAddress);
    }

    // Subscribes to the class-wide check event and wires the panel's button, so the panel object
    // must carry a UIButton.
    void ConnectionCheck::Start()
    {
        const Ref<ConnectionCheck> self(this);
        panelButton = panel->GetComponent<UIButton>();
        // The delegate is kept so that OnDestroy can remove the very one added here; it stays null
        // if Start never ran.
        checkHandler = Scripting::NewDelegate<CheckHandler, &ConnectionCheck::StartCheck>(self);
        add_OnCheck(checkHandler);
        EventDelegate::Add(panelButton->clickEvents, EventDelegate::MakeHandler<&ConnectionCheck::OnPanelButton>(self));
    }

    void ConnectionCheck::OnDestroy()
    {
        // The event is class-wide and outlives the scene: a check raised
        // after a scene change must not reach a component that is gone.
        if (checkHandler != nullptr)
            remove_OnCheck(checkHandler);
    }

    // Runs the check as a coroutine, so whoever raised the event does not wait for the download.
    void ConnectionCheck::StartCheck(bool showAdWhenOnline)
    {
        StartCoroutine(Check(showAdWhenOnline));
    }

    Ref<System::Object> ConnectionCheck::Check(bool showAdWhenOnline)
    {
        return Probe(showAdWhenOnline);
    }

    // Fetches the probe address and takes any download error to mean offline. Offline opens the
    // panel; online shows an interstitial if the caller asked for one. An online result does not
    // hide a panel that is already open, which is left to the panel's button.
    Scripting::Enumerator ConnectionCheck::Probe(bool showAdWhenOnline)
    {
        const Ref<OrvanEngine::WWW> download = OrvanEngine::WWW::New(probeAddress);
        // Execution resumes once the download has ended; its error tells nothing before that.
        co_yield download;
        online = download->get_error() == nullptr;
        // The result has been read by now, so the download is released here once for both
        // outcomes.
        download->Dispose();
        if (!online)
        {
            SetPanelShown(true);
        }
        else if (showAdWhenOnline)
        {
            AdScripts::RBInterstitialEvents::ShowInterstitial();
            LogLine(kInterstitialLine);
        }
    }

    // Hiding does more than showing: it also closes the slide panel, when the scene has one, and
    // logs a second line.
    void ConnectionCheck::SetPanelShown(bool shown)
    {
        LogLine(std::u16string(kShownLine) + AdScripts::BoolText(shown));
        panel->SetActive(shown);
        if (shown)
            return;
        if (slidePanel != nullptr)
            slidePanel->closeIfOpen();
        LogLine(kHiddenLine);
    }

    void ConnectionCheck::OnPanelButton()
    {
        LogLine(kPanelButtonLine);
        SetPanelShown(false);
    }

    // ---- StartScreenMessage ----

    void StartScreenMessage::Start()
    {
        RBAdManager::WhenReady(
            Scripting::NewDelegate<AdScripts::RBAdAction, &StartScreenMessage::OnClientReady>(Ref<StartScreenMessage>(this)));
        message = Text(kTexts[0]);
        StartCoroutine(AnimateMessage());
    }

    // Stores the client's answer, which Continue reads later without asking again. A closed gate
    // without waitForClient loads the next scene at once; with waitForClient it does so 1.2
    // seconds later. An open gate leads to the sequence after the same delay.
    void StartScreenMessage::OnClientReady()
    {
        gateOpen = RBAdManager::ShouldRunSequence();
        if (!gateOpen && !waitForClient)
        {
            LoadNextScene();
            return;
        }
        const Ref<StartScreenMessage> self(this);
        RBAdManager::add_OnSequenceItem(
            Scripting::NewDelegate<AdScripts::RBSequenceItemHandler, &StartScreenMessage::OnSequenceItem>(self));
        RBAdManager::add_OnSequenceFinished(
            Scripting::NewDelegate<AdScripts::RBAdAction, &StartScreenMessage::OnSequenceFinished>(self));
        ContinueLater();
    }

    // Counts on from the loaded scene's index, so this screen needs another scene after it in the
    // build order.
    void StartScreenMessage::LoadNextScene()
    {
        LogLine(kNextSceneLine);
        OrvanEngine::Application::LoadLevel(OrvanEngine::Application::get_loadedLevel() + 1);
    }

    void StartScreenMessage::ContinueLater()
    {
        // Continue is called by name, so kContinueMethod has to match the name it is registered
        // under.
        Invoke(Scripting::NewString(kContinueMethod), 1.2f);
    }

    void StartScreenMessage::Continue()
    {
        if (!gateOpen)
        {
            LoadNextScene();
            return;
        }
        // The client takes untyped items, so the texts travel as plain objects and OnSequenceItem
        // casts them back to strings.
        auto items = RBAdManager::Items::New(3);
        for (std::int32_t i = 0; i < 3; ++i)
            items[i] = Ref<System::Object>(Text(kSequenceItems[i]));
        // The sequence belongs to the client's instance; with none present this raises and no
        // sequence starts.
        const Ref<RBAdManager> manager = RBAdManager::instance;
        if (manager == nullptr)
            ThrowScriptingNullReference();
        manager->StartSequence(items, false);
    }

    Ref<System::Object> StartScreenMessage::AnimateMessage()
    {
        return Animation();
    }

    // Shows each text for half a second, then starts another round and waits for it, which keeps
    // the texts cycling.
    Scripting::Enumerator StartScreenMessage::Animation()
    {
        for (const char16_t* text : kTexts)
        {
            message = Text(text);
            co_yield OrvanEngine::WaitForSeconds::New(0.5f);
        }
        co_yield StartCoroutine(AnimateMessage());
    }

    void StartScreenMessage::OnSequenceItem(Ref<System::Object> item, float)
    {
        SetMessage(Scripting::Cast<System::String>(item));
    }

    // The end of the sequence leads to the fixed kLoadingScene, unlike LoadNextScene, which goes
    // by index.
    void StartScreenMessage::OnSequenceFinished()
    {
        LogLine(kLoadingSceneLine);
        OrvanEngine::Application::LoadLevel(kLoadingScene);
    }

    // Draws the message near the middle of the screen. Sizes are worked out from the screen on
    // each call, so a changed resolution is followed. On a 1000 by 600 screen the font size is 50
    // and the label lies at 400, 260, 250 wide and 100 high.
    void StartScreenMessage::OnGUI()
    {
        const std::int32_t w = OrvanEngine::Screen::get_width();
        const std::int32_t h = OrvanEngine::Screen::get_height();
        const Ref<OrvanEngine::GUIStyle> style = OrvanEngine::GUI::get_skin()->GetStyle(Scripting::NewString(kStyleName));
        style->set_fontSize(w / 20);
        // Zero switches the style's fixed size off, so the rectangle given to Label decides.
        style->set_fixedWidth(0.0f);
        style->set_fixedHeight(0.0f);
        // The label's height comes from the screen's width as well, so its shape stays the same on
        // a tall or a wide screen.
        OrvanEngine::GUI::Label(OrvanEngine::Rect(float(w / 2 - w / 10), float(h / 2 - h / 15), float(w / 4), float(w / 10)),
                                message, style);
    }

    // ---- LoadingScreen ----

    void LoadingScreen::Construct()
    {
        startSeconds = 10;
        prefix = Text(kDefaultPrefix);
    }

    void LoadingScreen::Awake()
    {
        // Takes the object out of the scene's lifetime; from here on a scene change does not
        // remove it, only a Destroy does.
        Object::DontDestroyOnLoad(get_gameObject());
        // The first child must hold the label and the skip button under the names searched for
        // below, with a Text and a Button component on them.
        const Ref<OrvanEngine::Transform> first = get_transform()->GetChild(0);
        label = first->Find(Scripting::NewString(kLabelName))->GetComponent<OrvanEngine::UI::Text>();
        // With the constructed values the label reads the default prefix, the separator and 10.
        label->set_text(Text(Units(prefix) + kSeparator + AdScripts::IntText(startSeconds)));
        skipButton = first->Find(Scripting::NewString(kSkipName))->GetComponent<OrvanEngine::UI::Button>();
        skipButton->get_onClick()->AddListener(
            Scripting::NewDelegate<OrvanEngine::OrvanAction<>, &LoadingScreen::Skip>(Ref<LoadingScreen>(this)));
        OrvanEngine::Application::LoadLevel(kMainScene);
        Object::Destroy(get_gameObject());
        // The ad client's display operation for its own placement.
        AdScripts::RBInterstitialEvents::ShowInterstitial();
    }

    // The flag belongs to the class, so it outlives this object and can still be read through
    // ConsumeSkip when the main scene is up.
    void LoadingScreen::Skip()
    {
        Corvalin::EventManager::LogEvent(Scripting::NewString(kSkipEventName));
        skipped = true;
        StartCoroutine(LoadMainScene());
    }

    Ref<System::Object> LoadingScreen::LoadMainScene()
    {
        return MainSceneLoader();
    }

    // Starts the load in the background, lets a frame pass and removes the screen without waiting
    // for the load to end.
    Scripting::Enumerator LoadingScreen::MainSceneLoader()
    {
        OrvanEngine::Application::LoadLevelAsync(kMainScene);
        co_yield nullptr;
        Object::Destroy(get_gameObject());
    }

    // Answers whether a skip is pending and uses it up, so a second call returns false until the
    // next Skip. Several skips before one call count as one. The flag is cleared before OnSkipped
    // runs, so a handler that calls this again gets false and does not start a second round.
    bool LoadingScreen::ConsumeSkip()
    {
        const bool was = skipped;
        skipped = false;
        if (was)
            OnSkipped();
        return was;
    }

    // Raises two class-wide events: first a connection check, then OnSkip. The check is raised
    // with false, so a working connection brings up no interstitial, while a missing one still
    // opens the panel. An event without handlers is null, hence the tests.
    void LoadingScreen::OnSkipped()
    {
        LogLine(kSkippedLine);
        if (ConnectionCheck::OnCheck != nullptr)
            ConnectionCheck::OnCheck->Invoke(false);
        if (OnSkip != nullptr)
            OnSkip->Invoke();
    }
}

// ---- Registration ----

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "App/Scripts/RegistrationFlags.h"

namespace AppScripts
{
    namespace
    {
        using namespace AppScripts::Registration;
    }

    // Besides fields and methods, these blocks register the class-wide events and the delegate
    // types nested in the classes. Members reached by name, such as Continue, must be listed under
    // that name.
    void RegisterStartScreenClasses(ScriptingImagePtr image)
    {
        {
            using C = ConnectionCheck;
            Scripting::ClassBuilder<C> b(image, kNamespace, "ConnectionCheck", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, slidePanel);
            ORVAN_SCRIPTING_FIELD(b, panel);
            ORVAN_SCRIPTING_FIELD(b, probeAddress);
            b.Field("panelButton", &C::panelButton, kRunTime);
            b.Field("online", &C::online, kRunTime);
            b.Field("checkHandler", &C::checkHandler, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnDestroy);
            ORVAN_SCRIPTING_METHOD(b, StartCheck);
            // Check is registered rather than Probe: it returns a plain object reference, and the
            // builder is told that this is an enumerator.
            b.Method<&C::Check>("Check").ReturnsEnumerator();
            ORVAN_SCRIPTING_METHOD(b, SetPanelShown);
            ORVAN_SCRIPTING_METHOD(b, OnPanelButton);
            b.StaticField("OnCheck", &C::OnCheck, kClassWide);
            b.Method<&C::add_OnCheck>("add_OnCheck", kStatic);
            b.Method<&C::remove_OnCheck>("remove_OnCheck", kStatic);
            b.Method<&C::ClearCheckEvent>("ClearCheckEvent", kStatic);
            const ScriptingClassPtr check = b.Register();
            // The delegate type is nested in ConnectionCheck, so it is registered second: it needs
            // the class pointer that Register has just returned.
            Scripting::ClassBuilder<C::CheckHandler>(image, kNamespace, "CheckHandler",
                                                     System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(check)
                .Register();
        }
        {
            using C = StartScreenMessage;
            Scripting::ClassBuilder<C> b(image, kNamespace, "StartScreenMessage", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, message);
            ORVAN_SCRIPTING_FIELD(b, waitForClient);
            b.Field("gateOpen", &C::gateOpen, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnGUI);
            ORVAN_SCRIPTING_METHOD(b, OnClientReady);
            ORVAN_SCRIPTING_METHOD(b, SetMessage);
            ORVAN_SCRIPTING_STATIC_METHOD(b, LoadNextScene);
            ORVAN_SCRIPTING_METHOD(b, ContinueLater);
            ORVAN_SCRIPTING_METHOD(b, Continue);
            b.Method<&C::AnimateMessage>("AnimateMessage").ReturnsEnumerator();
            ORVAN_SCRIPTING_METHOD(b, OnSequenceItem);
            ORVAN_SCRIPTING_METHOD(b, OnSequenceFinished);
            b.Register();
        }
        {
            using C = LoadingScreen;
            Scripting::ClassBuilder<C> b(image, kNamespace, "LoadingScreen", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, startSeconds);
            ORVAN_SCRIPTING_FIELD(b, prefix);
            b.Field("label", &C::label, kRunTime);
            b.Field("skipButton", &C::skipButton, kRunTime);
            b.StaticField("skipped", &C::skipped, kClassWide);
            b.StaticField("OnSkip", &C::OnSkip, kClassWide);
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ORVAN_SCRIPTING_METHOD(b, Skip);
            ORVAN_SCRIPTING_STATIC_METHOD(b, ConsumeSkip);
            ORVAN_SCRIPTING_STATIC_METHOD(b, OnSkipped);
            b.Method<&C::LoadMainScene>("LoadMainScene").ReturnsEnumerator();
            b.Method<&C::add_OnSkip>("add_OnSkip", kStatic);
            b.Method<&C::remove_OnSkip>("remove_OnSkip", kStatic);
            const ScriptingClassPtr screen = b.Register();
            // SkipHandler follows the same order, with LoadingScreen as its declaring class.
            Scripting::ClassBuilder<C::SkipHandler>(image, kNamespace, "SkipHandler",
                                                    System::MulticastDelegate::s_ScriptingClass)
                .DeclaringType(screen)
                .Register();
        }
    }
}
