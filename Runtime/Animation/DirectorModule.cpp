#include "Runtime/Animation/DirectorModule.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr int kPreallocatedHandleNodes = 128;
constexpr std::uint64_t kTopologyHashMultiplier = 0x106689D45497FDB5ull;
// The lines of a plan asked for two items ahead of its walk: its header, the
// steps of a graph as an Animator's controller builds it and the line runs
// of the controller's call.
constexpr std::size_t kPlanLinesAhead = 4;
// The lines of each node the walk reads, asked for before its first call:
// a clip's fields that a state machine drives lie past its first line.
constexpr std::size_t kReachedNodeBytes = 4 * 64;
constexpr const char* kCallbackNames[ScriptCallbackCache::kCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                     "OnSetPlayState", "OnDestroy"};

DirectorModule* s_Module = nullptr;

// Raised by every change of a node's inputs anywhere: a walk plan made at
// the epoch it still reads holds, and one made before checks the blocks it
// reached. Relaxed: a walk only compares it with values its own thread read
// or wrote, and the job fences order the main thread's changes before it.
std::atomic<std::uint64_t> s_TopologyEpoch{1};
// Raised by every change of a play state through Playable's SetPlayState:
// a walk plan reads the play states it keeps again when it moved. Relaxed,
// as the epoch.
std::atomic<std::uint64_t> s_PlayStateEpoch{1};

template <class T, class... Args>
T* NewDirector(Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), kMemDirector, alignof(T), __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteDirector(T* object)
{
    object->~T();
    LabelledFree(object, kMemDirector);
}

PortBlock* NewPortBlock(std::int32_t sizeClass)
{
    PortBlock* block = NewDirector<PortBlock>();
    block->sizeClass = sizeClass;
    block->inputs.set_memory_label(kMemDirector);
    block->outputs.set_memory_label(kMemDirector);
    block->inputs.reserve(std::size_t(4) << sizeClass);
    block->outputs.reserve(std::size_t(4) << sizeClass);
    return block;
}

template <class T, class Match>
void RemoveSwapping(dynamic_array<T>& items, Match match)
{
    for (std::size_t i = 0; i < items.size();)
    {
        if (match(items[i]))
        {
            items[i] = items.back();
            items.pop_back();
        }
        else
            ++i;
    }
}

void FrameTimeHook()
{
    GetDirectorModule().FrameTimeUpdate();
}
void FixedTimeHook()
{
    GetDirectorModule().FixedTimeUpdate();
}
template <int Stage>
void StageHook()
{
    GetDirectorModule().ProcessStage(Stage);
}

void OnExitPlayMode()
{
    if (s_Module != nullptr)
        s_Module->CleanupDomain();
}

struct AdvanceJob
{
    PlayerRecord* const* records;
    double scaledDelta;
    double unscaledDelta;
    double fixedDelta;
    bool fixed;
};

void AdvanceRecordJob(void* userData, unsigned index)
{
    const AdvanceJob& job = *static_cast<const AdvanceJob*>(userData);
    PlayerRecord& record = *job.records[index];
    double delta = 0.0;
    if (job.fixed)
        delta = job.fixedDelta;
    else if (record.timeMode == PlayerRecord::kUnscaled)
        delta = job.unscaledDelta;
    else if (record.timeMode == 0 || record.timeMode == PlayerRecord::kScaled)
        delta = job.scaledDelta;
    record.AdvanceTime(delta);
}

void PrepareNode(Playable& node, void* userData)
{
    node.PrepareFrame(*static_cast<const FrameInfo*>(userData));
}

// A node's own visit, before its inputs; the ports its inputs are read from
// are taken after the node's call, which may change them.
template <class OnNode>
[[gnu::always_inline]] inline const PortBlock* EnterNode(PlayableVisitor& visitor, Playable* node, Playable* parent,
                                                         float weight, const OnNode& onNode)
{
    if (parent == nullptr)
    {
        visitor.topologyHash = 0;
        visitor.visited = 0;
        visitor.allScriptless = true;
        if (visitor.testScriptless && !node->IsScriptless())
            visitor.allScriptless = false;
    }
    else if (visitor.testScriptless && visitor.allScriptless && !node->IsScriptless())
        visitor.allScriptless = false;
    ++visitor.visited;
    if (weight > 0.0f)
        onNode(*node);
    const PortBlock* ports = node->GetPorts();
    if (visitor.footprint != nullptr)
    {
        const char* object = reinterpret_cast<const char*>(node);
        visitor.footprint->Add(object, object + 64, ports, ports->inputs.data());
    }
    return ports;
}

// The inputs of a node entered, each walked in turn; a source without
// inputs is visited in place (most of a graph's nodes are leaves, and a call
// costs more than the rest of their visit).
template <class OnNode>
void VisitInputs(PlayableVisitor& visitor, Playable* node, const PortBlock* ports, float weight, const OnNode& onNode,
                 std::size_t first = 0)
{
    for (std::size_t i = first; i < ports->inputs.size(); ++i)
    {
        const PlayablePort& input = ports->inputs[i];
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(input.connection);
        visitor.topologyHash ^= std::rotl(address * kTopologyHashMultiplier, int((i + 1) % 64));
        Playable* source = input.connection;
        if (source == nullptr)
            continue;
        if (input.weight > 0.0f || (visitor.visitZeroWeightPlaying && source->GetPlayState() == 1))
        {
            const float sourceWeight = input.weight * weight;
            const PortBlock* sourcePorts = EnterNode(visitor, source, node, sourceWeight, onNode);
            if (!sourcePorts->inputs.empty())
                VisitInputs(visitor, source, sourcePorts, sourceWeight, onNode);
        }
    }
}

// The walk with the node's call made in place: the frame walks call one
// known function on every node, and an indirect call through the visitor
// costs more than many nodes' own PrepareFrame.
template <class OnNode>
void VisitNodes(PlayableVisitor& visitor, Playable* node, Playable* parent, float weight, const OnNode& onNode)
{
    if (node == nullptr)
        return;
    const PortBlock* ports = EnterNode(visitor, node, parent, weight, onNode);
    VisitInputs(visitor, node, ports, weight, onNode);
}

// A player's footprint is its first graph's: a second item of the same
// player may be walked on another thread at once.
AccessFootprint* FootprintOf(const PrepareFrameItem& item)
{
    return item.player != nullptr && item.outputIndex == 0 ? &item.player->GetGraphFootprint() : nullptr;
}

// What the walk reached, as far as its lines go: the topology hash covers
// every input of every node visited, the count the leaves that a weight or
// a play state let in or out.
std::uint64_t WalkShape(const PlayableVisitor& visitor)
{
    return visitor.topologyHash ^ (std::uint64_t(visitor.visited) * kTopologyHashMultiplier);
}

std::uint64_t InputHash(const Playable* source, std::size_t index)
{
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(source);
    return std::rotl(address * kTopologyHashMultiplier, int((index + 1) % 64));
}
} // namespace

// The footprints gathered for the shapes an item's walks reached last, the
// oldest replaced first: the graph of a state machine goes back and forth
// between the shapes of a state playing and of two blending, and a shape
// that comes back takes its footprint again instead of a walk that gathers
// it and a sort. Each is keyed by its shape, the plan's layout and the
// steps visited, which tell apart two sets of leaves that the shape alone
// may not. Read and written by the walks of its item alone; never moved, as
// a footprint is bound to where it lies.
struct KeptFootprints
{
    static constexpr std::size_t kCount = 4;
    AccessFootprint footprints[kCount];
    std::uint64_t steps[kCount] = {};
    std::uint32_t layouts[kCount] = {};
    std::uint8_t count = 0;
    std::uint8_t next = 0;
};

// A root's graph laid out flat, parents before their inputs, every node
// that a connection reaches whatever its weight: a frame's PrepareFrame walk
// of a graph whose connections stay reads the steps in order, each step's
// weight and (at weight 0) its play state deciding whether it and the steps
// under it are visited, instead of following the ports and hashing every
// connection again. A node reached along two paths has a step for each, as
// the walk visits it twice.
//
// A frame's walk reads the plan's first lines and the weights alone, and a
// node only where its PrepareFrame does something or its play state may
// change behind the plan: the nodes of a graph lie apart, and each read
// there waits for a line of its own.
struct alignas(64) WalkPlan
{
    // A larger graph is walked by following its ports each frame.
    static constexpr std::size_t kMaxSteps = 64;
    // The line runs the nodes' calls read beyond the nodes and the lines of
    // the weights that those leave out, of all the nodes together; past it,
    // the rest are left out.
    static constexpr std::size_t kMaxRuns = 32;

    // What the class of a step's node told the plan.
    static constexpr std::uint8_t kCallsPrepareFrame = 1u << 0;
    static constexpr std::uint8_t kKeepsPlayState = 1u << 1;
    // The kept play state is 1.
    static constexpr std::uint8_t kPlaying = 1u << 2;
    // Playing and with nothing to call: visited whatever its weight, which
    // only its inputs' weights depend on.
    static constexpr std::uint8_t kVisitedAlways = 1u << 3;
    static constexpr std::uint8_t kHasInputs = 1u << 4;
    // The class's PrepareFrame does nothing at play state 0.
    static constexpr std::uint8_t kQuietPaused = 1u << 5;
    // The walk calls the node: it has a call, and its kept play state does
    // not make it a call that does nothing.
    static constexpr std::uint8_t kCallsNow = 1u << 6;

