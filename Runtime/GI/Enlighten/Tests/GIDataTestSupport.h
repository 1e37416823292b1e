#pragma once
// The set-up the GI data tests share: a file system, the kit's allocator and
// its messages as engine log entries, and a temporary GI folder.

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"

#include <gtest/gtest.h>

#include <string>

class GIDataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InstallGIKitAllocator();
        InstallGIKitMessageHandler();
    }
    void TearDown() override
    {
        GIKit::SetMessageHandler(nullptr);
        RemoveGIKitAllocator();
        DestroyFileSystem();
    }
    static std::size_t Count(const ScopedLogCapture& log, const char* text)
    {
        std::size_t n = 0;
        for (const std::string& message : log.GetMessages())
            n += message.find(text) != std::string::npos;
        return n;
    }

    FilesTests::TempDirectory m_Folder;
};
