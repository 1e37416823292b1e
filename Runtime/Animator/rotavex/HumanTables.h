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

constexpr std::uint32_t kHumanGoalCount = 4;

// The muscles a bone drives, one per axis of its joint frame (x is the
// twist), -1 where the bone has none on that axis.
inline constexpr std::int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

// Per translation degree of freedom: the translated bone and the bone
// whose frame the translation is expressed in.
inline constexpr std::int32_t kTDoFBones[kHumanTDoFCount][2] = {{7, 0}, {8, 7}, {9, 8}, {1, 0},
                                                                {2, 0}, {11, 8}, {12, 8}};

// Per goal (left foot, right foot, left hand, right hand): end, top, mid
// and again end bone of its limb.
inline constexpr std::int32_t kGoalLimbs[kHumanGoalCount][4] = {{5, 1, 3, 5}, {6, 2, 4, 6}, {17, 13, 15, 17},
                                                                {18, 14, 16, 18}};

const char* FingerName(std::uint32_t finger);
const char* PhalanxName(std::uint32_t phalanx);
const char* FingerDoFName(std::uint32_t dof);
const char* HumanBoneName(std::uint32_t bone);
const char* HumanMuscleName(std::uint32_t muscle);
// The translated bone of a translation degree of freedom; -1 from 7 on.
std::int32_t HumanTDoFBone(std::uint32_t tdof);
} // namespace rotavex
