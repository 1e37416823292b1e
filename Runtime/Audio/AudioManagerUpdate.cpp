// The audio manager's frame work: updates, scheduled starts, pausing,
// device changes, the configuration callback and two numeric helpers.

#include "Runtime/Audio/AudioManager.h"

#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioBindings.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioManager";
// GetVelocityUpdateMode looks this ID up by exact match, so a component with a different class ID
// does not count.
constexpr int kRigidbodyClassID = 54;

template <class Owner, class Function>
void ForEach(ListElement<Owner>& head, Function function)
{
    // The next node is taken first: the current element may unlink itself.
    for (ListElement<Owner>* node = head.next; node != &head;)
    {
        ListElement<Owner>* next = node->next;
        function(*node->owner);
        node = next;
    }
}

// A null pointer counts as zero too, so SetOutputDevice treats "no device given" and "all 16 bytes
// zero" alike.
bool IsZeroGuid(const void* id)
{
    static const std::uint8_t kZero[16] = {};
    return id == nullptr || std::memcmp(id, kZero, 16) == 0;
}
} // namespace

// Converts a time to whole sample ticks, dropping the fraction: 0.5 s at 48000 Hz gives 24000.
std::uint64_t SecondsToDSPTicks(double seconds, int sampleRate)
{
    const double ticks = seconds * static_cast<double>(sampleRate);
    // Written as a negated comparison so that NaN ends here as well as zero and negative values;
    // converting any of NaN or a negative number to an unsigned integer would be undefined.
    if (!(ticks > 0.0))
        return 0;
    // 2^64 as a double; anything at or above it saturates.
    if (ticks >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ticks);
}

// The order matters: scheduled sources join m_Sources before the source walk, so they get their
// AudioUpdate in the same frame, and the library's own update comes after the mixers, listeners
// and sources have been brought up to date.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    if (TimeManager* time = GetTimeManager())
        ForEach(m_Mixers, [time](AudioMixerLink& mixer) {
            // Each mixer chooses its clock: the unscaled delta keeps it moving at normal speed
            // when game time is slowed or stopped.
            mixer.MixerUpdate(mixer.m_UpdateWithUnscaledTime ? static_cast<float>(time->GetUnscaledDeltaTime())
                                                             : time->GetDeltaTime());
        });
    ProcessScheduledSources();
    ForEach(m_Listeners, [](AudioListenerLink& listener) { listener.AudioUpdate(); });
    ForEach(m_Sources, [](AudioSourceLink& source) { source.AudioUpdate(); });

    // This state is shared through atomics. Relaxed order is enough for each value alone, but it
    // gives a reader no guarantee that the rate and the flags come from the same frame.
    AudioSharedDSPState& shared = GetAudioSharedDSPState();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    shared.sampleRate.store(static_cast<std::uint32_t>(rate), std::memory_order_relaxed);
    // Bit 1: the player is paused (in either pause state).
    const std::uint32_t flags = shared.flags.load(std::memory_order_relaxed);
    const bool playerPaused = GetPlayerPauseState() != kPlayerRunning;
    // Clears the two low bits, then sets bit 0 every time and bit 1 only while paused; higher bits
    // are kept. For example 0xC becomes 0xF when paused and 0xD when running.
    shared.flags.store((flags & ~3u) | 1u | (playerPaused ? 2u : 0u), std::memory_order_relaxed);

    m_FMODSystem->update();
    if (m_ResetRequested)
    {
        // Cleared before the reload, so a request raised during the reload stays set for the next
        // frame.
        m_ResetRequested = false;
        ReloadFMOD();
    }
    // Comes last, so changes flagged earlier in this frame, for example by the reload, are
    // reported in the same frame.
    InvokeOnAudioConfigurationChanged();
}

// The sound manager is updated even when the manager's own Update returned early for want of a
// library system.
void RunAudioFrameUpdate(AudioManager& manager)
{
    manager.Update();
    if (SoundManager* sounds = manager.GetSoundManager())
        sounds->Update();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEach(m_Listeners, [](AudioListenerLink& listener) { listener.AudioFixedUpdate(); });
    ForEach(m_Sources, [](AudioSourceLink& source) { source.AudioFixedUpdate(); });
}

