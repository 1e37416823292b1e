/*
 * Ties an Animator component to the playable graph it evaluates and to the objects its clips
 * write. BuildBindings makes the avatar data, then the generic bindings, then the controller
 * playable, and ReleaseBindings takes all of it down after waiting for the job; both fill
 * m_EvaluationConstant, through which the nodes see the bindings. Graph changes are only flagged
 * when they happen and are taken in later by TakePendingGraphChange. Renderer events decide
 * m_Visible, and the end of the code registers the class's messages and state behaviour callbacks.
 */
#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorHierarchyBinding.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRendererClassID = 25;
// A renderer's material property, in the binding union.
constexpr std::uint8_t kRendererMaterialBinding = 22;
constexpr TransferMetaFlags kHiddenFlag = 0x800000;

// While this is null, BuildAvatarData falls back to a default constant and AvatarAssetHasHuman
// answers false.
AvatarConstantLookup s_AvatarLookup = nullptr;

// Renderers are remembered by instance ID, not by pointer, and looked up at each use; callers skip
// a null result.
Renderer* RendererOf(std::int32_t instanceID)
{
    return ObjectCast<Renderer>(FindObjectInIDMap(instanceID));
}

// The two passes call one function with one stage flag each, evaluation here and writing in
// WritePassCallback. SetVisible can ask for both in a single call.
void UpdatePassCallback(dynamic_array<PrepareFrameItem>& items)
{
    Animator::EvaluateAnimators(items, true, false, false);
}

void WritePassCallback(dynamic_array<PrepareFrameItem>& items)
{
    Animator::EvaluateAnimators(items, false, true, false);
}
} // namespace

void SetAvatarConstantLookup(AvatarConstantLookup lookup)
{
    s_AvatarLookup = lookup;
}

// Three allocators keep the owned playable, the avatar data and the bindings apart. A block must
// go back to the one it came from.
Animator::Animator(MemoryLabel label)
    : DirectorPlayer(label), m_FiredEvents(kMemTempJobAlloc), m_ControllerPlayables(kMemAnimation),
      m_Allocator(kMemAnimation), m_AvatarAllocator(kMemAnimation), m_BindingAllocator(kMemAnimation),
      m_VisibilityRenderers(kMemAnimation), m_AnimatedRenderers(kMemAnimation), m_ControllerUsers(this),
      m_ClipUsers(this), m_Clips(kMemDynamicArray)
{
}

Animator::~Animator() = default;

// ---- Stored form

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 3 stores m_UpdateMode; version 2 and older stored a bool in its place, converted
    // below.
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    // Compiled for the type-tree reader alone, so a writer cannot emit the old field. A stored
    // true becomes kAnimatePhysics and false becomes kNormal, replacing whatever the transfer
    // above left in m_UpdateMode.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        if (transfer.IsVersionOrOlder(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kAnimatePhysics : kNormal;
        }
    }
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kHiddenFlag);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kHiddenFlag);
    // The alignment steps and the order of the fields are part of the stored layout; moving one
    // changes the format.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kHiddenFlag);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                      kHiddenFlag);
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(Animator)
// Tools and tests write and read the stored form directly.
template void Animator::Transfer(StreamWriteTransfer&);
template void Animator::Transfer(StreamReadTransfer&);

// ---- Life

void Animator::CleanupBeforeDestroy()
{
    UnlinkUsers();
    // Also waits for a job still running on this Animator, so the steps below free nothing under
    // it.
    ReleaseBindings();
    UnregisterVisibility();
    // The record still names the owned playable as its root: it goes first.
    Stop();
    DestroyOwnedPlayable();
    Super::CleanupBeforeDestroy();
}

void Animator::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    ReleaseBindings();
    // Forgotten only after the release, which still calls into it. With it null, BuildBindings
    // takes its clips from the controller asset and not from the former graph.
    m_CurrentPlayable = nullptr;
    BuildBindings();
    RegisterVisibility();
}

void Animator::OnReset()
{
    Super::OnReset();
    m_CullingMode = kAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kNormal;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Has to come before ReleaseBindings, which empties m_AnimatedRenderers; the other way round
    // no property sheet would be cleared.
    ResetAnimatedRenderers();
    ReleaseBindings();
    UnregisterVisibility();
}

void Animator::AddToManager()
{
    Super::AddToManager();
    // A controller playable built while the Animator was outside the manager was not started then,
    // so it is started here. The base may also have declined to add the Animator, hence the test.
    if (IsAddedToManager() && m_OwnedPlayable != nullptr)
        Play(m_OwnedPlayable, nullptr);
    AllocateGraphMemory(m_CurrentPlayable, m_EvaluationConstant);
}

void Animator::RemoveFromManager()
{
    Super::RemoveFromManager();
    // The base may leave the Animator registered, in which case it goes on playing.
    if (!IsAddedToManager())
        Stop();
}

void Animator::AddProcessCallbacks(dynamic_array<ProcessCallbackEntry>& callbacks)
{
    // Stage 0 or 3 for the update pass must agree with ApplyUpdateStage, which gives the record
    // the same number; the write pass follows one stage later, at 1 or 4.
    const bool physics = m_UpdateMode == kAnimatePhysics;
    callbacks.push_back(ProcessCallbackEntry{&UpdatePassCallback, physics ? 0 : 3});
    callbacks.push_back(ProcessCallbackEntry{&WritePassCallback, physics ? 1 : 4});
}

