#include "Runtime/Animator/AnimatorControllerPlayable.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/AnimationScriptingClasses.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/StateMachine.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AccessFootprint.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ComponentUtility.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

using namespace rotavex;

namespace
{
constexpr int kBehaviourHideFlags = 61;

void Warn(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

Object* ResolveInstance(std::int32_t instanceID)
{
    if (Object* object = FindObjectInIDMap(instanceID))
        return object;
    return InstanceIDToObject(instanceID);
}

bool IsSharedBetweenAnimators(ScriptingClassPtr klass)
{
    const ScriptingClassPtr attribute = GetCoreScriptingClasses().m_SharedBetweenAnimatorsAttribute;
    return attribute != nullptr && ScriptingClassHasAttribute(klass, attribute);
}

const LayerConstant& LayerAt(const ControllerConstant& constant, std::int32_t layer)
{
    return *constant.m_LayerArray[layer];
}

// What an offset pointer made with the records or the constant points to,
// without the test for a null one: each is set, or their use would fail.
template <class T>
T& Target(OffsetPtr<T>& pointer)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&pointer) + pointer.GetOffset());
}
template <class T>
const T& Target(const OffsetPtr<T>& pointer)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&pointer) + pointer.GetOffset());
}

// The layer whose GotoState request the state machine run would hand the
// controller's one state machine; -1 where there is more than one machine,
// a synchronized layer stores its weight each frame, or no layer plays it.
std::int16_t FindLoneLayer(const ControllerConstant& constant, const ControllerWorkspace& workspace)
{
    if (constant.m_StateMachineCount != 1 || workspace.stateMachineCount < 1 || workspace.motionSetWeights == nullptr ||
        workspace.stateMachineWorkspaces[0] == nullptr || workspace.stateMachineOutputs[0] == nullptr)
        return -1;
    const StateMachineConstant& machine = *constant.m_StateMachineArray[0];
    std::int32_t lone = -1;
    for (std::uint32_t j = 0; j < constant.m_LayerCount; ++j)
    {
        const LayerConstant& layer = *constant.m_LayerArray[j];
        const std::uint32_t m = layer.m_StateMachineMotionSetIndex;
        if (layer.m_StateMachineIndex != 0 || m >= machine.m_MotionSetCount)
            continue;
        if (m != 0)
            return -1;
        lone = std::int32_t(j);
    }
    return lone <= std::numeric_limits<std::int16_t>::max() ? std::int16_t(lone) : std::int16_t(-1);
}

// Where AllocateMemory would leave the clip playable as it is: prepared,
// and bound to its clip's runtime data, or to nothing without a clip.
bool KeepsItsBinding(const AnimationClipPlayable& node)
{
    const AnimationClip* clip = node.GetClip();
    return node.IsPrepared() && (clip != nullptr ? clip->GetMuscleClip() == node.GetBoundClip() : !node.HasClipMemory());
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : AnimationPlayable(kLockInputs | kLockWeights)
{
    InitBehaviourMessageContext(m_MessageContext, this);
}

// The owner releases the records and the graph before (ReleaseScriptObject
// or SetController(nullptr)); what is left is not lost.
AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    ReleaseMemory();
    FreeMixerTable();
    ReleaseClipTable();
    DestroyPrivateGraph();
}

namespace
{
// Each node of the private graph starts a cache line, so that the fields
// every walk reads share the node's first line.
constexpr std::size_t kNodeAlignment = 64;

constexpr std::size_t RoundUp(std::size_t bytes, std::size_t alignment)
{
    return (bytes + alignment - 1) & ~(alignment - 1);
}

template <class T>
constexpr std::size_t NodeBytes()
{
    static_assert(alignof(T) <= 16);
    return RoundUp(sizeof(T), 16);
}

// Room for one input more than the graph connects: a port block grows
// when its last slot is taken.
constexpr std::int32_t PortCapacity(std::int32_t inputs)
{
    return inputs > 0 ? inputs + 1 : 0;
}

// Lines of a node that the bytes [begin, end) from its start fall in.
constexpr std::size_t LinesOf(std::size_t begin, std::size_t end)
{
    return end > begin ? (end - 1) / kNodeAlignment - begin / kNodeAlignment + 1 : 0;
}

// Where a node's ports start, from the node's start: the first 16-byte
// step past the node at which what a walk reads of them, the connected
// ports and the header of the input array in the block after the ports,
// falls in the fewest lines.
template <class T>
std::size_t PortsOffset(std::int32_t inputs)
{
    const PortBlock layout = PortBlock();
    const std::size_t header = std::size_t(reinterpret_cast<const char*>(&layout.inputs) -
                                           reinterpret_cast<const char*>(&layout)) +
                               RoundUp(std::size_t(PortCapacity(inputs) + 1) * sizeof(PlayablePort), 16);
    const std::size_t headerBytes = sizeof(layout.inputs);
    std::size_t best = NodeBytes<T>();
    std::size_t fewest = ~std::size_t(0);
    for (std::size_t offset = NodeBytes<T>(); offset < NodeBytes<T>() + kNodeAlignment; offset += 16)
    {
        const std::size_t portsEnd = offset + std::size_t(inputs) * sizeof(PlayablePort);
        std::size_t lines = LinesOf(offset, portsEnd) + LinesOf(offset + header, offset + header + headerBytes);
        if (inputs > 0 && (portsEnd - 1) / kNodeAlignment == (offset + header) / kNodeAlignment)
            --lines;
        if (lines < fewest)
        {
            fewest = lines;
            best = offset;
        }
    }
    return best;
}

// A node and its ports, as the private graph lays them out.
template <class T>
std::size_t PlacedNodeSize(std::int32_t inputs)
{
    return RoundUp(PortsOffset<T>(inputs) + Playable::PlacedPortsSize(PortCapacity(inputs)), kNodeAlignment);
}
} // namespace

template <class T>
T* AnimatorControllerPlayable::MakeNode(std::int32_t inputs)
{
    auto* memory = static_cast<char*>(m_GraphArena.Allocate(PlacedNodeSize<T>(inputs), kNodeAlignment));
    if (memory == nullptr)
        return nullptr;
    T* node = new (memory) T();
    node->PlacePorts(memory + PortsOffset<T>(inputs), PortCapacity(inputs));
    node->SetAccessLocks(kLockInputs | kLockWeights | kLockDestroy);
    return node;
}

// Playable -------------------------------------------------------------------------------------

bool AnimatorControllerPlayable::IsScriptless() const
{
    return m_Controller != nullptr && m_Controller->GetMultiThreadedStateMachine();
}

void AnimatorControllerPlayable::PrepareFrame(const FrameInfo& frame)
{
    if (m_PlayState == 1)
        Update(frame);
}

namespace
{
// A node whose lines lie further apart is asked for line by line: the
// lines between are not read.
constexpr std::size_t kLongestSpanLines = 8;

std::size_t AddRun(const void* first, const void* last, std::uintptr_t* runs, std::size_t capacity)
{
    if (capacity == 0)
        return 0;
    runs[0] = LineRun(first, last);
    return 1;
}

// A node's lines the state machines read: its first, which points to its
// ports, the port block's input array header and the inputs. Placed beside
// the node they make one short span; the inputs of a block elsewhere are
// left to the plan, which asks for them as the weights of the steps below.
std::size_t AddNodeLines(const Playable& node, std::uintptr_t* runs, std::size_t capacity)
{
    const PortBlock& ports = *node.GetPorts();
    const char* first = reinterpret_cast<const char*>(&node);
    const char* header = reinterpret_cast<const char*>(&ports.inputs);
    const char* headerLast = header + sizeof(ports.inputs) - 1;
    const char* data = reinterpret_cast<const char*>(ports.inputs.data());
    const char* dataLast = data + ports.inputs.size() * sizeof(PlayablePort) - 1;
    const char* last = ports.inputs.empty() ? headerLast : std::max(headerLast, dataLast);
    const char* low = ports.inputs.empty() ? header : std::min(header, data);
    if (low >= first && std::size_t(last - first) < kLongestSpanLines * 64)
        return AddRun(first, last, runs, capacity);
    const std::size_t count = AddRun(first, first, runs, capacity);
    return count + AddRun(header, headerLast, runs + count, capacity - count);
}
} // namespace

