#pragma once
// Sounds and channels of the audio library stand-in.
//
// A sound holds its samples in the format it was made with (PCM8/16/24/32
// or float, interleaved) plus a float copy the voices read; a sample decoded
// from MPEG or Vorbis holds only the floats, decoded straight into them, and
// one whose floats would pass kMaxSampleBytes is refused (43, memory): a song
// that long is a stream. Sources: a WAV
// file (by path, through the user file callbacks, or from memory), raw PCM
// (OPENRAW with the record's format), MPEG or Vorbis, or a user sound whose
// samples are zeroed and then pulled from the record's PCM read callback.
//
// Streams (CREATESTREAM) of MPEG, Vorbis, a user's callback or a WAV file
// still arriving decode on the mixer thread into a ring of a few seconds,
// just ahead of what their voices read; a loop, a seek or another voice
// outside the ring seeks the decoder (a user's reader through its
// set-position callback). A WAV stream whose file is still arriving plays
// what came: past it the voice starves (silence, no end) and a seek there
// answers 54 until it arrives.
//
// 3D channels (the sound's or the channel's MODE_3D) blend each side's gain
// as lerp(1, rolloff x panning, pan level); the rolloff callback (or the
// inverse rolloff of the min and max distances) and the doppler factor are
// worked out in System::update on the main thread.
//
// A channel is a handle: a slot in the system's voice table and the slot's
// generation. A handle whose voice has ended answers 36 (invalid handle).
// Channels start at the DSP clock frame of their start delay, stop at the
// end delay and pause at the pause delay; all three land on the exact frame.
// The end callback (type 0) runs in System::update, or synchronously inside
// Channel::stop; the became-virtual callback (type 1) in System::update.
//
// A non-blocking open (MODE_NONBLOCKING) returns the sound at once and runs
// on the system's loader thread; getOpenState answers loading, then ready or
// error. Until ready, the sound answers 54 to queries and plays; releasing
// it cancels the open. The record's non-blocking callback runs on the loader
// thread when the open ends.
//
// Thread contract: as the system (AudioSystem.h); callbacks run on the main
// thread, never with the model lock held.

