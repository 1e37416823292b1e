/*
 * Plays sounds and generator units through a fixed table of voices and renders them into
 * interleaved stereo float blocks. A Channel pointer is no address but a packed slot, system id
 * and generation, which the Channel calls unpack to find the system and then run a small function
 * on the live voice under m_Lock. Those calls edit voice.control; PublishLocked copies it to
 * voice.mix, which MixGroup and RenderVoice read, and ReportLocked carries position, end and
 * delayed pause back. System::UpdateVoices pulls the streams, works out 3D gains, picks the voices
 * that are heard, and then runs callbacks and frees ended slots. User callbacks run with m_Lock
 * released, so slots are looked up again by handle afterwards.
 */
#include "Platform/Audio/VoiceInternal.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/StreamRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace AudioKit
{
namespace
{
// Must not exceed 1 << kSystemBits, since the id of a system is stored in that many bits of each
// handle. With 8 bits the ids 0 to 255 just fit.
constexpr unsigned kMaxSystems = 256;
// A handle holds slot + 1 in its low 20 bits, the system id in the next 8 and the generation in
// the 24 above, 52 bits in all. HandleOf, FindLocked and SystemFromChannel must agree on this
// layout.
constexpr std::uintptr_t kSlotBits = 20;
constexpr std::uintptr_t kSystemBits = 8;

} // namespace

// Loudness used to rank voices for ChooseRealLocked: a volume of 0.5 in a group at 0.5 gives 0.25,
// and a muted voice gives 0. Pan and 3D gain take no part, so a distant voice ranks as if it were
// near.
float VoiceTable::Audibility(const Voice& voice)
{
    const ChannelGroup* group = voice.control.group;
    const float groupVolume = group != nullptr ? group->m_Volume.load(std::memory_order_relaxed) : 1.0f;
    return voice.control.mute ? 0.0f : voice.control.volume * groupVolume;
}

namespace
{

// Guards g_Systems, which is shared by all systems and so cannot be covered by the lock of any one
// of them.
std::mutex g_SystemIdLock;
System* g_Systems[kMaxSystems] = {};
} // namespace

// Takes the lowest free id, so an id given back is soon used again. When the table is full it
// returns kMaxSystems, which the caller must treat as failure: 256 needs a ninth bit and would
// spill into the generation part of a handle.
unsigned RegisterSystemId(System* system)
{
    std::lock_guard<std::mutex> guard(g_SystemIdLock);
    for (unsigned id = 0; id < kMaxSystems; ++id)
        if (g_Systems[id] == nullptr)
        {
            g_Systems[id] = system;
            return id;
        }
    return kMaxSystems;
}

// An id out of range is ignored, so the failure value of RegisterSystemId may be passed here too.
void UnregisterSystemId(unsigned id)
{
    std::lock_guard<std::mutex> guard(g_SystemIdLock);
    if (id < kMaxSystems)
        g_Systems[id] = nullptr;
}

// Reads the id out of the pointer's bits and never follows the pointer. The mask keeps the index
// below kMaxSystems whatever value comes in. Null needs its own test, because its id bits read as
// 0, which is a valid system.
System* SystemFromChannel(const Channel* channel)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(channel);
    const unsigned id = static_cast<unsigned>((value >> kSlotBits) & ((1u << kSystemBits) - 1));
    std::lock_guard<std::mutex> guard(g_SystemIdLock);
    return value == 0 ? nullptr : g_Systems[id];
}

// There is at least one slot even if zero or fewer are asked for. The system id is copied here and
// goes into every handle, so the system must have its id before it builds the table.
VoiceTable::VoiceTable(System* system, int slots)
    : m_System(system), m_Voices(static_cast<std::size_t>(std::max(slots, 1))), m_SystemId(system->m_SystemId)
{
}

// Packs slot + 1 rather than slot, so that no handle has zero low bits and slot 0 never yields
// null. Slot 4 of system 1 at generation 3 gives 0x30100005: 5 in the low bits, 1 << 20 for the
// system and 3 << 28 for the generation.
Channel* VoiceTable::HandleOf(int slot) const
{
    const Voice& voice = m_Voices[static_cast<std::size_t>(slot)];
    std::uintptr_t value = static_cast<std::uintptr_t>(slot + 1) | (static_cast<std::uintptr_t>(m_SystemId) << kSlotBits);
    value |= static_cast<std::uintptr_t>(voice.generation & 0xFFFFFFu) << (kSlotBits + kSystemBits);
    return reinterpret_cast<Channel*>(value);
}

// Turns a handle back into its voice, or null if the handle is null, out of range, or outlived its
// sound. The generation test rejects old handles: FreeLocked raises the slot's generation, so a
// handle from an earlier play no longer matches even when the slot is busy again. The system bits
// are not compared here. The voice is only good while the caller holds the lock.
Voice* VoiceTable::FindLocked(const Channel* channel, int* slot)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(channel);
    const std::size_t index = (value & ((std::uintptr_t{1} << kSlotBits) - 1));
    const unsigned generation = static_cast<unsigned>(value >> (kSlotBits + kSystemBits));
    if (index == 0 || index > m_Voices.size())
        return nullptr;
    Voice& voice = m_Voices[index - 1];
    if (!voice.active || (voice.generation & 0xFFFFFFu) != generation)
        return nullptr;
    if (slot != nullptr)
        *slot = static_cast<int>(index - 1);
    return &voice;
}

// Takes the first free slot and returns null when all are active; no playing voice is pushed out
// to make room. On failure *channel is left as it was.
Voice* VoiceTable::ClaimLocked(bool paused, ChannelGroup* group, Channel** channel)
{
    for (std::size_t i = 0; i < m_Voices.size(); ++i)
    {
        Voice& voice = m_Voices[i];
        if (voice.active)
            continue;
        // These two counters must survive the reset below. Without the generation, old handles of
        // this slot could match again; without the raised serial, PublishLocked would not see that
        // the slot holds a new play and would go on from the old position.
        const unsigned generation = voice.generation;
        const unsigned serial = voice.serial;
        voice = Voice();
        voice.generation = generation;
        voice.serial = serial + 1;
        voice.active = true;
        voice.control.group = group;
        voice.control.paused = paused;
        // A rising start number, used by ChooseRealLocked to favour the older of two equal voices.
        voice.order = m_NextOrder++;
        *channel = HandleOf(static_cast<int>(i));
        return &voice;
    }
    return nullptr;
}

