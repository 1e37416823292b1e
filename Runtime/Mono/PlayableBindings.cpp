// The director's playable calls for scripts: every call on a handle is
// validated first (a stale, null or default handle raises), then acts on the
// node of the playable graph. Refusals of a node's restriction bits only log.

#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// The managed record of a handle: the node's address and its version.
struct ScriptingPlayable
{
    std::intptr_t node;
    std::int32_t version;
};
static_assert(sizeof(ScriptingPlayable) == 16, "the managed handle is 16 bytes");

namespace
{
constexpr std::int32_t kNullVersion = 10;

PlayableHandle HandleOf(const ScriptingPlayable* playable)
{
    return PlayableHandle{reinterpret_cast<HandleNode*>(playable->node), playable->version};
}

void Write(ScriptingPlayable* out, const PlayableHandle& handle)
{
    out->node = reinterpret_cast<std::intptr_t>(handle.node);
    out->version = handle.version;
}

void WriteNull(ScriptingPlayable* out)
{
    out->node = 0;
    out->version = kNullVersion;
}

// The node behind a handle that passed validation; a node already freed
// raises as a stale handle would.
Playable& Checked(const ScriptingPlayable* playable)
{
    const PlayableHandle handle = HandleOf(playable);
    ValidatePlayableHandle(handle);
    if (handle.node->target == nullptr)
        RaiseInvalidOperationException("%s", "This playable is invalid. It may have been deleted.");
    return *handle.node->target;
}

bool Refused(const Playable& playable, std::uint32_t lock, const char* message)
{
    if ((playable.GetAccessLocks() & lock) == 0)
        return false;
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
    return true;
}

void WriteHandleOf(Playable* node, ScriptingPlayable* out)
{
    if (node == nullptr)
        WriteNull(out);
    else
        Write(out, node->GetHandle());
}

ScriptingClassPtr EnginePlayableClass()
{
    static ScriptingClassPtr s_Class = nullptr;
    if (s_Class == nullptr)
        if (ScriptingImagePtr image = FindScriptingImage("OrvanEngine.dll"))
        {
            s_Class = ScriptingClassFromName(image, "OrvanEngine.Experimental.Director", "Playable");
            SetPlayableScriptClass(s_Class);
        }
    return s_Class;
}
} // namespace

void GenericMixerPlayable_InternalCreate(ScriptingPlayable* result)
{
    EnginePlayableClass();
    Playable* mixer = NewPlayable<Playable>(nullptr, nullptr, 3);
    Write(result, mixer->GetHandle());
}

std::int32_t Playable_INTERNAL_CALL_IsValidInternal(ScriptingPlayable* self)
{
    const PlayableHandle handle = HandleOf(self);
    return IsValidHandle(handle) && handle.node->target != nullptr ? 1 : 0;
}

double Playable_INTERNAL_CALL_GetDurationInternal(ScriptingPlayable* self)
{
    return Checked(self).GetDuration();
}

double Playable_INTERNAL_CALL_GetTimeInternal(ScriptingPlayable* self)
{
    return Checked(self).GetTime();
}

std::int32_t Playable_INTERNAL_CALL_GetInputCountInternal(ScriptingPlayable* self)
{
    return Checked(self).GetInputCount();
}

std::int32_t Playable_INTERNAL_CALL_GetOutputCountInternal(ScriptingPlayable* self)
{
    return Checked(self).GetOutputCount();
}

float Playable_INTERNAL_CALL_GetInputWeightInternal(ScriptingPlayable* self, std::int32_t index)
{
    const Playable& playable = Checked(self);
    return index >= 0 && index < playable.GetInputCount() ? playable.GetInputWeight(index) : 0.0f;
}

void Playable_INTERNAL_CALL_GetInputInternal(ScriptingPlayable* self, std::int32_t index, ScriptingPlayable* result)
{
    WriteHandleOf(Checked(self).GetInput(index), result);
}

void Playable_INTERNAL_CALL_GetOutputInternal(ScriptingPlayable* self, std::int32_t index, ScriptingPlayable* result)
{
    WriteHandleOf(Checked(self).GetOutput(index), result);
}

void Playable_INTERNAL_CALL_SetDurationInternal(ScriptingPlayable* self, double duration)
{
    Checked(self).SetDuration(duration);
}

void Playable_INTERNAL_CALL_SetInputWeightFromIndexInternal(ScriptingPlayable* self, std::int32_t index, float weight)
{
    Playable& playable = Checked(self);
    if (!Refused(playable, Playable::kLockWeights, "Cannot change weights on playables where canSetWeights is false."))
        playable.SetInputWeight(index, weight);
}

void Playable_INTERNAL_CALL_SetPlayStateInternal(ScriptingPlayable* self, std::int32_t state)
{
    Checked(self).SetPlayState(state);
}

void Playable_INTERNAL_CALL_SetTimeInternal(ScriptingPlayable* self, double time)
{
    Checked(self).SetTime(time);
}

std::int32_t Playable_INTERNAL_CALL_GetPlayStateInternal(ScriptingPlayable* self)
{
    return Checked(self).GetPlayState();
}

std::int32_t Playables_INTERNAL_CALL_ConnectInternal(ScriptingPlayable* source, ScriptingPlayable* target,
                                                     std::int32_t sourceOutputPort, std::int32_t targetInputPort)
{
    Playable& targetNode = Checked(target);
    const PlayableHandle sourceHandle = HandleOf(source);
    ValidatePlayableArgument(sourceHandle, true);
    if (Refused(targetNode, Playable::kLockInputs, "Cannot change inputs on playables where canChangeInputs is false."))
        return 0;
    Playable* sourceNode = IsValidHandle(sourceHandle) ? sourceHandle.node->target : nullptr;
    return Playable::Connect(sourceNode, &targetNode, sourceOutputPort, targetInputPort) ? 1 : 0;
}

ScriptingObjectPtr Playables_CastToInternal(ScriptingObjectPtr type, std::intptr_t node, std::int32_t version)
{
    auto* handleNode = reinterpret_cast<HandleNode*>(node);
    if (handleNode == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    if (handleNode->version != version)
        return nullptr;
    if (handleNode->target == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    EnginePlayableClass();
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeOf(type) : nullptr;
    ScriptingObjectPtr object = CastPlayableTo(*handleNode->target, klass);
    if (object == nullptr)
        RaiseInvalidCastException("%s", "Invalid cast between unrelated Playable types");
    return object;
}

void Playables_INTERNAL_CALL_DisconnectInternal(ScriptingPlayable* target, std::int32_t inputPort)
{
    Playable& playable = Checked(target);
    if (!Refused(playable, Playable::kLockInputs, "Cannot change inputs on playables where canChangeInputs is false."))
        Playable::Disconnect(&playable, inputPort);
}

void Playables_INTERNAL_CALL_InternalDestroy(ScriptingPlayable* target)
{
    Playable& playable = Checked(target);
    if (!Refused(playable, Playable::kLockDestroy, "Cannot destroy playables where canDestroy is false."))
        DestroyPlayableThroughHandle(HandleOf(target));
}
