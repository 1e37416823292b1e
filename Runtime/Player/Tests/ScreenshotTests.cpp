/*
 * Takes screenshots from a device that paints known colours and reads the resulting PNG files back
 * to see where each pixel came from. A request only notes a path and a factor; the capture call
 * then reads the tiles from the device, and a writer stores the image in the background. That is
 * why the tests wait for the writer before they look at a file or at its errors. The fixture
 * supplies a small fake screen, the painting device and a folder of its own.
 */
#include "Runtime/Player/Screenshot.h"

#include "Platform/GLES/FrameSink.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Width and height differ, so an image with the two swapped fails the size checks.
constexpr int kWidth = 6;
constexpr int kHeight = 4;

// The size is static, so it can be set without access to the instance that the screen manager
// creator makes.
class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return s_Width; }
    int GetHeight() const override { return s_Height; }
    static inline int s_Width = kWidth;
    static inline int s_Height = kHeight;
};

// Each read paints its whole rectangle in a colour of its own (red = the
// read's number, green = the column, blue = the row from the bottom), so
// every output pixel names the tile and the tile pixel it came from.
class PaintingDevice final : public GfxDeviceNull
{
public:
    bool CaptureScreenshot(int, int, int width, int height, std::uint8_t* rgba32) override
    {
        // The number is taken before the failure check, so a read that fails is counted too.
        const int read = reads++;
        if (fail)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint8_t* pixel = rgba32 + (std::size_t(y) * width + x) * 4;
                pixel[0] = std::uint8_t(10 + read);
                pixel[1] = std::uint8_t(x);
                pixel[2] = std::uint8_t(y);
                // An alpha of 7 would be easy to spot in the output, which is expected to be
                // opaque.
                pixel[3] = 7;
            }
        return true;
    }
    int reads = 0;
    bool fail = false;
};

int s_Overlays = 0;

class ScreenshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        StartObjectModel();
        SizedScreen::s_Width = kWidth;
        SizedScreen::s_Height = kHeight;
        SetScreenManagerCreator([]() -> ScreenManager* { return new SizedScreen(); });
        CreateScreenManager();
        SetGfxDevice(&m_Device);
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        s_Overlays = 0;
        // The process id keeps test processes that run side by side out of each other's folders.
        // The folder is removed first in case an earlier process had the same id.
        m_Folder = fs::path(testing::TempDir()) / ("screenshot-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }

    void TearDown() override
    {
        // The writer may still be busy with a file. It has to finish before the file system and
        // the folder are taken away; the rest is undone roughly in reverse order of SetUp.
        WaitForScreenshotWriter();
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        SetGfxDevice(nullptr);
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        StopObjectModel();
        DestroyFileSystem();
        fs::remove_all(m_Folder);
    }

    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }

    // The PNG's colour type byte: 2 is RGB without alpha.
    static int ColorType(const std::string& path)
    {
        // A PNG starts with 8 signature bytes, 8 bytes of chunk length and type, 4 of width, 4 of
        // height and 1 of bit depth, so the colour type is byte 25. A shorter file fails the read
        // and gives -1.
        std::ifstream file(path, std::ios::binary);
        char header[26] = {};
        file.read(header, sizeof(header));
        return file ? header[25] : -1;
    }

    PaintingDevice m_Device;
    fs::path m_Folder;
};

TEST_F(ScreenshotTest, NothingRequestedTouchesNothing)
{
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotRequested());
    CaptureRequestedScreenshot();
    EXPECT_EQ(m_Device.reads, 0);
    // An empty path is refused at once and leaves no request pending.
    EXPECT_FALSE(RequestScreenshot("", 1));
    EXPECT_FALSE(IsScreenshotRequested());
}

