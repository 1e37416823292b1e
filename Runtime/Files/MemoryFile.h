#pragma once
// MemoryFile: the IFile of files that live in memory. It keeps a position and
// an open mode over one counted reference to a MemoryFileData store; several
// MemoryFile objects may share a store, each used by one thread.
//
// CreateMemoryFileEntry serves bytes already in memory as a file entry
// without a path, opened like any file through a FileAccessor.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/IFile.h"

#include <cstdint>

class MemoryFileData;

class MemoryFile final : public IFile
{
public:
    // Takes a reference on data; without data the file makes its own
    // multi-block store (block size 8192) under label.
    MemoryFile(MemoryLabel label, MemoryFileData* data, std::int32_t mode);
    ~MemoryFile() override;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool IsOpen() override { return m_Data != nullptr; }
    // Releases the store reference.
    bool Close() override;
    // Refused in write and append modes; at or past the end: true, 0 bytes.
    bool ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    // Refused in read mode.
    bool WriteAt(std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    // kSeekEnd counts back from the end; a target past the size is refused.
    bool Seek(std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position() override { return m_Position; }
    // Refused in read mode.
    bool SetLength(std::uint64_t length) override;
    std::uint64_t Size() override;

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    std::int32_t m_Mode;
    MemoryLabel m_Label;
    std::uint64_t m_Position = 0;
};

// A pathless entry over bytes in memory: a single-block store over the bytes
// (borrowed, or owned with takeOwnership: then allocated under label), a
// MemoryFile on it in mode, served by a file adapter that owns the file.
// The entry is meant for one open; closing the accessor frees the file and
// the adapter, after which the returned entry must not be opened again.
FileEntry CreateMemoryFileEntry(MemoryLabel label, std::int32_t mode, void* bytes, std::uint64_t size,
                                bool takeOwnership);
