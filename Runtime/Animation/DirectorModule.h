#pragma once
// The director: the process-wide scheduler of playable graphs. A player
// (DirectorPlayer.h) binds the roots of its graphs into a PlayerRecord and
// starts it; the module then advances the record's time once per frame (or
// per fixed step), walks its graphs in the frame stage the record asked for
// calling each weighted node's PrepareFrame, and runs the players' own
// processing callbacks. It also owns the pooled port blocks of every node,
// the never-returned handle nodes, the per-class cache of script callbacks,
// and three lock-free queues through which changes made while a stage runs
// take effect at the next stage hook.
//
// Seven stages, 0-6: 0 right after the fixed-update scripts and 1 after the
// physics steps (once per fixed step); 2 after the update scripts, 3 after
// the delayed calls that follow them, 4 after the legacy animation update, 5
// after the late-update scripts and 6 before rendering (once per frame).
//
// Hooks on the main thread. Time advance and the PrepareFrame walk of graphs
// without script nodes run as worker jobs the hook waits for; the pools may
// be used from any thread.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/AccessFootprint.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <atomic>
#include <cstdint>
#include <map>

class AtomicStack;
class DirectorPlayer;
struct PlayerRecord;
struct WalkPlan;

struct FrameInfo
{
    static constexpr std::uint32_t kTopologyChanged = 1u << 0;

    std::uint32_t updateId = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
    bool allScriptless = true;
    std::uint32_t flags = 0;
    ScriptingObjectPtr userData = nullptr;
};

// Kept small: every pass over a stage's items reads them all.
struct PrepareFrameItem
{
    PlayerRecord* record = nullptr;
    DirectorPlayer* player = nullptr;
    Playable* root = nullptr;
    // The record's flat visit order of this root, for the PrepareFrame walk,
    // and the topology hash its last walk found; null in the processing
    // groups' items.
    WalkPlan* plan = nullptr;
    std::int32_t outputIndex = 0;
};

using ProcessCallback = void (*)(dynamic_array<PrepareFrameItem>& items);
struct ProcessCallbackEntry
{
    ProcessCallback callback;
    std::int32_t stage;
};

struct ProcessGroup
{
    ProcessCallback callback = nullptr;
    dynamic_array<PrepareFrameItem> items;
};

// One started graph (or several sharing a time). On a line of its own,
// which holds all that advancing it reads and writes: the module advances
// every record each frame.
struct alignas(64) PlayerRecord
{
    enum TimeMode : std::int32_t
    {
        kScaled = 1,
        kUnscaled = 2,
        kManual = 3,
    };

    PlayerRecord();
    ~PlayerRecord();

    void Init();
    // Manual time takes the record out of the module first.
    void SetTimeMode(std::int32_t mode);
    // Ignored once started.
    void SetStage(std::int32_t stage);
    void SetTime(double time) { frame.time = time; }
    double GetTime() const { return frame.time; }
    // outputIndex -1 takes the root's last output. A null root or player
    // logs and changes nothing.
    void Bind(Playable* root, DirectorPlayer* player, std::int32_t outputIndex, ScriptingObjectPtr userData);
    void Start();
    // Leaves the module at the next stage hook.
    void Stop();
    // Stop, then freed once it has left the module.
    void Release();
    void AdvanceTime(double deltaTime);

    FrameInfo frame;
    std::int32_t timeMode = 0;
    // A record the module advances a few turns after this one, asked for
    // ahead of its turn; a hint, stale for a moment after the records
    // change.
    const PlayerRecord* advancedLater = nullptr;
    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> roots;
    dynamic_array<std::uint64_t> topologyHashes;
    dynamic_array<std::int32_t> outputIndices;
    // One per root, owned here: each root's graph is walked by one thread.
    dynamic_array<WalkPlan*> walkPlans;
    std::int32_t stage = 2;
    bool started = false;
    bool deleteWhenRemoved = false;
    ScriptingGCHandle userDataHandle = 0;
};

