#pragma once
// Playable: the node of a playable graph. Input ports carry a weight and a
// connected source, output ports a connected target; a node is born with no
// inputs and one free output, and its ports live in a pooled block of the
// director (DirectorModule.h). A node may hold a managed object whose
// "PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState" and
// "OnDestroy" methods act as its callbacks. Scripts reach nodes only through
// versioned handles; destroying a node raises its handle's version, so an old
// handle never matches again.
//
// Connecting, disconnecting and weighting on the main thread; nodes of
// scriptless graphs are visited by one worker job per graph.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/AtomicNode.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class DirectorPlayer;
class Playable;
struct FrameInfo;

struct PlayablePort
{
    float weight = 0.0f;
    Playable* connection = nullptr;
};

struct PortBlock
{
    // A block its node's owner placed beside the node, in memory of its
    // own: never pooled, destroyed with the node.
    static constexpr std::int32_t kPlacedClass = -1;

    AtomicNode link;
    dynamic_array<PlayablePort> inputs;
    dynamic_array<PlayablePort> outputs;
    std::int32_t sizeClass = 0;
    // The director's topology epoch at the last change of the inputs
    // (DirectorModule::StampPorts); never the same for two changes.
    std::uint64_t stamp = 0;
};

// Node and version; the version the node had when the handle was made.
struct HandleNode
{
    AtomicNode link;
    std::int32_t version = 10;
    Playable* target = nullptr;
};

struct PlayableHandle
{
    HandleNode* node = nullptr;
    std::int32_t version = 10;
};

// What script callbacks receive, copied from the record's frame for each call.
struct PlayableFrameData
{
    std::int32_t updateId;
    double time;
    double previousTime;
    float timeScale;
};

class Playable
{
public:
    static constexpr std::uint32_t kLockInputs = 1u << 0;
    static constexpr std::uint32_t kLockWeights = 1u << 1;
    static constexpr std::uint32_t kLockDestroy = 1u << 2;
    static constexpr std::uint16_t kDestroyInProgress = 1u << 0;

    // With a script object its class's callbacks are looked up; with only a
    // script class an instance is made without its constructor; with neither
    // the node stays native.
    Playable(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, std::int32_t kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    // Gives the port block back to the pool.
    virtual ~Playable();

    virtual bool IsScriptless() const { return m_CallbackIndex == -1; }
    virtual void PrepareFrame(const FrameInfo& frame);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    // Reaches every connected input, depth first.
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(std::int32_t state);
    virtual std::int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* a, void* b);
    virtual void ProcessFrame(std::int32_t outputIndex, const FrameInfo& frame, DirectorPlayer* player, void* extra);
    // The script object's class, or the engine's managed Playable class.
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsOfType(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    // Runs "OnDestroy", then lets the script object go.
    virtual void ReleaseScriptObject();
    // -1 appends an input of weight 1.
    virtual bool ConnectInput(Playable* source, std::int32_t index);
    // -1 means output 0.
    virtual bool ConnectOutput(Playable* target, std::int32_t index);

    // Inline: graph walks of every evaluation read the ports many times.
    std::int32_t GetInputCount() const { return std::int32_t(m_Ports->inputs.size()); }
    std::int32_t GetOutputCount() const { return std::int32_t(m_Ports->outputs.size()); }
    // Null for a free port or an index outside the ports.
    Playable* GetInput(std::int32_t index) const
    {
        return index >= 0 && index < GetInputCount() ? m_Ports->inputs[std::size_t(index)].connection : nullptr;
    }
    Playable* GetOutput(std::int32_t index) const
    {
        return index >= 0 && index < GetOutputCount() ? m_Ports->outputs[std::size_t(index)].connection : nullptr;
    }
    // The weight, or -1 for an index outside the inputs.
    float GetInputWeight(std::int32_t index) const
    {
        return index >= 0 && index < GetInputCount() ? m_Ports->inputs[std::size_t(index)].weight : -1.0f;
    }
    // Ignored for a negative weight or an index outside the inputs. Inline:
    // the state machines set several weights of every graph each frame.
    void SetInputWeight(std::int32_t index, float weight)
    {
        if (weight >= 0.0f && index >= 0 && index < GetInputCount())
            m_Ports->inputs[std::size_t(index)].weight = weight;
    }
    // The reserved capacity of the port block's input array.
    std::int32_t GetPortCapacity() const;
    const PortBlock* GetPorts() const { return m_Ports; }

    // Bytes PlacePorts takes for room for inputCapacity inputs; a multiple
    // of 16.
    static std::size_t PlacedPortsSize(std::int32_t inputCapacity);
    // The node's ports moved into memory (PlacedPortsSize bytes, aligned
    // 16) that its owner keeps beside it, and the pooled block given back:
    // an owner that lays out a whole graph in one block keeps each node's
    // ports with the node, so that a walk reads a few neighbouring lines,
    // not a node and a pooled block somewhere else. Before any input is
    // connected; connecting more than inputCapacity - 1 inputs moves the
    // ports to a pooled block again. The memory must outlive the node.
    void PlacePorts(void* memory, std::int32_t inputCapacity);

    // Whether PrepareFrame does nothing for this node, now and later: its
    // class keeps Playable's own, and the node has no script callbacks. A
    // walk plan made once skips the call (and the node's lines).
    bool HasQuietPrepareFrame() const;
    // Whether the class's PrepareFrame does nothing while the play state
    // is 0. With the base play state kept (see KeepsBasePlayState), a walk
    // plan skips the call, and the bookkeeping a call needs, while it is.
    virtual bool HasQuietPausedPrepareFrame() const { return false; }
    // Whether the play state changes only through Playable's SetPlayState,
    // which stamps every change (DirectorModule::StampPlayStates): a walk
    // plan may then keep a copy of it until the next stamp.
    bool KeepsBasePlayState() const;
    // What PrepareFrame reads past the node's first lines, as up to capacity
    // line runs (see LineRun); the count given. A walk plan asks for them
    // ahead of the call: a node whose call does work of its own (a
    // controller runs its state machines) goes from record to record, each
    // load waiting for the one before. Asked when a plan is made; the runs
    // are a hint, which may go stale without harm.
    virtual std::size_t GetPrepareFrameLines(std::uintptr_t* runs, std::size_t capacity) const;

    PlayableHandle GetHandle();
    std::int32_t GetKind() const { return m_Kind; }
    std::int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject; }
    std::uint32_t GetAccessLocks() const { return m_AccessLocks; }
    void SetAccessLocks(std::uint32_t locks) { m_AccessLocks = locks; }
    std::uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(std::uint16_t flags) { m_Flags = flags; }

