/*
 * Reads audio blocks or video frames out of an asset, and writes audio to WAV or AAC files. A
 * reader takes one output, is started once, and is then pulled through that output until it
 * returns null, when the status tells the end from a failure. A writer takes one input and is
 * started; appended buffers are mixed to the output channels, resampled if needed, held back a
 * little and passed to the encoder, and finishWriting writes the rest. Outputs and inputs point
 * back to their reader or writer with raw pointers, which the owner's destructor clears.
 */
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/MediaLibrary/AudioCodecs.h"
#include "Platform/MediaLibrary/MovieCodecs.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

const char AVFormatIDKey[] = "AVFormatIDKey";
const char AVSampleRateKey[] = "AVSampleRateKey";
const char AVNumberOfChannelsKey[] = "AVNumberOfChannelsKey";
const char AVChannelLayoutKey[] = "AVChannelLayoutKey";
const char AVLinearPCMBitDepthKey[] = "AVLinearPCMBitDepthKey";
const char AVLinearPCMIsNonInterleaved[] = "AVLinearPCMIsNonInterleaved";
const char AVLinearPCMIsFloatKey[] = "AVLinearPCMIsFloatKey";
const char AVLinearPCMIsBigEndianKey[] = "AVLinearPCMIsBigEndianKey";
const char AVEncoderBitRateKey[] = "AVEncoderBitRateKey";

namespace
{
// The largest number of frames one audio buffer carries; the last one is usually shorter.
constexpr std::size_t kReadFrames = 8192;
// Output frames kept back until the end, so the total can be made exact.
constexpr std::size_t kHeldFrames = 4096;

// Guards the hook, which is shared by all readers and may be set from another thread than the one
// reading.
std::mutex g_FirstBlockHookLock;
std::function<void(const std::string&)> g_FirstBlockHook;

// Reads the tag from the first four bytes in host byte order, as AVChannelLayoutRecord stores it.
// A shorter record gives 0.
std::uint32_t LayoutTag(const std::vector<std::uint8_t>& record)
{
    std::uint32_t tag = 0;
    if (record.size() >= 4)
        std::memcpy(&tag, record.data(), 4);
    return tag;
}
} // namespace

std::vector<std::uint8_t> AVChannelLayoutRecord(std::uint32_t tag)
{
    // The tag fills bytes 0 to 3 and the rest stays zero. 32 bytes is also the least that
    // canAddInput accepts.
    std::vector<std::uint8_t> record(32, 0);
    std::memcpy(record.data(), &tag, 4);
    return record;
}

// ---- reader ----

void AVAssetReaderSetFirstBlockHook(std::function<void(const std::string& filePath)> hook)
{
    std::lock_guard<std::mutex> guard(g_FirstBlockHookLock);
    // Replaces a hook that has not fired yet; an empty function removes it.
    g_FirstBlockHook = std::move(hook);
}

std::shared_ptr<AVAssetReader> AVAssetReader::assetReaderWithAsset(AVAssetPtr asset, std::string* error)
{
    // Unreadable covers network movies as well, which have tracks but no file. The error pointer
    // is optional here and in the loop below.
    if (asset == nullptr || !asset->isReadable() || asset->tracks().empty())
    {
        if (error != nullptr)
            *error = "Cannot Open";
        return nullptr;
    }
    for (const AVAssetTrack& track : asset->tracksWithMediaType(AVMediaTypeAudio))
    {
        // RefuseSongRate answers with a reason, or with an empty string when the rate is
        // acceptable. One refused audio track is enough to refuse the whole asset.
        if (std::string refused = MediaCodecs::RefuseSongRate(track.naturalTimeScale); !refused.empty())
        {
            if (error != nullptr)
                *error = std::move(refused);
            return nullptr;
        }
    }
    return std::shared_ptr<AVAssetReader>(new AVAssetReader(std::move(asset)));
}

AVAssetReader::AVAssetReader(AVAssetPtr asset) : m_Asset(std::move(asset))
{
}

