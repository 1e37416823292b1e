/*
 * Serves the contents of mounted archives as read-only files. Mounting copies each archive's nodes
 * into one map keyed by prefix and path; lookups strip the root from a path and search that map
 * under the lock. Open turns a found node into an ArchiveReadFile stored in the FileEntry, and the
 * later entry calls forward to it without the lock. Readers are reference counted, with one
 * reference for a mounted path and one for each open file. The last part offers the file system as
 * the player data archive through a table of functions.
 */
#include "Runtime/Files/ArchiveFileSystem.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FilesMemoryInternal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// ---- ArchiveReadFile ----

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNodeEntry& node)
    : m_Reader(reader), m_Node(node)
{
    // The file's own reference keeps the reader alive even if the file system that opened it is
    // destroyed first. Close undoes both calls.
    m_Reader->AddRef();
    m_Reader->OpenFile();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    // m_Reader doubles as the open flag, so a second Close, or the destructor after an explicit
    // one, doesn't release the reader twice.
    if (m_Reader == nullptr)
        return true;
    m_Reader->CloseFile();
    m_Reader->Release(kMemFile);
    m_Reader = nullptr;
    return true;
}

bool ArchiveReadFile::ReadAt(std::uint64_t position, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    // A position equal to the size passes and asks for 0 bytes; beyond it, the subtraction below
    // would wrap around.
    if (m_Reader == nullptr || position > m_Node.size)
        return false;
    // The read is cut at the node's end, so it can't run into data of the next node: at position
    // 90 of a 100-byte node, a request for 50 becomes 10.
    const std::uint64_t wanted = std::min(size, m_Node.size - position);
    std::uint64_t got = 0;
    // Node positions start at 0, while the reader counts from the start of the archive's stream,
    // hence the added offset.
    const bool ok = m_Reader->Read(m_Node.offset + position, wanted, buffer, &got);
    // Reading at a position also moves the file's position, so a following Read continues behind
    // these bytes. After a failure it stands at the requested position.
    m_Position = ok ? position + got : position;
    if (bytesRead != nullptr)
        *bytesRead = got;
    return ok;
}

bool ArchiveReadFile::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(std::int64_t offset, std::int32_t origin)
{
    std::int64_t target;
    // From the end, the offset counts backwards: 10 in a 100-byte node gives 90. The other origins
    // add it.
    if (origin == kSeekEnd)
        target = std::int64_t(m_Node.size) - offset;
    else if (origin == kSeekCurrent)
        target = std::int64_t(m_Position) + offset;
    else
        target = offset;
    // A refused seek leaves the position as it was.
    if (target < 0 || std::uint64_t(target) >= m_Node.size)
        return false;
    m_Position = std::uint64_t(target);
    return true;
}

// ---- ArchiveFileSystem ----

namespace
{
// The cast relies on Open having stored the pointer as an IFile*. Null means the entry has no open
// file, and callers test for it.
IFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<IFile*>(entry.GetOpenFile());
}

