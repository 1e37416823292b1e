/*
 * Runs a chain of tutorial steps in which the hiding of one step triggers what comes next. The
 * controller puts the follow-up into the current step's onHiddenList and then hides that step; the
 * step runs the list from onHidden, once its button's tween has finished, or at once if there is
 * no tween. begin comes first: it sets current, wires the buttons and pushes the back-key entry
 * that close pops. The controller and TutorialShowToggle share the show-at-start choice through
 * one PlayerPrefs key, written as 1 or 0.
 */
#include "App/Scripts/Tutorial.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/PresetScreen.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

namespace AppScripts
{
    using AdScripts::Text;
    using OrvanEngine::GameObject;
    using OrvanEngine::PlayerPrefs;
    using Scripting::NewString;
    using Scripting::Ref;

    namespace
    {
        // Wraps a member function, chosen at run time, as an event handler. The closure holds its
        // own reference to self, so the caller's local may go out of scope before the event fires.
        template <class T>
        EventDelegate::HandlerRef Handler(const Ref<T>& self, void (T::*operation)())
        {
            return Scripting::NewClosureDelegate<EventDelegate::Handler>([self, operation] { (self.Get()->*operation)(); });
        }

        Ref<GameObject> Named(const char* name) { return GameObject::Find(NewString(name)); }

        void Log(std::u16string_view text) { OrvanEngine::Debug::Log(Ref<System::Object>(Text(text))); }

        // The sprite on the object's first child, if any.
        Ref<UISprite> FirstChildSprite(const Ref<OrvanEngine::Behaviour>& behaviour)
        {
            const Ref<OrvanEngine::Transform> t = behaviour->get_transform();
            return t->get_childCount() > 0 ? t->GetChild(0)->get_gameObject()->GetComponent<UISprite>() : nullptr;
        }

        // Stores the index before the lookup, so it is already in place when apply runs, and it
        // stays changed even if no preset screen is found.
        void ApplyPreset(std::int32_t index)
        {
            PresetScreen::currentPresetIndex = index;
            if (const Ref<GameObject> go = Named(TutorialTexts::kPresetObject); go != nullptr)
            {
                if (const Ref<PresetScreen> screen = go->GetComponent<PresetScreen>(); screen != nullptr)
                    screen->apply();
            }
        }
    }

    // ---- TutorialStep ----

    void TutorialStep::Construct()
    {
        // Creates the list up front, because the controller sets a handler on it before it hides
        // the step.
        onHiddenList = Scripting::NewList<Ref<EventDelegate>>();
    }

    // Switches the step's toggle on, runs the action tied to the object's name, if there is one,
    // then makes the button visible. The name matches at most one branch, so renaming a step
    // object in the scene silently drops its action.
    void TutorialStep::show()
    {
        const Ref<UIToggle> toggle = stepToggle != nullptr ? stepToggle->GetComponent<UIToggle>() : nullptr;
        if (toggle != nullptr)
            toggle->Set(true);
        const std::string name = Scripting::ToUTF8(get_gameObject()->get_name());
        if (name == TutorialTexts::kListStep)
        {
            if (toggle != nullptr)
                toggle->Set(true);
            // Both objects are looked up by name on each show; one that is not found is passed
            // over without affecting the rest of the step.
            if (const Ref<GameObject> go = Named(TutorialTexts::kScrollObject); go != nullptr)
            {
                if (const Ref<UIScrollView> view = go->GetComponent<UIScrollView>(); view != nullptr)
                    view->RecalculateScrollbars();
            }
            if (const Ref<GameObject> go = Named(TutorialTexts::kSliderObject); go != nullptr)
            {
                if (const Ref<UISlider> slider = go->GetComponent<UISlider>(); slider != nullptr)
                    slider->set_value(1.0f);
            }
        }
        else if (name == TutorialTexts::kToggleOffStep)
        {
            // The toggle was switched on above, so for this step it goes on and then off, and ends
            // off.
            if (toggle != nullptr)
                toggle->Set(false);
        }
        else if (name == TutorialTexts::kFirstPresetStep)
            ApplyPreset(0);
        else if (name == TutorialTexts::kSecondPresetStep)
            ApplyPreset(1);
        // The marker is placed 0.05 seconds later, by method name. The string must equal the name
        // under which placeMarker is registered below; renaming one without the other breaks the
        // call.
        Invoke(NewString(TutorialTexts::kMarkerOperation), 0.05f);
        stepButton->set_enabled(true);
        if (const Ref<UISprite> sprite = FirstChildSprite(stepButton); sprite != nullptr)
            sprite->set_enabled(true);
    }

