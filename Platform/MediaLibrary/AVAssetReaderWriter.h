#pragma once
// Stand-in for the device's asset reader and writer. The reader's audio-mix
// output hands out the asset's decoded audio as buffers of interleaved 32-bit
// floats at the source's rate and channels; its track output hands out a
// video track's frames, one buffer a frame in presentation order, as 32-bit
// BGRA pixels (libavcodec decodes, libswscale converts) within the reader's
// time range. A reader takes one output. The writer's audio input takes
// such buffers and converts them to its output settings: the channels to one
// (the mean of the source's) or two (a mono source doubled, more than two
// cut to the first two), the rate by libsoxr so that n source frames become
// round(n x rate / source rate) frames, then 16-bit PCM WAV (rounded, no
// dither) or AAC in M4A. An input asks for data on an operation queue; one
// reader or writer is used by one thread at a time.

#include "Platform/MediaLibrary/AVAsset.h"
#include "Platform/Metal/CoreVideo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NSOperationQueue;
namespace MediaCodecs
{
class Decoder;
class Encoder;
class MovieFrameDecoder;
}

// The output settings' keys and the format codes they take.
extern const char AVFormatIDKey[];
extern const char AVSampleRateKey[];
extern const char AVNumberOfChannelsKey[];
extern const char AVChannelLayoutKey[];
extern const char AVLinearPCMBitDepthKey[];
extern const char AVLinearPCMIsNonInterleaved[];
extern const char AVLinearPCMIsFloatKey[];
extern const char AVLinearPCMIsBigEndianKey[];
extern const char AVEncoderBitRateKey[];
constexpr std::uint32_t kAudioFormatLinearPCM = 1819304813;  // 'lpcm'
constexpr std::uint32_t kAudioFormatMPEG4AAC = 1633772320;   // 'aac '
constexpr std::uint32_t kAudioChannelLayoutTag_Mono = 0x640001;
constexpr std::uint32_t kAudioChannelLayoutTag_Stereo = 0x650002;

// An output settings dictionary: numbers (booleans as 0 and 1) and the
// channel-layout record's bytes under AVChannelLayoutKey.
struct AVAudioSettings
{
    std::map<std::string, double> numbers;
    std::vector<std::uint8_t> channelLayout;

    bool has(const char* key) const { return numbers.count(key) != 0; }
    double get(const char* key, double fallback = 0.0) const
    {
        auto it = numbers.find(key);
        return it == numbers.end() ? fallback : it->second;
    }
};

// The 32-byte channel-layout record with its leading layout tag.
std::vector<std::uint8_t> AVChannelLayoutRecord(std::uint32_t tag);

struct CMSampleBuffer
{
    // Audio.
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }

    // Video: one frame, a BGRA pixel buffer that either texture cache takes.
    MTLRef<CVPixelBuffer> imageBuffer;

    CMTime presentationTimeStamp = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;
};
using CMSampleBufferPtr = std::shared_ptr<const CMSampleBuffer>;

inline CMTime CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer& buffer)
{
    return buffer.presentationTimeStamp;
}

// The buffer's frame, not retained for the caller; null for audio.
inline CVPixelBuffer* CMSampleBufferGetImageBuffer(const CMSampleBuffer& buffer)
{
    return buffer.imageBuffer.get();
}

enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader;

class AVAssetReaderAudioMixOutput
{
public:
    // audioSettings null: the source's own format.
    static std::shared_ptr<AVAssetReaderAudioMixOutput> assetReaderAudioMixOutputWithAudioTracks(
        std::vector<AVAssetTrack> tracks, const AVAudioSettings* audioSettings);
    // The next buffer while the reader reads; null at the end or after a
    // failure (the reader's status then tells which).
    CMSampleBufferPtr copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    std::vector<AVAssetTrack> m_Tracks;
    AVAssetReader* m_Reader = nullptr;
};

// The output settings of a track output: numbers by key
// (kCVPixelBufferPixelFormatTypeKey).
using AVOutputSettings = std::map<std::string, double>;

class AVAssetReaderTrackOutput
{
public:
    // outputSettings null: the track's own format; a video track's frames
    // are always made as BGRA here, the one format the players ask for.
    static std::shared_ptr<AVAssetReaderTrackOutput> assetReaderTrackOutputWithTrack(
        const AVAssetTrack& track, const AVOutputSettings* outputSettings);
    // Kept as set: the buffers handed out are the output's own either way.
    bool alwaysCopiesSampleData = true;
    const AVAssetTrack& track() const { return m_Track; }
    // The next frame while the reader reads; null at the end of the track or
    // the time range, or after a failure (the reader's status tells which).
    CMSampleBufferPtr copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetTrack m_Track;
    AVAssetReader* m_Reader = nullptr;
};

class AVAssetReader
{
public:
    // Null, with the error's description, for an unreadable asset.
    static std::shared_ptr<AVAssetReader> assetReaderWithAsset(AVAssetPtr asset, std::string* error);
    ~AVAssetReader();

