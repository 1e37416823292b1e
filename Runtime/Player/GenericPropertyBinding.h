#pragma once
// A table-driven animation binding: a subsystem registers each animatable
// property by its serialized name, value kind and getter and setter, then
// hands the binding to the animation module for its class id. Curves name
// the property by the CRC-32 of that name.

#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>

class GenericPropertyBinding : public IAnimationBinding
{
public:
    static constexpr std::uint32_t kMaxProperties = 16;

    using Getter = float (*)(Object& target, const BoundCurve& bound);
    using Setter = void (*)(Object& target, const BoundCurve& bound, float value);

    // False, with an error logged, once all 16 slots are taken.
    bool Register(const char* name, std::uint32_t kind, Getter getter, Setter setter);
    std::uint32_t GetCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // The slot's kind with the slot in bound.customIndex; -1 for object
    // reference curves and hashes no slot holds.
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

private:
    int FindSlot(std::uint32_t hash) const;

    std::uint32_t m_NameHashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    std::uint32_t m_Kinds[kMaxProperties] = {};
    std::uint32_t m_Count = 0;
};
