/*
 * Runs the app's smaller screen controllers, which react to engine messages, button clicks and the
 * ad client's events. Handlers are attached in Start or when a dialog or menu opens, as delegates
 * bound to the component, and the rest of the work happens when those fire. SlidingMenu and
 * MessageLauncher keep state between calls: the menu's open flag changes when a slide ends, and
 * the launcher remembers that it subscribed so that OnDestroy can undo it. The function at the end
 * makes the classes known to the scripting runtime, with their fields and methods by name.
 */
#include "App/Scripts/SmallControllers.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/UIConfirmDialog.h"
#include "App/Scripts/UILinksMenu.h"
#include "App/Scripts/UILoadingBarWindow.h"
#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>
#include <string>

namespace AppScripts
{
    using AdScripts::RBAdManager;
    using OrvanEngine::Debug;
    using OrvanEngine::GameObject;
    using OrvanEngine::Input;
    using OrvanEngine::KeyCode;
    using OrvanEngine::Vector3;
    using Scripting::Ref;
    using Scripting::StringRef;

    // ---- SlidingMenu ----

    namespace
    {
        // The sprite is looked up on the button's colour target when it has one, otherwise on the
        // button's own object. A button with no UISprite there is left as it is.
        void SetMenuSpriteFlip(const Ref<UIButton>& button, std::int32_t flip)
        {
            const Ref<GameObject> target = button->colorTarget != nullptr ? button->colorTarget : button->get_gameObject();
            if (const Ref<UISprite> sprite = target->GetComponent<UISprite>(); sprite != nullptr)
                sprite->set_flip(UISpriteBase::Flip(flip));
        }

        // Only the collider is switched; how the overlay looks is left to its tween. The overlay's
        // object must therefore carry a collider.
        void SetOverlayCatchesTaps(const Ref<TweenBase>& overlay, bool on)
        {
            overlay->get_gameObject()->GetComponent<OrvanEngine::Collider>()->set_enabled(on);
        }
    }

    void SlidingMenu::Construct()
    {
        // Both lists start out empty, so that code can add handlers before the menu first moves.
        onOpened = Scripting::NewList<Ref<EventDelegate>>();
        onClosed = Scripting::NewList<Ref<EventDelegate>>();
    }

    // Takes the place where the object stands as the closed end of the slide, so the scene must
    // lay the menu out closed. It also wires the two controls: the menu button toggles, the
    // overlay only closes.
    void SlidingMenu::Start()
    {
        const Ref<SlidingMenu> self(this);
        tween = GetComponent<TweenPosition>();
        const Vector3 start = get_transform()->get_localPosition();
        tween->from = start;
        const Ref<UIWidget> widget = GetComponent<UIWidget>();
        // The size is read once; a widget resized later still slides by the old distance.
        const float w = float(widget->get_width());
        const float h = float(widget->get_height());
        // With start x 100 and width 300, direction 2 ends at x 400 and direction 3 at x -200. The
        // axes not named by the direction keep their start values.
        switch (direction)
        {
        case 0: tween->to = Vector3(start.x, start.y - h, start.z); break;
        case 1: tween->to = Vector3(start.x, start.y + h, start.z); break;
        case 2: tween->to = Vector3(start.x + w, start.y, start.z); break;
        case 3: tween->to = Vector3(start.x - w, start.y, start.z); break;
        default: break;
        }
        EventDelegate::Add(menuButton->clickEvents, EventDelegate::MakeHandler<&SlidingMenu::Toggle>(self));
        // The menu starts closed, so the overlay must let taps through to the screen below until
        // Open.
        SetOverlayCatchesTaps(overlay, false);
        EventDelegate::Add(overlay->get_gameObject()->GetComponent<UIButton>()->clickEvents,
                           EventDelegate::MakeHandler<&SlidingMenu::Close>(self));
    }

    // Starts the opening slide and returns before it is done. The flag, the button's sprite and
    // the onOpened handlers wait for OnOpened, which the tween calls at the end.
    void SlidingMenu::Open()
    {
        const Ref<SlidingMenu> self(this);
        SetOverlayCatchesTaps(overlay, true);
        // Close doubles as the back key's handler; the Pop in Close is the counterpart of this
        // Push.
        BackKeyStack::Push(Scripting::NewDelegate<BackKeyStack::CloseHandler, &SlidingMenu::Close>(self));
        // One tween serves both slides, so its finish handler is chosen anew for each direction,
        // and before the play starts.
        EventDelegate::Set(tween->onFinished, EventDelegate::MakeHandler<&SlidingMenu::OnOpened>(self));
        tween->PlayForward();
        overlay->PlayForward();
    }

