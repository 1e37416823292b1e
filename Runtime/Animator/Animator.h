#pragma once
// Animator (class id 95, base DirectorPlayer): animates the hierarchy under
// its game object from a controller asset (through the controller playable
// it owns) or from a graph of animation playables handed to it by Play. The
// director advances its player record and calls its two passes: the update
// pass (stage 3, or 0 when it animates physics) evaluates every Animator's
// graph in one job each, fires the clips' events, sends the state behaviour
// messages and applies root motion; the write pass (stage 4, or 1) runs the
// humanoid steps and writes the values into transforms and properties.
//
// Avatar data, value bindings and the owned playable are built lazily (on
// awake, on the first evaluation, after a graph change) and released
// whenever an asset they came from changes. Culling follows the renderers
// of the hierarchy through their visibility events.
//
// Stored form (version 3): the Behaviour part, "m_Avatar", "m_Controller",
// "m_CullingMode", "m_UpdateMode", "m_ApplyRootMotion",
// "m_LinearVelocityBlending", aligned, "m_HasTransformHierarchy",
// "m_AllowConstantClipSamplingOptimization", aligned. Version 2 and older
// stored "m_AnimatePhysics" in place of the update mode.
//
// Main thread, except that the evaluation and write jobs read and write one
// Animator's avatar data and bindings between the passes; releasing the
// bindings waits for its job fence first.

#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/ObjectUserList.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <atomic>
#include <cstdint>

class AnimationClip;
class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;
struct AnimationSetBindings;
struct AnimatorBindings;
struct AnimatorStateInfo;
struct ClipEventWindow;
struct SkeletonTransformBindings;
struct TransformHierarchy;
struct TransformTRS;
namespace rotavex
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct MatrixPose;
struct NodeOutput;
} // namespace rotavex

// What an avatar reference names. No avatar asset class is registered in
// this engine: references keep their stored id and resolve through the
// avatar lookup below.
struct AvatarAssetName
{
    static constexpr char kClassName[] = "Avatar";
};

// The avatar constant an avatar asset's instance id stands for; null when
// none. The default lookup finds nothing.
using AvatarConstantLookup = const rotavex::AvatarConstant* (*)(int avatarInstanceID);
void SetAvatarConstantLookup(AvatarConstantLookup lookup);

// Lets the animation module's skinning ask Animators for their skeleton,
// fence and pose (AnimatorPoseQuery.h); at the class's start-up.
void InstallAnimatorPoseQuery();

class Animator final : public DirectorPlayer
{
    ORVAN_OBJECT_CLASS(Animator, DirectorPlayer, 95, "Animator", false)
    ORVAN_DECLARE_SERIALIZE(Animator)

public:
    enum CullingMode : std::int32_t
    {
        kAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode : std::int32_t
    {
        kNormal = 0,
        kAnimatePhysics = 1,
        kUnscaledTime = 2,
    };
    static constexpr std::int32_t kApplyingRootMotion = 2;
    static constexpr std::int32_t kFiringEvents = 8;
    // Batches up to this size keep their job list on the stack.
    static constexpr std::size_t kStackJobCount = 124;

    explicit Animator(MemoryLabel label);

    // Object and behaviour operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void OnReset() override;
    void Deactivate(DeactivateMode mode) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // Director player operations.
    void AddProcessCallbacks(dynamic_array<ProcessCallbackEntry>& callbacks) override;
    // May run in the director's preparation job: the change is taken up by
    // the next pass, on the main thread.
    void OnGraphTopologyChanged(FrameInfo& frame, Playable* root, std::int32_t outputIndex) override;
    std::int32_t GetTimeMode() const override;
    void Play(Playable* root, ScriptingObjectPtr userData) override;
    void ApplyUpdateStage() override;
    // An outside graph destroyed under the Animator is let go as SetPlayable
    // with none would.
    void OnPlayablesDestroyed(const dynamic_array<Playable*>& doomed) override;

