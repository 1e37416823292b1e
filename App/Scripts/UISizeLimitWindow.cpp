#include "App/Scripts/UISizeLimitWindow.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"

namespace AppScripts
{
    using Scripting::Ref;

    namespace
    {
        // The class's fixed text: megabytes with one decimal.
        constexpr char kNumberFormat[] = "{0:F1} MB";

        Ref<System::String> Formatted(float number)
        {
            Scripting::ArrayRef<Ref<System::Object>> args = Scripting::ArrayRef<Ref<System::Object>>::New(1);
            args[0] = Scripting::Box(number);
            return OrvanEngine::FormatHelper::Format(Scripting::NewString(kNumberFormat), args);
        }
    }

    void UISizeLimitWindow::Start()
    {
        EventDelegate::Add(confirmButton->clickEvents,
                           EventDelegate::MakeHandler<&UISizeLimitWindow::OnConfirm>(Ref<UISizeLimitWindow>(this)));
        AppWindow::StretchOverRoot(backgroundButton->GetComponent<UIWidget>());
        AppWindow::WireClosers<&UISizeLimitWindow::OnCloseButton, &UISizeLimitWindow::OnBackground,
                               &UISizeLimitWindow::OnBack>(*this, closeButton, backgroundButton);
    }

    void UISizeLimitWindow::Close()
    {
        AppWindow::Close<&UISizeLimitWindow::DestroyWindow>(*this);
    }

    void UISizeLimitWindow::SetValues(float value, float limit)
    {
        valueLabel->set_text(Formatted(value));
        if (OrvanEngine::Object::op_Implicit(limitLabel))
            limitLabel->set_text(Formatted(limit));
        // Not the disabled look alone: the button takes no tap either.
        if (limit > 0.0f && value >= limit)
            confirmButton->set_isInteractive(false);
    }

    void UISizeLimitWindow::DestroyWindow()
    {
        OrvanEngine::Object::Destroy(get_gameObject());
    }
}