// The outputs are shared and may outlive the reader. With the pointer cleared, their
// copyNextSampleBuffer returns null instead of reaching a destroyed object.
AVAssetReader::~AVAssetReader()
{
    if (m_Output)
        m_Output->m_Reader = nullptr;
    if (m_TrackOutput)
        m_TrackOutput->m_Reader = nullptr;
}

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
    const AVAssetTrack& track, const AVOutputSettings*)
{
    // The settings argument has no effect; ReadFrame delivers 32-bit BGRA whatever is asked for.
    auto output = std::make_shared<AVAssetReaderTrackOutput>();
    output->m_Track = track;
    return output;
}

// A reader has room for one output of either kind, and only before it starts. The output must not
// belong to a reader yet, and its track is matched by ID and type, since tracks are passed around
// as copies.
bool AVAssetReader::canAddOutput(const AVAssetReaderTrackOutput& output) const
{
    if (m_Output != nullptr || m_TrackOutput != nullptr || m_Status != AVAssetReaderStatusUnknown ||
        output.m_Reader != nullptr || output.m_Track.mediaType != AVMediaTypeVideo)
        return false;
    for (const AVAssetTrack& track : m_Asset->tracks())
        if (track.trackID == output.m_Track.trackID && track.mediaType == AVMediaTypeVideo)
            return true;
    return false;
}

void AVAssetReader::addOutput(std::shared_ptr<AVAssetReaderTrackOutput> output)
{
    // A refused output is dropped without an error, so callers learn of it only by asking
    // canAddOutput first. Without an output, startReading fails.
    if (output == nullptr || !canAddOutput(*output))
        return;
    output->m_Reader = this;
    m_TrackOutput = std::move(output);
}

void AVAssetReader::cancelReading()
{
    // A reader that has already completed or failed keeps that status. The decoders are released
    // in any case, and later reads return null because the status is no longer Reading.
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
    m_Decoder.reset();
    m_Movie.reset();
}

CMSampleBufferPtr AVAssetReader::ReadFrame()
{
    // The movie decoder exists only when a track output was started, so an audio reader has
    // nothing to give here.
    if (m_Status != AVAssetReaderStatusReading || m_Movie == nullptr)
        return nullptr;
    MediaCodecs::MovieFrame frame;
    if (!m_Movie->Next(frame))
    {
        // Next returns false both at the end and on an error, and failed() tells them apart. The
        // decoder must be asked before it is released below.
        m_Status = m_Movie->failed() ? AVAssetReaderStatusFailed : AVAssetReaderStatusCompleted;
        if (m_Movie->failed())
            m_Error = m_Movie->error();
        m_Movie.reset();
        return nullptr;
    }
    // A buffer as the device's reader gives it: one that either texture
    // cache maps.
    CVAttributes attributes;
    attributes.setNumber(kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA);
    attributes.setNumber(kCVPixelBufferWidthKey, frame.width);
    attributes.setNumber(kCVPixelBufferHeightKey, frame.height);
    attributes.setBoolean(kCVPixelBufferMetalCompatibilityKey, true);
    attributes.setBoolean(kCVPixelBufferOpenGLESCompatibilityKey, true);
    attributes.setDictionary(kCVPixelBufferIOSurfacePropertiesKey, CVAttributes());
    CVPixelBuffer* pixels = nullptr;
    if (CVPixelBufferCreate(nullptr, std::size_t(frame.width), std::size_t(frame.height), kCVPixelFormatType_32BGRA,
                            &attributes, &pixels) != kCVReturnSuccess ||
        CVPixelBufferLockBaseAddress(pixels, 0) != kCVReturnSuccess)
    {
        CFRelease(pixels);
        m_Status = AVAssetReaderStatusFailed;
        m_Error = "Cannot Decode";
        m_Movie.reset();
        return nullptr;
    }
    std::memcpy(CVPixelBufferGetBaseAddress(pixels), frame.bgra.data(), frame.bgra.size());
    CVPixelBufferUnlockBaseAddress(pixels, 0);
    auto buffer = std::make_shared<CMSampleBuffer>();
    // CVPixelBufferCreate hands over an owned reference. It passes to the sample buffer here,
    // which is why this path has no CFRelease.
    buffer->imageBuffer = MTLRef<CVPixelBuffer>::Adopt(pixels);
    buffer->presentationTimeStamp = frame.presentationTime;
    buffer->duration = frame.duration;
    return buffer;
}