    // "OnTransformChanged": the avatar transform follows the game object.
    void OnTransformChanged(int mask);
    // The owned playable's behaviour instances; null without one.
    const dynamic_array<std::int32_t>* GetBehaviourInstances() const;

    // Bindings.
    void BuildBindings();
    void ReleaseBindings();
    // Builds what is missing; true when avatar data and value bindings exist.
    // Inline: both passes ask it of every Animator, and nearly always find
    // it bound.
    bool EnsureBound() { return (m_AvatarBound && m_GenericBindings != nullptr) || BindMissing(); }
    bool IsBound() const { return m_AvatarBound; }
    bool HasGenericBindings() const { return m_GenericBindings != nullptr; }
    void SetPlayable(AnimationPlayable* playable);
    AnimationPlayable* GetCurrentPlayable() const { return m_CurrentPlayable; }
    // The controller playable made from m_Controller, null without one.
    AnimationPlayable* GetOwnedPlayable() const { return m_OwnedPlayable; }
    void WriteDefaultValues();
    const EvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }

    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    int GetAvatarInstanceID() const { return m_Avatar.GetInstanceID(); }
    void SetAvatarInstanceID(int instanceID);
    const rotavex::AvatarConstant* GetAvatarConstant();
    // Inline up to the lookup: the write pass asks it of every Animator,
    // and most have no avatar asset.
    bool HasHumanAvatar() const { return !m_Avatar.IsNull() && AvatarAssetHasHuman(); }

    // Visibility.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void RegisterVisibility();
    void UnregisterVisibility();
    const dynamic_array<std::int32_t>& GetVisibilityRenderers() const { return m_VisibilityRenderers; }
    void ResetAnimatedRenderers();
    const dynamic_array<std::int32_t>& GetAnimatedRenderers() const { return m_AnimatedRenderers; }

    // Settings.
    std::int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(std::int32_t mode);
    std::int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(std::int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool blend) { m_LinearVelocityBlending = blend; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    std::int32_t GetStateFlags() const { return m_StateFlags; }

    // The batch of one director stage (or of a manual evaluation): the
    // update pass, then the write pass, as asked.
    static void EvaluateAnimators(dynamic_array<PrepareFrameItem>& batch, bool updatePass, bool writePass,
                                  bool manual);

    // Behaviour messages (mask bits of the state machines' outputs): true
    // when some behaviour received one.
    static bool SendStateMessages(Animator& animator, std::int32_t mask);
    static void SendAnimatorIK(Animator& animator, std::int32_t layer);

    // Root motion: the evaluation job's body, and the main-thread step that
    // moves the object by its result. The job's body is false when the
    // playing graph it evaluated can have no animation events to collect.
    static bool EvaluateGraphJob(Animator& animator);
    // behavioursMayListen false: no behaviour of any Animator of the batch
    // could take a message (none had any at their jobs and no script ran
    // since), so the move messages to behaviours are not looked for. True
    // when it sent something a script may have taken.
    static bool ApplyRootMotion(Animator& animator, bool behavioursMayListen = true);
    static void SendBuiltinMove(Animator& animator);
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }

    // Only for an Animator without a transform hierarchy: the global matrix
    // pose (the evaluated one when ready, else one made from the default
    // pose, which the caller hands back through ReleaseSkinningPose) and the
    // global rotation of rootIndex. Null otherwise.
    const rotavex::MatrixPose* GetSkinningPose(std::int32_t rootIndex, Quaternionf& rootRotation,
                                               bool& mustRelease);
    static void ReleaseSkinningPose(const rotavex::MatrixPose* pose);
    JobFence& GetJobFence() { return m_JobFence; }

