/*
 * Implements the node of a playable graph: ports linking it to other nodes, an optional script
 * object whose callbacks it invokes, and versioned handles through which it is reached. SetTime
 * and SetPlayState run the node's own callback first and then recurse through the inputs, so
 * Connect refuses loops to keep such walks finite. Port blocks and handle nodes come from the
 * shared DirectorModule, which is also told through stamps when input ports change. The callback
 * index and the script object together decide whether a node calls into script. The free functions
 * at the end check handles and wrap a node in a script object.
 */
#include "Runtime/Animation/Playable.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// The class reported for nodes without a script object; null until SetPlayableScriptClass sets it.
ScriptingClassPtr s_PlayableClass = nullptr;
// Playable's own virtual table, as every constructor sees it before a
// derived class's takes over; the same value each time. Relaxed: nodes are
// made on any thread, and a reader needs only some constructor's value.
std::atomic<const void* const*> s_PlayableTable{nullptr};

// Reads the table pointer from the object's first word, which needs Playable to keep it there.
// Copying the bytes avoids reading the object through an unrelated pointer type.
const void* const* VirtualTableOf(const Playable* node)
{
    const void* const* table;
    std::memcpy(&table, static_cast<const void*>(node), sizeof(table));
    return table;
}

// Whether the node's class runs Playable's own implementation of a virtual
// member. In the Itanium C++ ABI (GCC and Clang on x86-64) a pointer to a
// virtual member holds one more than its slot's offset in the table, and a
// class that does not override the member keeps the base's address in that
// slot. Elsewhere the answer is no, which only costs the skipped work.
template <class Member>
bool KeepsBaseMember(const Playable* node, Member member)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Mirrors the two words of a member pointer in that ABI; the assertion below stops the build
    // if the sizes ever differ.
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation raw;
    std::memcpy(&raw, &member, sizeof(raw));
    const void* const* base = s_PlayableTable.load(std::memory_order_relaxed);
    // An even value is a plain function address, not a slot. An adjusted pointer, or no recorded
    // table yet, also gets the answer that costs only time.
    if ((raw.pointer & 1) == 0 || raw.adjustment != 0 || base == nullptr)
        return false;
    // With 8-byte pointers, a member in the third slot is stored as 17: (17 - 1) / 8 = 2.
    const std::size_t slot = (raw.pointer - 1) / sizeof(void*);
    return VirtualTableOf(node)[slot] == base[slot];
#else
    (void)node;
    (void)member;
    return false;
#endif
}

void LogError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Callers keep the result in a local variable, because the invocation is given a reference to it.
PlayableFrameData ScriptFrame(const FrameInfo& frame)
{
    return PlayableFrameData{std::int32_t(frame.updateId), frame.time, frame.previousTime, frame.timeScale};
}

// Whether node lies upstream of (or is) target: the node feeds target
// through its inputs.
bool FeedsInto(const Playable* target, const Playable* node)
{
    // An unconnected input arrives here as null and ends that branch. The recursion terminates
    // only because the graph has no loop, which Connect ensures by calling this before it links.
    if (target == nullptr)
        return false;
    if (target == node)
        return true;
    for (std::int32_t i = 0; i < target->GetInputCount(); ++i)
        if (FeedsInto(target->GetInput(i), node))
            return true;
    return false;
}
} // namespace

// A given script object wins over a class; with a class alone, a new object of it is made, and
// with neither the node runs without script. The handle taken on the object keeps it from being
// collected while the node uses it.
Playable::Playable(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, std::int32_t kind) : m_Kind(kind)
{
    // Inside this body the object's table is still Playable's own. A derived constructor replaces
    // it afterwards, so it could not be captured later.
    if (s_PlayableTable.load(std::memory_order_relaxed) == nullptr)
        s_PlayableTable.store(VirtualTableOf(this), std::memory_order_relaxed);
    DirectorModule& module = GetDirectorModule();
    m_Ports = module.AcquirePortBlock(0);
    // A new node has one output port and no inputs; ConnectOutput relies on port 0 being there.
    m_Ports->outputs.push_back(PlayablePort());
    if (scriptObject != nullptr)
    {
        m_ScriptObject = scriptObject;
        m_ScriptObjectHandle = NewGCHandle(scriptObject);
        m_CallbackIndex = module.CacheScriptCallbacks(GetScriptingObjectClass(scriptObject));
    }
    else if (scriptClass != nullptr)
    {
        m_ScriptObject = NewScriptingObject(scriptClass);
        // Creating the object can fail. The callback index is still set then, which is why
        // HasCallback tests the object as well.
        if (m_ScriptObject != nullptr)
            m_ScriptObjectHandle = NewGCHandle(m_ScriptObject);
        m_CallbackIndex = module.CacheScriptCallbacks(scriptClass);
    }
}