    struct Step
    {
        std::uint8_t parent;
        // One past the node's last step below it.
        std::uint8_t end;
        std::uint8_t flags;
        // Where the node is in the reached list, when the walk reads it.
        std::uint8_t reached;
    };
    // What only a check, a change or a gathering walk reads of a step, and
    // what the hot lines are laid out from.
    struct Cold
    {
        Playable* node;
        const PortBlock* ports;
        std::uint64_t stamp;
        // What the node's input adds to the topology hash.
        std::uint64_t inputHash;
        // The node's input in its parent's block; null for the root.
        const float* weight;
        std::uint32_t inputIndex;
        Step step;
    };

    // The epoch at which the steps were last known to match the graph, and
    // the play-state stamp at which the kept play states were read.
    std::uint64_t epoch = 0;
    std::uint64_t playStates = 0;
    // What the last walk of the root hashed: the next one that hashes
    // another topology tells the player.
    std::uint64_t topologyHash = 0;
    // Every step's input hash together: a walk that skips a subtree takes
    // the subtree's out.
    std::uint64_t hash = 0;
    // Bit k for each step below the root that is not always visited, as
    // the kept play states make it: the steps a walk without calls below
    // the root tests, the others it counts without reading them.
    std::uint64_t tested = 0;
    // The key of its item's footprint, while the footprint is keyed: only
    // the walks of this plan change it, and a steady graph's walk need not
    // read it to find it unchanged.
    std::uint64_t footprintKey = 0;
    std::uint8_t count = 0;
    std::uint8_t reachedCount = 0;
    std::uint8_t runCount = 0;
    bool valid = false;
    // Past kMaxSteps at the epoch: not tried again before it moves.
    bool tooLarge = false;
    bool footprintKeyed = false;
    // No step below the root is called while the kept play states hold:
    // the walk after the root's call only counts and hashes, without the
    // weights down the graph, which only a call's test needs.
    bool quietBelowRoot = false;
    // Right after the header, in this order: the weight pointer of each
    // step below the root, each step, the nodes the walk reads and the
    // line runs their calls read. Zeroed at first, so that a job that asks
    // for a plan being made on another thread reads no byte never stored.
    alignas(8) unsigned char hot[kMaxSteps * (sizeof(const float*) + sizeof(Step) + sizeof(Playable*)) +
                                 kMaxRuns * sizeof(std::uintptr_t)] = {};
    dynamic_array<Cold> cold{kMemDirector};

    // What the job before a walk asks for of its plan (the counts, the
    // reached nodes and the runs), perhaps on another thread, is stored by
    // MakePlan alone and read by that job as prefetch hints.

    // The layout's number among those made for the item; moves with the
    // layout when it is set aside.
    std::uint32_t layout = 0;
    std::uint32_t layoutsMade = 0;
    // The footprints its walks gathered last (see KeptFootprints); made at
    // the first one kept, and staying with the item's plan, whichever
    // layout it holds.
    KeptFootprints* keptFootprints = nullptr;
    // The layout the plan held before its last, set aside whole with its
    // steps, counts and lines (see TakeSparePlan); made at the first layout
    // set aside, and read by the walks of its item alone.
    WalkPlan* spare = nullptr;

    WalkPlan() = default;
    WalkPlan(const WalkPlan&) = delete;
    WalkPlan& operator=(const WalkPlan&) = delete;
    ~WalkPlan()
    {
        if (spare != nullptr)
            DeleteDirector(spare);
        if (keptFootprints != nullptr)
            DeleteDirector(keptFootprints);
    }

    // Step k's at k - 1: the root has none.
    const float* const* Weights() const { return reinterpret_cast<const float* const*>(hot); }
    static std::size_t StepsOffset(std::size_t steps) { return (steps != 0 ? steps - 1 : 0) * sizeof(const float*); }
    const Step* Steps() const { return reinterpret_cast<const Step*>(hot + StepsOffset(count)); }
    Step* Steps() { return reinterpret_cast<Step*>(hot + StepsOffset(count)); }
    static std::size_t ReachedOffset(std::size_t steps)
    {
        return (StepsOffset(steps) + steps * sizeof(Step) + alignof(Playable*) - 1) & ~(alignof(Playable*) - 1);
    }
    std::size_t ReachedOffset() const { return ReachedOffset(count); }
    Playable* const* Reached() const { return reinterpret_cast<Playable* const*>(hot + ReachedOffset()); }
    const std::uintptr_t* Runs() const { return reinterpret_cast<const std::uintptr_t*>(Reached() + reachedCount); }
    // One past the last byte a frame's walk reads.
    const void* HotEnd() const { return Runs() + runCount; }
};

namespace
{
// Parents are checked before their inputs: a node is read only once the
// block that connects it was found unchanged, and so holds it still.
bool PlanMatchesGraph(const WalkPlan& plan)
{
    for (const WalkPlan::Cold& cold : plan.cold)
        if (cold.node->GetPorts() != cold.ports || cold.ports->stamp != cold.stamp)
            return false;
    return true;
}

std::uint8_t StepFlags(const Playable* node)
{
    std::uint8_t flags = 0;
    if (!node->HasQuietPrepareFrame())
        flags |= WalkPlan::kCallsPrepareFrame | WalkPlan::kCallsNow;
    if (node->KeepsBasePlayState())
    {
        flags |= WalkPlan::kKeepsPlayState;
        if (node->HasQuietPausedPrepareFrame())
            flags |= WalkPlan::kQuietPaused;
    }
    return flags;
}

bool AddPlanInputs(WalkPlan& plan, std::size_t parent)
{
    const PortBlock* ports = plan.cold[parent].ports;
    for (std::size_t i = 0; i < ports->inputs.size(); ++i)
    {
        const PlayablePort& input = ports->inputs[i];
        Playable* source = input.connection;
        if (source == nullptr)
            continue;
        if (plan.cold.size() == WalkPlan::kMaxSteps)
            return false;
        const std::size_t step = plan.cold.size();
        const PortBlock* sourcePorts = source->GetPorts();
        plan.cold.push_back(WalkPlan::Cold{source, sourcePorts, sourcePorts->stamp, InputHash(source, i),
                                           &input.weight, std::uint32_t(i),
                                           WalkPlan::Step{std::uint8_t(parent), 0, StepFlags(source), 0}});
        if (!AddPlanInputs(plan, step))
            return false;
        plan.cold[step].step.end = std::uint8_t(plan.cold.size());
    }
    return true;
}

// The kept play states as the nodes hold them now, at the stamp read before.
void ReadPlayStates(WalkPlan& plan, std::uint64_t playStates)
{
    plan.playStates = playStates;
    WalkPlan::Step* steps = plan.Steps();
    bool quiet = true;
    std::uint64_t tested = 0;
    for (std::size_t k = 1; k < plan.count; ++k)
    {
        if ((steps[k].flags & WalkPlan::kKeepsPlayState) != 0)
        {
            std::uint8_t flags = steps[k].flags &
                                 std::uint8_t(~(WalkPlan::kPlaying | WalkPlan::kVisitedAlways | WalkPlan::kCallsNow));
            const std::int32_t state = plan.cold[k].node->GetPlayState();
            if (state == 1)
            {
                flags |= WalkPlan::kPlaying;
                if ((flags & WalkPlan::kCallsPrepareFrame) == 0)
                    flags |= WalkPlan::kVisitedAlways;
            }
            if ((flags & WalkPlan::kCallsPrepareFrame) != 0 && !(state == 0 && (flags & WalkPlan::kQuietPaused) != 0))
                flags |= WalkPlan::kCallsNow;
            steps[k].flags = flags;
        }
        if ((steps[k].flags & WalkPlan::kCallsNow) != 0)
            quiet = false;
        if ((steps[k].flags & WalkPlan::kVisitedAlways) == 0)
            tested |= std::uint64_t(1) << k;
    }
    plan.quietBelowRoot = quiet;
    plan.tested = tested;
}

bool RunsHold(const std::uintptr_t* runs, std::size_t count, const void* address)
{
    const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(63);
    for (std::size_t r = 0; r < count; ++r)
    {
        const std::uintptr_t first = runs[r] & ~std::uintptr_t(63);
        if (line >= first && line <= first + 64 * (runs[r] & 63))
            return true;
    }
    return false;
}

// The plan of the graph as it is now, at the epoch read before.
void MakePlan(WalkPlan& plan, Playable* root, std::uint64_t epoch)
{
    const std::uint64_t playStates = s_PlayStateEpoch.load(std::memory_order_relaxed);
    plan.epoch = epoch;
    plan.footprintKeyed = false;
    StorePrefetchHint(plan.count, std::uint8_t(0));
    StorePrefetchHint(plan.reachedCount, std::uint8_t(0));
    StorePrefetchHint(plan.runCount, std::uint8_t(0));
    plan.cold.clear();
    const PortBlock* ports = root->GetPorts();
    plan.cold.push_back(
        WalkPlan::Cold{root, ports, ports->stamp, 0, nullptr, 0, WalkPlan::Step{0, 0, StepFlags(root), 0}});
    plan.valid = AddPlanInputs(plan, 0);
    plan.tooLarge = !plan.valid;
    plan.layout = ++plan.layoutsMade;
    if (!plan.valid)
        return;
    const std::uint8_t count = std::uint8_t(plan.cold.size());
    StorePrefetchHint(plan.count, count);
    plan.cold[0].step.end = count;
    plan.hash = 0;
    auto* weights = reinterpret_cast<const float**>(plan.hot);
    WalkPlan::Step* steps = plan.Steps();
    auto* reached = reinterpret_cast<Playable**>(plan.hot + plan.ReachedOffset());
    std::uint8_t reachedCount = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        WalkPlan::Cold& cold = plan.cold[k];
        plan.hash ^= cold.inputHash;
        // The root's play state is never asked for.
        const std::uint8_t flags = cold.step.flags;
        if ((flags & WalkPlan::kCallsPrepareFrame) != 0 || (k != 0 && (flags & WalkPlan::kKeepsPlayState) == 0))
        {
            cold.step.reached = reachedCount;
            StorePrefetchHint(reached[reachedCount++], cold.node);
        }
        if (k != 0)
            weights[k - 1] = cold.weight;
        steps[k] = cold.step;
        if (cold.step.end > k + 1)
            steps[k].flags |= WalkPlan::kHasInputs;
    }
    StorePrefetchHint(plan.reachedCount, reachedCount);
    ReadPlayStates(plan, playStates);
    std::uintptr_t runs[WalkPlan::kMaxRuns];
    std::size_t runCount = 0;
    for (std::size_t k = 0; k < count; ++k)
        if ((plan.cold[k].step.flags & WalkPlan::kCallsPrepareFrame) != 0)
            runCount += plan.cold[k].node->GetPrepareFrameLines(runs + runCount, WalkPlan::kMaxRuns - runCount);
    // The weights lie in their parents' ports, a few to a line, which a
    // call's runs often hold already: each line is asked for once. Only
    // those the walk reads at the play states of now, and those in the
    // ports of a node it calls, whose call may read them; a later change
    // of play state leaves the hint a line short or long.
    for (std::size_t k = 1; k < count && runCount < WalkPlan::kMaxRuns; ++k)
    {
        const std::uint8_t flags = steps[k].flags;
        const bool read = (flags & WalkPlan::kVisitedAlways) == 0 ||
                          ((flags & WalkPlan::kHasInputs) != 0 && !plan.quietBelowRoot) ||
                          (steps[steps[k].parent].flags & WalkPlan::kCallsNow) != 0;
        if (read && !RunsHold(runs, runCount, weights[k - 1]))
            runs[runCount++] = LineRun(weights[k - 1], weights[k - 1]);
    }
    auto* planRuns = reinterpret_cast<std::uintptr_t*>(reached + reachedCount);
    for (std::size_t r = 0; r < runCount; ++r)
        StorePrefetchHint(planRuns[r], runs[r]);
    StorePrefetchHint(plan.runCount, std::uint8_t(runCount));
}