// Hands each waiting source its start clock and moves it to the active list. The sign of the time
// selects its meaning: positive is a point on the DSP time line, negative is a delay from now, and
// zero sets no start clock at all.
void AudioManager::ProcessScheduledSources()
{
    // Read once, so sources with equal delays scheduled in the same frame get exactly the same
    // start tick.
    const std::uint64_t now = GetDSPClock();
    ForEach(m_ScheduledSources, [this, now](AudioSourceLink& source) {
        const double time = source.m_ScheduledTime;
        if (time != 0.0)
        {
            int rate = 0;
            m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // Absolute times are shifted by the ticks spent paused, as the DSP clock value used
            // here includes them. At 48000 Hz with 4800 paused ticks, a time of 2.0 gives 96000 +
            // 4800 = 100800; a time of -0.5 with now at 100000 gives 124000.
            const std::uint64_t start = time > 0.0 ? SecondsToDSPTicks(time, rate) + m_AccumulatedPauseDSPTicks
                                                   : SecondsToDSPTicks(-time, rate) + now;
            source.SetScheduledStartClock(start);
        }
        // The source may already be active from an earlier play; unlinking first moves it to the
        // end of the list.
        source.m_SourceNode.Unlink();
        source.m_SourceNode.InsertBefore(m_Sources);
        source.ApplyBufferedParameters();
    });
    // The walk above relinks only the source nodes, so the scheduled nodes are still in place.
    // Without this drain the same sources would be given a new start on the next frame.
    while (!m_ScheduledSources.IsEmptyHead())
        m_ScheduledSources.next->Unlink();
}

// Inserting before the head appends at the tail. Adding a source twice just moves it there, so it
// is never walked twice.
void AudioManager::AddAudioSource(AudioSourceLink* source)
{
    source->m_SourceNode.Unlink();
    source->m_SourceNode.InsertBefore(m_Sources);
}

// Both nodes have to go: a source left in the scheduled list would still be reached by the next
// ProcessScheduledSources.
void AudioManager::RemoveAudioSource(AudioSourceLink* source)
{
    source->m_ScheduledNode.Unlink();
    source->m_SourceNode.Unlink();
}

void AudioManager::AddAudioListener(AudioListenerLink* listener)
{
    listener->m_ListenerNode.Unlink();
    listener->m_ListenerNode.InsertBefore(m_Listeners);
}

void AudioManager::RemoveAudioListener(AudioListenerLink* listener)
{
    listener->m_ListenerNode.Unlink();
}

void AudioManager::AddAudioMixer(AudioMixerLink* mixer)
{
    mixer->m_MixerNode.Unlink();
    mixer->m_MixerNode.InsertBefore(m_Mixers);
}

void AudioManager::RemoveAudioMixer(AudioMixerLink* mixer)
{
    mixer->m_MixerNode.Unlink();
}

// Returns the most recently added listener, because AddAudioListener appends at the tail. Adding
// an existing listener again therefore makes it the current one.
AudioListenerLink* AudioManager::GetAudioListener() const
{
    return m_Listeners.IsEmptyHead() ? nullptr : m_Listeners.prev->owner;
}

// Only records the request; the start is worked out in the next Update. The scheduled node is
// separate from the source node, so a source can be active and waiting at once. Scheduling again
// replaces the earlier time.
void AudioManager::ScheduleSource(AudioSourceLink* source, double time)
{
    source->m_ScheduledNode.Unlink();
    source->m_ScheduledTime = time;
    source->m_ScheduledNode.InsertBefore(m_ScheduledSources);
}

void AudioManager::UnscheduleSource(AudioSourceLink* source)
{
    source->m_ScheduledNode.Unlink();
}

// The flag is stored even when there is no library system, and GetSourcePaused reports it from
// then on.
void AudioManager::SetPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    UpdatePausing();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_IsPausedByPlayer == pause)
        return;
    m_IsPausedByPlayer = pause;
    UpdatePausing();
}

// A source that ignores the listener pause still stops for the player pause.
bool AudioManager::GetSourcePaused(bool ignoreListenerPause) const
{
    return m_IsPausedByPlayer || (m_IsPaused && !ignoreListenerPause);
}

