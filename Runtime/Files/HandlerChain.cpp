/*
 * Forwards file-system calls to a list of handlers by different rules. Operations such as opening,
 * creating and deleting go through InTurn, so a handler that answers false passes the call on to
 * the next. Questions about one entry, such as its size or kind, use FindExisting to pick a single
 * handler by its Exists answer and take that handler's word alone. Calls whose result is not a
 * plain bool loop by hand until an answer differs from the neutral one, while Enumerate keeps
 * going after a success. The shared state is the handler list, so the Add calls must be finished
 * before other calls begin.
 */
#include "Runtime/Files/HandlerChain.h"

#include "Runtime/Files/FileEntry.h"

namespace
{
// Asks the handlers from the last added to the first and stops at the first
// that answers true.
template <typename Call>
bool InTurn(const dynamic_array<FileSystemHandler*>& handlers, Call&& call)
{
    // The index is unsigned, so the test comes before the decrement: with three handlers the body
    // sees 2, 1 and 0, and with none it never runs. A test of i >= 0 would never end.
    for (std::size_t i = handlers.size(); i-- > 0;)
    {
        if (call(*handlers[i]))
            return true;
    }
    return false;
}
} // namespace

// The pointer is stored unchecked and dereferenced by later calls, so it must not be null and must
// stay valid as long as the chain is used.
void HandlerChain::Add(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
}

FileSystemHandler* HandlerChain::FindExisting(FileEntry& entry)
{
    for (std::size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

// A failed attempt may leave its marks on the entry. When the local handler was added first it is
// asked last, and its Open sets the handler and the error even on failure, so the entry then
// carries the disk's error.
bool HandlerChain::Open(FileEntry& entry, std::int32_t mode, std::int32_t flags)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Open(entry, mode, flags); });
}

// The count behind the last argument is left untouched here, whereas the local handler sets it to
// 0 first.
bool HandlerChain::ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool HandlerChain::Read(FileEntry&, std::uint64_t, void*, std::uint64_t*)
{
    return false;
}

bool HandlerChain::WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool HandlerChain::Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool HandlerChain::Close(FileEntry&)
{
    return true;
}

bool HandlerChain::Seek(FileEntry&, std::int64_t, std::int32_t)
{
    return false;
}

std::uint64_t HandlerChain::Position(FileEntry&)
{
    return 0;
}

bool HandlerChain::SetLength(FileEntry&, std::uint64_t)
{
    return false;
}

// 0 stands both for an empty file and for an entry that no handler has; Exists tells the two
// apart.
std::uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr ? handler->Size(entry) : 0;
}

// One local handler in the list makes this true for any path, because it claims them all.
bool HandlerChain::Owns(const char* path)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Owns(path); });
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    for (std::size_t i = m_Handlers.size(); i-- > 0;)
    {
        std::string absolute = m_Handlers[i]->ToAbsolute(path);
        // Text equal to the input counts as no answer. With the current directory "/data", the
        // local handler turns "a.txt" into "/data/a.txt", which is returned at once; "/data/a.txt"
        // comes back unchanged, so the loop moves on.
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.IsAbsolute(path); });
}

// The entry points at the chain only until it is opened; the local handler's Open, for one,
// replaces both pointers with itself.
void HandlerChain::Attach(FileEntry& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

void HandlerChain::Release(FileEntry&)
{
}

const char* HandlerChain::Name() const
{
    return "Chain";
}

bool HandlerChain::Parent(const char* path, std::string& out)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Parent(path, out); });
}

const char* HandlerChain::FileName(const char* path)
{
    for (std::size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* name = m_Handlers[i]->FileName(path))
            return name;
    }
    return nullptr;
}

// Only the last added handler that has the path decides. If it holds a file there, a folder of the
// same path in an earlier handler is not seen.
bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->IsDirectory(entry);
}

bool HandlerChain::QueryEntryFlag(FileEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->QueryEntryFlag(entry);
}

bool HandlerChain::IsSymLink(FileEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->IsSymLink(entry);
}

DateTime HandlerChain::ModTime(FileEntry& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr ? handler->ModTime(entry) : DateTime();
}

// Unlike the lookups through FindExisting, this asks on after a false, so a lock seen by a handler
// whose entry is hidden by a later one still counts.
bool HandlerChain::IsLocked(FileEntry& entry)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.IsLocked(entry); });
}

bool HandlerChain::TestEntryFlags(FileEntry& entry, std::uint32_t flags)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.TestEntryFlags(entry, flags); });
}

// The local handler answers true without changing anything, so handlers added before it are not
// reached.
bool HandlerChain::SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.SetFileFlags(entry, mask, value); });
}

bool HandlerChain::CreateAsFile(FileEntry& entry)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDir(FileEntry& entry)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.CreateAsDir(entry); });
}

// Stops after the first successful deletion. When two handlers hold the same path, the earlier one
// keeps its copy, and Exists can still be true afterwards.
bool HandlerChain::Delete(FileEntry& entry, RecursionMode recursion)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Delete(entry, recursion); });
}

bool HandlerChain::DeleteAll(FileEntry& entry)
{
    return Delete(entry, RecursionMode::Recursive);
}

bool HandlerChain::ReadLink(FileEntry& entry, FileEntry& out)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.ReadLink(entry, out); });
}

bool HandlerChain::Lock(FileEntry& entry, std::int32_t operation)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Lock(entry, operation); });
}

// Both entries are handed to the same handler; the chain itself moves no bytes between handlers.
bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Copy(from, to); });
}

bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Move(from, to); });
}

FileEntryPair HandlerChain::QueryEntryPair(FileEntry& entry)
{
    for (std::size_t i = m_Handlers.size(); i-- > 0;)
    {
        const FileEntryPair pair = m_Handlers[i]->QueryEntryPair(entry);
        // A pair of two zeros means "no answer"; one nonzero half is enough to end the search.
        if (pair.first != 0 || pair.second != 0)
            return pair;
    }
    return FileEntryPair();
}

bool HandlerChain::CheckEntryAccess(FileEntry& entry, std::int32_t mode)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.CheckEntryAccess(entry, mode); });
}

// InTurn does not fit here because it would stop at the first success and lose the records of the
// remaining handlers.
bool HandlerChain::Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion,
                             std::uint64_t* counter, std::uint32_t flags)
{
    bool any = false;
    for (std::size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Enumerate(entry, records, recursion, counter, flags))
            any = true;
    }
    return any;
}

bool HandlerChain::ReservedEntryOp(FileEntry&)
{
    return false;
}

bool HandlerChain::Exists(FileEntry& entry)
{
    return InTurn(m_Handlers, [&](FileSystemHandler& handler) { return handler.Exists(entry); });
}
