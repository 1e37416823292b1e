/*
 * Keeps one file open across many calls by pairing a copied entry with an accessor. Open creates
 * both objects and Release frees both, so between calls they are either both set or both null.
 * Reads and writes go through the accessor and move a running position, while locking and the
 * length query use the record's own entry, which is separate from the copy inside the accessor.
 */
#include "Runtime/Files/File.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FilesMemoryInternal.h"

#include <atomic>
#include <string>

namespace
{
constexpr int kOpenAttempts = 5;
constexpr double kRetryDelaySeconds = 0.2;

std::atomic<File::RetrySleepFunction> s_RetrySleep{nullptr};

// The pointer is loaded once into a local, so the null test and the call see the same function
// even if another thread swaps it in between.
void SleepBeforeRetry()
{
    if (File::RetrySleepFunction sleep = s_RetrySleep.load())
        sleep(kRetryDelaySeconds);
    else
        Thread::Sleep(kRetryDelaySeconds);
}
} // namespace

void File::SetRetrySleepForTests(RetrySleepFunction sleep)
{
    s_RetrySleep.store(sleep);
}

File::~File()
{
    Close();
}

bool File::Open(const FileEntry& entry, std::int32_t mode, std::int32_t flags)
{
    if (m_Accessor != nullptr)
        m_Accessor->Close();
    // Release runs here rather than Close, so an owner word set beforehand survives a successful
    // reopen; a failed open ends in Close, which zeroes it.
    Release();
    m_Position = 0;

    m_Entry = NewLabelledObject<FileEntry>(kMemResource, entry);
    m_Accessor = NewLabelledObject<FileAccessor>(kMemResource);

    const int attempts = (flags & kFileOpenRetry) != 0 ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // No pause comes before the first attempt, so five failures cost four pauses, 0.8 seconds
        // in all.
        if (attempt != 0)
            SleepBeforeRetry();
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
    }
    Close();
    return false;
}

bool File::Open(const char* path, std::int32_t mode, std::int32_t flags)
{
    const FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool File::Close()
{
    bool result = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        // The path must be read before Release frees the entry.
        const std::string message = std::string("Closing file ") + m_Entry->GetPath();
        ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
        result = false;
    }
    Release();
    m_OwnerWord = 0;
    return result;
}

void File::Release()
{
    // A lock taken through the record's entry holds its own open file; it
    // must end with the record, or the lock would outlive it.
    if (m_Entry != nullptr && m_Entry->GetOpenFile() != nullptr && m_Entry->GetAccessorHandler() != nullptr)
        m_Entry->GetAccessorHandler()->Close(*m_Entry);
    DeleteLabelledObject(m_Accessor, kMemResource);
    DeleteLabelledObject(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

std::uint64_t File::ReadAt(std::uint64_t position, void* buffer, std::uint64_t size)
{
    if (!IsOpen())
        return 0;
    std::uint64_t bytesRead = 0;
    m_Accessor->ReadAt(position, size, buffer, &bytesRead);
    // A ReadAt at 100 that yields 20 of 50 bytes leaves the position at 120, whatever it was
    // before.
    m_Position = position + bytesRead;
    return bytesRead;
}

std::uint64_t File::Read(void* buffer, std::uint64_t size)
{
    if (!IsOpen())
        return 0;
    std::uint64_t bytesRead = 0;
    m_Accessor->Read(size, buffer, &bytesRead);
    m_Position += bytesRead;
    return bytesRead;
}

bool File::Write(const void* buffer, std::uint64_t size)
{
    if (!IsOpen())
        return false;
    std::uint64_t bytesWritten = 0;
    const bool written = m_Accessor->Write(size, buffer, &bytesWritten);
    m_Position += bytesWritten;
    return written && bytesWritten == size;
}

bool File::Lock(std::int32_t operation)
{
    // With a null accessor the lock's open file stays in m_Entry, where Release looks for it.
    return m_Entry != nullptr && m_Entry->Lock(operation, nullptr);
}

std::uint64_t File::GetFileLength()
{
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}
