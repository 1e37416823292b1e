/*
 * Gives the file tests scratch folders, plain disk access, captured console output, temporary
 * environment values and a handler that lives in memory. The disk helpers use the standard library
 * and POSIX calls, so expectations do not pass through the file system under test. The memory
 * handler keeps files and folders in one table by path; Open attaches an open-file record to the
 * entry, reads and writes move its position, and Close frees it. Budgets and switches shared by
 * all files of a handler make operations fail on request.
 */
#include "FilesTestSupport.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace FilesTests
{
TempDirectory::TempDirectory()
{
    // mkdtemp rewrites the pattern in place, hence the mutable string. On failure m_Path stays
    // empty, which SetUp turns into a test failure and the destructor skips.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

TempDirectory::~TempDirectory()
{
    if (m_Path.empty())
        return;
    // The error_code overload does not throw, and a folder the test has already removed is no
    // error.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

void WriteDiskFile(const std::string& path, const std::string& contents)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << contents;
}

// A missing file reads as an empty string, so use DiskPathExists to tell the two apart.
std::string ReadDiskFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

bool DiskPathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling link still exists here.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

void MakeDiskDirectory(const std::string& path)
{
    std::filesystem::create_directories(path);
}

ConsoleCapture::ConsoleCapture() : m_Previous(GetConsoleStream())
{
    // The stream grows a heap buffer and brings m_Buffer and m_Size up to date only on a flush or
    // close, which is why Text flushes first.
    m_Stream = ::open_memstream(&m_Buffer, &m_Size);
    SetConsoleStream(m_Stream);
}

ConsoleCapture::~ConsoleCapture()
{
    // The order matters: the old stream returns before this one is closed, and the buffer is freed
    // last because fclose still writes to it. open_memstream leaves the freeing to the caller.
    SetConsoleStream(m_Previous);
    std::fclose(m_Stream);
    std::free(m_Buffer);
}

std::string ConsoleCapture::Text()
{
    std::fflush(m_Stream);
    return std::string(m_Buffer, m_Size);
}

// A null value removes the variable for the scope. The old value is copied because setenv may
// invalidate what getenv returned, and m_HadValue keeps an unset variable apart from an empty one.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    if (const char* old = std::getenv(name))
    {
        m_HadValue = true;
        m_OldValue = old;
    }
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_HadValue)
        ::setenv(m_Name, m_OldValue.c_str(), 1);
    else
        ::unsetenv(m_Name);
}

std::vector<std::string> RecordNames(const FileEnumerationRecords& records)
{
    std::vector<std::string> names;
    for (const FileEnumerationRecord& record : records)
        names.push_back(PathLastComponent(record.path));
    return names;
}

void FileSystemTest::SetUp()
{
    ASSERT_FALSE(m_Temp.Path().empty());
    CreateFileSystem();
}

void FileSystemTest::TearDown()
{
    // The current directory and the archive factory are reset explicitly so that a test cannot
    // hand them on to the next.
    DestroyFileSystem();
    ResetCurrentDirectory();
    SetPlayerDataArchiveFactory(nullptr);
}

// ---- TestMemoryHandler ----

TestMemoryHandler::TestMemoryHandler(std::string prefix, Access access) : m_Prefix(std::move(prefix)), m_Access(access)
{
}

TestMemoryHandler::~TestMemoryHandler() = default;

// Ignores the access mode and needs no parent folder, so a read-only handler can be filled too. An
// existing node is replaced.
void TestMemoryHandler::AddFile(const std::string& path, const std::string& contents)
{
    m_Nodes[path] = Node{false, contents};
}

void TestMemoryHandler::AddDirectory(const std::string& path)
{
    m_Nodes[path] = Node{true, std::string()};
}

bool TestMemoryHandler::HasDirectory(const std::string& path) const
{
    auto it = m_Nodes.find(path);
    return it != m_Nodes.end() && it->second.isDirectory;
}

