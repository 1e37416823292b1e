#pragma once
// A clip's runtime data: its curves in three encodings (streamed cubic
// segments, dense samples, one constant per curve), the value array that
// older data named them by, and the muscle clip constant around them with
// the clip's timing, loop and root-motion options and its human pose
// change. Everything lives in one block chain of the owning clip's
// allocator and is linked by self-relative offsets; records are made in
// place by the transfers (the visitor carries the allocator, see
// ClipTransfer.h) and never freed one by one.
//
// Read-only once loaded: the animator's evaluation jobs read it from any
// thread while no transfer runs.

#include "Runtime/Animator/rotavex/HumanPose.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include <cstdint>

namespace rotavex
{
// Frames of words: time (float bits), key count k, then k keys of curve
// index and four cubic coefficients; the last frame's time is +infinity.
struct StreamedClip
{
    std::uint32_t m_DataCount = 0;
    OffsetPtr<std::uint32_t> m_Data;
    std::uint32_t m_CurveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// m_FrameCount frames of m_CurveCount samples, frame f at
// m_BeginTime + f / m_SampleRate.
struct DenseClip
{
    std::int32_t m_FrameCount = 0;
    std::uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.f;
    float m_BeginTime = 0.f;
    std::uint32_t m_SampleCount = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ConstantClip
{
    std::uint32_t m_DataCount = 0;
    OffsetPtr<float> m_Data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Curves are numbered streamed first, then dense, then constant.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    std::uint32_t GetCurveCount() const
    {
        return m_StreamedClip.m_CurveCount + m_DenseClip.m_CurveCount + m_ConstantClip.m_DataCount;
    }

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ValueDelta
{
    float m_Start = 0.f;
    float m_Stop = 0.f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ClipMuscleConstant
{
    static constexpr std::uint32_t kIndexCount = 155;

    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    math::float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.f;
    float m_StopTime = 1.f;
    float m_OrientationOffsetY = 0.f;
    float m_Level = 0.f;
    float m_CycleOffset = 0.f;
    float m_AverageAngularSpeed = 0.f;
    std::int32_t m_IndexArray[kIndexCount];
    std::uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    std::uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    // Version 2; a version 1 constant takes m_LoopTime from m_LoopBlend.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
} // namespace rotavex
