/*
 * Tests arrays that hold animation values sorted by kind, along with the masks and weight sums
 * that go with them. A constant describes which values exist, and arrays, masks and sums are all
 * created from it so that their indices match. A blend accumulates weighted inputs, marks what it
 * touched and is finished against defaults; layers, reference deltas and mapped copies work on the
 * same arrays. Several tests run a fast route beside a simple one and demand equal results, down
 * to the last bit for blends. Helper types own the constant and the blend state, and other arrays
 * are destroyed by hand.
 */
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

using namespace rotavex;
using math::float4;

namespace
{
// A constant with the given kinds in order, each indexed within its kind.
struct Shape
{
    // Everything a test builds from this shape is released through this allocator, so the shape
    // has to outlive those arrays. The destructor body runs before the members go, so the
    // allocator is still there for the constant.
    memory::RotavexAllocator alloc{kMemAnimation};
    ValueArrayConstant* constant = nullptr;

    explicit Shape(std::vector<std::uint32_t> kinds)
    {
        constant = CreateValueArrayConstant(kLastType, static_cast<std::uint32_t>(kinds.size()), alloc);
        // One counter per kind, indexed by the kind itself, so the kinds passed in must be below
        // 16.
        std::uint32_t next[16] = {};
        for (std::uint32_t i = 0; i < kinds.size(); ++i)
        {
            // Triggers are stored among the bools and must draw from the same counter. For
            // trigger, float, trigger, bool the indices come out as 0, 0, 1, 2; separate counters
            // would give the bool index 0 as well and make it share a slot with the first trigger.
            const std::uint32_t kind = kinds[i] == kTriggerType ? kBoolType : kinds[i];
            constant->m_ValueArray[i] = ValueConstant{100 + i, 0, kinds[i], next[kind]++};
        }
    }
    ~Shape() { DestroyValueArrayConstant(constant, alloc); }
};

// The state of one running blend: accumulated values, weight sums and touched flags, plus an input
// array and a mask that lets all its values through. The shape reference is declared first because
// the initialisers below it use it, and members are initialised in order of declaration.
struct Blend
{
    Shape& shape;
    ValueArray* acc = CreateValueArray(shape.constant, shape.alloc);
    ValueArrayWeight* sums = CreateValueArrayWeight(shape.constant, shape.alloc);
    ValueArrayMask* touched = CreateValueArrayMask(shape.constant, shape.alloc);
    ValueArray* in = CreateValueArray(shape.constant, shape.alloc);
    ValueArrayMask* all = CreateValueArrayMask(shape.constant, shape.alloc);

    explicit Blend(Shape& s) : shape(s) { SetValueArrayMask(all, 1); }
    ~Blend()
    {
        DestroyValueArray(acc, shape.alloc);
        DestroyValueArrayWeight(sums, shape.alloc);
        DestroyValueArrayMask(touched, shape.alloc);
        DestroyValueArray(in, shape.alloc);
        DestroyValueArrayMask(all, shape.alloc);
    }
    // Reads the input array at the time of the call, so a test can refill the same array between
    // calls. Nothing is reset here: flags and sums carry over to the next call until a test clears
    // or finishes them.
    void Add(float w) { AccumulateValueArray(acc, sums, touched, in, all, w); }
};

void ExpectQuat(float4 expected, float4 actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}
} // namespace

TEST(ValueArray, CreateShapesEachKindWithItsDefaults)
{
    // Two triggers and one bool make the bool count 3, and no int is listed, so the int array must
    // be null and not merely empty.
    Shape shape({kTriggerType, kFloatType, kTriggerType, kBoolType, kQuaternionType, kScaleType, 10});
    ValueArray* values = CreateValueArray(shape.constant, shape.alloc);
    EXPECT_EQ(values->m_BoolCount, 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(values->m_BoolValues[i], 0);
    EXPECT_EQ(values->m_FloatCount, 1u);
    EXPECT_EQ(values->m_IntCount, 0u);
    EXPECT_TRUE(values->m_IntValues.IsNull());
    // Rotations start as the identity and scales as 1, whereas zero would be no valid rotation and
    // would collapse whatever is scaled.
    ExpectQuat({0, 0, 0, 1}, values->m_QuaternionValues[0]);
    ExpectQuat({1, 1, 1, 1}, values->m_ScaleValues[0]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values->m_QuaternionValues.Get()) % 16, 0u);

    ValueArrayMask* mask = CreateValueArrayMask(shape.constant, shape.alloc);
    EXPECT_EQ(mask->m_BoolCount, 0u);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());
    EXPECT_EQ(mask->m_FloatCount, 1u);

    // A mask has no bool flags, so a masked copy leaves the bools alone.
    ValueArray* other = CreateValueArray(shape.constant, shape.alloc);
    other->m_BoolValues[1] = 1;
    other->m_FloatValues[0] = 3.f;
    SetValueArrayMask(mask, 1);
    // The source comes first and the destination second. Both a bool and a float differ between
    // the two arrays, so the outcome shows which kinds the mask governs.
    CopyValueArrayMasked(other, values, mask);
    EXPECT_EQ(values->m_BoolValues[1], 0);
    EXPECT_EQ(values->m_FloatValues[0], 3.f);

    DestroyValueArray(other, shape.alloc);
    DestroyValueArrayMask(mask, shape.alloc);
    DestroyValueArray(values, shape.alloc);
    DestroyValueArray(nullptr, shape.alloc);
}

