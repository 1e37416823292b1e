/*
 * Tests sounds and channels from encoded bytes to the samples that leave the mixer. Helpers build
 * files in memory, the fixture opens them as samples or streams and plays them on channels, and
 * Advance steps the output by an exact number of frames and hands back what was captured, so
 * results are compared frame by frame. Settings such as the output format come before Init.
 * Channel ends and 3D values are settled by update, so tests call it before looking at them. The
 * callback structs keep their state in static members, which each test sets up again before use.
 */
#include "AudioKitTestSupport.h"

#include "Platform/Audio/Sound.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AudioKitTest
{
namespace
{
// Writes the low byte first, as WAV files need. The cast keeps eight bits, so anything above bit
// 15 of the value is dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Copies exactly four characters and no terminator. Shorter chunk names must be padded by the
// caller, as in "fmt " with its space.
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}

// Describes the header MakeWav writes, including deliberately odd ones. Tests also fill it by
// position, so the order of the first four fields matters: {1, 1, 22050, 8} is integer PCM, mono,
// 22050 Hz, 8 bits.
struct WavSpec
{
    unsigned tag = 1;
    unsigned channels = 1;
    unsigned rate = 48000;
    unsigned bits = 16;
    bool extensible = false;
    bool listChunk = false;
    bool oddChunk = false;
    // Wider than the 32-bit field it fills, so that -1 can mean "the real size" while 0 and
    // 0xFFFFFFFF can both still be written to the file as they are.
    std::int64_t dataSizeField = -1;  // -1: the real size
    std::size_t truncate = 0;         // bytes cut from the end
};

// A WAV file around the given sample bytes.
std::vector<std::uint8_t> MakeWav(const WavSpec& spec, const std::vector<std::uint8_t>& samples)
{
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // A placeholder: the RIFF size is known once everything is appended and cut, and is patched in
    // at the end.
    Put32(out, 0);
    PutTag(out, "WAVE");
    if (spec.listChunk)
    {
        PutTag(out, "LIST");
        Put32(out, 8);
        PutTag(out, "INFO");
        PutTag(out, "abcd");
    }
    // A chunk of odd length is followed by a pad byte that its size does not count. Here the size
    // says 3 and four bytes follow, so a reader that skips just 3 looks for the next tag one byte
    // too early.
    if (spec.oddChunk)
    {
        PutTag(out, "junk");
        Put32(out, 3);
        out.insert(out.end(), {1, 2, 3, 0});
    }
    PutTag(out, "fmt ");
    Put32(out, spec.extensible ? 40 : 16);
    Put16(out, spec.extensible ? 0xFFFE : spec.tag);
    Put16(out, spec.channels);
    Put32(out, spec.rate);
    // Bytes per second, then bytes per frame: 48000 Hz mono at 16 bits gives 96000 and 2. With
    // zero channels both become 0, which the rejected case in WavVariants uses.
    Put32(out, spec.rate * spec.channels * spec.bits / 8);
    Put16(out, spec.channels * spec.bits / 8);
    Put16(out, spec.bits);
    // The extension brings the chunk from 16 to 40 bytes: its own size (22), the valid bits, a
    // four-byte channel mask, and a 16-byte format identifier that starts with the real format
    // tag. The tag field above holds 0xFFFE in this case, so the reader has to find the format
    // here.
    if (spec.extensible)
    {
        Put16(out, 22);
        Put16(out, spec.bits);
        Put32(out, 0);
        Put16(out, spec.tag);
        out.insert(out.end(), 14, 0);
    }
    PutTag(out, "data");
    Put32(out, spec.dataSizeField < 0 ? static_cast<std::uint32_t>(samples.size())
                                      : static_cast<std::uint32_t>(spec.dataSizeField));
    out.insert(out.end(), samples.begin(), samples.end());
    // Cuts the end after the data size was written, so a truncated file promises more sample bytes
    // than it holds. The RIFF size below is taken after the cut and does match the file.
    out.resize(out.size() - spec.truncate);
    const std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    // Copies the integer as it lies in memory, which is the file's order on a little-endian
    // machine. FloatBytes relies on the same.
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

std::vector<std::uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<std::uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Opens, plays and steps sounds for the tests below. Helpers that return a value check with
// EXPECT, since gtest's ASSERT can be used just in functions returning void. A failed open
// therefore carries on and the caller has to check the pointer before using it.
class SoundFixture : public CaptureFixture
{
protected:
    // The bytes carry no terminator, so their count goes into info.length. With an expected error
    // the call doubles as a rejection test, and its result can be ignored or compared with null.
    Sound* FromMemory(const std::vector<std::uint8_t>& bytes, unsigned mode = MODE_CREATESAMPLE,
                      RESULT expected = OK)
    {
        CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned>(bytes.size());
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(bytes.data()), mode | MODE_OPENMEMORY, &info,
                                        &sound),
                  expected);
        return sound;
    }

    // Wraps the samples in a 32-bit float WAV (format tag 3), so no integer rounding comes between
    // the test's values and the mixer. With several channels the samples are interleaved, and the
    // frame count is their number divided by the channels.
    Sound* FloatSound(const std::vector<float>& samples, unsigned rate, unsigned channels = 1)
    {
        WavSpec spec;
        spec.tag = 3;
        spec.bits = 32;
        spec.rate = rate;
        spec.channels = channels;
        return FromMemory(MakeWav(spec, FloatBytes(samples)));
    }

    // Starting paused lets a test set volume, pan, delay or 3D position before the first frame is
    // mixed. Otherwise the channel is ready to be heard from the next Advance.
    Channel* Play(Sound* sound, bool paused = false)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, paused, &channel), OK);
        return channel;
    }

    // The listener at the origin, still, facing +z with +y up (+x is right).
    void ListenAtTheOrigin()
    {
        const VECTOR origin = {0, 0, 0};
        const VECTOR forward = {0, 0, 1};
        const VECTOR up = {0, 1, 0};
        ASSERT_EQ(m_System->set3DListenerAttributes(0, &origin, &origin, &forward, &up), OK);
    }

    // Returns all that was captured since the last clearCaptured, not just the new frames: after
    // two calls of 256 the second block starts at frame 256. Samples are interleaved stereo, so
    // frame f is at f * 2 on the left and f * 2 + 1 on the right.
    const std::vector<float>& Advance(unsigned frames)
    {
        EXPECT_EQ(m_System->getOutputHandle()->advance(frames), OK);
        return m_System->getOutputHandle()->captured();
    }
};

// A sine that moves 0.37 radians per frame, at most 0.8 high. Neighbouring frames differ clearly,
// so a result that is shifted by one frame or repeats a frame does not compare equal.
std::vector<float> Ramp(std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = std::sin(static_cast<float>(i) * 0.37f) * 0.8f;
    return samples;
}

TEST_F(SoundFixture, FloatSampleAtTheOutputRateReachesBothSidesUnchanged)
{
    Init();
    const std::vector<float> samples = Ramp(1000);
    Sound* sound = FloatSound(samples, 48000);
    ASSERT_NE(sound, nullptr);
    Play(sound);
    const std::vector<float>& out = Advance(1024);
    ASSERT_GE(out.size(), 2048u);
    // At equal rates and full volume nothing may touch the samples, so they are compared exactly.
    // A mono sound reaches both sides at full gain, without a reduction for the centre position.
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_EQ(out[i * 2], samples[i]) << i;
        ASSERT_EQ(out[i * 2 + 1], samples[i]) << i;
    }
    EXPECT_EQ(out[1000 * 2], 0.0f);
}

TEST_F(SoundFixture, LowerRateIsLinearlyInterpolated)
{
    Init();
    const std::vector<float> samples = Ramp(2000);
    Sound* sound = FloatSound(samples, 22050);
    Play(sound);
    const std::vector<float>& out = Advance(4096);
    // Each output frame moves 0.459375 source frames. Frame 4 is at 1.8375, so it takes sample 1
    // plus 0.8375 of the way to sample 2. The 2000 source frames last about 4353 output frames, so
    // the 4000 compared here lie inside the sound.
    const double step = 22050.0 / 48000.0;
    for (std::size_t f = 0; f < 4000; ++f)
    {
        const double position = static_cast<double>(f) * step;
        const std::size_t i = static_cast<std::size_t>(position);
        if (i + 1 >= samples.size())
            break;
        const double frac = position - static_cast<double>(i);
        const double expected = samples[i] + (samples[i + 1] - samples[i]) * frac;
        ASSERT_NEAR(out[f * 2], expected, 1e-6) << f;
    }
}

