/*
 * Holds a clip's sound handle and decides where the sound comes from: the serialized resource, a
 * download, a movie's queued audio or samples supplied by script. The last three routes need the
 * legacy data record, and CreateSoundHandle is where the route is chosen. Preloading runs in two
 * steps, FinishLoadThreaded opening an instance and FinishLoad turning it into a handle. Otherwise
 * the sound is made on request, for a resource at the latest by CreateChannel. The library's read
 * and seek callbacks find their clip through the user data stored on the sound.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/Sound.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioBindings.h"
#include "Runtime/Audio/AudioConversions.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <type_traits>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioClip";

// Guards every clip's queued movie data.
Mutex gQueuedDataMutex;

// A missing manager counts as disabled, so code past this check can rely on a manager being there.
bool AudioDisabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

void LogForClip(const char* message, std::uint32_t mode, const Object* clip)
{
    ReportLogEntry(message, 0, kSourceFile, 0, mode, clip != nullptr ? clip->GetInstanceID() : 0);
}

void LogNonLegacy(const char* signature, const Object* clip)
{
    const std::string message = std::string("Trying to call ") + signature + " on non-legacy AudioClip!";
    LogForClip(message.c_str(), kLogModeError, clip);
}

// The clip behind a library sound: its user data must be a sound
// instance's record.
AudioClip* ClipOfSound(AudioKit::Sound* sound)
{
    void* data = nullptr;
    if (sound == nullptr || sound->getUserData(&data) != AudioKit::OK || data == nullptr)
        return nullptr;
    const SoundUserDataGeneric* userData = static_cast<const SoundUserDataGeneric*>(data);
    // The tag is compared before the cast below, because the user data is an untyped pointer and
    // only the instance tag shows that m_Object points to a SoundHandle::Instance.
    if (userData->m_Tag != SoundUserDataGeneric::InstanceTag() || userData->m_Object == nullptr)
        return nullptr;
    SampleClip* clip = static_cast<SoundHandle::Instance*>(userData->m_Object)->m_Clip;
    return ObjectCast<AudioClip>(clip);
}

} // namespace

// ---- SampleClip

SampleClip::SampleClip(MemoryLabel label) : NamedObject(label)
{
}

SampleClip::~SampleClip() = default;

void SampleClip::CleanupBeforeDestroy()
{
    // The manager keeps raw pointers to modified clips, so this one is taken out before it dies;
    // erasing the whole removed range also drops repeated entries.
    if (SoundManager* sounds = GetSoundManager())
        sounds->m_ModifiedClips.erase(std::remove(sounds->m_ModifiedClips.begin(), sounds->m_ModifiedClips.end(), this),
                                      sounds->m_ModifiedClips.end());
    NamedObject::CleanupBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (AudioDisabled())
        return SoundHandle::kLoadStateNone;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLoadState() : SoundHandle::kLoadStateNone;
}

template <class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(SampleClip)

// ---- AudioClip

AudioClip::AudioClip(MemoryLabel label) : SampleClip(label)
{
}

AudioClip::~AudioClip()
{
    delete m_LegacyData;
    m_LegacyData = nullptr;
}

// The order of the fields and the Align calls is the stored layout, so moving one makes existing
// data read wrongly. A reference remap skips the plain values, which hold no object references,
// and visits only the base and m_Resource.
template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
    }
    transfer.Transfer(m_Resource, "m_Resource");
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(AudioClip)

LegacyClipData& AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = new LegacyClipData();
    return *m_LegacyData;
}

void AudioClip::CleanupBeforeDestroy()
{
    ReleaseSound();
    if (m_PreloadedInstance != nullptr)
    {
        // Opened by the loading side and never handed to the sound manager.
        if (m_PreloadedInstance->m_FSB != nullptr)
            m_PreloadedInstance->m_FSB->release();
        delete m_PreloadedInstance;
        m_PreloadedInstance = nullptr;
    }
    if (m_LegacyData != nullptr)
    {
        // The sound that read through the adapter is gone: the download may go.
        delete m_LegacyData->m_Stream;
        m_LegacyData->m_Stream = nullptr;
    }
    SampleClip::CleanupBeforeDestroy();
}

// Builds the creation flags in three steps: hardware or software from the compression format,
// background opening, then how the samples are held, from the load type. GetSoundFlags calls this
// too, so a tracker clip set to load in the background logs its error there as well.
AudioKit::MODE AudioClip::GetMode() const
{
    AudioKit::MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
                              ? AudioKit::MODE_HARDWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL
                              : AudioKit::MODE_SOFTWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL;
    if (m_IsTrackerFormat)
    {
        mode |= AudioKit::MODE_ACCURATETIME;
        if (m_LoadInBackground)
            LogForClip("At present background loading of tracked music files is not supported and will therefore "
                       "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                       "when the scene is initialized.",
                       kLogModeError, this);
    }
    else if (m_LoadInBackground)
        mode |= AudioKit::MODE_NONBLOCKING;

    int loadType = m_LoadType;
    // Only the local copy of the load type is adjusted. With up to two channels, a stream shorter
    // than half a second becomes a compressed sample: type 2 at 0.3 s turns into 1, at 0.5 s it
    // stays 2. With more channels, a compressed sample becomes a stream unless the compression
    // format is 0.
    if (m_Channels <= 2)
    {
        if (loadType == 2 && m_Length < 0.5f)
            loadType = 1;
    }
    else if (loadType == 1 && m_CompressionFormat != 0)
        loadType = 2;

    if (loadType == 2)
        mode |= AudioKit::MODE_CREATESTREAM;
    else if (loadType == 1)
        mode |= AudioKit::MODE_CREATECOMPRESSEDSAMPLE;
    else if (loadType == 0)
        mode |= AudioKit::MODE_CREATESAMPLE;
    return mode;
}

std::uint32_t AudioClip::GetSoundFlags() const
{
    // The mode is asked rather than m_LoadType, so that a clip GetMode turned into or out of a
    // stream gets the matching flag: a stereo clip of type 2 lasting 0.3 s is no stream and
    // returns 0.
    if ((GetMode() & AudioKit::MODE_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == 1))
        return kSoundFlagInstancePerPlay;
    return 0;
}

// First half of preloading: opens the sound but keeps it out of m_Sound, since only FinishLoad
// hands it to the sound manager. If opening fails, m_PreloadedInstance stays unset and the clip
// can still be loaded later by CreateChannel.
void AudioClip::FinishLoadThreaded()
{
    SampleClip::FinishLoadThreaded();
    const AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    SoundManager* sounds = GetSoundManager();
    // Load type 2 is left out of preloading, even for a short clip that GetMode would turn into a
    // compressed sample.
    if (sounds == nullptr || !m_PreloadAudioData || m_LoadType == 2 || m_Resource.m_Source.empty())
        return;
    SoundHandle::Instance* instance = nullptr;
    if (sounds->CreateSoundInstance(&instance, m_Resource.m_Source.c_str(), GetMode(), this,
                                    static_cast<unsigned>(m_Resource.m_Size), static_cast<unsigned>(m_Resource.m_Offset),
                                    nullptr) == AudioKit::OK)
        m_PreloadedInstance = instance;
}

void AudioClip::FinishLoad(AwakeFromLoadMode mode)
{
    SampleClip::FinishLoad(mode);
    // The value 2 in the mode marks a clip that came through the loading side, where
    // FinishLoadThreaded may have left an instance: mode 3 passes the test, mode 1 does not.
    // Without it, a clip to be preloaded is loaded right here.
    const bool loadedByLoadingSide = (static_cast<int>(mode) & 2) != 0;
    if (loadedByLoadingSide && m_PreloadedInstance != nullptr)
    {
        if (SoundManager* sounds = GetSoundManager())
            m_Sound = sounds->IntegrateFMODSound(m_PreloadedInstance, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                                 SoundHandle::kLoadStateLoadingContainer);
        // After the hand-over the pointer must be cleared, or CleanupBeforeDestroy would release
        // and delete the instance a second time.
        m_PreloadedInstance = nullptr;
    }
    else if (!loadedByLoadingSide && m_PreloadAudioData && m_LoadType != 2)
        LoadSound();
}

// The result does not tell whether a sound was made; GetLoadState does. The clip is noted as
// modified only if it is not preloaded, because only then does being loaded differ from its stored
// setting. UnloadAudioData applies the reverse rule.
bool AudioClip::LoadAudioData()
{
    LoadSoundFromResource();
    if (!m_PreloadAudioData)
        if (SoundManager* sounds = GetSoundManager())
            sounds->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    // A load still in progress earns a warning but is unloaded all the same.
    if (instance != nullptr && instance->GetLoadState() != SoundHandle::kLoadStateLoaded &&
        instance->GetLoadState() != SoundHandle::kLoadStateFailed)
        LogForClip("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                   "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                   "performance.",
                   kLogModeWarning, this);
    if (SoundManager* sounds = GetSoundManager())
    {
        sounds->UnloadClip(this);
        if (m_PreloadAudioData)
            sounds->RegisterModifiedClip(this);
    }
    return true;
}

void AudioClip::LoadSoundFromResource()
{
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr || AudioDisabled() || m_Resource.m_Source.empty())
        return;
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetSoundFlags(), this, false);
}

void AudioClip::ReleaseSound()
{
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(this);
}

// Keeps a newer sound alive: if the clip has moved on to another instance, a request for the old
// one changes nothing.
void AudioClip::ReleaseSoundIfSame(const SoundHandle& handle)
{
    if (m_Sound.GetInstance() == handle.GetInstance())
        m_Sound.Release();
}

// The old sound is released before the new one is made, so a failed attempt does not bring it
// back. False is an expected result for an unfinished download that must arrive whole.
bool AudioClip::LoadSound()
{
    ReleaseSound();
    m_Sound = CreateSoundHandle();
    if (m_Sound.IsNull())
        return false;
    if (m_LegacyData != nullptr)
        m_LegacyData->m_SoundPending = 0;
    return true;
}

// Picks the source in a fixed order: without legacy data the resource, otherwise a download, a
// movie, script-made samples and last the resource again. Some routes return a new handle while
// others fill m_Sound and return it, so the caller has to assign the result to m_Sound.
SoundHandle AudioClip::CreateSoundHandle()
{
    SoundManager* sounds = GetSoundManager();
    if (AudioDisabled() || sounds == nullptr)
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        LoadSoundFromResource();
        return m_Sound;
    }
    LegacyClipData& legacy = *m_LegacyData;
    if (legacy.m_ExternalStream)
    {
        if (legacy.m_Stream != nullptr)
        {
            // A clip that does not stream waits for the whole file.
            if (!legacy.m_StreamFromDownload && !legacy.m_Stream->IsDone())
                return SoundHandle();
            SoundHandle::Instance* instance =
                CreateFMODSoundFromWWW(GetAudioManager(), legacy.m_Stream, legacy.m_Type, legacy.m_Format,
                                       m_Frequency, m_Channels, legacy.m_StreamFromDownload,
                                       legacy.m_CompressedFromDownload, this);
            return sounds->GetHandleFromFMODSound(instance, 0, this);
        }
        if (legacy.m_Movie != nullptr)
            return sounds->GetHandleFromFMODSound(CreateFMODSoundFromMovie(), 0, this);
        return m_Sound;
    }
    if (legacy.m_UserCreated)
    {
        // The length is given in bytes of float samples: 44100 samples in 2 channels make 44100 *
        // 2 * 4 = 352800. The two modes below differ only in streaming against one whole sample.
        AudioKit::CREATESOUNDEXINFO exinfo = {};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = legacy.m_Type;
        exinfo.format = legacy.m_Format;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.numchannels = m_Channels;
        // Bounded by CreateUserSound, so the product fits.
        exinfo.length = static_cast<unsigned>(static_cast<std::uint64_t>(m_Channels) *
                                              static_cast<std::uint64_t>(legacy.m_UserLengthSamples) * 4u);
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        const AudioKit::MODE mode =
            legacy.m_UserStream ? (AudioKit::MODE_OPENUSER | AudioKit::MODE_CREATESTREAM | AudioKit::MODE_SOFTWARE |
                                   AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL)
                                : (AudioKit::MODE_OPENUSER | AudioKit::MODE_CREATESAMPLE | AudioKit::MODE_SOFTWARE |
                                   AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL);
        ORVAN_AUDIO_REPORT(sounds->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this),
                           "GetSoundManager()->CreateSoundInternal (GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    LoadSoundFromResource();
    return m_Sound;
}

SoundChannel AudioClip::CreateChannel(bool paused, std::uint64_t startClock)
{
    if (AudioDisabled())
        return SoundChannel();
    // Last chance to load a clip that was not preloaded. Only the resource route is tried here, so
    // a download, movie or script-made clip must already have its sound.
    if (m_Sound.IsNull())
        LoadSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // A start clock of 0 means no scheduled start. The 64-bit clock is passed as two words, high
    // one first: 0x100000002 becomes 1 and 2.
    if (channel.GetInstance() != nullptr && startClock != 0)
        ORVAN_AUDIO_REPORT(channel->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(startClock >> 32),
                                             static_cast<unsigned>(startClock & 0xFFFFFFFFu)),
                           "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Orvan_HiWord(startTime), "
                           "Orvan_LoWord(startTime))");
    return channel;
}

// Asking can start work: a download or movie clip with a pending sound tries LoadSound on each
// call until an instance exists. A clip without legacy data only has its load state looked at, and
// nothing is started.
bool AudioClip::IsReadyToPlay()
{
    if (AudioDisabled())
        return false;
    if (m_LegacyData != nullptr)
    {
        LegacyClipData& legacy = *m_LegacyData;
        if ((legacy.m_Stream == nullptr && legacy.m_Movie == nullptr) || legacy.m_UserCreated ||
            legacy.m_SoundPending == 0)
            return true;
        LoadSound();
        if (m_Sound.GetInstance() != nullptr)
        {
            legacy.m_SoundPending = 0;
            return true;
        }
        legacy.m_SoundPending = 3;
        return false;
    }
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr && instance->GetLoadState() == SoundHandle::kLoadStateLoaded;
}

float AudioClip::GetLengthSeconds() const
{
    // With legacy data the length comes from the live sound, since making such a clip does not set
    // m_Length: 2500 ms gives 2.5 seconds. A movie's sound is opened without a real length and
    // answers 0, as does a clip with no instance.
    if (AudioDisabled() || m_LegacyData == nullptr)
        return m_Length;
    if (m_LegacyData->m_Movie != nullptr)
        return 0.0f;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLengthMS() * 0.001f : 0.0f;
}

std::uint32_t AudioClip::GetSampleCount() const
{
    // Counts frames, not single floats: 1.5 seconds at 44100 Hz give 66150 whatever the channel
    // count.
    if (AudioDisabled() || m_LegacyData == nullptr)
        return SaturatingToUInt32(static_cast<double>(m_Length * static_cast<float>(m_Frequency)));
    if (m_LegacyData->m_Movie != nullptr)
        return 0;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLengthPCM() : 0;
}

// A legacy clip whose sound does not exist yet gives 0, so callers that divide by the count must
// check it.
std::int32_t AudioClip::GetChannelCount() const
{
    if (AudioDisabled() || m_LegacyData == nullptr)
        return m_Channels;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetNumChannels() : 0;
}

int AudioClip::GetFrequency() const
{
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (AudioDisabled() || m_LegacyData == nullptr || instance == nullptr)
        return m_Frequency;
    return static_cast<int>(SaturatingToUInt32(instance->GetFrequency()));
}

bool AudioClip::GetData(float* data, std::uint32_t frames, std::uint32_t offset) const
{
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return !AudioDisabled() && instance != nullptr && instance->GetData(data, frames, offset);
}

bool AudioClip::SetData(const float* data, std::uint32_t frames, std::uint32_t offset)
{
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (AudioDisabled() || instance == nullptr || !instance->SetData(data, frames, offset))
        return false;
    if (SoundManager* sounds = GetSoundManager())
        sounds->RegisterModifiedClip(this);
    return true;
}

void AudioClip::Reload()
{
    if (SoundManager* sounds = GetSoundManager())
        sounds->m_ModifiedClips.erase(std::remove(sounds->m_ModifiedClips.begin(), sounds->m_ModifiedClips.end(), this),
                                      sounds->m_ModifiedClips.end());
    if (IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
}

// ---- Script-made clips

bool AudioClip::CreateUserSound(const char* name, std::int32_t lengthSamples, std::int32_t channels,
                                std::int32_t frequency, bool stream)
{
    if (AudioDisabled())
        return false;
    // The sound layer measures a sound in 32-bit bytes of float samples: a
    // longer clip would wrap to a short or empty one without a word.
    const std::uint64_t bytes = static_cast<std::uint64_t>(channels > 0 ? channels : 0) *
                                static_cast<std::uint64_t>(lengthSamples > 0 ? lengthSamples : 0) * 4u;
    // Negative counts were taken as 0 above, so they cannot wrap into huge products. For 2
    // channels the limit lies between 536870911 samples, which need 4294967288 bytes, and
    // 536870912, which need 4294967296 and are refused.
    if (bytes > 0xFFFFFFFFull)
    {
        const std::string message = std::string("AudioClip: '") + (name != nullptr ? name : "") + "' of " +
                                    std::to_string(lengthSamples) + " samples in " + std::to_string(channels) +
                                    " channels needs " + std::to_string(bytes) +
                                    " bytes; the sound layer holds at most 4294967295";
        LogForClip(message.c_str(), kLogModeError, this);
        return false;
    }
    LegacyClipData& legacy = EnsureLegacyData();
    // The old sound goes before the new description is written, and the description must be
    // complete before CreateSoundHandle reads the channels, frequency, length, format and stream
    // flag from it.
    Reset();
    ReleaseSound();
    m_Frequency = frequency;
    m_Channels = channels;
    m_BitsPerSample = 32;
    legacy.m_UserCreated = true;
    legacy.m_UserLengthSamples = lengthSamples;
    legacy.m_UserStream = stream;
    legacy.m_Format = AudioKit::SOUND_FORMAT_PCMFLOAT;
    SetName(name);
    // Has to come before the sound is made: the library can call the reader while it is still
    // creating the sound.
    SetScriptCallbacks();
    m_Sound = CreateSoundHandle();
    return true;
}

void AudioClip::SetScriptCallbacks()
{
    if (AudioDisabled())
        return;
    LegacyClipData& legacy = EnsureLegacyData();
    // The domain is kept so that the callbacks can attach their thread to it, and is null when no
    // runtime is up. The methods keep their earlier values if the record cannot be had.
    legacy.m_Domain = IsScriptingRuntimeInitialized() ? GetScriptingDomain() : nullptr;
    if (const AudioScriptingClasses* classes = GetAudioScriptingClasses())
    {
        legacy.m_PCMReaderMethod = classes->invokePCMReaderCallback;
        legacy.m_PCMSetPositionMethod = classes->invokePCMSetPositionCallback;
    }
}

// May run on a thread of the sound library, so that thread is attached to the stored domain before
// managed code is touched. Script fills a managed float array, which is then copied into the
// library's buffer: 16384 bytes are 4096 floats.
AudioKit::RESULT AudioClip::ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned byteCount)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return AudioKit::ERR_FILE_EOF;
    if (clip->m_LegacyData == nullptr)
    {
        LogNonLegacy("static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)", clip);
        return AudioKit::ERR_FILE_EOF;
    }
    LegacyClipData& legacy = *clip->m_LegacyData;
    ScriptingThreadAttach attach(legacy.m_Domain);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::OK;
    ScriptSampleBuffers* buffers = manager->GetScriptSampleBuffers();
    // The array comes from buffers shared through the manager, so the lock is held from fetching
    // it until the copy is done; otherwise another clip's reader could overwrite the samples in
    // between.
    Mutex::AutoLock lock(buffers->GetPCMMutex());
    const std::int32_t floats = static_cast<std::int32_t>(byteCount / 4);
    ScriptingArrayPtr array = buffers->GetPCMArray(floats);
    if (array == nullptr)
        return AudioKit::OK;
    ScriptingInvocation invocation(clip->GetCachedScriptingObject(), legacy.m_PCMReaderMethod);
    invocation.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    invocation.m_InstanceIDForExceptionLog = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // After a script exception nothing is copied, and the read still counts as OK.
    if (exception == nullptr && floats > 0)
        std::memcpy(data, ScriptingArrayElementAddress(array, 0, sizeof(float)), byteCount);
    return AudioKit::OK;
}

AudioKit::RESULT AudioClip::ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int, unsigned position, unsigned)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return AudioKit::ERR_FILE_COULDNOTSEEK;
    if (clip->m_LegacyData == nullptr)
    {
        LogNonLegacy("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, "
                     "FMOD_TIMEUNIT)",
                     clip);
        return AudioKit::ERR_FILE_COULDNOTSEEK;
    }
    ScriptingThreadAttach attach(clip->m_LegacyData->m_Domain);
    ScriptingInvocation invocation(clip->GetCachedScriptingObject(), clip->m_LegacyData->m_PCMSetPositionMethod);
    invocation.m_Arguments.AddInt(static_cast<std::int32_t>(position));
    invocation.m_InstanceIDForExceptionLog = clip->GetInstanceID();
    invocation.InvokeDefault();
    return AudioKit::OK;
}

// ---- Download-fed clips

bool AudioClip::InitStream(IWWWStream* stream, const char* url, void* movie, bool streamed, bool compressed, int type)
{
    LegacyClipData& legacy = EnsureLegacyData();
    if (stream != nullptr)
    {
        std::string extension = GetPathNameExtension(url != nullptr ? url : "");
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A type given by the caller wins; otherwise the URL's extension decides, and an unknown
        // one ends the call before the stream is taken over.
        if (type != 0)
            legacy.m_Type = type;
        else
        {
            legacy.m_Type = GetTypeFromExtension(extension.c_str());
            if (legacy.m_Type == 0)
            {
                const std::string message = std::string("Unable to determine the audio type from the URL (") +
                                            (url != nullptr ? url : "") + ") . Please specify the type.";
                LogForClip(message.c_str(), kLogModeError, this);
                return false;
            }
        }
        const int t = legacy.m_Type;
        // These are the numbers GetTypeFromExtension gives for it, mod, s3m and xm. They pass when
        // the download is not streamed, since the whole file is then there before the sound is
        // made.
        if (streamed && (t == 10 || t == 12 || t == 17 || t == 21))
        {
            LogForClip("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                       "before they can play.",
                       kLogModeError, this);
            return false;
        }
        if (t == AudioKit::SOUND_TYPE_OGGVORBIS)
        {
            const std::string message = "Streaming of '" + extension + "' on this platform is not supported";
            LogForClip(message.c_str(), kLogModeError, this);
            return false;
        }
        // From here the clip owns the stream and deletes it in CleanupBeforeDestroy; the failing
        // returns above leave it with the caller.
        legacy.m_Stream = stream;
        legacy.m_ExternalStream = true;
        legacy.m_StreamFromDownload = streamed;
        legacy.m_CompressedFromDownload = compressed;
        {
            // GetQueuedAudioData takes the same lock, and reserving can move the bytes it copies
            // from.
            Mutex::AutoLock lock(gQueuedDataMutex);
            legacy.m_QueuedData.reserve(65536);
        }
        LoadSound();
    }
    SetMovie(movie);
    if (movie != nullptr)
    {
        legacy.m_ExternalStream = true;
        LoadSound();
    }
    return true;
}

// ---- Queued movie audio

void AudioClip::SetMovie(void* movie)
{
    if (AudioDisabled())
        return;
    LegacyClipData& legacy = EnsureLegacyData();
    legacy.m_Movie = movie;
    if (movie == nullptr)
        return;
    legacy.m_ExternalStream = true;
    // CreateSoundHandle looks at the stream before the movie, so the stream has to be null for the
    // movie to be used.
    legacy.m_Stream = nullptr;
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    legacy.m_Type = AudioKit::SOUND_TYPE_RAW;
    legacy.m_Format = AudioKit::SOUND_FORMAT_PCM16;
    legacy.m_SoundPending = 3;
}

SoundHandle::Instance* AudioClip::CreateFMODSoundFromMovie()
{
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return nullptr;
    AudioKit::CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    // A movie's end is not known here, so the largest length is given and the stream keeps asking
    // MoviePCMRead for more.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.decodebuffersize = 4096;
    // Format, frequency and channels repeat what SetMovie stores: one channel of 16-bit samples at
    // 22050 Hz, which uses up 44100 bytes of queued audio per second.
    exinfo.format = AudioKit::SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = 22050;
    exinfo.numchannels = 1;
    exinfo.pcmreadcallback = &AudioClip::MoviePCMRead;
    exinfo.userdata = this;
    SoundHandle::Instance* instance = nullptr;
    const AudioKit::MODE mode = AudioKit::MODE_IGNORETAGS | AudioKit::MODE_OPENUSER | AudioKit::MODE_CREATESTREAM |
                                AudioKit::MODE_SOFTWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_OFF;
    const AudioKit::RESULT result = sounds->CreateSoundInstance(&instance, nullptr, mode, this, 0, 0, &exinfo);
    if (result != AudioKit::OK)
    {
        GetAudioManager().SetLastError(result);
        return nullptr;
    }
    return instance;
}

AudioKit::RESULT AudioClip::MoviePCMRead(AudioKit::Sound* sound, void* data, unsigned byteCount)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return AudioKit::ERR_FILE_NOTFOUND;
    if (clip->m_LegacyData == nullptr)
    {
        LogNonLegacy("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)", clip);
        return AudioKit::ERR_FILE_NOTFOUND;
    }
    void* destination = data;
    // A short queue is reported as not ready rather than as a missing file, because more movie
    // audio may still arrive.
    return clip->GetQueuedAudioData(&destination, byteCount) ? AudioKit::OK : AudioKit::ERR_NOTREADY;
}

bool AudioClip::GetQueuedAudioData(void** destination, std::uint32_t count)
{
    if (AudioDisabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        LogNonLegacy("bool AudioClip::GetQueuedAudioData(void **, unsigned int)", this);
        return false;
    }
    Mutex::AutoLock lock(gQueuedDataMutex);
    std::vector<std::uint8_t>& queued = m_LegacyData->m_QueuedData;
    // All or nothing: with 3000 bytes queued and 4096 wanted, nothing is copied and the queue
    // stays as it is. With 10000 queued, 4096 are taken and the next read starts at the remaining
    // 5904.
    if (queued.size() < count)
        return false;
    std::memcpy(*destination, queued.data(), count);
    queued.erase(queued.begin(), queued.begin() + count);
    return true;
}

// ---- Extensions

int AudioClip::GetTypeFromExtension(const char* extension)
{
    // Expects the extension without its dot, in upper or lower case: MP3 gives 13, while .mp3 and
    // null give 0. The numbers are sound types of the library, and InitStream compares them as
    // such.
    std::string ext = extension != nullptr ? extension : "";
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "ogg")
        return 14;
    if (ext == "mp2" || ext == "mp3")
        return 13;
    if (ext == "wav")
        return 20;
    if (ext == "it")
        return 10;
    if (ext == "xm")
        return 21;
    if (ext == "s3m")
        return 17;
    if (ext == "mod")
        return 12;
    return 0;
}

// Ogg is recognised but left out, in line with InitStream, which refuses that type even for a full
// download.
bool AudioClip::IsFormatSupportedByURL(const char* extension)
{
    const int type = GetTypeFromExtension(extension);
    return type != 0 && type != 14;
}

void RegisterAudioClipClasses()
{
    RegisterEngineClassCallbacks(SampleClip::kClassID, &ObjectClass<SampleClip>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
    RegisterEngineClassCallbacks(AudioClip::kClassID, &ObjectClass<AudioClip>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
