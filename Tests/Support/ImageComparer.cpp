/*
 * Compares two frames byte for byte and, on a mismatch, builds a difference image covering both
 * sizes and writes all three as PNG files.
 */
#include "Tests/Support/ImageComparer.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cstdlib>

testing::AssertionResult ImagesEqual(const FrameImage& actual, const FrameImage& expected, const std::string& name)
{
    if (actual.width == expected.width && actual.height == expected.height && actual.rgba == expected.rgba)
        return testing::AssertionSuccess();

    // An unset or empty variable falls back to the temporary folder.
    const char* folderVariable = std::getenv("ORVAN_TEST_OUTPUT");
    std::string folder = folderVariable && *folderVariable ? folderVariable : TestTempDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string base = folder + name;

    FrameImage difference;
    // Taking the larger of each dimension keeps every pixel of both images in view, even when
    // their sizes differ: 4x2 against 3x5 gives 4x5.
    difference.width = std::max(actual.width, expected.width);
    difference.height = std::max(actual.height, expected.height);
    difference.rgba.assign(std::size_t(difference.width) * std::size_t(difference.height) * 4, 0);
    int changed = 0;
    // Gives null outside the image, so a pixel that only one image has counts as changed.
    auto pixel = [](const FrameImage& image, int x, int y) -> const std::uint8_t* {
        if (x >= image.width || y >= image.height)
            return nullptr;
        return &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
    };
    for (int y = 0; y < difference.height; ++y)
        for (int x = 0; x < difference.width; ++x)
        {
            const std::uint8_t* a = pixel(actual, x, y);
            const std::uint8_t* e = pixel(expected, x, y);
            // The null checks must come before the comparison, which reads four bytes from both.
            // Alpha counts too, so a pixel differing only in alpha turns white.
            const bool same = a && e && std::equal(a, a + 4, e);
            std::uint8_t* d = &difference.rgba[(std::size_t(y) * std::size_t(difference.width) + std::size_t(x)) * 4];
            d[0] = d[1] = d[2] = same ? 0 : 255;
            d[3] = 255;
            changed += same ? 0 : 1;
        }
    WritePNG(base + "-actual.png", actual);
    WritePNG(base + "-expected.png", expected);
    WritePNG(base + "-difference.png", difference);
    return testing::AssertionFailure() << name << ": " << changed << " pixels differ (actual " << actual.width << "x"
                                       << actual.height << ", expected " << expected.width << "x" << expected.height
                                       << "); images written to " << base << "-*.png";
}
