#pragma once
// The app's remaining small controllers on the UI toolkit
// ("Assembly-CSharp.dll").
//
// SlidingMenu slides its object out by its widget's size in its direction
// (0 down, 1 up, 2 right, 3 left; other values keep the tween's end) over an
// overlay that catches taps only while the menu is open, and keeps the back
// key stack in step. BackgroundFitter crops its texture to the screen's
// aspect, centred. DelayedActivator activates its objects a moment after
// start. LinkMenu gives each of its buttons one of six links, LinkButtons
// one link to both its buttons; a link the platform refuses is logged.
// MessageLauncher shows the ad client's display sequence in a loading-bar
// window. QuitConfirm asks before quitting, or hands the choice to the ad
// client when the dialog's box is checked. KeyboardShortcuts gives a
// keyboard the mixer's controls (keys 1 to 7 add effect kinds 0 to 6); a
// key whose control the scene left out does nothing. Other missing
// references raise in the operation that uses them. Main thread.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class TweenBase;
class TweenPosition;
class UIButton;
class UIEventTrigger;
class UIToggle;

namespace AppScripts
{
    class EffectChain;
    class UIConfirmDialog;
    class UILoadingBarWindow;

    class SlidingMenu final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SlidingMenu)
    public:
        // The menu button's sprite while the menu is open, and closed.
        static constexpr std::int32_t kOpenFlip = 2;
        static constexpr std::int32_t kClosedFlip = 0;

        void Construct();
        // Engine message.
        void Start();
        void Open();
        void Close();
        void Toggle();
        void CloseIfOpen();
        void OnOpened();
        void OnClosed();

        Scripting::Ref<UIButton> menuButton;
        Scripting::Ref<TweenBase> overlay;
        EventDelegate::ListRef onOpened;
        EventDelegate::ListRef onClosed;
        Scripting::Ref<TweenPosition> tween;
        std::int32_t direction;
        Scripting::Bool isOpen;
    };

    class BackgroundFitter final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(BackgroundFitter)
    public:
        // Engine message.
        void Start();
        void Fit();
        // A request to fit again, honoured when fitOnRequest is set.
        void Refit();

        Scripting::Bool fitOnRequest;
    };

    class DelayedActivator final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(DelayedActivator)
    public:
        static constexpr char kActivateOperation[] = "ActivateAll";

        void Construct() { delay = 0.01f; }
        // Engine message.
        void Start();
        void ActivateAll();

        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::GameObject>> objects;
        float delay;
    };

    class LinkMenu final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LinkMenu)
    public:
        static constexpr char kLinkLine[] = "LinkMenu: link ";

        void Construct();
        // Engine message.
        void Start();

        Scripting::ArrayRef<Scripting::StringRef> addresses;
        Scripting::ArrayRef<Scripting::Ref<UIButton>> buttons;
    };

    class LinkButtons final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LinkButtons)
    public:
        static constexpr char kOpenFailedLine[] = "LinkButtons: the link could not be opened";

        // Engine message.
        void Start();
        void Open();

        Scripting::StringRef address;
        Scripting::Ref<UIButton> firstButton;
        Scripting::Ref<UIButton> secondButton;
    };

    class MessageLauncher final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(MessageLauncher)
    public:
        static constexpr std::int32_t kMessageCount = 4;
        static constexpr float kDefaultBarWidth = 0.4f;
        static constexpr float kFirstSpeed = 0.5f;
        static constexpr char16_t kDefaultMessage[] = u"Please wait";
        static constexpr char16_t kDefaultLastMessage[] = u"Ready";
        static constexpr char kTooManyWarning[] = "MessageLauncher: only the first four messages are shown";

        void Construct();
        // Engine messages.
        void Start();
        void OnDestroy();
        void ShowMessage(Scripting::StringRef text, float speed);
        void ShowLast();
        // Our handler of the display sequence's items.
        void OnSequenceItem(Scripting::Ref<System::Object> item, float rate);

        Scripting::Ref<OrvanEngine::GameObject> parent;
        Scripting::Ref<OrvanEngine::GameObject> prefab;
        Scripting::ArrayRef<Scripting::StringRef> messages;
        float barWidth;
        Scripting::Ref<UILoadingBarWindow> window;
        // Run-time: whether Start gave the ad client its handlers.
        Scripting::Bool listening;
    };

    class QuitConfirm final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(QuitConfirm)
    public:
        void Open();
        void OnConfirm();
        void OnCancel();

        Scripting::Ref<OrvanEngine::GameObject> parent;
        Scripting::Ref<OrvanEngine::GameObject> prefab;
        Scripting::Ref<UIConfirmDialog> dialog;
    };

    // The play and arrow controls' first event list is onClick, their
    // second onDoubleClick; the toggle control runs its onChange list.
    class KeyboardShortcuts final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(KeyboardShortcuts)
    public:
        // Keys 1 to 7 add the kinds 0 to 6; kind 7 has no key.
        static constexpr std::int32_t kShortcutKinds = 7;

        // Engine message.
        void Update();

        Scripting::Ref<EffectChain> chain;
        Scripting::Ref<UIEventTrigger> playControl;
        Scripting::Ref<UIToggle> toggleControl;
        Scripting::Ref<UIButton> saveControl;
        Scripting::Ref<UIEventTrigger> arrowControl;
    };

    void RegisterSmallControllerClasses(ScriptingImagePtr image);
}