TEST(ValueArray, TypesWithoutStorageTakeNone)
{
    memory::RotavexAllocator alloc{kMemAnimation};
    // Unknown types, below and far past the known ones, beside one int.
    const std::uint32_t types[] = {0, 2, 5, kLastType, 16, 0xFFFFFFFFu, kInt32Type};
    // The constant is filled by hand because the shape helper uses the kind as an index into a
    // table of 16 counters, and this list goes up to 0xFFFFFFFF.
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, std::uint32_t(std::size(types)), alloc);
    for (std::uint32_t i = 0; i < std::size(types); ++i)
        constant->m_ValueArray[i].m_Type = types[i];
    ValueArray* values = CreateValueArray(constant, alloc);
    ValueArrayMask* mask = CreateValueArrayMask(constant, alloc);
    // Of the seven entries just the int may claim storage. An unknown type that was counted as
    // some known kind would show up in the sum that follows.
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_BoolCount + values->m_FloatCount + values->m_PositionCount + values->m_QuaternionCount +
                  values->m_ScaleCount,
              0u);
    EXPECT_EQ(mask->m_IntCount, 1u);
    DestroyValueArrayMask(mask, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(ValueArray, FindValueIndexGivesTheFirstMatch)
{
    Shape shape({kFloatType, kFloatType, kFloatType});
    // The ids were 100, 101 and 102. After this change 101 stands at index 1 and at index 2, and
    // the lower one must be returned.
    shape.constant->m_ValueArray[2].m_ID = 101;
    EXPECT_EQ(FindValueIndex(shape.constant, 101), 1);
    EXPECT_EQ(FindValueIndex(shape.constant, 7), -1);
    // A null constant is a valid argument and means nothing was found.
    EXPECT_EQ(FindValueIndex(nullptr, 101), -1);
}

TEST(ValueArray, BuiltinIdsAreTheCrcOfTheirNames)
{
    EXPECT_EQ(GetBuiltinValueID(0), CRC32("T"));
    EXPECT_EQ(GetBuiltinValueID(kGravityWeightValue), CRC32("GravityWeight"));
    EXPECT_STREQ(GetBuiltinValueName(kPositionXValue), "PositionX");
    EXPECT_STREQ(GetBuiltinValueName(102), "DynamicCurve");
    // The standard check value of the reflected CRC-32.
    EXPECT_EQ(CRC32("123456789"), 0xCBF43926u);
}

TEST(ValueArray, MixerAccumulatesAndCompletesAgainstDefaults)
{
    Shape shape({kFloatType, kInt32Type, kQuaternionType, kFloatType});
    Blend blend(shape);
    ValueArray* defaults = CreateValueArray(shape.constant, shape.alloc);
    defaults->m_FloatValues[0] = 2.f;
    // The second float is never touched: its previous contents stay.
    blend.all->m_FloatValues[1] = 0;
    blend.acc->m_FloatValues[1] = 42.f;

    blend.in->m_FloatValues[0] = 4.f;
    blend.in->m_IntValues[0] = 7;
    blend.in->m_QuaternionValues[0] = {0, 0, 0, 1};
    // The float is traced as 0.25 * 4 + 0.5 * 8 = 5 with a weight sum of 0.75. Finishing fills the
    // missing 0.25 from the default 2, adds 0.5 and arrives at 5.5.
    blend.Add(0.25f);
    blend.in->m_FloatValues[0] = 8.f;
    blend.in->m_IntValues[0] = 9;
    blend.in->m_QuaternionValues[0] = {0, 0, 0, -1}; // -q is the same rotation
    blend.Add(0.5f);
    FinishValueArrayBlend(blend.acc, blend.touched, blend.sums, defaults);

    EXPECT_FLOAT_EQ(blend.acc->m_FloatValues[0], 5.5f);
    EXPECT_EQ(blend.acc->m_FloatValues[1], 42.f);
    // Ints cannot be mixed, so the input with the larger weight supplies the value: 9 at 0.5 beats
    // 7 at 0.25.
    EXPECT_EQ(blend.acc->m_IntValues[0], 9);
    ExpectQuat({0, 0, 0, 1}, blend.acc->m_QuaternionValues[0]);
    DestroyValueArray(defaults, shape.alloc);
}

TEST(ValueArray, HeaviestIntWinsAndTheFirstOfEqualsStays)
{
    struct Case
    {
        float first, second;
        std::int32_t expected;
    };
    // A later input must be strictly heavier to replace an earlier one, so at 0.5 against 0.5 the
    // first stays. The choice is made while accumulating, which is why the result can be read
    // without finishing the blend.
    for (const Case c : {Case{0.3f, 0.7f, 2}, Case{0.5f, 0.5f, 1}, Case{0.7f, 0.3f, 1}})
    {
        Shape shape({kInt32Type});
        Blend blend(shape);
        blend.in->m_IntValues[0] = 1;
        blend.Add(c.first);
        blend.in->m_IntValues[0] = 2;
        blend.Add(c.second);
        EXPECT_EQ(blend.acc->m_IntValues[0], c.expected) << c.first << "/" << c.second;
    }
}

TEST(ValueArray, NegativeZeroDotFlipsTheAddedQuaternion)
{
    Shape shape({kQuaternionType});
    Blend blend(shape);
    blend.in->m_QuaternionValues[0] = {1, 0, 0, 0};
    blend.Add(1.f);
    // Every product of the dot with (1,0,0,0) is -0, so the dot is -0 and
    // its sign bit flips the added term.
    blend.in->m_QuaternionValues[0] = {-0.f, -1, -1, -1};
    // The flipped term is (0, 1, 1, 1), and added to (1, 0, 0, 0) it gives all ones. A test
    // written as dot < 0 would treat -0 as not negative and end at (1, -1, -1, -1), so the sign
    // bit itself has to decide.
    blend.Add(1.f);
    ExpectQuat({1, 1, 1, 1}, blend.acc->m_QuaternionValues[0]);
}

TEST(ValueArray, ZeroWeightRotationNormalisesToIdentity)
{
    Shape shape({kQuaternionType});
    Blend blend(shape);
    blend.Add(0.f);
    // The weight 0 turns the input into a zero quaternion, and null defaults supply nothing to
    // make up for it. Normalising has to yield the identity here rather than divide by zero.
    FinishValueArrayBlend(blend.acc, blend.touched, blend.sums, nullptr);
    ExpectQuat({0, 0, 0, 1}, blend.acc->m_QuaternionValues[0]);
}

// Rotations, positions and floats blend several at a time where their
// flags agree: each must come out bit for bit as it does blended alone,
// whatever its neighbours' flags, weight sums and alignments.
TEST(ValueArray, EveryValueBlendsAsItWouldAlone)
{
    // Ten is no multiple of four or eight, so a loop that takes values in groups of either size
    // has two left over and both of its paths are run.
    constexpr std::uint32_t kCount = 10;
    std::vector<std::uint32_t> kinds;
    for (const std::uint32_t kind : {kPositionType, kQuaternionType, kFloatType})
        kinds.insert(kinds.end(), kCount, kind);
    Shape wide(kinds);
    const auto position = [](int input, std::uint32_t i) {
        return float4{0.1f * float(i) - 0.3f, float(input) - 0.7f * float(i), 1.f / float(i + 3), 0.f};
    };
    const auto rotation = [](int input, std::uint32_t i) {
        // Lane 1 gives the -0 dot, lane 4 a zero rotation; odd lanes of the
        // second input point away from the first.
        if (i == 1)
            return input == 0 ? float4{1, 0, 0, 0} : float4{-0.f, -1, -1, -1};
        if (i == 4)
            return float4{};
        // The last component stays at 0.55 or above over the ten lanes, so apart from the special
        // lanes these are ordinary rotations with a length well away from zero.
        const float4 q = math::QuatNormalize({0.2f * float(i), -0.1f * float(input), 0.3f, 1.f - 0.05f * float(i)});
        return input == 1 && i % 2 == 1 ? q * -1.f : q;
    };
    const auto scalar = [](int input, std::uint32_t i) { return float(i) * 1.5f - float(input) * 2.25f; };
    // The second input leaves a rotation and a float unset: those fall
    // short of a weight sum of 1, the others pass it.
    const auto flagged = [](int input, std::uint32_t kind, std::uint32_t i) {
        return input == 0 || !((kind == kQuaternionType && i == 2) || (kind == kFloatType && i == 3));
    };
    const float weights[] = {0.75f, 0.5f};

    // A blend together with the defaults it is finished against. The defaults are released in the
    // destructor body, while the blend member and its shape reference still exist.
    struct Run
    {
        Blend blend;
        ValueArray* defaults;
        explicit Run(Shape& shape) : blend(shape), defaults(CreateValueArray(shape.constant, shape.alloc)) {}
        ~Run() { DestroyValueArray(defaults, blend.shape.alloc); }
    };
    // Writes lanes from to from + n - 1 into slots 0 to n - 1. The wide run uses from = 0 and n =
    // 10; a run for lane 6 alone uses from = 6 and n = 1, and its slot 0 then holds what the wide
    // run has in slot 6. A null mask fills values without flags, as the defaults need.
    const auto fill = [&](ValueArray* values, ValueArrayMask* mask, int input, std::uint32_t from, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            values->m_PositionValues[i] = position(input, from + i);
            values->m_QuaternionValues[i] = rotation(input, from + i);
            values->m_FloatValues[i] = scalar(input, from + i);
            if (mask == nullptr)
                continue;
            mask->m_PositionValues[i] = flagged(input, kPositionType, from + i) ? 1 : 0;
            mask->m_QuaternionValues[i] = flagged(input, kQuaternionType, from + i) ? 1 : 0;
            mask->m_FloatValues[i] = flagged(input, kFloatType, from + i) ? 1 : 0;
        }
    };
    // Two frames, as a mixer blends them: the second starts from the
    // first's sums and values, with nothing touched.
    const auto blendInto = [&](Run& run, std::uint32_t from, std::uint32_t n) {
        // Input number 7 makes the default positions and floats differ from those of both blended
        // inputs, so a default used in the wrong place changes the result.
        fill(run.defaults, nullptr, 7, from, n);
        for (int frame = 0; frame < 2; ++frame)
        {
            // The flags are all that is cleared between frames; sums and values remain from the
            // first. Accumulation has to start over from the flags alone.
            ClearValueArrayMask(run.blend.touched);
            for (int input = 0; input < 2; ++input)
            {
                fill(run.blend.in, run.blend.all, input, from, n);
                run.blend.Add(weights[input]);
            }
            FinishValueArrayBlend(run.blend.acc, run.blend.touched, run.blend.sums, run.defaults);
        }
    };

    Run all(wide);
    blendInto(all, 0, kCount);
    Shape one({kPositionType, kQuaternionType, kFloatType});
    for (std::uint32_t i = 0; i < kCount; ++i)
    {
        // A new run for each lane keeps the sums and values of one lane from leaking into the
        // next, while the constant can be shared.
        Run alone(one);
        blendInto(alone, i, 1);
        const ValueArray& a = *all.blend.acc;
        const ValueArray& b = *alone.blend.acc;
        // The bytes are compared because == holds for +0 and -0, which differ in the sign bit that
        // decides a flip.
        EXPECT_EQ(std::memcmp(&a.m_PositionValues[i], &b.m_PositionValues[0], sizeof(float4)), 0) << "position " << i;
        EXPECT_EQ(std::memcmp(&a.m_QuaternionValues[i], &b.m_QuaternionValues[0], sizeof(float4)), 0)
            << "rotation " << i;
        EXPECT_EQ(std::memcmp(&a.m_FloatValues[i], &b.m_FloatValues[0], sizeof(float)), 0) << "float " << i;
    }
    // Agreement between two runs would not show that both are wrong in the same way, so lane 4 is
    // also checked for its value: the sum of zero rotations normalises to the identity.
    ExpectQuat({0, 0, 0, 1}, all.blend.acc->m_QuaternionValues[4]);
}

