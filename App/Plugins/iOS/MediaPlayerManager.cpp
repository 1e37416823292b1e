#include "App/Plugins/iOS/MediaPlayerManager.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Host/RunLoop.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
const char kReceiver[] = "MediaPlayerManager";

void Send(const char* method, const std::string& text)
{
    OrvanSendMessage(kReceiver, method, text.c_str());
}

// Names are taken as file names inside Documents: nothing that could name
// another folder.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool RefuseFileName(const std::string& name)
{
    if (IsPlainFileName(name))
        return false;
    Send("exportFailed", "invalid file name");
    return true;
}

void RemoveFile(const std::string& path)
{
    std::error_code error;
    fs::remove(path, error);
}

void AddText(rapidjson::Value& object, const char* key, const std::string& text, rapidjson::Document::AllocatorType& a)
{
    object.AddMember(rapidjson::StringRef(key),
                     rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), a), a);
}

// What the WAV and AAC settings share.
AVAudioSettings ExportSettings(std::uint32_t formatID, bool mono, float sampleRate)
{
    AVAudioSettings settings;
    settings.numbers[AVFormatIDKey] = formatID;
    settings.numbers[AVSampleRateKey] = sampleRate;
    settings.numbers[AVNumberOfChannelsKey] = mono ? 1 : 2;
    settings.numbers[AVChannelLayoutKey] = 1;
    settings.channelLayout = AVChannelLayoutRecord(mono ? kAudioChannelLayoutTag_Mono : kAudioChannelLayoutTag_Stereo);
    return settings;
}

// "%@" of a text that may be nil.
std::string FormatObject(const std::optional<std::string>& value)
{
    return value ? *value : "(null)";
}
} // namespace

std::string extractPropertyOrEmptyString(const std::optional<std::string>& value)
{
    return value.value_or("");
}

rapidjson::Value dictionaryRepresentation(const MPMediaItem& item, rapidjson::Document::AllocatorType& a)
{
    const AVAssetPtr asset = AVURLAsset::URLAssetWithURL(item.assetURL.value_or(""));
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("hasProtectedContent", asset->hasProtectedContent(), a);
    object.AddMember("isExportable", asset->isExportable(), a);
    object.AddMember("isReadable", asset->isReadable(), a);
    AddText(object, "artist", extractPropertyOrEmptyString(item.artist), a);
    AddText(object, "title", extractPropertyOrEmptyString(item.title), a);
    if (item.playbackDuration)
        object.AddMember("duration", *item.playbackDuration, a);
    AddText(object, "genre", extractPropertyOrEmptyString(item.genre), a);
    AddText(object, "album", extractPropertyOrEmptyString(item.albumTitle), a);
    AddText(object, "composer", extractPropertyOrEmptyString(item.composer), a);
    if (item.assetURL)
        AddText(object, "assetURL", *item.assetURL, a);
    // The stand-in library's own key: the device never gives one.
    if (!item.unreadableReason.empty())
        AddText(object, "unreadableReason", item.unreadableReason, a);
    return object;
}

rapidjson::Value arrayRepresentation(const MPMediaItemCollection& collection, rapidjson::Document::AllocatorType& a)
{
    rapidjson::Value array(rapidjson::kArrayType);
    for (const MPMediaItemPtr& item : collection.items)
        array.PushBack(dictionaryRepresentation(*item, a), a);
    return array;
}

struct MediaPlayerManager::ExportJob
{
    std::shared_ptr<AVAssetReader> assetReader;
    std::shared_ptr<AVAssetReaderAudioMixOutput> assetReaderOutput;
    std::shared_ptr<AVAssetWriter> assetWriter;
    std::shared_ptr<AVAssetWriterInput> assetWriterInput;
    std::string exportPath;
};

MediaPlayerManager& MediaPlayerManager::sharedManager()
{
    // Lives as long as the process: its queue may still be pumping at exit.
    static MediaPlayerManager* manager = new MediaPlayerManager();
    return *manager;
}

