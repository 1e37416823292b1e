#pragma once
// The file access of the asynchronous read manager, behind one table of
// functions: open a file for reading, read a byte range at a position, close
// it. The default table reads POSIX paths directly; the engine's file-system
// front end re-points it (SetAsyncReadSeam) so that reads go through its
// handler chain. Tests install tables of their own.
//
// Set the table during start-up or in tests only, while no read manager
// runs; reading it is lock-free. The functions themselves are called only on
// the read manager's thread.

#include <cstdint>

struct AsyncReadSeam
{
    // Opens the file at path for reading; null when it cannot be opened.
    void* (*open)(const char* path);
    // Reads up to size bytes at position into buffer; returns the number of
    // bytes read (fewer at the end of the file or on an error).
    std::uint64_t (*read)(void* file, std::uint64_t position, void* buffer, std::uint64_t size);
    // Closes the file; false when the handler reports a failure (the caller
    // reports it with the path).
    bool (*close)(void* file);
};

// The table in use; never null.
const AsyncReadSeam& GetAsyncReadSeam();
// Installs a table (kept by pointer; it must outlive its use). Null restores
// the POSIX table.
void SetAsyncReadSeam(const AsyncReadSeam* seam);
// The POSIX table, for tables that override only some operations.
const AsyncReadSeam& GetPosixAsyncReadSeam();