// Copies the sound's defaults into the voice, so later calls on the channel change this play alone
// and later changes to the sound's defaults do not reach it.
RESULT VoiceTable::PlayLocked(Sound* sound, bool paused, ChannelGroup* group, Channel** channel)
{
    Voice* voice = ClaimLocked(paused, group, channel);
    if (voice == nullptr)
        return ERR_CHANNEL_ALLOC;
    voice->control.sound = sound;
    voice->control.volume = sound->m_Volume;
    voice->control.pan = sound->m_Pan;
    voice->control.frequency = sound->m_Frequency;
    voice->control.loop = (sound->m_Mode & MODE_LOOP_NORMAL) != 0;
    voice->priority = sound->m_Priority;
    voice->mode = sound->m_Mode;
    return OK;
}

// Ends the life of a slot: raising the generation kills every handle given out for it, and raising
// the serial makes the mixer's leftover state count as stale, so ReportLocked will not take it for
// the next play.
void VoiceTable::FreeLocked(int slot)
{
    Voice& voice = m_Voices[static_cast<std::size_t>(slot)];
    voice.active = false;
    voice.control.sound = nullptr;
    ++voice.serial;
    // Only 24 bits of the generation fit in a handle, so the wrap is tested on those: after
    // 0xFFFFFF the low bits become 0 and the count restarts at 1, keeping 0 out of the generations
    // given here.
    if ((++voice.generation & 0xFFFFFFu) == 0)
        voice.generation = 1;
}

// A generator has no rate of its own, so the channel reports the system's sample rate.
// RenderGenerator does not use the frequency, so changing it does not alter the pitch of a
// generator.
RESULT VoiceTable::PlayGeneratorLocked(DSP* generator, bool paused, ChannelGroup* group, Channel** channel)
{
    Voice* voice = ClaimLocked(paused, group, channel);
    if (voice == nullptr)
        return ERR_CHANNEL_ALLOC;
    voice->control.generator = generator;
    voice->control.frequency = static_cast<float>(m_System->m_SampleRate);
    return OK;
}

// Leaves the voice active but without a source. The next PublishLocked finds neither sound nor
// generator and marks it ended, so it is freed along the same path as a sound that ran out, end
// callback included.
void VoiceTable::ForgetGeneratorLocked(const DSP* generator)
{
    for (Voice& voice : m_Voices)
        if (voice.active && voice.control.generator == generator)
            voice.control.generator = nullptr;
}

