/*
 * Lets a sound's playback be set up before the library has a channel for it: setters store each
 * value and mark it while no channel is bound, and call straight through once one is.
 * SetFMODChannel binds the channel, registers the callback and replays the marked values, then
 * sends volume, pitch and pause from the instance's own fields. The library's end callback deletes
 * the instance, so other code holds a SoundChannel, a counted weak reference whose target turns
 * null on deletion. The setters and the binding steps open with a main-thread guard.
 */
#include "Runtime/Audio/SoundChannel.h"

#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/SoundChannel";
// Each hook is tested for null before use, so channels also work with no source code hooked in.
SoundChannelSourceHooks g_Hooks;

// Hands the result back unchanged, so a call can be reported and returned in one expression.
AudioKit::RESULT Report(AudioKit::RESULT result, int line, const char* callText)
{
    if (result != AudioKit::OK)
        ReportAudioLibraryError(result, kSourceFile, line, callText);
    return result;
}

void UpdateSpatializer(AudioSource* source)
{
    if (source != nullptr && g_Hooks.updateSpatializerActive != nullptr)
        g_Hooks.updateSpatializerActive(source, false);
}

// The marks for the high halves take bits 0 to 3, one per delay type, and those for the low halves
// bits 4 to 7: type 2 gives 4 here and 64 below. Other marks in the same word have to stay out of
// these eight bits.
constexpr std::uint16_t DelayHighMark(unsigned type)
{
    return static_cast<std::uint16_t>(1u << type);
}

constexpr std::uint16_t DelayLowMark(unsigned type)
{
    return static_cast<std::uint16_t>(1u << (4 + type));
}
} // namespace

// A macro, because __LINE__ has to expand where the library call stands; inside Report it would
// give the same line for every failure.
#define CHANNEL_REPORT(call, text) Report((call), __LINE__, text)

// Replaces the whole set, so a hook left null in the argument is switched off.
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks)
{
    g_Hooks = hooks;
}

