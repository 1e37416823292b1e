/*
 * Runs the file callbacks handed to the audio library against a real temporary file, in the order
 * the library needs: open, read, seek, close. The handle from the open call is passed to the
 * others, and errors must come back as library codes.
 */
#include "Runtime/Audio/AudioFileCallbacksInternal.h"

#include "Runtime/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
class AudioFileCallbacksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // The process id keeps test runs going on at the same time out of each other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("orvan-audio-files-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        // Each digit equals its offset, so the text read shows the position. The temporary stream
        // closes with this statement, which writes the bytes out before a test opens the file.
        std::ofstream(m_Folder / "ten.bin", std::ios::binary) << "0123456789";
    }

    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        DestroyFileSystem();
    }

    std::filesystem::path m_Folder;
};

TEST_F(AudioFileCallbacksTest, OpenReadSeekCloseThroughTheEngineFiles)
{
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    EXPECT_EQ(AudioFileOpen((m_Folder / "missing.bin").c_str(), 0, &size, &handle, &userData),
              AudioKit::ERR_FILE_NOTFOUND);
    ASSERT_EQ(AudioFileOpen((m_Folder / "ten.bin").c_str(), 0, &size, &handle, &userData), AudioKit::OK);
    EXPECT_EQ(size, 10u);

    char buffer[16] = {};
    unsigned read = 0;
    ASSERT_EQ(AudioFileRead(handle, buffer, 4, &read, nullptr), AudioKit::OK);
    EXPECT_EQ(std::string(buffer, read), "0123");
    ASSERT_EQ(AudioFileSeek(handle, 8, nullptr), AudioKit::OK);
    // A short read answers end of file with what it got.
    EXPECT_EQ(AudioFileRead(handle, buffer, 4, &read, nullptr), AudioKit::ERR_FILE_EOF);
    EXPECT_EQ(std::string(buffer, read), "89");
    EXPECT_EQ(AudioFileClose(handle, nullptr), AudioKit::OK);

    // Null handles.
    EXPECT_EQ(AudioFileClose(nullptr, nullptr), AudioKit::ERR_FILE_BAD);
    EXPECT_EQ(AudioFileRead(nullptr, buffer, 4, &read, nullptr), AudioKit::ERR_INTERNAL);
    EXPECT_EQ(AudioFileSeek(nullptr, 0, nullptr), AudioKit::ERR_INTERNAL);
}
} // namespace