// A blend's first input sets its mask, sums and values at once where it
// sets every value: each byte must be what clearing the mask and
// accumulating gives, from whatever the previous blend left.
TEST(ValueArray, StartingABlendIsClearingThenAccumulating)
{
    // One layout to start a blend with: how many values of each four-component kind and of float,
    // whether an int is present, and which float flag is unset, with -1 for none. The rows cover
    // both an input that sets everything and inputs where that does not hold or the counts are
    // small.
    struct Case
    {
        const char* name;
        std::uint32_t count;
        bool withInt;
        // A source flag left unset, or -1.
        int unsetFloat;
    };
    constexpr Case kCases[] = {
        {"every value set", 10, false, -1},
        {"fewer than four of a kind", 3, false, -1},
        {"a float unset", 10, false, 2},
        {"with an int", 10, true, -1},
    };
    for (const Case& c : kCases)
    {
        std::vector<std::uint32_t> kinds;
        for (const std::uint32_t kind : {kPositionType, kQuaternionType, kScaleType, kFloatType})
            kinds.insert(kinds.end(), c.count, kind);
        if (c.withInt)
            kinds.push_back(kInt32Type);
        Shape shape(kinds);
        Blend started(shape);
        Blend accumulated(shape);
        // Both blends get the same leftovers and the same input, so any difference afterwards
        // comes from the way the blend was begun.
        for (Blend* blend : {&started, &accumulated})
        {
            // What a blend before left: values, sums and flags all over.
            SetValueArrayMask(blend->touched, 1);
            SetValueArrayWeight(blend->sums, 0.25f);
            for (std::uint32_t i = 0; i < c.count; ++i)
            {
                const float f = float(i);
                blend->acc->m_PositionValues[i] = {f, f, f, f};
                blend->acc->m_QuaternionValues[i] = {-f, f, -f, f};
                // Lane 0's components are all negative: the dot with the
                // cleared value is -0 and flips it; position 1 has a -0
                // product, which the cleared value's +0 makes +0.
                blend->in->m_PositionValues[i] = {i == 1 ? -0.f : 0.5f * f, -f, 1.f / (f + 1.f), 0.f};
                blend->in->m_QuaternionValues[i] =
                    i == 0 ? float4{-0.5f, -0.5f, -0.f, -0.5f} : math::QuatNormalize({0.1f * f, -0.2f, 0.3f, 1.f});
                blend->in->m_ScaleValues[i] = {1.f + f, 2.f, 0.75f * f, 0.f};
                blend->in->m_FloatValues[i] = 3.f - 1.25f * f;
            }
            if (c.withInt)
                blend->in->m_IntValues[0] = 7;
            if (c.unsetFloat >= 0)
                blend->all->m_FloatValues[c.unsetFloat] = 0;
        }
        // 0.375 is 3/8 and exact in binary, so the expected products with halves, such as 0.1875
        // below, carry no rounding.
        constexpr float kWeight = 0.375f;
        StartValueArrayBlend(started.acc, started.sums, started.touched, started.in, started.all, kWeight);
        // The reference route: clear the flags, then accumulate once. The sums of 0.25 from before
        // are left in place and must not show in the result.
        ClearValueArrayMask(accumulated.touched);
        accumulated.Add(kWeight);

        const auto expectSame = [&](const char* what, const void* a, const void* b, std::size_t bytes) {
            EXPECT_EQ(std::memcmp(a, b, bytes), 0) << c.name << ": " << what;
        };
        const ValueArray& a = *started.acc;
        const ValueArray& b = *accumulated.acc;
        expectSame("positions", a.m_PositionValues.Get(), b.m_PositionValues.Get(), sizeof(float4) * c.count);
        expectSame("rotations", a.m_QuaternionValues.Get(), b.m_QuaternionValues.Get(), sizeof(float4) * c.count);
        expectSame("scales", a.m_ScaleValues.Get(), b.m_ScaleValues.Get(), sizeof(float4) * c.count);
        expectSame("floats", a.m_FloatValues.Get(), b.m_FloatValues.Get(), sizeof(float) * c.count);
        if (c.withInt)
        {
            EXPECT_EQ(a.m_IntValues[0], b.m_IntValues[0]) << c.name;
        }
        // Sums count only where a flag is set; the flags everywhere.
        for (std::uint32_t i = 0; i < c.count; ++i)
        {
            // Pointers to members let one loop read the same four flag arrays in both masks. A
            // position, rotation, scale and float exist for each i below the count.
            for (const auto kind : {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_QuaternionValues,
                                    &ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_FloatValues})
                EXPECT_EQ((started.touched->*kind)[i], (accumulated.touched->*kind)[i]) << c.name << " flag " << i;
            // A sum has no meaning where its flag is unset, so the two routes may leave different
            // numbers there.
            if (int(i) == c.unsetFloat)
                continue;
            EXPECT_EQ(started.sums->m_FloatValues[i], accumulated.sums->m_FloatValues[i]) << c.name << " " << i;
            EXPECT_EQ(started.sums->m_QuaternionValues[i], accumulated.sums->m_QuaternionValues[i]) << c.name;
            EXPECT_EQ(started.sums->m_PositionValues[i], accumulated.sums->m_PositionValues[i]) << c.name;
            EXPECT_EQ(started.sums->m_ScaleValues[i], accumulated.sums->m_ScaleValues[i]) << c.name;
        }
        if (c.withInt)
        {
            EXPECT_EQ(started.touched->m_IntValues[0], accumulated.touched->m_IntValues[0]) << c.name;
        }
        // The flip from the -0 dot.
        EXPECT_EQ(a.m_QuaternionValues[0].x, 0.5f * kWeight) << c.name;
    }
}