void Animator::OnGraphTopologyChanged(FrameInfo&, Playable*, std::int32_t)
{
    // Only a flag is raised, and several changes before the next TakePendingGraphChange collapse
    // into one. The release order pairs with the acquiring exchange there.
    m_GraphChangePending.store(true, std::memory_order_release);
}

std::int32_t Animator::GetTimeMode() const
{
    return m_UpdateMode == kUnscaledTime ? PlayerRecord::kUnscaled : PlayerRecord::kScaled;
}

void Animator::Play(Playable* root, ScriptingObjectPtr userData)
{
    Super::Play(root, userData);
    if (root == nullptr)
        return;
    Playable* node = root;
    // The record plays the root as given, while the Animator evaluates the first animation
    // playable on its chain of first inputs. A chain without one gives null, and SetPlayable then
    // drops the present graph.
    while (node != nullptr && node->GetKind() != AnimationPlayable::kAnimationKind)
        node = node->GetInputCount() > 0 ? node->GetInput(0) : nullptr;
    SetPlayable(static_cast<AnimationPlayable*>(node));
}

void Animator::OnPlayablesDestroyed(const dynamic_array<Playable*>& doomed)
{
    Super::OnPlayablesDestroyed(doomed);
    const auto isDoomed = [&](const Playable* playable) {
        return std::find(doomed.begin(), doomed.end(), playable) != doomed.end();
    };
    if (m_CurrentPlayable != nullptr && isDoomed(m_CurrentPlayable))
    {
        // SetPlayable releases the bindings, which calls into the current playable, so the doomed
        // ones must still be alive during this call. The release also empties the controller list,
        // so nothing more is left to do.
        SetPlayable(nullptr);
        return;
    }
    // A controller playable of the graph destroyed under its living mixer:
    // the parameter calls and the passes walk the list, which would go on
    // holding the freed playable. The graph change binds the rest again.
    const auto end = std::remove_if(m_ControllerPlayables.begin(), m_ControllerPlayables.end(), isDoomed);
    if (end == m_ControllerPlayables.end())
        return;
    m_ControllerPlayables.erase(end, m_ControllerPlayables.end());
    // The shortcut follows the list: going from two playables to one sets it, going from one to
    // none clears it.
    m_SoleControllerPlayable = m_ControllerPlayables.size() == 1 ? m_ControllerPlayables[0] : nullptr;
}

void Animator::ApplyUpdateStage()
{
    if (PlayerRecord* record = GetRecord())
        record->SetStage(m_UpdateMode == kAnimatePhysics ? 0 : 3);
}

void Animator::OnTransformChanged(int mask)
{
    if (!m_AvatarBound || m_GameObject == nullptr)
        return;
    const Transform* transform = m_GameObject->QueryTransform();
    if (transform == nullptr)
        return;
    rotavex::xform& x = m_AvatarMemory->m_AvatarX;
    // Bit 1 stands for position, 2 for rotation and 8 for scale. A mask of 2 reads both position
    // and rotation but stores only the rotation; a mask of 9 stores position and scale.
    if ((mask & 3) != 0)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        if ((mask & 1) != 0)
            x.t = rotavex::math::float4{position.x, position.y, position.z, 0.f};
        if ((mask & 2) != 0)
            x.q = rotavex::math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
    if ((mask & 8) != 0)
    {
        const Vector3f scale = transform->GetLossyScale();
        x.s = rotavex::math::float4{scale.x, scale.y, scale.z, 1.f};
    }
}

const dynamic_array<std::int32_t>* Animator::GetBehaviourInstances() const
{
    if (m_Controller.IsNull() || m_OwnedPlayable == nullptr)
        return nullptr;
    // BuildControllerPlayable is where the owned playable is made, as an
    // AnimatorControllerPlayable, so the cast holds.
    return &static_cast<AnimatorControllerPlayable*>(m_OwnedPlayable)->GetBehaviourInstances();
}

// ---- Assets

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Dereference();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Stores the reference alone; bindings already built stay as they are until they are built
    // again.
    m_Controller = controller;
}

void Animator::SetAvatarInstanceID(int instanceID)
{
    m_Avatar.SetInstanceID(instanceID);
}

bool Animator::AvatarAssetHasHuman() const
{
    if (s_AvatarLookup == nullptr)
        return false;
    return rotavex::AvatarHasHuman(s_AvatarLookup(m_Avatar.GetInstanceID()));
}

const rotavex::AvatarConstant* Animator::GetAvatarConstant()
{
    // Builds the avatar part without the clip bindings, which a caller asking for the constant
    // does not need. The result is null when there is no game object or transform to build on.
    if (!m_AvatarBound)
        BuildAvatarData();
    return m_AvatarConstant;
}

// ---- Bindings