// Frame counts whose last resampling step lands on the last sample once
// rounded: the interpolation must not read the sample after it (an address
// checker sees the read; found by fuzz_wav).
TEST_F(SoundFixture, ResamplingNeverReadsPastTheLastSample)
{
    Init();
    for (unsigned frames = 150; frames < 260; ++frames)
    {
        // In 8-bit WAV data 128 is silence, so 0x90 reads as (144 - 128) / 128 = 0.125. A constant
        // signal makes the expected value independent of the interpolation.
        Sound* sound = FromMemory(MakeWav({1, 1, 22050, 8}, std::vector<std::uint8_t>(frames, 0x90)));
        ASSERT_NE(sound, nullptr);
        Play(sound);
        const std::vector<float>& out = Advance(1024);
        // The capture grows by 1024 frames per pass, so the first two terms give the start of this
        // pass. The rest is a frame just before the sound's end: 150 source frames last 326 output
        // frames, and frame 324 is checked. The longest, 259, ends near frame 563, well inside the
        // block.
        const std::size_t last = out.size() / 2 - 1024 + frames * 48000 / 22050 - 2;
        EXPECT_FLOAT_EQ(out[last * 2], 0.125f) << frames;
        sound->release();
    }
}

TEST_F(SoundFixture, PanAndVolumeScaleTheSides)
{
    Init();
    Sound* sound = FloatSound(std::vector<float>(600, 0.5f), 48000);
    Channel* channel = Play(sound, true);
    ASSERT_EQ(channel->setVolume(0.5f), OK);
    ASSERT_EQ(channel->setPan(-0.5f), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float>& out = Advance(256);
    // Pan leaves the near side alone and scales the far side: left is 0.5 x 0.5 = 0.25, and right
    // is that times 1 - 0.5, or 0.125.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.125f);
}

TEST_F(SoundFixture, DelaysLandOnTheirFrames)
{
    Init();
    Sound* sound = FloatSound(std::vector<float>(4000, 1.0f), 48000);
    Channel* channel = Play(sound, true);
    // The delays are output clock values given as a high and a low half. The clock starts at 0
    // with this system, so 300 and 700 are also the frame numbers in the capture.
    ASSERT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_START, 0, 300), OK);
    ASSERT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_PAUSE, 0, 700), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float>& out = Advance(1024);
    // The start frame is the first one heard and the pause frame the first one silent, so exactly
    // 400 frames play.
    EXPECT_EQ(out[299 * 2], 0.0f);
    EXPECT_EQ(out[300 * 2], 1.0f);
    EXPECT_EQ(out[699 * 2], 1.0f);
    EXPECT_EQ(out[700 * 2], 0.0f);
    ASSERT_EQ(m_System->update(), OK);
    bool paused = false;
    ASSERT_EQ(channel->getPaused(&paused), OK);
    EXPECT_TRUE(paused);
    // The position counts source frames played, not time passed: it stays at 400 although the
    // clock went on to 1024.
    unsigned position = 0;
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    EXPECT_EQ(position, 400u);
}

// A channel callback that records who was called and why, in order. The callback is a plain
// function, so the log is static and shared by the tests, which clear it before they count.
struct CallbackLog
{
    static inline std::vector<std::pair<Channel*, int>> calls;
    static RESULT Record(Channel* channel, int type, void*, void*)
    {
        calls.emplace_back(channel, type);
        bool playing = false;
        // The channel still answers inside its end callback.
        EXPECT_EQ(channel->isPlaying(&playing), OK);
        return OK;
    }
};

// Compares the two ways a channel ends. A stop calls back before it returns; a natural end happens
// while mixing and is held until the next update. After the callback has run, calls on the old
// handle answer ERR_INVALID_HANDLE.
TEST_F(SoundFixture, EndCallbacksAndStaleHandles)
{
    Init();
    CallbackLog::calls.clear();
    Sound* sound = FloatSound(std::vector<float>(300, 0.5f), 48000);
    Channel* natural = Play(sound);
    ASSERT_EQ(natural->setCallback(&CallbackLog::Record), OK);
    Channel* stopped = Play(sound);
    ASSERT_EQ(stopped->setCallback(&CallbackLog::Record), OK);

    ASSERT_EQ(stopped->stop(), OK);
    ASSERT_EQ(CallbackLog::calls.size(), 1u);
    EXPECT_EQ(CallbackLog::calls[0].first, stopped);
    EXPECT_EQ(CallbackLog::calls[0].second, CHANNEL_CALLBACKTYPE_END);
    float volume = 0;
    EXPECT_EQ(stopped->getVolume(&volume), ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->stop(), ERR_INVALID_HANDLE);

    // The sound is 300 frames long, so the remaining channel runs out within these 512.
    Advance(512);
    EXPECT_EQ(CallbackLog::calls.size(), 1u);  // ends are told by update
    ASSERT_EQ(m_System->update(), OK);
    ASSERT_EQ(CallbackLog::calls.size(), 2u);
    EXPECT_EQ(CallbackLog::calls[1].first, natural);
    EXPECT_EQ(natural->setVolume(1.0f), ERR_INVALID_HANDLE);

    // The slot is reused with a new generation: the old handle stays stale.
    Channel* again = Play(sound);
    EXPECT_NE(again, natural);
    EXPECT_EQ(natural->setPan(0.0f), ERR_INVALID_HANDLE);
    EXPECT_EQ(again->setPan(0.0f), OK);
}

