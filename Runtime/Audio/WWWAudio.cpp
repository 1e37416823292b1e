/*
 * Lets the sound library play a download while its bytes are still arriving. A clip is given an
 * adapter that holds the download, and the adapter's address travels through the library as the
 * file name: the open callback turns it back into a stream and returns it as the handle for the
 * later calls. Each open file has its own position record, made by open and deleted by close,
 * while the adapter stays owned by the clip. The adapter must therefore outlive the sounds that
 * read through it. Open, read and seek hold the partial-data lock while they look at sizes or
 * bytes.
 */
#include "Runtime/Audio/WWWAudio.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One per open library file.
struct WWWReadPosition
{
    std::uint64_t m_Reserved = 0;
    IWWWStream* m_Stream = nullptr;
    // Offset of the next byte to read. It moves only after a successful copy or seek.
    std::uint32_t m_Position = 0;
    // The estimate given to the library at open. It stays fixed while the download's own estimate
    // changes, and seeks are checked against it.
    std::uint32_t m_SizeAtOpen = 0;
};

// Holds the download's partial data for one access.
class PartialDataLock
{
public:
    explicit PartialDataLock(IWWWStream& stream) : m_Stream(stream) { m_Stream.LockPartialData(); }
    ~PartialDataLock() { m_Stream.UnlockPartialData(); }
    // A copy would unlock the same stream a second time.
    PartialDataLock(const PartialDataLock&) = delete;
    PartialDataLock& operator=(const PartialDataLock&) = delete;

private:
    IWWWStream& m_Stream;
};

// A negative size becomes 0. Cast directly, -1 would turn into 4294967295 and pass for available
// data.
std::uint32_t ToCount(int size)
{
    return size > 0 ? static_cast<std::uint32_t>(size) : 0u;
}
} // namespace

// Takes its own reference, so the caller may release the download right afterwards. The download
// must not be null.
WWWAudio::WWWAudio(WWW* download) : m_Download(download)
{
    m_Download->Retain();
}

WWWAudio::~WWWAudio()
{
    // Has to come before Release, which may give up the last reference and end the download.
    m_Download->SetAttachedObject(nullptr);
    m_Download->Release();
}

bool WWWAudio::IsDone()
{
    return m_Download->IsDone();
}

void WWWAudio::LockPartialData()
{
    m_Download->LockPartialData();
}

void WWWAudio::UnlockPartialData()
{
    m_Download->UnlockPartialData();
}

std::uint32_t WWWAudio::GetSize()
{
    const std::uint32_t received = GetPartialSize();
    // The test below is written as a negation so that a NaN progress also falls back to the
    // received size.
    const float progress = m_Download->GetProgress();
    // Without progress (or with a nonsense one) the received size is the
    // best estimate there is.
    if (!(progress > 0.0f))
        return received;
    const double estimate = static_cast<double>(received) / static_cast<double>(progress);
    // A progress above 1 would give less than what is already here: 300 bytes at 1.5 would make
    // 200, so 300 is returned.
    if (!std::isfinite(estimate) || estimate < static_cast<double>(received))
        return received;
    // Converting a double beyond the 32-bit range is undefined, so the limit is applied before the
    // cast.
    if (estimate >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(estimate);
}

const std::uint8_t* WWWAudio::GetPartialData()
{
    return m_Download->GetPartialData();
}

std::uint32_t WWWAudio::GetPartialSize()
{
    return ToCount(m_Download->GetPartialSize());
}

AudioKit::RESULT WWWAudioOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    if (name == nullptr)
        return AudioKit::ERR_INVALID_PARAM;
    // The name the clip passed is its adapter.
    IWWWStream* stream = reinterpret_cast<IWWWStream*>(const_cast<char*>(name));
    // One lock covers both the emptiness check and the estimate, so they describe the same state
    // of the download.
    PartialDataLock lock(*stream);
    if (stream->GetPartialSize() == 0)
        return AudioKit::ERR_NOTREADY;
    const std::uint32_t size = stream->GetSize();
    if (fileSize != nullptr)
        *fileSize = size;
    // Made only once open can no longer be refused, so a failed open leaves nothing to free.
    // Ownership passes to the library's user data until close.
    WWWReadPosition* position = new WWWReadPosition();
    position->m_Stream = stream;
    position->m_SizeAtOpen = size;
    *handle = stream;
    *userData = position;
    return AudioKit::OK;
}

// Frees only the position record. The handle is the clip's adapter and is left alone.
AudioKit::RESULT WWWAudioClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return AudioKit::ERR_INVALID_PARAM;
    delete static_cast<WWWReadPosition*>(userData);
    return AudioKit::OK;
}