// Treats the two pause flags as one pause for time keeping. The span opens when the first flag is
// set and closes only when both are clear, so overlapping pauses are not counted twice.
void AudioManager::UpdatePausing()
{
    if (m_FMODSystem == nullptr)
        return;
    const std::uint64_t clock = GetDSPClock();
    if (m_IsPaused || m_IsPausedByPlayer)
    {
        // Zero means no pause is being timed. A second flag set during a pause keeps the first
        // start value.
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = clock;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        // A pause from tick 48000 to 72000 adds 24000, which ProcessScheduledSources later adds to
        // absolute start times.
        m_AccumulatedPauseDSPTicks += clock - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    // Sources are told on every flag change, even when the combined pause stays the same: one that
    // ignores the listener pause depends on the player flag alone.
    ForEach(m_Sources, [](AudioSourceLink& source) { source.UpdatePauseState(); });
}

std::uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0;
    unsigned lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With hi 1 and lo 5 the result is 4294967301.
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

void AudioManager::SetListenerAttributes(const AudioKit::VECTOR& position, const AudioKit::VECTOR& velocity,
                                         const AudioKit::VECTOR& forward, const AudioKit::VECTOR& up)
{
    if (m_FMODSystem != nullptr)
        m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// Climbs from the object through its transform parents and returns 1 at the first one carrying the
// rigidbody class, or 2 when the root is passed without a match. A missing transform ends the
// climb.
int AudioManager::GetVelocityUpdateMode(const GameObject& gameObject)
{
    for (const GameObject* current = &gameObject; current != nullptr;)
    {
        if (current->QueryComponentByExactClassID(kRigidbodyClassID) != nullptr)
            return 1;
        const Transform* transform = current->QueryTransform();
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return 2;
}

// Reacts to a changed device list by applying the stored device choice again. It only sets flags
// for the outcome; Update does the reload or raises the change callback later.
AudioKit::RESULT AudioManager::SystemCallback(AudioKit::System* system, int type, void* commandData1,
                                              void* commandData2)
{
    (void)commandData1;
    if (type == AudioKit::SYSTEM_CALLBACKTYPE_THREADCREATED)
        return commandData2 != nullptr ? AudioKit::ERR_INVALID_PARAM : AudioKit::OK;
    if (type != AudioKit::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return AudioKit::OK;
    int numDrivers = 0;
    const AudioKit::RESULT result = system->getNumDrivers(&numDrivers);
    if (result != AudioKit::OK)
        return result;
    // With no driver left there is nothing to switch to, so the stored choice and the flags stay
    // untouched.
    if (numDrivers == 0)
        return AudioKit::OK;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::OK;
    if (manager->SetOutputDevice(manager->m_OutputDeviceId))
    {
        manager->m_ConfigurationChanged = true;
        manager->m_DeviceWasChanged = true;
    }
    else
    {
        // The placeholder is the text of the driver count's result, which
        // succeeded on this path.
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Default audio device was changed, but the audio system failed to initialize it (%s). "
                      "Attempting to reset sound system.",
                      AudioKit::ErrorString(result));
        ReportLogEntry(message, 0, kSourceFile, __LINE__, kLogModeError, 0);
        // The reload is left to Update, so the system is not rebuilt while it is still inside its
        // own callback.
        manager->m_ResetRequested = true;
    }
    return AudioKit::OK;
}

// Selects the driver whose GUID matches the 16 bytes given, as a driver's index alone does not
// identify a device. Returns false if no driver matches or the switch fails.
bool AudioManager::SetOutputDevice(const void* deviceGuid)
{
    if (m_FMODSystem == nullptr)
        return false;
    // A zero id selects driver 0. This path raises no change flags; SystemCallback sets them
    // itself after a true result.
    if (IsZeroGuid(deviceGuid))
    {
        std::memset(m_OutputDeviceId, 0, sizeof(m_OutputDeviceId));
        return m_FMODSystem->setDriver(0) == AudioKit::OK;
    }
    int numDrivers = 0;
    int current = 0;
    if (m_FMODSystem->getNumDrivers(&numDrivers) != AudioKit::OK || m_FMODSystem->getDriver(&current) != AudioKit::OK)
        return false;
    char name[64];
    AudioKit::GUID guid = {};
    // When the wanted device is already the current one, the driver is not set again.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &guid) == AudioKit::OK &&
        std::memcmp(&guid, deviceGuid, sizeof(guid)) == 0)
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &guid) != AudioKit::OK)
            continue;
        if (std::memcmp(&guid, deviceGuid, sizeof(guid)) != 0)
            continue;
        const AudioKit::RESULT result = m_FMODSystem->setDriver(i);
        if (result == AudioKit::OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_OutputDeviceId, deviceGuid, sizeof(m_OutputDeviceId));
            return true;
        }
        // The device was found but could not be opened, so the previous driver is restored before
        // giving up. After other errors the search goes on.
        if (result == AudioKit::ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetConfigurationChanged(bool deviceWasChanged)
{
    m_ConfigurationChanged = true;
    m_DeviceWasChanged = deviceWasChanged;
}

void AudioManager::InvokeOnAudioConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the handlers run, so a change made by a handler is kept for a
    // later call. The device flag is copied first because the script call still needs it.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // The depth before the increment is tested: the outer call sees 0 and a nested one 1, and both
    // run the handlers; a third level sees 2 and only logs. The decrement at the end must be
    // reached on every path.
    const int depth = m_ConfigurationCallbackDepth++;
    if (depth < 2)
    {
        GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
        if (const AudioScriptingClasses* classes = GetAudioScriptingClasses())
        {
            ScriptingInvocation invocation(classes->invokeOnAudioConfigurationChanged);
            invocation.m_Arguments.AddBoolean(deviceWasChanged);
            invocation.InvokeDefault();
        }
    }
    else
    {
        ReportLogEntry("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                       "calls have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                       "AudioSettings.SetConfiguration in response to device changes.",
                       0, kSourceFile, __LINE__, kLogModeError, 0);
    }
    --m_ConfigurationCallbackDepth;
}

