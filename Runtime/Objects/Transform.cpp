/*
 * Keeps a tree of transforms in two forms that must agree: the m_Father and m_Children pointers on
 * the objects, and a slot in a TransformHierarchy, reached through m_Access, where linked slots
 * form one run per subtree. Local position, rotation and scale sit in member fields until
 * FinishLoad provides a hierarchy; after that the hierarchy holds the live values and the fields
 * serve serialization. Setters write to whichever store is current, then either dispatch the
 * change at once or leave it in a pending mask. Re-parenting and reordering change pointers first,
 * then the run, and only then tell receivers, so handlers see a finished tree.
 */
#include "Runtime/Objects/Transform.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Objects/TransformGameObjectBridge.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Objects/TransformWorld.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// FindChildByPath calls itself for each path segment and each "..", so this bounds the stack depth
// a long path can reach.
constexpr int kMaxPathLookupNesting = 2000;
// Below this length a quaternion gives no usable direction to normalize, and CheckConsistency
// falls back to identity.
constexpr float kMinSerializedRotationLength = 1e-5f;
// Bit of the supported-messages mask: GetSupportedMessages returns it and
// SupportedMessagesDidChange tests it, so both must use the same value.
constexpr int kSupportsTransformChanged = 8;

// Meta flags of the serialized fields, as the stored type trees carry them.
constexpr TransferMetaFlags kLocalValueMetaFlags = 0x800;
constexpr TransferMetaFlags kChildrenMetaFlags = 0x10041;
constexpr TransferMetaFlags kFatherMetaFlags = 0x10001;

// Nesting of FindChildByPath calls, process-wide (main thread only).
int s_PathLookupNesting = 0;

// Counts one FindChildByPath call for as long as the object lives, so every return path of that
// function gives its count back.
class PathLookupNesting
{
public:
    PathLookupNesting() { ++s_PathLookupNesting; }
    ~PathLookupNesting() { --s_PathLookupNesting; }
    // A copy would decrement the counter in its destructor without having incremented it.
    PathLookupNesting(const PathLookupNesting&) = delete;
    PathLookupNesting& operator=(const PathLookupNesting&) = delete;
    // The constructor has already counted the current call, so 2000 nested calls pass and the
    // 2001st is refused.
    bool TooDeep() const { return s_PathLookupNesting > kMaxPathLookupNesting; }
};

float FiniteOrZero(float value)
{
    return IsNonFinite(value) ? 0.0f : value;
}