TEST(ValueArray, LayerBlendOverridesAndAdds)
{
    Shape shape({kInt32Type, kPositionType, kQuaternionType, kFloatType});
    memory::RotavexAllocator& alloc = shape.alloc;
    ValueArray* defaults = CreateValueArray(shape.constant, alloc);
    ValueArray* layer = CreateValueArray(shape.constant, alloc);
    ValueArray* out = CreateValueArray(shape.constant, alloc);
    ValueArrayMask* layerMask = CreateValueArrayMask(shape.constant, alloc);
    ValueArrayMask* untouched = CreateValueArrayMask(shape.constant, alloc);
    SetValueArrayMask(layerMask, 1);
    // A turn of 45 degrees about Y: the components are the sine and cosine of 22.5 degrees.
    const float4 base = math::QuatNormalize({0.f, 0.3826834f, 0.f, 0.9238795f});
    defaults->m_IntValues[0] = 5;
    defaults->m_PositionValues[0] = {1, 2, 3, 0};
    defaults->m_QuaternionValues[0] = base;
    defaults->m_FloatValues[0] = 1.f;
    layer->m_IntValues[0] = 6;
    layer->m_PositionValues[0] = {10, 10, 10, 0};
    layer->m_FloatValues[0] = 3.f;

    // The two weights sit on either side of the switch for ints: exactly 0.5 still takes the
    // default 5, and anything above takes the layer's 6.
    for (const float w : {0.5f, 0.51f})
    {
        SetValueArrayMask(untouched, 1);
        BlendValueArrayLayer(defaults, layer, layerMask, LayerBlend::Override, out, untouched, w);
        EXPECT_EQ(out->m_IntValues[0], w > 0.5f ? 6 : 5);
        // The flag is cleared even at weight 0.5, where the int kept its default. It records that
        // the layer covered the value, not that the value changed.
        EXPECT_EQ(untouched->m_IntValues[0], 0);
    }
    // The output still holds the last pass of the loop, with weight 0.51: 1.53 from the layer and
    // 0.49 from the default make 2.02.
    EXPECT_NEAR(out->m_FloatValues[0], 3.f * 0.51f + 0.49f * 1.f, 1e-6f);

    // At weight 0 an additive layer must leave the defaults in effect. The rotation delta shrinks
    // to (0, 0, 0, 1) or (0, 0, 0, -1) by the sign of the layer's w, so the result is the base or
    // its negative. Both are the same rotation, but the comparison goes by component and fixes the
    // sign as well.
    for (const float layerW : {1.f, -1.f})
    {
        layer->m_QuaternionValues[0] = {0.6f, 0.f, 0.f, layerW * 0.8f};
        SetValueArrayMask(untouched, 1);
        BlendValueArrayLayer(defaults, layer, layerMask, LayerBlend::Additive, out, untouched, 0.f);
        ExpectQuat(math::QuatMul(base, {0, 0, 0, layerW}), out->m_QuaternionValues[0]);
        ExpectQuat({1, 2, 3, 0}, out->m_PositionValues[0]);
    }
    DestroyValueArrayMask(untouched, alloc);
    DestroyValueArrayMask(layerMask, alloc);
    DestroyValueArray(out, alloc);
    DestroyValueArray(layer, alloc);
    DestroyValueArray(defaults, alloc);
}

