// The audio library stand-in: 32 voices with volume and pan mixed at the
// output rate, beside a plain loop summing the same buffers with the same
// gains; and an MP3 opened as a sound, beside libmpg123's own feed loop over
// the same bytes. Ratios are printed at the end (1.0: as fast as the peer).

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/Sound.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kVoices = 32;
// Frames per mixed block, about 21 ms at 48 kHz; an iteration of 16 blocks renders 16,384 frames,
// about 341 ms of sound.
constexpr unsigned kBlock = 1024;
// Blocks per iteration: one hand-off to the mixer thread renders them all.
constexpr unsigned kBlocks = 16;
constexpr int kRate = 48000;

// Repeatable noise: the same seed gives the same samples, which lets the mixer and the plain loop
// work on equal data without sharing buffers.
std::vector<float> Noise(std::size_t frames, unsigned seed)
{
    std::vector<float> out(frames);
    for (float& sample : out)
    {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, giving values from -0.5 to just under 0.5. With
        // seed 0 the first state is 1013904223, shifted to 3960563, which becomes about -0.264.
        sample = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    return out;
}

// Wraps mono samples in a 44-byte WAV header followed by the raw floats, so the sound can be
// opened as a file held in memory.
std::vector<std::uint8_t> FloatWav(const std::vector<float>& samples)
{
    std::vector<std::uint8_t> out;
    // Writes the low byte first, as WAV requires, whatever the host's byte order: put(3, 2)
    // appends 03 00.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file: 36 remaining header bytes plus the
    // data, 192,036 for 48,000 samples.
    put(36 + static_cast<std::uint32_t>(samples.size() * 4), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    // Format 3 is IEEE float. The fields after it must agree with each other: 1 channel of 32 bits
    // makes 4 bytes per frame and kRate * 4 bytes per second.
    put(3, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 4, 4);
    put(4, 2);
    put(32, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(static_cast<std::uint32_t>(samples.size() * 4), 4);
    const std::size_t at = out.size();
    out.resize(at + samples.size() * 4);
    std::memcpy(out.data() + at, samples.data(), samples.size() * 4);
    return out;
}

// Rises from 0.2 for voice 0 to 0.82 for voice 31, so each voice has its own gain.
float Volume(int voice)
{
    return 0.2f + 0.02f * static_cast<float>(voice);
}

// Spreads the voices evenly from -1 (voice 0) to 1 (voice 31). None lands on 0: voices 15 and 16
// sit at about -0.03 and 0.03, so every voice has unequal left and right gains.
float Pan(int voice)
{
    return -1.0f + 2.0f * static_cast<float>(voice) / (kVoices - 1);
}

void BM_MixVoices(benchmark::State& state)
{
    AudioKit::PlatformOutputSettings settings;
    settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(settings);
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    // The mixer's block is kBlock too, so each advance below asks for a whole number of blocks.
    system->setDSPBufferSize(kBlock, 4);
    system->init(kVoices, 0, nullptr);
    std::vector<AudioKit::Sound*> sounds;
    for (int v = 0; v < kVoices; ++v)
    {
        // Seeded by voice number, as in BM_PlainSumLoop, so both sides mix the same samples.
        const std::vector<std::uint8_t> wav = FloatWav(Noise(kRate, static_cast<unsigned>(v)));
        AudioKit::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // The data pointer carries no size of its own and the WAV contains zero bytes, so the
        // length has to be given here.
        info.length = static_cast<unsigned>(wav.size());
        AudioKit::Sound* sound = nullptr;
        // Each sound lasts one second while the run may render far more, so it loops to keep all
        // voices sounding.
        system->createSound(reinterpret_cast<const char*>(wav.data()),
                            AudioKit::MODE_OPENMEMORY | AudioKit::MODE_LOOP_NORMAL, &info, &sound);
        AudioKit::Channel* channel = nullptr;
        system->playSound(AudioKit::CHANNEL_FREE, sound, false, &channel);
        channel->setVolume(Volume(v));
        channel->setPan(Pan(v));
        sounds.push_back(sound);
    }
    AudioKit::Output* output = system->getOutputHandle();
    for (auto _ : state)
    {
        output->advance(kBlock * kBlocks);
        // Discards what the iteration captured, so output does not pile up over the run; this call
        // is part of the timed work.
        output->clearCaptured();
    }
    // An item is one output frame, counted the same way in BM_PlainSumLoop, which makes the two
    // items_per_second values comparable.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock * kBlocks);
    system->release();
}
BENCHMARK(BM_MixVoices)->UseRealTime();

void BM_PlainSumLoop(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers;
    for (int v = 0; v < kVoices; ++v)
        buffers.push_back(Noise(kRate, static_cast<unsigned>(v)));
    std::vector<float> out(kBlock * 2);
    std::size_t position = 0;
    for (auto _ : state)
        for (unsigned block = 0; block < kBlocks; ++block)
    {
        // The voices are added with +=, so each block has to start from silence.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const float pan = Pan(v);
            // Panning only lowers the opposite side: a pan of 0.5 halves the left gain and leaves
            // the right at full volume.
            const float left = Volume(v) * (pan > 0.0f ? 1.0f - pan : 1.0f);
            const float right = Volume(v) * (pan < 0.0f ? 1.0f + pan : 1.0f);
            const float* in = buffers[static_cast<std::size_t>(v)].data() + position;
            for (unsigned f = 0; f < kBlock; ++f)
            {
                out[f * 2] += in[f] * left;
                out[f * 2 + 1] += in[f] * right;
            }
        }
        benchmark::DoNotOptimize(out.data());
        // Keeps position + kBlock inside the 48,000-sample buffers. From 46,080 the next step
        // gives 47,104, which wraps modulo 46,976 to 128.
        position = (position + kBlock) % (kRate - kBlock);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock * kBlocks);
}
BENCHMARK(BM_PlainSumLoop)->UseRealTime();

// Encoded on the first call and kept until the program ends, so the reference stays valid. The
// benchmarks call it before their loops, which keeps the encoding out of the timings.
const std::vector<std::uint8_t>& Mp3()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const int frames = 44100 * 4;
        std::vector<float> tone(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            tone[static_cast<std::size_t>(i)] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f);
        lame_global_flags* lame = lame_init();
        lame_set_num_channels(lame, 1);
        lame_set_in_samplerate(lame, 44100);
        lame_set_mode(lame, MONO);
        lame_init_params(lame);
        // LAME's worst-case size of 1.25 bytes per sample plus 7200, with 16,384 more for the
        // flush: 244,084 bytes for the 176,400 samples.
        std::vector<unsigned char> out(tone.size() * 5 / 4 + 7200 + 16384);
        int used = lame_encode_buffer_ieee_float(lame, tone.data(), tone.data(), frames, out.data(),
                                                 static_cast<int>(out.size()));
        // The encoder holds back samples until it has full frames; without the flush the end of
        // the tone would be missing. Its bytes go right after those already written.
        used += lame_encode_flush(lame, out.data() + used, static_cast<int>(out.size()) - used);
        lame_close(lame);
        out.resize(static_cast<std::size_t>(used));
        return std::vector<std::uint8_t>(out.begin(), out.end());
    }();
    return bytes;
}