// Removes at most one entry and returns right after the erase, because the iterator must not be
// used once the list has shifted. The result tells whether the value was in the list.
bool EraseFirst(dynamic_array<Transform*>& list, const Transform* value)
{
    for (Transform** it = list.begin(); it != list.end(); ++it)
    {
        if (*it == value)
        {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Resolves a path whose first segment names the given transform itself, and hands what follows to
// FindChildByPath. Null means this candidate does not match, and the caller goes on to the next.
Transform* FindFromRootGameObject(const char* path, Transform& root, bool absolute)
{
    const char* name = GetTransformGameObjectBridge().GetName(root);
    const std::size_t nameLength = std::strlen(name);
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;
    // An absolute path starts at the top of a tree, so a transform deeper down that happens to
    // carry the right name is refused.
    if (absolute && root.GetParent() != nullptr)
        return nullptr;
    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;
    // Nothing left after the name: both "Root" and "Root/" mean the root itself.
    if (*rest == '\0')
        return &root;
    return root.FindChildByPath(rest, TransformPathSearch::ActiveOnly);
}

// Expects a path that begins with '/', which FindChildByPath has checked before it calls this.
Transform* FindTransformByAbsolutePath(const char* path)
{
    const char* rest = path + 1;
    // A lone "/" names no object.
    if (*rest == '\0')
        return nullptr;
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    // Only transforms of active game objects are offered as starting points, so a path below an
    // inactive root finds nothing.
    GetTransformGameObjectBridge().CollectActiveGameObjectTransforms(candidates);
    for (Transform* candidate : candidates)
    {
        if (candidate == nullptr)
            continue;
        // A candidate with the right name but without the rest of the path does not end the
        // search; another root of the same name may still have it.
        if (Transform* found = FindFromRootGameObject(rest, *candidate, true))
            return found;
    }
    return nullptr;
}
} // namespace

void RegisterTransformClasses()
{
    RegisterEngineClassCallbacks(Transform::kClassID, &ObjectClass<Transform>::RegisterRTTI, nullptr, nullptr, nullptr);
    RegisterEngineClassCallbacks(UI::RectTransform::kClassID, &ObjectClass<UI::RectTransform>::RegisterRTTI,
                                 &InitializeRectTransformClass, nullptr, nullptr);
}

// The child list allocates under the same memory label as the object. There is no hierarchy yet,
// so the getters and setters work on these member fields until FinishLoad.
Transform::Transform(MemoryLabel label)
    : Orvan::Component(label), m_LocalRotation(Quaternionf::identity), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one), m_Children(label)
{
}

Transform::~Transform()
{
    // Many transforms share one hierarchy, and the one in slot 0 owns it. Freeing it from any
    // other slot would pull the storage away from the rest of the tree.
    if (m_Access.hierarchy != nullptr && m_Access.index == 0)
        TransformHierarchy::Destroy(m_Access.hierarchy);
}

// Object operations ----------------------------------------------------------

void Transform::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // The hierarchy may exist already, since building it for one transform of a tree can serve the
    // others; building it twice would replace slots in use.
    if (!HasHierarchy())
        BuildTransformHierarchy(*this);
    // Only the default mode pushes the member fields into the hierarchy and announces them; in
    // other modes the hierarchy's values are left as they are here.
    if (mode == AwakeFromLoadMode::Default)
    {
        TransformHierarchy& hierarchy = *m_Access.hierarchy;
        TransformHierarchy::SetLocalTRS(hierarchy, m_Access.index, m_LocalPosition, m_LocalRotation, m_LocalScale);
        TransformHierarchy::SetHasChangedDeep(hierarchy, m_Access.index);
        DispatchTransformChanges(hierarchy, m_Access.index, kScaleChangeMask | kInternalUpdate);
    }
    // Children pass through here too, but JoinSceneAsRoot ignores a transform with a father. A
    // scene being loaded takes precedence over the active one, so that its roots do not end up in
    // the scene open at the moment.
    if (!m_SceneRootLink.IsLinked())
    {
        Scene* scene = nullptr;
        if (RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr())
        {
            scene = manager->GetLoadingScene();
            if (scene == nullptr)
                scene = manager->GetActiveScene();
        }
        JoinSceneAsRoot(scene);
    }
}

// The links go before the base class cleans up, so neither the scene's root list nor a relative
// still refers to this transform when the rest is torn down.
void Transform::CleanupBeforeDestroy()
{
    LeaveSceneRootList(*this);
    DetachFromTree();
    Super::CleanupBeforeDestroy();
}