// Ports placed in memory supplied by the caller are only destroyed, since that memory is not the
// module's. Other blocks go back to the module, if it still exists.
Playable::~Playable()
{
    if (m_Ports != nullptr && m_Ports->sizeClass == PortBlock::kPlacedClass)
        m_Ports->~PortBlock();
    else if (DirectorModule* module = GetDirectorModulePointer())
        module->ReleasePortBlock(m_Ports);
    m_Ports = nullptr;
    // Handles may outlive the node; clearing the target leaves them pointing at null instead of at
    // freed memory.
    if (m_HandleNode != nullptr)
        m_HandleNode->target = nullptr;
    if (m_ScriptObjectHandle != 0)
        FreeGCHandle(m_ScriptObjectHandle);
}

// An index below 1 means no callbacks: 0 is not looked up yet and -1 is a native node. The index
// test must come before the cache is read with it.
bool Playable::HasCallback(int which) const
{
    if (m_CallbackIndex < 1 || m_ScriptObject == nullptr)
        return false;
    return !GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[which].IsEmpty();
}

// Acts on this node alone and does not visit the inputs, unlike SetTime and SetPlayState.
void Playable::PrepareFrame(const FrameInfo& frame)
{
    if (!HasCallback(ScriptCallbackCache::kPrepareFrame))
        return;
    PlayableFrameData data = ScriptFrame(frame);
    ScriptingInvocation invocation(
        m_ScriptObject,
        GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[ScriptCallbackCache::kPrepareFrame]);
    // Only a reference is passed, so the frame data must live until the invocation has returned.
    invocation.m_Arguments.AddValueReference(&data);
    invocation.InvokeDefault();
}

