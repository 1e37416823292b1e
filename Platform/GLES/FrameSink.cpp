/*
 * Hashes frames, converts them to and from PNG files through libpng's simplified API, and
 * implements the two sinks that receive presented frames. RecordingFrameSink hashes a frame as it
 * arrives, while PNGFrameSink holds the latest one until EndFrame writes it.
 */
#include "Platform/GLES/FrameSink.h"

#include <png.h>

#include <cstdio>
#include <memory>

std::uint64_t HashFrame(const FrameImage& image)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // The size goes in ahead of the pixels, lowest byte first, so a 2 x 1 and a 1 x 2 frame with
    // the same bytes feed the hash differently.
    for (int shift = 0; shift < 32; shift += 8)
    {
        mix(std::uint8_t(image.width >> shift));
        mix(std::uint8_t(image.height >> shift));
    }
    for (std::uint8_t byte : image.rgba)
        mix(byte);
    return hash;
}

bool WritePNG(const std::string& path, const FrameImage& image)
{
    // The buffer has to match the size exactly, as libpng reads rows by width and height alone:
    // 640 x 480 needs 1228800 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return false;
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
    {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool ReadPNG(const std::string& path, FrameImage& image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&png);
        return false;
    }
    // The caller's image changes only once the whole file has decoded.
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba = std::move(pixels);
    return true;
}

void RecordingFrameSink::OnFrame(const FrameImage& image)
{
    m_Last = image;
    m_Hashes.push_back(HashFrame(image));
}

void PNGFrameSink::OnFrame(const FrameImage& image)
{
    m_Last = image;
    m_Pending = true;
}

void PNGFrameSink::EndFrame()
{
    if (!m_Pending)
        return;
    // Cleared before writing, so a second EndFrame without a new frame writes nothing and uses no
    // number.
    m_Pending = false;
    WritePNG(m_Folder + "/frame-" + std::to_string(m_Count++) + ".png", m_Last);
}