// Destroying a game object detaches every survivor of its tree before it
// deletes anything, and its transforms go children first; but a transform
// deleted on its own (one loaded without a game object, say) may still have
// a father and children that survive it. No list may keep it once it is
// freed, and no survivor may keep a link to it or slots in the hierarchy it
// frees. Only links are cut: nobody is told.
void Transform::DetachFromTree()
{
    ComponentStructure::NoteChange();
    // Runs move only within a hierarchy that still holds this transform's
    // run (not one already freed with a destroyed ancestor's), and never
    // for the trees of destroyed game objects, which go whole.
    bool moveRuns = HasHierarchy() && !GetTransformGameObjectBridge().IsBeingDestroyed(*this);
    // Walks from this slot towards slot 0 and stops at the first slot whose previous link is -1,
    // which marks a run already taken out. A transform in slot 0 skips the loop and keeps the
    // answer from above.
    for (std::int32_t slot = m_Access.index; moveRuns && slot > 0; slot = m_Access.hierarchy->parentIndices[slot])
        moveRuns = m_Access.hierarchy->prevIndices[slot] != -1;

    // Children first, while this transform's run is still in its hierarchy.
    const dynamic_array<Transform*> children(m_Children, kMemTempAlloc);
    // The list is copied and emptied first, so moving the children's runs below cannot disturb the
    // iteration.
    m_Children.clear();
    for (Transform* child : children)
    {
        // A list entry counts as a child only if its own father link agrees; one that has another
        // father by now must keep it.
        if (child == nullptr || child->m_Father != this)
            continue;
        child->m_Father = nullptr;
        if (moveRuns && child->m_Access.hierarchy == m_Access.hierarchy)
            MoveTransformSubtree(*child, this, nullptr, -1);
    }
    // The erase stands ahead of the moveRuns test on purpose: the father's list must drop this
    // transform even when no run is to be moved.
    if (m_Father != nullptr && EraseFirst(m_Father->m_Children, this) && moveRuns &&
        m_Father->m_Access.hierarchy == m_Access.hierarchy)
        RemoveTransformRun(*this);
    m_Father = nullptr;
}

// Persistent transforms (assets) belong to no scene.
void Transform::JoinSceneAsRoot(Scene* scene)
{
    // Scenes list roots only. Callers may pass null when no scene is known, and the transform then
    // stays unlinked.
    if (scene != nullptr && m_Father == nullptr && !IsPersistent())
        scene->AddRootTransform(*this);
}

// Climbs until it meets a transform linked into a scene's root list or one without a father, and
// answers with that one's scene. The result can be null, which SetParent allows for.
Scene* Transform::GetScene() const
{
    const Transform* root = this;
    while (!root->m_SceneRootLink.IsLinked() && root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_Scene;
}

// Repairs the member fields, not the hierarchy, so it has its effect on values that FinishLoad in
// default mode has yet to copy over.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    m_LocalPosition = Vector3f(FiniteOrZero(m_LocalPosition.x), FiniteOrZero(m_LocalPosition.y),
                               FiniteOrZero(m_LocalPosition.z));
    m_LocalScale =
        Vector3f(FiniteOrZero(m_LocalScale.x), FiniteOrZero(m_LocalScale.y), FiniteOrZero(m_LocalScale.z));
    // Non-finite parts must go before the length is taken: a NaN length compares false with the
    // minimum and would then spread to all four components.
    m_LocalRotation = Quaternionf(FiniteOrZero(m_LocalRotation.x), FiniteOrZero(m_LocalRotation.y),
                                  FiniteOrZero(m_LocalRotation.z), FiniteOrZero(m_LocalRotation.w));
    const float length = Magnitude(m_LocalRotation);
    // For example (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1), while (0, 0, 0, 0) has
    // length 0 and becomes identity.
    m_LocalRotation = length < kMinSerializedRotationLength ? Quaternionf::identity : m_LocalRotation / length;

    if (m_Father != nullptr)
    {
        const dynamic_array<Transform*>& siblings = m_Father->m_Children;
        // Loaded data can name a father whose child list lacks this transform. The father link
        // wins, and the transform is appended as the last child.
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            m_Father->m_Children.push_back(this);
    }
    RemoveInconsistentChildren(*this);
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

const char* Transform::GetName() const
{
    return GetTransformGameObjectBridge().GetName(*this);
}

int Transform::GetSupportedMessages()
{
    return GetTransformGameObjectBridge().HandlesTransformChanged(*this) ? kSupportsTransformChanged : 0;
}

// Passes the bit on to the hierarchy, where the dispatch for several transforms reads it to skip
// leaves that nobody listens to.
void Transform::SupportedMessagesDidChange(int mask)
{
    if (HasHierarchy())
        m_Access.hierarchy->SetChangeInterest(m_Access.index, (mask & kSupportsTransformChanged) != 0);
}

