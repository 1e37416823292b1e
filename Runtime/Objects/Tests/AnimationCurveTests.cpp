/*
 * Checks animation curves and gradients through their public interface. Most curve tests build
 * keys with Key and MakeCurve, then compare Evaluate, which remembers the last segment in a cache,
 * with EvaluateWithoutCache or a value worked out by hand. Because Evaluate changes that cache,
 * the order of calls within a test matters: some calls exist to fill the cache that the next one
 * should reuse or replace. The last test covers the default keys of a gradient and the repair of
 * its key counts.
 */
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Serves as a stepped slope, as a bad key time or value, and as the start of an invalidated cache.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

AnimationCurve MakeCurve(std::vector<Keyframe> keys, WrapMode pre = WrapMode::Clamp, WrapMode post = WrapMode::Clamp)
{
    AnimationCurve curve;
    // Assign drops non-finite keys, so a test that needs one inside the curve must use AddKey
    // instead.
    curve.Assign(keys.data(), keys.size());
    curve.SetPreInfinity(static_cast<int>(pre));
    curve.SetPostInfinity(static_cast<int>(post));
    return curve;
}

TEST(AnimationCurveTest, TwoFlatKeysGiveSmoothStep)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)});
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.99f};
    for (float t : times)
    {
        // With flat slopes the cubic from 0 to 1 reduces to 3t^2 - 2t^3; at 0.25 that is 0.0625 *
        // 2.5 = 0.15625.
        const float expected = t * t * (3.0f - 2.0f * t);
        EXPECT_NEAR(curve.Evaluate(t), expected, 1e-6f) << t;
        EXPECT_NEAR(curve.EvaluateWithoutCache(t), expected, 1e-6f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), expected, 1e-6f) << t;
    }
    EXPECT_EQ(curve.Evaluate(0.5f), 0.5f);

    // An infinite out slope makes the segment stepped.
    AnimationCurve stepped = MakeCurve({Key(0, 0, 0, kInf), Key(1, 1)});
    // A stepped segment holds the left key's value right up to the next key, where it jumps to 1.
    EXPECT_EQ(stepped.Evaluate(0.99f), 0.0f);
    EXPECT_EQ(stepped.EvaluateWithoutCache(0.99f), 0.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 1.0f);
}

TEST(AnimationCurveTest, WrapTimeFollowsModesOnATableOfTimes)
{
    struct Case
    {
        const char* name;
        WrapMode pre, post;
        float t, expected;
    };
    // The curve below has keys at 0 and 2, so the period is 2. Repeat takes 5 to 5 - 4 = 1 and
    // -0.5 to -0.5 + 2 = 1.5. Ping-pong runs back on every second period, so its full cycle is 4:
    // 2.5 becomes 4 - 2.5 = 1.5, and -0.5 is mirrored to 0.5.
    const Case cases[] = {
        // Clamp.
        {"clamp before", WrapMode::Clamp, WrapMode::Clamp, -3.0f, 0.0f},
        {"clamp after", WrapMode::Clamp, WrapMode::Clamp, 7.0f, 2.0f},
        {"inside", WrapMode::Clamp, WrapMode::Clamp, 1.25f, 1.25f},
        // Repeat.
        {"repeat after", WrapMode::Repeat, WrapMode::Repeat, 5.0f, 1.0f},
        {"repeat after, whole period", WrapMode::Repeat, WrapMode::Repeat, 6.0f, 0.0f},
        {"repeat before", WrapMode::Repeat, WrapMode::Repeat, -0.5f, 1.5f},
        {"repeat far before", WrapMode::Repeat, WrapMode::Repeat, -4.5f, 1.5f},
        // Ping-pong.
        {"ping-pong before", WrapMode::PingPong, WrapMode::PingPong, -0.5f, 0.5f},
        {"ping-pong far before", WrapMode::PingPong, WrapMode::PingPong, -2.5f, 1.5f},
        {"ping-pong after", WrapMode::PingPong, WrapMode::PingPong, 2.5f, 1.5f},
        {"ping-pong after, back at start", WrapMode::PingPong, WrapMode::PingPong, 4.0f, 0.0f},
        {"ping-pong after, forward again", WrapMode::PingPong, WrapMode::PingPong, 4.5f, 0.5f},
        // Modes apply per side; unknown modes repeat.
        {"clamp before, repeat after", WrapMode::Clamp, WrapMode::Repeat, -1.0f, 0.0f},
        {"unknown mode repeats", static_cast<WrapMode>(7), static_cast<WrapMode>(7), 3.5f, 1.5f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0, 0), Key(2, 1)}, c.pre, c.post);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.t), c.expected) << c.name;
    }
}