// Replays the values marked while no channel was bound. A mark is cleared before its call goes
// out, so a value the library refuses is not sent a second time from here.
void SoundChannelInstance::ParameterBuffer::Apply(AudioKit::Channel* channel)
{
    AudioMainThreadGuard("void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
    // This one bit speaks for both mark words: CHANNEL_SET raises it for 3D values too. A mark set
    // without it would be passed over here.
    if ((marks & kMarkAnyPending) == 0)
        return;
    marks = static_cast<std::uint16_t>(marks & ~kMarkAnyPending);
    // Tests and clears in one step; true if at least one of the given bits was set.
    auto take = [](std::uint16_t& set, std::uint16_t bits) {
        const bool was = (set & bits) != 0;
        set = static_cast<std::uint16_t>(set & ~bits);
        return was;
    };
    if (take(marks, kMarkMute))
        CHANNEL_REPORT(channel->setMute(mute), "channel->setMute(mute)");
    // The result is dropped on purpose of the cast, so a refused loop mode leaves no report here.
    if (take(marks, kMarkLoop))
        (void)channel->setMode(loop ? AudioKit::MODE_LOOP_NORMAL : AudioKit::MODE_LOOP_OFF);
    if (take(marks, kMarkPosition))
        CHANNEL_REPORT(channel->setPosition(positionPCM, AudioKit::TIMEUNIT_PCM),
                       "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    // The group's mark lives in the 3D word although the group is no 3D value.
    if (take(marks3D, kMark3DGroup))
        CHANNEL_REPORT(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
    if (take(marks, kMarkPriority))
        CHANNEL_REPORT(channel->setPriority(priority), "channel->setPriority(priority)");
    if (take(marks, kMarkReverb))
        CHANNEL_REPORT(channel->setReverbProperties(&reverbProperties), "channel->setReverbProperties(&reverbproperties)");
    // Indexed by the delay type itself, which is why the loop below can use its counter for the
    // text as well.
    static const char* const kDelayTexts[4] = {
        "",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    for (unsigned type = 1; type <= 3; ++type)
        if ((marks & DelayHighMark(type)) != 0)
        {
            // One library call carries both halves, so both marks go together, for type 2 the bits
            // 4 | 64 = 68. Testing the high mark is enough because setDelay sets the two as a
            // pair.
            take(marks, static_cast<std::uint16_t>(DelayHighMark(type) | DelayLowMark(type)));
            CHANNEL_REPORT(channel->setDelay(type, delayHigh[type], delayLow[type]), kDelayTexts[type]);
        }
    if (take(marks, kMarkPan))
        CHANNEL_REPORT(channel->setPan(pan), "channel->setPan(pan)");
    if ((marks3D & kMark3DPosition) != 0)
    {
        // Position and velocity share one call. If only the position was set, the velocity sent
        // with it is whatever the buffer holds.
        take(marks3D, kMark3DPosition | kMark3DVelocity);
        CHANNEL_REPORT(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    if (take(marks3D, kMark3DDoppler))
        CHANNEL_REPORT(channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
    if ((marks3D & kMark3DMinDistance) != 0)
    {
        // set3DMinMaxDistance marks both distances together, so the test of the minimum covers the
        // maximum.
        take(marks3D, kMark3DMinDistance | kMark3DMaxDistance);
        CHANNEL_REPORT(channel->set3DMinMaxDistance(minDistance, maxDistance),
                       "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (take(marks3D, kMark3DPanLevel))
        CHANNEL_REPORT(channel->set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
    if (take(marks3D, kMark3DSpread))
        CHANNEL_REPORT(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
}

// Registers the instance with the manager and creates its weak block, in which the instance itself
// holds one reference until its destructor. The paused flag is only stored here and reaches the
// library through UpdatePauseState. The library is later given the address of m_UserData, a
// member, so an instance must not move in memory.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_SoundHandle(sound), m_Paused(paused)
{
    // The tag lets the callback check what a channel's user data points to before it casts the
    // object back.
    m_UserData.m_Tag = SoundUserDataGeneric::ChannelTag();
    m_UserData.m_Object = this;
    m_UserData.m_TypeText = SoundUserDataGeneric::ChannelTypeText();
    m_WeakData = new SoundWeakData;
    m_WeakData->m_Target = this;
    m_Manager = GetSoundManager();
    if (m_Manager != nullptr)
    {
        m_Manager->m_Channels.push_back(this);
        // The position is kept so the destructor can erase the entry without a search. This relies
        // on a container whose iterators survive the adding and removing of other entries.
        m_ManagerLink = std::prev(m_Manager->m_Channels.end());
    }
}

// Removes the instance from whatever still points to it: the source, the sound's two lists, the
// manager's list and the weak block. The sound instance in m_Owner and the manager must still
// exist at this point.
SoundChannelInstance::~SoundChannelInstance()
{
    DropFromSource();
    if (m_Owner != nullptr)
    {
        // The two lists have separate flags because an instance can have left the pending list and
        // still be in the sound's list.
        if (m_InSound)
            m_Owner->m_Channels.erase(m_SoundLink);
        if (m_InPending)
            m_Owner->m_PendingChannels.erase(m_PendingLink);
    }
    m_InSound = false;
    m_InPending = false;
    if (m_Manager != nullptr)
        m_Manager->m_Channels.erase(m_ManagerLink);
    // The target is cleared while the instance still holds its reference; once that is given up,
    // another holder may delete the block.
    m_WeakData->m_Target = nullptr;
    // fetch_sub returns the count before the subtraction: with one SoundChannel left it returns 2,
    // the block stays, and that handle's Drop deletes it later.
    if (m_WeakData->m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_WeakData;
    m_WeakData = nullptr;
}

// Enters the instance in the sound's list and, if asked, in its pending list as well. Call it once
// per instance: a second call would overwrite the stored positions and leave the earlier entries
// with nobody to remove them.
void SoundChannelInstance::LinkInto(SoundHandle::Instance* instance, bool pending)
{
    m_Owner = instance;
    instance->m_Channels.push_back(this);
    m_SoundLink = std::prev(instance->m_Channels.end());
    m_InSound = true;
    if (pending)
    {
        instance->m_PendingChannels.push_back(this);
        m_PendingLink = std::prev(instance->m_PendingChannels.end());
        m_InPending = true;
    }
}

// Takes the instance off the pending list only; it stays in the sound's main list. The flag makes
// a repeated call do nothing.
void SoundChannelInstance::UnlinkPending()
{
    if (!m_InPending)
        return;
    if (m_Owner != nullptr)
        m_Owner->m_PendingChannels.erase(m_PendingLink);
    m_InPending = false;
}

// Clears m_Source after the hook, so when Stop has already dropped the channel, the destructor's
// call does not notify the source again.
void SoundChannelInstance::DropFromSource()
{
    if (m_Source != nullptr && g_Hooks.dropChannel != nullptr)
        g_Hooks.dropChannel(m_Source, this);
    m_Source = nullptr;
}

// Buffers a value: marks it while unbound, or clears its marks and calls through.
#define CHANNEL_SET(setMarks, set3D, call, text)                                                                    \
    do                                                                                                             \
    {                                                                                                              \
        if (m_FMODChannel == nullptr)                                                                              \
        {                                                                                                          \
            m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks | (setMarks) | kMarkAnyPending);           \
            m_Buffer.marks3D = static_cast<std::uint16_t>(m_Buffer.marks3D | (set3D));                             \
            return AudioKit::OK;                                                                                   \
        }                                                                                                          \
        m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks & ~(setMarks));                                 \
        m_Buffer.marks3D = static_cast<std::uint16_t>(m_Buffer.marks3D & ~(set3D));                                \
        return CHANNEL_REPORT(call, text);                                                                         \
    } while (false)

// Like the other setters that end in CHANNEL_SET, this one stores first and leaves through the
// macro, which returns on both paths, so no code may follow it. A null pointer leaves the stored
// vector and its mark alone; with a channel bound, the pointers go to the library as given.
AudioKit::RESULT SoundChannelInstance::set3DAttributes(const AudioKit::VECTOR* pos, const AudioKit::VECTOR* vel)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    std::uint16_t marks3D = 0;
    if (pos != nullptr)
    {
        m_Buffer.position = *pos;
        marks3D |= kMark3DPosition;
    }
    if (vel != nullptr)
    {
        m_Buffer.velocity = *vel;
        marks3D |= kMark3DVelocity;
    }
    CHANNEL_SET(0, marks3D, m_FMODChannel->set3DAttributes(pos, vel), "m_FMODChannel->set3DAttributes(pos, vel)");
}

AudioKit::RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerLevel = level;
    CHANNEL_SET(0, kMark3DDoppler, m_FMODChannel->set3DDopplerLevel(level),
                "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

AudioKit::RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    // Puts the range in order for the direct call: 10 and 5 go out as 10 and 10, -1 and 20 as 0
    // and 20. A NaN fails both comparisons, so a NaN minimum becomes 0 and a NaN maximum becomes
    // the minimum.
    const float low = minDistance > 0.0f ? minDistance : 0.0f;
    const float high = low < maxDistance ? maxDistance : low;
    CHANNEL_SET(0, kMark3DMinDistance | kMark3DMaxDistance, m_FMODChannel->set3DMinMaxDistance(low, high),
                "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

AudioKit::RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    // With a channel bound, a level of 1.5 goes out as 1 and -0.2 as 0.
    CHANNEL_SET(0, kMark3DPanLevel, m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)),
                "m_FMODChannel->set3DPanLevel(panlevel)");
}

AudioKit::RESULT SoundChannelInstance::set3DSpread(float spread)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    CHANNEL_SET(0, kMark3DSpread, m_FMODChannel->set3DSpread(std::clamp(spread, 0.0f, 360.0f)),
                "m_FMODChannel->set3DSpread(spread)");
}

// Only the pointer is kept, so a group set before binding has to live until the channel is bound.
AudioKit::RESULT SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup* group)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Buffer.group = group;
    CHANNEL_SET(0, kMark3DGroup, m_FMODChannel->setChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
}

// Takes a clock value as two halves. They stay in the buffer after the call has gone through,
// since getDelay answers from there.
AudioKit::RESULT SoundChannelInstance::setDelay(unsigned delayType, unsigned delayHigh, unsigned delayLow)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The type indexes the buffer's arrays, so it has to be checked before anything is stored.
    if (delayType > 3)
        return AudioKit::ERR_INVALID_PARAM;
    m_Buffer.delayHigh[delayType] = delayHigh;
    m_Buffer.delayLow[delayType] = delayLow;
    CHANNEL_SET(DelayHighMark(delayType) | DelayLowMark(delayType), 0,
                m_FMODChannel->setDelay(delayType, delayHigh, delayLow),
                "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

AudioKit::RESULT SoundChannelInstance::setMute(bool mute)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    CHANNEL_SET(kMarkMute, 0, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)");
}

AudioKit::RESULT SoundChannelInstance::setPan(float pan)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    CHANNEL_SET(kMarkPan, 0, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)");
}

AudioKit::RESULT SoundChannelInstance::setPriority(int priority)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    CHANNEL_SET(kMarkPriority, 0, m_FMODChannel->setPriority(priority), "m_FMODChannel->setPriority(priority)");
}

// Null is accepted as nothing to do and changes neither buffer nor channel. Otherwise the struct
// is copied, so the caller's may be a temporary.
AudioKit::RESULT SoundChannelInstance::setReverbProperties(const SoundChannelReverbProperties* properties)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return AudioKit::OK;
    m_Buffer.reverbProperties = *properties;
    CHANNEL_SET(kMarkReverb, 0, m_FMODChannel->setReverbProperties(properties),
                "m_FMODChannel->setReverbProperties(reverbproperties)");
}

AudioKit::RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    CHANNEL_SET(kMarkLoop, 0, m_FMODChannel->setMode(loop ? AudioKit::MODE_LOOP_NORMAL : AudioKit::MODE_LOOP_OFF),
                "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Written out instead of using CHANNEL_SET because a bound channel can still refuse to seek for
// the moment. The position is then marked again and Update retries it. The caller gets OK in every
// case; other errors show only in the report.
AudioKit::RESULT SoundChannelInstance::SetPositionPCM(unsigned frames)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.positionPCM = frames;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks | kMarkPosition | kMarkAnyPending);
        return AudioKit::OK;
    }
    // Clears the mark of an earlier seek first; if it stayed set after this one succeeds, Update
    // would seek once more.
    m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks & ~kMarkPosition);
    const AudioKit::RESULT result = m_FMODChannel->setPosition(frames, AudioKit::TIMEUNIT_PCM);
    // Not ready is the one error worth a retry. For frame 48000 the mark returns, and each Update
    // sends 48000 until the library accepts it.
    if (result == AudioKit::ERR_NOTREADY)
        m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks | kMarkPosition | kMarkAnyPending);
    else
        CHANNEL_REPORT(result, "result");
    return AudioKit::OK;
}

