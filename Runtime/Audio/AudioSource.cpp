/*
 * Drives one sound-playing component from creation to teardown: it builds the source's channel
 * groups, starts, pauses and stops its channels, and keeps their settings in step with the stored
 * fields. Play and PlayOneShot both run CreateGroups, get a channel, link the filters and push the
 * parameters; Play then queues the source with the manager, while PlayOneShot unpauses its channel
 * itself. Setters store a value and then push it through ForEachChannel, so ApplyParameters can
 * bring a new channel up to date by calling them again. Channels point back to their source, so
 * teardown cuts those pointers before it drops the handles. Groups must exist before channels are
 * routed, and channels are stopped before the groups are released.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioConversions.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioFilterUnits.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioSource";

// Folds "no manager" and "audio disabled" into one null result, so callers need a single test
// before they touch the library.
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

// A volume for the mix: NaN or infinity would make every sample of the mix
// NaN, so it is refused with one warning and gives silence.
float FiniteVolume(float volume, const char* where, int instanceID)
{
    if (!std::isfinite(volume))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Attempt to set %s to %s value in AudioSource ignored; 0 used", where,
                      std::isnan(volume) ? "NaN" : "infinite");
        ReportLogEntry(text, 0, kSourceFile, __LINE__, kLogModeWarning, instanceID);
        return 0.0f;
    }
    return volume;
}

// Leaves exactly one key at time 0, which makes the curve a constant.
void ResetCurve(AnimationCurve& curve, float value)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, value));
}

void ClampSingleKey(AnimationCurve& curve, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    Keyframe key = curve.GetKey(0);
    const float clamped = std::clamp(key.value, 0.0f, high);
    if (clamped == key.value)
        return;
    key.value = clamped;
    curve.RemoveKeys(0, 1);
    curve.AddKey(key);
}

// Works on a copy of the key, so its time and other members survive and only the value changes. An
// empty curve stays empty.
void SetFirstKeyValue(AnimationCurve& curve, float value)
{
    if (curve.GetKeyCount() == 0)
        return;
    Keyframe key = curve.GetKey(0);
    key.value = value;
    curve.RemoveKeys(0, 1);
    curve.AddKey(key);
}
} // namespace

// Visits the main channel first and then the one-shots, skipping handles that have no instance.
template <class Function>
void AudioSource::ForEachChannel(Function function)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        function(main);
    for (ListElement<OneShot>* node = m_OneShots.next; node != &m_OneShots;)
    {
        // Read before the callback runs, so the walk can go on even if the current record is freed
        // meanwhile.
        ListElement<OneShot>* next = node->next;
        if (SoundChannelInstance* channel = node->owner->m_Channel.GetInstance())
            function(channel);
        node = next;
    }
}

AudioSource::AudioSource(MemoryLabel label) : AudioBehaviour(label)
{
    // The list head has to link to itself before anything walks m_OneShots, since the loops end on
    // reaching the head again.
    m_OneShots.MakeEmptyHead();
    // These constants hold until loading or Reset replaces them. The rolloff curve stays empty
    // here and gets its two default keys in CheckConsistency.
    panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    reverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    spreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

// Done in CleanupBeforeDestroy on the main thread; here only for a source
// deleted without being unregistered, when nothing is left to do.
AudioSource::~AudioSource()
{
    LetGoOfChannels();
}

// The channels are let go before the base class does its own cleanup, while the source's members
// are still whole.
void AudioSource::CleanupBeforeDestroy()
{
    LetGoOfChannels();
    AudioBehaviour::CleanupBeforeDestroy();
}

// Stops nothing: it only breaks the links in both directions, so it can run twice, the second time
// finding empty lists and an empty handle.
void AudioSource::LetGoOfChannels()
{
    // Out of the manager's lists first, so the manager cannot reach a source that is being taken
    // apart.
    m_ScheduledNode.Unlink();
    m_SourceNode.Unlink();
    // Channels that outlive the source must not report back to it.
    ForEachChannel([](SoundChannelInstance* channel) { channel->m_Source = nullptr; });
    m_Channel = SoundChannel();
    // FreeOneShot unlinks the record it is given, so the head's next element changes on each pass
    // and the loop ends.
    while (!m_OneShots.IsEmptyHead())
        FreeOneShot(m_OneShots.next->owner);
}

AudioClip* AudioSource::GetClip() const
{
    return m_audioClip.Dereference();
}

// A source without a game object or transform counts as standing at the origin.
Vector3f AudioSource::GetWorldPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

int AudioSource::GetOneShotCount() const
{
    int count = 0;
    for (const ListElement<OneShot>* node = m_OneShots.next; node != &m_OneShots; node = node->next)
        ++count;
    return count;
}

// Counterpart of the placement new in PlayOneShot: the destructor is called by hand and the memory
// goes back under the same label. A plain delete would not match that allocation. Unlinking comes
// first so the list never holds a destroyed node.
void AudioSource::FreeOneShot(OneShot* oneShot)
{
    oneShot->m_Node.Unlink();
    oneShot->~OneShot();
    LabelledDelete(oneShot, kMemAudio);
}

// ---- Life cycle

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    Priority = 128;
    Loop = false;
    Pan2D = 0.0f;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    rolloffMode = 0;
    Mute = false;
    Spatialize = false;
    BypassEffects = false;
    BypassListenerEffects = false;
    BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // The curves are only emptied here; CheckConsistency below refills them. After a reset the
    // rolloff runs from 1 to 0, pan level and spread are constant 0 and the reverb zone mix is
    // constant 1.
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve,
                                  &reverbZoneMixCustomCurve})
        curve->RemoveKeys(0, curve->GetKeyCount());
    CheckConsistency();
}

// Brings stored values into range before they are used and guarantees that all four curves have at
// least one key. It changes fields only; channels get the values later through ApplyParameters.
void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    // The finite test has to come before the clamp, because std::clamp returns NaN unchanged.
    m_Volume = std::clamp(FiniteVolume(m_Volume, "volume", GetInstanceID()), 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    MinDistance = std::max(MinDistance, 0.0f);
    // The maximum may not fall below the minimum. The tiny addend also keeps the two apart at
    // small distances, for example at a minimum of 0; at large ones it is lost in float rounding.
    MaxDistance = std::max(MaxDistance, MinDistance + 0.000001f);

    // The default rolloff is a falling curve from 1 at time 0 to 0 at time 1, not a constant, so
    // ResetCurve does not fit here.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    if (panLevelCustomCurve.GetKeyCount() == 0)
        ResetCurve(panLevelCustomCurve, 0.0f);
    if (spreadCustomCurve.GetKeyCount() == 0)
        ResetCurve(spreadCustomCurve, 0.0f);
    if (reverbZoneMixCustomCurve.GetKeyCount() == 0)
        ResetCurve(reverbZoneMixCustomCurve, 1.0f);
    // Runs after the defaults are filled in, so each curve has a key by now. The reverb zone mix
    // has the higher limit of 1.1.
    ClampSingleKey(rolloffCustomCurve, 1.0f);
    ClampSingleKey(panLevelCustomCurve, 1.0f);
    ClampSingleKey(spreadCustomCurve, 1.0f);
    ClampSingleKey(reverbZoneMixCustomCurve, 1.1f);

    // For a source marked for upgrade, a clip without the legacy 3D flag turns the pan level and
    // the reverb mix to 0. A pan curve with several keys is left as it is, and the reverb curve
    // with it.
    if (m_NeedsUpgrade)
    {
        const AudioClip* clip = GetClip();
        if (clip != nullptr && !clip->GetLegacy3D() && panLevelCustomCurve.GetKeyCount() == 1)
        {
            SetFirstKeyValue(panLevelCustomCurve, 0.0f);
            SetFirstKeyValue(reverbZoneMixCustomCurve, 0.0f);
        }
    }
}

// A source that is not yet with the manager skips the push; its channels get their settings when
// it plays.
void AudioSource::FinishLoad(AwakeFromLoadMode mode)
{
    if (IsAddedToManager())
    {
        // Loaded fields may differ from what running channels were given, so everything is pushed
        // again.
        ApplyParameters();
        // Tests bits 0, 2 and 3 of the mode: a mode of 1, 4 or 8 takes the current position as the
        // last one, while a mode of 2 keeps the old one.
        if ((static_cast<int>(mode) & 0xD) != 0)
            m_LastPosition = GetWorldPosition();
    }
    AudioBehaviour::FinishLoad(mode);
}

void AudioSource::AddToManager()
{
    m_LastPosition = GetWorldPosition();
    // The leading :: picks the global function; without it the name would find the member
    // IsPlaying, which asks about this source's channels.
    if (m_PlayOnAwake && ::IsPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

// Returns the source to the state before its first CreateGroups. The pointers are set to null
// after release, which is what makes CreateGroups build new objects on the next play.
void AudioSource::Cleanup()
{
    // Channels go first, because they are routed into the groups released below.
    Stop(true);
    if (const GameObject* gameObject = GetGameObjectPtr())
        CleanupFilterDSPs(*gameObject);
    // This pointer was handed out together with the unit, so it is dropped along with it.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        (void)m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        ORVAN_AUDIO_REPORT(m_dryGroup->release(), "m_dryGroup->release()");
    if (m_wetGroup != nullptr)
        ORVAN_AUDIO_REPORT(m_wetGroup->release(), "m_wetGroup->release()");
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// Mode 0 means undecided. The manager is asked once a game object exists, and a non-zero answer is
// kept from then on. Update then acts on mode 2 and FixedUpdate on mode 1, so the channels are
// moved in one of the two and not in both.
void AudioSource::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(*GetGameObjectPtr());
}

void AudioSource::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2 && IsAddedToManager())
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

// ---- Groups and filters

void AudioSource::CreateGroups()
{
    // Creates only what is absent, so it can run before every play. It also follows the Spatialize
    // flag in both directions, which is why SetSpatialize calls it to remove the unit as well as
    // to add it.
    AudioManager* manager = RunningManager();
    AudioKit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        ORVAN_AUDIO_REPORT(system->createChannelGroup("ASrcDryGroup", &m_dryGroup),
                           "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        ORVAN_AUDIO_REPORT(system->createChannelGroup("ASrcWetGroup", &m_wetGroup),
                           "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");

    if (!Spatialize)
    {
        // The data pointer is cleared with the unit, since GetChannelVolume takes a non-null
        // pointer as the sign that a spatializer is at work.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            (void)m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializer())
    {
        const AudioPluginDefinition* definition = manager->GetSpatializerDefinition();
        if (definition == nullptr)
            ReportLogEntry("Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                           "the audio project settings, but the associated plugin was not found or initialized "
                           "properly. Please make sure that the selected spatializer is compatible with the target.",
                           0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
        else
        {
            // Yields two results: the unit itself and, through the last argument, the data block
            // it shares with this source.
            m_SpatializerDSP = CreateDSPInstance(*definition, system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP == nullptr)
            {
                // Keeps the rule that there is no data without a unit, whatever the failed call
                // left in the pointer.
                m_SpatializerData = nullptr;
                ReportLogEntry("Audio source failed to initialize audio spatializer. Please check that the project "
                               "audio settings and make sure that the selected spatializer is compatible with the "
                               "target.",
                               0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
            }
            else if (m_dryGroup != nullptr)
                (void)m_dryGroup->addDSP(m_SpatializerDSP, nullptr);
        }
    }
    // Groups just created have no route to the output until this call, and channels need their 3D
    // settings worked out again if the spatializer came or went.
    SetupGroups();
    UpdateChannels();
}

// Takes effect at once on a source that has groups. Before the first play SetupGroups returns
// early, and the stored link is used when CreateGroups runs.
void AudioSource::SetOutputMixerGroup(const AudioMixerGroupLink* group)
{
    m_OutputMixerGroup = group;
    SetupGroups();
}

IAudioMixer* AudioSource::GetOutputMixer() const
{
    return m_OutputMixerGroup != nullptr ? m_OutputMixerGroup->mixer : nullptr;
}

// Builds the route channels, dry group, wet group, output. With BypassEffects the dry group is
// hung directly on the output, so the sound passes around the filters in the wet group. Each
// parent is read first and changed only if it differs, which makes repeated calls cheap;
// ApplyParameters relies on that.
void AudioSource::SetupGroups()
{
    AudioManager* manager = RunningManager();
    if (m_dryGroup == nullptr || m_wetGroup == nullptr || manager == nullptr)
        return;
    AudioKit::ChannelGroup* output = nullptr;
    if (IAudioMixer* mixer = GetOutputMixer())
        output = mixer->GetGroupChannelGroup(m_OutputMixerGroup->identifier);
    // Used without a mixer and also when the mixer has no channel group for the identifier. The
    // two flags choose independently: BypassListenerEffects selects the NoFX pair,
    // m_IgnoreListenerVolume the member of the pair.
    if (output == nullptr)
        output = BypassListenerEffects
            ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                      : manager->GetChannelGroup_NoFX_UseVolume())
            : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                      : manager->GetChannelGroup_FX_UseVolume());
    if (output == nullptr)
        return;

    AudioKit::ChannelGroup* parent = nullptr;
    ORVAN_AUDIO_REPORT(m_dryGroup->getParentGroup(&parent), "m_dryGroup->getParentGroup(&parentGroup)");
    if (BypassEffects)
    {
        if (parent != output)
            ORVAN_AUDIO_REPORT(output->addGroup(m_dryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parent != m_wetGroup)
        ORVAN_AUDIO_REPORT(m_wetGroup->addGroup(m_dryGroup), "m_wetGroup->addGroup(m_dryGroup)");

    parent = nullptr;
    ORVAN_AUDIO_REPORT(m_wetGroup->getParentGroup(&parent), "m_wetGroup->getParentGroup(&parentGroup)");
    // The wet group stays attached to the output even while it is bypassed, so clearing
    // BypassEffects only has to move the dry group.
    if (parent != output)
        ORVAN_AUDIO_REPORT(output->addGroup(m_wetGroup), "newParentGroup->addGroup(m_wetGroup)");
    // Not forced, so this does nothing unless the manager virtualizes effects.
    UpdateSpatializerActive(false);
}

// Links the game object's filter units into the wet group. It can be repeated after a component is
// added, since each unit is taken out before it is put in again.
void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr || GetGameObjectPtr() == nullptr)
        return;
    dynamic_array<AudioKit::DSP*> units(kMemTempAlloc);
    CollectFilterDSPs(*GetGameObjectPtr(), true, units);
    for (AudioKit::DSP* dsp : units)
    {
        // This unit is itself the sound of the main channel, started by PlayFilterUnit; moving it
        // into the wet group would take it away from that channel.
        if (dsp == m_PlayingDSP)
            continue;
        ORVAN_AUDIO_REPORT(dsp->remove(), "dsp->remove()");
        ORVAN_AUDIO_REPORT(m_wetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
}

// With virtualized effects the unit runs only while at least one channel is really audible to the
// library. Without them it is left alone, unless force is set, which switches it on again after
// the setting was turned off.
void AudioSource::UpdateSpatializerActive(bool force)
{
    AudioManager* manager = RunningManager();
    if (m_SpatializerDSP == nullptr || manager == nullptr)
        return;
    const bool virtualize = manager->GetVirtualizeEffects();
    if (!force && !virtualize)
        return;
    bool active = true;
    if (virtualize)
    {
        // Starts as true, so a source with no channels gets an inactive unit. A channel whose
        // query fails counts as virtual too.
        bool allVirtual = true;
        ForEachChannel([&](SoundChannelInstance* channel) {
            bool isVirtual = true;
            if (channel->isVirtual(&isVirtual) == AudioKit::OK && !isVirtual)
                allVirtual = false;
        });
        active = !allVirtual;
    }
    ORVAN_AUDIO_REPORT(m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive (active)");
}

// Reads the next link before each update, as ForEachChannel does. Unlike there, the instance is
// passed on even when it is null.
void AudioSource::UpdateChannels()
{
    for (ListElement<OneShot>* node = m_OneShots.next; node != &m_OneShots;)
    {
        ListElement<OneShot>* next = node->next;
        UpdateChannel(node->owner->m_Channel.GetInstance());
        node = next;
    }
    UpdateChannel(m_Channel.GetInstance());
}

// ---- Playback

void AudioSource::Play(double delay)
{
    // There are three outcomes: a paused main channel is resumed, a running one is stopped and
    // started afresh, and with none a new one is made from the clip or, lacking a clip, from a
    // filter unit.
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    if (!IsAddedToManager())
    {
        ReportLogEntry("Can not play a disabled audio source", 0, kSourceFile, __LINE__, kLogModeWarning,
                       GetInstanceID());
        return;
    }
    CreateGroups();
    // The mixer is woken before any channel is routed into it.
    if (IAudioMixer* mixer = GetOutputMixer())
        mixer->WakeMixerChain();
    AudioClip* clip = GetClip();
    // A clip whose sound has not been loaded is loaded on demand, ahead of CreateChannel.
    if (clip != nullptr && clip->GetSoundHandle().IsNull())
        clip->LoadAudioData();

    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // CreateGroups may just have made a new dry group, so an existing channel is routed again
        // before it is resumed.
        main->setChannelGroup(m_dryGroup);
        if (main->m_Paused)
        {
            // Waiting for its start, or held by a pause: resumed, not restarted.
            ApplyParameters();
            m_Paused = false;
            UpdatePause();
            return;
        }
        // Only the main channel restarts; one-shots already playing carry on.
        Stop(false);
    }

    if (m_Channel.GetInstance() == nullptr)
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true, 0);
            // Without this link the channel could not be traced back to its source when it ends.
            if (SoundChannelInstance* created = m_Channel.GetInstance())
                created->m_Source = this;
        }
        else
        {
            dynamic_array<AudioKit::DSP*> units(kMemTempAlloc);
            if (GetGameObjectPtr() != nullptr)
                CollectFilterDSPs(*GetGameObjectPtr(), true, units);
            // With neither a clip nor a filter unit there is nothing that could make sound.
            if (units.empty())
            {
                const std::string message =
                    std::string("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                "the audiosource (") +
                    (GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "") + ").";
                ReportLogEntry(message.c_str(), 0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
                return;
            }
            // Only the first unit becomes the sound; ApplyFilters below puts the others into the
            // wet group.
            if (!PlayFilterUnit(*manager, units[0]))
                return;
        }
    }

    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    // The channel is still paused here, so route, filters, settings and start position are all in
    // place before it can be heard.
    main->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplyParameters();
    m_Paused = false;
    // Starts at the position SetTime stored, which need not be the beginning of the clip.
    main->SetPositionPCM(m_SamplePosition);
    m_ScheduledDelay = delay;
    // Comes last, because from here on the manager may start the channel.
    manager->ScheduleSource(this, delay);
}

// Makes a DSP unit the source of a channel instead of an effect in a chain. The resulting channel
// has no sound handle behind it.
bool AudioSource::PlayFilterUnit(AudioManager& manager, AudioKit::DSP* unit)
{
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(unit);
    // A filter already tied to a listener is refused, since one unit cannot serve both as the
    // listener's effect and as this source's sound.
    if (filter != nullptr && filter->m_Listener != nullptr)
    {
        ReportLogEntry(kScriptFilterSharedWarning, 0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
        return false;
    }
    if (filter != nullptr)
        filter->m_PlayingSource = this;
    m_PlayingDSP = unit;
    // The unit leaves whatever chain it was in before it is played as a channel.
    ORVAN_AUDIO_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
    AudioKit::Channel* fmodChannel = nullptr;
    // The third argument starts the channel paused, as Play expects of every new main channel.
    const AudioKit::RESULT result =
        manager.GetFMODSystem()->playDSP(AudioKit::CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    if (result != AudioKit::OK)
    {
        // Running out of channels is reported as a warning, any other failure as an error with the
        // library's text.
        const std::string message = result == AudioKit::ERR_CHANNEL_ALLOC
                                        ? std::string("Ran out of virtual channels. Sound will not be played.")
                                        : std::string("Sound could not be played. FMOD Error: ") +
                                              AudioKit::ErrorString(result);
        ReportLogEntry(message.c_str(), 0, kSourceFile, __LINE__,
                       result == AudioKit::ERR_CHANNEL_ALLOC ? kLogModeWarning : kLogModeError, GetInstanceID());
        return false;
    }
    const AudioKit::MODE mode = AudioKit::MODE_SOFTWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL;
    ORVAN_AUDIO_REPORT(fmodChannel->setMode(mode), "fmodChannel->setMode (mode)");
    int samplerate = 0;
    ORVAN_AUDIO_REPORT(
        manager.GetFMODSystem()->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr),
        "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    // A unit generates samples at the mixer's rate, so the channel gets that same rate, for
    // example 48000, and plays without a change of pitch.
    ORVAN_AUDIO_REPORT(fmodChannel->setFrequency(static_cast<float>(samplerate)),
                       "fmodChannel->setFrequency(samplerate)");
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetFMODChannel(fmodChannel);
    m_Channel->m_Source = this;
    return true;
}

// Starts an extra channel that shares the source's groups and settings but not its loop flag or
// start position. Failure to get a channel is silent here and leaves no record behind.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    if (!IsAddedToManager())
    {
        ReportLogEntry("Can not play a disabled audio source", 0, kSourceFile, __LINE__, kLogModeWarning,
                       GetInstanceID());
        return;
    }
    CreateGroups();
    if (IAudioMixer* mixer = GetOutputMixer())
        mixer->WakeMixerChain();
    if (clip.GetSoundHandle().IsNull())
        clip.LoadAudioData();

    void* memory = LabelledNew(sizeof(OneShot), kMemAudio, 16, __FILE__, __LINE__);
    // The record owns the channel handle. From here each way out either links it into m_OneShots
    // or frees it.
    OneShot* oneShot = new (memory) OneShot(this);
    oneShot->m_Channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* channel = oneShot->m_Channel.GetInstance();
    if (channel == nullptr)
    {
        FreeOneShot(oneShot);
        return;
    }
    channel->m_ChannelFlags |= 1u;
    // The scale is kept on the channel apart from its volume, so SetVolume can later overwrite the
    // volume on all channels without losing it. Only NaN and infinity are replaced by 0; other
    // values are not clamped here.
    channel->m_OneShotScale = FiniteVolume(volumeScale, "one-shot volume scale", GetInstanceID());
    channel->UpdateVolume();
    channel->SetLoop(false);
    channel->m_Source = this;

    ApplyFilters();
    if (m_dryGroup != nullptr)
        channel->setChannelGroup(m_dryGroup);
    const Vector3f position = GetWorldPosition();
    const AudioKit::VECTOR libraryPosition = {position.x, position.y, position.z};
    // Places the channel before it is heard; the null velocity leaves that attribute as it is.
    channel->set3DAttributes(&libraryPosition, nullptr);

    // Has to come before ApplyParameters, which reaches one-shots only through the list. Inserting
    // before the head appends at the end.
    oneShot->m_Node.InsertBefore(m_OneShots);
    ApplyParameters();
    UpdateChannel(channel);
    // A one-shot is not scheduled like the main channel, so the source is registered directly to
    // receive the manager's updates.
    manager->AddAudioSource(this);
    // Clears the pause for the whole source: a main channel held by Pause resumes along with the
    // new one-shot, unless the manager's own pause is on.
    m_Paused = false;
    UpdatePause();
}

// Ends the main channel and, on request, the one-shots. While one-shots remain, the source stays
// registered and its filters stay linked, because those channels still need both.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartDelay = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->Stop();
    m_Channel = SoundChannel();

    if (stopOneShots)
    {
        // Handles are copied out first. Stopping a channel can lead to DropChannel, which frees
        // the record and would break a walk over the list itself. Records that share an instance
        // are stopped once.
        std::vector<SoundChannel> channels;
        for (ListElement<OneShot>* node = m_OneShots.next; node != &m_OneShots; node = node->next)
        {
            const SoundChannel& channel = node->owner->m_Channel;
            const bool seen = std::any_of(channels.begin(), channels.end(), [&](const SoundChannel& other) {
                return other.GetInstance() == channel.GetInstance();
            });
            if (!seen)
                channels.push_back(channel);
        }
        for (const SoundChannel& channel : channels)
            if (SoundChannelInstance* instance = channel.GetInstance())
                instance->Stop();
    }

    if (m_PlayingDSP != nullptr)
    {
        ORVAN_AUDIO_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        // The filter points back at this source while it is being played, so both directions are
        // cleared.
        if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(m_PlayingDSP))
            filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }

    // Reached with an empty list when there were no one-shots or when they were all dropped while
    // stopping.
    if (m_OneShots.IsEmptyHead())
    {
        if (const GameObject* gameObject = GetGameObjectPtr())
        {
            dynamic_array<AudioKit::DSP*> units(kMemTempAlloc);
            CollectFilterDSPs(*gameObject, false, units);
            for (AudioKit::DSP* dsp : units)
                ORVAN_AUDIO_REPORT(dsp->remove(), "dsp->remove()");
        }
        // Asks for the manager directly, not through RunningManager, so the source also leaves the
        // lists when audio is disabled.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(this);
        else
        {
            m_ScheduledNode.Unlink();
            m_SourceNode.Unlink();
        }
    }
}

// Called through the hook when a channel ends. A channel that matches neither the main one nor a
// one-shot is ignored.
void AudioSource::DropChannel(AudioSource* source, SoundChannelInstance* channel)
{
    if (source == nullptr || channel == nullptr)
        return;
    if (source->m_Channel.GetInstance() == channel)
    {
        source->m_Channel = SoundChannel();
        source->m_HasScheduledStartDelay = false;
        // A main channel that is gone can no longer be started, so the pending start is withdrawn
        // with it.
        source->m_ScheduledNode.Unlink();
        return;
    }
    for (ListElement<OneShot>* node = source->m_OneShots.next; node != &source->m_OneShots; node = node->next)
        if (node->owner->m_Channel.GetInstance() == channel)
        {
            // Frees the node the loop stands on, so the method must return before the loop reads
            // node->next.
            source->FreeOneShot(node->owner);
            return;
        }
}

bool AudioSource::IsPlaying() const
{
    // A queued start or a one-shot counts as playing unless the source itself was paused. The
    // manager's pause is not considered on this path.
    if ((m_ScheduledNode.IsLinked() || !m_OneShots.IsEmptyHead()) && !m_Paused)
        return true;
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return false;
    bool playing = false;
    // A channel the library has not given yet waits in its sound's pending
    // list.
    if (main->m_FMODChannel == nullptr || main->isPlaying(&playing) != AudioKit::OK)
        return main->m_InPending;
    if (!playing)
        return false;
    // The channel's flag combines both pauses, so a main channel held by the listener's pause
    // reports false.
    return !main->m_Paused;
}

// Holds all channels, one-shots included, until Play or PlayOneShot clears the flag.
void AudioSource::Pause()
{
    m_Paused = true;
    UpdatePause();
}

// Setting the same clip again does nothing and lets it play on; a different one stops every
// channel first. Null counts as id 0, so it clears the clip.
void AudioSource::SetClip(AudioClip* clip)
{
    const int id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip.SetInstanceID(id);
}

float AudioSource::GetTime() const
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        unsigned positionMs = 0;
        if (main->GetPositionMS(&positionMs) != AudioKit::OK)
            return 0.0f;
        return static_cast<float>(positionMs) * 0.001f;
    }
    const AudioClip* clip = GetClip();
    // With no channel the stored start position is converted instead: 22050 samples at 44100 Hz
    // give 0.5 s. The zero test guards the division.
    if (clip != nullptr && clip->GetFrequency() != 0)
        return static_cast<float>(m_SamplePosition) / static_cast<float>(clip->GetFrequency());
    return 0.0f;
}

// Moves a running main channel and also stores the position for the next Play. At 44100 Hz, 1.5 s
// becomes sample 66150. Without a clip there is no rate to convert with, so the position goes to
// 0.
void AudioSource::SetTime(float seconds)
{
    const AudioClip* clip = GetClip();
    if (clip == nullptr)
    {
        m_SamplePosition = 0;
        return;
    }
    const std::uint32_t position =
        SaturatingToUInt32(static_cast<double>(static_cast<float>(clip->GetFrequency()) * seconds));
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(position);
    m_SamplePosition = position;
}

// The library takes the 64-bit clock as two 32-bit words: 0x100000005 is passed as high 1 and low
// 5. The flag set below tells UpdatePause that there is a start time to move.
void AudioSource::SetScheduledStartClock(std::uint64_t dspClock)
{
    // The channel reports a failure itself.
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(dspClock >> 32),
                       static_cast<unsigned>(dspClock & 0xFFFFFFFFu));
    m_HasScheduledStartDelay = true;
}

void AudioSource::ApplyBufferedParameters()
{
    UpdateChannels();
    UpdatePause();
}

// Passes each stored field back through its own setter, so values assigned directly, as by
// loading, get the same limits and reach the channels.
void AudioSource::ApplyParameters()
{
    SetupGroups();
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    // The minimum goes first, because SetMaxDistance raises the maximum to at least the minimum.
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    // SetPan2D stores its argument unchecked; the range is enforced here, before UpdateChannels.
    const float pan = std::clamp(Pan2D, -1.0f, 1.0f);
    if (pan != Pan2D)
        Pan2D = pan;
    UpdateChannels();
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
    // May run CreateGroups if the spatializer has to come or go. That does not call
    // ApplyParameters, so there is no endless recursion.
    SetSpatialize(Spatialize);
}

// Combines the manager's pause with the source's own and passes the result to the channels. It
// also moves a scheduled start by the length of the manager's pause, so a sound due in two seconds
// is still two seconds away afterwards.
void AudioSource::UpdatePause()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool paused = manager->GetSourcePaused(m_IgnoreListenerPause);
    // Zero means that no pause is being timed; the clock is noted only on the first call of a
    // pause.
    if (paused && m_PauseStartTick == 0)
        m_PauseStartTick = manager->GetDSPClock();
    else if (!paused && m_PauseStartTick != 0)
    {
        SoundChannelInstance* main = m_Channel.GetInstance();
        if (m_HasScheduledStartDelay && main != nullptr)
        {
            unsigned high = 0;
            unsigned low = 0;
            main->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low);
            // A start at clock 100000, paused at 40000 and resumed at 55000, moves by 15000 to
            // 115000.
            const std::uint64_t start = ((static_cast<std::uint64_t>(high) << 32) | low) +
                                        (manager->GetDSPClock() - m_PauseStartTick);
            main->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(start >> 32),
                           static_cast<unsigned>(start & 0xFFFFFFFFu));
        }
        m_PauseStartTick = 0;
    }
    ForEachChannel([&](SoundChannelInstance* channel) {
        channel->m_Paused = paused || m_Paused;
        channel->UpdatePauseState();
    });
    UpdateSpatializerActive(false);
}

// ---- Settings

float AudioSource::GetChannelVolume()
{
    if (m_SpatializerData == nullptr)
        return m_Volume;
    // Blends between full volume and the attenuated one by spatialBlend. Volume 0.8, attenuation
    // 0.25 and blend 0.5 give 0.8 * (-0.75 * 0.5 + 1) = 0.5. With blend 0 distance has no effect.
    return m_Volume * ((GetAttenuation() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(FiniteVolume(volume, "volume", GetInstanceID()), 0.0f, 1.0f);
    // Worked out once, since the result depends on the source and not on the single channel.
    const float channelVolume = GetChannelVolume();
    ForEachChannel([&](SoundChannelInstance* channel) {
        channel->m_Volume = channelVolume;
        channel->UpdateVolume();
    });
}

void AudioSource::SetPitch(float pitch)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &pitch, sizeof(bits));
    // An exponent with all bits set marks infinity or NaN; a zero mantissa tells infinity from NaN
    // for the message. Either way the old pitch stays in force.
    if ((bits & 0x7F800000u) == 0x7F800000u)
    {
        ReportLogEntry((bits & 0x7FFFFFu) == 0 ? "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"
                                               : "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!",
                       0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    if (const AudioClip* clip = GetClip())
    {
        // Backward playback is refused for a compressed clip unless its load type is 0. The
        // previous pitch is kept.
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != 0)
        {
            ReportLogEntry("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                           "supported for AudioClips which are stored in an uncompressed format or will be "
                           "decompressed at load time.",
                           0, kSourceFile, __LINE__, kLogModeWarning, GetInstanceID());
            return;
        }
        // Sound that belongs to a movie cannot run backwards, so -1 becomes 0. Other clips are not
        // clamped here; CheckConsistency applies the -3..3 range to the stored field.
        if (clip->GetMovie() != nullptr)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance* channel) {
        channel->m_Pitch = m_Pitch;
        channel->UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance* channel) { channel->setPriority(Priority); });
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    ForEachChannel([&](SoundChannelInstance* channel) { channel->setMute(Mute); });
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    SoundChannelInstance* main = m_Channel.GetInstance();
    // One-shots get false whatever the setting, since a looping one would not end and its record
    // would stay in the list.
    ForEachChannel([&](SoundChannelInstance* channel) { channel->SetLoop(channel == main ? Loop : false); });
}

void AudioSource::SetDopplerLevel(float level)
{
    DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](SoundChannelInstance* channel) { channel->set3DDopplerLevel(DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    MinDistance = distance < 0.0f ? 0.0f : distance;
    // The library takes both distances in one call, so changing either one sends the pair.
    ForEachChannel([&](SoundChannelInstance* channel) { channel->set3DMinMaxDistance(MinDistance, MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // With a minimum of 5, a request for 3 is stored as 5.
    MaxDistance = distance < MinDistance ? MinDistance : distance;
    ForEachChannel([&](SoundChannelInstance* channel) { channel->set3DMinMaxDistance(MinDistance, MaxDistance); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    Spatialize = spatialize;
    // Compares the wish with whether a unit exists, not with the old flag. If no unit could be
    // made, each call with true therefore tries again.
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateGroups();
}

// ---- Registration

namespace
{
// The new component may bring a filter unit, so the wet group's chain is linked again.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

// Gives the channel layer a plain function to call, as the hook cannot hold a member function.
void UpdateSpatializerOfSource(AudioSource* source, bool force)
{
    source->UpdateSpatializerActive(force);
}

// The channel layer calls back through these hooks, so they are set while the class is
// initialized, ahead of any source's channels.
void InitializeAudioSourceClass()
{
    SoundChannelSourceHooks hooks;
    hooks.dropChannel = &AudioSource::DropChannel;
    hooks.updateSpatializerActive = &UpdateSpatializerOfSource;
    SetSoundChannelSourceHooks(hooks);
    RegisterMessageHandler(AudioSource::kClassID, kOnDidAddComponent, &OnDidAddComponent, 2);
}

void CleanupAudioSourceClass()
{
    // Default hooks replace the ones set at initialization, so the channel layer no longer calls
    // into this class.
    SetSoundChannelSourceHooks(SoundChannelSourceHooks());
}
} // namespace

void RegisterAudioSourceClasses()
{
    // The base class is entered before the class derived from it and needs no set-up or clean-up
    // of its own.
    RegisterEngineClassCallbacks(AudioBehaviour::kClassID, &ObjectClass<AudioBehaviour>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
    RegisterEngineClassCallbacks(AudioSource::kClassID, &ObjectClass<AudioSource>::RegisterRTTI,
                                 &InitializeAudioSourceClass, nullptr, &CleanupAudioSourceClass);
}
