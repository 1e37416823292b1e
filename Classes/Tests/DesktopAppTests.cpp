// The player as make app runs it: in a desktop window on an X server of the
// test's own, clicked by the X server's test extension, its picker a list in
// the window, and the window holding the very pixels the player presented.
// Where the buttons are comes from the app itself: a headless run of the
// same data taps them by the player's road, which logs where it touched.

#include "Classes/Tests/AppCommand.h"
#include "Platform/GLES/FrameSink.h"
#include "Platform/Host/ListSheet.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Platform/MediaLibrary/MediaPicker.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/XvfbServer.h"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) would rename
// its types.
#include "Tests/Support/XWindows.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int kStartMs = 30000;
// The player builds its data, compiles its shaders on the software
// rasteriser and writes a PNG per frame: generous, never a measure.
constexpr int kFramesMs = 180000;
constexpr int kExitMs = 60000;

// The start screen moves on to the main screen by itself; then the main
// screen's add button, as the road of make run reaches it.
constexpr char kNextSceneLine[] = "StartScreenMessage: loading the next scene";
constexpr char kRoad[] = "frames 10\n"
                         "wait StartScreenMessage: loading the next scene\n"
                         "frames 20\n"
                         "tap AddButton\n";

struct ScreenPoint
{
    double x = -1.0;
    double y = -1.0;  // pixels, y up
};

// "Road: touching NAME at (X, Y)" in the output.
ScreenPoint FindRoadPoint(const std::string& output, const std::string& name)
{
    ScreenPoint point;
    const std::string key = "Road: touching " + name + " at (";
    const std::size_t at = output.find(key);
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at + key.size(), "%lf, %lf", &point.x, &point.y);
    return point;
}

// The index of frame-N.png, or -1.
int FrameIndex(const std::string& name)
{
    if (name.rfind("frame-", 0) != 0 || name.size() < 11 || name.substr(name.size() - 4) != ".png")
        return -1;
    char* end = nullptr;
    const long index = std::strtol(name.c_str() + 6, &end, 10);
    return std::string(end) == ".png" ? int(index) : -1;
}

// Waits until the player has written count frames in the folder (each
// closed after writing), woken by the file system, never by a clock.
bool WaitForFrames(const fs::path& folder, int count, int timeoutMs)
{
    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || inotify_add_watch(notify, folder.c_str(), IN_CLOSE_WRITE) < 0)
        return false;
    int written = 0;
    const WaitDeadline deadline(timeoutMs);
    while (written < count && !deadline.Passed())
    {
        pollfd fd{notify, POLLIN, 0};
        if (poll(&fd, 1, deadline.RemainingMs()) <= 0)
            break;
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = read(notify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && FrameIndex(event->name) >= 0)
                ++written;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(notify);
    return written >= count;
}

// The newest frame the player wrote.
fs::path NewestFrame(const fs::path& folder)
{
    int newest = -1;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        newest = std::max(newest, FrameIndex(entry.path().filename().string()));
    return newest < 0 ? fs::path() : folder / ("frame-" + std::to_string(newest) + ".png");
}

