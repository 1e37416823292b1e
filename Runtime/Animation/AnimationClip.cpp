/*
 * Implements the animation clip: its keyed curves and events, the optional runtime block (the
 * muscle clip), and how both are stored and loaded. Curves answer questions of range and legacy
 * length; the muscle clip, which lives in the clip's own allocator, answers those of duration,
 * speed and looping. Dependants learn of changes by three routes: messages to the linked users,
 * one process-wide callback that gets the clip's state list, and a version counter shared by all
 * clips. Transfer is one template for every visitor, so the order of its calls is the stored
 * layout, and old data is upgraded only in the type tree read. Playback code hands time intervals
 * to FireAnimationEvents, which passes the events in them to the installed dispatcher.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/BlobTransfer.h"
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <cmath>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kTransformClassID = 4;
constexpr int kAnimatorClassID = 95;
// Animator values up to this index drive the root; above it the muscles.
constexpr std::int32_t kLastRootValueIndex = 13;
// Passes over the events in one call: more loops than this fit in one
// interval only for a clip of almost no length, whose stored stop time
// would otherwise keep the caller firing without end.
constexpr std::int64_t kMaxEventPasses = 1024;

// One callback for all clips. It gets a null clip when the clip is going away and the clip itself
// after a load; while none is set, neither is reported.
AnimationClip::ChangedCallback s_ChangedCallback = nullptr;
// Relaxed both ways: the jobs that read it start after the main thread's
// change, and the job system's start orders the two.
std::atomic<std::uint32_t> s_RuntimeDataVersion{0};
AnimationClip::EventDispatcher s_EventDispatcher = nullptr;

// Picks out the visitor that matches fields against a stored type tree. Only there can a field be
// absent or the data be of an older version, so the upgrade steps are compiled for it alone.
template <class TransferFunction>
constexpr bool kIsSafeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
template <class TransferFunction>
constexpr bool kIsStreamRead = std::is_same_v<TransferFunction, StreamReadTransfer> ||
                               std::is_same_v<TransferFunction, StreamReadSwapTransfer>;

// fmin and fmax return the other operand when one is not a number, so a NaN key time leaves the
// range as it was.
void Widen(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::fmin(range.first, start);
    range.second = std::fmax(range.second, stop);
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// A whole number of loops, 0 for anything below 1 or not a number.
std::int64_t LoopIndex(double loops)
{
    const double whole = std::floor(loops);
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(whole >= 1.0))
        return 0;
    // Capped before the cast, since converting a double beyond the integer's range is undefined;
    // 9.0e18 still fits below the 64-bit limit of about 9.22e18.
    return whole > 9.0e18 ? std::int64_t(9.0e18) : std::int64_t(whole);
}
} // namespace

// Bindings are stored field by field; the script goes as an object
// reference and stays an instance id in memory.
template <>
struct SerializeTraits<GenericBinding>
{
    static const char* GetTypeString() { return "GenericBinding"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(GenericBinding& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.path, "path");
        transfer.Transfer(data.attribute, "attribute");
        // The temporary lets the visitor treat the id as an object reference and translate it;
        // copying the id back afterwards is what makes a read or a remap take effect.
        PPtr<Object> script(data.script);
        transfer.Transfer(script, "script");
        data.script = script.GetInstanceID();
        transfer.Transfer(data.classID, "classID");
        transfer.Transfer(data.customType, "customType");
        transfer.Transfer(data.isPPtrCurve, "isPPtrCurve");
    }
};
template <>
struct MinimumStoredSize<GenericBinding>
{
    static constexpr std::uint64_t kValue = 24;
};

// Records ------------------------------------------------------------------------------

template <class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template <class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template <class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template <class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template <class TransferFunction>
void AnimationClip::PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template <class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

// Rebuilds bindings from a flat list of values by looking only at the first component of each
// group. Three position values, four rotation values and one other value, 8 entries in all, give 3
// bindings: attribute 1, attribute 2, and an animator binding that carries the value's id. The
// result is appended to what the array already holds.
void AppendBindingsFromValueArray(const rotavex::ValueArrayConstant& values, dynamic_array<GenericBinding>& bindings)
{
    static const std::uint32_t kPosition = rotavex::CRC32("PositionX");
    static const std::uint32_t kQuaternion = rotavex::CRC32("QuaternionX");
    static const std::uint32_t kScale = rotavex::CRC32("ScaleX");
    const rotavex::ValueConstant* entries = values.m_ValueArray.Get();
    if (entries == nullptr)
        return;
    for (std::uint32_t i = 0; i < values.m_Count;)
    {
        const rotavex::ValueConstant& entry = entries[i];
        GenericBinding& binding = bindings.push_back();
        // Gives the fields that neither branch sets, such as the script, their default values.
        binding = GenericBinding();
        std::uint32_t consumed = 1;
        if (entry.m_TypeID == kPosition || entry.m_TypeID == kQuaternion || entry.m_TypeID == kScale)
        {
            binding.path = entry.m_ID;
            binding.attribute = entry.m_TypeID == kPosition ? 1 : entry.m_TypeID == kQuaternion ? 2 : 3;
            binding.classID = kTransformClassID;
            consumed = entry.m_TypeID == kQuaternion ? 4 : 3;
        }
        else
        {
            binding.attribute = entry.m_ID;
            binding.classID = kAnimatorClassID;
        }
        // Comparing with what is left, rather than adding first, ends the loop exactly at the
        // count when the last group is cut short, and the index can't wrap.
        i = consumed < values.m_Count - i ? i + consumed : values.m_Count;
    }
}

// Motion -------------------------------------------------------------------------------

void Motion::AddUser(ObjectUserList& user)
{
    // A linked user receives the messages sent through this list when the motion is modified or
    // deleted.
    ObjectUserList::Link(m_UserList, user);
}

// Users are unlinked here, so a derived class that still wants to message them must do so before
// it calls this.
void Motion::CleanupBeforeDestroy()
{
    m_UserList.UnlinkAll();
    NamedObject::CleanupBeforeDestroy();
}

// AnimationClip --------------------------------------------------------------------------

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label)
{
    (void)mode;
    // An empty list is a head that points at itself, which is the condition the unlink loops test
    // for.
    m_StateList.prev = m_StateList.next = &m_StateList;
}

AnimationClip::~AnimationClip()
{
    ReleaseRuntimeData();
    // The states own their nodes; the list's head must not leave them
    // pointing at it.
    while (m_StateList.next != &m_StateList)
        m_StateList.next->Unlink();
    m_StateList.prev = m_StateList.next = nullptr;
}

std::uint32_t AnimationClip::GetRuntimeDataVersion()
{
    return s_RuntimeDataVersion.load(std::memory_order_relaxed);
}

// The counter is shared, so a change to one clip makes a remembered version out of date for
// readers of every clip. Compare it for equality only, as it wraps around.
void AnimationClip::RuntimeDataChanged()
{
    s_RuntimeDataVersion.fetch_add(1, std::memory_order_relaxed);
}

// Drops the block and the bindings that describe it together, so neither outlives the other. The
// block was built inside the allocator, so its memory goes with the allocator's and no delete is
// due. Pointers into it are dead after this call.
void AnimationClip::ReleaseRuntimeData()
{
    RuntimeDataChanged();
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Release();
    m_ClipBindingConstant.genericBindings.clear();
    // Clearing alone would keep the capacity; this gives the memory back as well.
    m_ClipBindingConstant.genericBindings.shrink_to_fit();
    m_ClipBindingConstant.pptrCurveMapping.clear();
    m_ClipBindingConstant.pptrCurveMapping.shrink_to_fit();
}

// Replaces any earlier runtime data, so references from a previous call no longer hold. The size
// is raised to at least that of the constant itself: a request of 0 still has room for it. The
// caller fills in the returned block, which starts with default values.
rotavex::ClipMuscleConstant& AnimationClip::CreateMuscleClip(std::uint32_t blockSize)
{
    ReleaseRuntimeData();
    const std::uint32_t least = sizeof(rotavex::ClipMuscleConstant);
    m_MuscleClipSize = blockSize > least ? blockSize : least;
    m_ClipAllocator.Reserve(m_MuscleClipSize);
    void* memory = rotavex::AllocateBlob(&m_ClipAllocator, sizeof(rotavex::ClipMuscleConstant), 16);
    m_MuscleClip = new (memory) rotavex::ClipMuscleConstant();
    // The release above has already moved the version once; moving it again makes a value read
    // between the two steps out of date too.
    RuntimeDataChanged();
    return *m_MuscleClip;
}

// Taken from the runtime data alone: a clip with curves but no muscle clip reports 0, which
// FireAnimationEvents treats as a clip that doesn't loop.
float AnimationClip::GetAverageDuration()
{
    const rotavex::ClipMuscleConstant* clip = GetMuscleClip();
    return clip != nullptr ? clip->m_StopTime - clip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    const rotavex::ClipMuscleConstant* clip = GetMuscleClip();
    return clip != nullptr ? clip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    const rotavex::ClipMuscleConstant* clip = GetMuscleClip();
    if (clip == nullptr)
        return Vector3f();
    return Vector3f(clip->m_AverageSpeed.x, clip->m_AverageSpeed.y, clip->m_AverageSpeed.z);
}

// Scales the linear speed by 1 + (w/2)^2, where w is the angular speed. An average speed of (3, 0,
// 4) with w = 1 gives 5 * 1.25 = 6.25; without turning it is the plain length, 5. The squares are
// taken in double so that large float components don't overflow.
float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const double length = std::sqrt(double(speed.x) * speed.x + double(speed.y) * speed.y + double(speed.z) * speed.z);
    const double half = double(GetAverageAngularSpeed()) / 2.0;
    return float(length * (1.0 + half * half));
}

// One animator value beyond the root ones is enough. Curves are asked first, by the hash of their
// attribute name, so the answer also works for a clip whose runtime data isn't there yet; the
// bindings count only when there is a muscle clip.
bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID == kAnimatorClassID &&
            rotavex::FindHumanCurveSlot(rotavex::CRC32(curve.attribute.c_str())) > kLastRootValueIndex)
            return true;
    }
    if (GetMuscleClip() == nullptr)
        return false;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == kAnimatorClassID && binding.attribute > std::uint32_t(kLastRootValueIndex))
            return true;
    }
    return false;
}

// Reads the flag of the runtime data; the stored wrap mode plays no part here.
bool AnimationClip::IsLooping()
{
    const rotavex::ClipMuscleConstant* clip = GetMuscleClip();
    return clip != nullptr && clip->m_LoopTime;
}

dynamic_array<int> AnimationClip::GetAnimationClips() const
{
    dynamic_array<int> clips(kMemDynamicArray);
    clips.push_back(GetInstanceID());
    return clips;
}

// The order matters: the callback still sees the linked states, then the states are let go, and
// the users get the delete message before the base class unlinks them. Calling the base first
// would leave nobody to receive it.
void AnimationClip::CleanupBeforeDestroy()
{
    if (s_ChangedCallback != nullptr)
        s_ChangedCallback(nullptr, m_StateList);
    while (m_StateList.next != &m_StateList)
        m_StateList.next->Unlink();
    MessageData data;
    m_UserList.SendMessage(kOnDidDeleteMotion, data);
    Motion::CleanupBeforeDestroy();
}

void AnimationClip::FinishLoad(AwakeFromLoadMode mode)
{
    RuntimeDataChanged();
    Motion::FinishLoad(mode);
    MessageData data;
    m_UserList.SendMessage(kOnDidModifyMotion, data);
    // Loading may have replaced the curves, so the cached range goes before the callback runs; a
    // receiver that asks for the length then measures the new keys.
    InvalidateRange();
    if (s_ChangedCallback != nullptr)
        s_ChangedCallback(this, m_StateList);
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base call, which overwrites the old name. A null name counts as an empty
    // one, and setting the same name again sends no message.
    const bool same = std::strcmp(name != nullptr ? name : "", GetName()) == 0;
    Motion::SetName(name);
    if (!same)
    {
        MessageData data;
        m_UserList.SendMessage(kOnDidModifyMotion, data);
    }
}

// The inverted pair, from +infinity to -infinity, stands for "not computed". GetRange replaces
// that pair before it caches a result, so a clip without keys isn't measured again on each call.
void AnimationClip::InvalidateRange()
{
    m_CachedRange = {kInfinity, -kInfinity};
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    std::pair<float, float> range{kInfinity, -kInfinity};
    auto widenBy = [&range](const auto& curves) {
        for (const auto& record : curves)
        {
            const std::pair<float, float> keys = record.curve.GetRange();
            Widen(range, keys.first, keys.second);
        }
    };
    widenBy(m_RotationCurves);
    widenBy(m_EulerCurves);
    widenBy(m_PositionCurves);
    widenBy(m_ScaleCurves);
    widenBy(m_FloatCurves);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        // An object reference holds its value until the next key, so the last one is given one
        // sample of time: a last key at 2.0 with a rate of 10 ends the range at 2.1. First and
        // last are taken by position, which relies on keys sorted by time.
        if (!curve.curve.empty())
            Widen(range, curve.curve.front().time, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Only the first and last event are looked at, so events must be sorted by time. One with
        // a time that isn't finite is left out, as an infinite time would stretch the range
        // without end.
        if (IsFinite(m_Events.front().time))
            Widen(range, m_Events.front().time, m_Events.front().time);
        if (IsFinite(m_Events.back().time))
            Widen(range, m_Events.back().time, m_Events.back().time);
    }
    // Nothing widened the range, so the clip counts as one second long.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// With runtime data a non-legacy clip is as long as its stop time less its start time. Otherwise
// the length is the end of the range, not its span: keys from 2 to 5 give 5.
float AnimationClip::GetLength()
{
    const rotavex::ClipMuscleConstant* clip = GetMuscleClip();
    if (!m_Legacy && clip != nullptr)
        return clip->m_StopTime - clip->m_StartTime;
    return GetRange().second;
}

// Fires events with from < t <= to going forward, and to <= t < from going backward. One end is
// open so that intervals that follow each other don't fire an event on their border twice. Times
// going forward run on across loops: with a length of 1 and an event at 0.25, the interval 0.9 to
// 2.3 fires it at 1.25 and at 2.25. Events must be sorted by time.
void AnimationClip::FireAnimationEvents(Object* owner, const void* first, const void* second, float from, float to,
                                        bool reversed)
{
    if (from == to || m_Events.empty() || s_EventDispatcher == nullptr)
        return;
    const bool forward = from < to && !reversed;
    const bool backward = to < from;
    // Reached when time moves forward while the caller says reversed, and when either time is NaN;
    // neither fires anything.
    if (!forward && !backward)
        return;
    const float length = GetAverageDuration();
    // A clip of no length loops nowhere: one pass, where the count of loops
    // would be unbounded.
    std::int64_t loops = 1;
    if (length > 0.0f && length < to && IsLooping())
    {
        // One more than the whole loops in the end time, as the loop under way counts too: a
        // length of 1 and an end of 2.3 give 3 passes.
        const double n = std::floor(double(to) / double(length)) + 1.0;
        if (!(n >= 1.0))
            return;
        loops = n > 9.0e18 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(n);
    }
    // Handlers run scripts, which may change the events: each is read
    // afresh by index and dispatched as a copy.
    auto fire = [&](std::size_t i) {
        const AnimationEvent event = m_Events[i];
        s_EventDispatcher(event, owner, first, second);
    };
    auto offset = [length](std::int64_t k) { return float(double(k) * length); };
    if (forward)
    {
        // Loops that end before from fire nothing.
        std::int64_t k = 0;
        // Starts near the loop where the last event passes from. With a length of 2, a last event
        // at 1.5 and from at 101, this gives 49, at most a pass too early. Starting at 0 would
        // spend the capped number of passes on loops long gone.
        if (loops > 1 && IsFinite(m_Events.back().time))
            k = LoopIndex((double(from) - m_Events.back().time) / length);
        for (const std::int64_t end = std::min(loops, k + kMaxEventPasses); k < end && !m_Events.empty(); ++k)
        {
            // The size is read again on each turn because a handler may have shortened or emptied
            // the list.
            for (std::size_t i = 0; i < m_Events.size(); ++i)
            {
                const float t = offset(k) + m_Events[i].time;
                if (from < t && t <= to)
                    fire(i);
                if (t > to)
                    break;
            }
            // If the first event of this loop already lies beyond the end, so do those of all
            // later loops. The empty test must come first, as a handler may have removed the
            // events.
            if (m_Events.empty() || offset(k) + m_Events.front().time > to)
                break;
        }
    }
    else
    {
        std::int64_t k = 0;
        if (loops > 1 && IsFinite(m_Events.front().time))
            k = LoopIndex((double(m_Events.front().time) - from) / length);
        for (const std::int64_t end = std::min(loops, k + kMaxEventPasses); k < end && !m_Events.empty(); ++k)
        {
            for (std::size_t i = m_Events.size(); i-- > 0;)
            {
                // A handler may have removed events since the index was set; the loop then counts
                // down until it is back inside the list.
                if (i >= m_Events.size())
                    continue;
                const float t = m_Events[i].time - offset(k);
                if (to <= t && t < from)
                    fire(i);
                if (t <= to)
                    break;
            }
            if (m_Events.empty() || m_Events.back().time - offset(k) <= to)
                break;
        }
    }
}

// Makes one compressed curve per rotation curve, in the same order. Negative times are reported at
// most once a call and don't stop the compression.
void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (std::size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& record = m_RotationCurves[i];
        // Keys are in time order, so the first one tells whether any is negative. The small
        // tolerance lets rounding noise such as -0.000005 pass without a message.
        if (!reported && record.curve.GetKeyCount() > 0 && record.curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            const std::string message = std::string("Animation Clip ") + GetName() +
                                        " contains negative time keys. This may cause your animation to look "
                                        "wrong, as negative time keys are not supported in compressed animation "
                                        "clips!";
            ReportLogEntry(message.c_str(), 0, "", 0, kLogModeLog, GetInstanceID());
        }
        out[i].CompressQuaternionCurve(record.curve, record.path.c_str());
    }
}

// Replaces the whole list of rotation curves, so an empty input leaves the clip with none.
void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.resize(compressed.size());
    for (std::size_t i = 0; i < compressed.size(); ++i)
    {
        compressed[i].DecompressQuaternionCurve(m_RotationCurves[i].curve);
        m_RotationCurves[i].path = compressed[i].m_Path.c_str();
    }
}

// Transfer -------------------------------------------------------------------------------

template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // Both lists have a place in the layout and the compressed flag tells which one is filled; the
    // other goes out empty. With the skip flag a compressed clip has no second list at all, and
    // reader and writer must agree on this or every later field shifts.
    const bool omitCompressed = m_Compressed && (transfer.GetFlags() & kSkipCompressedRotationCurvesFlag) != 0;
    std::vector<CompressedAnimationCurve> compressed;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Rotations hold no references.
        (void)transfer;
        (void)omitCompressed;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        QuaternionCurves dropped;
        // A compressed clip still has to consume the plain list to reach the next field, but what
        // it holds is discarded.
        transfer.Transfer(m_Compressed ? dropped : m_RotationCurves, "m_RotationCurves", kHiddenMetaFlag);
        if (omitCompressed)
            return;
        bool read = true;
        if constexpr (kIsSafeRead<TransferFunction>)
        {
            ConversionFunction conversion = nullptr;
            const int match = transfer.BeginTransfer("m_CompressedRotationCurves", "vector", &conversion, true);
            // Without a usable stored field the rotation curves stay as they are; decompressing
            // the empty list would wipe them.
            read = match > 0;
            if (read)
                SerializeTraits<std::vector<CompressedAnimationCurve>>::Transfer(compressed, transfer);
            // Ending is paired with a field that was found, even if its type didn't match.
            if (match != kFieldNotStored)
                transfer.EndTransfer();
        }
        else
        {
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHiddenMetaFlag);
        }
        if (m_Compressed && read)
            DecompressRotationCurves(compressed);
    }
    else
    {
        QuaternionCurves empty;
        transfer.Transfer(m_Compressed ? empty : m_RotationCurves, "m_RotationCurves", kHiddenMetaFlag);
        if (omitCompressed)
            return;
        // Visitors that only describe the layout skip the compression and pass the empty list,
        // which is enough to show its type.
        if constexpr (TransferFunction::kIsWriting)
        {
            if (m_Compressed)
                CompressRotationCurves(compressed);
        }
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHiddenMetaFlag);
    }
}

template <class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // Done before the first field is read, so anything built from the old contents is already out
    // of date while they are overwritten.
    if constexpr (TransferFunction::kIsReading)
        RuntimeDataChanged();
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        // Describing the layout needs only a default object, so the clip gets no block from it.
        rotavex::ClipMuscleConstant layout;
        transfer.Transfer(layout, "m_MuscleClip");
    }
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The runtime data holds no references.
        (void)transfer;
    }
    else
    {
        // A block that exists is used again. Writing a clip without one makes a default block
        // here, so that the field has something to write.
        if (m_MuscleClip == nullptr)
        {
            std::uint64_t reserve = m_MuscleClipSize;
            if constexpr (TransferFunction::kIsReading)
            {
                // The stored size only asks; the data behind it bounds it.
                reserve = std::min<std::uint64_t>(reserve, 2 * rotavex::GetBytesLeft(transfer) +
                                                               sizeof(rotavex::ClipMuscleConstant));
            }
            m_ClipAllocator.Reserve(std::size_t(reserve));
            void* memory = rotavex::AllocateBlob(&m_ClipAllocator, sizeof(rotavex::ClipMuscleConstant), 16);
            m_MuscleClip = new (memory) rotavex::ClipMuscleConstant();
        }
        // While this is in scope, the parts that the block points to come from the clip's
        // allocator, so ReleaseRuntimeData frees them together with the block.
        rotavex::TransferAllocatorScope scope(transfer, m_ClipAllocator);
        transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    }
}

// Fields go in stored order, and some depend on earlier ones: the compressed flag must be known
// before the rotation curves, and the version set here is the one the older-data tests below are
// measured against.
template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHiddenMetaFlag);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHiddenMetaFlag);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHiddenMetaFlag);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHiddenMetaFlag);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHiddenMetaFlag);
    // Kept because the read overwrites the member, and a rate that isn't finite is then put back
    // to this one.
    const float sampleRate = m_SampleRate;
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    if constexpr (TransferFunction::kIsReading)
    {
        if (!IsFinite(m_SampleRate))
        {
            ReportLogEntry("Animation clip sample rate is not a finite number; the clip keeps its rate", 0, "", 0,
                           kLogModeError, GetInstanceID());
            m_SampleRate = sampleRate;
        }
    }
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        // Clips up to version 4 without human motion kept their root curves under the MotionT and
        // MotionQ names, which become RootT and RootQ here. The muscle clip of this data hasn't
        // been read yet at this point, but the float curves it looks at first have.
        if (transfer.IsVersionOrOlder(4) && !IsHumanMotion())
        {
            static const char* const kRenames[][2] = {
                {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"},
                {"MotionQ.x", "RootQ.x"}, {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"},
                {"MotionQ.w", "RootQ.w"}};
            for (FloatCurve& curve : m_FloatCurves)
            {
                if (curve.classID != kAnimatorClassID)
                    continue;
                for (const auto& rename : kRenames)
                {
                    if (curve.attribute == rename[0])
                    {
                        curve.attribute = rename[1];
                        break;
                    }
                }
            }
        }
        if (transfer.IsVersionOrOlder(5))
        {
            // Up to version 5 the type was a number, with 1 for legacy. The starting value makes a
            // clip without that field legacy, and the result replaces the flag read above.
            int animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        const rotavex::Clip* clip = m_MuscleClip != nullptr ? m_MuscleClip->m_Clip.Get() : nullptr;
        const rotavex::ValueArrayConstant* values = clip != nullptr ? clip->m_Binding.Get() : nullptr;
        // Data that keeps its bindings inside the muscle clip gets them converted here. It has to
        // follow the transfer of the binding constant, which would otherwise overwrite the
        // appended entries.
        if (values != nullptr && values->m_Count > 0)
            AppendBindingsFromValueArray(*values, m_ClipBindingConstant.genericBindings);
    }
    transfer.Transfer(m_Events, "m_Events", kHiddenMetaFlag);
}

ORVAN_IMPLEMENT_SERIALIZE(AnimationClip)

#define ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(Visitor)                  \
    template void AnimationClip::QuaternionCurve::Transfer(Visitor&);    \
    template void AnimationClip::Vector3Curve::Transfer(Visitor&);       \
    template void AnimationClip::FloatCurve::Transfer(Visitor&);         \
    template void AnimationClip::PPtrCurve::Transfer(Visitor&);          \
    template void AnimationClipBindingConstant::Transfer(Visitor&);      \
    template void AnimationEvent::Transfer(Visitor&);

ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(StreamWriteTransfer)
ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(StreamReadTransfer)
ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_CLIP_RECORD_TRANSFERS(TypeTreeReadTransfer)

// Registration ---------------------------------------------------------------------------

void SetAnimationClipChangedCallback(AnimationClip::ChangedCallback callback)
{
    // Replaces the earlier callback; null turns the reports off.
    s_ChangedCallback = callback;
}

void SetAnimationEventDispatcher(AnimationClip::EventDispatcher dispatcher)
{
    // With no dispatcher set, FireAnimationEvents returns at once and the events of that interval
    // are not kept for later.
    s_EventDispatcher = dispatcher;
}

namespace
{
void InitializeAnimationClipClass()
{
    // Lets data stored under the first name be read into the field that now goes by the second.
    RegisterFieldRename(AnimationClip::kClassName, "m_UseCompression", "m_Compressed");
    RegisterFieldRename(AnimationClip::kClassName, "m_MuscleClipInfo", "m_AnimationClipSettings");
}
} // namespace

void RegisterAnimationClipClasses()
{
    RegisterEngineClassCallbacks(Motion::kClassID, &ObjectClass<Motion>::RegisterRTTI, nullptr, nullptr, nullptr);
    // Passes the class initializer along, which is how the field renames get registered; Motion
    // has none to add.
    RegisterEngineClassCallbacks(AnimationClip::kClassID, &ObjectClass<AnimationClip>::RegisterRTTI,
                                 &InitializeAnimationClipClass, nullptr, nullptr);
}