    // Puts the highlight and the marker on the target and starts the marker's approach. A step
    // without a marker returns at once, so its highlight is not placed or enabled here either.
    void TutorialStep::placeMarker()
    {
        if (marker == nullptr)
            return;
        if (highlight != nullptr)
        {
            highlight->get_transform()->set_position(target->get_position());
            highlight->set_enabled(true);
        }
        // The world position is set first because the local position read below serves as the end
        // of the tween; reading it earlier would give the marker's old place.
        marker->get_transform()->set_position(target->get_position());
        const Ref<TweenPosition> tween = marker->get_gameObject()->GetComponent<TweenPosition>();
        const OrvanEngine::Vector3 local = marker->get_transform()->get_localPosition();
        marker->set_enabled(true);
        if (tween == nullptr)
            return;
        // The marker starts at the offset and moves onto the target. With a local position of (10,
        // 20, 0) and an offset of (0, 50, 0) it travels from (10, 70, 0) to (10, 20, 0).
        tween->from = local + offset;
        tween->to = local;
        tween->PlayForward();
    }

    // Starts the hiding; onHidden completes it. Without a tween on the button, onHidden runs
    // inside this call, so a caller must set onHiddenList before calling hide.
    void TutorialStep::hide()
    {
        if (const Ref<TweenBase> tween = stepButton->get_gameObject()->GetComponent<TweenBase>(); tween != nullptr)
        {
            // The handler is attached before the tween is reversed, so that it is in place when
            // the tween finishes.
            EventDelegate::Set(tween->onFinished, Handler(Ref<TutorialStep>(this), &TutorialStep::onHidden));
            tween->PlayReverse();
        }
        else
            onHidden();
        if (marker != nullptr)
        {
            // Nothing waits for the marker's tween; only the button's tween decides when the step
            // counts as hidden.
            if (const Ref<TweenBase> tween = marker->get_gameObject()->GetComponent<TweenBase>(); tween != nullptr)
                tween->PlayReverse();
        }
        if (highlight != nullptr)
            highlight->set_enabled(false);
    }

    // Undoes what show enabled, then reports to the controller through onHiddenList.
    void TutorialStep::onHidden()
    {
        stepButton->set_enabled(false);
        if (const Ref<UISprite> sprite = FirstChildSprite(stepButton); sprite != nullptr)
            sprite->set_enabled(false);
        // Puts the button back to its normal look, so that a later show does not start from the
        // state a click left behind.
        if (const Ref<UIButtonColor> button = stepButton->get_gameObject()->GetComponent<UIButtonColor>(); button != nullptr)
            button->SetVisualState(UIButtonColor::VisualState::Normal, true);
        if (stepToggle != nullptr)
        {
            if (const Ref<UIToggle> toggle = stepToggle->GetComponent<UIToggle>(); toggle != nullptr)
                toggle->Set(false);
        }
        // Runs last because the handler may show the following step at once. If both steps use the
        // same toggle, this step's switch-off has to come before the other's switch-on.
        if (EventDelegate::IsValid(onHiddenList))
            EventDelegate::Execute(onHiddenList);
    }

    // ---- TutorialController ----

    void TutorialController::Construct()
    {
        steps = Scripting::NewList<Ref<TutorialStep>>();
    }

