#pragma once
// Where presented frames go on a machine without a screen: each frame is read
// back from the back buffer as top-down RGBA8 rows and handed to a sink, which
// may keep it, hash it or write it as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

struct FrameImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // top row first, 4 bytes per pixel
};

// FNV-1a over the size and the pixels: equal frames, equal hashes.
std::uint64_t HashFrame(const FrameImage& image);

// Writes an RGBA8 PNG; false (and no file) when it cannot be written.
bool WritePNG(const std::string& path, const FrameImage& image);
// Reads a PNG into RGBA8; false when the file is missing or not a PNG.
bool ReadPNG(const std::string& path, FrameImage& image);

class FrameSink
{
public:
    virtual ~FrameSink() = default;
    virtual void OnFrame(const FrameImage& image) = 0;
};

// Keeps the last frame and the hash of every frame.
class RecordingFrameSink : public FrameSink
{
public:
    void OnFrame(const FrameImage& image) override;
    const FrameImage& LastFrame() const { return m_Last; }
    const std::vector<std::uint64_t>& Hashes() const { return m_Hashes; }

private:
    FrameImage m_Last;
    std::vector<std::uint64_t> m_Hashes;
};

// Keeps the frame last presented; EndFrame writes it as <folder>/frame-N.png
// (N from 0), so a frame that presented more than once (start-up, a resize)
// still makes one file. Nothing is written for a frame that presented none.
class PNGFrameSink : public FrameSink
{
public:
    explicit PNGFrameSink(std::string folder) : m_Folder(std::move(folder)) {}
    void OnFrame(const FrameImage& image) override;
    void EndFrame();

private:
    std::string m_Folder;
    int m_Count = 0;
    bool m_Pending = false;
    FrameImage m_Last;
};