    // Script calls. Parameters go by name hash to the controller playables
    // of the current graph: a bool to every one (their codes ORed), a
    // trigger to the first only; kNoGraph without a current playable, 0
    // (bools) or kNoGraph (triggers) when the graph has none.
    static constexpr std::int32_t kNoGraph = 64;
    std::int32_t SetBool(std::int32_t id, bool value);
    std::int32_t SetTrigger(std::int32_t id);
    std::int32_t ResetTrigger(std::int32_t id);
    // The first controller playable's answer (kind 0 current, 1 next, 2
    // exit); false without one.
    bool GetAnimatorStateInfo(std::int32_t layer, std::int32_t kind, AnimatorStateInfo& info);
    // Only with a controller and the playable made from it: the jump on
    // every controller playable of the graph (layer -1 finds the layer
    // that has the state). Nothing for an external graph.
    void Play(std::int32_t layer, std::int32_t stateId, float normalizedTime, float transitionDuration,
              float transitionTime);
    // Both passes at once, as a manual evaluation over a player record of
    // its own advanced by deltaTime; the director's records are not moved.
    void Update(float deltaTime);
    // The standard CRC-32 of the name up to its first zero byte; 0 for null
    // and for the empty name.
    static std::int32_t StringToHash(const char* name);

    // The avatar records, for the evaluation steps and the tests.
    rotavex::AvatarInput* GetAvatarInput() const { return m_AvatarInput; }
    rotavex::AvatarMemory* GetAvatarMemory() const { return m_AvatarMemory; }
    rotavex::AvatarOutput* GetAvatarOutput() const { return m_AvatarOutput; }
    rotavex::AvatarWorkspace* GetAvatarWorkspace() const { return m_AvatarWorkspace; }
    const AnimatorBindings* GetGenericBindings() const { return m_GenericBindings; }
    // Every controller playable of the current graph, in graph order.
    const dynamic_array<AnimationPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }

