/*
 * Defines the stored layout of clips and human poses as Transfer templates, so that one
 * description serves each visitor instantiated at the end. The order of calls in a method is the
 * order of the stored fields, and moving one changes the format for a visitor that goes by
 * position. On reading, the streamed and dense blocks are checked as soon as their own fields are
 * in. Damaged blocks are reported and replaced by contents the samplers can walk, so the rest of
 * the clip still loads.
 */
#include "Runtime/Animator/rotavex/BlobTransfer.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// Covers the two fields ValueDelta::Transfer passes on, m_Start and m_Stop, and has to change with
// them. The specialization must be declared before the first use that would instantiate the
// general template, hence its place ahead of the transfers.
template <>
struct MinimumStoredSize<rotavex::ValueDelta>
{
    static constexpr std::uint64_t kValue = 8;
};

namespace rotavex
{
namespace
{
template <class TransferFunction, std::size_t N>
void TransferStaticFloat3s(TransferFunction& transfer, math::float4 (&elements)[N], const char* name)
{
    TransferStaticVector<12>(transfer, reinterpret_cast<Float3*>(elements), std::uint32_t(N), name);
}

constexpr std::uint32_t kEndFrameTime = 0x7F800000u; // +infinity

float WordToFloat(std::uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Frames in non-decreasing time, each with its keys inside the data and
// every curve index below the curve count, ending with a +infinity frame.
bool IsStreamedDataSound(const std::uint32_t* data, std::uint32_t count, std::uint32_t curveCount)
{
    // Nine words holding one frame with one key and the end frame pass like this: at position 0, 1
    // key is within (9 - 0 - 2) / 5 = 1; the walk moves to 0 + 2 + 5 = 7, where the infinite time
    // and 0 keys end it.
    std::uint64_t position = 0;
    float previous = -std::numeric_limits<float>::infinity();
    while (position + 2 <= count)
    {
        const float time = WordToFloat(data[position]);
        const std::uint64_t keys = data[position + 1];
        // Written as a negated comparison so that a time that is not a number fails too; equal
        // times pass. The key limit is checked before the loop below, which reads the words
        // without further tests.
        if (!(time >= previous) || keys > (count - position - 2) / 5)
            return false;
        for (std::uint64_t k = 0; k < keys; ++k)
        {
            if (data[position + 2 + 5 * k] >= curveCount)
                return false;
        }
        // Words after the end frame are not looked at. Data that runs out before such a frame is
        // refused, even when its frames are sound.
        if (time == std::numeric_limits<float>::infinity())
            return true;
        previous = time;
        position += 2 + 5 * keys;
    }
    return false;
}

// The sampler keeps a cache key and an output value for every streamed
// curve, keyed in the data or not: a count above the bytes left to read, or
// above a million curves, is no clip's and would ask for memory that no
// stored data backs.
constexpr std::uint32_t kMaxStreamedCurves = 1u << 20;

// Damaged words become one end frame, so a sampler walking them stops at
// once and every streamed curve keeps its zero segment; a count no clip
// could have drops the streamed curves altogether.
void MendStreamedClip(StreamedClip& clip, memory::Allocator* allocator, std::uint64_t bytesLeft)
{
    // Tested before anything else, because the repair further down keeps the curve count and would
    // carry an impossible one on to the key cache and the output.
    if (clip.m_CurveCount > kMaxStreamedCurves || clip.m_CurveCount > bytesLeft)
    {
        ReportLogEntry("Animation clip data is damaged: its streamed curve count is more than the clip could hold; "
                       "its streamed curves are dropped",
                       0, __FILE__, __LINE__, kLogModeError, 0);
        clip.m_CurveCount = 0;
        clip.m_DataCount = 0;
        clip.m_Data.Set(nullptr);
        return;
    }
    // A clip without streamed curves has no words at all, not even an end frame, and that is
    // sound. Curves without words are not, and go on to the repair.
    if (clip.m_DataCount == 0 && clip.m_CurveCount == 0)
        return;
    if (clip.m_DataCount != 0 && IsStreamedDataSound(clip.m_Data.Get(), clip.m_DataCount, clip.m_CurveCount))
        return;
    ReportLogEntry("Animation clip data is damaged: its streamed curves are dropped", 0, __FILE__, __LINE__,
                   kLogModeError, 0);
    // Two words are the smallest frame SeekStreamedClip will look at: an infinite time, which no
    // finite time reaches, and 0 keys. The curve count stays as read, so the dense and constant
    // curves keep their numbers.
    auto* words = static_cast<std::uint32_t*>(AllocateBlob(allocator, 2 * sizeof(std::uint32_t), 4));
    words[0] = kEndFrameTime;
    words[1] = 0;
    clip.m_Data.Set(words);
    clip.m_DataCount = 2;
}

// Samples that do not make whole frames, or a time base that is not finite:
// the dense curves are dropped, since the sampler indexes frames without
// checks and the stored curve count alone says nothing of what memory
// would be sound to give them.
void MendDenseClip(DenseClip& clip)
{
    // Cast straight to unsigned, a negative frame count would become a huge factor and the product
    // could wrap, so all ones takes its place.
    const std::uint64_t expected = clip.m_FrameCount < 0 ? ~std::uint64_t(0)
                                                         : std::uint64_t(clip.m_FrameCount) * clip.m_CurveCount;
    // The match is exact: 30 frames of 4 curves need 120 samples, and 119 or 121 both fail. A clip
    // with no dense curves passes with 0 frames, as long as it has no samples and its time base is
    // finite.
    const bool sound = std::isfinite(clip.m_SampleRate) && std::isfinite(clip.m_BeginTime) &&
                       expected == clip.m_SampleCount && (clip.m_CurveCount == 0 || clip.m_FrameCount > 0);
    if (sound)
        return;
    ReportLogEntry("Animation clip data is damaged: its dense curves are dropped", 0, __FILE__, __LINE__,
                   kLogModeError, 0);
    // Only a value that is not finite is replaced, so no infinity or NaN stays in the time base.
    clip.m_SampleRate = std::isfinite(clip.m_SampleRate) ? clip.m_SampleRate : 0.f;
    clip.m_BeginTime = std::isfinite(clip.m_BeginTime) ? clip.m_BeginTime : 0.f;
    clip.m_FrameCount = 0;
    clip.m_CurveCount = 0;
    clip.m_SampleCount = 0;
    clip.m_SampleArray.Set(nullptr);
}
} // namespace

template <class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    transfer.Transfer(AsFloat3(m_HintT), "m_HintT");
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
}

template <class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    TransferStaticVector<4>(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}

template <class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(AsFloat3(m_LookAtPosition), "m_LookAtPosition");
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    TransferStaticVector<64>(transfer, m_GoalArray, kGoalCount, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    TransferStaticVector<4>(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
    TransferStaticFloat3s(transfer, m_TDoFArray, "m_TDoFArray");
}

template <class TransferFunction>
void StreamedClip::Transfer(TransferFunction& transfer)
{
    // The wrapper ties the count and the pointer together for the transfer; the check below then
    // reads both from the members.
    BlobVector<std::uint32_t> data{m_DataCount, m_Data, GetTransferAllocator(transfer)};
    transfer.Transfer(data, "data");
    transfer.Transfer(m_CurveCount, "curveCount");
    // The check compares key indices with the curve count, which is stored after the words, so it
    // has to wait for both. It alters the clip, and is compiled only for visitors that read.
    if constexpr (TransferFunction::kIsReading)
        MendStreamedClip(*this, GetTransferAllocator(transfer), GetBytesLeft(transfer));
}

template <class TransferFunction>
void DenseClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_CurveCount, "m_CurveCount");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_BeginTime, "m_BeginTime");
    BlobVector<float> samples{m_SampleCount, m_SampleArray, GetTransferAllocator(transfer)};
    transfer.Transfer(samples, "m_SampleArray");
    // Runs last because it weighs the sample count against the frame and curve counts. The sampler
    // tests the frames again, but accepts more samples than needed, where this demands the exact
    // number.
    if constexpr (TransferFunction::kIsReading)
        MendDenseClip(*this);
}