// The window's pixels (or a rectangle of them) as top-down RGBA8 (alpha
// 255), with what the windows inside it show.
FrameImage ReadWindow(Display* display, Window window, PixelRect rect = {})
{
    FrameImage image;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return image;
    if (rect.width <= 0 || rect.height <= 0)
        rect = {0, 0, attributes.width, attributes.height};
    XImage* pixels = XGetImage(display, window, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height),
                               AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return image;
    image.width = rect.width;
    image.height = rect.height;
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    // A channel's value from its mask (8 bits each on a 24-bit screen).
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return std::uint8_t((pixel >> shift) & mask);
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            std::uint8_t* out = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            out[0] = channel(pixel, pixels->red_mask);
            out[1] = channel(pixel, pixels->green_mask);
            out[2] = channel(pixel, pixels->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(pixels);
    return image;
}

// Pixels whose colour differs (alpha is not shown by the window).
long CountDifferentPixels(const FrameImage& a, const FrameImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return LONG_MAX;
    long different = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        different += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return different;
}

class DesktopAppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        // Tall enough for the phone's screen at its pixel size, so the
        // window is not scaled.
        if (!m_Server.Start(1024, 1600, kStartMs, why))
            GTEST_SKIP() << "no X server for the window: " << why;
        std::string pattern = (fs::temp_directory_path() / "orvan-desktop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        fs::create_directories(m_Folder / "frames");
        fs::create_directories(m_Folder / "home");
        m_Display = XOpenDisplay(m_Server.DisplayName().c_str());
        ASSERT_NE(m_Display, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_Display, &event, &error, &major, &minor));
    }

    void TearDown() override
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
        std::error_code ignored;
        if (!m_Folder.empty())
            fs::remove_all(m_Folder, ignored);
    }

    // make app's command, with a home and a frame folder of the test's own.
    bool StartApp(ChildProcess& player)
    {
        std::vector<std::string> command{kPlayerPath};
        for (const char* argument : kAppSwitches)
            command.emplace_back(argument);
        for (const std::string& extra : {std::string("-app-home"), (m_Folder / "home").string(),
                                          std::string("-framefolder"), (m_Folder / "frames").string()})
            command.push_back(extra);
        std::string why;
        const bool started = player.Start(command, {"DISPLAY=" + m_Server.DisplayName()}, why);
        EXPECT_TRUE(started) << why;
        return started;
    }

    // Where the road touches the add button: a headless run of the same
    // data and screen, with the command line's picker.
    bool FindAddButton(ScreenPoint& add)
    {
        const fs::path road = m_Folder / "road.txt";
        FILE* file = std::fopen(road.c_str(), "w");
        if (file == nullptr || std::fputs(kRoad, file) < 0 || std::fclose(file) != 0)
            return false;
        std::vector<std::string> command{kPlayerPath, "-batchmode", "-road", road.string(),
                                         "-app-home", (m_Folder / "road-home").string()};
        for (std::size_t i = 0; i + 1 < std::size(kAppSwitches); ++i)
            if (std::string(kAppSwitches[i]) == "-datafolder" || std::string(kAppSwitches[i]) == "-music-library")
            {
                command.emplace_back(kAppSwitches[i]);
                command.emplace_back(kAppSwitches[i + 1]);
            }
        // The road ends with the add button tapped; the app runs on, and the
        // run is ended here.
        ChildProcess player;
        std::string why;
        if (!player.Start(command, {}, why) || !player.WaitForOutput("Road: done", kFramesMs))
        {
            ADD_FAILURE() << why << player.Output();
            return false;
        }
        add = FindRoadPoint(player.Output(), "AddButton");
        EXPECT_GE(add.x, 0.0) << player.Output();
        return add.x >= 0.0;
    }

    // A click at a screen point (y up) of the window.
    void ClickScreenPoint(Window window, const ScreenPoint& point)
    {
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(m_Display, window, &attributes), 0);
        ClickAt(m_Display, window, int(point.x), int(double(attributes.height) - point.y));
    }

    // Whether the window comes to show the sheet as it paints, over the
    // frame the player presented last (which the strip above the sheet
    // shows), pixel for pixel, within the wait for a frame. The window's
    // last image may still be on its way through the server: each read
    // waits for the server's queue first.
    bool WindowShowsSheet(Window window, ListSheet& sheet)
    {
        const FrameImage picture = sheet.Paint();
        const PixelRect rect = sheet.SheetRect();
        long different = LONG_MAX;
        const WaitDeadline deadline(kFramesMs);
        while (different != 0 && !deadline.Passed())
        {
            FrameImage expected;
            if (!ReadPNG(NewestFrame(m_Folder / "frames").string(), expected) ||
                expected.width != rect.x + rect.width || expected.height != rect.y + rect.height)
                continue;
            for (int y = 0; y < picture.height; ++y)
                std::copy_n(&picture.rgba[std::size_t(y) * std::size_t(picture.width) * 4],
                            std::size_t(picture.width) * 4,
                            &expected.rgba[(std::size_t(rect.y + y) * std::size_t(expected.width) + std::size_t(rect.x)) * 4]);
            XSync(m_Display, False);
            different = CountDifferentPixels(ReadWindow(m_Display, window), expected);
        }
        EXPECT_EQ(different, 0) << "of " << rect.width << " x " << rect.height;
        return different == 0;
    }

    // The windows inside the player's: the sheet's, while it shows.
    unsigned CountChildWindows(Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XSync(m_Display, False);
        if (XQueryTree(m_Display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        return count;
    }

    // The value after a switch of make app's command.
    static std::string SwitchValue(const std::string& name)
    {
        for (std::size_t i = 0; i + 1 < std::size(kAppSwitches); ++i)
            if (kAppSwitches[i] == name)
                return kAppSwitches[i + 1];
        return std::string();
    }

    XvfbServer m_Server;
    fs::path m_Folder;
    Display* m_Display = nullptr;
};
} // namespace

