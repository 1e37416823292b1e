/*
 * Holds the non-template helpers behind window start and close: anchoring the background, finding
 * the tween, and giving out a back-key handler that does nothing.
 */
#include "App/Scripts/AppWindowInternal.h"

#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/Transform.h"

namespace AppScripts::AppWindow
{
    using Scripting::Ref;

    namespace
    {
        void DoNothing() {}
    }

    void StretchOverRoot(Ref<UIWidget> background)
    {
        const Ref<UIRoot> root = UIRoot::get_list()->Get(0);
        background->SetAnchor(root->get_transform());
    }

    Ref<TweenBase> TweenOf(OrvanEngine::MonoBehaviour& window)
    {
        const Ref<TweenBase> tween = window.GetComponent<TweenBase>();
        if (!OrvanEngine::Object::op_Implicit(tween))
            ThrowScriptingNullReference();
        return tween;
    }

    BackKeyStack::HandlerRef IgnoreBack(BackKeyStack::HandlerRef& slot)
    {
        // Filled once and then reused, so windows sharing a slot push the same delegate and no new
        // one is made per opening.
        if (slot == nullptr)
            slot = Scripting::NewStaticDelegate<BackKeyStack::CloseHandler, &DoNothing>();
        return slot;
    }
}