TEST(ValueArray, ReferenceSubtractionUndoneByTheFullDelta)
{
    Shape shape({kPositionType, kQuaternionType, kFloatType});
    memory::RotavexAllocator& alloc = shape.alloc;
    ValueArray* ref = CreateValueArray(shape.constant, alloc);
    ValueArray* values = CreateValueArray(shape.constant, alloc);
    ValueArray* identity = CreateValueArray(shape.constant, alloc);
    ValueArray* target = CreateValueArray(shape.constant, alloc);
    ValueArrayMask* mask = CreateValueArrayMask(shape.constant, alloc);
    SetValueArrayMask(mask, 1);
    ref->m_PositionValues[0] = {1, 1, 1, 0};
    ref->m_QuaternionValues[0] = math::QuatNormalize({0.2f, 0.1f, 0.f, 0.9f});
    ref->m_FloatValues[0] = 2.f;
    values->m_PositionValues[0] = {4, 5, 6, 0};
    values->m_QuaternionValues[0] = math::QuatNormalize({0.f, 0.5f, 0.1f, 0.8f});
    values->m_FloatValues[0] = 7.f;
    // The subtraction works in place, so the original values are saved first for the comparison at
    // the end.
    CopyValueArray(values, target);
    // Afterwards the array holds differences from the reference: (3, 4, 5) for the position and 7
    // - 2 = 5 for the float.
    SubtractValueArrayReference(ref, values, mask);
    EXPECT_FLOAT_EQ(values->m_FloatValues[0], 5.f);

    // The reference plus the whole delta gives the original values back.
    ValueArray* rebuilt = CreateValueArray(shape.constant, alloc);
    CopyValueArray(ref, rebuilt);
    // The array called identity is freshly created and holds the defaults, among them the rotation
    // (0, 0, 0, 1). With weight 1 the float becomes 2 + 5 = 7 again.
    AddValueArrayDelta(values, identity, rebuilt, mask, 1.f);
    ExpectQuat(target->m_PositionValues[0], rebuilt->m_PositionValues[0]);
    ExpectQuat(target->m_QuaternionValues[0], rebuilt->m_QuaternionValues[0]);
    EXPECT_FLOAT_EQ(rebuilt->m_FloatValues[0], 7.f);

    for (ValueArray* v : {ref, values, identity, target, rebuilt})
        DestroyValueArray(v, alloc);
    DestroyValueArrayMask(mask, alloc);
}

TEST(ValueArray, MapCopiesSkipUnmappedAndMismatchedTypes)
{
    Shape source({kFloatType, kInt32Type, kFloatType});
    Shape destination({kFloatType, kFloatType, kFloatType});
    ValueArray* s = CreateValueArray(source.constant, source.alloc);
    ValueArray* d = CreateValueArray(destination.constant, destination.alloc);
    s->m_FloatValues[0] = 1.f;
    s->m_FloatValues[1] = 2.f;
    s->m_IntValues[0] = 9;
    // Indexed by destination value, with the source value as the entry. Value 0 takes source value
    // 2, the second float, and gets 2. Value 1 points at the int and is skipped, and -1 means no
    // source.
    const std::int32_t byDestination[3] = {2, 1, -1};
    CopyValueArrayByDestinationMap(source.constant, s, destination.constant, d, byDestination);
    EXPECT_EQ(d->m_FloatValues[0], 2.f);
    EXPECT_EQ(d->m_FloatValues[1], 0.f); // an int source is not a float
    EXPECT_EQ(d->m_FloatValues[2], 0.f);
    // Now indexed by source value, with the destination as the entry: the first float goes to
    // value 2 and arrives as 1. The int is aimed at a float and must again be skipped.
    const std::int32_t bySource[3] = {2, 0, -1};
    CopyValueArrayBySourceMap(source.constant, s, destination.constant, d, bySource);
    EXPECT_EQ(d->m_FloatValues[2], 1.f);
    DestroyValueArray(s, source.alloc);
    DestroyValueArray(d, destination.alloc);
}