CMSampleBufferPtr AVAssetReaderTrackOutput::copyNextSampleBuffer()
{
    return m_Reader != nullptr ? m_Reader->ReadFrame() : nullptr;
}

std::shared_ptr<AVAssetReaderAudioMixOutput> AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(
    std::vector<AVAssetTrack> tracks, const AVAudioSettings*)
{
    // The settings argument has no effect: buffers carry float samples at the file's own rate and
    // channel count.
    auto output = std::make_shared<AVAssetReaderAudioMixOutput>();
    output->m_Tracks = std::move(tracks);
    return output;
}

bool AVAssetReader::canAddOutput(const AVAssetReaderAudioMixOutput& output) const
{
    // The listed tracks are compared with the asset by number only. Which of them are listed does
    // not change what is read, since ReadBuffer takes its samples from the file's song decoder.
    return m_Output == nullptr && m_TrackOutput == nullptr && m_Status == AVAssetReaderStatusUnknown && !output.m_Tracks.empty() &&
           output.m_Reader == nullptr && output.m_Tracks.size() <= m_Asset->tracks().size();
}

void AVAssetReader::addOutput(std::shared_ptr<AVAssetReaderAudioMixOutput> output)
{
    if (output == nullptr || !canAddOutput(*output))
        return;
    output->m_Reader = this;
    m_Output = std::move(output);
}

// Works once per reader: any status other than Unknown gives false and changes nothing. A track
// output selects the movie decoder, a mix output the song decoder, and with neither the reader
// fails.
bool AVAssetReader::startReading()
{
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    if (m_TrackOutput != nullptr)
    {
        std::string error;
        // The time range is read at this moment and limits only the video path, so it has to be
        // set before the start.
        m_Movie = MediaCodecs::MovieFrameDecoder::Open(m_Asset->filePath(), m_TrackOutput->m_Track.trackID, timeRange,
                                                       &error);
        if (m_Movie == nullptr)
        {
            m_Status = AVAssetReaderStatusFailed;
            m_Error = std::move(error);
            return false;
        }
        m_Status = AVAssetReaderStatusReading;
        return true;
    }
    // Both causes of failure leave the decoder null, so the error text is chosen afterwards by
    // whether an output was there.
    m_Decoder = m_Output ? MediaCodecs::OpenDecoder(m_Asset->filePath()) : nullptr;
    if (m_Decoder == nullptr)
    {
        m_Status = AVAssetReaderStatusFailed;
        m_Error = m_Output ? "Cannot Open" : "Operation Stopped";
        return false;
    }
    // The file may have changed since the asset looked at it.
    if (std::string refused = MediaCodecs::RefuseSongRate(m_Decoder->rate); !refused.empty())
    {
        m_Decoder.reset();
        m_Status = AVAssetReaderStatusFailed;
        m_Error = std::move(refused);
        return false;
    }
    m_Status = AVAssetReaderStatusReading;
    return true;
}

