/*
 * Runs the bass boost and the equalizer, either a frame at a time through FilterCascade::Process
 * or a block at a time through CascadeBank, which holds the cascades as vector lanes. A block call
 * loads the cascades into a bank, steps a local copy of it over the frames and stores the states
 * back, so both paths carry on from the same state. Parameters are read before the block's loop,
 * so a setter that runs during the loop is heard in the next block. In the block path a frame that
 * comes out not finite is replaced by silence and the filter states are cleared with it.
 */
#include "App/Scripts/Effects/FilterEffects.h"

#include "App/Scripts/Effects/EffectVectors.h"
#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cmath>
#include <cstring>
#include <string>

namespace AppScripts
{
    namespace
    {
        // Coefficients from the lowest band up. They lie within the 0.01..0.99 that GetCoefficient
        // allows, so a band runs at the listed value while its modulation is 0.
        constexpr float kThreeBandCutoffs[3] = {0.1f, 0.3f, 0.7f};
        // Ours: roughly 60 Hz, 150 Hz, 400 Hz, 1 kHz, 2.4 kHz, 5 kHz,
        // 9 kHz and 15 kHz at 44100 Hz, from the lowest band up.
        constexpr float kEightBandCutoffs[8] = {0.01f, 0.02f, 0.05f, 0.12f, 0.25f, 0.45f, 0.7f, 0.9f};

        // poles is the index of the stage that is read, so 3 means the fourth. Resonance 0 makes
        // the feedback 0 + 0 / (1 - c) = 0, which leaves a new filter as plain one-pole stages in
        // series.
        Scripting::Ref<FilterCascade> NewFilter(std::int32_t mode, std::int32_t poles, float cutoff)
        {
            Scripting::Ref<FilterCascade> filter = FilterCascade::New();
            filter->SetMode(mode);
            filter->SetPoles(poles);
            filter->SetCutoff(cutoff);
            filter->SetResonance(0.0f);
            return filter;
        }

        // A cleared filter, its kept output included: a filter left with a
        // NaN output by poles out of range would give it again.
        void ClearFilter(FilterCascade* filter)
        {
            filter->Reset();
            filter->output = 0.0f;
        }

        // Up to sixteen cascades stepped side by side, four to a vector, each
        // lane as FilterCascade::Process steps its cascade (a lane whose input
        // is exactly 0 gives 0 and keeps its state). The states are taken
        // from the cascades at the start of a block and given back at its
        // end; the parameters are read once a block.
        struct CascadeBank
        {
            static constexpr int kVectors = 4;
            // Sixteen lanes are enough for eight bands in two channels.
            static constexpr int kLanes = 4 * kVectors;

            // Lane i sits in vector i / 4 at position i % 4, so cascade 6 is lane 2 of vector 1.
            // Lanes from count on have no cascade: they get zero states, and poles and mode of -1,
            // which match no mode mask, so their result is 0 whatever is fed to them.
            void Load(FilterCascade* const* cascades, int count)
            {
                lanes = count;
                vectors = (count + 3) / 4;
                for (int i = 0; i < kLanes; ++i)
                {
                    const FilterCascade* f = i < count ? cascades[i] : nullptr;
                    const int v = i / 4, l = i % 4;
                    s1[v][l] = f ? f->stage1 : 0.0f;
                    s2[v][l] = f ? f->stage2 : 0.0f;
                    s3[v][l] = f ? f->stage3 : 0.0f;
                    s4[v][l] = f ? f->stage4 : 0.0f;
                    out[v][l] = f ? f->output : 0.0f;
                    c[v][l] = f ? f->GetCoefficient() : 0.5f;
                    fb[v][l] = f ? LoadField(f->feedback) : 0.0f;
                    const std::int32_t poles = f ? LoadField(f->poles) : -1;
                    const std::int32_t mode = f ? LoadField(f->mode) : -1;
                    // A mask lane is -1 (all bits set) or 0, which lets Step choose with AND and
                    // OR instead of a branch per lane. Exactly one of the four pole masks and keep
                    // is set in a lane: poles 2 sets pole2, poles 7 sets keep.
                    pole0[v][l] = poles == 0 ? -1 : 0;
                    pole1[v][l] = poles == 1 ? -1 : 0;
                    pole2[v][l] = poles == 2 ? -1 : 0;
                    pole3[v][l] = poles == 3 ? -1 : 0;
                    keep[v][l] = poles < 0 || poles > 3 ? -1 : 0;
                    lowPass[v][l] = mode == FilterCascade::kLowPass ? -1 : 0;
                    highPass[v][l] = mode == FilterCascade::kHighPass ? -1 : 0;
                    bandPass[v][l] = mode == FilterCascade::kBandPass ? -1 : 0;
                }
            }