Transform* Animator::GetAvatarRoot() const
{
    Transform* own = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    // A default constant describes no skeleton of this object, so there is nothing to search for.
    // Each later exit also falls back to the object's own transform.
    if (own == nullptr || m_OwnsDefaultConstant || m_AvatarConstant == nullptr)
        return own;
    const rotavex::Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return own;
    // The IDs are used only when they run parallel to the skeleton: 50 nodes with 50 IDs qualify,
    // 50 nodes with 49 do not.
    const std::uint32_t* names =
        m_AvatarConstant->m_AvatarIdCount == skeleton->m_Count ? m_AvatarConstant->m_AvatarIdArray.Get() : nullptr;
    // Without a transform hierarchy the names are all there is to match by.
    if (!m_HasTransformHierarchy && names == nullptr)
        return own;
    Transform* found = FindAvatarRoot(*skeleton, names, *own, m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

void Animator::BuildAvatarData()
{
    // Nothing has been allocated at this point, and m_AvatarBound stays false. The function
    // overwrites its pointers without freeing them, so it may run only while the avatar is
    // unbound.
    if (m_GameObject == nullptr || m_GameObject->QueryTransform() == nullptr)
        return;
    const rotavex::AvatarConstant* constant = nullptr;
    if (!m_Avatar.IsNull() && s_AvatarLookup != nullptr)
        constant = s_AvatarLookup(m_Avatar.GetInstanceID());
    // Records who frees the constant: the default one comes from m_AvatarAllocator and is
    // destroyed by ReleaseBindings, while the avatar asset's own is only borrowed. GetAvatarRoot
    // reads this flag too, so it is set before the call below.
    m_OwnsDefaultConstant = constant == nullptr;
    if (constant == nullptr)
        constant = rotavex::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, rotavex::xform(),
                                                 m_AvatarAllocator);
    m_AvatarConstant = constant;
    m_ConstantHasHuman = rotavex::AvatarHasHuman(constant);
    // In the order the update job reads them, side by side: the input's
    // line then holds the head of the output.
    m_AvatarMemory = rotavex::CreateAvatarMemory(m_AvatarAllocator);
    m_AvatarInput = rotavex::CreateAvatarInput(m_AvatarAllocator);
    m_AvatarOutput = rotavex::CreateAvatarOutput(constant, m_HasTransformHierarchy, m_AvatarAllocator);
    m_AvatarWorkspace = rotavex::CreateAvatarWorkspace(constant, m_AvatarAllocator);
    Transform& root = *GetAvatarRoot();
    m_AvatarBindings = m_HasTransformHierarchy
                           ? CreateSkeletonTransformBindings(root, *constant, m_AvatarAllocator)
                           : CreateExposedTransformBindings(root, *constant, m_AvatarAllocator);
    // The present transform is taken by hand because OnTransformChanged ignores its messages until
    // m_AvatarBound is set; a change before that would otherwise be missing.
    const Transform& own = *m_GameObject->QueryTransform();
    Vector3f position;
    Quaternionf rotation;
    own.GetPositionAndRotation(position, rotation);
    const Vector3f scale = own.GetLossyScale();
    rotavex::xform& x = m_AvatarMemory->m_AvatarX;
    x.t = rotavex::math::float4{position.x, position.y, position.z, 0.f};
    x.q = rotavex::math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    x.s = rotavex::math::float4{scale.x, scale.y, scale.z, 1.f};
    m_AvatarBound = true;
}

void Animator::BuildBindings()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActiveInHierarchy())
        return;
    ReleaseBindings();
    BuildAvatarData();
    if (!m_AvatarBound)
        return;

    m_Clips.clear();
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // A graph already set has the first say on the clips, and the controller asset is asked only
    // when there is none. A reference that resolves to nothing stays in the list as null, so walks
    // over m_Clips test for it.
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->CollectAnimationClips(m_Clips);
    else if (controller != nullptr)
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            m_Clips.push_back(clip.Dereference());

    // The order matters: the controller playable takes its layer masks and its evaluation constant
    // from the generic bindings, and the renderers are found by comparing those bindings with the
    // clip set.
    BuildGenericBindings();
    BuildControllerPlayable();
    CollectAnimatedRenderers();
}