bool EndsWithIgnoringCase(const char* text, const char* suffix)
{
    const std::size_t length = std::strlen(text);
    const std::size_t suffixLength = std::strlen(suffix);
    // The length test comes first, as a shorter text would put the comparison's start before its
    // beginning.
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// Archive records are never hidden, so only the kind, special-name and
// temporary-file filters apply.
bool IsArchiveRecordFiltered(const FileEnumerationRecord& record, std::uint32_t flags)
{
    if (flags == 0)
        return false;
    // Picks the flag that matches the record's kind, so setting both flags filters out everything.
    if (record.isDirectory ? (flags & kEnumSkipDirectories) != 0 : (flags & kEnumSkipFiles) != 0)
        return true;
    // The remaining filters look at the last path component only: ".cache/a" passes by the name
    // "a".
    const char* slash = std::strrchr(record.path, '/');
    const char* name = slash != nullptr ? slash + 1 : record.path;
    const std::size_t length = std::strlen(name);
    // Filters names such as ".svn", "CVS" and "notes~", for files and directories alike.
    if ((flags & kEnumSkipSpecialNames) != 0 &&
        (name[0] == '.' || strcasecmp(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~')))
        return true;
    return (flags & kEnumSkipTempFiles) != 0 && !record.isDirectory && EndsWithIgnoringCase(name, ".tmp");
}
} // namespace

ArchiveFileSystem::ArchiveFileSystem(const char* root) : m_Root(root != nullptr ? root : "")
{
    // StripRoot and Enumerate supply the slash after the root themselves, so the root is kept
    // without one.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Readers given to AddArchive are not in this map and stay with their caller.
    for (auto& mounted : m_MountedByPath)
        mounted.second->Release(kMemFile);
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* nodePathPrefix)
{
    // The reference the reader is created with passes to m_MountedByPath on success; each failing
    // path has to release it.
    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    if (reader == nullptr)
        return false;
    if (reader->InitializeFromPath(archivePath, 0) != 0)
    {
        reader->Release(kMemFile);
        return false;
    }
    // Must come before AddNodes, which builds the keys from this prefix.
    reader->SetNodePathPrefix(nodePathPrefix);
    {
        // The archive has been opened and its nodes read by now, so other threads' lookups don't
        // wait for that.
        Mutex::AutoLock lock(m_Lock);
        // emplace leaves an existing entry alone, so mounting a path again keeps the first reader
        // and drops the new one.
        if (!m_MountedByPath.emplace(archivePath, reader).second)
        {
            reader->CloseFile();
            reader->Release(kMemFile);
            return false;
        }
        AddNodes(reader);
    }
    // The reader stays mounted with its nodes in memory; each ArchiveReadFile calls OpenFile again
    // for its own use.
    reader->CloseFile();
    return true;
}

bool ArchiveFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    AddNodes(reader);
    return true;
}

bool ArchiveFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Lock);
    auto found = std::find(m_Archives.begin(), m_Archives.end(), reader);
    // Removing a reader that was never added counts as success.
    if (found == m_Archives.end())
        return true;
    for (const ArchiveNodeEntry& node : reader->GetNodes())
        m_Nodes.erase(reader->GetNodePathPrefix() + node.path);
    m_Archives.erase(found);
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    Mutex::AutoLock lock(m_Lock);
    return !m_Archives.empty();
}

// The caller must hold m_Lock. Assigning through [] replaces an existing node, which lets the
// later archive win.
void ArchiveFileSystem::AddNodes(ArchiveStorageReader* reader)
{
    m_Archives.push_back(reader);
    for (const ArchiveNodeEntry& node : reader->GetNodes())
        m_Nodes[reader->GetNodePathPrefix() + node.path] = NodeRef{reader, node};
}

// Turns a path into a map key. With root "/game/Data", "/game/Data/level0" becomes "level0", and a
// path already relative to the root is kept. A single leading slash is dropped.
std::string ArchiveFileSystem::StripRoot(const char* path) const
{
    std::string_view rest(path);
    if (rest.substr(0, m_Root.size()) == m_Root)
        rest.remove_prefix(m_Root.size());
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return std::string(rest);
}

// The caller must hold m_Lock, and for as long as it uses the result, since the pointer leads into
// m_Nodes.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(const char* path)
{
    auto found = m_Nodes.find(StripRoot(path));
    return found != m_Nodes.end() ? &found->second : nullptr;
}

bool ArchiveFileSystem::Open(FileEntry& entry, std::int32_t mode, std::int32_t)
{
    if (mode != kFileModeRead)
        return false;
    Mutex::AutoLock lock(m_Lock);
    const NodeRef* found = FindNode(entry.GetPath());
    if (found == nullptr)
        return false;
    // The file gets its own copy of the node, so it doesn't depend on the map entry once the lock
    // is gone.
    ArchiveReadFile* file = NewLabelledObject<ArchiveReadFile>(kMemFile, found->reader, found->node);
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    // Stored as IFile*, the type OpenFileOf casts back to.
    entry.SetOpenFile(static_cast<IFile*>(file));
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                               std::uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                                std::uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    // ArchiveReadFile refuses writes, so this returns false with or without an open file.
    return file != nullptr && file->WriteAt(position, size, buffer, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, buffer, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // The cast holds because Open stores no other type. Deleting the file closes it, and the
    // pointer is cleared below so that the entry's later calls find no file.
    DeleteLabelledObject(static_cast<ArchiveReadFile*>(file), kMemFile);
    entry.SetError(kFileErrorNone);
    entry.SetOpenFile(nullptr);
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

std::uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool ArchiveFileSystem::SetLength(FileEntry&, std::uint64_t)
{
    return false;
}

std::uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    // An open file answers from its own copy of the node; only an unopened entry needs the lock
    // and a lookup.
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Lock);
    const NodeRef* found = FindNode(entry.GetPath());
    return found != nullptr ? found->node.size : 0;
}

