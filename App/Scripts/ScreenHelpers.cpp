#include "App/Scripts/ScreenHelpers.h"

#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/PlayerController.h"
#include "App/Scripts/StartScreens.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <string>

namespace AppScripts
{
    using AdScripts::RBInterstitialEvents;
    using OrvanEngine::Debug;
    using OrvanEngine::GameObject;
    using Scripting::Ref;

    namespace
    {
        bool NameIs(const Ref<GameObject>& object, const char* name)
        {
            return Scripting::ToUTF8(object->get_name()) == name;
        }

        void RaiseCheckWithFalse()
        {
            if (ConnectionCheck::OnCheck != nullptr)
                ConnectionCheck::OnCheck->Invoke(false);
        }
    }

    // ---- SlidePanel ----

    void SlidePanel::Start()
    {
        if (!NameIs(get_gameObject(), kPanelName) || !LoadingScreen::ConsumeSkip())
            return;
        toggle();
        RaiseCheckWithFalse();
    }

    void SlidePanel::toggle()
    {
        Debug::Log(Scripting::NewString(kToggleLine));
        isOpen = !isOpen;
        animator->SetBool(Scripting::NewString(PlayerController::playStateKey), isOpen);
        const std::string name = Scripting::ToUTF8(get_gameObject()->get_name());
        if (isOpen)
        {
            if (name == kPanelName)
                RaiseCheckWithFalse();
            Corvalin::EventManager::LogEvent(Scripting::NewString(kOpenedEventPrefix + name));
        }
        else
        {
            Corvalin::EventManager::LogEvent(Scripting::NewString(kClosedEventPrefix + name));
        }
    }

    void SlidePanel::closeIfOpen()
    {
        if (isOpen)
            toggle();
    }

    // ---- SlidePanelButton ----

    void SlidePanelButton::Start()
    {
        if (!CompareTag(Scripting::NewString(kButtonTag)))
            return;
        if (const Ref<GameObject> linked = GameObject::Find(Scripting::NewString(kLinkedName)); linked != nullptr)
            linkedComponent = linked->get_transform();
        const Ref<GameObject> panelObject = GameObject::Find(Scripting::NewString(SlidePanel::kPanelName));
        if (panelObject == nullptr)
            ThrowScriptingNullReference();
        const Ref<SlidePanel> panel = panelObject->GetComponent<SlidePanel>();
        EventDelegate::Add(GetComponent<UIButton>()->clickEvents, EventDelegate::MakeHandler<&SlidePanel::toggle>(panel));
    }

    // ---- OverlayCloser ----

    void OverlayCloser::close()
    {
        GetComponent<UIWidget>()->set_alpha(0.0f);
    }

    // ---- AdAudioMuter ----

    void AdAudioMuter::Construct()
    {
        mutedSources = Scripting::NewList<Ref<OrvanEngine::AudioSource>>();
    }

    void AdAudioMuter::Start()
    {
        const Ref<OrvanEngine::Transform> transform = get_transform();
        if (const Ref<OrvanEngine::Transform> parent = transform->get_parent(); parent != nullptr)
            parentObject = parent->get_gameObject();
        if (transform->get_childCount() > 1)
            secondChildObject = transform->GetChild(1)->get_gameObject();
        GetComponent<UIPanel>()->set_alpha(0.0f);
        // Mute as the ad appears, restore as it goes.
        const Ref<AdAudioMuter> self(this);
        muteHandler = Scripting::NewDelegate<AdScripts::RBAdAction, &AdAudioMuter::muteAll>(self);
        restoreHandler = Scripting::NewDelegate<AdScripts::RBAdAction, &AdAudioMuter::restoreAll>(self);
        RBInterstitialEvents::add_OnInterstitialShown(muteHandler);
        RBInterstitialEvents::add_OnVideoShown(muteHandler);
        RBInterstitialEvents::add_OnInterstitialClosed(restoreHandler);
        RBInterstitialEvents::add_OnVideoClosed(restoreHandler);
    }

    void AdAudioMuter::OnDestroy()
    {
        if (muteHandler == nullptr)
            return;
        RBInterstitialEvents::remove_OnInterstitialShown(muteHandler);
        RBInterstitialEvents::remove_OnVideoShown(muteHandler);
        RBInterstitialEvents::remove_OnInterstitialClosed(restoreHandler);
        RBInterstitialEvents::remove_OnVideoClosed(restoreHandler);
    }