void Animator::BuildGenericBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const rotavex::ControllerConstant* controllerConstant = nullptr;
    const AnimationSetBindings* set = nullptr;
    if (controller != nullptr)
    {
        controllerConstant = controller->GetControllerConstant();
        // This set belongs to the controller and is only borrowed; without a controller, one is
        // made from the graph's clips and kept in m_OwnedClipSet for release. The user links tie
        // this Animator to the assets it reads.
        set = controller->GetClipSet();
        ObjectUserList::Link(controller->GetUserList(), m_ControllerUsers);
    }
    else if (m_CurrentPlayable != nullptr)
    {
        if (m_Clips.empty())
            m_CurrentPlayable->CollectAnimationClips(m_Clips);
        m_OwnedClipSet = CreateAnimationSetBindings(m_Clips.data(), m_Clips.size(), 1, nullptr, m_BindingAllocator);
        set = m_OwnedClipSet;
        m_CurrentPlayable->LinkDependencies(m_ControllerUsers);
        for (AnimationClip* clip : m_Clips)
            if (clip != nullptr)
                ObjectUserList::Link(clip->GetUserList(), m_ClipUsers);
    }
    if (set == nullptr)
        return;

    // The output's values are laid out after the bindings' constant, so both go before a new
    // layout is made.
    DestroyAnimatorBindings(m_GenericBindings, m_BindingAllocator);
    m_GenericBindings = nullptr;
    rotavex::ReleaseAvatarOutputValues(m_AvatarOutput, m_AvatarAllocator);
    Transform& root = *GetAvatarRoot();
    m_GenericBindings =
        m_HasTransformHierarchy
            ? CreateAnimatorBindings(*set, root, *m_AvatarConstant, controllerConstant,
                                     m_AllowConstantClipSamplingOptimization, m_BindingAllocator)
            : CreateOptimizedAnimatorBindings(*set, root, *m_AvatarConstant, controllerConstant, *m_AvatarBindings,
                                              m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
    m_ClipSet = set;
    const ControllerBindings* values = m_GenericBindings != nullptr ? m_GenericBindings->controllerBindings : nullptr;
    // Bindings without controller values are of no use to an evaluation. Dropping them means that
    // bindings kept by this function have controllerBindings.
    if (values == nullptr)
    {
        DestroyAnimatorBindings(m_GenericBindings, m_BindingAllocator);
        m_GenericBindings = nullptr;
        return;
    }
    m_BindingsWriteRoot = HasRootTransformValues(*m_GenericBindings, RootMotionWrite::All);
    // One of these is enough for the output to get a motion record: root motion applied, a human
    // description, a motion node in the avatar, or motion curves in the clips.
    // FillEvaluationConstant later reads from that record's presence whether there is root motion.
    const bool withMotion = m_ApplyRootMotion || !m_AvatarConstant->m_HumanDescription.IsNull() ||
                            m_AvatarConstant->m_MotionNodeIndex != -1 ||
                            (set->clipSet != nullptr && set->clipSet->hasMotionCurves != 0);
    rotavex::BindAvatarOutputValues(m_AvatarOutput, withMotion, values->values, m_AvatarAllocator);
    // Until the first evaluation the output holds the defaults, so WriteDefaultValues and other
    // early readers find defined values.
    if (values->defaultValues != nullptr && m_AvatarOutput->values != nullptr)
        rotavex::CopyValueArray(values->defaultValues, m_AvatarOutput->values);
    FillEvaluationConstant();
}

void Animator::BuildControllerPlayable()
{
    if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
    {
        // The playable outlives a release of the bindings, which only takes its controller away,
        // and is used again here.
        if (m_OwnedPlayable == nullptr)
        {
            // At a line's start: the fields each pass reads, the state
            // machines' run among them, then fill its first lines, which
            // an address within a line would spread over one more.
            void* memory = m_Allocator.Allocate(sizeof(AnimatorControllerPlayable), 64);
            m_OwnedPlayable = new (memory) AnimatorControllerPlayable();
            // The Animator's allocator holds it and the Animator frees it:
            // a script handed it (a state behaviour's callback) may not
            // destroy it, or the director would free it as its own while
            // the Animator still plays it.
            m_OwnedPlayable->SetAccessLocks(m_OwnedPlayable->GetAccessLocks() | Playable::kLockDestroy);
        }
        auto& owned = *static_cast<AnimatorControllerPlayable*>(m_OwnedPlayable);
        owned.SetAnimatorObject(this);
        owned.SetController(controller);
        // The speed is handed over here rather than on every pass: nothing
        // changes it after this, and a controller input is made at the
        // same 1 it holds.
        owned.SetSpeed(m_Speed);
        // Set before Play, which ends in SetPlayable: on an equal playable that returns at once,
        // while on a different one it would release the very bindings being built.
        m_CurrentPlayable = &owned;
        owned.InstantiateBehaviours(this);
        if (IsAddedToManager())
            Play(&owned, nullptr);
        const ControllerBindings* values =
            m_GenericBindings != nullptr ? m_GenericBindings->controllerBindings : nullptr;
        const rotavex::ClipBindingSet* clipSet = m_ClipSet != nullptr ? m_ClipSet->clipSet : nullptr;
        if (AnimationLayerMixerPlayable* layers = owned.GetLayerMixer(); layers != nullptr && values != nullptr)
        {
            for (std::int32_t j = 0; j < layers->GetInputCount(); ++j)
            {
                LayerSettings& settings = layers->GetLayerSettings(j);
                // The mixer may have more inputs than the bindings have layers. With three inputs
                // and a layerCount of 2, input 2 gets no root motion and, by the same kind of test
                // below, no mask from a clip set of two layers.
                settings.rootMotion = std::uint32_t(j) < values->layerCount && values->layerRootMotion[j] != 0;
                const rotavex::ValueArrayMask* mask =
                    clipSet != nullptr && std::uint32_t(j) < clipSet->layerCount ? clipSet->layerMasks[j] : nullptr;
                // A layer without a skeleton mask passes every value: and-ed
                // in every frame, its mask would change no value written.
                settings.valueMask = mask != nullptr && rotavex::AllValueArrayFlagsSet(mask) ? nullptr : mask;
            }
        }
    }
    else if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->InstantiateBehaviours(this);
    // Has to precede AllocateGraphMemory, whose nodes size their memory by this constant.
    FillEvaluationConstant();
    if (m_CurrentPlayable != nullptr)
    {
        AllocateGraphMemory(m_CurrentPlayable, m_EvaluationConstant);
        // The collection appends, so running it over a filled list would enter each playable
        // twice.
        if (m_ControllerPlayables.empty())
            CollectControllerPlayables();
    }
}

void Animator::CollectControllerPlayables()
{
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->CollectControllerPlayables(m_ControllerPlayables);
    m_SoleControllerPlayable = m_ControllerPlayables.size() == 1 ? m_ControllerPlayables[0] : nullptr;
}

