#pragma once
// Saving the player's track ("Assembly-CSharp.dll"): the script component
// on the player object beside the controller, the audio source and the
// effect chain. The save button asks in the size-limit window; confirming
// writes the selected row's clip (its file read again when it has one, as a
// clip held whole) through a chain pass, as a 16-bit PCM WAV in the
// persistent data folder, with a progress window and, after it, a message
// naming the file. Chunks hold whole frames so each frame is saved once.
//
// The file is written under its name and kPartExtension, with the header
// of an empty track until the last sample is written, and then takes its
// name: a file cut short anywhere claims no more than it holds. A save that
// fails (a source that three URLs cannot read, a file that cannot be made
// or written, a track too long for the header's 32-bit sizes) shows its
// reason on the progress window, which closes 5 s later without the
// message; a save cut short by the writer's end (the app quits, the scene
// changes) is logged. Either way the partial file is deleted and earlier
// files are never touched. With no row selected a save only logs. Main
// thread.

#include "App/Scripts/PlayerController.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;
class UISlider;

namespace AppScripts
{
    class EffectChain;
    class UIMessageWindow;
    class UIProgressWindow;

    class TrackFileWriter final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TrackFileWriter)
    public:
        static constexpr float kSizeLimitMB = 200.0f;
        // Values a chunk holds for one or two channels; other counts take
        // the whole frames that fit.
        static constexpr std::int32_t kChunkValues = 2048;
        // Chunks written between yielded frames.
        static constexpr std::int32_t kChunksPerFrame = 40;
        static constexpr std::int32_t kHeaderBytes = 44;
        // The header's sizes are 32-bit: the largest file it describes.
        static constexpr std::int64_t kLargestFile = 0xFFFFFFFFLL;
        static constexpr float kLimit = 0.99f;
        static constexpr float kScale = 32767.0f;
        static constexpr char kSaveEvent[] = "player_save_track";
        static constexpr char kPreparingText[] = "Preparing the track...";
        static constexpr char kReloadedText[] = "Saving the track...";
        static constexpr char kSavedText[] = "Saved as ";
        static constexpr char kTooLongText[] = "This track is too long to save as one file.";
        static constexpr char kNameSeparator[] = "/";
        static constexpr char kConnector[] = "_";
        static constexpr char kExtension[] = ".wav";
        // Follows the file's name while it is written.
        static constexpr char kPartExtension[] = ".part";
        // What a name without any safe character becomes.
        static constexpr char kFallbackName[] = "track";

        void Start();
        void OnDestroy();
        void onSaveClicked();
        void showConfirmWindow();
        void saveCurrentTrack();
        void showProgressWindow(Scripting::Ref<System::String> path);
        void showSavedMessage(Scripting::Ref<System::String> path);
        Scripting::Enumerator reloadAndSave(Scripting::Ref<System::String> sourcePath,
                                            Scripting::Ref<System::String> outputPath);
        void startWrite(Scripting::Ref<OrvanEngine::AudioClip> clip, Scripting::Ref<System::String> path);
        Scripting::Enumerator writeTrack(Scripting::Ref<System::String> path,
                                         Scripting::Ref<OrvanEngine::AudioClip> clip);
        // Raises the stream's System.IO.IOException when the write fails.
        void ConvertAndWrite(Scripting::ArrayRef<float> values);
        void WriteHeader(std::int64_t length);
        // Of the audio source's clip.
        float estimateSizeMB();
        static Scripting::Ref<System::String> outputFolder();
        static Scripting::Ref<System::String> sanitizeName(Scripting::Ref<System::String> name);
        // The file name for a clip of this name: folder, separator, safe
        // name, extension; when taken, the safe name, connector and n for
        // n = 1, 2, ... until one is free.
        static Scripting::Ref<System::String> outputPath(Scripting::Ref<System::String> name);

        // The 16-bit value a processed float is saved as: NaN as 0.
        static std::int16_t ToSample(float value);
        // Values in one chunk for this channel count (whole frames).
        static std::int32_t ChunkValues(std::int32_t channels);
        // The WAV's length for a clip of these samples and channels.
        static std::int64_t FileBytes(std::int64_t samples, std::int32_t channels);

        // Stored.
        Scripting::Ref<UIButton> saveButton;
        Scripting::Ref<OrvanEngine::GameObject> savingToggle;
        Scripting::Ref<OrvanEngine::GameObject> windowParent;
        Scripting::Ref<OrvanEngine::GameObject> confirmWindowPrefab;
        Scripting::Ref<OrvanEngine::GameObject> progressWindowPrefab;
        Scripting::Ref<OrvanEngine::GameObject> messageWindowPrefab;
        // Run-time.
        std::int32_t sampleRate;
        std::int32_t channelCount;
        Scripting::Ref<System::IO::FileStream> output;
        // The file output writes, until it has its name; null otherwise.
        Scripting::Ref<System::String> partPath;
        Scripting::Ref<UIProgressWindow> progressWindow;
        Scripting::Ref<UIMessageWindow> messageWindow;
        // The progress window's onClosed entry that offers the message.
        Scripting::Ref<EventDelegate> savedHandler;

    private:
        // The reason on the progress window (or the log), its close a little
        // later without the message, and the partial file at path gone.
        void Fail(Scripting::Ref<System::String> path, Scripting::Ref<System::String> reason);
        // Closes output and deletes the file at path (none when null).
        void DropPartialFile(Scripting::Ref<System::String> path);
        Scripting::Ref<PlayerController> Controller();
        // Through the controller's play state, once however often asked.
        void Pause();
    };

    // The volume slider and mute button of the player screen, on the
    // slider's object; the volume is kept in preferences.
    class VolumeSetting final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(VolumeSetting)
    public:
        static constexpr char kVolumeKey[] = "volume";
        static constexpr char kSavedVolumeKey[] = "volumeBeforeMute";

        void Start();
        void onMuteClicked();
        void onSliderChanged();

        // Stored.
        Scripting::Ref<UIButton> muteButton;
        Scripting::Ref<OrvanEngine::AudioSource> audioSource;
        // Run-time.
        Scripting::Ref<UISlider> slider;
        Scripting::Bool muted;
    };
}