TEST(AnimationCurveTest, EvaluateWrapsLikeEvaluationAtTheWrappedTime)
{
    const std::vector<Keyframe> keys = {Key(0, 0, 0, 2), Key(0.5f, 1.5f, -1, -1), Key(2, 1, 0.5f, 0)};
    const WrapMode modes[] = {WrapMode::PingPong, WrapMode::Repeat, WrapMode::Clamp};
    const float times[] = {-5.25f, -2.5f, -0.5f, 0.0f, 0.3f, 1.0f, 1.99f, 2.5f, 3.75f, 5.0f, 5.5f, 9.1f};
    for (WrapMode mode : modes)
    {
        AnimationCurve curve = MakeCurve(keys, mode, mode);
        // A separate curve supplies the wrapped time, so asking for it cannot disturb the cache
        // under test.
        AnimationCurve reference = MakeCurve(keys, mode, mode);
        for (float t : times)
        {
            const float wrapped = reference.WrapTime(t);
            EXPECT_NEAR(curve.Evaluate(t), reference.EvaluateWithoutCache(wrapped), 1e-5f)
                << "mode " << static_cast<int>(mode) << " t " << t;
        }
    }

    // At exactly the last key a repeating curve has started its next period.
    AnimationCurve repeating = MakeCurve(keys, WrapMode::Repeat, WrapMode::Repeat);
    // Time 2 wraps to 0 and gives the first key's value 0, whereas the clamped curve below gives
    // the last key's 1.
    EXPECT_EQ(repeating.Evaluate(2.0f), 0.0f);
    AnimationCurve clamped = MakeCurve(keys);
    EXPECT_EQ(clamped.Evaluate(2.0f), 1.0f);
}

TEST(AnimationCurveTest, RepeatCacheCoversTheShiftedInterval)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 1), Key(2, 1, 1, 0)}, WrapMode::Repeat, WrapMode::Repeat);
    AnimationCurve fresh = MakeCurve({Key(0, 0, 0, 1), Key(2, 1, 1, 0)}, WrapMode::Repeat, WrapMode::Repeat);
    // Time 5 wraps to 1, a shift of two periods. The cached interval is kept in unwrapped time, so
    // the segment 0 to 2 is recorded as 4 to 6.
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), fresh.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(curve.GetEvalCache().start, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetEvalCache().end, 6.0f);
    // 5.5 lies in the cached interval; the result must match the wrapped time 1.5 and the interval
    // must stay where it was.
    const float atFiveAndAHalf = curve.Evaluate(5.5f);
    EXPECT_FLOAT_EQ(curve.GetEvalCache().start, 4.0f);
    EXPECT_NEAR(atFiveAndAHalf, fresh.Evaluate(1.5f), 1e-6f);
}

TEST(AnimationCurveTest, ClampAfterLastKeyIsCachedToInfinity)
{
    AnimationCurve curve = MakeCurve({Key(0, 1), Key(1, 3)});
    // Past the last key the value is constant, so one cache entry running from time 1 to infinity
    // also serves the later call at 7.
    EXPECT_EQ(curve.Evaluate(5.0f), 3.0f);
    EXPECT_EQ(curve.GetEvalCache().start, 1.0f);
    EXPECT_EQ(curve.GetEvalCache().end, kInf);
    EXPECT_EQ(curve.Evaluate(7.0f), 3.0f);
    EXPECT_EQ(curve.GetEvalCache().start, 1.0f);

    // Before the first key the cached interval ends at that key's time and begins 1000 before the
    // time asked for: -2 - 1000 = -1002.
    EXPECT_EQ(curve.Evaluate(-2.0f), 1.0f);
    EXPECT_EQ(curve.GetEvalCache().start, -1002.0f);
    EXPECT_EQ(curve.GetEvalCache().end, 0.0f);
}

TEST(AnimationCurveTest, CacheUsesMinimumSegmentLengthButUncachedUsesTrueLength)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(0.00001f, 1)});
    const float t = 0.000005f;
    // Halfway through the true segment length, so the flat cubic gives 0.5.
    const float uncached = curve.EvaluateWithoutCache(t);
    EXPECT_NEAR(uncached, 0.5f, 1e-3f);
    // The cubic over a segment stretched to 0.0001 is still near its start.
    const float cached = curve.Evaluate(t);
    // Stretched to 0.0001, the time is only 0.05 of the segment, and 3 * 0.0025 - 2 * 0.000125 =
    // 0.00725.
    EXPECT_LT(cached, 0.01f);
    EXPECT_GT(cached, 0.0f);
}

