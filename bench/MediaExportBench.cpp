// The media library's export of a 4-minute 44.1 kHz stereo MP3 to a 22050 Hz
// mono 16-bit WAV (decode, downmix, resample, write), as the music-library
// plug-in's pump drives the asset reader and writer, beside the sox command
// converting the same file to the same format. The MP3 is made by libmp3lame
// at start. The ratio is printed at the end (1.0: as fast as sox).

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/Tests/MediaFixtures.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kRate = 44100;
constexpr int kSeconds = 240;

const std::string& Folder()
{
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("orvan-bench-export-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

const std::string& SourceMp3()
{
    static const std::string path = [] {
        const std::string made = Folder() + "/song.mp3";
        // A chord, so the encoder has more than one line to code.
        std::vector<float> song = MediaTest::Tone(220.0f, kRate, kRate * kSeconds, 2, 0.3f);
        const std::vector<float> upper = MediaTest::Tone(659.0f, kRate, kRate * kSeconds, 2, 0.2f);
        for (std::size_t i = 0; i < song.size(); ++i)
            song[i] += upper[i];
        if (!MediaTest::WriteMp3(made, song, kRate, 2))
            std::abort();
        return made;
    }();
    return path;
}

void BM_ExportWav(benchmark::State& state)
{
    const std::string out = Folder() + "/ours.wav";
    AVAudioSettings settings;
    settings.numbers = {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, 22050}, {AVNumberOfChannelsKey, 1},
                        {AVLinearPCMBitDepthKey, 16}};
    for (auto _ : state)
        if (MediaTest::Transcode(SourceMp3(), out, settings, AVFileTypeWAVE) != AVAssetWriterStatusCompleted)
            state.SkipWithError("export failed");
}
BENCHMARK(BM_ExportWav)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same song upsampled: 48 kHz stereo 16-bit, twice the source's bytes.
void BM_ExportWavUpsampled(benchmark::State& state)
{
    const std::string out = Folder() + "/ours-48k.wav";
    AVAudioSettings settings;
    settings.numbers = {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, 48000}, {AVNumberOfChannelsKey, 2},
                        {AVLinearPCMBitDepthKey, 16}};
    for (auto _ : state)
        if (MediaTest::Transcode(SourceMp3(), out, settings, AVFileTypeWAVE) != AVAssetWriterStatusCompleted)
            state.SkipWithError("export failed");
}
BENCHMARK(BM_ExportWavUpsampled)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sox(benchmark::State& state)
{
    const std::string command = "sox -q '" + SourceMp3() + "' -r 22050 -c 1 -b 16 '" + Folder() + "/sox.wav'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed (is sox with its MP3 format installed?)");
}
BENCHMARK(BM_Sox)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxUpsampled(benchmark::State& state)
{
    const std::string command = "sox -q '" + SourceMp3() + "' -r 48000 -c 2 -b 16 '" + Folder() + "/sox-48k.wav'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed (is sox with its MP3 format installed?)");
}
BENCHMARK(BM_SoxUpsampled)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    SourceMp3();
    const int status = RunWithRatios(argc, argv, reporter);
    std::printf("\n");
    reporter.PrintRatio("BM_ExportWav/real_time", "BM_Sox/real_time", "aim: within 1.5x");
    reporter.PrintRatio("BM_ExportWavUpsampled/real_time", "BM_SoxUpsampled/real_time", "aim: within 1.5x");
    std::filesystem::remove_all(Folder());
    return status;
}