TEST_F(SoundFixture, GroupsListTheirLiveChannels)
{
    Init();
    Sound* sound = FloatSound(std::vector<float>(300, 0.5f), 48000);
    Channel* first = Play(sound);
    Channel* second = Play(sound);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("group", &group), OK);
    // A channel belongs to one group at a time: joining this group takes it out of the master,
    // which is why each of the two lists one channel below.
    ASSERT_EQ(second->setChannelGroup(group), OK);

    int count = -1;
    Channel* found = nullptr;
    ASSERT_EQ(group->getNumChannels(&count), OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(group->getChannel(0, &found), OK);
    EXPECT_EQ(found, second);
    // An index past the end also clears the output pointer, so the caller is not left with the
    // channel found by the previous call.
    EXPECT_EQ(group->getChannel(1, &found), ERR_INVALID_PARAM);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(m_Master->getNumChannels(&count), OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(m_Master->getChannel(0, &found), OK);
    EXPECT_EQ(found, first);

    ASSERT_EQ(second->stop(), OK);
    ASSERT_EQ(group->getNumChannels(&count), OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(group->getNumChannels(nullptr), ERR_INVALID_PARAM);

    // The library's built-in effects are not offered.
    DSP* dsp = reinterpret_cast<DSP*>(&count);
    EXPECT_EQ(m_System->createDSPByType(1, &dsp), ERR_UNSUPPORTED);
    EXPECT_EQ(dsp, nullptr);
}

TEST_F(SoundFixture, VoicesBeyondTheSoftwareChannelsGoVirtualAndAreTold)
{
    // The limit on voices that are really mixed is set before Init. Three are played against a
    // limit of two.
    ASSERT_EQ(m_System->setSoftwareChannels(2), OK);
    Init();
    CallbackLog::calls.clear();
    Sound* sound = FloatSound(std::vector<float>(4000, 0.25f), 48000);
    Channel* first = Play(sound);
    Channel* second = Play(sound);
    ASSERT_EQ(first->setCallback(&CallbackLog::Record), OK);
    ASSERT_EQ(second->setCallback(&CallbackLog::Record), OK);
    // Lower numbers matter more. The voices end up at 128 (the default), 10 and 5, so the first
    // has to give way even though it has played longest.
    ASSERT_EQ(second->setPriority(10), OK);
    Channel* third = Play(sound);
    ASSERT_EQ(third->setPriority(5), OK);
    ASSERT_EQ(m_System->update(), OK);
    // The least important (highest number, then the quieter, then the
    // younger) loses: the first voice at 128.
    bool isVirtual = false;
    ASSERT_EQ(first->isVirtual(&isVirtual), OK);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(third->isVirtual(&isVirtual), OK);
    EXPECT_FALSE(isVirtual);
    // Both the first and the second voice have the callback set. One entry shows that just the
    // voice that changed is told.
    ASSERT_EQ(CallbackLog::calls.size(), 1u);
    EXPECT_EQ(CallbackLog::calls[0].first, first);
    EXPECT_EQ(CallbackLog::calls[0].second, CHANNEL_CALLBACKTYPE_VIRTUALVOICE);
    const std::vector<float>& out = Advance(256);
    // Two audible voices of 0.25 add up to 0.5; a third would make it 0.75.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // A virtual voice keeps its place.
    unsigned position = 0;
    ASSERT_EQ(first->getPosition(&position, TIMEUNIT_PCM), OK);
    EXPECT_EQ(position, 256u);
}

// Opens one file per accepted form of header and compares format, length, rate and first sample
// heard. Each case changes a copy of the base spec, so a failure points at one property. The files
// at the end must be refused with ERR_FORMAT.
TEST_F(SoundFixture, WavVariants)
{
    Init();
    struct Case
    {
        const char* name;
        WavSpec spec;
        std::vector<std::uint8_t> data;
        int format;
        unsigned frames;
        float first;
    };
    // Three little-endian samples: 0x4000 is 16384 / 32768 = 0.5, 0xC000 is -0.5 and 0x7FFF is the
    // largest value.
    const std::vector<std::uint8_t> pcm16 = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F};
    WavSpec base;
    std::vector<Case> cases;
    cases.push_back({"pcm16", base, pcm16, SOUND_FORMAT_PCM16, 3, 0.5f});
    WavSpec eight = base;
    eight.bits = 8;
    // Samples of 8 bits are unsigned: 0xC0 is (192 - 128) / 128 = 0.5.
    cases.push_back({"pcm8", eight, {0xC0, 0x80, 0x00}, SOUND_FORMAT_PCM8, 3, 0.5f});
    WavSpec twentyFour = base;
    twentyFour.bits = 24;
    // The bytes 00 00 C0 form 0xC00000, which has its sign bit set: -4194304 / 8388608 = -0.5. A
    // reader that does not extend the sign from bit 23 gets a positive value.
    cases.push_back({"pcm24", twentyFour, {0x00, 0x00, 0xC0, 0, 0, 0}, SOUND_FORMAT_PCM24, 2, -0.5f});
    WavSpec thirtyTwo = base;
    thirtyTwo.bits = 32;
    cases.push_back({"pcm32", thirtyTwo, {0, 0, 0, 0x40}, SOUND_FORMAT_PCM32, 1, 0.5f});
    WavSpec floats = base;
    floats.tag = 3;
    floats.bits = 32;
    cases.push_back({"float", floats, FloatBytes({0.25f, -1.0f}), SOUND_FORMAT_PCMFLOAT, 2, 0.25f});
    WavSpec extensible = base;
    extensible.extensible = true;
    cases.push_back({"extensible", extensible, pcm16, SOUND_FORMAT_PCM16, 3, 0.5f});
    WavSpec chunks = base;
    chunks.listChunk = true;
    chunks.oddChunk = true;
    cases.push_back({"list and odd chunk", chunks, pcm16, SOUND_FORMAT_PCM16, 3, 0.5f});
    WavSpec zeroSize = base;
    // A size of 0 or 0xFFFFFFFF is what a writer leaves when it never came back to fill it in. The
    // samples then run to the end of the file, so all three frames must be found.
    zeroSize.dataSizeField = 0;
    cases.push_back({"zero data size", zeroSize, pcm16, SOUND_FORMAT_PCM16, 3, 0.5f});
    WavSpec unfinished = base;
    unfinished.dataSizeField = 0xFFFFFFFF;
    cases.push_back({"unfinished data size", unfinished, pcm16, SOUND_FORMAT_PCM16, 3, 0.5f});
    WavSpec truncated = base;
    // Leaves 5 of 6 sample bytes. The half sample at the end is dropped and two whole frames
    // remain, although the header states three.
    truncated.truncate = 1;
    cases.push_back({"truncated", truncated, pcm16, SOUND_FORMAT_PCM16, 2, 0.5f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sound = FromMemory(MakeWav(c.spec, c.data));
        ASSERT_NE(sound, nullptr);
        int format = 0;
        int type = 0;
        ASSERT_EQ(sound->getFormat(&type, &format, nullptr, nullptr), OK);
        EXPECT_EQ(type, SOUND_TYPE_WAV);
        EXPECT_EQ(format, c.format);
        unsigned frames = 0;
        ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
        EXPECT_EQ(frames, c.frames);
        float frequency = 0;
        ASSERT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, nullptr), OK);
        EXPECT_EQ(frequency, 48000.0f);
        Play(sound);
        const std::vector<float>& out = Advance(256);
        // Frame 0 of this pass, counted from the end: 256 stereo frames are 512 values. The
        // capture is cleared after each case, so earlier sounds do not shift it.
        EXPECT_FLOAT_EQ(out[out.size() - 512], c.first);
        m_System->getOutputHandle()->clearCaptured();
        sound->release();
    }

    // Three reasons to refuse a file: a format tag that is not supported, bytes that have no WAV
    // header at all, and a header with zero channels, which would make the frame size 0.
    WavSpec unsupported = base;
    unsupported.tag = 2;
    FromMemory(MakeWav(unsupported, pcm16), MODE_CREATESAMPLE, ERR_FORMAT);
    FromMemory(std::vector<std::uint8_t>(64, 0x5A), MODE_CREATESAMPLE, ERR_FORMAT);
    WavSpec badAlign = base;
    badAlign.channels = 0;
    FromMemory(MakeWav(badAlign, pcm16), MODE_CREATESAMPLE, ERR_FORMAT);
}

TEST_F(SoundFixture, SampleBankTypeAnswersUnsupportedFormat)
{
    Init();
    const std::vector<std::uint8_t> wav = MakeWav(WavSpec(), {0, 0});
    CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned>(wav.size());
    // Asks for the bytes to be read as another type. They are a valid WAV file, as the second call
    // without the request shows, so the refusal comes from the request and not from the data.
    info.suggestedsoundtype = SOUND_TYPE_SAMPLEBANK;
    Sound* sound = nullptr;
    EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(wav.data()), MODE_OPENMEMORY, &info, &sound),
              ERR_FORMAT);
    info.suggestedsoundtype = 0;
    EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(wav.data()), MODE_OPENMEMORY, &info, &sound), OK);
}

TEST_F(SoundFixture, UserSoundIsZeroedThenPulledInBoundedReads)
{
    Init();
    // The read callback has to convert to a plain function pointer and so cannot capture anything.
    // It reaches this list because the list is static, which is also why it is cleared first.
    static std::vector<unsigned> reads;
    reads.clear();
    CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 2;
    info.defaultfrequency = 22050;
    info.format = SOUND_FORMAT_PCM16;
    // A length in bytes: at 2 channels of 2 bytes it is 10000 frames. The callback is given pieces
    // of 16384 bytes at most, so the last one is 40000 - 2 x 16384 = 7232.
    info.length = 40000;
    info.pcmreadcallback = [](Sound*, void* data, unsigned length) -> RESULT {
        reads.push_back(length);
        static_cast<std::uint8_t*>(data)[0] = 0x7F;  // leaves the rest as it found it
        return OK;
    };
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, MODE_OPENUSER | MODE_CREATESAMPLE, &info, &sound), OK);
    EXPECT_EQ(reads, (std::vector<unsigned>{16384, 16384, 7232}));
    void* first = nullptr;
    void* second = nullptr;
    unsigned firstLength = 0;
    unsigned secondLength = 0;
    // The range runs past the end of the buffer and wraps. The first part is bytes 39990 to 39999,
    // the second is bytes 0 to 9. Byte 0 holds the 0x7F written by the first read; byte 1 was
    // never written and shows that the buffer was zeroed.
    ASSERT_EQ(sound->lock(39990, 20, &first, &second, &firstLength, &secondLength), OK);
    EXPECT_EQ(firstLength, 10u);
    EXPECT_EQ(secondLength, 10u);
    EXPECT_EQ(static_cast<std::uint8_t*>(second)[0], 0x7F);
    EXPECT_EQ(static_cast<std::uint8_t*>(second)[1], 0);
    EXPECT_EQ(static_cast<std::uint8_t*>(first)[0], 0);
    EXPECT_EQ(sound->unlock(first, second, firstLength, secondLength), OK);
    // An offset equal to the length is already outside: wrapping applies to the length of a lock,
    // not to where it starts.
    EXPECT_EQ(sound->lock(40000, 4, &first, &second, &firstLength, &secondLength), ERR_INVALID_PARAM);
    unsigned frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 10000u);
}

TEST_F(SoundFixture, UnlockedWritesAreHeard)
{
    Init();
    const std::vector<std::uint8_t> wav = MakeWav(WavSpec(), std::vector<std::uint8_t>(1200, 0));
    Sound* sound = FromMemory(wav);
    void* first = nullptr;
    void* second = nullptr;
    unsigned firstLength = 0;
    unsigned secondLength = 0;
    ASSERT_EQ(sound->lock(0, 2, &first, &second, &firstLength, &secondLength), OK);
    // The high byte of the first 16-bit sample, making it 0x4000 or 0.5. The second frame stays
    // silent, so just the bytes written have changed.
    static_cast<std::uint8_t*>(first)[1] = 0x40;
    ASSERT_EQ(sound->unlock(first, second, firstLength, secondLength), OK);
    Play(sound);
    const std::vector<float>& out = Advance(256);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST_F(SoundFixture, ReleasingASoundEndsItsChannels)
{
    Init();
    CallbackLog::calls.clear();
    Sound* sound = FloatSound(std::vector<float>(4000, 0.25f), 48000);
    Channel* channel = Play(sound);
    ASSERT_EQ(channel->setCallback(&CallbackLog::Record), OK);
    Advance(256);
    // The channel still has most of its 4000 frames to play. Release ends it at once, and the
    // callback has run by the time release returns, without an update.
    ASSERT_EQ(sound->release(), OK);
    EXPECT_EQ(CallbackLog::calls.size(), 1u);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);
    const std::vector<float>& out = Advance(256);
    EXPECT_EQ(out[out.size() - 2], 0.0f);
}
} // namespace
} // namespace AudioKitTest

