#pragma once

class FileAccessor;
// Moving files and folders between entries, also across handlers and
// devices where a plain rename is impossible: the handler's own move when it
// can, otherwise a copy followed by deleting the source, with an optional
// backup of a destination being replaced, and a rollback as far as possible
// when a step fails. What cannot be rolled back is logged as an error.
// No lock beyond the handlers' own: concurrent moves of the same paths are
// not coordinated.

#include "Runtime/Files/Forward.h"

#include <cstdint>

// Before a copy, the destination is deleted (recursively).
constexpr std::uint32_t kMoveDeleteDestination = 0x1;
// With the low two bits equal to this, an existing destination is first
// moved aside to "<destination>.bak", marked as excluded from device backups,
// and restored when the move fails.
constexpr std::uint32_t kMoveBackupDestination = 0x2;
constexpr std::uint32_t kMoveModeMask = 0x3;

bool MoveFileOrDirectory(FileEntry& source, FileEntry& destination, std::uint32_t flags);
// Copies, then deletes the source; on failure removes the copy, or restores
// the source from it.
bool MoveByCopy(FileEntry& source, FileEntry& destination, std::uint32_t flags);
// A folder copies its direct entries one by one (each recursively, replacing
// what is there); a file is copied by its handler when both entries share
// one, else streamed. False when either entry has no handler.
bool CopyFileOrDirectory(FileEntry& source, FileEntry& destination, std::uint32_t flags);

// Copies everything the open reader holds into the open writer in chunks and
// closes the writer. False on a failed or short read or write, so a copy is
// never silently shortened.
bool CopyAccessorContents(FileAccessor& reader, FileAccessor& writer);