void Animator::CollectAnimatedRenderers()
{
    m_AnimatedRenderers.clear();
    if (m_GenericBindings == nullptr || m_ClipSet == nullptr)
        return;
    // The two arrays run parallel, so an index is used only where both have it.
    const std::uint32_t count = std::min(m_GenericBindings->genericBindingCount, m_ClipSet->floatBindingCount);
    bool any = false;
    const Object* previous = nullptr;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (m_ClipSet->floatBindings[i].customType != kRendererMaterialBinding)
            continue;
        const Object* target = m_GenericBindings->genericBindings[i].targetObject;
        // Only neighbours are merged: targets A, A, B, A leave A, B, A. The flag any lets a first
        // target of null through, which would otherwise equal the initial previous; it is recorded
        // as ID 0.
        if (!any || target != previous)
            m_AnimatedRenderers.push_back(target != nullptr ? target->GetInstanceID() : 0);
        previous = target;
        any = true;
    }
}

void Animator::FillEvaluationConstant()
{
    EvaluationConstant& c = m_EvaluationConstant;
    const ControllerBindings* values = m_GenericBindings != nullptr ? m_GenericBindings->controllerBindings : nullptr;
    const rotavex::ClipBindingSet* clipSet = m_ClipSet != nullptr ? m_ClipSet->clipSet : nullptr;
    if (values != nullptr)
    {
        c.valueConstant = values->values;
        c.defaultValues = values->defaultValues;
        c.avatarConstant = m_AvatarConstant;
        c.skeletonValueMap = values->nodeChannels;
        c.clipBindings = clipSet != nullptr ? clipSet->clipBindings : nullptr;
        c.parameterCopy = values->parameterCopy;
        c.clipBindingCount = clipSet != nullptr ? std::int32_t(clipSet->clipCount) : 0;
        c.gravityWeightIndex = clipSet != nullptr ? clipSet->gravityWeightIndex : -1;
        // A missing or non-positive stride falls back to 4, the same as the struct's default.
        c.intCurveStride = clipSet != nullptr && clipSet->intCurveStride > 0 ? clipSet->intCurveStride : 4;
        c.bindingCountsStored = m_GenericBindings->constantsMatch;
    }
    else
    {
        // Nothing may point into bindings that are gone.
        c.valueConstant = nullptr;
        c.defaultValues = nullptr;
        c.avatarConstant = nullptr;
        c.skeletonValueMap = nullptr;
        c.clipBindings = nullptr;
        c.parameterCopy = nullptr;
        c.clipBindingCount = 0;
    }
    c.isHumanoid = HasHumanAvatar();
    // A human leaves hasRootMotion false even when the output has a motion record; the result
    // steps therefore test both flags before they touch the motion.
    c.hasRootMotion = !c.isHumanoid && m_AvatarOutput != nullptr && m_AvatarOutput->motion != nullptr;
    c.noBasePose = false;
}

bool Animator::BindMissing()
{
    BuildBindings();
    // Both stages must have succeeded: an Animator with an avatar but neither controller nor graph
    // gets its avatar data and still returns false.
    return m_AvatarBound && m_GenericBindings != nullptr;
}

void Animator::ReleaseGenericBindings()
{
    m_Clips.clear();
    // The bindings were built from the clip set, so they go before it. m_ClipSet is only a second
    // name for the owned set or the controller's, and is cleared without being freed.
    DestroyAnimatorBindings(m_GenericBindings, m_BindingAllocator);
    m_GenericBindings = nullptr;
    DestroyAnimationSetBindings(m_OwnedClipSet, m_BindingAllocator);
    m_OwnedClipSet = nullptr;
    m_ClipSet = nullptr;
    m_AnimatedRenderers.clear();
}

void Animator::ReleaseControllerPlayables()
{
    if (m_OwnedPlayable != nullptr)
    {
        m_OwnedPlayable->ReleaseScriptObject();
        // Only the controller is taken away; the playable itself stays for the next
        // BuildControllerPlayable.
        static_cast<AnimatorControllerPlayable*>(m_OwnedPlayable)->SetController(nullptr);
    }
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->ResetBindings();
    m_ControllerPlayables.clear();
    m_SoleControllerPlayable = nullptr;
}

void Animator::ReleaseBindings()
{
    // Sent first, while listeners can still read the bindings. The fence is waited on next, since
    // a running job may be using everything freed below.
    GetEventManager().InvokeEvent(this, kEventAnimatorClearing);
    SyncFence(m_JobFence);
    m_JobFence.Clear();

    // The const is cast away only for the constant this Animator made itself. The test has to come
    // before the flag is reset a few lines below.
    if (m_OwnsDefaultConstant)
        rotavex::DestroyAvatarConstant(const_cast<rotavex::AvatarConstant*>(m_AvatarConstant), m_AvatarAllocator);
    m_AvatarConstant = nullptr;
    m_ConstantHasHuman = false;
    m_OwnsDefaultConstant = false;
    // This function also runs on an Animator that was never bound, where these pointers are null.
    if (m_AvatarInput != nullptr)
        m_AvatarAllocator.Deallocate(m_AvatarInput);
    rotavex::DestroyAvatarOutput(m_AvatarOutput, m_AvatarAllocator);
    if (m_AvatarMemory != nullptr)
        m_AvatarAllocator.Deallocate(m_AvatarMemory);
    rotavex::DestroyAvatarWorkspace(m_AvatarWorkspace, m_AvatarAllocator);
    DestroySkeletonTransformBindings(m_AvatarBindings, m_AvatarAllocator);
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarBindings = nullptr;
    m_AvatarBound = false;

    ReleaseGenericBindings();
    ReleaseControllerPlayables();
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->DestroyBehaviours();
    if (!IsAddedToManager())
        Stop();
    UnlinkUsers();
    // With the bindings gone this takes the null branch, so the constant keeps no pointer to freed
    // memory.
    FillEvaluationConstant();
}

