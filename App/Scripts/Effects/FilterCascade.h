#pragma once
// FilterCascade: four one-pole low-pass stages in series with resonance
// feedback from the first two, read after one to four stages as low-pass,
// high-pass or band-pass (a plain managed object). It knows no sample rate:
// cutoff and modulation are normalised coefficients, clamped to 0.01..0.99
// when used.
//
// Threads: the setters run on the main thread, Process on the processing
// thread; parameters are shared through relaxed atomic accesses, the stage
// states belong to the processing thread. A mode or pole count out of range
// is kept: mode gives 0, poles leaves the output as it was.

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

namespace AppScripts
{
    class FilterCascade final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(FilterCascade)
    public:
        enum Mode : std::int32_t
        {
            kLowPass = 0,
            kHighPass = 1,
            kBandPass = 2,
        };

        void Construct();
        static Scripting::Ref<FilterCascade> New();

        void SetMode(std::int32_t value);
        void SetPoles(std::int32_t value);
        void SetCutoff(float value);
        void SetResonance(float value);
        void SetModulation(float value);
        void RecalculateFeedback();
        float GetCoefficient() const;
        // Stage states back to 0; output and parameters are kept.
        void Reset();
        // A sample of exactly 0 gives 0 and leaves every stage as it was.
        float Process(float x);

        std::int32_t mode;
        std::int32_t poles;
        float cutoff;
        float resonance;
        float feedback;
        float modulation;
        float stage1;
        float stage2;
        float stage3;
        float stage4;
        float output;
    };

    // In the header: the equalizer runs up to sixteen of these a frame.
    inline float FilterCascade::Process(float x)
    {
        if (x == 0.0f)
            return 0.0f;
        const float c = GetCoefficient();
        const float fb = LoadField(feedback);
        stage1 = stage1 + c * ((x - stage1) + fb * (stage1 - stage2));
        stage2 = stage2 + c * (stage1 - stage2);
        stage3 = stage3 + c * (stage2 - stage3);
        stage4 = stage4 + c * (stage3 - stage4);
        switch (LoadField(poles))
        {
        case 0: output = stage1; break;
        case 1: output = stage2; break;
        case 2: output = stage3; break;
        case 3: output = stage4; break;
        default: break;
        }
        switch (LoadField(mode))
        {
        case kLowPass: return output;
        case kHighPass: return x - output;
        case kBandPass: return stage1 - output;
        default: return 0.0f;
        }
    }
}
