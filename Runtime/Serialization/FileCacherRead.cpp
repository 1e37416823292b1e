/*
 * Serves a file's bytes in two ways: as cached blocks that are acquired and released, and as
 * direct reads into the caller's memory. The constructor fixes path, size and buffers, and every
 * later range decision rests on that stored size. AcquireBlock finds or starts the wanted block,
 * starts the following one, and only then waits. ReadRange bypasses the slots with a command of
 * its own and blocks until it is done.
 */
#include "Runtime/Serialization/FileCacherRead.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kCorruptFileLogMode = 0x8011;

// Joins a relative path to the working directory without normalizing it: "a/../b" under "/data"
// becomes "/data/a/../b". If the directory cannot be read, the path comes back as given.
LabelledString PosixResolvePath(const char* path)
{
    if (path[0] == '/')
        return LabelledString(path, kMemFile);
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        return LabelledString(path, kMemFile);
    LabelledString result(cwd, kMemFile);
    result.append("/");
    result.append(path);
    return result;
}

// Only regular files count, so a directory fails like a missing file. On failure *size is not
// written.
bool PosixGetFileSize(const char* path, std::uint64_t* size)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *size = std::uint64_t(info.st_size);
    return true;
}

constexpr FileCacherServices kPosixServices = {&PosixResolvePath, &PosixGetFileSize};
const FileCacherServices* s_Services = nullptr;
}

void SetFileCacherServices(const FileCacherServices* services)
{
    // Keeps the pointer, not a copy, so the struct must outlive its use. Cachers that already
    // exist keep the path and size they learnt.
    s_Services = services;
}

const FileCacherServices& GetFileCacherServices()
{
    return s_Services != nullptr ? *s_Services : kPosixServices;
}

FileCacherRead::FileCacherRead(const char* path, std::uint64_t cacheSize, AsyncReadManager* manager)
    : m_CacheSize(cacheSize), m_Path(kMemFile), m_Manager(manager != nullptr ? manager : GetAsyncReadManager())
{
    ASSERT(m_Manager != nullptr, "FileCacherRead needs the asynchronous read manager");
    const FileCacherServices& services = GetFileCacherServices();
    m_Path = services.resolvePath(path);
    // Size 0 makes every block of a missing file empty, because StartReading then finds each start
    // at or past the end.
    if (!services.getFileSize(m_Path.c_str(), &m_FileSize))
        m_FileSize = 0;
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<std::uint8_t*>(
            LabelledAlloc(cacheSize, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        if (slot.buffer == nullptr)
            ContainerAllocationFailed();
        slot.command.path = m_Path;
        slot.command.buffer = slot.buffer;
    }
    m_DirectCommand.path = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        // The read manager may still be writing into the buffer, so the wait must come before the
        // free. The direct command needs no wait here, as ReadRange never returns with it in
        // flight.
        Wait(i);
        LabelledFree(m_Slots[i].buffer, kMemFile);
    }
    if (m_Manager != nullptr)
        m_Manager->CloseCachedFile(m_Path.c_str());
}

void FileCacherRead::Wait(int slot)
{
    if (m_Manager != nullptr)
        m_Manager->WaitDone(m_Slots[slot].command);
}

void FileCacherRead::StartReading(int slotIndex, std::int32_t block)
{
    Slot& slot = m_Slots[slotIndex];
    // Widened before multiplying, so large files do not overflow 32 bits. With a cache size of 100
    // and a file of 250 bytes, block 2 starts at 200 with length 50, and block 3 is empty.
    const std::uint64_t start = std::uint64_t(block) * m_CacheSize;
    slot.block = block;
    if (block < 0 || start >= m_FileSize || m_Manager == nullptr)
    {
        // Nothing to read: the slot shows an empty block.
        slot.length = 0;
        return;
    }
    slot.length = std::min(m_CacheSize, m_FileSize - start);
    slot.command.size = slot.length;
    slot.command.offset = start;
    slot.command.kind = kAsyncReadKindRead;
    m_Manager->Request(slot.command);
}

void FileCacherRead::AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end)
{
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
    {
        if (m_Slots[i].block == block)
            chosen = i;
    }
    if (chosen < 0)
    {
        if (!IsBusy(1))
            chosen = 1;
        else if (!IsBusy(0))
            chosen = 0;
        else
        {
            Wait(0);
            chosen = 0;
        }
        StartReading(chosen, block);
    }

    // Read ahead into the other slot while it is idle.
    const int other = 1 - chosen;
    // Reading in order makes the slots alternate: acquiring block 0 fills slot 1 and starts block
    // 1 in slot 0; once block 0 is released, acquiring block 1 starts block 2 in slot 1. A locked
    // slot is left alone because a caller still holds its bytes.
    if (!IsBusy(other) && m_Slots[other].locked == 0 && m_Slots[other].block != block + 1)
        StartReading(other, block + 1);

    Slot& slot = m_Slots[chosen];
    Wait(chosen);
    // The length is tested first because an empty block issues no request, so its command's status
    // would belong to an earlier read.
    if (slot.length != 0 && slot.command.GetStatus() != kAsyncReadCompleted)
    {
        // The read failed (the file shrank or vanished): show an empty block
        // and read it again next time.
        slot.length = 0;
        slot.block = -1;
    }
    slot.locked = 1;
    *begin = slot.buffer;
    *end = slot.buffer + slot.length;
}

void FileCacherRead::ReleaseBlock(std::int32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.locked != 0 && slot.block == block)
        {
            slot.locked = 0;
            return;
        }
    }
    // A block whose failed read emptied its slot is released here.
    for (Slot& slot : m_Slots)
    {
        if (slot.locked != 0 && slot.block == -1)
            slot.locked = 0;
    }
}

bool FileCacherRead::TryReadRange(void* destination, std::uint64_t position, std::uint64_t size)
{
    // Testing the position first keeps the subtraction from wrapping, and subtracting avoids the
    // overflow that position + size could have. For a file of 100 bytes, position 90 with size 20
    // fails, since 10 < 20.
    if (m_Manager == nullptr || position > m_FileSize || m_FileSize - position < size)
        return false;
    ReadRange(destination, position, size);
    return m_DirectCommand.GetStatus() == kAsyncReadCompleted;
}

void FileCacherRead::ReadRange(void* destination, std::uint64_t position, std::uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ReportLogEntry("m_FileSize - position < size", 0, "", 0, kCorruptFileLogMode, 0);
    if (m_Manager == nullptr)
        return;
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    m_DirectCommand.kind = kAsyncReadKindRead;
    m_Manager->Request(m_DirectCommand);
    m_Manager->WaitDone(m_DirectCommand);
    // Clears the whole destination, so the caller sees zeros rather than a partial read or old
    // contents.
    if (m_DirectCommand.GetStatus() != kAsyncReadCompleted)
        std::memset(destination, 0, size);
}
