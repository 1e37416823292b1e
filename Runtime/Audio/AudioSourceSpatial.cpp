// What an audio source computes for its channels from its position and its
// distance to the active listener (velocity, spatial blend, spread, pan,
// reverb zone mix, rolloff, spatializer matrices), and its stored form with
// the conversions of older versions.

#include "Runtime/Audio/AudioSource.h"

#include "Platform/Audio/DSP.h"
#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Lets UpdateChannel find a rigidbody by class id alone and ask for its velocity through IPhysics,
// without needing the component's own type.
constexpr int kRigidbodyClassID = 54;

// A curve over normalised distance; a single key (or no usable maximum
// distance) gives the first key's value.
float DistanceCurveValue(AnimationCurve& curve, float distance, float maxDistance)
{
    // Curve time is the fraction of the maximum: distance 25 with a maximum of 100 evaluates at
    // 0.25. A distance beyond the maximum is passed on as a time above 1, so the curve's own end
    // behaviour decides the value there.
    if (maxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / maxDistance);
    // The key count is tested again because an unusable maximum can bring an empty curve here,
    // which then gives 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// userData must point to an AnimationCurve; GetAttenuation passes the address of
// rolloffCustomCurve together with this function.
float EvaluateRolloffCurve(void* userData, float t)
{
    return static_cast<AnimationCurve*>(userData)->Evaluate(t);
}

void CopyMatrix(const Matrix4x4f& matrix, float out[16])
{
    std::memcpy(out, matrix.GetPtr(), sizeof(float) * 16);
}
} // namespace

// With no active listener the distance is 0, so the source is treated as if it stood at the
// listener.
float AudioSource::GetListenerDistance() const
{
    const AudioListener* listener = GetActiveAudioListener();
    return listener != nullptr ? Distance(GetWorldPosition(), listener->GetLastPosition()) : 0.0f;
}

void AudioSource::UpdateChannel(SoundChannelInstance* channel)
{
    if (channel == nullptr)
        return;
    // Only the result code of isPlaying counts: a stopped channel is still updated, and an
    // instance without a library channel skips the test altogether.
    bool playing = false;
    // A channel the library no longer knows is passed over without a report.
    if (channel->m_FMODChannel != nullptr &&
        channel->m_FMODChannel->isPlaying(&playing) == AudioKit::ERR_INVALID_HANDLE)
        return;

    const Vector3f position = GetWorldPosition();
    Vector3f velocity = Vector3f::zero;
    const GameObject* gameObject = GetGameObjectPtr();
    const Orvan::Component* body =
        gameObject != nullptr ? gameObject->QueryComponentByClassID(kRigidbodyClassID) : nullptr;
    const IPhysics* physics = GetIPhysics();
    // The physics velocity is preferred. The fallback is the movement since the last completed
    // update times the inverse audio time step: 0.5 units moved with an inverse step of 50 gives
    // 25 units per second.
    if (body == nullptr || physics == nullptr || !physics->GetRigidbodyVelocity(*body, velocity))
    {
        const float inverseStep = GetAudioInverseTimeStep();
        const Vector3f moved = position - m_LastPosition;
        velocity = Vector3f(moved.x * inverseStep, moved.y * inverseStep, moved.z * inverseStep);
    }
    const AudioKit::VECTOR libraryPosition = {position.x, position.y, position.z};
    const AudioKit::VECTOR libraryVelocity = {velocity.x, velocity.y, velocity.z};
    channel->set3DAttributes(&libraryPosition, &libraryVelocity);

    const AudioListener* listener = GetActiveAudioListener();
    const float distance = listener != nullptr ? Distance(position, listener->GetLastPosition()) : 0.0f;
    ApplySpatialSettings(channel, distance);
    ApplyReverbZoneMix(channel, distance);
    UpdateSpatializerMatrices();
    // Has to come after the velocity calculation; stored earlier, the fallback would compare the
    // position with itself and give zero.
    m_LastPosition = position;
    SetVolume(m_Volume);
}

