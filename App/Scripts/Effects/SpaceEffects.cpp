#include "App/Scripts/Effects/SpaceEffects.h"

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <algorithm>

namespace AppScripts
{
    // ---- EffectRandom ----

    EffectRandom::EffectRandom(std::uint32_t seed)
    {
        m_Words[0] = seed;
        for (int i = 1; i < 4; ++i)
            m_Words[i] = m_Words[i - 1] * 1812433253u + 1u;
    }

    std::uint32_t EffectRandom::Next()
    {
        std::uint32_t t = m_Words[0];
        t ^= t << 11;
        t ^= t >> 8;
        m_Words[0] = m_Words[1];
        m_Words[1] = m_Words[2];
        m_Words[2] = m_Words[3];
        m_Words[3] = m_Words[3] ^ (m_Words[3] >> 19) ^ t;
        return m_Words[3];
    }

    float EffectRandom::Range(float min, float max)
    {
        // Just above 2^-23, so the largest draw reaches max.
        constexpr float kScale = 1.1920930e-7f;
        const float f = static_cast<float>(Next() & 0x7fffffu) * kScale;
        return f * min + (1.0f - f) * max;
    }

    // ---- StereoWidenerEffect ----

    Scripting::Ref<WidenerHistory> WidenerHistory::New(std::int32_t length)
    {
        auto* made = static_cast<WidenerHistory*>(NewScriptingObject(s_ScriptingClass));
        made->leftHistory = Scripting::ArrayRef<float>::New(length);
        made->rightHistory = Scripting::ArrayRef<float>::New(length);
        return made;
    }

    void StereoWidenerEffect::Construct()
    {
        AudioEffect::Construct();
        mix = 0.5f;
        const std::int32_t rate = OrvanEngine::AudioSettings::get_outputSampleRate();
        leftToRightDelay = rate / 80;
        rightToLeftDelay = rate / 80;
        // A history needs one slot to be read at all.
        historyLength = rate / 40 > 1 ? rate / 40 : 1;
        histories = WidenerHistory::New(historyLength);
        writeIndex = 0;
    }

    Scripting::Ref<StereoWidenerEffect> StereoWidenerEffect::New()
    {
        return NewObject<StereoWidenerEffect>();
    }

    void StereoWidenerEffect::Restart()
    {
        // The read positions are worked out afresh from the write position
        // before every use, so only the histories need replacing.
        PublishField(histories, WidenerHistory::New(historyLength));
    }

    void StereoWidenerEffect::ClearState()
    {
        WidenerHistory* history = AcquireField(histories).Get();
        std::fill_n(history->leftHistory.Data(), history->leftHistory.Length(), 0.0f);
        std::fill_n(history->rightHistory.Data(), history->rightHistory.Length(), 0.0f);
    }

    void StereoWidenerEffect::SetMix(float v)
    {
        StoreField(mix, AcceptControl(v, "StereoWidenerEffect.SetMix") ? Clamp01(v) : 0.5f);
    }

    void StereoWidenerEffect::SetDelay(std::int32_t channel, float v)
    {
        // The default is the delay of construction, rate / 80.
        const std::int32_t frames = AcceptControl(v, "StereoWidenerEffect.SetDelay")
                                        ? Scripting::ConvertToInt32(static_cast<float>(historyLength) * Clamp01(v))
                                        : historyLength / 2;
        if (channel == 0)
            StoreField(leftToRightDelay, frames);
        else if (channel == 1)
            StoreField(rightToLeftDelay, frames);
    }

    void StereoWidenerEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        WidenerHistory* history = AcquireField(histories).Get();
        float* leftHistory = history->leftHistory.Data();
        float* rightHistory = history->rightHistory.Data();
        const std::int32_t length = historyLength;
        leftHistory[writeIndex] = left;
        rightHistory[writeIndex] = right;
        leftReadIndex = writeIndex - LoadField(leftToRightDelay);
        if (leftReadIndex < 0)
            leftReadIndex += length;
        rightReadIndex = writeIndex - LoadField(rightToLeftDelay);
        if (rightReadIndex < 0)
            rightReadIndex += length;
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        const float m = LoadField(mix);
        const float inLeft = left;
        const float inRight = right;
        left = dry * inLeft + wet * (m * rightHistory[rightReadIndex] + (1.0f - m) * inLeft);
        right = dry * inRight + wet * (m * leftHistory[leftReadIndex] + (1.0f - m) * inRight);
    }

    // ---- ReverbEffect ----

    void ReverbEffect::Construct(std::int32_t count)
    {
        AudioEffect::Construct();
        lineCount = count > 0 ? count : 0;
        lines = Scripting::ArrayRef<Scripting::Ref<DelayEffect>>::New(lineCount);
        EffectRandom random(kSeed);
        for (std::int32_t i = 0; i < lineCount; ++i)
        {
            Scripting::Ref<DelayEffect> line = DelayEffect::New(0.25f);
            lines[i] = line;
            line->SetDelay(random.Range(0.5f, 1.0f));
            // Switched on directly: the line fades its echo in over its
            // first frames, without a restart.
            StoreField(line->enabled, true);
        }
    }

    Scripting::Ref<ReverbEffect> ReverbEffect::New(std::int32_t count)
    {
        return NewObject<ReverbEffect>(count);
    }

    void ReverbEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        workLeft = left;
        workRight = right;
        Scripting::Ref<DelayEffect>* line = lines.Data();
        for (std::int32_t i = 0; i < lineCount; ++i)
            line[i].Get()->Process(workLeft, workRight);
        left = wet * workLeft + dry * left;
        right = wet * workRight + dry * right;
    }

    void ReverbEffect::Restart()
    {
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->Restart();
    }

    void ReverbEffect::ClearState()
    {
        Scripting::Ref<DelayEffect>* line = lines.Data();
        for (std::int32_t i = 0; i < lineCount; ++i)
            line[i].Get()->ClearState();
        workLeft = workRight = 0.0f;
    }

    float ReverbEffect::GetLevel() const
    {
        if (lineCount == 0)
            return 0.0f;
        float sum = 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            sum += lines[i]->GetLevel(2);
        return sum / static_cast<float>(lineCount);
    }

    void ReverbEffect::SetFeedback(float v)
    {
        const float f = AcceptControl(v, "ReverbEffect.SetFeedback") ? Clamp01(v) * 0.55f : 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->SetFeedback(f);
    }

    void ReverbEffect::SetMix(float v)
    {
        const float m = AcceptControl(v, "ReverbEffect.SetMix") ? Clamp01(v) * 0.5f : 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->SetMix(m);
    }
}
