/*
 * Derives a rectangle and the local x/y position from anchors, anchored position, size delta and
 * pivot, and keeps both in step with the parent. A changed value is stored by SetRectValue,
 * UpdateRect recomputes this object, and the walk goes down through child RectTransforms as long
 * as rectangles keep changing. The opposite path starts at HandleTransformChanged: a position
 * moved from outside is turned back into an anchored position. The kInternalUpdate bit separates
 * the two paths, so that a position written by UpdateRect is not fed back.
 * InitializeRectTransformClass must have run before that message can arrive.
 */
#include "Runtime/Objects/RectTransform.h"

#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TransformGameObjectBridge.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr Vector2f kDefaultAnchor(0.5f, 0.5f);
constexpr Vector2f kDefaultSizeDelta(100.0f, 100.0f);
constexpr Vector2f kDefaultPivot(0.5f, 0.5f);

void SendDimensionsChange(Transform& transform)
{
    MessageData data;
    GetTransformGameObjectBridge().SendMessage(transform, kOnRectTransformDimensionsChange, data);
}

void OnTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    // The cast relies on the registration under RectTransform's class id, which selects the
    // receivers.
    static_cast<UI::RectTransform*>(receiver)->HandleTransformChanged(data.GetInt());
}

// Binding and GetValueType both take the hash from here, so their attributes match. The
// terminating zero is not hashed.
std::uint32_t PropertyNameCRC()
{
    return ComputeCRC32(RectTransformPropertyBinding::kPropertyName,
                        std::strlen(RectTransformPropertyBinding::kPropertyName));
}
} // namespace

bool RectTransformValuesEqual(float a, float b)
{
    // The floor of 8e-5 decides up to a magnitude of 80, the relative term above it: at 1000,
    // values less than 0.001 apart count as equal. A NaN makes the comparison false and so counts
    // as different.
    const float largest = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::max(1e-6f * largest, 8e-5f);
}

void InitializeRectTransformClass()
{
    RegisterFieldRename(UI::RectTransform::kClassName, "m_Position", "m_AnchoredPosition");
    RegisterMessageHandler(UI::RectTransform::kClassID, kOnTransformChanged, &OnTransformChangedHandler,
                           kMessageArgInt);
}

namespace UI
{
RectTransform::RectTransform(MemoryLabel label)
    : Transform(label), m_AnchorMin(kDefaultAnchor), m_AnchorMax(kDefaultAnchor), m_SizeDelta(kDefaultSizeDelta),
      m_Pivot(kDefaultPivot)
{
}

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    // The cached rectangle still belongs to the values before the read, so GetRect must recompute
    // it if it is asked before FinishLoad has run.
    if constexpr (TransferFunction::kIsReading)
        m_RectDirty = true;
}

ORVAN_IMPLEMENT_SERIALIZE(RectTransform)

void RectTransform::FinishLoad(AwakeFromLoadMode mode)
{
    Transform::FinishLoad(mode);
    UpdateRectAndChildren(kSendMessages);
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Transform::Reset();
    // The fields are written directly rather than through the setters, so no rectangle update and
    // no message happens here.
    m_AnchorMin = kDefaultAnchor;
    m_AnchorMax = kDefaultAnchor;
    m_AnchoredPosition = Vector2f::zero;
    m_SizeDelta = kDefaultSizeDelta;
    m_Pivot = kDefaultPivot;
}

// Fits the rectangle to the sprite of a SpriteRenderer on the same game object. Without a game
// object or such a renderer the current values stay.
void RectTransform::OnReset()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const SpriteRenderer* renderer = gameObject->QueryComponentExact<SpriteRenderer>();
    if (renderer == nullptr)
        return;
    const Sprite* sprite = dynamic_cast<Sprite*>(DereferenceInstanceID(renderer->GetSpriteInstanceID()));
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // Pixels become units: a sprite 200 pixels wide at 100 pixels per unit gives a width of 2.
    const float width = sprite->m_Rect.width / sprite->m_PixelsToUnits;
    const float height = sprite->m_Rect.height / sprite->m_PixelsToUnits;
    SetSizeDelta(Vector2f(width, height));
    // Only a sprite with an area has a pivot point the rectangle can sit on.
    if (width == 0.0f || height == 0.0f)
        return;
    const AABB bounds = sprite->ComputeLocalRect(Vector2f::zero, false, false);
    const Vector3f min = bounds.GetMin();
    // The sprite's origin lies -min away from its lower left corner, and the pivot is that
    // distance as a fraction of the size: bounds starting at x = -0.5 with a width of 2 give a
    // pivot x of 0.25.
    SetPivot(Vector2f(-min.x / width, -min.y / height));
}