    void AdAudioMuter::muteAll()
    {
        GetComponent<UIPanel>()->set_alpha(1.0f);
        mutedSources->Clear();
        const auto sources = OrvanEngine::Object::FindObjectsOfType<OrvanEngine::AudioSource>();
        for (std::int32_t i = 0; i < sources.Length(); ++i)
            mutedSources->Add(sources[i]);
        for (std::int32_t i = 0; i < mutedSources->Count(); ++i)
            (*mutedSources)[i]->set_mute(true);
    }

    void AdAudioMuter::restoreAll()
    {
        GetComponent<UIPanel>()->set_alpha(0.0f);
        for (std::int32_t i = 0; i < mutedSources->Count(); ++i)
        {
            // A source destroyed while the ad was on has nothing to restore.
            const Ref<OrvanEngine::AudioSource> source = (*mutedSources)[i];
            if (OrvanEngine::Object::IsAlive(source.Get()))
                source->set_mute(false);
        }
    }

    // ---- Preference and tween helpers ----

    void PrefToggle::Toggle()
    {
        const std::int32_t value = (OrvanEngine::PlayerPrefs::GetInt(key, 0) + 1) % 2;
        OrvanEngine::PlayerPrefs::SetInt(key, value);
        Debug::Log(Scripting::NewString(kToggleLine + Scripting::ToUTF8(key)));
    }

    void PrefsReset::Start()
    {
        if (wipe)
            OrvanEngine::PlayerPrefs::DeleteAll();
    }

    void TweenToggle::Toggle()
    {
        Debug::Log(Scripting::NewString(std::string(kToggleLine) + (forward ? "True" : "False")));
        if (forward)
            tween->PlayForward();
        else
            tween->PlayReverse();
        forward = !forward;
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

    void RegisterScreenHelperClasses(ScriptingImagePtr image)
    {
        {
            using C = SlidePanel;
            Scripting::ClassBuilder<C> b(image, kNamespace, "SlidePanel", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, animator);
            ORVAN_SCRIPTING_FIELD(b, isOpen);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, toggle);
            ORVAN_SCRIPTING_METHOD(b, closeIfOpen);
            b.Register();
        }
        {
            using C = SlidePanelButton;
            Scripting::ClassBuilder<C> b(image, kNamespace, "SlidePanelButton", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, linkedComponent);
            ORVAN_SCRIPTING_METHOD(b, Start);
            b.Register();
        }
        {
            using C = OverlayCloser;
            Scripting::ClassBuilder<C> b(image, kNamespace, "OverlayCloser", Behaviour());
            ORVAN_SCRIPTING_METHOD(b, close);
            b.Register();
        }
        {
            using C = AdAudioMuter;
            Scripting::ClassBuilder<C> b(image, kNamespace, "AdAudioMuter", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, mutedSources);
            ORVAN_SCRIPTING_FIELD(b, parentObject);
            ORVAN_SCRIPTING_FIELD(b, secondChildObject);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, muteAll);
            ORVAN_SCRIPTING_METHOD(b, restoreAll);
            ORVAN_SCRIPTING_METHOD(b, OnDestroy);
            b.Field("muteHandler", &C::muteHandler, kRunTime);
            b.Field("restoreHandler", &C::restoreHandler, kRunTime);
            b.Register();
        }
        {
            using C = PrefToggle;
            Scripting::ClassBuilder<C> b(image, kNamespace, "PrefToggle", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, key);
            ORVAN_SCRIPTING_METHOD(b, Toggle);
            b.Register();
        }
        {
            using C = PrefsReset;
            Scripting::ClassBuilder<C> b(image, kNamespace, "PrefsReset", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, wipe);
            ORVAN_SCRIPTING_METHOD(b, Start);
            b.Register();
        }
        {
            using C = TweenToggle;
            Scripting::ClassBuilder<C> b(image, kNamespace, "TweenToggle", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, tween);
            ORVAN_SCRIPTING_FIELD(b, forward);
            ORVAN_SCRIPTING_METHOD(b, Toggle);
            b.Register();
        }
    }
}
