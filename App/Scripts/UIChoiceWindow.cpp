#include "App/Scripts/UIChoiceWindow.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/Scripts/BackKeyStack.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UIWidget.h"

namespace AppScripts
{
    using OrvanEngine::Object;
    using Scripting::Ref;

    void UIChoiceWindow::Construct()
    {
        onChoose = Scripting::NewList<Ref<EventDelegate>>();
    }

    void UIChoiceWindow::Start()
    {
        chosenIndex = kNothingChosen;
        const Ref<UIChoiceWindow> self(this);
        const std::int32_t count = choiceButtons == nullptr ? 0 : choiceButtons.Length();
        for (std::int32_t i = 0; i < count; ++i)
        {
            EventDelegate::Add(choiceButtons[i]->clickEvents,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([self, i] { self->Choose(i); }));
        }
        AppWindow::StretchOverRoot(backgroundButton->GetComponent<UIWidget>());
        if (Object::op_Implicit(closeButton))
            EventDelegate::Add(closeButton->clickEvents, EventDelegate::MakeHandler<&UIChoiceWindow::OnCloseButton>(self));
        EventDelegate::Add(backgroundButton->clickEvents, EventDelegate::MakeHandler<&UIChoiceWindow::OnBackground>(self));
        BackKeyStack::Push(Scripting::NewDelegate<BackKeyStack::CloseHandler, &UIChoiceWindow::OnBack>(self));
    }

    void UIChoiceWindow::Close()
    {
        AppWindow::Close<&UIChoiceWindow::DestroyWindow>(*this);
    }

    void UIChoiceWindow::Choose(std::int32_t index)
    {
        chosenIndex = index;
        EventDelegate::Execute(onChoose);
        Close();
    }

    void UIChoiceWindow::DestroyWindow()
    {
        Object::Destroy(get_gameObject());
    }
}
