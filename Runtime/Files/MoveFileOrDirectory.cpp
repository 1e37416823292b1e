/*
 * Moves and copies entries by falling back from cheap steps to costly ones. MoveFileOrDirectory
 * first asks a shared handler to rename; when that is unavailable, or the handlers differ, it goes
 * on to the optional backup and then to MoveByCopy. MoveByCopy duplicates the source through
 * CopyFileOrDirectory and deletes the original last, so the source stays whole until the copy is
 * complete. Error codes travel in the entries, while a failed cleanup or rollback is also logged.
 */
#include "Runtime/Files/MoveFileOrDirectory.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/TempBuffer.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"

#include <algorithm>
#include <string>

namespace
{
// Upper bound of the copy buffer; a smaller file gets a buffer of just its own size.
constexpr std::uint64_t kCopyChunkSize = 65536;

void LogMoveError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Two entries with no handler at all also compare equal, hence the null test before the first Move
// in MoveFileOrDirectory.
bool SameHandlers(const FileEntry& a, const FileEntry& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

// These two errors mean that a rename cannot do the job, so a copy may still work. Any other error
// ends the move.
bool IsRenameUnavailable(std::int32_t error)
{
    return error == kFileErrorCrossDevice || error == kFileErrorNotSupported;
}

// Removes a partial or unwanted copy, logging when that fails.
void CleanUpCopy(FileEntry& source, FileEntry& destination, RecursionMode recursion)
{
    if (!destination.Delete(recursion))
        LogMoveError(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                            source.GetPath(), destination.GetPath()));
}

void LogRollbackFailure(const FileEntry& source, const FileEntry& destination, const char* backupPath)
{
    LogMoveError(Format("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is "
                        "located at '%s'",
                        source.GetPath(), destination.GetPath(), backupPath));
}

bool StreamCopy(FileEntry& source, FileEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    // The source is opened first: when that fails, the destination is never opened for writing.
    if (!reader.Open(source, kFileModeRead, 0) || !writer.Open(destination, kFileModeWrite, 0))
        return false;
    return CopyAccessorContents(reader, writer);
}
} // namespace

bool CopyAccessorContents(FileAccessor& reader, FileAccessor& writer)
{
    // The size is taken once, and the loop ends when that many bytes are written: 150000 bytes go
    // as 65536, 65536 and 18928. Each read asks for a full chunk, so a source that grows meanwhile
    // may give some bytes beyond the size.
    const std::uint64_t size = reader.Size();
    if (size == 0)
        return writer.Close();

    const std::uint64_t chunkSize = std::min(size, kCopyChunkSize);
    TempBuffer buffer(static_cast<std::size_t>(chunkSize), 16);
    if (buffer.Get() == nullptr)
        return false;
    std::uint64_t total = 0;
    while (total < size)
    {
        std::uint64_t bytesRead = 0;
        // A source that ends early (it shrank meanwhile) would otherwise loop forever.
        if (!reader.Read(chunkSize, buffer.Get(), &bytesRead) || bytesRead == 0)
            return false;
        std::uint64_t bytesWritten = 0;
        // A short write would silently drop bytes from the copy.
        if (!writer.Write(bytesRead, buffer.Get(), &bytesWritten) || bytesWritten != bytesRead)
            return false;
        total += bytesWritten;
    }
    // Closing can still fail, so its result decides whether the copy counts as complete.
    return writer.Close();
}

bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, std::uint32_t flags)
{
    if (source.GetHandler() == nullptr || destination.GetHandler() == nullptr)
        return false;
    if ((flags & kMoveDeleteDestination) != 0)
        destination.Delete(RecursionMode::Recursive);

    if (source.IsDirectory())
    {
        FileEnumerationRecords records(kMemDynamicArray);
        std::uint64_t counter = 0;
        source.GetHandler()->Enumerate(source, records, RecursionMode::Single, &counter, 0);
        destination.CreateAsDir();
        for (const FileEnumerationRecord& record : records)
        {
            FileEntry child(record.path);
            // A child "mem:/a/x.txt" of "mem:/a", copied to "mem:/b", gets the target
            // "mem:/b/x.txt".
            const std::string childDestination = std::string(destination.GetPath()) + "/" + child.GetFileName();
            FileEntry childTarget(childDestination.c_str());
            // The flag is fixed, not inherited: children replace what is at their target even when
            // the caller passed 0. The first failure stops the loop and leaves the children copied
            // so far; MoveByCopy removes them.
            if (!CopyFileOrDirectory(child, childTarget, kMoveDeleteDestination))
                return false;
        }
        return true;
    }

    if (SameHandlers(source, destination))
        return source.GetHandler()->Copy(source, destination);
    return StreamCopy(source, destination);
}