TEST_F(DesktopAppTest, ClickingAddListsTheLibraryInTheWindowAndTheSongClickedThereIsAdded)
{
    ScreenPoint add;
    ASSERT_TRUE(FindAddButton(add));
    // The songs as the player's library lists them, and the one to click
    // (not the first: the row must be the one under the pointer).
    MPMediaLibrarySetFolder(SwitchValue("-music-library"));
    const std::vector<MPMediaItemPtr> songs = MPMediaLibrary::defaultLibrary().items();
    MPMediaLibrarySetFolder("");
    ASSERT_GE(songs.size(), 2u);
    const int wanted = 1;

    ChildProcess player;
    ASSERT_TRUE(StartApp(player));
    // The start screen has drawn a few frames, as the road waits for.
    ASSERT_TRUE(WaitForFrames(m_Folder / "frames", 10, kFramesMs)) << player.Output();
    const Window window = FindTopLevelWindow(m_Display, "Orvan");
    ASSERT_NE(window, 0u) << player.Output();
    ASSERT_TRUE(player.WaitForOutput(kNextSceneLine, kFramesMs)) << player.Output();
    ASSERT_TRUE(WaitForFrames(m_Folder / "frames", 20, kFramesMs)) << player.Output();
    EXPECT_EQ(CountChildWindows(window), 0u);

    // The add button opens the picker: the library's songs, their titles
    // and durations, over the app in its window. The main thread runs on
    // while it shows: a press on a row is seen at once, in a new picture.
    ClickScreenPoint(window, add);
    const std::string listed = "MediaPicker: the window lists " + std::to_string(songs.size()) + " songs";
    ASSERT_TRUE(player.WaitForOutput(listed, kFramesMs)) << player.Output();
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(m_Display, window, &attributes), 0);
    ListSheet sheet(ListPickerDriver::ContentFor("Add songs to play", songs), attributes.width, attributes.height);
    ASSERT_TRUE(WindowShowsSheet(window, sheet)) << player.Output();
    EXPECT_EQ(CountChildWindows(window), 1u);
    const PixelRect row = sheet.RowRect(wanted);
    MovePointerTo(m_Display, window, row.x + row.width / 3, row.CentreY());
    XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
    XFlush(m_Display);
    sheet.Press(row.x + row.width / 3, row.CentreY());
    ASSERT_TRUE(WindowShowsSheet(window, sheet)) << "the pressed row is not shown";

    // The release picks the song: the sheet goes, the song is exported,
    // loaded and a row of the app's list, and the app presents again.
    XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
    XFlush(m_Display);
    const std::string exporting = "PlayerController: exporting " + songs[wanted]->assetURL.value_or("?");
    ASSERT_TRUE(player.WaitForOutput(exporting, kFramesMs)) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("PlayerController: loaded, rows before: ", kFramesMs)) << player.Output();
    EXPECT_EQ(CountChildWindows(window), 0u);
    ASSERT_TRUE(WaitForFrames(m_Folder / "frames", 5, kFramesMs)) << player.Output();

    // Closing the window (the terminate signal) ends the run through the
    // shutdown path.
    player.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(player.WaitForExit(kExitMs, status)) << player.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << player.Output();
    EXPECT_NE(player.Output().find("Orvan player stopped"), std::string::npos) << player.Output();
}
