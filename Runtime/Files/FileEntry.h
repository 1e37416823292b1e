#pragma once
// FileEntry: a path bound to the handler that owns it. The path lives in the
// entry's own fixed buffer (at most 1039 characters, '\' turned into '/'),
// so entries are made on the stack per call without allocation.
//
// An entry made from a path is attached by the front end's FindHandler; one
// that carries only an accessor handler (bytes served as a file) answers
// false to every path-level question. Operations on an entry without a
// handler answer false or 0. A plain value used by one thread at a time; the
// handlers it points to are shared. Destruction does not close an open file:
// the accessor that opened it does.

#include "Runtime/Files/FileSystemHandler.h"

#include <cstdint>

class FileEntry
{
public:
    FileEntry() = default;
    explicit FileEntry(const char* path);
    // Copies path, handler and accessor handler (no open file, error 0), then
    // lets the handler attach the copy.
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Resets the entry, copies the path (cut, '\' becomes '/') and lets the
    // handler the front end chooses for it attach the entry. A null path is
    // the empty path.
    void SetPath(const char* path);
    const char* GetPath() const { return m_Path; }

    FileSystemHandler* GetHandler() const { return m_Handler; }
    void SetHandler(FileSystemHandler* handler) { m_Handler = handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void SetAccessorHandler(FileAccessorHandler* handler) { m_AccessorHandler = handler; }
    // The handler's state while the entry is open (a C stream for the local
    // handler, an IFile for memory and archive handlers).
    void* GetOpenFile() const { return m_OpenFile; }
    void SetOpenFile(void* openFile) { m_OpenFile = openFile; }
    std::int32_t GetError() const { return m_Error; }
    void SetError(std::int32_t error) { m_Error = error; }

    // Forwarders to the handler; false or 0 without one.
    bool Exists();
    bool IsDirectory();
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDir();
    bool SetFileFlags(std::uint32_t mask, std::uint32_t value);
    // The accessor handler's Size.
    std::uint64_t Size();
    // IsDirectory, then Exists.
    bool IsDirectoryCreated();
    bool Delete(RecursionMode recursion);
    // The handler's Lock. When it succeeds and an accessor is given, the
    // accessor's entry becomes a copy of this entry that shares its open file
    // (the accessor is not marked opened, so it never closes that file).
    bool Lock(std::int32_t operation, FileAccessor* accessor);
    // The text after the last '/', else after the last '\', else the path.
    const char* GetFileName() const;

private:
    void CopyFrom(const FileEntry& other);

    char m_Path[kFilePathBufferSize] = {};
    FileSystemHandler* m_Handler = nullptr;
    FileAccessorHandler* m_AccessorHandler = nullptr;
    void* m_OpenFile = nullptr;
    std::int32_t m_Error = kFileErrorNone;
};

// Copies up to 1039 characters of text into a path buffer and terminates it.
void CopyFilePath(char (&buffer)[kFilePathBufferSize], const char* text);