// Storage --------------------------------------------------------------------

std::int32_t Transform::GetLastDescendantIndex() const
{
    ASSERT(HasHierarchy(), "transform without hierarchy");
    // The assertion reports the misuse; -1 is the answer for a transform that has no slot.
    return HasHierarchy() ? TransformHierarchy::GetLastDescendantIndex(*m_Access.hierarchy, m_Access.index) : -1;
}

TransformType Transform::GetTransformType() const
{
    ASSERT(HasHierarchy(), "transform without hierarchy");
    return HasHierarchy() ? TransformHierarchy::GetCombinedTransformType(*m_Access.hierarchy, m_Access.index)
                          : kNoScaleTransform;
}

// One routine serves reading, writing, reference remapping and type tree building; the
// compile-time switches pick the steps that apply. The order and names of the fields define the
// stored format.
template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    constexpr bool kReads = TransferFunction::kIsReading;
    constexpr bool kRemaps = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    // The member fields go stale once setters write to the hierarchy, so they are refreshed before
    // they are written out.
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer>)
        SyncSerializedLocalValues();

    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kLocalValueMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kLocalValueMetaFlags);
    // An object copy takes the local values but not the links, since the copy must not claim the
    // source's father and children.
    if (transfer.IsPerformingObjectCopy())
        return;

    // The links are pointers in memory and references in the data. The
    // temporaries start as the current links, so a safe read of data that
    // lacks a field keeps the link.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    children.reserve(m_Children.size());
    for (Transform* child : m_Children)
        children.push_back(PPtr<Transform>(child));
    PPtr<Transform> father(m_Father);
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);

    // Reading always stores the links back. A remap does so only when it is rewriting references,
    // and a write or type tree pass leaves the tree untouched.
    bool writeBack = kReads;
    if constexpr (kRemaps)
        writeBack = transfer.IsWritingBack();
    if (!writeBack)
        return;
    // Reads never load: the linked transforms are found or preallocated.
    const auto resolve = [](const PPtr<Transform>& link) {
        if constexpr (kReads)
            return static_cast<Transform*>(ResolveReferenceForRead(link.GetInstanceID(), Transform::kClassID));
        else
            return link.Dereference();
    };
    // The new elements hold garbage until the loop below has assigned each of them, so nothing may
    // look at the list in between.
    m_Children.resize_uninitialized(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        m_Children[i] = resolve(children[i]);
    m_Father = resolve(father);
    ComponentStructure::NoteChange();
}

ORVAN_IMPLEMENT_SERIALIZE(Transform)
// For RectTransform's routine (Super::Transfer).
template void Transform::Transfer(StreamWriteTransfer&);
// The template's body exists only in this source file, so a transfer type used from another one
// links only if it is instantiated here.
template void Transform::Transfer(StreamReadTransfer&);
template void Transform::Transfer(ReferenceRemapTransfer&);
template void Transform::Transfer(TypeTreeBuildTransfer&);
template void Transform::Transfer(StreamReadSwapTransfer&);
template void Transform::Transfer(TypeTreeReadTransfer&);

