#pragma once
// RuntimeAnimatorController (class id 93): the abstract controller asset
// that Animators and controller playables talk to, linked both ways with
// its users (Animators) and with the clips it plays, so that a clip's
// change reaches every Animator of the controller. AnimatorController (91):
// the one concrete kind. It owns the loaded controller constant and the
// clip set built from it in one chained allocator, the table that maps
// name hashes back to names, its clips, and the script behaviours of its
// states with the ranges that find them (stored, version 5).
//
// Loading: a transfer fills the fields and the constant, whose clip indices
// are checked against the clip list (a constant that fails is dropped with
// one error); FinishLoad links the clips and builds the clip set once. Main
// thread; the constant and clip set are read by evaluation jobs while no
// transfer runs.

#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/ObjectUserList.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class AnimationClip;
class MonoBehaviour;
struct AnimationSetBindings;
// What a controller hands its Animators to bind from: the binding union of
// its clips, with one value mask per layer.
using ControllerClipSet = AnimationSetBindings;
namespace rotavex
{
struct ControllerConstant;
}

// A state on a layer; keys order by the state's identifier (unsigned),
// then by the layer (signed).
struct StateKey
{
    std::uint32_t m_StateID = 0;
    std::int32_t m_LayerIndex = -1;

    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const = default;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A run of behaviour indices.
struct StateRange
{
    std::uint32_t m_StartIndex = 0;
    std::uint32_t m_Count = 0;

    bool operator==(const StateRange& other) const = default;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Stored as a "map" but kept as an array in stored order: the search by
// bisection relies on the writer having sorted it.
struct StateMachineBehaviourRanges : dynamic_array<std::pair<StateKey, StateRange>>
{
};

// The behaviours of state S on layer L: the entries of the behaviour list
// at the indices stored from the range's start on, for the range keyed
// (S, L).
struct StateMachineBehaviourVectorDescription
{
    StateMachineBehaviourRanges m_StateMachineBehaviourRanges;
    dynamic_array<std::uint32_t> m_StateMachineBehaviourIndices;

    // The range of the key, by bisection; null when absent.
    const StateRange* Find(const StateKey& key) const;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

using AnimationClipList = dynamic_array<PPtr<AnimationClip>>;
using StateMachineBehaviourList = dynamic_array<PPtr<MonoBehaviour>>;

class RuntimeAnimatorController : public NamedObject
{
    ORVAN_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93, "RuntimeAnimatorController", true)

public:
    // Tells every user, then unlinks every clip and every user.
    void CleanupBeforeDestroy() override;

    virtual const rotavex::ControllerConstant* GetControllerConstant() const = 0;
    // Null until FinishLoad built it.
    virtual const ControllerClipSet* GetClipSet() const = 0;
    virtual const AnimationClipList& GetAnimationClips() const = 0;
    // "" for a hash the table does not hold.
    virtual std::string NameFromHash(std::uint32_t hash) const = 0;
    virtual const StateMachineBehaviourList& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // Null: no clip is replaced.
    virtual const void* GetClipReplacementMap() const { return nullptr; }
    // Links the dependency list with the user list of every clip that
    // resolves (loading on demand), after unlinking every old link.
    virtual void RebuildClipLinks();
    virtual AnimationClipList CopyAnimationClips() const = 0;

    ObjectUserList& GetUserList() { return m_UserList; }
    ObjectUserList& GetDependencyList() { return m_DependencyList; }
    // Sends "OnDidModifyAnimatorController" to every user, last linked
    // first.
    void NotifyUsers();

protected:
    explicit RuntimeAnimatorController(MemoryLabel label)
        : NamedObject(label), m_UserList(this), m_DependencyList(this)
    {
    }
    ~RuntimeAnimatorController() override = default;

    ObjectUserList m_UserList;
    ObjectUserList m_DependencyList;
};

class AnimatorController final : public RuntimeAnimatorController
{
    ORVAN_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91, "AnimatorController", false)
    ORVAN_DECLARE_SERIALIZE(AnimatorController)

public:
    explicit AnimatorController(MemoryLabel label);

    // Releases the data, then unlinks like the base.
    void CleanupBeforeDestroy() override;
    // Relinks the clips and builds the clip set, once, when there is a
    // constant.
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}

    const rotavex::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    const ControllerClipSet* GetClipSet() const override { return m_ClipSet; }
    const AnimationClipList& GetAnimationClips() const override { return m_AnimationClips; }
    std::string NameFromHash(std::uint32_t hash) const override;
    const StateMachineBehaviourList& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipList CopyAnimationClips() const override;

    // For code that makes controllers (tools, tests): the constant must come
    // from GetAllocator.
    rotavex::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetControllerConstant(rotavex::ControllerConstant* constant) { m_Controller = constant; }
    AnimationClipList& GetAnimationClips() { return m_AnimationClips; }
    std::map<std::uint32_t, std::string>& GetTOS() { return m_TOS; }
    StateMachineBehaviourList& GetStateMachineBehaviours() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }

private:
    ~AnimatorController() override = default;

    // Back to the created state: no constant, no clip set, no blocks, no
    // lists, the flag true.
    void ReleaseData();

    AnimationClipList m_AnimationClips;
    rotavex::memory::ChainedAllocator m_Allocator{4096};
    rotavex::ControllerConstant* m_Controller = nullptr;
    std::uint32_t m_ControllerSize = 0;
    ControllerClipSet* m_ClipSet = nullptr;
    std::map<std::uint32_t, std::string> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourList m_StateMachineBehaviours;
};

// RuntimeAnimatorController and AnimatorController, with the handlers that
// forward a clip's change to the controller's users.
void RegisterAnimatorControllerClasses();
