#pragma once
// The effect chain ("Assembly-CSharp.dll"): EffectChain, the component beside
// the playing audio source that runs every row's effect on every stereo
// frame of the mixed output, applies the output power and balance, measures
// two level meters, and renders buffers and clips offline through the same
// arithmetic; EffectRow, the base of the mixer's rows, each owning one
// effect.
//
// Threads: OnAudioFilterRead runs on the audio mixer thread, everything else
// on the main thread, with no lock. The rows are published as an immutable
// array with one release store (AddSlot, RemoveSlot, ClearSlots build a new
// one), so the mixer thread walks a complete list; the ready flag, the gains
// and the meters are relaxed atomic values; the callback allocates nothing.
// A mono buffer runs each sample as the frame (x, x) and gets the mean of the
// processed pair; a tail too short for a frame passes unchanged.

#include "App/Scripts/Effects/AudioEffect.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AppScripts
{
    class EffectChain;

    class EffectRow : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EffectRow)
    public:
        void SetChain(Scripting::Ref<EffectChain> value);
        // Null until the row has made its effect; the chain skips it then.
        Scripting::Ref<AudioEffect> GetEffect() const;

        // The row's kind, a setting of its prefab.
        std::int32_t type;
        Scripting::Ref<EffectChain> chain;
        // Read by the mixer thread: a row stores a finished effect here with
        // PublishField (SharedField.h).
        Scripting::Ref<AudioEffect> effect;
    };

    class EffectChain final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EffectChain)
    public:
        static constexpr std::int32_t kKindCount = 8;

        void Construct();
        void Awake();
        void Start();

        void OnAudioFilterRead(Scripting::ArrayRef<float> data, std::int32_t channels);
        void ProcessFrame(float& left, float& right);
        // Stereo pairs, whatever the source; gains applied, no meters, the
        // ready flag not consulted.
        void ProcessBuffer(Scripting::ArrayRef<float> data);
        // The same over frames of channels samples: the first two are the
        // pair, the others pass; one channel runs as (x, x) and keeps the mean.
        void ProcessBuffer(Scripting::ArrayRef<float> data, std::int32_t channels);
        // Stops the source when it plays and returns a processed copy of its
        // clip; the source keeps its clip.
        Scripting::Ref<OrvanEngine::AudioClip> RenderClip();
        void SetOutput(float power, float balance);
        // A kind without a prefab, or a prefab without a row, adds nothing
        // and gives null.
        Scripting::Ref<EffectRow> AddSlot(std::int32_t kind);
        // A row not in the chain changes nothing.
        void RemoveSlot(Scripting::Ref<EffectRow> row);
        void ClearSlots();
        void SetBypass(bool on);
        void StopProcessing();

        std::int32_t GetSlotCount() const;
        Scripting::Ref<EffectRow> GetSlot(std::int32_t index) const;
        bool IsReady() const;
        float GetLeftGain() const;
        float GetRightGain() const;
        float GetLeftMeter() const;
        float GetRightMeter() const;

        // Stored with the scene.
        Scripting::Ref<OrvanEngine::GameObject> rowContainer;
        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::GameObject>> rowPrefabs;
        // Kept by the script: the published rows, in processing order.
        Scripting::ArrayRef<Scripting::Ref<EffectRow>> rows;
        std::int32_t outputSampleRate;
        Scripting::Bool ready;
        float leftGain;
        float rightGain;
        float leftMeter;
        float rightMeter;
        float meterSmoothing;
        Scripting::Bool ignoreNextBypass;

    private:
        void Publish(Scripting::ArrayRef<Scripting::Ref<EffectRow>> list);
        // The one loop of the live and the offline paths; the sums of
        // squares after the gains go to the two meters when asked.
        void ProcessSamples(float* data, std::int32_t length, std::int32_t channels, float* leftSum, float* rightSum);
    };
}