template <class TransferFunction>
void ConstantClip::Transfer(TransferFunction& transfer)
{
    // No repair follows, because SampleConstantCurve and SampleConstantClip both limit their reads
    // to the stored count and treat null data as empty.
    BlobVector<float> data{m_DataCount, m_Data, GetTransferAllocator(transfer)};
    transfer.Transfer(data, "data");
}

template <class TransferFunction>
void Clip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StreamedClip, "m_StreamedClip");
    transfer.Transfer(m_DenseClip, "m_DenseClip");
    transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    OffsetPtrField<ValueArrayConstant> binding{m_Binding, 8};
    transfer.Transfer(binding, "m_Binding");
}

template <class TransferFunction>
void ValueDelta::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Stop, "m_Stop");
}

template <class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(AsFloat3(m_AverageSpeed), "m_AverageSpeed");
    OffsetPtrField<Clip> clip{m_Clip, 8};
    transfer.Transfer(clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    // An index read here may lie outside the clip's curves; the root motion code takes such a slot
    // as one without a curve.
    TransferStaticVector<4>(transfer, m_IndexArray, kIndexCount, "m_IndexArray");
    memory::Allocator* allocator = GetTransferAllocator(transfer);
    BlobVector<ValueDelta> deltas{m_ValueArrayDeltaCount, m_ValueArrayDelta, allocator};
    transfer.Transfer(deltas, "m_ValueArrayDelta");
    BlobVector<float> referencePose{m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose, allocator};
    transfer.Transfer(referencePose, "m_ValueArrayReferencePose");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Data of version 1 or older takes its loop time from the loop blend: a stored blend of 1
    // gives a loop time of 1, whatever the line above read for it. The copy must follow the
    // transfer of both fields. The version test is compiled only for the visitors kIsSafeRead
    // admits.
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        if (transfer.IsVersionOrOlder(1))
            m_LoopTime = m_LoopBlend;
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Ends the run of flags on an aligned position, so that what follows the constant does not
    // start in the middle of a word.
    transfer.Align();
}

// -1 marks a slot without a curve. Zero would not do, as it is the index of the first curve.
ClipMuscleConstant::ClipMuscleConstant()
{
    for (std::int32_t& index : m_IndexArray)
        index = -1;
}

// The Transfer bodies are visible only in this source file, so a visitor used elsewhere needs its
// own line below or the program will not link. The smaller types, such as StreamedClip and
// HumanGoal, have no entry of their own and are instantiated through the types that contain them.
#define ORVAN_INSTANTIATE_CLIP_TRANSFERS(Visitor)            \
    template void ClipMuscleConstant::Transfer(Visitor&);    \
    template void Clip::Transfer(Visitor&);                  \
    template void HumanPose::Transfer(Visitor&);

ORVAN_INSTANTIATE_CLIP_TRANSFERS(StreamWriteTransfer)
ORVAN_INSTANTIATE_CLIP_TRANSFERS(StreamReadTransfer)
ORVAN_INSTANTIATE_CLIP_TRANSFERS(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_CLIP_TRANSFERS(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_CLIP_TRANSFERS(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_CLIP_TRANSFERS(TypeTreeReadTransfer)
} // namespace rotavex