#include "CodecTestSupport.h"

namespace AudioKitTest
{
namespace
{
// The tone's frequency from its rising zero crossings.
// Rising zero crossings of every stride-th sample, 2000 samples in from
// both ends.
double CrossingFrequency(const float* samples, std::size_t count, std::size_t stride, double rate)
{
    // Counts whole periods between the first and last crossing: n crossings span n - 1 periods.
    // One second of 440 Hz at 44100 leaves about 400 periods in range, so being a sample off at
    // either end changes the result by about 0.01 Hz. The margins keep the edges of the encoded
    // tone out of it. Without two crossings there is no period, and the answer is 0 instead of a
    // division by zero.
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    int crossings = 0;
    for (std::size_t i = 2000; i + 2000 < count; ++i)
        if (samples[(i - 1) * stride] < 0.0f && samples[i * stride] >= 0.0f)
        {
            if (crossings == 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / static_cast<double>(lastCrossing - firstCrossing);
}

// Reads the decoded samples straight from the sound, without playing it. It takes them as mono
// floats at 44100 Hz, so it fits sounds made from tones of that kind. The oversized lock length is
// cut to the sound's own, which gives the whole sound in the first part.
double MeasureFrequency(Sound* sound)
{
    void* first = nullptr;
    void* second = nullptr;
    unsigned length1 = 0;
    unsigned length2 = 0;
    EXPECT_EQ(sound->lock(0, 0xFFFFFFFF, &first, &second, &length1, &length2), OK);
    const double frequency = CrossingFrequency(static_cast<const float*>(first), length1 / sizeof(float), 1, 44100.0);
    sound->unlock(first, second, length1, length2);
    return frequency;
}

// Decodes each format twice, as a sample and as a stream, and measures pitch and length of both. A
// wrong rate or channel count would move the frequency, and lost or repeated blocks would move the
// length.
TEST_F(SoundFixture, CompressedTonesDecodeAtTheirFrequencyAndLength)
{
    Init();
    const std::vector<float> tone = Tone(440.0f, 44100, 44100);
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int type;
        unsigned lengthSlack;
    };
    const Case cases[] = {
        {"mp3 behind an ID3v2 tag", EncodeMp3(tone, 44100, true), SOUND_TYPE_MPEG, 0},
        {"ogg vorbis", EncodeOgg(tone, 44100), SOUND_TYPE_OGGVORBIS, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sound = FromMemory(c.bytes);
        ASSERT_NE(sound, nullptr);
        int type = 0;
        int channels = 0;
        ASSERT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(channels, 1);
        unsigned frames = 0;
        ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
        // With a slack of 0 this asks for exactly 44100 frames: what a codec adds before and after
        // the tone must not be counted.
        EXPECT_NEAR(static_cast<double>(frames), 44100.0, c.lengthSlack);
        EXPECT_NEAR(MeasureFrequency(sound), 440.0, 2.0);
        sound->release();

        // As a stream: the same length, decoded as it plays on the mixer thread.
        Sound* stream = FromMemory(c.bytes, MODE_CREATESTREAM);
        ASSERT_NE(stream, nullptr);
        unsigned streamFrames = 0;
        ASSERT_EQ(stream->getLength(&streamFrames, TIMEUNIT_PCM), OK);
        EXPECT_EQ(streamFrames, frames);
        ASSERT_EQ(stream->getFormat(&type, nullptr, nullptr, nullptr), OK);
        EXPECT_EQ(type, c.type);
        m_System->getOutputHandle()->clearCaptured();
        Play(stream);
        const std::vector<float>& out = Advance(50000);
        // One second of sound fills 48000 output frames, so the 47000 looked at are all inside it.
        // The stride of 2 picks the left side out of the stereo capture.
        EXPECT_NEAR(CrossingFrequency(out.data(), 47000, 2, 48000.0), 440.0, 2.0);
        // Frames 47900 and 48100 lie just before and just after the end at 48000.
        EXPECT_NE(out[47900 * 2], 0.0f);
        EXPECT_EQ(out[48100 * 2], 0.0f);  // ended with its length
        stream->release();
    }
}

namespace
{
// The process's resident memory from /proc/self/status, in bytes: "VmRSS"
// now or "VmHWM", the peak since the last MarkPeak.
std::size_t ResidentBytes(const char* field)
{
    // Each line has the form "VmRSS:   1234 kB". A find limited to position 0 matches the field at
    // the start of the line; the number is read after the colon, where stoull skips the blanks and
    // stops at the unit. A field that is not there gives 0.
    std::ifstream status("/proc/self/status");
    std::string key;
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::strlen(field) + 1)) * 1024;
    return 0;
}

// Resets the peak to what is resident now; false where the kernel cannot.
bool MarkPeak()
{
    // Writing 5 to this file makes the kernel reset the peak. The flush is needed before the
    // check, because a refused write shows up in the stream state when the buffer is really
    // written.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good() && ResidentBytes("VmHWM") != 0;
}
} // namespace

// A twenty-minute song opened as a sample decodes into one buffer the size
// of its samples (106 MB here), not into copies of it; one past the bound is
// refused before anything is decoded.
TEST_F(SoundFixture, LongCompressedSamplesTakeOneBufferUpToTheBound)
{
#if defined(ORVAN_SANITIZE)
    GTEST_SKIP() << "a sanitizer's shadow memory counts in the resident size";
#endif
    Init();
    // Encoded before the peak is marked, so that the memory used for making the file does not
    // count against the open.
    const std::vector<std::uint8_t> twenty = LongMp3(22050, 20 * 60);
    if (!MarkPeak())
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const std::size_t before = ResidentBytes("VmRSS");
    Sound* sound = FromMemory(twenty);
    const std::size_t peak = ResidentBytes("VmHWM");
    ASSERT_NE(sound, nullptr);
    unsigned frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_GE(frames, 20u * 60u * 22050u);
    // The samples take 20 x 60 x 22050 x 4 bytes, about 106 MB. The bound of 150 MiB has room for
    // that and the decoder's own needs, but not for a second copy, which would bring it to 212 MB.
    EXPECT_LT(peak - before, std::size_t{150} << 20);
    // The samples are there, to the last second.
    void* first = nullptr;
    void* second = nullptr;
    unsigned length1 = 0;
    unsigned length2 = 0;
    ASSERT_EQ(sound->lock(0, frames * 4, &first, &second, &length1, &length2), OK);
    ASSERT_EQ(length1, frames * 4);
    // Starts one second before the end. CrossingFrequency leaves out 2000 samples on both sides,
    // so it measures the 16000 in between; a decode that stopped early would show silence here,
    // which measures as 0.
    EXPECT_NEAR(CrossingFrequency(static_cast<const float*>(first) + (frames - 22050), 20000, 1, 22050.0), 440.0, 2.0);
    sound->unlock(first, second, length1, length2);
    sound->release();

    // Three hours of samples would take 950 MB.
    const std::vector<std::uint8_t> hours = LongMp3(22050, 3 * 3600);
    // The first sound has been released, and the peak is marked again so that its 106 MB cannot
    // hide or imitate memory taken by the refused open.
    ASSERT_TRUE(MarkPeak());
    const std::size_t start = ResidentBytes("VmRSS");
    EXPECT_EQ(FromMemory(hours, MODE_CREATESAMPLE, ERR_MEMORY), nullptr);
    EXPECT_LT(ResidentBytes("VmHWM") - start, std::size_t{150} << 20);
}

// A stream decodes frame by frame into its own buffer, a request's last
// frame partly held back for the next one; a sample decodes the same file
// in one go. Played at the file's rate, both must give the same bits.
TEST_F(SoundFixture, StreamedMp3PlaysTheSamplesOfTheDecodedFile)
{
    // The output runs at the file's rate, so each source frame becomes one output frame and no
    // interpolation blurs the comparison. The format has to be set before Init.
    ASSERT_EQ(m_System->setSoftwareFormat(44100, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), OK);
    Init();
    const std::vector<std::uint8_t> bytes = EncodeMp3(Tone(440.0f, 44100, 30000), 44100, true);
    Sound* sample = FromMemory(bytes);
    ASSERT_NE(sample, nullptr);
    void* first = nullptr;
    void* second = nullptr;
    unsigned length1 = 0;
    unsigned length2 = 0;
    ASSERT_EQ(sample->lock(0, 0xFFFFFFFF, &first, &second, &length1, &length2), OK);
    // A copy, because the locked pointers are given back on the next line while the samples are
    // needed until the end of the test.
    const std::vector<float> decoded(static_cast<const float*>(first),
                                     static_cast<const float*>(first) + length1 / sizeof(float));
    sample->unlock(first, second, length1, length2);
    ASSERT_EQ(decoded.size(), 30000u);

    Sound* stream = FromMemory(bytes, MODE_CREATESTREAM);
    ASSERT_NE(stream, nullptr);
    Play(stream);
    const std::vector<float>& out = Advance(30500);
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        ASSERT_EQ(out[i * 2], decoded[i]) << i;
        ASSERT_EQ(out[i * 2 + 1], decoded[i]) << i;
    }
    EXPECT_EQ(out[30000 * 2], 0.0f);
}

// The first voice of a block writes it instead of adding to a cleared one:
// frames it does not play are zero (not what the last block left), a
// negative zero comes out positive as 0 + x gives, and channels past the
// second add to the first two.
TEST_F(SoundFixture, FirstVoiceOfABlockGivesWhatAClearedBlockWould)
{
    // Blocks of 256 frames put the interesting points inside blocks: the first sound ends at 356 =
    // 256 + 100, the second starts at 612 = 512 + 100 and ends at 912.
    Init(256);
    const float tiny = -1e-30f;
    std::vector<float> early(356, 0.75f);
    // Equality treats both zeros as the same, so the sign of this one is checked with signbit. The
    // tiny value next to it has to come through unchanged, with its sign.
    early[10] = -0.0f;
    early[11] = tiny;
    // Ends 100 frames into the second block.
    Play(FloatSound(early, 48000));
    // Three channels, starting 100 frames into the third block.
    std::vector<float> three;
    for (int f = 0; f < 300; ++f)
        three.insert(three.end(), {0.5f, -0.25f, 0.125f});
    Channel* late = Play(FloatSound(three, 48000, 3), true);
    ASSERT_EQ(late->setVolume(0.5f), OK);
    ASSERT_EQ(late->setPan(0.5f), OK);
    ASSERT_EQ(late->setDelay(DELAYTYPE_DSPCLOCK_START, 0, 612), OK);
    ASSERT_EQ(late->setPaused(false), OK);
    const std::vector<float>& out = Advance(1024);
    ASSERT_EQ(out.size(), 1024u * 2);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_FALSE(std::signbit(out[10 * 2]));
    EXPECT_FALSE(std::signbit(out[10 * 2 + 1]));
    EXPECT_EQ(out[11 * 2], tiny);
    // Volume 0.5 and pan 0.5 to the right give a left gain of 0.25 and a right gain of 0.5. The
    // third channel goes to the left: 0.5 x 0.25 + 0.125 x 0.25 = 0.15625. The right side is -0.25
    // x 0.5 = -0.125.
    const float left = 0.5f * 0.5f;
    const float right = 0.5f;
    for (std::size_t f = 256; f < 1024; ++f)
    {
        SCOPED_TRACE(f);
        // True while the three-channel sound plays: 300 frames from 612 on. Between 356 and 612,
        // and after 912, no voice plays and both sides must be zero.
        const bool wide = f >= 612 && f < 912;
        const float expectLeft = f < 356 ? 0.75f : wide ? 0.0f + 0.5f * left + 0.125f * left : 0.0f;
        const float expectRight = f < 356 ? 0.75f : wide ? 0.0f + -0.25f * right : 0.0f;
        ASSERT_EQ(out[f * 2], expectLeft);
        ASSERT_EQ(out[f * 2 + 1], expectRight);
        ASSERT_FALSE(std::signbit(out[f * 2]));
    }

    // A paused voice ahead of a playing one clears the block for it.
    m_System->getOutputHandle()->clearCaptured();
    Play(FloatSound(std::vector<float>(600, 0.5f), 48000, 2), true);
    Play(FloatSound(std::vector<float>(100, 0.25f), 48000));
    const std::vector<float>& after = Advance(256);
    // The playing voice ends after 100 frames, so the rest of the block shows whether anything was
    // left in it from before.
    for (std::size_t f = 0; f < 256; ++f)
    {
        ASSERT_EQ(after[f * 2], f < 100 ? 0.25f : 0.0f) << f;
        ASSERT_EQ(after[f * 2 + 1], f < 100 ? 0.25f : 0.0f) << f;
    }
}

TEST_F(SoundFixture, UserStreamIsPulledOnTheMixerThreadAsItPlays)
{
    Init();
    static std::vector<unsigned> reads;
    static std::vector<std::thread::id> threads;
    reads.clear();
    threads.clear();
    CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = SOUND_FORMAT_PCMFLOAT;
    // In bytes: one second of mono float samples.
    info.length = 48000 * 4;
    info.pcmreadcallback = [](Sound*, void* data, unsigned length) -> RESULT {
        reads.push_back(length);
        threads.push_back(std::this_thread::get_id());
        for (unsigned i = 0; i < length / 4; ++i)
            static_cast<float*>(data)[i] = 0.25f;
        return OK;
    };
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, MODE_OPENUSER | MODE_CREATESTREAM, &info, &sound), OK);
    // Opening a user stream asks the callback for nothing yet, unlike the sample in the earlier
    // test, which is read in full at the open.
    EXPECT_TRUE(reads.empty());
    Play(sound);
    const std::vector<float>& out = Advance(1024);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1023 * 2], 0.25f);
    ASSERT_FALSE(reads.empty());
    // Just ahead of need: the first block's frames, not the whole sound.
    unsigned pulled = 0;
    for (unsigned length : reads)
    {
        // The same limit per read holds for streams: 16384 bytes, here 4096 frames.
        EXPECT_LE(length, 16384u);
        pulled += length;
    }
    EXPECT_LT(pulled, 48000u * 4);
    // The callback runs away from the thread that called Advance, so a user's reader must not
    // count on the caller's thread or its thread-local state.
    for (std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}
} // namespace
} // namespace AudioKitTest

