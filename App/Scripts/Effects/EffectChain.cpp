#include "App/Scripts/Effects/EffectChain.h"

#include "App/Scripts/Effects/FlushToZero.h"
#include "App/Scripts/Effects/SharedField.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cmath>

namespace AppScripts
{
    using OrvanEngine::Object;
    using Scripting::ArrayRef;
    using Scripting::Ref;

    // ---- EffectRow ----

    void EffectRow::SetChain(Ref<EffectChain> value)
    {
        chain = value;
    }

    Ref<AudioEffect> EffectRow::GetEffect() const
    {
        return AcquireField(effect);
    }

    // ---- EffectChain: start-up ----

    void EffectChain::Construct()
    {
        leftGain = 1.0f;
        rightGain = 1.0f;
        meterSmoothing = 0.5f;
        ignoreNextBypass = true;
    }

    void EffectChain::Awake()
    {
        outputSampleRate = OrvanEngine::AudioSettings::get_outputSampleRate();
    }

    void EffectChain::Start()
    {
        if (rows.IsNull())
            Publish(ArrayRef<Ref<EffectRow>>::New(0));
        StoreField(leftGain, 1.0f);
        StoreField(rightGain, 1.0f);
        StoreField(ready, true);
    }

    // ---- Processing ----

    namespace
    {
        // A value that is not finite is written as 0; true when one was.
        bool ZeroNonFinite(float& left, float& right)
        {
            const bool badLeft = !std::isfinite(left);
            const bool badRight = !std::isfinite(right);
            if (badLeft)
                left = 0.0f;
            if (badRight)
                right = 0.0f;
            return badLeft || badRight;
        }
    }

    void EffectChain::ProcessFrame(float& left, float& right)
    {
        const ArrayRef<Ref<EffectRow>> list = AcquireField(rows);
        if (list.IsNull())
            return;
        // One NaN kept in a filter state or a delay line would silence every
        // later frame: the input is made finite, so a non-finite value after
        // an effect is that effect's own, and it starts over from silence.
        ZeroNonFinite(left, right);
        const std::int32_t count = list.Length();
        Ref<EffectRow>* row = list.Data();
        for (std::int32_t i = 0; i < count; ++i)
        {
            EffectRow* holder = row[i].Get();
            if (holder == nullptr)
                continue;
            AudioEffect* effect = AcquireField(holder->effect).Get();
            if (effect == nullptr)
                continue;
            effect->Process(left, right);
            if (ZeroNonFinite(left, right)) [[unlikely]]
                effect->ClearState();
        }
    }

    void EffectChain::ProcessSamples(float* data, std::int32_t length, std::int32_t channels, float* leftSum,
                                     float* rightSum)
    {
        const float gainLeft = LoadField(leftGain);
        const float gainRight = LoadField(rightGain);
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        if (channels == 1)
        {
            for (std::int32_t i = 0; i < length; ++i)
            {
                float left = data[i];
                float right = data[i];
                ProcessFrame(left, right);
                left = left * gainLeft;
                right = right * gainRight;
                data[i] = (left + right) * 0.5f;
                sumLeft += left * left;
                sumRight += right * right;
            }
        }
        else if (channels > 1)
        {
            // i + 1 < length: a tail shorter than a pair is left alone.
            for (std::int32_t i = 0; i + 1 < length; i += channels)
            {
                ProcessFrame(data[i], data[i + 1]);
                data[i] = data[i] * gainLeft;
                data[i + 1] = data[i + 1] * gainRight;
                sumLeft += data[i] * data[i];
                sumRight += data[i + 1] * data[i + 1];
            }
        }
        if (leftSum != nullptr)
            *leftSum = sumLeft;
        if (rightSum != nullptr)
            *rightSum = sumRight;
    }

    namespace
    {
        // 5 log10(sqrt(2 sum / n) + 1), each step in float as the managed
        // library rounds it; an empty buffer reads 0.
        float MeterValue(float sum, std::int32_t length)
        {
            if (length <= 0)
                return 0.0f;
            const float meanSquare = 2.0f * sum / static_cast<float>(length);
            const float root = static_cast<float>(std::sqrt(static_cast<double>(meanSquare)));
            return 5.0f * static_cast<float>(std::log10(static_cast<double>(root + 1.0f)));
        }
    }

    void EffectChain::OnAudioFilterRead(ArrayRef<float> data, std::int32_t channels)
    {
        StoreField(leftMeter, 0.0f);
        StoreField(rightMeter, 0.0f);
        if (!IsReady() || data.IsNull())
            return;
        FlushToZeroScope flush;
        const std::int32_t length = data.Length();
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        ProcessSamples(data.Data(), length, channels, &sumLeft, &sumRight);
        StoreField(leftMeter, MeterValue(sumLeft, length));
        StoreField(rightMeter, MeterValue(sumRight, length));
    }

    void EffectChain::ProcessBuffer(ArrayRef<float> data)
    {
        ProcessBuffer(data, 2);
    }

    void EffectChain::ProcessBuffer(ArrayRef<float> data, std::int32_t channels)
    {
        FlushToZeroScope flush;
        ProcessSamples(data.Data(), data.Length(), channels, nullptr, nullptr);
    }