namespace
{
float Dot(const VECTOR& a, const VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VECTOR Minus(const VECTOR& a, const VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The engine's space is left-handed: right = up x forward.
VECTOR Cross(const VECTOR& a, const VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float kSpeedOfSound = 340.0f;  // metres a second, one distance unit a metre
} // namespace

// Appends to two lists that run in parallel: slots[i] lies distances[i] away from the listener.
// Voices in 2D mode or already reported as ended are left out.
void VoiceTable::Collect3DLocked(std::vector<int>& slots, std::vector<float>& distances) const
{
    const VECTOR& listener = m_System->m_Listener[0];
    for (std::size_t i = 0; i < m_Voices.size(); ++i)
    {
        const Voice& voice = m_Voices[i];
        if (!voice.active || voice.reportedEnded || (voice.mode & MODE_3D) == 0)
            continue;
        const VECTOR d = Minus(voice.spatial.position, listener);
        slots.push_back(static_cast<int>(i));
        distances.push_back(std::sqrt(Dot(d, d)));
    }
}

// Full level up to the minimum distance, then falling with distance, and constant beyond the
// maximum. With minimum 1, maximum 100 and scale 1, a distance of 4 gives 1 / (1 + 3) = 0.25. A
// minimum of 0 gives silence at any distance above 0 for a positive scale and maximum, while a
// zero denominator gives full level instead of dividing by it.
float VoiceTable::InverseRolloff(const Voice3D& spatial, float distance, float rolloffScale)
{
    const float minimum = std::max(spatial.minDistance, 0.0f);
    // std::clamp needs its lower bound not above its upper one, so the maximum is raised to the
    // minimum where they cross.
    const float maximum = std::max(spatial.maxDistance, minimum);
    const float clamped = std::clamp(distance, minimum, maximum);
    const float denominator = minimum + rolloffScale * (clamped - minimum);
    return denominator > 0.0f ? std::min(minimum / denominator, 1.0f) : 1.0f;
}

// Writes the side gains and doppler factor into control, from where PublishLocked hands them to
// the mixer. rolloff[i] belongs to slots[i]. A 3D voice that is not in the list keeps the values
// it had.
void VoiceTable::Apply3DLocked(const std::vector<int>& slots, const std::vector<float>& rolloff)
{
    // A voice may have been switched from 3D to 2D since the last pass, so 2D voices are set back
    // to neutral here; otherwise the last 3D gains and pitch would stick.
    for (Voice& voice : m_Voices)
        if (voice.active && (voice.mode & MODE_3D) == 0)
        {
            voice.control.left3D = 1.0f;
            voice.control.right3D = 1.0f;
            voice.control.doppler = 1.0f;
        }
    const VECTOR& listener = m_System->m_Listener[0];
    const VECTOR& listenerVelocity = m_System->m_Listener[1];
    // As used here the listener array holds position, velocity, forward and up, in that order.
    // Forward and up need not be of unit length, since the pan is divided by rightLength; if they
    // are parallel that length is 0 and the sound stays centred.
    VECTOR right = Cross(m_System->m_Listener[3], m_System->m_Listener[2]);
    const float rightLength = std::sqrt(Dot(right, right));
    // Speed of sound in game units a second. The floor on the factor keeps it above zero, which
    // the doppler division relies on.
    const float speed = kSpeedOfSound * std::max(m_System->m_DistanceFactor, 1e-6f);
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        Voice& voice = m_Voices[static_cast<std::size_t>(slots[i])];
        if (!voice.active || (voice.mode & MODE_3D) == 0)
            continue;  // ended or turned 2D while the callback ran
        const Voice3D& spatial = voice.spatial;
        const VECTOR d = Minus(spatial.position, listener);
        const float length = std::sqrt(Dot(d, d));
        float pan = 0.0f;
        // The pan is the cosine of the angle between the source direction and the listener's
        // right: 1 fully right, 0 ahead or behind, -1 fully left. Spread scales it: 0 degrees
        // keeps it, 180 brings it to the centre and 360 mirrors it. A source exactly on the
        // listener has no direction and stays centred.
        if (length > 0.0f && rightLength > 0.0f)
            pan = std::clamp(Dot(d, right) / (length * rightLength), -1.0f, 1.0f) *
                  (1.0f - std::clamp(spatial.spread, 0.0f, 360.0f) / 180.0f);
        // The gain may come from a user callback, so NaN and infinity become silence and negative
        // values become 0 before they can reach the mix.
        const float gain = std::isfinite(rolloff[i]) ? std::max(rolloff[i], 0.0f) : 0.0f;
        // The near side keeps the full gain and only the far side drops. A gain of 0.8 with pan
        // 0.5 gives 0.4 on the left and 0.8 on the right.
        const float sideLeft = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
        const float sideRight = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
        const float level = std::clamp(spatial.panLevel, 0.0f, 1.0f);
        // Blends between the plain 2D level of 1 and the 3D gain. With sideLeft 0.4 and a pan
        // level of 0.5 the left factor is 0.7; at level 0 distance and direction have no effect.
        voice.control.left3D = 1.0f + (sideLeft - 1.0f) * level;
        voice.control.right3D = 1.0f + (sideRight - 1.0f) * level;
        float doppler = 1.0f;
        if (length > 0.0f)
        {
            // Approach raises the pitch: the listener's speed towards the
            // source adds, the source's speed away from the listener takes.
            const float k = spatial.dopplerLevel * m_System->m_DopplerScale;
            const float towards = Dot(listenerVelocity, d) / length;
            const float away = Dot(spatial.velocity, d) / length;
            // Both terms are held to at least a hundredth of the speed of sound, so motion faster
            // than sound cannot make the ratio negative or divide by zero. A source coming in at
            // 34 towards a resting listener, with speed 340 and k 1, gives 340 / 306, about 1.11.
            const float numerator = std::max(speed + k * towards, speed * 0.01f);
            const float denominator = std::max(speed + k * away, speed * 0.01f);
            doppler = std::clamp(numerator / denominator, 0.01f, 100.0f);
        }
        voice.control.doppler = doppler;
    }
}

// Hands the callers' settings to the mixer by copying control to mix for each active voice. The
// order of the steps matters: stale mixer state is reset first, then a requested position is
// applied, then the settings are copied and adjusted.
void VoiceTable::PublishLocked()
{
    for (Voice& voice : m_Voices)
    {
        if (!voice.active)
        {
            voice.mix.sound = nullptr;
            voice.mixSerial = voice.serial;
            continue;
        }
        // A differing serial means the slot has been claimed anew since the mixer last saw it, so
        // position, end and pause still describe the earlier play and must start afresh.
        if (voice.mixSerial != voice.serial)
        {
            voice.mixSerial = voice.serial;
            voice.position = 0.0;
            voice.ended = false;
            voice.pausedByDelay = false;
        }
        // Comes after the reset above, so that a position set on a new channel before its first
        // block is not overwritten with 0.
        if (voice.positionSet)
        {
            voice.position = voice.newPosition;
            voice.positionSet = false;
        }
        voice.mix = voice.control;
        // The delayed pause is known to the mixer before control hears of it through ReportLocked.
        // Until then the copy from control would set the voice running again.
        if (voice.pausedByDelay)
            voice.mix.paused = true;
        // Nothing left to play, for instance after ForgetGeneratorLocked. Marking the voice ended
        // lets the usual end path free it.
        if (voice.control.sound == nullptr && voice.control.generator == nullptr)
            voice.ended = true;
    }
}

// The way back from the mixer: position, end and delayed pause become visible to the Channel calls
// and to UpdateVoices.
void VoiceTable::ReportLocked()
{
    for (Voice& voice : m_Voices)
    {
        // With differing serials the mixer's state still belongs to the previous play of the slot,
        // and reporting it could end a voice that has not yet begun.
        if (!voice.active || voice.mixSerial != voice.serial)
            continue;
        voice.reportedPosition = voice.position;
        voice.reportedEnded = voice.ended;
        if (voice.pausedByDelay && !voice.reportedPause)
        {
            voice.reportedPause = true;
            voice.control.paused = true;
            // The pause time has passed by now. Left on, it would pause the voice again at the
            // first frame of each block after the caller resumes it.
            voice.control.hasDelay[DELAYTYPE_DSPCLOCK_PAUSE] = false;
            voice.pausedByDelay = false;
        }
        if (voice.mix.hasDelay[DELAYTYPE_DSPCLOCK_START] && !voice.control.hasDelay[DELAYTYPE_DSPCLOCK_PAUSE])
            (void)0;
    }
}

void VoiceTable::OnGroupDestroyedLocked(ChannelGroup* group, ChannelGroup* master)
{
    for (Voice& voice : m_Voices)
        if (voice.active && voice.control.group == group)
            voice.control.group = master;
}

// Ranks the running voices and marks the first realCount as real; the others turn virtual, which
// means they advance but are not heard. With a realCount of 2, priorities 0, 128 and 128 and
// loudness 0.1, 0.5 and 0.9, the first and third voices are real: priority comes before loudness.
// Ended voices take up no place.
void VoiceTable::ChooseRealLocked(int realCount, float (*audibility)(const Voice&))
{
    std::vector<Voice*> live;
    for (Voice& voice : m_Voices)
        if (voice.active && !voice.reportedEnded)
            live.push_back(&voice);
    // Lower priority numbers matter more; then the louder; then the older.
    std::stable_sort(live.begin(), live.end(), [audibility](const Voice* a, const Voice* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        const float ga = audibility(*a);
        const float gb = audibility(*b);
        if (ga != gb)
            return ga > gb;
        return a->order < b->order;
    });
    for (std::size_t i = 0; i < live.size(); ++i)
        live[i]->control.isReal = static_cast<int>(i) < realCount;
}

// Sorts voices into those that ended and those that have just lost their place. wasReal is renewed
// on each pass, so a voice is listed as virtual once per change and not on every update. An ended
// voice goes into the ended list only.
void VoiceTable::CollectEndedLocked(std::vector<int>& ended, std::vector<int>& becameVirtual)
{
    for (std::size_t i = 0; i < m_Voices.size(); ++i)
    {
        Voice& voice = m_Voices[i];
        if (!voice.active)
            continue;
        if (voice.reportedEnded)
            ended.push_back(static_cast<int>(i));
        else if (voice.wasReal && !voice.control.isReal)
            becameVirtual.push_back(static_cast<int>(i));
        voice.wasReal = voice.control.isReal;
    }
}

// Matches on control, so it also finds voices that were started since the last PublishLocked and
// that the mixer does not know yet.
void VoiceTable::CollectForSoundLocked(const Sound* sound, std::vector<int>& slots)
{
    for (std::size_t i = 0; i < m_Voices.size(); ++i)
        if (m_Voices[i].active && m_Voices[i].control.sound == sound)
            slots.push_back(static_cast<int>(i));
}

// Renders the group's voices into one stereo block, reading their mix settings. blank says that
// the block holds nothing usable yet: the first voice either writes over it or has it cleared
// first, and with no voice at all it is cleared at the end. With blank false everything is added
// to what is there.
void VoiceTable::MixGroup(const ChannelGroup* group, float* block, unsigned frames, std::uint64_t clock, int outputRate,
                          bool blank)
{
    for (Voice& voice : m_Voices)
        if ((voice.mix.sound != nullptr || voice.mix.generator != nullptr) && voice.mix.group == group && !voice.ended)
        {
            // The first audible sound writes the block instead of clearing
            // it and adding: one pass over it less.
            if (blank && voice.mix.isReal && voice.mix.generator == nullptr)
            {
                RenderVoice<true>(voice, block, frames, clock, outputRate, true);
                blank = false;
                continue;
            }
            if (blank)
                std::memset(block, 0, std::size_t{frames} * 2 * sizeof(float));
            blank = false;
            // Virtual voices are rendered too, with audible false: no samples are written, but
            // position, loops, ends and delays go on, so a voice that becomes real again is heard
            // from where it would have been.
            RenderVoice<false>(voice, block, frames, clock, outputRate, voice.mix.isReal);
        }
    if (blank)
        std::memset(block, 0, std::size_t{frames} * 2 * sizeof(float));
}

namespace
{
// A sample into the block: added, or written over a blank block as 0 + x,
// the very bits adding it to a cleared block gives (no negative zero).
template <bool Over>
inline void Put(float& out, float value)
{
    if constexpr (Over)
        out = 0.0f + value;
    else
        out += value;
}

// Channel c of a frame into its side: with more than two channels, the
// later ones add to what the first two wrote.
template <bool Over>
inline void PutChannel(float& out, int c, float value)
{
    // Even channels go left and odd ones right. With four channels, 0 and 1 write the frame and 2
    // and 3 add to it; if all of them wrote, only the last pair would be heard.
    if (Over && c < 2)
        out = 0.0f + value;
    else
        out += value;
}
} // namespace

// Mixes one voice into the block, resampling with linear interpolation. The frames are taken in
// runs that cross no boundary, with single frames at loop seams, sound ends and ring edges in
// between. With Over the block is written instead of added to, so each frame of it must be written
// or cleared before returning.
template <bool Over>
void VoiceTable::RenderVoice(Voice& voice, float* block, unsigned frames, std::uint64_t clock, int outputRate,
                             bool audible)
{
    VoiceParams& p = voice.mix;
    // The frames of this block the voice plays: after its start, before its
    // end and its pause.
    std::uint64_t from = 0;
    // from and to count from the start of the block, while the delays are absolute clock values.
    // With clock 1000, 512 frames, a start at 1100 and an end at 1400, frames 100 to 399 are
    // played.
    std::uint64_t to = frames;
    const std::uint64_t blockEnd = clock + frames;
    if (p.hasDelay[DELAYTYPE_DSPCLOCK_START] && p.delay[DELAYTYPE_DSPCLOCK_START] > clock)
        from = std::min<std::uint64_t>(p.delay[DELAYTYPE_DSPCLOCK_START] - clock, frames);
    bool endsHere = false;
    // An end exactly on blockEnd is left to the next block, where it falls on frame 0. This block
    // is then played whole.
    if (p.hasDelay[DELAYTYPE_DSPCLOCK_END] && p.delay[DELAYTYPE_DSPCLOCK_END] < blockEnd)
    {
        to = p.delay[DELAYTYPE_DSPCLOCK_END] > clock ? p.delay[DELAYTYPE_DSPCLOCK_END] - clock : 0;
        endsHere = true;
    }
    bool pausesHere = false;
    if (p.hasDelay[DELAYTYPE_DSPCLOCK_PAUSE] && p.delay[DELAYTYPE_DSPCLOCK_PAUSE] < blockEnd)
    {
        const std::uint64_t at = p.delay[DELAYTYPE_DSPCLOCK_PAUSE] > clock ? p.delay[DELAYTYPE_DSPCLOCK_PAUSE] - clock : 0;
        // Whichever comes first wins. A pause before the end cancels the end for this block, so
        // the voice stays alive; if both fall on the same frame, the voice ends.
        if (at < to)
        {
            to = at;
            pausesHere = true;
            endsHere = false;
        }
    }
    // An empty range renders nothing and leaves the position alone. An end or pause time that
    // falls in this block still takes effect below.
    if (p.paused)
        to = from;

    const float volume = p.mute ? 0.0f : p.volume;
    // Same rule as for the 3D sides: pan 0.25 lowers the left to 0.75 and leaves the right at 1.
    // The 3D factors are multiplied on top and are 1 for a 2D voice.
    const float left = volume * (p.pan > 0.0f ? 1.0f - p.pan : 1.0f) * p.left3D;
    const float right = volume * (p.pan < 0.0f ? 1.0f + p.pan : 1.0f) * p.right3D;
    if (p.generator != nullptr)
    {
        // RenderGenerator only adds, so a block to be written over has to be cleared first.
        if constexpr (Over)
            std::memset(block, 0, std::size_t{frames} * 2 * sizeof(float));
        RenderGenerator(voice, block, frames, from, to, left, right, audible);
        if (endsHere)
            voice.ended = true;
        if (pausesHere)
            voice.pausedByDelay = true;
        return;
    }
    const float groupPitch = p.group != nullptr ? p.group->m_Pitch.load(std::memory_order_relaxed) : 1.0f;
    // Source frames advanced for each output frame: a 22050 Hz sound on a 44100 Hz output has a
    // step of 0.5 at pitch 1. It is a double so that positions stay precise deep into long sounds.
    const double step = static_cast<double>(p.frequency) * groupPitch * p.doppler / outputRate;
    Sound* sound = p.sound;
    const int channels = sound->m_Channels;
    const std::size_t length = sound->m_Frames;
    const float* data = sound->m_Float.data();
    // A stream reads its ring, made present run by run just ahead of what
    // this block reads.
    StreamRing* ring = sound->m_Ring;
    const bool loop = p.loop && sound->m_LoopEnd >= sound->m_LoopStart && length > 0;
    const double loopStart = sound->m_LoopStart;
    // m_LoopEnd is the last frame inside the loop, so the limit is one past it. A loop from 0 to
    // 99 wraps at 100.
    const double loopEnd = static_cast<double>(sound->m_LoopEnd) + 1.0;

    double position = voice.position;
    const double limit = loop ? loopEnd : static_cast<double>(length);
    const std::size_t stride = static_cast<std::size_t>(channels);
    std::uint64_t f = from;
    while (f < to)
    {
        // Checked before each run, because the last run may have stepped past the limit by more
        // than a frame. fmod keeps the overshoot even when the step is longer than the loop: with
        // a loop from 20 to 100, position 105.5 becomes 25.5.
        if (position >= limit)
        {
            if (!loop || loopEnd <= loopStart)
            {
                voice.ended = true;
                break;
            }
            position = loopStart + std::fmod(position - loopStart, loopEnd - loopStart);
        }
        double edge = limit;
        std::size_t present = length;
        if (ring != nullptr)
        {
            const std::size_t index = static_cast<std::size_t>(position);
            // Source frames the rest of the block will need, with room for the interpolation
            // neighbour and for rounding, and never more than the whole sound.
            const double reach = std::min(step * static_cast<double>(to - f) + 2.0, static_cast<double>(length));
            present = ring->Ensure(index, static_cast<std::size_t>(reach) + 1, length);
            // A stream whose file is still arriving starves at its last
            // present frame.
            if (present < length && position + 1.0 >= static_cast<double>(present))
                break;
            // The run must stop at the nearest of three edges: the end of the loop or sound, the
            // last frame present, and the point where the ring's frames no longer lie together in
            // memory.
            edge = std::min({limit, static_cast<double>(present), static_cast<double>(ring->RunEnd(index))});
        }
        // Frames whose next sample is still inside [.., edge): no wrap or
        // hold inside them, so the loop below has no boundary checks.
        std::uint64_t safe = 0;
        // A step of 0, from a frequency or pitch of 0, cannot be divided by. Such a voice goes
        // through the single-frame path and holds its position.
        if (step > 0.0 && position < edge - 1.0)
        {
            // Counts the positions below edge - 1, so that index + 1 still lies in the run. With
            // edge 100, position 97.5 and step 1, ceil(1.5) gives 2 frames, at 97.5 and 98.5.
            safe = std::min<std::uint64_t>(to - f, static_cast<std::uint64_t>(std::ceil((edge - 1.0 - position) / step)));
            // Rounding may put the last of them on the edge itself.
            while (safe > 0 && position + step * static_cast<double>(safe - 1) >= edge - 1.0)
                --safe;
        }
        if (safe == 0)
        {
            // One frame at the edge: the next sample wraps to the loop start,
            // holds, or is the first of the ring's next run.
            const std::size_t index = static_cast<std::size_t>(position);
            const float frac = static_cast<float>(position - static_cast<double>(index));
            std::size_t next = index + 1;
            // At the loop end the frame is blended with the loop's first one, so the seam makes no
            // jump. At the end of a sound that does not loop, the last frame is blended with
            // itself, so nothing past the data is read.
            if (loop && static_cast<double>(next) >= loopEnd)
                next = sound->m_LoopStart;
            else if (next >= length)
                next = index;
            if (audible)
            {
                const float* a = data + index * stride;
                const float* b = data + next * stride;
                float held[32];
                if (ring != nullptr)
                {
                    a = ring->Frame(index);
                    if (next != index + 1 && next != index)
                    {
                        // The loop start may lie outside the ring: keep this
                        // frame while the ring goes there.
                        std::memcpy(held, a, stride * sizeof(float));
                        a = held;
                        ring->Ensure(next, 2, length);
                    }
                    b = ring->Frame(next);
                }
                float* out = block + f * 2;
                if (channels == 1)
                {
                    // Linear interpolation: between 0.4 and 0.8 with a fraction of 0.25 the sample
                    // is 0.5.
                    const float sample = a[0] + (b[0] - a[0]) * frac;
                    Put<Over>(out[0], sample * left);
                    Put<Over>(out[1], sample * right);
                }
                else
                    for (int c = 0; c < channels; ++c)
                        PutChannel<Over>(out[c & 1], c, (a[c] + (b[c] - a[c]) * frac) * ((c & 1) != 0 ? right : left));
            }
            position += step;
            ++f;
            continue;
        }
        // A virtual voice skips all work on samples; the position is still advanced after this
        // block.
        if (audible)
        {
            float* __restrict out = block + f * 2;
            const std::size_t first = static_cast<std::size_t>(position);
            // The run's frames lie together from its first on.
            const float* run = ring != nullptr ? ring->Frame(first) : data + first * stride;
            // Exact comparisons are meant here: with step 1 and a whole position each fraction is
            // 0, so interpolating would only give the sample back at a higher cost.
            if (step == 1.0 && position == static_cast<double>(first))
            {
                // Ratio 1: the samples themselves.
                const float* __restrict in = run;
                if (channels == 1)
                {
                    // Unrolled, the loop's branch no longer decides its speed:
                    // as it stood, where the linker happened to place it moved
                    // the mix of many voices by 20%.
#pragma GCC unroll 8
                    for (std::uint64_t k = 0; k < safe; ++k)
                    {
                        Put<Over>(out[k * 2], in[k] * left);
                        Put<Over>(out[k * 2 + 1], in[k] * right);
                    }
                }
                else
                    for (std::uint64_t k = 0; k < safe; ++k)
                        for (int c = 0; c < channels; ++c)
                            PutChannel<Over>(out[k * 2 + (c & 1)], c,
                                             in[k * stride + c] * ((c & 1) != 0 ? right : left));
            }
            else
            {
                for (std::uint64_t k = 0; k < safe; ++k)
                {
                    // Worked out from k rather than by adding step each time, so rounding errors
                    // do not pile up. It is also the very expression that trimmed safe above, so
                    // the last frame cannot land on the edge.
                    const double at = position + step * static_cast<double>(k);
                    const std::size_t index = static_cast<std::size_t>(at);
                    const float frac = static_cast<float>(at - static_cast<double>(index));
                    const float* a = run + (index - first) * stride;
                    if (channels == 1)
                    {
                        const float sample = a[0] + (a[1] - a[0]) * frac;
                        Put<Over>(out[k * 2], sample * left);
                        Put<Over>(out[k * 2 + 1], sample * right);
                    }
                    else
                        for (int c = 0; c < channels; ++c)
                        {
                            const float sample = a[c] + (a[stride + c] - a[c]) * frac;
                            PutChannel<Over>(out[k * 2 + (c & 1)], c, sample * ((c & 1) != 0 ? right : left));
                        }
                }
            }
        }
        position += step * static_cast<double>(safe);
        f += safe;
    }
    voice.position = position;
    // The frames before the voice starts and after it stopped.
    if constexpr (Over)
    {
        // Completes the block for Over. If the voice started at frame 100 and stopped at 400 of
        // 512, frames 0 to 99 and 400 to 511 are cleared; without this they would keep whatever
        // the buffer held before.
        std::memset(block, 0, static_cast<std::size_t>(from) * 2 * sizeof(float));
        std::memset(block + f * 2, 0, static_cast<std::size_t>(frames - f) * 2 * sizeof(float));
    }
    if (endsHere)
        voice.ended = true;
    // Kept on the voice until ReportLocked moves it to control; PublishLocked holds the voice
    // paused meanwhile.
    if (pausesHere)
        voice.pausedByDelay = true;
}

// Lets the unit produce a block into its own buffer and adds that to the output, scaled per side.
// It returns without a sound if the unit is released, inactive, has no read function, or has
// buffers too small for the frames in stereo.
void VoiceTable::RenderGenerator(Voice& voice, float* block, unsigned frames, std::uint64_t from, std::uint64_t to,
                                 float left, float right, bool audible)
{
    DSP* unit = voice.mix.generator;
    // A generator plays in real time: it is read only while it sounds.
    if (!audible || from >= to || unit->m_InBuffer == nullptr || unit->m_BufferSamples < std::size_t{frames} * 2 ||
        unit->m_Released.load(std::memory_order_acquire) || !unit->m_Active.load(std::memory_order_acquire) ||
        unit->m_Description.read == nullptr)
        return;
    // A generator has no input, so it is handed silence. The output is cleared as well, so a read
    // that writes nothing adds nothing.
    std::memset(unit->m_InBuffer, 0, std::size_t{frames} * 2 * sizeof(float));
    std::memset(unit->m_OutBuffer, 0, std::size_t{frames} * 2 * sizeof(float));
    // A failed read is only counted; the voice itself is not ended by it.
    if (unit->m_Description.read(&unit->m_State, unit->m_InBuffer, unit->m_OutBuffer, frames, 2, 2) != OK)
        unit->m_ReadErrors.fetch_add(1, std::memory_order_relaxed);
    const float* out = unit->m_OutBuffer;
    for (std::uint64_t f = from; f < to; ++f)
    {
        block[f * 2] += out[(f - from) * 2] * left;
        block[f * 2 + 1] += out[(f - from) * 2 + 1] * right;
    }
}

// Runs fn on the voice while m_Lock is held, which is what makes the Channel calls atomic towards
// each other. fn must therefore not call anything that takes m_Lock again, as a std::mutex locked
// twice by one thread does not recover. A voice marked as stopping counts as gone.
template <class Fn>
RESULT System::WithVoice(const Channel* channel, Fn& fn)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Voice* voice = m_Voices != nullptr ? m_Voices->FindLocked(channel, nullptr) : nullptr;
    if (voice == nullptr || voice->stopping)
        return ERR_INVALID_HANDLE;
    return fn(*voice);
}

// Starts a sound on any free slot in the master group; asking for a particular channel number is
// refused. After the parameter check *channel is null until a voice has been claimed, so a failed
// call does not leave an old handle behind.
RESULT System::playSound(int channelid, Sound* sound, bool paused, Channel** channel)
{
    if (sound == nullptr || channel == nullptr || channelid != CHANNEL_FREE)
        return ERR_INVALID_PARAM;
    *channel = nullptr;
    if (const RESULT ready = sound->Ready(); ready != OK)
        return ready;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Initialized || m_Voices == nullptr)
        return ERR_UNINITIALIZED;
    const RESULT result = m_Voices->PlayLocked(sound, paused, m_Master, channel);
    // Ranked at once rather than at the next update, so the new voice has its place from the
    // start, if need be at the cost of a weaker one.
    if (result == OK)
        m_Voices->ChooseRealLocked(m_SoftwareChannels, &VoiceTable::Audibility);
    return result;
}