    // True for one output over tracks of the asset, before reading starts.
    bool canAddOutput(const AVAssetReaderAudioMixOutput& output) const;
    void addOutput(std::shared_ptr<AVAssetReaderAudioMixOutput> output);
    // True for one output over a video track of the asset (one the asset
    // holds, by its ID), before reading starts.
    bool canAddOutput(const AVAssetReaderTrackOutput& output) const;
    void addOutput(std::shared_ptr<AVAssetReaderTrackOutput> output);
    // What a track output reads; all of the asset by default. The audio-mix
    // output reads the whole song whatever it says.
    CMTimeRange timeRange = {kCMTimeZero, kCMTimePositiveInfinity};
    bool startReading();
    // Stops reading (status cancelled); later buffers are null.
    void cancelReading();
    AVAssetReaderStatus status() const { return m_Status; }
    const std::string& error() const { return m_Error; }

private:
    friend class AVAssetReaderAudioMixOutput;
    friend class AVAssetReaderTrackOutput;
    explicit AVAssetReader(AVAssetPtr asset);
    CMSampleBufferPtr ReadBuffer();
    CMSampleBufferPtr ReadFrame();

    AVAssetPtr m_Asset;
    std::shared_ptr<AVAssetReaderAudioMixOutput> m_Output;
    std::shared_ptr<AVAssetReaderTrackOutput> m_TrackOutput;
    std::unique_ptr<MediaCodecs::Decoder> m_Decoder;
    std::unique_ptr<MediaCodecs::MovieFrameDecoder> m_Movie;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    std::string m_Error;
    std::size_t m_BlocksRead = 0;
};

// For tests of a song that goes away while it is read: the hook runs once,
// on the reading thread, after the next reader to read a block has read its
// first one, with the asset's file; null removes it.
void AVAssetReaderSetFirstBlockHook(std::function<void(const std::string& filePath)> hook);

enum AVAssetWriterStatus
{
    AVAssetWriterStatusUnknown = 0,
    AVAssetWriterStatusWriting = 1,
    AVAssetWriterStatusCompleted = 2,
    AVAssetWriterStatusFailed = 3,
    AVAssetWriterStatusCancelled = 4,
};

class AVAssetWriter;

class AVAssetWriterInput
{
public:
    static std::shared_ptr<AVAssetWriterInput> assetWriterInputWithMediaType(const AVAudioSettings& outputSettings);
    ~AVAssetWriterInput();

    bool expectsMediaDataInRealTime = false;
    const AVAudioSettings& outputSettings() const { return m_Settings; }
    // While the writer writes and the input is not marked finished.
    bool isReadyForMoreMediaData() const;
    // False when the buffer could not be converted or written (the writer
    // has then failed).
    bool appendSampleBuffer(const CMSampleBuffer& buffer);
    void markAsFinished();
    // Adds block to queue; the block is expected to append while the input
    // is ready and to finish the input when the source is exhausted.
    void requestMediaDataWhenReadyOnQueue(NSOperationQueue& queue, std::function<void()> block);

private:
    friend class AVAssetWriter;
    struct Conversion;
    bool Flush();

    AVAudioSettings m_Settings;
    AVAssetWriter* m_Writer = nullptr;
    std::unique_ptr<Conversion> m_Conversion;
    bool m_Finished = false;
};

class AVAssetWriter
{
public:
    // Null, with the error's description, for an unknown file type or a path
    // in no existing folder.
    static std::shared_ptr<AVAssetWriter> assetWriterWithPath(const std::string& path, const std::string& fileType,
                                                              std::string* error);
    ~AVAssetWriter();

    // True for one audio input whose settings this file type can hold
    // (16-bit little-endian interleaved integer PCM for WAV, AAC with a bit
    // rate for M4A; 1 or 2 channels with their layout record; a rate from
    // 8 kHz to 192 kHz, whole for WAV) before writing starts.
    bool canAddInput(const AVAssetWriterInput& input) const;
    void addInput(std::shared_ptr<AVAssetWriterInput> input);
    // Creates the file; false (status failed) when it cannot.
    bool startWriting();
    void startSessionAtSourceTime(std::int64_t value, std::int32_t timescale);
    // Flushes the conversion and completes the file; blocking.
    void finishWriting();
    AVAssetWriterStatus status() const { return m_Status; }
    const std::string& error() const { return m_Error; }
    const std::string& path() const { return m_Path; }

private:
    friend class AVAssetWriterInput;
    AVAssetWriter(std::string path, std::string fileType);
    void Fail(const std::string& text);

    std::string m_Path;
    std::string m_FileType;
    std::shared_ptr<AVAssetWriterInput> m_Input;
    std::unique_ptr<MediaCodecs::Encoder> m_Encoder;
    AVAssetWriterStatus m_Status = AVAssetWriterStatusUnknown;
    std::string m_Error;
};
