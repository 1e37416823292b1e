#pragma once
// The animation binding of lights: thirteen animatable light properties,
// named by the CRC-32 of their attribute names. Every write goes through the
// light's own operations, so animated changes are copied on write, clamped
// and recomputed like a script's.

#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>

class LightPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kPropertyCount = 13;
    static constexpr int kCustomBindingType = 25;

    LightPropertyBinding();

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Stores the name's hash in the binding; true when it names a property.
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // kBindTypeFloat or kBindTypeBool with the property in bound.customIndex;
    // -1 for references and unknown hashes.
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // The property of a hash, -1 for none.
    int FindProperty(std::uint32_t hash) const;

private:
    std::uint32_t m_Hashes[kPropertyCount];
};

// With an animation module: creates the binding and registers it for lights;
// without one nothing is made.
void RegisterLightPropertyBinding();
void UnregisterLightPropertyBinding();
LightPropertyBinding* GetLightPropertyBinding();