// Like playSound, but for a unit that must belong to this system, be of the custom kind and not be
// released. The released flag is tested with m_Lock held, just before the voice takes the pointer.
RESULT System::playDSP(int channelid, DSP* dsp, bool paused, Channel** channel)
{
    if (dsp == nullptr || channel == nullptr || channelid != CHANNEL_FREE || dsp->m_System != this)
        return ERR_INVALID_PARAM;
    *channel = nullptr;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Initialized || m_Voices == nullptr)
        return ERR_UNINITIALIZED;
    if (dsp->m_Kind != DSP::Kind::Custom || dsp->m_Released.load(std::memory_order_relaxed))
        return ERR_INVALID_HANDLE;
    const RESULT result = m_Voices->PlayGeneratorLocked(dsp, paused, m_Master, channel);
    if (result == OK)
        m_Voices->ChooseRealLocked(m_SoftwareChannels, &VoiceTable::Audibility);
    return result;
}

// Counts virtual and paused voices as well. Voices that have ended but wait for UpdateVoices to
// free them are left out. With no voice table the count is 0.
RESULT System::getChannelsPlaying(int* channels)
{
    if (channels == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    int count = 0;
    if (m_Voices != nullptr)
        for (int i = 0; i < m_Voices->Count(); ++i)
            count += m_Voices->At(i).active && !m_Voices->At(i).reportedEnded ? 1 : 0;
    *channels = count;
    return OK;
}

// Only checks the handle and finds its slot under the lock. The lock must be let go before
// StopSlot, which takes it itself and runs the callback without it.
RESULT System::StopChannel(const Channel* channel)
{
    int slot = -1;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        Voice* voice = m_Voices != nullptr ? m_Voices->FindLocked(channel, &slot) : nullptr;
        if (voice == nullptr || voice->stopping)
            return ERR_INVALID_HANDLE;
    }
    StopSlot(slot, true);
    return OK;
}