CMSampleBufferPtr AVAssetReader::ReadBuffer()
{
    if (m_Status != AVAssetReaderStatusReading)
        return nullptr;
    // The device reads the song from its file block by block: once the file
    // is gone, the next read fails, though this process still holds it open.
    std::error_code missing;
    // The first block is exempt, so a file that vanishes between start and first read still yields
    // one block. The error_code form keeps a failing lookup from throwing.
    if (m_BlocksRead > 0 && !std::filesystem::exists(m_Asset->filePath(), missing))
    {
        m_Status = AVAssetReaderStatusFailed;
        m_Error = "The operation could not be completed";
        m_Decoder.reset();
        return nullptr;
    }
    auto buffer = std::make_shared<CMSampleBuffer>();
    buffer->rate = m_Decoder->rate;
    buffer->channels = m_Decoder->channels;
    // Makes room for a full block and is trimmed after the read. For stereo that is 8192 * 2 =
    // 16384 floats; if 1000 frames arrive, 2000 remain.
    buffer->samples.resize(kReadFrames * static_cast<std::size_t>(buffer->channels));
    const std::size_t got = m_Decoder->Read(buffer->samples.data(), kReadFrames);
    // A short block is still delivered; only zero frames end the reading, with the decoder telling
    // a failure from the end.
    if (got == 0)
    {
        m_Status = m_Decoder->failed() ? AVAssetReaderStatusFailed : AVAssetReaderStatusCompleted;
        if (m_Decoder->failed())
            m_Error = "The operation could not be completed";
        m_Decoder.reset();
        return nullptr;
    }
    buffer->samples.resize(got * static_cast<std::size_t>(buffer->channels));
    // True for the first delivered block only; the count also arms the file check at the top.
    if (m_BlocksRead++ == 0)
    {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> guard(g_FirstBlockHookLock);
            // Takes the hook out under the lock and calls it after releasing it, so the hook may
            // itself set a new one without deadlock. It fires once, for whichever reader delivers
            // its first block first.
            hook = std::move(g_FirstBlockHook);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly.
            g_FirstBlockHook = nullptr;
        }
        if (hook)
            hook(m_Asset->filePath());
    }
    return buffer;
}

CMSampleBufferPtr AVAssetReaderAudioMixOutput::copyNextSampleBuffer()
{
    return m_Reader != nullptr ? m_Reader->ReadBuffer() : nullptr;
}

// ---- writer ----

struct AVAssetWriterInput::Conversion
{
    // The resampler is a plain handle owned by this struct, and is null when the rates match.
    ~Conversion()
    {
        if (resampler != nullptr)
            soxr_delete(resampler);
    }

    int outRate = 0;
    int outChannels = 0;
    // Zero until the first buffer with frames arrives, which then fixes the input format for the
    // rest of the file.
    int inRate = 0;
    int inChannels = 0;
    soxr_t resampler = nullptr;
    // Counts source frames, while written counts output frames given to the encoder. Flush derives
    // the exact length of the file from the two.
    std::uint64_t inFrames = 0;
    std::uint64_t written = 0;
    std::vector<float> mixed;
    std::vector<float> resampled;
    std::vector<float> held;  // interleaved output not written yet
};

std::shared_ptr<AVAssetWriterInput> AVAssetWriterInput::assetWriterInputWithMediaType(const AVAudioSettings& outputSettings)
{
    auto input = std::make_shared<AVAssetWriterInput>();
    input->m_Settings = outputSettings;
    return input;
}

// Defined here because the member that owns the Conversion needs its complete type in order to
// delete it.
AVAssetWriterInput::~AVAssetWriterInput() = default;

bool AVAssetWriterInput::isReadyForMoreMediaData() const
{
    // True only from a successful startWriting until the writer finishes or fails, or until the
    // input is marked as finished. Appending outside that span returns false.
    return m_Writer != nullptr && m_Writer->m_Status == AVAssetWriterStatusWriting && !m_Finished;
}

void AVAssetWriterInput::markAsFinished()
{
    // Only stops further appends. The frames still held are written by finishWriting.
    m_Finished = true;
}

void AVAssetWriterInput::requestMediaDataWhenReadyOnQueue(NSOperationQueue& queue, std::function<void()> block)
{
    // The block is queued exactly once and not called again when more data fits, so it has to
    // append everything itself.
    queue.addOperationWithBlock(std::move(block));
}

