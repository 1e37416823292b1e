#pragma once
// The player screen ("Assembly-CSharp.dll"): the script component on the
// object that carries the audio source every song plays through. It owns
// the road of one song: the add button opens the media picker, the last
// picked track is exported by the music-library plug-in into the documents
// folder, the export is moved to a name of its own there and downloaded
// into a streamed clip, and the clip becomes a row of the track list;
// selecting a row puts its clip on the source. Play and pause follow an
// integer preference (playStateKey, 1 play, 0 pause) that the per-frame
// step compares with the state it last acted on, so any screen may start
// or stop playback by writing it. A song that plays to its end leaves the
// screen paused at the start of it, the preference at 0.
//
// An import that fails (a refused export, an unreadable pick, a file none
// of the three URLs reads) shows its reason on the loading window, which
// closes 5 s later, and no longer counts as pending. The app's copy of an
// export lives as long as its row: it is deleted with the row and at
// teardown, and copies an earlier run left are swept at start. Missing
// scene references (no clip on the source at start, no scroll view, no
// play button) stop Start with System.NullReferenceException. Main thread.

#include "App/Scripts/MediaPlayerEventReceiver.h"
#include "App/Scripts/TrackRow.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;
class UIGrid;
class UILabel;
class UIScrollView;
class UISlider;

namespace AppScripts
{
    class UIFileBrowser;
    class UIProgressWindow;