// Works in three steps: mark the voice as stopping and note its callback under the lock, call the
// callback without the lock, then lock again and free the slot. Holding the lock throughout would
// deadlock as soon as the callback used a Channel call.
void System::StopSlot(int slot, bool callback)
{
    CHANNEL_CALLBACK call = nullptr;
    Channel* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Voices == nullptr)
            return;
        Voice& voice = m_Voices->At(slot);
        if (!voice.active || voice.stopping)
            return;
        // Silent from the next block on; the handle stays valid for the callback.
        voice.stopping = true;
        voice.control.paused = true;
        call = callback ? voice.callback : nullptr;
        handle = m_Voices->HandleOf(slot);
    }
    if (call != nullptr)
    {
        // The callback may ask the channel about itself: it answers until freed.
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Voices->At(slot).stopping = false;
        }
        call(handle, CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    // The slot is looked up again by handle, because the callback may have freed it and something
    // new may play there. In that case the generation no longer matches and the newcomer is left
    // alone.
    if (m_Voices != nullptr && m_Voices->FindLocked(handle, nullptr) != nullptr)
        m_Voices->FreeLocked(slot);
}

// The regular pass over all voices. It has to run for ended voices to be freed and for their end
// callbacks to come; until then they keep their slots.
void System::UpdateVoices()
{
    // The ready streams are gathered under the lock and pulled after it is released, so the lock
    // is not held while PullStream runs.
    std::vector<Sound*> streams;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (Sound* sound : m_Sounds)
            if (sound->m_OpenState.load(std::memory_order_acquire) == OPENSTATE_READY && sound->m_Stream != nullptr)
                streams.push_back(sound);
    }
    for (Sound* sound : streams)
        sound->PullStream();

    Update3D();

    std::vector<int> ended;
    std::vector<int> becameVirtual;
    std::vector<Channel*> virtualHandles;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Voices == nullptr)
            return;
        m_Voices->ChooseRealLocked(m_SoftwareChannels, &VoiceTable::Audibility);
        m_Voices->CollectEndedLocked(ended, becameVirtual);
        // Handles rather than slots are kept, because a callback may stop a channel and let its
        // slot be taken by another play before its turn comes.
        for (int slot : becameVirtual)
            virtualHandles.push_back(m_Voices->HandleOf(slot));
    }
    for (std::size_t i = 0; i < becameVirtual.size(); ++i)
    {
        CHANNEL_CALLBACK call = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            // Looked up again before each call: if an earlier callback has stopped this channel,
            // the handle is no longer found and no call is made for it.
            Voice* voice = m_Voices->FindLocked(virtualHandles[i], nullptr);
            call = voice != nullptr ? voice->callback : nullptr;
        }
        if (call != nullptr)
            call(virtualHandles[i], CHANNEL_CALLBACKTYPE_VIRTUALVOICE, nullptr, nullptr);
    }
    for (int slot : ended)
        StopSlot(slot, true);
}