// The bytes of the hot lines a plan's layout fills.
std::size_t HotBytes(const WalkPlan& plan)
{
    return static_cast<const unsigned char*>(plan.HotEnd()) - plan.hot;
}

// The plan's layout and the spare's change places: the steps, counts, hash
// and lines; what the item's walks found (the topology hash, the footprint)
// stays. The plan's prefetch hints are stored as MakePlan stores them: the
// job before may ask for them on another thread.
void ExchangeLayouts(WalkPlan& plan, WalkPlan& spare)
{
    std::swap(plan.epoch, spare.epoch);
    std::swap(plan.playStates, spare.playStates);
    std::swap(plan.hash, spare.hash);
    std::swap(plan.tested, spare.tested);
    std::swap(plan.valid, spare.valid);
    std::swap(plan.tooLarge, spare.tooLarge);
    std::swap(plan.quietBelowRoot, spare.quietBelowRoot);
    std::swap(plan.layout, spare.layout);
    plan.cold.swap(spare.cold);
    const std::uint8_t count = plan.count;
    const std::uint8_t reachedCount = plan.reachedCount;
    const std::uint8_t runCount = plan.runCount;
    const std::size_t planBytes = HotBytes(plan);
    alignas(8) unsigned char held[sizeof(plan.hot)];
    std::memcpy(held, plan.hot, planBytes);
    StorePrefetchHint(plan.count, std::uint8_t(0));
    StorePrefetchHint(plan.reachedCount, std::uint8_t(0));
    StorePrefetchHint(plan.runCount, std::uint8_t(0));
    const std::size_t reachedOffset = WalkPlan::ReachedOffset(spare.count);
    std::memcpy(plan.hot, spare.hot, reachedOffset);
    auto* reached = reinterpret_cast<Playable**>(plan.hot + reachedOffset);
    const Playable* const* spareReached = spare.Reached();
    for (std::size_t r = 0; r < spare.reachedCount; ++r)
        StorePrefetchHint(reached[r], const_cast<Playable*>(spareReached[r]));
    auto* runs = reinterpret_cast<std::uintptr_t*>(reached + spare.reachedCount);
    for (std::size_t r = 0; r < spare.runCount; ++r)
        StorePrefetchHint(runs[r], spare.Runs()[r]);
    StorePrefetchHint(plan.count, spare.count);
    StorePrefetchHint(plan.reachedCount, spare.reachedCount);
    StorePrefetchHint(plan.runCount, spare.runCount);
    std::memcpy(spare.hot, held, planBytes);
    spare.count = count;
    spare.reachedCount = reachedCount;
    spare.runCount = runCount;
}

// Whether a layout set aside matches the graph as it is now: each block
// unchanged since (its stamp) or holding the same inputs in the same
// places, and each node the plan reaches through a block changed meanwhile
// of a class that gives the same steps, as a node made anew where one was
// destroyed may be. Parents before their inputs, as PlanMatchesGraph. The
// blocks found the same take their stamps of now.
bool SpareMatchesGraph(WalkPlan& spare, const Playable* root)
{
    const std::size_t count = spare.count;
    if (count == 0 || spare.cold.size() != count || spare.cold[0].node != root)
        return false;
    std::uint64_t reachedAnew = 1;
    for (std::size_t k = 0; k < count; ++k)
    {
        WalkPlan::Cold& cold = spare.cold[k];
        if ((reachedAnew >> k & 1) != 0 && StepFlags(cold.node) != cold.step.flags)
            return false;
        const PortBlock* ports = cold.node->GetPorts();
        if (ports != cold.ports)
            return false;
        if (ports->stamp == cold.stamp)
            continue;
        std::size_t child = k + 1;
        for (std::size_t i = 0; i < ports->inputs.size(); ++i)
        {
            const PlayablePort& input = ports->inputs[i];
            if (input.connection == nullptr)
                continue;
            if (child >= cold.step.end)
                return false;
            const WalkPlan::Cold& source = spare.cold[child];
            if (source.node != input.connection || source.inputIndex != i || source.weight != &input.weight)
                return false;
            reachedAnew |= std::uint64_t(1) << child;
            child = source.step.end;
        }
        if (child != cold.step.end)
            return false;
        cold.stamp = ports->stamp;
    }
    return true;
}

// A graph back at the layout set aside takes that plan back, at the epoch
// read before, with its play states read again; the plan's own layout goes
// aside in its turn. A state machine's graph goes back and forth between two
// layouts as each transition's end swaps the states' mixers.
bool TakeSparePlan(WalkPlan& plan, const Playable* root, std::uint64_t epoch)
{
    const std::uint64_t playStates = s_PlayStateEpoch.load(std::memory_order_relaxed);
    if (plan.spare == nullptr || !SpareMatchesGraph(*plan.spare, root))
        return false;
    ExchangeLayouts(plan, *plan.spare);
    plan.valid = true;
    plan.tooLarge = false;
    plan.epoch = epoch;
    ReadPlayStates(plan, playStates);
    return true;
}

// Before a new plan is made over a layout that was whole: the layout goes
// aside in place of the one there.
void SetPlanAside(WalkPlan& plan)
{
    if (plan.count == 0 || plan.cold.size() != plan.count)
        return;
    if (plan.spare == nullptr)
    {
        // The new plan is made in the spare's steps: room for as many as
        // the layout set aside has, which the next one most often has too.
        plan.spare = NewDirector<WalkPlan>();
        plan.spare->cold.reserve(plan.cold.size());
    }
    ExchangeLayouts(plan, *plan.spare);
}

void AddToFootprint(PlayableVisitor& visitor, const Playable* node, const PortBlock* ports)
{
    const char* object = reinterpret_cast<const char*>(node);
    visitor.footprint->Add(object, object + 64, ports, ports->inputs.data());
}

// The rest of a walk once a node's call changed the graph under the plan:
// the node's inputs as the call left them, then each ancestor's inputs
// after the one the walk came down, from the blocks the walk entered them
// with, as the walk that follows the ports goes on.
template <class OnNode>
void FinishWalkOffPlan(PlayableVisitor& visitor, const WalkPlan& plan, const float* weights, std::size_t step,
                       const OnNode& onNode)
{
    Playable* node = plan.cold[step].node;
    const PortBlock* ports = node->GetPorts();
    if (visitor.footprint != nullptr)
        AddToFootprint(visitor, node, ports);
    VisitInputs(visitor, node, ports, weights[step], onNode);
    for (std::size_t child = step; child != 0;)
    {
        const std::size_t parent = plan.cold[child].step.parent;
        VisitInputs(visitor, plan.cold[parent].node, plan.cold[parent].ports, weights[parent], onNode,
                    plan.cold[child].inputIndex + 1);
        child = parent;
    }
}