    // A null target changes nothing and succeeds; a null source appends or
    // clears a target input alone. Refuses (with an error) a connection that
    // would make the target its own upstream.
    static bool Connect(Playable* source, Playable* target, std::int32_t sourceOutputIndex,
                        std::int32_t targetInputIndex);
    static void Disconnect(Playable* playable, std::int32_t inputIndex);
    // Takes the node out of every input its outputs feed, as Disconnect on
    // that input would: the input stays, empty, with its weight.
    void DisconnectOutputs();

protected:
    // Invokes the cached callback (0 to 4) with the arguments; false when the
    // node has no such callback.
    bool HasCallback(int which) const;

    // Packed without holes: a class's first fields share the node's first
    // line with these, which every walk reads.
    ScriptingObjectPtr m_ScriptObject = nullptr;
    PortBlock* m_Ports = nullptr;
    HandleNode* m_HandleNode = nullptr;
    double m_Duration = 0.0;
    // Written by SetPlayState alone (see KeepsBasePlayState).
    std::int32_t m_PlayState = 1;
    std::int32_t m_Kind = 0;
    std::uint32_t m_AccessLocks = 0;
    ScriptingGCHandle m_ScriptObjectHandle = 0;
    std::int16_t m_CallbackIndex = 0;
    std::uint16_t m_Flags = 0;
};

// Nodes live under the director's label: the module frees destroyed ones.
template <class T, class... Args>
T* NewPlayable(Args&&... args);
void FreePlayable(Playable* playable);

bool IsValidHandle(const PlayableHandle& handle);
// What a script's destroy does: the node destroyed and its handle's version
// raised, so that every copy of the handle is stale.
void DestroyPlayableThroughHandle(const PlayableHandle& handle);

// The checks before a script call on a playable (and on one passed as an
// argument): they raise the managed exceptions with the engine's texts and
// answer whether the call may go on.
bool ValidatePlayableHandle(const PlayableHandle& handle);
bool ValidatePlayableArgument(const PlayableHandle& handle, bool allowNull);

// The script object as a new instance of klass holding the node's handle,
// its parameterless constructor run; null unless the node is of that class.
ScriptingObjectPtr CastPlayableTo(Playable& playable, ScriptingClassPtr klass);

// The engine's managed Playable class, for nodes without a script object;
// set by the scripting layer at start-up.
void SetPlayableScriptClass(ScriptingClassPtr klass);

template <class T, class... Args>
T* NewPlayable(Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), kMemDirector, alignof(T), __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}
