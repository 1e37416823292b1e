/*
 * Keeps a tree of files and folders in memory as one sorted map from normalized path to node. A
 * node with a store is a file, and a node without one is a folder. Path operations turn the
 * entry's path into a key and look it up under the map lock. Open puts a MemoryFile over the
 * node's store into the entry; reads and writes then go straight to that file without the map
 * lock, until Close deletes it and updates the node's state.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// The cast holds for entries opened by this handler, since Open stores a MemoryFile there. The
// result is null when nothing is open.
MemoryFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.GetOpenFile());
}

bool IsUnderFolder(const std::string& key, const std::string& folder)
{
    // The empty key is the root, which contains everything. Otherwise the '/' after the folder
    // name is required, so "ab/c" is not under "a", and "a" is not under itself.
    if (folder.empty())
        return true;
    return key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 && key[folder.size()] == '/';
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root != nullptr ? root : "")
{
    // KeyOf and Enumerate expect the root without its final slash.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    Mutex::AutoLock lock(m_Lock);
    // The root folder has the empty key, which sorts first. Delete and Move refuse that key, so
    // the node stays until destruction; IsEmpty and Enumerate rely on it.
    GetOrCreateNode(std::string(), true);
}

MemoryFileSystem::~MemoryFileSystem()
{
    Mutex::AutoLock lock(m_Lock);
    for (auto& [key, node] : m_Nodes)
        FreeNode(node);
    m_Nodes.clear();
}

// Drops the node's reference to its store, so a file still open on it keeps the bytes alive
// through its own. The map entry is left to the caller, who must erase it.
void MemoryFileSystem::FreeNode(Node* node)
{
    if (node->data != nullptr)
        node->data->Release(kMemFile);
    DeleteLabelledObject(node, kMemFile);
}

// With root "/Mem", the path "/Mem/Data/A.txt" becomes "data/a.txt". The root is searched for
// before lowering, so it must match in case, while the rest of the path does not depend on ASCII
// case. A path without the root is taken as relative to it; a null path gives the root's key.
std::string MemoryFileSystem::KeyOf(const char* path) const
{
    std::string_view text(path != nullptr ? path : "");
    const std::size_t found = m_Root.empty() ? std::string_view::npos : text.find(m_Root);
    if (found != std::string_view::npos)
        text.remove_prefix(found + m_Root.size());
    // Every leading slash goes, but at most one trailing slash.
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    std::string key(text);
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

// The caller must hold the map lock, and the node may be used only while it is held, since Delete
// and Move can free it.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const std::string& key)
{
    const auto it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

// An existing node is returned whatever its kind, so a caller that needs a file must still check
// for a store. Only the node for this key is made; parent folders are not added.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const std::string& key, bool isFolder)
{
    if (Node* node = FindNode(key))
        return node;
    Node* node = NewLabelledObject<Node>(kMemFile);
    if (!isFolder)
        node->data = NewThreadSharedObject<MultiBlocksMemoryFileData>(kMemFile, kMemFile, kMemoryFileBlockSize);
    m_Nodes.emplace(key, node);
    return node;
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Lock);
    // The root node is the one that remains in an empty system.
    return m_Nodes.size() == 1;
}

bool MemoryFileSystem::Open(FileEntry& entry, std::int32_t mode, std::int32_t)
{
    if (mode < kFileModeRead || mode > kFileModeAppend)
        return false;
    const std::string key = KeyOf(entry.GetPath());
    MemoryFile* file = nullptr;
    {
        // Held until the file has its own reference to the store, so a concurrent Delete cannot
        // free the store in between.
        Mutex::AutoLock lock(m_Lock);
        if (mode == kFileModeRead)
        {
            Node* node = FindNode(key);
            // Several readers may share a file, but none may join a writer. A folder passes this
            // test; having no store, it opens as an empty file with a store of its own.
            if (node == nullptr || (node->data != nullptr && node->state == kNodeOpenForWriting))
                return false;
            node->state = kNodeOpenForReading;
            file = NewLabelledObject<MemoryFile>(kMemFile, kMemFile, node->data, mode);
        }
        else
        {
            // Creates the file if it is missing. The test below refuses an existing folder and a
            // second writer.
            Node* node = GetOrCreateNode(key, false);
            if (node->data == nullptr || node->state == kNodeOpenForWriting)
                return false;
            // Readers still open on the store keep their own reference; the
            // file refuses new opens until this writer closes.
            node->state = kNodeOpenForWriting;
            file = NewLabelledObject<MemoryFile>(kMemFile, kMemFile, node->data, mode);
            bool ready = true;
            // Write mode empties the store, and append starts at its end. The position is
            // otherwise 0 and the contents are kept.
            if (mode == kFileModeWrite)
                ready = file->SetLength(0);
            else if (mode == kFileModeAppend)
                ready = file->Seek(0, kSeekEnd);
            if (!ready)
                file->Close();
        }
    }

    if (file->IsOpen())
    {
        // Binding the entry to this handler sends its later calls here, where OpenFileOf finds the
        // file again.
        entry.SetHandler(this);
        entry.SetAccessorHandler(this);
        entry.SetOpenFile(file);
        return true;
    }
    DeleteLabelledObject(file, kMemFile);
    entry.SetError(kFileErrorUnknown);
    return false;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                              std::uint64_t* bytesRead)
{
    // The map lock is not needed here or in the calls below: the open file holds its own store
    // reference, and the store has its own lock.
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                               std::uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, buffer, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, buffer, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Deleting the file drops its store reference, and this must come before the count is tested
    // below. With one file open the count is 2, one for the node and one for the file, and it
    // falls to 1 here.
    DeleteLabelledObject(file, kMemFile);
    entry.SetError(kFileErrorNone);
    entry.SetOpenFile(nullptr);

    Mutex::AutoLock lock(m_Lock);
    // The node is looked up again by path, because it may have been deleted or moved while the
    // file was open.
    Node* node = FindNode(KeyOf(entry.GetPath()));
    // Another reader still sharing the store keeps the node open.
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

std::uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, std::uint64_t length)
{
    MemoryFile* file = OpenFileOf(entry);
    return file != nullptr && file->SetLength(length);
}

std::uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    // An open entry is answered by its own file, even if the node is gone from the map. A closed
    // one is looked up by path, and a folder or missing path gives 0.
    if (MemoryFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Lock);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::Owns(const char* path)
{
    // The root may appear anywhere in the path, as in KeyOf. A system without a root claims no
    // path.
    return path != nullptr && !m_Root.empty() && std::strstr(path, m_Root.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return PathJoin(m_Root, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    // Here the root must stand at the start. An empty root compares no characters, so any non-null
    // path passes.
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::Parent(const char* path, std::string& out)
{
    // The parent path is written even when the answer is false; the result tells whether a node
    // exists for it.
    out = PathParent(path != nullptr ? path : "");
    Mutex::AutoLock lock(m_Lock);
    return FindNode(KeyOf(out.c_str())) != nullptr;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    return node != nullptr && node->data == nullptr;
}

DateTime MemoryFileSystem::ModTime(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    // A missing path gives a default DateTime.
    return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    Node* node = FindNode(KeyOf(entry.GetPath()));
    // Only a writer counts as a lock; a file open for reading does not.
    return node != nullptr && node->data != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return false;
}

bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    const std::string key = KeyOf(entry.GetPath());
    Mutex::AutoLock lock(m_Lock);
    // The test and the creation share one lock, so of two threads creating the same path only one
    // gets true. A folder with that key also blocks the file.
    if (FindNode(key) != nullptr)
        return false;
    GetOrCreateNode(key, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntry& entry)
{
    const std::string key = KeyOf(entry.GetPath());
    Mutex::AutoLock lock(m_Lock);
    // An existing folder gives false too, not only a file in the way.
    if (FindNode(key) != nullptr)
        return false;
    GetOrCreateNode(key, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, RecursionMode recursion)
{
    const std::string key = KeyOf(entry.GetPath());
    // The root itself cannot be deleted.
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Lock);
    const auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->data == nullptr)
    {
        // Contents sort right after the folder's own key: "a", "a!", ... come
        // before "a/", so scan from the first key at or after "a/".
        const auto first = m_Nodes.lower_bound(key + '/');
        auto last = first;
        while (last != m_Nodes.end() && IsUnderFolder(last->first, key))
            ++last;
        // Refused before anything is freed, so a failed call leaves the tree whole.
        if (first != last && recursion != RecursionMode::Recursive)
            return false;
        for (auto content = first; content != last; ++content)
            FreeNode(content->second);
        // The range begins after the folder's own key, so that node is still there to be freed and
        // erased below, as for a plain file.
        m_Nodes.erase(first, last);
    }
    FreeNode(it->second);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::DeleteAll(FileEntry&)
{
    // Not supported; nothing is deleted.
    return false;
}

bool MemoryFileSystem::ReadLink(FileEntry&, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileEntry&, std::int32_t)
{
    Mutex::AutoLock lock(m_Lock);
    return false;
}

bool MemoryFileSystem::Copy(FileEntry&, FileEntry&)
{
    // Not supported; neither entry is touched.
    return false;
}

// Moves a file by handing its store to the target node, without copying bytes. Folders are
// refused.
bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    const std::string fromKey = KeyOf(from.GetPath());
    const std::string toKey = KeyOf(to.GetPath());
    if (fromKey.empty())
        return false;
    Mutex::AutoLock lock(m_Lock);
    const auto fromIt = m_Nodes.find(fromKey);
    if (fromIt == m_Nodes.end() || fromIt->second->data == nullptr)
        return false;
    Node* fromNode = fromIt->second;
    if (Node* toNode = FindNode(toKey))
    {
        // Moving a file onto itself must stop here, or its store would be released and then used
        // again. A folder or a file being written cannot be replaced.
        if (toNode == fromNode || toNode->data == nullptr || toNode->state == kNodeOpenForWriting)
            return false;
        // Readers still open on the replaced file keep the old bytes through their own references.
        toNode->data->Release(kMemFile);
        toNode->data = fromNode->data;
    }
    else
    {
        Node* created = NewLabelledObject<Node>(kMemFile);
        created->data = fromNode->data;
        m_Nodes.emplace(toKey, created);
    }
    // The reference now belongs to the target node. Without this line FreeNode would release it,
    // and the target would point to a store it no longer holds.
    fromNode->data = nullptr;
    FreeNode(fromNode);
    m_Nodes.erase(fromIt);
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                                 std::uint64_t*, std::uint32_t flags)
{
    const char* path = entry.GetPath();
    // Records follow the form of the request: a path starting with the root gives full paths,
    // another gives paths relative to the root. Names come from the keys and so are in lower case.
    const bool absoluteRecords = std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
    const std::string folder = KeyOf(path);

    Mutex::AutoLock lock(m_Lock);
    NodeMap::iterator it;
    if (folder.empty())
    {
        // Skips the root's own node, which sorts first and would otherwise be listed as its own
        // content.
        it = std::next(m_Nodes.begin());
    }
    else
    {
        // Only a missing key fails. An empty folder succeeds and adds no records.
        if (m_Nodes.find(folder) == m_Nodes.end())
            return false;
        // Keys such as "a!x" sort between "a" and "a/x": the contents start
        // at the first key at or after "a/".
        it = m_Nodes.lower_bound(folder + '/');
    }
    // Keys below a directory the filter dropped are dropped with it.
    std::vector<std::string> droppedFolders;
    // For folder "a" the names start at index 2: "a/b" has no slash from there and is a direct
    // child, while "a/b/c" has one at 3 and is left out unless the listing is recursive.
    const std::size_t relativeStart = folder.empty() ? 0 : folder.size() + 1;
    for (; it != m_Nodes.end() && IsUnderFolder(it->first, folder); ++it)
    {
        const std::string& key = it->first;
        if (recursion != RecursionMode::Recursive && key.find('/', relativeStart) != std::string::npos)
            continue;
        bool belowDropped = false;
        // A folder's key sorts before the keys below it, so a dropped folder is already in the
        // list when its contents come up.
        for (const std::string& dropped : droppedFolders)
            belowDropped = belowDropped || IsUnderFolder(key, dropped);
        if (belowDropped)
            continue;
        const std::string recordPath = absoluteRecords ? m_Root + "/" + key : key;
        FileEnumerationRecord record{};
        SetEnumerationRecordPath(record, recordPath.c_str(), recordPath.size());
        record.modificationTime = it->second->modificationTime;
        record.isDirectory = it->second->data == nullptr;
        record.isSymbolicLink = false;
        record.isHidden = false;
        if (IsFilteredByEnumerationFlags(record, flags))
        {
            // Remembered only for folders, since a dropped file has nothing below it.
            if (record.isDirectory)
                droppedFolders.push_back(key);
            continue;
        }
        records.push_back(record);
    }
    return true;
}

bool MemoryFileSystem::ReservedEntryOp(FileEntry&)
{
    Mutex::AutoLock lock(m_Lock);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    Mutex::AutoLock lock(m_Lock);
    // True for files and folders alike, including the root.
    return FindNode(KeyOf(entry.GetPath())) != nullptr;
}