    Ref<OrvanEngine::AudioClip> EffectChain::RenderClip()
    {
        Ref<OrvanEngine::AudioSource> source = GetComponent<OrvanEngine::AudioSource>();
        if (source->get_isPlaying())
            source->Stop();
        Ref<OrvanEngine::AudioClip> clip = source->get_clip();
        const std::int32_t frames = clip->get_samples();
        const std::int32_t channels = clip->get_channels();
        Ref<OrvanEngine::AudioClip> rendered =
            OrvanEngine::AudioClip::Create(clip->get_name(), frames, channels, clip->get_frequency(), false);
        ArrayRef<float> data = ArrayRef<float>::New(static_cast<std::intptr_t>(channels) * frames);
        clip->GetData(data, 0);
        ProcessBuffer(data, channels);
        rendered->SetData(data, 0);
        return rendered;
    }

    void EffectChain::SetOutput(float power, float balance)
    {
        // Defaults: power 0.5 (gain 1), balance 0.5 (centred).
        const float p = AcceptControl(power, "EffectChain.SetOutput power") ? Clamp01(power) : 0.5f;
        const float g = PowerCurve(20.0f, p, 3.472136f);
        float gainLeft = g;
        float gainRight = g;
        const float b = 2.0f * (AcceptControl(balance, "EffectChain.SetOutput balance") ? Clamp01(balance) : 0.5f) - 1.0f;
        if (b > 0.0f)
            gainLeft = (1.0f - b) * g;
        else
            gainRight = (1.0f + b) * g;
        StoreField(leftGain, gainLeft);
        StoreField(rightGain, gainRight);
    }

    // ---- Rows ----

    void EffectChain::Publish(ArrayRef<Ref<EffectRow>> list)
    {
        PublishField(rows, list);
    }

    std::int32_t EffectChain::GetSlotCount() const
    {
        return rows.IsNull() ? 0 : rows.Length();
    }

    Ref<EffectRow> EffectChain::GetSlot(std::int32_t index) const
    {
        return rows[index];
    }

    Ref<EffectRow> EffectChain::AddSlot(std::int32_t kind)
    {
        if (rowPrefabs.IsNull() || kind < 0 || kind >= kKindCount || kind >= rowPrefabs.Length() ||
            !Object::IsAlive(rowPrefabs[kind].Get()))
            return nullptr;
        StoreField(ready, false);
        // Placed as the toolkit's AddChild places a clone: under the
        // container, local placement reset, on the container's layer.
        Ref<OrvanEngine::GameObject> clone = Object::Instantiate<OrvanEngine::GameObject>(rowPrefabs[kind]);
        if (Object::IsAlive(clone.Get()) && Object::IsAlive(rowContainer.Get()))
        {
            Ref<OrvanEngine::Transform> placed = clone->get_transform();
            placed->SetParent(rowContainer->get_transform(), true);
            placed->set_localPosition(OrvanEngine::Vector3{0.0f, 0.0f, 0.0f});
            placed->set_localRotation(OrvanEngine::Quaternion::get_identity());
            placed->set_localScale(OrvanEngine::Vector3{1.0f, 1.0f, 1.0f});
            clone->set_layer(rowContainer->get_layer());
        }
        Ref<EffectRow> row = clone->GetComponent<EffectRow>();
        if (!Object::IsAlive(row.Get()))
        {
            StoreField(ready, true);
            return nullptr;
        }
        const std::int32_t count = GetSlotCount();
        ArrayRef<Ref<EffectRow>> list = ArrayRef<Ref<EffectRow>>::New(count + 1);
        for (std::int32_t i = 0; i < count; ++i)
            list[i] = rows[i];
        list[count] = row;
        Publish(list);
        StoreField(ready, true);
        row->SetChain(this);
        return row;
    }

    void EffectChain::RemoveSlot(Ref<EffectRow> row)
    {
        const std::int32_t count = GetSlotCount();
        std::int32_t index = -1;
        for (std::int32_t i = 0; i < count && index < 0; ++i)
            if (rows[i] == row)
                index = i;
        if (index < 0)
            return;
        StoreField(ready, false);
        ArrayRef<Ref<EffectRow>> list = ArrayRef<Ref<EffectRow>>::New(count - 1);
        for (std::int32_t i = 0, j = 0; i < count; ++i)
            if (i != index)
                list[j++] = rows[i];
        Publish(list);
        StoreField(ready, true);
        if (Object::IsAlive(row.Get()))
            Object::Destroy(row->get_gameObject());
    }

    void EffectChain::ClearSlots()
    {
        const ArrayRef<Ref<EffectRow>> old = rows;
        // The mixer thread stops seeing the rows before they go.
        Publish(ArrayRef<Ref<EffectRow>>::New(0));
        const std::int32_t count = old.IsNull() ? 0 : old.Length();
        for (std::int32_t i = 0; i < count; ++i)
            if (Object::IsAlive(old[i].Get()))
                Object::Destroy(old[i]->get_gameObject());
    }

    void EffectChain::SetBypass(bool on)
    {
        if (ignoreNextBypass)
        {
            ignoreNextBypass = false;
            return;
        }
        StoreField(ready, !on);
        OrvanEngine::Debug::Log(on ? "EffectChain bypass True" : "EffectChain bypass False");
    }

    void EffectChain::StopProcessing()
    {
        StoreField(ready, false);
    }

    bool EffectChain::IsReady() const { return LoadField(ready); }
    float EffectChain::GetLeftGain() const { return LoadField(leftGain); }
    float EffectChain::GetRightGain() const { return LoadField(rightGain); }
    float EffectChain::GetLeftMeter() const { return LoadField(leftMeter); }
    float EffectChain::GetRightMeter() const { return LoadField(rightMeter); }
}