// Copies the live values from the hierarchy back into the member fields. Without a hierarchy the
// fields are already the live values.
void Transform::SyncSerializedLocalValues()
{
    if (!HasHierarchy())
        return;
    const TransformTRS& trs = m_Access.hierarchy->localTransforms[m_Access.index];
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

// Local values ---------------------------------------------------------------

Vector3f Transform::GetLocalPosition() const
{
    // The member field is only a fallback for the time before a hierarchy exists; afterwards it
    // may be out of date. Rotation and scale below follow the same rule.
    return HasHierarchy() ? m_Access.hierarchy->localTransforms[m_Access.index].position : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return HasHierarchy() ? m_Access.hierarchy->localTransforms[m_Access.index].rotation : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return HasHierarchy() ? m_Access.hierarchy->localTransforms[m_Access.index].scale : m_LocalScale;
}

// The result tells the caller whether there is a change to announce. Without a hierarchy it is
// false, because there is no slot to record or dispatch a change for.
bool Transform::StoreLocalPosition(const Vector3f& position)
{
    if (!HasHierarchy())
    {
        m_LocalPosition = position;
        return false;
    }
    return StoreLocalPositionAndMark(*m_Access.hierarchy, m_Access.index, position);
}

bool Transform::StoreLocalRotation(const Quaternionf& rotation)
{
    // Normalized before either store, so the field and the hierarchy both receive the same form.
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    if (!HasHierarchy())
    {
        m_LocalRotation = normalized;
        return false;
    }
    return StoreLocalRotationAndMark(*m_Access.hierarchy, m_Access.index, normalized);
}

bool Transform::StoreLocalScale(const Vector3f& scale)
{
    if (!HasHierarchy())
    {
        m_LocalScale = scale;
        return false;
    }
    return StoreLocalScaleAndMark(*m_Access.hierarchy, m_Access.index, scale);
}

// Needs a hierarchy. The setters get here only after a store has returned true, which it does not
// do without one. The mask is cut to eight bits, so flags above 0xFF would be lost.
void Transform::RecordPending(TransformChangeMask mask)
{
    m_Access.hierarchy->pendingChangeMasks[m_Access.index] |= static_cast<std::uint8_t>(mask);
}

void Transform::SetLocalPositionAndNotify(const Vector3f& position)
{
    if (StoreLocalPosition(position))
        SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotationAndNotify(const Quaternionf& rotation)
{
    if (StoreLocalRotation(rotation))
        SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScaleAndNotify(const Vector3f& scale)
{
    if (StoreLocalScale(scale))
        SendTransformChanged(kScaleChangeMask);
}

// All three stores run before the single dispatch, so receivers see the complete new pose. The
// results are kept in variables because a chain of || would skip the later stores once one had
// returned true.
void Transform::SetLocalTRSAndNotify(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const bool positionChanged = StoreLocalPosition(position);
    const bool rotationChanged = StoreLocalRotation(rotation);
    const bool scaleChanged = StoreLocalScale(scale);
    if (scaleChanged)
        SendTransformChanged(kScaleChangeMask);
    else if (positionChanged || rotationChanged)
        SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Unlike the AndNotify variant, this only records the change in the pending mask, and receivers
// hear of it with a later dispatch.
void Transform::SetLocalPosition(const Vector3f& position)
{
    if (StoreLocalPosition(position))
        RecordPending(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (StoreLocalRotation(rotation))
        RecordPending(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (StoreLocalScale(scale))
        RecordPending(kScaleChanged);
}

// Writes both values in one pass through the hierarchy and leaves the change pending; the null
// argument stands in for the scale, which this call does not supply.
void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    if (!HasHierarchy())
    {
        m_LocalPosition = position;
        m_LocalRotation = normalized;
        return;
    }
    StoreLocalValuesPending(*m_Access.hierarchy, m_Access.index, &position, &normalized, nullptr);
}

// Tree operations ------------------------------------------------------------

bool Transform::SetParent(Transform* newParent, TransformParentMode mode)
{
    ASSERT(CurrentThread::IsMainThread(), "transforms are re-parented on the main thread");
    // Already in place counts as success, and no message is sent.
    if (newParent == m_Father)
        return true;

    TransformGameObjectBridge& bridge = GetTransformGameObjectBridge();
    if (bridge.IsBeingDestroyed(*this) || (newParent != nullptr && bridge.IsBeingDestroyed(*newParent)))
        return false;
    if ((m_Father != nullptr && bridge.IsActivating(*m_Father)) ||
        (newParent != nullptr && bridge.IsActivating(*newParent)))
    {
        ReportLogEntry("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, "", 0,
                       kLogModeError, GetInstanceID());
        return false;
    }
    // Refuses to create a cycle, which would make every walk up the fathers endless. With A above
    // B above C, moving A under C walks C, B, A and stops there; passing the transform itself as
    // parent is caught at the first step.
    for (const Transform* ancestor = newParent; ancestor != nullptr; ancestor = ancestor->m_Father)
    {
        if (ancestor == this)
            return false;
    }
    ASSERT(HasHierarchy() && (newParent == nullptr || newParent->HasHierarchy()),
           "re-parenting a transform that has not finished loading");
    if (!HasHierarchy() || (newParent != nullptr && !newParent->HasHierarchy()))
        return false;

    // Sent while the old links still stand, so handlers can look at the tree as it was.
    MessageData noData;
    BroadcastMessage(kOnBeforeTransformParentChanged, noData);

    const bool keepWorldPose = mode == TransformParentMode::WorldPositionStays;
    const bool isRectTransform = GetClassID() == UI::RectTransform::kClassID;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3 worldScale;
    Vector3f rectWorldPosition;
    Rectf savedRect;
    // The world pose depends on the old ancestors and has to be read before any link changes.
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
        if (isRectTransform)
            static_cast<UI::RectTransform*>(this)->SaveStateForReparent(rectWorldPosition, savedRect);
    }

    Transform* oldFather = m_Father;
    ComponentStructure::NoteChange();
    if (oldFather != nullptr)
        EraseFirst(oldFather->m_Children, this);

    // Stays -1 when there is no new parent and so no run to insert into.
    std::int32_t insertionPoint = -1;
    if (newParent != nullptr)
    {
        // Room is needed only when the subtree comes from another hierarchy; within the same one
        // its slots are already there. The count covers this transform and all its descendants.
        if (oldFather == nullptr || oldFather->m_Access.hierarchy != newParent->m_Access.hierarchy)
            EnsureHierarchyCapacity(*newParent, m_Access.hierarchy->deepChildCounts[m_Access.index]);
        // Inserting behind the parent's last descendant puts the run after those of the existing
        // children, matching the push_back at the end of the child list.
        insertionPoint = newParent->GetLastDescendantIndex();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;
    MoveTransformSubtree(*this, oldFather, newParent, insertionPoint);

    if (keepWorldPose)
    {
        // Read through m_Access again because the move may have put the transform into another
        // hierarchy. Local values are derived from the saved pose and the new ancestors, so this
        // has to follow the move.
        SetWorldPose(*m_Access.hierarchy, m_Access.index, worldPosition, worldRotation, worldScale);
        if (isRectTransform)
            static_cast<UI::RectTransform*>(this)->RestoreStateAfterReparent(rectWorldPosition, savedRect,
                                                                            UI::RectTransform::kSendMessages);
    }

    // Links, run and pose are all final by now, which handlers rely on.
    NotifyTransformChange(kParentChangeMask);
    TransformHierarchy::SetHasChangedDeep(*m_Access.hierarchy, m_Access.index);

    if (oldFather != nullptr)
        SendMessageToParent(oldFather, kOnTransformChildrenChanged);
    if (newParent != nullptr)
        SendMessageToParent(newParent, kOnTransformChildrenChanged);
    // No old father means the transform was a root. The new parent cannot be null as well, since
    // equal parents returned at the top, so it leaves the root list.
    if (oldFather == nullptr)
    {
        LeaveSceneRootList(*this);
    }
    else if (newParent == nullptr)
    {
        // The scene of the old root; the active one when it has none.
        Scene* scene = oldFather->GetScene();
        RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
        if (scene == nullptr && manager != nullptr)
            scene = manager->GetActiveScene();
        JoinSceneAsRoot(scene);
    }
    return true;
}

void Transform::SendMessageToParent(Transform* parent, const MessageIdentifier& message)
{
    MessageData data;
    GetTransformGameObjectBridge().SendMessage(*parent, message, data);
}

// A transform without a father answers 0, just like a first child, so the result alone does not
// tell the two apart.
std::size_t Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const dynamic_array<Transform*>& siblings = m_Father->m_Children;
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index, TransformNotify notify)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const int count = static_cast<int>(siblings.size());
    // Only an index in range can end here. An index outside it goes on to be clamped, and the
    // listeners are told even if the position turns out the same.
    if (index >= 0 && index < count && siblings[index] == this)
        return;
    // With three children, 7 becomes 2 and -1 becomes 0.
    const int target = std::clamp(index, 0, count - 1);
    // Removed first, so the target counts positions among the remaining siblings. Moving A to 2 in
    // A, B, C, D leaves B, C, D and gives B, C, A, D, with A at index 2.
    EraseFirst(siblings, this);
    siblings.insert(siblings.begin() + target, this);

    if (HasHierarchy())
    {
        // A first child follows the father's own slot; any other follows the last descendant of
        // the sibling before it. In the example above that is the end of C's run.
        const std::int32_t insertionPoint =
            target == 0 ? m_Father->m_Access.index : siblings[target - 1]->GetLastDescendantIndex();
        MoveTransformRunAfter(*this, insertionPoint);
    }
    if (notify == TransformNotify::Notify)
        NotifyTransformChange(kSiblingOrderChanged);
}

void Transform::RemoveFromParent(TransformRemoveMode mode)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    EraseFirst(father->m_Children, this);
    // Other modes take the transform off the father's child list and nothing more: the run stays
    // where it is and the father gets no message.
    if (mode != TransformRemoveMode::WithHierarchy)
        return;
    if (HasHierarchy())
        RemoveTransformRun(*this);
    SendMessageToParent(father, kOnTransformChildrenChanged);
}

// Consumes one path segment per call and recurses for the rest. An empty path is the transform
// itself, so "Arm/" finds the same child as "Arm".
Transform* Transform::FindChildByPath(const char* path, TransformPathSearch search) const
{
    const PathLookupNesting nesting;
    if (nesting.TooDeep() || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return const_cast<Transform*>(this);

    // Only a whole segment of two dots goes up; a name such as "..Arm" is looked up as a child.
    // "../Arm" skips three characters and searches the father for "Arm", and going above a root
    // yields null.
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        if (path[2] == '\0' || m_Father == nullptr)
            return m_Father;
        return m_Father->FindChildByPath(path + 3, TransformPathSearch::All);
    }
    if (path[0] == '/')
        return FindTransformByAbsolutePath(path);

    const char* slash = std::strchr(path, '/');
    const std::size_t length = slash != nullptr ? static_cast<std::size_t>(slash - path) : std::strlen(path);
    TransformGameObjectBridge& bridge = GetTransformGameObjectBridge();
    for (std::size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // The activity filter covers this level alone, because the recursion below passes All.
        if (search == TransformPathSearch::ActiveOnly &&
            (!bridge.HasGameObject(*child) || !bridge.IsActiveInHierarchy(*child)))
            continue;
        const char* name = bridge.GetName(*child);
        // The segment is not null-terminated when more path follows, so the lengths are compared
        // before the bytes.
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // A miss below one child moves on to the next: with two children named "Arm", "Arm/Hand"
        // is found even if only the second has a "Hand".
        if (Transform* found = child->FindChildByPath(slash + 1, TransformPathSearch::All))
            return found;
    }
    return nullptr;
}

// Builds the path from the bottom up and leaves the ancestor's own name out. For Root, Arm, Hand
// and ancestor Root it gives "Arm/Hand". A null ancestor, or one that is not above this transform,
// gives the path from the top of the tree.
std::string Transform::GetPathFrom(const Transform* ancestor) const
{
    std::string path;
    for (const Transform* current = this; current != nullptr && current != ancestor; current = current->m_Father)
    {
        const std::string name = GetTransformGameObjectBridge().GetName(*current);
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// A transform counts as a child of itself, and the test reaches any number of levels up.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* current = this; current != nullptr; current = current->m_Father)
    {
        if (current == other)
            return true;
    }
    return false;
}

// A root has depth 0, its children 1.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* current = m_Father; current != nullptr; current = current->m_Father)
        ++depth;
    return depth;
}

// Messages -------------------------------------------------------------------

void Transform::SendTransformChanged(TransformChangeMask mask)
{
    ASSERT(HasHierarchy(), "transform without hierarchy");
    if (HasHierarchy())
        DispatchTransformChanges(*m_Access.hierarchy, m_Access.index, mask);
}

// Does the same as one call per transform but skips the dispatch where it would reach nobody. Null
// entries and transforms without a hierarchy are passed over.
void Transform::SendTransformChanged(Transform* const* transforms, std::size_t count, TransformChangeMask mask)
{
    ASSERT(CurrentThread::IsMainThread(), "transform changes are dispatched on the main thread");
    for (std::size_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i];
        if (transform == nullptr)
            continue;
        ASSERT(transform->HasHierarchy(), "transform without hierarchy");
        if (!transform->HasHierarchy())
            continue;
        // What the dispatch leaves for a leaf without receivers: its changes
        // recorded and, with nobody to tell, cleared again. Earlier
        // receivers' handlers may have changed the tree, so each is looked
        // at in its turn.
        TransformHierarchy& hierarchy = *transform->m_Access.hierarchy;
        const std::int32_t node = transform->m_Access.index;
        // The count includes the node itself, so 1 means a leaf.
        if (hierarchy.deepChildCounts[node] == 1 && !hierarchy.GetChangeInterest(node))
            hierarchy.pendingChangeMasks[node] = 0;
        else
            DispatchTransformChanges(hierarchy, node, mask);
    }
}

void Transform::NotifyTransformChange(TransformChangeMask mask)
{
    SendTransformChanged(mask);
    // Activation is refreshed before the message goes out, so handlers find the state that fits
    // the new parent. The two branches exclude each other because SetParent tells the old and new
    // fathers itself.
    if ((mask & kParentChanged) != 0)
    {
        GetTransformGameObjectBridge().RefreshActivation(*this);
        MessageData data;
        BroadcastMessage(kOnTransformParentChanged, data);
    }
    else if ((mask & kSiblingOrderChanged) != 0 && m_Father != nullptr)
    {
        SendMessageToParent(m_Father, kOnTransformChildrenChanged);
    }
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    TransformGameObjectBridge& bridge = GetTransformGameObjectBridge();
    if (!HasHierarchy())
    {
        bridge.SendMessage(*this, message, data);
        return;
    }
    // Receivers are collected first: a handler may change the tree.
    const TransformHierarchy& hierarchy = *m_Access.hierarchy;
    // The count includes this transform, so following the next links that many times visits it and
    // its whole subtree and stops before the slot behind the run.
    const std::uint32_t count = hierarchy.deepChildCounts[m_Access.index];
    dynamic_array<Transform*> receivers(kMemTempAlloc);
    receivers.reserve(count);
    std::int32_t slot = m_Access.index;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        receivers.push_back(hierarchy.transforms[slot]);
        slot = hierarchy.nextIndices[slot];
    }
    for (Transform* receiver : receivers)
        bridge.SendMessage(*receiver, message, data);
}

// Stays set until SetHasChanged clears it; reading does not reset it. Without a hierarchy there is
// no flag, so the answer is false.
bool Transform::GetHasChanged() const
{
    return HasHierarchy() && m_Access.hierarchy->hasChangedFlags[m_Access.index] != 0;
}

void Transform::SetHasChanged(bool changed)
{
    // Without a hierarchy the request is dropped, not kept for later.
    if (HasHierarchy())
        m_Access.hierarchy->hasChangedFlags[m_Access.index] = changed ? 1 : 0;
}