// A system on the capture output at the given rate (0: the default).
AudioKit::System* CaptureSystem(int rate)
{
    AudioKit::PlatformOutputSettings settings;
    settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
    AudioKit::SetPlatformOutput(settings);
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    // The output format is set before init; a rate of 0 skips this and keeps the default.
    if (rate != 0)
        system->setSoftwareFormat(rate, AudioKit::SOUND_FORMAT_PCMFLOAT, 0, 0, AudioKit::DSP_RESAMPLER_LINEAR);
    system->init(4, 0, nullptr);
    return system;
}

// The benchmark file opened from memory, as a sample or as a stream.
AudioKit::Sound* OpenMp3(AudioKit::System* system, unsigned mode)
{
    // The bytes are static, so they outlive any sound opened on them. The caller releases the
    // returned sound.
    const std::vector<std::uint8_t>& bytes = Mp3();
    AudioKit::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned>(bytes.size());
    AudioKit::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(bytes.data()), AudioKit::MODE_OPENMEMORY | mode, &info, &sound);
    return sound;
}

void BM_OpenMp3Sound(benchmark::State& state)
{
    AudioKit::System* system = CaptureSystem(0);
    const std::vector<std::uint8_t>& bytes = Mp3();
    for (auto _ : state)
        OpenMp3(system, AudioKit::MODE_CREATESAMPLE)->release();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // An item is one whole file, as in the other two MP3 benchmarks; PrintRate divides these
    // rates.
    state.SetItemsProcessed(state.iterations());
    system->release();
}
BENCHMARK(BM_OpenMp3Sound)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same file as a stream played to its end: opened (frame scan), then
// decoded on the mixer thread block by block as the capture output renders
// it; at the file's own rate nothing is resampled.
void BM_StreamMp3(benchmark::State& state)
{
    AudioKit::System* system = CaptureSystem(44100);
    const std::vector<std::uint8_t>& bytes = Mp3();
    for (auto _ : state)
    {
        AudioKit::Sound* sound = OpenMp3(system, AudioKit::MODE_CREATESTREAM);
        unsigned frames = 0;
        // The system runs at the file's rate, so the length in PCM frames is also the number of
        // output frames to render to reach the end.
        sound->getLength(&frames, AudioKit::TIMEUNIT_PCM);
        AudioKit::Channel* channel = nullptr;
        system->playSound(AudioKit::CHANNEL_FREE, sound, false, &channel);
        system->getOutputHandle()->advance(frames);
        system->getOutputHandle()->clearCaptured();
        sound->release();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(state.iterations());
    system->release();
}
BENCHMARK(BM_StreamMp3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Decodes the whole file to floats with a new handle per iteration, as the sound benchmarks open a
// new sound each time. Both MP3 ratios use it as the peer.
void BM_Mpg123FeedLoop(benchmark::State& state)
{
    mpg123_init();
    const std::vector<std::uint8_t>& bytes = Mp3();
    std::vector<unsigned char> buffer(16384);
    // Lives outside the loop: clear keeps the capacity, so later iterations append without growing
    // it again.
    std::vector<float> kept;
    for (auto _ : state)
    {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        // Forced float output is what allows the byte buffer to be read as floats below.
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
        mpg123_open_feed(handle);
        // The whole file is fed at once, so when the input runs out the read asks for more data,
        // and that result ends the loop.
        mpg123_feed(handle, bytes.data(), bytes.size());
        kept.clear();
        for (;;)
        {
            std::size_t done = 0;
            const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            const float* samples = reinterpret_cast<const float*>(buffer.data());
            // done counts bytes, so a full 16,384-byte read yields 4096 floats. Samples are kept
            // before the result is checked, since the last read may still deliver some.
            kept.insert(kept.end(), samples, samples + done / sizeof(float));
            // A new-format result only announces the stream's format, so reading goes on after it.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_delete(handle);
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mpg123FeedLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

// Our throughput relative to the peer's in the same run.
void PrintRate(RatioReporter& reporter, const char* label, const char* ours, const char* peer)
{
    reporter.PrintCounterRatio(label, ours, peer, "items_per_second", "%.2fx the peer's rate", "for reference");
}
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    // The runs have to finish first, because the lines below look up their results by name.
    RunWithRatios(argc, argv, reporter);
    std::printf("\nThroughput relative to the peer (higher is faster):\n");
    PrintRate(reporter, "32 voices, volume and pan", "BM_MixVoices/real_time", "BM_PlainSumLoop/real_time");
    PrintRate(reporter, "MP3 opened as a sound", "BM_OpenMp3Sound/real_time", "BM_Mpg123FeedLoop/real_time");
    PrintRate(reporter, "MP3 streamed and played", "BM_StreamMp3/real_time", "BM_Mpg123FeedLoop/real_time");
    return 0;
}