// The state machines' chain of loads: the records from the playable's
// lines, the motion-set mixers from the records, the state mixers from
// their ports, the clips from theirs. The records lie in one block and the
// mixers in the graph's, both made at the build, which stay until the
// graph changes (and a walk plan with it).
std::size_t AnimatorControllerPlayable::GetPrepareFrameLines(std::uintptr_t* runs, std::size_t capacity) const
{
    std::size_t count = 0;
    // From the input, the first record, to the block's last used byte; a
    // lone state machine's run leaves the input's line alone.
    const memory::ChainedAllocator::Block* records = m_RecordArena.GetFirstBlock();
    if (records != nullptr && m_Memory.input != nullptr && m_RecordArena.GetUsedBytes() != 0)
    {
        const std::size_t bytes = std::min(m_RecordArena.GetUsedBytes(), records->m_Capacity);
        const auto* first = reinterpret_cast<const std::uint8_t*>(m_Memory.input);
        const std::uint8_t* last = records->m_Data + bytes - 1;
        if (m_LoneLayer >= 0 && last - first >= std::ptrdiff_t(kRecordLineBytes))
            first += kRecordLineBytes;
        count += AddRun(first, last, runs + count, capacity - count);
    }
    // The playable's own ports, from the director's pool.
    if (const PortBlock* ports = GetPorts())
        count += AddRun(&ports->inputs, reinterpret_cast<const char*>(&ports->inputs + 1) - 1, runs + count,
                        capacity - count);
    if (m_ClipConstants != nullptr && m_ClipConstantCount != 0)
        count += AddRun(m_ClipConstants, m_ClipConstants + m_ClipConstantCount - 1, runs + count, capacity - count);
    for (std::int32_t n = 0; n < m_NodeLists.mixerCount; ++n)
        if (const AnimationMixerPlayable* mixer = m_NodeLists.mixers[n])
            count += AddNodeLines(*mixer, runs + count, capacity - count);
    return count;
}

void AnimatorControllerPlayable::SetPlayState(std::int32_t state)
{
    m_PlayState = state;
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

void AnimatorControllerPlayable::ReleaseScriptObject()
{
    if (m_Prepared && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebuild();
    }
    AnimationPlayable::ReleaseScriptObject();
}

// AnimationPlayable ------------------------------------------------------------------------------

void AnimatorControllerPlayable::AllocateMemory(const EvaluationConstant&)
{
    m_Prepared = true;
}

void AnimatorControllerPlayable::ProcessAnimation(const EvaluationConstant& constant, const EvaluationInput& input,
                                                  EvaluationOutput& output)
{
    // Mostly the one input is the private graph's layer mixer, whose class
    // is known: no walk over the inputs, no virtual call.
    // Better still, the clip its walk would reach is known.
    // The direct clip alone may leave an untouched mask so.
    AnimationLayerMixerPlayable* layers = m_PrivateNodes.layers;
    AnimationClipPlayable* clip = m_PrivateNodes.directClip;
    if (clip == nullptr || m_PrivateNodes.changed != 0)
        output.maskUntouched = false;
    if (clip != nullptr && m_PrivateNodes.changed == 0)
        layers->ProcessOnlyLayer(constant, input, output, *clip);
    else if (m_NodeLists.blendedCount != 0 && m_PrivateNodes.changed == 0)
        layers->ProcessOnlyLayer(constant, input, output, *m_NodeLists.onlyMotionSet, m_NodeLists.blended,
                                 m_NodeLists.blendedCount);
    else if (layers != nullptr && GetInputCount() == 1 && GetInput(0) == layers)
        layers->AnimationLayerMixerPlayable::ProcessAnimation(constant, input, output);
    else
        ProcessInputs(constant, input, output);
    if (!IsValid() || m_Controller == nullptr)
        return;
    const ControllerClipSet* clipSet = m_Controller->GetClipSet();
    const ClipBindingSet* bindings = clipSet != nullptr ? clipSet->clipSet : nullptr;
    if (bindings == nullptr || bindings->parameterMap == nullptr || output.result == nullptr)
        return;
    CopyValueArrayByPlan(constant.parameterCopy, constant.valueConstant, output.result->values,
                         m_Memory.constant->m_Values.Get(), m_Memory.memory->m_Values.Get(), bindings->parameterMap);
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid() || m_Controller == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
        clips.push_back(clip.Dereference());
}

// Each layer's source begins from what the layer made last; nothing else
// begins below, but all of it takes its memory.
bool AnimatorControllerPlayable::BeginEvaluation(const EvaluationConstant& constant, NodeOutput*)
{
    // Nothing marked since an evaluation that found the layer mixer this
    // playable's one input, the lists its own and the mixer prepared:
    // nothing it looked at below has moved, and this playable's ports and
    // the layer mixer's lines stay unread.
    PrivateNodes& nodes = m_PrivateNodes;
    if (nodes.soleInput && nodes.changed == 0 && nodes.clipDataVersion == AnimationClip::GetRuntimeDataVersion() &&
        IsValid())
    {
        // Asked for together, what the evaluation reads next arrives while
        // the result is cleared rather than one line after another.
        if (const AnimationClipPlayable* clip = nodes.directClip)
        {
            clip->PrefetchForEvaluation();
            nodes.layers->PrefetchOnlyLayer();
        }
        else
        {
            for (std::int32_t k = 0; k < m_NodeLists.blendedCount; ++k)
                m_NodeLists.blended[k].clip->PrefetchForEvaluation();
        }
        __builtin_prefetch(&m_Memory.memory->m_Values);
        // Mostly both flags are as they would be left: stored only where
        // they move, the playable's first line stays clean.
        if (m_InputsChanged || !m_Prepared)
        {
            m_InputsChanged = false;
            AllocateMemory(constant);
        }
        if (nodes.firstResultWanted != m_FirstLayerResultWanted)
        {
            nodes.layers->SetFirstResultWanted(m_FirstLayerResultWanted);
            nodes.firstResultWanted = m_FirstLayerResultWanted;
        }
        return ListedClipsHaveEvents();
    }
    return BeginBelow(constant);
}

bool AnimatorControllerPlayable::BeginBelow(const EvaluationConstant& constant)
{
    PrivateNodes& nodes = m_PrivateNodes;
    nodes.soleInput = false;
    if (!IsValid() || GetInputCount() == 0)
    {
        AllocateGraphMemory(this, constant);
        return true;
    }
    m_InputsChanged = false;
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    if (layers == nullptr)
    {
        AllocateGraphMemory(this, constant);
        return true;
    }
    AllocateMemory(constant);
    // A connection outside the build leaves its mark until the walk below
    // clears it: the lists are dropped before that.
    if (layers->HaveInputsChanged())
    {
        nodes.layers = nullptr;
        DropDirectClips();
    }
    layers->ClearInputsChanged();
    layers->SetFirstResultWanted(m_FirstLayerResultWanted);
    nodes.firstResultWanted = m_FirstLayerResultWanted;
    bool events = false;
    if (BeginPrivateNodes(constant, *layers, events))
    {
        if (!m_PrivateNodes.bodyMasksSet)
        {
            const std::int32_t sources =
                std::min(m_PrivateNodes.layerInputCount, std::int32_t(m_Memory.constant->m_LayerCount));
            for (std::int32_t i = 0; i < sources; ++i)
                layers->GetLayerSettings(i).bodyMask = &LayerAt(*m_Memory.constant, i).m_BodyMask;
            m_PrivateNodes.bodyMasksSet = true;
        }
    }
    else
    {
        const std::uint32_t layerCount = m_Memory.constant->m_LayerCount;
        for (std::int32_t i = 0; i < layers->GetInputCount(); ++i)
        {
            AnimationPlayable* source = FindAnimationInput(layers, i);
            if (source == nullptr)
                continue;
            const NodeOutput* kept =
                std::size_t(i) < layers->GetLayerResultCount() ? layers->GetLayerResult(i) : nullptr;
            events = source->BeginEvaluation(constant, const_cast<NodeOutput*>(kept)) || events;
            if (std::uint32_t(i) < layerCount)
                layers->GetLayerSettings(i).bodyMask = &LayerAt(*m_Memory.constant, i).m_BodyMask;
        }
    }
    // Only once the sources have read the results the layers kept: a first
    // allocation makes them anew. Prepared, the mixer has nothing to make.
    if (!layers->IsPrepared())
        layers->AllocateMemory(constant);
    for (std::int32_t i = 1; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* other = FindAnimationInput(this, i))
        {
            AllocateGraphMemory(other, constant);
            events = true;
        }
    }
    nodes.soleInput = nodes.layers == layers && nodes.bodyMasksSet && GetInputCount() == 1 && layers->IsPrepared();
    return events;
}