void Animator::UnlinkUsers()
{
    m_ControllerUsers.UnlinkAll();
    m_ClipUsers.UnlinkAll();
}

void Animator::DestroyOwnedPlayable()
{
    if (m_OwnedPlayable == nullptr)
        return;
    // Cleared before the playable dies, so that no later call reaches it through
    // m_CurrentPlayable.
    if (m_CurrentPlayable == m_OwnedPlayable)
        m_CurrentPlayable = nullptr;
    // A script may have put it under a mixer of its own: that input must
    // not go on pointing at the freed playable.
    if (Playable* target = m_OwnedPlayable->GetOutput(0))
        for (std::int32_t i = 0; i < target->GetInputCount(); ++i)
            if (target->GetInput(i) == m_OwnedPlayable)
                Playable::Disconnect(target, i);
    // What the nodes hold is released first, then the nodes are destroyed. m_Allocator is the
    // allocator the playable was placed in and must be the one it returns to.
    ReleaseGraph(m_OwnedPlayable);
    m_OwnedPlayable->DestroyTree(m_Allocator);
    m_OwnedPlayable = nullptr;
}

void Animator::SetPlayable(AnimationPlayable* playable)
{
    if (playable == m_CurrentPlayable)
        return;
    // Runs while m_CurrentPlayable is still the former graph, because the release resets that
    // graph's bindings and behaviours.
    ReleaseBindings();
    if (m_OwnedPlayable != nullptr && m_CurrentPlayable == m_OwnedPlayable)
    {
        // The controller is given up together with its playable. If it stayed, the next
        // BuildBindings would make a controller playable again and put it in place of the graph
        // set here.
        m_Controller = PPtr<RuntimeAnimatorController>();
        DestroyOwnedPlayable();
    }
    // The new graph is only noted here; its bindings are made by a later build.
    m_CurrentPlayable = playable;
}

void Animator::WriteDefaultValues()
{
    const rotavex::ValueArray* current = m_AvatarOutput != nullptr ? m_AvatarOutput->values : nullptr;
    if (m_GenericBindings != nullptr && current != nullptr)
    {
        // Object references and float properties are written from the output's current values; the
        // stored defaults are used for the transforms further down.
        SetGenericPPtrPropertyValues(*m_GenericBindings, *current);
        SetGenericFloatPropertyValues(*m_GenericBindings, *current);
    }
    if (rotavex::AvatarHasHuman(m_AvatarConstant) && m_AvatarBindings != nullptr && m_AvatarBindings->pose != nullptr)
        SetSkeletonPoseToTransforms(*m_AvatarBindings, *m_AvatarBindings->pose, 0);
    // Transforms come last, so where the human pose above and these defaults reach the same
    // transform, the default is what stays.
    const ControllerBindings* values = m_GenericBindings != nullptr ? m_GenericBindings->controllerBindings : nullptr;
    if (values != nullptr && values->defaultValues != nullptr)
        SetTransformPropertyValues(*m_GenericBindings, *values->defaultValues, nullptr);
}

Transform* Animator::FindOwnTransform()
{
    m_OwnTransform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    m_OwnTransformErasures = GetIDMapErasureCount();
    // The stamps were noted for the former transform and say nothing about this one, so they are
    // reset along with the pointer.
    m_OwnRootStamp = kNoStamp;
    m_OwnHierarchyStamp = kNoStamp;
    return m_OwnTransform;
}

void Animator::TakePendingGraphChange()
{
    // Reads and clears the flag in one step: a change that arrives during the work below raises it
    // again and is taken by the next call.
    if (!m_GraphChangePending.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_CurrentPlayable == nullptr)
        return;
    if (!m_AvatarBound)
    {
        WriteDefaultValues();
        BuildBindings();
    }
    if (m_CurrentPlayable->HasGraphChanged())
    {
        // Needs the bindings, so it runs before they are released. The avatar data is kept, as a
        // change of inputs does not affect it, which makes this cheaper than a full
        // ReleaseBindings.
        WriteDefaultValues();
        ReleaseGenericBindings();
        ReleaseControllerPlayables();
        // The release above emptied m_Clips, and the new binding set is made from this list.
        m_CurrentPlayable->CollectAnimationClips(m_Clips);
        BuildGenericBindings();
        BuildControllerPlayable();
        CollectAnimatedRenderers();
    }
    // Runs even when nothing was bound again, so that nodes still without memory have it before
    // the evaluation.
    AllocateGraphMemory(m_CurrentPlayable, m_EvaluationConstant);
}

// ---- Visibility

bool Animator::AnyRendererVisible() const
{
    for (const std::int32_t id : m_VisibilityRenderers)
        if (const Renderer* renderer = RendererOf(id))
            if (renderer->IsInScene() && renderer->IsVisibleInScene())
                return true;
    return false;
}