// The planned copy must leave exactly what the copy by map leaves, and fall
// back to the map where the plan was made for another map or is missing.
TEST(ValueArray, PlannedCopyLeavesWhatTheCopyByMapLeaves)
{
    Shape source({kFloatType, kInt32Type, kFloatType, kFloatType});
    Shape destination({kFloatType, kFloatType, kInt32Type, kFloatType, kFloatType});
    // Float, mismatched int, none, float, out of range.
    const std::int32_t map[5] = {2, 1, -1, 0, 7};
    const std::int32_t otherMap[5] = {3, -1, 1, 2, 0};
    // The plan keeps just the pairs that really copy. Of the five entries these are destination 0
    // from source value 2 and destination 3 from source value 0, so two pairs are expected; the
    // entry 7 lies past the four source values.
    ValueCopyPlan* plan = CreateValueCopyPlan(source.constant, destination.constant, map, source.alloc);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->pairCount, 2u);
    ValueArray* s = CreateValueArray(source.constant, source.alloc);
    for (std::uint32_t i = 0; i < s->m_FloatCount; ++i)
        s->m_FloatValues[i] = 1.f + float(i);
    s->m_IntValues[0] = 9;
    struct Case
    {
        const char* name;
        const ValueCopyPlan* plan;
        const std::int32_t* map;
    };
    const Case cases[] = {
        {"planned", plan, map},
        {"plan of another map", plan, otherMap},
        {"no plan", nullptr, map},
    };
    for (const Case& c : cases)
    {
        ValueArray* planned = CreateValueArray(destination.constant, destination.alloc);
        ValueArray* mapped = CreateValueArray(destination.constant, destination.alloc);
        for (ValueArray* d : {planned, mapped})
        {
            // -5 occurs nowhere in the source, so it marks the slots that were not written. Both
            // arrays must agree on those too.
            std::fill_n(d->m_FloatValues.Get(), d->m_FloatCount, -5.f);
            d->m_IntValues[0] = -5;
        }
        // The map is handed over along with the plan so that a plan made for another map can be
        // noticed. The other map also copies an int to an int, which shows the fallback does more
        // than floats.
        CopyValueArrayByPlan(c.plan, source.constant, s, destination.constant, planned, c.map);
        CopyValueArrayByDestinationMap(source.constant, s, destination.constant, mapped, c.map);
        for (std::uint32_t i = 0; i < mapped->m_FloatCount; ++i)
            EXPECT_EQ(planned->m_FloatValues[i], mapped->m_FloatValues[i]) << c.name << " float " << i;
        EXPECT_EQ(planned->m_IntValues[0], mapped->m_IntValues[0]) << c.name;
        DestroyValueArray(planned, destination.alloc);
        DestroyValueArray(mapped, destination.alloc);
    }
    // The plan's own map moved only the two floats.
    ValueArray* d = CreateValueArray(destination.constant, destination.alloc);
    CopyValueArrayByPlan(plan, source.constant, s, destination.constant, d, map);
    EXPECT_EQ(d->m_FloatValues[0], 2.f);
    EXPECT_EQ(d->m_FloatValues[2], 1.f);

    // A map that copies any other kind gets no plan.
    const std::int32_t intMap[5] = {-1, -1, 1, -1, -1};
    // Destination value 2 and source value 1 are both ints, so the entry is a valid copy, but the
    // plan holds floats alone. The caller gets null and has to go by the map.
    EXPECT_EQ(CreateValueCopyPlan(source.constant, destination.constant, intMap, source.alloc), nullptr);
    // Nor one whose float index does not fit the plan's 16-bit pairs.
    destination.constant->m_ValueArray[3].m_Index = 0x10000;
    EXPECT_EQ(CreateValueCopyPlan(source.constant, destination.constant, map, source.alloc), nullptr);
    destination.constant->m_ValueArray[3].m_Index = 0xFFFF;
    ValueCopyPlan* widest = CreateValueCopyPlan(source.constant, destination.constant, map, source.alloc);
    ASSERT_NE(widest, nullptr);
    // The pairs lie flat as source index, destination index, so element 3 is the destination of
    // the second pair. This plan is just inspected and not run, since the arrays have no float at
    // 0xFFFF.
    EXPECT_EQ(widest->Pairs()[3], 0xFFFFu);
    DestroyValueCopyPlan(widest, source.alloc);
    DestroyValueArray(d, destination.alloc);
    DestroyValueArray(s, source.alloc);
    DestroyValueCopyPlan(plan, source.alloc);
}

