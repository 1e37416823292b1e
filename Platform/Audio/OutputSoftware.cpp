/*
 * Runs the mixer without a sound device: a thread of its own renders blocks and drops them, keeps
 * them in memory or writes them to a WAV file. With clock pacing the thread renders what the
 * engine's clock says is due; with stepped pacing it sleeps until advance asks for blocks, and
 * advance waits for them. m_Lock guards m_Quit, m_Requested and m_Rendered and is not held while a
 * block renders. Stop joins the thread, so it has to come before Close ends the WAV file.
 */
#include "Platform/Audio/OutputInternal.h"

#include "Runtime/Core/Threads/TimeSinceStartup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace AudioKit
{
GUID MakeDriverGUID(const char* name)
{
    std::uint64_t hash = 1469598103934665603ull;
    // The cast keeps bytes above 127 from being sign-extended, which would alter the high bits of
    // the hash.
    for (const char* p = name; *p != '\0'; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    const std::uint64_t second = (hash ^ 0x9E3779B97F4A7C15ull) * 1099511628211ull;
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(hash);
    guid.Data2 = static_cast<std::uint16_t>(hash >> 32);
    guid.Data3 = static_cast<std::uint16_t>(hash >> 48);
    std::memcpy(guid.Data4, &second, 8);
    return guid;
}

void CopyDriverName(const std::string& source, char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return;
    // Cuts to fit: Capture with a namelen of 5 becomes Capt and a zero byte.
    const std::size_t count = std::min(source.size(), static_cast<std::size_t>(namelen - 1));
    std::memcpy(name, source.data(), count);
    name[count] = '\0';
}

std::uint64_t PacedBlocksDue(double elapsedSeconds, int rate, unsigned blockFrames)
{
    // The negated test also turns NaN into 0 blocks.
    if (!(elapsedSeconds > 0.0) || rate <= 0 || blockFrames == 0)
        return 0;
    // Whole blocks count, fractions wait: 0.1 seconds at 48000 with 1024 frames is 4.6875, so 4
    // are due.
    const double blocks = elapsedSeconds * rate / blockFrames;
    // Converting a double beyond the range of uint64_t is undefined, so values near 2^64 are
    // capped first.
    return blocks >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(blocks);
}

std::uint64_t PacedResumeBlock(std::uint64_t due, std::uint64_t rendered, int numBlocks)
{
    const std::uint64_t buffers = static_cast<std::uint64_t>(std::max(numBlocks, 1));
    // With 4 buffers, due 100 and rendered 90, it resumes at 96 and loses blocks 90 to 95; with
    // rendered 97 nothing is skipped.
    return due > rendered + buffers ? due - buffers : rendered;
}

namespace
{
// Clock pacing looks at the clock this often (real time; the clock itself
// may be a test's fake that never moves).
constexpr auto kPacingPoll = std::chrono::milliseconds(2);

class SoftwareOutput final : public Output
{
public:
    SoftwareOutput(int outputType, Pacing pacing, Sink sink, const PlatformOutputSettings& settings)
        : m_Type(outputType), m_Pacing(pacing), m_Sink(sink), m_Settings(settings)
    {
        m_UsesFakes = pacing == Pacing::Stepped;
        if (m_UsesFakes)
            m_HasFakes = GetPlatformFakeDrivers(m_Fakes, m_Generation);
    }

    ~SoftwareOutput() override
    {
        Stop();
        Close();
    }

    int GetOutputType() const override { return m_Type; }

    int GetNumDrivers() override
    {
        RunPlatformDriverListHook();
        // Without a fake list there is one built-in driver, id 0; a list that is set but empty
        // means no drivers at all, and Open then fails.
        return m_HasFakes ? static_cast<int>(m_Fakes.size()) : 1;
    }

    RESULT GetDriverInfo(int id, char* name, int namelen, GUID* guid) override
    {
        if (id < 0 || id >= GetNumDrivers())
            return ERR_INVALID_PARAM;
        const std::string driverName = m_HasFakes ? m_Fakes[id].name : BuiltInName();
        CopyDriverName(driverName, name, namelen);
        if (guid != nullptr)
            *guid = m_HasFakes ? m_Fakes[id].guid : MakeDriverGUID(driverName.c_str());
        return OK;
    }

    RESULT GetDriverCaps(int id, int* caps, int* rate, int* speakermode) override
    {
        if (id < 0 || id >= GetNumDrivers())
            return ERR_INVALID_PARAM;
        if (caps != nullptr)
            *caps = m_HasFakes ? m_Fakes[id].caps : CAPS_OUTPUT_FORMAT_PCMFLOAT;
        if (rate != nullptr)
            *rate = m_HasFakes ? m_Fakes[id].rate : 48000;
        if (speakermode != nullptr)
            *speakermode = m_HasFakes ? m_Fakes[id].speakerMode : SPEAKERMODE_STEREO;
        return OK;
    }

    RESULT Open(int driver, int rate, int channels, unsigned blockFrames, int numBlocks) override
    {
        if (driver < 0 || driver >= GetNumDrivers())
            return ERR_OUTPUT_INIT;
        // A fake driver can carry its own failure, handed back before the format fields change.
        if (m_HasFakes && m_Fakes[driver].openResult != OK)
            return m_Fakes[driver].openResult;
        m_Rate = rate;
        m_Channels = channels;
        m_BlockFrames = blockFrames;
        m_NumBlocks = std::max(numBlocks, 1);
        m_Block.assign(static_cast<std::size_t>(blockFrames) * channels, 0.0f);
        if (m_Sink == Sink::WavFile)
        {
            if (!m_Wav.Open(m_Settings.wavPath, rate, channels, m_Settings.wavFormat))
                return ERR_OUTPUT_INIT;
        }
        return OK;
    }

    RESULT Start(Renderer* renderer) override
    {
        // Assigning to a std::thread that is still joinable ends the program, so an earlier thread
        // is joined first. The fields below can then be set without the lock.
        Stop();
        m_Renderer = renderer;
        m_Quit = false;
        m_Requested = m_Rendered = 0;
        m_Thread = std::thread([this] {
            // Fifteen characters at most on this system.
            pthread_setname_np(pthread_self(), "AudioKit Mixer");
            m_Pacing == Pacing::Clock ? RunPaced() : RunStepped();
        });
        return OK;
    }

    void Stop() override
    {
        if (!m_Thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            // Set under the lock so that the thread cannot test the flag, miss the change and then
            // sleep through the notify.
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
        m_Renderer = nullptr;
    }

    void Close() override
    {
        m_Wav.Close();
    }

    bool PollDeviceListChanged() override
    {
        if (!m_UsesFakes)
            return false;
        std::vector<FakeDriver> drivers;
        unsigned generation = 0;
        const bool hasFakes = GetPlatformFakeDrivers(drivers, generation);
        if (generation == m_Generation)
            return false;
        m_Generation = generation;
        m_HasFakes = hasFakes;
        m_Fakes = std::move(drivers);
        return true;
    }

    RESULT advance(unsigned frames) override
    {
        if (m_Pacing != Pacing::Stepped)
            return ERR_UNSUPPORTED;
        if (!m_Thread.joinable() || m_BlockFrames == 0)
            return ERR_UNINITIALIZED;
        // Rounds up to whole blocks: 1000 frames with blocks of 512 give 1511 / 512 = 2. Widening
        // first keeps the sum from wrapping, and 0 frames ask for no blocks.
        const std::uint64_t blocks = (static_cast<std::uint64_t>(frames) + m_BlockFrames - 1) / m_BlockFrames;
        // Grow the capture here, so the mixer thread never allocates.
        if (m_Sink == Sink::Memory)
            m_Captured.reserve(m_Captured.size() + blocks * m_Block.size());
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Requested += blocks;
        m_Wake.notify_all();
        m_Done.wait(lock, [this] { return m_Rendered == m_Requested; });
        return OK;
    }

    // This is the live buffer; pointers into it may dangle once a later advance makes it grow.
    const std::vector<float>& captured() const override { return m_Captured; }
    void clearCaptured() override { m_Captured.clear(); }

private:
    const char* BuiltInName() const
    {
        switch (m_Type)
        {
        case OUTPUTTYPE_NOSOUND: return "No sound";
        case OUTPUTTYPE_CAPTURE: return "Capture";
        default: return "WAV writer";
        }
    }

    void RenderOne()
    {
        m_Renderer->RenderBlock(m_Block.data());
        if (m_Sink == Sink::Memory)
            m_Captured.insert(m_Captured.end(), m_Block.begin(), m_Block.end());
        else if (m_Sink == Sink::WavFile && m_Wav.IsOpen())
            m_Wav.WriteFloat(m_Block.data(), m_BlockFrames);
    }

    void RunPaced()
    {
        // Blocks are counted from this one start time, so a late wake-up is made up in the next
        // round and does not add up to drift.
        const double start = GetTimeSinceStartup();
        std::uint64_t rendered = 0;
        std::unique_lock<std::mutex> lock(m_Lock);
        while (!m_Quit)
        {
            // The lock is dropped so that Stop can set m_Quit while blocks render. At most
            // m_NumBlocks of them run before the flag is looked at again.
            lock.unlock();
            const std::uint64_t due = PacedBlocksDue(GetTimeSinceStartup() - start, m_Rate, m_BlockFrames);
            rendered = PacedResumeBlock(due, rendered, m_NumBlocks);
            for (; rendered < due; ++rendered)
                RenderOne();
            lock.lock();
            // The predicate lets Stop cut the wait short.
            m_Wake.wait_for(lock, kPacingPoll, [this] { return m_Quit; });
        }
    }

    void RunStepped()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Quit || m_Rendered < m_Requested; });
            if (m_Quit)
                break;
            lock.unlock();
            RenderOne();
            lock.lock();
            // Counted after the block has reached the sink, so advance returns with its samples in
            // m_Captured.
            ++m_Rendered;
            if (m_Rendered == m_Requested)
                m_Done.notify_all();
        }
        // On quitting, an advance still waiting would hang on blocks that will not come, so the
        // counts are made equal to let it go.
        m_Rendered = m_Requested;
        m_Done.notify_all();
    }

    const int m_Type;
    const Pacing m_Pacing;
    const Sink m_Sink;
    const PlatformOutputSettings m_Settings;
    bool m_UsesFakes = false;
    bool m_HasFakes = false;
    std::vector<FakeDriver> m_Fakes;
    unsigned m_Generation = 0;

    int m_Rate = 48000;
    int m_Channels = 2;
    unsigned m_BlockFrames = 0;
    int m_NumBlocks = 1;
    std::vector<float> m_Block;
    std::vector<float> m_Captured;
    WavFileWriter m_Wav;

    Renderer* m_Renderer = nullptr;
    std::thread m_Thread;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    bool m_Quit = false;
    // This and m_Rendered serve stepped pacing alone, as RunPaced keeps its own count; Start sets
    // both back to 0.
    std::uint64_t m_Requested = 0;
    std::uint64_t m_Rendered = 0;
};
} // namespace

std::unique_ptr<Output> CreateSoftwareOutput(int outputType, Pacing pacing, Sink sink,
                                             const PlatformOutputSettings& settings)
{
    return std::make_unique<SoftwareOutput>(outputType, pacing, sink, settings);
}
} // namespace AudioKit
