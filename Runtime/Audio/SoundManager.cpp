/*
 * Opens sounds through the audio library, follows their loading, starts playback on them and frees
 * them when no longer wanted. A manager keeps each integrated instance in one of three lists,
 * loading, loaded or disposed, and its Update moves instances between them and starts the channels
 * that waited for a load. Handles are counted weak references: they share a small block with the
 * instance and read null once it is cut off. Disposing only moves an instance to the disposed
 * list, and the next Update destroys it, so code still running on an instance can finish. Playback
 * and disposal reach the manager through the global pointer, so it must be set first.
 */
#include "Runtime/Audio/SoundManager.h"

#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/SoundManager";
SoundManager* g_SoundManager = nullptr;

void Log(const std::string& message, SampleClip* clip, std::uint32_t mode)
{
    // The clip's instance ID ties the log entry to the clip, and 0 stands for no clip.
    ReportLogEntry(message.c_str(), 0, kSourceFile, 0, mode, clip != nullptr ? clip->GetInstanceID() : 0);
}

// Ten milliseconds of the engine's clock, which tests and headless hosts
// may step themselves.
void WaitTenMilliseconds()
{
    // The limit is measured on the engine's clock, while the sleep uses real time and only keeps
    // the loop from spinning. The loop ends once that clock has moved by 10 ms, so whoever steps
    // the clock must advance it.
    const double start = GetTimeSinceStartup();
    while (GetTimeSinceStartup() - start < 0.010)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Subsound lookup on a container; null when it has none or the index fails.
AudioKit::Sound* FindSubSound(AudioKit::Sound* sound, int index)
{
    int count = 0;
    // A failed query is reported and leaves the count at 0, so the sound is then treated as having
    // no subsounds.
    ORVAN_AUDIO_REPORT(sound->getNumSubSounds(&count), "sound->getNumSubSounds (&numSubSounds)");
    if (count < 1)
        return nullptr;
    AudioKit::Sound* sub = nullptr;
    if (sound->getSubSound(index, &sub) != AudioKit::OK)
        return nullptr;
    return sub;
}

// Final states are the ones UpdateLoadState does not leave: loaded and failed. An instance in any
// other state may still have an open running in the library.
bool LoadFinal(SoundHandle::LoadState state)
{
    return state == SoundHandle::kLoadStateLoaded || state == SoundHandle::kLoadStateFailed;
}

// Gives back one reference and deletes the shared block with the last one. It frees the block
// only, not the instance it points to. The acquire-release order makes earlier writes to the block
// visible to the thread that deletes it.
void ReleaseWeak(SoundWeakData* data)
{
    if (data != nullptr && data->m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete data;
}
} // namespace

// Logs a call made off the main thread and then ends the process. Under native tests it returns
// instead, so the guarded method goes on after the log entry.
void AudioMainThreadGuard(const char* signature)
{
    if (CurrentThread::IsMainThread())
        return;
    const std::string message = std::string("Function ") + signature + " may only be called from main thread!";
    ReportLogEntry(message.c_str(), 0, kSourceFile, 0, kLogModeError, 0);
    if (!ShouldRunNativeTests())
        std::abort();
}

const char* SoundUserDataGeneric::InstanceTypeText()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

const char* SoundUserDataGeneric::ChannelTypeText()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

std::uint32_t SoundUserDataGeneric::InstanceTag()
{
    // Computed once, on the first call, from the type text. Changing the text therefore changes
    // the tag as well.
    static const std::uint32_t tag = ComputeCRC32(InstanceTypeText(), std::strlen(InstanceTypeText()));
    return tag;
}

std::uint32_t SoundUserDataGeneric::ChannelTag()
{
    static const std::uint32_t tag = ComputeCRC32(ChannelTypeText(), std::strlen(ChannelTypeText()));
    return tag;
}

SoundManager* GetSoundManager()
{
    return g_SoundManager;
}

// Stores the pointer without taking ownership. The manager's destructor clears it again if it
// still points to that manager.
void SetSoundManager(SoundManager* manager)
{
    g_SoundManager = manager;
}

// ---- SoundHandle

SoundHandle::SoundHandle(Instance* instance)
{
    // An instance that was disposed has already given up its block, so a handle made from it is
    // null instead of pointing at something about to be destroyed.
    if (instance != nullptr && instance->m_WeakData != nullptr)
    {
        m_Data = instance->m_WeakData;
        m_Data->m_Count.fetch_add(1, std::memory_order_relaxed);
    }
}

// A copy shares the block, not a direct pointer to the instance, so all copies turn null together
// when the instance is cut off.
SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    AudioMainThreadGuard("SoundHandle::SoundHandle(const SoundHandle &)");
    if (m_Data != nullptr)
        m_Data->m_Count.fetch_add(1, std::memory_order_relaxed);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    AudioMainThreadGuard("SoundHandle &SoundHandle::operator=(const SoundHandle &)");
    // Covers self-assignment as well as two handles to one instance. No count changes, so nothing
    // can be disposed by accident.
    if (other.m_Data == m_Data)
        return *this;
    SoundWeakData* next = other.m_Data;
    // The new reference is taken before the old one is dropped, because Release may dispose the
    // old instance and drop further handles on the way.
    if (next != nullptr)
        next->m_Count.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Data = next;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

// Drops this handle's reference and lets the instance check whether it was the last one. The
// handle is null afterwards and a second call does nothing.
void SoundHandle::Release()
{
    SoundWeakData* old = m_Data;
    if (old == nullptr)
        return;
    // Cleared before anything else runs, so code reached from the release below already sees an
    // empty handle.
    m_Data = nullptr;
    // The target is read before ReleaseWeak, since that call may delete the block. A null target
    // means the instance is gone or cut off, and then there is nothing left to check.
    Instance* instance = static_cast<Instance*>(old->m_Target);
    ReleaseWeak(old);
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::operator->() const
{
    // Returns null for an empty handle and for one whose instance is gone, so callers must test
    // the handle before using the arrow.
    return m_Data != nullptr ? static_cast<Instance*>(m_Data->m_Target) : nullptr;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AudioMainThreadGuard("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // The handle passes itself by reference because the instance may point it at a fresh copy of
    // the sound.
    return instance->CreateChannel(*this, paused);
}

bool SoundHandle::IsStreamedFromResource() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr && (instance->m_Mode & AudioKit::MODE_CREATESTREAM) != 0 &&
           instance->m_Resource.m_Size != 0;
}

// Makes the clip let go of this sound, but only when the clip's own handle still points to the
// same instance. A clip that has since taken another sound, or an extra copy made for one play, is
// left alone.
void SoundHandle::ReleaseFromClip()
{
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_Clip == nullptr)
        return;
    SoundHandle& clipHandle = instance->m_Clip->GetSoundHandle();
    if (clipHandle.GetInstance() == instance)
        clipHandle.Release();
}

// ---- SoundHandle::Instance

SoundHandle::Instance::Instance(AudioKit::MODE mode, SampleClip* clip) : m_Mode(mode), m_Clip(clip)
{
    // The user data is handed to the library as a bare pointer into this object, so the instance
    // must not move and must outlive its library sound. DestroyInstance keeps to that by releasing
    // the sound first.
    m_UserData.m_Tag = SoundUserDataGeneric::InstanceTag();
    m_UserData.m_Object = this;
    m_UserData.m_TypeText = SoundUserDataGeneric::InstanceTypeText();
    m_WeakData = new SoundWeakData;
    m_WeakData->m_Target = this;
}

SoundHandle::Instance::~Instance()
{
    // An instance disposed through the manager alone still has its block here. Cutting it now
    // turns the remaining handles null instead of leaving them pointing at freed memory.
    CutWeakPointer();
    LeaveCloneRing();
}

void SoundHandle::Instance::CutWeakPointer()
{
    if (m_WeakData == nullptr)
        return;
    // The target is cleared before the instance gives up its own reference. If handles remain, the
    // block lives on and they read null; otherwise it is deleted here.
    m_WeakData->m_Target = nullptr;
    SoundWeakData* data = m_WeakData;
    m_WeakData = nullptr;
    ReleaseWeak(data);
}

// Joins the two neighbours and leaves this instance linked to itself. That makes a second call
// harmless, which matters because both Dispose and the destructor call it.
void SoundHandle::Instance::LeaveCloneRing()
{
    m_ClonePrevious->m_CloneNext = m_CloneNext;
    m_CloneNext->m_ClonePrevious = m_ClonePrevious;
    m_CloneNext = this;
    m_ClonePrevious = this;
}

// Polls the library once and moves the load on by at most one step. A sound inside a container
// needs two steps, first the container and then the subsound, so it takes at least two updates to
// become loaded. A poll that fails changes nothing and is repeated at the next update.
void SoundHandle::Instance::UpdateLoadState()
{
    AudioMainThreadGuard("void SoundHandle::Instance::UpdateLoadState()");
    int openState = 0;
    if (m_LoadState == kLoadStateLoadingContainer)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&openState, nullptr, nullptr, nullptr) != AudioKit::OK)
            return;
        if (openState == AudioKit::OPENSTATE_READY)
        {
            if (AudioKit::Sound* sub = FindSubSound(m_FSB, m_SubSoundIndex))
            {
                // The container stays in m_FSB because the subsound belongs to it. DestroyInstance
                // later releases the container, not the subsound.
                m_Sound = sub;
                m_LoadState = kLoadStateLoadingSound;
            }
            else
            {
                // Without a matching subsound the opened file is itself the sound. Moving the
                // pointer instead of copying it leaves one owner, so it is released once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (openState == AudioKit::OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&openState, nullptr, nullptr, nullptr) != AudioKit::OK)
            return;
        if (openState == AudioKit::OPENSTATE_READY)
        {
            // The subsound is an object of its own, so the user data given when the container was
            // opened has to be set on it too.
            ORVAN_AUDIO_REPORT(m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoadStateLoaded;
        }
        else if (openState == AudioKit::OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

// Returns a channel that plays at once, one that waits for a load or for the streaming system, or
// null on failure. Waiting channels are linked as pending, and StartPending gives them a library
// voice later. The handle may come back pointing at a different instance.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AudioMainThreadGuard("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    SoundManager* manager = GetSoundManager();
    if (m_LoadState == kLoadStateFailed || manager == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        Log("Error: Trying to play disposed sound!\n", m_Clip, kLogModeError);
        return SoundChannel();
    }
    // Such a sound allows one playback per instance. The first play uses this instance, and a
    // further one, while a channel is still linked, opens a separate copy with the same resource,
    // mode and flags.
    if ((m_Flags & kSoundFlagInstancePerPlay) != 0 && !m_Channels.empty())
    {
        // The last argument forces a new open. Otherwise GetHandle could return this very instance
        // when the sound is shared.
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* instance = fresh.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        // Into this instance's ring, just before it.
        instance->m_CloneNext = this;
        // The new instance's own links are set before the neighbours are changed. The last step
        // overwrites m_ClonePrevious, which the two lines before it still need.
        instance->m_ClonePrevious = m_ClonePrevious;
        m_ClonePrevious->m_CloneNext = instance;
        m_ClonePrevious = instance;
        if (instance->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // Repoints the caller's handle, so the new channel and the caller both refer to the copy.
        // This instance is kept by the handles its other users hold.
        handle = fresh;
        // The recursion stops after one level, because a fresh copy has no channels and skips the
        // branch above.
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannelInstance* channel = new SoundChannelInstance(handle, paused);
        channel->LinkInto(instance, true);
        return SoundChannel(channel);
    }

    if (m_LoadState == kLoadStateLoaded)
    {
        SoundChannelInstance* channel = new SoundChannelInstance(handle, paused);
        AudioKit::Channel* library = nullptr;
        // The voice is started paused so that the channel object can take it over and apply its
        // values before anything is heard. The pause the caller asked for is held by the channel
        // object.
        const AudioKit::RESULT result =
            manager->GetSystem()->playSound(AudioKit::CHANNEL_FREE, m_Sound, true, &library);
        if (result == AudioKit::OK && library != nullptr)
        {
            channel->SetFMODChannel(library);
            channel->LinkInto(this, false);
            return SoundChannel(channel);
        }
        // The library cannot start the stream yet. The channel is kept as pending rather than
        // dropped, and Update tries again, so the caller gets a valid channel either way.
        if (result == AudioKit::ERR_NOTREADY)
        {
            Log(std::string("Streaming system overload -- deferring playback. FMOD Error: ") +
                    AudioKit::ErrorString(result),
                m_Clip, kLogModeWarning);
            channel->LinkInto(this, true);
            return SoundChannel(channel);
        }
        if (result == AudioKit::ERR_CHANNEL_ALLOC)
            Log("Ran out of virtual channels. Sound will not be played.", m_Clip, kLogModeWarning);
        else
            Log(std::string("Sound could not be played. FMOD Error: ") + AudioKit::ErrorString(result), m_Clip,
                kLogModeError);
        // The channel was not linked to this instance and no SoundChannel refers to it yet, so it
        // is deleted directly.
        delete channel;
        return SoundChannel();
    }

    // The sound is still loading. The channel collects the caller's settings in its buffer until
    // StartPending binds it to a voice.
    SoundChannelInstance* channel = new SoundChannelInstance(handle, paused);
    channel->LinkInto(this, true);
    return SoundChannel(channel);
}

// Stops all channels, cuts the handles off and hands the instance to the manager's disposed list.
// The object still exists on return; a later Update deletes it.
void SoundHandle::Instance::Dispose()
{
    AudioMainThreadGuard("void SoundHandle::Instance::Dispose()");
    // Holds one extra reference during the loop. A stopped channel drops its own handle as it is
    // destroyed, and without this one the count could fall to 1 and start a disposal in the middle
    // of the loop.
    SoundHandle self(this);
    // A started channel's Stop destroys it; an unstarted one stays, stopped.
    for (auto it = m_Channels.begin(); it != m_Channels.end();)
    {
        // The iterator moves on before Stop, since Stop may destroy the channel and remove its
        // list entry.
        SoundChannelInstance* channel = *it++;
        channel->Stop();
    }
    CutWeakPointer();
    LeaveCloneRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own reference, so no handle is left. With two handles the
    // count is 3, and only the second release gets here with 1. An instance still loading is left
    // alone, as is one already cut off by Dispose.
    if (m_WeakData != nullptr && m_WeakData->m_Count.load(std::memory_order_acquire) == 1 && LoadFinal(m_LoadState))
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

unsigned SoundHandle::Instance::GetLengthPCM() const
{
    // Until the load is finished the length reads as 0, so 0 can mean "not known yet" as well as
    // "empty". The other getters below follow the same rule.
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    unsigned length = 0;
    ORVAN_AUDIO_REPORT(m_Sound->getLength(&length, AudioKit::TIMEUNIT_PCM),
                       "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)");
    return length;
}

float SoundHandle::Instance::GetLengthMS() const
{
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    unsigned length = 0;
    ORVAN_AUDIO_REPORT(m_Sound->getLength(&length, AudioKit::TIMEUNIT_MS),
                       "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
    return static_cast<float>(length);
}

int SoundHandle::Instance::GetNumChannels() const
{
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    int channels = 0;
    ORVAN_AUDIO_REPORT(m_Sound->getFormat(nullptr, nullptr, &channels, nullptr),
                       "instance->m_Sound->getFormat(NULL, NULL, &channels, NULL)");
    return channels;
}

float SoundHandle::Instance::GetFrequency() const
{
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    float frequency = 0.0f;
    ORVAN_AUDIO_REPORT(m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr),
                       "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

namespace
{
// These are the uncompressed formats that WriteSamples and ReadSamples can convert. A format added
// here needs a case in both, or it would be copied as float.
bool AcceptedFormat(int format)
{
    return format == AudioKit::SOUND_FORMAT_PCM8 || format == AudioKit::SOUND_FORMAT_PCM16 ||
           format == AudioKit::SOUND_FORMAT_PCM24 || format == AudioKit::SOUND_FORMAT_PCMFLOAT;
}

// Saturating conversion: 1.0 gives the largest value, never a wrapped one.
std::int32_t Quantize(float sample, double scale, std::int32_t low, std::int32_t high)
{
    // The product is cut toward zero in double precision, which holds even the 24-bit scale
    // exactly. For 16 bits, 0.5 gives 16384, 1.0 gives 32768 and is held to 32767, and -1.0 gives
    // -32768.
    const double value = std::trunc(static_cast<double>(sample) * scale);
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // becomes 0, which is silence. Casting NaN to an integer would be undefined.
    if (!(value >= low))
        return value != value ? 0 : low;
    if (value > high)
        return high;
    return static_cast<std::int32_t>(value);
}

// Converts floats to the sound's format. The count is in single samples over all channels, not
// frames, and the output needs that many times the sample width in bytes.
void WriteSamples(const float* source, std::uint8_t* out, std::size_t samples, int format)
{
    for (std::size_t i = 0; i < samples; ++i)
        switch (format)
        {
        case AudioKit::SOUND_FORMAT_PCM8:
            out[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(Quantize(source[i], 128.0, -128, 127)));
            break;
        case AudioKit::SOUND_FORMAT_PCM16:
        {
            const std::int16_t value = static_cast<std::int16_t>(Quantize(source[i], 32768.0, -32768, 32767));
            // Copied bytewise because the output is a plain byte pointer, with no promise that it
            // is aligned for 16-bit access.
            std::memcpy(out + i * 2, &value, 2);
            break;
        }
        case AudioKit::SOUND_FORMAT_PCM24:
        {
            const std::int32_t value = Quantize(source[i], 8388608.0, -8388608, 8388607);
            // Stored lowest byte first, three bytes per sample. The value 0x123456 becomes 56, 34,
            // 12.
            out[i * 3] = static_cast<std::uint8_t>(value);
            out[i * 3 + 1] = static_cast<std::uint8_t>(value >> 8);
            out[i * 3 + 2] = static_cast<std::uint8_t>(value >> 16);
            break;
        }
        default:
            // Float is the one accepted format left here, and it is copied unchanged, so values
            // beyond 1.0 are not cut.
            std::memcpy(out + i * 4, source + i, 4);
            break;
        }
}

void ReadSamples(const std::uint8_t* in, float* destination, std::size_t samples, int format)
{
    for (std::size_t i = 0; i < samples; ++i)
        switch (format)
        {
        case AudioKit::SOUND_FORMAT_PCM8:
            // The factor is 1/128, so -128 gives -1.0 and 127 gives 0.9921875. The factors for 16
            // and 24 bits are 1/32768 and 1/8388608 in the same way.
            destination[i] = static_cast<float>(static_cast<std::int8_t>(in[i])) * 0.0078125f;
            break;
        case AudioKit::SOUND_FORMAT_PCM16:
        {
            std::int16_t value;
            std::memcpy(&value, in + i * 2, 2);
            destination[i] = static_cast<float>(value) * 3.0517578125e-05f;
            break;
        }
        case AudioKit::SOUND_FORMAT_PCM24:
        {
            // The three bytes go into the upper part of a 32-bit value, and the shift back by 8
            // then carries the sign down. Bytes FF FF FF become FFFFFF00 and then -1, not
            // 16777215.
            const std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                           in[i * 3] << 8 | in[i * 3 + 1] << 16 | in[i * 3 + 2] << 24)) >>
                                       8;
            destination[i] = static_cast<float>(value) * 1.1920928955078125e-07f;
            break;
        }
        default:
            std::memcpy(destination + i, in + i * 4, 4);
            break;
        }
}

const char* ClipName(SampleClip* clip)
{
    return clip != nullptr ? clip->GetName() : "";
}

// What a successful lock hands back. The locked range comes in up to two pieces, the second being
// the part that wraps to the start of the sound. Whoever gets it must unlock with the same
// pointers and lengths.
struct LockedSamples
{
    int format = 0;
    // Bytes of one sample of one channel.
    unsigned width = 0;
    // Size of the asked range in bytes, after the count was cut.
    unsigned requested = 0;
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0;
    unsigned len2 = 0;
};

// The shared part of reading and writing samples: the format check, the
// count cut to the sound's length (with its warning) and the lock.
bool LockSamples(AudioKit::Sound* sound, SampleClip* clip, bool writing, unsigned& frames, unsigned offset,
                 LockedSamples* out)
{
    int channels = 0;
    int bits = 0;
    ORVAN_AUDIO_REPORT(sound->getFormat(nullptr, &out->format, &channels, &bits),
                       "instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)");
    if (!AcceptedFormat(out->format))
    {
        Log(writing ? "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the "
                      "AudioClip will fix this."
                    : "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the "
                      "AudioClip will fix this.",
            clip, kLogModeError);
        return false;
    }
    unsigned length = 0;
    ORVAN_AUDIO_REPORT(sound->getLength(&length, AudioKit::TIMEUNIT_PCM),
                       "instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM)");
    // The count is compared with the whole length, not with what is left after the offset, because
    // the lock wraps round. Writing 1500 frames to a sound of 1000 warns that 500 are discarded
    // and goes on with 1000.
    if (length < frames)
    {
        Log(writing ? std::string("Data too long to fit the audioclip: ") + ClipName(clip) + ". " +
                          std::to_string(frames - length) + " sample(s) discarded"
                    : std::string("Data longer than the AudioClip: ") + ClipName(clip) + ". " +
                          std::to_string(length) + " sample(s) copied",
            clip, kLogModeWarning);
        // The parameter is a reference, so the caller's count is cut as well.
        frames = length;
    }
    if (!writing)
    {
        unsigned totalBytes = 0;
        ORVAN_AUDIO_REPORT(sound->getLength(&totalBytes, AudioKit::TIMEUNIT_PCMBYTES),
                           "instance->m_Sound->getLength(&totalLengthBytes, FMOD_TIMEUNIT_PCMBYTES)");
    }
    // The format check above leaves widths of 1 to 4 bytes, so the callers can divide by it.
    out->width = static_cast<unsigned>(bits / 8);
    // Lock works in bytes, the callers in frames. For 16-bit stereo a frame has 4 bytes, so 200
    // frames at offset 900 ask for 800 bytes from byte 3600.
    const unsigned frameBytes = static_cast<unsigned>(channels) * out->width;
    out->requested = frames * frameBytes;
    const AudioKit::RESULT result =
        sound->lock(offset * frameBytes, out->requested, &out->ptr1, &out->ptr2, &out->len1, &out->len2);
    if (result != AudioKit::OK)
    {
        ReportAudioLibraryError(result, kSourceFile, __LINE__,
                                "result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)");
        return false;
    }
    return true;
}
} // namespace

// Overwrites part of the sound with interleaved floats, starting at a frame offset. The source
// must hold frames times channels values. Returns false, with nothing written, for a null
// argument, a stream, a shared sound, a compressed format or a failed lock.
bool SoundHandle::Instance::SetData(const float* source, unsigned frames, unsigned offset)
{
    AudioMainThreadGuard("bool SoundHandleAPI::SetData(const float *, unsigned int, unsigned int)");
    if (m_Sound == nullptr || source == nullptr)
        return false;
    if ((m_Mode & AudioKit::MODE_CREATESTREAM) != 0)
    {
        Log("Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read "
            "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the load "
            "type to DecompressOnLoad on the AudioClip will allow modification of the data.",
            m_Clip, kLogModeError);
        return false;
    }
    // A shared sound can be handed by GetHandle to several users, and a write would change it for
    // all of them. Reading has no such limit, so GetData lacks this test.
    if ((m_Flags & kSoundFlagShared) != 0)
    {
        Log("Cannot set data on shared sample", m_Clip, kLogModeError);
        return false;
    }
    LockedSamples locked;
    if (!LockSamples(m_Sound, m_Clip, true, frames, offset, &locked))
        return false;
    const unsigned width = locked.width;
    const int format = locked.format;
    void* ptr1 = locked.ptr1;
    void* ptr2 = locked.ptr2;
    const unsigned len1 = locked.len1;
    const unsigned len2 = locked.len2;
    WriteSamples(source, static_cast<std::uint8_t*>(ptr1), len1 / width, format);
    // The second piece goes on where the first one ended in the source. With 1000 frames of 16-bit
    // stereo and 200 frames written at 900, each piece has 400 bytes, so the second starts 200
    // floats in.
    if (ptr2 != nullptr)
        WriteSamples(source + len1 / width, static_cast<std::uint8_t*>(ptr2), len2 / width, format);
    // The unlock returns the range to the library, which must not be skipped once the lock has
    // succeeded.
    ORVAN_AUDIO_REPORT(m_Sound->unlock(ptr1, ptr2, len1, len2), "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
    return true;
}

// Reads part of the sound into interleaved floats, the reverse of SetData. The destination must
// hold frames times channels values. When the count was cut, the values behind the copied part
// stay as they were.
bool SoundHandle::Instance::GetData(float* destination, unsigned frames, unsigned offset) const
{
    AudioMainThreadGuard("bool SoundHandleAPI::GetData(float *, unsigned int, unsigned int) const");
    if (m_Sound == nullptr || destination == nullptr)
        return false;
    if ((m_Mode & AudioKit::MODE_CREATESTREAM) != 0)
    {
        Log("Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM "
            "read callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the "
            "load type to DecompressOnLoad on the AudioClip will allow modification of the data.",
            m_Clip, kLogModeError);
        return false;
    }
    LockedSamples locked;
    if (!LockSamples(m_Sound, m_Clip, false, frames, offset, &locked))
        return false;
    const unsigned width = locked.width;
    const int format = locked.format;
    const unsigned requested = locked.requested;
    void* ptr1 = locked.ptr1;
    void* ptr2 = locked.ptr2;
    const unsigned len1 = locked.len1;
    const unsigned len2 = locked.len2;
    bool copied = true;
    // Guards the destination, which is only known to hold the requested size. The code does not
    // return here, because the range still has to be unlocked.
    if (len1 + len2 > requested)
    {
        Log("Array can not hold the number of samples (" + std::to_string(len1 + len2 - requested) + ")", m_Clip,
            kLogModeWarning);
        copied = false;  // nothing was read: not a success
    }
    else
    {
        ReadSamples(static_cast<const std::uint8_t*>(ptr1), destination, len1 / width, format);
        if (ptr2 != nullptr)
            ReadSamples(static_cast<const std::uint8_t*>(ptr2), destination + len1 / width, len2 / width, format);
    }
    ORVAN_AUDIO_REPORT(m_Sound->unlock(ptr1, ptr2, len1, len2), "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
    return copied;
}

// ---- SoundManager

SoundManager::SoundManager(AudioKit::System* system) : m_System(system), m_Wait(&WaitTenMilliseconds)
{
}

// Dispose moves an instance off the list whose front is read, so both loops run until their list
// is empty. Dispose finds the manager through the global pointer, which is why that is cleared
// last.
SoundManager::~SoundManager()
{
    // Opens still running are cancelled rather than waited for: a read that
    // never ends must not hold up the library's shutdown.
    while (!m_LoadingSounds.empty())
        m_LoadingSounds.front()->Dispose();
    while (!m_LoadedSounds.empty())
        m_LoadedSounds.front()->Dispose();
    FlushDisposedSounds();
    if (g_SoundManager == this)
        g_SoundManager = nullptr;
}

// Moves an instance to the end of a list, or adds it if it is in none. Splicing moves the node
// itself, so m_Link stays valid and nothing is allocated. List and link must change together here,
// as DestroyInstance erases through both.
void SoundManager::MoveTo(SoundHandle::Instance* instance, std::list<SoundHandle::Instance*>& list)
{
    if (instance->m_List != nullptr)
        list.splice(list.end(), *instance->m_List, instance->m_Link);
    else
    {
        list.push_back(instance);
        instance->m_Link = std::prev(list.end());
    }
    instance->m_List = &list;
}

// Opens a sound and wraps it in a new instance that is in no list yet. On success the opened sound
// is in m_FSB, m_Sound is null, and the caller must pass the instance to IntegrateFMODSound. On
// failure the output is null. A caller's exinfo is changed: its user data is set and its type hint
// may be cleared.
AudioKit::RESULT SoundManager::CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData,
                                                   AudioKit::MODE mode, SampleClip* clip, unsigned length,
                                                   unsigned fileOffset, AudioKit::CREATESOUNDEXINFO* exinfo,
                                                   bool logFailure)
{
    if (out == nullptr)
        return AudioKit::ERR_INVALID_PARAM;
    AudioKit::CREATESOUNDEXINFO own = {};
    if (exinfo == nullptr)
    {
        own.cbsize = sizeof(own);
        own.length = length;
        own.fileoffset = fileOffset;
        // Only a blocking open gets the sample bank hint. If it is wrong, the library answers with
        // a format error and the retry below goes without it.
        if ((mode & AudioKit::MODE_NONBLOCKING) == 0)
            own.suggestedsoundtype = AudioKit::SOUND_TYPE_SAMPLEBANK;
        exinfo = &own;
    }
    SoundHandle::Instance* instance = new SoundHandle::Instance(mode, clip);
    instance->m_LoadState = (mode & AudioKit::MODE_NONBLOCKING) != 0 ? SoundHandle::kLoadStateLoadingContainer
                                                                     : SoundHandle::kLoadStateLoadingSound;
    // Set before the open, so the library has the pointer from the start, even while a
    // non-blocking open is running.
    exinfo->userdata = &instance->m_UserData;
    AudioKit::Sound* sound = nullptr;
    AudioKit::RESULT result = m_System->createSound(nameOrData, mode, exinfo, &sound);
    if (result == AudioKit::ERR_FORMAT)
    {
        exinfo->suggestedsoundtype = 0;
        result = m_System->createSound(nameOrData, mode, exinfo, &sound);
    }
    if (result != AudioKit::OK)
    {
        // For sounds opened from memory or through user callbacks the first argument is not a file
        // name, so it is left out of the message.
        if (logFailure)
            Log(std::string("Error: Cannot create FMOD::Sound instance for resource ") +
                    ((mode & (AudioKit::MODE_OPENMEMORY | AudioKit::MODE_OPENUSER)) == 0 && nameOrData != nullptr
                         ? nameOrData
                         : "") +
                    ", (" + AudioKit::ErrorString(result) + ")",
                clip, kLogModeError);
        // No list or handle refers to the instance yet, so it is deleted directly instead of
        // through DisposeSound.
        delete instance;
        *out = nullptr;
        return result;
    }
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return AudioKit::OK;
}

// Gives a freshly opened instance its flags, resource and state, puts it in the matching list and
// returns the first handle to it.
SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             std::uint32_t flags, int subSoundIndex, SoundHandle::LoadState state)
{
    AudioMainThreadGuard("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                         "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    // A blocking open is already complete here, so the subsound is picked at once and the instance
    // goes straight to the loaded list. A non-blocking one keeps its state and is followed by
    // UpdateLoadState, which makes the same choice between subsound and container.
    if (state == SoundHandle::kLoadStateLoadingContainer && (instance->m_Mode & AudioKit::MODE_NONBLOCKING) == 0)
    {
        instance->m_Sound = FindSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        ORVAN_AUDIO_REPORT(instance->m_Sound->setUserData(&instance->m_UserData),
                           "instance->m_Sound->setUserData(&instance->m_UserData)");
    MoveTo(instance, state == SoundHandle::kLoadStateLoaded ? m_LoadedSounds : m_LoadingSounds);
    SampleClip* clip = instance->m_Clip;
    if (clip != nullptr && clip->GetCompressionFormat() == 7)
    {
        // While a container is held, the loop points go to the container; otherwise they go to the
        // sound itself.
        AudioKit::Sound* target = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
        if (target != nullptr)
        {
            // Start and end are shifted by the same 2112 frames, so the loop is as long as the
            // clip. Two seconds at 44100 Hz give 88200 + 2112 = 90312 as the end.
            const unsigned end = static_cast<unsigned>(clip->GetLengthSeconds() * clip->GetFrequency() + 2112.0f);
            (void)target->setLoopPoints(2112, AudioKit::TIMEUNIT_PCM, end, AudioKit::TIMEUNIT_PCM);
        }
    }
    return SoundHandle(instance);
}

// Returns a handle to a sound for a resource, reusing a loaded one when it is marked shared and
// matches in resource, subsound index and mode. A sound still loading is not in the searched list,
// so a second request in that time opens another instance. A failed open gives a null handle.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, AudioKit::MODE mode,
                                    std::uint32_t flags, SampleClip* clip, bool forceNew)
{
    AudioMainThreadGuard("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
                         "SampleClip *, bool)");
    if (!forceNew)
        for (SoundHandle::Instance* instance : m_LoadedSounds)
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_Flags & kSoundFlagShared) != 0)
                return SoundHandle(instance);
    SoundHandle::Instance* instance = nullptr;
    const std::string path = resource.m_Source.c_str();
    if (CreateSoundInstance(&instance, path.c_str(), mode, clip, static_cast<unsigned>(resource.m_Size),
                            static_cast<unsigned>(resource.m_Offset), nullptr) != AudioKit::OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingContainer);
}

// Opens a sound that is used whole, without looking for a subsound. The caller's handle is
// replaced in either case, so on failure it drops what it held and becomes null.
AudioKit::RESULT SoundManager::CreateSoundInternal(const char* nameOrData, AudioKit::MODE mode,
                                                   AudioKit::CREATESOUNDEXINFO* exinfo, SoundHandle& handle,
                                                   std::uint32_t flags, SampleClip* clip)
{
    AudioMainThreadGuard("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, "
                         "FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const AudioKit::RESULT result =
        CreateSoundInstance(&instance, nameOrData, mode, clip, exinfo != nullptr ? exinfo->length : 0, 0, exinfo);
    if (result != AudioKit::OK)
    {
        handle = SoundHandle();
        return result;
    }
    // The opened sound moves from m_FSB to m_Sound, because the instance goes in as loaded and
    // UpdateLoadState will not sort out the two pointers for it.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return AudioKit::OK;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, std::uint32_t flags,
                                                 SampleClip* clip)
{
    AudioMainThreadGuard("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, "
                         "SampleClip *)");
    (void)clip;
    if (instance == nullptr)
        return SoundHandle();
    AudioKit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If a loaded instance already holds this library sound, its handle is returned, so one sound
    // does not end up with two owners.
    for (SoundHandle::Instance* loaded : m_LoadedSounds)
        if (loaded->m_LoadState == SoundHandle::kLoadStateLoaded && loaded->m_Sound == sound)
            return SoundHandle(loaded);
    // Put back as a container so that the usual path decides what to play, at once for a blocking
    // mode or through later polls for a non-blocking one.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingContainer);
}

void SoundManager::UpdateChannels()
{
    AudioMainThreadGuard("void SoundManager::UpdateChannels()");
    for (auto it = m_Channels.begin(); it != m_Channels.end();)
    {
        // A channel may destroy itself during its update, so the iterator has to be past it first.
        SoundChannelInstance* channel = *it++;
        channel->Update();
    }
}

// Tries to give a voice to every pending channel of a loaded sound. The result is true when no
// channel was tried because all had been stopped, and also for an empty list, so the caller that
// acts on it tests for that first.
bool SoundManager::StartPending(SoundHandle::Instance* instance)
{
    bool allCancelled = true;
    for (auto it = instance->m_PendingChannels.begin(); it != instance->m_PendingChannels.end();)
    {
        SoundChannelInstance* channel = *it++;
        if (channel->m_Stopped)
        {
            // The user stopped it before it ever started, so it leaves the queue without a voice.
            channel->UnlinkPending();
            continue;
        }
        AudioKit::Channel* library = nullptr;
        const AudioKit::RESULT result = m_System->playSound(AudioKit::CHANNEL_FREE, instance->m_Sound, true, &library);
        // Set for any attempt, even a failed one. A channel that did not start stays pending and
        // still needs the sound.
        allCancelled = false;
        if (result == AudioKit::OK && library != nullptr)
        {
            // The voice was started paused. The channel takes it over, writes the buffered values
            // to it and only then leaves the queue.
            channel->SetFMODChannel(library);
            channel->ApplyBufferedParameters();
            channel->UnlinkPending();
        }
        else if (result == AudioKit::ERR_CHANNEL_ALLOC)
            Log("Ran out of virtual channels. Sound will not be played.", instance->m_Clip, kLogModeWarning);
        else if (result == AudioKit::ERR_NOTREADY)
            Log(std::string("Streaming system overload -- deferring playback. FMOD Error: ") +
                    AudioKit::ErrorString(result),
                instance->m_Clip, kLogModeWarning);
        else
            Log(std::string("Sound could not be played. FMOD Error: ") + AudioKit::ErrorString(result),
                instance->m_Clip, kLogModeError);
    }
    return allCancelled;
}

// One step of the whole system, in a fixed order: running channels, loading sounds, deferred
// starts, then disposed sounds. A sound disposed in an earlier step is thus destroyed in the same
// update.
void SoundManager::Update()
{
    AudioMainThreadGuard("void SoundManager::Update()");
    UpdateChannels();
    int visitedLoading = 0;
    for (auto it = m_LoadingSounds.begin(); it != m_LoadingSounds.end();)
    {
        // Each loop here steps its iterator first, because the instance may be moved to another
        // list or deleted in the body.
        SoundHandle::Instance* instance = *it++;
        ++visitedLoading;
        ++instance->m_LoadUpdates;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            // If everyone who asked for the sound stopped it while it was loading, it is disposed.
            // Without pending channels, or with one tried, it is kept as loaded.
            if (!instance->m_PendingChannels.empty() && StartPending(instance))
                DisposeSound(instance);
            else
                MoveTo(instance, m_LoadedSounds);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
    }
    // A start deferred on a loaded sound is retried until it starts or stops.
    for (auto it = m_LoadedSounds.begin(); it != m_LoadedSounds.end();)
    {
        // This also reaches sounds that moved over in the loop above, so a failed first start gets
        // a second try in the same update.
        SoundHandle::Instance* instance = *it++;
        if (!instance->m_PendingChannels.empty())
            StartPending(instance);
    }
    int visitedDisposed = 0;
    int disposedLoading = 0;
    for (auto it = m_DisposedSounds.begin(); it != m_DisposedSounds.end();)
    {
        SoundHandle::Instance* instance = *it++;
        ++visitedDisposed;
        // A last poll, so that the count below reports only opens that are really unfinished.
        if (!LoadFinal(instance->m_LoadState))
            instance->UpdateLoadState();
        if (!LoadFinal(instance->m_LoadState))
            ++disposedLoading;
        // An open still running is cancelled by releasing its sound, so a
        // flush never waits on a load.
        DestroyInstance(instance);
    }
    // The number of sounds looked at in this update, including those that finished or failed
    // during it. The loaded count is taken after all the moves.
    m_NumLoading = visitedLoading;
    m_NumLoaded = static_cast<int>(m_LoadedSounds.size());
    m_NumDisposed = visitedDisposed;
    m_NumDisposedLoading = disposedLoading;
}

// Marks the instance for destruction and leaves the deletion to Update. Callers can be inside a
// method of the instance or the release of a handle, where deleting it at once would pull the
// object from under them. Repeated calls do nothing.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AudioMainThreadGuard("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance->m_Disposed)
        return;
    MoveTo(instance, m_DisposedSounds);
    instance->m_Disposed = true;
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    // Channels go before the sound, since their voices play from it. Their handles are released on
    // the way, but the instance is already marked as disposed, so that does not queue it again.
    while (!instance->m_Channels.empty())
    {
        SoundChannelInstance* channel = instance->m_Channels.front();
        if (!channel->m_Stopped && channel->m_FMODChannel != nullptr)
            channel->Stop();
        // A channel whose library voice is already gone reports no end.
        if (!instance->m_Channels.empty() && instance->m_Channels.front() == channel)
            delete channel;
    }
    // Only one of the two is released. A container takes its subsounds with it, so releasing
    // m_Sound as well would free the subsound twice.
    if (instance->m_FSB != nullptr)
        ORVAN_AUDIO_REPORT(instance->m_FSB->release(), "m_FSB->release()");
    else if (instance->m_Sound != nullptr)
        ORVAN_AUDIO_REPORT(instance->m_Sound->release(), "m_Sound->release()");
    instance->m_FSB = nullptr;
    instance->m_Sound = nullptr;
    // Update has already stepped past this entry, so erasing it does not break the loop there.
    if (instance->m_List != nullptr)
        instance->m_List->erase(instance->m_Link);
    instance->m_List = nullptr;
    delete instance;
}

void SoundManager::FlushDisposedSounds()
{
    AudioMainThreadGuard("void SoundManager::FlushDisposedSounds()");
    // Disposed opens are cancelled by the first update, so this returns
    // after one pass; the wait goes by the engine's clock.
    while (!m_DisposedSounds.empty())
    {
        Update();
        // Lets the library advance its own work between two passes.
        m_System->update();
        if (m_DisposedSounds.empty())
            return;
        m_Wait();
    }
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AudioMainThreadGuard("void SoundManager::UnloadClip(const SampleClip *)");
    if (clip == nullptr)
        return;
    const StreamedResource resource = clip->GetResource();
    // Instances are matched by resource, not by clip pointer, so copies opened for single plays
    // and shared sounds of the same resource go too.
    for (std::list<SoundHandle::Instance*>* list : {&m_LoadingSounds, &m_LoadedSounds})
        for (auto it = list->begin(); it != list->end();)
        {
            SoundHandle::Instance* instance = *it++;
            if (instance->m_Resource == resource)
            {
                instance->Dispose();
                it = list->begin();  // disposing moved it; start over on what is left
            }
        }
    // Destroys the disposed sounds before returning, so the library no longer reads the resource
    // when the caller goes on to free or change it.
    FlushDisposedSounds();
    // The list holds plain pointers, so the clip must leave it before it can be deleted.
    m_ModifiedClips.erase(std::remove(m_ModifiedClips.begin(), m_ModifiedClips.end(), clip), m_ModifiedClips.end());
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    AudioMainThreadGuard("void SoundManager::RegisterModifiedClip(SampleClip *)");
    // Removed first and then added, so a clip is listed once, at the place of its latest change.
    m_ModifiedClips.erase(std::remove(m_ModifiedClips.begin(), m_ModifiedClips.end(), clip), m_ModifiedClips.end());
    m_ModifiedClips.push_back(clip);
}

void SoundManager::OnExitPlayMode()
{
    AudioMainThreadGuard("void SoundManager::OnExitPlayMode()");
    // Works on a copy, because reloading or unloading a clip may change the member list, as
    // UnloadClip does, and would break the loop's iterators.
    const std::vector<SampleClip*> clips = m_ModifiedClips;
    for (SampleClip* clip : clips)
    {
        // Clips that preload get their data back at once. The others only drop the changed data.
        if (clip->GetPreloadAudioData())
            clip->Reload();
        else
            clip->UnloadAudioData();
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    // Does nothing when no manager is set.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