namespace AudioKitTest
{
namespace
{
// A file that has arrived up to `arrived` bytes of its stated size.
struct ArrivingFile
{
    static inline std::vector<std::uint8_t> bytes;
    static inline std::size_t arrived = 0;
    static inline std::size_t at = 0;

    static RESULT Open(const char*, int, unsigned* size, void** handle, void**)
    {
        // An open starts again from the beginning. The full size is reported whatever has arrived,
        // so the sound knows its length from the start. The read position is shared, which allows
        // one open file at a time.
        at = 0;
        *size = static_cast<unsigned>(bytes.size());
        *handle = &bytes;
        return OK;
    }
    static RESULT Close(void*, void*) { return OK; }
    static RESULT Read(void*, void* buffer, unsigned size, unsigned* read, void*)
    {
        // Gives what has arrived, perhaps nothing, and still answers OK: a short read means "not
        // yet" and not the end of the file. The comparison comes first because the subtraction is
        // unsigned and would wrap once a seek has gone past the arrived bytes.
        const std::size_t got = std::min<std::size_t>(size, arrived > at ? arrived - at : 0);
        std::memcpy(buffer, bytes.data() + at, got);
        at += got;
        *read = static_cast<unsigned>(got);
        return OK;
    }
    static RESULT Seek(void*, unsigned position, void*)
    {
        at = position;
        return OK;
    }
};

TEST_F(SoundFixture, StarvedStreamIsSilentThenPlays)
{
    Init();
    WavSpec spec;
    spec.tag = 3;
    spec.bits = 32;
    ArrivingFile::bytes = MakeWav(spec, FloatBytes(std::vector<float>(2000, 0.5f)));
    // That is 444 of 8044 bytes. The header is complete, so the open succeeds and the length of
    // 2000 frames is known while most samples are still to come.
    ArrivingFile::arrived = 44 + 100 * 4;  // the header and 100 frames
    CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.useropen = &ArrivingFile::Open;
    info.userclose = &ArrivingFile::Close;
    info.userread = &ArrivingFile::Read;
    info.userseek = &ArrivingFile::Seek;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createStream("arriving", MODE_DEFAULT, &info, &sound), OK);
    unsigned frames = 0;
    ASSERT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    EXPECT_EQ(frames, 2000u);
    bool starving = false;
    ASSERT_EQ(sound->getOpenState(nullptr, nullptr, &starving, nullptr), OK);
    EXPECT_TRUE(starving);
    Channel* channel = Play(sound);
    // It cannot seek past what arrived yet.
    EXPECT_EQ(channel->setPosition(1500, TIMEUNIT_PCM), ERR_NOTREADY);
    const std::vector<float>& first = Advance(256);
    EXPECT_EQ(first[98 * 2], 0.5f);
    EXPECT_EQ(first[200 * 2], 0.0f);  // starved: silence, not the end
    ASSERT_EQ(m_System->update(), OK);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), OK);
    EXPECT_TRUE(playing);

    // The rest arrives, and the update lets the stream take notice before anything else is asked
    // of it.
    ArrivingFile::arrived = ArrivingFile::bytes.size();
    ASSERT_EQ(m_System->update(), OK);
    unsigned position = 0;
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    // The seek refused before now works. The next call goes back to where the channel was, so that
    // playing carries on from the starved place.
    EXPECT_EQ(channel->setPosition(1500, TIMEUNIT_PCM), OK);
    EXPECT_EQ(channel->setPosition(position, TIMEUNIT_PCM), OK);
    const std::vector<float>& second = Advance(256);
    // The capture was not cleared, so frame 256 is the first one of the second block: the sound is
    // back at once.
    EXPECT_EQ(second[256 * 2], 0.5f);
    ASSERT_EQ(sound->getOpenState(nullptr, nullptr, &starving, nullptr), OK);
    EXPECT_FALSE(starving);
    // More than the frames that are left, so the sound reaches its real end this time and the
    // update after it retires the channel.
    Advance(2048);
    ASSERT_EQ(m_System->update(), OK);
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);  // it ended and was told
}

