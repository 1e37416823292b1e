/*
 * Turns a tap on one of several buttons into an index for the opener. Start wires the buttons,
 * Choose records the index and runs onChoose, and Close leads to DestroyWindow.
 */
#include "App/Scripts/UIChoiceWindow.h"

#include "App/Scripts/AppWindowInternal.h"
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
        // A null array counts as no choices.
        const std::int32_t count = choiceButtons == nullptr ? 0 : choiceButtons.Length();
        for (std::int32_t i = 0; i < count; ++i)
        {
            // The index is captured by value, so each button keeps its own: the third one passes
            // 2.
            EventDelegate::Add(choiceButtons[i]->clickEvents,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([self, i] { self->Choose(i); }));
        }
        AppWindow::StretchOverRoot(backgroundButton->GetComponent<UIWidget>());
        AppWindow::WireClosers<&UIChoiceWindow::OnCloseButton, &UIChoiceWindow::OnBackground, &UIChoiceWindow::OnBack>(
            *this, closeButton, backgroundButton);
    }

    void UIChoiceWindow::Close()
    {
        AppWindow::Close<&UIChoiceWindow::DestroyWindow>(*this);
    }

    void UIChoiceWindow::Choose(std::int32_t index)
    {
        // Set before the handlers run, because they read the choice from this field.
        chosenIndex = index;
        EventDelegate::Execute(onChoose);
        Close();
    }

    void UIChoiceWindow::DestroyWindow()
    {
        Object::Destroy(get_gameObject());
    }
}
