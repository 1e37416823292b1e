/*
 * Connects the audio library to the engine's memory, files and log, and carries the project's
 * audio settings into it. Settings arrive through Transfer or the setters and take effect in
 * FinishLoad, which compares them with the active record and then starts the library, restarts it
 * or adjusts it while it runs. InitFMOD calls InitOutput for the device and format, then builds
 * the groups and MasterDSP on top. CloseFMOD undoes that work but keeps the system object, so
 * ReloadFMOD can start it again; CleanupBeforeDestroy finally releases it. The members are left
 * null by teardown, which is how the other methods know what exists.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioFileCallbacksInternal.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioManager";

// The library's allocations: the low 16 bits of its memory type pick the
// label.
MemoryLabel LabelForMemoryType(unsigned type)
{
    // The masked value must equal one of the cases exactly; everything else is counted under the
    // general library label.
    switch (type & 0xFFFF)
    {
    case AudioKit::MEMORY_STREAM_FILE:
    case AudioKit::MEMORY_STREAM_DECODE:
        return kMemFMODStream;
    case AudioKit::MEMORY_SAMPLEDATA:
        return kMemFMODSample;
    case AudioKit::MEMORY_DSP_OUTPUTBUFFER:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* LibraryAlloc(unsigned size, unsigned type, const char* source)
{
    return LabelledAlloc(size, 16, LabelForMemoryType(type), 0, source, 0);
}

// Alignment and label match LibraryAlloc, so a block that grows stays under the label its type
// gives.
void* LibraryRealloc(void* block, unsigned size, unsigned type, const char* source)
{
    return LabelledRealloc(block, size, 16, LabelForMemoryType(type), 0, source, 0);
}

void LibraryFree(void* block, unsigned type, const char*)
{
    // The label is worked out again from the type, so it matches the allocation as long as the
    // library passes the same type for both.
    LabelledFree(block, LabelForMemoryType(type));
}

// "MasterDSP": every mixed block passes here; it counts the frames.
int MasterProcess(AudioEffectState* state, float* inBuffer, float* outBuffer, unsigned length, int inChannels,
                  int)
{
    // Relaxed: the counter is read as found, by the mixer thread and others.
    state->sharedState->dspTick.fetch_add(length, std::memory_order_relaxed);
    // The length counts frames, not samples. A block of 1024 frames in 2 channels advances the
    // tick by 1024 and copies 2048 floats; the input's channel count sets the size, so the output
    // must have room for as many.
    std::memcpy(outBuffer, inBuffer, sizeof(float) * length * static_cast<unsigned>(inChannels));
    return 0;
}

AudioEffectDefinition MakeMasterDefinition()
{
    // Zeroed first, so every callback and field not set below is null or 0. The two sizes record
    // the structure layouts this definition was built with.
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strcpy(definition.name, "MasterDSP");
    definition.process = &MasterProcess;
    return definition;
}

// Live objects are collected first: a visit may destroy library objects
// but no engine objects.
template <class T, class Function>
void ForEachObjectOfClass(Function function)
{
    // The callback may therefore change library state freely, but it must not destroy an engine
    // object, because the array holds plain pointers.
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(T::kClassID, objects, ObjectOrder::ByInstanceID);
    for (Object* object : objects)
        function(*static_cast<T*>(object));
}

// Takes the pointer by reference so that the member itself becomes null, which ApplyVolume and a
// second release both test for.
void ReleaseGroup(AudioKit::ChannelGroup*& group)
{
    if (group != nullptr)
        group->release();
    group = nullptr;
}
} // namespace

// The engine's file callbacks: library files go through the engine's file
// system.
AudioKit::RESULT AudioFileOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    (void)userData;
    // The accessor is built in labelled memory with placement new, so each path that drops it must
    // run the destructor by hand and then free it under the same label.
    void* memory = LabelledNew(sizeof(FileAccessor), kMemAudio, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return AudioKit::ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    const std::string path = ResolvePath(name != nullptr ? name : "");
    FileEntry entry(path.c_str());
    if (!accessor->Open(entry, kFileModeRead, 0))
    {
        // On failure the handle is never written, so the accessor has to be destroyed here; no
        // later close would reach it.
        accessor->~FileAccessor();
        LabelledDelete(accessor, kMemAudio);
        return AudioKit::ERR_FILE_NOTFOUND;
    }
    // The library takes a 32-bit size, so larger files are capped rather than wrapped: a 5 GiB
    // file reports 4294967295 bytes, not 1 GiB.
    const std::uint64_t size = accessor->Size();
    *fileSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(size);
    *handle = accessor;
    return AudioKit::OK;
}

AudioKit::RESULT AudioFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return AudioKit::ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The result of the close is kept, but the accessor is destroyed either way, so the handle is
    // dead even when an error is returned.
    const bool closed = accessor->Close();
    accessor->~FileAccessor();
    LabelledDelete(accessor, kMemAudio);
    return closed ? AudioKit::OK : AudioKit::ERR_FILE_BAD;
}

AudioKit::RESULT AudioFileRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void*)
{
    if (handle == nullptr)
        return AudioKit::ERR_INTERNAL;
    std::uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &read))
        return AudioKit::ERR_FILE_BAD;
    *bytesRead = static_cast<unsigned>(read);
    // A short read is the end of the file, not a failure: asking for 4096 bytes with 1000 left
    // stores 1000 and returns ERR_FILE_EOF, and those 1000 bytes are valid.
    return read < size ? AudioKit::ERR_FILE_EOF : AudioKit::OK;
}

AudioKit::RESULT AudioFileSeek(void* handle, unsigned position, void*)
{
    if (handle == nullptr)
        return AudioKit::ERR_INTERNAL;
    // The position counts from the start of the file, never from the current place.
    if (!static_cast<FileAccessor*>(handle)->Seek(position, kSeekBegin))
        return AudioKit::ERR_FILE_BAD;
    return AudioKit::OK;
}

// Only logs: unlike CheckFMODResult it leaves the last-error fields alone and returns nothing, so
// callers carry on after a failure.
void ReportAudioLibraryError(AudioKit::RESULT result, const char* file, int line, const char* callText)
{
    if (result == AudioKit::OK)
        return;
    const std::string message =
        std::string(file) + "(" + std::to_string(line) + ") : Error executing " + callText + " (" +
        AudioKit::ErrorString(result) + ")";
    ReportLogEntry(message.c_str(), 0, file, line, kLogModeError, 0);
}

AudioManager::AudioManager(MemoryLabel label) : GlobalGameManager(label), m_SpatializerPlugin(kMemAudio)
{
    // Each list is a ring through its head, so an empty list points back at itself and the loops
    // below stop when they reach the head's address again.
    m_Sources.MakeEmptyHead();
    m_Listeners.MakeEmptyHead();
    m_ScheduledSources.MakeEmptyHead();
    m_Mixers.MakeEmptyHead();
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&AudioManager::ReinitializeScriptSampleBuffers);
}

AudioManager::~AudioManager()
{
    // The callback is static and finds the manager through the global table, so it is taken off
    // the list before the manager goes away.
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&AudioManager::ReinitializeScriptSampleBuffers);
    delete m_ScriptSampleBuffers;
    m_ScriptSampleBuffers = nullptr;
}

// Existing buffers are initialised again in place rather than replaced, so a pointer obtained from
// GetScriptSampleBuffers stays valid across a configuration change.
void AudioManager::ReinitializeScriptSampleBuffers()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    if (manager->m_ScriptSampleBuffers == nullptr)
        manager->GetScriptSampleBuffers();
    else
        manager->m_ScriptSampleBuffers->Init();
}

// Changes stored values only; a running library keeps its old settings until FinishLoad compares
// them. A sample rate or buffer size of 0 means no request, and InitOutput then uses the library's
// own value.
void AudioManager::Reset()
{
    GlobalGameManager::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_InputDeviceId, 0, sizeof(m_InputDeviceId));
    std::memset(m_OutputDeviceId, 0, sizeof(m_OutputDeviceId));
}

void AudioManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // The setters store what they are given, so this is where the ranges are enforced: a volume of
    // 1.5 becomes 1, and 5000 virtual voices become 4095. The lower bound of 0 for rate and buffer
    // size keeps "no request" expressible.
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

// Returns true on success and leaves the previous error in place, so the last-error fields
// describe the latest failure, not the latest call. The error text is appended straight to the
// message, which is why callers end theirs with a separator.
bool AudioManager::CheckFMODResult(AudioKit::RESULT result, const char* message)
{
    if (result == AudioKit::OK)
        return true;
    m_LastErrorString = AudioKit::ErrorString(result);
    m_LastErrorCode = result;
    const std::string text = std::string(message) + AudioKit::ErrorString(result);
    ReportLogEntry(text.c_str(), 0, kSourceFile, __LINE__, kLogModeError, 0);
    return false;
}

void AudioManager::SetLastError(AudioKit::RESULT result)
{
    m_LastErrorString = AudioKit::ErrorString(result);
    m_LastErrorCode = result;
}

// Returns false at the first fatal step and keeps what was already made. It may run again on a
// system object that CloseFMOD has closed.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    const std::string debugLevel = GetFirstValueForArgument("fmoddebuglevel");
    // A missing argument gives level 0, and so does one that does not begin with a number, because
    // atoi then returns 0.
    AudioKit::Debug_SetLevel(debugLevel.empty() ? 0u : static_cast<unsigned>(std::atoi(debugLevel.c_str())));

    if (m_FMODSystem == nullptr)
    {
        // The allocators are installed before the system object is created, so that object's own
        // memory already goes through them. Both steps are skipped on a restart, where the object
        // still exists.
        AudioKit::Memory_Initialize(nullptr, 0, &LibraryAlloc, &LibraryRealloc, &LibraryFree, AudioKit::MEMORY_ALL);
        if (!CheckFMODResult(AudioKit::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem->setFileSystem(&AudioFileOpen, &AudioFileClose, &AudioFileRead, &AudioFileSeek, nullptr, nullptr, -1);
    }

    unsigned version = 0;
    ORVAN_AUDIO_REPORT(m_FMODSystem->getVersion(&version), "m_FMODSystem->getVersion(&version)");

    // The library's init call happens in here, so the master group, clock and format read below
    // belong to the running output.
    if (!InitOutput())
        return false;
    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, 8), "FMOD failed to initialize ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback),
                         "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback),
                         "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                         "FMOD failed to setup channel groups ... "))
        return false;

    // The shared DSP state starts from the library's format and clock.
    AudioSharedDSPState& shared = GetAudioSharedDSPState();
    int rate = 0;
    unsigned bufferLength = 0;
    unsigned hi = 0;
    unsigned lo = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    m_FMODSystem->getDSPClock(&hi, &lo);
    shared.sampleRate.store(static_cast<std::uint32_t>(rate), std::memory_order_relaxed);
    shared.dspBufferSize.store(bufferLength, std::memory_order_relaxed);
    // The clock comes in two 32-bit halves and the high one is widened before the shift: hi 1 and
    // lo 5 give 4294967301. The store must come before MasterDSP is attached, since MasterProcess
    // adds to this value from the mixer thread.
    shared.dspTick.store((static_cast<std::uint64_t>(hi) << 32) | lo, std::memory_order_relaxed);

    // The definition outlives restarts; only the DSP instance made from it is new each time.
    if (m_MasterDefinition == nullptr)
    {
        void* memory = LabelledNew(sizeof(AudioPluginDefinition), kMemAudio, 16, __FILE__, __LINE__);
        m_MasterDefinition = new (memory) AudioPluginDefinition(MakeMasterDefinition());
    }
    m_MasterDSP = CreateDSPInstance(*m_MasterDefinition, m_FMODSystem, nullptr, nullptr, nullptr);
    // A DSP that could not be created is reported as an invalid handle and start-up goes on
    // without it.
    ORVAN_AUDIO_REPORT(m_MasterDSP != nullptr ? m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr)
                                              : AudioKit::ERR_INVALID_HANDLE,
                       "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    const char* kGroupMessage = "FMOD failed to setup channel groups ... ";
    // The chain stops at the first failure, and the groups made so far stay in their members for
    // CloseFMOD to release. Each UseVol group sits inside its IgnoreVol partner, so volume set on
    // the inner group leaves the outer one untouched, while a filter on the outer group also
    // processes the inner one.
    if (!CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVol), kGroupMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVol), kGroupMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVol), kGroupMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVol), kGroupMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVol), kGroupMessage) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVol->addGroup(m_ChannelGroup_FX_UseVol), kGroupMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVol), kGroupMessage) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVol->addGroup(m_ChannelGroup_NoFX_UseVol), kGroupMessage))
        return false;

    RerouteSFXReverb();

    CopySettingsToActive();
    // Made last, so a non-null sound manager means that every fatal step before it succeeded.
    m_SoundManager = new SoundManager(m_FMODSystem);
    SetSoundManager(m_SoundManager);
    return true;
}

bool AudioManager::InitOutput()
{
    // Must come first: the values used below may come straight from the setters, unclamped.
    CheckConsistency();
    int numDrivers = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without an output device still starts, on the silent output, so the rest of the
    // audio code runs as usual.
    if (numDrivers == 0 || m_DisableAudio)
    {
        if (!CheckFMODResult(m_FMODSystem->setOutput(AudioKit::OUTPUTTYPE_NOSOUND),
                             "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;

    CopySettingsToActive();
    // The device's own mode wins when it is lower, except for mode 7; the
    // active record keeps the requested one.
    int speakerMode = m_DefaultSpeakerMode;
    // With mode 5 requested on a device reporting 2, mode 2 is used; with 2 requested on a device
    // reporting 5, 2 stays; a request for 7 is passed on whatever the device reports.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7)
        speakerMode = m_DriverSpeakerMode;

    (void)HasCommandLineArgument("fmodprofiler");

    // The output's extra driver data: the audio session, then two flags.
    struct
    {
        // The structure goes to init as raw memory, so the order and widths of these fields are
        // part of the contract.
        std::int32_t sessionCode;
        std::uint8_t zero;
        std::uint8_t allowMixing;
    } driverData = {};
    // Without loaded player settings both flags read false.
    const GameManager* slot = GetPlayerSettingsRaw();
    // The class id is checked before the cast, because the slot is typed only as a general
    // manager.
    const PlayerSettings* playerSettings =
        slot != nullptr && slot->GetClassID() == PlayerSettings::kClassID ? static_cast<const PlayerSettings*>(slot) : nullptr;
    const bool prepareForRecording = playerSettings != nullptr && playerSettings->prepareIOSForRecording;
    const bool overrideIPodMusic = playerSettings != nullptr && playerSettings->overrideIPodMusic;
    // Recording takes precedence: with both flags set the code is 4, with only the music override
    // 2, with neither 1. Mixing is still switched off by the music override in the first case.
    driverData.sessionCode = prepareForRecording ? 4 : (overrideIPodMusic ? 2 : 1);
    driverData.zero = 0;
    driverData.allowMixing = overrideIPodMusic ? 0 : 1;

    AudioKit::RESULT result = m_FMODSystem->setSpeakerMode(speakerMode);
    if (result != AudioKit::OK)
    {
        ReportLogEntry("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.",
                       0, kSourceFile, __LINE__, kLogModeWarning, 0);
        result = m_FMODSystem->setSpeakerMode(AudioKit::SPEAKERMODE_STEREO);
    }
    if (!CheckFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;

    // Captured once, before the first setDSPBufferSize, because later the library would answer
    // with the project's own size. If it starts at 1024 and a project sets 256 and then goes back
    // to 0, the restart uses 1024 again.
    if (m_DefaultDSPBufferLength == 0)
    {
        unsigned length = 0;
        m_FMODSystem->getDSPBufferSize(&length, nullptr);
        m_DefaultDSPBufferLength = static_cast<int>(length);
    }
    int numBuffers = 0;
    if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &numBuffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const int bufferLength = m_DSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferLength;
    if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(static_cast<unsigned>(bufferLength), numBuffers),
                         "FMOD failed to set DSP Buffer size ... "))
        return false;

    int currentRate = 0;
    int format = 0;
    int resampler = 0;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&currentRate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    const int sampleRate = m_SampleRate != 0 ? m_SampleRate : currentRate;
    result = m_FMODSystem->setSoftwareFormat(sampleRate, format, 0, 8, resampler);
    // Only a rejected parameter is retried, with the library's current rate: if 96000 is refused
    // while the library stands at 48000, it runs at 48000. Other errors go to the check below.
    if (result == AudioKit::ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    // The real voice count limits what is mixed in software; the virtual count passed to init is
    // the number of channels that can be played at once.
    if (!CheckFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    // If the device refuses, the silent output is tried with the same settings, so start-up fails
    // here only when both attempts do.
    result = m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverData);
    if (result != AudioKit::OK)
    {
        ReportLogEntry("FMOD failed to initialize the output device, attempting to initialize the null output.", 0,
                       kSourceFile, __LINE__, kLogModeError, 0);
        m_FMODSystem->setOutput(AudioKit::OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverData);
    }
    return CheckFMODResult(result, "FMOD failed to initialize ... ");
}

// Looks at the inputs of the unit the master group's head feeds, and moves each "SFX Reverb" found
// there to a unit two inputs below that head. Its output then passes through the master chain
// instead of joining after it. Any missing unit on the way ends the work quietly.
void AudioManager::RerouteSFXReverb()
{
    if (m_FMODSystem == nullptr)
        return;
    ORVAN_AUDIO_REPORT(m_FMODSystem->update(), "m_FMODSystem->update()");
    if (m_ChannelGroup_FMODMaster == nullptr)
        return;
    AudioKit::DSP* dspMaster = nullptr;
    ORVAN_AUDIO_REPORT(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster), "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)");
    if (dspMaster == nullptr)
        return;
    AudioKit::DSP* dspMasterParent = nullptr;
    ORVAN_AUDIO_REPORT(dspMaster->getOutput(0, &dspMasterParent, nullptr), "dspMaster->getOutput(0, &dspMasterParent, NULL)");
    if (dspMasterParent == nullptr)
        return;
    AudioKit::DSP* dspTarget = nullptr;
    ORVAN_AUDIO_REPORT(dspMaster->getInput(0, &dspTarget, nullptr), "dspMaster->getInput(0, &dspTarget, NULL)");
    if (dspTarget == nullptr)
        return;
    ORVAN_AUDIO_REPORT(dspTarget->getInput(0, &dspTarget, nullptr), "dspTarget->getInput(0, &dspTarget, NULL)");
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    ORVAN_AUDIO_REPORT(dspMasterParent->getNumInputs(&numInputs), "dspMasterParent->getNumInputs(&numInputs)");
    for (int n = 0; n < numInputs; ++n)
    {
        AudioKit::DSP* dspToBeRerouted = nullptr;
        ORVAN_AUDIO_REPORT(dspMasterParent->getInput(n, &dspToBeRerouted, nullptr),
                           "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)");
        if (dspToBeRerouted == nullptr)
            continue;
        char name[32] = {};
        ORVAN_AUDIO_REPORT(dspToBeRerouted->getInfo(name, nullptr, nullptr, nullptr, nullptr),
                           "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)");
        if (std::strcmp(name, "SFX Reverb") != 0)
            continue;
        // Only the outputs are cut; the reverb keeps its inputs, so whatever feeds it goes on
        // doing so from its new place.
        ORVAN_AUDIO_REPORT(dspToBeRerouted->disconnectAll(false, true), "dspToBeRerouted->disconnectAll(false, true)");
        ORVAN_AUDIO_REPORT(dspTarget->addInput(dspToBeRerouted, nullptr), "dspTarget->addInput(dspToBeRerouted, NULL)");
    }
}

void AudioManager::ReleaseMixerRuntimes()
{
    // The next node is read after the call, so MixerReleaseRuntime must leave its mixer linked.
    for (ListElement<AudioMixerLink>* node = m_Mixers.next; node != &m_Mixers; node = node->next)
        node->owner->MixerReleaseRuntime();
}

void AudioManager::UpdateSourcesOfMixer(const IAudioMixer* mixer)
{
    if (m_DisableAudio)
        return;
    // Walks all audio sources rather than the manager's list, so one that is not playing is routed
    // correctly too.
    ForEachObjectOfClass<AudioSource>([mixer](AudioSource& source) {
        if (mixer == nullptr || source.GetOutputMixer() == mixer)
            source.SetupGroups();
    });
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // FIXME: reverb zones release their library objects here once they
    // exist.
    SaveAndReleaseScriptFilters();
    // Mixers, sources and listeners let go of their library objects before the groups they are
    // attached to are released.
    ReleaseMixerRuntimes();
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.Cleanup(); });
    ForEachObjectOfClass<AudioListener>([](AudioListener& listener) { listener.Cleanup(); });
    ReleaseGroup(m_ChannelGroup_FX_IgnoreVol);
    ReleaseGroup(m_ChannelGroup_NoFX_IgnoreVol);
    ReleaseGroup(m_ChannelGroup_FX_UseVol);
    ReleaseGroup(m_ChannelGroup_NoFX_UseVol);
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group belongs to the library, so it is forgotten, not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Clips give up their sounds while the sound manager still exists to take them back.
    ForEachObjectOfClass<AudioClip>([](AudioClip& clip) { clip.ReleaseSound(); });
    // Disposes every remaining sound.
    delete m_SoundManager;
    m_SoundManager = nullptr;
    SetSoundManager(nullptr);
    // Closed but not released: InitFMOD finds the pointer set and starts the same object again.
    m_FMODSystem->close();
}

// The order matters: script filters and clips come back before the sources that use them, and
// listeners chain their filters again because the groups they were in no longer exist.
void AudioManager::ReloadFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    RestoreScriptFilters();
    ForEachObjectOfClass<AudioClip>([](AudioClip& clip) { clip.Reload(); });
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.FinishLoad(AwakeFromLoadMode::Default); });
    for (ListElement<AudioListenerLink>* node = m_Listeners.next; node != &m_Listeners; node = node->next)
        if (AudioListener* listener = dynamic_cast<AudioListener*>(node->owner))
            listener->ApplyFilters();
    // FIXME: reverb zones restore their reverbs here once they exist.
    ApplyVirtualizeEffectsToSources();
    m_ConfigurationChanged = true;
    InvokeOnAudioConfigurationChanged();
}

void AudioManager::CopySettingsToActive()
{
    // These are the requested values, not what the device granted. If mode 5 runs as 2, the record
    // still says 5, so the next FinishLoad sees no difference and does not restart.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
    m_ActiveVirtualizeEffects = m_VirtualizeEffects;
}

void AudioManager::ApplyVirtualizeEffectsToSources()
{
    // The next node is taken first: a source may leave the list.
    for (ListElement<AudioSourceLink>* node = m_Sources.next; node != &m_Sources;)
    {
        ListElement<AudioSourceLink>* next = node->next;
        // Leaves the active flag alone; FinishLoad updates it after this call.
        node->owner->ApplyVirtualizeEffects(m_VirtualizeEffects);
        node = next;
    }
}

void AudioManager::ApplyVolume()
{
    // The IgnoreVol groups are skipped on purpose of their role: sources there keep their level.
    // The null checks cover a library that is closed or only partly started.
    m_ActiveVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVol != nullptr)
        m_ChannelGroup_FX_UseVol->setVolume(m_Volume);
    if (m_ChannelGroup_NoFX_UseVol != nullptr)
        m_ChannelGroup_NoFX_UseVol->setVolume(m_Volume);
}

void AudioManager::FinishLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::FinishLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_ActiveSampleRate == m_SampleRate && m_ActiveDSPBufferSize == m_DSPBufferSize &&
             m_ActiveSpeakerMode == m_DefaultSpeakerMode && m_ActiveVirtualVoiceCount == m_VirtualVoiceCount &&
             m_ActiveRealVoiceCount == m_RealVoiceCount)
    {
        // This setting can be changed on live sources, so it is kept out of the comparison above
        // and never causes a restart.
        if (m_ActiveVirtualizeEffects != m_VirtualizeEffects)
        {
            ApplyVirtualizeEffectsToSources();
            m_ActiveVirtualizeEffects = m_VirtualizeEffects;
        }
    }
    else
    {
        // Any difference in rate, buffer size, speaker mode or voice counts ends here, for
        // instance a buffer size going from 0 to 512, since InitOutput applies these around the
        // library's init.
        ReloadFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    // Applied on every path, because a restart creates new groups and because volume, Doppler and
    // rolloff changes alone do not lead to one.
    ApplyVolume();
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::CleanupBeforeDestroy()
{
    // Sources may outlive the manager, so their nodes are taken out of its lists now; a later
    // unlink then does not touch the heads.
    for (ListElement<AudioSourceLink>* head : {&m_Sources, &m_ScheduledSources})
        while (!head->IsEmptyHead())
            head->next->Unlink();
    while (!m_Listeners.IsEmptyHead())
        m_Listeners.next->Unlink();
    // Must run while the mixers are still linked; the same call inside CloseFMOD then finds an
    // empty list.
    ReleaseMixerRuntimes();
    while (!m_Mixers.IsEmptyHead())
        m_Mixers.next->Unlink();
    CloseFMOD();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    delete m_ScriptSampleBuffers;
    m_ScriptSampleBuffers = nullptr;
    // Freed after the library is shut down, so no DSP is still running on a definition when it
    // goes.
    for (AudioPluginDefinition* entry : m_AudioPluginDefinitions)
    {
        entry->~AudioPluginDefinition();
        LabelledDelete(entry, kMemAudio);
    }
    m_AudioPluginDefinitions.clear();
    m_AudioPluginDefinitions.shrink_to_fit();
    if (m_MasterDefinition != nullptr)
    {
        m_MasterDefinition->~AudioPluginDefinition();
        LabelledDelete(m_MasterDefinition, kMemAudio);
        m_MasterDefinition = nullptr;
    }
    GlobalGameManager::CleanupBeforeDestroy();
}

dynamic_array<AudioPluginDefinition*>& AudioManager::GetAudioPluginDefinitions()
{
    // Room for 1024 entries is reserved up front, so the array does not move while it grows to
    // that size.
    if (m_AudioPluginDefinitions.capacity() < 1024)
        m_AudioPluginDefinitions.reserve(1024);
    return m_AudioPluginDefinitions;
}

AudioPluginDefinition* AudioManager::GetSpatializerDefinition()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<AudioPluginDefinition*> spatializers(kMemTempAlloc);
    GetSpatializerDefinitions(spatializers);
    // Names are compared over at most 32 characters, and the length test rejects longer settings:
    // a 40-character name whose first 32 match would otherwise be accepted. The first match wins.
    for (AudioPluginDefinition* entry : spatializers)
        if (std::strncmp(entry->GetDefinition().name, m_SpatializerPlugin.c_str(), 32) == 0 &&
            std::strlen(m_SpatializerPlugin.c_str()) < 32)
            return entry;
    return nullptr;
}

// Created on first use and owned by the manager; callers must not delete the result.
ScriptSampleBuffers* AudioManager::GetScriptSampleBuffers()
{
    if (m_ScriptSampleBuffers == nullptr)
        m_ScriptSampleBuffers = new ScriptSampleBuffers();
    return m_ScriptSampleBuffers;
}

void AudioManager::SetInputDeviceId(const void* deviceId)
{
    // The caller must supply at least 16 readable bytes; null clears the stored id to zeros.
    if (deviceId == nullptr)
        std::memset(m_InputDeviceId, 0, sizeof(m_InputDeviceId));
    else
        std::memcpy(m_InputDeviceId, deviceId, sizeof(m_InputDeviceId));
}

int AudioManager::GetNumDrivers()
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    ORVAN_AUDIO_REPORT(m_FMODSystem->getNumDrivers(&numDrivers), "m_FMODSystem->getNumDrivers (&numDrivers)");
    return numDrivers;
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings are the keys of the stored data, including those with spaces, so renaming one
    // loses that value from existing projects. The active values are runtime state and are not
    // stored.
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    // Pads after the two one-byte flags, so what follows starts aligned.
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(AudioManager)

AudioManager& GetAudioManager()
{
    // Requires the manager to exist; code that may run without it should use GetAudioManagerPtr
    // and test the result.
    return *GetAudioManagerPtr();
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetGlobalManagerPointer(ManagerContext::kAudioManager));
}

void RegisterAudioManagerClass()
{
    RegisterEngineClassCallbacks(AudioManager::kClassID, &ObjectClass<AudioManager>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
    // The clip, source and listener classes are registered from here too, so a single call covers
    // them all.
    RegisterAudioClipClasses();
    RegisterAudioSourceClasses();
    RegisterAudioListenerClass();
}