// A user's reader whose samples are a function of the frame (stereo), moved
// by the set-position callback the library calls when it seeks.
struct FrameReader
{
    // Frame to be made next, moved on by Read and set by SetPosition. It is shared by all sounds
    // using this reader, so they have to be used one after the other.
    static inline std::size_t at = 0;
    static inline int seeks = 0;
    static RESULT Read(Sound*, void* data, unsigned length)
    {
        float* out = static_cast<float*>(data);
        // A frame is 8 bytes, two floats. The left is a slow sine, the right a ramp that repeats
        // every 977 frames, so a read from the wrong position shows on at least one side.
        for (unsigned i = 0; i < length / 8; ++i, ++at)
        {
            out[i * 2] = std::sin(static_cast<float>(at) * 0.013f) * 0.5f;
            out[i * 2 + 1] = static_cast<float>(at % 977) / 977.0f - 0.5f;
        }
        return OK;
    }
    static RESULT SetPosition(Sound*, int, unsigned position, unsigned postype)
    {
        EXPECT_EQ(postype, TIMEUNIT_PCM);
        at = position;
        ++seeks;
        return OK;
    }
    static CREATESOUNDEXINFO Info(std::size_t frames)
    {
        CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.numchannels = 2;
        info.defaultfrequency = 22050;
        info.format = SOUND_FORMAT_PCMFLOAT;
        info.length = static_cast<unsigned>(frames * 8);
        info.pcmreadcallback = &Read;
        info.pcmsetposcallback = &SetPosition;
        // Each new sound starts reading at frame 0. The seek count is left alone, and a test that
        // looks at it has to reset it.
        at = 0;
        return info;
    }
};

// Two voices on one sound: one loops over more than a stream keeps decoded
// (every wrap goes back behind its ring), the other plays resampled from the
// middle and is seeked back. What comes out.
std::vector<float> PlayLoopsAndSeeks(System* system, Sound* sound)
{
    // Both runs of this function are compared by index, so each has to start with an empty
    // capture. For the same reason the voices are prepared while paused and then released
    // together, with no frame mixed in between.
    system->getOutputHandle()->clearCaptured();
    EXPECT_EQ(sound->setLoopPoints(1000, TIMEUNIT_PCM, 100000, TIMEUNIT_PCM), OK);
    Channel* looping = nullptr;
    Channel* seeking = nullptr;
    EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, true, &looping), OK);
    EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, true, &seeking), OK);
    EXPECT_EQ(looping->setMode(MODE_LOOP_NORMAL), OK);
    EXPECT_EQ(seeking->setFrequency(22050.0f * 1.37f), OK);
    EXPECT_EQ(seeking->setPosition(50000, TIMEUNIT_PCM), OK);
    EXPECT_EQ(looping->setPaused(false), OK);
    EXPECT_EQ(seeking->setPaused(false), OK);
    EXPECT_EQ(system->update(), OK);
    EXPECT_EQ(system->getOutputHandle()->advance(40000), OK);
    // The second voice has moved 40000 x 1.37 = 54800 frames, from 50000 to 104800, and is sent
    // back to 20000. This happens after a fixed number of frames, so it falls on the same output
    // frame in both runs.
    EXPECT_EQ(seeking->setPosition(20000, TIMEUNIT_PCM), OK);
    // Taken together, 190000 frames carry the looping voice past the loop end at 100000 and on to
    // about 91000. The other voice runs out of sound on the way.
    EXPECT_EQ(system->getOutputHandle()->advance(150000), OK);
    EXPECT_EQ(system->update(), OK);
    // Copied, because the next run clears the capture while the caller still needs this one to
    // compare.
    std::vector<float> out = system->getOutputHandle()->captured();
    looping->stop();
    return out;
}

// A stream keeps a ring of a few seconds, refilled by its decoder and
// seeked as voices loop, seek back and read it in two places at once; its
// voices must still give what the fully decoded sound gives, bit for bit.
TEST_F(SoundFixture, StreamsPlayTheSamplesOfTheDecodedSoundThroughLoopsSeeksAndTwoVoices)
{
    // The output rate equals the sounds' rate, so the looping voice is not resampled. The second
    // voice, at 1.37 times the rate, covers interpolation.
    ASSERT_EQ(m_System->setSoftwareFormat(22050, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), OK);
    Init(512);
    constexpr std::size_t kFrames = 6 * 22050;
    std::vector<float> mix = Tone(440.0f, 22050, static_cast<int>(kFrames));
    const std::vector<float> low = Tone(97.0f, 22050, static_cast<int>(kFrames), 0.3f);
    for (std::size_t i = 0; i < kFrames; ++i)
        mix[i] += low[i];
    std::vector<float> stereo;
    for (std::size_t i = 0; i < kFrames; ++i)
        stereo.insert(stereo.end(), {mix[i], low[i]});
    WavSpec wav;
    wav.tag = 3;
    wav.bits = 32;
    wav.channels = 2;
    wav.rate = 22050;
    const std::vector<std::uint8_t> mp3 = EncodeMp3(mix, 22050, true);
    const std::vector<std::uint8_t> ogg = EncodeOgg(mix, 22050);
    ArrivingFile::bytes = MakeWav(wav, FloatBytes(stereo));

    // Builds the same sound in two ways, decoded in full and streamed. The makers are functions,
    // so a sound is opened when its turn comes and the shared state of the readers is fresh.
    struct Case
    {
        const char* name;
        std::function<Sound*(System*)> sample;
        std::function<Sound*(System*)> stream;
        // The MPEG decoder's synthesis filter starts over at a seek: past one
        // its samples may differ from a straight decode's in the last bits.
        float tolerance = 0.0f;
    };
    auto fromMemory = [this](const std::vector<std::uint8_t>& bytes, unsigned mode) {
        // Holds the bytes by reference, so the vectors passed in have to outlive the cases. They
        // are locals of the test and a static member, which do.
        return [this, &bytes, mode](System*) { return FromMemory(bytes, mode); };
    };
    auto user = [](unsigned mode) {
        return [mode](System* system) {
            CREATESOUNDEXINFO info = FrameReader::Info(kFrames);
            Sound* sound = nullptr;
            EXPECT_EQ(system->createSound(nullptr, MODE_OPENUSER | mode, &info, &sound), OK);
            return sound;
        };
    };
    auto arriving = [](System* system) {
        // Half of it is there at the open; the rest comes at the first update.
        ArrivingFile::arrived = ArrivingFile::bytes.size() / 2;
        CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.useropen = &ArrivingFile::Open;
        info.userclose = &ArrivingFile::Close;
        info.userread = &ArrivingFile::Read;
        info.userseek = &ArrivingFile::Seek;
        Sound* sound = nullptr;
        EXPECT_EQ(system->createStream("arriving", MODE_DEFAULT, &info, &sound), OK);
        ArrivingFile::arrived = ArrivingFile::bytes.size();
        return sound;
    };
    const Case cases[] = {
        {"mp3", fromMemory(mp3, MODE_CREATESAMPLE), fromMemory(mp3, MODE_CREATESTREAM), 1e-6f},
        {"ogg vorbis", fromMemory(ogg, MODE_CREATESAMPLE), fromMemory(ogg, MODE_CREATESTREAM)},
        {"a user's reader", user(MODE_CREATESAMPLE), user(MODE_CREATESTREAM)},
        {"a wav file arriving", fromMemory(ArrivingFile::bytes, MODE_CREATESAMPLE), arriving},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sound* sample = c.sample(m_System);
        ASSERT_NE(sample, nullptr);
        // The decoded sound sets the expectation. It is released before the stream is made, and
        // the seek count is cleared in between, so that the count below belongs to the stream
        // alone.
        const std::vector<float> expected = PlayLoopsAndSeeks(m_System, sample);
        sample->release();
        FrameReader::seeks = 0;
        Sound* stream = c.stream(m_System);
        ASSERT_NE(stream, nullptr);
        unsigned frames = 0;
        ASSERT_EQ(stream->getLength(&frames, TIMEUNIT_PCM), OK);
        EXPECT_GE(frames, kFrames);
        const std::vector<float> got = PlayLoopsAndSeeks(m_System, stream);
        stream->release();
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_GE(got.size(), 190000u * 2);
        // Counts samples that are not zero. Two silent runs would be equal too, so more than half
        // of the capture has to carry sound.
        std::size_t heard = 0;
        for (float sample : got)
            heard += sample != 0.0f ? 1 : 0;
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            // With a tolerance of 0 the inequality is checked as well, because a NaN is not
            // greater than anything and would slip through the first comparison.
            if (std::fabs(got[i] - expected[i]) > c.tolerance || (c.tolerance == 0.0f && got[i] != expected[i]))
            {
                ADD_FAILURE() << "frame " << i / 2 << " side " << i % 2 << ": " << got[i] << " for " << expected[i];
                // After one difference the rest usually differ too; one report with frame and side
                // is enough.
                break;
            }
        }
        EXPECT_GT(heard, got.size() / 2);
        // The reader was sent back at each wrap of the loop and at the seek.
        if (std::string(c.name) == "a user's reader")
        {
            EXPECT_GE(FrameReader::seeks, 3);
        }
    }
}

