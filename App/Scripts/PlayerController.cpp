/*
 * Carries a song from pick, export or browsed file to a playable row, and keeps the audio source,
 * the button, the slider and the time label in step. Export events bring a path or a reason and no
 * track, so the title and duration wait in pendingTitle and pendingDuration until the loadClip
 * coroutine reads them. pendingLoads counts the imports under way; each way an import ends has to
 * take its share off, or the final relayout never comes. Playback requests go through a preference
 * that Update carries out on a later frame, with lastPlayState as the last request acted on;
 * restartPlayback plays directly and then brings both into line. Methods that change the list set
 * layoutState and leave the grid to Update.
 */
#include "App/Scripts/PlayerController.h"

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/MediaPlayerBinding.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedRegex.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace AppScripts
{
    using OrvanEngine::AudioClip;
    using OrvanEngine::Debug;
    using OrvanEngine::GameObject;
    using OrvanEngine::Object;
    using OrvanEngine::PlayerPrefs;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::ToUTF8;
    using StringRef = Ref<System::String>;

    namespace
    {
        // The class's fixed texts.
        constexpr char kPickerEvent[] = "player_open_picker";
        constexpr char kTogglePlayEvent[] = "player_toggle_play";
        constexpr char kAssetLine[] = "PlayerController: exporting ";
        constexpr char kRawExportLine[] = "PlayerController: passthrough export started";
        constexpr char kWavExportLine[] = "PlayerController: WAV export started";
        constexpr char kExportedLine[] = "PlayerController: exported ";
        constexpr char kEmptyExport[] = "PlayerController: the export gave no file";
        constexpr char kLoadingLine[] = "PlayerController: loading the export";
        constexpr char kOtherKindLine[] = "PlayerController: the export is no MP3 or WAV file, nothing loaded";
        constexpr char kExportFailedLine[] = "PlayerController: export failed: ";
        constexpr char kUnreadableLine[] = "PlayerController: the pick cannot be read: ";
        constexpr char kMoveFailedLine[] = "PlayerController: the export could not be kept: ";
        constexpr char kDownloadLine[] = "PlayerController: downloading ";
        constexpr char kDownloadErrorLine[] = "PlayerController: download failed: ";
        constexpr char kLoadFailedLine[] = "PlayerController: no clip from ";
        constexpr char kRowsLine[] = "PlayerController: loaded, rows before: ";
        constexpr char kPlayStateLine[] = "PlayerController: play state ";
        constexpr char kPlayedToEndLine[] = "PlayerController: played to the end";
        constexpr char kSeekLine[] = "PlayerController: moved to ";
        constexpr char kProgressResetLine[] = "PlayerController: progress reset";
        constexpr char kVolumeLine[] = "PlayerController: volume was ";
        constexpr char kDeleteFailedLine[] = "PlayerController: could not delete ";
        // Tried in order: a file URL naming the local host, the receiver's
        // form, and the form without an authority.
        constexpr const char* kURLPrefixes[] = {"file://localhost", "file://", "file:"};
        constexpr char kExtensionSeparator[] = ".";
        // Lower case and without a dot, as Extension returns it. The comparison is by code unit,
        // so "MP3" does not match.
        constexpr std::u16string_view kFirstExtension = u"mp3";
        constexpr std::u16string_view kSecondExtension = u"wav";
        constexpr std::int32_t kMpegType = 13;
        constexpr std::int32_t kWavType = 20;
        // Characters a title loses, and runs of white space that become one
        // space.
        constexpr char kTitleStrip[] = "[^\\w\\s\\-]";
        constexpr char kTitleSpaces[] = "\\s+";
        constexpr char kTitleSpace[] = " ";
        constexpr char kHourSeparator[] = ":";
        // The operation the secondary button runs a little later.
        constexpr char kLaterOperation[] = "restartPlayback";

        // Null becomes an empty view, which spares the callers a check. The view borrows the
        // string's characters, so the string must outlive it.
        std::u16string_view Units(const StringRef& text)
        {
            return text == nullptr ? std::u16string_view()
                                   : std::u16string_view(text->GetChars(), std::size_t(text->GetLength()));
        }

        // The text after the last separator, or the whole text.
        std::u16string_view Extension(const StringRef& path)
        {
            // "/docs/exported.mp3" gives "mp3" and a name ending in a dot gives an empty view. A
            // dot in a folder counts too: "/a.b/song" gives "b/song", which equals neither known
            // extension.
            const std::u16string_view units = Units(path);
            const std::size_t dot = units.rfind(u'.');
            return dot == std::u16string_view::npos ? units : units.substr(dot + 1);
        }

        // Looks at the ending alone and asks for no dot before it. A null or empty path is not
        // playable, since an empty view ends with neither text.
        bool IsPlayable(const StringRef& path)
        {
            const std::u16string_view units = Units(path);
            return units.ends_with(kFirstExtension) || units.ends_with(kSecondExtension);
        }

        void Log(const std::string& line) { Debug::Log(line.c_str()); }
    }

    void PlayerController::Construct()
    {
        selectedIndex = 0;
    }

    void PlayerController::Start()
    {
        // The handlers below are bound to this reference, so one is made for them all.
        const Ref<PlayerController> self(this);
        source = GetComponent<OrvanEngine::AudioSource>();
        // Read from the clip the source already carries. Slider positions are fractions of this
        // length, in both directions.
        clipLength = source->get_clip()->get_length();
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 0);
        // Set together with the preference, so the first Update finds no difference between them
        // and neither plays nor pauses.
        lastPlayState = 0;
        PlayerPrefs::SetInt(NewString(playStateKey), 0);
        const std::int32_t builtins = builtinClips.IsNull() ? 0 : builtinClips.Length();
        // Each start writes the shown mark for all built-in clips, over whatever an earlier run
        // stored under these keys.
        for (std::int32_t i = 0; i < builtins; ++i)
            PlayerPrefs::SetInt(NewString(builtinTrackKeyPrefix + std::to_string(i)), kBuiltinShown);
        // On is the paused look, which agrees with the play state of 0 just written.
        playButton->GetComponent<UIToggle>()->Set(true);

        using C = PlayerController;
        EventDelegate::Add(secondaryButton->clickEvents, EventDelegate::MakeHandler<&C::invokeLater>(self));
        EventDelegate::Add(playButton->clickEvents, EventDelegate::MakeHandler<&C::togglePlay>(self));
        if (Object::op_Implicit(progressSlider))
            EventDelegate::Add(progressSlider->onChange, EventDelegate::MakeHandler<&C::onSliderChanged>(self));
        if (Object::op_Implicit(addButton))
        {
            // One handler serves all instances: openPicker is static and needs no controller, so
            // the delegate holds none. It is made again after ResetStatics has cleared it.
            if (pickerHandler == nullptr)
                pickerHandler =
                    EventDelegate::New(Scripting::NewStaticDelegate<EventDelegate::Handler, &C::openPicker>());
            EventDelegate::Add(addButton->clickEvents, pickerHandler);
        }

        MediaPlayerBinding::useApplicationMusicPlayer(true);
        MediaPlayerBinding::setDoNotUseMediaPlayerToPlayFiles(true);
        using Receiver = MediaPlayerEventReceiver;
        // Kept in fields because OnDestroy has to hand the same delegates back to the remove
        // calls.
        pickedHandler = Scripting::NewDelegate<Receiver::TracksHandler, &C::onPickedRawItems>(self);
        exportedHandler = Scripting::NewDelegate<Receiver::TextHandler, &C::onExportedFile>(self);
        failedHandler = Scripting::NewDelegate<Receiver::TextHandler, &C::onExportFailed>(self);
        MediaPlayerEventReceiver::add_mediaPlayerDidPickRawMediaItemsEvent(pickedHandler);
        MediaPlayerEventReceiver::add_exportedFileFromLibraryEvent(exportedHandler);
        MediaPlayerEventReceiver::add_exportFailedEvent(failedHandler);
        // No row of an earlier run survives it, so neither may its copies.
        SweepImports();

        const float cellWidth = scrollView->GetComponent<UIPanel>()->GetViewSize().x;
        rowGrid->cellWidth = cellWidth;
        // The ratio is width over height, so the division gives the height: a cell 600 wide with a
        // ratio of 4 is 150 high.
        rowGrid->cellHeight = cellWidth / rowPrefab->GetComponent<UIWidget>()->aspectRatio;
        // The add button joins the grid's children after the first row, and
        // the rows after it: the grid lays the rows out in the list's order
        // and the add button after them, so that no cell stands empty
        // between two rows.
        rowGrid->sorting = UIGrid::Sorting::Custom;
        // A negative result puts a first. With three rows, the row at index 1 against the add
        // button gives 1 - 3 = -2, so the row comes first.
        rowGrid->onCustomSort = Scripting::NewClosureDelegate<UIGrid::TransformComparison>(
            [self](Ref<OrvanEngine::Transform> a, Ref<OrvanEngine::Transform> b) {
                return self->GridPlace(a) - self->GridPlace(b);
            });

        // Null until this point. GridPlace and addTrackRow work on the list, so it must exist
        // before the first row; OnDestroy checks for null because Start may have stopped earlier.
        rows = Scripting::NewList<Ref<TrackRow>>();
        for (std::int32_t i = 0; i < builtins; ++i)
        {
            if (PlayerPrefs::GetInt(NewString(builtinTrackKeyPrefix + std::to_string(i)), 0) != kBuiltinShown)
                continue;
            const Ref<AudioClip> clip = builtinClips[i];
            addTrackRow(clip, NewString(""), clip->get_name(), clip->get_length());
            placeAddButton();
            layoutState = kListChanged;
        }
    }

    // Static, as it touches preferences, analytics and the plug-in but no controller. The pick
    // itself comes back through the event that Start subscribed onPickedRawItems to.
    void PlayerController::openPicker()
    {
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 1);
        Corvalin::EventManager::LogEvent(NewString(kPickerEvent));
        MediaPlayerBinding::showMediaPicker();
    }

    void PlayerController::onPickedRawItems(Ref<MediaTrack::List> tracks)
    {
        // A null or empty pick leaves before a window opens or the pending import's fields are
        // touched.
        if (tracks == nullptr || tracks->Count() == 0)
            return;
        if (Object::op_Implicit(loadingPrefab))
            showLoadingWindow();
        pendingLoads = 0;
        // One import per pick: of several picked tracks the last is taken and the others are
        // ignored.
        const Ref<MediaTrack> track = (*tracks)[tracks->Count() - 1];
        if (track->isReadable)
        {
            // Stored now, because the export's answer is a path and says nothing of the track.
            // loadClip names the clip and the row from these two fields.
            pendingTitle = sanitizeTitle(track->title);
            pendingDuration = track->duration;
            // Keeps the original title under its sanitized form. Titles that differ in stripped
            // characters share one entry: "Go!" and "Go?" are both stored under "Go", and the
            // later one stays.
            PlayerPrefs::SetString(pendingTitle, track->title);
            Log(kAssetLine + ToUTF8(track->assetURL));
            // A track that allows it is copied as it is; any other is converted to WAV at
            // kExportSampleRate. Both ways write to a fixed file name, which is why onExportedFile
            // moves the result away.
            if (track->rawExportAllowed())
            {
                MediaPlayerBinding::exportAsset(track->assetURL, NewString(kRawExportName));
                Log(kRawExportLine);
            }
            else
            {
                MediaPlayerBinding::exportWavAsset(track->assetURL, NewString(kWavExportName), true, kExportSampleRate);
                Log(kWavExportLine);
            }
            // Balanced by exactly one decrement later: in FinishLoad when the import fails, or at
            // the end of loadClip when it succeeds. The unreadable branch adds nothing and so has
            // nothing to take off.
            pendingLoads += 1;
            placeAddButton();
            layoutState = kListChanged;
        }
        else
        {
            // Nothing will answer for this pick: the window must not wait.
            const bool said = track->unreadableReason != nullptr && track->unreadableReason->GetLength() > 0;
            // A null reason and an empty one are treated alike: the window gets the fixed text
            // instead of a blank.
            const StringRef reason = said ? track->unreadableReason : NewString(kUnreadableText);
            Log(kUnreadableLine + ToUTF8(reason));
            ShowFailure(reason);
        }
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 0);
    }

    void PlayerController::onExportedFile(StringRef path)
    {
        Log(kExportedLine + (path == nullptr ? std::string() : ToUTF8(path)));
        // An answer without a path is a failed import. It still goes through FinishLoad, since the
        // export was counted when it was asked for.
        if (path == nullptr || path->GetLength() == 0)
        {
            Debug::LogError(NewString(kEmptyExport));
            ShowFailure(NewString(kEmptyExport));
            FinishLoad();
            return;
        }
        if (IsPlayable(path))
        {
            Log(kLoadingLine);
            // The next export reuses the fixed name: the row keeps a copy of
            // its own.
            StringRef kept = path;
            try
            {
                // Extension drops the dot and FreeImportPath expects it, so it is put back:
                // "exported.mp3" gives ".mp3", and the copy may become "imported-track-1.mp3" in
                // the same folder.
                const StringRef extension = NewString(kExtensionSeparator + ToUTF8(NewString(Extension(path))));
                kept = FreeImportPath(UIFileBrowser::ParentPath(path), extension);
                System::IO::File::Move(path, kept);
            }
            catch (const ThrownScriptingException& thrown)
            {
                Log(kMoveFailedLine + ToUTF8(thrown.GetException()->GetMessage()));
                // kept may already hold the new name when the move throws. Set back, the import
                // goes on from the path the plug-in delivered.
                kept = path;
            }
            // True hands the file to the row: it is deleted if the load fails, and otherwise with
            // the row's owner at teardown.
            StartCoroutine(loadClip(kept, true));
        }
        else
        {
            Log(kOtherKindLine);
            // No row will take this file, so it goes at once, and the import is ended by hand
            // because loadClip does not run.
            DeleteOwnFile(path);
            FinishLoad();
        }
        if (Object::op_Implicit(loadingWindow))
            loadingWindow->Close();
    }

    void PlayerController::onExportFailed(StringRef reason)
    {
        Log(kExportFailedLine + (reason == nullptr ? std::string() : ToUTF8(reason)));
        ShowFailure(reason);
        FinishLoad();
    }

    // Only touches the window. The count is left alone, so callers with a counted import call
    // FinishLoad as well.
    void PlayerController::ShowFailure(StringRef reason)
    {
        if (!Object::op_Implicit(loadingWindow))
            return;
        loadingWindow->SetText(reason);
        loadingWindow->ScheduleClose();
    }

    // Lays the list out again when the last import ends. Closing the window is not done here; the
    // failure paths have scheduled that through ShowFailure.
    void PlayerController::FinishLoad()
    {
        pendingLoads -= 1;
        if (pendingLoads > 0)
            return;
        // A failure that arrives with nothing pending takes the count to -1. Without this reset
        // the next import would start one short.
        pendingLoads = 0;
        placeAddButton();
        layoutState = kListChanged;
    }

    Scripting::Enumerator PlayerController::loadClip(StringRef path, bool deleteAfter)
    {
        // The coroutine outlasts the call that started it. This reference and the by-value path
        // stay in its frame across the yields.
        const Ref<PlayerController> self(this);
        // Used for the URL alone. Deleting the file and filling the row need the plain path.
        const StringRef escaped = EscapePath(path);
        Ref<OrvanEngine::WWW> download;
        // Up to three attempts, ending at the first without an error. A failed download is logged
        // and disposed when the next attempt begins, so after the loop download is the last
        // attempt and its error decides the outcome.
        for (const char* prefix : kURLPrefixes)
        {
            if (download != nullptr)
            {
                Log(kDownloadErrorLine + ToUTF8(download->get_error()));
                download->Dispose();
            }
            download = OrvanEngine::WWW::New(NewString(prefix + ToUTF8(escaped)));
            Log(kDownloadLine + ToUTF8(path));
            co_yield download;
            if (download->get_error() == nullptr)
                break;
        }

        const std::int32_t audioType = AudioTypeOf(path);
        // Fetched before any Dispose below, because the failure branch reports it after the
        // download is gone.
        const StringRef error = download->get_error();
        Ref<AudioClip> clip;
        if (error == nullptr)
            clip = download->GetAudioClip(false, true, audioType);
        // Two failures meet here: the download reported an error, or it reported none and still
        // gave no usable clip. The second has no text of its own, so one is built from the path.
        if (error != nullptr || !Object::IsAlive(clip.Get()))
        {
            const StringRef reason = error != nullptr ? error : NewString(kLoadFailedLine + ToUTF8(path));
            Log(kDownloadErrorLine + ToUTF8(reason));
            download->Dispose();
            // A browsed file comes with deleteAfter false and is left where it is, even when it
            // cannot be loaded.
            if (deleteAfter)
                DeleteOwnFile(path);
            self->ShowFailure(reason);
            self->FinishLoad();
            co_return;
        }
        // The row is added once the whole file has arrived; until then the coroutine gives way on
        // each round.
        while (download->get_progress() < 1.0f)
            co_yield nullptr;

        Log(kRowsLine + std::to_string(self->rows->Count()));
        clip->set_name(self->pendingTitle);
        // A browsed file has no library duration: the clip's own length.
        const float duration = self->pendingDuration > 0.0f ? self->pendingDuration : clip->get_length();
        // addTrackRow has to append: the statement after it takes the last row as the new one and
        // marks it as owner of the file.
        self->addTrackRow(clip, path, self->pendingTitle, duration);
        // The copy stays while its row lives (saving the track reads it).
        (*self->rows)[self->rows->Count() - 1]->ownsFile = deleteAfter;
        // Let go before unused assets are unloaded, so that this frame is no longer a user of the
        // clip.
        clip = nullptr;
        OrvanEngine::Resources::UnloadUnusedAssets();
        // Counts down as FinishLoad does, but also closes the window, as there is no failure text
        // to leave standing.
        self->pendingLoads -= 1;
        if (self->pendingLoads <= 0)
        {
            if (Object::op_Implicit(self->loadingWindow))
                self->loadingWindow->Close();
            self->placeAddButton();
            self->layoutState = kListChanged;
        }
    }

    std::int32_t PlayerController::AudioTypeOf(StringRef path)
    {
        // Needs the exact extension, where IsPlayable is content with the ending: "/docs/songmp3"
        // passes IsPlayable but has type 0 here.
        const std::u16string_view extension = Extension(path);
        return extension == kFirstExtension ? kMpegType : extension == kSecondExtension ? kWavType : 0;
    }

    void PlayerController::loadFileWithoutDelete(StringRef path)
    {
        // False keeps the file out of the app's ownership: it is the user's own, so neither a
        // failed load nor OnDestroy deletes it.
        StartCoroutine(loadClip(path, false));
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 0);
    }

    void PlayerController::showFileBrowser()
    {
        const Ref<PlayerController> self(this);
        const Ref<UIFileBrowser> browser =
            LoomTools::AddChild(windowParent, fileBrowserPrefab)->GetComponent<UIFileBrowser>();
        // Runs when a file is chosen, so it captures the controller and the browser by
        // reference-holding copies. It sets pendingLoads to 1 instead of adding, takes the file
        // name as the title without sanitizing it, and sets the duration to 0 so that loadClip
        // falls back on the clip's length.
        EventDelegate::Add(browser->onChoose, Scripting::NewClosureDelegate<EventDelegate::Handler>([self, browser] {
                               if (Object::op_Implicit(self->loadingPrefab))
                                   self->showLoadingWindow();
                               self->pendingLoads = 1;
                               self->pendingTitle = UIFileBrowser::FileName(browser->chosenPath);
                               self->pendingDuration = 0.0f;
                               self->loadFileWithoutDelete(browser->chosenPath);
                           }));
        // Cleared as soon as the browser is open, without waiting for a choice.
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 0);
    }

    Ref<UIProgressWindow> PlayerController::showLoadingWindow()
    {
        loadingWindow = LoomTools::AddChild(windowParent, loadingPrefab)->GetComponent<UIProgressWindow>();
        return loadingWindow;
    }

    std::int32_t PlayerController::GridPlace(Ref<OrvanEngine::Transform> child)
    {
        for (std::int32_t i = 0; i < rows->Count(); ++i)
        {
            if (Object::op_Equality((*rows)[i]->get_transform(), child))
                return i;
        }
        // One past the last index, so the add button sorts after the rows, however many there are.
        return rows->Count();
    }

    bool PlayerController::HasClip()
    {
        return Object::op_Implicit(source->get_clip());
    }

    void PlayerController::Update()
    {
        // Sampled once, so the end-of-clip test and wasPlaying work from the same value, whatever
        // play or pause does to the source further down.
        const bool playing = source->get_isPlaying();
        if (playing)
        {
            // Followed frame by frame because both ways of halting call Stop: play resumes from
            // this field and not from the source.
            position = source->get_time();
            if (Object::op_Implicit(timeLabel))
                timeLabel->set_text(formatTime(position));
            // A clip of unknown length has no place on the slider.
            if (Object::op_Implicit(progressSlider) && clipLength > 0.0f)
                progressSlider->set_value(position / clipLength);
        }
        // A change is laid out one Update after it is first seen: kListChanged becomes kLayoutDue
        // in one frame, and the next repositions the grid. A further change in between sets
        // kListChanged again and starts the wait over.
        if (layoutState == kLayoutDue)
        {
            rowGrid->Reposition();
            layoutState = kLayoutIdle;
        }
        else if (layoutState == kListChanged)
        {
            layoutState = kLayoutDue;
        }
        const std::int32_t requested = PlayerPrefs::GetInt(NewString(playStateKey), 0);
        // Whatever stops the source asks for pause first, so a source that
        // stopped while play is asked for has reached the end of its clip.
        if (HasClip() && requested != 0 && lastPlayState != 0 && wasPlaying && !playing)
        {
            // Reached with a request of 1, a last state of 1, and a source that played last frame
            // and is silent now. A user's pause has a request of 0 and goes to the branch below.
            PlayedToEnd();
        }
        else if (HasClip() && lastPlayState != requested)
        {
            if (requested != 0)
                play();
            else
                pause();
            // Written after acting, so each change is carried out once. Without a clip this is not
            // reached: the request stays open and is acted on in the first frame that has one.
            lastPlayState = requested;
            Log(kPlayStateLine + std::to_string(requested));
        }
        // Holds the value from the top of the frame. After play starts the source here, a later
        // Update must see it playing before an end can be recognised.
        wasPlaying = playing;
    }

    void PlayerController::PlayedToEnd()
    {
        // Paused at the start, so that the next tap plays the song again.
        position = 0.0f;
        // Set with the preference, so the next Update sees no change and does not run pause on top
        // of this.
        lastPlayState = 0;
        PlayerPrefs::SetInt(NewString(playStateKey), 0);
        playButton->GetComponent<UIToggle>()->Set(true);
        // Stopped as a pause stops it: a source at its clip's end keeps its
        // filters, the effect chain among them, in the mix until stopped.
        source->Stop();
        if (Object::op_Implicit(timeLabel))
            timeLabel->set_text(formatTime(0.0f));
        if (Object::op_Implicit(progressSlider))
            progressSlider->set_value(0.0f);
        Log(kPlayedToEndLine);
        Log(kPlayStateLine + std::to_string(0));
    }

    void PlayerController::togglePlay()
    {
        if (HasClip())
        {
            const Ref<System::String> key = NewString(playStateKey);
            // Flips the request: 0 gives (0 + 1) % 2 = 1, and 1 gives 2 % 2 = 0. Nothing sounds
            // until Update picks it up. The event below is logged even when there is no clip.
            PlayerPrefs::SetInt(key, (PlayerPrefs::GetInt(key) + 1) % 2);
        }
        Corvalin::EventManager::LogEvent(NewString(kTogglePlayEvent));
    }

    void PlayerController::play()
    {
        // Puts the source back to the remembered place before it starts, since a pause stopped it.
        source->set_time(position);
        source->Play();
        playButton->GetComponent<UIToggle>()->Set(false);
    }

    void PlayerController::pause()
    {
        playButton->SetVisualState(UIButtonColor::VisualState::Pressed, true);
        playButton->GetComponent<UIToggle>()->Set(true);
        // Stopped, not paused: play starts again from position.
        source->Stop();
    }

    void PlayerController::onSliderChanged()
    {
        // The slider's fraction becomes seconds, the reverse of what Update writes: 0.25 of a 200
        // s clip is 50 s.
        seek(progressSlider->get_value() * clipLength);
    }

    void PlayerController::seek(float t)
    {
        // A time past the end is ignored, not clamped. The end itself is allowed, which is the
        // slider at its far end.
        if (!HasClip() || t > clipLength)
            return;
        // Keeps Update's own slider writes from turning into seeks. With the source at 50.05 s, a
        // t of 50 is within 0.1 and changes nothing; with the source at 10 s it moves.
        if (std::abs(t - source->get_time()) > kSeekTolerance)
        {
            // Remembered as well, so a move made while stopped is where play begins.
            position = t;
            source->set_time(t);
            char line[96];
            std::snprintf(line, sizeof line, "%s%.2f s of %.2f s", kSeekLine, t, clipLength);
            Log(line);
        }
        if (Object::op_Implicit(timeLabel))
            timeLabel->set_text(formatTime(t));
    }

    StringRef PlayerController::formatTime(float seconds)
    {
        // Whole hours, then the minutes and seconds left over: 3661 s gives h = 1, m = 61 - 60 =
        // 1, s = 3661 - 3600 - 60 = 1, shown as "1:01:01". Below an hour that part is dropped, so
        // 65 s is "01:05".
        const std::int32_t h = Scripting::ConvertToInt32(seconds / 3600.0f);
        const std::int32_t m = Scripting::ConvertToInt32(seconds / 60.0f) - 60 * h;
        const std::int32_t s = Scripting::ConvertToInt32(seconds) - 3600 * h - 60 * m;
        char text[48];
        if (h > 0)
            std::snprintf(text, sizeof text, "%d%s%02d:%02d", h, kHourSeparator, m, s);
        else
            std::snprintf(text, sizeof text, "%02d:%02d", m, s);
        return NewString(text);
    }

    StringRef PlayerController::sanitizeTitle(StringRef title)
    {
        using System::Text::RegularExpressions::Regex;
        // Stripping comes first because it can leave gaps that the second step closes: "Rock &
        // Roll!" becomes "Rock  Roll" with two spaces, then "Rock Roll".
        const StringRef stripped = Regex::Replace(title, NewString(kTitleStrip), NewString(""));
        return Regex::Replace(stripped, NewString(kTitleSpaces), NewString(kTitleSpace));
    }

    void PlayerController::OnApplicationPause(bool paused)
    {
        const bool playing = source->get_isPlaying();
        PlayerPrefs::SetInt(NewString(resumeKey), playing ? 1 : 0);
        // Asks for pause through the preference and does not stop the source here, so Update
        // brings the source, the button and lastPlayState along together.
        if (playing && paused)
            PlayerPrefs::SetInt(NewString(playStateKey), 0);
        if (PlayerPrefs::GetInt(NewString(resumeKey), 0) == 1 && !paused)
            PlayerPrefs::SetInt(NewString(playStateKey), 1);
    }

    void PlayerController::invokeLater()
    {
        // The operation is passed by name as text, so renaming restartPlayback means changing
        // kLaterOperation with it.
        Invoke(NewString(kLaterOperation), kInvokeDelaySeconds);
    }

    void PlayerController::resetNamedProgress()
    {
        // Relies on the scene: an object of this name must exist and carry the bar on its second
        // child, as child indices start at 0. Nothing here checks for either.
        GameObject::Find(NewString(kProgressObjectName))
            ->get_transform()
            ->GetChild(1)
            ->GetComponent<UIProgressBar>()
            ->set_value(0.0f);
        Log(kProgressResetLine);
    }

    void PlayerController::restartPlayback()
    {
        const Ref<UISlider> slider = GameObject::Find(NewString(kSliderObjectName))->GetComponent<UISlider>();
        // Through a non-zero value, so the change to 0 always fires.
        slider->set_value(0.1f);
        slider->set_value(0.0f);
        // Starts the source directly, without a request through the preference, so the button's
        // look has to be set here too.
        source->Play();
        playButton->GetComponent<UIToggle>()->Set(false);
        Log(kVolumeLine + std::to_string(source->get_volume()));
        source->set_volume(1.0f);
        if (HasClip())
        {
            // Takes what the source really does and writes it to both places. Otherwise Update
            // could see an old request of 0 or an unmatched 1 and act on it.
            lastPlayState = source->get_isPlaying() ? 1 : 0;
            PlayerPrefs::SetInt(NewString(playStateKey), lastPlayState);
        }
    }

    void PlayerController::OnDestroy()
    {
        // The events belong to the receiver class, not to this object, so they would go on calling
        // a destroyed controller if the handlers stayed.
        MediaPlayerEventReceiver::remove_mediaPlayerDidPickRawMediaItemsEvent(pickedHandler);
        MediaPlayerEventReceiver::remove_exportedFileFromLibraryEvent(exportedHandler);
        MediaPlayerEventReceiver::remove_exportFailedEvent(failedHandler);
        // Done before the check on rows, so the flag is cleared even when Start never got as far
        // as the list.
        PlayerPrefs::SetInt(NewString(pickerBusyKey), 0);
        if (rows == nullptr)
            return;
        for (std::int32_t i = 0; i < rows->Count(); ++i)
        {
            const Ref<TrackRow> row = (*rows)[i];
            if (row->ownsFile)
                DeleteOwnFile(row->path);
        }
    }

    StringRef PlayerController::EscapePath(StringRef path)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Escaping works on UTF-8 bytes, so one character can give several escapes: "é" becomes
        // "%C3%A9".
        const std::string bytes = ToUTF8(path);
        std::string escaped;
        escaped.reserve(bytes.size());
        for (const char c : bytes)
        {
            // Plain char may be signed. Unsigned, a byte from 0x80 up stays positive and its upper
            // half is a valid index into kHex.
            const auto b = static_cast<unsigned char>(c);
            const bool unreserved = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                                    b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
            if (unreserved)
            {
                escaped.push_back(c);
                continue;
            }
            escaped.push_back('%');
            // Upper four bits, then lower four: "#" is 0x23, which gives "%23".
            escaped.push_back(kHex[b >> 4]);
            escaped.push_back(kHex[b & 0x0F]);
        }
        return NewString(escaped);
    }

    StringRef PlayerController::FreeImportPath(StringRef folder, StringRef extension)
    {
        std::string base = ToUTF8(folder);
        // Adds a slash only where one is missing. An empty folder stays empty, which makes the
        // result a relative name.
        if (!base.empty() && base.back() != '/')
            base.push_back('/');
        // Takes the lowest free number: with 1 and 3 in use it returns 2. The name is not
        // reserved, so the caller should use it before asking for another.
        for (std::int32_t n = 1;; ++n)
        {
            const StringRef candidate = NewString(base + kImportPrefix + std::to_string(n) + ToUTF8(extension));
            if (!System::IO::File::Exists(candidate))
                return candidate;
        }
    }

    // A failed delete is logged and goes no further, so the loops in OnDestroy and SweepImports
    // reach the remaining files and loadClip still ends its import.
    void PlayerController::DeleteOwnFile(StringRef path)
    {
        try
        {
            System::IO::File::Delete(path);
        }
        catch (const ThrownScriptingException& thrown)
        {
            Log(kDeleteFailedLine + ToUTF8(path) + ": " + ToUTF8(thrown.GetException()->GetMessage()));
        }
    }

    void PlayerController::SweepImports()
    {
        // Guards the listing of the folder. If that throws, the exception is logged and Start
        // carries on; single deletes have their own guard.
        try
        {
            const Scripting::ArrayRef<StringRef> files =
                System::IO::Directory::GetFiles(OrvanEngine::Application::get_persistentDataPath());
            for (std::int32_t i = 0; i < files.Length(); ++i)
            {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test: "imported-track-2.wav" is deleted, "my-imported-track-2.wav" is
                // kept.
                if (ToUTF8(UIFileBrowser::FileName(files[i])).rfind(kImportPrefix, 0) == 0)
                    DeleteOwnFile(files[i]);
            }
        }
        catch (const ThrownScriptingException& thrown)
        {
            Debug::LogException(thrown.GetException());
        }
    }
}
