/*
 * Feeds the mix to SDL, whose callback asks for a number of samples of its own while the renderer
 * gives whole blocks. Open fixes the format and sizes m_Carry, Start hands over the renderer and
 * lets the device run, and from then on Callback and Fill work on SDL's thread until Stop. The
 * renderer pointer changes under the device lock, which SDL holds around the callback, so Fill
 * takes no lock itself. Driver ids are indices into SDL's current list and are checked afresh at
 * each use.
 */
#include "Platform/Audio/OutputInternal.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace AudioKit
{
namespace
{
// The machine's sound device through SDL2. The device's callback thread is
// the mixer thread: it renders whole blocks into a one-block carry-over and
// hands out as many frames as the device asks for.
class DeviceOutput final : public Output
{
public:
    DeviceOutput()
    {
        // A failure here is kept, not reported: the driver count then stays 0, so Open answers
        // ERR_OUTPUT_INIT.
        m_SubsystemReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        m_LastDriverCount = CountDrivers();
    }

    ~DeviceOutput() override
    {
        Stop();
        Close();
        if (m_SubsystemReady)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int GetOutputType() const override { return OUTPUTTYPE_DEVICE; }

    int GetNumDrivers() override { return CountDrivers(); }

    RESULT GetDriverInfo(int id, char* name, int namelen, GUID* guid) override
    {
        const char* deviceName = DriverName(id);
        if (deviceName == nullptr)
            return ERR_INVALID_PARAM;
        CopyDriverName(deviceName, name, namelen);
        if (guid != nullptr)
            *guid = MakeDriverGUID(deviceName);
        return OK;
    }

    RESULT GetDriverCaps(int id, int* caps, int* rate, int* speakermode) override
    {
        if (DriverName(id) == nullptr)
            return ERR_INVALID_PARAM;
        if (caps != nullptr)
            *caps = CAPS_OUTPUT_FORMAT_PCMFLOAT;
        if (rate != nullptr)
            *rate = 48000;
        if (speakermode != nullptr)
            *speakermode = SPEAKERMODE_STEREO;
        return OK;
    }

    RESULT Open(int driver, int rate, int channels, unsigned blockFrames, int numBlocks) override
    {
        (void)numBlocks;
        const char* deviceName = DriverName(driver);
        if (deviceName == nullptr)
            return ERR_OUTPUT_INIT;
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof(want));
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        // The samples field has 16 bits, so 70000 frames become 65535 here where a plain cast
        // would give 4464. m_Carry keeps the full block size.
        want.samples = static_cast<Uint16>(blockFrames > 0xFFFF ? 0xFFFF : blockFrames);
        want.callback = &DeviceOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have;
        // With no allowed changes SDL converts from the wanted format itself, so Fill can count on
        // floats in the given channel count. The device opens paused, which lets m_Carry be set up
        // below before a callback can run.
        m_Device = SDL_OpenAudioDevice(deviceName, 0, &want, &have, 0);
        if (m_Device == 0)
            return ERR_OUTPUT_INIT;
        m_Channels = channels;
        m_BlockFrames = blockFrames;
        m_Carry.assign(static_cast<std::size_t>(blockFrames) * channels, 0.0f);
        m_CarryFrames = 0;
        return OK;
    }

    RESULT Start(Renderer* renderer) override
    {
        if (m_Device == 0)
            return ERR_UNINITIALIZED;
        SDL_LockAudioDevice(m_Device);
        m_Renderer = renderer;
        SDL_UnlockAudioDevice(m_Device);
        SDL_PauseAudioDevice(m_Device, 0);
        return OK;
    }

    void Stop() override
    {
        if (m_Device == 0)
            return;
        SDL_PauseAudioDevice(m_Device, 1);
        // Taking the device lock waits for a callback in progress.
        SDL_LockAudioDevice(m_Device);
        // From here a late callback writes silence, and the renderer is no longer touched by the
        // device.
        m_Renderer = nullptr;
        SDL_UnlockAudioDevice(m_Device);
    }

    void Close() override
    {
        if (m_Device != 0)
        {
            SDL_CloseAudioDevice(m_Device);
            m_Device = 0;
        }
    }

    bool PollDeviceListChanged() override
    {
        const int count = CountDrivers();
        if (count == m_LastDriverCount)
            return false;
        // Remembering the count reports a change once: going from 2 to 3 gives true, the next poll
        // false.
        m_LastDriverCount = count;
        return true;
    }

private:
    int CountDrivers() const
    {
        if (!m_SubsystemReady)
            return 0;
        const int count = SDL_GetNumAudioDevices(0);
        // SDL answers a negative count when it cannot list the devices; that is treated as none.
        return count < 0 ? 0 : count;
    }

    const char* DriverName(int id) const
    {
        if (id < 0 || id >= CountDrivers())
            return nullptr;
        return SDL_GetAudioDeviceName(id, 0);
    }

    static void Callback(void* userData, Uint8* stream, int len)
    {
        static_cast<DeviceOutput*>(userData)->Fill(reinterpret_cast<float*>(stream),
                                                   static_cast<std::size_t>(len) / sizeof(float));
    }

    // Drains m_Carry and renders again whenever it is empty. With 512 stereo frames a block (1024
    // samples) and a request for 1536, it renders, copies 1024, renders, copies 512 and leaves 256
    // frames; the next call resumes at sample 1024 - 512 = 512.
    void Fill(float* out, std::size_t samples)
    {
        if (m_Renderer == nullptr || m_BlockFrames == 0)
        {
            std::memset(out, 0, samples * sizeof(float));
            return;
        }
        const std::size_t blockSamples = m_Carry.size();
        while (samples > 0)
        {
            if (m_CarryFrames == 0)
            {
                m_Renderer->RenderBlock(m_Carry.data());
                m_CarryFrames = m_BlockFrames;
            }
            const std::size_t available = static_cast<std::size_t>(m_CarryFrames) * m_Channels;
            const std::size_t count = available < samples ? available : samples;
            std::memcpy(out, m_Carry.data() + (blockSamples - available), count * sizeof(float));
            out += count;
            samples -= count;
            m_CarryFrames -= static_cast<unsigned>(count / m_Channels);
        }
    }

    bool m_SubsystemReady = false;
    int m_LastDriverCount = 0;
    SDL_AudioDeviceID m_Device = 0;
    int m_Channels = 2;
    unsigned m_BlockFrames = 0;
    std::vector<float> m_Carry;
    // Frames of m_Carry not yet handed out; they sit at its end.
    unsigned m_CarryFrames = 0;
    Renderer* m_Renderer = nullptr;
};
} // namespace

std::unique_ptr<Output> CreateDeviceOutput()
{
    return std::make_unique<DeviceOutput>();
}
} // namespace AudioKit
