// The Animator's two passes over a batch, its evaluation job with the root
// motion it yields, the main-thread application of that motion, the
// behaviour messages and the writes into the hierarchy.
#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/ClipEventWindow.h"
#include "Runtime/Animator/StateMachineBehaviourSender.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/MotionRecord.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/AccessFootprint.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <span>
#include <cmath>
#include <cstring>

using namespace rotavex;

namespace
{
constexpr int kSupportsAnimatorMove = 0x40;
constexpr int kSupportsAnimatorIK = 0x80;
constexpr std::int32_t kUpdateMessages = 7;
constexpr std::int32_t kMoveMessage = 8;
constexpr std::int32_t kIKMessage = 16;

// The record the managed AnimatorClipInfo is laid out as.
struct AnimatorClipInfoRecord
{
    std::int32_t clipInstanceID;
    float weight;
};

class DestroyImmediateDisallowed
{
public:
    DestroyImmediateDisallowed() : m_Previous(IsDestroyImmediateDisallowed()) { SetDestroyImmediateDisallowed(true); }
    ~DestroyImmediateDisallowed() { SetDestroyImmediateDisallowed(m_Previous); }
    DestroyImmediateDisallowed(const DestroyImmediateDisallowed&) = delete;
    DestroyImmediateDisallowed& operator=(const DestroyImmediateDisallowed&) = delete;

private:
    bool m_Previous;
};

math::float4 NormalisedOrIdentity(const math::float4& q)
{
    const float lengthSquared = math::Dot(q, q);
    if (!(lengthSquared > 1e-30f))
        return math::QuatIdentity();
    return q * (1.f / std::sqrt(lengthSquared));
}

Vector3f ToVector3(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Animators a script callback may have destroyed meanwhile are dropped from
// the later steps of a pass: each entry keeps the instance id it had, and
// the id map is asked again only once some object has left it.
struct Member
{
    Member() = default;
    Member(Animator* a, float timeStep)
        : animator(a), instanceID(a->GetInstanceID()), erasures(GetIDMapErasureCount()), step(timeStep)
    {
    }

    Animator* animator;
    std::int32_t instanceID;
    std::uint32_t erasures;
    // The Animator's own time step: a batch mixes Animators that follow
    // different clocks (scaled and unscaled time), each record moved by its
    // own.
    float step;

    Animator* Alive() const
    {
        if (GetIDMapErasureCount() == erasures)
            return animator;
        return FindObjectInIDMap(instanceID) == animator ? animator : nullptr;
    }
};

// What the entry's record moved by for this pass: the step of the clock its
// Animator follows (or of the caller's own record); 0 without a record.
float RecordStep(const PrepareFrameItem& entry)
{
    return entry.record != nullptr ? float(entry.record->frame.time - entry.record->frame.previousTime) : 0.f;
}

// Stores value unless slot holds its bits already: most frames repeat the
// last one, and the line stays clean for the job that reads it on another
// processor.
template <class T>
void StoreChanged(T& slot, const T& value)
{
    if (std::memcmp(&slot, &value, sizeof(T)) != 0)
        slot = value;
}

// A hierarchy's few dozen pending bytes in two overlapping stores of the
// widest size that fits, where the call of a memset would cost more than
// the clearing.
template <std::size_t kSize>
void ClearBytesWith(std::uint8_t* bytes, std::uint32_t count)
{
    const std::uint8_t zero[kSize] = {};
    std::memcpy(bytes, zero, kSize);
    std::memcpy(bytes + count - kSize, zero, kSize);
}

void ClearBytes(std::uint8_t* bytes, std::uint32_t count)
{
    if (count >= 16 && count <= 32)
        ClearBytesWith<16>(bytes, count);
    else if (count >= 8 && count < 16)
        ClearBytesWith<8>(bytes, count);
    else if (count >= 4 && count < 8)
        ClearBytesWith<4>(bytes, count);
    else
        std::memset(bytes, 0, count);
}

// Whether the count bytes from bytes all hold value, in two overlapping
// loads of the widest size that fits, as ClearBytes stores them.
template <class Word>
bool BytesAllEqualWith(const std::uint8_t* bytes, std::uint32_t count, std::uint8_t value)
{
    const Word spread = Word(Word(~Word(0)) / 0xFF * value);
    Word first;
    Word last;
    std::memcpy(&first, bytes, sizeof(Word));
    std::memcpy(&last, bytes + count - sizeof(Word), sizeof(Word));
    return ((first ^ spread) | (last ^ spread)) == 0;
}

bool BytesAllEqual(const std::uint8_t* bytes, std::uint32_t count, std::uint8_t value)
{
    if (count >= 8 && count <= 16)
        return BytesAllEqualWith<std::uint64_t>(bytes, count, value);
    if (count >= 4 && count < 8)
        return BytesAllEqualWith<std::uint32_t>(bytes, count, value);
    for (std::uint32_t k = 0; k < count; ++k)
        if (bytes[k] != value)
            return false;
    return true;
}

// Whether an object last known alive with the id map at erasures still is.
bool StillAlive(const Object& object, std::int32_t instanceID, std::uint32_t erasures)
{
    return GetIDMapErasureCount() == erasures || FindObjectInIDMap(instanceID) == &object;
}
} // namespace

// The steps of the passes that reach into one Animator's records.
struct AnimatorPasses
{
    // A pass visits each Animator of a batch once, and what it reads of
    // them (the object, its avatar records, its game object) is long out of
    // cache since the last pass: each loop asks now for the object of the
    // Animator two strides ahead and for the records of the one a stride
    // ahead, whose object has arrived by then, so that the loads of several
    // Animators overlap instead of waiting one after the other.
    static constexpr std::size_t kPrefetchStride = 4;

    // The object's head (its id, game object and enabled flag) and the
    // fields the main-thread loops read, on up to two lines however the
    // object falls; withRecords adds the line of the records' addresses,
    // for a loop that asks for records. Not the director's footprint before
    // them nor what only the jobs read after them.
    static void PrefetchObject(const Animator* a, bool withRecords)
    {
        __builtin_prefetch(a);
        __builtin_prefetch(reinterpret_cast<const char*>(a) + 48);
        const char* first = reinterpret_cast<const char*>(&a->m_OwnTransform);
        const char* last = reinterpret_cast<const char*>(&a->m_OwnHierarchyStamp + 1) - 1;
        // The block starts at a multiple of the object's alignment within a
        // line, so up to 64 plus that many bytes never reach a third line.
        ASSERT(last - first < std::ptrdiff_t(64 + alignof(Animator)),
               "the Animator's loop fields outgrew their prefetch");
        __builtin_prefetch(first);
        __builtin_prefetch(last);
        // The records' addresses lie from just after last to the last
        // record, less than a line: on last's line or that one's.
        if (withRecords)
            __builtin_prefetch(&a->m_AvatarConstant);
    }

    // The controller list's line, for a loop that walks the list or asks
    // for its data: it lies past what the update job reads.
    static void PrefetchControllerList(const Animator* a) { __builtin_prefetch(&a->m_ControllerPlayables); }

    // The records a loop reads of each Animator, so that it asks for those
    // only: the others would only push out what later Animators need.
    enum Records : unsigned
    {
        kInput = 1u << 0,
        kMemory = 1u << 1,
        kWorkspace = 1u << 2,
        kOutput = 1u << 3,
        kBindings = 1u << 4,
        kGameObject = 1u << 5,
        kOwnedPlayable = 1u << 6,
        kAvatarConstant = 1u << 7,
        kControllerList = 1u << 8,
        kOwnTransform = 1u << 9,
        kAllRecords = kInput | kMemory | kWorkspace | kOutput | kBindings | kGameObject | kOwnedPlayable |
                      kAvatarConstant,
        // Those whose addresses lie past the loops' fields.
        kFarRecords = kInput | kMemory | kWorkspace | kOutput | kOwnedPlayable | kAvatarConstant | kControllerList,
    };

    template <unsigned kRecords = kAllRecords>
    static void PrefetchRecords(const Animator& a)
    {
        // In the order of the Records bits.
        const void* const records[] = {a.m_AvatarInput,     a.m_AvatarMemory,   a.m_AvatarWorkspace,
                                       a.m_AvatarOutput,    a.m_GenericBindings, a.m_GameObject,
                                       a.m_OwnedPlayable,   a.m_AvatarConstant,  a.m_ControllerPlayables.data(),
                                       a.m_OwnTransform};
        for (unsigned r = 0; r < std::size(records); ++r)
            if ((kRecords >> r & 1u) != 0)
                __builtin_prefetch(records[r]);
    }

    // Before the Animator at i: members may have been destroyed by a script
    // since the list was made, so records are read only of live ones.
    template <unsigned kRecords = kAllRecords>
    static void PrefetchAhead(const dynamic_array<Member>& members, std::size_t i)
    {
        if (i + 2 * kPrefetchStride < members.size())
        {
            PrefetchObject(members[i + 2 * kPrefetchStride].animator, (kRecords & kFarRecords) != 0);
            if constexpr ((kRecords & kControllerList) != 0)
                PrefetchControllerList(members[i + 2 * kPrefetchStride].animator);
        }
        if constexpr (kRecords != 0)
            if (i + kPrefetchStride < members.size())
                if (const Animator* ahead = members[i + kPrefetchStride].Alive())
                    PrefetchRecords<kRecords>(*ahead);
    }