// What the walk of each layer's source does, node by node from the lists.
// A node whose inputs changed outside the build stops it, the lists
// dropped for good: the walk then begins everything again, and beginning a
// node twice leaves it as beginning it once.
bool AnimatorControllerPlayable::BeginPrivateNodes(const EvaluationConstant& constant,
                                                   AnimationLayerMixerPlayable& layers, bool& events)
{
    PrivateNodes& nodes = m_PrivateNodes;
    if (nodes.layers != &layers || layers.GetInputCount() != nodes.layerInputCount)
        return false;
    const std::uint32_t clipDataVersion = AnimationClip::GetRuntimeDataVersion();
    if (nodes.changed != 0 || nodes.clipDataVersion != clipDataVersion)
        return VisitPrivateNodes(constant, layers, clipDataVersion, events);
    // Unmarked, every node is as the last visit left it, which beginning
    // it would not change: only a clip's events may have, which no node
    // sees. The nodes' own lines stay unread.
    events = ListedClipsHaveEvents();
    return true;
}

bool AnimatorControllerPlayable::ListedClipsHaveEvents() const
{
    const PrivateNodes& nodes = m_PrivateNodes;
    for (std::int32_t n = 0; n < nodes.clipCount; ++n)
    {
        AnimationClip* clip = nodes.clipAssets[n];
        if (clip != nullptr && !clip->GetEvents().empty())
            return true;
    }
    return false;
}

bool AnimatorControllerPlayable::VisitPrivateNodes(const EvaluationConstant& constant,
                                                   AnimationLayerMixerPlayable& layers, std::uint32_t clipDataVersion,
                                                   bool& events)
{
    PrivateNodes& nodes = m_PrivateNodes;
    const PrivateNodeLists& lists = m_NodeLists;
    // Cleared before the visit: a node the visit itself changes marks again.
    // The mark may have come after the direct clip was found.
    nodes.changed = 0;
    DropDirectClips();
    nodes.clipDataVersion = clipDataVersion;
    bool settled = true;
    bool found = false;
    for (std::int32_t n = 0; n < lists.mixerCount; ++n)
    {
        AnimationMixerPlayable& mixer = *lists.mixers[n];
        if (mixer.HaveInputsChanged())
        {
            nodes.layers = nullptr;
            return false;
        }
        if (!mixer.IsPrepared())
            mixer.AllocateMemory(constant);
        settled = settled && mixer.IsPrepared();
    }
    for (std::int32_t n = 0; n < nodes.clipCount; ++n)
    {
        AnimationClipPlayable& clip = *lists.clips[n];
        if (clip.HaveInputsChanged())
        {
            nodes.layers = nullptr;
            return false;
        }
        if (KeepsItsBinding(clip))
            found = found || (clip.GetClip() != nullptr && !clip.GetClip()->GetEvents().empty());
        else
        {
            found = clip.BeginWithoutInputs(constant) || found;
            settled = settled && KeepsItsBinding(clip);
        }
        nodes.clipAssets[n] = clip.GetClip();
    }
    for (std::int32_t n = 0; n < lists.poseCount; ++n)
    {
        AnimationPosePlayable& pose = *lists.poses[n];
        if (pose.HaveInputsChanged())
        {
            nodes.layers = nullptr;
            return false;
        }
        // Mostly there is nothing to capture and the memory is there.
        if (!pose.IsCaptureRequested() && pose.IsPrepared())
            continue;
        const std::int32_t i = lists.poseLayers[n];
        const NodeOutput* kept = std::size_t(i) < layers.GetLayerResultCount() ? layers.GetLayerResult(i) : nullptr;
        pose.BeginWithoutInputs(constant, kept);
        // A capture with no kept result to take waits for the next visit.
        settled = settled && !pose.IsCaptureRequested() && pose.IsPrepared();
    }
    if (!settled)
        nodes.changed = 1;
    events = found;
    return true;
}

namespace
{
// The port of the input a mixer passes straight on, as its evaluation
// decides: the one connected input with a weight, where that weight is 1;
// else null.
const PlayablePort* PassedPort(const Playable& mixer)
{
    const dynamic_array<PlayablePort>& inputs = mixer.GetPorts()->inputs;
    const PlayablePort* port = inputs.begin();
    const PlayablePort* end = inputs.end();
    // Mostly an input has no weight, and the one passed on comes first:
    // before it, each input is asked only for its weight.
    while (port != end && (!(port->weight > 0.f) || port->connection == nullptr))
        ++port;
    if (port == end || port->weight != 1.f)
        return nullptr;
    for (const PlayablePort* rest = port + 1; rest != end; ++rest)
        if (rest->weight > 0.f && rest->connection != nullptr)
            return nullptr;
    return port;
}
} // namespace

void AnimatorControllerPlayable::DropDirectClips()
{
    if (m_PrivateNodes.directClip != nullptr)
        m_PrivateNodes.directClip = nullptr;
    // Its line is written only where there were some.
    if (m_NodeLists.blendedCount != 0)
        m_NodeLists.blendedCount = 0;
}

// Unmarked since the last visit, the nodes are connected as built but for
// the state machines' own reconnections of a motion set's inputs: the
// motion-set mixer is the layer mixer's input, those of its inputs with
// inputs of their own are its state mixers (a pose has none), and a state
// mixer's inputs are its clips but the last, its pose. The ports read are
// those the state machines have just written.
void AnimatorControllerPlayable::FindDirectClips()
{
    // Mixers that the one state machine found and left as the frame before
    // pass on the clip they passed on then: their lines stay unread.
    const ControllerWorkspace* workspace = m_Memory.workspace;
    if (m_PrivateNodes.directClip != nullptr && m_PrivateNodes.changed == 0 && workspace != nullptr &&
        workspace->stateMachineCount == 1 && workspace->stateMachineOutputs[0]->m_MixersKept != 0)
        return;
    const PrivateNodes& nodes = m_PrivateNodes;
    const AnimationMixerPlayable* motionSet = m_NodeLists.onlyMotionSet;
    if (nodes.changed != 0 || nodes.layers == nullptr || motionSet == nullptr ||
        (!nodes.soleInput && (GetInputCount() != 1 || GetInput(0) != nodes.layers)))
    {
        DropDirectClips();
        return;
    }
    // The clip a state mixer's input passes on, as the walk would reach it.
    auto passedClip = [](const Playable& stateMixer) -> AnimationClipPlayable* {
        const PlayablePort* leaf = PassedPort(stateMixer);
        if (leaf == nullptr || leaf == &stateMixer.GetPorts()->inputs.back())
            return nullptr;
        return static_cast<AnimationClipPlayable*>(leaf->connection);
    };
    if (const PlayablePort* state = PassedPort(*motionSet))
    {
        AnimationClipPlayable* direct = passedClip(*state->connection);
        // Mostly the clip found is the one kept: stored only where it
        // moved, its line stays clean.
        if (m_NodeLists.blendedCount != 0)
            m_NodeLists.blendedCount = 0;
        if (m_PrivateNodes.directClip != direct)
            m_PrivateNodes.directClip = direct;
        return;
    }
    DropDirectClips();
    // The mixer blends its weighted inputs in order: two state mixers, each
    // passing one clip on, are blended as those clips would be.
    BlendedClip blended[2];
    std::int32_t count = 0;
    for (const PlayablePort& port : motionSet->GetPorts()->inputs)
    {
        if (port.connection == nullptr || !(port.weight > 0.f))
            continue;
        AnimationClipPlayable* clip = count < 2 ? passedClip(*port.connection) : nullptr;
        if (clip == nullptr)
            return;
        blended[count++] = BlendedClip{clip, port.weight};
    }
    if (count != 2)
        return;
    m_NodeLists.blended[0] = blended[0];
    m_NodeLists.blended[1] = blended[1];
    m_NodeLists.blendedCount = count;
}

