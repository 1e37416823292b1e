/*
 * Links canvases into a tree, sizes the root's RectTransform to the display or camera, puts the
 * renderers below each canvas in order and builds batch geometry from them. Setters, load steps
 * and transform messages store values and raise dirty flags; UpdateBatches then works in a fixed
 * sequence: rect, renderer order, renderer sync, geometry, nested canvases. m_ParentCanvas points
 * to the nearest active, enabled canvas above. A canvas that overrides sorting keeps that link but
 * is listed by the manager instead of its parent. Mode, scale and camera are read from the root,
 * sorting values from the nearest overriding canvas or else the root.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasDisplays.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIClasses.h"

#include <algorithm>
#include <cmath>

namespace
{
// Floor for both setters that clamp with it. It keeps the later divisions by m_ScaleFactor away
// from zero: SetScaleFactor(0) stores 0.0001.
constexpr float kMinScale = 0.0001f;
constexpr float kMinConsistentScale = 0.001f;
constexpr float kDefaultSortingBucket = 0.1f;
// Used when the canvas has no RectTransform from which a cell size could be derived.
constexpr int kDefaultMinCellSize = 120;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// The root's sorting-grid cell size relative to the canvas; 0 means 0.1.
float GetSortingBucketSize(const UI::Canvas& canvas)
{
    // Read from the root, so a nested canvas's own setting has no effect on its grid.
    const float size = canvas.GetRootCanvas()->GetSortingBucketNormalizedSize();
    return size == 0.0f ? kDefaultSortingBucket : size;
}

// The cast is unchecked, so pass only components looked up by the Canvas class ID. Null stays
// null.
UI::Canvas* CanvasOf(Orvan::Component* component)
{
    return static_cast<UI::Canvas*>(component);
}
} // namespace

namespace UI
{
Canvas::Canvas(MemoryLabel label) : Behaviour(label), m_NestedCanvases(label), m_Records(*this)
{
    // Until CopyRootWorldToLocal runs, placeholder matrices would come out as plain world
    // matrices.
    m_RootWorldToLocal.SetIdentity();
    m_IntermediateRenderers.MakeEmptyHead();
}

Canvas::~Canvas() = default;

// One routine serves both reading and writing, so the sequence of calls is the stream layout.
// Moving or dropping a line shifts all that follows it in binary data.
template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 2048);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}

ORVAN_IMPLEMENT_SERIALIZE(Canvas)

// Byte-level readers and writers (tests, tools) call the routine directly.
template void Canvas::Transfer(StreamWriteTransfer&);
template void Canvas::Transfer(StreamReadTransfer&);
template void Canvas::Transfer(StreamReadSwapTransfer&);

// Effective values -------------------------------------------------------------

Canvas* Canvas::GetRootCanvas()
{
    // Follows parent links to the top, passing through canvases that override sorting. A canvas
    // without a parent is its own root, so the result is never null.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetRootCanvas() const
{
    // Casting const away is sound here because the walk only reads; the same holds for
    // GetSortingRoot below.
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Like GetRootCanvas, but stops at the first canvas that overrides sorting, itself included. With
// root A, an overriding child B and a plain child C of B, both C and B answer B.
Canvas* Canvas::GetSortingRoot()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

const Canvas* Canvas::GetSortingRoot() const
{
    return const_cast<Canvas*>(this)->GetSortingRoot();
}

// A camera canvas whose camera is missing acts as an overlay. A result of kScreenSpaceCamera
// therefore implies that the root's camera pointer resolves, and the layout code relies on that
// when it uses the camera without a null test.
int Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == kScreenSpaceCamera && root->m_Camera.Dereference() == nullptr)
        return kScreenSpaceOverlay;
    return root->m_RenderMode;
}

int Canvas::GetSortingOrder() const
{
    return GetSortingRoot()->m_SortingOrder;
}

int Canvas::GetSortingLayerID() const
{
    return GetSortingRoot()->m_SortingLayerID;
}

int Canvas::GetTargetDisplay() const
{
    return GetRootCanvas()->m_TargetDisplay;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

Camera* Canvas::GetCamera() const
{
    return GetRootCanvas()->m_Camera.Dereference();
}

int Canvas::GetRenderOrder() const
{
    const CanvasManager* manager = GetCanvasManager();
    return manager != nullptr ? manager->GetRenderOrder(*this) : 0;
}

Transform* Canvas::GetTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// Null when the object carries a plain Transform; CheckConsistency adds a RectTransform in that
// case.
RectTransform* Canvas::GetRectTransform() const
{
    return ObjectCast<RectTransform>(GetTransform());
}

// Setters ------------------------------------------------------------------------

void Canvas::SetScaleFactor(float scale)
{
    // Scale belongs to the root, so calling this on a nested canvas rescales the whole tree.
    Canvas* root = GetRootCanvas();
    // NaN has to be dropped before the clamp: std::max returns its first argument when the
    // comparison is false, so NaN would pass through and be stored.
    if (std::isnan(scale))
        return;
    scale = std::max(scale, kMinScale);
    if (scale == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = scale;
    // The rect is resized before the broadcast so that receivers of the message read the new
    // dimensions.
    root->UpdateCanvasRectTransform(true);
    root->BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixels)
{
    // Also a root value. No rect update is needed because the root's size and scale do not depend
    // on it.
    Canvas* root = GetRootCanvas();
    pixels = std::max(pixels, kMinScale);
    if (pixels == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = pixels;
    root->BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    // A root has no parent list to leave or join, so the call is ignored there.
    if (m_ParentCanvas == nullptr || overrideSorting == m_OverrideSorting)
        return;
    m_OverrideSorting = overrideSorting;
    UpdateOverrideSorting();
}

void Canvas::SetSortingLayerID(int id)
{
    // An overlay does not sort by layer, and a nested canvas without its own sorting takes the
    // layer from further up, so a value stored here would not be used.
    if (GetRenderMode() == kScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManager();
    // IDs the tag manager does not know become 0, as does every non-zero ID while there is no tag
    // manager. 0 itself is accepted without a lookup.
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<std::uint32_t>(id))))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

void Canvas::SetSortingOrder(int order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Narrowed to 16 bits, so values outside -32768 to 32767 wrap: 70000 is stored as 4464.
    m_SortingOrder = static_cast<std::int16_t>(order);
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortRootCanvases();
}

void Canvas::SetRenderMode(int mode)
{
    // Stored on this canvas even when it is nested, but GetRenderMode reads the root's value.
    m_RenderMode = mode;
    MarkDirty();
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortRootCanvases();
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
    MarkDirty();
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortRootCanvases();
}

void Canvas::SetPlaneDistance(float distance)
{
    // Only stored here. The reaction to a change sits in FinishLoad, which compares the field with
    // m_AppliedPlaneDistance; SetPixelPerfect works the same way.
    m_PlaneDistance = distance;
    FinishLoad(AwakeFromLoadMode::AnimationChanged);
}

void Canvas::SetPixelPerfect(bool pixelPerfect)
{
    m_PixelPerfect = pixelPerfect;
    FinishLoad(AwakeFromLoadMode::AnimationChanged);
}

void Canvas::SetTargetDisplay(int display)
{
    // Narrowed to 8 bits, so only -128 to 127 survive unchanged.
    m_TargetDisplay = static_cast<std::int8_t>(display);
    MarkDirty();
}

void Canvas::RefreshSortingLayerValue()
{
    // Caches the tag manager's value for the layer ID. CompareNestedCanvases orders by this value
    // and not by the ID, so it must be refreshed whenever the ID changes.
    const TagManager* tags = GetTagManager();
    m_SortingLayerValue = static_cast<std::int16_t>(
        tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<std::uint32_t>(m_SortingLayerID)) : 0);
}

// Nesting ------------------------------------------------------------------------

void Canvas::CopyRootWorldToLocal()
{
    // AppendPlaceholder uses this matrix to express nested canvases in the root's space. It goes
    // stale when the parent link or a transform changes, which is why those paths call this again.
    const Transform* rootTransform = GetRootCanvas()->GetTransform();
    if (rootTransform != nullptr && rootTransform->HasHierarchy())
        m_RootWorldToLocal = rootTransform->GetWorldToLocalMatrix();
    else
        m_RootWorldToLocal.SetIdentity();
}

void Canvas::MarkBoundsDirtyUpwards()
{
    // An ancestor's cached bounds can be a union that includes this canvas, so the whole chain is
    // marked, not just this link.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = true;
}

void Canvas::MarkOrderDirtyUpToRecords()
{
    // Canvases without records are marked and passed; the first one that has records is marked too
    // and ends the walk.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
    {
        canvas->SetDirtyFlags(kDirtyOrder);
        if (!canvas->m_Records.IsEmpty())
            break;
    }
}

// Finds the nearest usable canvas above and moves this one between the lists to match. The
// invariant is that a canvas without a parent, or with its own sorting, is in the manager's list,
// and any other is in its parent's list.
void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    const Transform* transform = GetTransform();
    // Starting at the parent transform keeps the canvas from finding itself.
    Transform* above = transform != nullptr ? transform->GetParent() : nullptr;
    while (above != nullptr && above->GetGameObjectPtr() != nullptr)
    {
        Canvas* candidate = CanvasOf(above->GetGameObjectPtr()->GetComponentInParents(kClassID));
        if (candidate == nullptr)
            break;
        if (candidate->IsActive() && candidate->GetEnabled())
        {
            found = candidate;
            break;
        }
        // An inactive or disabled canvas is skipped and the search goes on above it. With enabled
        // A over disabled B over this canvas, the parent becomes A.
        const Transform* candidateTransform = candidate->GetTransform();
        above = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    // Hierarchy messages can call this often; an unchanged parent leaves lists and dirty flags
    // alone.
    if (found == m_ParentCanvas)
        return;

    Canvas* old = m_ParentCanvas;
    // Both the chain being left and the chain being joined lose their cached bounds, since one
    // union shrinks and the other grows.
    if (old != nullptr)
    {
        m_BoundsDirty = true;
        old->MarkBoundsDirtyUpwards();
    }
    if (found != nullptr)
        found->MarkBoundsDirtyUpwards();

    CanvasManager* manager = GetCanvasManager();
    // The old parent decides which list holds the canvas now, so removal must come before
    // m_ParentCanvas is overwritten.
    if (old == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    else
    {
        old->RemoveNestedCanvas(*this);
    }
    // The effective values the root list sorts by come through the parent.
    m_ParentCanvas = found;
    if (found == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
    {
        found->AddNestedCanvas(*this);
    }
    CopyRootWorldToLocal();
    MarkDirty();
}

void Canvas::UpdateOverrideSorting()
{
    // Expects the new value in m_OverrideSorting already. The applied copy is set even for a root,
    // so FinishLoad does not see the same difference again.
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManager();
    // The parent link stays in both cases; only the list that holds the canvas changes.
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(*this);
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    // Each canvas that receives this marks all orders dirty and, if registered, looks up its
    // parent again.
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    CopyRootWorldToLocal();
    MarkDirty();
}

void Canvas::AddNestedCanvas(Canvas& canvas)
{
    MarkDirty();
    // The list is walked once per entry for updates and depths, so a duplicate would be processed
    // twice. The canvas is marked dirty even when the child was already listed.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas) != m_NestedCanvases.end())
        return;
    m_NestedCanvases.push_back(&canvas);
    SetDirtyFlags(kDirtyOrder);
}

void Canvas::RemoveNestedCanvas(Canvas& canvas)
{
    SetDirtyFlags(kDirtyOrder);
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    // Runs even if the canvas was not in the list, as do the order flag and the search above.
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetCanvas(canvas);
}

void Canvas::BroadcastToHierarchy(const MessageIdentifier& message)
{
    if (Transform* transform = GetTransform(); transform != nullptr && transform->HasHierarchy())
    {
        MessageData data;
        transform->BroadcastMessage(message, data);
    }
}

// Root RectTransform ---------------------------------------------------------------

void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    // Lays out only a root in one of the two screen modes. World-space and nested canvases keep
    // the rect they were given.
    RectTransform* rect = GetRectTransform();
    if (m_ParentCanvas != nullptr || (m_RenderMode != kScreenSpaceOverlay && m_RenderMode != kScreenSpaceCamera) ||
        rect == nullptr || !rect->HasHierarchy())
        return;

    // Gathers the kinds of change made below so that a single SendTransformChanged reports them at
    // the end.
    TransformChangeMask mask = 0;
    if (m_RenderMode == kScreenSpaceOverlay)
    {
        const Vector3f position = rect->GetLocalPosition();
        if (position.z != 0.0f)
        {
            rect->SetLocalPosition(Vector3f(position.x, position.y, 0.0f));
            mask |= kPositionChanged;
        }
    }
    // With both anchors on the same point, the size delta is the full size of the rect, and the
    // centred pivot is what the anchored position refers to.
    rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect->SetPivot(Vector2f(0.5f, 0.5f));

    // The effective mode is used from here on: a camera canvas without a camera passed the test
    // above but is sized as an overlay.
    const int mode = GetRenderMode();
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    if (mode == kScreenSpaceOverlay)
    {
        GetCanvasDisplayRenderingSize(m_TargetDisplay, width, height);
        scale = m_ScaleFactor;
    }
    else
    {
        const Camera* camera = m_Camera.Dereference();
        const Rectf pixels = camera->GetPixelRect();
        width = pixels.width;
        height = pixels.height;
        // A zero or NaN height leaves the scale at 1 instead of dividing by it.
        if (height != 0.0f && !std::isnan(height))
        {
            // World height visible at the plane distance. An orthographic size of 5 gives 10. A 60
            // degree field of view at distance 100 gives 2 * 100 * tan(30), about 115.5; over 1080
            // pixels that is a scale near 0.107 units per pixel.
            const float extent = camera->GetOrthographic()
                                     ? 2.0f * camera->GetOrthographicSize()
                                     : 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f * kDegreesToRadians);
            scale = extent / height;
        }
        scale *= m_ScaleFactor;
    }
    // Size shrinks by the factor that scale grows by, so the covered area stays the same:
    // 1920x1080 with factor 2 becomes a 960x540 rect scaled by 2.
    rect->SetSizeDelta(Vector2f(width / m_ScaleFactor, height / m_ScaleFactor));

    const Vector3f wantedScale(scale, scale, mode == kScreenSpaceOverlay ? 1.0f : scale);
    if (rect->GetLocalScale() != wantedScale)
    {
        rect->SetLocalScale(wantedScale);
        mask |= kScaleChanged;
    }
    if (mode == kScreenSpaceOverlay)
    {
        // Half the size places the centre pivot so that the lower left corner lies on the anchor:
        // 1920x1080 gives (960, 540).
        rect->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
        if (rect->GetRotation() != Quaternionf::identity)
        {
            rect->SetRotationWithoutNotification(Quaternionf::identity);
            mask |= kRotationChanged;
        }
    }
    else if (alignWithCamera)
    {
        mask |= AlignWithCamera();
    }
    if (mask != 0)
        rect->SendTransformChanged(mask);
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(alignWithCamera);
}

// Moves the canvas in front of its camera and returns the change mask. It sends no notification
// itself, so the caller must pass the mask on.
int Canvas::AlignWithCamera()
{
    if (GetRenderMode() != kScreenSpaceCamera || m_ParentCanvas != nullptr)
        return 0;
    Transform* own = GetTransform();
    const Camera* camera = m_Camera.Dereference();
    const Transform* cameraTransform =
        camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->QueryTransform() : nullptr;
    // A camera below the canvas is left out: moving the canvas would move the camera, and the
    // target with it.
    if (own == nullptr || cameraTransform == nullptr || !own->HasHierarchy() || !cameraTransform->HasHierarchy() ||
        cameraTransform->IsChildOf(own))
        return 0;

    // The canvas takes the camera's rotation and sits m_PlaneDistance along the camera's forward
    // axis, so its plane faces the view.
    const Quaternionf rotation = cameraTransform->GetRotation();
    const Vector3f position =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f)) * m_PlaneDistance;
    int mask = 0;
    if (own->GetPosition() != position)
    {
        own->SetPositionWithoutNotification(position);
        mask |= kPositionChanged;
    }
    if (own->GetRotation() != rotation)
    {
        own->SetRotationWithoutNotification(rotation);
        mask |= kRotationChanged;
    }
    return mask;
}

// Renderer order -------------------------------------------------------------------

bool CompareNestedCanvases(const Canvas* a, const Canvas* b)
{
    // Siblings share a root and thus a render mode, so testing a alone is enough.
    if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    // Siblings without their own sorting resolve to the same sorting root and tie here, which
    // leaves the decision to their hierarchy position.
    const int orderA = a->GetSortingOrder();
    const int orderB = b->GetSortingOrder();
    if (orderA != orderB)
        return orderA < orderB;
    // -1 marks a canvas that got no placeholder in this rebuild; it sorts last. Two such canvases
    // compare as equal, which keeps the ordering valid for std::stable_sort.
    if (a->GetOrderIndex() == -1.0f)
        return false;
    return b->GetOrderIndex() == -1.0f || a->GetOrderIndex() < b->GetOrderIndex();
}

void Canvas::UpdateRendererOrder()
{
    if ((m_DirtyFlags & kDirtyOrder) == 0)
        return;
    // Batch building is handed the record data, so the fence is waited on before the records are
    // cleared.
    m_BatchData.SyncFence();
    m_Records.Clear();
    // Resetting the index lets CollectRenderers tell which nested canvases already have a
    // placeholder in this pass.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderIndex = -1.0f;
    int counter = 0;
    if (Transform* transform = GetTransform())
        CollectRenderers(*transform, counter);
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareNestedCanvases);
    int running = 0;
    // Depths run through the whole tree below the sorting root. One added renderer shifts every
    // number after it, so numbering restarts at 0 from the top and not from this canvas.
    GetSortingRoot()->AssignAbsoluteDepths(running);
    ClearDirtyFlags(kDirtyOrder);
    // The geometry was built from the old records, so a new order always requires a rebuild.
    SetDirtyFlags(kDirtyGeometry);
}

// Depth-first walk that records renderers in hierarchy order, a parent before its children.
// Objects without a renderer, or whose renderer has no owning canvas, add nothing themselves but
// their children are still visited.
void Canvas::CollectRenderers(Transform& transform, int& counter)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    CanvasRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<CanvasRenderer>() : nullptr;
    if (renderer != nullptr)
    {
        Canvas* owner = CanvasOf(gameObject->GetComponentInParents(kClassID));
        if (owner != this && owner != nullptr)
        {
            // The child canvas of this one on the owner's chain stands in for
            // the whole subtree.
            Canvas* nested = owner;
            // Climbs from the owner to the direct child of this canvas. If A holds B and B holds
            // C, a renderer of C met while collecting for A leads to B. Null means the owner is
            // not below this canvas, and the walk continues with the children.
            while (nested != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            if (nested != nullptr)
            {
                // A nested canvas can be reached through several renderers; only the first adds a
                // placeholder.
                if (nested->m_OrderIndex == -1.0f)
                    AppendPlaceholder(*nested, counter);
                return;
            }
        }
        else if (owner == this)
        {
            renderer->AttachToCanvas(this, false);
            for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
                CollectRenderers(*transform.GetChild(i), counter);
            // The second attachment comes after all descendants, so the pop record closes over
            // everything drawn below this renderer.
            if (renderer->GetHasPopInstruction())
                renderer->AttachToCanvas(this, true);
            return;
        }
    }
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(*transform.GetChild(i), counter);
}

void Canvas::AppendPlaceholder(Canvas& nested, int& counter)
{
    const std::int32_t index = m_Records.AddPlaceholder();
    CanvasRendererRecord& record = m_Records.GetRecord(index);
    const Transform* nestedTransform = nested.GetTransform();
    // Placeholder matrix and bounds are in the root's space, built from the nested canvas's flat
    // rect at z 0.
    if (nestedTransform != nullptr && nestedTransform->HasHierarchy())
        record.matrix = m_RootWorldToLocal * nestedTransform->GetLocalToWorldMatrix();
    if (RectTransform* rect = nested.GetRectTransform())
    {
        const Rectf area = rect->GetRect();
        record.localBounds = MinMaxAABB{Vector3f(area.x, area.y, 0.0f),
                                        Vector3f(area.x + area.width, area.y + area.height, 0.0f)};
        MinMaxAABB transformed;
        TransformMinMaxAABB(record.localBounds, record.matrix, transformed);
        SetRecordCanvasBounds(record, transformed);
    }
    // The index rises with each placeholder, 0 then 1 and so on, so it reflects hierarchy order
    // for CompareNestedCanvases.
    nested.m_OrderIndex = static_cast<float>(counter++);
}

// Numbers renderers across nested canvases with one shared counter. A gap between position and a
// handle's record index stands for placeholders, filled by nested canvases in sorted order. With
// handles at records 0 and 2 and a nested canvas of three renderers, the first handle gets 0, the
// nested ones 1 to 3 and the second handle 4.
void Canvas::AssignAbsoluteDepths(int& running)
{
    std::size_t child = 0;
    std::int32_t position = 0;
    for (CanvasRendererHandle* handle : m_Records.GetHandles())
    {
        if (handle != nullptr)
        {
            while (position < handle->recordIndex && child < m_NestedCanvases.size())
            {
                m_NestedCanvases[child++]->AssignAbsoluteDepths(running);
                ++position;
            }
            handle->absoluteDepth = running++;
        }
        ++position;
    }
    // Nested canvases not placed in a gap are numbered after this canvas's own renderers.
    while (child < m_NestedCanvases.size())
        m_NestedCanvases[child++]->AssignAbsoluteDepths(running);
}

// Alpha, cells, bounds ------------------------------------------------------------

float Canvas::GetInheritedAlpha() const
{
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return 1.0f;
    // The group walk is given the parent canvas as its stop and the parent's own result as its
    // starting alpha, so each canvas handles just its stretch of the hierarchy.
    const Transform* stop = m_ParentCanvas != nullptr ? m_ParentCanvas->GetTransform() : nullptr;
    const float parentAlpha = m_ParentCanvas != nullptr ? m_ParentCanvas->GetInheritedAlpha() : 1.0f;
    return CanvasGroup::GetAlphaAlongParents(transform, stop, parentAlpha);
}

int Canvas::GetSortingGridMinCellSize() const
{
    const RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return kDefaultMinCellSize;
    const Vector2f& size = rect->GetSizeDelta();
    // The longer side times the bucket size: 1920x1080 at the default 0.1 gives 192. Results below
    // 2, including those from empty or negative sizes, become 1, so the cell size is never zero.
    const int cell = static_cast<int>(std::max(size.x, size.y) * GetSortingBucketSize(*this));
    return cell < 2 ? 1 : cell;
}

MinMaxAABB Canvas::GetBoundsRecursive()
{
    // Relies on MarkBoundsDirtyUpwards having marked every ancestor of a changed canvas; a clear
    // flag then means the cached union still holds.
    if (!m_BoundsDirty)
        return m_Bounds;
    // Starts from the bounds of this canvas's own batches and widens them by each listed nested
    // canvas.
    MinMaxAABB bounds = m_BatchData.bounds;
    for (Canvas* nested : m_NestedCanvases)
    {
        const MinMaxAABB inner = nested->GetBoundsRecursive();
        bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, inner.m_Min.x), std::min(bounds.m_Min.y, inner.m_Min.y),
                                std::min(bounds.m_Min.z, inner.m_Min.z));
        bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, inner.m_Max.x), std::max(bounds.m_Max.y, inner.m_Max.y),
                                std::max(bounds.m_Max.z, inner.m_Max.z));
    }
    m_Bounds = bounds;
    m_BoundsDirty = false;
    return m_Bounds;
}

// Per-frame update -------------------------------------------------------------------

void Canvas::UpdateBatches(bool updateRectTransformFirst)
{
    // Earlier batch work must end before the rect, records and geometry it may depend on are
    // changed.
    if (m_BatchData.HasPendingFence())
        m_BatchData.SyncFence();
    // Comes first because the grid cell size below is read from the rect's size.
    if (updateRectTransformFirst)
        UpdateCanvasRectTransform(true);
    const float alpha = GetInheritedAlpha();
    // Order precedes the sync because it may rebuild the records, and both precede the geometry
    // test because they can affect what has to be built.
    UpdateRendererOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->SyncDirtyRenderers(*this);
    if ((m_DirtyFlags & kDirtyGeometry) != 0)
    {
        CanvasGeometryParameters parameters;
        parameters.screenSpace = GetRenderMode() != kWorldSpace;
        parameters.sortingBucketSize = GetSortingBucketSize(*this);
        parameters.minCellSize = GetSortingGridMinCellSize();
        // A fully transparent canvas passes zero records and so builds no batches, while its
        // records are kept for when it fades in. Totals are clamped at 0 because a negative int
        // would turn into a huge unsigned count.
        BuildBatchGeometry(m_BatchData, alpha > 0.0f ? m_Records.GetRecordCount() : 0, m_Records.GetRecordData(),
                           std::uint32_t(std::max(m_Records.GetVertexTotal(), 0)),
                           std::uint32_t(std::max(m_Records.GetIndexTotal(), 0)), parameters, alpha,
                           m_Records.GetSkippedData());
        ClearDirtyFlags(kDirtyGeometry);
        MarkBoundsDirtyUpwards();
    }
    // Canvases with their own sorting are not in this list; they are reached through the manager's
    // list.
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateBatches(updateRectTransformFirst);
}

// Life cycle ------------------------------------------------------------------------

void Canvas::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    MarkDirty();
    const int bits = static_cast<int>(mode);
    // A canvas that is inactive or disabled is not laid out and sends no dimension message.
    if ((bits & 0x5) != 0 && IsActive() && GetEnabled())
    {
        UpdateCanvasRectTransform(true);
        BroadcastToHierarchy(kOnRectTransformDimensionsChange);
    }
    if ((bits & 0xD) != 0)
        RefreshSortingLayerValue();
    // Each setting is compared with the copy last applied, so only real differences trigger work.
    if ((bits & 0x10) != 0)
    {
        if (m_PlaneDistance != m_AppliedPlaneDistance)
        {
            m_AppliedPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
            {
                if (CanvasManager* manager = GetCanvasManager())
                    manager->SortRootCanvases();
                MarkDirty();
            }
        }
        if (m_PixelPerfect != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect;
            BroadcastToHierarchy(kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_AppliedOverrideSorting)
            UpdateOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_AppliedSortingBucketSize)
        {
            // The clamp can cancel the difference: a stored 1.5 with 1 already applied becomes 1,
            // and the second comparison then skips the rebuild.
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            if (m_SortingBucketNormalizedSize != m_AppliedSortingBucketSize)
            {
                m_AppliedSortingBucketSize = m_SortingBucketNormalizedSize;
                MarkDirty();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, kMinConsistentScale);
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        // Restores the list invariant when m_OverrideSorting was changed without
        // UpdateOverrideSorting: an overriding canvas belongs to the manager, any other to its
        // parent.
        const bool listed = std::find(m_ParentCanvas->m_NestedCanvases.begin(), m_ParentCanvas->m_NestedCanvases.end(),
                                      this) != m_ParentCanvas->m_NestedCanvases.end();
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            if (manager != nullptr)
                manager->AddRootCanvas(*this);
        }
        else if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->AddNestedCanvas(*this);
            if (manager != nullptr)
                manager->RemoveRootCanvas(*this);
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortRootCanvases();
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && GetRectTransform() == nullptr)
        AddComponent(*gameObject, RectTransform::kClassID);
    MarkDirty();
}

void Canvas::AddToManager()
{
    // A canvas enters as a root. The entry must exist before the broadcast, because
    // UpdateParentCanvas takes it out again when it finds a parent.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddRootCanvas(*this);
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    CopyRootWorldToLocal();
    MarkDirty();
    // Tested after the broadcast, which may have just set the parent.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

void Canvas::RemoveFromManager()
{
    CanvasManager* manager = GetCanvasManager();
    // The parent link tells which list holds the canvas, so it is cleared only further down.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
    }
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    // The records are freed only once batch work has finished with them.
    m_BatchData.SyncFence();
    m_Records.Free();
}

void Canvas::CleanupBeforeDestroy()
{
    // The fence comes before anything is cleared or released, for the same reason as in
    // UpdateRendererOrder.
    m_BatchData.SyncFence();
    m_Records.Clear();
    m_BatchData.Release();
    ReleaseIntermediateRenderers();
    // A nested canvas still listed by its parent would be reached after it
    // is gone; so would a canvas's dirty-renderer set.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveNestedCanvas(*this);
    // Cuts the links back to this canvas so that listed children do not climb to a destroyed
    // parent.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_ParentCanvas = nullptr;
    m_NestedCanvases.clear();
    if (CanvasManager* manager = GetCanvasManager())
    {
        // Done whatever the parent, since an overriding canvas has a parent and is still in the
        // manager's list.
        manager->RemoveRootCanvas(*this);
        manager->ForgetCanvas(*this);
    }
    Super::CleanupBeforeDestroy();
}

void Canvas::ReleaseGraphicsData()
{
    m_BatchData.Release();
    // With the batches gone, the canvas must be marked so that the next update builds them again.
    MarkDirty();
}

void Canvas::HandleTransformChanged(int mask)
{
    if (!IsLive())
        return;
    // The parent is settled first, so the sibling-order mark and the root matrix below use the new
    // one.
    if ((mask & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirtyFlags(kDirtyOrder);
    if (Transform* transform = GetTransform())
        MarkRenderersMoved(*transform);
    CopyRootWorldToLocal();
    MarkDirty();
}

// Tells this canvas's renderers that it moved. The walk ends at an object holding another Canvas,
// enabled or not, so renderers below that are not marked from here.
void Canvas::MarkRenderersMoved(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const Canvas* other = gameObject->QueryComponent<Canvas>();
    if (other != nullptr && other != this)
        return;
    if (CanvasRenderer* renderer = gameObject->QueryComponent<CanvasRenderer>())
        renderer->MarkCanvasMoved();
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkRenderersMoved(*transform.GetChild(i));
}
} // namespace UI

// Class start-up ---------------------------------------------------------------------

namespace
{
void OnCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<UI::Canvas*>(receiver)->HandleTransformChanged(data.GetInt());
}

void OnCanvasHierarchyChangedHandler(Object* receiver, int, MessageData&)
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllOrderDirty();
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(receiver);
    // A canvas that is not registered skips the lookup, which would otherwise put it into a list;
    // AddToManager broadcasts the same message once it is added.
    if (canvas.IsAddedToManager())
        canvas.UpdateParentCanvas();
}

void ReleaseAllCanvasGraphicsData()
{
    // Drops only graphics data; the canvases stay alive and are marked for rebuilding.
    dynamic_array<Object*> canvases(kMemTempAlloc);
    FindObjectsOfClassID(UI::Canvas::kClassID, canvases, ObjectOrder::ByInstanceID);
    for (Object* canvas : canvases)
        static_cast<UI::Canvas*>(canvas)->ReleaseGraphicsData();
}

void InitializeCanvasClass()
{
    InitializeCanvasBatchPropertyIDs();
    RegisterMessageHandler(UI::Canvas::kClassID, kOnTransformChanged, &OnCanvasTransformChanged, kMessageArgInt);
    RegisterMessageHandler(UI::Canvas::kClassID, kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedHandler, 0);
    GetReleaseGraphicsResourcesCallbacks().Register(&ReleaseAllCanvasGraphicsData);
    CanvasManager::Create();
}

void CleanupCanvasClass()
{
    // Undoes the creation and the callback registration of InitializeCanvasClass, in reverse
    // order.
    CanvasManager::Destroy();
    GetReleaseGraphicsResourcesCallbacks().Unregister(&ReleaseAllCanvasGraphicsData);
}
} // namespace

void RegisterUIClasses()
{
    RegisterEngineClassCallbacks(UI::Canvas::kClassID, &ObjectClass<UI::Canvas>::RegisterRTTI, &InitializeCanvasClass,
                                 nullptr, &CleanupCanvasClass);
    RegisterCanvasGroupClass();
    RegisterCanvasRendererClass();
}