void AudioSource::ApplySpatialSettings(SoundChannelInstance* channel, float distance)
{
    const float spatialBlend = std::clamp(DistanceCurveValue(panLevelCustomCurve, distance, MaxDistance), 0.0f, 1.0f);
    const float spreadValue = DistanceCurveValue(spreadCustomCurve, distance, MaxDistance);
    // The curve's 0 to 1 maps to 0 to 360 degrees, so 0.25 becomes 90; values outside that range
    // are held at the ends.
    const float spreadDegrees = spreadValue < 0.0f ? 0.0f : (spreadValue > 1.0f ? 360.0f : spreadValue * 360.0f);
    const float stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    // With a spatializer the library gets fixed settings, so that the source's own blend, spread
    // and pan are not applied by the channel as well; the plug-in finds them in m_SpatializerData.
    if (m_SpatializerDSP != nullptr)
    {
        // The plug-in does the spatial work.
        channel->set3DPanLevel(1.0f);
        channel->set3DSpread(180.0f);
        channel->setPan(0.0f);
    }
    else
    {
        channel->set3DPanLevel(spatialBlend);
        channel->set3DSpread(spreadDegrees);
        channel->setPan(stereoPan);
    }
    // Tested apart from m_SpatializerDSP, so the data block holds the source's real settings
    // whenever it exists, not the fixed ones given to the channel.
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = spatialBlend;
        m_SpatializerData->spread = spreadDegrees;
        m_SpatializerData->stereoPan = stereoPan;
    }
}

void AudioSource::ApplyReverbZoneMix(SoundChannelInstance* channel, float distance)
{
    // The range goes a little above 1 to allow a boost; bypassing gives 0, which selects the
    // lowest Room value below.
    const float mix = BypassReverbZones
                          ? 0.0f
                          : std::clamp(DistanceCurveValue(reverbZoneMixCustomCurve, distance, MaxDistance), 0.0f, 1.1f);
    SoundChannelReverbProperties properties;
    // The present properties are read first so that writing them back changes Room and leaves the
    // other fields as they were.
    channel->getReverbProperties(&properties);
    // Up to 1 the mix is a gain in hundredths of a decibel: 0.1 gives -2000 and 1 gives 0. Above 1
    // it rises linearly from that same 0, so 1.0625 gives 625. A mix of 0 has no logarithm and
    // takes the fixed -10000.
    if (mix > 1.0f)
        properties.Room = static_cast<int>((mix - 1.0f) * 10000.0f);
    else if (mix > 0.0f)
        properties.Room = static_cast<int>(2000.0f * std::log10(mix));
    else
        properties.Room = -10000;
    channel->setReverbProperties(&properties);
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = mix;
}

void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    const Matrix4x4f source = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f();
    CopyMatrix(source, m_SpatializerData->sourceMatrix);
    const AudioListener* listener = GetActiveAudioListener();
    CopyMatrix(listener != nullptr ? listener->GetWorldToLocalMatrix() : source, m_SpatializerData->listenerMatrix);
}

float AudioSource::GetAttenuation()
{
    // Without a manager there is no rolloff to calculate, and the source is left unattenuated.
    const AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return 1.0f;
    const float distance = GetListenerDistance();
    const float gain = manager->CalculateRolloffGain(rolloffMode, MinDistance, MaxDistance, distance,
                                                     &EvaluateRolloffCurve, &rolloffCustomCurve);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        void* state = nullptr;
        if (m_SpatializerDSP->getUserData(&state) == AudioKit::OK && state != nullptr)
        {
            // Starts as the built-in gain, so a callback that succeeds without writing leaves the
            // attenuation unchanged. A nonzero result discards whatever it wrote, and the built-in
            // gain is returned.
            float out = gain;
            if (m_SpatializerData->distanceAttenuationCallback(static_cast<AudioEffectState*>(state), &out, distance,
                                                               gain) == 0)
                return out;
        }
    }
    return gain;
}