// A stream's memory is its ring, whatever its length: two hours from a
// user's reader and twenty minutes of MP3 play from their start, their end
// and a loop between without the decoded song's size.
TEST_F(SoundFixture, LongStreamsKeepOnlyTheirRing)
{
#if defined(ORVAN_SANITIZE)
    GTEST_SKIP() << "a sanitizer's shadow memory counts in the resident size";
#endif
    ASSERT_EQ(m_System->setSoftwareFormat(22050, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), OK);
    Init(1024);
    const std::vector<std::uint8_t> twenty = LongMp3(22050, 20 * 60);
    if (!MarkPeak())
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const std::size_t before = ResidentBytes("VmRSS");
    // 158,760,000 frames, which would be 1.27 GB of stereo floats if decoded. The byte length
    // still fits the 32-bit field.
    CREATESOUNDEXINFO info = FrameReader::Info(std::size_t{2} * 3600 * 22050);
    Sound* hours = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, MODE_OPENUSER | MODE_CREATESTREAM, &info, &hours), OK);
    Sound* song = FromMemory(twenty, MODE_CREATESTREAM);
    ASSERT_NE(song, nullptr);
    unsigned frames = 0;
    ASSERT_EQ(song->getLength(&frames, TIMEUNIT_PCM), OK);
    ASSERT_GE(frames, 20u * 60u * 22050u);
    // Loops the last ten seconds. Seeking to five seconds before the end and playing twelve then
    // passes the end and goes back into the loop.
    ASSERT_EQ(song->setLoopPoints(frames - 22050 * 10, TIMEUNIT_PCM, frames - 1, TIMEUNIT_PCM), OK);
    for (Sound* sound : {hours, song})
    {
        Channel* channel = Play(sound);
        ASSERT_EQ(channel->setMode(MODE_LOOP_NORMAL), OK);
        Advance(22050);
        // The position comes from the song's length and is used for both sounds. In the two-hour
        // one it is a jump of nearly twenty minutes, which the reader answers through its
        // set-position callback.
        ASSERT_EQ(channel->setPosition(frames - 22050 * 5, TIMEUNIT_PCM), OK);
        // Cleared before and after the long run: twelve seconds of capture take about 2 MB, and
        // leaving them to pile up would count towards the peak that is measured.
        m_System->getOutputHandle()->clearCaptured();
        const std::vector<float>& out = Advance(22050 * 12);
        std::size_t heard = 0;
        for (float sample : out)
            heard += sample != 0.0f ? 1 : 0;
        EXPECT_GT(heard, out.size() / 2);
        m_System->getOutputHandle()->clearCaptured();
        ASSERT_EQ(channel->stop(), OK);
    }
    // Taken while both sounds are still open, so the rings and the song's bytes are included.
    const std::size_t peak = ResidentBytes("VmHWM");
    // The MP3's own bytes (4.8 MB, copied at the open) and the rings.
    EXPECT_LT(peak - before, std::size_t{24} << 20);
    song->release();
    hours->release();
}

struct RolloffLog
{
    static inline std::vector<float> distances;
    static inline std::vector<std::thread::id> threads;
    static inline float answer = 1.0f;
    // Answers a gain that the test chooses and notes the distance and the calling thread, so a
    // test can tell how often, where and for what distance the library asks.
    static float Gain(void*, float distance)
    {
        distances.push_back(distance);
        threads.push_back(std::this_thread::get_id());
        return answer;
    }
};

TEST_F(SoundFixture, SpatialChannelsBlendRolloffAndPanningByPanLevel)
{
    Init();
    ListenAtTheOrigin();
    ASSERT_EQ(m_System->set3DRolloffCallback(&RolloffLog::Gain), OK);
    RolloffLog::distances.clear();
    RolloffLog::threads.clear();
    RolloffLog::answer = 0.5f;
    Sound* sound = FromMemory(MakeWav({3, 1, 48000, 32}, FloatBytes(std::vector<float>(4000, 1.0f))),
                              MODE_CREATESAMPLE | MODE_3D);
    Channel* channel = Play(sound, true);
    const VECTOR right = {10, 0, 0};
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), OK);
    ASSERT_EQ(channel->set3DPanLevel(0.5f), OK);
    // The update works out distance and gain, and it comes before the channel is released from its
    // pause so that the first frame has the right volume. The callback is asked once, on the
    // thread that calls update.
    ASSERT_EQ(m_System->update(), OK);
    ASSERT_EQ(RolloffLog::distances.size(), 1u);
    EXPECT_FLOAT_EQ(RolloffLog::distances[0], 10.0f);
    EXPECT_EQ(RolloffLog::threads[0], std::this_thread::get_id());
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float>& out = Advance(256);
    // Fully right: left lerp(1, 0.5 x 0, 0.5), right lerp(1, 0.5 x 1, 0.5).
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);

    // Pan level 0 is 2D whatever the rolloff; a 2D mode ignores the 3D values.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), OK);
    ASSERT_EQ(m_System->update(), OK);
    m_System->getOutputHandle()->clearCaptured();
    // The rolloff callback still answers 0.5, so a result of 1 shows that neither it nor the
    // position has any part in the sound at this level.
    EXPECT_FLOAT_EQ(Advance(256)[0], 1.0f);
    ASSERT_EQ(channel->set3DPanLevel(1.0f), OK);
    ASSERT_EQ(channel->setMode(MODE_2D), OK);
    ASSERT_EQ(m_System->update(), OK);
    m_System->getOutputHandle()->clearCaptured();
    EXPECT_FLOAT_EQ(Advance(256)[0], 1.0f);

    // Without a callback: the inverse rolloff of the min and max distances.
    ASSERT_EQ(m_System->set3DRolloffCallback(nullptr), OK);
    // The pan level is still 1 from above, so the 3D values count in full again once the mode is
    // back.
    ASSERT_EQ(channel->setMode(MODE_3D), OK);
    const VECTOR ahead = {0, 0, 4};
    ASSERT_EQ(channel->set3DAttributes(&ahead, nullptr), OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(2.0f, 100.0f), OK);
    ASSERT_EQ(m_System->update(), OK);
    m_System->getOutputHandle()->clearCaptured();
    const std::vector<float>& inverse = Advance(256);
    // At distance 4 with a minimum of 2 the gain is 2 / 4 = 0.5. The source is straight ahead, so
    // both sides get it equally.
    EXPECT_FLOAT_EQ(inverse[0], 0.5f);
    EXPECT_FLOAT_EQ(inverse[1], 0.5f);

    // The reverb properties are kept per channel and handed back as they were set; a fresh channel
    // has a Room of 0.
    REVERB_CHANNELPROPERTIES reverb;
    ASSERT_EQ(channel->getReverbProperties(&reverb), OK);
    EXPECT_EQ(reverb.Room, 0);
    reverb.Direct = -100;
    reverb.Room = -2000;
    ASSERT_EQ(channel->setReverbProperties(&reverb), OK);
    REVERB_CHANNELPROPERTIES back;
    ASSERT_EQ(channel->getReverbProperties(&back), OK);
    EXPECT_EQ(back.Direct, -100);
    EXPECT_EQ(back.Room, -2000);
}