#include "Platform/Audio/AudioKitTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace AudioKit
{
// Grows a vector without clearing the new elements: for sample buffers
// that are written in full before anything reads them.
template <class T>
struct UninitializedAllocator : std::allocator<T>
{
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class Sound;
class Channel;
class StreamDecoder;
class StreamRing;

// The most a decoded sample's floats may take: 512 MiB, 25 minutes of
// stereo at 44100 Hz.
constexpr std::size_t kMaxSampleBytes = std::size_t{512} << 20;

using MODE = unsigned;
enum : unsigned
{
    MODE_DEFAULT = 0x0,
    MODE_LOOP_OFF = 0x1,
    MODE_LOOP_NORMAL = 0x2,
    MODE_LOOP_BIDI = 0x4,
    MODE_2D = 0x8,
    MODE_3D = 0x10,
    MODE_HARDWARE = 0x20,
    MODE_SOFTWARE = 0x40,
    MODE_CREATESTREAM = 0x80,
    MODE_CREATESAMPLE = 0x100,
    MODE_CREATECOMPRESSEDSAMPLE = 0x200,
    MODE_OPENUSER = 0x400,
    MODE_OPENMEMORY = 0x800,
    MODE_OPENRAW = 0x1000,
    MODE_OPENONLY = 0x2000,
    MODE_ACCURATETIME = 0x4000,
    MODE_MPEGSEARCH = 0x8000,
    MODE_NONBLOCKING = 0x10000,
    MODE_IGNORETAGS = 0x2000000,
};

// Suggested sound types of the creation record.
enum : int
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_SAMPLEBANK = 8,
    SOUND_TYPE_MPEG = 13,
    SOUND_TYPE_OGGVORBIS = 14,
    SOUND_TYPE_RAW = 16,
    SOUND_TYPE_USER = 19,
    SOUND_TYPE_WAV = 20,
};

enum : unsigned
{
    TIMEUNIT_MS = 0x1,
    TIMEUNIT_PCM = 0x2,
    TIMEUNIT_PCMBYTES = 0x4,
};

enum : int
{
    OPENSTATE_READY = 0,
    OPENSTATE_LOADING = 1,
    OPENSTATE_ERROR = 2,
};

enum : int
{
    CHANNEL_FREE = -1,
    CHANNEL_REUSE = -2,
};

enum : int
{
    CHANNEL_CALLBACKTYPE_END = 0,
    CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1,
};

enum : unsigned
{
    DELAYTYPE_END_MS = 0,
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2,
    DELAYTYPE_DSPCLOCK_PAUSE = 3,
    DELAYTYPE_MAX = 4,
};

using SOUND_PCMREADCALLBACK = RESULT (*)(Sound* sound, void* data, unsigned datalen);
using SOUND_PCMSETPOSCALLBACK = RESULT (*)(Sound* sound, int subsound, unsigned position, unsigned postype);
using SOUND_NONBLOCKCALLBACK = RESULT (*)(Sound* sound, RESULT result);
using CHANNEL_CALLBACK = RESULT (*)(Channel* channel, int type, void* commanddata1, void* commanddata2);

// The creation record; cbsize must be 216.
struct CREATESOUNDEXINFO
{
    int cbsize;
    unsigned length;      // bytes of the source (or of a user sound's samples)
    unsigned fileoffset;  // start of the source inside its file
    int numchannels;
    int defaultfrequency;
    int format;
    unsigned decodebuffersize;
    int initialsubsound;
    int numsubsounds;
    int* inclusionlist;
    int inclusionlistnum;
    SOUND_PCMREADCALLBACK pcmreadcallback;
    SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    SOUND_NONBLOCKCALLBACK nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata;
    int suggestedsoundtype;
    FILE_OPENCALLBACK useropen;
    FILE_CLOSECALLBACK userclose;
    FILE_READCALLBACK userread;
    FILE_SEEKCALLBACK userseek;
    FILE_ASYNCREADCALLBACK userasyncread;
    FILE_ASYNCCANCELCALLBACK userasynccancel;
    int speakermap;
    void* initialsoundgroup;
    unsigned initialseekposition;
    unsigned initialseekpostype;
    int ignoresetfilesystem;
    int cddaforceaspi;
    unsigned audioqueuepolicy;
    unsigned minmidigranularity;
    int nonblockthreadid;
};
static_assert(sizeof(void*) != 8 || sizeof(CREATESOUNDEXINFO) == 216, "creation record layout");

class Sound
{
public:
    RESULT release();
    RESULT getSystemObject(System** system);
    RESULT getOpenState(int* openstate, unsigned* percentbuffered, bool* starving, bool* diskbusy);
    RESULT getLength(unsigned* length, unsigned lengthtype);
    RESULT getFormat(int* type, int* format, int* channels, int* bits);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT setDefaults(float frequency, float volume, float pan, int priority);
    RESULT setLoopPoints(unsigned loopstart, unsigned loopstarttype, unsigned loopend, unsigned loopendtype);
    RESULT getLoopPoints(unsigned* loopstart, unsigned loopstarttype, unsigned* loopend, unsigned loopendtype);
    RESULT getMode(MODE* mode);
    RESULT setMode(MODE mode);
    RESULT getNumSubSounds(int* numsubsounds);
    RESULT getSubSound(int index, Sound** subsound);
    // Byte window of the stored samples in two parts, the second wrapping
    // to the start; an offset at or past the end answers 37.
    RESULT lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2);
    RESULT unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

private:
    friend class System;
    friend class VoiceTable;
    friend class Channel;
    friend class SoundLoader;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();
    explicit Sound(System* system) : m_System(system) {}
    // Publishes the end of a non-blocking open.
    void FinishOpen(RESULT result);
    // OK when the sound is open; 54 while it loads, its failure after.
    RESULT Ready() const;
    ~Sound();
    struct StreamFile;
    // Reads what arrived of a stream's file; main thread.
    void PullStream();
    // Converts frames [first, first + count) of the stored bytes to floats.
    void RefreshFloat(std::size_t firstFrame, std::size_t frameCount);
    unsigned BytesPerFrame() const;
    // The samples lock hands out: the stored bytes, or the floats of a sound
    // that keeps only those.
    std::uint8_t* StoredBytes();
    std::size_t StoredSize() const;

    System* m_System;
    MODE m_Mode = 0;
    int m_Type = SOUND_TYPE_UNKNOWN;
    int m_Format = SOUND_FORMAT_PCM16;
    int m_Channels = 1;
    float m_Frequency = 44100.0f;
    float m_Volume = 1.0f;
    float m_Pan = 0.0f;
    int m_Priority = 128;
    std::size_t m_Frames = 0;
    unsigned m_LoopStart = 0;
    unsigned m_LoopEnd = 0;
    void* m_UserData = nullptr;
    std::vector<std::uint8_t> m_Data;
    // Written before it is read: the decoders fill it as they go, silence
    // included, so a long stream is not cleared up front.
    std::vector<float, UninitializedAllocator<float>> m_Float;
    // A decoded compressed sample: m_Data stays empty and lock writes the
    // floats the voices read directly.
    bool m_FloatOnly = false;
    // A stream whose file is still arriving: frames past m_Arrived are not
    // there yet, and a voice that reaches them starves (silence, no end).
    StreamFile* m_Stream = nullptr;
    // Frames of an arriving file read in by the main thread (release store,
    // acquired by the mixer's reads of them).
    std::atomic<std::size_t> m_Arrived{0};
    // Streams (compressed, a user's reader, a file still arriving) play from
    // a ring of a few seconds their decoder fills as the voices read; the
    // bytes it decodes from stay here.
    StreamRing* m_Ring = nullptr;
    std::vector<std::uint8_t> m_Encoded;
    // Non-blocking opens: the fields above belong to the loader until the
    // state leaves loading (release store, acquire loads).
    std::atomic<int> m_OpenState{OPENSTATE_READY};
    RESULT m_OpenResult = OK;
    std::atomic<bool> m_CancelOpen{false};
};