// The input hashes of the steps from first to last, as a walk that skips
// them leaves out.
std::uint64_t HashOfSteps(const WalkPlan& plan, std::size_t first, std::size_t last)
{
    std::uint64_t hash = 0;
    for (std::size_t k = first; k < last; ++k)
        hash ^= plan.cold[k].inputHash;
    return hash;
}

// What became of a walk's plan after a call that moved the epoch or the
// play-state stamp.
enum class PlanAfterChange
{
    // It still holds, at the new epoch, its play states read again.
    Kept,
    // The walk was finished off it.
    Left,
    // The root's call moved the graph to the layout set aside, which the
    // plan holds now: the walk below the root goes by it.
    Retaken,
};

// The hash handed in covers every step but the subtrees skipped so far; the
// walk that follows the ports has reached only those up to this one.
[[gnu::noinline]] PlanAfterChange KeepPlanAfterChange(PlayableVisitor& visitor, WalkPlan& plan, const float* weights,
                                                      std::size_t step, const FrameInfo& frame)
{
    const std::uint64_t now = s_TopologyEpoch.load(std::memory_order_relaxed);
    if (now != plan.epoch)
    {
        if (!PlanMatchesGraph(plan))
        {
            plan.valid = false;
            if (step == 0 && TakeSparePlan(plan, plan.cold[0].node, now))
                return PlanAfterChange::Retaken;
            visitor.topologyHash ^= HashOfSteps(plan, step + 1, plan.count);
            FinishWalkOffPlan(visitor, plan, weights, step, [&frame](Playable& node) { node.PrepareFrame(frame); });
            return PlanAfterChange::Left;
        }
        plan.epoch = now;
    }
    const std::uint64_t playStates = s_PlayStateEpoch.load(std::memory_order_relaxed);
    if (playStates != plan.playStates)
        ReadPlayStates(plan, playStates);
    return PlanAfterChange::Kept;
}

bool PlanMayHaveMoved(const WalkPlan& plan, std::uint64_t epoch)
{
    return s_TopologyEpoch.load(std::memory_order_relaxed) != epoch ||
           s_PlayStateEpoch.load(std::memory_order_relaxed) != plan.playStates;
}

// A node whose call does work of its own (an Animator's controller runs
// its state machines there) goes down the graph below it, and through
// records no walk reaches, one pointer at a time, each load waiting for the
// one before. The plan holds the addresses already: the nodes the walk
// reads, the runs their calls read and the ports (each step's weight lies
// in its parent's ports) are asked for before the first call, so that
// their misses overlap, and with the walk before when that walk's job asks.
// A hint only: the walk and the calls read these lines anyway. Read as
// MakePlan publishes them: the job before may ask on another thread than
// the walk's.
void PrefetchPlannedNodes(const WalkPlan& plan)
{
    const std::size_t count = LoadPrefetchHint(plan.count);
    const int reachedCount = LoadPrefetchHint(plan.reachedCount);
    const int runCount = LoadPrefetchHint(plan.runCount);
    const auto* reached = reinterpret_cast<Playable* const*>(plan.hot + WalkPlan::ReachedOffset(count));
    for (int r = 0; r < reachedCount; ++r)
        PrefetchLines(LoadPrefetchHint(reached[r]), kReachedNodeBytes);
    const auto* runs = reinterpret_cast<const std::uintptr_t*>(reached + reachedCount);
    for (int r = 0; r < runCount; ++r)
    {
        PrefetchLineRun(LoadPrefetchHint(runs[r]));
    }
    // GCC 12 counts a function of prefetches alone as pure and drops its
    // call, loops and all, where it inlines: the empty volatile statement
    // keeps them, and orders nothing else.
    asm volatile("");
}

template <bool Gather, bool RootCalled = false>
void WalkByPlan(PlayableVisitor& visitor, WalkPlan& plan, const FrameInfo& frame, bool asked);

// The walk below a root whose call moved the graph to the plan's layout set
// aside; out of line, so that the frame's walk stays whole where it inlines.
template <bool Gather>
[[gnu::noinline]] void WalkBelowRetakenRoot(PlayableVisitor& visitor, WalkPlan& plan, const FrameInfo& frame)
{
    // The nodes were read by the root's call and the check.
    WalkByPlan<Gather, true>(visitor, plan, frame, true);
}

// The PrepareFrame walk by the plan: the same calls, in the same order, and
// the same hash, count and footprint as following the ports.
template <bool Gather, bool RootCalled>
void WalkByPlan(PlayableVisitor& visitor, WalkPlan& plan, const FrameInfo& frame, bool asked)
{
    const float* const* const inputWeights = plan.Weights();
    const WalkPlan::Step* const steps = plan.Steps();
    Playable* const* const reached = plan.Reached();
    const std::size_t count = plan.count;
    float weights[WalkPlan::kMaxSteps];
    weights[0] = 1.0f;
    visitor.topologyHash = 0;
    visitor.visited = 1;
    visitor.allScriptless = true;
    std::uint64_t epoch = plan.epoch;
    std::uint64_t hash = plan.hash;
    if (!asked)
        PrefetchPlannedNodes(plan);
    if (!RootCalled && (steps[0].flags & WalkPlan::kCallsPrepareFrame) != 0)
    {
        reached[steps[0].reached]->PrepareFrame(frame);
        if (PlanMayHaveMoved(plan, epoch))
        {
            visitor.topologyHash = hash;
            const PlanAfterChange after = KeepPlanAfterChange(visitor, plan, weights, 0, frame);
            if (after == PlanAfterChange::Retaken)
            {
                WalkBelowRetakenRoot<Gather>(visitor, plan, frame);
                return;
            }
            if (after == PlanAfterChange::Left)
                return;
            epoch = plan.epoch;
        }
    }
    if (Gather)
        AddToFootprint(visitor, plan.cold[0].node, plan.cold[0].ports);
    if (!Gather && plan.quietBelowRoot)
    {
        // Every step is visited but those in a subtree left out, which
        // only a step that is not always visited leaves out.
        std::uint32_t visited = std::uint32_t(count);
        for (std::uint64_t tested = plan.tested; tested != 0; tested &= tested - 1)
        {
            const std::size_t k = std::size_t(std::countr_zero(tested));
            if (*inputWeights[k - 1] > 0.0f)
                continue;
            const WalkPlan::Step& step = steps[k];
            const bool playing = (step.flags & WalkPlan::kKeepsPlayState) != 0
                                     ? (step.flags & WalkPlan::kPlaying) != 0
                                     : reached[step.reached]->GetPlayState() == 1;
            if (playing)
                continue;
            visited -= std::uint32_t(step.end - k);
            if (step.end > k + 1)
            {
                hash ^= HashOfSteps(plan, k + 1, step.end);
                // Nothing in the subtree is tested; the step's own bit
                // stays for the loop to clear.
                tested &= ~((std::uint64_t(2) << (step.end - 1)) - 1);
                tested |= std::uint64_t(1) << k;
            }
        }
        visitor.topologyHash = hash;
        visitor.visited = visited;
        return;
    }
    std::uint32_t visited = 1;
    for (std::size_t k = 1; k < count;)
    {
        const WalkPlan::Step& step = steps[k];
        if ((step.flags & WalkPlan::kVisitedAlways) != 0)
        {
            ++visited;
            // A leaf's weight is not even read.
            if ((step.flags & WalkPlan::kHasInputs) != 0)
                weights[k] = *inputWeights[k - 1] * weights[step.parent];
            if (Gather)
                AddToFootprint(visitor, plan.cold[k].node, plan.cold[k].ports);
            ++k;
            continue;
        }
        const float weight = *inputWeights[k - 1];
        if (!(weight > 0.0f))
        {
            const bool playing = (step.flags & WalkPlan::kKeepsPlayState) != 0
                                     ? (step.flags & WalkPlan::kPlaying) != 0
                                     : reached[step.reached]->GetPlayState() == 1;
            if (!playing)
            {
                if (step.end > k + 1)
                    hash ^= HashOfSteps(plan, k + 1, step.end);
                k = step.end;
                continue;
            }
        }
        ++visited;
        const float sourceWeight = weight * weights[step.parent];
        weights[k] = sourceWeight;
        if (sourceWeight > 0.0f && (step.flags & WalkPlan::kCallsNow) != 0)
        {
            reached[step.reached]->PrepareFrame(frame);
            if (PlanMayHaveMoved(plan, epoch))
            {
                visitor.topologyHash = hash;
                visitor.visited = visited;
                if (KeepPlanAfterChange(visitor, plan, weights, k, frame) == PlanAfterChange::Left)
                    return;
                epoch = plan.epoch;
            }
        }
        if (Gather)
            AddToFootprint(visitor, plan.cold[k].node, plan.cold[k].ports);
        ++k;
    }
    visitor.topologyHash = hash;
    visitor.visited = visited;
}