    // The same over a batch, whose players all live when its callback
    // starts: records are read only while no object has been destroyed since
    // (erasures is the id map's count at the start). The entry's player
    // record, whose step the loop reads, on a line of its own that the
    // director's jobs wrote last.
    template <unsigned kRecords = kAllRecords>
    static void PrefetchAhead(const dynamic_array<PrepareFrameItem>& batch, std::size_t i, std::uint32_t erasures)
    {
        if (i + 2 * kPrefetchStride < batch.size() && batch[i + 2 * kPrefetchStride].player != nullptr)
            PrefetchObject(static_cast<const Animator*>(batch[i + 2 * kPrefetchStride].player),
                           (kRecords & kFarRecords) != 0);
        if (i + kPrefetchStride < batch.size())
            __builtin_prefetch(batch[i + kPrefetchStride].record);
        if constexpr (kRecords != 0)
            if (i + kPrefetchStride < batch.size() && batch[i + kPrefetchStride].player != nullptr &&
                GetIDMapErasureCount() == erasures)
                PrefetchRecords<kRecords>(*static_cast<const Animator*>(batch[i + kPrefetchStride].player));
    }
    // A job list for count jobs: on the stack up to its size, else from the
    // temporary allocator until the batch ends.
    class JobList
    {
    public:
        explicit JobList(std::size_t count)
        {
            if (count > Animator::kStackJobCount)
                m_Heap = static_cast<JobInfo*>(
                    LabelledNew(sizeof(JobInfo) * count, kMemTempAlloc, 16, __FILE__, __LINE__));
        }
        ~JobList()
        {
            if (m_Heap != nullptr)
                LabelledDelete(m_Heap, kMemTempAlloc);
        }
        JobList(const JobList&) = delete;
        JobList& operator=(const JobList&) = delete;

        void Add(JobFunc* function, void* userData) { Jobs()[m_Count++] = JobInfo{function, userData}; }
        // Every job of the list, waited for.
        void Run()
        {
            if (m_Count == 0)
                return;
            if (GetJobQueue() == nullptr)
            {
                for (int i = 0; i < m_Count; ++i)
                    Jobs()[i].function(Jobs()[i].userData);
                return;
            }
            JobFence fence;
            ScheduleDifferentJobs(fence, Jobs(), m_Count);
            SyncFence(fence);
        }

    private:
        JobInfo* Jobs() { return m_Heap != nullptr ? m_Heap : m_Stack; }

        JobInfo m_Stack[Animator::kStackJobCount];
        JobInfo* m_Heap = nullptr;
        int m_Count = 0;
    };

    // One job batch over the Animators (the bound ones only when asked).
    static void RunJobs(JobFunc* function, const dynamic_array<Member>& members, bool boundOnly)
    {
        JobList jobs(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            PrefetchAhead<0>(members, i);
            const Member& member = members[i];
            Animator& animator = *member.animator;
            if (boundOnly && (!animator.m_AvatarBound || animator.m_GenericBindings == nullptr))
                continue;
            jobs.Add(function, &animator);
        }
        jobs.Run();
    }

    static void UpdateJob(void* userData)
    {
        Animator& animator = *static_cast<Animator*>(userData);
        PrefetchForUpdate(animator);
        __builtin_prefetch(animator.m_OwnRootValues);
        Update(animator);
    }

    // The update jobs' prefetches, stages of a pipeline down the steps: the
    // job of a step asks for what later steps' jobs chase first, from
    // addresses that earlier jobs brought in, so that no load waits on
    // another. They read only what no update job writes, so they may be
    // asked for an Animator whose job another thread is running; the root
    // transform's values, which a job itself finds, are asked for by that
    // job. Inlined by force: a function of nothing but loads and prefetches
    // counts as free of effects, and a call of it that is not inlined early
    // is dropped.
    //
    // The object's lines the job reads, by their place in it alone: the
    // head (the game object), the footprint's count and first lines, and
    // the Animator's own fields from the transform to the fired events'
    // count.
    [[gnu::always_inline]] static void PrefetchUpdateObject(const Animator* a)
    {
        __builtin_prefetch(&a->m_GameObject);
        const char* footprint = reinterpret_cast<const char*>(&a->GetGraphFootprint());
        __builtin_prefetch(footprint);
        __builtin_prefetch(footprint + 64);
        const char* first = reinterpret_cast<const char*>(&a->m_OwnTransform);
        // The count is the list's third word (a hint: a wrong guess asks
        // for a wrong line).
        const char* last = reinterpret_cast<const char*>(&a->m_FiredEvents) + 3 * sizeof(void*) - 1;
        for (const char* line = first; line < last; line += 64)
            __builtin_prefetch(line);
        __builtin_prefetch(last);
    }

    // Once the object is in: the records' lines, the controller list but
    // for a sole controller, the footprint's lines past its first two (the
    // lines are its last member) and, where the graph may yield root
    // motion, the line of the outputs.
    [[gnu::always_inline]] static void PrefetchUpdateRecords(const Animator& a)
    {
        if (a.m_EvaluationConstant.hasRootMotion || a.m_EvaluationConstant.isHumanoid)
            __builtin_prefetch(&a.m_DeltaPosition);
        __builtin_prefetch(a.m_AvatarInput);
        __builtin_prefetch(a.m_AvatarMemory);
        // Only an Animator without a hierarchy has a matrix pose, whose
        // ready flag the job clears.
        if (!a.m_HasTransformHierarchy)
            __builtin_prefetch(&a.m_AvatarMemory->m_SkeletonPoseOutputReady);
        __builtin_prefetch(a.m_AvatarOutput);
        if (a.m_SoleControllerPlayable == nullptr)
            __builtin_prefetch(a.m_ControllerPlayables.data());
        const AccessFootprint& footprint = a.GetGraphFootprint();
        const std::size_t bytes = footprint.GetHeldBytes();
        const char* lines = reinterpret_cast<const char*>(&footprint);
        for (std::size_t offset = 128; offset < bytes; offset += 64)
            __builtin_prefetch(lines + offset);
    }

    // Once the records are in: the heads of the result's values and mask
    // (two lines each) and the parameter copy's plan, which the
    // evaluation's first touches of each would otherwise wait on one by
    // one. Their addresses are set when the Animator binds, never by an
    // update job. The second lines are worked out on addresses as numbers:
    // a record may be null, and a prefetch of any address cannot fault.
    [[gnu::always_inline]] static void PrefetchEvaluationRecords(const Animator& a)
    {
        const AvatarOutput& out = *a.m_AvatarOutput;
        const std::uintptr_t values = reinterpret_cast<std::uintptr_t>(out.values);
        const std::uintptr_t mask = reinterpret_cast<std::uintptr_t>(out.mask);
        __builtin_prefetch(reinterpret_cast<const void*>(values));
        __builtin_prefetch(reinterpret_cast<const void*>(values + 64));
        // A mask the last evaluation left clear is mostly left unread. The
        // flag is only a hint here, whose job may be running on another
        // thread: relaxed, paired with the relaxed store of the evaluation.
        if (!__atomic_load_n(&out.maskClear, __ATOMIC_RELAXED))
        {
            __builtin_prefetch(reinterpret_cast<const void*>(mask));
            __builtin_prefetch(reinterpret_cast<const void*>(mask + 64));
        }
        __builtin_prefetch(a.m_EvaluationConstant.parameterCopy);
    }