// Takes one buffer through mixing, resampling and holding back, and writes when enough has
// gathered. A false result after the readiness check means the writer has been marked as failed,
// so the caller should stop appending.
bool AVAssetWriterInput::appendSampleBuffer(const CMSampleBuffer& buffer)
{
    if (!isReadyForMoreMediaData() || m_Conversion == nullptr)
        return false;
    Conversion& c = *m_Conversion;
    const std::size_t frames = buffer.frames();
    // Must come before the format is taken, so that an empty buffer cannot fix the rate and
    // channels.
    if (frames == 0)
        return true;
    if (c.inRate == 0)
    {
        c.inRate = buffer.rate;
        c.inChannels = buffer.channels;
        // The mixing below divides by this count and reads at least one sample per frame.
        if (c.inChannels <= 0)
        {
            m_Writer->Fail("The operation could not be completed");
            return false;
        }
        if (std::string refused = MediaCodecs::RefuseSongRate(c.inRate); !refused.empty())
        {
            m_Writer->Fail(refused);
            return false;
        }
        if (c.inRate != c.outRate)
        {
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            soxr_error_t error = nullptr;
            // Created for the output channel count, because mixing comes before resampling. With
            // equal rates none is made and the mixed samples are held as they are.
            c.resampler = soxr_create(c.inRate, c.outRate, static_cast<unsigned>(c.outChannels), &error, &io, &quality,
                                      nullptr);
            if (error != nullptr || c.resampler == nullptr)
            {
                m_Writer->Fail("The operation could not be completed");
                return false;
            }
        }
    }
    else if (buffer.rate != c.inRate || buffer.channels != c.inChannels)
    {
        m_Writer->Fail("The format of the samples changed");
        return false;
    }

    c.mixed.resize(frames * static_cast<std::size_t>(c.outChannels));
    const float* in = buffer.samples.data();
    for (std::size_t i = 0; i < frames; ++i)
    {
        const float* frame = in + i * static_cast<std::size_t>(c.inChannels);
        // canAddInput allows one or two output channels. Mono is the average of the input
        // channels, so 0.5 and -0.1 give 0.2. Stereo takes the first two channels and drops
        // others, or doubles a mono source.
        if (c.outChannels == 1)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < c.inChannels; ++ch)
                sum += frame[ch];
            c.mixed[i] = sum / static_cast<float>(c.inChannels);
        }
        else
        {
            c.mixed[2 * i] = frame[0];
            c.mixed[2 * i + 1] = c.inChannels > 1 ? frame[1] : frame[0];
        }
    }
    // Counted before resampling, since the resampler delivers late and its output so far says
    // nothing exact about the length.
    c.inFrames += frames;

    if (c.resampler == nullptr)
        c.held.insert(c.held.end(), c.mixed.begin(), c.mixed.end());
    else
    {
        const double ratio = static_cast<double>(c.outRate) / c.inRate;
        // Room for the expected output plus some slack: 1000 frames from 44100 to 48000 Hz give
        // 1089 + 64 = 1153.
        const std::size_t capacity = static_cast<std::size_t>(std::ceil(frames * ratio)) + 64;
        c.resampled.resize(capacity * static_cast<std::size_t>(c.outChannels));
        std::size_t offset = 0;
        // One call may take only part of the input, so the loop continues from what was consumed.
        // soxr reports success as a null pointer.
        while (offset < frames)
        {
            std::size_t consumed = 0;
            std::size_t produced = 0;
            if (soxr_process(c.resampler, c.mixed.data() + offset * c.outChannels, frames - offset, &consumed,
                             c.resampled.data(), capacity, &produced) != nullptr)
            {
                m_Writer->Fail("The operation could not be completed");
                return false;
            }
            c.held.insert(c.held.end(), c.resampled.begin(),
                          c.resampled.begin() + static_cast<std::ptrdiff_t>(produced * c.outChannels));
            offset += consumed;
            // No progress in either direction would repeat forever.
            if (consumed == 0 && produced == 0)
                break;
        }
    }

    const std::size_t heldFrames = c.held.size() / static_cast<std::size_t>(c.outChannels);
    // Waiting for twice the reserve keeps writes large, at least 4097 frames each, and the erase
    // at the front rare. With 9000 frames held, 4904 are written and 4096 stay for Flush to trim.
    if (heldFrames > 2 * kHeldFrames)
    {
        const std::size_t out = heldFrames - kHeldFrames;
        if (!m_Writer->m_Encoder->Write(c.held.data(), out))
        {
            m_Writer->Fail("Cannot Save");
            return false;
        }
        c.written += out;
        c.held.erase(c.held.begin(), c.held.begin() + static_cast<std::ptrdiff_t>(out * c.outChannels));
    }
    return true;
}