// Layer 0's kept result is read by the clips and the pose of a state that
// keeps values, and by an interruption pose, which takes it when a
// transition is interrupted. An interruption needs a transition running
// when the state machines step next; the state machines have stepped for
// this evaluation, so one not in a transition now cannot be interrupted
// before the next evaluation decides again.
bool AnimatorControllerPlayable::FirstLayerResultWanted() const
{
    if (m_SomeStateKeepsValues)
        return true;
    const ControllerMemory& memory = *m_Memory.memory;
    for (std::uint32_t s = 0; s < memory.m_StateMachineCount; ++s)
    {
        const StateMachineMemory& machine = *memory.m_StateMachineMemory.Get()[s].Get();
        if (machine.m_InTransition != 0 || machine.m_InInterruptedTransition != 0)
            return true;
    }
    return false;
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::InstantiateBehaviours(Animator* animator)
{
    if (IsValid() && m_BehaviourInstances.empty() && m_Controller != nullptr)
    {
        const StateMachineBehaviourList& behaviours = m_Controller->GetStateMachineBehaviours();
        m_BehaviourInstances.reserve(behaviours.size());
        m_MessageContext.animator = animator;
        m_MessageContext.playable = this;
        for (const PPtr<MonoBehaviour>& reference : behaviours)
        {
            MonoBehaviour* behaviour = reference.Dereference();
            const ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
            if (klass == nullptr || IsSharedBetweenAnimators(klass))
            {
                m_BehaviourInstances.push_back(reference.GetInstanceID());
                m_HasBehaviourInstances = true;
                continue;
            }
            Object* clone = CloneObject(*behaviour);
            m_BehaviourInstances.push_back(ObjectCast<MonoBehaviour>(clone) != nullptr ? clone->GetInstanceID()
                                                                                              : 0);
            m_HasBehaviourInstances = true;
            if (clone != nullptr)
                clone->SetHideFlags(kBehaviourHideFlags);
        }
    }
    AnimationPlayable::InstantiateBehaviours(animator);
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    for (std::int32_t id : m_BehaviourInstances)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(ResolveInstance(id));
        const ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (klass != nullptr && !IsSharedBetweenAnimators(klass))
            DestroyObject(behaviour);
    }
    m_BehaviourInstances.clear();
    m_BehaviourInstances.shrink_to_fit();
    m_HasBehaviourInstances = false;
}

void AnimatorControllerPlayable::ResetBindings()
{
    CheckControllerChanged();
    AnimationPlayable::ResetBindings();
}

void AnimatorControllerPlayable::LinkDependencies(ObjectUserList& users)
{
    if (m_Controller != nullptr)
        ObjectUserList::Link(m_Controller->GetUserList(), users);
    AnimationPlayable::LinkDependencies(users);
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::DestroyWithAllocator(rotavex::memory::Allocator& alloc)
{
    FreeMixerTable();
    AnimationPlayable::DestroyWithAllocator(alloc);
}

// Building -----------------------------------------------------------------------------------------

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    DestroyControllerInput(m_Memory.input, m_RecordArena);
    DestroyControllerMemory(m_Memory.memory, m_RecordArena);
    DestroyControllerWorkspace(m_Memory.workspace, m_RecordArena);
    m_RecordArena.Release();
    m_LoneLayer = -1;
    m_LoneGotoState = nullptr;
    m_Memory.constant = nullptr;
    m_Memory.input = nullptr;
    m_Memory.memory = nullptr;
    m_Memory.workspace = nullptr;
}

// The tables live in the graph's block, which goes with the graph.
void AnimatorControllerPlayable::FreeMixerTable()
{
    m_MixerTable = nullptr;
    m_MixerTableCount = 0;
    m_PrivateNodes = PrivateNodes();
    m_NodeLists = PrivateNodeLists();
}

void AnimatorControllerPlayable::ReleaseClipTable()
{
    if (m_ClipConstants != nullptr)
        NodeAllocator().Deallocate(m_ClipConstants);
    m_ClipConstants = nullptr;
    m_ClipConstantCount = 0;
    m_ClipTableRead = false;
}

// A clip's runtime data may be replaced while the controller stays: the
// table is read again whenever the clips' runtime data version moves.
void AnimatorControllerPlayable::RefreshClipTable(const ControllerClipSet* clipSet)
{
    const std::uint32_t version = AnimationClip::GetRuntimeDataVersion();
    if (!m_ClipTableRead || clipSet != m_ClipTableSet || version != m_ClipTableVersion)
        ReadClipTable(clipSet, version);
}

void AnimatorControllerPlayable::ReadClipTable(const ControllerClipSet* clipSet, std::uint32_t version)
{
    const ClipBindingSet* bindings = clipSet != nullptr ? clipSet->clipSet : nullptr;
    const std::uint32_t count = bindings != nullptr ? bindings->clipCount : 0;
    if (count != m_ClipConstantCount)
    {
        ReleaseClipTable();
        m_ClipConstants = MakeZeroed<const ClipMuscleConstant*>(NodeAllocator(), count, 8);
        m_ClipConstantCount = m_ClipConstants != nullptr ? count : 0;
    }
    for (std::uint32_t c = 0; c < m_ClipConstantCount; ++c)
    {
        const auto* clip = static_cast<const AnimationClip*>(bindings->clipBindings[c].clip);
        m_ClipConstants[c] = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    }
    // A table that could not be made is tried again next update.
    m_ClipTableRead = m_ClipConstantCount == count;
    m_ClipTableSet = clipSet;
    m_ClipTableVersion = version;
}

void AnimatorControllerPlayable::Rebuild()
{
    if (m_RunningStateMachines)
    {
        m_RebuildPending = true;
        return;
    }
    ReleaseMemory();
    FreeMixerTable();
    ReleaseClipTable();
    if (m_Controller != nullptr)
    {
        m_Memory.constant = m_Controller->GetControllerConstant();
        if (m_Memory.constant != nullptr)
        {
            // The state machines read a few dozen small records a frame:
            // made once in a scratch block to learn their size, then for
            // good in one block of that size, they share a few lines.
            const ControllerConstant& constant = *m_Memory.constant;
            std::size_t bytes = 0;
            {
                memory::ChainedAllocator sizing;
                DestroyControllerInput(CreateControllerInput(constant, sizing), sizing);
                DestroyControllerMemory(CreateControllerMemory(constant, sizing), sizing);
                DestroyControllerWorkspace(CreateControllerWorkspace(constant, sizing), sizing);
                bytes = sizing.GetUsedBytes();
            }
            m_RecordArena.Reserve(bytes + kRecordLineBytes);
            m_Memory.input = CreateControllerInput(constant, m_RecordArena);
            m_Memory.memory = CreateControllerMemory(constant, m_RecordArena);
            m_Memory.workspace = CreateControllerWorkspace(constant, m_RecordArena);
            if (m_Memory.input != nullptr && m_Memory.memory != nullptr && m_Memory.workspace != nullptr)
            {
                ControllerWorkspace& workspace = *m_Memory.workspace;
                m_LoneLayer = FindLoneLayer(constant, workspace);
                m_RecordSpeed = m_Memory.input->speed;
                m_LoneGotoState = m_LoneLayer >= 0 ? &m_Memory.input->gotoStates[m_LoneLayer] : nullptr;
                // What every run would store the same: only this playable
                // stores it, and a run over every machine stores it again.
                if (m_LoneLayer >= 0)
                {
                    workspace.motionSetWeights[0] = 1.f;
                    workspace.stateMachineWorkspaces[0]->m_Values = constant.m_Values.Get();
                    workspace.stateMachineWorkspaces[0]->m_ConsumedTriggers = workspace.consumedTriggers;
                }
            }
        }
        else
            Warn(Format("The Animator Controller (%s) you have used is not valid. Animations will not play",
                        m_Controller->GetName()),
                 m_Controller->GetInstanceID());
    }
    BuildGraph();
}

void AnimatorControllerPlayable::DestroyPrivateGraph()
{
    for (std::int32_t i = GetInputCount() - 1; i >= 0; --i)
    {
        Playable* source = GetInput(i);
        if (source == nullptr)
            continue;
        DisconnectInternal(this, i);
        auto* animation = static_cast<AnimationPlayable*>(source);
        ReleaseGraph(animation);
        animation->DestroyTree(m_GraphArena);
    }
    m_PrivateNodes.layers = nullptr;
    m_PrivateNodes.soleInput = false;
    DropDirectClips();
    // The mixer table goes with the block it lives in.
    FreeMixerTable();
    m_GraphArena.Release();
}

