/*
 * Holds a private copy of an entry and sends each file operation to that copy's accessor handler.
 * Open must come first, because it installs the copy in which the handler keeps its open-file
 * state. The handler is looked up again on every call instead of being cached, since a handler may
 * remove itself from the entry when it closes, as IFileAdapter does.
 */
#include "Runtime/Files/FileAccessor.h"

FileAccessor::~FileAccessor()
{
    // The handler treats a second close of a closed entry as harmless.
    if (m_Opened && m_Entry.GetAccessorHandler() != nullptr)
        m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, std::int32_t mode, std::int32_t flags)
{
    // Reopening must not strand the file opened before.
    if (m_Opened && m_Entry.GetOpenFile() != nullptr && m_Entry.GetAccessorHandler() != nullptr)
        m_Entry.GetAccessorHandler()->Close(m_Entry);
    m_Entry = entry;
    // Set before the handler answers, so Close and the destructor also pass an entry whose open
    // failed to the handler.
    m_Opened = true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, std::int32_t mode, std::int32_t flags)
{
    const FileEntry entry(path);
    return Open(entry, mode, flags);
}

// m_Opened stays true afterwards, so a later Close or the destructor reaches the handler again
// unless the handler has cleared itself from the entry.
bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler == nullptr || handler->Close(m_Entry);
}

// Without a handler bytesRead is left unwritten, so callers set their count to 0 first, as
// File::Read does.
bool FileAccessor::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Write(m_Entry, size, buffer, bytesWritten);
}

bool FileAccessor::WriteAt(std::uint64_t position, std::uint64_t size, const void* buffer,
                           std::uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, position, size, buffer, bytesWritten);
}

bool FileAccessor::Seek(std::int64_t offset, std::int32_t origin)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

// A 0 can mean the start of the file or an entry without a handler; the two look the same to the
// caller.
std::uint64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(std::uint64_t length)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->SetLength(m_Entry, length);
}

std::uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Size(m_Entry) : 0;
}
