/*
 * Forwards script calls on transforms and rect transforms to the native objects. Self and SelfRect
 * turn the script object into a native reference, one Transform or RectTransform method does the
 * work, and the answer goes back as an integer, through a result pointer, or as a script object by
 * way of WrapperOf. Nothing is kept here between calls, so hierarchy and change state live in the
 * native objects. The local setters use the variants that notify, and parent changes say
 * explicitly whether the world or the local placement is to be kept.
 */
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"

namespace
{
    // The reference is made without a null test, so callers rely on ResolveScriptingReceiver to
    // deal with a script object that has no native transform behind it.
    Transform& Self(ScriptingObjectPtr self)
    {
        return *ResolveScriptingReceiver<Transform>(self);
    }

    UI::RectTransform& SelfRect(ScriptingObjectPtr self)
    {
        return *ResolveScriptingReceiver<UI::RectTransform>(self);
    }

    // Lets the lookups pass on a missing transform directly: a root's parent or a path with no
    // match becomes the script null object instead of a call through a null pointer.
    ScriptingObjectPtr WrapperOf(Transform* transform)
    {
        return transform != nullptr ? transform->GetCachedScriptingObject() : ScriptingNullObject;
    }
}

// The other transform is resolved as strictly as self, through the receiver helper; the parent
// arguments further down use the argument helper instead.
std::int32_t Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Transform& transform = Self(self);
    return transform.IsChildOf(ResolveScriptingReceiver<Transform>(other)) ? 1 : 0;
}

// Bools cross the boundary as 32-bit integers: reads give exactly 0 or 1, and the setter takes any
// nonzero value as true.
std::int32_t Transform_get_hasChanged(ScriptingObjectPtr self) { return Self(self).GetHasChanged() ? 1 : 0; }

void Transform_set_hasChanged(ScriptingObjectPtr self, std::int32_t value) { Self(self).SetHasChanged(value != 0); }

// The native count is an unsigned size, narrowed here to the signed integer scripts work with.
std::int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return static_cast<std::int32_t>(Self(self).GetChildrenCount());
}

void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, Vector3f* value, Vector3f* result)
{
    *result = Self(self).InverseTransformDirection(*value);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, Vector3f* value, Vector3f* result)
{
    *result = Self(self).InverseTransformPoint(*value);
}

void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, Vector3f* value, Vector3f* result)
{
    *result = Self(self).TransformDirection(*value);
}

void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, Vector3f* value, Vector3f* result)
{
    *result = Self(self).TransformPoint(*value);
}

void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* result)
{
    *result = Self(self).GetLocalPosition();
}

void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* result)
{
    *result = Self(self).GetLocalRotation();
}

void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* result) { *result = Self(self).GetLocalScale(); }

void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* result)
{
    // The matrix is built straight into the caller's storage, with no temporary to copy.
    Self(self).GetWorldTransformInto(*result);
}

void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* result) { *result = Self(self).GetLossyScale(); }

void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* result) { *result = Self(self).GetPosition(); }

void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* result) { *result = Self(self).GetRotation(); }

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* result)
{
    *result = Self(self).GetWorldToLocalMatrix();
}

void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    // The notifying setter is the one to use for script writes; a silent variant would leave
    // listeners of the transform unaware of the move.
    Self(self).SetLocalPositionAndNotify(*value);
}

// Stores a unit rotation whatever length the script passes: (0, 0, 0, 2) has squared length 4 and
// is stored as (0, 0, 0, 1). The limit of 1e-30 is on the squared length, so about 1e-15 on the
// length itself. The test is written as greater-than, so a NaN fails it too and gives identity.
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    // A rotation too short to normalise has no direction to keep.
    const Quaternionf rotation = SqrMagnitude(*value) > 1e-30f ? Normalize(*value) : Quaternionf::identity;
    Self(self).SetLocalRotationAndNotify(rotation);
}

void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, Vector3f* value) { Self(self).SetLocalScaleAndNotify(*value); }

void Transform_INTERNAL_set_position(ScriptingObjectPtr self, Vector3f* value) { Self(self).SetPosition(*value); }

// The world rotation is handed over as it came; the normalising done for local rotations above is
// not repeated here.
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, Quaternionf* value) { Self(self).SetRotation(*value); }

void Transform_SetAsFirstSibling(ScriptingObjectPtr self) { Self(self).SetSiblingIndex(0, TransformNotify::Notify); }

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, std::int32_t worldPositionStays)
{
    Transform& transform = Self(self);
    // The parent goes through the argument helper rather than the receiver one, since it is an
    // operand of the call and not the object being called on.
    transform.SetParent(ResolveScriptingArgument<Transform>(parent),
                        worldPositionStays != 0 ? TransformParentMode::WorldPositionStays
                                                : TransformParentMode::LocalPositionStays);
}

// Has no flag to choose by, so it behaves like Transform_SetParent with worldPositionStays set:
// the transform keeps its place in the world and its local values must adapt to the new parent.
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = Self(self);
    transform.SetParent(ResolveScriptingArgument<Transform>(parent), TransformParentMode::WorldPositionStays);
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    Transform& transform = Self(self);
    // Held in a local so that the character pointer given to the search stays valid until the
    // search returns.
    const std::string text = ScriptingStringToUTF8(path);
    return WrapperOf(transform.FindChildByPath(text.c_str(), TransformPathSearch::All));
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, std::int32_t index)
{
    Transform& transform = Self(self);
    // Valid indices run from 0 to the count minus one: with 3 children, 2 passes and 3 raises. The
    // sign is tested before the cast, which would turn -1 into a huge unsigned value. The code
    // below relies on the raise not returning.
    if (index < 0 || static_cast<std::size_t>(index) >= transform.GetChildrenCount())
        RaiseOrvanException("%s", "Transform child out of bounds");
    return WrapperOf(transform.GetChild(static_cast<std::size_t>(index)));
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self) { return WrapperOf(Self(self).GetParent()); }

// From here on the receiver must be a rect transform. These calls resolve through SelfRect,
// because a plain Transform has no anchors, pivot or size delta to read or write.
void RectTransform_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* result) { *result = SelfRect(self).GetAnchorMax(); }

void RectTransform_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* result) { *result = SelfRect(self).GetAnchorMin(); }

void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* result)
{
    *result = SelfRect(self).GetAnchoredPosition();
}

void RectTransform_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* result) { *result = SelfRect(self).GetPivot(); }

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result) { *result = SelfRect(self).GetRect(); }

void RectTransform_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* result) { *result = SelfRect(self).GetSizeDelta(); }

void RectTransform_INTERNAL_set_anchorMax(ScriptingObjectPtr self, Vector2f* value) { SelfRect(self).SetAnchorMax(*value); }

void RectTransform_INTERNAL_set_anchorMin(ScriptingObjectPtr self, Vector2f* value) { SelfRect(self).SetAnchorMin(*value); }

void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, Vector2f* value)
{
    SelfRect(self).SetAnchoredPosition(*value);
}

void RectTransform_INTERNAL_set_pivot(ScriptingObjectPtr self, Vector2f* value) { SelfRect(self).SetPivot(*value); }

void RectTransform_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, Vector2f* value) { SelfRect(self).SetSizeDelta(*value); }
