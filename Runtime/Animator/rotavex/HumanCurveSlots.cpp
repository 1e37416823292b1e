/*
 * Builds the name of each human curve slot, hashes the names and answers lookups from hash to slot
 * and from slot to name. The position at which a name is written is its slot number, so the order
 * of the loops in BuildHumanCurveNames defines the numbering. The tables are plain static arrays
 * without a lock, so the build must finish before other threads look anything up.
 */
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"

#include "Runtime/Animator/rotavex/HumanTables.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace rotavex
{
namespace
{
constexpr std::size_t kNameBytes = 128;

char s_Names[kHumanCurveSlotCount][kNameBytes];
HumanCurveHash s_Hashes[kHumanCurveSlotCount];
bool s_Built = false;

void Store(std::uint32_t slot, const char* name)
{
    // strncpy leaves no terminator when the name fills the buffer, so the last byte is set by
    // hand.
    std::strncpy(s_Names[slot], name, kNameBytes);
    s_Names[slot][kNameBytes - 1] = 0;
}

// prefix + suffix, cut to the name buffer.
void Compose(std::uint32_t slot, const char* prefix, const char* middle, const char* suffix)
{
    char scratch[kNameBytes];
    std::snprintf(scratch, sizeof scratch, "%s%s%s", prefix, middle, suffix);
    Store(slot, scratch);
}

constexpr const char* kMotionAndRoot[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                            "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                            "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
// Left foot, right foot, left hand, right hand.
constexpr std::uint32_t kGoalBones[4] = {5, 6, 17, 18};
constexpr const char* kTranslation[3] = {".x", ".y", ".z"};
constexpr const char* kRotation[4] = {".x", ".y", ".z", ".w"};
} // namespace

void BuildHumanCurveNames()
{
    // The blocks add up to 14 + 4 * 7 + 52 + 2 * 20 + 7 * 3 = 155. Nothing checks slot against the
    // array size, so a change in any count must keep that sum.
    std::uint32_t slot = 0;
    for (const char* name : kMotionAndRoot)
        Store(slot++, name);
    for (const std::uint32_t bone : kGoalBones)
    {
        for (const char* axis : kTranslation)
            Compose(slot++, HumanBoneName(bone), "T", axis);
        for (const char* axis : kRotation)
            Compose(slot++, HumanBoneName(bone), "Q", axis);
    }
    for (std::uint32_t muscle = 0; muscle < kMuscleCount; ++muscle)
        Store(slot++, HumanMuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
    {
        for (std::uint32_t finger = 0; finger < kFingerCount; ++finger)
        {
            for (std::uint32_t dof = 0; dof < kFingerDoFCount; ++dof)
            {
                char prefix[kNameBytes];
                std::snprintf(prefix, sizeof prefix, "%s%s.", hand, FingerName(finger));
                Compose(slot++, prefix, FingerDoFName(dof), "");
            }
        }
    }
    for (std::uint32_t tdof = 0; tdof < kHumanTDoFCount; ++tdof)
    {
        for (const char* axis : kTranslation)
            Compose(slot++, HumanBoneName(std::uint32_t(HumanTDoFBone(tdof))), "TDOF", axis);
    }
    // Each hash carries its slot number because the sort below breaks the link between position
    // and slot.
    for (std::uint32_t i = 0; i < kHumanCurveSlotCount; ++i)
        s_Hashes[i] = HumanCurveHash{std::int32_t(i), CRC32(s_Names[i])};
    std::sort(std::begin(s_Hashes), std::end(s_Hashes), CompareHumanCurveHash);
    s_Built = true;
}

bool CompareHumanCurveHash(const HumanCurveHash& a, const HumanCurveHash& b)
{
    return a.hash < b.hash;
}

std::int32_t FindHumanCurveSlot(std::uint32_t hash)
{
    // Before the build the table is all zeros, and without this test a hash of 0 would match slot
    // 0.
    if (!s_Built)
        return -1;
    for (const HumanCurveHash& entry : s_Hashes)
    {
        if (entry.hash == hash)
            return entry.slot;
    }
    return -1;
}

const char* GetHumanCurveName(std::uint32_t slot)
{
    // A slot past the end gives an empty string, not a null pointer.
    return slot < kHumanCurveSlotCount ? s_Names[slot] : "";
}
} // namespace rotavex
