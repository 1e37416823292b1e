#pragma once
// The audio library's system object: settings made before init, drivers,
// the software format, init/close/update, the 64-bit DSP clock, the system
// callback, 3D settings, channel groups, DSP units and reverbs (values only).
//
// Format: the mixer runs interleaved float32 stereo; 48000 Hz and blocks of
// 1024 frames x 4 unless set otherwise before init. Speaker modes other than
// stereo are refused (40); rates outside 8000..192000 are refused (37);
// settings after init answer 29; calls that need a running mixer before
// init answer 79.
//
// Thread contract: API calls and update on the main thread (callbacks on the
// mixer thread may call back in); one model lock, held only for a few
// instructions and never while a callback runs. The system callback runs
// inside update on the main thread. close keeps the object for another init;
// release frees it with every group and unit it made.

#include "Platform/Audio/AudioKitTypes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace AudioKit
{
class Output;
class Mixer;
class SoundLoader;

class Reverb
{
public:
    RESULT release();
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT set3DAttributes(const VECTOR* position, float mindistance, float maxdistance);
    RESULT get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance);
    RESULT setProperties(const REVERB_PROPERTIES* properties);
    RESULT getProperties(REVERB_PROPERTIES* properties);

private:
    friend class System;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();
    explicit Reverb(System* system) : m_System(system) {}
    System* m_System;
    bool m_Active = false;
    VECTOR m_Position = {0, 0, 0};
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 100.0f;
    REVERB_PROPERTIES m_Properties = {};
};

// Calls a test can make fail (fault injection).
enum class FaultPoint
{
    Init,
    GetNumDrivers,
    CreateChannelGroup,
    CreateDSP,
    AddGroup,
    AddDSP,
    Count,
};

class System
{
public:
    RESULT release();

