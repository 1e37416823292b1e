#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"

#include <gtest/gtest.h>

#if defined(ORVAN_TSAN)
#include <gc/gc.h>
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace EffectsTests
{
    using namespace AppScripts;
    using Scripting::Ref;

    namespace
    {
        std::atomic<std::int32_t> s_OutputRate{44100};

        std::atomic<float> s_DeltaTime{0.0f};
        // Entries last until a test clears them, so a test that expects a key to be absent has to
        // call clear() first.
        std::map<std::string, std::int32_t> s_Preferences;

        std::int32_t OutputSampleRate() { return s_OutputRate.load(); }
        float DeltaTime() { return s_DeltaTime.load(); }
        // Overwrites an earlier value under the same key and answers 1 in every case, so a script
        // never sees a store refused.
        std::int32_t TrySetInt(ScriptingStringPtr key, std::int32_t value)
        {
            s_Preferences[ScriptingStringToUTF8(key)] = value;
            return 1;
        }

        // The engine's calls, then the output rate over whatever the engine
        // binds: these tests run no audio manager.
        void RegisterCalls()
        {
            // The frame time and the preference store are laid over the engine's bindings in the
            // same way as the rate, so this call has to stay first.
            RegisterEngineInternalCalls();
            RegisterInternalCall("OrvanEngine.AudioSettings::get_outputSampleRate",
                                 reinterpret_cast<InternalCallFunction>(&OutputSampleRate));
            RegisterInternalCall("OrvanEngine.Time::get_deltaTime", reinterpret_cast<InternalCallFunction>(&DeltaTime));
            RegisterInternalCall("OrvanEngine.PlayerPrefs::TrySetInt",
                                 reinterpret_cast<InternalCallFunction>(&TrySetInt));
        }

        class EffectsEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                SetScriptingInternalCallRegistration(&RegisterCalls);
                static const char* const kArguments[] = {"AppScriptsEffectsTests"};
                // The managed folder is a relative path, so the tests depend on the working
                // directory. A fatal failure here keeps gtest from running any test.
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
                ASSERT_NE(LoadScriptingAssembly("Assembly-CSharp.dll"), nullptr);
            }
            void TearDown() override { CleanupScriptingRuntime(); }
        };

        // Registered during static initialisation, before main runs. gtest takes ownership of the
        // environment and deletes it, so nothing here may.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EffectsEnvironment);
    }

    void SetOutputRate(std::int32_t rate) { s_OutputRate.store(rate); }
    void SetDeltaTime(float seconds) { s_DeltaTime.store(seconds); }
    std::map<std::string, std::int32_t>& Preferences() { return s_Preferences; }

    Scripting::Ref<AppScripts::EffectChain> NewChain(const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects)
    {
        Scripting::Ref<EffectChain> chain = AppScripts::NewObject<EffectChain>();
        chain->Start();
        SetRows(chain, effects);
        return chain;
    }

    void SetRows(const Scripting::Ref<AppScripts::EffectChain>& chain,
                 const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects)
    {
        // The array is filled completely before it is published on the chain: a thread already
        // running the chain must not meet entries that are still null.
        auto rows = Scripting::ArrayRef<Scripting::Ref<EffectRow>>::New(std::intptr_t(effects.size()));
        for (std::size_t i = 0; i < effects.size(); ++i)
        {
            Scripting::Ref<EffectRow> row(static_cast<EffectRow*>(NewScriptingObject(EffectRow::s_ScriptingClass)));
            row->effect = effects[i];
            row->SetChain(chain);
            rows[std::intptr_t(i)] = row;
        }
        PublishField(chain->rows, rows);
    }

    // Each call makes new objects with identical settings, so two chains built from two calls
    // share no effect state and can be compared bit for bit. The effects take the output rate when
    // they are made, so SetOutputRate has to come before this.
    std::vector<Scripting::Ref<AppScripts::AudioEffect>> AllSeven()
    {
        Ref<BassBoostEffect> bass = BassBoostEffect::New();
        bass->SetBoost(0.7f);
        bass->SetFrequency(0.6f);
        Ref<EqualizerEffect> eq = EqualizerEffect::New(8);
        // The gains climb evenly from 0 for band 0 to 1 for band 7; band 3 gets 3/7, about 0.43.
        for (std::int32_t i = 0; i < 8; ++i)
            eq->SetBandGain(i, float(i) / 7.0f);
        Ref<GainEffect> gain = GainEffect::New();
        gain->SetGain(0.6f);
        Ref<CompressorEffect> compressor = CompressorEffect::New();
        compressor->SetThreshold(0.3f);
        compressor->SetRatio(0.7f);
        compressor->SetMakeup(0.6f);
        Ref<DelayEffect> delay = DelayEffect::New(2.0f);
        delay->SetDelay(0.05f);
        delay->SetFeedback(0.4f);
        delay->SetMix(0.5f);
        Ref<StereoWidenerEffect> widener = StereoWidenerEffect::New();
        widener->SetMix(0.4f);
        Ref<ReverbEffect> reverb = ReverbEffect::New(8);
        reverb->SetFeedback(0.6f);
        reverb->SetMix(0.5f);
        std::vector<Ref<AudioEffect>> effects = {bass, eq, gain, compressor, delay, widener, reverb};
        for (const Ref<AudioEffect>& effect : effects)
            effect->SetEnabled(true);
        return effects;
    }

    StressMixer::StressMixer(Scripting::Ref<AppScripts::EffectChain> chain) : m_Chain(chain)
    {
#if defined(ORVAN_TSAN)
        // The thread sanitizer holds a signal back until the thread it is
        // for enters a call it intercepts, and the collector gives up on a
        // mixer thread busy in a block ("Signals delivery fails
        // constantly"): the race check runs without collections.
        GC_disable();
#endif
        // Started in the body, when every member is built: Run uses the lock, the flags and the
        // chain at once.
        m_Thread = std::thread([this] { Run(); });
    }

    StressMixer::~StressMixer()
    {
        // The flag has to be set before the join, or Run would never leave its loop. A block
        // already under way is finished first.
        m_Stop.store(true);
        m_Thread.join();
#if defined(ORVAN_TSAN)
        // Balances the constructor's GC_disable, as the collector counts these calls. It follows
        // the join, so collections stay off for as long as the mixer thread runs.
        GC_enable();
#endif
    }

    // The tone depends on the block index alone, so a test can make any block again later: block 2
    // starts at t = 512, where block 1 left off. The two channels differ in pitch and level. Each
    // call returns a new array, because the chain writes its output over its input.
    Scripting::ArrayRef<float> StressMixer::Input(int blockIndex)
    {
        Scripting::ArrayRef<float> block = Scripting::ArrayRef<float>::New(2 * kBlockFrames);
        for (std::int32_t i = 0; i < kBlockFrames; ++i)
        {
            const float t = float(blockIndex * kBlockFrames + i);
            block[2 * i] = 0.5f * std::sin(t * 0.03f);
            block[2 * i + 1] = 0.4f * std::sin(t * 0.021f);
        }
        return block;
    }

    void StressMixer::Run()
    {
        // The runtime did not start this thread, so it has to be attached before it touches
        // managed objects, and detached before it ends.
        ScriptingThreadPtr attached = AttachScriptingThread(GetScriptingDomain());
        for (int index = 0; !m_Stop.load(); ++index)
        {
            bool record = false;
            {
                // Taken once a block, as the real mixer takes the model lock:
                // a thread that never calls into the system would never get
                // the collector's stop signal under the thread sanitizer.
                std::lock_guard<std::mutex> guard(m_Lock);
                if (m_SwapRequested)
                {
                    // Swapping here, between two blocks, means the block with this index is the
                    // first one the new rows process, and that index is kept for rebuilding the
                    // input.
                    PublishField(m_Chain->rows, m_Pending);
                    m_Pending = nullptr;
                    m_SwapRequested = false;
                    m_RecordedFrom = index;
                }
                // Decided in the same locked section as the swap. If it were read after the block,
                // a request arriving meanwhile would record a block that the old rows had
                // processed.
                record = m_RecordLeft > 0;
            }
            Scripting::ArrayRef<float> block = Input(index);
            m_Chain->OnAudioFilterRead(block, 2);
            int bad = 0;
            for (std::int32_t i = 0; i < block.Length(); ++i)
                bad += !(std::fabs(block[i]) < 1000.0f);
            m_BadSamples.fetch_add(bad);
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                if (record)
                {
                    m_Recorded.insert(m_Recorded.end(), block.Data(), block.Data() + block.Length());
                    if (--m_RecordLeft == 0)
                        m_RecordDone.store(true);
                }
                // Counted under the lock so that a waiter cannot check the count, miss the
                // notification and then sleep. The bad samples are added earlier, so a waiter sees
                // those of every block it waited for.
                m_Blocks.fetch_add(1);
            }
            m_Ran.notify_all();
        }
        DetachScriptingThread(attached);
    }

    void StressMixer::WaitBlocks(int count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // A block already running counts too, so WaitBlocks(1) may return on one that began before
        // the call.
        const int target = m_Blocks.load() + count;
        m_Ran.wait(lock, [&] { return m_Blocks.load() >= target; });
    }

    std::vector<float> StressMixer::SwapAndRecord(Scripting::ArrayRef<Scripting::Ref<AppScripts::EffectRow>> rows,
                                                  int count)
    {
        // The request is written as a whole under the lock, and the wait then releases it so that
        // Run can take the request up. The count must be at least 1, since only the countdown
        // reaching zero ends the wait.
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Pending = rows;
        m_SwapRequested = true;
        m_RecordLeft = count;
        m_Recorded.clear();
        m_RecordDone.store(false);
        m_Ran.wait(lock, [&] { return m_RecordDone.load(); });
        return m_Recorded;
    }

    void ExpectSoundsLikeAFreshChain(StressMixer& mixer, const Scripting::Ref<AppScripts::EffectChain>& chain)
    {
        constexpr int kBlocks = 40;
        chain->SetOutput(0.55f, 0.6f);
        // The chain made here only serves to build the rows.
        const std::vector<float> heard = mixer.SwapAndRecord(NewChain(AllSeven())->rows, kBlocks);
        Scripting::Ref<EffectChain> alone = NewChain(AllSeven());
        alone->SetOutput(0.55f, 0.6f);
        std::vector<float> expected;
        for (int i = 0; i < kBlocks; ++i)
        {
            // Effects carry state from block to block, so the second chain needs the same blocks
            // in the same order: a recording from block 120 is matched by blocks 120 to 159.
            Scripting::ArrayRef<float> block = StressMixer::Input(mixer.RecordedFrom() + i);
            alone->OnAudioFilterRead(block, 2);
            expected.insert(expected.end(), block.Data(), block.Data() + block.Length());
        }
        ASSERT_EQ(heard.size(), expected.size());
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(Bits(heard[i]), Bits(expected[i])) << "sample " << i;
        EXPECT_EQ(mixer.BadSamples(), 0);
    }

    Scripting::ArrayRef<float> ToArray(const std::vector<float>& values)
    {
        auto array = Scripting::ArrayRef<float>::New(std::intptr_t(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            array[std::intptr_t(i)] = values[i];
        return array;
    }

    std::vector<float> FromArray(Scripting::ArrayRef<float> values)
    {
        return std::vector<float>(values.Data(), values.Data() + values.Length());
    }

    std::uint32_t Bits(float value)
    {
        std::uint32_t bits;
        // Copying the bytes avoids the undefined behaviour of a pointer cast. 0.0f gives 0 and
        // -0.0f gives 0x80000000, though the two compare equal as floats.
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
}