    // Shows or hides the next button and the show-at-start toggle together. Either reference may
    // be null.
    void TutorialController::SetControlsShown(bool shown)
    {
        if (nextButton != nullptr)
            nextButton->SetActive(shown);
        if (showToggle != nullptr)
            showToggle->get_gameObject()->SetActive(shown);
    }

    // Changes only the collider, so the skip button's object keeps its active state. Start and
    // close disable it, and begin enables it.
    void TutorialController::SetSkipCollider(bool enabled)
    {
        if (skipButton == nullptr)
            return;
        if (const Ref<OrvanEngine::Collider> collider = skipButton->GetComponent<OrvanEngine::Collider>(); collider != nullptr)
            collider->set_enabled(enabled);
    }

    // Puts the screen into its idle state, wires the start button and the toggle, and begins the
    // tutorial straight away if the preference asks for it. Otherwise the tutorial waits for the
    // start button.
    void TutorialController::Start()
    {
        const Ref<TutorialController> self(this);
        if (overlay != nullptr)
            overlay->set_enabled(false);
        SetSkipCollider(false);
        SetControlsShown(false);
        if (startButton != nullptr)
            EventDelegate::Set(startButton->clickEvents, Handler(self, &TutorialController::onStartClicked));
        if (showToggle != nullptr)
            EventDelegate::Add(showToggle->onChange, Handler(self, &TutorialController::onShowToggleChanged));
        // A missing key reads as 1 and so counts as shown; a stored 0 does not.
        const bool shown = PlayerPrefs::GetInt(NewString(TutorialTexts::kShowKey), 1) == 1;
        Log(TutorialTexts::kShowLine + AdScripts::BoolText(shown));
        if (showToggle != nullptr)
        {
            // The change handler is already attached, so a change raised here merely writes the
            // same choice back to the preference.
            showToggle->startsActive = shown;
            showToggle->set_value(shown);
        }
        if (shown)
            begin();
    }

    // Opens the tutorial at its first step, either from Start or from the start button. Each call
    // pushes one back-key entry and each close pops one, so the two must stay paired.
    void TutorialController::begin()
    {
        const Ref<TutorialController> self(this);
        SetSkipCollider(true);
        SetControlsShown(true);
        if (skipButton != nullptr)
        {
            if (const Ref<UIButton> skip = skipButton->GetComponent<UIButton>(); skip != nullptr)
                EventDelegate::Set(skip->clickEvents, Handler(self, &TutorialController::close));
        }
        if (nextButton != nullptr)
        {
            if (const Ref<UIButton> button = nextButton->GetComponent<UIButton>(); button != nullptr)
                EventDelegate::Set(button->clickEvents, Handler(self, &TutorialController::next));
        }
        BackKeyStack::Push(Scripting::NewDelegate<BackKeyStack::CloseHandler, &TutorialController::close>(self));
        if (overlay != nullptr)
            overlay->set_enabled(true);
        // Restarts from the first step on every run. With an empty list no step is shown, but the
        // overlay and the back-key entry are still in place.
        current = 0;
        if (steps->Count() > 0)
            (*steps)[0]->show();
    }

    // Hides the current step and chooses what follows. With five steps and current at 3, the
    // controls go away and showStep moves to 4; at 4 the step is the last one, so close follows
    // instead.
    void TutorialController::next()
    {
        const Ref<TutorialController> self(this);
        // True on the step before the last, so the controls are already hidden when the last step
        // appears.
        if (current + 2 == steps->Count())
            SetControlsShown(false);
        const Ref<TutorialStep> step = (*steps)[current];
        const bool last = current == steps->Count() - 1;
        // Must be set before hide, which may run the list immediately.
        EventDelegate::Set(step->onHiddenList, Handler(self, last ? &TutorialController::close : &TutorialController::showStep));
        step->hide();
    }

