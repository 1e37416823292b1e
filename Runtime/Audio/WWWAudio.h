#pragma once
// The web-stream adapter: an audio clip made from a download reads the
// bytes received so far through it, while the download is still running.
// IWWWStream is what the clip sees; WWWAudio forwards to the download, on
// which it holds one reference, and clears the download's clip pointer
// when it goes. The library file callbacks below read a download through
// an adapter, each access between LockPartialData and UnlockPartialData.
//
// The adapter is made and destroyed on the main thread; the file callbacks
// run on the library's stream reader while the download keeps receiving.

#include "Platform/Audio/AudioKitTypes.h"
#include "Runtime/Audio/SoundManager.h"

#include <cstdint>

class WWW;
class AudioClip;
class AudioManager;

class IWWWStream
{
public:
    virtual ~IWWWStream() = default;
    virtual bool IsDone() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The estimated total size in bytes.
    virtual std::uint32_t GetSize() = 0;
    virtual const std::uint8_t* GetPartialData() = 0;
    virtual std::uint32_t GetPartialSize() = 0;
};

class WWWAudio final : public IWWWStream
{
public:
    explicit WWWAudio(WWW* download);
    ~WWWAudio() override;
    WWWAudio(const WWWAudio&) = delete;
    WWWAudio& operator=(const WWWAudio&) = delete;

    bool IsDone() override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    // The received size divided by the progress; the received size itself
    // while the progress is not above 0 or the estimate is not finite or
    // smaller; at most the largest 32-bit count.
    std::uint32_t GetSize() override;
    const std::uint8_t* GetPartialData() override;
    std::uint32_t GetPartialSize() override;

private:
    WWW* m_Download;
};

// The library file callbacks over an adapter (the open callback's name is
// the adapter). Results: 0, 20 a seek past what arrived or past the size
// estimate, 22 a short read, 37 a null name or handle, 54 nothing received
// yet or a read position past what arrived.
AudioKit::RESULT WWWAudioOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
AudioKit::RESULT WWWAudioClose(void* handle, void* userData);
AudioKit::RESULT WWWAudioRead(void* handle, void* buffer, unsigned count, unsigned* bytesRead, void* userData);
AudioKit::RESULT WWWAudioSeek(void* handle, unsigned position, void* userData);

// The creation mode of a download-fed sound of the type.
AudioKit::MODE GetWWWSoundMode(int type, bool stream, bool compressed);

// A library sound that reads the download through the adapter; null without
// a library system or when the library refused (its error stays in the
// manager's last-error fields, nothing is logged).
SoundHandle::Instance* CreateFMODSoundFromWWW(AudioManager& manager, IWWWStream* stream, int type, int format,
                                              int frequency, int channels, bool streamed, bool compressed,
                                              AudioClip* clip);

// Makes a clip that reads the download; null when the clip refuses it (its
// message is logged), in which case the download keeps no extra reference.
AudioClip* CreateAudioClipFromWWW(WWW* download, bool stream, bool compressed, int audioType);
