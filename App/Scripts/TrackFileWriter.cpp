/*
 * Writes the selected track to a WAV file in coroutines that spread the work over frames, and
 * keeps a volume slider and mute button in step with stored preferences. A confirmed save goes
 * from saveCurrentTrack either straight to startWrite or first through reloadAndSave, and both
 * routes end in writeTrack. That coroutine shares output, partPath, progressWindow and
 * savedHandler with the failure path, Fail and DropPartialFile, and with OnDestroy. partPath is
 * set exactly while a partial file needs deleting, so any change to the write must keep it in step
 * with the file on disk.
 */
#include "App/Scripts/TrackFileWriter.h"

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/Scripts/UIMessageWindow.h"
#include "App/Scripts/UIProgressWindow.h"
#include "App/Scripts/UISizeLimitWindow.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Platform/ManagedRuntime/ManagedRegex.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace AppScripts
{
    using OrvanEngine::AudioClip;
    using OrvanEngine::Debug;
    using OrvanEngine::Object;
    using OrvanEngine::PlayerPrefs;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::ToUTF8;
    using StringRef = Ref<System::String>;

    namespace
    {
        constexpr char kNoRowLine[] = "TrackFileWriter: no track selected, nothing saved";
        constexpr char kWritingLine[] = "TrackFileWriter: writing ";
        constexpr char kDoneLine[] = "TrackFileWriter: done";
        constexpr char kDownloadErrorLine[] = "TrackFileWriter: download failed: ";
        constexpr char kFailedLine[] = "TrackFileWriter: nothing saved: ";
        constexpr char kCutShortLine[] = "TrackFileWriter: the save was cut short, nothing kept of ";
        // The receiver's prefix, then the last one the controller tries.
        constexpr char kFirstURLPrefix[] = "file://";
        constexpr char kSecondURLPrefix[] = "file:";
        // Removed: all but letters, digits, "_", "-" and spaces (so no
        // separator, dot or control character stays); runs of spaces
        // become the connector.
        constexpr char kNameStrip[] = "[^\\w \\-]";
        constexpr char kNameSpaces[] = " +";
        constexpr char kPercentSuffix[] = "%";
        constexpr std::int32_t kProgressStep = 20;
        constexpr std::int32_t kProgressScale = 1000;
        constexpr std::size_t kShownPathLength = 10;

        void Log(const std::string& line) { Debug::Log(line.c_str()); }

        // The view borrows the string's characters, so the string must outlive it. A null string
        // gives an empty view.
        std::u16string_view Units(const StringRef& text)
        {
            return text == nullptr ? std::u16string_view()
                                   : std::u16string_view(text->GetChars(), std::size_t(text->GetLength()));
        }

        // Stores the low byte first, whatever the host's byte order, and drops everything above 16
        // bits: 0x1234 becomes 0x34, 0x12.
        void PutU16(std::uint8_t* at, std::uint32_t value)
        {
            at[0] = std::uint8_t(value);
            at[1] = std::uint8_t(value >> 8);
        }

        // The low half goes first. PutU16 discards the upper bits itself, so value needs no mask:
        // 36 becomes 0x24, 0, 0, 0.
        void PutU32(std::uint8_t* at, std::uint32_t value)
        {
            PutU16(at, value);
            PutU16(at + 2, value >> 16);
        }

        // Logs the exception and returns its text, which writeTrack keeps in reason. A non-null
        // reason tested after the try block is how that coroutine knows a step failed.
        StringRef MessageOf(const ThrownScriptingException& thrown)
        {
            Debug::LogException(thrown.GetException());
            return thrown.GetException()->GetMessage();
        }
    }

    void TrackFileWriter::Start()
    {
        EventDelegate::Add(saveButton->clickEvents,
                           EventDelegate::MakeHandler<&TrackFileWriter::onSaveClicked>(Ref<TrackFileWriter>(this)));
    }

    void TrackFileWriter::onSaveClicked()
    {
        showConfirmWindow();
        // Counted at the click, before the user confirms, so the event numbers requests and not
        // finished files.
        Corvalin::EventManager::LogEvent(NewString(kSaveEvent));
    }

    // Nothing is written from here. The save starts only from the handler attached to this
    // window's own confirm button.
    void TrackFileWriter::showConfirmWindow()
    {
        const Ref<UISizeLimitWindow> window =
            LoomTools::AddChild(windowParent, confirmWindowPrefab)->GetComponent<UISizeLimitWindow>();
        window->SetValues(estimateSizeMB(), kSizeLimitMB);
        EventDelegate::Add(window->confirmButton->clickEvents,
                           EventDelegate::MakeHandler<&TrackFileWriter::saveCurrentTrack>(Ref<TrackFileWriter>(this)));
    }

    Ref<PlayerController> TrackFileWriter::Controller()
    {
        return GetComponent<PlayerController>();
    }

    // Both saveCurrentTrack and startWrite call this, and for a row without a path the two calls
    // fall in the same frame. That is why the stored play state is tested as well as the source.
    void TrackFileWriter::Pause()
    {
        // The controller pauses at its next frame: a second toggle before
        // then would ask for play again.
        if (GetComponent<OrvanEngine::AudioSource>()->get_isPlaying() &&
            PlayerPrefs::GetInt(NewString(PlayerController::playStateKey), 0) != 0)
            Controller()->togglePlay();
    }

    void TrackFileWriter::saveCurrentTrack()
    {
        const Ref<PlayerController> controller = Controller();
        const std::int32_t index = controller->selectedIndex;
        // Checked before Pause and before any window is made, so a save without a valid row leaves
        // playback and the screen as they were.
        if (controller->rows == nullptr || index < 0 || index >= controller->rows->Count())
        {
            Log(kNoRowLine);
            return;
        }
        Pause();
        if (Object::op_Implicit(savingToggle))
            savingToggle->GetComponent<UIToggle>()->set_value(true);
        const Ref<TrackRow> row = (*controller->rows)[index];
        const StringRef path = outputPath(row->clip->get_name());
        // Cleared first so that, with no prefab to make a new window from, this save does not
        // report to the window of an earlier one.
        progressWindow = nullptr;
        if (Object::op_Implicit(progressWindowPrefab))
            showProgressWindow(path);
        if (Object::op_Implicit(progressWindow))
            progressWindow->SetText(NewString(kPreparingText));
        if (row->path == nullptr || row->path->GetLength() == 0)
            startWrite(row->clip, path);
        else
            StartCoroutine(reloadAndSave(row->path, path));
    }

    void TrackFileWriter::showProgressWindow(StringRef path)
    {
        progressWindow = LoomTools::AddChild(windowParent, progressWindowPrefab)->GetComponent<UIProgressWindow>();
        // Reset before the early return: without a message prefab it stays null, and Fail then has
        // no handler to remove.
        savedHandler = nullptr;
        if (!Object::op_Implicit(messageWindowPrefab))
            return;
        // The closure holds its own references to the component and to path, so the message names
        // the file of this save even though it is shown long after this method returns.
        const Ref<TrackFileWriter> self(this);
        savedHandler = EventDelegate::New(
            Scripting::NewClosureDelegate<EventDelegate::Handler>([self, path] { self->showSavedMessage(path); }));
        EventDelegate::Add(progressWindow->onClosed, savedHandler);
    }

    void TrackFileWriter::showSavedMessage(StringRef path)
    {
        messageWindow = LoomTools::AddChild(windowParent, messageWindowPrefab)->GetComponent<UIMessageWindow>();
        messageWindow->SetText(NewString(kSavedText + ToUTF8(UIFileBrowser::FileName(path))));
    }

    // Loads the source file into a fresh clip and hands it to startWrite. Nothing has been created
    // on disk at this stage, so its failure passes a null path to Fail.
    Scripting::Enumerator TrackFileWriter::reloadAndSave(StringRef sourcePath, StringRef outputPath)
    {
        const Ref<TrackFileWriter> self(this);
        // Escaped as the controller loads it, so "#" or "%" in a name stay
        // in the path.
        const std::string escaped = ToUTF8(PlayerController::EscapePath(sourcePath));
        const char* const prefixes[] = {kFirstURLPrefix, kFirstURLPrefix, kSecondURLPrefix};
        Ref<OrvanEngine::WWW> download;
        for (const char* prefix : prefixes)
        {
            // A failed download is released only when another replaces it, so after the loop
            // download is the last one tried and its error can still be read.
            if (download != nullptr)
                download->Dispose();
            download = OrvanEngine::WWW::New(NewString(prefix + escaped));
            co_yield download;
            if (download->get_error() == nullptr)
                break;
            Log(kDownloadErrorLine + ToUTF8(download->get_error()));
        }

        const std::int32_t audioType = PlayerController::AudioTypeOf(sourcePath);

        const StringRef error = download->get_error();
        Ref<AudioClip> clip;
        if (error == nullptr)
            clip = download->GetAudioClip(false, false, audioType);
        // A download can report no error and still yield no usable clip. That case gets a reason
        // built from the source path, so the user sees a text either way.
        if (error != nullptr || !Object::IsAlive(clip.Get()))
        {
            const StringRef reason = error != nullptr ? error : NewString(kDownloadErrorLine + ToUTF8(sourcePath));
            download->Dispose();
            self->Fail(nullptr, reason);
            co_return;
        }
        while (download->get_progress() < 1.0f)
        {
            if (std::int32_t(download->get_progress() * 1000.0f) % 10 == 0)
                co_yield nullptr;
        }
        // Looks once a frame. writeTrack reads the clip's format and samples, so it must not start
        // on a clip that is still loading.
        while (!clip->get_isReadyToPlay())
            co_yield nullptr;
        // Tested again because frames have passed since the window was made and it may have been
        // destroyed meanwhile.
        if (Object::op_Implicit(self->progressWindow))
            self->progressWindow->SetText(NewString(kReloadedText));
        self->startWrite(clip, outputPath);
    }

    // Playback is stopped before writeTrack begins to run the clip through the EffectChain on this
    // same object.
    void TrackFileWriter::startWrite(Ref<AudioClip> clip, StringRef path)
    {
        Pause();
        GetComponent<OrvanEngine::AudioSource>()->Stop();
        StartCoroutine(writeTrack(path, clip));
    }

    // Runs in a fixed order: size check, partial file with an empty header, samples in chunks,
    // final header, close, rename. Each file step sits in its own try block and the yields stay
    // outside them.
    Scripting::Enumerator TrackFileWriter::writeTrack(StringRef path, Ref<AudioClip> clip)
    {
        const Ref<TrackFileWriter> self(this);
        Log(kWritingLine + ToUTF8(path));
        if (Object::op_Implicit(self->progressWindow))
        {
            // Shows the last 10 characters: "/data/track_2.wav" appears as "rack_2.wav". The
            // length test keeps the unsigned subtraction from wrapping on a shorter path.
            const std::u16string_view units = Units(path);
            self->progressWindow->SetText(
                NewString(units.substr(units.size() > kShownPathLength ? units.size() - kShownPathLength : 0)));
        }
        // The window starts (and may be closed) only after a frame.
        co_yield nullptr;
        const Ref<EffectChain> chain = self->GetComponent<EffectChain>();
        // sampleRate and channelCount must be set before the first WriteHeader, which reads them
        // from the fields.
        self->sampleRate = clip->get_frequency();
        const std::int32_t channels = clip->get_channels();
        self->channelCount = channels;
        // Checked before the file is made, so there is nothing to delete. For stereo the limit is
        // 1,073,741,812 frames, over 6.7 hours at 44,100 Hz.
        if (FileBytes(clip->get_samples(), channels) > kLargestFile)
        {
            self->Fail(nullptr, NewString(kTooLongText));
            co_return;
        }

        // Under a name of its own until whole, its header an empty track's:
        // a file cut short anywhere claims no more samples than it holds.
        const StringRef part = NewString(ToUTF8(path) + kPartExtension);
        StringRef reason;
        try
        {
            self->output = System::IO::FileStream::New(part, System::IO::FileStream::kModeCreate);
            // Set only once the stream exists, so OnDestroy never deletes a file this save did not
            // open.
            self->partPath = part;
            self->WriteHeader(kHeaderBytes);
        }
        catch (const ThrownScriptingException& thrown)
        {
            reason = MessageOf(thrown);
        }
        if (reason != nullptr)
        {
            self->Fail(part, reason);
            co_return;
        }

        // Counts single values, not frames, in 64 bits. Ten seconds of stereo at 44,100 Hz are
        // 882,000 values: 430 chunks of 2048 and a last one of 1360. An empty clip gives 0, which
        // skips the loop and with it the division by total.
        const std::int64_t total = std::int64_t(clip->get_samples()) * channels;
        const std::int32_t chunk = ChunkValues(channels);
        std::int64_t position = 0;
        std::int32_t chunks = 0;
        while (position < total)
        {
            const std::int32_t n = total - position < chunk ? std::int32_t(total - position) : chunk;
            Scripting::ArrayRef<float> values = Scripting::ArrayRef<float>::New(n);
            // The offset is in frames, hence the division. It is exact because ChunkValues returns
            // a multiple of channels, so position always falls on a frame boundary.
            clip->GetData(values, std::int32_t(position / channels));
            // The chain is optional; without one the clip's own samples are saved.
            if (Object::op_Implicit(chain))
                chain->ProcessBuffer(values, channels);
            try
            {
                self->ConvertAndWrite(values);
            }
            catch (const ThrownScriptingException& thrown)
            {
                reason = MessageOf(thrown);
            }
            if (reason != nullptr)
            {
                self->Fail(part, reason);
                co_return;
            }
            position += n;
            // The text changes only when the whole thousandths are a multiple of 20, so at most
            // every 2%. With 882,000 values the ninth chunk ends at 18,432, which gives 20 and
            // shows "2.1%". The last chunk gives 1000, so "100.0%" is always reached.
            const std::int64_t thousandths = position * kProgressScale / total;
            if (Object::op_Implicit(self->progressWindow) && thousandths % kProgressStep == 0)
            {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f%s", double(position) * 100.0 / double(total), kPercentSuffix);
                self->progressWindow->SetText(NewString(text));
            }
            // Gives the frame back after 40 chunks, which for stereo is 81,920 values or about
            // 0.93 s of sound at 44,100 Hz. More chunks per frame save faster but make each frame
            // longer.
            if (++chunks % kChunksPerFrame == 0)
                co_yield nullptr;
        }

        // The order matters. The length is read once all samples are in, the header is rewritten
        // while the file still has its partial name, and the stream is closed before the move.
        // output is cleared right after Close so that a failing Move does not lead to a second
        // Close, and partPath only after Move, so until then the file still counts as partial.
        try
        {
            const std::int64_t length = self->output->get_Length();
            self->output->Seek(0, System::IO::FileStream::kSeekBegin);
            self->WriteHeader(length);
            self->output->Close();
            self->output = nullptr;
            System::IO::File::Move(part, path);
            self->partPath = nullptr;
        }
        catch (const ThrownScriptingException& thrown)
        {
            reason = MessageOf(thrown);
        }
        if (reason != nullptr)
        {
            self->Fail(part, reason);
            co_return;
        }
        // No message is shown from here: it hangs on the window's onClosed, through savedHandler.
        if (Object::op_Implicit(self->progressWindow))
            self->progressWindow->Close();
        Log(kDoneLine);
        co_yield nullptr;
    }

    // The file is dealt with before the window is looked at, so the cleanup also happens when
    // there is no window. path is null when the save failed before creating a file.
    void TrackFileWriter::Fail(StringRef path, StringRef reason)
    {
        Log(kFailedLine + ToUTF8(reason));
        DropPartialFile(path);
        if (!Object::op_Implicit(progressWindow))
            return;
        // Must come before the close is scheduled, or closing the window would announce a file
        // that was not saved.
        if (savedHandler != nullptr)
            EventDelegate::Remove(progressWindow->onClosed, savedHandler);
        savedHandler = nullptr;
        progressWindow->SetText(reason);
        progressWindow->ScheduleClose();
    }

    // Closes before deleting, since some platforms refuse to delete an open file. Exceptions are
    // logged and go no further, so a failing Close does not prevent the delete. Clearing partPath
    // keeps OnDestroy from doing this again.
    void TrackFileWriter::DropPartialFile(StringRef path)
    {
        if (output != nullptr)
        {
            try
            {
                output->Close();
            }
            catch (const ThrownScriptingException& thrown)
            {
                Debug::LogException(thrown.GetException());
            }
            output = nullptr;
        }
        partPath = nullptr;
        if (path == nullptr)
            return;
        try
        {
            System::IO::File::Delete(path);
        }
        catch (const ThrownScriptingException& thrown)
        {
            Debug::LogException(thrown.GetException());
        }
    }

    void TrackFileWriter::OnDestroy()
    {
        // The write's coroutine ends with this component (the app quits, the
        // scene changes): what it wrote is no whole track.
        if (partPath == nullptr)
            return;
        // A copy is needed because DropPartialFile clears partPath, and the name is still used for
        // the log line.
        const StringRef part = partPath;
        DropPartialFile(part);
        // sizeof counts the terminating zero, so 5 characters come off: "/data/track.wav.part" is
        // logged as "/data/track.wav". partPath always ends in that extension, so the subtraction
        // cannot wrap.
        const std::u16string_view units = Units(part);
        Log(kCutShortLine + ToUTF8(NewString(units.substr(0, units.size() - (sizeof kPartExtension - 1)))));
    }

    // Limits the value to ±0.99 before scaling, so the result always fits 16 bits: 2.0 becomes
    // 32439 and -2.0 becomes -32439. The fraction is cut off, so 0.5 becomes 16383. NaN is caught
    // first because it passes both comparisons unchanged and its conversion to an integer is
    // undefined.
    std::int16_t TrackFileWriter::ToSample(float value)
    {
        if (std::isnan(value))
            return 0;
        const float clamped = value > kLimit ? kLimit : value < -kLimit ? -kLimit : value;
        return std::int16_t(clamped * kScale);
    }

    // One and two channels divide 2048 evenly. For six, 2048 / 6 * 6 gives 2046, which is 341
    // whole frames. Zero channels take the first branch and avoid the division.
    std::int32_t TrackFileWriter::ChunkValues(std::int32_t channels)
    {
        return channels <= 2 ? kChunkValues : kChunkValues / channels * channels;
    }

    // samples means frames per channel. It is 64-bit so the product does not overflow before the
    // caller compares it with kLargestFile.
    std::int64_t TrackFileWriter::FileBytes(std::int64_t samples, std::int32_t channels)
    {
        return kHeaderBytes + samples * channels * 2;
    }

    // Appends at the stream's current position, so it relies on WriteHeader having left that just
    // past the header. Each value takes two bytes; the cast to unsigned keeps the bit pattern, so
    // -1 is stored as 0xFF, 0xFF.
    void TrackFileWriter::ConvertAndWrite(Scripting::ArrayRef<float> values)
    {
        const std::int32_t count = values.Length();
        Scripting::ArrayRef<std::uint8_t> bytes = Scripting::ArrayRef<std::uint8_t>::New(std::intptr_t(count) * 2);
        for (std::int32_t i = 0; i < count; ++i)
            PutU16(&bytes[std::intptr_t(i) * 2], std::uint16_t(ToSample(values[i])));
        output->Write(bytes, 0, bytes.Length());
    }

    // length is the whole file's, header included. For 1,764,044 bytes the size at offset 4 is
    // 1,764,036 and the one at 40 is 1,764,000; for 44 they are 36 and 0, an empty track. It
    // overwrites only the first 44 bytes and leaves the stream right after them, where the first
    // chunk belongs.
    void TrackFileWriter::WriteHeader(std::int64_t length)
    {
        std::uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        PutU32(header + 4, std::uint32_t(length - 8));
        PutU32(header + 16, 16);
        PutU16(header + 20, 1);
        PutU16(header + 22, std::uint32_t(channelCount));
        PutU32(header + 24, std::uint32_t(sampleRate));
        // Bytes per second, two per value: 44,100 Hz stereo gives 176,400. The next field is the
        // size of one frame, here 4.
        PutU32(header + 28, std::uint32_t(sampleRate * channelCount * 2));
        PutU16(header + 32, std::uint32_t(channelCount * 2));
        PutU16(header + 34, 16);
        header[36] = 'd';
        header[37] = 'a';
        header[38] = 't';
        header[39] = 'a';
        PutU32(header + 40, std::uint32_t(length - kHeaderBytes));
        Scripting::ArrayRef<std::uint8_t> bytes = Scripting::ArrayRef<std::uint8_t>::New(kHeaderBytes);
        for (std::int32_t i = 0; i < kHeaderBytes; ++i)
            bytes[i] = header[i];
        output->Seek(0, System::IO::FileStream::kSeekBegin);
        output->Write(bytes, 0, kHeaderBytes);
    }

    // Counts 16-bit sample data without the header, in units of 1024 * 1024 bytes: ten seconds of
    // 44,100 Hz stereo come to about 1.68.
    float TrackFileWriter::estimateSizeMB()
    {
        const Ref<AudioClip> clip = GetComponent<OrvanEngine::AudioSource>()->get_clip();
        const std::int64_t bytes = std::int64_t(clip->get_samples()) * clip->get_channels() * 2;
        return float(double(bytes) / 1024.0 / 1024.0);
    }

    StringRef TrackFileWriter::outputFolder()
    {
        return OrvanEngine::Application::get_persistentDataPath();
    }

    // "My  Song (v1.2)" loses its brackets and dot, then becomes "My_Song_v12". Stripping comes
    // first so that spaces left side by side by a removed character still merge into one
    // connector.
    StringRef TrackFileWriter::sanitizeName(StringRef name)
    {
        using System::Text::RegularExpressions::Regex;
        const StringRef source = name == nullptr ? NewString("") : name;
        const StringRef stripped = Regex::Replace(source, NewString(kNameStrip), NewString(""));
        const StringRef joined = Regex::Replace(stripped, NewString(kNameSpaces), NewString(kConnector));
        std::string safe = ToUTF8(joined);
        // The controller sweeps names of its own prefix at start.
        if (safe.empty() || safe.rfind(PlayerController::kImportPrefix, 0) == 0)
            safe = kFallbackName + std::string(kConnector) + safe;
        // Runs after the fallback on purpose: an empty name has just become "track_" and ends up
        // as "track". A name with a trailing space loses its connector here too.
        if (safe.ends_with(kConnector))
            safe.pop_back();
        return NewString(safe);
    }

    StringRef TrackFileWriter::outputPath(StringRef name)
    {
        const std::string base = ToUTF8(outputFolder()) + kNameSeparator + ToUTF8(sanitizeName(name));
        StringRef path = NewString(base + kExtension);
        for (std::int32_t n = 1; System::IO::File::Exists(path); ++n)
            path = NewString(base + kConnector + std::to_string(n) + kExtension);
        return path;
    }

    // The handlers are attached last, so setting the slider to the stored value does not call
    // onSliderChanged and write the preference back.
    void VolumeSetting::Start()
    {
        const Ref<VolumeSetting> self(this);
        slider = GetComponent<UISlider>();
        const StringRef key = NewString(kVolumeKey);
        const float value = PlayerPrefs::HasKey(key) ? PlayerPrefs::GetFloat(key) : 1.0f;
        slider->set_value(value);
        // The source starts at the kept volume too, not only the slider.
        audioSource->set_volume(slider->get_value());
        EventDelegate::Add(muteButton->clickEvents, EventDelegate::MakeHandler<&VolumeSetting::onMuteClicked>(self));
        EventDelegate::Add(slider->onChange, EventDelegate::MakeHandler<&VolumeSetting::onSliderChanged>(self));
    }

    // The one place that carries a slider change to the source and the preference; onMuteClicked
    // moves only the slider and relies on this for the rest. Dragging to zero counts as muted.
    void VolumeSetting::onSliderChanged()
    {
        const float value = slider->get_value();
        audioSource->set_volume(value);
        PlayerPrefs::SetFloat(NewString(kVolumeKey), value);
        muted = value <= 0.0f;
    }

    void VolumeSetting::onMuteClicked()
    {
        if (muted)
        {
            muted = false;
            slider->set_value(PlayerPrefs::GetFloat(NewString(kSavedVolumeKey), 0.0f));
        }
        else
        {
            // Must be stored before the slider goes to zero, because the change handler then
            // overwrites the ordinary volume with 0. Muting at 0.7 keeps 0.7 under its own key,
            // and the next click puts the slider back there.
            PlayerPrefs::SetFloat(NewString(kSavedVolumeKey), slider->get_value());
            slider->set_value(0.0f);
            muted = true;
        }
    }
}
