#pragma once
// Transform (class id 4, registered under "Transform" with base Component,
// class id 2): the position, rotation and scale of a game object relative to
// its parent, and the scene tree (m_Father, ordered m_Children).
//
// The local values of every transform of a tree live in the tree's packed
// TransformHierarchy; the transform's own serialized copies
// (m_LocalPosition, m_LocalRotation, m_LocalScale) are authoritative only
// while it has no hierarchy (after loading or Reset, before FinishLoad).
// World values are computed on demand by walking the parent chain.
//
// Everything that concerns the transform's game object (message delivery,
// activation, names) goes through TransformGameObjectBridge.
//
// Ownership: created and destroyed through the class registry only; the root
// transform (slot 0) owns its tree's hierarchy. Main thread only, no locks.
//
// Bad input: the world accessors and the tree operations need a hierarchy (a
// transform that finished loading or creation); without one they assert and
// answer identity values or refuse. Before that, the local accessors read and
// write the serialized copies. SetParent refuses cycles and dying game
// objects.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/SceneRootLink.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>
#include <string>

// How SetParent treats the transform's pose.
enum class TransformParentMode : int
{
    WorldPositionStays = 1, // the world pose is kept, the local values change
    LocalPositionStays = 2, // the local values are kept
};

// What RemoveFromParent does besides unlinking from the father's children.
enum class TransformRemoveMode : int
{
    LinksOnly = 0,
    // Also frees the transform's run in the hierarchy and tells the father.
    WithHierarchy = 1,
};

enum class TransformNotify : int
{
    Silent = 0,
    Notify = 1,
};

enum class TransformPathSearch : int
{
    All = 0,
    ActiveOnly = 1,
};

class Transform : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Transform, Orvan::Component, 4, "Transform", false)
    // The component part ("m_GameObject"), then "m_LocalRotation",
    // "m_LocalPosition", "m_LocalScale", then (except in
    // object copies) "m_Children" and "m_Father" as references. The stream
    // write syncs the serialized copies from the hierarchy first; reads fill
    // the serialized copies and resolve the references to the loaded
    // transforms (null for one that cannot be loaded, which
    // CheckConsistency removes).
    ORVAN_DECLARE_SERIALIZE(Transform)

