#pragma once
// AudioCustomFilter: the audio unit of a script component whose class has
// OnAudioFilterRead. The unit is made lazily and starts bypassed; the
// component's enabled state switches the bypass. On the mixer thread the
// unit's read callback hands each block to the script in a managed float
// array (interleaved, the input channel count beside it); the output is
// what the script left in it, or the input when the script threw.
//
// Each filter has its own array, and the mixer builds the unit's output
// block right in it, so a mixer block reaches the script with no copy, no
// lock and no allocation. A block of another length (none the mixer makes)
// is copied through the script sample buffers' shared DSP array under their
// DSP mutex.
//
// Owned by its script component (made and destroyed through the audio
// module). Everything but the read callback runs on the main thread; the
// callback reads the component's enabled flag and managed object without a
// lock.

#include "Platform/Audio/AudioKitTypes.h"
#include "Platform/ManagedRuntime/Forward.h"

#include <atomic>
#include <cstdint>

class MonoBehaviour;
class AudioSource;
class AudioListener;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit (bypassed) when there is none and keeps the script
    // domain; nothing while audio is disabled or the library is not running.
    void Init();
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // Stops the source playing the unit, then releases the unit.
    void Cleanup();

    static AudioKit::RESULT ReadCallback(AudioKit::DSP_STATE* state, float* inBuffer, float* outBuffer,
                                         unsigned length, int inChannels, int outChannels);

    // The filter whose unit this is; null for a unit of anything else.
    static AudioCustomFilter* FromDSP(AudioKit::DSP* dsp);

    ScriptingDomainPtr m_Domain = nullptr;
    // The managed array the unit's output blocks are built in (a mixer
    // block, held by a strong handle until the unit is released), handed to
    // the script without a copy; null without a script runtime.
    ScriptingArrayPtr m_Block = nullptr;
    std::uint32_t m_BlockHandle = 0;
    AudioKit::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    // Written by the mixer thread only.
    std::atomic<std::uint8_t> m_InCallback{0};
    bool m_SavedBypassState = false;
    // Set when m_SavedBypassState holds a state read before a restart.
    bool m_HasSavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;

private:
    void MakeBlockArray(AudioKit::System& system);
    void FreeBlockArray();
    // One block through the script in array (the unit's own block or a
    // shared array): the output is what the script left, or the input when
    // it threw.
    void CallScript(ScriptingObjectPtr instance, ScriptingArrayPtr array, const float* inBuffer, float* outBuffer,
                    int inChannels);
};

// Logged when a source and a listener on one game object both want a
// script filter's unit.
inline constexpr char kScriptFilterSharedWarning[] =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to "
    "this.";

// Before the library closes: every script component's unit keeps its bypass
// state in its filter, then every filter releases its unit.
void SaveAndReleaseScriptFilters();
// After the library started again: every script component gets its unit
// again with the saved bypass state (or, without one, bypassed when the
// component is disabled).
void RestoreScriptFilters();