// The steps a walk visits at the weights and play states the plan last
// read, as bits.
std::uint64_t VisitedSteps(const WalkPlan& plan)
{
    const float* const* const inputWeights = plan.Weights();
    const WalkPlan::Step* const steps = plan.Steps();
    Playable* const* const reached = plan.Reached();
    std::uint64_t visited = 1;
    for (std::size_t k = 1; k < plan.count;)
    {
        const WalkPlan::Step& step = steps[k];
        const bool playing = (step.flags & WalkPlan::kKeepsPlayState) != 0
                                 ? (step.flags & WalkPlan::kPlaying) != 0
                                 : reached[step.reached]->GetPlayState() == 1;
        if (*inputWeights[k - 1] > 0.0f || playing)
        {
            visited |= std::uint64_t(1) << k;
            ++k;
        }
        else
            k = step.end;
    }
    return visited;
}

int FindKeptFootprint(const WalkPlan& plan, std::uint64_t shape, std::uint64_t visited)
{
    const KeptFootprints& kept = *plan.keptFootprints;
    for (std::size_t k = 0; k < kept.count; ++k)
        if (kept.layouts[k] == plan.layout && kept.steps[k] == visited && kept.footprints[k].IsFilledFor(shape))
            return int(k);
    return -1;
}

// A footprint just gathered by a walk that leaves its plan whole, kept
// aside in place of one of the same key or else of the oldest.
void KeepFootprint(WalkPlan& plan, const AccessFootprint& footprint, std::uint64_t shape)
{
    if (!plan.valid)
        return;
    if (plan.keptFootprints == nullptr)
        plan.keptFootprints = NewDirector<KeptFootprints>();
    KeptFootprints& kept = *plan.keptFootprints;
    const std::uint64_t visited = VisitedSteps(plan);
    const int same = FindKeptFootprint(plan, shape, visited);
    const std::size_t slot = same >= 0 ? std::size_t(same) : kept.next;
    kept.footprints[slot].CopyFrom(footprint);
    kept.steps[slot] = visited;
    kept.layouts[slot] = plan.layout;
    if (same < 0)
    {
        kept.next = std::uint8_t((slot + 1) % KeptFootprints::kCount);
        if (kept.count < KeptFootprints::kCount)
            ++kept.count;
    }
}

// After a walk that reached another shape than the footprint holds: the
// footprint kept for it taken back, else the footprint let go for the next
// walk to gather. Whether it holds the shape now.
bool RetakeFootprint(const WalkPlan* plan, AccessFootprint& footprint, std::uint64_t shape)
{
    if (plan != nullptr && plan->valid && plan->keptFootprints != nullptr)
    {
        const int kept = FindKeptFootprint(*plan, shape, VisitedSteps(*plan));
        if (kept >= 0)
        {
            footprint.CopyFrom(plan->keptFootprints->footprints[kept]);
            return true;
        }
    }
    footprint.Unkey();
    return false;
}

// Asked: the job before asked for what the walk by the plan reads.
void ProcessPrepareItem(PrepareFrameItem& item, bool asked = false)
{
    PlayerRecord& record = *item.record;
    PlayableVisitor visitor;
    visitor.visitZeroWeightPlaying = true;
    visitor.testScriptless = false;
    const FrameInfo& frame = record.frame;
    WalkPlan* plan = item.plan;
    const std::uint64_t epoch = s_TopologyEpoch.load(std::memory_order_relaxed);
    if (plan != nullptr && plan->valid && plan->epoch != epoch)
    {
        plan->valid = plan->cold[0].node == item.root && PlanMatchesGraph(*plan);
        plan->epoch = epoch;
    }
    // A plan too large at an epoch that still stands is not tried again,
    // nor the layout set aside.
    if (plan != nullptr && !plan->valid && item.root != nullptr && !(plan->tooLarge && plan->epoch == epoch))
        TakeSparePlan(*plan, item.root, epoch);
    // A plan is only ever made for its item's root, checked again above.
    const bool byPlan = plan != nullptr && plan->valid;
    // The footprint is gathered again only after a walk that reached another
    // shape than the one it holds, and than those kept aside: a steady
    // graph's walk only asks for it, and a walk by the plan, which knows its
    // key, does not even read it.
    AccessFootprint* footprint = FootprintOf(item);
    const bool keyKnown = footprint != nullptr && byPlan && plan->footprintKeyed;
    if (footprint != nullptr && !keyKnown)
    {
        footprint->Prefetch();
        if (!footprint->IsKeyed())
        {
            footprint->Clear();
            visitor.footprint = footprint;
        }
    }
    if (byPlan)
    {
        const std::uint64_t playStates = s_PlayStateEpoch.load(std::memory_order_relaxed);
        if (plan->playStates != playStates)
            ReadPlayStates(*plan, playStates);
        if (visitor.footprint != nullptr)
            WalkByPlan<true>(visitor, *plan, frame, asked);
        else
            WalkByPlan<false>(visitor, *plan, frame, asked);
        // A call that moved the graph off the plan may have moved it to the
        // layout set aside (a transition's end): taken back now, from the
        // graph as the walk left it, the footprint kept for the shape the
        // walk reached is found with it.
        if (!plan->valid)
            TakeSparePlan(*plan, item.root, s_TopologyEpoch.load(std::memory_order_relaxed));
    }
    else
    {
        VisitNodes(visitor, item.root, nullptr, 1.0f, [&frame](Playable& node) { node.PrepareFrame(frame); });
        // From the graph as the walk left it: only this thread changes it,
        // so that the epoch read now is one at which the plan holds.
        if (plan != nullptr && item.root != nullptr && !(plan->tooLarge && plan->epoch == epoch))
        {
            SetPlanAside(*plan);
            MakePlan(*plan, item.root, s_TopologyEpoch.load(std::memory_order_relaxed));
        }
    }
    if (footprint != nullptr)
    {
        const std::uint64_t shape = WalkShape(visitor);
        bool keyed = true;
        if (keyKnown)
        {
            if (plan->footprintKey != shape)
                keyed = RetakeFootprint(plan, *footprint, shape);
        }
        else if (visitor.footprint != nullptr)
        {
            // The plan is read with the nodes, from memory of its own.
            if (plan != nullptr && plan->valid)
            {
                const char* first = reinterpret_cast<const char*>(plan);
                const char* last = static_cast<const char*>(plan->HotEnd()) - 1;
                for (const char* line = first; line <= last; line += 64)
                    footprint->Add(line);
                footprint->Add(last);
            }
            footprint->SetKey(shape);
            if (plan != nullptr)
                KeepFootprint(*plan, *footprint, shape);
        }
        else if (!footprint->IsFilledFor(shape))
            keyed = RetakeFootprint(plan, *footprint, shape);
        if (plan != nullptr)
        {
            plan->footprintKeyed = plan->valid && keyed;
            plan->footprintKey = shape;
        }
    }
    std::uint64_t unplanned = 0;
    std::uint64_t& walked = plan != nullptr ? plan->topologyHash : unplanned;
    if (visitor.topologyHash != walked)
    {
        record.frame.flags |= FrameInfo::kTopologyChanged;
        if (item.player != nullptr)
            item.player->OnGraphTopologyChanged(record.frame, item.root, item.outputIndex);
        walked = visitor.topologyHash;
    }
}

// Where the item lies whose walk the thread's last job asked for; an
// address only, as the batch may be gone by the thread's next job.
thread_local std::uintptr_t s_AskedItem = 0;

void PrepareItemJob(void* userData, unsigned index)
{
    dynamic_array<PrepareFrameItem>& items = *static_cast<dynamic_array<PrepareFrameItem>*>(userData);
    // The graphs of a batch are far apart in memory, and the state machines
    // under a controller find their lines one after another. A thread takes
    // the batch's items in runs, in order, so each job asks for the next
    // item's walk while its own goes on: the plan of the item after next,
    // and from the next item's plan, asked for by the job before, what that
    // walk and its calls read. The first job of a run asks for its own.
    const std::size_t count = items.size();
    PrepareFrameItem& item = items[index];
    const bool asked = s_AskedItem == reinterpret_cast<std::uintptr_t>(&item);
    if (!asked && item.plan != nullptr)
        PrefetchLines(item.plan, kPlanLinesAhead * 64);
    if (index + 2 < count && items[index + 2].plan != nullptr)
        PrefetchLines(items[index + 2].plan, kPlanLinesAhead * 64);
    s_AskedItem = 0;
    if (index + 1 < count)
    {
        const PrepareFrameItem& next = items[index + 1];
        __builtin_prefetch(&next.record->frame);
        if (next.plan != nullptr)
        {
            if (!asked)
                PrefetchLines(next.plan, kPlanLinesAhead * 64);
            PrefetchPlannedNodes(*next.plan);
            s_AskedItem = reinterpret_cast<std::uintptr_t>(&next);
        }
    }
    ProcessPrepareItem(item, asked);
}

// Worker jobs the calling thread waits for; inline when there is no queue.
void RunForEach(JobForEachFunc* function, void* userData, unsigned count)
{
    if (count == 0)
        return;
    if (GetJobQueue() == nullptr)
    {
        for (unsigned i = 0; i < count; ++i)
            function(userData, i);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, function, userData, int(count), nullptr);
    SyncFence(fence);
}

[[maybe_unused]] int s_DirectorModuleRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateDirectorModule(); }, [](void*) { DestroyDirectorModule(); }, 0, nullptr);
} // namespace

// ---- PlayableVisitor

