#pragma once
// Writes small movies for the video tests with libavformat: Matroska with
// lossless FFV1 frames, each frame one flat colour, and optionally a silent
// 16-bit PCM audio track (or the audio alone). What the reader decodes is
// exactly what was written.

#include <cstdint>
#include <string>
#include <vector>

struct TestMovieColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct TestMovie
{
    int width = 16;
    int height = 16;
    int framesPerSecond = 10;
    // One frame a colour; none with video off.
    std::vector<TestMovieColour> frames;
    bool video = true;
    bool audio = false;
    // Audio length when there is no video.
    double audioSeconds = 0.3;
};

// Empty on success, else why the movie could not be written.
std::string WriteTestMovie(const std::string& path, const TestMovie& movie);
