#pragma once
// File: a small record that owns one entry and one accessor (both allocated
// under label Resource) and counts its position, for files kept open over
// many calls. It is open when it has both. The owner text and word are kept
// for the record's owner and not used here. Used by one thread at a time.

#include "Runtime/Files/Forward.h"

#include <cstdint>
#include <string>

// Open flag: retry a failed open (5 attempts in all, 0.2 seconds apart).
constexpr std::int32_t kFileOpenRetry = 0x2;

class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes a file opened before, then opens a copy of the entry with the
    // mode (open flags 0 to the handler). Failure closes the record.
    bool Open(const FileEntry& entry, std::int32_t mode, std::int32_t flags);
    bool Open(const char* path, std::int32_t mode, std::int32_t flags);
    // Frees the entry and the accessor and resets the owner word. False, with
    // "Closing file <path>" logged as an error, when the handler refuses to
    // close.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Each returns the bytes read; the position becomes position + that.
    std::uint64_t ReadAt(std::uint64_t position, void* buffer, std::uint64_t size);
    // At the accessor's position; the position grows by the bytes read.
    std::uint64_t Read(void* buffer, std::uint64_t size);
    // True when all size bytes were written; the position grows by the bytes
    // written either way.
    bool Write(const void* buffer, std::uint64_t size);
    // FileEntry::Lock on the record's entry. The lock lasts until unlocked or
    // until the record closes.
    bool Lock(std::int32_t operation);
    std::uint64_t GetFileLength();

    std::uint64_t GetPosition() const { return m_Position; }
    FileEntry* GetEntry() const { return m_Entry; }
    FileAccessor* GetAccessor() const { return m_Accessor; }

    std::string& GetOwnerText() { return m_OwnerText; }
    std::uint64_t GetOwnerWord() const { return m_OwnerWord; }
    void SetOwnerWord(std::uint64_t word) { m_OwnerWord = word; }

    // The pause between open attempts; tests replace it so retries need no
    // real time. Null restores Thread::Sleep.
    using RetrySleepFunction = void (*)(double seconds);
    static void SetRetrySleepForTests(RetrySleepFunction sleep);

private:
    void Release();

    FileEntry* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    std::uint64_t m_Position = 0;
    std::string m_OwnerText;
    std::uint64_t m_OwnerWord = 0;
};