std::string TestMemoryHandler::Contents(const std::string& path) const
{
    auto it = m_Nodes.find(path);
    return it != m_Nodes.end() ? it->second.data : std::string();
}

std::vector<std::string> TestMemoryHandler::Paths() const
{
    std::vector<std::string> paths;
    for (const auto& [path, node] : m_Nodes)
        paths.push_back(path);
    return paths;
}

bool TestMemoryHandler::Open(FileEntry& entry, std::int32_t mode, std::int32_t)
{
    const std::string path = entry.GetPath();
    if (mode < kFileModeRead || mode > kFileModeAppend)
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    if (mode != kFileModeRead && m_Access == Access::ReadOnly)
        return NotSupported(entry);

    auto it = m_Nodes.find(path);
    if (it != m_Nodes.end() && it->second.isDirectory)
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    // Only reading needs an existing file; the other modes create an empty node. Of these, write
    // mode alone clears existing data, and append mode starts at its end.
    if (it == m_Nodes.end())
    {
        if (mode == kFileModeRead)
        {
            entry.SetError(kFileErrorNotFound);
            return false;
        }
        it = m_Nodes.emplace(path, Node()).first;
    }
    if (mode == kFileModeWrite)
        it->second.data.clear();

    // The record keeps the path, and each read or write looks the node up again. It stays attached
    // to the entry until Close frees it and lowers m_OpenFiles, the count tests use to find files
    // left open.
    OpenFile* file = new OpenFile{path, 0, mode != kFileModeRead, false};
    if (mode == kFileModeAppend)
        file->position = it->second.data.size();
    ++m_OpenFiles;
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    entry.SetOpenFile(file);
    entry.SetError(kFileErrorNone);
    return true;
}

bool TestMemoryHandler::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                               std::uint64_t* bytesRead)
{
    OpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // The position moves first and stays moved even when no data lies there. The result is then
    // still true, so the count tells how much was read.
    file->position = position;
    Read(entry, size, buffer, bytesRead);
    return true;
}

bool TestMemoryHandler::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    OpenFile* file = OpenFileOf(entry);
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (file == nullptr)
        return false;
    if (m_FailReads)
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    const std::string& data = m_Nodes[file->path].data;
    if (file->position >= data.size())
        return false;
    const std::uint64_t count = std::min<std::uint64_t>(size, data.size() - file->position);
    std::memcpy(buffer, data.data() + file->position, count);
    file->position += count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return count != 0;
}

bool TestMemoryHandler::StoreBytes(OpenFile& file, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    // The budget covers all files of the handler together. The inner min keeps the unsigned
    // subtraction from wrapping when more has been written than the budget allows. With a budget
    // of 4, nothing written and size 10, 4 bytes are stored and the result is false.
    const std::uint64_t allowed = std::min<std::uint64_t>(size, m_WriteBudget - std::min(m_WriteBudget, m_BytesWritten));
    std::string& data = m_Nodes[file.path].data;
    // Writing beyond the end fills the gap with zeros; writing inside the file keeps the rest
    // behind it.
    if (data.size() < file.position + allowed)
        data.resize(file.position + allowed, '\0');
    std::memcpy(data.data() + file.position, buffer, allowed);
    file.position += allowed;
    file.wrote = true;
    m_BytesWritten += allowed;
    if (bytesWritten != nullptr)
        *bytesWritten = allowed;
    return allowed == size;
}

bool TestMemoryHandler::WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                                std::uint64_t* bytesWritten)
{
    OpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    file->position = position;
    return Write(entry, size, buffer, bytesWritten);
}

bool TestMemoryHandler::Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    OpenFile* file = OpenFileOf(entry);
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (file == nullptr || !file->writable)
        return false;
    if (!StoreBytes(*file, size, buffer, bytesWritten))
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    return true;
}