// A new record under the director's label, Init done.
PlayerRecord* NewPlayerRecord();

// The five callbacks of one managed class, in this order.
struct ScriptCallbackCache
{
    enum Callback
    {
        kPrepareFrame,
        kProcessFrame,
        kOnSetTime,
        kOnSetPlayState,
        kOnDestroy,
        kCount,
    };
    ScriptingMethod methods[kCount];
};

class DirectorModule
{
public:
    static constexpr int kStageCount = 7;
    static constexpr int kSizeClassCount = 5;

    DirectorModule();
    ~DirectorModule();
    DirectorModule(const DirectorModule&) = delete;
    DirectorModule& operator=(const DirectorModule&) = delete;

    // Scheduled at once outside a stage, else at the next stage hook.
    void AddPlayerRecord(PlayerRecord* record);
    void RemovePlayerRecord(PlayerRecord* record);
    // Taken out (and freed when marked so) at the next stage hook.
    void QueueRecordRemoval(PlayerRecord* record);
    // Takes out every record that holds only this player, and stops telling
    // it of destroyed nodes.
    void UnregisterPlayer(DirectorPlayer* player);
    // From now until UnregisterPlayer, the player hears of every node that
    // DestroyPlayable is about to destroy, while its graph is still whole
    // (DirectorPlayer::OnPlayablesDestroyed).
    void WatchPlayer(DirectorPlayer* player);
    // The node changed in a way no walk of its graph sees (an animation
    // clip playable given another clip): every watched player whose record
    // plays the graph the node feeds hears of it as of a changed topology
    // (DirectorPlayer::OnGraphTopologyChanged). Main thread.
    void TellPlayersOfChange(Playable* node);

    // 1-based index into the cache, or -1 for a class without any of the
    // five callbacks; generic instances are keyed by their generic base.
    std::int16_t CacheScriptCallbacks(ScriptingClassPtr klass);
    const ScriptCallbackCache& GetCallbackCache(std::int16_t index) const;

    // Blocks of 4 << sizeClass ports.
    PortBlock* AcquirePortBlock(std::int32_t sizeClass);
    // A placed block (PortBlock::kPlacedClass) is destroyed where it lies.
    void ReleasePortBlock(PortBlock* block);
    // A block of the next class holding the same ports (the old one goes
    // back to the pool), or class 4 doubled in place; a placed block's
    // ports move to a pooled block with room for twice them.
    PortBlock* GrowPortBlock(PortBlock* block);
    // Fills the empty classes that ran out, main thread.
    void RefillPortBlocks();
    HandleNode* AcquireHandleNode();
    // Marks a change of the block's inputs (connections, count, storage):
    // a walk plan that reached the block checks it again. Any thread.
    static void StampPorts(PortBlock* block);
    // Marks a change of some node's play state made by Playable's
    // SetPlayState: the walk plans read again the play states they keep.
    // Any thread.
    static void StampPlayStates();

    // Disconnects and destroys the node's sources (but those whose ports
    // their owner placed, which stay with it, and those scripts may not
    // destroy, which are only disconnected), takes it out of the inputs it
    // feeds, then frees the node at the next stage hook (after its
    // "OnDestroy").
    void DestroyPlayable(Playable* playable);

    // The hooks of the frame.
    void FrameTimeUpdate();
    void FixedTimeUpdate();
    void ProcessStage(int stage);
    // Exit-play-mode: pending removals and destructions done, the callback
    // cache forgotten.
    void CleanupDomain();

