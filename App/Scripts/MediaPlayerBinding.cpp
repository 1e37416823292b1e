/*
 * Forwards each static call to one C function of the plug-in, behind the platform test in
 * OnDevice. CText and TakeText carry texts across the border: the first lends a UTF-8 copy for the
 * length of a call, the second takes over a returned buffer and frees it. Answers that hold tracks
 * or playlists are parsed by MediaTrack and MediaPlaylist. The class keeps no state of its own, so
 * each call stands alone.
 */
#include "App/Scripts/MediaPlayerBinding.h"

#include "App/Plugins/iOS/MediaPlayerManagerBindings.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace AppScripts
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        // A script text as a C text for one call; null stays null.
        class CText
        {
        public:
            explicit CText(const StringRef& text)
            {
                // An empty text still makes a string, so the plug-in gets a pointer to "" for it
                // and a null pointer only for null.
                if (text != nullptr)
                    m_Text = Scripting::ToUTF8(text);
            }
            // The pointer belongs to this object and dies with it. The callers create the object
            // inside the call's argument list, where it lives until the whole expression ends;
            // storing the pointer would leave it dangling.
            const char* get() const { return m_Text ? m_Text->c_str() : nullptr; }

        private:
            std::optional<std::string> m_Text;
        };

        // The plug-in's heap copy as UTF-8, released with free; none for null.
        std::optional<std::string> TakeText(char* text)
        {
            if (text == nullptr)
                return std::nullopt;
            // Ownership is taken before the copy, so the buffer is released even if building the
            // string throws. It must be free, not delete, because the memory comes from the C
            // side.
            const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
            return std::string(owned.get());
        }
    }

    // Asks the engine on each call and caches nothing.
    bool MediaPlayerBinding::OnDevice()
    {
        return OrvanEngine::Application::get_platform() == kDevicePlatform;
    }

    void MediaPlayerBinding::useApplicationMusicPlayer(bool useApplicationPlayer)
    {
        // The C function takes a number for the flag, hence 1 or 0.
        if (OnDevice())
            _mediaPlayerManagerUseApplicationMusicPlayer(useApplicationPlayer ? 1 : 0);
    }

    void MediaPlayerBinding::showMediaPicker()
    {
        if (OnDevice())
            _mediaPlayerManagerShowMediaPicker();
    }

    void MediaPlayerBinding::play()
    {
        if (OnDevice())
            _mediaPlayerManagerPlay();
    }

    void MediaPlayerBinding::pause()
    {
        if (OnDevice())
            _mediaPlayerManagerPause();
    }

    void MediaPlayerBinding::stop()
    {
        if (OnDevice())
            _mediaPlayerManagerStop();
    }

    void MediaPlayerBinding::skipToNextItem()
    {
        if (OnDevice())
            _mediaPlayerManagerSkipToNextItem();
    }

    void MediaPlayerBinding::skipToPreviousItem()
    {
        if (OnDevice())
            _mediaPlayerManagerSkipToPreviousItem();
    }

    void MediaPlayerBinding::skipToBeginning()
    {
        if (OnDevice())
            _mediaPlayerManagerSkipToBeginning();
    }

    void MediaPlayerBinding::beginSeekingForward()
    {
        if (OnDevice())
            _mediaPlayerManagerBeginSeekingForward();
    }

    void MediaPlayerBinding::beginSeekingBackward()
    {
        if (OnDevice())
            _mediaPlayerManagerBeginSeekingBackward();
    }

    void MediaPlayerBinding::endSeeking()
    {
        if (OnDevice())
            _mediaPlayerManagerEndSeeking();
    }

    // Off the device the answer is 0, which a caller cannot tell from a volume that is turned
    // fully down.
    float MediaPlayerBinding::getVolume()
    {
        return OnDevice() ? _mediaPlayerManagerGetVolume() : 0.0f;
    }

    void MediaPlayerBinding::setVolume(float volume)
    {
        if (OnDevice())
            _mediaPlayerManagerSetVolume(volume);
    }

    Ref<MediaTrack> MediaPlayerBinding::currentTrack()
    {
        if (!OnDevice())
            return MediaTrack::New();
        const std::optional<std::string> text = TakeText(_mediaPlayerManagerGetCurrentTrack());
        // Only a null answer becomes the empty track here; an empty text is still a text and goes
        // to the parser.
        return text ? MediaTrack::FromTrackText(*text) : MediaTrack::New();
    }

    std::int32_t MediaPlayerBinding::numberOfItemsInPlaylist()
    {
        return OnDevice() ? _mediaPlayerManagerNumberOfItemsInPlaylist() : 0;
    }

    bool MediaPlayerBinding::isPlaying()
    {
        // The platform test stands first, so short-circuiting keeps the plug-in from being called
        // elsewhere. Any non-zero answer counts as true.
        return OnDevice() && _mediaPlayerManagerIsPlaying() != 0;
    }

    Ref<MediaPlaylist::List> MediaPlayerBinding::getPlaylists()
    {
        if (!OnDevice())
            return Scripting::NewList<Ref<MediaPlaylist>>();
        const std::optional<std::string> text = TakeText(_mediaPlayerManagerGetPlaylists());
        // Unlike currentTrack, a null answer is handed to the parser as an empty text, so both
        // cases take the same path and give a list.
        return MediaPlaylist::ListFromPlaylistsText(text ? *text : std::string());
    }

    void MediaPlayerBinding::playPlaylistWithId(StringRef persistentID)
    {
        if (OnDevice())
            _mediaPlayerManagerPlayPlaylistWithId(CText(persistentID).get());
    }

    void MediaPlayerBinding::setRepeatAndShuffleMode(std::int32_t repeatMode, std::int32_t shuffleMode)
    {
        // Both mode numbers go through as they are, with no range check here.
        if (OnDevice())
            _mediaPlayerManagerSetRepeatAndShuffle(repeatMode, shuffleMode);
    }

    bool MediaPlayerBinding::systemPlayerIsPlaying()
    {
        return OnDevice() && _mediaPlayerManagerSystemPlayerIsPlaying() != 0;
    }

    void MediaPlayerBinding::setDoNotUseMediaPlayerToPlayFiles(bool doNotUse)
    {
        if (OnDevice())
            _mediaPlayerManagerSetDoNotUseMediaPlayerToPlayFiles(doNotUse ? 1 : 0);
    }

    Ref<MediaTrack::List> MediaPlayerBinding::searchForSong(StringRef title, StringRef artist, StringRef albumTitle)
    {
        if (!OnDevice())
            return Scripting::NewList<Ref<MediaTrack>>();
        // The three temporaries live until this full expression ends, so their pointers hold
        // during the search and while TakeText copies the result.
        const std::optional<std::string> json = TakeText(
            _mediaPlayerManagerSearchForSong(CText(title).get(), CText(artist).get(), CText(albumTitle).get()));
        // A null answer means no matches. Any other answer is parsed, an empty text included, so
        // it can raise where null does not.
        return json ? MediaTrack::ListFromJson(*json) : Scripting::NewList<Ref<MediaTrack>>();
    }

    void MediaPlayerBinding::exportAsset(StringRef assetURL, StringRef fileName)
    {
        if (OnDevice())
            _mediaPlayerManagerExportAsset(CText(assetURL).get(), CText(fileName).get());
    }

    // The flag has no name because nothing reads it: the constant 1 goes to the plug-in in its
    // place, and the bit depth is fixed as well. Only the sample rate is the caller's choice.
    void MediaPlayerBinding::exportWavAsset(StringRef assetURL, StringRef fileName, bool, float sampleRate)
    {
        constexpr int kBitDepth = 16;
        if (OnDevice())
            _mediaPlayerManagerExportWavAsset(CText(assetURL).get(), CText(fileName).get(), 1, kBitDepth, sampleRate);
    }

    // Here the bit rate takes the place of the WAV export's fixed depth and comes from the caller,
    // as the sample rate does; the unnamed flag is again replaced by 1.
    void MediaPlayerBinding::exportAACAsset(StringRef assetURL, StringRef fileName, bool, std::int32_t bitRate,
                                            float sampleRate)
    {
        if (OnDevice())
            _mediaPlayerManagerExportAACAsset(CText(assetURL).get(), CText(fileName).get(), 1, bitRate, sampleRate);
    }
}