TEST_F(ScreenshotTest, TheFactorGivesTheImageSizeAndTilesInterleave)
{
    struct Case
    {
        int factor;
        int scale;
        int reads;
    };
    // Factors below 1 count as 1. Otherwise the image grows by the factor on both sides and needs
    // factor times factor reads, so 3 takes 9.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{-1, 1, 1}, Case{2, 2, 4}, Case{3, 3, 9}})
    {
        SCOPED_TRACE(c.factor);
        // Red holds the read's number, so the count has to restart for the first tile of each case
        // to be 10.
        m_Device.reads = 0;
        // Adding 1 keeps the names distinct and free of a minus sign: -1 gives shot0.png and 3
        // gives shot4.png.
        const std::string path = PathOf(("shot" + std::to_string(c.factor + 1) + ".png").c_str());
        ASSERT_TRUE(RequestScreenshot(path.c_str(), c.factor));
        EXPECT_TRUE(IsScreenshotRequested());
        CaptureRequestedScreenshot();
        EXPECT_FALSE(IsScreenshotRequested());
        EXPECT_EQ(m_Device.reads, c.reads);
        WaitForScreenshotWriter();

        FrameImage image;
        ASSERT_TRUE(ReadPNG(path, image));
        EXPECT_EQ(ColorType(path), 2);
        ASSERT_EQ(image.width, kWidth * c.scale);
        ASSERT_EQ(image.height, kHeight * c.scale);
        const int n = c.scale;
        for (int r = 0; r < image.height; ++r)      // from the bottom
            for (int col = 0; col < image.width; ++col)
            {
                // The file is upright: its first row is the screen's top.
                const std::uint8_t* pixel =
                    &image.rgba[(std::size_t(image.height - 1 - r) * image.width + col) * 4];
                // Neighbouring output pixels come from different tiles. With n = 2, column 5 and
                // row 3 give tile 1 * 2 + 1 = 3, so red is 13, green 5 / 2 = 2 and blue 3 / 2 = 1.
                const int tile = (r % n) * n + (col % n);
                ASSERT_EQ(pixel[0], 10 + tile) << col << "," << r;
                ASSERT_EQ(pixel[1], col / n);
                ASSERT_EQ(pixel[2], r / n);
                ASSERT_EQ(pixel[3], 255);
            }
    }
}

TEST_F(ScreenshotTest, ATiledCaptureDrawsTheOverlaysOfDisplayZeroPerTile)
{
    // A draw for another display adds 100, so it cannot be mistaken for a draw too many on display
    // 0.
    GetPlayerLoopHooks().IMGUIRenderOverlay = [](int display) { s_Overlays += display == 0 ? 1 : 100; };
    GetPlayerLoopHooks().CanvasRenderOverlays = [](int display) { s_Overlays += display == 0 ? 1 : 100; };
    ASSERT_TRUE(RequestScreenshot(PathOf("tiled.png").c_str(), 2));
    CaptureRequestedScreenshot();
    // Factor 2 takes 4 tiles, and each tile draws both kinds of overlay once: 4 * 2 = 8.
    EXPECT_EQ(s_Overlays, 8);
}

TEST_F(ScreenshotTest, TwoCapturesWriteBothFilesInOrder)
{
    ASSERT_TRUE(RequestScreenshot(PathOf("first.png").c_str(), 1));
    CaptureRequestedScreenshot();
    // The first file may still be in the writer's hands here; the second capture must neither
    // replace nor disturb it.
    ASSERT_TRUE(RequestScreenshot(PathOf("second.png").c_str(), 1));
    CaptureRequestedScreenshot();
    WaitForScreenshotWriter();
    FrameImage first, second;
    ASSERT_TRUE(ReadPNG(PathOf("first.png"), first));
    ASSERT_TRUE(ReadPNG(PathOf("second.png"), second));
    // The reads are numbered across both captures, so 10 and 11 show that each file holds its own
    // image.
    EXPECT_EQ(first.rgba[0], 10);
    EXPECT_EQ(second.rgba[0], 11);
}

TEST_F(ScreenshotTest, AFailedCaptureIsLoggedAndNotRetried)
{
    struct Case
    {
        const char* name;
        int factor;
        bool failRead;
        const char* message;
    };
    // 1 GiB of pixels is the bound: a factor that would need more is refused.
    for (const Case& c : {Case{"read", 1, true, "Failed to capture screen shot"},
                          Case{"huge", 20000, false, "Failed to capture screen shot"},
                          Case{"folder", 1, false, "Failed to store screen shot"}})
    {
        // With factor 20000 the image would be 120000 by 80000 pixels, about 38 GB at 4 bytes each
        // and far over the bound. In the "folder" case the read succeeds, but the path names an
        // existing directory, so only storing fails.
        SCOPED_TRACE(c.name);
        m_Device.fail = c.failRead;
        const std::string path = std::string(c.name) == "folder" ? m_Folder.string() : PathOf("failed.png");
        ScopedLogCapture log;
        // The request itself is accepted in each case; the failure shows only during capture or
        // writing, and there only in the log.
        ASSERT_TRUE(RequestScreenshot(path.c_str(), c.factor));
        CaptureRequestedScreenshot();
        WaitForScreenshotWriter();
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(IsScreenshotRequested());
        EXPECT_FALSE(fs::exists(PathOf("failed.png")));
    }
}
} // namespace