void RectTransform::Deactivate(DeactivateMode mode)
{
    if (mode == DeactivateMode::ComponentDestroyed)
    {
        MessageData data;
        BroadcastMessage(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Only while scripts run: without a loaded scripting manager no
    // managed method exists to tell.
    if (GetScriptingManagerPtr() == nullptr)
        return;
    if (ScriptingMethodPtr method = GetCoreScriptingClasses().m_RectTransformSendReapplyDrivenProperties)
        InvokeWithObjectArgument(method, this);
}

Rectf RectTransform::GetRect()
{
    // Although a getter, this can move the local position and send a transform change, because
    // UpdateRect does both.
    if (m_RectDirty)
        UpdateRect(TransformNotify::Notify);
    return m_Rect;
}

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parentRect;
    if (Transform* father = GetParent(); father != nullptr && father->IsDerivedFrom(kClassID))
    {
        RectTransform* parent = static_cast<RectTransform*>(father);
        // A stale parent is refreshed first. Its own UpdateRect comes back here for the
        // grandparent, so a run of dirty ancestors is resolved from the top down.
        if (parent->m_RectDirty)
            parent->UpdateRect(TransformNotify::Notify);
        parentRect = parent->m_Rect;
    }
    // With a parent rectangle from x = -400 and 800 wide, anchors 0 and 1 give the points -400 and
    // 400. A size delta of -20 makes the width 780, and with pivot 0.5 and anchored position 0 the
    // minimum is -400 + 0 + 10 = -390: a margin of 10 on both sides.
    const Vector2f anchorA(parentRect.x + parentRect.width * m_AnchorMin.x,
                           parentRect.y + parentRect.height * m_AnchorMin.y);
    const Vector2f anchorB(parentRect.x + parentRect.width * m_AnchorMax.x,
                           parentRect.y + parentRect.height * m_AnchorMax.y);
    const Vector2f size = (anchorB - anchorA) + m_SizeDelta;
    const Vector2f minimum = anchorA + m_AnchoredPosition - Scale(m_SizeDelta, m_Pivot);
    return Rectf(minimum.x, minimum.y, size.x, size.y);
}

Vector3f RectTransform::GetDerivedLocalPosition()
{
    const Rectf r = GetRectInParentSpace();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect(TransformNotify notify)
{
    const Rectf r = GetRectInParentSpace();
    const Vector3f current = GetLocalPosition();
    const Vector3f derived(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, current.z);

    int result = 0;
    if (current != derived)
    {
        SetLocalPosition(derived);
        // kInternalUpdate makes HandleTransformChanged pass over this message. Without it the
        // derived position would be taken for an outside move and added to the anchored position.
        if (notify == TransformNotify::Notify && HasHierarchy())
            SendTransformChanged(kPositionChanged | kInternalUpdate);
        result |= kUpdatedPosition;
    }
    // Subtracting the pivot's place makes the pivot the origin of the cached rectangle. A pure
    // move therefore leaves m_Rect as it was and reports only kUpdatedPosition.
    const Rectf rect(r.x - derived.x, r.y - derived.y, r.width, r.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= kUpdatedRect;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRectAndChildren(int flags)
{
    const int result = UpdateRect(flags != 0 ? TransformNotify::Notify : TransformNotify::Silent);
    // Children derive their values from this rectangle's extent and not from its position, so an
    // unchanged rectangle ends the walk.
    if ((result & kUpdatedRect) == 0)
        return;
    // Descendants are updated before this object announces its change, so a handler that looks at
    // them finds the new rectangles.
    UpdateChildRects(flags);
    if ((flags & kSendMessages) != 0)
        SendDimensionsChange(*this);
    // This second send goes to the RectTransform alone, not to the rest of
    // its game object.
    MessageData data;
    GetMessageHandlerTable().HandleMessage(this, kOnRectTransformDimensionsChange, data);
}

void RectTransform::UpdateChildRects(int flags)
{
    // By index: a message handler may change the children list.
    for (std::size_t i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        // A plain Transform stops the descent: RectTransforms below it see an empty parent
        // rectangle and do not depend on this one.
        if (child == nullptr || !child->IsDerivedFrom(kClassID))
            continue;
        RectTransform* rectChild = static_cast<RectTransform*>(child);
        // Position changes of children are notified even when flags is 0; flags only governs the
        // dimension messages.
        if ((rectChild->UpdateRect(TransformNotify::Notify) & kUpdatedRect) == 0)
            continue;
        rectChild->UpdateChildRects(flags);
        if (flags != 0)
            SendDimensionsChange(*rectChild);
    }
}

void RectTransform::HandleTransformChanged(TransformChangeMask mask)
{
    if ((mask & kParentChanged) != 0)
    {
        // Under a new parent the stored values win: the position is derived again from them, not
        // the other way round.
        UpdateRectAndChildren(kSendMessages);
        return;
    }
    // Only a position change that neither this class nor a sibling reorder
    // made moves the anchored position.
    if ((mask & (kPositionChanged | kInternalUpdate | kSiblingOrderChanged)) != kPositionChanged)
        return;
    FollowLocalPosition();
}

// Out of line: the rows of a moved list hear their ancestor's update, which
// this handler passes over, and that test then needs no frame of its own.
[[gnu::noinline]] void RectTransform::FollowLocalPosition()
{
    const Rectf r = GetRectInParentSpace();
    const Vector3f position = GetLocalPosition();
    // The offset is the actual position minus the derived one. If the fields give x = 10 and the
    // object was moved to 25, the anchored position grows by 15, and the update that follows
    // derives 25 again.
    const Vector2f offset(position.x - (r.x + r.width * m_Pivot.x), position.y - (r.y + r.height * m_Pivot.y));
    SetAnchoredPosition(m_AnchoredPosition + offset);
}

void RectTransform::SaveStateForReparent(Vector3f& outWorldPosition, Rectf& outRect)
{
    // To be called before the parent changes. The refresh comes before GetPosition because
    // UpdateRect may itself move the object.
    if (m_RectDirty)
        UpdateRect(TransformNotify::Notify);
    outRect = m_Rect;
    outWorldPosition = GetPosition();
}

void RectTransform::RestoreStateAfterReparent(const Vector3f& worldPosition, const Rectf& rect, int flags)
{
    const TransformNotify notify = flags != 0 ? TransformNotify::Notify : TransformNotify::Silent;
    // The first update measures the size under the new parent, and the difference goes into the
    // size delta. To keep a width of 780 where a size delta of -20 now yields 380, the delta
    // becomes 380. The second update moves the pivot accordingly, so that the position error below
    // is measured with the final size.
    UpdateRect(notify);
    m_SizeDelta.x += rect.width - m_Rect.width;
    m_SizeDelta.y += rect.height - m_Rect.height;
    UpdateRect(notify);

    Transform* father = GetParent();
    const Matrix4x4f worldToLocal = father != nullptr ? father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    const Vector3f delta = worldPosition - GetPosition();
    // The error is a world-space direction while the anchored position is in parent units, so only
    // the upper 3x3 part of the matrix is applied and its translation is left out.
    m_AnchoredPosition.x += worldToLocal.Get(0, 0) * delta.x + worldToLocal.Get(0, 1) * delta.y +
                            worldToLocal.Get(0, 2) * delta.z;
    m_AnchoredPosition.y += worldToLocal.Get(1, 0) * delta.x + worldToLocal.Get(1, 1) * delta.y +
                            worldToLocal.Get(1, 2) * delta.z;
    UpdateRectAndChildren(flags);
}

void RectTransform::SetRectValue(Vector2f& field, const Vector2f& value)
{
    // A skipped value leaves the stored one in place, so a value creeping away in tiny steps is
    // accepted once its distance from the stored one reaches the tolerance.
    if (RectTransformValuesEqual(value.x, field.x) && RectTransformValuesEqual(value.y, field.y))
        return;
    field = value;
    UpdateRectAndChildren(kSendMessages);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetRectValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetRectValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetRectValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetRectValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetRectValue(m_Pivot, value);
}
} // namespace UI

float RectTransformPropertyBinding::GetFloatValue(Object* target) const
{
    UI::RectTransform* rect = ObjectCast<UI::RectTransform>(target);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(Object* target, float value) const
{
    UI::RectTransform* rect = ObjectCast<UI::RectTransform>(target);
    if (rect == nullptr)
        return;
    Vector3f position = rect->GetLocalPosition();
    if (position.z == value)
        return;
    position.z = value;
    rect->SetLocalPosition(position);
    // The finish-load derives x and y again, but UpdateRect carries the current z over, so the
    // animated depth survives it.
    rect->FinishLoad(AwakeFromLoadMode::AnimationChanged);
}

bool RectTransformPropertyBinding::BindAttribute(const char* attributeName, int flags,
                                                 std::uint32_t& outAttribute) const
{
    if ((flags & 1) != 0 || attributeName == nullptr || std::strcmp(attributeName, kPropertyName) != 0)
        return false;
    outAttribute = PropertyNameCRC();
    return true;
}

int RectTransformPropertyBinding::GetValueType(std::uint32_t attribute) const
{
    return attribute == PropertyNameCRC() ? kValueTypeFloat : -1;
}

const char* RectTransformPropertyBinding::QueryName(const char* name) const
{
    // The answer is the class constant and not the caller's pointer, so it stays valid after the
    // name passed in is gone.
    return name != nullptr && std::strcmp(name, kPropertyName) == 0 ? kPropertyName : "";
}
