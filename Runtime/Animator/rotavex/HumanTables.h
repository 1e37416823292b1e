#pragma once
// The fixed names of the humanoid body: fingers, phalanges and finger
// degrees of freedom, the 24 human bones and the 52 muscles, held in one
// constant table of 88 texts in that order, and the bones that carry the
// 7 translation degrees of freedom. Constant data: any thread. Indices are
// the callers' own and are not checked.

#include <cstdint>

namespace rotavex
{
constexpr std::uint32_t kFingerCount = 5;
constexpr std::uint32_t kPhalanxCount = 3;
constexpr std::uint32_t kFingerDoFCount = 4;
constexpr std::uint32_t kHumanBoneCount = 24;
constexpr std::uint32_t kMuscleCount = 52;
constexpr std::uint32_t kHumanTDoFCount = 7;

const char* FingerName(std::uint32_t finger);
const char* PhalanxName(std::uint32_t phalanx);
const char* FingerDoFName(std::uint32_t dof);
const char* HumanBoneName(std::uint32_t bone);
const char* HumanMuscleName(std::uint32_t muscle);
// The translated bone of a translation degree of freedom; -1 from 7 on.
std::int32_t HumanTDoFBone(std::uint32_t tdof);
} // namespace rotavex