void Playable::SetTime(double time)
{
    if (HasCallback(ScriptCallbackCache::kOnSetTime))
    {
        ScriptingInvocation invocation(
            m_ScriptObject,
            GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[ScriptCallbackCache::kOnSetTime]);
        // The script receives the time as a float, while the inputs below get the full double.
        invocation.m_Arguments.AddFloat(float(time));
        invocation.InvokeDefault();
    }
    for (std::int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetTime(time);
}

// The stamp is made only on a real change, but the callback and the inputs are run on each call,
// so repeating a state still reaches nodes further up that differ.
void Playable::SetPlayState(std::int32_t state)
{
    if (m_PlayState != state)
        DirectorModule::StampPlayStates();
    // Stored before the callback, so that a script asking for the state from inside it sees the
    // new one.
    m_PlayState = state;
    if (HasCallback(ScriptCallbackCache::kOnSetPlayState))
    {
        ScriptingInvocation invocation(
            m_ScriptObject,
            GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[ScriptCallbackCache::kOnSetPlayState]);
        invocation.m_Arguments.AddEnum(state);
        invocation.InvokeDefault();
    }
    for (std::int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
}

// Does nothing at this node and passes both pointers on unchanged, skipping unconnected inputs.
void Playable::ForwardToInputs(void* a, void* b)
{
    for (std::int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(std::int32_t, const FrameInfo& frame, DirectorPlayer*, void*)
{
    // The lookup is put off until the first frame processed for a node whose index is still 0; the
    // result is stored, so a native node becomes -1 and skips this afterwards.
    if (m_CallbackIndex == 0)
    {
        // A native node has none of the callbacks: from now on it counts as
        // scriptless.
        m_CallbackIndex = m_ScriptObject != nullptr
                              ? GetDirectorModule().CacheScriptCallbacks(GetScriptingObjectClass(m_ScriptObject))
                              : std::int16_t(-1);
    }
    if (!HasCallback(ScriptCallbackCache::kProcessFrame))
        return;
    PlayableFrameData data = ScriptFrame(frame);
    ScriptingInvocation invocation(
        m_ScriptObject,
        GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[ScriptCallbackCache::kProcessFrame]);
    invocation.m_Arguments.AddValueReference(&data);
    // The frame's user data follows the frame record as the second argument, so the order of these
    // two lines is the order the script method sees.
    invocation.m_Arguments.AddObject(frame.userData);
    invocation.InvokeDefault();
}

// True when calling PrepareFrame on this node would do nothing, so a walk can skip it. Both halves
// are needed: an override may do work without any script.
bool Playable::HasQuietPrepareFrame() const
{
    // Without a script object, or with one whose class has none of the
    // callbacks, the node never calls back: the object is only ever given
    // at construction, and its class's entry is found then.
    return (m_CallbackIndex < 1 || m_ScriptObject == nullptr) && KeepsBaseMember(this, &Playable::PrepareFrame);
}

// Both members must be the base's: an override of either one means the stored state alone does not
// tell how the node behaves.
bool Playable::KeepsBasePlayState() const
{
    return KeepsBaseMember(this, &Playable::SetPlayState) && KeepsBaseMember(this, &Playable::GetPlayState);
}

// The base has nothing to report and leaves the buffer untouched.
std::size_t Playable::GetPrepareFrameLines(std::uintptr_t*, std::size_t) const
{
    return 0;
}

// Prefers the class of the actual object, which may be derived from the one asked for at
// construction.
ScriptingClassPtr Playable::GetScriptClass() const
{
    return m_ScriptObject != nullptr ? GetScriptingObjectClass(m_ScriptObject) : s_PlayableClass;
}

void Playable::ReleaseScriptObject()
{
    // The destroy callback must run before the handle is freed, while the object is still held
    // alive.
    if (HasCallback(ScriptCallbackCache::kOnDestroy))
    {
        ScriptingInvocation invocation(
            m_ScriptObject,
            GetDirectorModule().GetCallbackCache(m_CallbackIndex).methods[ScriptCallbackCache::kOnDestroy]);
        invocation.InvokeDefault();
    }
    if (m_ScriptObjectHandle != 0)
        FreeGCHandle(m_ScriptObjectHandle);
    // Zeroed so that the destructor, or a second call, does not free the same handle again.
    m_ScriptObjectHandle = 0;
}

// Index -1 appends a port with weight 1; an existing index replaces only the connection and leaves
// that port's weight alone. Any other index returns false, which Connect answers by undoing the
// output side.
bool Playable::ConnectInput(Playable* source, std::int32_t index)
{
    if (index == -1)
    {
        // Grows one port early: with capacity 4 and 3 inputs in use, 3 + 1 >= 4 already asks for a
        // larger block. The block may be replaced, so references to ports taken before this call
        // must not be used after it.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
            m_Ports = GetDirectorModule().GrowPortBlock(m_Ports);
        m_Ports->inputs.push_back(PlayablePort{1.0f, source});
        DirectorModule::StampPorts(m_Ports);
        return true;
    }
    if (index >= 0 && index < GetInputCount())
    {
        m_Ports->inputs[std::size_t(index)].connection = source;
        DirectorModule::StampPorts(m_Ports);
        return true;
    }
    return false;
}

// Index -1 stands for output 0. A null target clears the port; a real target is accepted only when
// the port is free, so an output feeds at most one node.
bool Playable::ConnectOutput(Playable* target, std::int32_t index)
{
    if (index == -1)
        index = 0;
    if (index < 0 || index >= GetOutputCount())
    {
        LogError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayablePort& output = m_Ports->outputs[std::size_t(index)];
    if (target == nullptr || output.connection == nullptr)
    {
        output.connection = target;
        return true;
    }
    LogError(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                    "Disconnect it first",
                    index));
    return false;
}

std::int32_t Playable::GetPortCapacity() const
{
    return std::int32_t(m_Ports->inputs.capacity());
}

namespace
{
constexpr std::size_t RoundUp16(std::size_t bytes)
{
    // 16 stays 16, while 24 becomes 39 with the low four bits cleared, which is 32.
    return (bytes + 15) & ~std::size_t(15);
}
} // namespace

// The number of bytes PlacePorts needs for the same capacity; the two must follow the same layout.
// A capacity of 3 takes room for four ports, the extra one being the output. Negative capacities
// count as 0.
std::size_t Playable::PlacedPortsSize(std::int32_t inputCapacity)
{
    const std::size_t ports = std::size_t(inputCapacity < 0 ? 0 : inputCapacity) + 1;
    return RoundUp16(ports * sizeof(PlayablePort)) + RoundUp16(sizeof(PortBlock));
}

// The ports first, then the block: right after a node, a walk's reads of
// the ports and of the block's input array reach one or two lines.
void Playable::PlacePorts(void* memory, std::int32_t inputCapacity)
{
    // The memory must hold PlacedPortsSize(inputCapacity) bytes and live as long as the node. The
    // new block starts without inputs, so this belongs before any input is connected.
    const std::size_t capacity = std::size_t(inputCapacity < 0 ? 0 : inputCapacity);
    auto* storage = static_cast<PlayablePort*>(memory);
    auto* block = new (static_cast<char*>(memory) + RoundUp16((capacity + 1) * sizeof(PlayablePort))) PortBlock();
    // Marks the block for the destructor, which must not hand memory to the module that did not
    // come from it.
    block->sizeClass = PortBlock::kPlacedClass;
    block->inputs.set_memory_label(kMemDirector);
    block->outputs.set_memory_label(kMemDirector);
    // The output follows the input slots: with a capacity of 3, the inputs are ports 0 to 2 and
    // the output is port 3.
    PlayablePort* output = storage + capacity;
    // An output connection made earlier is carried over, so the old block must not be released
    // until this has been read.
    new (output) PlayablePort(m_Ports->outputs.empty() ? PlayablePort() : m_Ports->outputs[0]);
    for (std::size_t i = 0; i < capacity; ++i)
        new (storage + i) PlayablePort();
    // Taking the whole range and then clearing it leaves the array empty with its full capacity,
    // so later connections fill the placed memory.
    block->inputs.assign_external(storage, storage + capacity);
    block->inputs.clear();
    block->outputs.assign_external(output, output + 1);
    if (m_Ports->outputs.empty())
        block->outputs.clear();
    DirectorModule::StampPorts(block);
    GetDirectorModule().ReleasePortBlock(m_Ports);
    m_Ports = block;
}

// The handle node is acquired on first use and reused afterwards, so handles to the same playable
// share it and one version change invalidates them together.
PlayableHandle Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorModule().AcquireHandleNode();
    m_HandleNode->target = this;
    return PlayableHandle{m_HandleNode, m_HandleNode->version};
}

// A null target succeeds without doing anything, and a null source clears the chosen input.
// Otherwise both ends are linked, or neither.
bool Playable::Connect(Playable* source, Playable* target, std::int32_t sourceOutputIndex,
                       std::int32_t targetInputIndex)
{
    if (target == nullptr)
        return true;
    // Every walk of the graph recurses through the inputs: a loop would
    // never end.
    if (source != nullptr && FeedsInto(source, target))
    {
        LogError("Cannot connect a playable into its own upstream: the graph would loop");
        return false;
    }
    // The output goes first, because it can refuse when already in use, and at that point nothing
    // has been changed on the target.
    if (source != nullptr && !source->ConnectOutput(target, sourceOutputIndex))
        return false;
    if (target->ConnectInput(source, targetInputIndex))
        return true;
    // Rolls the output back after the input was refused. Passing null always clears a port that
    // exists, so this cannot fail where the call above succeeded.
    if (source != nullptr)
        source->ConnectOutput(nullptr, sourceOutputIndex);
    return false;
}

void Playable::Disconnect(Playable* playable, std::int32_t inputIndex)
{
    if (playable == nullptr)
        return;
    // The unsigned comparison covers negative indices as well: -1 becomes 4294967295 and is
    // refused.
    if (std::uint32_t(inputIndex) >= std::uint32_t(playable->GetInputCount()))
    {
        LogError(Format("Attempt to disconnect invalid input (%d)", inputIndex));
        return;
    }
    PlayablePort& input = playable->m_Ports->inputs[std::size_t(inputIndex)];
    if (input.connection != nullptr && input.connection->GetOutputCount() > 0)
        input.connection->m_Ports->outputs[0].connection = nullptr;
    // The port itself stays, now empty, so the indices of the other inputs do not shift.
    input.connection = nullptr;
    DirectorModule::StampPorts(playable->m_Ports);
}

// Unlinks both ends: each target's inputs that name this node are emptied, then the output itself.
// Targets keep their port count, and they are stamped because their inputs changed.
void Playable::DisconnectOutputs()
{
    for (PlayablePort& output : m_Ports->outputs)
    {
        if (Playable* target = output.connection)
        {
            for (PlayablePort& input : target->m_Ports->inputs)
                if (input.connection == this)
                    input.connection = nullptr;
            DirectorModule::StampPorts(target->m_Ports);
        }
        output.connection = nullptr;
    }
}

// The memory must come from the director's label, as it is destroyed in place and then freed under
// that label. Null is accepted.
void FreePlayable(Playable* playable)
{
    if (playable == nullptr)
        return;
    playable->~Playable();
    LabelledFree(playable, kMemDirector);
}

// Compares the version copied into the handle with the node's current one; a handle taken before a
// destroy holds an older number and fails.
bool IsValidHandle(const PlayableHandle& handle)
{
    return handle.node != nullptr && handle.node->version == handle.version;
}

void DestroyPlayableThroughHandle(const PlayableHandle& handle)
{
    if (!IsValidHandle(handle))
        return;
    GetDirectorModule().DestroyPlayable(handle.node->target);
    // The handle node outlasts the playable, so it can be changed after the destroy. Going from
    // version 3 to 4 makes every handle that still holds 3 invalid.
    handle.node->version += 1;
}

// The order of the tests picks the message: a zeroed handle has both version 0 and a null node,
// and is reported as never created, not as null. A return means the handle is valid, as failures
// raise.
bool ValidatePlayableHandle(const PlayableHandle& handle)
{
    if (handle.version == 0)
        RaiseInvalidOperationException(
            "%s", "This playable is invalid. To create a valid playable, please use the Create method for your "
                  "playable type");
    if (handle.node == nullptr)
        RaiseNullReferenceException("%s", "This playable is null. Call IsValid() on playables to verify that they are "
                                          "valid before calling methods on them.");
    if (handle.node->version != handle.version)
        RaiseInvalidOperationException("%s", "This playable is invalid. It may have been deleted.");
    return true;
}

// A null node with a nonzero version is a deliberate null, which allowNull lets through. Version 0
// is refused even then.
bool ValidatePlayableArgument(const PlayableHandle& handle, bool allowNull)
{
    if (handle.version == 0)
        RaiseArgumentException("%s", "The playable passed as an argument is invalid. To create a valid playable, "
                                     "please use the appropriate Create method");
    if (handle.node != nullptr)
    {
        if (handle.node->version == handle.version)
            return true;
        RaiseInvalidOperationException("%s",
                                       "The playable passed as an argument is invalid. It may have been deleted.");
    }
    if (allowNull)
        return true;
    RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify that "
                               "they are valid before you use them.");
}

// Returns null when the node is not of the class or the object cannot be made. The handle is
// stored before the constructor runs, so the constructor can already use it.
ScriptingObjectPtr CastPlayableTo(Playable& playable, ScriptingClassPtr klass)
{
    if (klass == nullptr || !playable.IsOfType(klass))
        return nullptr;
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = playable.GetHandle();
    if (ScriptingClassIsValueType(klass))
    {
        // A value type receives its handle as raw bytes: the node pointer first and the version
        // right behind it, at offset 8 with 8-byte pointers. The struct must start with these two
        // fields in this order.
        auto* fields = static_cast<unsigned char*>(UnboxScriptingObject(object));
        std::memcpy(fields, &handle.node, sizeof(handle.node));
        std::memcpy(fields + sizeof(handle.node), &handle.version, sizeof(handle.version));
    }
    else
    {
        // Searches from the class itself up through its parents and stops at the first one that
        // declares SetHandle, so the most derived setter is used.
        for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
        {
            std::vector<ScriptingMethodPtr> methods;
            GetScriptingClassMethods(c, methods);
            ScriptingMethodPtr setter = nullptr;
            for (ScriptingMethodPtr method : methods)
                if (std::strcmp(ScriptingMethodGetName(method), "SetHandle") == 0)
                    setter = method;
            if (setter == nullptr)
                continue;
            ScriptingInvocation invocation(object, ScriptingMethod(setter));
            PlayableHandle copy = handle;
            // The handle as one record, or as its version and node.
            if (ScriptingMethodGetParamCount(setter) == 2)
            {
                // The two-parameter form takes the version before the node, the reverse of the
                // order in the record.
                invocation.m_Arguments.AddInt(handle.version);
                invocation.m_Arguments.AddIntPtr(reinterpret_cast<std::intptr_t>(handle.node));
            }
            else
                invocation.m_Arguments.AddValueReference(&copy);
            invocation.InvokeDefault();
            break;
        }
    }
    // An exception from the constructor is caught and discarded; the object is returned all the
    // same.
    ScriptingExceptionPtr dropped = nullptr;
    RunScriptingDefaultConstructorCatching(object, &dropped);
    return object;
}

void SetPlayableScriptClass(ScriptingClassPtr klass)
{
    s_PlayableClass = klass;
}