    // Takes the same route as next but ends the tutorial from whichever step is current, and also
    // switches off showing at start.
    void TutorialController::skipAndForget()
    {
        const Ref<TutorialStep> step = (*steps)[current];
        EventDelegate::Set(step->onHiddenList, Handler(Ref<TutorialController>(this), &TutorialController::closeAndForget));
        step->hide();
    }

    // Runs as the hidden step's handler. It does not check the range: next chooses it only when
    // another step follows.
    void TutorialController::showStep()
    {
        current += 1;
        (*steps)[current]->show();
    }

    // Jumps to the last step. With five steps current becomes 4, so a following next leads to
    // close.
    void TutorialController::finish()
    {
        current = steps->Count() - 1;
        (*steps)[current]->show();
        SetControlsShown(false);
    }

    // Ends the run: gives back the back-key entry, turns off the overlay and the skip collider,
    // and resets the progress slider. It leaves current as it is, since begin sets it again.
    void TutorialController::close()
    {
        BackKeyStack::Pop();
        hasRun = true;
        if (overlay != nullptr)
            overlay->set_enabled(false);
        if (const Ref<GameObject> progress = Named(TutorialTexts::kProgressObject); progress != nullptr)
        {
            const Ref<OrvanEngine::Transform> t = progress->get_transform();
            // The slider is searched for under the second child, so at least two children are
            // needed; with fewer, the reset is skipped.
            if (t->get_childCount() > 1)
            {
                if (const Ref<UISlider> slider = t->GetChild(1)->GetComponentInChildren<UISlider>(); slider != nullptr)
                    slider->set_value(0.0f);
            }
        }
        SetSkipCollider(false);
    }

    void TutorialController::closeAndForget()
    {
        close();
        // toggle flips the choice, so it is called only while showing is on. That way this can
        // store 0 but never turn the choice back on.
        if (showToggleButton != nullptr && !showToggleButton->off)
            showToggleButton->toggle();
    }

    // Looks for the fader two levels above the start button and flips it if found. The tutorial
    // begins either way.
    void TutorialController::onStartClicked()
    {
        const Ref<OrvanEngine::Transform> parent = startButton->get_transform()->get_parent();
        const Ref<OrvanEngine::Transform> above = parent != nullptr ? parent->get_parent() : nullptr;
        if (above != nullptr)
        {
            if (const Ref<FirstChildFader> fader = above->get_gameObject()->GetComponent<FirstChildFader>(); fader != nullptr)
                fader->toggle();
        }
        begin();
    }

    void TutorialController::onShowToggleChanged()
    {
        PlayerPrefs::SetInt(NewString(TutorialTexts::kShowKey), showToggle->get_value() ? 1 : 0);
    }

    // ---- TutorialShowToggle and FirstChildFader ----

    void TutorialShowToggle::Start()
    {
        // Brings the sprite and off in line with the stored preference.
        const auto key = NewString(TutorialTexts::kShowKey);
        if (!PlayerPrefs::HasKey(key))
        {
            // With no stored choice, off is set to true so that toggle flips it to shown: it
            // stores 1, sets the shown sprite and leaves off false.
            off = true;
            toggle();
            return;
        }
        const bool shown = PlayerPrefs::GetInt(key) != 0;
        if (sprite != nullptr)
            sprite->set_spriteName(NewString(shown ? TutorialTexts::kShownSprite : TutorialTexts::kHiddenSprite));
        off = !shown;
    }

    // Flips the choice. The stored number and the sprite both come from the old value of off, so
    // off must change after them: when off is true, 1 is stored and off becomes false.
    void TutorialShowToggle::toggle()
    {
        const std::int32_t stored = off ? 1 : 0;
        if (sprite != nullptr)
            sprite->set_spriteName(NewString(off ? TutorialTexts::kShownSprite : TutorialTexts::kHiddenSprite));
        PlayerPrefs::SetInt(NewString(TutorialTexts::kShowKey), stored);
        off = !off;
        Log(TutorialTexts::kToggleLine + AdScripts::IntText(stored));
    }

