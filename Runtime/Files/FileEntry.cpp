/*
 * Binds a path to the handler responsible for it and forwards questions about the path to that
 * handler. SetPath and copying both finish by letting a handler attach the entry, and replacement
 * or destruction first releases the old handler. Size alone goes to the accessor handler, so it
 * needs no path handler.
 */
#include "Runtime/Files/FileEntry.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"

#include <cstring>

void CopyFilePath(char (&buffer)[kFilePathBufferSize], const char* text)
{
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    // memmove allows text to lie inside the same buffer, as when SetPath is given the entry's own
    // GetPath.
    if (length != 0)
        std::memmove(buffer, text, length);
    // A text of 1100 characters keeps its first 1039 and gets its terminator at index 1039.
    buffer[length] = '\0';
}

FileEntry::FileEntry(const char* path)
{
    SetPath(path);
}

FileEntry::FileEntry(const FileEntry& other)
{
    CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    // Without this test a self-assignment would release the entry and lose its open file.
    if (this == &other)
        return *this;
    if (m_Handler != nullptr)
        m_Handler->Release(*this);
    CopyFrom(other);
    return *this;
}

FileEntry::~FileEntry()
{
    if (m_Handler != nullptr)
        m_Handler->Release(*this);
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    CopyFilePath(m_Path, other.m_Path);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The open file belongs to the entry it was opened through; sharing it with each copy would
    // let two entries close it.
    m_OpenFile = nullptr;
    m_Error = kFileErrorNone;
    if (m_Handler != nullptr)
        m_Handler->Attach(*this);
}

void FileEntry::SetPath(const char* path)
{
    if (path == nullptr)
        path = "";
    if (m_Handler != nullptr)
        m_Handler->Release(*this);
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_OpenFile = nullptr;
    m_Error = kFileErrorNone;

    // The handler is chosen for the text as given; the stored copy is the
    // normalised one.
    FileSystem* fileSystem = GetFileSystemIfCreated();
    // With no front end yet the entry stays without a handler until SetPath runs again. The lookup
    // also comes before the copy below, which may overwrite path when it points into m_Path.
    FileSystemHandler* handler = fileSystem != nullptr ? fileSystem->FindHandler(path) : nullptr;
    CopyFilePath(m_Path, path);
    for (char* c = m_Path; *c != '\0'; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    if (handler != nullptr)
        handler->Attach(*this);
}

bool FileEntry::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntry::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

bool FileEntry::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}

bool FileEntry::CreateAsDir()
{
    return m_Handler != nullptr && m_Handler->CreateAsDir(*this);
}

bool FileEntry::SetFileFlags(std::uint32_t mask, std::uint32_t value)
{
    return m_Handler != nullptr && m_Handler->SetFileFlags(*this, mask, value);
}

std::uint64_t FileEntry::Size()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntry::IsDirectoryCreated()
{
    return IsDirectory() && Exists();
}

bool FileEntry::Delete(RecursionMode recursion)
{
    if (m_Handler == nullptr)
        return false;
    const bool deleted = m_Handler->Delete(*this, recursion);
    // The memory file system leaves the mount list once it holds nothing.
    if (FileSystem* fileSystem = GetFileSystemIfCreated())
        fileSystem->UnmountMemoryFileSystemIfEmpty(m_Handler);
    return deleted;
}

bool FileEntry::Lock(std::int32_t operation, FileAccessor* accessor)
{
    if (m_Handler == nullptr)
        return false;
    if (!m_Handler->Lock(*this, operation))
        return false;
    if (accessor != nullptr)
    {
        accessor->m_Entry = *this;
        // The assignment above drops the open file, so it has to be shared explicitly afterwards.
        accessor->m_Entry.SetOpenFile(m_OpenFile);
    }
    return true;
}

// The result points into the entry's own buffer and changes with its path. "a/b.txt" gives
// "b.txt", and "a/b/" gives an empty name.
const char* FileEntry::GetFileName() const
{
    if (const char* slash = std::strrchr(m_Path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(m_Path, '\\'))
        return backslash + 1;
    return m_Path;
}
