// The Animator operations behind its script calls: parameters by name hash
// on the controller playables of its graph, state queries and jumps, and an
// update by hand.
#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
// The collected list holds controller playables only.
AnimatorControllerPlayable& Controller(AnimationPlayable* playable)
{
    return *static_cast<AnimatorControllerPlayable*>(playable);
}
} // namespace

// Reaches every collected controller playable, unlike the trigger calls below, which stop at the
// first.
std::int32_t Animator::SetBool(std::int32_t id, bool value)
{
    if (m_CurrentPlayable == nullptr)
        return kNoGraph;
    // An empty list means not yet collected, so the collecting waits for the first call that needs
    // it.
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    // The codes are merged bit by bit: 0 comes back only if each playable returned 0, or if the
    // graph holds no controller playable at all. kNoGraph is kept for a missing graph.
    std::int32_t code = 0;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        code |= Controller(playable).SetBool(std::uint32_t(id), value);
    return code;
}

// Null has two causes, no graph or a graph without controller playables; callers that return a
// code answer kNoGraph for both.
AnimatorControllerPlayable* Animator::FirstControllerPlayable()
{
    if (m_CurrentPlayable == nullptr)
        return nullptr;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    return m_ControllerPlayables.empty() ? nullptr : &Controller(m_ControllerPlayables[0]);
}

std::int32_t Animator::SetTrigger(std::int32_t id)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->SetTrigger(std::uint32_t(id)) : kNoGraph;
}

std::int32_t Animator::ResetTrigger(std::int32_t id)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr ? first->ResetTrigger(std::uint32_t(id)) : kNoGraph;
}

// When there is no controller playable, info is left as the caller passed it.
bool Animator::GetAnimatorStateInfo(std::int32_t layer, std::int32_t kind, AnimatorStateInfo& info)
{
    AnimatorControllerPlayable* first = FirstControllerPlayable();
    return first != nullptr && first->GetAnimatorStateInfo(layer, kind, info);
}

void Animator::Play(std::int32_t layer, std::int32_t stateId, float normalizedTime, float transitionDuration,
                    float transitionTime)
{
    // Jumps need an assigned controller and the owned playable; otherwise the request is dropped
    // silently.
    if (m_Controller.IsNull() || m_OwnedPlayable == nullptr)
        return;
    if (m_ControllerPlayables.empty() && m_CurrentPlayable != nullptr)
        CollectControllerPlayables();
    for (AnimationPlayable* playable : m_ControllerPlayables)
        Controller(playable).GotoState(layer, std::uint32_t(stateId), normalizedTime, transitionDuration,
                                       transitionTime);
}

void Animator::Update(float deltaTime)
{
    // Comes before m_CurrentPlayable is read, so the batch item gets the root as binding leaves
    // it.
    EnsureBound();
    // A record on the stack: it goes when this returns, also when a script
    // called from the evaluation throws.
    PlayerRecord record;
    record.Init();
    record.AdvanceTime(deltaTime);
    dynamic_array<PrepareFrameItem> batch(kMemTempAlloc);
    PrepareFrameItem item;
    item.record = &record;
    item.player = this;
    item.root = m_CurrentPlayable;
    batch.push_back(item);
    EvaluateAnimators(batch, true, true, true);
}

std::int32_t Animator::StringToHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // Hashes the bytes without the terminator. The sign is only a change of type: 0xFFFFFFFF
    // becomes -1 here, and the casts to uint32_t in the calls above turn it back into the same
    // bits.
    return static_cast<std::int32_t>(ComputeCRC32(name, std::strlen(name)));
}
