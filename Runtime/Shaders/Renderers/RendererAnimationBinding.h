#pragma once
// The animation bindings of the Renderer class (class id 25): swapping the
// material of a slot ("m_Materials.Array.data[i]", custom type 21), driving
// a material property through the renderer's own property sheet
// ("material.<name>[.<component>]", custom type 22), and the receive-shadows
// flag as a generic property (custom type 26). Animated material values go
// into the renderer's sheet, never into the shared materials.
//
// Main thread. Registered only when an animation module exists.

#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // The slot index in bound.customIndex; answers Material's class id.
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// Bits of the attribute word.
constexpr std::uint32_t kMaterialBindingIDMask = 0x0FFFFFFFu;
constexpr int kMaterialBindingComponentShift = 28;
constexpr std::uint32_t kMaterialBindingColorBit = 1u << 30;
constexpr std::uint32_t kMaterialBindingFloatBit = 1u << 31;

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // The property id with the attribute's top four bits in
    // bound.customIndex (id -1 when no registered name has the hash).
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

constexpr int kRendererBindingCustomType = 21;
constexpr int kRendererMaterialBindingCustomType = 22;
constexpr int kRendererGenericBindingCustomType = 26;

// Class start-up and clean-up of the Renderer class.
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();
