#pragma once
// FileAccessor: one open file. Open copies the entry (without its open file)
// and asks the entry's accessor handler to open the copy; every other call
// forwards to that handler with the copy. Calls on an accessor whose entry
// has no accessor handler answer false or 0. Destroying an opened accessor
// closes its file. Used by one thread at a time.

#include "Runtime/Files/FileEntry.h"

#include <cstdint>

class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Marks the accessor opened (whatever the handler answers) and returns
    // the handler's answer.
    bool Open(const FileEntry& entry, std::int32_t mode, std::int32_t flags);
    bool Open(const char* path, std::int32_t mode, std::int32_t flags);
    // True when never opened; otherwise the handler's Close.
    bool Close();

    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead);
    bool ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead);
    bool Write(std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten);
    bool WriteAt(std::uint64_t position, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten);
    bool Seek(std::int64_t offset, std::int32_t origin);
    std::uint64_t Position();
    bool SetLength(std::uint64_t length);
    std::uint64_t Size();

    FileEntry& GetEntry() { return m_Entry; }
    bool IsOpened() const { return m_Opened; }

private:
    friend class FileEntry;  // FileEntry::Lock shares a locked file

    FileEntry m_Entry;
    bool m_Opened = false;
};