private:
    ~Animator() override;

    friend struct AnimatorPasses;

    bool BindMissing();
    bool AvatarAssetHasHuman() const;
    void BuildAvatarData();
    void BuildGenericBindings();
    void BuildControllerPlayable();
    void CollectAnimatedRenderers();
    void ReleaseGenericBindings();
    void ReleaseControllerPlayables();
    void DestroyOwnedPlayable();
    void FillEvaluationConstant();
    // Read first, inline: nearly every pass finds no change, and the
    // exchange would write the line each time.
    void TakeGraphChange()
    {
        if (m_GraphChangePending.load(std::memory_order_acquire))
            TakePendingGraphChange();
    }
    void TakePendingGraphChange();
    void CollectControllerPlayables();
    // The first controller playable of the current graph, collecting them
    // when the list is empty; null without one.
    AnimatorControllerPlayable* FirstControllerPlayable();
    // The game object's transform, found again only after some object was
    // destroyed; null without one. Main thread. Inline: each pass asks it
    // of every Animator, and nearly always has it.
    Transform* OwnTransform()
    {
        if (m_OwnTransform != nullptr && m_OwnTransformErasures == GetIDMapErasureCount())
            return m_OwnTransform;
        return FindOwnTransform();
    }
    Transform* FindOwnTransform();
    static constexpr std::uint64_t kNoStamp = ~std::uint64_t(0);
    void UnlinkUsers();
    bool AnyRendererVisible() const;
    Transform* GetAvatarRoot() const;
    static void OnRendererEvent(void* userData, Object* sender, int eventCode);

    // What the main-thread loops of both passes read of every Animator
    // comes first, in a few dozen bytes, so that each loop brings in one or
    // two lines of it: the update pass's first loop reads from the job
    // fence to the bindings, its root motion loop the bound and idle flags,
    // the write pass's list loop the transform and its hierarchy, the
    // avatar, the flags and the bindings, its last loop (for an Animator its write job left to
    // it) the flags and the bindings.
    //
    // The game object's transform as last found (OwnTransform), and the id
    // map's erasure count then: a game object's transform changes only by
    // being destroyed.
    Transform* m_OwnTransform = nullptr;
    std::uint32_t m_OwnTransformErasures = 0;
    PPtr<AvatarAssetName> m_Avatar;
    JobFence m_JobFence;
    AnimationPlayable* m_CurrentPlayable = nullptr;
    std::int32_t m_CullingMode = kAlwaysAnimate;
    std::atomic<bool> m_GraphChangePending{false};
    bool m_Visible = false;
    bool m_AvatarBound = false;
    AnimatorBindings* m_GenericBindings = nullptr;
    // The own transform's hierarchy as last read from it, and the transform
    // layout stamp then (kNoStamp once the transform is found again): the
    // write pass's list loop groups the writes by it without a look at the
    // transform.
    const TransformHierarchy* m_OwnHierarchy = nullptr;
    std::uint64_t m_OwnHierarchyStamp = kNoStamp;

    // Then what the jobs add, the records first: a loop that asks for an
    // Animator's records finds their addresses on the line after. From the
    // records to the fired events' count lies all that the update job
    // reads of the Animator's own fields past the loops' (184 bytes, three
    // lines or four however the object falls), then what it reads only
    // for some Animators.
    rotavex::AvatarInput* m_AvatarInput = nullptr;
    rotavex::AvatarOutput* m_AvatarOutput = nullptr;
    rotavex::AvatarMemory* m_AvatarMemory = nullptr;
    rotavex::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    AnimationPlayable* m_OwnedPlayable = nullptr;
    const rotavex::AvatarConstant* m_AvatarConstant = nullptr;
    std::int32_t m_StateFlags = 0;
    std::int32_t m_UpdateMode = kNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    // Whether the game object takes the move message, as its supported
    // messages were with the component structure version at
    // m_MoveMessageVersion.
    bool m_GameObjectTakesMove = false;
    // Whether the bindings write any root transform value, as built.
    bool m_BindingsWriteRoot = false;
    // Whether the root motion outputs may hold other than the zero each
    // evaluation job starts from: while they cannot, the job leaves their
    // line alone, which most Animators never write.
    bool m_RootMotionWritten = false;
    // Whether m_AvatarConstant has a human, as made: the update and write
    // jobs ask every frame, and would read the constant's line for nothing
    // else.
    bool m_ConstantHasHuman = false;
    // The controller list's playable while it holds just one, else null:
    // the update job walks the list of every Animator, nearly always of
    // one, without a look at the list's own line.
    AnimationPlayable* m_SoleControllerPlayable = nullptr;
    // What the update job's idle test reads of the own transform, kept by
    // it: the transform's local values when it is a root (null when not),
    // found with the transform layout stamp at m_OwnRootStamp, as they stay
    // where they are until the stamp moves (none matches while the own
    // transform is found again).
    const TransformTRS* m_OwnRootValues = nullptr;
    std::uint64_t m_OwnRootStamp = kNoStamp;
    std::uint64_t m_MoveMessageVersion = kNoStamp;
    EvaluationConstant m_EvaluationConstant;
    // Only the count is read by each update job.
    dynamic_array<ClipEventWindow> m_FiredEvents;
    // Read by a write only for a human or an Animator without a hierarchy.
    SkeletonTransformBindings* m_AvatarBindings = nullptr;
    // Read by an update job only while the list holds more than one.
    dynamic_array<AnimationPlayable*> m_ControllerPlayables;
    Vector3f m_DeltaPosition;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    float m_Speed = 1.0f;

    PPtr<RuntimeAnimatorController> m_Controller;
    rotavex::memory::RotavexAllocator m_Allocator;
    bool m_OwnsDefaultConstant = false;
    rotavex::memory::RotavexAllocator m_AvatarAllocator;

    const AnimationSetBindings* m_ClipSet = nullptr;
    // The clip set built here for an external graph (a controller's belongs
    // to the controller).
    AnimationSetBindings* m_OwnedClipSet = nullptr;
    rotavex::memory::RotavexAllocator m_BindingAllocator;

    dynamic_array<std::int32_t> m_VisibilityRenderers;
    dynamic_array<std::int32_t> m_AnimatedRenderers;
    ObjectUserList m_ControllerUsers;
    ObjectUserList m_ClipUsers;
    bool m_AllowConstantClipSamplingOptimization = true;
    dynamic_array<AnimationClip*> m_Clips;
};

// Animator (95): its class start-up registers the engine messages it
// handles, the stored-field renames of the runtime constants, the hash and
// curve-name tables and the state behaviour message names.
void RegisterAnimatorClass();