bool TestMemoryHandler::Close(FileEntry& entry)
{
    OpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return true;
    // Read before the delete below. A failed close still frees the record and detaches it from the
    // entry, so a second Close finds none and returns true.
    const bool failed = m_FailCloseAfterWrite && file->wrote;
    delete file;
    --m_OpenFiles;
    entry.SetOpenFile(nullptr);
    entry.SetError(failed ? kFileErrorUnknown : kFileErrorNone);
    return !failed;
}

// Offsets from the end count backwards: offset 3 in a 10 byte file gives 7. A target before the
// start is refused and leaves the position alone, while one past the end is accepted.
bool TestMemoryHandler::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    OpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    const std::int64_t size = std::int64_t(m_Nodes[file->path].data.size());
    std::int64_t target = offset;
    if (origin == kSeekCurrent)
        target = std::int64_t(file->position) + offset;
    else if (origin == kSeekEnd)
        target = size - offset;
    if (target < 0)
        return false;
    file->position = std::uint64_t(target);
    return true;
}

std::uint64_t TestMemoryHandler::Position(FileEntry& entry)
{
    OpenFile* file = OpenFileOf(entry);
    return file != nullptr ? file->position : 0;
}

bool TestMemoryHandler::SetLength(FileEntry& entry, std::uint64_t length)
{
    auto it = m_Nodes.find(entry.GetPath());
    if (m_Access == Access::ReadOnly || it == m_Nodes.end() || it->second.isDirectory)
        return false;
    it->second.data.resize(length, '\0');
    return true;
}

std::uint64_t TestMemoryHandler::Size(FileEntry& entry)
{
    auto it = m_Nodes.find(entry.GetPath());
    return it != m_Nodes.end() ? it->second.data.size() + m_ExtraSize : 0;
}

