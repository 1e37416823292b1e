#include "App/Scripts/Effects/DelayEffect.h"

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <algorithm>
#include <cmath>

namespace AppScripts
{
    Scripting::Ref<DelayLines> DelayLines::New(std::int32_t length)
    {
        auto* made = static_cast<DelayLines*>(NewScriptingObject(s_ScriptingClass));
        made->frames = Scripting::ArrayRef<float>::New(static_cast<std::intptr_t>(length) * 2);
        made->writeIndex = length - 1;
        return made;
    }

    void DelayEffect::Construct(float seconds)
    {
        outputScale = 1.0f;
        AudioEffect::Construct();
        maxSeconds = seconds;
        const std::int32_t rate = OrvanEngine::AudioSettings::get_outputSampleRate();
        const std::int32_t length = Scripting::ConvertToInt32(maxSeconds * 4.0f * static_cast<float>(rate));
        // A line needs one slot to be read at all.
        bufferLength = length > 1 ? length : 1;
        InitBuffers();
    }

    Scripting::Ref<DelayEffect> DelayEffect::New(float seconds)
    {
        return NewObject<DelayEffect>(seconds);
    }

    void DelayEffect::InitBuffers()
    {
        PublishField(lines, DelayLines::New(bufferLength));
    }

    void DelayEffect::Restart()
    {
        InitBuffers();
    }

    void DelayEffect::ClearState()
    {
        DelayLines* line = AcquireField(lines).Get();
        std::fill_n(line->frames.Data(), line->frames.Length(), 0.0f);
        newLeft = newRight = 0.0f;
        delayedLeft = delayedRight = 0.0f;
        StoreField(levelLeft, 0.0f);
        StoreField(levelRight, 0.0f);
    }

    void DelayEffect::SetDelay(float v)
    {
        // Past 1 the delay reaches into the rest of the line, up to its end.
        const float share = AcceptControl(v, "DelayEffect.SetDelay") ? v : 0.0f;
        const std::int32_t frames = Scripting::ConvertToInt32(static_cast<float>(bufferLength) * share * 0.25f);
        StoreField(delaySamples, frames < 0 ? 0 : (frames > bufferLength - 1 ? bufferLength - 1 : frames));
        InitBuffers();
    }

    void DelayEffect::SetFeedback(float v)
    {
        const float f = AcceptControl(v, "DelayEffect.SetFeedback") ? Clamp01(v) : 0.0f;
        StoreField(feedbackHalf, f * 0.5f);
        StoreField(feedback, f);
    }

    void DelayEffect::SetMix(float v)
    {
        const float m = AcceptControl(v, "DelayEffect.SetMix") ? Clamp01(v) : 0.0f;
        StoreField(mix, m);
        StoreField(outputScale, m * 0.5f + 1.0f);
    }

    float DelayEffect::GetLevel(std::int32_t channel) const
    {
        const float l = LoadField(levelLeft);
        const float r = LoadField(levelRight);
        if (channel == 0)
            return l;
        if (channel == 1)
            return r;
        return (l + r) * 0.5f;
    }

    void DelayEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        DelayLines* line = AcquireField(lines).Get();
        const std::int32_t length = bufferLength;
        // The write position cycles through every slot, so the read wraps
        // by the whole length: the echo is delaySamples frames late on
        // every frame.
        std::int32_t read = line->writeIndex - LoadField(delaySamples);
        if (read < 0)
            read += length;
        line->readIndex = read;
        float* frames = line->frames.Data();
        delayedLeft = frames[2 * read];
        delayedRight = frames[2 * read + 1];
        const float fb = LoadField(feedback);
        newLeft = left + delayedLeft * fb;
        newRight = right + delayedRight * fb;
        StoreField(levelLeft, std::fabs(delayedLeft));
        StoreField(levelRight, std::fabs(delayedRight));
        frames[2 * line->writeIndex] = newLeft;
        frames[2 * line->writeIndex + 1] = newRight;
        const float m = LoadField(mix);
        const float half = LoadField(feedbackHalf);
        const float scale = wet * LoadField(outputScale);
        left = dry * left + scale * ((1.0f - m) * left + m * (0.5f * newLeft + 0.5f * half * delayedLeft));
        right = dry * right + scale * ((1.0f - m) * right + m * (0.5f * newRight + 0.5f * half * delayedRight));
        const std::int32_t next = line->writeIndex + 1;
        line->writeIndex = next > length - 1 ? 0 : next;
    }
}