TEST(AnimationCurveTest, EvaluationAtAdvancingAndJumpingTimesMatchesUncached)
{
    std::vector<Keyframe> keys;
    // The slopes on the two sides of a key differ, so adjoining segments have different shapes and
    // picking the wrong one shows up in the result.
    for (int i = 0; i < 12; ++i)
        keys.push_back(Key(static_cast<float>(i) * 0.5f, std::sin(static_cast<float>(i)), std::cos(static_cast<float>(i)),
                           std::cos(static_cast<float>(i) + 0.5f)));
    AnimationCurve curve = MakeCurve(keys);
    // Jumps forward and back across several segments, with 2.2 to 2.25 staying inside one, and
    // ends on the last key.
    const float jumps[] = {0.1f, 4.9f, 0.7f, 5.4f, 2.2f, 2.25f, 1.0f, 3.0f, 0.0f, 5.5f};
    for (float t : jumps)
    {
        EXPECT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 2e-5f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), curve.EvaluateWithoutCache(t), 2e-5f) << t;
    }
    // Segments are 0.5 long, so about 13 samples in a row fall into each before the search has to
    // move on.
    for (float t = 0.0f; t < 5.5f; t += 0.037f)
        EXPECT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 2e-5f) << t;
}

TEST(AnimationCurveTest, DegenerateCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(1.0f), 0.0f);
    // The range of no keys is inverted, so taking the minimum and maximum with any real range
    // yields that range.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    // One key gives its value at every time, whatever the wrap modes are.
    AnimationCurve single = MakeCurve({Key(3, 7)}, WrapMode::PingPong, WrapMode::Repeat);
    const float times[] = {-10.0f, 3.0f, 50.0f};
    for (float t : times)
    {
        EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
        EXPECT_EQ(single.EvaluateClamp(t), 7.0f) << t;
    }

    // Keys sharing one time have no period to repeat over.
    AnimationCurve flat = MakeCurve({Key(1, 2), Key(1, 4)}, WrapMode::Repeat, WrapMode::PingPong);
    // Wrapping over a period of length 0 could yield NaN. Only that is ruled out; which of the two
    // values comes back is left open.
    EXPECT_FALSE(std::isnan(flat.Evaluate(3.0f)));
    EXPECT_FALSE(std::isnan(flat.Evaluate(-3.0f)));
}

TEST(AnimationCurveTest, NonFiniteKeyTimesEvaluateToZeroUntilCompacted)
{
    AnimationCurve curve;
    // AddKey lets the infinite time in, which Assign would have dropped.
    curve.AddKey(Key(0, 5));
    curve.AddKey(Key(1, 6));
    curve.AddKey(Key(kInf, 7));
    // One bad key makes the whole curve answer 0, even between the two finite keys.
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    curve.CompactKeys();
    EXPECT_EQ(curve.GetKeyCount(), 2);
    // With the infinite key gone, the flat segment from 5 to 6 gives its midpoint.
    EXPECT_NEAR(curve.Evaluate(0.5f), 5.5f, 1e-6f);
}

TEST(AnimationCurveTest, AssignDropsNonFiniteKeysAndSortsStably)
{
    // Three of the seven are dropped: the NaN time, the infinite value and the infinite negative
    // time. The two keys at time 1 must keep their given order, 10 before 11.
    const Keyframe keys[] = {Key(2, 20), Key(kNaN, 1), Key(0, 0), Key(1, 10), Key(1, 11), Key(3, kInf), Key(-kInf, 4)};
    AnimationCurve curve;
    curve.Assign(keys, sizeof(keys) / sizeof(keys[0]));
    const float expectedValues[] = {0, 10, 11, 20};
    // Stops the test here on a wrong count, so that the loop does not read keys that do not exist.
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).value, expectedValues[i]) << i;
    // Infinite slopes are stepped segments, not bad keys.
    const Keyframe stepped[] = {Key(0, 0, kInf, kInf)};
    curve.Assign(stepped, 1);
    EXPECT_EQ(curve.GetKeyCount(), 1);
}

