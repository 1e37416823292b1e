#include "Platform/MediaLibrary/AVAsset.h"

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/MediaLibrary/AudioCodecs.h"

#include <filesystem>

namespace fs = std::filesystem;

const char AVAssetExportPresetPassthrough[] = "AVAssetExportPresetPassthrough";
const char AVFileTypeQuickTimeMovie[] = "com.apple.quicktime-movie";
const char AVFileTypeWAVE[] = "com.microsoft.waveform-audio";
const char AVFileTypeAppleM4A[] = "com.apple.m4a-audio";

namespace
{
const char kFileURLPrefix[] = "file://";
}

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
        asset->m_FilePath.clear();
        asset->m_Exportable = false;
        return asset;
    }
    if (std::unique_ptr<MediaCodecs::Decoder> decoder = MediaCodecs::OpenDecoder(asset->m_FilePath))
    {
        asset->m_Tracks.push_back({decoder->rate, decoder->channels});
        asset->m_Readable = flaggedReadable;
    }
    return asset;
}

NSOperationQueue& AVAssetExportSessionQueue()
{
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
    return std::shared_ptr<AVAssetExportSession>(new AVAssetExportSession(std::move(asset)));
}

void AVAssetExportSession::determineCompatibleFileTypesWithCompletionHandler(
    std::function<void(std::vector<std::string>)> handler)
{
    AVAssetExportSessionQueue().addOperationWithBlock(
        [handler = std::move(handler)] { handler({AVFileTypeQuickTimeMovie}); });
}

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> completion)
{
    m_Status = AVAssetExportSessionStatusWaiting;
    std::shared_ptr<AVAssetExportSession> self = shared_from_this();
    AVAssetExportSessionQueue().addOperationWithBlock([self, completion = std::move(completion)] {
        self->m_Status = AVAssetExportSessionStatusExporting;
        std::error_code error;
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
