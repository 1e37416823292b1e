#pragma once
// RBButtonEventBinder ("Assembly-CSharp.dll"): binds, when it starts, each of
// its configured toolkit buttons to an analytics event recorded under the
// configured name. A binding without a button (or a missing binding) writes
// one warning and leaves it and every later binding unbound. Main thread.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIButton;

namespace AdScripts
{
    class RBButtonEventBinding final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBButtonEventBinding)
    public:
        void Construct() {}
        Scripting::StringRef eventName;
        Scripting::Ref<UIButton> button;
    };

    class RBButtonEventBinder final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBButtonEventBinder)
    public:
        static constexpr char kMissingButtonWarning[] =
            "RBButtonEventBinder: a binding has no button; it and the bindings after it stay unbound";

        void Construct();
        void Start();

        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<RBButtonEventBinding>>> bindings;
    };
}