    // The job's own Animator, whose result heads the job before asked for:
    // the floats' line, which the parameter copy reads after the sample
    // writes it, lies at the block's far end, past what the heads bring in.
    // From the offset as a number: an empty list asks for its own head's
    // line, which costs nothing, where a test for it would.
    [[gnu::always_inline]] static void PrefetchResultFloats(const Animator& a)
    {
        if (const ValueArray* values = a.m_AvatarOutput->values)
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&values->m_FloatValues) +
                                                             std::uintptr_t(values->m_FloatValues.GetOffset())));
    }

    // Once the footprint is in: the graph's lines as the director's walk
    // found them, which the evaluation's first steps would each wait on in
    // turn otherwise.
    [[gnu::always_inline]] static void PrefetchForUpdate(const Animator& animator)
    {
        animator.GetGraphFootprint().Prefetch();
    }

    // The controller playables as an update job walks them: the sole one
    // from the object, else the list.
    static std::span<AnimationPlayable* const> JobControllers(const Animator& a)
    {
        if (a.m_SoleControllerPlayable != nullptr)
            return {&a.m_SoleControllerPlayable, 1};
        return {a.m_ControllerPlayables.data(), a.m_ControllerPlayables.size()};
    }

    static void Update(Animator& animator)
    {
        const bool mayHaveEvents = Animator::EvaluateGraphJob(animator);
        if (mayHaveEvents && animator.m_CurrentPlayable != nullptr &&
            (animator.m_StateFlags & Animator::kFiringEvents) == 0)
            animator.m_CurrentPlayable->CollectAnimationEvents(animator.m_FiredEvents, 1.0f);
        if (!animator.m_FiredEvents.empty() || HasBehaviours(animator))
            s_EventsOrMessagesWanted.store(true, std::memory_order_relaxed);
    }

    // What the pass's preparation would store in the Animator's avatar
    // records, its update job, then whether its root motion step may be
    // skipped: the job has these lines in its processor's cache, where the
    // main thread would fetch each again.
    static bool UpdateAndSettle(Animator& a, float step)
    {
        StoreChanged(a.m_AvatarInput->deltaTime, step);
        StoreChanged(a.m_AvatarInput->linearVelocityBlending,
                     decltype(a.m_AvatarInput->linearVelocityBlending)(a.m_LinearVelocityBlending ? 1 : 0));
        // Only a write into a matrix pose readies the skeleton pose, and an
        // output has one from its making to its end, with the memory made
        // and released beside it: without one the flag stays 0, and the
        // memory's line of it is left alone (the output's line the
        // evaluation reads anyway).
        if (a.m_AvatarOutput->matrixPose != nullptr)
            StoreChanged(a.m_AvatarMemory->m_SkeletonPoseOutputReady,
                         decltype(a.m_AvatarMemory->m_SkeletonPoseOutputReady)(0));
        Update(a);
        return RootMotionIdle(a);
    }

    // Outside a manual evaluation each listed Animator has its job, which
    // asks for the next one's graph, the records of the one after and the
    // object of the third while it evaluates its own: the thread that takes
    // a job mostly takes the next ones too, and each would otherwise start
    // cold. Its step keeps the Animator's time step, whether the job found
    // it idle, which the root motion loop reads there instead of in each
    // Animator, and the count of steps from it to the list's end rather
    // than the end itself, up to the most a job looks ahead: 16 bytes, four
    // steps to a line.
    struct UpdateStep
    {
        static constexpr std::size_t kMostAhead = 4;

        Animator* animator;
        float timeStep;
        std::uint8_t ahead;
        bool idle;
    };
    static_assert(sizeof(UpdateStep) == 16, "four update steps to a line");

    static void UpdateStepJob(void* userData)
    {
        UpdateStep& step = *static_cast<UpdateStep*>(userData);
        __builtin_prefetch(step.animator->m_OwnRootValues);
        PrefetchResultFloats(*step.animator);
        const std::uint32_t ahead = step.ahead;
        if (ahead > 1)
            PrefetchForUpdate(*(&step)[1].animator);
        step.idle = UpdateAndSettle(*step.animator, step.timeStep);
        if (ahead > 1)
            PrefetchEvaluationRecords(*(&step)[1].animator);
        if (ahead > 2)
            PrefetchUpdateRecords(*(&step)[2].animator);
        if (ahead > 3)
            PrefetchUpdateObject((&step)[3].animator);
    }

    // A step and a job for each of members, evaluated.
    static void RunUpdateSteps(const dynamic_array<Member>& members, dynamic_array<UpdateStep>& steps)
    {
        steps.resize_uninitialized(members.size(), false);
        JobList jobs(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            const std::size_t ahead = std::min(members.size() - i, UpdateStep::kMostAhead);
            steps[i] = UpdateStep{members[i].animator, members[i].step, std::uint8_t(ahead), false};
            jobs.Add(&UpdateStepJob, &steps[i]);
        }
        jobs.Run();
    }

    // Whether ApplyRootMotion (with no behaviour to listen) and
    // MarkFirstEvaluationDone would leave everything as it is now: no move
    // message to send, no root curve to write, a root transform whose local
    // values (its world ones) the avatar holds already bit for bit, and no
    // first evaluation to mark done. Only main-thread code changes any of
    // it, and the jobs' main thread waits for them.
    static bool RootMotionIdle(Animator& a)
    {
        const GameObject* gameObject = a.m_GameObject;
        if (gameObject == nullptr || a.m_ApplyRootMotion || !a.m_AvatarBound || a.m_GenericBindings == nullptr ||
            a.m_BindingsWriteRoot)
            return false;
        // A game object's supported messages change only with some
        // component list, which moves the structure version: its line is
        // read again only then.
        if (const std::uint64_t version = ComponentStructure::GetVersion(); a.m_MoveMessageVersion != version)
        {
            a.m_GameObjectTakesMove = (gameObject->GetSupportedMessages() & kSupportsAnimatorMove) != 0;
            a.m_MoveMessageVersion = version;
        }
        if (a.m_GameObjectTakesMove)
            return false;
        // OwnTransform's answer, as long as it needs no search.
        const Transform* transform = a.m_OwnTransform;
        if (transform == nullptr || a.m_OwnTransformErasures != GetIDMapErasureCount())
            return false;
        // Its node and block are found again only after the layout moved,
        // so that the transform and the hierarchy's head are not read.
        if (const std::uint64_t stamp = GetTransformLayoutStamp(); a.m_OwnRootStamp != stamp)
        {
            const TransformAccess access = transform->GetTransformAccess();
            a.m_OwnRootValues = access.hierarchy != nullptr && access.hierarchy->parentIndices[access.index] == -1
                                    ? &access.hierarchy->localTransforms[access.index]
                                    : nullptr;
            a.m_OwnRootStamp = stamp;
        }
        if (a.m_OwnRootValues == nullptr)
            return false;
        const TransformTRS& trs = *a.m_OwnRootValues;
        const math::float4 t{trs.position.x, trs.position.y, trs.position.z, 0.f};
        const math::float4 q{trs.rotation.x, trs.rotation.y, trs.rotation.z, trs.rotation.w};
        const xform& avatarX = a.m_AvatarMemory->m_AvatarX;
        if (std::memcmp(&avatarX.t, &t, sizeof(t)) != 0 || std::memcmp(&avatarX.q, &q, sizeof(q)) != 0)
            return false;
        for (AnimationPlayable* playable : JobControllers(a))
        {
            const auto& controller = *static_cast<const AnimatorControllerPlayable*>(playable);
            if (controller.IsValid() && controller.GetMemory().memory->m_FirstEval == 1)
                return false;
        }
        return true;
    }

    // Set by an update job whose Animator has events to fire or behaviours
    // that may take the state messages; cleared before each update job
    // batch and read once it is done, before any script runs.
    static inline std::atomic<bool> s_EventsOrMessagesWanted{false};

    static bool HasBehaviours(const Animator& a);

    static void RetargetJob(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        bool multiLayer = false;
        for (AnimationPlayable* playable : a.m_ControllerPlayables)
            multiLayer = multiLayer || LayerCount(playable) > 1;
        RetargetHumanPose(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory,
                          a.m_AvatarWorkspace, !multiLayer);
    }

    static void IKJob(void* userData)
    {
        Animator& a = *static_cast<Animator*>(userData);
        if (a.m_AvatarWorkspace->ikPass == 0)
            return;
        EvaluateHumanIK(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory, a.m_AvatarWorkspace,
                        a.m_AvatarWorkspace->computeHints != 0);
        WriteHumanSkeletonPose(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarOutput, a.m_AvatarMemory,
                               a.m_AvatarWorkspace);
    }

    // Animators under one transform hierarchy share its bookkeeping, so its
    // writes stay in one job, the Animators in batch order; every other
    // Animator has a job of its own.

    // What a write job found of its Animator for the write pass's last
    // loop, kept in the write list's order: while no script has run since,
    // that loop reads this and the pending bytes only, not the Animator nor
    // its game object, whose lines it would otherwise fetch one after the
    // other on the main thread.
    enum class WriteOutcome : std::uint8_t
    {
        // The loop's whole step, which looks at the Animator again.
        Look,
        // Gone inactive or unbound: the step would pass it over.
        PassOver,
        // The step would set no property, store nothing and flush by
        // clearing these pending bytes only (none when null).
        ClearPending,
        // The same, but the job cleared them itself, on the processor that
        // sets them every frame: the pendingCount bytes from pending held
        // restoreValue, and are set to it again before anything that may
        // run a script comes ahead of the step.
        Cleared,
    };

    struct WriteNote
    {
        std::uint8_t* pending;
        std::uint32_t pendingCount;
        std::uint8_t restoreValue;
        WriteOutcome outcome;
    };
    static_assert(sizeof(WriteNote) == 16, "four notes to a line");

    struct PendingWrite
    {
        const void* hierarchy;
        Animator* animator;
        const Transform* transform;
        // Where the write job notes what it found, and the game object it
        // looks at for it, as the list loop read it beside the enabled flag:
        // null outside the write list's batch.
        WriteNote* note;
        const GameObject* gameObject;
        // The Animator's bindings as the list read them beside its bound
        // flag: the job then reads none of the Animator's lines before its
        // output's.
        const AnimatorBindings* bindings;
    };
    // A write list keeps room for this many writes past its end, with no
    // Animator, where the jobs of its last writes stop looking ahead.
    static constexpr std::size_t kWriteListEnd = 3;

    struct WriteRun
    {
        const PendingWrite* first;
        std::size_t count;
        // The end of the batch's runs, and what writes this one.
        const WriteRun* end;
        JobFunc* job;
    };

    // The lines a write of the run after its first stores into, which no
    // earlier job asked for (PrefetchingWriteRunJob asks for the first's);
    // its bindings' record was asked for with the write before.
    static void PrefetchLaterWrite(const WriteRun& run, std::size_t i)
    {
        if (i != 0)
            if (const AnimatorBindings* bindings = run.first[i].bindings)
                PrefetchTransformWrite(*bindings);
    }

    static void WriteRunJob(void* userData)
    {
        const WriteRun& run = *static_cast<const WriteRun*>(userData);
        // RunWrites notes the batch's edits once its jobs are done.
        const TransformEditRunNotedByCaller edits;
        for (std::size_t i = 0; i < run.count; ++i)
        {
            // What the next write reads first, while this one runs.
            if (i + 1 < run.count)
            {
                const Animator& next = *run.first[i + 1].animator;
                __builtin_prefetch(next.m_AvatarWorkspace);
                __builtin_prefetch(next.m_AvatarOutput);
                PrefetchTransformWriteRecord(run.first[i + 1].bindings);
            }
            PrefetchLaterWrite(run, i);
            WriteJob(*run.first[i].animator, run.first[i].transform, *run.first[i].bindings);
        }
    }

    // A write whose hierarchy no other write of the batch has: a run of
    // its own, without the run's loop.
    static void WriteOneJob(const PendingWrite& write)
    {
        const TransformEditRunNotedByCaller edits;
        WriteJob(*write.animator, write.transform, *write.bindings);
    }

    static void RunWriteJobs(const dynamic_array<Member>& members)
    {
        dynamic_array<PendingWrite> byHierarchy(kMemTempAlloc);
        byHierarchy.resize_uninitialized(members.size() + kWriteListEnd, false);
        PendingWrite* written = byHierarchy.data();
        for (std::size_t i = 0; i < members.size(); ++i)
        {
            PrefetchAhead<kWorkspace | kGameObject>(members, i);
            const Member& member = members[i];
            Animator* animator = member.Alive();
            if (animator == nullptr || !animator->m_AvatarBound || animator->m_GenericBindings == nullptr ||
                animator->m_AvatarWorkspace->writePending == 0 || animator->m_GameObject == nullptr)
                continue;
            const Transform* transform = animator->m_GameObject->QueryTransform();
            if (transform == nullptr)
                continue;
            *written++ = PendingWrite{transform->GetTransformAccess().hierarchy, animator, transform, nullptr, nullptr,
                                      animator->m_GenericBindings};
        }
        RunWrites<&WriteOneJob>(byHierarchy.data(), std::size_t(written - byHierarchy.data()), &WriteRunJob);
    }

    // An open-addressed set of the hierarchies, at most half full, that
    // holds the index (plus one) of the write that brought each: a small
    // table to clear each pass. Writes outside any hierarchy count as
    // shared, as their sort brings them together.
    template <class Index>
    static bool AnyHierarchySharedIn(const PendingWrite* writes, std::size_t count)
    {
        int bits = 4;
        while ((std::size_t(1) << bits) < 2 * count)
            ++bits;
        const std::size_t mask = (std::size_t(1) << bits) - 1;
        dynamic_array<Index> seen(mask + 1, Index(0), kMemTempAlloc);
        for (std::size_t i = 0; i < count; ++i)
        {
            const void* hierarchy = writes[i].hierarchy;
            if (hierarchy == nullptr)
                return true;
            const std::uint64_t hash = std::uint64_t(reinterpret_cast<std::uintptr_t>(hierarchy)) * 0x9E3779B97F4A7C15ull;
            for (std::size_t slot = std::size_t(hash >> (64 - bits));; slot = (slot + 1) & mask)
            {
                const Index entry = seen[slot];
                if (entry == 0)
                {
                    seen[slot] = Index(i + 1);
                    break;
                }
                if (writes[entry - 1].hierarchy == hierarchy)
                    return true;
            }
        }
        return false;
    }

    static bool AnyHierarchyShared(const PendingWrite* writes, std::size_t count)
    {
        return count < 0xFFFF ? AnyHierarchySharedIn<std::uint16_t>(writes, count)
                              : AnyHierarchySharedIn<std::uint32_t>(writes, count);
    }

    // The write pass's writes outside the humanoid steps, then what the
    // pass's last step would find of each Animator is looked at while its
    // lines are in this processor's cache. Every write of the run is made,
    // so no pending mark is set or read: the steps that read the marks set
    // them first, and the workspace's line is left alone.
    static void WriteAndSettleRunJob(void* userData)
    {
        const WriteRun& run = *static_cast<const WriteRun*>(userData);
        {
            // RunWrites notes the batch's edits once its jobs are done.
            const TransformEditRunNotedByCaller edits;
            for (std::size_t i = 0; i < run.count; ++i)
            {
                if (i + 1 < run.count)
                {
                    const Animator& next = *run.first[i + 1].animator;
                    __builtin_prefetch(next.m_AvatarOutput);
                    PrefetchTransformWriteRecord(run.first[i + 1].bindings);
                }
                PrefetchLaterWrite(run, i);
                WriteValues(*run.first[i].animator, run.first[i].transform, *run.first[i].bindings);
            }
        }
        // Another Animator's write in the hierarchy may follow one's own.
        for (std::size_t i = 0; i < run.count; ++i)
        {
            const PendingWrite& write = run.first[i];
            Settle(*write.animator, run.count == 1 ? write.transform : nullptr, write, *write.note);
        }
    }

    static void WriteAndSettleOneJob(const PendingWrite& write)
    {
        {
            const TransformEditRunNotedByCaller edits;
            WriteValues(*write.animator, write.transform, *write.bindings);
        }
        Settle(*write.animator, write.transform, write, *write.note);
    }

    // What the write pass's last step, with no script run since, would do
    // of the Animator: pass it over, or set no generic property, store no
    // first evaluation flag and flush by clearing the hierarchy's pending
    // bytes only. own: the Animator's transform as the list loop found it,
    // alone in its hierarchy's run; the write's game object and bindings
    // are the Animator's, read by the list loop, which found it bound, and
    // nothing has bound it again since.
    static void Settle(const Animator& a, const Transform* own, const PendingWrite& write, WriteNote& note)
    {
        note.outcome = WriteOutcome::Look;
        const GameObject* gameObject = write.gameObject;
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        {
            note.outcome = WriteOutcome::PassOver;
            return;
        }
        if (own == nullptr)
            return;
        const AnimatorBindings* bindings = write.bindings;
        if (a.m_AvatarOutput->values != nullptr && !bindings->noGenericTargets)
            return;
        if (a.m_AvatarMemory != nullptr && a.m_AvatarMemory->m_FirstEval != 0)
            return;
        note.pending = nullptr;
        if (a.m_HasTransformHierarchy || a.m_AvatarConstant != nullptr)
        {
            // What the transform write took with its slots tells it, mostly,
            // with no line of the transform or its hierarchy's bookkeeping.
            if (SlotWritesLeaveOnlyQuietLeaves(*bindings, *own))
            {
                if (TakeRunPending(*bindings, note))
                    return;
                note.pending = bindings->slotPendingMasks;
                note.pendingCount = bindings->slotCapacity;
            }
            else
            {
                if (!FlushOnlyClearsPending(*own))
                    return;
                const TransformHierarchy& hierarchy = *own->GetTransformAccess().hierarchy;
                note.pending = hierarchy.pendingChangeMasks;
                note.pendingCount = hierarchy.capacity;
            }
        }
        note.outcome = WriteOutcome::ClearPending;
    }

    // Clears the pending bytes of the slots' run, the only ones that
    // SlotWritesLeaveOnlyQuietLeaves found set, when they all hold one
    // value (every bone of an animated rig moved and turned, mostly): the
    // main thread's clearing of them would take their line from this
    // processor every frame and hand it back to the next frame's write.
    static bool TakeRunPending(const AnimatorBindings& bindings, WriteNote& note)
    {
        std::uint8_t* const bytes = bindings.slotPendingMasks + bindings.slotRunFirst;
        const std::uint32_t count = bindings.slotRunCount;
        const std::uint8_t value = bytes[0];
        if (!BytesAllEqual(bytes, count, value))
            return false;
        if (value != 0)
            ClearBytes(bytes, count);
        note.pending = bytes;
        note.pendingCount = count;
        note.restoreValue = value;
        note.outcome = WriteOutcome::Cleared;
        return true;
    }

    // What the jobs after this one in the batch read first, asked for while
    // its own writes are made (the object of the third write ahead, the
    // records of the second, the values and the slots' lines of the next),
    // as the thread that takes a job mostly takes the next ones too and each
    // would otherwise start cold; null past the batch's end. The slots a
    // write stores into are taken by that write's own job, perhaps on
    // another thread at this moment: their addresses are read as the
    // bindings keep them for that, and a job asks for its own first write's
    // again before anything else, for the job a thread takes first.
    static void PrefetchLaterJobs(const PendingWrite& own, const PendingWrite* next, const PendingWrite* second,
                                  const PendingWrite* third)
    {
        // Asked for again though this thread's job before may have asked
        // for them as the next: the lines of a run another thread took
        // first would come late, and the second ask costs less than that.
        if (own.bindings != nullptr)
            PrefetchTransformWrite(*own.bindings);
        if (third != nullptr)
            PrefetchObject(third->animator, true);
        if (second != nullptr)
        {
            PrefetchRecords<kOutput | kMemory>(*second->animator);
            PrefetchTransformWriteRecord(second->bindings);
            // The game object's head, where its activation flags lie, for
            // the settling of a listed write.
            if (second->gameObject != nullptr)
            {
                __builtin_prefetch(second->gameObject);
                __builtin_prefetch(reinterpret_cast<const char*>(second->gameObject) + 64);
            }
        }
        if (next != nullptr)
            PrefetchTransformWriteAhead(next->bindings, next->animator->m_AvatarOutput != nullptr
                                                            ? next->animator->m_AvatarOutput->values
                                                            : nullptr);
    }

    static void PrefetchingWriteRunJob(void* userData)
    {
        const WriteRun& run = *static_cast<const WriteRun*>(userData);
        const std::ptrdiff_t ahead = run.end - &run;
        PrefetchLaterJobs(*run.first, ahead > 1 ? (&run)[1].first : nullptr, ahead > 2 ? (&run)[2].first : nullptr,
                          ahead > 3 ? (&run)[3].first : nullptr);
        run.job(userData);
    }

    // The same for a write that is a run of its own: the writes after it
    // are the batch's next jobs, up to the list's end.
    template <void (*kWrite)(const PendingWrite&)>
    static void PrefetchingWriteOneJob(void* userData)
    {
        const PendingWrite& write = *static_cast<const PendingWrite*>(userData);
        const PendingWrite* const next = (&write)[1].animator != nullptr ? &write + 1 : nullptr;
        const PendingWrite* const second = next != nullptr && (&write)[2].animator != nullptr ? &write + 2 : nullptr;
        const PendingWrite* const third = second != nullptr && (&write)[3].animator != nullptr ? &write + 3 : nullptr;
        PrefetchLaterJobs(write, next, second, third);
        kWrite(write);
    }

    // The write job batch over these writes, taken in their order, a run
    // written by runJob or a lone write by kOne; the list has room for
    // kWriteListEnd writes past count.
    template <void (*kOne)(const PendingWrite&)>
    static void RunWrites(PendingWrite* writes, std::size_t count, JobFunc* runJob)
    {
        if (count == 0)
            return;
        // Hierarchies with more than one Animator are brought together;
        // mostly each has its own, each write is a job of its own, and the
        // batch order is kept.
        if (!AnyHierarchyShared(writes, count))
        {
            for (std::size_t i = 0; i < kWriteListEnd; ++i)
                writes[count + i].animator = nullptr;
            JobList jobs(count);
            for (std::size_t i = 0; i < count; ++i)
                jobs.Add(&PrefetchingWriteOneJob<kOne>, &writes[i]);
            jobs.Run();
            NoteTransformEdit();
            return;
        }
        std::stable_sort(writes, writes + count, [](const PendingWrite& a, const PendingWrite& b) {
            return std::less<const void*>()(a.hierarchy, b.hierarchy);
        });
        // The runs array is never grown, so the jobs' pointers into it stay
        // good.
        dynamic_array<WriteRun> runs(kMemTempAlloc);
        runs.resize_uninitialized(count, false);
        WriteRun* run = runs.data();
        const PendingWrite* const end = writes + count;
        for (const PendingWrite* first = writes; first != end; ++run)
        {
            const PendingWrite* next = first + 1;
            while (next != end && next->hierarchy == first->hierarchy)
                ++next;
            *run = WriteRun{first, std::size_t(next - first), nullptr, runJob};
            first = next;
        }
        const WriteRun* const runsEnd = run;
        for (run = runs.data(); run != runsEnd; ++run)
            run->end = runsEnd;
        JobList jobs(std::size_t(runsEnd - runs.data()));
        for (run = runs.data(); run != runsEnd; ++run)
            jobs.Add(&PrefetchingWriteRunJob, run);
        jobs.Run();
        NoteTransformEdit();
    }

    // own: the Animator's transform, whose values root motion writes.
    static void WriteJob(Animator& a, const Transform* own, const AnimatorBindings& bindings)
    {
        AvatarWorkspace& workspace = *a.m_AvatarWorkspace;
        if (workspace.writePending == 0)
            return;
        workspace.writePending = 0;
        WriteValues(a, own, bindings);
    }

    // The write itself, its pending mark taken; bindings: the Animator's.
    static void WriteValues(Animator& a, const Transform* own, const AnimatorBindings& bindings)
    {
        AvatarOutput& output = *a.m_AvatarOutput;
        const AvatarConstant* constant = a.m_AvatarConstant;
        if (a.m_HasTransformHierarchy)
        {
            if (a.m_ConstantHasHuman && a.m_AvatarBindings != nullptr && output.skeletonPose != nullptr)
                SetSkeletonPoseToTransforms(*a.m_AvatarBindings, *output.skeletonPose, 1);
            if (output.values != nullptr)
                SetTransformPropertyValues(bindings, *output.values, own);
            return;
        }
        const bool human = a.m_ConstantHasHuman;
        const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
        if (skeleton == nullptr || skeleton->m_Count == 0 || output.skeletonPose == nullptr ||
            output.matrixPose == nullptr)
            return;
        const ControllerBindings* values = bindings.controllerBindings;
        ValuesToPose(skeleton, constant->m_AvatarSkeletonPose.Get(), output.values, values->nodeChannels,
                     output.skeletonPose, human ? constant->m_AvatarToHumanIndices.Get() : nullptr, 1);
        if (!human)
            output.skeletonPose->m_X[0] = a.m_AvatarMemory->m_AvatarX;
        SkeletonPoseToMatrices(output.skeletonPose, output.matrixPose);
        MatrixPoseComputeGlobal(skeleton, output.matrixPose, output.matrixPose);
        if (a.m_AvatarBindings != nullptr)
            WriteOptimizedHierarchy(bindings, *output.matrixPose, *a.m_AvatarBindings);
        a.m_AvatarMemory->m_SkeletonPoseOutputReady = 1;
    }

    // Each exposed transform as seen from the root (bone 0): the bone's
    // frame taken into the root's, split into an orthonormal rotation and
    // the scale along its axes.
    static void WriteOptimizedHierarchy(const AnimatorBindings& bindings, const MatrixPose& global,
                                        const SkeletonTransformBindings& avatarBindings)
    {
        if (global.m_Count == 0)
            return;
        const Matrix& root = global.m_M[0];
        const math::float4 c0 = root.m_Col[0], c1 = root.m_Col[1], c2 = root.m_Col[2];
        // Columns of the inverse of the root's 3x3 part, by cofactors.
        math::float4 inv[3] = {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
        const math::float4 r0 = math::Cross(c1, c2);
        const math::float4 r1 = math::Cross(c2, c0);
        const math::float4 r2 = math::Cross(c0, c1);
        const float determinant = c0.x * r0.x + c0.y * r0.y + c0.z * r0.z;
        if (std::fabs(determinant) >= 1e-30f)
        {
            const float d = 1.f / determinant;
            // Rows of the inverse are r0, r1, r2 over the determinant.
            inv[0] = {r0.x * d, r1.x * d, r2.x * d, 0.f};
            inv[1] = {r0.y * d, r1.y * d, r2.y * d, 0.f};
            inv[2] = {r0.z * d, r1.z * d, r2.z * d, 0.f};
        }
        const auto apply = [&](const math::float4& v) {
            return math::float4{inv[0].x * v.x + inv[1].x * v.y + inv[2].x * v.z,
                                inv[0].y * v.x + inv[1].y * v.y + inv[2].y * v.z,
                                inv[0].z * v.x + inv[1].z * v.y + inv[2].z * v.z, 0.f};
        };
        const auto dot3 = [](const math::float4& a, const math::float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        for (std::uint32_t i = 0; i < avatarBindings.exposedCount; ++i)
        {
            const ExposedTransform& entry = avatarBindings.exposed[i];
            if (entry.transform == nullptr || entry.skeletonIndex < 0 ||
                std::uint32_t(entry.skeletonIndex) >= global.m_Count)
                continue;
            const Matrix& bone = global.m_M[std::size_t(entry.skeletonIndex)];
            const math::float4 position = apply(bone.m_Col[3] - root.m_Col[3]);
            const math::float4 a = apply(bone.m_Col[0]);
            const math::float4 b = apply(bone.m_Col[1]);
            const math::float4 c = apply(bone.m_Col[2]);
            math::float4 x{1.f, 0.f, 0.f, 0.f}, y{0.f, 1.f, 0.f, 0.f}, z{0.f, 0.f, 1.f, 0.f};
            const float lengthA = std::sqrt(dot3(a, a));
            const math::float4 e = b - a * (dot3(a, b) / std::max(dot3(a, a), 1e-30f));
            const float lengthE = std::sqrt(dot3(e, e));
            if (lengthA > 1e-30f && lengthE > 1e-30f)
            {
                x = a * (1.f / lengthA);
                y = e * (1.f / lengthE);
                z = math::Cross(x, y);
            }
            const Quaternionf rotation = AxesToQuaternion(x, y, z);
            entry.transform->SetLocalPosition(ToVector3(position));
            entry.transform->SetLocalRotation(rotation);
            if (i < bindings.scaleAnimatedCount && bindings.scaleAnimated[i] != 0)
                entry.transform->SetLocalScale(Vector3f(dot3(x, a), dot3(y, b), dot3(z, c)));
        }
    }

    // The largest component first, from the diagonal's signs.
    static Quaternionf AxesToQuaternion(const math::float4& x, const math::float4& y, const math::float4& z)
    {
        const float m00 = x.x, m10 = x.y, m20 = x.z;
        const float m01 = y.x, m11 = y.y, m21 = y.z;
        const float m02 = z.x, m12 = z.y, m22 = z.z;
        float qx, qy, qz, qw;
        if (m22 < 0.f)
        {
            if (m00 > m11)
            {
                const float t = 1.f + m00 - m11 - m22;
                const float s = 0.5f / std::sqrt(t);
                qx = t * s;
                qy = (m10 + m01) * s;
                qz = (m02 + m20) * s;
                qw = (m21 - m12) * s;
            }
            else
            {
                const float t = 1.f - m00 + m11 - m22;
                const float s = 0.5f / std::sqrt(t);
                qx = (m10 + m01) * s;
                qy = t * s;
                qz = (m21 + m12) * s;
                qw = (m02 - m20) * s;
            }
        }
        else
        {
            if (m00 < -m11)
            {
                const float t = 1.f - m00 - m11 + m22;
                const float s = 0.5f / std::sqrt(t);
                qx = (m02 + m20) * s;
                qy = (m21 + m12) * s;
                qz = t * s;
                qw = (m10 - m01) * s;
            }
            else
            {
                const float t = 1.f + m00 + m11 + m22;
                const float s = 0.5f / std::sqrt(t);
                qx = (m21 - m12) * s;
                qy = (m02 - m20) * s;
                qz = (m10 - m01) * s;
                qw = t * s;
            }
        }
        const float length = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
        return length > 0.f ? Quaternionf(qx / length, qy / length, qz / length, qw / length)
                            : Quaternionf(0.f, 0.f, 0.f, 1.f);
    }

    static std::int32_t LayerCount(AnimationPlayable* playable);
    static bool LayerHasIKPass(AnimationPlayable* playable, std::int32_t layer);
    static void AdvanceOwnedPlayable(Animator& animator, float deltaTime);
    static void MarkFirstEvaluationDone(Animator& animator);

    static void FireEvents(Animator& a)
    {
        if ((a.m_StateFlags & Animator::kFiringEvents) != 0 || a.m_FiredEvents.empty())
            return;
        a.m_StateFlags |= Animator::kFiringEvents;
        struct Done
        {
            Animator& animator;
            ~Done()
            {
                animator.m_FiredEvents.clear();
                animator.m_FiredEvents.shrink_to_fit();
                animator.m_StateFlags &= ~Animator::kFiringEvents;
            }
        } done{a};
        if (a.m_CurrentPlayable == nullptr)
            return;
        // Handlers may append (a nested evaluation) or rebind: read by index.
        for (std::size_t i = 0; i < a.m_FiredEvents.size() && a.m_AvatarBound; ++i)
        {
            const ClipEventWindow window = a.m_FiredEvents[i];
            if (window.clip == nullptr)
                continue;
            const AnimatorClipInfoRecord clipInfo{window.clipInstanceID, window.weight};
            const bool negative = window.effectiveSpeed < 0.f;
            window.clip->FireAnimationEvents(&a, &window.stateInfo, &clipInfo, window.previousTime, window.time,
                                             negative);
        }
    }

    // The time step of the Animator of entry: in play mode the clock's
    // unscaled step for one that follows unscaled time, else its entry's own.
    struct TimeSteps
    {
        TimeSteps()
        {
            const TimeManager* time = GetTimeManager();
            unscaledKnown = ::IsPlaying() && time != nullptr;
            unscaled = unscaledKnown ? float(time->GetUnscaledDeltaTime()) : 0.f;
        }
        float Of(const Animator& a, const PrepareFrameItem& entry) const
        {
            return unscaledKnown && a.m_UpdateMode == Animator::kUnscaledTime ? unscaled : RecordStep(entry);
        }

        bool unscaledKnown;
        float unscaled;
    };

    static void UpdatePass(dynamic_array<PrepareFrameItem>& batch, bool manual)
    {
        const TimeSteps steps;
        // One visit of each Animator takes its changes and readies its
        // evaluation inputs; outside a manual evaluation, which first steps
        // the state machines of them all, it also lists its job.
        dynamic_array<Member> list(kMemTempAlloc);
        list.resize_uninitialized(batch.size(), false);
        // Filled through this and cut to length after the loop.
        Member* listed = list.data();
        const std::uint32_t erasures = GetIDMapErasureCount();
        for (std::size_t i = 0; i < batch.size(); ++i)
        {
            // Outside a manual evaluation the avatar records are the job's
            // to read, on its own processor.
            if (manual)
                PrefetchAhead<kInput | kMemory>(batch, i, erasures);
            else
                PrefetchAhead<0>(batch, i, erasures);
            PrepareFrameItem& entry = batch[i];
            auto* animator = static_cast<Animator*>(entry.player);
            if (animator == nullptr)
                continue;
            animator->TakeGraphChange();
            // Nearly every pass hands over the graph the Animator plays
            // already, an animation node itself: its node is not read to
            // find it again.
            if (entry.root != nullptr && entry.root != animator->m_CurrentPlayable)
            {
                AnimationPlayable* found = entry.root->GetKind() == AnimationPlayable::kAnimationKind
                                               ? static_cast<AnimationPlayable*>(entry.root)
                                               : AnimationPlayable::FindAnimationInput(entry.root, entry.outputIndex);
                if (found == nullptr)
                    continue;
                if (found != animator->m_CurrentPlayable)
                    animator->SetPlayable(found);
            }
            if (!animator->GetEnabled() && !manual)
                continue;
            if (!animator->EnsureBound())
                continue;
            Animator& a = *animator;
            if (!a.m_Visible && a.m_CullingMode == Animator::kCullCompletely && a.m_AvatarMemory->m_FirstEval == 0)
                continue;
            const Member& member = *listed++ = Member(animator, steps.Of(a, entry));
            if (!a.m_JobFence.IsEmpty())
                SyncFence(a.m_JobFence);
            // Bound with generic bindings: EnsureBound said so. Outside a
            // manual evaluation the job stores the inputs, after the fence.
            if (!manual)
                continue;
            StoreChanged(a.m_AvatarInput->deltaTime, member.step);
            StoreChanged(a.m_AvatarInput->linearVelocityBlending,
                         decltype(a.m_AvatarInput->linearVelocityBlending)(a.m_LinearVelocityBlending ? 1 : 0));
            StoreChanged(a.m_AvatarMemory->m_SkeletonPoseOutputReady,
                         decltype(a.m_AvatarMemory->m_SkeletonPoseOutputReady)(0));
        }
        list.resize_uninitialized(std::size_t(listed - list.data()), false);
        // The events and the state messages of the batch are sent only
        // when some Animator has either: outside a manual evaluation every
        // listed Animator's job said whether it has.
        s_EventsOrMessagesWanted.store(manual, std::memory_order_relaxed);
        dynamic_array<UpdateStep> updateSteps(kMemTempAlloc);
        if (manual)
        {
            for (const Member& member : list)
                if (member.animator->m_OwnedPlayable != nullptr)
                    AdvanceOwnedPlayable(*member.animator, member.step);
            RunJobs(&UpdateJob, list, true);
        }
        else
            RunUpdateSteps(list, updateSteps);
        // Read before any script runs: one may start a nested pass.
        const bool eventsOrMessages = s_EventsOrMessagesWanted.load(std::memory_order_relaxed);

        if (eventsOrMessages)
        {
            DestroyImmediateDisallowed disallowed;
            for (std::size_t i = 0; i < list.size(); ++i)
            {
                PrefetchAhead<kControllerList>(list, i);
                const Member& member = list[i];
                Animator* a = member.Alive();
                if (a == nullptr || !a->m_AvatarBound)
                    continue;
                FireEvents(*a);
                if (a->m_AvatarBound)
                    Animator::SendStateMessages(*a, kUpdateMessages);
            }
        }

        // Until some script may have run, an Animator its job found idle
        // is passed over by its step, without a look at the Animator, and
        // its records are not asked for.
        bool behavioursMayListen = eventsOrMessages;
        const auto skips = [&](std::size_t i) { return !behavioursMayListen && !manual && updateSteps[i].idle; };
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            if (skips(i))
                continue;
            if (i + 2 * kPrefetchStride < list.size())
            {
                PrefetchObject(list[i + 2 * kPrefetchStride].animator, false);
                PrefetchControllerList(list[i + 2 * kPrefetchStride].animator);
            }
            if (i + kPrefetchStride < list.size() && !skips(i + kPrefetchStride))
                if (const Animator* ahead = list[i + kPrefetchStride].Alive())
                    PrefetchRecords<kGameObject | kBindings | kMemory | kOwnTransform | kControllerList>(*ahead);
            const Member& member = list[i];
            Animator* a = member.Alive();
            if (a == nullptr || !a->m_AvatarBound)
                continue;
            if (Animator::ApplyRootMotion(*a, behavioursMayListen))
                behavioursMayListen = true;
            if ((a = member.Alive()) != nullptr)
                MarkFirstEvaluationDone(*a);
        }
    }

    static void WritePass(dynamic_array<PrepareFrameItem>& batch, bool manual)
    {
        const TimeSteps steps;
        dynamic_array<Member> writeList(kMemTempAlloc);
        dynamic_array<Member> ikList(kMemTempAlloc);
        writeList.resize_uninitialized(batch.size(), false);
        ikList.reserve(batch.size());
        // The write list's writes as the write job batch takes them, good
        // while no script has run since (no IK list).
        dynamic_array<PendingWrite> writes(kMemTempAlloc);
        writes.resize_uninitialized(batch.size() + kWriteListEnd, false);
        // The write jobs' notes, one for each of the write list.
        dynamic_array<WriteNote> notes(kMemTempAlloc);
        notes.resize_uninitialized(batch.size(), false);
        // Both filled through these and cut to length after the loop, whose
        // stores would otherwise have each array's size and data loaded
        // again for every Animator.
        Member* listed = writeList.data();
        PendingWrite* written = writes.data();
        const std::uint32_t erasures = GetIDMapErasureCount();
        for (std::size_t i = 0; i < batch.size(); ++i)
        {
            PrefetchAhead<0>(batch, i, erasures);
            PrepareFrameItem& entry = batch[i];
            auto* animator = static_cast<Animator*>(entry.player);
            if (animator == nullptr || (!animator->GetEnabled() && !manual))
                continue;
            if (!animator->EnsureBound() || !animator->m_Visible)
                continue;
            const Member member(animator, steps.Of(*animator, entry));
            WriteNote* const note = &notes[std::size_t(listed - writeList.data())];
            *listed++ = member;
            const bool human = animator->HasHumanAvatar();
            if (human)
            {
                ikList.push_back(member);
                AvatarWorkspace& workspace = *animator->m_AvatarWorkspace;
                workspace.computeHints = 1;
                workspace.ikPass = 1;
                workspace.writePending = 1;
            }
            // The pending mark of a listed write is set by its job, or
            // below before the humanoid steps.
            if (const Transform* transform = animator->OwnTransform())
            {
                // The transform's line is read only after the layout moved.
                if (const std::uint64_t layoutStamp = GetTransformLayoutStamp();
                    animator->m_OwnHierarchyStamp != layoutStamp)
                {
                    animator->m_OwnHierarchy = transform->GetTransformAccess().hierarchy;
                    animator->m_OwnHierarchyStamp = layoutStamp;
                }
                // Its note is written by its job, which settles every write
                // of the write list's batch, and read only after that batch.
                *written++ = PendingWrite{animator->m_OwnHierarchy, animator, transform, note, animator->m_GameObject,
                                          animator->m_GenericBindings};
            }
            else
            {
                *note = WriteNote{nullptr, 0, 0, WriteOutcome::Look};
                animator->m_AvatarWorkspace->writePending = 1;
            }
        }
        writeList.resize_uninitialized(std::size_t(listed - writeList.data()), false);
        const std::size_t writeCount = std::size_t(written - writes.data());

        // Only the IK list's layers are visited.
        std::int32_t layerCount = 0;
        if (!ikList.empty())
        {
            for (std::size_t i = 0; i < writeCount; ++i)
                writes[i].animator->m_AvatarWorkspace->writePending = 1;
            for (const Member& member : writeList)
                for (AnimationPlayable* playable : member.animator->m_ControllerPlayables)
                    layerCount = std::max(layerCount, LayerCount(playable));
            RunJobs(&RetargetJob, ikList, true);
            RunJobs(&IKJob, ikList, true);
            RunWriteJobs(ikList);
        }
        for (std::int32_t layer = 0; layer < layerCount; ++layer)
        {
            for (std::size_t i = 0; i < ikList.size(); ++i)
            {
                PrefetchAhead(ikList, i);
                const Member& member = ikList[i];
                Animator* a = member.Alive();
                if (a == nullptr || !a->m_AvatarBound)
                    continue;
                bool sent = false;
                for (AnimationPlayable* playable : a->m_ControllerPlayables)
                    if (LayerHasIKPass(playable, layer))
                        sent = true;
                if (sent)
                    Animator::SendAnimatorIK(*a, layer);
                if ((a = member.Alive()) == nullptr || !a->m_AvatarBound)
                    continue;
                a->m_AvatarWorkspace->computeHints = 0;
                a->m_AvatarWorkspace->ikPass = sent ? 1 : 0;
                a->m_AvatarWorkspace->writePending = sent ? 1 : 0;
            }
            dynamic_array<Member> alive(kMemTempAlloc);
            for (const Member& member : ikList)
                if (member.Alive() != nullptr)
                    alive.push_back(member);
            RunJobs(&IKJob, alive, true);
            RunWriteJobs(alive);
        }
        if (ikList.empty())
            RunWrites<&WriteAndSettleOneJob>(writes.data(), writeCount, &WriteAndSettleRunJob);
        else
            RunWriteJobs(writeList);

        DestroyImmediateDisallowed disallowed;
        // Until some script may have run (the humanoid steps send messages),
        // an Animator its write job noted has at most its pending bytes to
        // clear, and only those are asked for.
        bool scriptMayHaveRun = !ikList.empty();
        const auto noted = [&](std::size_t i) { return !scriptMayHaveRun && notes[i].outcome != WriteOutcome::Look; };
        // The bytes the write jobs cleared ahead of their steps are set
        // again, once, before anything that may run a script or dispatch
        // a change: from then on all is as the steps would have left it,
        // and the steps still to come clear them as their own.
        bool clearedRestored = !ikList.empty();
        const auto restoreCleared = [&](std::size_t from) {
            if (clearedRestored)
                return;
            clearedRestored = true;
            for (std::size_t j = from; j < writeList.size(); ++j)
            {
                WriteNote& note = notes[j];
                if (note.outcome != WriteOutcome::Cleared)
                    continue;
                if (note.restoreValue != 0)
                    std::memset(note.pending, note.restoreValue, note.pendingCount);
                note.outcome = WriteOutcome::ClearPending;
            }
        };
        for (std::size_t i = 0; i < writeList.size(); ++i)
        {
            if (i + 2 * kPrefetchStride < writeList.size() && !noted(i + 2 * kPrefetchStride))
                PrefetchObject(writeList[i + 2 * kPrefetchStride].animator, false);
            if (i + kPrefetchStride < writeList.size())
            {
                if (noted(i + kPrefetchStride))
                {
                    // A job's cleared bytes stay on its processor.
                    if (notes[i + kPrefetchStride].outcome == WriteOutcome::ClearPending)
                        __builtin_prefetch(notes[i + kPrefetchStride].pending);
                }
                else if (const Animator* ahead = writeList[i + kPrefetchStride].Alive())
                    PrefetchRecords<kGameObject | kBindings | kOutput | kOwnTransform | kMemory>(*ahead);
            }
            // With no script run since its write job, a noted Animator is
            // alive still: its entry of the list is not read.
            if (noted(i))
            {
                const WriteNote& note = notes[i];
                if (note.outcome == WriteOutcome::ClearPending && note.pending != nullptr)
                    ClearBytes(note.pending, note.pendingCount);
                continue;
            }
            const Member& member = writeList[i];
            Animator* a = member.Alive();
            if (a == nullptr || a->m_GameObject == nullptr || !a->m_GameObject->IsActiveInHierarchy() ||
                !a->m_AvatarBound || a->m_GenericBindings == nullptr)
                continue;
            // Curves that drive only the controller's parameters leave no
            // binding of either kind with a target. A property's setter
            // may run a script (an object's activation does).
            if (const rotavex::ValueArray* values = a->m_AvatarOutput->values)
            {
                if (a->m_GenericBindings->genericPPtrTargetEnd != 0)
                {
                    restoreCleared(i);
                    scriptMayHaveRun = true;
                    SetGenericPPtrPropertyValues(*a->m_GenericBindings, *values);
                }
                if (a->m_GenericBindings->genericTargetEnd != 0)
                {
                    restoreCleared(i);
                    scriptMayHaveRun = true;
                    SetGenericFloatPropertyValues(*a->m_GenericBindings, *values);
                }
            }
            if (a->m_HasTransformHierarchy || a->m_AvatarConstant != nullptr)
                if (Transform* transform = a->OwnTransform())
                {
                    restoreCleared(i);
                    if (FlushPendingTransformChanges(*transform))
                        scriptMayHaveRun = true;
                }
            if (a->m_AvatarMemory != nullptr)
                StoreChanged(a->m_AvatarMemory->m_FirstEval,
                             decltype(a->m_AvatarMemory->m_FirstEval)(
                                 a->m_AvatarMemory->m_FirstEval != 0 && member.step == 0.f ? 1 : 0));
        }
    }
};

