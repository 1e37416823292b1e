#pragma once
// The pattern every app window follows: at start its background stretches
// over the whole UI, at close the window's own tween (the opening animation,
// set up on the window object) plays in reverse and destroys the window at
// its end. Close pops the top back-key handler whether or not it is the
// window's. A window closes once: a second close (the close button tapped
// again during the closing animation, or a scheduled close after the opener
// closed it) would pop somebody else's handler, and does nothing. Main
// thread.

#include "App/Scripts/BackKeyStack.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/UIButton.h"

class UIWidget;

namespace AppScripts::AppWindow
{
    // Anchors all four edges of background to the screen's UI root (entry 0
    // of the class-wide list of roots). A missing background or an empty
    // list raises.
    void StretchOverRoot(Scripting::Ref<UIWidget> background);

    // The window object's tween; raises System.NullReferenceException when
    // there is none.
    Scripting::Ref<TweenBase> TweenOf(OrvanEngine::MonoBehaviour& window);

    enum class PopOrder
    {
        BeforeReverse,
        AfterReverse,
    };

    // The common close. Destroy is the window's operation that ends it, run
    // when the reverse play finishes; pop is how the window leaves the
    // back-key stack. W keeps a run-time flag closing.
    template <auto Destroy, class W>
    void Close(W& window, void (*pop)() = &BackKeyStack::Pop, PopOrder order = PopOrder::BeforeReverse)
    {
        if (window.closing)
            return;
        const Scripting::Ref<TweenBase> tween = TweenOf(window);
        window.closing = true;
        EventDelegate::Add(tween->onFinished, EventDelegate::MakeHandler<Destroy>(Scripting::Ref<W>(&window)));
        if (order == PopOrder::BeforeReverse)
            pop();
        tween->PlayReverse();
        if (order == PopOrder::AfterReverse)
            pop();
    }

    // Start's wiring of the windows the user closes: the close button (when
    // there is one) and the background button run Close forwarders of the
    // window, and the back key a third one.
    template <auto OnCloseButton, auto OnBackground, auto OnBack, class W>
    void WireClosers(W& window, Scripting::Ref<UIButton> closeButton, Scripting::Ref<UIButton> backgroundButton)
    {
        const Scripting::Ref<W> self(&window);
        if (OrvanEngine::Object::op_Implicit(closeButton))
            EventDelegate::Add(closeButton->clickEvents, EventDelegate::MakeHandler<OnCloseButton>(self));
        EventDelegate::Add(backgroundButton->clickEvents, EventDelegate::MakeHandler<OnBackground>(self));
        BackKeyStack::Push(Scripting::NewDelegate<BackKeyStack::CloseHandler, OnBack>(self));
    }

    // The class-wide handler a window pushes when the back key must not
    // close it; made on first use into slot.
    BackKeyStack::HandlerRef IgnoreBack(BackKeyStack::HandlerRef& slot);
}