    // Reached from the menu button through Toggle, from a tap on the overlay, from the back key
    // and from CloseIfOpen. The overlay stops taking taps at once, while isOpen stays true until
    // the slide back has ended.
    void SlidingMenu::Close()
    {
        SetOverlayCatchesTaps(overlay, false);
        EventDelegate::Set(tween->onFinished, EventDelegate::MakeHandler<&SlidingMenu::OnClosed>(Ref<SlidingMenu>(this)));
        BackKeyStack::Pop();
        tween->PlayReverse();
        overlay->PlayReverse();
    }

    void SlidingMenu::Toggle()
    {
        if (isOpen)
            Close();
        else
            Open();
    }

    void SlidingMenu::CloseIfOpen()
    {
        if (isOpen)
            Close();
    }

    // The flag and the sprite change before the handlers run, so a handler that calls CloseIfOpen
    // finds the menu open and closes it.
    void SlidingMenu::OnOpened()
    {
        isOpen = true;
        SetMenuSpriteFlip(menuButton, kOpenFlip);
        if (EventDelegate::IsValid(onOpened))
            EventDelegate::Execute(onOpened);
    }

    // The mirror of OnOpened: handlers already read isOpen as false, and CloseIfOpen called from
    // one of them does nothing.
    void SlidingMenu::OnClosed()
    {
        isOpen = false;
        SetMenuSpriteFlip(menuButton, kClosedFlip);
        if (EventDelegate::IsValid(onClosed))
            EventDelegate::Execute(onClosed);
    }

    // ---- BackgroundFitter ----

    void BackgroundFitter::Start()
    {
        Fit();
    }

    void BackgroundFitter::Refit()
    {
        if (fitOnRequest)
            Fit();
    }

    // Picks the part of the texture that gives one texel per screen pixel. The widget's width in
    // screen pixels divided by the texture's width is u, and v is the same for the heights. Where
    // the widget covers more pixels than the texture has, the clamp to 1 shows the texture's full
    // extent on that axis, stretched.
    void BackgroundFitter::Fit()
    {
        const Ref<UITexture> widget = GetComponent<UITexture>();
        const Ref<OrvanEngine::Texture> texture = widget->get_mainTexture();
        const auto roots = UIRoot::get_list();
        // A missing texture or root raises here, before the texture's size is used and before the
        // first root is read.
        if (texture == nullptr || roots == nullptr || roots->size == 0)
            ThrowScriptingNullReference();
        const float tw = float(texture->get_width());
        const float th = float(texture->get_height());
        const float sw = float(OrvanEngine::Screen::get_width());
        const float sh = float(OrvanEngine::Screen::get_height());
        // The first root's manual height is the screen's height in widget units. The width follows
        // from the screen's aspect and is cut to a whole number: height 800 on a 1000 by 600
        // screen gives 1333.
        const float H = float(roots->buffer[0]->manualHeight);
        const float W = float(std::int32_t(H * sw / sh));
        // Take a 2400 by 800 texture on a 1200 by 800 widget, with a 1200 by 800 screen and manual
        // height 800. W is 1200, so u is 1200 * (1200 / 2400) / 1200 = 0.5, and v is 1.
        const float u = std::clamp(float(widget->get_width()) * (sw / tw) / W, 0.0f, 1.0f);
        const float v = std::clamp(float(widget->get_height()) * (sh / th) / H, 0.0f, 1.0f);
        // Half of the hidden share goes to each side, which centres the crop: u 0.5 and v 1 give a
        // rectangle that starts at 0.25, 0.
        widget->set_uvRect(OrvanEngine::Rect((1.0f - u) * 0.5f, (1.0f - v) * 0.5f, u, v));
    }

    // ---- DelayedActivator ----

    void DelayedActivator::Start()
    {
        // ActivateAll is called by name, so renaming it means changing kActivateOperation and the
        // registration below as well.
        Invoke(Scripting::NewString(kActivateOperation), delay);
    }

    // Goes through the array in order; an empty slot raises and leaves the objects after it as
    // they were.
    void DelayedActivator::ActivateAll()
    {
        for (std::int32_t i = 0; i < objects.Length(); ++i)
            objects[i]->SetActive(true);
    }

