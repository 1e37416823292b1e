/*
 * Opens media assets by URL and exports their files by copying. URLAssetWithURL finds the file
 * behind the URL, gathers what the song decoders and libavformat can tell about it in an
 * AVAssetProbe, and copies that into the asset, after which its methods only read. An export
 * session holds such an asset and does its work as an operation on one shared queue. The caller
 * sets the session's output path and type before starting the export, and reads status and error
 * in the completion.
 */
#include "Platform/MediaLibrary/AVAsset.h"

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/AudioCodecs.h"
#include "Platform/MediaLibrary/MovieCodecs.h"

#include <filesystem>

namespace fs = std::filesystem;

// These names are compared by content, since one side of each comparison is a std::string; the
// address of the array carries no meaning.
const char AVAssetExportPresetPassthrough[] = "AVAssetExportPresetPassthrough";
const char AVFileTypeQuickTimeMovie[] = "com.apple.quicktime-movie";
const char AVFileTypeWAVE[] = "com.microsoft.waveform-audio";
const char AVFileTypeAppleM4A[] = "com.apple.m4a-audio";
const char AVMediaTypeAudio[] = "soun";
const char AVMediaTypeVideo[] = "vide";

// What opening the asset's bytes found.
struct AVAssetProbe
{
    bool opened = false;
    bool playable = false;
    // Set only from ProbeMovie, so it stays invalid for a file that a song decoder reads but
    // libavformat does not open.
    CMTime duration = kCMTimeInvalid;
    std::vector<AVAssetTrack> tracks;
};

namespace
{
const char kFileURLPrefix[] = "file://";

bool IsNetworkURL(const std::string& url)
{
    // With a start position of 0, rfind can match only at the beginning, which makes it a prefix
    // test. The match is case-sensitive.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// What libavformat finds in the movie, beside the song decoders' audio.
void AddMovieTracks(AVAssetProbe& probe, const std::string& location)
{
    const MediaCodecs::MovieInfo info = MediaCodecs::ProbeMovie(location);
    // Leaves the probe as it was, so a track already found by the song decoders survives.
    if (!info.opened)
        return;
    probe.opened = true;
    probe.duration = info.duration;
    // Must be taken before the loop, which adds tracks itself; afterwards a movie's own video
    // track would look like a song track.
    const bool audioFromSongDecoder = !probe.tracks.empty();
    bool firstAudio = true;
    for (const MediaCodecs::MovieStream& stream : info.streams)
    {
        if (stream.video)
        {
            AVAssetTrack track;
            track.mediaType = AVMediaTypeVideo;
            track.trackID = stream.trackID;
            track.naturalSize = CGSize{double(stream.width), double(stream.height)};
            probe.tracks.push_back(track);
            probe.playable = probe.playable || stream.decodable;
        }
        else if (audioFromSongDecoder)
        {
            // The song decoders' track is this stream.
            if (firstAudio)
                probe.tracks.front().trackID = stream.trackID;
        }
        else
        {
            // The media type keeps its default, audio.
            AVAssetTrack track;
            track.naturalTimeScale = stream.sampleRate;
            track.channelCount = stream.channels;
            track.trackID = stream.trackID;
            probe.tracks.push_back(track);
            probe.playable = probe.playable || stream.decodable;
        }
        if (!stream.video)
            firstAudio = false;
    }
}
} // namespace

bool NSURLIsFileURL(const std::string& url)
{
    return url.rfind(kFileURLPrefix, 0) == 0 || (!url.empty() && url[0] == '/');
}

std::vector<AVAssetTrack> AVURLAsset::tracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AVAssetTrack> found;
    for (const AVAssetTrack& track : m_Tracks)
        if (track.mediaType == mediaType)
            found.push_back(track);
    return found;
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>&, std::function<void()> handler) const
{
    // The values were read when the asset was made; what stays asynchronous
    // is the answer, which never comes inside the call.
    if (handler)
        MainRunLoop::main().dispatchAsync(std::move(handler));
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::string* error) const
{
    // Nothing is ever loading: a key is either settled as loaded or has failed. The error text is
    // written only on failure, and an opened asset can still fail here for a key other than these
    // three.
    if (m_Opened && (key == "tracks" || key == "playable" || key == "duration"))
        return AVKeyValueStatusLoaded;
    if (error != nullptr)
        *error = m_Opened ? "Cannot Open" : "The requested URL was not found on this server.";
    return AVKeyValueStatusFailed;
}

void AVURLAsset::Take(const AVAssetProbe& probe)
{
    m_Opened = probe.opened;
    m_Playable = probe.playable;
    m_Duration = probe.duration;
    m_Tracks = probe.tracks;
}

