/*
 * Checks how sampled curve values become typed values: positions, rotations, scales, floats and
 * ints. A ClipValueBinding gives for each value the index of its first curve, WriteCurveValues
 * copies from there or falls back to the defaults, and a mask records which of the two happened.
 * The samples are made by hand, mostly so that a value reveals the curve it came from. Further
 * tests compare the planned write with the list write, and split a clip's stored curve ends into
 * start, stop and reference arrays.
 */
#include "Runtime/Animator/rotavex/ClipValues.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace rotavex;
using namespace rotavex::test;
using math::float4;

namespace
{
// One position, three rotations, one scale, two floats and three ints,
// with arrays for them all.
struct GenericValues
{
    // Declared first because the constant, the arrays and the mask are all made from it, and the
    // destructor hands them back to it.
    memory::RotavexAllocator alloc{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* out = nullptr;
    ValueArrayMask* mask = nullptr;

    GenericValues()
    {
        const std::uint32_t kinds[] = {kPositionType, kQuaternionType, kQuaternionType, kQuaternionType, kScaleType,
                                       kFloatType,    kFloatType,      kInt32Type,      kInt32Type,      kInt32Type};
        constant = CreateValueArrayConstant(kLastType, 10, alloc);
        // Counts the values met so far of each kind, so a value's last field is its place among
        // its own kind: the three rotations get 0, 1 and 2. The kind itself is the index here.
        std::uint32_t next[16] = {};
        for (std::uint32_t i = 0; i < 10; ++i)
            constant->m_ValueArray[i] = ValueConstant{i, 0, kinds[i], next[kinds[i]]++};
        defaults = CreateValueArray(constant, alloc);
        out = CreateValueArray(constant, alloc);
        mask = CreateValueArrayMask(constant, alloc);
        // Three defaults are set to numbers that stand out, so a value that fell back to its
        // default can be told from one written as zero.
        defaults->m_PositionValues[0] = {9.f, 9.f, 9.f, 9.f};
        defaults->m_FloatValues[1] = 8.f;
        defaults->m_IntValues[2] = 77;
    }
    ~GenericValues()
    {
        DestroyValueArray(defaults, alloc);
        DestroyValueArray(out, alloc);
        DestroyValueArrayMask(mask, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
};

// Unit quaternion for a turn about one axis, 0 to 2 for x to z: the sine of half the angle goes to
// that axis and the cosine to w. 90 degrees about axis 0 gives x = w = 0.7071.
float4 AxisRotation(int axis, float degrees)
{
    float4 q{};
    (&q.x)[axis] = std::sin(degrees * 0.017453292f * 0.5f);
    q.w = std::cos(degrees * 0.017453292f * 0.5f);
    return q;
}
// A binding over lists the test holds, with three object references.
ClipValueBinding BindingOf(std::int16_t* positions, std::int16_t* quaternions, std::int16_t* eulers,
                           std::int16_t* orders, std::int16_t* scales, std::int16_t* floats, std::int16_t* ints,
                           const std::int32_t* table)
{
    // Cleared first, so the curve count and the write plan stay empty until a test sets them.
    ClipValueBinding binding{};
    binding.positionCurves = positions;
    binding.quaternionCurves = quaternions;
    binding.eulerCurves = eulers;
    binding.rotationOrders = orders;
    binding.scaleCurves = scales;
    binding.floatCurves = floats;
    binding.intCurves = ints;
    binding.objectReferences = table;
    // Has to match the length of the table each caller passes, which is three entries.
    binding.objectReferenceCount = 3;
    return binding;
}
} // namespace

TEST(ClipValues, EulerAnglesOfOrderZeroTurnAboutXFirst)
{
    ExpectNear4({0.70710677f, 0.f, 0.f, 0.70710677f}, EulerToQuaternion({90.f, 0.f, 0.f, 0.f}, 0), 1e-4f, "x90");
    // The rightmost factor turns first, so this is x by 70, then y by -50, then z by 30. All three
    // angles are needed: with a single one, as in the check above, every order gives the same
    // result.
    const float4 composed =
        math::QuatMul(AxisRotation(2, 30.f), math::QuatMul(AxisRotation(1, -50.f), AxisRotation(0, 70.f)));
    ExpectNear4(composed, EulerToQuaternion({70.f, -50.f, 30.f, 0.f}, 0), 2e-3f, "zyx");
}

TEST(ClipValues, CurvesFillTheirValuesAndTheRestTakeDefaults)
{
    GenericValues v;
    // Curves: 0-2 position, 3-6 quaternion, 7-9 Euler, 10-12 scale, 13
    // float, 14-16 ints; two more Euler angles for the both-kinds rotation.
    std::vector<float> sampled = {1.f,  2.f, 3.f,  0.f, 0.6f, 0.f, 0.8f, 90.f, 0.f, 0.f,
                                  2.f,  2.f, 2.f,  0.5f, 2.9f, -1.f, 3.f, 45.f, 45.f, 45.f};
    const ClipOutput values{sampled.data(), std::uint32_t(sampled.size())};
    std::int16_t positions[] = {0};
    // Quaternion curves win over Euler ones; 18 would run past the values.
    std::int16_t quaternions[] = {3, -1, 18};
    std::int16_t eulers[] = {17, 7, -1};
    std::int16_t orders[] = {0, 0, 0};
    std::int16_t scales[] = {10};
    std::int16_t floats[] = {13, -1};
    std::int16_t ints[] = {14, 15, 16};
    const std::int32_t table[] = {100, 101, 102};
    ClipValueBinding binding = BindingOf(positions, quaternions, eulers, orders, scales, floats, ints, table);
    binding.curveCount = std::uint32_t(sampled.size());

    // Both passes write into the same arrays, and the marks of values without curves must follow
    // the mark passed in.
    for (const std::uint8_t defaultMark : {0, 1})
    {
        WriteCurveValues(v.defaults, values, binding, 4, v.out, v.mask, defaultMark);
        ExpectNear4({1.f, 2.f, 3.f, 0.f}, v.out->m_PositionValues[0], 0.f, "position");
        ExpectNear4({0.f, 0.6f, 0.f, 0.8f}, v.out->m_QuaternionValues[0], 0.f, "quaternion over Euler");
        ExpectNear4({0.70710677f, 0.f, 0.f, 0.70710677f}, v.out->m_QuaternionValues[1], 1e-4f, "Euler");
        // The default rotation is the identity, not four zeros.
        ExpectNear4({0.f, 0.f, 0.f, 1.f}, v.out->m_QuaternionValues[2], 0.f, "curve past the values");
        ExpectNear4({2.f, 2.f, 2.f, 0.f}, v.out->m_ScaleValues[0], 0.f, "scale");
        EXPECT_EQ(v.out->m_FloatValues[0], 0.5f);
        EXPECT_EQ(v.out->m_FloatValues[1], 8.f);
        // 2.9 picks entry 2, -1 entry 0, 3 lies past the table.
        EXPECT_EQ(v.out->m_IntValues[0], 102);
        EXPECT_EQ(v.out->m_IntValues[1], 100);
        // The value has a curve, so it is written as 0 and marked 1; its default of 77 would mean
        // the curve was ignored.
        EXPECT_EQ(v.out->m_IntValues[2], 0);
        // In the order of the kinds above. Only rotation 2 and float 1 found no usable curve, so
        // only they carry the default mark.
        const std::uint8_t expectedMarks[] = {1, 1, 1, defaultMark, 1, 1, defaultMark, 1, 1, 1};
        const std::uint8_t marks[] = {v.mask->m_PositionValues[0],   v.mask->m_QuaternionValues[0],
                                      v.mask->m_QuaternionValues[1], v.mask->m_QuaternionValues[2],
                                      v.mask->m_ScaleValues[0],      v.mask->m_FloatValues[0],
                                      v.mask->m_FloatValues[1],      v.mask->m_IntValues[0],
                                      v.mask->m_IntValues[1],        v.mask->m_IntValues[2]};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(marks[i], expectedMarks[i]) << "value " << i << " mark " << int(defaultMark);
    }
}

TEST(ClipValues, ACurveGroupEndingOnTheLastSampledValueIsTakenAndOneFurtherIsNot)
{
    // Each case's first value of a kind ends on the sample's last value,
    // the second one past it; with a mask of all flags and without one.
    struct Case
    {
        const char* what;
        std::uint32_t sampledCount;
        std::int16_t position[3];
        std::int16_t quaternion[3];
        std::int16_t scalar[2];
        bool taken[3];
    };
    // With 8 values a position at 5 uses 5 to 7 and a rotation at 4 uses 4 to 7, both just
    // fitting, while a rotation at 5 would need value 8. With 2 values even index 0 is too far for
    // a group of three. The lowest 16-bit index, -32768, must count as no curve just as -1 does.
    const Case cases[] = {
        {"ends on the last", 8, {5, 6, -1}, {4, 5, -1}, {7, 8}, {true, false, false}},
        {"shorter than a group", 2, {0, 0, 0}, {0, 0, 0}, {2, 3}, {false, false, false}},
        {"negative indices", 8, {-1, -32768, -2}, {-1, -32768, -2}, {-1, -32768}, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        for (const bool masked : {true, false})
        {
            GenericValues v;
            std::vector<float> sampled(c.sampledCount);
            // Curve k holds k + 1, so an expected value follows from the index: a position at 5
            // must read 6, 7, 8.
            for (std::uint32_t i = 0; i < c.sampledCount; ++i)
                sampled[i] = float(i + 1);
            const ClipOutput values{sampled.data(), c.sampledCount};
            // No Euler curves anywhere, so a rejected rotation group can only end in the default.
            std::int16_t noEulers[] = {-1, -1, -1};
            ClipValueBinding binding{};
            binding.positionCurves = const_cast<std::int16_t*>(c.position);
            binding.quaternionCurves = const_cast<std::int16_t*>(c.quaternion);
            binding.eulerCurves = noEulers;
            binding.floatCurves = const_cast<std::int16_t*>(c.scalar);
            // A flag starts as 7, which is neither mark, so one the call fails to write is
            // noticed.
            SetValueArrayMask(v.mask, 7);
            WriteCurveValues(v.defaults, values, binding, 4, v.out, masked ? v.mask : nullptr, 0);
            const std::string what = std::string(c.what) + (masked ? ", masked" : ", no mask");
            const float p = float(c.position[0] + 1);
            ExpectNear4(c.taken[0] ? float4{p, p + 1.f, p + 2.f, 0.f} : float4{9.f, 9.f, 9.f, 9.f},
                        v.out->m_PositionValues[0], 0.f, what.c_str());
            const float q = float(c.quaternion[0] + 1);
            // Position, rotation and float are rejected or taken together in each case, so one
            // flag decides all three expectations.
            ExpectNear4(c.taken[0] ? float4{q, q + 1.f, q + 2.f, q + 3.f} : float4{0.f, 0.f, 0.f, 1.f},
                        v.out->m_QuaternionValues[0], 0.f, what.c_str());
            ExpectNear4({0.f, 0.f, 0.f, 1.f}, v.out->m_QuaternionValues[1], 0.f, what.c_str());
            EXPECT_EQ(v.out->m_FloatValues[0], c.taken[0] ? float(c.scalar[0] + 1) : 0.f) << what;
            EXPECT_EQ(v.out->m_FloatValues[1], 8.f) << what;
            if (masked)
            {
                EXPECT_EQ(v.mask->m_PositionValues[0], c.taken[0] ? 1 : 0) << what;
                EXPECT_EQ(v.mask->m_QuaternionValues[0], c.taken[0] ? 1 : 0) << what;
                EXPECT_EQ(v.mask->m_QuaternionValues[1], 0) << what;
                EXPECT_EQ(v.mask->m_FloatValues[0], c.taken[0] ? 1 : 0) << what;
                EXPECT_EQ(v.mask->m_FloatValues[1], 0) << what;
            }
        }
    }
}

// Kinds of many values, their curves in reverse order, all inside the sample
// but the missing ones: a kind's flags are set together, so a value without
// curves must clear its own, and no kind's flags may reach into the next
// kind's, which lie after them in one block.
TEST(ClipValues, AmongManyValuesTheOnesWithoutCurvesKeepTheirDefaultsAndMarks)
{
    struct Case
    {
        const char* name;
        // The number of values of each kind, so the constant holds three times as many.
        std::uint32_t count;
        std::vector<std::uint32_t> missing;
    };
    const Case cases[] = {
        {"one", 1, {}},
        {"three, the first missing", 3, {0}},
        {"five, the last missing", 5, {4}},
        {"eight, both ends missing", 8, {0, 7}},
        {"twelve", 12, {}},
        {"seventeen, both ends missing", 17, {0, 16}},
        {"forty, three missing", 40, {0, 20, 39}},
    };
    for (const Case& c : cases)
    {
        // The 2 differs from the mark of a written value and from the 7 the mask starts with, so
        // it can only come from the argument.
        for (const std::uint8_t defaultMark : {0, 2})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", default mark " << int(defaultMark));
            const std::uint32_t n = c.count;
            memory::RotavexAllocator alloc{kMemAnimation};
            // Floats, positions, then rotations: the order of their flags.
            ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, 3 * n, alloc);
            // The first n values are floats, the next n positions and the last n rotations, each
            // numbered from 0 within its kind.
            for (std::uint32_t i = 0; i < 3 * n; ++i)
                constant->m_ValueArray[i] = ValueConstant{i, 0, i < n ? kFloatType : i < 2 * n ? kPositionType
                                                                                               : kQuaternionType,
                                                          i % n};
            ValueArray* defaults = CreateValueArray(constant, alloc);
            ValueArray* out = CreateValueArray(constant, alloc);
            ValueArrayMask* mask = CreateValueArrayMask(constant, alloc);
            for (std::uint32_t i = 0; i < n; ++i)
            {
                // The samples are all positive, so a negative result can only be a default.
                defaults->m_FloatValues[i] = -1.f;
                defaults->m_PositionValues[i] = {-2.f, -2.f, -2.f, -2.f};
            }
            // Value i of a kind reads group n - 1 - i: positions from 0,
            // rotations after them, floats last.
            std::vector<float> sampled(8 * n);
            for (std::uint32_t k = 0; k < sampled.size(); ++k)
                sampled[k] = float(k + 1);
            std::vector<std::int16_t> positions(n), quaternions(n), eulers(n, -1), floats(n);
            for (std::uint32_t i = 0; i < n; ++i)
            {
                // For n = 3, value 0 reads group 2: its position starts at 6, its rotation at 9 +
                // 8 = 17, and its float is curve 23.
                const std::uint32_t group = n - 1 - i;
                positions[i] = std::int16_t(3 * group);
                quaternions[i] = std::int16_t(3 * n + 4 * group);
                floats[i] = std::int16_t(7 * n + group);
            }
            for (const std::uint32_t i : c.missing)
            {
                positions[i] = -1;
                quaternions[i] = -1;
                // One past the last sample, so floats go missing by range while positions and
                // rotations go missing by a negative index.
                floats[i] = std::int16_t(8 * n);
            }
            // The rotation orders stay null, which goes with every Euler index being -1.
            ClipValueBinding binding{};
            binding.positionCurves = positions.data();
            binding.quaternionCurves = quaternions.data();
            binding.eulerCurves = eulers.data();
            binding.floatCurves = floats.data();
            SetValueArrayMask(mask, 7);
            WriteCurveValues(defaults, {sampled.data(), std::uint32_t(sampled.size())}, binding, 4, out, mask,
                             defaultMark);
            for (std::uint32_t i = 0; i < n; ++i)
            {
                SCOPED_TRACE(testing::Message() << "value " << i);
                const bool missing = std::find(c.missing.begin(), c.missing.end(), i) != c.missing.end();
                // Written values are marked 1 whatever the default mark is.
                const std::uint8_t mark = missing ? defaultMark : 1;
                const float p = float(positions[i] + 1);
                const float q = float(quaternions[i] + 1);
                ExpectNear4(missing ? float4{-2.f, -2.f, -2.f, -2.f} : float4{p, p + 1.f, p + 2.f, 0.f},
                            out->m_PositionValues[i], 0.f, "position");
                ExpectNear4(missing ? float4{0.f, 0.f, 0.f, 1.f} : float4{q, q + 1.f, q + 2.f, q + 3.f},
                            out->m_QuaternionValues[i], 0.f, "rotation");
                EXPECT_EQ(out->m_FloatValues[i], missing ? -1.f : float(floats[i] + 1));
                EXPECT_EQ(mask->m_PositionValues[i], mark);
                EXPECT_EQ(mask->m_QuaternionValues[i], mark);
                EXPECT_EQ(mask->m_FloatValues[i], mark);
            }
            DestroyValueArrayMask(mask, alloc);
            DestroyValueArray(out, alloc);
            DestroyValueArray(defaults, alloc);
            DestroyValueArrayConstant(constant, alloc);
        }
    }
}

// A binding whose every value has its own curves writes through one list
// of them; what it writes must be what the lists give, and a binding any
// value of which lacks them, or a sample too short for some, gets no plan
// or does not use it.
TEST(ClipValues, AWritePlanWritesWhatTheListsWrite)
{
    struct Case
    {
        const char* name;
        std::int16_t position;
        std::int16_t quaternion1;
        std::int16_t euler1;
        std::int16_t float1;
        std::uint32_t sampledCount;
        // Whether a plan is built, not whether it is used: it is made from the binding alone, so
        // the last two cases have one although their sample is too short for it.
        bool planned;
    };
    const Case cases[] = {
        {"every value from its curves", 3, 9, -1, 16, 24, true},
        {"a rotation from Euler angles", 3, -1, 13, 16, 24, false},
        {"a float without curves", 3, 9, -1, -1, 24, false},
        // The last int reads curve 18: a sample of 18 values misses it.
        {"a sample one short", 3, 9, -1, 16, 18, true},
        // The plan reads a vector's three curves and one more.
        {"a position on the sample's last three values", 21, 9, -1, 16, 24, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericValues lists;
        GenericValues planned;
        std::vector<float> sampled(c.sampledCount);
        // Steps of a half from -3 give each curve its own value, some negative and some with a
        // fraction for the ints to drop.
        for (std::uint32_t i = 0; i < c.sampledCount; ++i)
            sampled[i] = float(i) * 0.5f - 3.f;
        const ClipOutput values{sampled.data(), c.sampledCount};
        std::int16_t positions[] = {c.position};
        std::int16_t quaternions[] = {0, c.quaternion1, 6};
        std::int16_t eulers[] = {-1, c.euler1, -1};
        std::int16_t orders[] = {0, 2, 0};
        std::int16_t scales[] = {13};
        std::int16_t floats[] = {c.float1, 10};
        // The ints read 5.5, 2.5 and 6 where the sample is long enough. Only the middle one picks
        // an entry of the table, 102; the others lie past its three.
        std::int16_t ints[] = {17, 11, 18};
        const std::int32_t table[] = {100, 101, 102};
        ClipValueBinding binding = BindingOf(positions, quaternions, eulers, orders, scales, floats, ints, table);

        SetValueArrayMask(lists.mask, 7);
        // Must run before the plan is built: the binding is shared, and this call gives the result
        // of the lists to compare against.
        WriteCurveValues(lists.defaults, values, binding, 4, lists.out, lists.mask, 2);
        // The counts are those of GenericValues: one position, three rotations, one scale, two
        // floats and three ints. The plan is put into the binding, so the later calls find it
        // there.
        BuildCurveWritePlan(binding, {1, 3, 1, 2, 3}, planned.alloc);
        EXPECT_EQ(binding.writePlan.curves != nullptr, c.planned);
        SetValueArrayMask(planned.mask, 7);
        WriteCurveValues(planned.defaults, values, binding, 4, planned.out, planned.mask, 2);
        // Without a mask the same values, by the plan where there is one.
        GenericValues unmasked;
        WriteCurveValues(unmasked.defaults, values, binding, 4, unmasked.out, nullptr, 2);

        // Compares bytes, not numbers, so even a zero of the other sign or a stray fourth
        // component of a vector counts as a difference.
        const auto same = [](const auto* a, const auto* b, std::uint32_t n, const char* kind) {
            EXPECT_EQ(std::memcmp(a, b, sizeof(*a) * n), 0) << kind;
        };
        for (const GenericValues* written : {&planned, &unmasked})
        {
            SCOPED_TRACE(written == &planned ? "masked" : "no mask");
            same(lists.out->m_PositionValues.Get(), written->out->m_PositionValues.Get(), 1, "positions");
            same(lists.out->m_QuaternionValues.Get(), written->out->m_QuaternionValues.Get(), 3, "rotations");
            same(lists.out->m_ScaleValues.Get(), written->out->m_ScaleValues.Get(), 1, "scales");
            same(lists.out->m_FloatValues.Get(), written->out->m_FloatValues.Get(), 2, "floats");
            same(lists.out->m_IntValues.Get(), written->out->m_IntValues.Get(), 3, "ints");
        }
        // The flags of all kinds lie in one block, compared here from the ints on: 3 ints, 2
        // floats, 1 position, 3 rotations and 1 scale make the 10.
        same(lists.mask->m_IntValues.Get(), planned.mask->m_IntValues.Get(), 10, "flags");
        // The plan's memory came from this allocator and is not owned by the binding, so it is
        // given back by hand, and only where one was built.
        if (binding.writePlan.curves != nullptr)
            planned.alloc.Deallocate(binding.writePlan.curves);
    }
}

TEST(ClipValues, StartStopAndReferenceValuesOfMaskedCurves)
{
    GenericValues v;
    memory::RotavexAllocator alloc(kMemAnimation);
    ValueArray* stop = CreateValueArray(v.constant, alloc);
    ValueArray* reference = CreateValueArray(v.constant, alloc);
    // Curves 0-2 a position, 3-5 Euler angles, 6 a float.
    ValueDelta deltas[7] = {{1.f, 4.f}, {2.f, 5.f}, {3.f, 6.f}, {90.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {0.25f, 0.75f}};
    float referencePose[7] = {-1.f, -2.f, -3.f, 0.f, 0.f, 0.f, 0.5f};
    ClipMuscleConstant clip;
    clip.m_ValueArrayDelta.Set(deltas);
    clip.m_ValueArrayDeltaCount = 7;
    std::int16_t positions[] = {0};
    std::int16_t quaternions[] = {-1, -1, -1};
    std::int16_t eulers[] = {-1, 3, -1};
    std::int16_t orders[] = {0, 0, 0};
    // Both floats read the same curve, so only their flags can make their results differ.
    std::int16_t floats[] = {6, 6};
    ClipValueBinding binding{};
    binding.positionCurves = positions;
    binding.quaternionCurves = quaternions;
    binding.eulerCurves = eulers;
    binding.rotationOrders = orders;
    binding.floatCurves = floats;
    // Here the mask is an input that selects the values to write, unlike in WriteCurveValues,
    // which fills it.
    SetValueArrayMask(v.mask, 1);
    v.mask->m_FloatValues[1] = 0;
    v.defaults->m_FloatValues[1] = -5.f;

    // Without a reference pose the reference is the start.
    WriteCurveStartStopValues(clip, binding, v.mask, v.defaults, stop, reference);
    ExpectNear4({1.f, 2.f, 3.f, 0.f}, v.defaults->m_PositionValues[0], 0.f, "start");
    ExpectNear4({4.f, 5.f, 6.f, 0.f}, stop->m_PositionValues[0], 0.f, "stop");
    ExpectNear4({1.f, 2.f, 3.f, 0.f}, reference->m_PositionValues[0], 0.f, "reference from start");
    // The angles are turned into a rotation for each end separately: 90 about x at the start, none
    // at the stop.
    EXPECT_NEAR(v.defaults->m_QuaternionValues[1].x, 0.70710677f, 1e-4f);
    ExpectNear4({0.f, 0.f, 0.f, 1.f}, stop->m_QuaternionValues[1], 1e-4f, "Euler stop");
    EXPECT_EQ(v.defaults->m_FloatValues[0], 0.25f);
    EXPECT_EQ(stop->m_FloatValues[0], 0.75f);
    // Not masked: kept.
    EXPECT_EQ(v.defaults->m_FloatValues[1], -5.f);

    // The same call again, now with a pose: the reference no longer copies the start, so the float
    // gives 0.5 instead of 0.25.
    clip.m_ValueArrayReferencePose.Set(referencePose);
    clip.m_ValueArrayReferencePoseCount = 7;
    WriteCurveStartStopValues(clip, binding, v.mask, v.defaults, stop, reference);
    ExpectNear4({-1.f, -2.f, -3.f, 0.f}, reference->m_PositionValues[0], 0.f, "reference pose");
    EXPECT_EQ(reference->m_FloatValues[0], 0.5f);
    // These two came from the test's own allocator, not the one in v, so they go back to it here;
    // v's destructor frees only its own arrays.
    DestroyValueArray(stop, alloc);
    DestroyValueArray(reference, alloc);
}
