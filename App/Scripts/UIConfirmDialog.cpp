/*
 * Stretches the dialog's background and takes over the back key at the start; Close hands
 * DestroyWindow to the shared closing code, which removes the whole object.
 */
#include "App/Scripts/UIConfirmDialog.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Widgets/UIWidget.h"

namespace AppScripts
{
    void UIConfirmDialog::Start()
    {
        AppWindow::StretchOverRoot(background->GetComponent<UIWidget>());
        BackKeyStack::Push(AppWindow::IgnoreBack(ignoreBack));
    }

    void UIConfirmDialog::Close()
    {
        AppWindow::Close<&UIConfirmDialog::DestroyWindow>(*this);
    }

    void UIConfirmDialog::DestroyWindow()
    {
        OrvanEngine::Object::Destroy(get_gameObject());
    }
}