// Empties the resampler and writes the last frames so that the file has exactly the length the
// input calls for. It needs the encoder, so it must run before Finish. It reports failure by its
// result and leaves the status to finishWriting.
bool AVAssetWriterInput::Flush()
{
    if (m_Conversion == nullptr)
        return false;
    Conversion& c = *m_Conversion;
    const std::size_t channels = static_cast<std::size_t>(c.outChannels);
    if (c.resampler != nullptr)
    {
        c.resampled.resize(kHeldFrames * channels);
        for (;;)
        {
            std::size_t produced = 0;
            // A null input tells soxr that no more samples come. It then gives out its remaining
            // frames over several calls, until one produces none.
            if (soxr_process(c.resampler, nullptr, 0, nullptr, c.resampled.data(), kHeldFrames, &produced) != nullptr)
                return false;
            if (produced == 0)
                break;
            c.held.insert(c.held.end(), c.resampled.begin(),
                          c.resampled.begin() + static_cast<std::ptrdiff_t>(produced * channels));
        }
    }
    // 1000 frames from 44100 to 48000 Hz are 1088.4, rounded to 1088. Without any input the rate
    // is still zero, and the test avoids dividing by it.
    const std::uint64_t target =
        c.inRate == 0 ? 0
                      : static_cast<std::uint64_t>(std::llround(static_cast<double>(c.inFrames) * c.outRate / c.inRate));
    // The comparison keeps the unsigned subtraction from wrapping around.
    const std::uint64_t rest = target > c.written ? target - c.written : 0;
    // Cuts surplus frames or pads with silence. With a target of 1088 and nothing written, 1090
    // held frames lose 2 and 1080 gain 8 silent ones.
    c.held.resize(static_cast<std::size_t>(rest) * channels, 0.0f);
    if (rest > 0 && !m_Writer->m_Encoder->Write(c.held.data(), static_cast<std::size_t>(rest)))
        return false;
    c.written += rest;
    c.held.clear();
    return true;
}

std::shared_ptr<AVAssetWriter> AVAssetWriter::assetWriterWithPath(const std::string& path, const std::string& fileType,
                                                                  std::string* error)
{
    std::error_code folderError;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name such as "out.wav" has an empty parent, which stands for the current folder.
    // Only the folder and type are checked here; the encoder is made in startWriting.
    if ((fileType != AVFileTypeWAVE && fileType != AVFileTypeAppleM4A) || path.empty() ||
        !std::filesystem::is_directory(parent.empty() ? "." : parent, folderError))
    {
        if (error != nullptr)
            *error = "Cannot Save";
        return nullptr;
    }
    return std::shared_ptr<AVAssetWriter>(new AVAssetWriter(path, fileType));
}

AVAssetWriter::AVAssetWriter(std::string path, std::string fileType)
    : m_Path(std::move(path)), m_FileType(std::move(fileType))
{
}

AVAssetWriter::~AVAssetWriter()
{
    // An input that outlives its writer then reports that it is not ready.
    if (m_Input)
        m_Input->m_Writer = nullptr;
}