AnimatorControllerPlayable* AsController(AnimationPlayable* playable)
{
    return static_cast<AnimatorControllerPlayable*>(playable);
}

bool AnimatorPasses::HasBehaviours(const Animator& a)
{
    for (AnimationPlayable* playable : JobControllers(a))
        if (AsController(playable)->HasBehaviourInstances())
            return true;
    return false;
}

std::int32_t AnimatorPasses::LayerCount(AnimationPlayable* playable)
{
    AnimatorControllerPlayable* controller = AsController(playable);
    return controller != nullptr && controller->IsValid() ? controller->GetLayerCount() : 0;
}

bool AnimatorPasses::LayerHasIKPass(AnimationPlayable* playable, std::int32_t layer)
{
    AnimatorControllerPlayable* controller = AsController(playable);
    if (controller == nullptr || !controller->IsValid() || layer < 0 || layer >= controller->GetLayerCount())
        return false;
    const ControllerConstant& constant = *controller->GetMemory().constant;
    return constant.m_LayerArray[layer]->m_IKPass;
}

// A manual evaluation steps the state machines itself; a first update that
// moves time (or any one of a disabled Animator) counts as the first
// evaluation.
void AnimatorPasses::AdvanceOwnedPlayable(Animator& a, float deltaTime)
{
    auto& owned = *AsController(a.m_OwnedPlayable);
    if (ControllerMemory* memory = owned.GetMemory().memory)
        if (memory->m_FirstEval == 0 && (deltaTime != 0.f || !a.GetEnabled()))
            memory->m_FirstEval = 1;
    owned.UpdateGraph(deltaTime);
    AllocateGraphMemory(&owned, a.m_EvaluationConstant);
}