std::string MediaPlayerManager::jsonStringFromObject(const rapidjson::Value& object)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    if (!object.Accept(writer))
    {
        NSLog("jsonData was null, error: %s", "The data couldn't be written because it isn't in the correct format.");
        return "{}";
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

MPMusicPlayerController& MediaPlayerManager::musicPlayer()
{
    if (m_MusicPlayer != nullptr)
        return *m_MusicPlayer;
    MPMusicPlayerController* player = nullptr;
    if (shouldUseApplicationPlayer)
    {
        player = &MPMusicPlayerController::applicationMusicPlayer();
        player->setShuffleMode(MPMusicShuffleModeOff);
        player->setRepeatMode(MPMusicRepeatModeAll);
    }
    else
        player = &MPMusicPlayerController::iPodMusicPlayer();
    m_MusicPlayer = player;
    NSNotificationCenter::defaultCenter().addObserver(
        this, MPMusicPlayerControllerNowPlayingItemDidChangeNotification, [this, player](const NSNotification& n) {
            if (n.object == player)
                onSongChanged(n);
        });
    player->beginGeneratingPlaybackNotifications();
    return *player;
}

void MediaPlayerManager::useApplicationMusicPlayer(bool useApplicationPlayer)
{
    if (m_MusicPlayer != nullptr)
    {
        m_MusicPlayer->stop();
        NSNotificationCenter::defaultCenter().removeObserver(this);
        m_MusicPlayer = nullptr;
    }
    shouldUseApplicationPlayer = useApplicationPlayer;
}

void MediaPlayerManager::showMediaPicker()
{
    SetPlayerPause(true);
    picker = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
    picker->delegate = this;
    picker->allowsPickingMultipleItems = true;
    picker->prompt = "Add songs to play";
    picker->presentOnRootView(true);
}

void MediaPlayerManager::mediaPickerDidPickMediaItems(MPMediaPickerController&, const MPMediaItemCollection* collection)
{
    if (collection == nullptr)
        Send("mediaPlayerDidCancel", "");
    else if (doNotUseMediaPlayerToPlayFiles)
    {
        rapidjson::Document document;
        Send("mediaPlayerDidPickRawMediaItems",
             jsonStringFromObject(arrayRepresentation(*collection, document.GetAllocator())));
    }
    else
    {
        totalItemsInPlaylist = static_cast<std::int32_t>(collection->count());
        musicPlayer().setQueueWithItemCollection(*collection);
        musicPlayer().play();
        Send("mediaPlayerDidPickMediaItems", std::to_string(totalItemsInPlaylist));
    }
    MPMediaPickerController::dismissFromRootView(true);
    SetPlayerPause(false);
}

void MediaPlayerManager::mediaPickerDidCancel(MPMediaPickerController&)
{
    totalItemsInPlaylist = 0;
    MPMediaPickerController::dismissFromRootView(true);
    SetPlayerPause(false);
    Send("mediaPlayerDidCancel", "");
}

bool MediaPlayerManager::isPlaying()
{
    return musicPlayer().playbackState() == MPMusicPlaybackStatePlaying;
}

void MediaPlayerManager::play()
{
    const MPMusicPlaybackState state = musicPlayer().playbackState();
    if (state == MPMusicPlaybackStateStopped || state == MPMusicPlaybackStatePaused)
        musicPlayer().play();
}

void MediaPlayerManager::pause()
{
    if (musicPlayer().playbackState() == MPMusicPlaybackStatePlaying)
        musicPlayer().pause();
}

void MediaPlayerManager::stop()
{
    const MPMusicPlaybackState state = musicPlayer().playbackState();
    if (state == MPMusicPlaybackStatePlaying || state == MPMusicPlaybackStatePaused)
        musicPlayer().stop();
}

std::string MediaPlayerManager::getCurrentTrack()
{
    const MPMediaItemPtr item = musicPlayer().nowPlayingItem();
    if (item == nullptr)
        return "|||";
    return FormatObject(item->artist) + "|||" + FormatObject(item->title);
}

std::string MediaPlayerManager::getPlaylists()
{
    std::string text;
    for (const MPMediaPlaylist& playlist : MPMediaQuery::playlistsQuery().collections())
        text += std::to_string(playlist.persistentID) + "|||" + playlist.name + "||||";
    return text;
}

void MediaPlayerManager::playPlaylistWithId(std::uint64_t persistentID)
{
    MPMediaQuery query = MPMediaQuery::playlistsQuery();
    query.filterPersistentID(persistentID);
    const std::vector<MPMediaPlaylist> found = query.collections();
    if (found.empty())
        return;
    totalItemsInPlaylist = static_cast<std::int32_t>(found.front().count());
    musicPlayer().setQueueWithItemCollection(found.front());
    musicPlayer().play();
}

std::string MediaPlayerManager::searchForSongTitle(const std::optional<std::string>& title,
                                                   const std::optional<std::string>& albumTitle,
                                                   const std::optional<std::string>& artist)
{
    MPMediaQuery query = MPMediaQuery::songsQuery();
    if (title)
        query.addFilterPredicate({MPMediaItemProperty::Title, *title});
    if (albumTitle)
        query.addFilterPredicate({MPMediaItemProperty::AlbumTitle, *albumTitle});
    if (artist)
        query.addFilterPredicate({MPMediaItemProperty::Artist, *artist});
    rapidjson::Document document;
    return jsonStringFromObject(arrayRepresentation(MPMediaItemCollection{query.items()}, document.GetAllocator()));
}

bool MediaPlayerManager::isAssetClearForExport(const AVURLAsset& asset)
{
    if (asset.hasProtectedContent() || !asset.isReadable())
    {
        Send("exportFailed", "audio file contains protected content");
        return false;
    }
    if (!asset.isExportable())
    {
        Send("exportFailed", "audio file is not exportable");
        return false;
    }
    return true;
}

std::string MediaPlayerManager::documentsPath(const std::string& fileName)
{
    return NSHomeDirectory() + "/Documents/" + fileName;
}

void MediaPlayerManager::exportAssetAtUrl(const std::string& url, const std::string& fileName)
{
    if (RefuseFileName(fileName))
        return;
    const AVAssetPtr asset = AVURLAsset::URLAssetWithURL(url);
    if (!isAssetClearForExport(*asset))
        return;
    std::shared_ptr<AVAssetExportSession> session =
        AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough);
    if (session == nullptr)
    {
        Send("exportFailed", "unknown status");
        return;
    }
    session->determineCompatibleFileTypesWithCompletionHandler([](std::vector<std::string> types) {
        std::string list;
        for (const std::string& type : types)
            list += (list.empty() ? "" : ", ") + type;
        NSLog("compatibleFileTypes: (%s)", list.c_str());
    });
    session->outputFileType = AVFileTypeQuickTimeMovie;
    const std::string finalPath = documentsPath(fileName);
    const std::string targetPath = finalPath + ".mov";
    std::error_code error;
    fs::create_directories(fs::path(finalPath).parent_path(), error);
    RemoveFile(targetPath);
    session->outputPath = targetPath;
    session->exportAsynchronouslyWithCompletionHandler([session, targetPath, finalPath] {
        switch (session->status())
        {
        case AVAssetExportSessionStatusUnknown:
            Send("exportFailed", "unknown status");
            break;
        case AVAssetExportSessionStatusCompleted:
        {
            std::error_code moveError;
            if (!fs::exists(targetPath, moveError))
            {
                Send("exportFailed", "");
                break;
            }
            // Only the suffix this export added comes off: ".mov" inside the
            // caller's own name stays.
            RemoveFile(finalPath);
            fs::rename(targetPath, finalPath, moveError);
            if (moveError)
            {
                RemoveFile(targetPath);
                Send("exportFailed", moveError.message());
                break;
            }
            Send("exportedFileFromLibrary", finalPath);
            break;
        }
        case AVAssetExportSessionStatusFailed:
            Send("exportFailed", session->error());
            break;
        default:
            break;
        }
    });
}