TEST_F(SoundFixture, DopplerScalesTheResamplingRatio)
{
    Init();
    ListenAtTheOrigin();
    std::vector<float> ramp(4000);
    // The sample value is the frame number times 0.0001, so each output value tells which source
    // position was read.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) * 1e-4f;
    Sound* sound = FromMemory(MakeWav({3, 1, 48000, 32}, FloatBytes(ramp)), MODE_CREATESAMPLE | MODE_3D);
    Channel* channel = Play(sound, true);
    // Approaching at a tenth of the speed of sound: 340 / 306.
    const VECTOR position = {0, 0, 10};
    const VECTOR velocity = {0, 0, -34};
    ASSERT_EQ(channel->set3DAttributes(&position, &velocity), OK);
    // Pan level 0 keeps the gain at 1 on both sides. The pitch change applies all the same, which
    // leaves it as the one effect to measure.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), OK);
    ASSERT_EQ(m_System->update(), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float>& out = Advance(256);
    const double ratio = 340.0 / 306.0;
    // With a ratio of 1.111 output frame 100 reads source position 111.11 and gives 0.01111;
    // without the pitch change it would be 0.01.
    for (std::size_t f : {10u, 100u, 200u})
        EXPECT_NEAR(out[f * 2], static_cast<double>(f) * ratio * 1e-4, 1e-5) << f;
}

TEST_F(SoundFixture, PlayedUnitGeneratesUntilReleased)
{
    Init();
    AffineUnit unit;
    // The input is multiplied by zero, so the unit puts out a constant 0.25 by itself. At volume
    // 0.5 this is heard as 0.125.
    unit.scale = 0.0f;
    unit.offset = 0.25f;
    DSP* dsp = unit.Create(m_System);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playDSP(CHANNEL_FREE, dsp, true, &channel), OK);
    ASSERT_EQ(channel->setVolume(0.5f), OK);
    ASSERT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_START, 0, 100), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    ASSERT_EQ(channel->setCallback(&CallbackLog::Record), OK);
    CallbackLog::calls.clear();
    const std::vector<float>& out = Advance(256);
    EXPECT_EQ(out[99 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[100 * 2], 0.125f);
    EXPECT_FLOAT_EQ(out[255 * 2 + 1], 0.125f);
    // Releasing the unit stops its channel. The count taken here must not move during the next
    // block, or the mixer would still be calling into a released unit; the channel's end is then
    // reported by update like any other.
    ASSERT_EQ(dsp->release(), OK);
    const int calls = unit.calls.load();
    Advance(256);
    EXPECT_EQ(unit.calls.load(), calls);
    ASSERT_EQ(m_System->update(), OK);
    ASSERT_EQ(CallbackLog::calls.size(), 1u);
    EXPECT_EQ(CallbackLog::calls[0].second, CHANNEL_CALLBACKTYPE_END);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);
}

// A file whose reads wait until the test opens the gate.
struct GatedFile
{
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool open = false;
    static inline bool entered = false;
    static inline int reads = 0;
    static inline int closes = 0;
    static inline std::vector<std::uint8_t> bytes;
    static inline std::size_t at = 0;
    static inline std::vector<RESULT> finished;

    // Closes the gate and replaces the file, so it belongs before the open and not beside one that
    // is running.
    static void Reset(std::vector<std::uint8_t> file)
    {
        std::lock_guard<std::mutex> guard(lock);
        open = false;
        entered = false;
        reads = 0;
        closes = 0;
        bytes = std::move(file);
        finished.clear();
    }
    static void OpenGate()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
    static void WaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        // Returns at once if a read has already begun, since the flag is kept and not just the
        // signal. An open must be under way, or this waits for ever.
        changed.wait(guard, [] { return entered; });
    }
    static RESULT Open(const char*, int, unsigned* size, void** handle, void**)
    {
        at = 0;
        *size = static_cast<unsigned>(bytes.size());
        *handle = &bytes;
        return OK;
    }
    static RESULT Close(void*, void*)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++closes;
        return OK;
    }
    static RESULT Read(void*, void* buffer, unsigned size, unsigned* read, void*)
    {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        ++reads;
        changed.notify_all();
        // The wait gives up the lock while it sleeps, which lets the test thread take it to open
        // the gate. Once the gate is open later reads pass straight through.
        changed.wait(guard, [] { return open; });
        // Hands out at most 1000 bytes at a time, so that opening the 12 KB file takes several
        // reads and a cancelled open has a point between them at which to stop.
        const std::size_t got = std::min<std::size_t>(std::min<std::size_t>(size, 1000), bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, got);
        at += got;
        *read = static_cast<unsigned>(got);
        // Unlike ArrivingFile, an empty read here is reported as the end of the file.
        return got == 0 ? ERR_FILE_EOF : OK;
    }
    static RESULT Seek(void*, unsigned position, void*)
    {
        at = position;
        return OK;
    }
    // Called when a non-blocking open is over. Tests look at the list after waitForLoads, when the
    // loader has nothing left to add.
    static RESULT Finished(Sound*, RESULT result)
    {
        finished.push_back(result);
        return OK;
    }
    static CREATESOUNDEXINFO Info()
    {
        CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.useropen = &Open;
        info.userclose = &Close;
        info.userread = &Read;
        info.userseek = &Seek;
        info.nonblockcallback = &Finished;
        return info;
    }
};

TEST_F(SoundFixture, NonBlockingOpenRunsOnTheLoaderAndAnswersNotReadyMeanwhile)
{
    Init();
    GatedFile::Reset(MakeWav({3, 1, 48000, 32}, FloatBytes(std::vector<float>(3000, 0.5f))));
    CREATESOUNDEXINFO info = GatedFile::Info();
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound("gated", MODE_CREATESAMPLE | MODE_NONBLOCKING, &info, &sound), OK);
    ASSERT_NE(sound, nullptr);
    // From here the loader is held inside its first read, so the answers below do not depend on
    // timing.
    GatedFile::WaitEntered();
    int state = -1;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_LOADING);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, false, &channel), ERR_NOTREADY);
    unsigned length = 0;
    EXPECT_EQ(sound->getLength(&length, TIMEUNIT_PCM), ERR_NOTREADY);

    // The gate has to open before the wait, since the load cannot finish while its read is held.
    GatedFile::OpenGate();
    m_System->waitForLoads();
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_READY);
    ASSERT_EQ(GatedFile::finished.size(), 1u);
    EXPECT_EQ(GatedFile::finished[0], OK);
    ASSERT_EQ(sound->getLength(&length, TIMEUNIT_PCM), OK);
    EXPECT_EQ(length, 3000u);
    Play(sound);
    EXPECT_EQ(Advance(256)[0], 0.5f);

    // A file that is not there: the open ends in error and plays answer it.
    Sound* missing = nullptr;
    // The call itself succeeds, because the file is looked for later on the loader. The error
    // shows in the open state and in the answer to playSound, and the sound still has to be
    // released.
    ASSERT_EQ(m_System->createSound("/nonexistent/orvan.wav", MODE_CREATESAMPLE | MODE_NONBLOCKING, nullptr, &missing),
              OK);
    m_System->waitForLoads();
    ASSERT_EQ(missing->getOpenState(&state, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_ERROR);
    EXPECT_EQ(m_System->playSound(CHANNEL_FREE, missing, false, &channel), ERR_FILE_NOTFOUND);
    EXPECT_EQ(missing->release(), OK);
}

TEST_F(SoundFixture, ReleasingASoundThatIsOpeningCancelsTheOpen)
{
    Init();
    GatedFile::Reset(MakeWav({3, 1, 48000, 32}, FloatBytes(std::vector<float>(3000, 0.5f))));
    CREATESOUNDEXINFO info = GatedFile::Info();
    Sound* running = nullptr;
    Sound* queued = nullptr;
    ASSERT_EQ(m_System->createSound("gated", MODE_CREATESAMPLE | MODE_NONBLOCKING, &info, &running), OK);
    ASSERT_EQ(m_System->createSound("gated", MODE_CREATESAMPLE | MODE_NONBLOCKING, &info, &queued), OK);
    GatedFile::WaitEntered();
    // The queued open never starts; the running one stops at its next piece.
    EXPECT_EQ(queued->release(), OK);
    // Both releases come while the gate is shut and the loader is stuck in its read, so release
    // cannot be waiting for the open to finish. Opening the gate first would let the load run on
    // and make the count of reads depend on timing.
    EXPECT_EQ(running->release(), OK);
    GatedFile::OpenGate();
    m_System->waitForLoads();
    // The read under way is completed and no other follows it. The single close belongs to the
    // running open, whose file is still closed properly; the queued one never opened its file.
    // Neither calls the finish callback.
    EXPECT_EQ(GatedFile::reads, 1);
    EXPECT_EQ(GatedFile::closes, 1);
    EXPECT_TRUE(GatedFile::finished.empty());
}
} // namespace
} // namespace AudioKitTest
