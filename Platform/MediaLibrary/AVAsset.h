#pragma once
// Stand-in for the device's media assets: an asset opened by URL (a library
// song's "ipod-library" URL, a "file://" URL, an absolute path, or an
// "http(s)" URL of a movie) with its protection, readability and
// exportability, its tracks (audio as the song decoders read it, video and
// the audio of movies as libavformat reads it), duration and playability,
// and the passthrough export session, which copies the asset's bytes.
// Completions of exports run on AVAssetExportSessionQueue(), a queue of the
// platform's own; the asynchronous loading of keys answers on the main run
// loop. Assets are immutable once opened; any thread.

#include "Platform/Host/UIGeometry.h"
#include "Platform/MediaLibrary/CMTime.h"
#include "Platform/MediaLibrary/MediaLibrary.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSOperationQueue;
struct AVAssetProbe;

extern const char AVMediaTypeAudio[];
extern const char AVMediaTypeVideo[];

struct AVAssetTrack
{
    int naturalTimeScale = 0;  // an audio track's sample rate
    int channelCount = 0;
    std::string mediaType = AVMediaTypeAudio;
    int trackID = 0;
    // A video track's frame size in pixels.
    CGSize naturalSize;
};

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

// [NSURL isFileURL] of the asset URLs: "file://" URLs and absolute paths.
bool NSURLIsFileURL(const std::string& url);

class AVURLAsset
{
public:
    // Never null: a URL naming nothing readable gives an unreadable asset
    // without tracks.
    static std::shared_ptr<const AVURLAsset> URLAssetWithURL(const std::string& url);

    const std::string& URL() const { return m_URL; }
    bool hasProtectedContent() const { return m_Protected; }
    bool isReadable() const { return m_Readable; }
    bool isExportable() const { return m_Exportable; }
    const std::vector<AVAssetTrack>& tracks() const { return m_Tracks; }
    std::vector<AVAssetTrack> tracksWithMediaType(const std::string& mediaType) const;
    // Invalid when the asset could not be opened or tells no duration.
    CMTime duration() const { return m_Duration; }
    // Some track has a decoder.
    bool isPlayable() const { return m_Playable; }
    // loadValuesAsynchronouslyForKeys:completionHandler: the handler runs
    // on a later turn of the main run loop, every key settled.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler) const;
    // "tracks", "playable" and "duration" load when the asset could be
    // opened; otherwise, and for other keys, they fail with the reason.
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::string* error) const;
    // The file the asset's bytes are in; empty when none.
    const std::string& filePath() const { return m_FilePath; }

private:
    void Take(const AVAssetProbe& probe);

    std::string m_URL;
    std::string m_FilePath;
    bool m_Protected = false;
    bool m_Readable = false;
    bool m_Exportable = false;
    bool m_Opened = false;
    bool m_Playable = false;
    CMTime m_Duration = kCMTimeInvalid;
    std::vector<AVAssetTrack> m_Tracks;
};

using AVAssetPtr = std::shared_ptr<const AVURLAsset>;

extern const char AVAssetExportPresetPassthrough[];
extern const char AVFileTypeQuickTimeMovie[];
extern const char AVFileTypeWAVE[];
extern const char AVFileTypeAppleM4A[];

enum AVAssetExportSessionStatus
{
    AVAssetExportSessionStatusUnknown = 0,
    AVAssetExportSessionStatusWaiting = 1,
    AVAssetExportSessionStatusExporting = 2,
    AVAssetExportSessionStatusCompleted = 3,
    AVAssetExportSessionStatusFailed = 4,
    AVAssetExportSessionStatusCancelled = 5,
};

class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession>
{
public:
    // Null for a preset other than passthrough or an asset without a file.
    static std::shared_ptr<AVAssetExportSession> exportSessionWithAsset(AVAssetPtr asset, const std::string& preset);

    std::string outputFileType;
    std::string outputPath;

    // The file types the session can write: the movie type, on the platform
    // queue.
    void determineCompatibleFileTypesWithCompletionHandler(std::function<void(std::vector<std::string>)> handler);
    // Copies the asset's bytes to outputPath (which must not exist) on the
    // platform queue, then calls the completion there.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> completion);
    AVAssetExportSessionStatus status() const { return m_Status; }
    // The error's localized description; empty without an error.
    const std::string& error() const { return m_Error; }

private:
    explicit AVAssetExportSession(AVAssetPtr asset) : m_Asset(std::move(asset)) {}

    AVAssetPtr m_Asset;
    AVAssetExportSessionStatus m_Status = AVAssetExportSessionStatusUnknown;
    std::string m_Error;
};

// Where export sessions run their work and completions (tests wait on it).
NSOperationQueue& AVAssetExportSessionQueue();