// Gives the volume factor for a distance, clamped to 0..1. An unknown mode, or a range or curve
// that cannot be used, leaves full gain.
float AudioManager::CalculateRolloffGain(int rolloffMode, float minDistance, float maxDistance, float distance,
                                         float (*curve)(void* userData, float t), void* curveUserData) const
{
    float gain = 1.0f;
    switch (rolloffMode)
    {
    case 0:
        // The scale stretches only the part beyond the minimum distance. With minimum 1 and
        // distance 4, scale 1 gives 1/4; scale 2 moves the distance to 7 and gives 1/7.
        if (m_RolloffScale != 1.0f && minDistance < distance)
            distance = minDistance + m_RolloffScale * (distance - minDistance);
        // The lower bound avoids a division by zero; inside the minimum distance the quotient
        // exceeds 1 and the final clamp cuts it.
        gain = minDistance / std::max(distance, 1e-6f);
        break;
    case 1:
        // Falls in a straight line: with range 1 to 11, distance 6 gives 5/10 = 0.5. The test
        // keeps an empty range from dividing by zero.
        if (maxDistance - minDistance > 0.0f)
            gain = (maxDistance - distance) / (maxDistance - minDistance);
        break;
    case 2:
        if (maxDistance > 0.0f && curve != nullptr)
            gain = curve(curveUserData, distance / maxDistance);
        break;
    default:
        break;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

// Approximates 1 - (1 - a)^(1/b). With a = 0.75 and b = 2, t is 0.25, its logarithm -2, halved to
// -1, the power 0.5 and the result 0.5. A b that is zero, negative or NaN gives 1.
float AudioManager::ComputeSmoothingFactor(float a, float b)
{
    if (!(b > 0.0f))
        return 1.0f;
    // Fast base-2 logarithm and power.
    const float t = 1.0f - a;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &t, sizeof(bits));
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    // Keeps the mantissa and forces the exponent field to 127, which puts the value in [1, 2) for
    // the polynomial.
    const std::uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float x = mantissa - 1.0f;
    // The polynomial is 0 at x = 0 and about 1 at x = 1, so the logarithm joins up where the
    // exponent steps.
    const float log2t = static_cast<float>(exponent - 127) + 1.4379071f * x + x * x * (0.19438113f * x - 0.6322882f);
    // The bound keeps the exponent small enough for ldexp when b is tiny; the power is then
    // practically 0 and the result 1.
    const float y = std::max(log2t / b, -127.0f);
    // Splits into a whole exponent and a fraction in [0, 1). Floor, not truncation, is needed for
    // negative values: -1.25 becomes -2 and 0.75.
    const float k = std::floor(y);
    const float f = y - k;
    const float power = (1.0f + 0.6822701f * f + 0.31772992f * f * f) * std::ldexp(1.0f, static_cast<int>(k));
    return 1.0f - power;
}