void AnimatorPasses::MarkFirstEvaluationDone(Animator& a)
{
    for (AnimationPlayable* playable : a.m_ControllerPlayables)
        AsController(playable)->MarkFirstEvaluationDone();
}

void Animator::EvaluateAnimators(dynamic_array<PrepareFrameItem>& batch, bool updatePass, bool writePass, bool manual)
{
    if (updatePass)
        AnimatorPasses::UpdatePass(batch, manual);
    if (writePass)
        AnimatorPasses::WritePass(batch, manual);
}

// ---- Root motion

bool Animator::EvaluateGraphJob(Animator& a)
{
    if (a.m_RootMotionWritten)
    {
        a.m_DeltaPosition = Vector3f(0.f, 0.f, 0.f);
        a.m_Velocity = Vector3f(0.f, 0.f, 0.f);
        a.m_AngularVelocity = Vector3f(0.f, 0.f, 0.f);
        a.m_RootMotionWritten = false;
    }
    AvatarOutput& out = *a.m_AvatarOutput;
    const HumanPoseMask bodyMask = FullHumanPoseMask();
    EvaluationInput input;
    input.avatarInput = a.m_AvatarInput;
    input.bodyMask = &bodyMask;
    NodeOutput node;
    node.values = out.values;
    node.mask = out.mask;
    node.motion = out.motion;
    node.humanPose = out.humanPose;
    node.humanPoseBase = out.humanPoseBase;
    EvaluationOutput output;
    output.result = &node;
    const EvaluationConstant& constant = a.m_EvaluationConstant;
    AnimationPlayable* root = a.m_OwnedPlayable != nullptr ? a.m_OwnedPlayable : a.m_CurrentPlayable;
    // The events walk goes over the playing graph, which may not be the one
    // evaluated.
    bool mayHaveEvents = true;
    if (root != nullptr && node.values != nullptr && node.mask != nullptr)
    {
        mayHaveEvents = root->BeginEvaluation(constant, nullptr) || root != a.m_CurrentPlayable;
        output.maskUntouched = out.maskClear;
        BeginAnimationResult(constant, input, output);
        // Only the owned controller knows the nodes it calls, and so which
        // of them leave the cleared mask as it is.
        output.maskUntouched = root == a.m_OwnedPlayable;
        root->ProcessAnimation(constant, input, output);
        FinishAnimationResult(constant, input, output);
        // A result with every value written ends with its mask clear.
        // Relaxed: the previous Animator's job reads it for a prefetch.
        if (out.maskClear != output.everyValueWritten)
            __atomic_store_n(&out.maskClear, output.everyValueWritten, __ATOMIC_RELAXED);
    }
    // Mostly the one store of a frame into the record's line, which it
    // would otherwise leave to be written back every frame.
    StoreChanged(a.m_AvatarInput->footIK, decltype(a.m_AvatarInput->footIK)(output.ikOnFeet ? 1 : 0));
    // Only a human's feet have a pivot: the constant is not read to find so.
    if (a.m_ConstantHasHuman)
        ComputeFeetPivot(a.m_AvatarConstant, a.m_AvatarInput, a.m_AvatarMemory, a.m_AvatarWorkspace, &out);

    const MotionRecord* motion = out.motion;
    if (motion == nullptr || (!constant.isHumanoid && !constant.hasRootMotion))
        return mayHaveEvents;
    const math::float4 q = NormalisedOrIdentity(a.m_AvatarMemory->m_AvatarX.q);
    math::float4 s = a.m_AvatarMemory->m_AvatarX.s;
    if (constant.isHumanoid)
        s = s * GetAvatarHuman(a.m_AvatarConstant)->m_Scale;
    const math::float4 delta = MotionRecord::DeltaPosition(*motion);
    a.m_DeltaPosition = ToVector3(math::QuatRotate(q, math::Mul(delta, s)));
    a.m_Velocity = ToVector3(math::QuatRotate(q, math::Mul(motion->m_Velocity, s)));
    a.m_AngularVelocity = ToVector3(math::QuatRotate(q, motion->m_AngularVelocity));
    a.m_RootMotionWritten = true;
    ApplyRootMotionToAvatarX(a.m_AvatarConstant, a.m_AvatarInput, &out, a.m_AvatarMemory, a.m_AvatarWorkspace);
    return mayHaveEvents;
}

