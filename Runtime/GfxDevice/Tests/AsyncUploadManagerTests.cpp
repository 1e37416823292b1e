/*
 * Drives an upload manager by hand against a fake device, with real file reads. A test queues a
 * request, then alternates Process, which issues reads and uploads finished ones within a time
 * slice, with WaitForOldestRead, which lets a read finish. The device records what arrives and
 * also serves as the engine clock, so time moves only when something is uploaded. Completion shows
 * as a completionSerial that differs from the serial seen at queueing, for failed requests as
 * well.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Records uploads; every upload moves the engine clock on by 1 ms, so a
// slice of n ms takes n textures.
class UploadDevice final : public GfxDeviceNull
{
public:
    struct Upload
    {
        TextureID texture;
        int width;
        int height;
        int format;
        std::vector<std::uint8_t> bytes;
    };

    void UploadTexture2D(TextureID texture, int, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override
    {
        // The bytes are copied, because the tests compare them after the manager may have released
        // the ring they came from.
        uploads.push_back(Upload{texture, desc.width, desc.height, desc.format, {data, data + dataSize}});
        nanoseconds += 1000000;
    }
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::uint32_t faceDataSize, int faceSize,
                           const GfxTextureUploadDesc& desc) override
    {
        // A height of -6 marks the entry as a cube upload, and the data size covers six faces of
        // faceDataSize bytes each.
        uploads.push_back(Upload{texture, faceSize, -6, desc.format, {data, data + faceDataSize * 6}});
        nanoseconds += 1000000;
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        names.push_back(std::to_string(texture) + "=" + name);
    }

    // A static function taking the device as void*, so it can be installed as the clock together
    // with its context pointer.
    static std::uint64_t Clock(void* device) { return static_cast<UploadDevice*>(device)->nanoseconds; }

    std::vector<Upload> uploads;
    std::vector<std::string> names;
    std::uint64_t nanoseconds = 1000000000;
};

class AsyncUploadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A read manager that already exists is used and left alone; only one made here is
        // destroyed in TearDown.
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_OwnReads = true;
        }
        // The clock and the upload manager are globals that now point into this fixture, so
        // TearDown must reset both before the members die.
        SetTimeSinceStartupClock(&UploadDevice::Clock, &m_Device);
        SetAsyncUploadManager(&m_Manager);
        // The caps outlive the test, so the old limit is kept here and put back in TearDown.
        m_MaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        // The process id keeps test processes running at the same time from sharing a file.
        m_Path = (std::filesystem::temp_directory_path() / ("async-upload-" + std::to_string(::getpid()) + ".bin"))
                     .string();
        // Byte i of the file is i x 7 mod 251, so every range is recognisable.
        m_File.resize(3u << 20);
        // Byte 100, for example, is 700 mod 251 = 198. The pattern repeats every 251 bytes, so the
        // offsets compared within a test must differ modulo 251 to be told apart.
        for (std::size_t i = 0; i < m_File.size(); ++i)
            m_File[i] = std::uint8_t(i * 7 % 251);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a request can read the file.
        std::ofstream(m_Path, std::ios::binary).write(reinterpret_cast<const char*>(m_File.data()), m_File.size());
    }
    void TearDown() override
    {
        SetAsyncUploadManager(nullptr);
        if (m_OwnReads)
            DestroyAsyncReadManager();
        SetTimeSinceStartupClock(nullptr, nullptr);
        GetGraphicsCaps().maxTextureSize = m_MaxTextureSize;
        std::filesystem::remove(m_Path);
    }

    // An RGBA32 2D texture of one level read from offset of the path.
    AsyncUploadRequest* Queue(int side, std::uint32_t offset, TextureID id, const std::string& path,
                              std::uint32_t* seenSerial = nullptr)
    {
        AsyncUploadRequest* request = m_Manager.AcquireRequest();
        request->dataWidth = request->dataHeight = side;
        request->format = ToInt(TextureFormat::RGBA32);
        request->size = std::uint32_t(side * side * 4);
        request->imageSize = request->size;
        request->imageCount = 1;
        request->offset = offset;
        request->path = path;
        request->name = "tex" + std::to_string(id);
        request->textureID = id;
        request->uploadFlags = kUploadTextureCreate;
        request->packed = 1u | (2u << 14);
        // From here the manager works on the request, but its reading starts only with a later
        // Process. Tests that change fields after Queue rely on that gap.
        const AsyncUploadTicket ticket = m_Manager.QueueRequest(request);
        // The low 32 bits of handle1 are the serial at queueing, which completion checks compare
        // with completionSerial.
        if (seenSerial != nullptr)
            *seenSerial = std::uint32_t(ticket.handle1);
        return request;
    }

    std::vector<std::uint8_t> FileBytes(std::uint32_t offset, std::uint32_t size) const
    {
        return {m_File.begin() + offset, m_File.begin() + offset + size};
    }

    // Members are destroyed in reverse order, so the manager goes before the device.
    UploadDevice m_Device;
    AsyncUploadManager m_Manager;
    std::string m_Path;
    std::vector<std::uint8_t> m_File;
    bool m_OwnReads = false;
    int m_MaxTextureSize = 0;
};

TEST_F(AsyncUploadManagerTest, ARequestLargerThanTheRingStallsThenTheRingGrowsAndIsFreedWhenIdle)
{
    // 640 x 640 x 4 bytes = 1.56 MB against a 1 MB ring.
    std::uint32_t seen = 0;
    // 640 x 640 x 4 is 1638400 bytes, above 1048576 and below 2097152, hence the growth to 2 MB
    // expected below.
    AsyncUploadRequest* request = Queue(640, 100, 5, m_Path, &seen);
    m_Manager.Process(m_Device, 10, 1);
    EXPECT_EQ(m_Manager.GetRingSize(), 1u << 20) << "the configured ring, too small: the request stalls";
    m_Manager.WaitForOldestRead();
    m_Manager.Process(m_Device, 10, 1);
    EXPECT_EQ(m_Manager.GetRingSize(), 2u << 20) << "next power of two at or above the request";
    // Growing the ring only makes room for the read; the pixels arrive with the next wait and
    // Process.
    EXPECT_TRUE(m_Device.uploads.empty());

    m_Manager.WaitForOldestRead();
    m_Manager.Process(m_Device, 10, 1);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].texture, 5u);
    EXPECT_EQ(m_Device.uploads[0].width, 640);
    EXPECT_TRUE(m_Device.uploads[0].bytes == FileBytes(100, 640 * 640 * 4));
    EXPECT_EQ(m_Device.names, std::vector<std::string>{"5=tex5"});
    EXPECT_NE(request->completionSerial.load(), seen);
    // The request's address is the handle that goes with the serial.
    EXPECT_TRUE(m_Manager.IsUploadComplete(reinterpret_cast<std::uintptr_t>(request), seen));
    EXPECT_EQ(m_Manager.GetRingSize(), 0u) << "idle: the ring is released";
    EXPECT_EQ(m_Manager.GetLargestRingSize(), 2u << 20);

    // The largest request seen still sizes the ring of the next request.
    Queue(16, 0, 6, m_Path);
    // This request needs only 1024 bytes, yet the ring comes back at 2 MB.
    m_Manager.Process(m_Device, 10, 1);
    EXPECT_EQ(m_Manager.GetRingSize(), 2u << 20);
}

TEST_F(AsyncUploadManagerTest, AnUnreadableFileLogsAndItsWaitReturns)
{
    ScopedLogCapture log;
    const std::string missing = m_Path + ".missing";
    std::uint32_t seen = 0;
    AsyncUploadRequest* request = Queue(8, 0, 9, missing, &seen);
    // True means that the wait is over, not that a texture was uploaded: the device's upload list
    // stays empty.
    EXPECT_TRUE(m_Device.WaitForAsyncUpload(9, request, seen, 1));
    EXPECT_TRUE(log.Contains(("async texture load: failed to load tex9 from " + missing).c_str()));
    EXPECT_NE(request->completionSerial.load(), seen);
    EXPECT_TRUE(m_Device.uploads.empty());

    // A later good request still flows through the freed slot and ring space.
    Queue(8, 64, 10, m_Path, &seen);
    m_Manager.Process(m_Device, 10, 1);
    m_Manager.WaitForOldestRead();
    m_Manager.Process(m_Device, 10, 1);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_TRUE(m_Device.uploads[0].bytes == FileBytes(64, 8 * 8 * 4));
}

TEST_F(AsyncUploadManagerTest, ARequestNoRingCanHoldFailsAndItsWaitReturns)
{
    ScopedLogCapture log;
    std::uint32_t seen = 0;
    AsyncUploadRequest* request = Queue(8, 0, 9, m_Path, &seen);
    // Changed after queueing but before any Process, so the manager meets this size when it first
    // looks for ring space. 3 GB still fits the unsigned 32-bit field.
    request->size = 3u << 30;  // 3 GB: past the largest ring
    EXPECT_TRUE(m_Device.WaitForAsyncUpload(9, request, seen, 1));
    EXPECT_TRUE(log.Contains("AsyncResourceUpload failed."));
    EXPECT_NE(request->completionSerial.load(), seen);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_LE(m_Manager.GetLargestRingSize(), 1u << 20) << "no ring was grown for it";

    // The counts still balance: a later request flows and the ring is freed.
    Queue(8, 64, 10, m_Path, &seen);
    m_Manager.Process(m_Device, 10, 1);
    m_Manager.WaitForOldestRead();
    m_Manager.Process(m_Device, 10, 1);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    // One more Process with nothing left to do; a request still counted as open would keep the
    // ring from being released.
    m_Manager.Process(m_Device, 10, 1);
    EXPECT_EQ(m_Manager.GetRingSize(), 0u);
}

TEST_F(AsyncUploadManagerTest, AFailedReadGivesItsRingSpaceBackOnlyAfterTheRequestsBeforeIt)
{
    // A (256 KB) waits for upload while B (690 KB) fails behind it. C does
    // not fit behind B: it must wait for A's space instead of overwriting A.
    ScopedLogCapture log;
    // A takes 262144 bytes and B 705600, which leaves 80832 of the 1048576-byte ring. C needs
    // 102400, so it cannot go behind B.
    Queue(256, 0, 1, m_Path);
    Queue(420, 0, 2, m_Path + ".missing");
    // A slice of 0 ms uploads nothing, which keeps A's pixels in the ring while B fails.
    m_Manager.Process(m_Device, 0, 1);
    // The two reads may finish in either order, so the loop goes on until B's failure is logged;
    // the bound of 100 turns a hang into a failed assertion.
    for (int i = 0; i < 100 && !log.Contains("failed to load tex2"); ++i)
    {
        m_Manager.WaitForOldestRead();
        m_Manager.Process(m_Device, 0, 1);
    }
    ASSERT_TRUE(log.Contains("failed to load tex2"));
    std::uint32_t seen = 0;
    AsyncUploadRequest* c = Queue(160, 1000, 3, m_Path, &seen);
    m_Manager.Process(m_Device, 0, 1);
    m_Manager.WaitForOldestRead();
    // Waiting for C has to upload A first, as the order of the recorded uploads shows.
    EXPECT_TRUE(m_Device.WaitForAsyncUpload(3, c, seen, 1));

    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // Intact bytes for A prove that C's read did not land on top of them.
    EXPECT_TRUE(m_Device.uploads[0].bytes == FileBytes(0, 256 * 256 * 4));
    EXPECT_TRUE(m_Device.uploads[1].bytes == FileBytes(1000, 160 * 160 * 4));
}

TEST_F(AsyncUploadManagerTest, UploadsStopWhenTheSliceIsSpentWhileReadsGoOn)
{
    ScopedLogCapture log;
    Queue(8, 0, 1, m_Path);
    Queue(8, 256, 2, m_Path);
    m_Manager.Process(m_Device, 0, 1);
    // One wait for each of the two reads issued above.
    m_Manager.WaitForOldestRead();
    m_Manager.WaitForOldestRead();
    // A 0 ms slice uploads nothing, yet pumps both finished reads and issues
    // the next one (its failure shows that it was read).
    Queue(8, 0, 3, m_Path + ".missing");
    m_Manager.Process(m_Device, 0, 1);
    EXPECT_TRUE(m_Device.uploads.empty());
    // The third read has only been issued at this point; a later Process collects its failure.
    EXPECT_FALSE(log.Contains("failed to load tex3"));
    for (int i = 0; i < 100 && !log.Contains("failed to load tex3"); ++i)
    {
        m_Manager.WaitForOldestRead();
        m_Manager.Process(m_Device, 0, 1);
    }
    EXPECT_TRUE(log.Contains("failed to load tex3"));
    EXPECT_TRUE(m_Device.uploads.empty());

    // Each upload costs 1 ms of the fake clock: a 1 ms slice takes one.
    m_Manager.Process(m_Device, 1, 1);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].texture, 1u);
    // Texture 2 still waits in the ring, so the ring stays until the next slice has taken it.
    EXPECT_NE(m_Manager.GetRingSize(), 0u);
    m_Manager.Process(m_Device, 1, 1);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[1].texture, 2u);
    EXPECT_TRUE(m_Device.uploads[1].bytes == FileBytes(256, 8 * 8 * 4));
    EXPECT_EQ(m_Manager.GetRingSize(), 0u);
}

TEST_F(AsyncUploadManagerTest, ACubemapUploadsItsSixFacesInOneCall)
{
    AsyncUploadRequest* request = Queue(4, 12, 30, m_Path);
    // Six faces of 4 x 4 pixels at 4 bytes make 384 bytes, in place of the 64 that Queue filled in
    // for a single image.
    request->size = 6 * 4 * 4 * 4;
    request->imageSize = request->size;
    // The value from bit 14 up changes from Queue's 2 to 4, and the request then reaches the
    // device through UploadTextureCube.
    request->packed = 1u | (4u << 14);
    // Queue was given no place for the serial, so it is read from the request itself.
    std::uint32_t seen = request->queuedSerial;
    EXPECT_TRUE(m_Device.WaitForAsyncUpload(30, request, seen, 1));
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].height, -6) << "a cube upload";
    EXPECT_EQ(m_Device.uploads[0].width, 4);
    EXPECT_TRUE(m_Device.uploads[0].bytes == FileBytes(12, 6 * 4 * 4 * 4));
}

TEST_F(AsyncUploadManagerTest, AConvertedRequestUploadsAResampledAndAPaddedCopy)
{
    // 6 x 6 stored pixels held by the device as 8 x 8: the main id takes
    // the resampled copy, the second id the copy padded at the origin.
    AsyncUploadRequest* request = m_Manager.AcquireRequest();
    // The stored image is 6 x 6 x 4 = 144 bytes, while each converted copy below is 8 x 8 x 4 =
    // 256 bytes.
    request->dataWidth = request->dataHeight = 6;
    request->format = ToInt(TextureFormat::RGBA32);
    request->size = 6 * 6 * 4;
    request->imageSize = request->size;
    request->imageCount = 1;
    request->offset = 40;
    request->path = m_Path;
    request->textureID = 21;
    request->secondaryTextureID = 22;
    request->uploadFlags = kUploadTextureCreate;
    request->scaledWidth = request->scaledHeight = request->paddedWidth = request->paddedHeight = 8;
    request->scaledFormat = request->paddedFormat = ToInt(TextureFormat::RGBA32);
    request->scaledImageSize = request->paddedImageSize = 8 * 8 * 4;
    request->packed = 1u | (2u << 14) | AsyncUploadRequest::kConversionBit | AsyncUploadRequest::kPaddedUploadBit;
    std::uint32_t seen = std::uint32_t(m_Manager.QueueRequest(request).handle1);
    // A changed serial is the only way out of this loop, so the number of rounds the conversion
    // takes does not matter.
    while (request->completionSerial.load() == seen)
    {
        m_Manager.Process(m_Device, 10, 1);
        m_Manager.WaitForOldestRead();
    }

    ASSERT_EQ(m_Device.uploads.size(), 2u);
    const UploadDevice::Upload& scaled = m_Device.uploads[0];
    const UploadDevice::Upload& padded = m_Device.uploads[1];
    EXPECT_EQ(scaled.texture, 21u);
    EXPECT_EQ(padded.texture, 22u);
    // Asserted before the loops, which index up to byte 255.
    ASSERT_EQ(padded.bytes.size(), 8u * 8u * 4u);
    const std::vector<std::uint8_t> source = FileBytes(40, 6 * 6 * 4);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // Beyond the stored pixels the last column and row repeat.
            const int sx = std::min(x, 5);
            const int sy = std::min(y, 5);
            // For x = 7 and y = 2 the source pixel is (5, 2): bytes 92 to 95 of the padded copy
            // must equal bytes 68 to 71 of the stored image.
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(padded.bytes[(y * 8 + x) * 4 + c], source[(sy * 6 + sx) * 4 + c]) << x << "," << y;
        }
    }
    // Only the size of the resampled copy is checked, not its pixel values.
    EXPECT_EQ(scaled.width, 8);
    EXPECT_EQ(scaled.bytes.size(), 8u * 8u * 4u);
}
} // namespace