// With 3000 bytes received and the position at 1000, a request for 4096 copies 2000 and reports
// end of file. Once more data arrives, the next read goes on from 3000.
AudioKit::RESULT WWWAudioRead(void* handle, void* buffer, unsigned count, unsigned* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return AudioKit::ERR_INVALID_PARAM;
    IWWWStream& stream = *static_cast<IWWWStream*>(handle);
    WWWReadPosition& position = *static_cast<WWWReadPosition*>(userData);
    PartialDataLock lock(stream);
    const std::uint8_t* data = stream.GetPartialData();
    const std::uint32_t available = stream.GetPartialSize();
    // Keeps the unsigned subtraction below from wrapping to a huge count.
    if (available < position.m_Position)
        return AudioKit::ERR_NOTREADY;
    const std::uint32_t n = std::min<std::uint32_t>(available - position.m_Position, count);
    if (n > 0)
        std::memcpy(buffer, data + position.m_Position, n);
    if (bytesRead != nullptr)
        *bytesRead = n;
    position.m_Position += n;
    // End of file means only that fewer bytes were there than asked for; the download may still be
    // running.
    return n < count ? AudioKit::ERR_FILE_EOF : AudioKit::OK;
}

AudioKit::RESULT WWWAudioSeek(void* handle, unsigned target, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return AudioKit::ERR_INVALID_PARAM;
    IWWWStream& stream = *static_cast<IWWWStream*>(handle);
    WWWReadPosition& position = *static_cast<WWWReadPosition*>(userData);
    PartialDataLock lock(stream);
    // The target must lie within both limits, and a target equal to either is allowed. A refused
    // seek leaves the position where it was.
    if (stream.GetPartialSize() < target || position.m_SizeAtOpen < target)
        return AudioKit::ERR_FILE_COULDNOTSEEK;
    position.m_Position = target;
    return AudioKit::OK;
}

AudioKit::MODE GetWWWSoundMode(int type, bool stream, bool compressed)
{
    AudioKit::MODE mode = AudioKit::MODE_IGNORETAGS | AudioKit::MODE_SOFTWARE | AudioKit::MODE_3D |
                          AudioKit::MODE_LOOP_OFF;
    // Streaming takes precedence, so compressed matters only when stream is false.
    mode |= stream       ? AudioKit::MODE_CREATESTREAM
            : compressed ? AudioKit::MODE_CREATECOMPRESSEDSAMPLE
                         : AudioKit::MODE_CREATESAMPLE;
    // MPEG data is searched for its first frame instead of skipping tags.
    if (type == AudioKit::SOUND_TYPE_MPEG)
        mode = (mode & ~AudioKit::MODE_IGNORETAGS) | AudioKit::MODE_MPEGSEARCH;
    if (type == AudioKit::SOUND_TYPE_RAW)
        mode |= AudioKit::MODE_OPENRAW;
    return mode;
}

SoundHandle::Instance* CreateFMODSoundFromWWW(AudioManager& manager, IWWWStream* stream, int type, int format,
                                              int frequency, int channels, bool streamed, bool compressed,
                                              AudioClip* clip)
{
    SoundManager* sounds = manager.GetSoundManager();
    if (manager.GetFMODSystem() == nullptr || sounds == nullptr)
        return nullptr;
    AudioKit::CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.defaultfrequency = frequency;
    exinfo.format = format;
    exinfo.numchannels = channels;
    exinfo.useropen = &WWWAudioOpen;
    exinfo.userclose = &WWWAudioClose;
    exinfo.userread = &WWWAudioRead;
    exinfo.userseek = &WWWAudioSeek;
    exinfo.userdata = stream;
    SoundHandle::Instance* instance = nullptr;
    // The stream's address stands in for the file name, which works only because the callbacks set
    // above handle the opening.
    const AudioKit::RESULT result =
        sounds->CreateSoundInstance(&instance, reinterpret_cast<const char*>(stream),
                                    GetWWWSoundMode(type, streamed, compressed), clip, 0, 0, &exinfo, false);
    if (result != AudioKit::OK)
    {
        manager.SetLastError(result);
        return nullptr;
    }
    return instance;
}

AudioClip* CreateAudioClipFromWWW(WWW* download, bool stream, bool compressed, int audioType)
{
    AudioClip* clip =
        static_cast<AudioClip*>(Produce(AudioClip::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    // Attached before the clip has accepted the download; if it refuses, the adapter's destructor
    // clears the pointer again.
    download->SetAttachedObject(clip);
    // The clip deletes the adapter it accepted.
    WWWAudio* adapter = new WWWAudio(download);
    if (clip->InitStream(adapter, download->GetUrl(), nullptr, stream, compressed, audioType))
        return clip;
    // A clip that refused did not take the adapter over. Deleting it first returns the reference
    // and detaches the clip, so the download never points to a destroyed object.
    delete adapter;
    DestroyObjectHighLevel(clip);
    return nullptr;
}