    class PlayerController final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PlayerController)
    public:
        using RowList = System::Collections::Generic::List<Scripting::Ref<TrackRow>>;

        // Preference keys.
        static constexpr char pickerBusyKey[] = "pickerBusy";
        static constexpr char playStateKey[] = "playState";
        static constexpr char resumeKey[] = "resumePlayback";
        // Followed by the built-in clip's index: 1 shown, 2 removed.
        static constexpr char builtinTrackKeyPrefix[] = "builtinTrack";
        static constexpr std::int32_t kBuiltinShown = 1;
        static constexpr std::int32_t kBuiltinRemoved = 2;
        // What the plug-in exports to: a passthrough copy, or a WAV.
        static constexpr char kRawExportName[] = "exported.mp3";
        static constexpr char kWavExportName[] = "exported.wav";
        static constexpr float kExportSampleRate = 22050.0f;
        // What the loading window shows for a pick that cannot be read, when
        // the library gives no reason of its own.
        static constexpr char kUnreadableText[] = "This song cannot be read.";
        // An export's own name in the documents folder: the prefix, a
        // number, the export's extension.
        static constexpr char kImportPrefix[] = "imported-track-";
        // The row objects' names: the prefix and the row's index.
        static constexpr char kRowNamePrefix[] = "TrackRow";
        // The add button's gap below the last row (or the top), in pixels.
        static constexpr float kAddButtonGap = 30.0f;
        static constexpr float kSeekTolerance = 0.1f;
        static constexpr float kInvokeDelaySeconds = 0.1f;
        // The objects resetNamedProgress and restartPlayback look up.
        static constexpr char kProgressObjectName[] = "PlaybackProgress";
        static constexpr char kSliderObjectName[] = "PlaybackSlider";
        // The row parts setRowsInteractable switches.
        static constexpr char kRowSelectPart[] = "SelectButton";
        static constexpr char kRowMenuPart[] = "MenuButton";

        // layoutState.
        static constexpr std::int32_t kLayoutIdle = 0;
        static constexpr std::int32_t kListChanged = 1;
        static constexpr std::int32_t kLayoutDue = 2;

        void Construct();
        void Start();
        void Update();
        void OnApplicationPause(bool paused);
        void OnDestroy();

        static void openPicker();
        void onPickedRawItems(Scripting::Ref<MediaTrack::List> tracks);
        void onExportedFile(Scripting::Ref<System::String> path);
        void onExportFailed(Scripting::Ref<System::String> reason);
        Scripting::Enumerator loadClip(Scripting::Ref<System::String> path, bool deleteAfter);
        void loadFileWithoutDelete(Scripting::Ref<System::String> path);
        void showFileBrowser();
        Scripting::Ref<UIProgressWindow> showLoadingWindow();
        void togglePlay();
        void play();
        void pause();
        void seek(float t);
        void onSliderChanged();
        static Scripting::Ref<System::String> formatTime(float seconds);
        static Scripting::Ref<System::String> sanitizeTitle(Scripting::Ref<System::String> title);
        void invokeLater();
        void resetNamedProgress();
        void restartPlayback();

        // The track list.
        void addTrackRow(Scripting::Ref<OrvanEngine::AudioClip> clip, Scripting::Ref<System::String> path,
                         Scripting::Ref<System::String> title, float duration);
        void removeTrackRow(Scripting::Ref<TrackRow> row);
        void selectTrackRow(Scripting::Ref<TrackRow> row, bool start, float duration);
        void setRowsInteractable(bool on);
        void placeAddButton();
        void renameRows();

        // A file URL's path: every byte but unreserved ones and "/" as a
        // percent escape, so "#", "?" and "%" in a name stay in the path.
        static Scripting::Ref<System::String> EscapePath(Scripting::Ref<System::String> path);
        // The audio type a file's extension gives: MPEG (13) for "mp3",
        // WAV (20) for "wav", else unknown (0).
        static std::int32_t AudioTypeOf(Scripting::Ref<System::String> path);
        // A name in folder that no file has yet: kImportPrefix, a number,
        // then extension (with its dot).
        static Scripting::Ref<System::String> FreeImportPath(Scripting::Ref<System::String> folder,
                                                             Scripting::Ref<System::String> extension);

        static void ResetStatics() { pickerHandler = nullptr; }

        // The shared state of one row's five click handlers.
        class RowHandlers final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(RowHandlers)
        public:
            void Select();
            void OpenMenu();
            void Delete();
            void MenuAction();
            void CloseMenu();

            Scripting::Ref<TrackRow> row;
            float duration;
            Scripting::Ref<PlayerController> controller;

        private:
            void SetMenuAlpha(float alpha);
        };

        // Stored.
        // Carries a UIToggle whose on state is the paused look.
        Scripting::Ref<UIButton> playButton;
        Scripting::Ref<UILabel> timeLabel;
        Scripting::Ref<UILabel> durationLabel;
        Scripting::Ref<UISlider> progressSlider;
        Scripting::Ref<UIGrid> rowGrid;
        // Its object also carries the UIPanel.
        Scripting::Ref<UIScrollView> scrollView;
        Scripting::Ref<OrvanEngine::GameObject> rowPrefab;
        Scripting::Ref<System::String> pendingTitle;
        float pendingDuration;
        Scripting::Ref<RowList> rows;
        std::int32_t selectedIndex;
        Scripting::Ref<UIButton> addButton;
        Scripting::Ref<UIButton> secondaryButton;
        Scripting::Ref<OrvanEngine::GameObject> fileBrowserPrefab;
        Scripting::Ref<OrvanEngine::GameObject> windowParent;
        // May be empty: imports then show no window.
        Scripting::Ref<OrvanEngine::GameObject> loadingPrefab;
        Scripting::Ref<UIProgressWindow> loadingWindow;
        float position;
        float clipLength;
        std::int32_t layoutState;
        std::int32_t pendingLoads;
        std::int32_t lastPlayState;
        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::AudioClip>> builtinClips;
        // Run-time.
        Scripting::Ref<OrvanEngine::AudioSource> source;
        // The source played at the last frame's step.
        Scripting::Bool wasPlaying;
        Scripting::Ref<MediaPlayerEventReceiver::TracksHandler> pickedHandler;
        Scripting::Ref<MediaPlayerEventReceiver::TextHandler> exportedHandler;
        Scripting::Ref<MediaPlayerEventReceiver::TextHandler> failedHandler;

        // The add button's click handler, made on first use.
        inline static Scripting::Ref<EventDelegate> pickerHandler;

    private:
        // The failure's reason on the loading window, which closes later.
        void ShowFailure(Scripting::Ref<System::String> reason);
        // One import less; at none, the window closes and the list moves.
        void FinishLoad();
        // The source stopped at the end of its clip: the paused state, the
        // position at the start.
        void PlayedToEnd();
        // The app's copy of an export that no row took.
        static void DeleteOwnFile(Scripting::Ref<System::String> path);
        void SweepImports();
        bool HasClip();
        // A child of the row grid in the grid's order: a row's index in
        // rows, anything else after the rows.
        std::int32_t GridPlace(Scripting::Ref<OrvanEngine::Transform> child);
    };
}
