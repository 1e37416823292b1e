#pragma once
// A library folder of generated songs in an app home: a tagged 44.1 kHz
// stereo MP3 tone, an untagged 22050 Hz mono WAV, and whatever a test adds.
// MediaLibraryFolder makes it for a fixture of any base; MediaLibraryTest is
// the plain fixture with a temporary app home.

#include "MediaFixtures.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Tests/Support/TempAppHomeTest.h"

#include <cmath>
#include <filesystem>
#include <fstream>

class MediaLibraryFolder
{
protected:
    static constexpr int kMp3Frames = 44100 * 2;
    static constexpr int kWavFrames = 22050;

    // Writes the songs under home/Music and points the library there.
    void CreateLibrary(const std::filesystem::path& home)
    {
        m_Folder = home / "Music";
        std::filesystem::create_directories(m_Folder / "Rock");
        ASSERT_TRUE(MediaTest::WriteMp3(Song("Rock/tone.mp3"), MediaTest::Tone(440.0f, 44100, kMp3Frames, 2, 0.5f), 44100, 2));
        ASSERT_TRUE(MediaTest::WriteTags(Song("Rock/tone.mp3"), m_Tags));
        std::vector<std::int16_t> wav(kWavFrames);
        for (int i = 0; i < kWavFrames; ++i)
            wav[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
        m_WavSamples = wav;
        ASSERT_TRUE(MediaTest::WriteWav16(Song("plain.wav"), wav, 22050, 1));
        MPMediaLibrarySetFolder(m_Folder.string());
    }

    static void DestroyLibrary() { MPMediaLibrarySetFolder(""); }

    std::string Song(const std::string& relative) const { return (m_Folder / relative).string(); }

    void WriteText(const std::filesystem::path& path, const std::string& text) const
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    MPMediaItemPtr Item(const std::string& relative) const
    {
        return MPMediaLibrary::defaultLibrary().itemWithPersistentID(MPMediaPersistentIDForPath(relative));
    }

    // The MP3's tone exported to 22050 Hz mono: round(n/2) frames, the same
    // pitch and level.
    static void ExpectHalfRateMonoTone(const std::string& path)
    {
        const MediaTest::Pcm pcm = MediaTest::ReadWav16(path);
        EXPECT_EQ(pcm.rate, 22050);
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.frames(), static_cast<std::size_t>(std::llround(kMp3Frames / 2.0)));
        EXPECT_NEAR(MediaTest::ToneFrequency(pcm.samples, 22050), 440.0, 1.0);
        // The encoder itself costs the tone about 0.3 dB.
        EXPECT_NEAR(MediaTest::RmsLevel(pcm.samples), 0.5 / std::sqrt(2.0), 0.02);
    }

    std::filesystem::path m_Folder;
    std::vector<std::int16_t> m_WavSamples;
    // Tags a JSON writer or a text format could trip on.
    MediaTest::Tags m_Tags{"Qu\"ote\\ |||line\nbreak", "Art\xc3\xa9st \xe2\x99\xab", "Al\tbum {}[]", "G\x01nre",
                           "Comp\\u0000oser"};
};

class MediaLibraryTest : public TempAppHomeTest, protected MediaLibraryFolder
{
protected:
    void SetUp() override
    {
        TempAppHomeTest::SetUp();
        CreateLibrary(m_Home);
    }

    void TearDown() override
    {
        DestroyLibrary();
        TempAppHomeTest::TearDown();
    }
};