void AnimatorControllerPlayable::BuildGraph()
{
    BuildPrivateGraph();
    m_FirstLayerResultWanted = m_Memory.memory == nullptr || FirstLayerResultWanted();
}

void AnimatorControllerPlayable::BuildPrivateGraph()
{
    FreeMixerTable();
    DestroyPrivateGraph();
    const ControllerConstant* constant = m_Memory.constant;
    if (m_Controller == nullptr || constant == nullptr || m_Memory.memory == nullptr || m_Memory.workspace == nullptr)
        return;

    // The whole private graph in one block, its nodes in the order every
    // walk visits them (depth first through the inputs), each with its
    // ports: the walks of a frame read one short run of lines per Animator.
    const std::uint32_t machines = constant->m_StateMachineCount;
    auto leafCount = [&](const LayerConstant& layer) {
        return m_Memory.workspace->stateMachineWorkspaces[layer.m_StateMachineIndex]->m_LeafCapacity;
    };
    auto tableBytes = [](std::size_t bytes) { return RoundUp(bytes, kNodeAlignment); };
    // The first allocation may start up to a line's alignment into the block.
    std::size_t graphBytes = kNodeAlignment + tableBytes(sizeof(MixerTableEntry) * machines) +
                             PlacedNodeSize<AnimationLayerMixerPlayable>(std::int32_t(constant->m_LayerCount));
    for (std::uint32_t s = 0; s < machines; ++s)
        graphBytes += tableBytes(sizeof(Playable*) * constant->m_StateMachineArray[s]->m_MotionSetCount);
    std::uint32_t builtLayers = 0;
    std::uint32_t clipNodes = 0;
    for (std::uint32_t j = 0; j < constant->m_LayerCount; ++j)
    {
        const LayerConstant& layer = *constant->m_LayerArray[j];
        if (layer.m_StateMachineIndex >= machines)
            continue;
        const std::int32_t stateInputs = std::int32_t(leafCount(layer)) + 1;
        graphBytes += PlacedNodeSize<AnimationMixerPlayable>(3) + 2 * PlacedNodeSize<AnimationMixerPlayable>(stateInputs) +
                      2 * leafCount(layer) * PlacedNodeSize<AnimationClipPlayable>(0) +
                      3 * PlacedNodeSize<AnimationPosePlayable>(0);
        ++builtLayers;
        clipNodes += 2 * leafCount(layer);
    }
    graphBytes += tableBytes(sizeof(Playable*) * (6 * builtLayers + clipNodes)) +
                  tableBytes(sizeof(std::int32_t) * 3 * builtLayers) +
                  (clipNodes <= std::uint32_t(kInlineClipAssets) ? 0 : tableBytes(sizeof(AnimationClip*) * clipNodes));
    m_GraphArena.Reserve(graphBytes);

    m_MixerTable = MakeZeroed<MixerTableEntry>(m_GraphArena, machines, kNodeAlignment);
    m_MixerTableCount = m_MixerTable != nullptr ? std::int32_t(machines) : 0;
    for (std::int32_t s = 0; s < m_MixerTableCount; ++s)
    {
        const std::uint32_t sets = constant->m_StateMachineArray[s]->m_MotionSetCount;
        m_MixerTable[s].mixers = MakeZeroed<Playable*>(m_GraphArena, sets, kNodeAlignment);
        m_MixerTable[s].count = m_MixerTable[s].mixers != nullptr ? std::int32_t(sets) : 0;
    }

    PrivateNodes nodes;
    PrivateNodeLists lists;
    lists.mixers = MakeZeroed<AnimationMixerPlayable*>(m_GraphArena, 3 * builtLayers, kNodeAlignment);
    lists.clips = MakeZeroed<AnimationClipPlayable*>(m_GraphArena, clipNodes, alignof(void*));
    lists.poses = MakeZeroed<AnimationPosePlayable*>(m_GraphArena, 3 * builtLayers, alignof(void*));
    lists.poseLayers = MakeZeroed<std::int32_t>(m_GraphArena, 3 * builtLayers, kNodeAlignment);
    nodes.clipAssets = clipNodes <= std::uint32_t(kInlineClipAssets)
                           ? m_InlineClipAssets
                           : MakeZeroed<AnimationClip*>(m_GraphArena, clipNodes, kNodeAlignment);
    const bool listed =
        builtLayers == 0 || (lists.mixers != nullptr && lists.poses != nullptr && lists.poseLayers != nullptr &&
                             (clipNodes == 0 || (lists.clips != nullptr && nodes.clipAssets != nullptr)));

    AnimationLayerMixerPlayable* layers = MakeNode<AnimationLayerMixerPlayable>(std::int32_t(constant->m_LayerCount));
    ConnectInternal(layers, this, 0, GetInputCount() == 0 ? -1 : 0);
    m_SomeStateKeepsValues = false;
    for (std::uint32_t s = 0; s < machines; ++s)
    {
        const StateMachineConstant& machine = *constant->m_StateMachineArray[s];
        for (std::uint32_t k = 0; k < machine.m_StateConstantCount; ++k)
            if (!machine.m_StateConstantArray[k]->m_WriteDefaultValues)
                m_SomeStateKeepsValues = true;
    }

    dynamic_array<AnimationClipPlayable*> clips[2] = {dynamic_array<AnimationClipPlayable*>(kMemTempAlloc),
                                                      dynamic_array<AnimationClipPlayable*>(kMemTempAlloc)};
    for (std::uint32_t j = 0; j < constant->m_LayerCount; ++j)
    {
        const LayerConstant& layer = *constant->m_LayerArray[j];
        const std::uint32_t s = layer.m_StateMachineIndex;
        if (s >= machines)
            continue;
        m_Memory.memory->m_StateMachineMemory.Get()[s].Get()->m_InInterruptedTransition = 0;

        // Made in walk order, connected in the order that numbers the ports.
        const std::uint32_t leaves = leafCount(layer);
        const std::int32_t stateInputs = std::int32_t(leaves) + 1;
        AnimationMixerPlayable* motionSet = MakeNode<AnimationMixerPlayable>(3);
        AnimationMixerPlayable* stateMixers[2] = {};
        AnimationPosePlayable* poses[2] = {};
        for (int m = 0; m < 2; ++m)
        {
            stateMixers[m] = MakeNode<AnimationMixerPlayable>(stateInputs);
            clips[m].clear();
            for (std::uint32_t k = 0; k < leaves; ++k)
                clips[m].push_back(MakeNode<AnimationClipPlayable>(0));
            poses[m] = MakeNode<AnimationPosePlayable>(0);
        }
        AnimationPosePlayable* interruption = MakeNode<AnimationPosePlayable>(0);

        ConnectInternal(motionSet, layers, 0, -1);
        AnimationMixerPlayable* current = stateMixers[0];
        AnimationMixerPlayable* next = stateMixers[1];
        ConnectInternal(current, motionSet, 0, -1);
        ConnectInternal(next, motionSet, 0, -1);
        ConnectInternal(interruption, motionSet, 0, -1);
        motionSet->SetInputWeight(0, 1.f);
        motionSet->SetInputWeight(1, 0.f);
        motionSet->SetInputWeight(2, 0.f);

        for (std::uint32_t k = 0; k < leaves; ++k)
        {
            for (int m = 0; m < 2; ++m)
            {
                AnimationClipPlayable* clip = clips[m][k];
                AnimationMixerPlayable* stateMixer = stateMixers[m];
                clip->SetPlayState(0);
                ConnectInternal(clip, stateMixer, 0, -1);
                stateMixer->SetInputWeight(stateMixer->GetInputCount() - 1, 0.f);
            }
        }
        for (int m = 0; m < 2; ++m)
        {
            AnimationMixerPlayable* stateMixer = stateMixers[m];
            ConnectInternal(poses[m], stateMixer, 0, -1);
            stateMixer->SetInputWeight(stateMixer->GetInputCount() - 1, 0.f);
        }
        motionSet->ClearInputsChanged();
        const std::uint32_t m = layer.m_StateMachineMotionSetIndex;
        if (std::int32_t(m) < m_MixerTable[s].count)
            m_MixerTable[s].mixers[m] = motionSet;

        if (listed)
        {
            const std::int32_t layerInput = layers->GetInputCount() - 1;
            lists.mixers[lists.mixerCount++] = motionSet;
            for (int k = 0; k < 2; ++k)
            {
                lists.mixers[lists.mixerCount++] = stateMixers[k];
                for (AnimationClipPlayable* clip : clips[k])
                    lists.clips[nodes.clipCount++] = clip;
                lists.poseLayers[lists.poseCount] = layerInput;
                lists.poses[lists.poseCount++] = poses[k];
            }
            lists.poseLayers[lists.poseCount] = layerInput;
            lists.poses[lists.poseCount++] = interruption;
        }
    }
    if (listed && layers != nullptr)
    {
        nodes.layers = layers;
        nodes.layerInputCount = layers->GetInputCount();
        lists.onlyMotionSet = nodes.layerInputCount == 1 ? lists.mixers[0] : nullptr;
        m_PrivateNodes = nodes;
        m_NodeLists = lists;
        for (std::int32_t n = 0; n < lists.mixerCount; ++n)
            lists.mixers[n]->SetChangeMark(&m_PrivateNodes.changed);
        for (std::int32_t n = 0; n < nodes.clipCount; ++n)
            lists.clips[n]->SetChangeMark(&m_PrivateNodes.changed);
        for (std::int32_t n = 0; n < lists.poseCount; ++n)
            lists.poses[n]->SetChangeMark(&m_PrivateNodes.changed);
        layers->SetChangeMark(&m_PrivateNodes.changed);
        SetChangeMark(&m_PrivateNodes.changed);
    }
}

