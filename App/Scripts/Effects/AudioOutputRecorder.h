#pragma once
// AudioOutputRecorder ("Assembly-CSharp.dll"): a component that records what
// passes through its object's audio filter while a recording runs, counts the
// recording time against maxSeconds, and on stop puts the recorded audio as a
// stereo clip on the target's audio source. Two integer preferences report
// its state: kClipReadyKey (0 at start, 1 once a clip is made) and
// kWithinLimitKey (set to 0 while the time limit is reached).
//
// Threads: OnAudioFilterRead runs on the audio mixer thread, everything else
// on the main thread. Each recording gets its own RecordingBuffer, sized for
// maxSeconds at StartRecording and published whole; the mixer thread fills it
// and publishes its count (release); a full buffer stops the capture.
// StopRecording clears the recording flag before it reads the count, so what
// it reads is complete; a callback still running then writes only past it.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AppScripts
{
    class RecordingBuffer final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RecordingBuffer)
    public:
        static Scripting::Ref<RecordingBuffer> New(std::int32_t capacity);

        Scripting::ArrayRef<float> values;
        std::int32_t count;
    };

    class AudioOutputRecorder final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(AudioOutputRecorder)
    public:
        static constexpr char kClipReadyKey[] = "recorderClipReady";
        static constexpr char kWithinLimitKey[] = "recorderWithinLimit";
        static constexpr char kClipName[] = "RecordedOutput";
        static constexpr char kEmptyRecordingMessage[] = "AudioOutputRecorder: nothing was recorded, so no clip was made";

        void Construct();
        void Start();
        void Update();
        void OnAudioFilterRead(Scripting::ArrayRef<float> data, std::int32_t channels);

        void StartRecording();
        void Pause();
        void Resume();
        // Nothing happens when no recording runs. A recording of no whole
        // frame makes no clip and logs a warning.
        void StopRecording();

        // Values captured by the running (or last) recording.
        std::int32_t GetRecordedCount() const;
        // Ends the capture and gives the whole frames recorded, as
        // interleaved stereo values (an odd last value is dropped).
        Scripting::ArrayRef<float> TakeRecording();

        Scripting::Bool recording;
        Scripting::Bool paused;
        std::int32_t sampleRate;
        float maxSeconds;
        float elapsedSeconds;
        Scripting::Ref<OrvanEngine::GameObject> target;
        Scripting::Ref<RecordingBuffer> samples;
    };
}