bool TestMemoryHandler::Owns(const char* path)
{
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool TestMemoryHandler::IsAbsolute(const char* path)
{
    return Owns(path);
}

bool TestMemoryHandler::IsDirectory(FileEntry& entry)
{
    return HasDirectory(entry.GetPath());
}

// Replaces whatever is at the path with an empty file, whereas CreateAsDir refuses a path that is
// taken.
bool TestMemoryHandler::CreateAsFile(FileEntry& entry)
{
    if (m_Access == Access::ReadOnly)
        return NotSupported(entry);
    m_Nodes[entry.GetPath()] = Node();
    return true;
}

bool TestMemoryHandler::CreateAsDir(FileEntry& entry)
{
    if (m_Access == Access::ReadOnly)
        return NotSupported(entry);
    if (Has(entry.GetPath()))
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    AddDirectory(entry.GetPath());
    return true;
}

// All checks run before the first erase, so a refused delete leaves the tree whole. One
// undeletable child blocks the folder above it.
bool TestMemoryHandler::Delete(FileEntry& entry, RecursionMode recursion)
{
    if (m_Access == Access::ReadOnly)
        return NotSupported(entry);
    const std::string path = entry.GetPath();
    auto it = m_Nodes.find(path);
    if (it == m_Nodes.end())
    {
        entry.SetError(kFileErrorNotFound);
        return false;
    }
    if (m_UndeletablePaths.count(path) != 0)
    {
        entry.SetError(kFileErrorAccessDenied);
        return false;
    }
    // The slash keeps siblings out: for a/b it matches a/b/c but not a/bc.
    const std::string childPrefix = path + "/";
    std::vector<std::string> children;
    for (const auto& [nodePath, node] : m_Nodes)
    {
        if (nodePath.compare(0, childPrefix.size(), childPrefix) == 0)
            children.push_back(nodePath);
    }
    if (!children.empty() && recursion != RecursionMode::Recursive)
    {
        entry.SetError(kFileErrorUnknown);
        return false;
    }
    for (const std::string& child : children)
    {
        if (m_UndeletablePaths.count(child) != 0)
        {
            entry.SetError(kFileErrorAccessDenied);
            return false;
        }
    }
    for (const std::string& child : children)
        m_Nodes.erase(child);
    m_Nodes.erase(path);
    entry.SetError(kFileErrorNone);
    return true;
}

bool TestMemoryHandler::Move(FileEntry& from, FileEntry& to)
{
    if (m_Access == Access::ReadOnly)
        return NotSupported(from);
    const std::string source = from.GetPath();
    const std::string destination = to.GetPath();
    // A missing source is reported ahead of an exhausted move budget, and a folder at the
    // destination comes last. A file at the destination is replaced.
    if (m_MovesLeft <= 0 || !Has(source) || HasDirectory(destination))
    {
        // An injected failure looks like a rename across devices.
        from.SetError(!Has(source) ? kFileErrorNotFound : m_MovesLeft <= 0 ? kFileErrorCrossDevice : kFileErrorUnknown);
        return false;
    }
    // Renamed nodes wait in a map of their own, so the loop cannot meet and rename them again.
    // Moving a to b turns a/x into b/x and leaves ab alone.
    std::map<std::string, Node> moved;
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (it->first == source || it->first.compare(0, source.size() + 1, source + "/") == 0)
        {
            moved[destination + it->first.substr(source.size())] = it->second;
            it = m_Nodes.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& [path, node] : moved)
        m_Nodes[path] = node;
    --m_MovesLeft;
    from.SetError(kFileErrorNone);
    return true;
}

bool TestMemoryHandler::Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                                  std::uint64_t* counter, std::uint32_t flags)
{
    if (!HasDirectory(entry.GetPath()))
    {
        entry.SetError(kFileErrorNotFound);
        return false;
    }
    const std::string directory = entry.GetPath();
    std::vector<std::string> children;
    for (const auto& [path, node] : m_Nodes)
    {
        if (PathParent(path) == directory)
            children.push_back(path);
    }
    for (const std::string& child : children)
    {
        // The record is added before filtering, as the filter reads it, and taken out again if it
        // is filtered. A folder that is filtered out is not entered either.
        FileEnumerationRecord& record = records.push_back(FileEnumerationRecord());
        SetEnumerationRecordPath(record, child.c_str(), child.size());
        record.isDirectory = m_Nodes[child].isDirectory;
        record.isHidden = PathLastComponent(child)[0] == '.';
        const bool isDirectory = record.isDirectory;
        if (IsFilteredByEnumerationFlags(record, flags))
        {
            records.pop_back();
            continue;
        }
        if (recursion == RecursionMode::Recursive && isDirectory)
        {
            FileEntry childEntry;
            childEntry.SetPath(child.c_str());
            Enumerate(childEntry, records, recursion, counter, flags);
        }
    }
    return true;
}

bool TestMemoryHandler::Exists(FileEntry& entry)
{
    return Has(entry.GetPath());
}

namespace
{
// The factory functions receive no test context, so the archive and the mount result are kept
// here.
FileSystemHandler* s_TestArchive = nullptr;
bool s_MountSucceeds = false;

FileSystemHandler* CreateTestArchive(const char*)
{
    return s_TestArchive;
}

bool MountTestArchive(FileSystemHandler*, const char*)
{
    return s_MountSucceeds;
}

// Does nothing because the archive was handed in by the test and not created here.
void DestroyTestArchive(FileSystemHandler*)
{
}

constexpr PlayerDataArchiveFactory kTestArchiveFactory = {CreateTestArchive, MountTestArchive, DestroyTestArchive};
} // namespace

void InstallTestArchiveFactory(FileSystemHandler* archive, bool mountSucceeds)
{
    // Both values are set before the factory is installed. The archive must stay alive for as long
    // as the factory can hand it out, which TearDown ends.
    s_TestArchive = archive;
    s_MountSucceeds = mountSucceeds;
    SetPlayerDataArchiveFactory(&kTestArchiveFactory);
}
} // namespace FilesTests