    // ---- LinkMenu and LinkButtons ----

    void LinkMenu::Construct()
    {
        // The count comes from the link table itself, so a link added there gets its slot here
        // without another change.
        constexpr std::int32_t count = std::int32_t(std::size(UILinksMenu::kLinks));
        addresses = Scripting::ArrayRef<StringRef>::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            addresses[i] = Scripting::NewString(std::u16string_view(UILinksMenu::kLinks[i]));
    }

    // Button i opens address i. With six addresses and four buttons, links 0 to 3 are wired and
    // the last two have no button; an absent button array counts as zero buttons.
    void LinkMenu::Start()
    {
        // A menu with fewer buttons than links wires the buttons it has.
        const std::int32_t count = std::min(addresses.Length(), buttons.IsNull() ? 0 : buttons.Length());
        for (std::int32_t i = 0; i < count; ++i)
        {
            // The closure runs long after this loop, so it keeps its own copy of the index and its
            // own reference to the text. Replacing an entry of addresses later does not reach a
            // button already wired.
            const StringRef address = addresses[i];
            EventDelegate::Set(buttons[i]->clickEvents,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([i, address] {
                                   Debug::Log(Scripting::NewString(kLinkLine + std::to_string(i)));
                                   OrvanEngine::Application::OpenURL(address);
                               }));
        }
    }

    // Either button may be left out of the scene, and both lead to the same Open.
    void LinkButtons::Start()
    {
        const Ref<LinkButtons> self(this);
        for (const Ref<UIButton>& button : {firstButton, secondButton})
        {
            if (button != nullptr)
                EventDelegate::Add(button->clickEvents, EventDelegate::MakeHandler<&LinkButtons::Open>(self));
        }
    }

    void LinkButtons::Open()
    {
        // A refused link ends as a log line, so the exception does not travel up into the click
        // list that called Open. Only scripting exceptions are caught here.
        try
        {
            OrvanEngine::Application::OpenURL(address);
        }
        catch (const ThrownScriptingException&)
        {
            Debug::Log(Scripting::NewString(kOpenFailedLine));
        }
    }

    // ---- MessageLauncher ----

    void MessageLauncher::Construct()
    {
        barWidth = kDefaultBarWidth;
        // The slots begin as null; Start puts default texts into those that are still empty by
        // then.
        messages = Scripting::ArrayRef<StringRef>::New(kMessageCount);
    }

    // Fills in the texts first, whether or not anything will be shown. Only when the ad client is
    // to run its sequence and a parent is set does it open the window, subscribe to the sequence
    // and show the first message.
    void MessageLauncher::Start()
    {
        if (messages.Length() > kMessageCount)
            Debug::LogWarning(Scripting::NewString(kTooManyWarning));
        // With four empty entries, 0 to 2 get the waiting text and 3 the closing one; an entry
        // that already has text is kept.
        for (std::int32_t i = 0; i < messages.Length(); ++i)
        {
            if (messages[i] == nullptr || messages[i]->GetLength() == 0)
                messages[i] = AdScripts::Text(i == messages.Length() - 1 ? kDefaultLastMessage : kDefaultMessage);
        }
        if (!RBAdManager::ShouldRunSequence() || parent == nullptr)
            return;
        // The test is written as a negation so that NaN also falls back to the default, together
        // with 0, 1 and everything outside them.
        if (!(barWidth > 0.0f && barWidth < 1.0f))
            barWidth = kDefaultBarWidth;
        // The window has to exist before the handlers are added, because they use it without a
        // check.
        window = LoomTools::AddChild(parent, prefab)->GetComponent<UILoadingBarWindow>();
        window->barWidth = barWidth;
        const Ref<MessageLauncher> self(this);
        RBAdManager::add_OnSequenceItem(
            Scripting::NewDelegate<AdScripts::RBSequenceItemHandler, &MessageLauncher::OnSequenceItem>(self));
        RBAdManager::add_OnSequenceFinished(Scripting::NewDelegate<AdScripts::RBAdAction, &MessageLauncher::ShowLast>(self));
        // Tells OnDestroy apart the two ways Start can end: returned early with nothing
        // subscribed, or with both handlers in place.
        listening = true;
        ShowMessage(messages[0], kFirstSpeed);
    }

