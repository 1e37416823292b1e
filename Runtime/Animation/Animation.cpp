/*
 * Plays legacy animation clips on a game object. States are built from m_Animations when first
 * needed, and m_States owns them together with the clones made for queued plays. Playing calls
 * merely switch states on and off or fill the queue; UpdateAnimation then advances time, deletes
 * spent states, starts queued clones and samples the result. UpdateManagerMembership decides
 * whether the component is linked to the animation manager, and with culling by renderers the
 * visibility events of the renderers below the object feed that decision. Queue entries point into
 * m_States, so the queue must be emptied before the states are deleted.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr TransferMetaFlags kClipReferenceMetaFlags = 0x800;
constexpr int kRendererClassID = 25;
// The load modes after which a component plays its default clip: loaded
// from a file, created, or activated with its game object.
constexpr int kAutoPlayModes = 0x1 | 0x4 | 0x8;
constexpr int kAutoPlayMode = 4;

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The time the enabled states still play before the queue may start.
float TimeStillToPlay(const std::vector<AnimationState*>& states)
{
    float remaining = 0.0f;
    for (const AnimationState* state : states)
    {
        if (!state->IsEnabled())
            continue;
        const int mode = state->GetWrapMode();
        if (mode != AnimationState::kWrapDefault && mode != AnimationState::kWrapOnce)
            return std::numeric_limits<float>::infinity();
        remaining = std::max(remaining, float(double(state->GetLength()) - state->GetTime()));
    }
    return remaining;
}
} // namespace

Animation::Animation(MemoryLabel label)
    : Behaviour(label), m_AnimatedTransforms(label), m_CullingRenderers(label), m_BoundCurves(label),
      m_SampleSlots(label), m_ManagerLink(this)
{
}

Animation::~Animation()
{
    // Repeats the steps of CleanupBeforeDestroy; where that has run, the lists are already empty.
    // The renderer listeners hold this pointer and must be gone before the object is.
    ClearCullingList();
    m_ManagerLink.Unlink();
    RemoveQueue();
    DeleteStates();
    ClearBoundCurves();
}

void Animation::OnReset()
{
    Super::OnReset();
    m_WrapMode = 0;
    m_PlayAutomatically = true;
    m_AnimatePhysics = false;
    m_CullingType = kCullAlwaysAnimate;
    m_Animation = PPtr<AnimationClip>();
    m_Animations.clear();
}

// ---- Stored form

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // One function serves reading and writing, so the order of the calls is the order of the
    // stored fields. A change of the layout needs a new version number and a branch for the old
    // one, as for version 2 below.
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kClipReferenceMetaFlags);
    transfer.Transfer(m_Animations, "m_Animations", kClipReferenceMetaFlags);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Version 2 data holds a bool for the culling: true becomes kCullBasedOnRenderers, false
        // kCullAlwaysAnimate.
        if (transfer.IsVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullBasedOnRenderers : kCullAlwaysAnimate;
        }
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kClipReferenceMetaFlags);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // The two bools before this leave the position unaligned for the integer that follows.
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::kIsReading)
    {
        // The two kinds of culling by bounds that older data names animate
        // as culling by renderers does.
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullBasedOnRenderers;
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Animation)

// ---- Life

void Animation::CleanupBeforeDestroy()
{
    // On the main thread: the listeners, the clips' state lists and the
    // states' script wrappers are the main thread's.
    m_ManagerLink.Unlink();
    ClearCullingList();
    RemoveQueue();
    DeleteStates();
    ClearBoundCurves();
    Super::CleanupBeforeDestroy();
}

void Animation::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Loading may have changed the culling type, so the old listeners go first. With no states yet
    // the list stays empty; BuildAnimationStates fills it later.
    ClearCullingList();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        RebuildCullingList();
    const bool active = m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
    // The leading colons matter: inside the class a plain IsPlaying() would find the member, which
    // asks whether a state is enabled rather than whether the program is in play mode.
    if ((int(mode) & kAutoPlayModes) != 0 && m_PlayAutomatically && active && ::IsPlaying())
        PlayDefaultAnimation(kAutoPlayMode);
}

void Animation::Deactivate(DeactivateMode mode)
{
    for (AnimationState* state : m_States)
        state->Stop();
    RemoveQueue();
    ClearBoundCurves();
    // The bound curves have just been dropped, so the next sampling has to bind them anew.
    m_Dirty |= AnimationState::kDirtyRebind;
    Super::Deactivate(mode);
}

void Animation::AddToManager()
{
    UpdateManagerMembership();
}

void Animation::RemoveFromManager()
{
    m_ManagerLink.Unlink();
}

// Unlinks first and links again only if the conditions hold, so it can be called after any change
// that bears on them. In play mode the component must be enabled, have states, and be visible
// unless it always animates; outside play mode an active game object is enough, and the physics
// flag is passed as false.
void Animation::UpdateManagerMembership()
{
    m_ManagerLink.Unlink();
    const bool active = m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
    if (!active)
        return;
    AnimationManager* manager = GetAnimationManagerPointer();
    if (manager == nullptr)
        return;
    if (::IsPlaying())
    {
        if (!GetEnabled() || (!m_Visible && m_CullingType != kCullAlwaysAnimate) || m_States.empty())
            return;
        manager->Add(*this, m_AnimatePhysics);
    }
    else
    {
        manager->Add(*this, false);
    }
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    if (m_AnimatePhysics == animatePhysics)
        return;
    m_AnimatePhysics = animatePhysics;
    // The flag is handed over when the component is added, so a linked component must be added
    // again. An unlinked one passes the new value on its next link.
    if (m_ManagerLink.IsLinked())
        UpdateManagerMembership();
}

void Animation::SetCullingType(int type)
{
    m_CullingType = type;
    ClearCullingList();
    // RebuildCullingList ends in SetVisible, which renews the membership in play mode, so that
    // branch needs no call of its own.
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        RebuildCullingList();
    else if (IsAddedToManager())
        UpdateManagerMembership();
}

// ---- Clips and states

void Animation::SetDefaultClip(AnimationClip* clip)
{
    m_Animation = clip;
}

AnimationClip* Animation::GetDefaultClip() const
{
    return m_Animation;
}

AnimationState* Animation::AddClip(const std::string& name, float length)
{
    auto* clip =
        static_cast<AnimationClip*>(Produce(AnimationClip::kClassID, 0, kMemAnimation, ObjectCreationMode::Default));
    if (clip == nullptr)
        return nullptr;
    clip->SetName(name.c_str());
    // AddClip below gives no state to a clip that is not marked legacy.
    clip->SetLegacy(true);
    // The clip's range comes from its keys: one curve that drives nothing
    // spans the length.
    AnimationClip::FloatCurve& span = clip->GetFloatCurves().emplace_back();
    span.curve.AddKey(Keyframe(0.0f, 0.0f));
    // A length that is negative, NaN or infinite is taken as 0, which puts both keys at time 0.
    span.curve.AddKey(Keyframe(std::isfinite(length) && length > 0.0f ? length : 0.0f, 0.0f));
    clip->FinishLoad(AwakeFromLoadMode::Default);
    return AddClip(*clip);
}

// The reference is appended before any state is made, so with an empty list BuildAnimationStates
// covers the new clip along with the older ones. With states present just the one is added. A clip
// that is not legacy stays in m_Animations but yields null. The first clip added also becomes the
// default if there was none.
AnimationState* Animation::AddClip(AnimationClip& clip)
{
    m_Animations.emplace_back(&clip);
    if (m_Animation.IsNull())
        m_Animation = &clip;
    if (m_States.empty())
    {
        BuildAnimationStates();
        return GetStateByClip(&clip);
    }
    if (!clip.IsLegacy())
        return nullptr;
    AnimationState* state = NewState(clip, clip.GetName(), false);
    if (m_CullingType == kCullBasedOnRenderers)
        RebuildCullingList();
    return state;
}

// Replaces the clips without building states; the next call that needs them does so. The queue
// goes before the states it points to.
void Animation::SetClips(const std::vector<PPtr<AnimationClip>>& clips)
{
    RemoveQueue();
    DeleteStates();
    ClearBoundCurves();
    m_Dirty |= AnimationState::kDirtyRebind;
    m_Animations = clips;
}

AnimationState* Animation::NewState(AnimationClip& clip, const std::string& name, bool isClone)
{
    auto* state = new AnimationState();
    // The clip's own wrap mode comes first; 0 means it has none, and the component's mode is used.
    const int wrapMode = clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode;
    state->Init(name, &clip, wrapMode, isClone, CurrentTime());
    m_States.push_back(state);
    m_Dirty |= AnimationState::kDirtyRebind | AnimationState::kDirtyResort;
    return state;
}

// Runs at the head of the lookups and does nothing once states exist, so states appear on first
// use. Null references are skipped silently, clips not marked legacy with a warning. With culling
// by renderers the rebuild may link the component and so run UpdateAnimation before this returns.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            ReportLogEntry(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as "
                                  "Legacy.",
                                  clip->GetName(), GetName())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeWarning, clip->GetInstanceID());
            continue;
        }
        NewState(*clip, clip->GetName(), false);
    }
    if (m_CullingType == kCullBasedOnRenderers)
        RebuildCullingList();
    else if (IsAddedToManager())
        // The component waits outside the manager until it has states.
        UpdateManagerMembership();
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_States.size());
}

// Clones of queued plays are in the same list and are counted and returned too. The list may be
// sorted again later, so an index is no lasting handle to a state.
AnimationState* Animation::GetStateAtIndex(int index)
{
    if (index < 0)
        return nullptr;
    BuildAnimationStates();
    if (index >= int(m_States.size()))
        return nullptr;
    return m_States[std::size_t(index)];
}

// The first match wins when names repeat. A queued clone has a suffix in its name, so asking for
// "Run" finds the original and not "Run - Queued Clone".
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

bool Animation::IsStateInList(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::DeleteStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_ActiveCount = 0;
    // The active array points to the states just deleted, so its entries are cleared with them.
    std::fill(std::begin(m_ActiveStates), std::end(m_ActiveStates), nullptr);
}

void Animation::RemoveQueue()
{
    for (QueuedAnimation& entry : m_Queue)
    {
        // A clone that never started is as spent as one that ended.
        entry.state->SetQueuedClone(true);
        entry.state->Stop();
        // The clones are only marked here, since callers may be in the middle of walking m_States;
        // UpdateAnimation deletes them.
        entry.state->MarkForDeletion();
    }
    m_Queue.clear();
}

void Animation::MergeDirty(AnimationState& state)
{
    m_Dirty |= std::uint32_t(state.TakeDirty());
}

// ---- Playing

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ReportLogEntry(Format("The animation state %s could not be played because it is not attached to the animation "
                          "component!\nYou have to provide an animation state that is attached to the same "
                          "animation component.",
                          state.GetName().c_str())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportLogEntry(Format("The animation state %s could not be played because it couldn't be found!\nPlease "
                              "attach an animation clip with the name '%s' or call this function only for existing "
                              "animations.",
                              name.c_str(), name.c_str())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    // The play mode counts only through this comparison; every other value plays at once.
    if (playMode == kPlayQueued)
        QueueState(*state);
    else
        PlayNow(*state, true);
    return true;
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (clip == nullptr)
        return false;
    // The state is missing when the default clip is not among m_Animations or is not marked
    // legacy.
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        ReportLogEntry("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__,
                       kLogModeLog, GetInstanceID());
        return false;
    }
    if (playMode == kPlayQueued)
        QueueState(*state);
    else
        PlayNow(*state, true);
    return true;
}

// Puts the target at full weight and stops all the others at weight 0, without a fade.
// UpdateAnimation passes false for clearQueue so that starting one queued clone leaves the entries
// behind it in the queue.
void Animation::PlayNow(AnimationState& target, bool clearQueue)
{
    for (AnimationState* state : m_States)
    {
        if (state == &target)
        {
            state->SetEnabled(true);
            state->SetWeightNow(1.0f);
            state->SetFadeOutLength(0.0f);
        }
        else
        {
            state->Stop();
            state->SetWeightNow(0.0f);
        }
    }
    if (clearQueue)
        RemoveQueue();
    if (!IsStateInList(&target))
        ReportNotAttached(target);
}

void Animation::QueueState(AnimationState& state)
{
    if (!IsStateInList(&state))
    {
        ReportNotAttached(state);
        return;
    }
    AnimationState* clone = MakeQueuedClone(state);
    clone->SetQueuedClone(true);
    // The fade length of 0 makes the clone wait until nothing enabled has time left to play.
    m_Queue.push_back(QueuedAnimation{0, 0, 0.0f, clone});
}

// The clone lets a state be queued while the original is still playing, since each has its own
// time. It takes over the wrap mode of the state, not of the clip, and shares the curves of the
// state, so a resort is requested but no rebind. m_States owns it from here on.
AnimationState* Animation::MakeQueuedClone(AnimationState& state)
{
    auto* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true, CurrentTime());
    clone->SetParentName(state.GetName());
    clone->ShareCurves(state);
    m_States.push_back(clone);
    m_Dirty |= AnimationState::kDirtyResort;
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    RemoveQueue();
}

bool Animation::IsPlaying()
{
    BuildAnimationStates();
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    BuildAnimationStates();
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        // A clone counts under its parent's name: "Run" is playing while "Run - Queued Clone" is
        // enabled.
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            return true;
    }
    return false;
}

// ---- Updating

void Animation::Sample()
{
    BuildAnimationStates();
    bool active = false;
    for (AnimationState* state : m_States)
    {
        MergeDirty(*state);
        active = active || state->Contributes();
    }
    if (active)
        SampleAndBlend();
}

// The order matters: time first, then deletion, then the queue, which must measure the states that
// are left, and sampling last, so that a clone started in this update already shows in its pose.
void Animation::UpdateAnimation(double now)
{
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    bool active = false;
    // Event handlers may add states or sort the list (a Sample of theirs):
    // the states of the update are those of its start, each visited once.
    dynamic_array<AnimationState*> visit(kMemTempAlloc);
    visit.assign(m_States.begin(), m_States.end());
    for (AnimationState* state : visit)
    {
        // A state marked for deletion is kept out of the list, as it gets no final pose.
        if (state->IsEnabled() && state->UpdateTime(this, now) && !state->IsMarkedForDeletion())
            stopped.push_back(state);
    }
    for (std::size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        active = active || state->Contributes();
        MergeDirty(*state);
        if (state->IsMarkedForDeletion())
        {
            // States that borrow the curve table of the one being deleted would be left with a
            // table that is going away, so they are told to bind again.
            for (AnimationState* other : m_States)
                if (other != state && other->GetCurveTable() == state->GetCurveTable() && !other->OwnsCurves())
                    other->AddDirty(AnimationState::kDirtyRebind);
            if (state->OwnsCurves())
                m_Dirty |= AnimationState::kDirtyRebind;
            // Both the active array and the stopped list may hold this pointer; it has to leave
            // them before the delete. The index stays put because the next state moves into this
            // place.
            std::replace(std::begin(m_ActiveStates), std::end(m_ActiveStates), state,
                         static_cast<AnimationState*>(nullptr));
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            delete state;
            m_Dirty |= AnimationState::kDirtyResort;
            m_ActiveCount = 0;
            continue;
        }
        ++i;
    }

    float remaining = 0.0f;
    bool measured = false;
    for (std::size_t i = 0; i < m_Queue.size();)
    {
        if (!measured)
        {
            remaining = TimeStillToPlay(m_States);
            // The rest is measured only when the queue has an entry, and again after each start.
            // If two clones wait and nothing plays, the first starts; if it is 2.0 long, the rest
            // becomes 2.0 and the second, with fade length 0, stays queued.
            measured = true;
        }
        if (m_Queue[i].fadeLength >= remaining)
        {
            AnimationState* state = m_Queue[i].state;
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            PlayNow(*state, false);
            active = true;
            measured = false;
            continue;
        }
        ++i;
    }

    // States that stopped in this update get a weight for one more sampling, so that their last
    // pose is applied, and lose it again right after.
    for (AnimationState* state : stopped)
        state->BeginFinalPose(kFinalPoseWeight);
    if (!stopped.empty())
        active = true;
    if (active)
        SampleAndBlend();
    for (AnimationState* state : stopped)
        state->EndFinalPose();
}

// ---- Culling

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!::IsPlaying())
        return;
    const bool wasIn = m_ManagerLink.IsLinked();
    UpdateManagerMembership();
    // Back in the manager: the time it was away is caught up at once.
    if (!wasIn && m_ManagerLink.IsLinked())
        UpdateAnimation(CurrentTime());
}

bool Animation::AnyRendererVisible() const
{
    for (const Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisibleInScene())
            return true;
    // An empty list also counts as invisible, so with culling by renderers an object without any
    // renderer stays out of the manager in play mode.
    return false;
}

void Animation::ClearCullingList()
{
    // The listeners must be removed while the list still names the renderers; clearing it first
    // would leave events that call back with this pointer.
    for (Renderer* renderer : m_CullingRenderers)
        GetEventManager().RemoveEvent(renderer, &Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::RebuildCullingList()
{
    ClearCullingList();
    Transform* root = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (root != nullptr)
        pending.push_back(root);
    // Depth first, children in order.
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* gameObject = transform->GetGameObjectPtr())
        {
            // The search includes the component's own game object and takes one renderer from
            // each.
            if (auto* renderer = static_cast<Renderer*>(gameObject->QueryComponentByClassID(kRendererClassID)))
            {
                GetEventManager().AddEvent(renderer, &Animation::OnRendererEvent, this);
                m_CullingRenderers.push_back(renderer);
            }
        }
        // Children are pushed last to first, since the stack hands back the newest: for A and B it
        // pushes B, then A, and visits A with all below it before B. The test before the decrement
        // also copes with zero children, where an unsigned index could not go below 0.
        for (std::size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(transform->GetChild(i));
    }
    SetVisible(AnyRendererVisible());
}

void Animation::OnRendererEvent(void* userData, Object* sender, int eventCode)
{
    auto& animation = *static_cast<Animation*>(userData);
    if (eventCode == kEventRendererVisible)
    {
        animation.SetVisible(true);
    }
    else if (eventCode == kEventRendererInvisible)
    {
        // One renderer going out of sight is not enough; the others are asked. A visible one
        // settles the matter without a search.
        animation.SetVisible(animation.AnyRendererVisible());
    }
    else if (eventCode == kEventObjectDestroyed)
    {
        dynamic_array<Renderer*>& list = animation.m_CullingRenderers;
        // The renderer is being destroyed, so it is compared by address alone and dropped, lest
        // AnyRendererVisible call into it later.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [sender](Renderer* renderer) { return static_cast<Object*>(renderer) == sender; }),
                   list.end());
    }
}