void AnimatorControllerPlayable::CheckControllerChanged()
{
    if (m_Controller != nullptr && m_Controller->GetControllerConstant() != m_Memory.constant)
        Rebuild();
}

// Updating ---------------------------------------------------------------------------------------------

bool AnimatorControllerPlayable::IsValid() const
{
    return m_Memory.memory != nullptr && !m_RebuildPending;
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourVectorDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

void AnimatorControllerPlayable::SetSpeed(float speed)
{
    if (m_Memory.input != nullptr)
    {
        m_Memory.input->speed = speed;
        m_RecordSpeed = speed;
    }
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    return GetInputCount() > 0 ? static_cast<AnimationLayerMixerPlayable*>(GetInput(0)) : nullptr;
}

AnimationMixerPlayable* AnimatorControllerPlayable::GetMotionSetMixer(std::uint32_t stateMachine,
                                                                      std::uint32_t motionSet) const
{
    if (stateMachine >= std::uint32_t(m_MixerTableCount) ||
        motionSet >= std::uint32_t(m_MixerTable[stateMachine].count))
        return nullptr;
    return static_cast<AnimationMixerPlayable*>(m_MixerTable[stateMachine].mixers[motionSet]);
}

void AnimatorControllerPlayable::Update(const FrameInfo& frame)
{
    if (!IsValid() || (!KnowsSoleInput() && (GetInputCount() == 0 || GetInput(0) == nullptr)))
        return;
    CheckControllerChanged();
    if (!IsValid())
        return;
    const float dt = float(frame.time - frame.previousTime);
    if (m_Memory.memory->m_FirstEval == 0 && dt != 0.f)
        m_Memory.memory->m_FirstEval = 1;
    // Valid records are made from the controller's constant, which the
    // check above found still theirs.
    AdvanceGraph(dt, true);
}

void AnimatorControllerPlayable::UpdateGraph(float dt)
{
    AdvanceGraph(dt, IsValid() && m_Memory.constant != nullptr && m_Controller != nullptr &&
                         m_Controller->GetControllerConstant() != nullptr);
}

void AnimatorControllerPlayable::AdvanceGraph(float dt, bool run)
{
    m_RunningStateMachines = true;
    const StateMachineMemory* lone = nullptr;
    if (run && m_LoneLayer >= 0)
        lone = RunLoneStateMachine(dt);
    else if (run)
        RunStateMachines(dt);
    m_RunningStateMachines = false;
    if (m_RebuildPending)
    {
        m_RebuildPending = false;
        Rebuild();
        lone = nullptr;
    }
    // The lone machine's records, as its run found them, answer for all.
    if (lone != nullptr)
        m_FirstLayerResultWanted =
            m_SomeStateKeepsValues || lone->m_InTransition != 0 || lone->m_InInterruptedTransition != 0;
    else
        m_FirstLayerResultWanted = m_Memory.memory == nullptr || FirstLayerResultWanted();
    FindDirectClips();
}

const StateMachineMemory* AnimatorControllerPlayable::RunLoneStateMachine(float dt)
{
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerMemory& memory = *m_Memory.memory;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    ValueArray* values = memory.m_Values.Get();
    if (workspace.consumedTriggers != nullptr && values != nullptr)
        std::fill_n(workspace.consumedTriggers, values->m_BoolCount, std::uint8_t(0));
    const ControllerClipSet* clipSet = m_Controller->GetClipSet();
    RefreshClipTable(clipSet);
    const StateMachineConstant& machine = Target(Target(constant.m_StateMachineArray));
    const auto* replacements = static_cast<const ClipReplacementMap*>(m_Controller->GetClipReplacementMap());
    const std::int32_t j = m_LoneLayer;
    const StateMachineInput input{.deltaTime = dt,
                                  .clipReplacementMap = replacements,
                                  .clipTable = clipSet != nullptr ? clipSet->clipSet : nullptr,
                                  .clips = BlendTreeClips{m_ClipConstants, m_ClipConstantCount},
                                  .speed = m_RecordSpeed,
                                  .values = values,
                                  .motionSetWeights = workspace.motionSetWeights,
                                  .firstEvaluation = std::int32_t(memory.m_FirstEval),
                                  .sender = &m_MessageContext,
                                  .allocator = &NodeAllocator(),
                                  .layerIndex = j,
                                  .gotoInfo = m_LoneGotoState};
    // The motion set's weight and the machine workspace's values and
    // triggers were stored with the records, for good.
    StateMachineWorkspace& machineWorkspace = *workspace.stateMachineWorkspaces[0];
    StateMachineOutput& output = *workspace.stateMachineOutputs[0];
    if (workspace.copiedMixerTable != m_MixerTable)
    {
        Playable** mixers = m_MixerTableCount > 0 ? m_MixerTable[0].mixers : nullptr;
        const std::uint32_t count = mixers != nullptr ? std::uint32_t(m_MixerTable[0].count) : 0;
        auto* copy = static_cast<Playable**>(output.m_MotionSetMixerCopy);
        if (mixers != nullptr && copy != nullptr && count == machine.m_MotionSetCount)
        {
            std::copy_n(mixers, count, copy);
            output.m_MotionSetMixers = copy;
        }
        else
            output.m_MotionSetMixers = mixers;
    }
    StateMachineMemory& machineMemory = Target(Target(memory.m_StateMachineMemory));
    EvaluateStateMachine(machine, input, output, machineMemory, machineWorkspace);
    machineMemory.m_ResetPlayableGraph = 0;
    if (!IsValid())
        return nullptr;
    if (workspace.copiedMixerTable != m_MixerTable)
        workspace.copiedMixerTable = m_MixerTable;
    if (workspace.consumedTriggers != nullptr && values != nullptr)
    {
        for (std::uint32_t b = 0; b < values->m_BoolCount; ++b)
        {
            if (workspace.consumedTriggers[b] != 0)
                values->m_BoolValues[b] = 0;
        }
    }
    AnimationLayerMixerPlayable* layers = KnowsSoleInput() ? m_PrivateNodes.layers : GetLayerMixer();
    if (layers == nullptr)
        return &machineMemory;
    // The first layer's weight is 1 whatever the records say: once stored
    // in this mixer, a layer mixer of one layer has it.
    const float* written = workspace.writtenLayerWeights;
    if (constant.m_LayerCount == 1 && written != nullptr && workspace.writtenLayerMixer == layers &&
        std::bit_cast<std::uint32_t>(written[0]) == std::bit_cast<std::uint32_t>(1.f))
        return &machineMemory;
    StoreLayerWeights(*layers);
    return &machineMemory;
}

void AnimatorControllerPlayable::RunStateMachines(float dt)
{
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerMemory& memory = *m_Memory.memory;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    ValueArray* values = memory.m_Values.Get();
    if (workspace.consumedTriggers != nullptr && values != nullptr)
        std::fill_n(workspace.consumedTriggers, values->m_BoolCount, std::uint8_t(0));
    const ControllerClipSet* clipSet = m_Controller->GetClipSet();
    RefreshClipTable(clipSet);
    const float* layerWeights = memory.m_LayerWeights.Get();
    // The blobs stay put while the state machines run (a rebuild waits for
    // them): their arrays are found once, not per layer and machine.
    const OffsetPtr<LayerConstant>* layerArray = constant.m_LayerArray.Get();
    const OffsetPtr<StateMachineConstant>* machineArray = constant.m_StateMachineArray.Get();
    OffsetPtr<StateMachineMemory>* machineMemories = memory.m_StateMachineMemory.Get();
    const ValueArrayConstant* valuesConstant = constant.m_Values.Get();
    // The mixer table lies with the graph, lines away from the records:
    // each output keeps a copy of its motion-set mixers, made again only
    // for a table other than the one copied, which only a rebuilt graph
    // brings (the state machines reorder the mixers' inputs, never the
    // table).
    const bool mixersCopied = workspace.copiedMixerTable == m_MixerTable;
    for (std::uint32_t s = 0; s < constant.m_StateMachineCount && s < workspace.stateMachineCount; ++s)
    {
        const StateMachineConstant& machine = *machineArray[s];
        // Asked before the input is made, so that each of its fields is
        // stored once rather than given its default first.
        const auto* replacements = static_cast<const ClipReplacementMap*>(m_Controller->GetClipReplacementMap());
        StateMachineInput input{.deltaTime = dt,
                                .clipReplacementMap = replacements,
                                .clipTable = clipSet != nullptr ? clipSet->clipSet : nullptr,
                                .clips = BlendTreeClips{m_ClipConstants, m_ClipConstantCount},
                                .speed = m_Memory.input->speed,
                                .values = values,
                                .motionSetWeights = workspace.motionSetWeights,
                                .firstEvaluation = std::int32_t(memory.m_FirstEval),
                                .sender = &m_MessageContext,
                                .allocator = &NodeAllocator(),
                                .layerIndex = 0,
                                .gotoInfo = nullptr};
        for (std::uint32_t j = 0; j < constant.m_LayerCount; ++j)
        {
            const LayerConstant& layer = *layerArray[j];
            if (layer.m_StateMachineIndex != s)
                continue;
            const std::uint32_t m = layer.m_StateMachineMotionSetIndex;
            if (workspace.motionSetWeights == nullptr || m >= machine.m_MotionSetCount)
                continue;
            if (m == 0)
            {
                workspace.motionSetWeights[0] = 1.f;
                input.gotoInfo = &m_Memory.input->gotoStates[j];
                input.layerIndex = std::int32_t(j);
            }
            else
                workspace.motionSetWeights[m] = layer.m_SyncedLayerAffectsTiming ? layerWeights[j] : 0.f;
        }
        StateMachineWorkspace& machineWorkspace = *workspace.stateMachineWorkspaces[s];
        machineWorkspace.m_Values = valuesConstant;
        machineWorkspace.m_ConsumedTriggers = workspace.consumedTriggers;
        StateMachineOutput& output = *workspace.stateMachineOutputs[s];
        if (!mixersCopied)
        {
            Playable** mixers = s < std::uint32_t(m_MixerTableCount) ? m_MixerTable[s].mixers : nullptr;
            const std::uint32_t count = mixers != nullptr ? std::uint32_t(m_MixerTable[s].count) : 0;
            auto* copy = static_cast<Playable**>(output.m_MotionSetMixerCopy);
            if (mixers != nullptr && copy != nullptr && count == machine.m_MotionSetCount)
            {
                std::copy_n(mixers, count, copy);
                output.m_MotionSetMixers = copy;
            }
            else
                output.m_MotionSetMixers = mixers;
        }
        StateMachineMemory& machineMemory = *machineMemories[s];
        EvaluateStateMachine(machine, input, output, machineMemory, machineWorkspace);
        machineMemory.m_ResetPlayableGraph = 0;
        // The messages' sender is this playable: a behaviour that stopped
        // the run left it invalid.
        if (!IsValid())
            return;
    }
    workspace.copiedMixerTable = m_MixerTable;

    if (workspace.consumedTriggers != nullptr && values != nullptr)
    {
        for (std::uint32_t b = 0; b < values->m_BoolCount; ++b)
        {
            if (workspace.consumedTriggers[b] != 0)
                values->m_BoolValues[b] = 0;
        }
    }

    if (AnimationLayerMixerPlayable* layers = GetLayerMixer())
        StoreLayerWeights(*layers);
}

void AnimatorControllerPlayable::StoreLayerWeights(AnimationLayerMixerPlayable& layers)
{
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerMemory& memory = *m_Memory.memory;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    const float* layerWeights = memory.m_LayerWeights.Get();
    const OffsetPtr<LayerConstant>* layerArray = constant.m_LayerArray.Get();
    OffsetPtr<StateMachineMemory>* machineMemories = memory.m_StateMachineMemory.Get();
    auto layerWeight = [&](std::uint32_t j) {
        if (j == 0)
            return 1.f;
        const LayerConstant& layer = *layerArray[j];
        const StateMachineMemory* machine = layer.m_StateMachineIndex < constant.m_StateMachineCount
                                                ? machineMemories[layer.m_StateMachineIndex].Get()
                                                : nullptr;
        const std::uint32_t m = layer.m_StateMachineMotionSetIndex;
        const float autoWeight =
            machine != nullptr && m < machine->m_MotionSetCount ? machine->m_MotionSetAutoWeightArray[m] : 0.f;
        return autoWeight * layerWeights[j];
    };
    // The weights are compared bit for bit with those stored last, so that
    // skipping the stores leaves the mixer exactly as storing would (a -0
    // or a NaN included). The blending modes come from the constant:
    // stored with the first weights, they stay right.
    float* written = workspace.writtenLayerWeights;
    bool changed = written == nullptr || workspace.writtenLayerMixer != &layers;
    for (std::uint32_t j = 0; j < constant.m_LayerCount && written != nullptr; ++j)
    {
        const float weight = layerWeight(j);
        changed = changed || std::bit_cast<std::uint32_t>(written[j]) != std::bit_cast<std::uint32_t>(weight);
        written[j] = weight;
    }
    if (!changed)
        return;
    workspace.writtenLayerMixer = &layers;
    for (std::uint32_t j = 0; j < constant.m_LayerCount && std::int32_t(j) < layers.GetInputCount(); ++j)
    {
        layers.SetInputWeight(std::int32_t(j), written != nullptr ? written[j] : layerWeight(j));
        layers.GetLayerSettings(std::int32_t(j)).additive = layerArray[j]->m_LayerBlendingMode == 1;
    }
}

void AnimatorControllerPlayable::MarkFirstEvaluationDone()
{
    if (IsValid() && m_Memory.memory->m_FirstEval == 1)
        m_Memory.memory->m_FirstEval = 2;
}

// Parameters -------------------------------------------------------------------------------------------

namespace
{
// The parameter's element in the controller's values, or a code.
struct ParameterSlot
{
    std::int32_t code = kParameterDone;
    const ValueConstant* value = nullptr;
};

ParameterSlot FindParameterSlot(const AnimatorControllerPlayable::Memory& memory,
                                const RuntimeAnimatorController* controller, std::uint32_t id, bool setter)
{
    if (memory.memory == nullptr || memory.constant == nullptr)
        return {kParameterNoValidController, nullptr};
    const ValueArrayConstant* table = memory.constant->m_Values.Get();
    const std::int32_t index = FindValueIndex(table, id);
    if (index < 0)
        return {kParameterNotFound, nullptr};
    if (setter && controller != nullptr)
    {
        const ControllerClipSet* clipSet = controller->GetClipSet();
        const ClipBindingSet* bindings = clipSet != nullptr ? clipSet->clipSet : nullptr;
        if (bindings != nullptr && std::uint32_t(index) < bindings->parameterCount &&
            bindings->parameterMap[index] != -1)
            return {kParameterDrivenByCurve, nullptr};
    }
    return {kParameterDone, &table->m_ValueArray[index]};
}
} // namespace

std::int32_t AnimatorControllerPlayable::GetFloat(std::uint32_t id, float& value) const
{
    value = 0.f;
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, false);
    if (slot.code != kParameterDone)
        return slot.code;
    const ValueArray* values = m_Memory.memory->m_Values.Get();
    if (slot.value->m_Type != kFloatType || slot.value->m_Index >= values->m_FloatCount)
        return kParameterTypeMismatch;
    value = values->m_FloatValues[slot.value->m_Index];
    return kParameterDone;
}