// Masks are combined a word at a time, and masks of one shape over all their
// kinds at once: flags of any non-zero byte count as set, the tail past the
// last whole word, kinds shorter than a word and a shorter other mask (whose
// missing flags read as unset) must come out as a flag at a time would.
TEST(ValueArray, MaskCombinationsReadEveryNonZeroFlagAsSetAndMissingFlagsAsUnset)
{
    // 21 floats are two words of eight and a tail of five, and nine positions are one word and a
    // single flag. The short shape has 13 floats and no positions at all, so its mask ends partway
    // through one kind and lacks the other.
    std::vector<std::uint32_t> longKinds(21, kFloatType);
    longKinds.insert(longKinds.end(), 9, kPositionType);
    std::vector<std::uint32_t> shortKinds(13, kFloatType);
    // Every kind, each shorter than a word, as an Animator's values are.
    std::vector<std::uint32_t> mixedKinds = {kQuaternionType, kFloatType, kInt32Type, kPositionType, kScaleType,
                                             kFloatType,      kFloatType, kPositionType, kQuaternionType};
    mixedKinds.insert(mixedKinds.end(), 3, kPositionType);
    Shape longShape(longKinds);
    Shape shortShape(shortKinds);
    Shape mixedShape(mixedKinds);
    // The nine entries do not line up with words of eight, so each byte value moves to another
    // place from word to word. 0x80, 0xFF and 0x7F are the values most likely to go wrong when
    // eight bytes are tested together, through the top bit or a carry into the next byte.
    const std::uint8_t pattern[] = {0, 1, 2, 0x80, 0xFF, 0, 0x7F, 1, 0};
    // Gives access to the flags and count of one kind through pointers to members, so one loop
    // serves all five. The shift starts the pattern at a different place for each kind, so reading
    // the flags of a neighbouring kind does not go unnoticed.
    struct Kind
    {
        OffsetPtr<std::uint8_t> ValueArrayMask::*flags;
        std::uint32_t ValueArrayMask::*count;
        std::uint32_t shift;
    };
    const Kind kinds[] = {{&ValueArrayMask::m_IntValues, &ValueArrayMask::m_IntCount, 2},
                          {&ValueArrayMask::m_FloatValues, &ValueArrayMask::m_FloatCount, 0},
                          {&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount, 4},
                          {&ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_QuaternionCount, 5},
                          {&ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_ScaleCount, 7}};
    const auto fill = [&](ValueArrayMask* mask, std::uint32_t shift) {
        for (const Kind& kind : kinds)
            for (std::uint32_t i = 0; i < mask->*kind.count; ++i)
                (mask->*kind.flags)[i] = pattern[(i + shift + kind.shift) % std::size(pattern)];
    };
    const auto set = [&](std::uint32_t i, std::uint32_t shift) { return pattern[(i + shift) % std::size(pattern)] != 0; };

    enum class Operation { Copy, And, Invert };
    // The other mask shorter in every kind, then of the same shape.
    const std::pair<Shape*, Shape*> pairs[] = {
        {&longShape, &shortShape}, {&longShape, &longShape}, {&mixedShape, &mixedShape}};
    for (const auto& [maskShape, otherShape] : pairs)
    {
        ValueArrayMask* mask = CreateValueArrayMask(maskShape->constant, maskShape->alloc);
        ValueArrayMask* other = CreateValueArrayMask(otherShape->constant, otherShape->alloc);
        // Shifted by 3 against the mask, so that all four combinations occur. Among the floats,
        // index 0 is unset and set, 1 is set in both, 2 is set and unset, and 5 is unset in both.
        fill(other, 3);
        for (Operation operation : {Operation::Copy, Operation::And, Operation::Invert})
        {
            SCOPED_TRACE(testing::Message() << "operation " << int(operation) << ", mask of "
                                            << mask->m_FloatCount << " floats, other of " << other->m_FloatCount);
            // The operations write into this mask, so it has to be filled again before each of
            // them; the other mask is read and can stay.
            fill(mask, 0);
            if (operation == Operation::Copy)
                CopyValueArrayMask(mask, other);
            else if (operation == Operation::And)
                AndValueArrayMask(mask, other);
            else
                InvertValueArrayMask(mask);
            for (const Kind& kind : kinds)
                for (std::uint32_t i = 0; i < mask->*kind.count; ++i)
                {
                    // The count is checked first, so a flag past the end of the shorter mask reads
                    // as unset without touching its array. For a copy that clears the flag, and
                    // for an And it does the same.
                    const bool fromOther = i < other->*kind.count && set(i, 3 + kind.shift);
                    const bool expected = operation == Operation::Copy  ? fromOther
                                          : operation == Operation::And ? set(i, kind.shift) && fromOther
                                                                        : !set(i, kind.shift);
                    // The result must be exactly 0 or 1. A flag of 0x80 in the input therefore
                    // comes out as 1 and not as its old byte.
                    EXPECT_EQ(expected ? 1 : 0, (mask->*kind.flags)[i])
                        << "flag " << i << " of the kind at shift " << kind.shift;
                }
        }
        DestroyValueArrayMask(other, otherShape->alloc);
        DestroyValueArrayMask(mask, maskShape->alloc);
    }
}

// A masked copy takes exactly the flagged values, wherever in the mask's
// flags the only set one lies, and nothing with none set.
TEST(ValueArray, AMaskedCopyTakesOnlyTheFlaggedValue)
{
    // 3 ints, 5 floats, 10 positions and 9 rotations make 27 flags. The counts are chosen so that
    // kinds begin and end inside words as well as across them.
    std::vector<std::uint32_t> kinds(3, kInt32Type);
    kinds.insert(kinds.end(), 5, kFloatType);
    kinds.insert(kinds.end(), 10, kPositionType);
    kinds.insert(kinds.end(), 9, kQuaternionType);
    Shape shape(kinds);
    ValueArray* source = CreateValueArray(shape.constant, shape.alloc);
    ValueArray* values = CreateValueArray(shape.constant, shape.alloc);
    ValueArrayMask* mask = CreateValueArrayMask(shape.constant, shape.alloc);
    for (std::uint32_t i = 0; i < 3; ++i)
        source->m_IntValues[i] = 7;
    for (std::uint32_t i = 0; i < 5; ++i)
        source->m_FloatValues[i] = 7.f;
    for (std::uint32_t i = 0; i < 10; ++i)
        source->m_PositionValues[i] = float4{7.f, 7.f, 7.f, 0.f};
    for (std::uint32_t i = 0; i < 9; ++i)
        source->m_QuaternionValues[i] = float4{0.f, 1.f, 0.f, 0.f};
    // Each value copied or not, in the mask's order of kinds.
    const auto copied = [&] {
        std::vector<bool> result;
        for (std::uint32_t i = 0; i < 3; ++i)
            result.push_back(values->m_IntValues[i] == 7);
        for (std::uint32_t i = 0; i < 5; ++i)
            result.push_back(values->m_FloatValues[i] == 7.f);
        for (std::uint32_t i = 0; i < 10; ++i)
            result.push_back(values->m_PositionValues[i].x == 7.f);
        for (std::uint32_t i = 0; i < 9; ++i)
            result.push_back(values->m_QuaternionValues[i].y == 1.f);
        return result;
    };
    CopyValueArrayMasked(source, values, mask);
    // A new mask has no flag set, so the first copy must leave all the defaults in place.
    EXPECT_EQ(copied(), std::vector<bool>(27, false));
    std::uint8_t* const flags[] = {mask->m_IntValues.Get(), mask->m_FloatValues.Get(),
                                   mask->m_PositionValues.Get(), mask->m_QuaternionValues.Get()};
    const std::uint32_t counts[] = {3, 5, 10, 9};
    std::uint32_t index = 0;
    for (std::uint32_t kind = 0; kind < 4; ++kind)
    {
        // The inner counter starts again for each kind while index runs on from 0 to 26, matching
        // the order in which the list above is filled. The first rotation, for example, is 3 + 5 +
        // 10 = 18.
        for (std::uint32_t i = 0; i < counts[kind]; ++i, ++index)
        {
            SCOPED_TRACE(testing::Message() << "flag " << index);
            // Copying a fresh array puts the defaults back, since the value copied in the previous
            // round would otherwise still count as copied.
            ValueArray* fresh = CreateValueArray(shape.constant, shape.alloc);
            CopyValueArray(fresh, values);
            DestroyValueArray(fresh, shape.alloc);
            ClearValueArrayMask(mask);
            flags[kind][i] = 1;
            CopyValueArrayMasked(source, values, mask);
            std::vector<bool> expected(27, false);
            expected[index] = true;
            EXPECT_EQ(copied(), expected);
        }
    }
    DestroyValueArrayMask(mask, shape.alloc);
    DestroyValueArray(values, shape.alloc);
    DestroyValueArray(source, shape.alloc);
}

