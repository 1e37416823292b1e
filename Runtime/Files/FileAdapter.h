#pragma once
// IFileAdapter: the accessor handler that lets any IFile be opened through a
// FileAccessor. An entry made by CreateFileAdapterEntry has no path; opening
// it hands the wrapped file to the accessor, whose reads and writes go
// straight to it.
//
// An adapter serves one open: its Close destroys the adapter (and, when it
// owns the file, closes and destroys the file too). An adapter entry that is
// never opened leaks its adapter, so make one only to open it.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>

class IFile;

class IFileAdapter final : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile);
    ~IFileAdapter() override = default;

    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
    bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    // Answers the owned file's Close (true when the file is not owned), then
    // frees the adapter and clears the entry's accessor handler and open file.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, std::uint64_t length) override;
    std::uint64_t Size(FileEntry& entry) override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// A pathless entry whose accessor handler is a new adapter (allocated under
// label) over file. With ownsFile the adapter destroys the file on close; the
// file must then have been allocated under label.
FileEntry CreateFileAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile);