void Animator::SetCullingMode(std::int32_t mode)
{
    m_CullingMode = mode;
    // The set of renderers to listen to depends on the mode, so it is collected again.
    RegisterVisibility();
}

void Animator::RegisterVisibility()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActiveInHierarchy())
        return;
    UnregisterVisibility();
    // Such an Animator counts as visible for good and needs no renderer events.
    if (m_CullingMode == kAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (Transform* root = m_GameObject->QueryTransform())
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* gameObject = transform->GetGameObjectPtr())
        {
            if (Orvan::Component* renderer = gameObject->QueryComponentByClassID(kRendererClassID))
            {
                m_VisibilityRenderers.push_back(renderer->GetInstanceID());
                GetEventManager().AddEvent(renderer, &Animator::OnRendererEvent, this);
            }
        }
        // Pushed last to first, so the first child is popped next and the renderers are listed in
        // hierarchy order. The explicit stack keeps deep hierarchies off the call stack.
        for (std::size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(transform->GetChild(i));
    }
    // Events only report later changes, so the starting state is asked for here. It is assigned
    // directly, as SetVisible would run its catch-up evaluation.
    m_Visible = AnyRendererVisible();
}

void Animator::UnregisterVisibility()
{
    for (const std::int32_t id : m_VisibilityRenderers)
        if (Renderer* renderer = RendererOf(id))
            GetEventManager().RemoveEvent(renderer, &Animator::OnRendererEvent, this);
    m_VisibilityRenderers.clear();
}

void Animator::OnRendererEvent(void* userData, Object* sender, int eventCode)
{
    Animator& animator = *static_cast<Animator*>(userData);
    // One visible renderer is enough, so this case needs no search. When one turns invisible the
    // others are asked: of three renderers, the Animator stays visible until the last is hidden.
    if (eventCode == kEventRendererVisible)
        animator.SetVisible(true);
    else if (eventCode == kEventRendererInvisible)
        animator.SetVisible(animator.AnyRendererVisible());
    else if (eventCode == kEventObjectDestroyed)
    {
        dynamic_array<std::int32_t>& list = animator.m_VisibilityRenderers;
        const std::int32_t id = sender != nullptr ? sender->GetInstanceID() : 0;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] != id)
                continue;
            // The last entry fills the gap, so the order of the list is not kept. The entry has to
            // be gone before AnyRendererVisible runs below.
            list[i] = list.back();
            list.pop_back();
            break;
        }
        animator.SetVisible(animator.AnyRendererVisible());
    }
}

void Animator::SetVisible(bool visible)
{
    // Compared before m_Visible is overwritten: only the step from hidden to visible triggers the
    // catch-up.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!::IsPlaying())
        return;
    if (becameVisible)
    {
        const TimeManager* time = GetTimeManager();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.f;
        PlayerRecord* record = GetRecord();
        // With a time step of zero there is nothing to catch up, and without a record or bindings
        // there is nothing to evaluate.
        if (delta != 0.f && record != nullptr && EnsureBound())
        {
            // Kept because the next line sets the flag in any case, and the choice of passes below
            // depends on its former value.
            const bool wasFirst = m_AvatarMemory->m_FirstEval != 0;
            m_AvatarMemory->m_FirstEval = 1;
            if (m_OwnedPlayable != nullptr)
            {
                // The time spent culled is caught up now, before the frame's
                // own evaluation.
                record->AdvanceTime(delta);
                dynamic_array<PrepareFrameItem> batch(kMemTempAlloc);
                PrepareFrameItem& item = batch.push_back();
                item.record = record;
                item.player = this;
                item.root = m_OwnedPlayable;
                // The evaluation pass is asked for when it was skipped while hidden, under
                // kCullCompletely, or when the Animator was still at its first evaluation. In
                // other cases only the write pass is asked for.
                EvaluateAnimators(batch, m_CullingMode == kCullCompletely || wasFirst, true, true);
            }
        }
    }
    // The graph is halted only when the Animator is both hidden and culled completely; under the
    // other modes its play state stays 1.
    if (m_CurrentPlayable != nullptr)
        m_CurrentPlayable->SetPlayState(m_Visible || m_CullingMode != kCullCompletely ? 1 : 0);
}

void Animator::ResetAnimatedRenderers()
{
    // The list may name a renderer twice, in which case its property sheet is simply cleared
    // again.
    for (const std::int32_t id : m_AnimatedRenderers)
        if (Renderer* renderer = RendererOf(id))
            renderer->ClearPropertySheet();
    m_AnimatedRenderers.clear();
}

// ---- Behaviour message names

