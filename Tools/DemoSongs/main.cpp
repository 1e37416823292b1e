// orvan-demosongs FOLDER: writes the demo music library: four tagged songs of
// a few seconds in the formats the player meets (MP3 at 44.1 kHz stereo, WAV
// at 22.05 kHz mono, WAV at 48 kHz stereo) and a playlist of them. Each song
// is a short run of notes, so that a song heard, exported or saved through
// the effect chain can be told from another. One is named and titled beyond
// ASCII (accents, CJK, a symbol), as songs of a real library are: its title
// goes through the player's rows, messages and saved file names.

#include "Tools/MediaWriters/MediaWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct Song
{
    const char* file;
    int rate;
    int channels;
    float seconds;
    std::vector<float> notes;  // Hz, one after the other
    MediaWriters::Tags tags;
};

// The notes one after the other, each faded in and out over 10 ms; the
// right channel a little softer than the left, so stereo stays stereo.
std::vector<float> Melody(const Song& song)
{
    const int frames = int(song.seconds * float(song.rate));
    const int perNote = frames / int(song.notes.size());
    const float fade = 0.01f * float(song.rate);
    std::vector<float> out(std::size_t(frames) * std::size_t(song.channels));
    for (int i = 0; i < frames; ++i)
    {
        const int note = std::min(i / perNote, int(song.notes.size()) - 1);
        const int into = i - note * perNote;
        const float envelope = std::min({1.0f, float(into) / fade, float(perNote - into) / fade});
        const float value =
            0.4f * std::max(envelope, 0.0f) *
            float(std::sin(2.0 * M_PI * double(song.notes[std::size_t(note)]) * double(into) / double(song.rate)));
        for (int c = 0; c < song.channels; ++c)
            out[std::size_t(i) * std::size_t(song.channels) + std::size_t(c)] = c == 0 ? value : value * 0.8f;
    }
    return out;
}

bool Write(const std::filesystem::path& folder, const Song& song)
{
    const std::string path = (folder / song.file).string();
    const std::vector<float> samples = Melody(song);
    bool written = false;
    if (std::filesystem::path(song.file).extension() == ".mp3")
        written = MediaWriters::WriteMp3(path, samples, song.rate, song.channels);
    else
    {
        std::vector<std::int16_t> pcm(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(),
                       [](float v) { return std::int16_t(std::lround(v * 32767.0f)); });
        written = MediaWriters::WriteWav16(path, pcm, song.rate, song.channels);
    }
    if (!written || !MediaWriters::WriteTags(path, song.tags))
    {
        std::fprintf(stderr, "orvan-demosongs: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvan-demosongs FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
    {
        std::fprintf(stderr, "orvan-demosongs: cannot make %s: %s\n", argv[1], failure.message().c_str());
        return 1;
    }
    const std::vector<Song> songs = {
        {"Morning Walk.mp3", 44100, 2, 4.0f, {392.0f, 440.0f, 494.0f, 587.0f},
         {"Morning Walk", "The Demo Band", "Demo Songs", "Pop", "A. Writer"}},
        {"Low Hum.wav", 22050, 1, 3.0f, {110.0f, 147.0f, 131.0f},
         {"Low Hum", "The Demo Band", "Demo Songs", "Ambient", "A. Writer"}},
        {"Bright Bells.wav", 48000, 2, 3.0f, {784.0f, 988.0f, 1175.0f},
         {"Bright Bells", "The Demo Band", "Demo Songs", "Classical", "B. Writer"}},
        {"Café 日本 ☃ Ünïcödé.wav", 48000, 2, 3.0f, {659.0f, 880.0f, 784.0f},
         {"Café 日本 ☃ Ünïcödé", "The Demo Band", "Demo Songs", "Folk", "C. Writer"}},
    };
    std::ofstream playlist(folder / "Demo.m3u");
    playlist << "#EXTM3U\n";
    for (const Song& song : songs)
    {
        if (!Write(folder, song))
            return 1;
        playlist << "#EXTINF:" << int(song.seconds) << "," << song.tags.artist << " - " << song.tags.title << "\n"
                 << song.file << "\n";
    }
    playlist.close();
    if (!playlist)
    {
        std::fprintf(stderr, "orvan-demosongs: cannot write the playlist\n");
        return 1;
    }
    return 0;
}
