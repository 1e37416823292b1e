#pragma once
// SampleClip (class id 271) and AudioClip (class id 83): the audio asset. A
// clip describes a piece of sound (rate, channels, length, load type) and
// holds the library sound that plays it through a SoundHandle. Clips loaded
// from a serialized file open their sound from a resource file region; clips
// made by a script read their samples from the script's PCM reader; clips fed
// with queued movie audio read it from a byte queue ("legacy" clips carry a
// LegacyClipData for the last two kinds and for downloads).
//
// With audio disabled every operation returns at once with nothing (no
// sound, false, zero) or with the stored values.
//
// Threads: main thread, except FinishLoadThreaded (the loading thread), the
// library's PCM callbacks (the thread that reads the sound) and
// GetQueuedAudioData.

#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <vector>

class IWWWStream;
class SoundChannel;

class SampleClip : public NamedObject
{
    ORVAN_OBJECT_CLASS(SampleClip, NamedObject, 271, "SampleClip", false)
    ORVAN_DECLARE_SERIALIZE(SampleClip)

public:
    // Unlinks the clip from the sound manager's list of modified clips.
    void CleanupBeforeDestroy() override;
    // The load state of the sound; none when audio is disabled or there is
    // no sound.
    virtual SoundHandle::LoadState GetLoadState() const;

    // What the sound manager reads.
    const StreamedResource& GetResource() const { return m_Resource; }
    const StreamedResource& GetStreamedResource() const { return m_Resource; }
    SoundHandle& GetSoundHandle() { return m_Sound; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    virtual float GetLengthSeconds() const { return m_Length; }
    virtual int GetFrequency() const { return m_Frequency; }
    virtual void Reload() {}
    virtual bool UnloadAudioData() { return true; }

    int GetLoadType() const { return m_LoadType; }
    bool GetLegacy3D() const { return m_Legacy3D; }

    // Stored fields, for the loaders and tools that fill a clip.
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    void SetFormat(int frequency, int channels, int bitsPerSample, float lengthSeconds)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bitsPerSample;
        m_Length = lengthSeconds;
    }
    void SetLoadSettings(int loadType, bool preload, bool loadInBackground, int compressionFormat)
    {
        m_LoadType = loadType;
        m_PreloadAudioData = preload;
        m_LoadInBackground = loadInBackground;
        m_CompressionFormat = compressionFormat;
    }
    void SetTrackerFormat(bool tracker) { m_IsTrackerFormat = tracker; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }
    void SetSubsoundIndex(int index) { m_SubsoundIndex = index; }

protected:
    explicit SampleClip(MemoryLabel label);
    ~SampleClip() override;

    std::int32_t m_Frequency = 0;
    std::int32_t m_Channels = 0;
    std::int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    std::int32_t m_LoadType = 0;
    SoundHandle m_Sound;
    std::int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    std::int32_t m_CompressionFormat = 0;
};

// The extra data of clips fed from a download, from queued movie audio or
// by a script.
struct LegacyClipData
{
    int m_Type = 0;
    int m_Format = 0;
    std::vector<std::uint8_t> m_QueuedData;  // guarded by the process-wide queued-data mutex
    bool m_UserCreated = false;
    std::int32_t m_UserLengthSamples = 0;
    bool m_UserStream = true;
    IWWWStream* m_Stream = nullptr;  // owned; keeps the download alive
    bool m_ExternalStream = false;
    void* m_Movie = nullptr;
    std::int32_t m_SoundPending = 3;
    ScriptingDomainPtr m_Domain = nullptr;
    ScriptingMethod m_PCMReaderMethod;
    ScriptingMethod m_PCMSetPositionMethod;
    bool m_StreamFromDownload = false;
    bool m_CompressedFromDownload = false;
};

class AudioClip : public SampleClip
{
    ORVAN_OBJECT_CLASS(AudioClip, SampleClip, 83, "AudioClip", false)
    ORVAN_DECLARE_SERIALIZE(AudioClip)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void FinishLoadThreaded() override;

    bool LoadAudioData();
    bool UnloadAudioData() override;
    void LoadSoundFromResource();
    void ReleaseSound();
    void ReleaseSoundIfSame(const SoundHandle& handle);
    bool LoadSound();
    SoundHandle CreateSoundHandle();
    // A channel of the clip's sound; a non-zero start clock delays its start
    // to that DSP clock.
    SoundChannel CreateChannel(bool paused, std::uint64_t startClock);
    AudioKit::MODE GetMode() const;
    std::uint32_t GetSoundFlags() const;

    // Prepares a clip fed by a download (through the adapter, which the clip
    // owns from then on) or by queued movie audio; false, with the reason
    // logged, for an unknown type, a streamed tracker file or Ogg Vorbis.
    bool InitStream(IWWWStream* stream, const char* url, void* movie, bool streamed, bool compressed, int type);
    void SetMovie(void* movie);
    void* GetMovie() const { return m_LegacyData != nullptr ? m_LegacyData->m_Movie : nullptr; }
    bool CreateUserSound(const char* name, std::int32_t lengthSamples, std::int32_t channels, std::int32_t frequency,
                         bool stream);
    void SetScriptCallbacks();

    bool IsReadyToPlay();
    float GetLengthSeconds() const override;
    std::uint32_t GetSampleCount() const;
    std::int32_t GetChannelCount() const;
    int GetFrequency() const override;
    bool GetData(float* data, std::uint32_t frames, std::uint32_t offset) const;
    bool SetData(const float* data, std::uint32_t frames, std::uint32_t offset);
    bool GetQueuedAudioData(void** destination, std::uint32_t count);
    void Reload() override;

    LegacyClipData* GetLegacyData() const { return m_LegacyData; }
    bool IsLegacy() const { return m_LegacyData != nullptr; }

    // The library's callbacks; the sound's user data leads to the clip.
    static AudioKit::RESULT ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned byteCount);
    static AudioKit::RESULT ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int subsound, unsigned position,
                                                         unsigned positionType);
    static AudioKit::RESULT MoviePCMRead(AudioKit::Sound* sound, void* data, unsigned byteCount);

    // "ogg" 14, "mp2" and "mp3" 13, "wav" 20, "it" 10, "xm" 21, "s3m" 17,
    // "mod" 12, else 0 (ASCII case ignored).
    static int GetTypeFromExtension(const char* extension);
    static bool IsFormatSupportedByURL(const char* extension);

protected:
    explicit AudioClip(MemoryLabel label);
    ~AudioClip() override;

private:
    LegacyClipData& EnsureLegacyData();
    SoundHandle::Instance* CreateFMODSoundFromMovie();

    LegacyClipData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PreloadedInstance = nullptr;
};

// Enters SampleClip and AudioClip into the class registration table.
void RegisterAudioClipClasses();