    void MessageLauncher::OnDestroy()
    {
        // The client's events are class-wide and outlive the scene.
        if (!listening)
            return;
        // The removals build new delegates, which works because delegates are compared by target
        // and method. The methods named here must stay the same as in Start.
        const Ref<MessageLauncher> self(this);
        RBAdManager::remove_OnSequenceItem(
            Scripting::NewDelegate<AdScripts::RBSequenceItemHandler, &MessageLauncher::OnSequenceItem>(self));
        RBAdManager::remove_OnSequenceFinished(
            Scripting::NewDelegate<AdScripts::RBAdAction, &MessageLauncher::ShowLast>(self));
    }

    void MessageLauncher::ShowMessage(StringRef text, float speed)
    {
        window->SetText(text);
        window->SetSpeed(speed);
    }

    // Hands the window the last entry of messages, which Start has made sure is not empty.
    void MessageLauncher::ShowLast()
    {
        window->Finish(messages[messages.Length() - 1]);
    }

    // The rate that comes with an item becomes the window's speed. The item has to be a string,
    // since the cast raises for another type.
    void MessageLauncher::OnSequenceItem(Ref<System::Object> item, float rate)
    {
        ShowMessage(Scripting::Cast<System::String>(item), rate);
    }

    // ---- QuitConfirm ----

    void QuitConfirm::Open()
    {
        // Without a parent to hold the dialog, the request is dropped and the app runs on.
        if (parent == nullptr)
            return;
        const Ref<QuitConfirm> self(this);
        // The dialog is kept in a field because both button handlers read its check box later.
        dialog = LoomTools::AddChild(parent, prefab)->GetComponent<UIConfirmDialog>();
        EventDelegate::Add(dialog->firstButton->clickEvents, EventDelegate::MakeHandler<&QuitConfirm::OnConfirm>(self));
        EventDelegate::Add(dialog->secondButton->clickEvents, EventDelegate::MakeHandler<&QuitConfirm::OnCancel>(self));
    }

    // With the box checked the client is called with true and nothing here quits the app;
    // unchecked, the app quits directly.
    void QuitConfirm::OnConfirm()
    {
        if (dialog->checkBox->get_value())
            RBAdManager::ShowExitOrMandatory(true);
        else
            OrvanEngine::Application::Quit();
    }

    // The client hears of a cancel only when the box is checked, and then gets false. The dialog
    // closes in both cases.
    void QuitConfirm::OnCancel()
    {
        if (dialog->checkBox->get_value())
            RBAdManager::ShowExitOrMandatory(false);
        dialog->Close();
    }

    // ---- KeyboardShortcuts ----

    namespace
    {
        // Either Command key counts. It is read as held while the letter is read on the frame it
        // goes down, so a long press triggers its action once.
        bool CommandHeld()
        {
            return Input::GetKey(KeyCode::RightCommand) || Input::GetKey(KeyCode::LeftCommand);
        }
    }