// The second argument is ignored: GetAttenuation measures the distance to the listener itself.
// Each failed lookup on the way from channel to source gives 1, meaning no attenuation.
float AudioSource::RolloffCallback(void* channel, float)
{
    void* data = nullptr;
    if (channel == nullptr || static_cast<AudioKit::Channel*>(channel)->getUserData(&data) != AudioKit::OK ||
        data == nullptr)
        return 1.0f;
    const SoundUserDataGeneric* userData = static_cast<const SoundUserDataGeneric*>(data);
    // The tag has to match before m_Object is cast, since the user data is a generic record and
    // only this tag marks the object as a SoundChannelInstance.
    if (userData->m_Tag != SoundUserDataGeneric::ChannelTag() || userData->m_Object == nullptr)
        return 1.0f;
    AudioSource* source = static_cast<SoundChannelInstance*>(userData->m_Object)->m_Source;
    if (source == nullptr || source->m_SpatializerDSP != nullptr)
        return 1.0f;
    return source->GetAttenuation();
}

// ---- Stored form

void AudioSource::ConvertVersion1Rolloff(float minVolume, float maxVolume, float rolloffFactor)
{
    // The volume is folded into every key, so m_Volume must already have been read when this runs.
    const float volume = m_Volume;
    auto gain = [&](float d) {
        // The gain is 1 at distance 1 before volume and limits. With a factor of 1, distance 2 has
        // denominator 2 and gives half the volume; distance 0 has denominator 0 and falls back to
        // the full volume.
        const float denominator = (d - 1.0f) * rolloffFactor + 1.0f;
        const float k = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(std::min(volume * k, maxVolume), minVolume);
    };
    rolloffCustomCurve.RemoveKeys(0, rolloffCustomCurve.GetKeyCount());
    rolloffCustomCurve.AddKey(Keyframe(0.0f, gain(0.0f)));
    // Keys lie at 0.1, 0.2, 0.4 and so on, doubling while below MaxDistance, so they are dense
    // near the source where the gain changes fastest. The two end keys are added outside the loop.
    for (float d = 0.1f; MaxDistance > d; d *= 2.0f)
    {
        const float step = d / 10.0f;
        Keyframe key(d, gain(d));
        // The slopes are taken separately on each side over a tenth of the distance, so a key
        // beside the point where a volume limit sets in can have a corner.
        key.inSlope = (gain(d) - gain(d - step)) / step;
        key.outSlope = (gain(d + step) - gain(d)) / step;
        rolloffCustomCurve.AddKey(key);
    }
    rolloffCustomCurve.AddKey(Keyframe(MaxDistance, gain(MaxDistance)));
    rolloffMode = 2;
}

void AudioSource::RescaleVersion2Curves()
{
    // Curves were stored over distance; a stored maximum that cannot divide
    // leaves them as read.
    if (!(MaxDistance > 0.0f) || !std::isfinite(MaxDistance))
        return;
    // With a maximum of 400, a key stored at 100 moves to 0.25, the time scale DistanceCurveValue
    // evaluates with. reverbZoneMixCustomCurve is not rescaled.
    const float factor = 1.0f / MaxDistance;
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve})
    {
        // The cache is dropped after the times change, so that nothing derived from the old key
        // times is used again.
        curve->ScaleTime(factor);
        curve->InvalidateCache();
    }
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Only the type tree reader is compiled with the conversions; other transfers go straight to
    // the current layout.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        if (!transfer.IsCurrentVersion())
            m_NeedsUpgrade = true;
        if (transfer.IsVersion(1))
        {
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 1.0f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(Loop, "Loop");
            ConvertVersion1Rolloff(minVolume, maxVolume, rolloffFactor);
            // Version 1 ends here: MaxDistance and the other fields below keep the values the
            // object already had, and the conversion uses that MaxDistance.
            return;
        }
    }
    transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    // The order of the fields and the alignment points together form the stored layout; moving
    // either changes the format.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Runs last because it needs both MaxDistance and the curves as read.
        if (transfer.IsVersion(2))
            RescaleVersion2Curves();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(AudioSource)