    bool IsProcessing() const { return m_Processing; }
    const dynamic_array<PlayerRecord*>& GetFrameRecords() const { return m_FrameRecords; }
    const dynamic_array<PlayerRecord*>& GetFixedRecords() const { return m_FixedRecords; }
    const dynamic_array<PrepareFrameItem>& GetParallelItems(int stage) const { return m_ParallelItems[stage]; }
    const dynamic_array<PrepareFrameItem>& GetMainThreadItems(int stage) const { return m_MainThreadItems[stage]; }
    const dynamic_array<ProcessGroup>& GetProcessGroups(int stage) const { return m_ProcessGroups[stage]; }
    std::int32_t GetPortBlocksTotal(int sizeClass) const { return m_Total[sizeClass].load(); }
    std::int32_t GetPortBlocksInUse(int sizeClass) const { return m_InUse[sizeClass].load(); }
    // How many classes the callback lookup has searched (a cached class is
    // not searched again).
    int GetCallbackSearchCount() const { return m_CallbackSearches; }

private:
    void ScheduleRecord(PlayerRecord* record);
    void LinkAdvanceOrder();
    void AdvanceRecords(dynamic_array<PlayerRecord*>& records, bool fixed);
    void DrainQueues();
    void DrainRemovals();
    void DrainDestructions();
    static void PushEntry(AtomicStack* stack, void* payload);
    void DestroyPlayableAndSources(Playable* playable);
    void TellPlayersOfDestruction(Playable* playable);

    dynamic_array<PrepareFrameItem> m_ParallelItems[kStageCount];
    dynamic_array<PrepareFrameItem> m_MainThreadItems[kStageCount];
    dynamic_array<ProcessGroup> m_ProcessGroups[kStageCount];
    dynamic_array<PlayerRecord*> m_FrameRecords;
    dynamic_array<PlayerRecord*> m_FixedRecords;
    std::map<ScriptingClassPtr, std::int16_t> m_CallbackIndex;
    dynamic_array<ScriptCallbackCache> m_CallbackCache;
    bool m_Processing = false;
    // The records' advancedLater hints need setting again.
    bool m_RecordsMoved = false;
    int m_CallbackSearches = 0;
    dynamic_array<DirectorPlayer*> m_WatchingPlayers;
    // Raised by every UnregisterPlayer: a player told of a destruction may
    // destroy another one.
    std::uint32_t m_WatchingChanges = 0;

    float m_GrowthFactor = 1.0f;
    std::atomic<std::int32_t> m_RefillRequested{0};
    std::atomic<std::int32_t> m_Total[kSizeClassCount] = {};
    std::atomic<std::int32_t> m_InUse[kSizeClassCount] = {};
    AtomicStack* m_FreeBlocks[kSizeClassCount] = {};

    AtomicStack* m_RecordRemovalQueue = nullptr;
    AtomicStack* m_RecordAddQueue = nullptr;
    AtomicStack* m_DestroyQueue = nullptr;
    AtomicStack* m_HandlePool = nullptr;
    // Every node handed out: none comes back while the module lives, and
    // the module frees them all with the pool.
    AtomicStack* m_IssuedHandles = nullptr;
};

DirectorModule& GetDirectorModule();
// Null before the engine starts the module and after it shuts it down.
DirectorModule* GetDirectorModulePointer();
// The init/cleanup table's pair; tests make and drop the module the same way.
void CreateDirectorModule();
void DestroyDirectorModule();

// The graph walk shared by binding, PrepareFrame and ProcessFrame: callback
// for each node reached with a weight above 0, parents before inputs; a
// zero-weight input is walked (for the hash and the scriptless test) only
// while its node is playing and zeroWeightPlaying is set.
struct PlayableVisitor
{
    using Callback = void (*)(Playable& node, void* userData);
    Callback callback = nullptr;
    void* userData = nullptr;
    bool allScriptless = true;
    std::uint64_t topologyHash = 0;
    bool visitZeroWeightPlaying = false;
    // Only binding reads allScriptless: the frame walks skip the question.
    bool testScriptless = true;
    // Nodes visited, whatever their weight.
    std::uint32_t visited = 0;
    // When set, filled with the lines of the nodes visited (each node's
    // first two, its port block and its inputs).
    AccessFootprint* footprint = nullptr;

    void Visit(Playable* node, Playable* parent, float weight);
};