bool Animator::ApplyRootMotion(Animator& a, bool behavioursMayListen)
{
    a.m_StateFlags |= kApplyingRootMotion;
    struct Done
    {
        Animator& animator;
        ~Done() { animator.m_StateFlags &= ~kApplyingRootMotion; }
    } done{a};
    GameObject* gameObject = a.m_GameObject;
    if (gameObject == nullptr)
        return false;
    const std::int32_t id = a.GetInstanceID();
    const std::uint32_t erasures = GetIDMapErasureCount();
    bool sent = false;
    if ((gameObject->GetSupportedMessages() & kSupportsAnimatorMove) != 0)
    {
        MessageData none;
        a.SendMessage(kOnAnimatorMove, none);
        sent = true;
        // A script may destroy the Animator outright.
        if (!StillAlive(a, id, erasures))
            return true;
    }
    bool received = false;
    if (sent || behavioursMayListen)
    {
        DestroyImmediateDisallowed disallowed;
        received = SendStateMessages(a, kMoveMessage);
    }
    Transform* transform = a.OwnTransform();
    if (!sent && !received)
    {
        if (a.m_ApplyRootMotion)
        {
            SendBuiltinMove(a);
            sent = true;
        }
        // Without the builtin message or a behaviour that could have taken
        // the move message no script has run since the transform was found.
        if (a.m_ApplyRootMotion || behavioursMayListen)
        {
            if (!StillAlive(a, id, erasures))
                return true;
            transform = a.OwnTransform();
        }
        const RootMotionWrite write = a.m_ApplyRootMotion ? RootMotionWrite::ScaleOnly : RootMotionWrite::All;
        if (a.m_AvatarBound && a.m_GenericBindings != nullptr && transform != nullptr &&
            a.m_AvatarOutput->values != nullptr && HasRootTransformValues(*a.m_GenericBindings, write))
        {
            // Its flush sends the transform's change messages.
            SetRootTransformValues(*a.m_GenericBindings, *a.m_AvatarOutput->values, *transform, write);
            sent = true;
        }
    }
    if (a.m_AvatarBound && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        StoreChanged(a.m_AvatarMemory->m_AvatarX.t, math::float4{position.x, position.y, position.z, 0.f});
        StoreChanged(a.m_AvatarMemory->m_AvatarX.q, math::float4{rotation.x, rotation.y, rotation.z, rotation.w});
    }
    return sent || received;
}