            // Needs the same array, in the same order, as Load, or states end up in the wrong
            // filters. Parameters are not written back, so a value set while the block ran is not
            // lost.
            void Store(FilterCascade* const* cascades) const
            {
                for (int i = 0; i < lanes; ++i)
                {
                    FilterCascade* f = cascades[i];
                    const int v = i / 4, l = i % 4;
                    f->stage1 = s1[v][l];
                    f->stage2 = s2[v][l];
                    f->stage3 = s3[v][l];
                    f->stage4 = s4[v][l];
                    f->output = out[v][l];
                }
            }

            // Writes an equalized frame as the chain takes it: one the
            // filters left not finite is 0, with every filter cleared.
            void PutFrame(float* frame, float left, float right)
            {
                // One bad channel silences both. A NaN or infinity left in a stage would be
                // carried into later frames, because each new state is computed from the old one.
                if (!std::isfinite(left) || !std::isfinite(right)) [[unlikely]]
                {
                    left = right = 0.0f;
                    Clear();
                }
                frame[0] = left;
                frame[1] = right;
            }

            // What ClearFilter does to each cascade.
            void Clear()
            {
                for (int v = 0; v < kVectors; ++v)
                    s1[v] = s2[v] = s3[v] = s4[v] = out[v] = Splat(0.0f);
            }

            // x: each lane's input; result: each lane's Process value. Only
            // with kZeros may an input be exactly 0 (a lane that keeps its
            // state): a block without one takes the shorter step.
            template <int kUsed, bool kZeros>
            void Step(const Float4* x, Float4* result)
            {
                for (int v = 0; v < kUsed; ++v)
                {
                    // The feedback uses the states from before this sample, while each later stage
                    // follows the new value of the stage before it, in the same order as
                    // FilterCascade::Process. From zero states with c 0.5, no feedback and input
                    // 1, the stages become 0.5, 0.25, 0.125 and 0.0625.
                    const Float4 n1 = s1[v] + c[v] * ((x[v] - s1[v]) + fb[v] * (s1[v] - s2[v]));
                    const Float4 n2 = s2[v] + c[v] * (n1 - s2[v]);
                    const Float4 n3 = s3[v] + c[v] * (n2 - s3[v]);
                    const Float4 n4 = s4[v] + c[v] * (n3 - s4[v]);
                    // Each lane reads one stage, or keeps its output.
                    const Int4 o = (Bits(n1) & pole0[v]) | (Bits(n2) & pole1[v]) | (Bits(n3) & pole2[v]) |
                                   (Bits(n4) & pole3[v]) | (Bits(out[v]) & keep[v]);
                    const Float4 of = reinterpret_cast<Float4>(o);
                    // With those numbers and poles 2, the stage read is 0.125: low-pass gives
                    // 0.125, high-pass 1 - 0.125 = 0.875 and band-pass 0.5 - 0.125 = 0.375. A lane
                    // with no mode mask gives 0.
                    const Int4 r = (o & lowPass[v]) | (Bits(x[v] - of) & highPass[v]) | (Bits(n1 - of) & bandPass[v]);
                    if constexpr (kZeros)
                    {
                        // The comparison sets all bits in lanes whose input is 0 (negative zero
                        // matches too). Those lanes get their old states back, and ~zero blanks
                        // their result.
                        const Int4 zero = x[v] == Splat(0.0f);
                        s1[v] = Select(zero, s1[v], n1);
                        s2[v] = Select(zero, s2[v], n2);
                        s3[v] = Select(zero, s3[v], n3);
                        s4[v] = Select(zero, s4[v], n4);
                        out[v] = Select(zero, out[v], of);
                        result[v] = reinterpret_cast<Float4>(r & ~zero);
                    }
                    else
                    {
                        s1[v] = n1;
                        s2[v] = n2;
                        s3[v] = n3;
                        s4[v] = n4;
                        out[v] = of;
                        result[v] = reinterpret_cast<Float4>(r);
                    }
                }
            }

