/*
 * Moves a position through a reference-counted byte store and checks the open mode before touching
 * the bytes. Read and Write pass the current position to ReadAt and WriteAt, which advance it by
 * the count the store reports. Closing drops the reference and leaves the pointer null, the state
 * the other calls test for.
 */
#include "Runtime/Files/MemoryFile.h"

#include "Runtime/Files/FileAdapter.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/MemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* data, std::int32_t mode)
    : m_Data(data), m_Mode(mode), m_Label(label)
{
    // A store made here already counts this file as its one reference, so only a store passed in
    // needs AddRef.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = NewThreadSharedObject<MultiBlocksMemoryFileData>(label, label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
    {
        m_Data->Release(m_Label);
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    if (m_Data == nullptr || m_Mode == kFileModeWrite || m_Mode == kFileModeAppend)
        return false;
    std::uint64_t count = 0;
    // At or past the end the position stays as it was.
    if (position < m_Data->GetSize())
    {
        count = m_Data->Read(position, size, buffer);
        m_Position = position + count;
    }
    if (bytesRead != nullptr)
        *bytesRead = count;
    return true;
}

bool MemoryFile::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(std::uint64_t position, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Mode == kFileModeRead)
        return false;
    // The store may take fewer bytes than asked, and the call still returns true; the count tells
    // how many went in.
    const std::uint64_t count = m_Data->Write(position, size, buffer);
    m_Position = position + count;
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, buffer, bytesWritten);
}

bool MemoryFile::Seek(std::int64_t offset, std::int32_t origin)
{
    if (m_Data == nullptr)
        return false;
    // With size 100, kSeekEnd and offset 10 give 90; offset -1 gives 101 and is refused.
    const std::uint64_t size = m_Data->GetSize();
    std::uint64_t target;
    if (origin == kSeekEnd)
        target = size - std::uint64_t(offset);
    else if (origin == kSeekCurrent)
        target = m_Position + std::uint64_t(offset);
    else
        target = std::uint64_t(offset);
    // Unsigned wrap-around turns a target before the start into a huge one,
    // which the size check refuses as well.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(std::uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileModeRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

std::uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

FileEntry CreateMemoryFileEntry(MemoryLabel label, std::int32_t mode, void* bytes, std::uint64_t size,
                                bool takeOwnership)
{
    SingleBlockMemoryFileData* data =
        NewThreadSharedObject<SingleBlockMemoryFileData>(label, label, bytes, size, takeOwnership);
    MemoryFile* file = NewLabelledObject<MemoryFile>(label, label, data, mode);
    // The file holds its own reference by now, so the count goes from 2 to 1 and closing the file
    // frees the store.
    data->Release(label);
    return CreateFileAdapterEntry(label, file, true);
}