std::int32_t AnimatorControllerPlayable::SetFloat(std::uint32_t id, float value)
{
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, true);
    if (slot.code != kParameterDone)
        return slot.code;
    ValueArray* values = m_Memory.memory->m_Values.Get();
    if (slot.value->m_Type != kFloatType || slot.value->m_Index >= values->m_FloatCount)
        return kParameterTypeMismatch;
    values->m_FloatValues[slot.value->m_Index] = value;
    return kParameterDone;
}

std::int32_t AnimatorControllerPlayable::GetInteger(std::uint32_t id, std::int32_t& value) const
{
    value = 0;
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, false);
    if (slot.code != kParameterDone)
        return slot.code;
    const ValueArray* values = m_Memory.memory->m_Values.Get();
    if (slot.value->m_Type != kInt32Type || slot.value->m_Index >= values->m_IntCount)
        return kParameterTypeMismatch;
    value = values->m_IntValues[slot.value->m_Index];
    return kParameterDone;
}

std::int32_t AnimatorControllerPlayable::SetInteger(std::uint32_t id, std::int32_t value)
{
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, true);
    if (slot.code != kParameterDone)
        return slot.code;
    ValueArray* values = m_Memory.memory->m_Values.Get();
    if (slot.value->m_Type != kInt32Type || slot.value->m_Index >= values->m_IntCount)
        return kParameterTypeMismatch;
    values->m_IntValues[slot.value->m_Index] = value;
    return kParameterDone;
}