TEST(AnimationCurveTest, AddKeyRejectsExistingTimesAndInsertsInOrder)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)});
    // Fills the cache with the segment from 0 to 1, so that the additions below have something to
    // invalidate.
    curve.Evaluate(0.5f);
    // A second key at time 1 is refused with -1 and the old key keeps its value.
    EXPECT_EQ(curve.AddKey(Key(1, 5)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);

    // The result is the key's position at the moment of insertion: 0.5 lands at 1 between 0 and 1,
    // then -1 at 0, and 4 at the end as the fifth key.
    EXPECT_EQ(curve.AddKey(Key(0.5f, 9)), 1);
    EXPECT_EQ(curve.AddKey(Key(-1, 3)), 0);
    EXPECT_EQ(curve.AddKey(Key(4, 3)), 4);
    // The edit invalidated the cache that held the old segment.
    EXPECT_EQ(curve.GetEvalCache().start, kInf);
    // The old cached segment would have given 0.5 here.
    EXPECT_NEAR(curve.Evaluate(0.5f), 9.0f, 1e-6f);

    // The end index is exclusive: keys 1 and 2, at times 0 and 0.5, go, leaving -1, 1 and 4.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(-1.0f, 4.0f));
}

TEST(AnimationCurveTest, ScaleTimeStretchesTimesAndFlattensSlopes)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 2), Key(1, 1, 4, 0)});
    const float before = curve.Evaluate(0.3f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    // Slopes are value per time, so doubling the time halves them: 2 becomes 1 and 4 becomes 2.
    // This keeps the shape, and the value from 0.3 is found again at 0.6.
    EXPECT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_NEAR(curve.Evaluate(0.6f), before, 1e-6f);
}

TEST(AnimationCurveTest, VectorCurvesStepPerComponentQuaternionCurvesAsAWhole)
{
    KeyframeTpl<Vector3f> v0(0.0f, Vector3f(0, 0, 0));
    KeyframeTpl<Vector3f> v1(1.0f, Vector3f(1, 1, 1));
    // Only y is stepped, so it holds 0 while x and z reach 0.5 on the flat cubic.
    v0.outSlope = Vector3f(0, kInf, 0);
    Vector3Curve vectors;
    vectors.AddKey(v0);
    vectors.AddKey(v1);
    const Vector3f v = vectors.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);

    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 0));
    KeyframeTpl<Quaternionf> q1(1.0f, Quaternionf(1, 1, 1, 1));
    // A single infinite component steps the whole quaternion, here on the in slope of the
    // right-hand key, so x and w stay at the left key's 0 although their own slopes are finite.
    q1.inSlope = Quaternionf(0, 0, kInf, 0);
    QuaternionCurve rotations;
    rotations.AddKey(q0);
    rotations.AddKey(q1);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Covers both the cached and the uncached path, which must agree on the step.
        const Quaternionf q = pass == 0 ? rotations.Evaluate(0.5f) : rotations.EvaluateWithoutCache(0.5f);
        EXPECT_EQ(q.x, 0.0f) << pass;
        EXPECT_EQ(q.w, 0.0f) << pass;
    }
}

TEST(GradientTest, DefaultIsTwoWhiteKeysAndReadRepairDoublesSingleKeys)
{
    Gradient gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1].GetUInt32(), 0xFFFFFFFFu);
    // Keys beyond the two in use start as zero.
    EXPECT_EQ(gradient.m_Keys[2].GetUInt32(), 0u);
    EXPECT_EQ(gradient.m_ColorTime[1], 65535);
    EXPECT_EQ(gradient.m_AlphaTime[1], 65535);

    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 1;
    gradient.m_Keys[0] = ColorRGBA32(255, 0, 0, 128);
    // A leftover value in the second key that the repair must overwrite. Each entry carries a
    // colour key in r, g, b and an alpha key in a, so one copy of the first entry restores both.
    gradient.m_Keys[1] = ColorRGBA32(0, 255, 0, 7);
    gradient.m_ColorTime[0] = 500;
    gradient.RepairKeyCounts();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[1].r, 255);
    EXPECT_EQ(gradient.m_Keys[1].g, 0);
    EXPECT_EQ(gradient.m_Keys[1].a, 128);
    // The time 500 is discarded: the doubled key spans the full range from 0 to 65535 and gives a
    // constant gradient.
    EXPECT_EQ(gradient.m_ColorTime[0], 0);
    EXPECT_EQ(gradient.m_ColorTime[1], 65535);

    // Enough keys: nothing changes.
    gradient.m_Keys[1] = ColorRGBA32(1, 2, 3, 4);
    gradient.RepairKeyCounts();
    EXPECT_EQ(gradient.m_Keys[1].GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
}
} // namespace