public:
    // Object operations.
    // Builds the tree's hierarchy when the transform has none; mode Default
    // (0) also stores the serialized local values and dispatches 0x8B.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Repairs loaded data: non-finite values, the rotation's length, and the
    // father and children links (logged as errors).
    void CheckConsistency() override;
    // Identity serialized local values (the hierarchy is not touched).
    void Reset() override;
    // A root leaves its scene's root list.
    void CleanupBeforeDestroy() override;
    // The game object's name.
    const char* GetName() const override;

    // Component-side operations: 8 when the game object handles
    // "OnTransformChanged", else 0; and the node's interest bit by mask bit 8.
    int GetSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;

    // Storage ----------------------------------------------------------------

    TransformAccess GetTransformAccess() const { return m_Access; }
    bool HasHierarchy() const { return m_Access.hierarchy != nullptr; }
    // Written by the hierarchy bookkeeping only.
    void SetTransformAccessInternal(TransformHierarchy* hierarchy, std::int32_t index)
    {
        NoteTransformEdit();
        NoteTransformLayoutChange();
        m_Access.hierarchy = hierarchy;
        m_Access.index = index;
    }
    // Slot of the last node of the transform's subtree.
    std::int32_t GetLastDescendantIndex() const;
    // Combined TransformType of the transform's chain.
    TransformType GetTransformType() const;

    // Tree links -------------------------------------------------------------

    Transform* GetParent() const { return m_Father; }
    std::size_t GetChildrenCount() const { return m_Children.size(); }
    // Null for an index outside 0..count - 1.
    Transform* GetChild(std::size_t index) const { return index < m_Children.size() ? m_Children[index] : nullptr; }
    // The raw links as loading and cloning set them; no hierarchy
    // bookkeeping happens here.
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }

    // Serialized local values ------------------------------------------------

    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    // As the stream reads fill them.
    void SetSerializedLocalValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }
    // Copies the node's local values into the serialized fields (before
    // every stream write).
    void SyncSerializedLocalValues();

    // Local values -----------------------------------------------------------
    // The setters compare first (exactly; rotations after normalising): an
    // equal value changes and marks nothing. A changed value sets the
    // has-changed flag of the node's subtree; the notifying setters then
    // dispatch, the deferred ones only record pending bits.

    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;

    void SetLocalPositionAndNotify(const Vector3f& position);
    void SetLocalRotationAndNotify(const Quaternionf& rotation);
    void SetLocalScaleAndNotify(const Vector3f& scale);
    // One dispatch: 0x0B when the scale changed, else 0x03.
    void SetLocalTRSAndNotify(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Both deferred setters at once: one subtree mark and one pending record
    // for what changed.
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);

    // World values -----------------------------------------------------------

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    // The world rotation-scale matrix with the world rotation removed.
    Matrix3x3 GetWorldScaleMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetWorldTransformInto(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    // Directions follow rotation and mirroring only.
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Mark only: no pending bits, no dispatch (physics writes poses back
    // with these).
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);

    // Tree operations --------------------------------------------------------

    // Moves the transform under newParent (null: it becomes a root). True
    // when the parent is newParent afterwards; false, with nothing changed,
    // when either game object is being destroyed, one is activating (logged)
    // or newParent is the transform itself or one of its descendants.
    bool SetParent(Transform* newParent, TransformParentMode mode);
    // Moves the transform to position index among its siblings (clamped to
    // the last position).
    void SetSiblingIndex(int index, TransformNotify notify);
    std::size_t GetSiblingIndex() const;
    // For a transform whose game object is being destroyed: leaves the
    // father's children; WithHierarchy also frees its run and tells the
    // father. The transform's own father link and access stay (stale).
    void RemoveFromParent(TransformRemoveMode mode);

    // Child by a path of names separated by '/': ".." is the father, a
    // leading '/' searches from the roots of the active game objects. Null
    // when nothing matches or beyond 2000 nested lookups.
    Transform* FindChildByPath(const char* path, TransformPathSearch search) const;
    // The names from just below ancestor down to this transform, joined by
    // '/'; empty for the transform itself.
    std::string GetPathFrom(const Transform* ancestor) const;
    // True for other itself and every ancestor.
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;

    // Scene roots --------------------------------------------------------------
    // A transform is linked in a scene's root list exactly while it is a root
    // that belongs to that scene (Scene::AddRootTransform and
    // RemoveRootTransform keep the link and the scene pointer together).

    // The scene of the transform's root (walking up when the transform itself
    // is not linked); null for a transform outside every scene.
    Scene* GetScene() const;
    // The scene whose root list holds this transform, or null.
    Scene* GetSceneInternal() const { return m_Scene; }
    void SetSceneInternal(Scene* scene) { m_Scene = scene; }
    SceneRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    const SceneRootLink& GetSceneRootLink() const { return m_SceneRootLink; }

    // Messages ---------------------------------------------------------------

    // DispatchTransformChanges on the transform's node.
    void SendTransformChanged(TransformChangeMask mask);
    // SendTransformChanged on each in turn (null entries skipped), for
    // callers that change many transforms at once: a childless transform
    // that nobody listens to costs only clearing its pending changes.
    static void SendTransformChanged(Transform* const* transforms, std::size_t count, TransformChangeMask mask);
    // Dispatch, then for a parent change the activation refresh and
    // "OnTransformParentChanged" over the subtree, or for a sibling order
    // change "OnTransformChildrenChanged" to the father.
    void NotifyTransformChange(TransformChangeMask mask);
    // Delivers the message to the game objects of the transform and all its
    // descendants, in sequence order.
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);
    bool GetHasChanged() const;
    void SetHasChanged(bool changed);

protected:
    explicit Transform(MemoryLabel label);
    ~Transform() override;

private:
    // Store and mark when the value differs (true then); without a
    // hierarchy they write the serialized copies and answer false.
    bool StoreLocalPosition(const Vector3f& position);
    bool StoreLocalRotation(const Quaternionf& rotation);
    bool StoreLocalScale(const Vector3f& scale);
    void RecordPending(TransformChangeMask mask);
    // Asserts and answers false without a hierarchy.
    bool CheckHierarchy() const;
    void SendMessageToParent(Transform* parent, const MessageIdentifier& message);
    // Leaves the father and makes every child a root, without messages.
    void DetachFromTree();
    // Links the transform into scene's root list when it is a root that is
    // not persistent; a null scene does nothing.
    void JoinSceneAsRoot(Scene* scene);

    TransformAccess m_Access;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father = nullptr;
    SceneRootLink m_SceneRootLink{this};
    Scene* m_Scene = nullptr;
};

// Registers Transform and RectTransform through the class registration table
// (called from the engine's registration list). Ids that already have an
// entry (a stand-in entered by a test or tool before the list runs) keep it.
void RegisterTransformClasses();