void PlayableVisitor::Visit(Playable* node, Playable* parent, float weight)
{
    if (callback == nullptr)
        VisitNodes(*this, node, parent, weight, [](Playable&) {});
    else
        VisitNodes(*this, node, parent, weight, [this](Playable& visited) { callback(visited, userData); });
}

// ---- PlayerRecord

PlayerRecord::PlayerRecord()
    : players(kMemDirector), roots(kMemDirector), topologyHashes(kMemDirector), outputIndices(kMemDirector),
      walkPlans(kMemDirector)
{
}

PlayerRecord::~PlayerRecord()
{
    if (userDataHandle != 0)
        FreeGCHandle(userDataHandle);
    for (WalkPlan* plan : walkPlans)
        DeleteDirector(plan);
}

namespace
{
// Records are carved in the order they are made from slabs of their own:
// every frame the module advances each record and the stages read each
// one's frame, and records made one by one among the players' other
// allocations lie a page apart each, so that every turn would wait for a
// page walk and a line no prefetcher foresaw. Main thread, as the records'
// making and freeing. A slab goes back only once no record is left, which
// keeps the free list from having to know the slab of each slot.
constexpr std::size_t kRecordsPerSlab = 64;

struct RecordSlab
{
    alignas(PlayerRecord) unsigned char slots[kRecordsPerSlab][sizeof(PlayerRecord)];
    RecordSlab* next;
};

struct FreeRecordSlot
{
    FreeRecordSlot* next;
};

struct RecordPool
{
    RecordSlab* slabs;
    FreeRecordSlot* freeSlots;
    // Slots of the newest slab never handed out yet, taken in address order.
    std::size_t untouched;
    std::size_t live;
};
RecordPool s_RecordPool{};

void* TakeRecordSlot()
{
    RecordPool& pool = s_RecordPool;
    ++pool.live;
    if (FreeRecordSlot* slot = pool.freeSlots)
    {
        pool.freeSlots = slot->next;
        return slot;
    }
    if (pool.untouched == 0)
    {
        auto* slab = static_cast<RecordSlab*>(
            LabelledNew(sizeof(RecordSlab), kMemDirector, alignof(RecordSlab), __FILE__, __LINE__));
        slab->next = pool.slabs;
        pool.slabs = slab;
        pool.untouched = kRecordsPerSlab;
    }
    return pool.slabs->slots[kRecordsPerSlab - pool.untouched--];
}

void GiveRecordSlot(void* memory)
{
    RecordPool& pool = s_RecordPool;
    auto* slot = static_cast<FreeRecordSlot*>(memory);
    slot->next = pool.freeSlots;
    pool.freeSlots = slot;
    if (--pool.live != 0)
        return;
    for (RecordSlab* slab = pool.slabs; slab != nullptr;)
    {
        RecordSlab* next = slab->next;
        LabelledFree(slab, kMemDirector);
        slab = next;
    }
    pool = RecordPool{};
}

void DeletePlayerRecord(PlayerRecord* record)
{
    record->~PlayerRecord();
    GiveRecordSlot(record);
}
} // namespace

PlayerRecord* NewPlayerRecord()
{
    PlayerRecord* record = new (TakeRecordSlot()) PlayerRecord();
    record->Init();
    return record;
}

void PlayerRecord::Init()
{
    timeMode = 0;
    advancedLater = nullptr;
    players.clear();
    roots.clear();
    topologyHashes.clear();
    outputIndices.clear();
    for (WalkPlan* plan : walkPlans)
        DeleteDirector(plan);
    walkPlans.clear();
    frame = FrameInfo();
    stage = 2;
    started = false;
    deleteWhenRemoved = false;
    userDataHandle = 0;
}

void PlayerRecord::SetTimeMode(std::int32_t mode)
{
    if (mode == kManual && s_Module != nullptr)
        s_Module->RemovePlayerRecord(this);
    timeMode = mode;
}

void PlayerRecord::SetStage(std::int32_t value)
{
    if (!started && value >= 0 && value < DirectorModule::kStageCount)
        stage = value;
}

