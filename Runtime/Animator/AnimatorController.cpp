/*
 * Loads, serves and tears down an animator controller asset, and passes changes of its clips on to
 * its users. Reading fills the constant first and the clip list after it, then checks one against
 * the other; FinishLoad links the clips and builds the clip set from both. The constant and the
 * clip set live in one chained allocator, so they can only be released together, and each release
 * here first clears the pointers into it. A clip's message reaches the controller through the
 * links made by RebuildClipLinks and goes on through NotifyUsers.
 */
#include "Runtime/Animator/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerTransfer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <string>

// The ranges are stored as a map, but read and written as the array they
// are, in stored order.
template <>
struct SerializeTraits<StateMachineBehaviourRanges>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(StateMachineBehaviourRanges& data, TransferFunction& transfer)
    {
        // The cast to the base array picks the array path, which neither sorts nor merges entries,
        // so Find depends on the order found in the stored data.
        transfer.TransferSTLStyleArray(static_cast<dynamic_array<std::pair<StateKey, StateRange>>&>(data),
                                       kNoTransferMetaFlags);
    }
};

template <class TransferFunction>
void StateKey::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateID, "m_StateID");
    transfer.Transfer(m_LayerIndex, "m_LayerIndex");
}

template <class TransferFunction>
void StateRange::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StartIndex, "m_StartIndex");
    transfer.Transfer(m_Count, "m_Count");
}

template <class TransferFunction>
void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
}

// Bisection gives the first entry not below the key, which need not be a match, hence the equality
// test. With keys (5,0), (5,1), (9,0), a search for (5,1) returns the second range, while (7,0)
// lands on (9,0) and gives null. A key above all others lands on the end, which must not be read.
const StateRange* StateMachineBehaviourVectorDescription::Find(const StateKey& key) const
{
    const auto* begin = m_StateMachineBehaviourRanges.begin();
    const auto* end = m_StateMachineBehaviourRanges.end();
    const auto* found = std::lower_bound(begin, end, key, [](const auto& entry, const StateKey& wanted) {
        return entry.first < wanted;
    });
    return found != end && found->first == key ? &found->second : nullptr;
}

// RuntimeAnimatorController -----------------------------------------------------------------

void RuntimeAnimatorController::NotifyUsers()
{
    MessageData data;
    m_UserList.SendMessage(kOnDidModifyAnimatorController, data);
}

// The users are told first because the message travels over the very links that are removed next.
void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    NotifyUsers();
    m_DependencyList.UnlinkAll();
    m_UserList.UnlinkAll();
    NamedObject::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    // The loop walks a copy, since Dereference may load a clip and the controller's own list
    // should not matter to the iteration while that happens.
    const AnimationClipList clips = CopyAnimationClips();
    m_DependencyList.UnlinkAll();
    for (const PPtr<AnimationClip>& reference : clips)
    {
        AnimationClip* clip = reference.Dereference();
        // A reference that does not resolve gets no link, but it keeps its place in the
        // controller's own list.
        if (clip != nullptr)
            ObjectUserList::Link(m_DependencyList, clip->GetUserList());
    }
}

namespace
{
// Clearing drops the elements; shrinking afterwards gives back the storage as well.
template <class T>
void FreeArray(dynamic_array<T>& array)
{
    array.clear();
    array.shrink_to_fit();
}
} // namespace

// AnimatorController ---------------------------------------------------------------------

AnimatorController::AnimatorController(MemoryLabel label) : RuntimeAnimatorController(label) {}

std::string AnimatorController::NameFromHash(std::uint32_t hash) const
{
    // The lookup uses find, as indexing the map would insert an empty name for each unknown hash.
    const auto found = m_TOS.find(hash);
    return found != m_TOS.end() ? found->second : std::string();
}

AnimationClipList AnimatorController::CopyAnimationClips() const
{
    return AnimationClipList(m_AnimationClips, m_AnimationClips.get_memory_label());
}

