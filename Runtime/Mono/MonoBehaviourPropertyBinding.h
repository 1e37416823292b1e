#pragma once
// The animation binding of script behaviours (class 114): clips animate
// their enabled flag ("m_Enabled") as a float curve. Registered only while
// the animation module is present.

#include "Runtime/Player/AnimationBinding.h"

class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    // Enables above 0.001 and below -0.001; values in between disable.
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// The custom binding type of script behaviours in the animation registry.
constexpr int kMonoBehaviourBindingType = 24;

// Called from the class's start-up and shut-down.
void InitializeMonoBehaviourAnimationBindingInterface();
void CleanupMonoBehaviourAnimationBindingInterface();
// The registered binding, null without the animation module.
MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding();