    // Before init.
    RESULT setOutput(int output);
    RESULT getOutput(int* output);
    RESULT getNumDrivers(int* numdrivers);
    RESULT getDriverInfo(int id, char* name, int namelen, GUID* guid);
    RESULT getDriverCaps(int id, int* caps, int* controlpaneloutputrate, int* controlpanelspeakermode);
    // Before and after init; after init it reopens the output on that driver.
    RESULT setDriver(int driver);
    RESULT getDriver(int* driver);
    RESULT setSpeakerMode(int speakermode);
    RESULT getSpeakerMode(int* speakermode);
    RESULT setDSPBufferSize(unsigned bufferlength, int numbuffers);
    RESULT getDSPBufferSize(unsigned* bufferlength, int* numbuffers);
    RESULT setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels, int resamplemethod);
    RESULT getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                             int* resamplemethod, int* bits);
    RESULT setSoftwareChannels(int numsoftwarechannels);
    RESULT getSoftwareChannels(int* numsoftwarechannels);
    RESULT setStreamBufferSize(unsigned filebuffersize, unsigned filebuffersizetype);
    RESULT getStreamBufferSize(unsigned* filebuffersize, unsigned* filebuffersizetype);
    RESULT setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose, FILE_READCALLBACK userread,
                         FILE_SEEKCALLBACK userseek, FILE_ASYNCREADCALLBACK userasyncread,
                         FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign);
    RESULT getVersion(unsigned* version);

    RESULT init(int maxchannels, unsigned flags, void* extradriverdata);
    RESULT close();
    RESULT update();

    RESULT getDSPClock(unsigned* hi, unsigned* lo);
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback);
    RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                   const VECTOR* up);
    RESULT get3DListenerAttributes(int listener, VECTOR* pos, VECTOR* vel, VECTOR* forward, VECTOR* up);
    RESULT setReverbProperties(const REVERB_PROPERTIES* properties);
    RESULT getReverbProperties(REVERB_PROPERTIES* properties);

    RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    RESULT createDSP(const DSP_DESCRIPTION* description, DSP** dsp);
    // The library's built-in effects are not offered here: every type answers 80.
    RESULT createDSPByType(int type, DSP** dsp);
    RESULT createReverb(Reverb** reverb);

    // Sounds and channels (Sound.h).
    RESULT createSound(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT createStream(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    // Channels start in the master group; CHANNEL_FREE takes a free voice.
    RESULT playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    // A custom unit as a generator: its read callback fills each block (in
    // stereo at the output rate, input silent) while the channel sounds;
    // volume, pan, 3D, delays and pause apply as to sounds. Releasing the
    // unit ends its channels.
    RESULT playDSP(int channelid, DSP* dsp, bool paused, Channel** channel);
    RESULT getChannelsPlaying(int* channels);

    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

    // This library's own: the running output (null before init), for the
    // stepped outputs' advance and captured samples.
    Output* getOutputHandle() const { return m_Output.get(); }
    // This library's own: returns once no non-blocking open is queued or
    // running (tests wait for the loader with it instead of sleeping).
    void waitForLoads();
    // Tests: the next count calls at that point answer result.
    void injectFault(FaultPoint point, RESULT result, int count = 1);

private:
    friend class DSP;
    friend class ChannelGroup;
    friend class Reverb;
    friend class Mixer;
    friend class Sound;
    friend class Channel;
    friend class VoiceTable;
    friend class SoundLoader;
    friend struct SystemTestAccess;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();
    friend RESULT System_Create(System** system);

    System();
    ~System();

    RESULT TakeFault(FaultPoint point);
    // The output that answers driver questions, made on first need; null
    // with result set when there is none.
    Output* DriverOutput(RESULT* result);
    RESULT CreateGroupLocked(const char* name, ChannelGroup** group);
    void DestroyGroupLocked(ChannelGroup* group);
    void DisconnectLocked(DSP* dsp, bool inputs, bool outputs);
    void RetireLocked(DSPConnection* connection);
    // Frees the retired connections; lock held, no block in progress.
    void FreeRetiredLocked();
    RESULT ConnectLocked(DSP* output, DSP* input, DSPConnection** connection);
    void AllocateBuffersLocked(DSP* dsp);
    void FreeUnit(DSP* dsp);
    // The unit's blocks, but an output block that is the caller's memory.
    void FreeBuffers(DSP* dsp);
    // The release callback of a custom unit, then its memory.
    void FinishRelease(DSP* dsp);
    // Grows the mixer's plan arrays for extra more units and their
    // connections, between blocks; nothing on the mixer thread.
    void ReservePlanLocked(std::unique_lock<std::mutex>& lock, std::size_t extra);
    // Waits until a block that was in progress when called has ended.
    void WaitForBlockEnd(std::unique_lock<std::mutex>& lock);
    RESULT OpenOutput(int driver);
    void StopOutput();
    // Runs fn on the channel's live voice under the model lock; 36 when stale.
    template <class Fn>
    RESULT WithVoice(const Channel* channel, Fn& fn);
    RESULT StopChannel(const Channel* channel);
    // Ends the voice in the slot; the end callback runs first, without the lock.
    void StopSlot(int slot, bool callback);
    // Fills a new sound from its source; any thread (the loader's for
    // non-blocking opens), the sound not yet playable.
    RESULT OpenSound(Sound* made, const char* name_or_data, unsigned mode, const CREATESOUNDEXINFO* exinfo,
                     const std::atomic<bool>* cancel);
    void StartLoader();
    void StopLoader();
    // Frees a sound whose open was cancelled.
    void DiscardSound(Sound* sound);
    // Real and virtual voices, then the end and became-virtual callbacks.
    void UpdateVoices();
    // 3D gains and doppler; the rolloff callback runs here, on the main thread.
    void Update3D();
    void MarkGraphChanged() { m_GraphVersion.fetch_add(1, std::memory_order_release); }

    std::mutex m_Lock;
    std::condition_variable m_BlockEnded;

    // Settings.
    int m_OutputType = OUTPUTTYPE_AUTODETECT;
    int m_Driver = 0;
    int m_SpeakerMode = SPEAKERMODE_STEREO;
    unsigned m_BufferLength = 1024;
    int m_NumBuffers = 4;
    int m_SampleRate = 48000;
    int m_Format = SOUND_FORMAT_PCMFLOAT;
    int m_OutputChannels = 2;
    int m_MaxInputChannels = 6;
    int m_Resampler = DSP_RESAMPLER_LINEAR;
    int m_SoftwareChannels = 64;
    int m_MaxChannels = 0;
    unsigned m_StreamBufferSize = 16384;
    unsigned m_StreamBufferType = 0;
    FILE_OPENCALLBACK m_FileOpen = nullptr;
    FILE_CLOSECALLBACK m_FileClose = nullptr;
    FILE_READCALLBACK m_FileRead = nullptr;
    FILE_SEEKCALLBACK m_FileSeek = nullptr;
    SYSTEM_CALLBACK m_Callback = nullptr;
    CB_3D_ROLLOFFCALLBACK m_RolloffCallback = nullptr;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    VECTOR m_Listener[4] = {};
    REVERB_PROPERTIES m_ReverbProperties = {};
    void* m_UserData = nullptr;
    RESULT m_Faults[static_cast<int>(FaultPoint::Count)] = {};
    int m_FaultCounts[static_cast<int>(FaultPoint::Count)] = {};

    // Model, guarded by m_Lock.
    bool m_Initialized = false;
    std::unique_ptr<Output> m_Output;
    std::unique_ptr<Output> m_DriverQuery;  // answers driver questions before init
    ChannelGroup* m_Master = nullptr;
    DSP* m_Root = nullptr;
    std::vector<ChannelGroup*> m_Groups;
    std::vector<DSP*> m_Units;
    std::vector<Reverb*> m_Reverbs;
    // Released on the mixer thread; finished by update. Capacity kept at
    // the unit count so the mixer thread never grows it.
    std::vector<DSP*> m_Deferred;
    // Connections taken out of the network; a block in progress may still
    // read them, so they are freed between blocks by update and close.
    std::vector<DSPConnection*> m_Retired;
    // Odd while a block renders.
    std::uint64_t m_BlockSerial = 0;
    std::size_t m_ConnectionCount = 0;
    // The mixers' walk mark (Mixer::Rebuild, under the lock).
    unsigned m_PlanMark = 0;

    std::atomic<unsigned> m_GraphVersion{1};
    std::atomic<std::uint64_t> m_DSPClock{0};
    std::unique_ptr<Mixer> m_Mixer;

    // Sounds and voices, guarded by m_Lock.
    unsigned m_SystemId = 0;
    std::unique_ptr<VoiceTable> m_Voices;
    std::vector<Sound*> m_Sounds;
    // Main thread only.
    std::unique_ptr<SoundLoader> m_Loader;
};
} // namespace AudioKit
