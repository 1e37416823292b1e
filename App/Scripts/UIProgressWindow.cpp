#include "App/Scripts/UIProgressWindow.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace AppScripts
{
    using Scripting::Ref;

    namespace
    {
        // The class's fixed texts.
        constexpr char kNoLabel[] = "UIProgressWindow: no label for the text";
        constexpr char kCloseOperation[] = "Close";
    }

    void UIProgressWindow::Construct()
    {
        onAction = Scripting::NewList<Ref<EventDelegate>>();
        onClosed = Scripting::NewList<Ref<EventDelegate>>();
    }

    void UIProgressWindow::Start()
    {
        AppWindow::StretchOverRoot(background->GetComponent<UIWidget>());
        BackKeyStack::Push(AppWindow::IgnoreBack(ignoreBack));
        // Replaces the prefab's list: the opener's action runs once the
        // window is shown. One-shot, so the close, which appends to the same
        // list, does not run the action a second time.
        const Ref<EventDelegate> shown =
            EventDelegate::New(EventDelegate::MakeHandler<&UIProgressWindow::RunAction>(Ref<UIProgressWindow>(this)));
        shown->oneShot = true;
        EventDelegate::Set(AppWindow::TweenOf(*this)->onFinished, shown);
    }

    void UIProgressWindow::Close()
    {
        AppWindow::Close<&UIProgressWindow::DestroyWindow>(*this);
    }

    void UIProgressWindow::SetText(Ref<System::String> text)
    {
        if (!OrvanEngine::Object::op_Implicit(label))
        {
            OrvanEngine::Debug::Log(Scripting::NewString(kNoLabel));
            return;
        }
        label->set_enabled(true);
        label->set_text(text);
    }

    void UIProgressWindow::ScheduleClose()
    {
        Invoke(Scripting::NewString(kCloseOperation), kCloseDelaySeconds);
    }

    void UIProgressWindow::RunAction()
    {
        EventDelegate::Execute(onAction);
    }

    void UIProgressWindow::DestroyWindow()
    {
        EventDelegate::Execute(onClosed);
        OrvanEngine::Object::Destroy(get_gameObject());
    }
}