void Animator::SendBuiltinMove(Animator& a)
{
    if ((a.m_StateFlags & kApplyingRootMotion) == 0)
        return;
    const math::float4 q =
        a.m_AvatarBound ? NormalisedOrIdentity(a.m_AvatarMemory->m_AvatarX.q) : math::QuatIdentity();
    RootMotionData data;
    data.deltaPosition = a.m_DeltaPosition;
    data.targetRotation = Quaternionf(q.x, q.y, q.z, q.w);
    data.gravityWeight =
        a.m_AvatarOutput != nullptr && a.m_AvatarOutput->motion != nullptr ? a.m_AvatarOutput->motion->m_GravityWeight
                                                                           : 0.f;
    data.didApply = false;
    const std::int32_t id = a.GetInstanceID();
    const std::uint32_t erasures = GetIDMapErasureCount();
    MessageData message = MessageData::FromPointer(kMessageArgRootMotion, &data);
    a.SendMessage(kOnAnimatorMoveBuiltin, message);
    if (!StillAlive(a, id, erasures) || !a.m_AvatarBound || data.didApply)
        return;
    if (a.m_Velocity == Vector3f(0.f, 0.f, 0.f) && a.m_AngularVelocity == Vector3f(0.f, 0.f, 0.f))
        return;
    Transform* transform = a.m_GameObject != nullptr ? a.m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const math::float4& t = a.m_AvatarMemory->m_AvatarX.t;
    transform->SetPositionAndRotation(Vector3f(t.x, t.y, t.z), data.targetRotation);
}