            // Step for the eight-band layout the equalizer builds, its lanes
            // loaded as [1 2] [3 4] [5 6] [0 7] (bands, each left and right):
            // the middle bands read n1 - n2, band 0 n3 and band 7 x - n4, so no
            // lane needs the choice of stage or mode.
            template <bool kZeros>
            void StepEightBands(Float4 x, Float4* result)
            {
                for (int v = 0; v < 4; ++v)
                {
                    const Float4 n1 = s1[v] + c[v] * ((x - s1[v]) + fb[v] * (s1[v] - s2[v]));
                    const Float4 n2 = s2[v] + c[v] * (n1 - s2[v]);
                    const Float4 n3 = s3[v] + c[v] * (n2 - s3[v]);
                    const Float4 n4 = s4[v] + c[v] * (n3 - s4[v]);
                    Float4 o, r;
                    if (v < 3)
                    {
                        // The value that would be the cascade's output is still recorded, although
                        // the result does not need it later, so that Store leaves the cascade as
                        // Process would.
                        o = n2;
                        r = n1 - n2;
                    }
                    else
                    {
                        // In the last vector lowPass is set in lanes 0 and 1 (band 0) and clear in
                        // lanes 2 and 3 (band 7), so this one mask tells the two bands apart.
                        o = Select(lowPass[3], n3, n4);
                        r = Select(lowPass[3], n3, x - n4);
                    }
                    if constexpr (kZeros)
                    {
                        const Int4 zero = x == Splat(0.0f);
                        s1[v] = Select(zero, s1[v], n1);
                        s2[v] = Select(zero, s2[v], n2);
                        s3[v] = Select(zero, s3[v], n3);
                        s4[v] = Select(zero, s4[v], n4);
                        out[v] = Select(zero, out[v], o);
                        result[v] = reinterpret_cast<Float4>(Bits(r) & ~zero);
                    }
                    else
                    {
                        s1[v] = n1;
                        s2[v] = n2;
                        s3[v] = n3;
                        s4[v] = n4;
                        out[v] = o;
                        result[v] = r;
                    }
                }
            }

            // Whether lanes hold that layout, by the cascades' modes and poles.
            static bool IsEightBandLayout(FilterCascade* const* lanes)
            {
                // Asked again for each block, since SetMode and SetPoles can change a cascade
                // after it was built. One mismatch sends the block to the general Step, which
                // follows the masks.
                for (int i = 0; i < kLanes; ++i)
                {
                    // Lane 5 is band 1 + 5 / 2 = 3, lanes 12 and 13 are band 0, and lanes 14 and
                    // 15 are band 7.
                    const int band = i < 12 ? 1 + i / 2 : (i < 14 ? 0 : 7);
                    const std::int32_t mode = band == 0 ? FilterCascade::kLowPass
                                              : band == 7 ? FilterCascade::kHighPass
                                                          : FilterCascade::kBandPass;
                    const std::int32_t poles = band == 0 ? 2 : (band == 7 ? 3 : 1);
                    if (LoadField(lanes[i]->mode) != mode || LoadField(lanes[i]->poles) != poles)
                        return false;
                }
                return true;
            }

            // Keeps the bit pattern and converts no number, so that integer masks can be applied
            // to float lanes.
            static Int4 Bits(Float4 value) { return reinterpret_cast<Int4>(value); }

