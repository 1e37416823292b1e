/*
 * Checks the table that ties each humanoid curve slot to its name and back: names are built once,
 * read by slot, hashed with CRC32 and looked up again. The second half checks the bone, phalanx,
 * muscle and goal limb tables against known entries. The lookup takes a hash and not a string, so
 * it depends on the exact bytes of the name, and it answers -1 for an unknown one.
 */
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Animator/rotavex/HumanTables.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace rotavex;

TEST(HumanCurveSlots, NamesAndLookupsOfTheSlots)
{
    BuildHumanCurveNames();
    struct Case
    {
        std::uint32_t slot;
        const char* name;
    };
    // The cases sit on block borders: four goals of seven slots run from 14, so 14 + 28 = 42 is
    // the first muscle, 42 + 52 = 94 the first left finger value and 94 + 20 = 114 the first right
    // one.
    const Case cases[] = {{0, "MotionT.x"},           {13, "RootQ.w"},
                          {14, "LeftFootT.x"},        {20, "LeftFootQ.w"},
                          {41, "RightHandQ.w"},       {42, "Spine Front-Back"},
                          {93, "Right Hand In-Out"},  {94, "LeftHand.Thumb.1 Stretched"},
                          {95, "LeftHand.Thumb.Spread"}, {113, "LeftHand.Little.3 Stretched"},
                          {114, "RightHand.Thumb.1 Stretched"}, {134, "SpineTDOF.x"},
                          {154, "RightShoulderTDOF.z"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetHumanCurveName(c.slot), c.name) << c.slot;
        EXPECT_EQ(FindHumanCurveSlot(CRC32(c.name)), std::int32_t(c.slot)) << c.name;
    }
    // Every slot finds itself; names are exact bytes.
    std::set<std::string> names;
    for (std::uint32_t slot = 0; slot < kHumanCurveSlotCount; ++slot)
    {
        names.insert(GetHumanCurveName(slot));
        EXPECT_EQ(FindHumanCurveSlot(CRC32(GetHumanCurveName(slot))), std::int32_t(slot));
    }
    // The set drops duplicates, so a full count proves that no two slots share a name.
    EXPECT_EQ(names.size(), kHumanCurveSlotCount);
    EXPECT_EQ(FindHumanCurveSlot(CRC32("MotionT.X")), -1);
    EXPECT_EQ(FindHumanCurveSlot(CRC32("")), -1);
    // A second build changes nothing.
    BuildHumanCurveNames();
    EXPECT_EQ(FindHumanCurveSlot(CRC32("RootQ.w")), 13);

    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    EXPECT_STREQ(PhalanxName(2), "Distal");
    EXPECT_EQ(HumanTDoFBone(3), 1);
    EXPECT_EQ(HumanTDoFBone(6), 12);
    // Index 7 is one past the last entry and must give -1.
    EXPECT_EQ(HumanTDoFBone(7), -1);
    // Every muscle is driven by exactly one bone axis.
    int driven[kMuscleCount] = {};
    // A negative entry marks an axis without a muscle and is skipped.
    for (const auto& axes : kBoneMuscles)
        for (const std::int32_t muscle : axes)
            if (muscle >= 0)
                ++driven[muscle];
    for (std::uint32_t m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(driven[m], 1) << HumanMuscleName(m);
    EXPECT_STREQ(HumanBoneName(std::uint32_t(kGoalLimbs[2][2])), "LeftLowerArm");
}
