// Arbitrary bytes as a sound file, opened twice: as a sample from memory,
// and as a stream through user file callbacks whose reads stop short by
// amounts taken from the input. Byte 0 seeds the read lengths; the rest is
// the file. Nothing may read outside the buffers or loop without bound; a
// file we cannot play must fail with a result code.

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/Sound.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
struct FuzzFile
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::uint32_t seed;
};

FuzzFile s_File;

AudioKit::RESULT FuzzOpen(const char*, int, unsigned* filesize, void** handle, void**)
{
    s_File.at = 0;
    *filesize = static_cast<unsigned>(s_File.size);
    *handle = &s_File;
    return AudioKit::OK;
}

AudioKit::RESULT FuzzClose(void*, void*)
{
    return AudioKit::OK;
}

AudioKit::RESULT FuzzRead(void* handle, void* buffer, unsigned size, unsigned* read, void*)
{
    FuzzFile* file = static_cast<FuzzFile*>(handle);
    file->seed = file->seed * 1103515245u + 12345u;
    // Short reads of 1 .. size bytes.
    const std::size_t want = std::min<std::size_t>(size, 1 + (file->seed >> 16) % std::max(1u, size));
    const std::size_t got = std::min(want, file->size - file->at);
    std::memcpy(buffer, file->data + file->at, got);
    file->at += got;
    *read = static_cast<unsigned>(got);
    return got == 0 ? AudioKit::ERR_FILE_EOF : AudioKit::OK;
}

AudioKit::RESULT FuzzSeek(void* handle, unsigned position, void*)
{
    FuzzFile* file = static_cast<FuzzFile*>(handle);
    if (position > file->size)
        return AudioKit::ERR_FILE_COULDNOTSEEK;
    file->at = position;
    return AudioKit::OK;
}

AudioKit::System* System()
{
    static AudioKit::System* system = [] {
        AudioKit::PlatformOutputSettings settings;
        settings.outputType = AudioKit::OUTPUTTYPE_CAPTURE;
        AudioKit::SetPlatformOutput(settings);
        AudioKit::System* made = nullptr;
        AudioKit::System_Create(&made);
        made->init(8, 0, nullptr);
        return made;
    }();
    return system;
}

// Renders a block; the capture output keeps what it rendered, so it is
// emptied each time.
void Render(AudioKit::System* system)
{
    system->getOutputHandle()->advance(256);
    system->getOutputHandle()->clearCaptured();
}

void OpenBothWays(const std::uint8_t* data, std::size_t size, int suggestedType)
{
    if (size < 1)
        return;
    AudioKit::System* system = System();
    AudioKit::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned>(size - 1);
    info.suggestedsoundtype = suggestedType;
    AudioKit::Sound* sound = nullptr;
    if (size > 1 && system->createSound(reinterpret_cast<const char*>(data + 1),
                                        AudioKit::MODE_OPENMEMORY | AudioKit::MODE_CREATESAMPLE, &info,
                                        &sound) == AudioKit::OK)
    {
        AudioKit::Channel* channel = nullptr;
        if (system->playSound(AudioKit::CHANNEL_FREE, sound, false, &channel) == AudioKit::OK)
            Render(system);
        sound->release();
    }
    s_File = {data + 1, size - 1, 0, data[0]};
    info = {};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = suggestedType;
    info.useropen = &FuzzOpen;
    info.userclose = &FuzzClose;
    info.userread = &FuzzRead;
    info.userseek = &FuzzSeek;
    if (system->createStream("fuzz", AudioKit::MODE_CREATESTREAM, &info, &sound) == AudioKit::OK)
    {
        // Streams decode on the mixer thread as they play.
        AudioKit::Channel* channel = nullptr;
        if (system->playSound(AudioKit::CHANNEL_FREE, sound, false, &channel) == AudioKit::OK)
        {
            Render(system);
            system->update();
            Render(system);
        }
        sound->release();
    }
    system->update();
}
} // namespace