// Collects the 3D voices under the lock, turns distances into gains, and applies them under the
// lock again. The three lists run in parallel by index.
void System::Update3D()
{
    std::vector<int> slots;
    std::vector<float> gains;
    std::vector<Channel*> handles;
    CB_3D_ROLLOFFCALLBACK rolloff = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Voices == nullptr)
            return;
        // gains holds distances at first. Without a user callback the loop below replaces each
        // with its gain at once; with one, the distances stay until the callback has been asked.
        m_Voices->Collect3DLocked(slots, gains);
        rolloff = m_RolloffCallback;
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            handles.push_back(m_Voices->HandleOf(slots[i]));
            if (rolloff == nullptr)
                gains[i] = VoiceTable::InverseRolloff(m_Voices->At(slots[i]).spatial, gains[i], m_RolloffScale);
        }
    }
    // The callback may call back in: no lock held.
    if (rolloff != nullptr)
        for (std::size_t i = 0; i < slots.size(); ++i)
            gains[i] = rolloff(handles[i], gains[i]);
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Voices == nullptr)
        return;
    // A slot freed or taken over while the callbacks ran no longer matches its handle. It is
    // marked -1 and dropped below, so a gain worked out for one sound is not applied to another.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (m_Voices->FindLocked(handles[i], nullptr) == nullptr)
            slots[i] = -1;
    std::vector<int> live;
    std::vector<float> liveGains;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i] >= 0)
        {
            live.push_back(slots[i]);
            liveGains.push_back(gains[i]);
        }
    m_Voices->Apply3DLocked(live, liveGains);
}