bool MoveByCopy(FileEntry& source, FileEntry& destination, std::uint32_t flags)
{
    if (!CopyFileOrDirectory(source, destination, flags))
    {
        // The copy may have stopped halfway, so whatever reached the destination is removed. The
        // source has not been changed yet.
        CleanUpCopy(source, destination, RecursionMode::Recursive);
        return false;
    }

    if (!source.IsDirectory())
    {
        // A file needs no detour through a temporary name. If the deletion fails, the source is
        // taken to be still in place and the new copy is removed instead.
        if (source.Delete(RecursionMode::Single))
            return true;
        CleanUpCopy(source, destination, RecursionMode::Single);
        return false;
    }

    // A folder is renamed out of the way first, so a deletion that stops
    // halfway leaves the source path free for the restoring copy.
    const std::string temporaryPath = PathAppendExtension(source.GetPath(), "tmp");
    FileEntry temporary(temporaryPath.c_str());
    // A rename needs one handler for both paths. When the temporary path falls under another one,
    // the folder is deleted in place, as it is when the handler cannot rename.
    if (!SameHandlers(temporary, source))
    {
        source.SetError(kFileErrorCrossDevice);
        temporary = source;
    }
    else if (!source.GetHandler()->Move(source, temporary))
    {
        if (!IsRenameUnavailable(source.GetError()))
        {
            CleanUpCopy(source, destination, RecursionMode::Recursive);
            return false;
        }
        temporary = source;
    }

    // From here on the destination may hold the only complete copy, so a failed deletion restores
    // from it and does not remove it.
    if (temporary.Delete(RecursionMode::Recursive))
        return true;
    // The error is set after the restoring copy, which writes to the source
    // entry too: the caller should learn why the deletion failed.
    if (!CopyFileOrDirectory(destination, source, 0))
        LogRollbackFailure(source, destination, destination.GetPath());
    source.SetError(temporary.GetError());
    return false;
}

bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, std::uint32_t flags)
{
    if (SameHandlers(source, destination))
    {
        if (source.GetHandler() != nullptr && source.GetHandler()->Move(source, destination))
            return true;
        if (!IsRenameUnavailable(source.GetError()))
            return false;
    }
    else
    {
        // No rename was tried, so the error that stands for an impossible one is set by hand.
        source.SetError(kFileErrorCrossDevice);
    }

    FileEntry backup;
    bool hasBackup = false;
    // The two low bits are compared as a whole: 0x2 makes a backup, while 0x3 makes none and has
    // the destination deleted before the copy, because bit 0x1 is set.
    if ((flags & kMoveModeMask) == kMoveBackupDestination && destination.Exists())
    {
        const std::string backupPath = PathAppendExtension(destination.GetPath(), "bak");
        backup.SetPath(backupPath.c_str());
        if (!SameHandlers(backup, destination))
        {
            destination.SetError(kFileErrorCrossDevice);
            return false;
        }
        if (!destination.GetHandler()->Move(destination, backup))
            return false;
        hasBackup = true;
        // Mask 0x1|0x2|0x8, value 0x1|0x2: keep the backup out of device backups.
        backup.SetFileFlags(0xB, 0x3);
    }

    if (MoveByCopy(source, destination, flags))
    {
        // The move itself has succeeded by now, so a backup that cannot be deleted is logged and
        // the answer stays true.
        if (hasBackup && !backup.Delete(RecursionMode::Recursive))
            LogMoveError(Format("Unable to delete backup after file move operation from '%s' to '%s'.",
                                source.GetPath(), destination.GetPath()));
        return true;
    }

    if (hasBackup)
    {
        bool restored = false;
        if (SameHandlers(backup, destination))
            restored = backup.GetHandler()->Move(backup, destination);
        else
            backup.SetError(kFileErrorCrossDevice);
        // The old destination then remains under its ".bak" path, which the log line names.
        if (!restored)
            LogRollbackFailure(source, destination, backup.GetPath());
    }
    return false;
}
