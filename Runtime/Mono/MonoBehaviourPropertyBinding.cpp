/*
 * Connects animation curves to the enabled flag of script behaviours. GenerateBinding accepts the
 * one attribute, BindValue declares it a bool, and the float accessors then read and write the
 * flag on the bound target. A single binding object, held in s_Binding, exists from start-up to
 * shut-down.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <new>

namespace
{
constexpr int kMonoBehaviourClassID = 114;
MonoBehaviourPropertyBinding* s_Binding = nullptr;

Behaviour* TargetOf(const BoundCurve& bound)
{
    // The cast is unchecked: targetObject must be a Behaviour, which holds for the class id this
    // binding is registered under.
    return static_cast<Behaviour*>(bound.targetObject);
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return TargetOf(bound)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // A value of 0.5 or -1 enables, 0.0005 disables; exactly 0.001 still disables, as the
    // comparisons are strict.
    TargetOf(bound)->SetEnabled(value > 0.001f || value < -0.001f);
}

void MonoBehaviourPropertyBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    (void)bound;
    (void)instanceID;
}

int MonoBehaviourPropertyBinding::GetPPtrValue(const BoundCurve& bound) const
{
    (void)bound;
    return 0;
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                   GenericBinding& binding) const
{
    (void)binding;
    // Object-reference curves are refused here, which is why the two PPtr accessors do nothing.
    return attribute == "m_Enabled" && !isPPtrCurve;
}

int MonoBehaviourPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    (void)target;
    (void)binding;
    (void)bound;
    return kBindTypeBool;
}

void InitializeMonoBehaviourAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    void* memory = LabelledNew(sizeof(MonoBehaviourPropertyBinding), kMemAnimation, alignof(MonoBehaviourPropertyBinding),
                               __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_Binding = new (memory) MonoBehaviourPropertyBinding();
    animation->RegisterBinding(kMonoBehaviourClassID, kMonoBehaviourBindingType, s_Binding);
}

void CleanupMonoBehaviourAnimationBindingInterface()
{
    if (s_Binding == nullptr)
        return;
    // Placement new built the object, so it is destroyed explicitly and its memory returned under
    // the label it was allocated with.
    s_Binding->MonoBehaviourPropertyBinding::~MonoBehaviourPropertyBinding();
    LabelledDelete(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding()
{
    return s_Binding;
}