void MediaPlayerManager::exportWavAssetAtUrl(const std::string& url, const std::string& fileName, bool mono,
                                             int bitDepth, float sampleRate)
{
    AVAudioSettings settings = ExportSettings(kAudioFormatLinearPCM, mono, sampleRate);
    settings.numbers[AVLinearPCMBitDepthKey] = bitDepth;
    settings.numbers[AVLinearPCMIsNonInterleaved] = 0;
    settings.numbers[AVLinearPCMIsFloatKey] = 0;
    settings.numbers[AVLinearPCMIsBigEndianKey] = 0;
    exportAssetAtUrl(url, fileName, settings, AVFileTypeWAVE);
}

void MediaPlayerManager::exportAACAssetAtUrl(const std::string& url, const std::string& fileName, bool mono,
                                             int bitRate, float sampleRate)
{
    AVAudioSettings settings = ExportSettings(kAudioFormatMPEG4AAC, mono, sampleRate);
    settings.numbers[AVEncoderBitRateKey] = bitRate;
    exportAssetAtUrl(url, fileName, settings, AVFileTypeAppleM4A);
}

void MediaPlayerManager::exportAssetAtUrl(const std::string& url, const std::string& fileName,
                                          const AVAudioSettings& settings, const std::string& outputFileType)
{
    if (RefuseFileName(fileName))
        return;
    const AVAssetPtr asset = AVURLAsset::URLAssetWithURL(url);
    if (!isAssetClearForExport(*asset))
        return;

    // The pump hops to the main queue: make sure it knows which thread that is.
    MainRunLoop::main();
    auto job = std::make_shared<ExportJob>();
    const auto fail = [&job](const std::string& text) {
        Send("exportFailed", text);
        cleanupWavExport(*job);
    };
    std::string error;
    job->assetReader = AVAssetReader::assetReaderWithAsset(asset, &error);
    if (job->assetReader == nullptr)
        return fail(error);
    job->assetReaderOutput = AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(asset->tracks(), nullptr);
    if (!job->assetReader->canAddOutput(*job->assetReaderOutput))
        return fail("can't add reader output");
    job->assetReader->addOutput(job->assetReaderOutput);

    job->exportPath = documentsPath(fileName);
    std::error_code folderError;
    fs::create_directories(fs::path(job->exportPath).parent_path(), folderError);
    RemoveFile(job->exportPath);
    job->assetWriter = AVAssetWriter::assetWriterWithPath(job->exportPath, outputFileType, &error);
    if (job->assetWriter == nullptr)
        return fail(error);
    job->assetWriterInput = AVAssetWriterInput::assetWriterInputWithMediaType(settings);
    if (!job->assetWriter->canAddInput(*job->assetWriterInput))
        return fail("can't add writer input");
    job->assetWriter->addInput(job->assetWriterInput);
    job->assetWriterInput->expectsMediaDataInRealTime = false;

    job->assetWriter->startWriting();
    job->assetReader->startReading();
    job->assetWriter->startSessionAtSourceTime(0, asset->tracks().front().naturalTimeScale);
    job->assetWriterInput->requestMediaDataWhenReadyOnQueue(conversionQueue(), [this, job] { Pump(job); });
}