// The channel calls: find the system, then the live slot.
namespace
{
} // namespace

// The shared path of the Channel calls: handle to system, system to live voice, then fn under the
// system's lock. Since this holds a packed handle and not an address, Channel methods may only
// pass it on and must never read members through it.
template <class Fn>
RESULT Channel::With(const Channel* channel, Fn&& fn)
{
    System* system = SystemFromChannel(channel);
    if (system == nullptr)
        return ERR_INVALID_HANDLE;
    return system->WithVoice(channel, fn);
}

RESULT Channel::stop()
{
    System* system = SystemFromChannel(this);
    return system == nullptr ? ERR_INVALID_HANDLE : system->StopChannel(this);
}

// Clearing reportedPause lets ReportLocked report the next delayed pause; it reports only while
// that flag is unset.
RESULT Channel::setPaused(bool paused)
{
    return With(this, [&](Voice& v) { v.control.paused = paused; v.reportedPause = false; return OK; });
}

RESULT Channel::getPaused(bool* paused)
{
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    // As in the other getters built this way, the output is written only if the handle is live.
    // With a dead handle it keeps its old value.
    return With(this, [&](Voice& v) { *paused = v.control.paused; return OK; });
}

// Held to 0 to 1, so 1.5 is stored as 1. Like the other settings it is heard once PublishLocked
// has copied it.
RESULT Channel::setVolume(float volume)
{
    return With(this, [&](Voice& v) { v.control.volume = std::clamp(volume, 0.0f, 1.0f); return OK; });
}

RESULT Channel::getVolume(float* volume)
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *volume = v.control.volume; return OK; });
}

// Negative rates become 0, so nothing plays backwards. At 0 the voice stays alive and holds its
// position.
RESULT Channel::setFrequency(float frequency)
{
    return With(this, [&](Voice& v) { v.control.frequency = std::max(frequency, 0.0f); return OK; });
}

RESULT Channel::getFrequency(float* frequency)
{
    if (frequency == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *frequency = v.control.frequency; return OK; });
}

// Negative values lower the right side and positive ones the left, as the gains in RenderVoice
// show.
RESULT Channel::setPan(float pan)
{
    return With(this, [&](Voice& v) { v.control.pan = std::clamp(pan, -1.0f, 1.0f); return OK; });
}

RESULT Channel::getPan(float* pan)
{
    if (pan == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *pan = v.control.pan; return OK; });
}

RESULT Channel::setMute(bool mute)
{
    return With(this, [&](Voice& v) { v.control.mute = mute; return OK; });
}

RESULT Channel::getMute(bool* mute)
{
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *mute = v.control.mute; return OK; });
}

// Smaller numbers are preferred when real voices are chosen. The new value counts from the next
// ranking, when another sound starts or UpdateVoices runs.
RESULT Channel::setPriority(int priority)
{
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { v.priority = priority; return OK; });
}

RESULT Channel::getPriority(int* priority)
{
    if (priority == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *priority = v.priority; return OK; });
}

RESULT Channel::setPosition(unsigned position, unsigned postype)
{
    return With(this, [&](Voice& v) {
        const Sound* sound = v.control.sound;
        // A unit played as a generator has no position to move.
        if (sound == nullptr)
            return OK;
        double frames = position;
        // Uses the sound's own rate, not the channel's current frequency, so a time means the same
        // spot whatever the pitch: 500 ms at 44100 Hz is frame 22050.
        if (postype == TIMEUNIT_MS)
            frames = static_cast<double>(position) * sound->m_Frequency / 1000.0;
        else if (postype == TIMEUNIT_PCMBYTES)
            frames = static_cast<double>(position / std::max(1u, sound->BytesPerFrame()));
        else if (postype != TIMEUNIT_PCM)
            return ERR_INVALID_PARAM;
        if (frames >= static_cast<double>(sound->m_Frames))
            return ERR_INVALID_PARAM;
        // A file still arriving cannot seek past what came.
        if (sound->m_Stream != nullptr && frames >= static_cast<double>(sound->m_Arrived.load()))
            return ERR_NOTREADY;
        v.positionSet = true;
        v.newPosition = std::floor(frames);
        // PublishLocked clears positionSet before the mixer reports again. Setting the reported
        // position here too keeps getPosition from showing the old place in between.
        v.reportedPosition = v.newPosition;
        return OK;
    });
}