namespace
{
ScriptingMethodPtr FindOwnMethod(ScriptingClassPtr klass, const char* name)
{
    // The search goes from the class up its parents and ends before StateMachineBehaviour, so the
    // base's own methods are not found: a behaviour that does not define the message yields null.
    // The most derived class is read first, so its override wins, and static methods are passed
    // over.
    const ScriptingClassPtr stop = GetCoreScriptingClasses().m_StateMachineBehaviour;
    std::vector<ScriptingMethodPtr> methods;
    for (ScriptingClassPtr current = klass; current != nullptr && current != stop;
         current = ScriptingClassGetParent(current))
    {
        methods.clear();
        GetScriptingClassMethods(current, methods);
        for (ScriptingMethodPtr method : methods)
            if (ScriptingMethodIsInstance(method) && std::strcmp(ScriptingMethodGetName(method), name) == 0)
                return method;
    }
    return nullptr;
}

// (Animator, [AnimatorStateInfo,] int[, AnimatorControllerPlayable]).
ScriptingMethod ValidateBehaviourMessage(ScriptingMethodPtr found, std::uint8_t flag, ScriptingClassPtr klass,
                                         Object* behaviour, bool stateMessage)
{
    // The method handed in supplies only its name; the one used is searched for again in the
    // behaviour's own classes.
    ScriptingMethodPtr method = FindOwnMethod(klass, ScriptingMethodGetName(found));
    if (method == nullptr)
        return ScriptingMethod();
    ScriptingManager& manager = GetScriptingManager();
    const ScriptingClassPtr animator = FindScriptingClassByName("OrvanEngine.dll", "OrvanEngine", "Animator");
    const ScriptingClassPtr info = FindScriptingClassByName("OrvanEngine.dll", "OrvanEngine", "AnimatorStateInfo");
    const ScriptingClassPtr playable = FindScriptingClassByName(
        "OrvanEngine.dll", "OrvanEngine.Experimental.Director", "AnimatorControllerPlayable");
    const ScriptingClassPtr integer = manager.GetCommonScriptingClasses().int32;
    const int count = ScriptingMethodGetParamCount(method);
    bool accepted = true;
    // The trailing controller playable is optional, so each kind of message has two accepted
    // lengths. A state message with an Animator, an AnimatorStateInfo and an int has 3 parameters
    // and is checked without the playable; a state machine message of 3 is checked with it.
    if (stateMessage && count == 4)
        accepted = ScriptingMethodCache::CheckParameters(method, flag, klass, animator, info, integer, playable,
                                                         behaviour, manager);
    else if (stateMessage && count == 3)
        accepted =
            ScriptingMethodCache::CheckParameters(method, flag, klass, animator, info, integer, behaviour, manager);
    else if (!stateMessage && count == 3)
        accepted =
            ScriptingMethodCache::CheckParameters(method, flag, klass, animator, integer, playable, behaviour, manager);
    else if (!stateMessage && count == 2)
        accepted = ScriptingMethodCache::CheckParameters(method, flag, klass, animator, integer, behaviour, manager);
    // A rejected signature gives an empty method, the same result as a message the behaviour does
    // not define.
    return accepted ? ScriptingMethod(method, flag) : ScriptingMethod();
}

// The slot's callback has no parameter for the kind of message, so each kind has its own small
// function.
ScriptingMethod ValidateStateMessage(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                     Object* behaviour)
{
    return ValidateBehaviourMessage(method, flag, klass, behaviour, true);
}

ScriptingMethod ValidateStateMachineMessage(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                            Object* behaviour)
{
    return ValidateBehaviourMessage(method, flag, klass, behaviour, false);
}

// ---- Engine messages

void OnAnimatorTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnAnimatorAssetChanged(Object* receiver, int, MessageData&)
{
    // Only releases; the bindings are made again from the modified asset by a later build.
    static_cast<Animator*>(receiver)->ReleaseBindings();
}

void OnAnimatorComponentAdded(Object* receiver, int, MessageData& data)
{
    auto* component = static_cast<Object*>(data.GetPointer());
    // Other components do not affect visibility. A renderer makes the whole hierarchy be collected
    // again, which also takes up its events.
    if (component != nullptr && component->IsDerivedFrom(kRendererClassID))
        static_cast<Animator*>(receiver)->RegisterVisibility();
}

void InitializeAnimatorClass()
{
    RegisterMessageHandler(Animator::kClassID, kOnTransformChanged, &OnAnimatorTransformChanged, kMessageArgInt);
    for (const MessageIdentifier* message :
         {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidModifyAvatar})
        RegisterMessageHandler(Animator::kClassID, *message, &OnAnimatorAssetChanged, kMessageArgNone);
    RegisterMessageHandler(Animator::kClassID, kOnDidAddComponent, &OnAnimatorComponentAdded, 2);

    rotavex::RegisterControllerConstantConversion();
    rotavex::RegisterAvatarConstantConversion();
    rotavex::RegisterStateConstantConversion();
    rotavex::InitializeCRC32Table();
    rotavex::BuildHumanCurveNames();
    InstallAnimatorPoseQuery();

    static constexpr const char* kStateMessages[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                                     "OnStateIK"};
    // The slots follow one another from kScriptingMethodOnStateEnter in the order of the table, so
    // index 2 puts OnStateUpdate at slot +2. A change of order here has to be matched in the slot
    // numbers; +5 is OnStateMachineEnter.
    for (int i = 0; i < 5; ++i)
        RegisterScriptingMethodSlot(kScriptingMethodOnStateEnter + i, &ValidateStateMessage, kStateMessages[i]);
    RegisterScriptingMethodSlot(kScriptingMethodOnStateEnter + 5, &ValidateStateMachineMessage,
                                "OnStateMachineEnter");
    RegisterScriptingMethodSlot(kScriptingMethodOnStateMachineExit, &ValidateStateMachineMessage,
                                "OnStateMachineExit");
}
} // namespace

void RegisterAnimatorClass()
{
    RegisterEngineClassCallbacks(Animator::kClassID, &ObjectClass<Animator>::RegisterRTTI, &InitializeAnimatorClass,
                                 nullptr, nullptr);
}
