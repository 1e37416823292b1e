#pragma once
// Marks a file or folder as excluded from device backups with the extended
// attribute the device uses. Where the file system keeps no extended
// attributes the mark is skipped quietly (the answer is true). Any thread.

// excluded true sets the attribute (one byte, 1), false removes it. True
// when the system call succeeded; removing a mark that is not there fails.
bool SetExcludedFromBackup(const char* path, bool excluded);

// True when the path carries the mark.
bool IsExcludedFromBackup(const char* path);
