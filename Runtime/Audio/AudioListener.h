#pragma once
// AudioListener (class id 81): the ears of the scene. Each update it hands
// its position, velocity and orientation to the audio library as listener
// 0 and keeps its position and world-to-local matrix for the sources, which
// measure their distance to the active listener (the last one added to the
// audio manager's list that is still there). Script filters on its game
// object are chained into the manager's "FX_IgnoreVol" group, so they
// process every source that does not bypass listener effects. Serialized:
// the behaviour's fields only. Main thread only.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class AudioListener : public AudioBehaviour, public AudioListenerLink
{
    ORVAN_OBJECT_CLASS(AudioListener, AudioBehaviour, 81, "AudioListener", false)
    ORVAN_DECLARE_SERIALIZE(AudioListener)

public:
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void ApplyFilters();
    void Cleanup();
    void UpdateListener();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    // What the audio manager asks of a listener.
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit AudioListener(MemoryLabel label) : AudioBehaviour(label) {}
    ~AudioListener() override;

private:
    void ResolveVelocityUpdateMode();

    Vector3f m_LastPosition = Vector3f::zero;
    std::int32_t m_VelocityUpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
};

// The active listener of the audio manager, or null.
AudioListener* GetActiveAudioListener();
// 1 / the running time step, or 1 when the step is at most 0.00001 s (or
// no time manager exists).
float GetAudioInverseTimeStep();

// Enters AudioListener into the class registration table.
void RegisterAudioListenerClass();
