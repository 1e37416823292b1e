#pragma once
// Clips for the evaluation tests, made as the engine holds them: an
// AnimationClip's runtime data built by ClipBuilder, with the human curve
// slots mapped onto its curves and the curves' start and stop values
// filled in as the clip's loader stores them.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/ClipBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace rotavex::test
{
class ClipTest : public ObjectModelTest
{
protected:
    // The clip's curves are the slots in order (callers add only streamed
    // curves, or keep the encodings in slot order).
    ClipMuscleConstant& Build(const ClipBuilder& builder, const std::vector<std::uint32_t>& slots = {})
    {
        return *BuildClip(builder, slots).GetMuscleClip();
    }

    // The same, for a caller that plays the clip itself.
    AnimationClip& BuildClip(const ClipBuilder& builder, const std::vector<std::uint32_t>& slots = {})
    {
        AnimationClip* clip = ProduceObject<AnimationClip>();
        builder.Build(*clip);
        ClipMuscleConstant& constant = *clip->GetMuscleClip();
        for (std::size_t i = 0; i < slots.size(); ++i)
            constant.m_IndexArray[slots[i]] = std::int32_t(i);
        const Clip& curves = *constant.m_Clip;
        const std::uint32_t count = curves.GetCurveCount();
        auto* deltas = static_cast<ValueDelta*>(clip->GetClipAllocator().Allocate(sizeof(ValueDelta) * count, 4));
        memory::RotavexAllocator heap(kMemAnimation);
        ClipMemory* memory = CreateClipMemory(curves, count, heap);
        for (std::uint32_t c = 0; c < count; ++c)
        {
            deltas[c].m_Start = SampleClipCurve(curves, constant.m_StartTime, *memory, c);
            deltas[c].m_Stop = SampleClipCurve(curves, constant.m_StopTime, *memory, c);
        }
        DestroyClipMemory(memory, heap);
        constant.m_ValueArrayDelta.Set(deltas);
        constant.m_ValueArrayDeltaCount = count;
        return *clip;
    }
};
} // namespace rotavex::test