    void FirstChildFader::toggle()
    {
        const Ref<UIWidget> widget = get_transform()->GetChild(0)->get_gameObject()->GetComponent<UIWidget>();
        // Anything above 0.1 counts as visible, so a nearly faded widget is shown again: 1.0
        // becomes 0, while 0.05 becomes 1. The first child must exist and carry a widget.
        widget->set_alpha(widget->get_alpha() > 0.1f ? 0.0f : 1.0f);
    }

    // ---- Registration ----

    void RegisterTutorialClasses(ScriptingImagePtr image)
    {
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // Marks state that is worked out while running, so it is kept out of the serialized data.
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
        const ScriptingClassPtr behaviour = OrvanEngine::MonoBehaviour::s_ScriptingClass;
        {
            using C = TutorialStep;
            Scripting::ClassBuilder<C> b(image, "", "TutorialStep", behaviour);
            // Registered as the constructor, so the handler list exists before other methods use
            // it.
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, stepButton);
            ORVAN_SCRIPTING_FIELD(b, marker);
            ORVAN_SCRIPTING_FIELD(b, highlight);
            ORVAN_SCRIPTING_FIELD(b, target);
            ORVAN_SCRIPTING_FIELD(b, offset);
            // Registered by hand because the C++ member has a different name: a method is already
            // called onHidden, and a C++ class cannot use one name for both.
            b.Field("onHidden", &C::onHiddenList);
            ORVAN_SCRIPTING_FIELD(b, stepToggle);
            ORVAN_SCRIPTING_METHOD(b, show);
            ORVAN_SCRIPTING_METHOD(b, hide);
            ORVAN_SCRIPTING_METHOD(b, placeMarker);
            ORVAN_SCRIPTING_METHOD(b, onHidden);
            b.Register();
            // The controller's steps field has this list type, so it is registered before that
            // class.
            Scripting::RegisterListClass<Ref<TutorialStep>>();
        }
        {
            Scripting::ClassBuilder<TutorialShowToggle> b(image, "", "TutorialShowToggle", behaviour);
            b.Field("sprite", &TutorialShowToggle::sprite);
            b.Field("off", &TutorialShowToggle::off, kRunTime);
            b.Method<&TutorialShowToggle::Start>("Start");
            b.Method<&TutorialShowToggle::toggle>("toggle");
            b.Register();
        }
        {
            Scripting::ClassBuilder<FirstChildFader> b(image, "", "FirstChildFader", behaviour);
            b.Method<&FirstChildFader::toggle>("toggle");
            b.Register();
        }
        {
            using C = TutorialController;
            Scripting::ClassBuilder<C> b(image, "", "TutorialController", behaviour);
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, startButton);
            ORVAN_SCRIPTING_FIELD(b, skipButton);
            ORVAN_SCRIPTING_FIELD(b, nextButton);
            ORVAN_SCRIPTING_FIELD(b, showToggle);
            ORVAN_SCRIPTING_FIELD(b, steps);
            b.Field("current", &C::current, kRunTime);
            ORVAN_SCRIPTING_FIELD(b, overlay);
            ORVAN_SCRIPTING_FIELD(b, showToggleButton);
            // Belongs to the class, not to an instance, so it outlives a controller until
            // ResetStatics clears it.
            b.StaticField("hasRun", &C::hasRun, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, begin);
            ORVAN_SCRIPTING_METHOD(b, next);
            ORVAN_SCRIPTING_METHOD(b, skipAndForget);
            ORVAN_SCRIPTING_METHOD(b, showStep);
            ORVAN_SCRIPTING_METHOD(b, finish);
            ORVAN_SCRIPTING_METHOD(b, close);
            ORVAN_SCRIPTING_METHOD(b, closeAndForget);
            ORVAN_SCRIPTING_METHOD(b, onStartClicked);
            ORVAN_SCRIPTING_METHOD(b, onShowToggleChanged);
            b.Register();
        }
    }
}
