#pragma once
// The two spatial effects of the chain ("Assembly-CSharp.dll"):
// StereoWidenerEffect feeds each channel a short-delayed copy of the other;
// ReverbEffect runs a series of DelayEffect lines whose delay times come from
// a generator of its own, seeded with a fixed number on every construction,
// so every reverb gets the same lines whatever else draws random numbers.
//
// Threads: setters and Restart run on the main thread, Process on the
// processing thread. The widener's two histories are one object
// (WidenerHistory), replaced whole by Restart with one release store; a
// replaced pair is left to the collector.

#include "App/Scripts/Effects/AudioEffect.h"
#include "App/Scripts/Effects/DelayEffect.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

#include <cstdint>

namespace AppScripts
{
    // The engine's generator (128-bit xorshift with its seeding and its
    // float range), owned by one user.
    class EffectRandom
    {
    public:
        explicit EffectRandom(std::uint32_t seed);
        std::uint32_t Next();
        // Either bound can come out.
        float Range(float min, float max);

    private:
        std::uint32_t m_Words[4];
    };

    class WidenerHistory final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WidenerHistory)
    public:
        static Scripting::Ref<WidenerHistory> New(std::int32_t length);

        Scripting::ArrayRef<float> leftHistory;
        Scripting::ArrayRef<float> rightHistory;
    };

    class StereoWidenerEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(StereoWidenerEffect)
    public:
        void Construct();
        static Scripting::Ref<StereoWidenerEffect> New();

        void Process(float& left, float& right) override;
        void ProcessBlock(float* frames, std::int32_t count) override;
        // Empty histories; the write position is kept.
        void Restart() override;
        // Zeroes the histories in place.
        void ClearState() override;
        // NaN and infinity give the default; other values are clamped.
        void SetMix(float v);
        // Channel 0 delays left into right, 1 right into left; any other
        // channel changes nothing.
        void SetDelay(std::int32_t channel, float v);

        float mix;
        std::int32_t leftToRightDelay;
        std::int32_t rightToLeftDelay;
        std::int32_t historyLength;
        Scripting::Ref<WidenerHistory> histories;
        std::int32_t writeIndex;
        std::int32_t leftReadIndex;
        std::int32_t rightReadIndex;
    };

    class ReverbEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(ReverbEffect)
    public:
        static constexpr std::uint32_t kSeed = 6272894;

        void Construct(std::int32_t count);
        static Scripting::Ref<ReverbEffect> New(std::int32_t count);

        void Process(float& left, float& right) override;
        // Each line runs over the whole block in turn.
        void ProcessBlock(float* frames, std::int32_t count) override;
        void Restart() override;
        void ClearState() override;
        float GetLevel() const;
        void SetFeedback(float v);
        void SetMix(float v);

        std::int32_t lineCount;
        Scripting::ArrayRef<Scripting::Ref<DelayEffect>> lines;
        float workLeft;
        float workRight;
    };
}
