#pragma once
// The open file of handlers that keep their files in memory or inside
// archives: the entry's open file points at one. Each implementation keeps
// its own position, advanced by reads and writes. Seeking from the end
// subtracts the offset from the size (the offset counts back from the end).
// Used by one thread at a time, like the entry that holds it.

#include <cstdint>

class IFile
{
public:
    virtual ~IFile() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    virtual bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    virtual bool WriteAt(std::uint64_t position, std::uint64_t size, const void* buffer,
                         std::uint64_t* bytesWritten) = 0;
    virtual bool Write(std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) = 0;
    virtual bool Seek(std::int64_t offset, std::int32_t origin) = 0;
    virtual std::uint64_t Position() = 0;
    virtual bool SetLength(std::uint64_t length) = 0;
    virtual std::uint64_t Size() = 0;
    // Every implementation answers true.
    virtual bool Ready() { return true; }
};