            int lanes = 0;
            int vectors = 0;
            // The running state, which Store gives back. The coefficients, feedback and masks
            // below are written only by Load and stay fixed while frames are stepped.
            Float4 s1[kVectors], s2[kVectors], s3[kVectors], s4[kVectors], out[kVectors];
            Float4 c[kVectors], fb[kVectors];
            Int4 pole0[kVectors], pole1[kVectors], pole2[kVectors], pole3[kVectors], keep[kVectors];
            Int4 lowPass[kVectors], highPass[kVectors], bandPass[kVectors];
        };

        // Whether one sample of the frames is exactly 0 (a cascade keeps its
        // state for it).
        bool HasZero(const float* frames, std::int32_t count)
        {
            // count is in frames, hence 2 * count samples. A single zero anywhere puts the whole
            // block on the longer step.
            bool any = false;
            for (std::int32_t i = 0; i < 2 * count; ++i)
                any |= frames[i] == 0.0f;
            return any;
        }

        bool NonFinite(float left, float right)
        {
            return !std::isfinite(left) || !std::isfinite(right);
        }

        constexpr float kDefaultBoost = 0.5f;
        constexpr float kDefaultCutoff = 0.1f;
    }

    // ---- BassBoostEffect ----

    void BassBoostEffect::Construct()
    {
        AudioEffect::Construct();
        boost = kDefaultBoost;
        cutoff = kDefaultCutoff;
        // Each channel needs its own cascade, since the stages hold the history of one signal.
        filterLeft = NewFilter(FilterCascade::kLowPass, 3, cutoff);
        filterRight = NewFilter(FilterCascade::kLowPass, 3, cutoff);
    }

    Scripting::Ref<BassBoostEffect> BassBoostEffect::New()
    {
        return NewObject<BassBoostEffect>();
    }