void PlayerRecord::Bind(Playable* root, DirectorPlayer* player, std::int32_t outputIndex, ScriptingObjectPtr userData)
{
    if (root == nullptr)
    {
        ReportLogEntry("The playable you are trying to bind is null.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    if (player == nullptr)
    {
        ReportLogEntry("The player you are trying to bind is null.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    players.push_back(player);
    outputIndices.push_back(outputIndex < 0 ? root->GetOutputCount() - 1 : outputIndex);
    roots.push_back(root);
    frame.updateId = 0;
    if (userData != nullptr)
    {
        if (userDataHandle != 0)
            FreeGCHandle(userDataHandle);
        userDataHandle = NewGCHandle(userData);
    }
    PlayableVisitor visitor;
    visitor.callback = &PrepareNode;
    visitor.userData = &frame;
    visitor.visitZeroWeightPlaying = true;
    visitor.Visit(root, nullptr, 1.0f);
    frame.allScriptless = visitor.allScriptless;
    topologyHashes.push_back(visitor.topologyHash);
    walkPlans.push_back(NewDirector<WalkPlan>());
}

void PlayerRecord::Start()
{
    if (started)
        return;
    frame.userData = userDataHandle != 0 ? GetGCHandleTarget(userDataHandle) : nullptr;
    if (timeMode != kManual)
        GetDirectorModule().AddPlayerRecord(this);
    started = true;
}

void PlayerRecord::Stop()
{
    if (!started)
        return;
    GetDirectorModule().QueueRecordRemoval(this);
    started = false;
}

void PlayerRecord::Release()
{
    deleteWhenRemoved = true;
    if (userDataHandle != 0)
        FreeGCHandle(userDataHandle);
    userDataHandle = 0;
    frame.userData = nullptr;
    // A record never started is not in the module: it goes through the
    // removal queue all the same, so that it is freed.
    started = true;
    Stop();
}

// The build names no processor that has a write prefetch, and without one
// the compiler makes the prefetch below a read: the record's line then comes
// shared from the processor whose prepare job read it last frame, and the
// stores wait a second time to own it. Every x86-64 processor takes the
// instruction, the older ones as a no-op.
#if defined(__x86_64__)
#define ORVAN_DIRECTOR_WRITE_PREFETCH __attribute__((target("prfchw")))
#else
#define ORVAN_DIRECTOR_WRITE_PREFETCH
#endif

ORVAN_DIRECTOR_WRITE_PREFETCH void PlayerRecord::AdvanceTime(double deltaTime)
{
    // Records lie apart on the heap: without it each turn waits for its line.
    __builtin_prefetch(advancedLater, 1);
    frame.flags = 0;
    const TimeManager* time = GetTimeManager();
    frame.timeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    frame.updateId += 1;
    frame.previousTime = frame.time;
    frame.time = frame.time + deltaTime;
}

// ---- DirectorModule

DirectorModule::DirectorModule()
    : m_FrameRecords(kMemDirector), m_FixedRecords(kMemDirector), m_CallbackCache(kMemDirector),
      m_WatchingPlayers(kMemDirector)
{
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        m_ParallelItems[stage].set_memory_label(kMemDirector);
        m_MainThreadItems[stage].set_memory_label(kMemDirector);
        m_ProcessGroups[stage].set_memory_label(kMemDirector);
    }
    for (AtomicStack*& stack : m_FreeBlocks)
        stack = CreateAtomicStack();
    m_RecordRemovalQueue = CreateAtomicStack();
    m_RecordAddQueue = CreateAtomicStack();
    m_DestroyQueue = CreateAtomicStack();
    m_HandlePool = CreateAtomicStack();
    m_IssuedHandles = CreateAtomicStack();
    for (int i = 0; i < kPreallocatedHandleNodes; ++i)
    {
        HandleNode* node = NewDirector<HandleNode>();
        node->version = 11;
        m_HandlePool->Push(&node->link);
    }
}

DirectorModule::~DirectorModule()
{
    DrainRemovals();
    // Playables destroyed since the last frame are freed with the module: no
    // frame will come to free them.
    DrainDestructions();
    for (AtomicStack* stack : m_FreeBlocks)
    {
        for (AtomicNode* node = stack->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            DeleteDirector(reinterpret_cast<PortBlock*>(node));
            node = next;
        }
        DestroyAtomicStack(stack);
    }
    for (AtomicStack* queue : {m_RecordRemovalQueue, m_RecordAddQueue, m_DestroyQueue})
    {
        for (AtomicNode* node = queue->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            LabelledFree(node, kMemDirector);
            node = next;
        }
        DestroyAtomicStack(queue);
    }
    for (AtomicStack* nodes : {m_HandlePool, m_IssuedHandles})
    {
        for (AtomicNode* node = nodes->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            DeleteDirector(reinterpret_cast<HandleNode*>(node));
            node = next;
        }
        DestroyAtomicStack(nodes);
    }
}

void DirectorModule::PushEntry(AtomicStack* stack, void* payload)
{
    auto* entry = static_cast<AtomicNode*>(
        LabelledNew(sizeof(AtomicNode), kMemDirector, alignof(AtomicNode), __FILE__, __LINE__));
    entry->m_Next = nullptr;
    entry->m_Data[0] = payload;
    stack->Push(entry);
}

void DirectorModule::AddPlayerRecord(PlayerRecord* record)
{
    if (m_Processing)
        PushEntry(m_RecordAddQueue, record);
    else
        ScheduleRecord(record);
}

// Each record names the one kAdvanceAhead turns later, in the order the
// frame and fixed steps advance them.
void DirectorModule::LinkAdvanceOrder()
{
    constexpr std::size_t kAdvanceAhead = 8;
    for (dynamic_array<PlayerRecord*>* records : {&m_FrameRecords, &m_FixedRecords})
    {
        const std::size_t count = records->size();
        for (std::size_t i = 0; i < count; ++i)
            (*records)[i]->advancedLater = i + kAdvanceAhead < count ? (*records)[i + kAdvanceAhead] : nullptr;
    }
    m_RecordsMoved = false;
}

void DirectorModule::ScheduleRecord(PlayerRecord* record)
{
    (record->stage == 0 ? m_FixedRecords : m_FrameRecords).push_back(record);
    m_RecordsMoved = true;
    const int stage = record->stage;
    for (std::size_t j = 0; j < record->players.size(); ++j)
    {
        PrepareFrameItem item;
        item.record = record;
        item.player = record->players[j];
        item.outputIndex = record->outputIndices[j];
        item.root = record->roots[j];
        item.plan = record->walkPlans[j];
        item.plan->topologyHash = record->topologyHashes[j];
        (record->frame.allScriptless ? m_ParallelItems : m_MainThreadItems)[stage].push_back(item);

        dynamic_array<ProcessCallbackEntry> callbacks(kMemTempAlloc);
        item.player->AddProcessCallbacks(callbacks);
        for (const ProcessCallbackEntry& entry : callbacks)
        {
            if (entry.stage < 0 || entry.stage >= kStageCount)
                continue;
            dynamic_array<ProcessGroup>& groups = m_ProcessGroups[entry.stage];
            ProcessGroup* group = nullptr;
            for (ProcessGroup& candidate : groups)
                if (candidate.callback == entry.callback)
                    group = &candidate;
            if (group == nullptr)
            {
                group = &groups.push_back();
                group->callback = entry.callback;
                group->items.set_memory_label(kMemDirector);
            }
            PrepareFrameItem processItem = item;
            processItem.plan = nullptr;
            group->items.push_back(processItem);
        }
    }
}

void DirectorModule::QueueRecordRemoval(PlayerRecord* record)
{
    PushEntry(m_RecordRemovalQueue, record);
}

void DirectorModule::RemovePlayerRecord(PlayerRecord* record)
{
    bool found = false;
    for (dynamic_array<PlayerRecord*>* records : {&m_FrameRecords, &m_FixedRecords})
        RemoveSwapping(*records, [&](PlayerRecord* candidate) {
            found = found || candidate == record;
            return candidate == record;
        });
    if (!found)
        return;
    m_RecordsMoved = true;
    const auto ofRecord = [record](const PrepareFrameItem& item) { return item.record == record; };
    if (record->stage >= 0 && record->stage < kStageCount)
    {
        RemoveSwapping(m_ParallelItems[record->stage], ofRecord);
        RemoveSwapping(m_MainThreadItems[record->stage], ofRecord);
    }
    for (dynamic_array<ProcessGroup>& groups : m_ProcessGroups)
        for (ProcessGroup& group : groups)
            RemoveSwapping(group.items, ofRecord);
}

void DirectorModule::UnregisterPlayer(DirectorPlayer* player)
{
    std::vector<PlayerRecord*> doomed;
    for (dynamic_array<PlayerRecord*>* records : {&m_FrameRecords, &m_FixedRecords})
        for (PlayerRecord* record : *records)
        {
            bool holds = false;
            for (DirectorPlayer* candidate : record->players)
                holds = holds || candidate == player;
            if (holds && record->players.size() < 2)
                doomed.push_back(record);
        }
    for (PlayerRecord* record : doomed)
        RemovePlayerRecord(record);
    for (std::size_t i = 0; i < m_WatchingPlayers.size(); ++i)
        if (m_WatchingPlayers[i] == player)
        {
            m_WatchingPlayers.erase(m_WatchingPlayers.begin() + std::ptrdiff_t(i));
            m_WatchingChanges += 1;
            break;
        }
}

void DirectorModule::WatchPlayer(DirectorPlayer* player)
{
    for (DirectorPlayer* watching : m_WatchingPlayers)
        if (watching == player)
            return;
    m_WatchingPlayers.push_back(player);
}

void DirectorModule::TellPlayersOfChange(Playable* node)
{
    if (node == nullptr || m_WatchingPlayers.empty())
        return;
    // Connect refuses a cycle: the outputs lead to the graph's root.
    Playable* root = node;
    while (Playable* consumer = root->GetOutput(0))
        root = consumer;
    dynamic_array<DirectorPlayer*> players(m_WatchingPlayers, kMemTempAlloc);
    for (DirectorPlayer* player : players)
    {
        PlayerRecord* record = player->GetRecord();
        if (record == nullptr)
            continue;
        for (std::size_t i = 0; i < record->roots.size(); ++i)
            if (record->roots[i] == root)
            {
                player->OnGraphTopologyChanged(record->frame, root, record->outputIndices[i]);
                break;
            }
    }
}

std::int16_t DirectorModule::CacheScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    if (auto found = m_CallbackIndex.find(klass); found != m_CallbackIndex.end())
        return found->second;
    ScriptingClassPtr top = klass;
    while (ScriptingClassGetParent(top) != nullptr)
        top = ScriptingClassGetParent(top);
    ScriptingClassPtr key = klass;
    while (key != top && ScriptingClassIsInflated(key))
        key = ScriptingClassGetParent(key);
    if (auto found = m_CallbackIndex.find(key); found != m_CallbackIndex.end())
        return found->second;

    ++m_CallbackSearches;
    ScriptCallbackCache entry;
    bool any = false;
    std::vector<ScriptingMethodPtr> methods;
    for (int which = 0; which < ScriptCallbackCache::kCount; ++which)
        for (ScriptingClassPtr c = key; c != nullptr && c != top && entry.methods[which].IsEmpty();
             c = ScriptingClassGetParent(c))
        {
            methods.clear();
            GetScriptingClassMethods(c, methods);
            for (ScriptingMethodPtr method : methods)
                if (std::strcmp(ScriptingMethodGetName(method), kCallbackNames[which]) == 0)
                {
                    entry.methods[which] = ScriptingMethod(method);
                    any = true;
                    break;
                }
        }
    if (!any)
    {
        m_CallbackIndex[key] = -1;
        return -1;
    }
    m_CallbackCache.push_back(entry);
    const auto index = std::int16_t(m_CallbackCache.size());
    m_CallbackIndex[key] = index;
    return index;
}

const ScriptCallbackCache& DirectorModule::GetCallbackCache(std::int16_t index) const
{
    return m_CallbackCache[std::size_t(index - 1)];
}

PortBlock* DirectorModule::AcquirePortBlock(std::int32_t sizeClass)
{
    PortBlock* block = reinterpret_cast<PortBlock*>(m_FreeBlocks[sizeClass]->Pop());
    if (block != nullptr)
        m_InUse[sizeClass].fetch_add(1);
    else
    {
        block = NewPortBlock(sizeClass);
        m_Total[sizeClass].fetch_add(1);
        m_InUse[sizeClass].fetch_add(1);
        std::int32_t expected = 0;
        while (!m_RefillRequested.compare_exchange_weak(expected, 1) && expected == 0)
        {
        }
    }
    block->inputs.clear();
    block->outputs.clear();
    StampPorts(block);
    return block;
}

void DirectorModule::ReleasePortBlock(PortBlock* block)
{
    if (block == nullptr)
        return;
    if (block->sizeClass == PortBlock::kPlacedClass)
    {
        block->~PortBlock();
        return;
    }
    m_InUse[block->sizeClass].fetch_sub(1);
    m_FreeBlocks[block->sizeClass]->Push(&block->link);
}

PortBlock* DirectorModule::GrowPortBlock(PortBlock* block)
{
    if (block->sizeClass == PortBlock::kPlacedClass)
    {
        // Out of the owner's room: the ports go to a pooled block large
        // enough for twice them, and the placed block ends here.
        std::int32_t sizeClass = 0;
        while (sizeClass < kSizeClassCount - 1 && (std::size_t(4) << sizeClass) <= block->inputs.capacity())
            ++sizeClass;
        PortBlock* grown = AcquirePortBlock(sizeClass);
        if (grown->inputs.capacity() <= block->inputs.capacity())
            grown->inputs.reserve(block->inputs.capacity() * 2);
        for (const PlayablePort& port : block->inputs)
            grown->inputs.push_back(port);
        for (const PlayablePort& port : block->outputs)
            grown->outputs.push_back(port);
        block->~PortBlock();
        return grown;
    }
    if (block->sizeClass >= kSizeClassCount - 1)
    {
        block->inputs.reserve(block->inputs.capacity() * 2);
        block->outputs.reserve(block->outputs.capacity() * 2);
        StampPorts(block);
        return block;
    }
    PortBlock* grown = AcquirePortBlock(block->sizeClass + 1);
    for (const PlayablePort& port : block->inputs)
        grown->inputs.push_back(port);
    for (const PlayablePort& port : block->outputs)
        grown->outputs.push_back(port);
    ReleasePortBlock(block);
    return grown;
}

void DirectorModule::RefillPortBlocks()
{
    if (m_RefillRequested.load() == 0)
        return;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        const std::int32_t total = m_Total[c].load();
        if (total < 1 || !m_FreeBlocks[c]->IsEmpty())
            continue;
        const int count = int(float(total) * m_GrowthFactor);
        for (int i = 0; i < count; ++i)
        {
            PortBlock* block = NewPortBlock(c);
            m_Total[c].fetch_add(1);
            m_FreeBlocks[c]->Push(&block->link);
        }
    }
    m_RefillRequested.store(0);
}

void DirectorModule::StampPorts(PortBlock* block)
{
    block->stamp = s_TopologyEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
}

void DirectorModule::StampPlayStates()
{
    s_PlayStateEpoch.fetch_add(1, std::memory_order_relaxed);
}

HandleNode* DirectorModule::AcquireHandleNode()
{
    HandleNode* node = nullptr;
    if (AtomicNode* pooled = m_HandlePool->Pop())
        node = reinterpret_cast<HandleNode*>(pooled);
    else
        node = NewDirector<HandleNode>();
    // Out of the pool for good, its link is free to list it as issued.
    m_IssuedHandles->Push(&node->link);
    return node;
}

namespace
{
// A source that scripts may not destroy (an Animator's own controller
// playable put under a script's mixer) is only let go: its owner frees it.
bool DestroyedWithConsumer(const Playable& source)
{
    return (source.GetAccessLocks() & Playable::kLockDestroy) == 0 &&
           (source.GetFlags() & Playable::kDestroyInProgress) == 0;
}

// A source whose ports its owner placed lives in that owner's memory (a
// controller's private graph): it stays connected for the owner to destroy
// with the node, never freed from the heap.
bool StaysWithItsOwner(const Playable* source)
{
    return source == nullptr || source->GetPorts()->sizeClass == PortBlock::kPlacedClass;
}

void CollectDestroyed(Playable* playable, dynamic_array<Playable*>& doomed)
{
    doomed.push_back(playable);
    for (std::int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        Playable* source = playable->GetInput(i);
        if (!StaysWithItsOwner(source) && DestroyedWithConsumer(*source))
            CollectDestroyed(source, doomed);
    }
}
} // namespace

void DirectorModule::DestroyPlayable(Playable* playable)
{
    if (playable == nullptr || (playable->GetFlags() & Playable::kDestroyInProgress) != 0)
        return;
    TellPlayersOfDestruction(playable);
    DestroyPlayableAndSources(playable);
}

// Before anything is disconnected: a player that evaluates a node of the
// doomed graph lets it go as it would any graph, and would otherwise go on
// walking it after the node is freed.
void DirectorModule::TellPlayersOfDestruction(Playable* playable)
{
    if (m_WatchingPlayers.empty())
        return;
    dynamic_array<Playable*> doomed(kMemTempAlloc);
    CollectDestroyed(playable, doomed);
    dynamic_array<DirectorPlayer*> players(m_WatchingPlayers);
    const std::uint32_t changes = m_WatchingChanges;
    for (DirectorPlayer* player : players)
    {
        if (m_WatchingChanges != changes &&
            std::find(m_WatchingPlayers.begin(), m_WatchingPlayers.end(), player) == m_WatchingPlayers.end())
            continue;
        player->OnPlayablesDestroyed(doomed);
    }
}

void DirectorModule::DestroyPlayableAndSources(Playable* playable)
{
    if ((playable->GetFlags() & Playable::kDestroyInProgress) != 0)
        return;
    playable->SetFlags(std::uint16_t(playable->GetFlags() | Playable::kDestroyInProgress));
    for (std::int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        Playable* source = playable->GetInput(i);
        if (StaysWithItsOwner(source))
            continue;
        const bool destroyed = DestroyedWithConsumer(*source);
        Playable::Disconnect(playable, i);
        if (destroyed)
            DestroyPlayableAndSources(source);
    }
    // A consumer that lives on (a script's mixer over the node) would
    // otherwise walk, weigh and hand out the freed node at its next visit.
    playable->DisconnectOutputs();
    PushEntry(m_DestroyQueue, playable);
}

void DirectorModule::AdvanceRecords(dynamic_array<PlayerRecord*>& records, bool fixed)
{
    if (records.empty())
        return;
    if (m_RecordsMoved)
        LinkAdvanceOrder();
    const TimeManager* time = GetTimeManager();
    AdvanceJob job{records.data(), 0.0, 0.0, 0.0, fixed};
    if (time != nullptr)
    {
        job.scaledDelta = time->GetDeltaTime();
        job.unscaledDelta = time->GetUnscaledDeltaTime();
        job.fixedDelta = time->GetFixedDeltaTime();
    }
    RunForEach(&AdvanceRecordJob, &job, unsigned(records.size()));
}

void DirectorModule::FrameTimeUpdate()
{
    RefillPortBlocks();
    AdvanceRecords(m_FrameRecords, false);
}

void DirectorModule::FixedTimeUpdate()
{
    AdvanceRecords(m_FixedRecords, true);
}

void DirectorModule::DrainRemovals()
{
    for (AtomicNode* entry = m_RecordRemovalQueue->PopAll(); entry != nullptr;)
    {
        AtomicNode* next = entry->Next();
        auto* record = static_cast<PlayerRecord*>(entry->m_Data[0]);
        LabelledFree(entry, kMemDirector);
        RemovePlayerRecord(record);
        if (record->deleteWhenRemoved)
            DeletePlayerRecord(record);
        entry = next;
    }
}

void DirectorModule::DrainDestructions()
{
    for (AtomicNode* entry = m_DestroyQueue->PopAll(); entry != nullptr;)
    {
        AtomicNode* next = entry->Next();
        auto* playable = static_cast<Playable*>(entry->m_Data[0]);
        LabelledFree(entry, kMemDirector);
        playable->ReleaseScriptObject();
        FreePlayable(playable);
        entry = next;
    }
}

void DirectorModule::DrainQueues()
{
    for (AtomicNode* entry = m_RecordAddQueue->PopAll(); entry != nullptr;)
    {
        AtomicNode* next = entry->Next();
        auto* record = static_cast<PlayerRecord*>(entry->m_Data[0]);
        LabelledFree(entry, kMemDirector);
        // Stopped again before it was scheduled: the removal below frees it.
        if (record->started)
            ScheduleRecord(record);
        entry = next;
    }
    DrainRemovals();
    DrainDestructions();
    if (m_RecordsMoved)
        LinkAdvanceOrder();
}

void DirectorModule::ProcessStage(int stage)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    DrainQueues();
    m_Processing = true;
    dynamic_array<PrepareFrameItem>& parallel = m_ParallelItems[stage];
    JobFence fence;
    const bool jobs = GetJobQueue() != nullptr && !parallel.empty();
    if (jobs)
        ScheduleJobForEach(fence, &PrepareItemJob, &parallel, int(parallel.size()), nullptr);
    else
        for (PrepareFrameItem& item : parallel)
            ProcessPrepareItem(item);
    for (std::size_t i = 0; i < m_MainThreadItems[stage].size(); ++i)
        ProcessPrepareItem(m_MainThreadItems[stage][i]);
    if (jobs)
        SyncFence(fence);
    dynamic_array<ProcessGroup>& groups = m_ProcessGroups[stage];
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i].callback(groups[i].items);
    m_Processing = false;
}

