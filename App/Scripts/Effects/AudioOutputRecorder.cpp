/*
 * Captures the audio passing through the component into a preallocated buffer and turns it into a
 * clip on the target's audio source. StartRecording publishes a fresh buffer and raises the flag,
 * OnAudioFilterRead appends to it, and StopRecording copies the result out through TakeRecording.
 * The callback and the other methods share the buffer, its count and the flags through the field
 * helpers. PlayerPrefs entries report whether a clip is ready and when the time limit has been
 * reached.
 */
#include "App/Scripts/Effects/AudioOutputRecorder.h"

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace AppScripts
{
    using Scripting::ArrayRef;
    using Scripting::Ref;

    namespace
    {
        // Stereo values for maxSeconds at the rate, kept to what one array
        // can hold.
        std::int32_t CapacityFor(float seconds, std::int32_t rate)
        {
            // Whole frames are counted before doubling, so the capacity is even: 10 seconds at
            // 44100 give 441000 frames and 882000 values.
            const double values = std::floor(static_cast<double>(seconds) * rate) * 2.0;
            // Written as a negated test so that NaN, like zero or a negative length, gives an
            // empty buffer.
            if (!(values > 0.0))
                return 0;
            constexpr double kLargest = 1 << 30;
            return static_cast<std::int32_t>(values < kLargest ? values : kLargest);
        }
    }

    Ref<RecordingBuffer> RecordingBuffer::New(std::int32_t capacity)
    {
        auto* made = static_cast<RecordingBuffer*>(NewScriptingObject(s_ScriptingClass));
        made->values = ArrayRef<float>::New(capacity);
        return made;
    }

    void AudioOutputRecorder::Construct()
    {
        sampleRate = 44100;
    }

    void AudioOutputRecorder::Start()
    {
        sampleRate = OrvanEngine::AudioSettings::get_outputSampleRate();
        OrvanEngine::PlayerPrefs::SetInt(Scripting::NewString(kClipReadyKey), 0);
    }

    void AudioOutputRecorder::StartRecording()
    {
        // The buffer is allocated at full size and published before the flag goes up, so the
        // callback has no need to allocate while capturing.
        PublishField(samples, RecordingBuffer::New(CapacityFor(maxSeconds, sampleRate)));
        elapsedSeconds = 0.0f;
        StoreField(recording, true);
    }

    // Pausing leaves recording set: capture and clock stand still, and after Resume new values
    // follow directly on the old ones.
    void AudioOutputRecorder::Pause() { StoreField(paused, true); }
    void AudioOutputRecorder::Resume() { StoreField(paused, false); }

    void AudioOutputRecorder::OnAudioFilterRead(ArrayRef<float> data, std::int32_t)
    {
        if (!LoadField(recording) || LoadField(paused) || data.IsNull())
            return;
        RecordingBuffer* buffer = AcquireField(samples).Get();
        if (buffer == nullptr)
            return;
        const std::int32_t count = buffer->count;
        const std::int32_t room = buffer->values.Length() - count;
        // A block larger than the room left is cut: with room for 500 values, a block of 2048
        // gives 500 and later blocks give none.
        const std::int32_t taken = data.Length() < room ? data.Length() : room;
        if (taken <= 0)
            return;
        std::memcpy(buffer->values.Data() + count, data.Data(), sizeof(float) * static_cast<std::size_t>(taken));
        // Published only after the values are copied, so a reader that acquires the count finds
        // everything below it written.
        PublishField(buffer->count, count + taken);
    }

    void AudioOutputRecorder::Update()
    {
        if (!LoadField(recording))
            return;
        if (!LoadField(paused) && elapsedSeconds < maxSeconds)
            elapsedSeconds += OrvanEngine::Time::get_deltaTime();
        // Reaching the limit does not end the recording; the entry is written on each update until
        // the flag is lowered.
        if (elapsedSeconds >= maxSeconds)
            OrvanEngine::PlayerPrefs::SetInt(Scripting::NewString(kWithinLimitKey), 0);
    }

    std::int32_t AudioOutputRecorder::GetRecordedCount() const
    {
        const Ref<RecordingBuffer> buffer = AcquireField(samples);
        return buffer.IsNull() ? 0 : AcquireField(buffer->count);
    }

    Scripting::ArrayRef<float> AudioOutputRecorder::TakeRecording()
    {
        // seq_cst: no capture can begin after this on a count read below.
        std::atomic_ref<Scripting::Bool>(recording).store(false);
        const Ref<RecordingBuffer> buffer = AcquireField(samples);
        // Halving drops an unpaired last value: a count of 7 gives 3 frames, so 6 values are
        // copied. A callback already under way writes only beyond the count it started from,
        // outside the copied range if it publishes later.
        const std::int32_t frames = (buffer.IsNull() ? 0 : AcquireField(buffer->count)) / 2;
        ArrayRef<float> data = ArrayRef<float>::New(static_cast<std::intptr_t>(frames) * 2);
        if (frames > 0)
            std::memcpy(data.Data(), buffer->values.Data(), sizeof(float) * static_cast<std::size_t>(frames) * 2);
        return data;
    }

    void AudioOutputRecorder::StopRecording()
    {
        // TakeRecording lowers the same flag, so a stop after a direct call to it returns here and
        // makes no clip.
        if (!LoadField(recording))
            return;
        const ArrayRef<float> data = TakeRecording();
        const std::int32_t frames = data.Length() / 2;
        // A stop right after the start: a clip needs at least one frame, so
        // there is none, the target keeps its clip and no clip is reported
        // ready.
        if (frames == 0)
        {
            OrvanEngine::Debug::LogWarning(Scripting::NewString(kEmptyRecordingMessage));
            return;
        }
        Ref<OrvanEngine::AudioClip> clip =
            OrvanEngine::AudioClip::Create(Scripting::NewString(kClipName), frames, 2, sampleRate, false);
        clip->SetData(data, 0);
        target->GetComponent<OrvanEngine::AudioSource>()->set_clip(clip);
        // Set last, once the source holds the clip, so code that sees 1 can use the clip at once.
        OrvanEngine::PlayerPrefs::SetInt(Scripting::NewString(kClipReadyKey), 1);
        // Runs after the source has its new clip, so a replaced clip that nothing else refers to
        // can be unloaded.
        OrvanEngine::Resources::UnloadUnusedAssets();
    }
}
