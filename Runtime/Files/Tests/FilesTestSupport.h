#pragma once
// Shared pieces of the file-system tests: a per-test temporary folder, a
// fixture that brings up a fresh front end, and an in-memory handler with
// failure injection that stands in for a second handler (a read-only data
// archive, or a writable file system on another "device").

#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace FilesTests
{
// A folder made with mkdtemp and removed with everything in it.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_Path; }
    // The folder joined with a relative path.
    std::string At(const std::string& relative) const { return m_Path + "/" + relative; }

private:
    std::string m_Path;
};

// Plain POSIX helpers, independent of the code under test.
void WriteDiskFile(const std::string& path, const std::string& contents);
std::string ReadDiskFile(const std::string& path);
bool DiskPathExists(const std::string& path);
void MakeDiskDirectory(const std::string& path);

// Collects what the console prints while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text();

private:
    std::FILE* m_Previous;
    std::FILE* m_Stream;
    char* m_Buffer = nullptr;
    std::size_t m_Size = 0;
};

// Sets or unsets an environment variable for one scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_Name;
    bool m_HadValue = false;
    std::string m_OldValue;
};

// Names (last path part) of the records, in order.
std::vector<std::string> RecordNames(const FileEnumerationRecords& records);

// A fresh front end and temporary folder per test; the front end's global
// state (current directory, archive factory) is reset afterwards.
class FileSystemTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TempDirectory m_Temp;
};

// Files and folders in memory under full paths starting with a prefix.
// Failures can be injected per operation. Seeking from the end counts back
// from the end, as the in-memory handlers of the engine do.
class TestMemoryHandler final : public FileSystemHandler
{
public:
    enum class Access
    {
        ReadOnly,
        ReadWrite,
    };

    TestMemoryHandler(std::string prefix, Access access);
    ~TestMemoryHandler() override;

    void AddFile(const std::string& path, const std::string& contents);
    void AddDirectory(const std::string& path);
    bool Has(const std::string& path) const { return m_Nodes.count(path) != 0; }
    bool HasDirectory(const std::string& path) const;
    std::string Contents(const std::string& path) const;
    std::vector<std::string> Paths() const;

    // Writes succeed until this many bytes were written in all; the write
    // that crosses it stores the bytes up to it and fails.
    void FailWritesAfter(std::uint64_t totalBytes) { m_WriteBudget = totalBytes; }
    void FailDeleteOf(const std::string& path) { m_UndeletablePaths.insert(path); }
    // Moves succeed this many more times, then fail.
    void FailMovesAfter(int count) { m_MovesLeft = count; }
    void FailReads(bool fail) { m_FailReads = fail; }
    void FailCloseAfterWrite(bool fail) { m_FailCloseAfterWrite = fail; }
    // Size answers this many bytes more than a file holds, as for a file that
    // shrank after its size was read.
    void OverstateSizes(std::uint64_t extraBytes) { m_ExtraSize = extraBytes; }
    int GetOpenFileCount() const { return m_OpenFiles; }

    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
    bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, std::uint64_t length) override;
    std::uint64_t Size(FileEntry& entry) override;

    bool Owns(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() const override { return "TestMemory"; }
    bool IsDirectory(FileEntry& entry) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDir(FileEntry& entry) override;
    bool Delete(FileEntry& entry, RecursionMode recursion) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion, std::uint64_t* counter,
                   std::uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

private:
    struct Node
    {
        bool isDirectory = false;
        std::string data;
    };
    struct OpenFile
    {
        std::string path;
        std::uint64_t position = 0;
        bool writable = false;
        bool wrote = false;
    };

    OpenFile* OpenFileOf(FileEntry& entry) const { return static_cast<OpenFile*>(entry.GetOpenFile()); }
    bool StoreBytes(OpenFile& file, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten);

    std::string m_Prefix;
    Access m_Access;
    std::map<std::string, Node> m_Nodes;
    std::uint64_t m_WriteBudget = UINT64_MAX;
    std::uint64_t m_BytesWritten = 0;
    std::set<std::string> m_UndeletablePaths;
    int m_MovesLeft = INT32_MAX;
    bool m_FailReads = false;
    bool m_FailCloseAfterWrite = false;
    std::uint64_t m_ExtraSize = 0;
    int m_OpenFiles = 0;
};

// A data-archive factory over a handler the test owns: create hands it out,
// mountArchive answers as set, destroy leaves it alone.
void InstallTestArchiveFactory(FileSystemHandler* archive, bool mountSucceeds);
} // namespace FilesTests