// Answers from the buffer alone, bound or not, so it gives the halves last passed to setDelay even
// if the library refused them.
AudioKit::RESULT SoundChannelInstance::getDelay(unsigned delayType, unsigned* delayHigh, unsigned* delayLow)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delayType > 3)
        return AudioKit::ERR_INVALID_PARAM;
    if (delayHigh != nullptr)
        *delayHigh = m_Buffer.delayHigh[delayType];
    if (delayLow != nullptr)
        *delayLow = m_Buffer.delayLow[delayType];
    return AudioKit::OK;
}

// The caller's struct is filled from the buffer first, which is the whole answer while unbound.
// With a channel bound, the library call then works on that filled struct.
AudioKit::RESULT SoundChannelInstance::getReverbProperties(SoundChannelReverbProperties* properties)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties != nullptr)
        *properties = m_Buffer.reverbProperties;
    if (m_FMODChannel == nullptr)
        return AudioKit::OK;
    return CHANNEL_REPORT(m_FMODChannel->getReverbProperties(properties),
                          "m_FMODChannel->getReverbProperties(reverbproperties)");
}

// An instance still waiting for its channel reports false with OK, so false alone does not mean
// that the sound has ended.
AudioKit::RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return AudioKit::OK;
    }
    return CHANNEL_REPORT(m_FMODChannel->isPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

// Without a library channel nothing can be heard, so an unbound instance counts as virtual.
AudioKit::RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return AudioKit::OK;
    }
    return CHANNEL_REPORT(m_FMODChannel->isVirtual(isVirtual), "m_FMODChannel->isVirtual(isVirtual)");
}