// Runs after the transfer, and does nothing without a constant, which includes one the transfer
// rejected. An existing clip set also ends it, so a repeated call neither relinks the clips nor
// allocates a second set.
void AnimatorController::FinishLoad(AwakeFromLoadMode mode)
{
    (void)mode;
    if (m_ClipSet != nullptr || m_Controller == nullptr)
        return;
    RebuildClipLinks();
    const AnimationClipList& clips = GetAnimationClips();
    // Every clip contributes an id, resolved or not, so that position i here stays clip index i,
    // the numbering the constant uses. The array is temporary and is needed only for the call
    // below.
    dynamic_array<int> ids(kMemTempAlloc);
    ids.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    m_ClipSet = CreateControllerAnimationSetBindings(*m_Controller, ids.data(), ids.size(), m_Allocator);
    AnimationClip::RuntimeDataChanged();
}

// The pointers to the clip set and the constant are cleared before the allocator frees the blocks
// behind them, so no getter can return freed memory afterwards.
void AnimatorController::ReleaseData()
{
    m_ClipSet = nullptr;
    AnimationClip::RuntimeDataChanged();
    m_Controller = nullptr;
    m_TOS.clear();
    m_Allocator.Release();
    FreeArray(m_AnimationClips);
    FreeArray(m_StateMachineBehaviours);
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    FreeArray(m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices);
    m_MultiThreadedStateMachine = true;
}

// The data goes first, so users notified by the base class already find neither a constant nor a
// clip set here.
void AnimatorController::CleanupBeforeDestroy()
{
    ReleaseData();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

// The order of the calls is the stored layout and must stay the same for reading and writing. The
// clip list has to be in before the check at the end, which needs its size.
template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    rotavex::TransferControllerConstant(transfer, m_ControllerSize, m_Controller, m_Allocator);
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHiddenMetaFlag);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // The evaluation follows the constant's indices unchecked, its clip
        // indices into this controller's clip list: a constant that leads
        // outside either is not kept.
        const char* detail = nullptr;
        // A null result means the constant passed; otherwise it names the failing record, with an
        // optional detail. With three clips, for example, the valid clip indices are 0 to 2, and a
        // constant that uses 3 is rejected.
        const char* record = m_Controller != nullptr
                                 ? rotavex::ValidateControllerConstant(
                                       *m_Controller, static_cast<std::uint32_t>(m_AnimationClips.size()), &detail)
                                 : nullptr;
        if (record != nullptr)
        {
            std::string message = "Animator controller '";
            message += GetName();
            message += "' has an invalid controller constant (";
            message += record;
            if (detail != nullptr)
            {
                message += ": ";
                message += detail;
            }
            message += "); the controller plays nothing";
            ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, GetInstanceID());
            m_Controller = nullptr;
            m_ControllerSize = 0;
            m_ClipSet = nullptr;
            AnimationClip::RuntimeDataChanged();
            // This frees the constant together with any clip set built earlier, which is why both
            // pointers were cleared above. The clip list and the names stay, and FinishLoad will
            // then build nothing.
            m_Allocator.Release();
        }
    }
}

ORVAN_IMPLEMENT_SERIALIZE(AnimatorController)

// Registration ---------------------------------------------------------------------------

namespace
{
// The cast holds because the handler is registered only under AnimatorController's own class id,
// and that class is final.
void ForwardMotionChange(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->NotifyUsers();
}

void InitializeAnimatorControllerClass()
{
    // A changed and a deleted clip are treated alike: either way the users are told that the
    // controller was modified.
    RegisterMessageHandler(AnimatorController::kClassID, kOnDidModifyMotion, &ForwardMotionChange, kMessageArgNone);
    RegisterMessageHandler(AnimatorController::kClassID, kOnDidDeleteMotion, &ForwardMotionChange, kMessageArgNone);
}
} // namespace

void RegisterAnimatorControllerClasses()
{
    // The abstract base gets no start-up callback; the message handlers belong to the concrete
    // class registered after it.
    RegisterEngineClassCallbacks(RuntimeAnimatorController::kClassID,
                                 &ObjectClass<RuntimeAnimatorController>::RegisterRTTI, nullptr, nullptr, nullptr);
    RegisterEngineClassCallbacks(AnimatorController::kClassID, &ObjectClass<AnimatorController>::RegisterRTTI,
                                 &InitializeAnimatorControllerClass, nullptr, nullptr);
}
