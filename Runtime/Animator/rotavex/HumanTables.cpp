/*
 * Serves the names from one flat array in which the groups follow one another; a lookup adds its
 * group's first index to the caller's number. The group starts are summed from the counts in the
 * header, so array order and counts must change together.
 */
#include "Runtime/Animator/rotavex/HumanTables.h"

namespace rotavex
{
namespace
{
// Order within a group is its numbering: the muscle texts must follow the numbers in kBoneMuscles,
// where the spine's twist, for example, is 2.
constexpr const char* kHumanNames[] = {
    // Fingers, phalanges, finger degrees of freedom.
    "Thumb", "Index", "Middle", "Ring", "Little", "Proximal", "Intermediate", "Distal", "1 Stretched", "Spread",
    "2 Stretched", "3 Stretched",
    // Bones.
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    // Muscles.
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
// Checks the total only; two swapped texts would still compile.
static_assert(sizeof(kHumanNames) / sizeof(kHumanNames[0]) == 88);

// The starts come to 5, 8, 12 and 36, and 36 + 52 muscles gives the 88 entries.
constexpr std::uint32_t kFirstPhalanx = kFingerCount;
constexpr std::uint32_t kFirstFingerDoF = kFirstPhalanx + kPhalanxCount;
constexpr std::uint32_t kFirstBone = kFirstFingerDoF + kFingerDoFCount;
constexpr std::uint32_t kFirstMuscle = kFirstBone + kHumanBoneCount;
} // namespace

const char* FingerName(std::uint32_t finger)
{
    return kHumanNames[finger];
}

// A number beyond the group runs into the next one: 2 gives "Distal", 3 would give "1 Stretched".
const char* PhalanxName(std::uint32_t phalanx)
{
    return kHumanNames[kFirstPhalanx + phalanx];
}

const char* FingerDoFName(std::uint32_t dof)
{
    return kHumanNames[kFirstFingerDoF + dof];
}

// Bone 7 reads entry 12 + 7 = 19, "Spine".
const char* HumanBoneName(std::uint32_t bone)
{
    return kHumanNames[kFirstBone + bone];
}

// The last group, so a number from 52 on reads past the array.
const char* HumanMuscleName(std::uint32_t muscle)
{
    return kHumanNames[kFirstMuscle + muscle];
}

std::int32_t HumanTDoFBone(std::uint32_t tdof)
{
    // The one lookup here with a range test: 2 gives bone 9, 7 gives -1.
    return tdof < kHumanTDoFCount ? kTDoFBones[tdof][0] : -1;
}
} // namespace rotavex
