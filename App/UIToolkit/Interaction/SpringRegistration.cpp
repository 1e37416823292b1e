// The springs as scripts see them, in the stored field order of scene data,
// and the widgets' spring hooks, which only exist once springs do.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Transform.h"

using namespace OrvanEngine;

// Defined outside this source; the last call of the registration below.
void InstallSpringHooks();

namespace
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    // Registers a delegate type nested in outer. Outer must be a handle returned by Register, so
    // the enclosing class always has to be finished first.
    template <class D>
    void RegisterNestedDelegate(ScriptingImagePtr image, const char* name, ScriptingClassPtr outer)
    {
        Scripting::ClassBuilder<D> builder(image, "", name, System::MulticastDelegate::s_ScriptingClass);
        // Sets the nesting before Register creates the type. Both springs have a delegate named
        // FinishHandler, and the declaring type is what keeps the two apart.
        builder.DeclaringType(outer);
        builder.Register();
    }
}

// Registers each spring followed by its delegate, and the hooks at the end. MonoBehaviour and
// MulticastDelegate must be registered beforehand, as their handles are read here.
void RegisterSpringClasses(ScriptingImagePtr image)
{
    using S = SpringPosition;
    Scripting::ClassBuilder<S> position(image, "", "SpringPosition", MonoBehaviour::s_ScriptingClass);
    position.Method<&S::Construct>(".ctor", kConstructor);
    // Keep these entries in this order, which scene data relies on.
    ORVAN_SCRIPTING_FIELD(position, target);
    ORVAN_SCRIPTING_FIELD(position, strength);
    ORVAN_SCRIPTING_FIELD(position, worldSpace);
    ORVAN_SCRIPTING_FIELD(position, useUnscaledTime);
    ORVAN_SCRIPTING_FIELD(position, refreshScrollView);
    ORVAN_SCRIPTING_FIELD(position, finishHandler);
    ORVAN_SCRIPTING_FIELD(position, messageTarget);
    ORVAN_SCRIPTING_FIELD(position, finishedMessage);
    // Working state: the kRunTime flags keep these fields private and out of scene data.
    position.Field("cachedTransform", &S::cachedTransform, kRunTime);
    position.Field("threshold", &S::threshold, kRunTime);
    position.Field("cachedScrollView", &S::cachedScrollView, kRunTime);
    // Static, so all springs of this class share one value. SpringPanel registers a separate one.
    ORVAN_SCRIPTING_STATIC_FIELD(position, current);
    ORVAN_SCRIPTING_STATIC_METHOD(position, Begin);
    ORVAN_SCRIPTING_METHOD(position, Start);
    ORVAN_SCRIPTING_METHOD(position, Update);
    ORVAN_SCRIPTING_METHOD(position, NotifyFinished);
    // Register returns the handle that the nested delegate needs, so it cannot move below the next
    // line.
    const ScriptingClassPtr positionClass = position.Register();
    RegisterNestedDelegate<S::FinishHandler>(image, "FinishHandler", positionClass);

    using P = SpringPanel;
    Scripting::ClassBuilder<P> panel(image, "", "SpringPanel", MonoBehaviour::s_ScriptingClass);
    panel.Method<&P::Construct>(".ctor", kConstructor);
    // The same order rule holds here. The cached references that follow are not stored.
    ORVAN_SCRIPTING_FIELD(panel, target);
    ORVAN_SCRIPTING_FIELD(panel, strength);
    ORVAN_SCRIPTING_FIELD(panel, finishHandler);
    panel.Field("cachedPanel", &P::cachedPanel, kRunTime);
    panel.Field("cachedTransform", &P::cachedTransform, kRunTime);
    panel.Field("cachedScrollView", &P::cachedScrollView, kRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(panel, current);
    ORVAN_SCRIPTING_STATIC_METHOD(panel, Begin);
    ORVAN_SCRIPTING_METHOD(panel, Start);
    ORVAN_SCRIPTING_METHOD(panel, Update);
    ORVAN_SCRIPTING_METHOD(panel, AdvanceTowardsTarget);
    const ScriptingClassPtr panelClass = panel.Register();
    RegisterNestedDelegate<P::FinishHandler>(image, "FinishHandler", panelClass);

    // Has to stay last: the hooks lead from the widgets to the springs, so both spring classes
    // must be registered by then.
    InstallSpringHooks();
}