std::int32_t AnimatorControllerPlayable::GetBool(std::uint32_t id, bool& value) const
{
    value = false;
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, false);
    if (slot.code != kParameterDone)
        return slot.code;
    const ValueArray* values = m_Memory.memory->m_Values.Get();
    const bool isBool = slot.value->m_Type == kBoolType || slot.value->m_Type == kTriggerType;
    if (!isBool || slot.value->m_Index >= values->m_BoolCount)
        return kParameterTypeMismatch;
    value = values->m_BoolValues[slot.value->m_Index] != 0;
    return kParameterDone;
}

std::int32_t AnimatorControllerPlayable::SetBool(std::uint32_t id, bool value)
{
    const ParameterSlot slot = FindParameterSlot(m_Memory, m_Controller, id, true);
    if (slot.code != kParameterDone)
        return slot.code;
    ValueArray* values = m_Memory.memory->m_Values.Get();
    const bool isBool = slot.value->m_Type == kBoolType || slot.value->m_Type == kTriggerType;
    if (!isBool || slot.value->m_Index >= values->m_BoolCount)
        return kParameterTypeMismatch;
    values->m_BoolValues[slot.value->m_Index] = value ? 1 : 0;
    return kParameterDone;
}

// State queries and GotoState ------------------------------------------------------------------------

bool AnimatorControllerPlayable::ValidateLayerIndex(std::int32_t layer) const
{
    if (!IsValid())
        return false;
    if (layer < 0 || layer >= GetLayerCount())
    {
        Warn(Format("Invalid Layer Index '%d'", layer), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
        return false;
    }
    return true;
}

std::int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() && m_Memory.constant != nullptr ? std::int32_t(m_Memory.constant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::IsInTransition(std::int32_t layer) const
{
    return GetStateMachineMemory(layer)->m_InTransition != 0;
}

StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(std::int32_t layer) const
{
    const std::uint32_t s = LayerAt(*m_Memory.constant, layer).m_StateMachineIndex;
    return m_Memory.memory->m_StateMachineMemory.Get()[s].Get();
}

bool AnimatorControllerPlayable::GetStateInfo(std::int32_t layer, std::uint32_t stateIndex,
                                              AnimatorStateInfo& info) const
{
    const std::uint32_t s = LayerAt(*m_Memory.constant, layer).m_StateMachineIndex;
    if (s >= m_Memory.constant->m_StateMachineCount)
        return false;
    const StateMachineConstant& machine = *m_Memory.constant->m_StateMachineArray[s];
    if (stateIndex >= machine.m_StateConstantCount)
        return false;
    const StateMachineMemory& memory = *m_Memory.memory->m_StateMachineMemory.Get()[s].Get();
    const StateConstant& state = *machine.m_StateConstantArray[stateIndex];
    const std::int32_t kind = std::int32_t(stateIndex) == memory.m_CurrentStateIndex ? kCurrentState
                              : std::int32_t(stateIndex) == memory.m_NextStateIndex  ? kNextState
                                                                                      : kExitState;
    info.nameID = state.m_NameID;
    info.pathID = state.m_PathID;
    info.fullPathID = state.m_FullPathID;
    info.speed = state.m_Speed;
    info.tagID = state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    switch (kind)
    {
        case kCurrentState:
            info.normalizedTime = memory.m_CurrentStatePreviousTime;
            info.duration = memory.m_CurrentStateDuration;
            info.speedMultiplier = memory.m_CurrentStateSpeedModifier;
            break;
        case kNextState:
            info.normalizedTime = memory.m_NextStatePreviousTime;
            info.duration = memory.m_NextStateDuration;
            info.speedMultiplier = memory.m_NextStateSpeedModifier;
            break;
        default:
            info.normalizedTime = 1.f;
            info.duration = memory.m_ExitStateDuration;
            info.speedMultiplier = memory.m_ExitStateSpeedModifier;
            break;
    }
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(std::int32_t layer, std::int32_t kind,
                                                      AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (memory == nullptr)
        return false;
    std::int32_t index = -1;
    if (kind == kCurrentState)
        index = memory->m_CurrentStateIndex;
    else if (kind == kNextState)
        index = memory->m_InTransition != 0 ? memory->m_NextStateIndex : -1;
    else if (kind == kExitState)
        index = memory->m_ExitStateIndex;
    return GetStateInfo(layer, std::uint32_t(index), info);
}

bool AnimatorControllerPlayable::FindStateLayer(const ControllerConstant& constant, std::uint32_t stateID,
                                                std::int32_t& layer, std::int32_t& stateIndex)
{
    for (std::uint32_t j = 0; j < constant.m_LayerCount; ++j)
    {
        const LayerConstant& candidate = *constant.m_LayerArray[j];
        const std::uint32_t machine = candidate.m_StateMachineIndex;
        if (candidate.m_StateMachineMotionSetIndex != 0 || machine >= constant.m_StateMachineCount)
            continue;
        const std::int32_t index = FindStateIndex(*constant.m_StateMachineArray[machine], stateID);
        if (index >= 0)
        {
            layer = std::int32_t(j);
            stateIndex = index;
            return true;
        }
    }
    return false;
}

bool AnimatorControllerPlayable::ValidateGotoState(std::int32_t& layer, std::uint32_t& stateID) const
{
    if (!IsValid())
        return false;
    if (layer == -1)
    {
        std::int32_t stateIndex = -1;
        if (stateID == 0)
            layer = 0;
        else if (!FindStateLayer(*m_Memory.constant, stateID, layer, stateIndex))
            Warn("Animator.GotoState: State could not be found", 0);
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant& constant = LayerAt(*m_Memory.constant, layer);
    if (constant.m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (constant.m_StateMachineIndex >= m_Memory.constant->m_StateMachineCount)
    {
        Warn("Animator.GotoState: Cannot find statemachine", 0);
        return false;
    }
    if (constant.m_StateMachineMotionSetIndex != 0)
    {
        Warn("Calling Animator.GotoState on Synchronize layer", 0);
        return false;
    }
    return true;
}

bool AnimatorControllerPlayable::GotoState(std::int32_t layer, std::uint32_t stateID, float normalizedTime,
                                           float transitionDuration, float transitionTime)
{
    if (!ValidateGotoState(layer, stateID))
        return false;
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo current;
        if (GetAnimatorStateInfo(layer, kCurrentState, current) &&
            (stateID == current.fullPathID || stateID == current.pathID || stateID == current.nameID))
            return true;
        normalizedTime = 0.f;
    }
    GetStateMachineMemory(layer)->m_ActiveGotoState = 1;
    GotoStateInfo& info = m_Memory.input->gotoStates[layer];
    info.m_StateID = stateID;
    info.m_NormalizedTime = normalizedTime;
    info.m_TransitionDuration = transitionDuration;
    info.m_TransitionTime = transitionTime;
    return true;
}
