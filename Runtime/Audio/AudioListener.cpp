/*
 * Sends the position, velocity and axes of a game object's transform to the audio manager and
 * chains the object's script filter units into the manager's FX channel group. AddToManager
 * records the start position, registers the listener, applies the filters and sends the first
 * attributes. From then on Update or FixedUpdate, as the velocity mode decides, calls
 * UpdateListener, which derives velocity from the movement since m_LastPosition. A newly added
 * component triggers ApplyFilters again through a message handler.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioErrorReport.h"
#include "Runtime/Audio/AudioFilterUnits.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Audio/AudioListener";

AudioKit::VECTOR ToLibrary(const Vector3f& v)
{
    return AudioKit::VECTOR{v.x, v.y, v.z};
}

Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // A vector of almost no length has no usable direction and gives zero instead of a division by
    // nearly nothing; (0, 0, 2) gives (0, 0, 1).
    return length > 0.00001f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f::zero;
}
} // namespace

float GetAudioInverseTimeStep()
{
    const TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A step of 0.02 gives 50. With no time manager or a step near zero the factor is 1, which
    // keeps the velocity finite.
    return delta > 0.00001f ? 1.0f / delta : 1.0f;
}

AudioListener* GetActiveAudioListener()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? dynamic_cast<AudioListener*>(manager->GetAudioListener()) : nullptr;
}

// Unlinked in CleanupBeforeDestroy; a listener deleted without being
// unregistered (never registered) still leaves the list.
AudioListener::~AudioListener()
{
    m_ListenerNode.Unlink();
}

void AudioListener::CleanupBeforeDestroy()
{
    m_ListenerNode.Unlink();
    AudioBehaviour::CleanupBeforeDestroy();
}

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(AudioListener)

void AudioListener::ResolveVelocityUpdateMode()
{
    // Zero means not yet decided. Once the manager gives a non-zero mode it is kept: 2 updates
    // from Update, 1 from FixedUpdate, so only one of them moves m_LastPosition.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(*GetGameObjectPtr());
}

void AudioListener::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateListener();
}

void AudioListener::AddToManager()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // Starting from the current position makes the first UpdateListener below see no movement, so
    // enabling a listener far from the origin does not send a huge velocity.
    m_LastPosition = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    ApplyFilters();
    UpdateListener();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
    else
        m_ListenerNode.Unlink();
}

void AudioListener::UpdateListener()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const float inverseStep = GetAudioInverseTimeStep();
    const Vector3f moved = position - m_LastPosition;
    // Moving 0.1 units in a step of 0.02 gives 0.1 * 50 = 5 units per second.
    const Vector3f velocity(moved.x * inverseStep, moved.y * inverseStep, moved.z * inverseStep);
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(ToLibrary(position), ToLibrary(velocity), ToLibrary(forward), ToLibrary(up));
    // Stored last, because the movement above is measured against the old value.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    const AudioManager* manager = GetAudioManagerPtr();
    AudioKit::ChannelGroup* group = manager != nullptr ? manager->GetChannelGroup_FX_IgnoreVolume() : nullptr;
    const GameObject* gameObject = GetGameObjectPtr();
    if (group == nullptr || gameObject == nullptr)
        return;
    dynamic_array<AudioKit::DSP*> units(kMemTempAlloc);
    CollectFilterDSPs(*gameObject, true, units);
    for (AudioKit::DSP* dsp : units)
    {
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        // A unit already playing for a source stays where it is, since moving it here would take
        // it out of that source's chain.
        if (filter != nullptr && filter->m_PlayingSource != nullptr)
        {
            ReportLogEntry(kScriptFilterSharedWarning, 0, kSourceFile, __LINE__, kLogModeWarning,
                           GetInstanceID());
            continue;
        }
        if (filter != nullptr)
            filter->m_Listener = this;
        // ApplyFilters can run again for units already in the group, so each is detached before
        // being added. A failed removal is reported and the add is still tried.
        ORVAN_AUDIO_REPORT(dsp->remove(), "dsp->remove()");
        ORVAN_AUDIO_REPORT(group->addDSP(dsp, nullptr),
                           "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::Cleanup()
{
    if (const GameObject* gameObject = GetGameObjectPtr())
        CleanupFilterDSPs(*gameObject);
}

namespace
{
void OnListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void InitializeAudioListenerClass()
{
    RegisterMessageHandler(AudioListener::kClassID, kOnDidAddComponent, &OnListenerDidAddComponent, 2);
}
} // namespace

void RegisterAudioListenerClass()
{
    RegisterEngineClassCallbacks(AudioListener::kClassID, &ObjectClass<AudioListener>::RegisterRTTI,
                                 &InitializeAudioListenerClass, nullptr, nullptr);
}