void DirectorModule::CleanupDomain()
{
    DrainRemovals();
    DrainDestructions();
    m_CallbackIndex.clear();
    m_CallbackCache.clear();
}

DirectorModule& GetDirectorModule()
{
    if (s_Module == nullptr)
        CreateDirectorModule();
    return *s_Module;
}

DirectorModule* GetDirectorModulePointer()
{
    return s_Module;
}

void CreateDirectorModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = NewDirector<DirectorModule>();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.DirectorPreFixedUpdate = &FrameTimeHook;
    hooks.DirectorFixedUpdate = &FixedTimeHook;
    hooks.DirectorFixedStage0 = &StageHook<0>;
    hooks.DirectorFixedStage1 = &StageHook<1>;
    hooks.DirectorUpdateStage2 = &StageHook<2>;
    hooks.DirectorUpdateStage3 = &StageHook<3>;
    hooks.DirectorUpdateStage4 = &StageHook<4>;
    hooks.DirectorLateStage5 = &StageHook<5>;
    hooks.DirectorRenderStage6 = &StageHook<6>;
    GlobalCallbacks::Get().exitPlayMode.Register(&OnExitPlayMode);
}

void DestroyDirectorModule()
{
    if (s_Module == nullptr)
        return;
    // The loop outlives the module: hooks left behind would run on freed
    // memory.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.DirectorPreFixedUpdate = nullptr;
    hooks.DirectorFixedUpdate = nullptr;
    hooks.DirectorFixedStage0 = nullptr;
    hooks.DirectorFixedStage1 = nullptr;
    hooks.DirectorUpdateStage2 = nullptr;
    hooks.DirectorUpdateStage3 = nullptr;
    hooks.DirectorUpdateStage4 = nullptr;
    hooks.DirectorLateStage5 = nullptr;
    hooks.DirectorRenderStage6 = nullptr;
    GlobalCallbacks::Get().exitPlayMode.Unregister(&OnExitPlayMode);
    DeleteDirector(s_Module);
    s_Module = nullptr;
}