// Settles everything startWriting relies on: one unused input per writer, one or two channels, and
// a format that fits the file type.
bool AVAssetWriter::canAddInput(const AVAssetWriterInput& input) const
{
    if (m_Input != nullptr || m_Status != AVAssetWriterStatusUnknown || input.m_Writer != nullptr)
        return false;
    const AVAudioSettings& s = input.outputSettings();
    const double rate = s.get(AVSampleRateKey);
    const double channels = s.get(AVNumberOfChannelsKey);
    // Written as a negated range so that a NaN rate is refused too.
    if (!(rate >= 8000.0 && rate <= 192000.0) || (channels != 1.0 && channels != 2.0))
        return false;
    // A channel layout is optional, but one that is given must be a full record whose tag agrees
    // with the channel count.
    if (s.has(AVChannelLayoutKey) || !s.channelLayout.empty())
    {
        const std::uint32_t expected = channels == 1.0 ? kAudioChannelLayoutTag_Mono : kAudioChannelLayoutTag_Stereo;
        if (s.channelLayout.size() < 32 || LayoutTag(s.channelLayout) != expected)
            return false;
    }
    const double format = s.get(AVFormatIDKey);
    // WAV takes only 16-bit integer, little-endian, interleaved samples at a whole rate. AAC may
    // have a fractional rate, which startWriting rounds, and needs a bit rate from 8000 to 512000.
    if (m_FileType == AVFileTypeWAVE)
        return format == kAudioFormatLinearPCM && rate == std::floor(rate) && s.get(AVLinearPCMBitDepthKey) == 16.0 &&
               s.get(AVLinearPCMIsFloatKey) == 0.0 && s.get(AVLinearPCMIsBigEndianKey) == 0.0 &&
               s.get(AVLinearPCMIsNonInterleaved) == 0.0;
    const double bitRate = s.get(AVEncoderBitRateKey);
    return format == kAudioFormatMPEG4AAC && bitRate >= 8000.0 && bitRate <= 512000.0;
}

void AVAssetWriter::addInput(std::shared_ptr<AVAssetWriterInput> input)
{
    if (input == nullptr || !canAddInput(*input))
        return;
    // Stored as a raw pointer, because the writer already owns the input and a shared one would
    // form a cycle.
    input->m_Writer = this;
    m_Input = std::move(input);
}

bool AVAssetWriter::startWriting()
{
    // A misplaced call does more than return false: on a writer that is already writing, Fail
    // closes the encoder and ends the file.
    if (m_Status != AVAssetWriterStatusUnknown || m_Input == nullptr)
    {
        Fail("Operation Stopped");
        return false;
    }
    const AVAudioSettings& s = m_Input->outputSettings();
    const int rate = static_cast<int>(std::lround(s.get(AVSampleRateKey)));
    const int channels = static_cast<int>(s.get(AVNumberOfChannelsKey));
    std::string error;
    m_Encoder = m_FileType == AVFileTypeWAVE
                    ? MediaCodecs::CreateWavEncoder(m_Path, rate, channels, &error)
                    : MediaCodecs::CreateAacEncoder(m_Path, rate, channels,
                                                    static_cast<int>(s.get(AVEncoderBitRateKey)), &error);
    if (m_Encoder == nullptr)
    {
        Fail(error);
        return false;
    }
    // Made only once the encoder exists, so an input that has a Conversion started out with an
    // encoder to write to.
    m_Input->m_Conversion = std::make_unique<AVAssetWriterInput::Conversion>();
    m_Input->m_Conversion->outRate = rate;
    m_Input->m_Conversion->outChannels = channels;
    m_Status = AVAssetWriterStatusWriting;
    return true;
}

// The start time has no effect; appended samples are laid end to end from the beginning of the
// file.
void AVAssetWriter::startSessionAtSourceTime(std::int64_t, std::int32_t)
{
}

void AVAssetWriter::finishWriting()
{
    if (m_Status != AVAssetWriterStatusWriting)
        return;
    // The two results are taken separately so that the encoder is finished even when the flush
    // failed. It is released before Fail can run, which therefore does not finish it a second
    // time.
    const bool flushed = m_Input->Flush();
    const bool finished = m_Encoder->Finish();
    m_Encoder.reset();
    if (flushed && finished)
        m_Status = AVAssetWriterStatusCompleted;
    else
        Fail("Cannot Save");
}

// Marks the writer as failed, which makes the input refuse further buffers, and closes the encoder
// if one is open. May be called repeatedly.
void AVAssetWriter::Fail(const std::string& text)
{
    m_Status = AVAssetWriterStatusFailed;
    // Keeps the first reason, since later failures are usually its consequences.
    if (m_Error.empty())
        m_Error = text;
    if (m_Encoder)
    {
        m_Encoder->Finish();
        m_Encoder.reset();
    }
}
