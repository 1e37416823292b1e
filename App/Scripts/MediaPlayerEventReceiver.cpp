/*
 * Turns the plug-in's text messages into class-wide events and loads audio files through a
 * coroutine. Each handler reads its static event, and if there are listeners converts the text as
 * needed and invokes them. Adding or removing a listener, or starting a load, first goes through
 * InitializeClass, which sees to it that the receiver object exists. The events are static, so
 * they do not depend on one instance; ResetStatics drops them together with the initialised flag.
 */
#include "App/Scripts/MediaPlayerEventReceiver.h"

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <limits>
#include <string>
#include <string_view>

namespace AppScripts
{
    using OrvanEngine::AudioClip;
    using OrvanEngine::Debug;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        constexpr char kPickedTrackPrefix[] = "MediaPlayerEventReceiver: picked ";
        constexpr char kFileURLPrefix[] = "file://";
        constexpr char kDownloadedLine[] = "MediaPlayerEventReceiver: audio file downloaded";
        constexpr char kNoClip[] = "no audio clip in the file";
        constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

        // The managed library's integer reading: white space around, one
        // optional sign, decimal digits.
        std::int32_t ParseInt32(const StringRef& text)
        {
            // Null and empty are different errors: null raises an argument exception, while an
            // empty or blank text raises a format exception further down.
            if (text == nullptr)
                RaiseArgumentNullException("s");
            const std::string utf8 = Scripting::ToUTF8(text);
            std::string_view digits(utf8);
            // Trims both ends: in " 12 " the first position is 1 and the last 2, which leaves two
            // characters. A blank text has no first position and becomes an empty view, caught by
            // the check after the sign.
            const std::size_t first = digits.find_first_not_of(kWhiteSpace);
            digits = first == std::string_view::npos
                         ? std::string_view()
                         : digits.substr(first, digits.find_last_not_of(kWhiteSpace) - first + 1);
            bool negative = false;
            if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            {
                // Only one sign is taken off. In "+-5" the minus is left over and fails the digit
                // test.
                negative = digits.front() == '-';
                digits.remove_prefix(1);
            }
            if (digits.empty())
                RaiseManagedException("System", "FormatException", "Input string was not in a correct format.");
            // Summed in 64 bits and checked after each digit, so the sum itself cannot overflow
            // however long the text is.
            std::int64_t value = 0;
            for (char c : digits)
            {
                if (c < '0' || c > '9')
                    RaiseManagedException("System", "FormatException", "Input string was not in a correct format.");
                value = value * 10 + (c - '0');
                // The limit is one above the largest value, 2147483648, because the sign is
                // applied later and "-2147483648" is valid. The check runs per digit, so a text
                // that is too large raises here even if a wrong character follows.
                if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
                    RaiseManagedException("System", "OverflowException",
                                          "Value was either too large or too small for an Int32.");
            }
            if (negative)
                value = -value;
            // Catches the one value the loop lets through wrongly signed: 2147483648 without a
            // minus.
            if (value > std::numeric_limits<std::int32_t>::max())
                RaiseManagedException("System", "OverflowException",
                                      "Value was either too large or too small for an Int32.");
            return std::int32_t(value);
        }

        StringRef FileURL(const StringRef& path)
        {
            const std::string text = Scripting::ToUTF8(path);
            return Scripting::NewString(text.rfind(kFileURLPrefix, 0) == 0 ? text : kFileURLPrefix + text);
        }

        // Locals are managed references only: the frame may be reclaimed
        // without running destructors.
        Scripting::Enumerator LoadAudioClip(StringRef url, Ref<MediaPlayerEventReceiver::ClipLoadedHandler> callback)
        {
            const Ref<OrvanEngine::WWW> download = OrvanEngine::WWW::New(url);
            // The coroutine rests here until the download is done; its error and clip are read
            // only after that.
            co_yield download;
            const StringRef error = download->get_error();
            // A null error means success. Each branch calls back exactly once.
            if (error != nullptr)
            {
                callback->Invoke(false, error, nullptr);
            }
            else
            {
                Debug::Log(kDownloadedLine);
                const Ref<AudioClip> clip = download->get_audioClip();
                // A file that makes no clip is a failure too: the caller is
                // waiting for an answer either way.
                if (OrvanEngine::Object::IsAlive(clip.Get()))
                    callback->Invoke(true, nullptr, clip);
                else
                    callback->Invoke(false, Scripting::NewString(kNoClip), nullptr);
            }
            // Disposed after the callback has returned, so the download still exists while the
            // listener takes over the clip.
            download->Dispose();
        }
    }

    void MediaPlayerEventReceiver::InitializeClass()
    {
        if (s_ClassInitialized)
            return;
        // Set first: making the receiver adds this class's component.
        s_ClassInitialized = true;
        ensureInstance<MediaPlayerEventReceiver>();
    }

    // Clearing the flag along with the events means the next add, remove or load runs
    // ensureInstance again.
    void MediaPlayerEventReceiver::ResetStatics()
    {
        mediaPlayerDidPickMediaItemsEvent = nullptr;
        mediaPlayerDidCancelEvent = nullptr;
        mediaPlayerSongDidChangeEvent = nullptr;
        mediaPlayerDidPickRawMediaItemsEvent = nullptr;
        exportedFileFromLibraryEvent = nullptr;
        exportFailedEvent = nullptr;
        s_ClassInitialized = false;
    }

