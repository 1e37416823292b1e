#pragma once
// What the effect tests share: the engine's output rate as the effects read
// it (a stand-in internal call), and the managed object makers for the
// components, which the tests run without a scene.

#include "App/Scripts/Effects/EffectChain.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace EffectsTests
{
    // The rate get_outputSampleRate answers; 44100 unless a test changes it.
    void SetOutputRate(std::int32_t rate);
    // The frame time Time.deltaTime answers; 0 unless a test changes it.
    void SetDeltaTime(float seconds);
    // Integer preferences the scripts stored, by key.
    std::map<std::string, std::int32_t>& Preferences();

    // A chain and its rows as plain managed objects (no game object): the
    // chain started, its rows holding the given effects in order.
    Scripting::Ref<AppScripts::EffectChain> NewChain(const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects);
    // Gives a started chain rows (plain managed objects) holding the effects.
    void SetRows(const Scripting::Ref<AppScripts::EffectChain>& chain,
                 const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects);

    // All seven effects (eight bands, eight reverb lines), switched on, with
    // settings that make each one work.
    std::vector<Scripting::Ref<AppScripts::AudioEffect>> AllSeven();

    // The audio mixer thread of the stress tests: runs blocks of a tone
    // through a chain's live callback until it is destroyed, and counts the
    // samples that come out non-finite or beyond any gain the chain can
    // give. Lives on the test's stack (the managed references it keeps are
    // seen there).
    class StressMixer
    {
    public:
        static constexpr std::int32_t kBlockFrames = 256;

        explicit StressMixer(Scripting::Ref<AppScripts::EffectChain> chain);
        ~StressMixer();
        StressMixer(const StressMixer&) = delete;
        StressMixer& operator=(const StressMixer&) = delete;

        // Returns once count more blocks have run.
        void WaitBlocks(int count);
        // The mixer thread itself puts rows on the chain between two blocks
        // and keeps the count blocks after it; their output, interleaved.
        std::vector<float> SwapAndRecord(Scripting::ArrayRef<Scripting::Ref<AppScripts::EffectRow>> rows, int count);
        // What block index of the tone the recording started at.
        int RecordedFrom() const { return m_RecordedFrom; }
        int Blocks() const { return m_Blocks.load(); }
        int BadSamples() const { return m_BadSamples.load(); }

        // Block index of the tone, as the mixer feeds it.
        static Scripting::ArrayRef<float> Input(int blockIndex);

    private:
        void Run();

        Scripting::Ref<AppScripts::EffectChain> m_Chain;
        std::atomic<bool> m_Stop{false};
        std::atomic<int> m_Blocks{0};
        std::atomic<int> m_BadSamples{0};
        // The hand-over of SwapAndRecord and the block count, under m_Lock.
        // The test thread waits on m_Ran, never spinning: under the thread
        // sanitizer a thread gets the collector's stop signal only inside a
        // call the sanitizer sees.
        std::mutex m_Lock;
        std::condition_variable m_Ran;
        Scripting::ArrayRef<Scripting::Ref<AppScripts::EffectRow>> m_Pending;
        bool m_SwapRequested = false;
        int m_RecordLeft = 0;
        int m_RecordedFrom = 0;
        std::vector<float> m_Recorded;
        std::atomic<bool> m_RecordDone{false};
        std::thread m_Thread;
    };

    // The end of a stress test: the mixer thread puts fresh effects (all
    // seven) on the chain, and what it makes of the next blocks must equal,
    // to the bit, a fresh chain's output for them on this thread; no sample
    // of the whole run may have been bad.
    void ExpectSoundsLikeAFreshChain(StressMixer& mixer, const Scripting::Ref<AppScripts::EffectChain>& chain);

    Scripting::ArrayRef<float> ToArray(const std::vector<float>& values);
    std::vector<float> FromArray(Scripting::ArrayRef<float> values);
    // The bits of a float, for exact comparisons that also tell -0 and NaNs
    // apart.
    std::uint32_t Bits(float value);
}
