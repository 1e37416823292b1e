// The app's effect chain: the full chain (every effect switched on, eight
// equalizer bands, eight reverb lines) over 44.1 kHz stereo blocks through the
// live filter callback, reported as seconds of audio per second of one core;
// and each effect over the chain's blocks beside a plain one-pole low-pass
// loop over the same frames.

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/FlushToZero.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    using namespace AppScripts;
    using Scripting::ArrayRef;
    using Scripting::Ref;

    // Measures the effects in two ways: all seven as rows of one EffectChain driven through
    // OnAudioFilterRead, and each alone through ProcessBlock. MakeEffect builds the effects for
    // both, selected by a kind from 0 to 6 that also indexes kEffectNames and appears as the
    // benchmark argument. Every pass starts from a fresh copy of the same stereo tone, while
    // filter and delay state carries over between passes. The script runtime has to be running
    // before any effect is created, which main sees to.
    constexpr std::int32_t kRate = 44100;
    constexpr std::int32_t kBlockFrames = 1024;

    std::int32_t OutputSampleRate() { return kRate; }

    void RegisterCalls()
    {
        RegisterEngineInternalCalls();
        // No audio manager runs here: the effects read this rate.
        RegisterInternalCall("OrvanEngine.AudioSettings::get_outputSampleRate",
                             reinterpret_cast<InternalCallFunction>(&OutputSampleRate));
    }

    // Interleaved stereo, left sample first. The steps of 0.031 and 0.047 radians per frame are
    // about 218 Hz and 330 Hz at 44,100 frames per second, so the two channels differ.
    std::vector<float> Tone(std::int32_t frames)
    {
        std::vector<float> values(std::size_t(frames) * 2);
        for (std::int32_t i = 0; i < frames; ++i)
        {
            values[std::size_t(i) * 2] = 0.5f * std::sin(float(i) * 0.031f);
            values[std::size_t(i) * 2 + 1] = 0.5f * std::sin(float(i) * 0.047f);
        }
        return values;
    }

    // Builds one configured and enabled effect. The kinds have to stay in the order of
    // kEffectNames, and any value outside 0 to 5 gives the reverb.
    Ref<AudioEffect> MakeEffect(int kind)
    {
        Ref<AudioEffect> effect;
        switch (kind)
        {
        case 0: {
            Ref<BassBoostEffect> bass = BassBoostEffect::New();
            bass->SetBoost(0.7f);
            effect = bass;
            break;
        }
        case 1: {
            Ref<EqualizerEffect> eq = EqualizerEffect::New(8);
            // The band gains rise in equal steps from 0 for the first band to 1 for the last.
            for (std::int32_t i = 0; i < 8; ++i)
                eq->SetBandGain(i, float(i) / 7.0f);
            effect = eq;
            break;
        }
        case 2: {
            Ref<GainEffect> gain = GainEffect::New();
            gain->SetGain(0.6f);
            effect = gain;
            break;
        }
        case 3: {
            Ref<CompressorEffect> compressor = CompressorEffect::New();
            compressor->SetThreshold(0.3f);
            compressor->SetRatio(0.7f);
            effect = compressor;
            break;
        }
        case 4: {
            Ref<DelayEffect> delay = DelayEffect::New(2.0f);
            delay->SetDelay(0.1f);
            delay->SetFeedback(0.4f);
            delay->SetMix(0.5f);
            effect = delay;
            break;
        }
        case 5: {
            Ref<StereoWidenerEffect> widener = StereoWidenerEffect::New();
            widener->SetMix(0.4f);
            effect = widener;
            break;
        }
        default: {
            Ref<ReverbEffect> reverb = ReverbEffect::New(8);
            reverb->SetFeedback(0.6f);
            reverb->SetMix(0.5f);
            effect = reverb;
            break;
        }
        }
        effect->SetEnabled(true);
        return effect;
    }

    // Indexed by the same kind as MakeEffect, so a new or moved case there needs the same change
    // here.
    constexpr const char* kEffectNames[7] = {"BassBoost", "Equalizer8", "Gain", "Compressor",
                                             "Delay", "StereoWidener", "Reverb8"};

    void BM_FullChainLive(benchmark::State& state)
    {
        Ref<EffectChain> chain = NewObject<EffectChain>();
        // Called by hand, since no player loop runs here to start the chain.
        chain->Start();
        ArrayRef<Ref<EffectRow>> rows = ArrayRef<Ref<EffectRow>>::New(7);
        for (int kind = 0; kind < 7; ++kind)
        {
            Ref<EffectRow> row(static_cast<EffectRow*>(NewScriptingObject(EffectRow::s_ScriptingClass)));
            row->effect = MakeEffect(kind);
            rows[kind] = row;
        }
        chain->rows = rows;
        const std::vector<float> tone = Tone(kBlockFrames);
        // Holds 2,048 floats: 1,024 frames of two channels.
        ArrayRef<float> block = ArrayRef<float>::New(std::intptr_t(tone.size()));
        for (auto _ : state)
        {
            // The callback works in place, so without a new copy each pass would process the
            // output of the one before. The copy is part of the measured time.
            std::copy(tone.begin(), tone.end(), block.Data());
            chain->OnAudioFilterRead(block, 2);
            benchmark::DoNotOptimize(block.Data());
        }
        // Seconds of audio per second: how many times real time.
        state.counters["x_realtime"] = benchmark::Counter(
            double(state.iterations()) * kBlockFrames / kRate, benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_FullChainLive);

    void BM_Effect(benchmark::State& state)
    {
        Ref<AudioEffect> effect = MakeEffect(int(state.range(0)));
        const std::vector<float> tone = Tone(kBlockFrames);
        std::vector<float> frames(tone.size());
        // Stays in force until the function returns, so it covers the whole timed loop.
        FlushToZeroScope flush;
        for (auto _ : state)
        {
            std::copy(tone.begin(), tone.end(), frames.begin());
            // In the chain's blocks.
            AudioEffect* step = effect.Get();
            // Walks the tone in steps of the effect's own block size, and the minimum shortens the
            // last step if the sizes do not divide evenly. The offset is doubled because a frame
            // is two floats: frame 256 starts at float 512.
            for (std::int32_t at = 0; at < kBlockFrames; at += AudioEffect::kBlockFrames)
                step->ProcessBlock(frames.data() + 2 * at, std::min(AudioEffect::kBlockFrames, kBlockFrames - at));
            benchmark::DoNotOptimize(frames.data());
        }
        state.SetLabel(kEffectNames[state.range(0)]);
        // Items are frames, not samples, here and in the peer loop, so the two rates compare
        // directly.
        state.SetItemsProcessed(state.iterations() * kBlockFrames);
    }
    // The range has to cover the kinds of MakeEffect, 0 to 6, and the ratio loop in main expects a
    // result for each.
    BENCHMARK(BM_Effect)->DenseRange(0, 6);

    // The peer: one one-pole low-pass per channel over the same frames.
    void BM_PlainOnePole(benchmark::State& state)
    {
        const std::vector<float> tone = Tone(kBlockFrames);
        std::vector<float> frames(tone.size());
        float left = 0.0f, right = 0.0f;
        const float c = 0.1f;
        for (auto _ : state)
        {
            std::copy(tone.begin(), tone.end(), frames.begin());
            for (std::size_t i = 0; i < frames.size(); i += 2)
            {
                // Moves the output a tenth of the way towards the input. A constant input of 1
                // gives 0.1, 0.19, 0.271 and so on.
                left += c * (frames[i] - left);
                right += c * (frames[i + 1] - right);
                frames[i] = left;
                frames[i + 1] = right;
            }
            benchmark::DoNotOptimize(frames.data());
        }
        state.SetItemsProcessed(state.iterations() * kBlockFrames);
    }
    BENCHMARK(BM_PlainOnePole);
}

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    // Set before the runtime starts, so the replacement sample rate call is in place when the
    // scripts are loaded.
    SetScriptingInternalCallRegistration(&RegisterCalls);
    static const char* const kArgs[] = {"bench_effect_chain"};
    // The paths are relative, so the program has to be started from the directory that holds
    // Data/Managed.
    if (!InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs) ||
        LoadScriptingAssembly("Assembly-CSharp.dll") == nullptr)
        return 1;
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintFigure(
        "BM_FullChainLive, one core", {"BM_FullChainLive"},
        [](const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
            // One benchmark name is requested, so its run is the first entry.
            return RatioReporter::CounterOf(runs[0], "x_realtime");
        },
        "%.0fx real time", "aim: at least 200x");
    for (int kind = 0; kind < 7; ++kind)
    {
        const std::string name = "BM_Effect/" + std::to_string(kind);
        // Ends without a line break, so the ratio printed next follows the effect's name.
        std::printf("%s (%s): ", name.c_str(), kEffectNames[kind]);
        reporter.PrintRatio(name, "BM_PlainOnePole", "per frame, beside a plain one-pole loop");
    }
    CleanupScriptingRuntime();
    EndThreadMemory();
    return result;
}
