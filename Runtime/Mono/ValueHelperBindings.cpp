/*
 * Backs script value types and helpers with native code. Curves, gradients, GUI styles and rect
 * offsets each have a native companion whose pointer sits in the script object: Init creates it,
 * the other calls reach it through that pointer, and Cleanup deletes it. Init therefore has to run
 * before use, and Cleanup ends the use. The hash, layer, copy buffer and quaternion calls need no
 * companion and work on their arguments or on global state.
 */
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/Gradient.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <algorithm>

namespace
{
    // A missing companion is handled by the resolver, told how by kCompanionMissingGetRef, so the
    // callers use the reference without a test.
    RectOffset& Offset(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<RectOffset>(self, kCompanionMissingGetRef);
    }

    // T must be the type that Init created, as the cast is unchecked and the wrong type would run
    // the wrong destructor. Clearing the pointer afterwards makes a second cleanup delete null,
    // which does nothing, instead of freeing the same object twice.
    template <class T>
    void DeleteCompanion(ScriptingObjectPtr self)
    {
        delete static_cast<T*>(GetCachedPtrFromScriptingObject(self));
        SetCachedPtrOnScriptingObject(self, nullptr);
    }
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return ResolveScriptingCompanion<AnimationCurve>(self, kCompanionMissingGetRef)->Evaluate(time);
}

void AnimationCurve_Cleanup(ScriptingObjectPtr self) { DeleteCompanion<AnimationCurve>(self); }

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    auto* curve = new AnimationCurve();
    curve->SetPreInfinity(2);
    curve->SetPostInfinity(2);
    // Attached before the keys are looked at, so the early return for a null array still leaves
    // the script object owning a valid curve without keys.
    SetCachedPtrOnScriptingObject(self, curve);
    if (keys == nullptr)
        return;
    const std::int32_t count = GetScriptingArrayLength(keys);
    // The array's elements are read in place as Keyframe, so the script struct must keep the same
    // layout and size as the native one.
    const auto* first = static_cast<const Keyframe*>(ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)));
    curve->Assign(first, static_cast<std::size_t>(count));
}

void Gradient_Cleanup(ScriptingObjectPtr self) { DeleteCompanion<Gradient>(self); }

void Gradient_Init(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, new Gradient()); }

void GUIStyle_Cleanup(ScriptingObjectPtr self) { DeleteCompanion<GUIStyle>(self); }

void GUIStyle_Init(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, new GUIStyle()); }

ScriptingStringPtr GUIUtility_get_systemCopyBuffer() { return NewScriptingString(GetCopyBuffer().c_str()); }

void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value) { SetCopyBuffer(ScriptingStringToUTF8(value)); }

std::int32_t RectOffset_get_bottom(ScriptingObjectPtr self) { return Offset(self).m_Bottom; }
std::int32_t RectOffset_get_left(ScriptingObjectPtr self) { return Offset(self).m_Left; }
std::int32_t RectOffset_get_right(ScriptingObjectPtr self) { return Offset(self).m_Right; }
std::int32_t RectOffset_get_top(ScriptingObjectPtr self) { return Offset(self).m_Top; }
void RectOffset_set_bottom(ScriptingObjectPtr self, std::int32_t value) { Offset(self).m_Bottom = value; }
void RectOffset_set_left(ScriptingObjectPtr self, std::int32_t value) { Offset(self).m_Left = value; }
void RectOffset_set_right(ScriptingObjectPtr self, std::int32_t value) { Offset(self).m_Right = value; }
void RectOffset_set_top(ScriptingObjectPtr self, std::int32_t value) { Offset(self).m_Top = value; }

// The sum of both sides, the amount by which Add widens a rectangle: left 3 and right 4 give 7.
std::int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = Offset(self);
    return offset.m_Left + offset.m_Right;
}

std::int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = Offset(self);
    return offset.m_Top + offset.m_Bottom;
}

void RectOffset_Cleanup(ScriptingObjectPtr self) { DeleteCompanion<RectOffset>(self); }

void RectOffset_Init(ScriptingObjectPtr self) { SetCachedPtrOnScriptingObject(self, new RectOffset()); }

// Grows the rectangle outwards by the offsets. With left 3, right 4, top 5 and bottom 6, (10, 20,
// 100, 50) becomes (7, 15, 107, 61).
void RectOffset_INTERNAL_CALL_Add(ScriptingObjectPtr self, Rectf* rect, Rectf* result)
{
    const RectOffset& offset = Offset(self);
    // Copied first, so rect and result may point to the same storage.
    const Rectf source = *rect;
    *result = Rectf(source.x - static_cast<float>(offset.m_Left), source.y - static_cast<float>(offset.m_Top),
                    source.width + static_cast<float>(offset.m_Left + offset.m_Right),
                    source.height + static_cast<float>(offset.m_Top + offset.m_Bottom));
}

ScriptingStringPtr Hash128_Internal_Hash128ToString(std::uint32_t u0, std::uint32_t u1, std::uint32_t u2, std::uint32_t u3)
{
    const std::uint32_t words[4] = {u0, u1, u2, u3};
    return NewScriptingString(Hash128ToString(words).c_str());
}

std::int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager or a name there is nothing to look up, and the caller gets the
    // undefined layer instead of an error.
    if (tags == nullptr || layerName == nullptr)
        return kUndefinedLayer;
    return tags->LayerFromName(ScriptingStringToUTF8(layerName).c_str());
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, RotationOrder::kYXZ);
}

// Uses the same rotation order as the conversion from Euler angles; the two must stay equal or a
// round trip would give other angles.
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf* rotation, Vector3f* result)
{
    *result = EulerFromQuaternion(NormalizeSafe(*rotation), RotationOrder::kYXZ);
}

// Negates the vector part and keeps w, which is the inverse for a rotation of unit length.
void Quaternion_INTERNAL_CALL_Inverse(Quaternionf* rotation, Quaternionf* result)
{
    const Quaternionf q = *rotation;
    *result = Quaternionf(-q.x, -q.y, -q.z, q.w);
}

// Clamping t keeps the result between the two rotations: 1.5 is treated as 1 and gives the end
// rotation.
void Quaternion_INTERNAL_CALL_Slerp(Quaternionf* from, Quaternionf* to, float t, Quaternionf* result)
{
    *result = Slerp(*from, *to, std::clamp(t, 0.0f, 1.0f));
}