// ---- Behaviour messages

bool Animator::SendStateMessages(Animator& animator, std::int32_t mask)
{
    if (animator.m_CurrentPlayable == nullptr)
        return false;
    bool anyBehaviours = false;
    for (AnimationPlayable* playable : animator.m_ControllerPlayables)
        anyBehaviours = anyBehaviours || AsController(playable)->HasBehaviourInstances();
    if (!anyBehaviours)
        return false;
    // Messages may change the Animator's graph: the walk keeps its own list.
    dynamic_array<AnimationPlayable*> playables(animator.m_ControllerPlayables, kMemTempAlloc);
    bool received = false;
    for (AnimationPlayable* playable : playables)
    {
        AnimatorControllerPlayable& controller = *AsController(playable);
        const AnimatorControllerPlayable::Memory& memory = controller.GetMemory();
        if (memory.constant == nullptr || !controller.HasBehaviourInstances() || memory.memory == nullptr ||
            memory.memory->m_FirstEval == 0 || !animator.m_AvatarBound)
            continue;
        const ControllerConstant& constant = *memory.constant;
        for (std::uint32_t machine = 0; machine < constant.m_StateMachineCount; ++machine)
        {
            const StateMachineOutput* output = memory.workspace != nullptr && memory.workspace->stateMachineOutputs != nullptr
                                                   ? memory.workspace->stateMachineOutputs[machine]
                                                   : nullptr;
            const StateMachineMemory* state = memory.memory->m_StateMachineMemory[machine].Get();
            if (output == nullptr || state == nullptr)
                continue;
            for (std::uint32_t layer = 0; layer < constant.m_LayerCount; ++layer)
            {
                if (constant.m_LayerArray[layer]->m_StateMachineIndex != machine)
                    continue;
                const std::int32_t current = output->m_CurrentMessage;
                const std::int32_t next = output->m_NextMessage;
                const bool exiting = (current & kOnStateExit) != 0;
                AnimatorStateInfo info;
                if ((current & mask) != 0 &&
                    controller.GetStateInfo(std::int32_t(layer),
                                            std::uint32_t(exiting ? state->m_ExitStateIndex : state->m_CurrentStateIndex),
                                            info))
                    received |= SendStateMessage(controller.GetMessageContext(), info, std::int32_t(layer),
                                                 current & mask);
                if (!animator.m_AvatarBound)
                    return received;
                if ((next & mask) != 0 &&
                    controller.GetStateInfo(std::int32_t(layer),
                                            std::uint32_t(exiting ? state->m_CurrentStateIndex : state->m_NextStateIndex),
                                            info))
                    received |= SendStateMessage(controller.GetMessageContext(), info, std::int32_t(layer),
                                                 next & mask);
                if (!animator.m_AvatarBound)
                    return received;
            }
        }
    }
    return received;
}

void Animator::SendAnimatorIK(Animator& animator, std::int32_t layer)
{
    GameObject* gameObject = animator.m_GameObject;
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kSupportsAnimatorIK) != 0)
    {
        MessageData data = MessageData::FromInt(layer);
        animator.SendMessage(kOnAnimatorIK, data);
    }
    DestroyImmediateDisallowed disallowed;
    SendStateMessages(animator, kIKMessage);
}

// ---- Skinning pose

const MatrixPose* Animator::GetSkinningPose(std::int32_t rootIndex, Quaternionf& rootRotation, bool& mustRelease)
{
    mustRelease = false;
    if (!m_AvatarBound || m_AvatarOutput == nullptr || m_AvatarOutput->matrixPose == nullptr)
        return nullptr;
    const Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    if (skeleton == nullptr)
        return nullptr;
    const bool validRoot = rootIndex >= 0 && std::uint32_t(rootIndex) < skeleton->m_Count;
    if (m_AvatarMemory->m_SkeletonPoseOutputReady != 0)
    {
        const math::float4 q = validRoot ? SkeletonNodeGlobalRotation(skeleton, m_AvatarOutput->skeletonPose, rootIndex)
                                         : math::QuatIdentity();
        rootRotation = Quaternionf(q.x, q.y, q.z, q.w);
        return m_AvatarOutput->matrixPose;
    }
    memory::RotavexAllocator temp(kMemTempAlloc);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, temp);
    MatrixPose* matrices = CreateMatrixPose(skeleton, temp);
    if (pose == nullptr || matrices == nullptr)
    {
        DestroySkeletonPose(pose, temp);
        DestroyMatrixPose(matrices, temp);
        return nullptr;
    }
    if (const SkeletonPose* defaults = m_AvatarConstant->m_AvatarSkeletonPose.Get())
        SkeletonPoseCopy(defaults, pose);
    if (pose->m_Count > 0)
        pose->m_X[0] = m_AvatarMemory->m_AvatarX;
    SkeletonPoseToMatrices(pose, matrices);
    MatrixPoseComputeGlobal(skeleton, matrices, matrices);
    const math::float4 q = validRoot ? SkeletonNodeGlobalRotation(skeleton, pose, rootIndex) : math::QuatIdentity();
    rootRotation = Quaternionf(q.x, q.y, q.z, q.w);
    DestroySkeletonPose(pose, temp);
    mustRelease = true;
    return matrices;
}

void Animator::ReleaseSkinningPose(const MatrixPose* pose)
{
    if (pose == nullptr)
        return;
    memory::RotavexAllocator temp(kMemTempAlloc);
    DestroyMatrixPose(const_cast<MatrixPose*>(pose), temp);
}