// A channel handle. The pointer value encodes the system, the voice slot and
// its generation; it is never dereferenced.
class Channel
{
public:
    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setPan(float pan);
    RESULT getPan(float* pan);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPriority(int priority);
    RESULT getPriority(int* priority);
    RESULT setPosition(unsigned position, unsigned postype);
    RESULT getPosition(unsigned* position, unsigned postype);
    RESULT setMode(MODE mode);
    RESULT getMode(MODE* mode);
    RESULT setDelay(unsigned delaytype, unsigned delayhi, unsigned delaylo);
    RESULT getDelay(unsigned delaytype, unsigned* delayhi, unsigned* delaylo);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    RESULT setCallback(CHANNEL_CALLBACK callback);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT isPlaying(bool* playing);
    RESULT isVirtual(bool* isvirtual);
    RESULT getCurrentSound(Sound** sound);
    RESULT set3DAttributes(const VECTOR* pos, const VECTOR* vel);
    RESULT get3DAttributes(VECTOR* pos, VECTOR* vel);
    RESULT set3DDopplerLevel(float level);
    RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    RESULT set3DPanLevel(float level);
    RESULT set3DSpread(float angle);
    RESULT setReverbProperties(const REVERB_CHANNELPROPERTIES* properties);
    RESULT getReverbProperties(REVERB_CHANNELPROPERTIES* properties);
    RESULT getSystemObject(System** system);

private:
    Channel() = delete;
    template <class Fn>
    static RESULT With(const Channel* channel, Fn&& fn);
};
} // namespace AudioKit