RESULT Channel::getPosition(unsigned* position, unsigned postype)
{
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) {
        // A position that was set but not yet taken by the mixer is given in preference, so a get
        // right after a set returns the new value.
        const double frames = v.positionSet ? v.newPosition : v.reportedPosition;
        const Sound* sound = v.control.sound;
        if (postype == TIMEUNIT_PCM)
            *position = static_cast<unsigned>(frames);
        else if (sound == nullptr)
            *position = 0;
        else if (postype == TIMEUNIT_MS)
            *position = static_cast<unsigned>(frames * 1000.0 / sound->m_Frequency);
        else if (postype == TIMEUNIT_PCMBYTES)
            *position = static_cast<unsigned>(frames) * sound->BytesPerFrame();
        else
            return ERR_INVALID_PARAM;
        return OK;
    });
}

RESULT Channel::setMode(MODE mode)
{
    return With(this, [&](Voice& v) {
        if ((mode & MODE_LOOP_NORMAL) != 0)
            v.control.loop = true;
        else if ((mode & MODE_LOOP_OFF) != 0)
            v.control.loop = false;
        v.mode = (v.mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL | MODE_LOOP_BIDI)) |
                 (mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL | MODE_LOOP_BIDI));
        // The 2D and 3D bits exclude each other: setting one clears the other, and 3D wins if both
        // are given. With neither given the voice stays as it was.
        if ((mode & MODE_3D) != 0)
            v.mode = (v.mode & ~MODE_2D) | MODE_3D;
        else if ((mode & MODE_2D) != 0)
            v.mode = (v.mode & ~MODE_3D) | MODE_2D;
        return OK;
    });
}

RESULT Channel::getMode(MODE* mode)
{
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *mode = v.mode; return OK; });
}

// Times are 64-bit values on the mixer's clock, passed as two halves: high 1 and low 0 make
// 4294967296. Zero switches the delay off, so it cannot be used as a time.
RESULT Channel::setDelay(unsigned delaytype, unsigned delayhi, unsigned delaylo)
{
    if (delaytype >= DELAYTYPE_MAX)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) {
        const std::uint64_t value = (static_cast<std::uint64_t>(delayhi) << 32) | delaylo;
        v.control.delay[delaytype] = value;
        v.control.hasDelay[delaytype] = value != 0;
        return OK;
    });
}

// Returns the stored time, which stays even after a delayed pause has fired and been switched off.
// Either output may be null.
RESULT Channel::getDelay(unsigned delaytype, unsigned* delayhi, unsigned* delaylo)
{
    if (delaytype >= DELAYTYPE_MAX)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) {
        const std::uint64_t value = v.control.delay[delaytype];
        if (delayhi != nullptr)
            *delayhi = static_cast<unsigned>(value >> 32);
        if (delaylo != nullptr)
            *delaylo = static_cast<unsigned>(value);
        return OK;
    });
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    return With(this, [&](Voice& v) {
        // Tested inside, after the handle, so a dead channel reports ERR_INVALID_HANDLE even with
        // a null group.
        if (group == nullptr)
            return ERR_INVALID_PARAM;
        v.control.group = group;
        return OK;
    });
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *group = v.control.group; return OK; });
}

// Null removes the callback. It is fetched under the lock but called without it, so it may use the
// Channel calls.
RESULT Channel::setCallback(CHANNEL_CALLBACK callback)
{
    return With(this, [&](Voice& v) { v.callback = callback; return OK; });
}

RESULT Channel::setUserData(void* userdata)
{
    return With(this, [&](Voice& v) { v.userData = userdata; return OK; });
}

RESULT Channel::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *userdata = v.userData; return OK; });
}

RESULT Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return ERR_INVALID_PARAM;
    *playing = false;
    // Turns false once the mixer's end has been reported, even before the slot is freed. A paused
    // or virtual voice still counts as playing.
    return With(this, [&](Voice& v) { *playing = !v.reportedEnded; return OK; });
}

RESULT Channel::isVirtual(bool* isvirtual)
{
    if (isvirtual == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *isvirtual = !v.control.isReal; return OK; });
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    // Gives null with OK for a channel that plays a generator, since it has no sound.
    return With(this, [&](Voice& v) { *sound = v.control.sound; return OK; });
}

// 3D values are kept for every channel and heard while its mode is 3D;
// System::update turns them into gains and the doppler factor.
RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    // Either pointer may be null, which leaves that value as it was.
    return With(this, [&](Voice& v) {
        if (pos != nullptr)
            v.spatial.position = *pos;
        if (vel != nullptr)
            v.spatial.velocity = *vel;
        return OK;
    });
}

RESULT Channel::get3DAttributes(VECTOR* pos, VECTOR* vel)
{
    return With(this, [&](Voice& v) {
        if (pos != nullptr)
            *pos = v.spatial.position;
        if (vel != nullptr)
            *vel = v.spatial.velocity;
        return OK;
    });
}

RESULT Channel::set3DDopplerLevel(float level)
{
    // std::clamp passes NaN through, because all its comparisons fail, so it has to be refused
    // here before it reaches the pitch. A level of 0 makes both doppler terms equal and the factor
    // 1.
    if (std::isnan(level))
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { v.spatial.dopplerLevel = std::clamp(level, 0.0f, 5.0f); return OK; });
}

RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    if (std::isnan(mindistance) || std::isnan(maxdistance))
        return ERR_INVALID_PARAM;
    // Out-of-order values are held in order rather than refused.
    return With(this, [&](Voice& v) {
        // The minimum is settled first because the maximum is held against it: 10 and 5 are stored
        // as 10 and 10, and a minimum of -1 becomes 0.
        v.spatial.minDistance = std::max(mindistance, 0.0f);
        v.spatial.maxDistance = std::max(maxdistance, v.spatial.minDistance);
        return OK;
    });
}

// Fades the distance and direction effects in and out; at 0 the voice is as loud on both sides as
// in 2D. The doppler factor is not blended and still applies.
RESULT Channel::set3DPanLevel(float level)
{
    if (std::isnan(level))
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { v.spatial.panLevel = std::clamp(level, 0.0f, 1.0f); return OK; });
}

// In degrees: 0 pans a source fully, 180 centres it and 360 swaps its sides.
RESULT Channel::set3DSpread(float angle)
{
    if (std::isnan(angle))
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { v.spatial.spread = std::clamp(angle, 0.0f, 360.0f); return OK; });
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    // Copied by value, so the caller's structure need not outlive the call.
    return With(this, [&](Voice& v) { v.reverb = *properties; return OK; });
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    return With(this, [&](Voice& v) { *properties = v.reverb; return OK; });
}

// Reads only the system id in the handle, so it does not tell whether the channel still plays.
RESULT Channel::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    System* owner = SystemFromChannel(this);
    *system = owner;
    return owner == nullptr ? ERR_INVALID_HANDLE : OK;
}
} // namespace AudioKit
