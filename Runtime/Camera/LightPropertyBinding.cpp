/*
 * Lets animation curves read and write light values as floats. An attribute name is hashed, the
 * hash is matched against a table built in the constructor, and the index found there travels in
 * bound.customIndex to the later reads and writes. BindValue therefore has to fill a curve before
 * GetFloatValue or SetFloatValue can use it. One shared instance, held in s_Binding, is created,
 * registered and destroyed by the free functions at the end.
 */
#include "Runtime/Camera/LightPropertyBinding.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <cstring>
#include <new>

namespace
{
// The values index both kAttributeNames and m_Hashes, so the enum and the name table must keep the
// same order. The colour channels must stay first, in r, g, b, a order, because SetFloatValue uses
// them directly as a channel index.
enum Property
{
    kColorR,
    kColorG,
    kColorB,
    kColorA,
    kCookieSize,
    kDrawHalo,
    kIntensity,
    kRange,
    kShadowStrength,
    kShadowBias,
    kShadowNormalBias,
    kShadowNearPlane,
    kSpotAngle,
};

constexpr const char* kAttributeNames[LightPropertyBinding::kPropertyCount] = {
    "m_Color.r",  "m_Color.g",           "m_Color.b",          "m_Color.a",
    "m_CookieSize", "m_DrawHalo",        "m_Intensity",        "m_Range",
    "m_Shadows.m_Strength", "m_Shadows.m_Bias", "m_Shadows.m_NormalBias", "m_Shadows.m_NearPlane",
    "m_SpotAngle",
};

LightPropertyBinding* s_Binding = nullptr;

// Hashes the characters without the terminating zero. The constructor and GenerateBinding both
// come through here, which keeps their hashes comparable.
std::uint32_t HashName(const char* name)
{
    return ComputeCRC32(name, std::strlen(name));
}
} // namespace

LightPropertyBinding::LightPropertyBinding()
{
    for (int i = 0; i < kPropertyCount; ++i)
        m_Hashes[i] = HashName(kAttributeNames[i]);
}

int LightPropertyBinding::FindProperty(std::uint32_t hash) const
{
    for (int i = 0; i < kPropertyCount; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

float LightPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // The cast is unchecked, so the bound target has to be a Light or null.
    const auto* light = static_cast<const Light*>(bound.targetObject);
    if (light == nullptr)
        return 0.0f;
    const SharedLightData& data = light->GetSharedData();
    switch (bound.customIndex)
    {
    case kColorR: return data.m_Color.r;
    case kColorG: return data.m_Color.g;
    case kColorB: return data.m_Color.b;
    case kColorA: return data.m_Color.a;
    case kCookieSize: return data.m_CookieSize;
    case kDrawHalo: return data.m_DrawHalo ? 1.0f : 0.0f;
    case kIntensity: return data.m_Intensity;
    case kRange: return data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
    case kShadowStrength: return data.m_Shadows.m_Strength;
    case kShadowBias: return data.m_Shadows.m_Bias;
    case kShadowNormalBias: return data.m_Shadows.m_NormalBias;
    case kShadowNearPlane: return data.m_Shadows.m_NearPlane;
    case kSpotAngle: return data.m_SpotAngle;
    default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    auto* light = static_cast<Light*>(bound.targetObject);
    if (light == nullptr || bound.customIndex < 0 || bound.customIndex >= kPropertyCount)
        return;
    const int property = bound.customIndex;
    if (property <= kColorA)
    {
        // SetColor takes a whole colour, so the current one is read, one channel replaced and the
        // result handed back. Property 2 changes blue and leaves the other channels as they were.
        ColorRGBAf color = light->GetColor();
        float* channels[] = {&color.r, &color.g, &color.b, &color.a};
        *channels[property] = value;
        light->SetColor(color);
        return;
    }
    if (property == kIntensity)
    {
        light->SetIntensity(value);
        return;
    }
    SharedLightData& data = light->GetWritableSharedData();
    switch (property)
    {
    case kCookieSize:
        // The field is stored first so that the check and the recomputation run on the new size.
        data.m_CookieSize = value;
        light->CheckConsistency();
        light->Precalc();
        break;
    case kDrawHalo:
        // Any non-zero value counts as true: 0.25 turns the halo on and reads back as 1.0.
        data.m_DrawHalo = value != 0.0f;
        light->UpdateHalo();
        break;
    case kRange:
        // Negative input is stored as 0, and so is NaN, because its comparison fails.
        data.m_Range = value > 0.0f ? value : 0.0f;
        light->Precalc();
        break;
    case kShadowStrength: data.m_Shadows.m_Strength = value; break;
    case kShadowBias: data.m_Shadows.m_Bias = value; break;
    case kShadowNormalBias: data.m_Shadows.m_NormalBias = value; break;
    case kShadowNearPlane: data.m_Shadows.m_NearPlane = value; break;
    case kSpotAngle:
        data.m_SpotAngle = value;
        light->CheckConsistency();
        light->Precalc();
        break;
    default: break;
    }
}

bool LightPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const
{
    (void)isPPtrCurve;
    // The hash is written even when no property matches, so the return value alone tells whether
    // the name is known.
    binding.attribute = HashName(attribute.c_str());
    return FindProperty(binding.attribute) >= 0;
}

int LightPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    (void)target;
    if (binding.isPPtrCurve != 0)
        return -1;
    const int property = FindProperty(binding.attribute);
    // An unknown hash puts -1 into the curve, which GetFloatValue answers with 0 and SetFloatValue
    // ignores. A reference curve returned earlier and leaves bound untouched.
    bound.customIndex = property;
    if (property < 0)
        return -1;
    return property == kDrawHalo ? kBindTypeBool : kBindTypeFloat;
}

void RegisterLightPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call keeps the existing instance. Without an animation module s_Binding stays
    // null, so a later call can still succeed.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    void* memory = LabelledNew(sizeof(LightPropertyBinding), kMemAnimation, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_Binding = new (memory) LightPropertyBinding();
    animation->RegisterBinding(Light::kClassID, LightPropertyBinding::kCustomBindingType, s_Binding);
}

void UnregisterLightPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // The object was built by placement new in labelled memory, so its destructor is called by
    // hand and the memory is returned under the same label.
    s_Binding->~LightPropertyBinding();
    LabelledDelete(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

LightPropertyBinding* GetLightPropertyBinding()
{
    return s_Binding;
}