    void KeyboardShortcuts::Update()
    {
        // A desktop scene wires the controls it has; a key without its
        // control does nothing.
        if (playControl != nullptr && Input::GetKeyDown(KeyCode::Space))
            EventDelegate::Execute(playControl->onClick);
        // Relies on the digit keys having consecutive codes: key 3 is Alpha1 + 2 and adds kind 2.
        // Without a chain the loop does not start.
        for (std::int32_t kind = 0; chain != nullptr && kind < kShortcutKinds; ++kind)
        {
            if (Input::GetKeyDown(KeyCode(std::int32_t(KeyCode::Alpha1) + kind)))
                chain->AddSlot(kind);
        }
        // The two arrows share one control: left runs its click list, right its double-click list.
        if (arrowControl != nullptr && Input::GetKeyDown(KeyCode::LeftArrow))
            EventDelegate::Execute(arrowControl->onClick);
        if (arrowControl != nullptr && Input::GetKeyDown(KeyCode::RightArrow))
            EventDelegate::Execute(arrowControl->onDoubleClick);
        if (CommandHeld() && Input::GetKeyDown(KeyCode::O))
        {
            // The toggle's listeners run only while it reads off, and before the play control's
            // list; this code does not write the toggle's value.
            if (toggleControl != nullptr && !toggleControl->get_value())
                EventDelegate::Execute(toggleControl->onChange);
            if (playControl != nullptr)
                EventDelegate::Execute(playControl->onDoubleClick);
        }
        if (saveControl != nullptr && CommandHeld() && Input::GetKeyDown(KeyCode::S))
            EventDelegate::Execute(saveControl->clickEvents);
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

    // Describes one class per block. A member added to a class has to be added to its block too if
    // the runtime is to know it. Fields that the code fills while running are marked kRunTime,
    // unlike those the scene supplies.
    void RegisterSmallControllerClasses(ScriptingImagePtr image)
    {
        {
            using C = SlidingMenu;
            Scripting::ClassBuilder<C> b(image, kNamespace, "SlidingMenu", Behaviour());
            // Construct is registered as the constructor, which is how the event lists come to
            // exist before Start.
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, menuButton);
            ORVAN_SCRIPTING_FIELD(b, overlay);
            ORVAN_SCRIPTING_FIELD(b, onOpened);
            ORVAN_SCRIPTING_FIELD(b, onClosed);
            b.Field("tween", &C::tween, kRunTime);
            ORVAN_SCRIPTING_FIELD(b, direction);
            b.Field("isOpen", &C::isOpen, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Open);
            ORVAN_SCRIPTING_METHOD(b, Close);
            ORVAN_SCRIPTING_METHOD(b, Toggle);
            ORVAN_SCRIPTING_METHOD(b, CloseIfOpen);
            ORVAN_SCRIPTING_METHOD(b, OnOpened);
            ORVAN_SCRIPTING_METHOD(b, OnClosed);
            b.Register();
        }
        {
            using C = BackgroundFitter;
            Scripting::ClassBuilder<C> b(image, kNamespace, "BackgroundFitter", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, fitOnRequest);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Fit);
            ORVAN_SCRIPTING_METHOD(b, Refit);
            b.Register();
        }
        {
            using C = DelayedActivator;
            Scripting::ClassBuilder<C> b(image, kNamespace, "DelayedActivator", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, objects);
            ORVAN_SCRIPTING_FIELD(b, delay);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, ActivateAll);
            b.Register();
        }
        {
            using C = LinkMenu;
            Scripting::ClassBuilder<C> b(image, kNamespace, "LinkMenu", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, addresses);
            ORVAN_SCRIPTING_FIELD(b, buttons);
            ORVAN_SCRIPTING_METHOD(b, Start);
            b.Register();
        }
        {
            using C = LinkButtons;
            Scripting::ClassBuilder<C> b(image, kNamespace, "LinkButtons", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, address);
            ORVAN_SCRIPTING_FIELD(b, firstButton);
            ORVAN_SCRIPTING_FIELD(b, secondButton);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Open);
            b.Register();
        }
        {
            using C = MessageLauncher;
            Scripting::ClassBuilder<C> b(image, kNamespace, "MessageLauncher", Behaviour());
            b.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_FIELD(b, parent);
            ORVAN_SCRIPTING_FIELD(b, prefab);
            ORVAN_SCRIPTING_FIELD(b, messages);
            ORVAN_SCRIPTING_FIELD(b, barWidth);
            b.Field("window", &C::window, kRunTime);
            b.Field("listening", &C::listening, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, OnDestroy);
            ORVAN_SCRIPTING_METHOD(b, ShowMessage);
            ORVAN_SCRIPTING_METHOD(b, ShowLast);
            ORVAN_SCRIPTING_METHOD(b, OnSequenceItem);
            b.Register();
        }
        {
            using C = QuitConfirm;
            Scripting::ClassBuilder<C> b(image, kNamespace, "QuitConfirm", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, parent);
            ORVAN_SCRIPTING_FIELD(b, prefab);
            b.Field("dialog", &C::dialog, kRunTime);
            ORVAN_SCRIPTING_METHOD(b, Open);
            ORVAN_SCRIPTING_METHOD(b, OnConfirm);
            ORVAN_SCRIPTING_METHOD(b, OnCancel);
            b.Register();
        }
        {
            using C = KeyboardShortcuts;
            Scripting::ClassBuilder<C> b(image, kNamespace, "KeyboardShortcuts", Behaviour());
            ORVAN_SCRIPTING_FIELD(b, chain);
            ORVAN_SCRIPTING_FIELD(b, playControl);
            ORVAN_SCRIPTING_FIELD(b, toggleControl);
            ORVAN_SCRIPTING_FIELD(b, saveControl);
            ORVAN_SCRIPTING_FIELD(b, arrowControl);
            ORVAN_SCRIPTING_METHOD(b, Update);
            b.Register();
        }
    }
}