    void BassBoostEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        // Comes before the mix below, which reads dry and wet.
        UpdateCrossfade();
        lowLeft = filterLeft->Process(left);
        lowRight = filterRight->Process(right);
        StoreField(level, (std::fabs(lowLeft) + std::fabs(lowRight)) * 0.5f);
        const float g = LoadField(boost);
        // Dividing by 1 + g / 2 holds the sum down as the boost grows: at g 2, an input of 0.5
        // that passes the filter whole gives (0.5 + 1.0) / 2 = 0.75. For g of 0 or more, such a
        // signal stays below twice its input.
        const float norm = g * 0.5f + 1.0f;
        left = dry * left + wet * ((left + g * lowLeft) / norm);
        right = dry * right + wet * ((right + g * lowRight) / norm);
    }

    void BassBoostEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        if (IsIdle() || count <= 0)
            return;
        // Room for one gain per sample of kBlockFrames frames, so count must not be larger than
        // that.
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        FilterCascade* const filters[2] = {filterLeft.Get(), filterRight.Get()};
        CascadeBank shared;
        shared.Load(filters, 2);
        const float g = LoadField(boost);
        const float norm = g * 0.5f + 1.0f;
        // Read after CrossfadeBlock, so these are the values it leaves behind. They are used only
        // when it reports no fade.
        const float steadyDry = dry;
        const float steadyWet = wet;
        float lastLeft = lowLeft, lastRight = lowRight;
        // Fading and zero handling are template arguments, so neither is decided again for each
        // frame. The loop steps a copy of the bank, which has to go back into shared before Store,
        // or the cascades would get their old states.
        const auto run = [&]<bool kFading, bool kZeros>() {
            CascadeBank bank = shared;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const float inLeft = frames[2 * i];
                const float inRight = frames[2 * i + 1];
                // Lanes 2 and 3 have no cascade. With zero state, zero feedback and zero input
                // they stay at 0, so the step without zero handling suits them as well.
                const Float4 x = {inLeft, inRight, 0.0f, 0.0f};
                Float4 low;
                bank.Step<1, kZeros>(&x, &low);
                const float d = kFading ? dryGains[2 * i] : steadyDry;
                const float w = kFading ? wetGains[2 * i] : steadyWet;
                float left = d * inLeft + w * ((inLeft + g * low[0]) / norm);
                float right = d * inRight + w * ((inRight + g * low[1]) / norm);
                lastLeft = low[0];
                lastRight = low[1];
                // The mixed output is tested, yet a bad filter value shows even when wet is 0,
                // because 0 times NaN or infinity is NaN.
                if (NonFinite(left, right)) [[unlikely]]
                {
                    left = right = 0.0f;
                    bank.Clear();
                    lastLeft = lastRight = 0.0f;
                }
                frames[2 * i] = left;
                frames[2 * i + 1] = right;
            }
            shared = bank;
        };
        // Must be asked before the run, which writes its output over the same frames.
        const bool zeros = HasZero(frames, count);
        if (fading)
            zeros ? run.operator()<true, true>() : run.operator()<true, false>();
        else
            zeros ? run.operator()<false, true>() : run.operator()<false, false>();
        shared.Store(filters);
        lowLeft = lastLeft;
        lowRight = lastRight;
        // The meter of the last frame, 0 after a cleared one.
        StoreField(level, (std::fabs(lowLeft) + std::fabs(lowRight)) * 0.5f);
    }

    // Forgets the signal but keeps the controls: boost, cutoff and the filters' parameters stay as
    // set.
    void BassBoostEffect::ClearState()
    {
        ClearFilter(filterLeft.Get());
        ClearFilter(filterRight.Get());
        lowLeft = 0.0f;
        lowRight = 0.0f;
        StoreField(level, 0.0f);
    }

    void BassBoostEffect::SetBoost(float v)
    {
        // AcceptControl is asked first, so the curve is worked out only for a control it accepts.
        StoreField(boost, AcceptControl(v, "BassBoostEffect.SetBoost") ? PowerCurve(10.0f, Clamp01(v), 2.1622777f)
                                                                       : kDefaultBoost);
    }

    void BassBoostEffect::SetFrequency(float v)
    {
        // A control of 1 gives 0.025 and 0.5 gives 0.0125. Below 0.4 the quotient is under 0.01,
        // the least that GetCoefficient returns.
        const float c = AcceptControl(v, "BassBoostEffect.SetFrequency") ? Clamp(v / 40.0f, 0.0f, 0.025f) : kDefaultCutoff;
        StoreField(cutoff, c);
        // Both channels must get the same value to sound alike; SetCutoff also recomputes each
        // filter's feedback.
        filterLeft->SetCutoff(c);
        filterRight->SetCutoff(c);
    }

    float BassBoostEffect::GetLevel() const
    {
        // Boost counts as at least 1 and at most 3 here. A level of 0.3 at boost 2 gives 0.3 *
        // 1.4142135 * 2, about 0.85; larger products stop at 1.
        return Clamp01(LoadField(level) * 1.4142135f * Clamp(LoadField(boost), 1.0f, 3.0f));
    }

    // ---- EqualizerEffect ----

    float EqualizerEffect::BandCutoff(std::int32_t n, std::int32_t i)
    {
        // Any n but 3 reads the eight-band table, and i is not checked, so the caller must keep it
        // from 0 to n - 1.
        return n == 3 ? kThreeBandCutoffs[i] : kEightBandCutoffs[i];
    }

    void EqualizerEffect::Construct(std::int32_t n)
    {
        AudioEffect::Construct();
        // Returns before bandCount and the arrays are set. The other methods test bandCount, or
        // loop up to it, before they touch an array, and so do nothing on such an effect.
        if (n != 3 && n != 8)
        {
            OrvanEngine::Debug::LogError(
                Scripting::NewString("EqualizerEffect: unsupported band count " + std::to_string(n)));
            return;
        }
        bandCount = n;
        gains = Scripting::ArrayRef<float>::New(n);
        bands = Scripting::ArrayRef<Scripting::ArrayRef<Scripting::Ref<FilterCascade>>>::New(n);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const std::int32_t mode =
                i == 0 ? FilterCascade::kLowPass : (i == n - 1 ? FilterCascade::kHighPass : FilterCascade::kBandPass);
            // IsEightBandLayout repeats the eight-band numbers 2, 1 and 3, and StepEightBands is
            // built on them. If they change here alone, the layout test fails and blocks take the
            // general step.
            const std::int32_t poles = n == 3 ? 0 : (i == 0 ? 2 : (i == n - 1 ? 3 : 1));
            Scripting::ArrayRef<Scripting::Ref<FilterCascade>> pair =
                Scripting::ArrayRef<Scripting::Ref<FilterCascade>>::New(2);
            // Index 0 is the left channel and 1 the right, each with its own state.
            pair[0] = NewFilter(mode, poles, BandCutoff(n, i));
            pair[1] = NewFilter(mode, poles, BandCutoff(n, i));
            bands[i] = pair;
        }
    }

    Scripting::Ref<EqualizerEffect> EqualizerEffect::New(std::int32_t n)
    {
        return NewObject<EqualizerEffect>(n);
    }

    void EqualizerEffect::Process(float& left, float& right)
    {
        if (!IsEnabled() || bandCount == 0)
            return;
        // Each band filters the original input, not the sum so far. The copies are needed because
        // left and right collect the band outputs in place.
        inputLeft = left;
        inputRight = right;
        const float* gain = gains.Data();
        const Scripting::ArrayRef<Scripting::Ref<FilterCascade>>* band = bands.Data();
        for (std::int32_t i = 0; i < bandCount; ++i)
        {
            Scripting::Ref<FilterCascade>* pair = band[i].Data();
            const float g = LoadField(gain[i]);
            left = left + g * pair[0].Get()->Process(inputLeft);
            right = right + g * pair[1].Get()->Process(inputRight);
        }
    }

    void EqualizerEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        if (!IsEnabled() || bandCount == 0 || count <= 0)
            return;
        // Lane 2i is band i of the left channel, 2i + 1 of the right.
        FilterCascade* filters[CascadeBank::kLanes];
        // Lanes without a band keep gain 0; with three bands that is lanes 6 to 15.
        float laneGains[CascadeBank::kLanes] = {};
        for (std::int32_t i = 0; i < bandCount; ++i)
        {
            filters[2 * i] = bands[i][0].Get();
            filters[2 * i + 1] = bands[i][1].Get();
            laneGains[2 * i] = laneGains[2 * i + 1] = LoadField(gains[i]);
        }
        // The equalizer's own eight-band layout, its lanes ordered for the
        // shorter step.
        FilterCascade* ordered[CascadeBank::kLanes];
        float orderedGains[CascadeBank::kLanes];
        bool eightBands = false;
        if (bandCount == 8)
        {
            // Bands 1 to 6 share one formula and fill the first three vectors, while bands 0 and 7
            // make up the fourth. At k 6, for example, band 0 goes to lanes 12 and 13.
            constexpr int kOrder[8] = {1, 2, 3, 4, 5, 6, 0, 7};
            for (int k = 0; k < 8; ++k)
            {
                ordered[2 * k] = filters[2 * kOrder[k]];
                ordered[2 * k + 1] = filters[2 * kOrder[k] + 1];
                orderedGains[2 * k] = orderedGains[2 * k + 1] = laneGains[2 * kOrder[k]];
            }
            eightBands = CascadeBank::IsEightBandLayout(ordered);
        }
        CascadeBank shared;
        Float4 g[CascadeBank::kVectors];
        if (eightBands)
        {
            shared.Load(ordered, 16);
            // Both sides are sixteen floats in lane order, so each gain lands on the lane of its
            // own band and channel.
            std::memcpy(g, orderedGains, sizeof g);
            const auto runEight = [&]<bool kZeros>() {
                CascadeBank bank = shared;
                for (std::int32_t i = 0; i < count; ++i)
                {
                    const float inLeft = frames[2 * i];
                    const float inRight = frames[2 * i + 1];
                    Float4 result[4];
                    // A vector holds two left and right pairs, so the frame is given twice.
                    bank.StepEightBands<kZeros>(Float4{inLeft, inRight, inLeft, inRight}, result);
                    for (int v = 0; v < 4; ++v)
                        result[v] = g[v] * result[v];
                    // Bands 0 to 7 added in order, as the frame step adds them.
                    float left = inLeft + result[3][0];
                    float right = inRight + result[3][1];
                    // Band 0 is in the first half of the last vector and band 7 in the second, so
                    // they are added before and after this loop. Rounding depends on the order of
                    // float additions, so a different order could change the last bits against
                    // Process.
                    for (int v = 0; v < 3; ++v)
                    {
                        left = left + result[v][0];
                        right = right + result[v][1];
                        left = left + result[v][2];
                        right = right + result[v][3];
                    }
                    left = left + result[3][2];
                    right = right + result[3][3];
                    bank.PutFrame(frames + 2 * i, left, right);
                }
                shared = bank;
            };
            // The last frame's input, which Process would leave here too, taken before the run
            // overwrites it. For count 4 these are samples 6 and 7.
            inputLeft = frames[2 * count - 2];
            inputRight = frames[2 * count - 1];
            HasZero(frames, count) ? runEight.operator()<true>() : runEight.operator()<false>();
            // The list that was loaded; filters has another lane order and would hand the states
            // to the wrong bands.
            shared.Store(ordered);
            return;
        }
        shared.Load(filters, 2 * bandCount);
        std::memcpy(g, laneGains, sizeof g);
        const auto run = [&]<int kBands, bool kZeros>() {
            // Vectors needed, rounded up: three bands take (6 + 3) / 4 = 2, eight bands take 19 /
            // 4 = 4. With three bands, lanes 6 and 7 are stepped as well but give 0.
            constexpr int kUsed = (2 * kBands + 3) / 4;
            CascadeBank bank = shared;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const float inLeft = frames[2 * i];
                const float inRight = frames[2 * i + 1];
                const Float4 input = {inLeft, inRight, inLeft, inRight};
                Float4 x[kUsed];
                for (int v = 0; v < kUsed; ++v)
                    x[v] = input;
                Float4 result[kUsed];
                bank.Step<kUsed, kZeros>(x, result);
                for (int v = 0; v < kUsed; ++v)
                    result[v] = g[v] * result[v];
                // The bands are added in order, as the frame step adds them.
                float left = inLeft, right = inRight;
                // Two bands share a vector: band 2 is in result[1], lanes 0 and 1, and band 5 in
                // result[2], lanes 2 and 3.
                for (int b = 0; b < kBands; ++b)
                {
                    left = left + result[b / 2][2 * (b % 2)];
                    right = right + result[b / 2][2 * (b % 2) + 1];
                }
                bank.PutFrame(frames + 2 * i, left, right);
            }
            shared = bank;
        };
        inputLeft = frames[2 * count - 2];
        inputRight = frames[2 * count - 1];
        const bool zeros = HasZero(frames, count);
        // Turns the count into a template argument. Construct accepts only 3 and 8, so the other
        // branch means three bands.
        if (bandCount == 8)
            zeros ? run.operator()<8, true>() : run.operator()<8, false>();
        else
            zeros ? run.operator()<3, true>() : run.operator()<3, false>();
        shared.Store(filters);
    }

    void EqualizerEffect::ClearState()
    {
        // Band gains are kept, so the equalizer keeps its setting when its filters are emptied.
        for (std::int32_t i = 0; i < bandCount; ++i)
        {
            ClearFilter(bands[i][0].Get());
            ClearFilter(bands[i][1].Get());
        }
    }

    void EqualizerEffect::SetBandGain(std::int32_t index, float v)
    {
        if (index < 0 || index >= bandCount)
            return;
        // Maps 0 to -1, 0.5 to 0, 0.75 to 0.5 and 1 to 1. A negative gain subtracts the band's
        // output from the input, and 0, also used for a rejected control, adds nothing.
        StoreField(gains[index], AcceptControl(v, "EqualizerEffect.SetBandGain") ? Clamp(2.0f * v - 1.0f, -1.0f, 1.0f) : 0.0f);
    }
}
