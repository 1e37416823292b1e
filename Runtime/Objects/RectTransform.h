#pragma once
// UI::RectTransform (class id 224, registered under "RectTransform" with
// base Transform): the transform of user-interface objects. Besides the
// Transform's pose it carries a rectangle defined inside the parent's
// rectangle by two anchors, an anchored position, a size delta and a pivot.
// The rectangle and the local x/y position are derived: the local position
// is kept at the pivot's place in the parent rectangle, and a local position
// moved by anything else moves the anchored position along. Rectangle
// changes travel down to child RectTransforms and are announced with
// "OnRectTransformDimensionsChange".
//
// A parent that is not a RectTransform counts as the rectangle (0, 0, 0, 0):
// size, anchors and anchored position then act as absolute values. Nothing
// is reported; the setters ignore values within the approximate-equality
// tolerance of the stored ones.
//
// Main thread only. Created and destroyed through the class registry.

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/Transform.h"

#include <cstdint>

namespace UI
{
class RectTransform : public Transform
{
    ORVAN_OBJECT_CLASS(RectTransform, Transform, 224, "RectTransform", false)
    // Transform's fields, then "m_AnchorMin", "m_AnchorMax",
    // "m_AnchoredPosition" (stored as "m_Position" by older data),
    // "m_SizeDelta", "m_Pivot". Reads mark the rectangle dirty.
    ORVAN_DECLARE_SERIALIZE(RectTransform)

public:
    // Bits of UpdateRect's answer.
    static constexpr int kUpdatedPosition = 1;
    static constexpr int kUpdatedRect = 2;
    // UpdateRectAndChildren flags: notify and send the dimension messages.
    static constexpr int kSendMessages = 1;

    // Transform's finish-load, then the rectangle and children with
    // messages.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Transform's reset and the five default values.
    void Reset() override;
    void OnReset() override;
    // DeactivateMode::ComponentDestroyed broadcasts "OnRectTransformRemoved"
    // over the subtree.
    void Deactivate(DeactivateMode mode) override;

    // The cached rectangle in the RectTransform's own space (recomputed
    // first while dirty).
    Rectf GetRect();
    // (min x, min y, width, height) in the parent's rectangle space.
    Rectf GetRectInParentSpace();
    // The pivot's place in the parent rectangle, at the current local z.
    Vector3f GetDerivedLocalPosition();
    // Brings the local position and the cached rectangle up to date;
    // answers kUpdatedPosition and / or kUpdatedRect.
    int UpdateRect(TransformNotify notify);
    void UpdateRectAndChildren(int flags);

    // The handler of "OnTransformChanged".
    void HandleTransformChanged(TransformChangeMask mask);

    // The RectTransform's part of a world-keeping re-parent.
    void SaveStateForReparent(Vector3f& outWorldPosition, Rectf& outRect);
    // flags: kSendMessages from re-parenting, 0 from cloning.
    void RestoreStateAfterReparent(const Vector3f& worldPosition, const Rectf& rect, int flags);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }

    // Each stores the value and updates the rectangle and children with
    // messages, unless both components are approximately equal to the
    // stored ones.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores the anchored position only (a transform component being
    // replaced by this one).
    void SetAnchoredPositionWithoutUpdate(const Vector2f& value) { m_AnchoredPosition = value; }

    // Driven-properties bookkeeping is not kept.
    void SetDrivingObject(Object*) {}
    void SetDrivenProperties(int) {}
    Object* GetDrivingObject() const { return nullptr; }
    void SendReapplyDrivenProperties();

protected:
    explicit RectTransform(MemoryLabel label);
    ~RectTransform() override = default;

private:
    void UpdateChildRects(int flags);
    void SetRectValue(Vector2f& field, const Vector2f& value);
    // The anchored position that keeps the rectangle where a position
    // change from outside put it.
    void FollowLocalPosition();

    // The flag beside the rectangle it guards: each row of a moving list
    // reads both every frame.
    Rectf m_Rect;
    bool m_RectDirty = true;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};
} // namespace UI

// The approximate equality of the RectTransform setters, per component:
// |a - b| < max(1e-6 max(|a|, |b|), 8e-5).
bool RectTransformValuesEqual(float a, float b);

// Class start-up: the older field name "m_Position" of "m_AnchoredPosition"
// for the safe reader, and the "OnTransformChanged" handler of
// RectTransform.
void InitializeRectTransformClass();

// How animation drives a RectTransform: its local z position only, under the
// attribute "m_LocalPosition.z". A process-wide instance without data; the
// animation module registers it for class 224.
class RectTransformPropertyBinding
{
public:
    static constexpr const char* kPropertyName = "m_LocalPosition.z";
    static constexpr int kValueTypeFloat = 100002;

    // The target's local z; 0 for a target that is not a RectTransform.
    float GetFloatValue(Object* target) const;
    // Moves the target's local z (deferred) and runs its finish-load with
    // mode 16 when the value differs exactly.
    void SetFloatValue(Object* target, float value) const;
    void SetObjectReferenceValue(Object*, int) const {}
    int GetObjectReferenceValue(Object*) const { return 0; }
    // True only for "m_LocalPosition.z" as a float curve (flags bit 0
    // clear); stores the name's CRC-32 as the attribute.
    bool BindAttribute(const char* attributeName, int flags, std::uint32_t& outAttribute) const;
    // kValueTypeFloat for the bound attribute, else -1.
    int GetValueType(std::uint32_t attribute) const;
    // The served property name for that name, else "".
    const char* QueryName(const char* name) const;
    const char* GetPropertyName() const { return kPropertyName; }
};