// Tries the media library first, then file URLs and absolute paths. The library's flags apply only
// to its own items; for a plain file the asset counts as exportable and unprotected, and as
// readable if something decodes it.
std::shared_ptr<const AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url)
{
    auto asset = std::make_shared<AVURLAsset>();
    asset->m_URL = url;
    bool flaggedReadable = true;
    if (MPMediaItemPtr item = MPMediaLibrary::defaultLibrary().itemForAssetURL(url))
    {
        asset->m_FilePath = item->filePath;
        asset->m_Protected = item->hasProtectedContent;
        asset->m_Exportable = item->isExportable;
        flaggedReadable = item->isReadable;
    }
    else if (url.rfind(kFileURLPrefix, 0) == 0 || (!url.empty() && url[0] == '/'))
    {
        asset->m_FilePath = url[0] == '/' ? url : url.substr(sizeof(kFileURLPrefix) - 1);
        asset->m_Exportable = true;
    }
    std::error_code error;
    if (asset->m_FilePath.empty() || !fs::is_regular_file(asset->m_FilePath, error))
    {
        // An empty path is how the rest of the code recognises an asset without a file;
        // exportSessionWithAsset returns null for it.
        asset->m_FilePath.clear();
        asset->m_Exportable = false;
        if (IsNetworkURL(url))
        {
            AVAssetProbe probe;
            // A network movie can have tracks, a duration and be playable, yet it stays
            // unreadable, so AVAssetReader refuses it.
            AddMovieTracks(probe, url);
            asset->Take(probe);
        }
        return asset;
    }
    AVAssetProbe probe;
    if (std::unique_ptr<MediaCodecs::Decoder> decoder = MediaCodecs::OpenDecoder(asset->m_FilePath))
    {
        AVAssetTrack track;
        track.naturalTimeScale = decoder->rate;
        track.channelCount = decoder->channels;
        // Provisional; AddMovieTracks replaces it with the ID of the first audio stream if
        // libavformat opens the file too.
        track.trackID = 1;
        probe.tracks.push_back(track);
        probe.opened = probe.playable = true;
        asset->m_Readable = flaggedReadable;
    }
    // Has to follow the song decoder, because the presence of its track decides how audio streams
    // are treated.
    AddMovieTracks(probe, asset->m_FilePath);
    // A file of bytes no library reads still opens: it has no tracks and is
    // not playable.
    probe.opened = true;
    // Covers files that no song decoder opens but that have a decodable movie stream. A library
    // item flagged unreadable remains so.
    if (!asset->m_Readable && probe.playable)
        asset->m_Readable = flaggedReadable;
    asset->Take(probe);
    return asset;
}

NSOperationQueue& AVAssetExportSessionQueue()
{
    // Initialised once, even when several threads arrive together. Holding a pointer means no
    // destructor runs at process exit.
    static NSOperationQueue* queue = [] {
        auto* made = new NSOperationQueue();  // lives as long as the process
        made->setName(*NSString::stringWithUTF8String("com.apple.avfoundation.export"));
        return made;
    }();
    return *queue;
}

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::exportSessionWithAsset(AVAssetPtr asset,
                                                                                   const std::string& preset)
{
    if (asset == nullptr || preset != AVAssetExportPresetPassthrough || asset->filePath().empty())
        return nullptr;
    // The constructor is private, which rules out make_shared. The session must be owned by a
    // shared_ptr for shared_from_this to work during the export.
    return std::shared_ptr<AVAssetExportSession>(new AVAssetExportSession(std::move(asset)));
}

void AVAssetExportSession::determineCompatibleFileTypesWithCompletionHandler(
    std::function<void(std::vector<std::string>)> handler)
{
    // The handler is called without a check, so it must not be empty.
    AVAssetExportSessionQueue().addOperationWithBlock(
        [handler = std::move(handler)] { handler({AVFileTypeQuickTimeMovie}); });
}

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> completion)
{
    m_Status = AVAssetExportSessionStatusWaiting;
    // The operation holds a reference to the session, so the caller may drop its own before the
    // export has run. The output path and type are read when the operation runs, not at this call.
    std::shared_ptr<AVAssetExportSession> self = shared_from_this();
    AVAssetExportSessionQueue().addOperationWithBlock([self, completion = std::move(completion)] {
        self->m_Status = AVAssetExportSessionStatusExporting;
        std::error_code error;
        // The checks run from the request to the asset to the destination, and the first that
        // fails decides the error text. Nothing is written before all of them pass.
        if (self->outputPath.empty() || self->outputFileType != AVFileTypeQuickTimeMovie)
        {
            self->m_Status = AVAssetExportSessionStatusFailed;
            self->m_Error = "Operation Stopped";
        }
        else if (!self->m_Asset->isExportable() || self->m_Asset->hasProtectedContent())
        {
            self->m_Status = AVAssetExportSessionStatusFailed;
            self->m_Error = "Cannot Open";
        }
        else if (fs::exists(self->outputPath, error))
        {
            self->m_Status = AVAssetExportSessionStatusFailed;
            self->m_Error = "Cannot Save";
        }
        else if (!fs::copy_file(self->m_Asset->filePath(), self->outputPath, error))
        {
            // Removes what a failed copy may have left, so that a retry is not stopped by the
            // check for an existing file. The outcome of the removal is not reported.
            fs::remove(self->outputPath, error);
            self->m_Status = AVAssetExportSessionStatusFailed;
            self->m_Error = "The operation could not be completed";
        }
        else
            self->m_Status = AVAssetExportSessionStatusCompleted;
        if (completion)
            completion();
    });
}