// Each expansion defines the add and remove pair for one event. Combine and Remove return the
// resulting delegate and do not change the one passed in, so the result must be stored back.
// Removing initialises the class too, even if nothing was ever added.
#define ORVAN_MEDIA_EVENT(event, Handler)                                                 \
    void MediaPlayerEventReceiver::add_##event(Ref<Handler> handler)                      \
    {                                                                                     \
        InitializeClass();                                                                \
        event = Scripting::Combine(event, handler);                                       \
    }                                                                                     \
    void MediaPlayerEventReceiver::remove_##event(Ref<Handler> handler)                   \
    {                                                                                     \
        InitializeClass();                                                                \
        event = Scripting::Remove(event, handler);                                        \
    }
    ORVAN_MEDIA_EVENT(mediaPlayerDidPickMediaItemsEvent, CountHandler)
    ORVAN_MEDIA_EVENT(mediaPlayerDidCancelEvent, NoticeHandler)
    ORVAN_MEDIA_EVENT(mediaPlayerSongDidChangeEvent, NoticeHandler)
    ORVAN_MEDIA_EVENT(mediaPlayerDidPickRawMediaItemsEvent, TracksHandler)
    ORVAN_MEDIA_EVENT(exportedFileFromLibraryEvent, TextHandler)
    ORVAN_MEDIA_EVENT(exportFailedEvent, TextHandler)
#undef ORVAN_MEDIA_EVENT

    void MediaPlayerEventReceiver::mediaPlayerDidPickMediaItems(StringRef count)
    {
        // The local reference keeps the delegate alive while it is called, even if a listener
        // removes itself and so replaces the static. The count is parsed before the call, so a bad
        // text reaches no listener.
        if (const Ref<CountHandler> listeners = mediaPlayerDidPickMediaItemsEvent)
            listeners->Invoke(ParseInt32(count));
    }

    void MediaPlayerEventReceiver::mediaPlayerDidCancel(StringRef)
    {
        if (const Ref<NoticeHandler> listeners = mediaPlayerDidCancelEvent)
            listeners->Invoke();
    }

    void MediaPlayerEventReceiver::mediaPlayerSongDidChange(StringRef)
    {
        if (const Ref<NoticeHandler> listeners = mediaPlayerSongDidChangeEvent)
            listeners->Invoke();
    }

    void MediaPlayerEventReceiver::mediaPlayerDidPickRawMediaItems(StringRef json)
    {
        // Read once, before the parse: with no listeners the text is neither parsed nor logged.
        const Ref<TracksHandler> listeners = mediaPlayerDidPickRawMediaItemsEvent;
        if (listeners == nullptr)
            return;
        const Ref<MediaTrack::List> tracks = MediaTrack::listFromJson(json);
        // Each track is logged before any listener runs, so the log shows what was picked even if
        // a listener raises.
        for (std::int32_t i = 0; i < tracks->Count(); ++i)
            Debug::Log((kPickedTrackPrefix + Scripting::ToUTF8((*tracks)[i]->ToString())).c_str());
        listeners->Invoke(tracks);
    }

    void MediaPlayerEventReceiver::exportedFileFromLibrary(StringRef path)
    {
        // The text is passed on unparsed, so listeners get it just as the message carried it.
        if (const Ref<TextHandler> listeners = exportedFileFromLibraryEvent)
            listeners->Invoke(path);
    }

    void MediaPlayerEventReceiver::exportFailed(StringRef reason)
    {
        if (const Ref<TextHandler> listeners = exportFailedEvent)
            listeners->Invoke(reason);
    }

    Ref<System::Object> MediaPlayerEventReceiver::loadAudioClipFromFile(StringRef path, Ref<ClipLoadedHandler> callback)
    {
        InitializeClass();
        // The path is made a URL before the coroutine is created, so the coroutine deals only with
        // URLs. The caller gets the coroutine object back.
        return LoadAudioClip(FileURL(path), callback);
    }
}