// Gives 0 while unbound, even if SetPositionPCM has already stored a start position.
AudioKit::RESULT SoundChannelInstance::GetPositionMS(unsigned* position)
{
    AudioMainThreadGuard("FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int *)");
    if (m_FMODChannel == nullptr)
    {
        *position = 0;
        return AudioKit::OK;
    }
    return CHANNEL_REPORT(m_FMODChannel->getPosition(position, AudioKit::TIMEUNIT_MS),
                          "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
}

// Binds the library channel and brings it up to date. Null only unbinds: the buffer and its marks
// stay as they are.
void SoundChannelInstance::SetFMODChannel(AudioKit::Channel* channel)
{
    AudioMainThreadGuard("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // The user data goes in before the callback, because the callback finds its instance through
    // it.
    CHANNEL_REPORT(channel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    CHANNEL_REPORT(channel->setCallback(&SoundChannelInstance::FMODChannelCallback),
                   "fmodchannel->setCallback(FMODChannelCallback)");
    // Has to be read before the parameters are applied: UpdatePitch sets the frequency to a
    // multiple of this value, and a later read would return the already scaled one.
    CHANNEL_REPORT(channel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

// Volume, pitch and pause have no marks and are sent on each call. Pause comes after them, so a
// channel that was handed over paused does not start with the wrong volume or pitch.
void SoundChannelInstance::ApplyBufferedParameters()
{
    AudioMainThreadGuard("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    UpdateSpatializer(m_Source);
}

void SoundChannelInstance::UpdateVolume()
{
    AudioMainThreadGuard("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // Bit 0 of the flags brings in the one-shot scale: volume 0.5 with scale 0.4 gives 0.2, and
    // 0.5 when the bit is clear.
    const float mixVolume = (m_ChannelFlags & 1u) != 0 ? m_Volume * m_OneShotScale : m_Volume;
    CHANNEL_REPORT(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    AudioMainThreadGuard("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // Pitch is a factor on the frequency read at binding: 1.5 on 44100 Hz gives 66150 Hz. Using
    // the base each time keeps repeated calls from adding up.
    CHANNEL_REPORT(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency),
                   "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    AudioMainThreadGuard("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    CHANNEL_REPORT(m_FMODChannel->setPaused(m_Paused), "m_FMODChannel->setPaused(paused)");
}

// A pending instance is detached from its source and flagged as stopped, as it may have no library
// channel to stop yet.
void SoundChannelInstance::Stop()
{
    AudioMainThreadGuard("void SoundChannelInstance::Stop()");
    if (m_InPending)
    {
        DropFromSource();
        m_Stopped = true;
    }
    // Must stay the last step: stopping can run the end callback, which deletes this instance, so
    // no member may be touched afterwards.
    if (m_FMODChannel != nullptr)
        CHANNEL_REPORT(m_FMODChannel->stop(), "m_FMODChannel->stop()");
}

// Retries a seek the library was not ready for. A failure is not reported, since the mark stays
// and the next call tries again; the other buffered values are not looked at here.
void SoundChannelInstance::Update()
{
    AudioMainThreadGuard("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr)
        return;
    if ((m_Buffer.marks & kMarkPosition) != 0 &&
        m_FMODChannel->setPosition(m_Buffer.positionPCM, AudioKit::TIMEUNIT_PCM) == AudioKit::OK)
        m_Buffer.marks = static_cast<std::uint16_t>(m_Buffer.marks & ~kMarkPosition);
}

// The library calls this without an instance, so it is recovered from the channel's user data.
// Voice switches only refresh the spatializer; the end of the channel also ends the instance.
AudioKit::RESULT SoundChannelInstance::FMODChannelCallback(AudioKit::Channel* channel, int type, void*, void*)
{
    AudioMainThreadGuard("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                         "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* data = nullptr;
    CHANNEL_REPORT(channel->getUserData(&data), "fmodchannel->getUserData ((void**)&userData)");
    const SoundUserDataGeneric* userData = static_cast<const SoundUserDataGeneric*>(data);
    // Channels with no user data, or with data that carries another tag, are ignored; without the
    // tag test the cast below could hit an object of a different type.
    if (userData == nullptr || userData->m_Tag != SoundUserDataGeneric::ChannelTag() || userData->m_Object == nullptr)
        return AudioKit::OK;
    SoundChannelInstance* self = static_cast<SoundChannelInstance*>(userData->m_Object);
    if (type == AudioKit::CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        UpdateSpatializer(self->m_Source);
        return AudioKit::OK;
    }
    if (type != AudioKit::CHANNEL_CALLBACKTYPE_END)
        return AudioKit::OK;
    UpdateSpatializer(self->m_Source);
    // Cut before the delete, because the user data is a member of the instance and the channel
    // would otherwise keep a pointer into freed memory.
    CHANNEL_REPORT(channel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    // Has to happen before the delete, since the handle is a member of the instance.
    if (self->m_SoundHandle.IsStreamedFromResource())
        self->m_SoundHandle.ReleaseFromClip();
    // Cleared before the delete, so the hook that the destructor calls with this instance finds it
    // unbound and cannot drive the ended channel.
    self->m_FMODChannel = nullptr;
    // From here on raw pointers to the instance are invalid, while SoundChannel handles return
    // null.
    delete self;
    return AudioKit::OK;
}

// ---- SoundChannel

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    if (instance != nullptr && instance->m_WeakData != nullptr)
    {
        m_Data = instance->m_WeakData;
        // Relaxed order is enough for an increment: the instance's own reference keeps the block
        // alive meanwhile.
        m_Data->m_Count.fetch_add(1, std::memory_order_relaxed);
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->m_Count.fetch_add(1, std::memory_order_relaxed);
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Data != nullptr)
        other.m_Data->m_Count.fetch_add(1, std::memory_order_relaxed);
    Drop();
    m_Data = other.m_Data;
    return *this;
}

SoundChannel::~SoundChannel()
{
    Drop();
}

// Gives up this handle's share of the weak block and deletes the block with the last one. The
// instance is not touched, so letting go of a handle does not stop its sound.
void SoundChannel::Drop()
{
    if (m_Data != nullptr && m_Data->m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_Data;
    m_Data = nullptr;
}

// The returned handle does not own the new instance. Once a channel is bound, the end callback
// deletes it, whether or not a handle remains.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    return SoundChannel(new SoundChannelInstance(sound, paused));
}

// Returns null after the instance has gone, so a caller that may hold an old handle has to test
// GetInstance before using the arrow.
SoundChannelInstance* SoundChannel::operator->() const
{
    AudioMainThreadGuard("SoundChannelInstance *SoundChannel::operator->() const");
    return GetInstance();
}

// The weak block outlives the instance, so this read stays valid after the deletion and yields
// null. Keep the handle rather than the raw pointer across calls that can end the channel.
SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Data != nullptr ? static_cast<SoundChannelInstance*>(m_Data->m_Target) : nullptr;
}