bool ArchiveFileSystem::Owns(const char* path)
{
    return std::strstr(path, m_Root.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return PathJoin(m_Root, path);
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void ArchiveFileSystem::Attach(FileEntry& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

bool ArchiveFileSystem::Parent(const char* path, std::string& out)
{
    // out is filled in even when the result is false because no node has that path.
    out = PathParent(path);
    Mutex::AutoLock lock(m_Lock);
    return FindNode(out.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    const NodeRef* found = FindNode(entry.GetPath());
    return found != nullptr && (found->node.flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Move(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    return FindNode(entry.GetPath()) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                                  std::uint64_t*, std::uint32_t flags)
{
    const char* path = entry.GetPath();
    std::string directory = StripRoot(path);
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    // m_Root is set only in the constructor, so it can be read before the lock is taken.
    const bool absolute = IsAbsolute(path);
    // The slash keeps "levels2/x" from counting as a child of "levels". For the root the prefix is
    // empty and fits every key.
    const std::string prefix = directory.empty() ? std::string() : directory + "/";

    Mutex::AutoLock lock(m_Lock);
    auto it = m_Nodes.begin();
    // The root has no node of its own and starts at the first key; any other directory must have
    // one, or the call fails.
    if (!directory.empty())
    {
        it = m_Nodes.find(directory);
        if (it == m_Nodes.end())
            return false;
        ++it;
    }
    for (; it != m_Nodes.end(); ++it)
    {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            break;
        // A further slash behind the prefix means a deeper level: below "a/", "a/b" is listed and
        // "a/b/c" only when recursive.
        if (recursion != RecursionMode::Recursive && key.find('/', prefix.size()) != std::string::npos)
            continue;
        FileEnumerationRecord record = {};
        // Records come back in the form of the request: absolute paths for an absolute directory,
        // otherwise paths relative to the root.
        const std::string recordPath = absolute ? m_Root + "/" + key : key;
        SetEnumerationRecordPath(record, recordPath.c_str(), recordPath.size());
        record.isDirectory = (it->second.node.flags & kNodeDirectory) != 0;
        if (!IsArchiveRecordFiltered(record, flags))
            records.push_back(record);
    }
    return true;
}

// ---- player data archive ----

namespace
{
FileSystemHandler* CreatePlayerDataArchive(const char* dataFolder)
{
    return NewLabelledObject<ArchiveFileSystem>(kMemFile, dataFolder);
}

bool MountPlayerDataArchive(FileSystemHandler* archive, const char* archivePath)
{
    // The handler must come from CreatePlayerDataArchive, since this cast and the one in
    // DestroyPlayerDataArchive are unchecked.
    return static_cast<ArchiveFileSystem*>(archive)->MountArchive(archivePath, nullptr);
}

void DestroyPlayerDataArchive(FileSystemHandler* archive)
{
    DeleteLabelledObject(static_cast<ArchiveFileSystem*>(archive), kMemFile);
}

constexpr PlayerDataArchiveFactory kArchivePlayerDataFactory = {CreatePlayerDataArchive, MountPlayerDataArchive,
                                                                DestroyPlayerDataArchive};

void RegisterFactoryAtStartup(void*)
{
    RegisterArchivePlayerDataFactory();
}

// Exists for its initialiser, which hands over the callback during static initialisation; the
// value itself is not read.
[[maybe_unused]] const int s_FactoryRegistered =
    RegisterInitCleanupStatic(0, &RegisterFactoryAtStartup, nullptr, 0, nullptr);
} // namespace

void RegisterArchivePlayerDataFactory()
{
    // The table has static storage, so the pointer stays valid for the whole run.
    SetPlayerDataArchiveFactory(&kArchivePlayerDataFactory);
}
