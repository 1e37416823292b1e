#include "App/Scripts/Ads/RBButtonEventBinder.h"

#include "App/Scripts/ButtonClickAnalytics.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace AdScripts
{
    void RBButtonEventBinder::Construct() { bindings = Scripting::NewList<Scripting::Ref<RBButtonEventBinding>>(); }

    void RBButtonEventBinder::Start()
    {
        if (bindings == nullptr)
            return;
        for (std::int32_t i = 0; i < bindings->Count(); ++i)
        {
            const Scripting::Ref<RBButtonEventBinding> binding = (*bindings)[i];
            try
            {
                if (binding == nullptr)
                    ThrowScriptingNullReference();
                AppScripts::BindButtonClickEvent(binding->button, binding->eventName);
            }
            catch (const ThrownScriptingException&)
            {
                OrvanEngine::Debug::LogWarning(Scripting::Ref<System::Object>(Scripting::NewString(kMissingButtonWarning).Get()));
                return;
            }
        }
    }
}