void MediaPlayerManager::Pump(const std::shared_ptr<ExportJob>& job)
{
    AVAssetReader& reader = *job->assetReader;
    AVAssetWriter& writer = *job->assetWriter;
    AVAssetWriterInput& input = *job->assetWriterInput;
    bool appended = true;
    while (input.isReadyForMoreMediaData() && reader.status() == AVAssetReaderStatusReading)
    {
        CMSampleBufferPtr buffer = job->assetReaderOutput->copyNextSampleBuffer();
        if (buffer == nullptr)
            break;
        if (!input.appendSampleBuffer(*buffer))
        {
            appended = false;
            break;
        }
    }
    input.markAsFinished();
    writer.finishWriting();

    // Only a source read to its end into a completed file is a success.
    std::string failure;
    if (!appended || writer.status() != AVAssetWriterStatusCompleted)
        failure = writer.error().empty() ? "can't write audio" : writer.error();
    else if (reader.status() != AVAssetReaderStatusCompleted)
        failure = reader.error().empty() ? "can't read audio" : reader.error();
    if (!failure.empty())
        RemoveFile(job->exportPath);

    MainRunLoop::main().dispatchSync([this, &job, &failure] {
        if (!failure.empty())
            Send("exportFailed", failure);
        else if (delegate != nullptr)
            delegate->exportComplete(job->exportPath);
        else
            Send("exportedFileFromLibrary", job->exportPath);
    });
    cleanupWavExport(*job);
}

void MediaPlayerManager::cleanupWavExport(ExportJob& job)
{
    job.assetReaderOutput = nullptr;
    job.assetReader = nullptr;
    job.assetWriterInput = nullptr;
    job.assetWriter = nullptr;
    job.exportPath.clear();
}

NSOperationQueue& MediaPlayerManager::conversionQueue()
{
    if (m_ConversionQueue == nullptr)
    {
        m_ConversionQueue = std::make_unique<NSOperationQueue>();
        m_ConversionQueue->setName(*NSString::stringWithUTF8String("conversionQueue"));
        m_ConversionQueue->setMaxConcurrentOperationCount(1);
    }
    return *m_ConversionQueue;
}

void MediaPlayerManager::onSongChanged(const NSNotification&)
{
    Send("mediaPlayerSongDidChange", "");
}

void MediaPlayerManager::resetForTesting()
{
    useApplicationMusicPlayer(true);
    picker = nullptr;
    totalItemsInPlaylist = 0;
    doNotUseMediaPlayerToPlayFiles = false;
    delegate = nullptr;
}