// Setting or clearing a mask reaches every flag of every kind; a shape
// without values has none.
TEST(ValueArray, SettingAMaskReachesEveryKind)
{
    Shape shape({kFloatType, kPositionType, kInt32Type, kQuaternionType, kScaleType, kPositionType});
    ValueArrayMask* mask = CreateValueArrayMask(shape.constant, shape.alloc);
    const std::uint32_t counts[] = {mask->m_IntCount, mask->m_FloatCount, mask->m_PositionCount,
                                    mask->m_QuaternionCount, mask->m_ScaleCount};
    // The counts are listed as int, float, position, rotation and scale. Two positions make sure
    // that a second flag of the same kind is reached as well.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 2, 1, 1}), std::vector<std::uint32_t>(std::begin(counts), std::end(counts)));
    const auto all = [&](std::uint8_t value) {
        return mask->m_IntValues[0] == value && mask->m_FloatValues[0] == value && mask->m_PositionValues[0] == value &&
               mask->m_PositionValues[1] == value && mask->m_QuaternionValues[0] == value &&
               mask->m_ScaleValues[0] == value;
    };
    EXPECT_TRUE(all(0));
    SetValueArrayMask(mask, 1);
    EXPECT_TRUE(all(1));
    ClearValueArrayMask(mask);
    EXPECT_TRUE(all(0));
    DestroyValueArrayMask(mask, shape.alloc);

    Shape empty({});
    ValueArrayMask* none = CreateValueArrayMask(empty.constant, empty.alloc);
    // The flag arrays have no elements here, so both calls must cope with a length of zero; a
    // block routine that handled at least one word regardless would write outside the mask.
    SetValueArrayMask(none, 1);
    InvertValueArrayMask(none);
    EXPECT_EQ(0u, none->m_FloatCount);
    DestroyValueArrayMask(none, empty.alloc);
}

// Masks of every length the block operations split differently (below a
// word, between a word and sixteen flags, up to two and past two sixteens):
// filling reaches every flag, a lone flag is found wherever it lies, and an
// inversion whose stores overlap reads each flag as it was before.
TEST(ValueArray, BlockOperationsReachEveryFlagOfEveryLength)
{
    // The lengths sit just below, at and just above 8, 16 and 32, where a block routine changes
    // from one path to another, with a few in between such as 25 and 50.
    for (const std::uint32_t count : {1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 25u, 31u, 32u, 33u, 48u, 50u})
    {
        SCOPED_TRACE(testing::Message() << count << " flags");
        Shape shape(std::vector<std::uint32_t>(count, kFloatType));
        ValueArrayMask* mask = CreateValueArrayMask(shape.constant, shape.alloc);
        ValueArray* source = CreateValueArray(shape.constant, shape.alloc);
        ValueArray* values = CreateValueArray(shape.constant, shape.alloc);
        const auto flags = [&] {
            const std::uint8_t* first = mask->m_FloatValues.Get();
            return std::vector<std::uint8_t>(first, first + count);
        };
        // The byte 3 must be stored as given and not turned into 1. The inversion that follows
        // must then read it as set and produce 0; flipping just the lowest bit would leave 2.
        SetValueArrayMask(mask, 3);
        EXPECT_EQ(flags(), std::vector<std::uint8_t>(count, 3));
        InvertValueArrayMask(mask);
        EXPECT_EQ(flags(), std::vector<std::uint8_t>(count, 0));
        for (std::uint32_t i = 0; i < count; ++i)
            source->m_FloatValues[i] = float(i + 1);
        CopyValueArrayMasked(source, values, mask);
        EXPECT_EQ(std::count(values->m_FloatValues.Get(), values->m_FloatValues.Get() + count, 0.f), count);
        for (std::uint32_t lone = 0; lone < count; ++lone)
        {
            ClearValueArrayMask(mask);
            mask->m_FloatValues[lone] = 1;
            CopyValueArrayMasked(source, values, mask);
            EXPECT_EQ(values->m_FloatValues[lone], float(lone + 1)) << "flag " << lone;
            // Nine flags handled as 0 to 7 and then 1 to 8 show the danger: if the second block
            // were loaded after the first was stored, flags 1 to 7 would be inverted twice. The
            // lone flag must end as 0 and all the others as 1.
            InvertValueArrayMask(mask);
            std::vector<std::uint8_t> inverted(count, 1);
            inverted[lone] = 0;
            EXPECT_EQ(flags(), inverted) << "flag " << lone;
        }
        DestroyValueArray(values, shape.alloc);
        DestroyValueArray(source, shape.alloc);
        DestroyValueArrayMask(mask, shape.alloc);
    }
}
