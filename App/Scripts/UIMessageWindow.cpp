/*
 * Shows a text in a window that its close button, its background or the back key can dismiss, all
 * of them ending in Close.
 */
#include "App/Scripts/UIMessageWindow.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Text/UILabel.h"

namespace AppScripts
{
    void UIMessageWindow::Start()
    {
        AppWindow::StretchOverRoot(backgroundButton->GetComponent<UIWidget>());
        AppWindow::WireClosers<&UIMessageWindow::OnCloseButton, &UIMessageWindow::OnBackground, &UIMessageWindow::OnBack>(
            *this, closeButton, backgroundButton);
    }

    // The object outlives this call: DestroyWindow is handed over as the step that ends the
    // closing.
    void UIMessageWindow::Close()
    {
        AppWindow::Close<&UIMessageWindow::DestroyWindow>(*this);
    }

    void UIMessageWindow::SetText(Scripting::Ref<System::String> text)
    {
        label->set_text(text);
    }

    void UIMessageWindow::DestroyWindow()
    {
        OrvanEngine::Object::Destroy(get_gameObject());
    }
}
