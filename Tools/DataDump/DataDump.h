#pragma once
// The data dump tool: shows what a serialized file or an archive holds, and
// why the engine refuses it, through the engine's own readers. A tool; the
// player never links it.

#include <string>

struct DataDumpOptions
{
    std::string path;
    bool fields = false;      // also the field values of every object
    bool json = false;        // the whole report as one JSON document
    std::string extractDir;   // archives: write every node below this folder
};

// Parses "orvan-dump" arguments: [--fields] [--json] [--extract DIR] FILE.
[[nodiscard]] bool ParseDataDumpArguments(int argc, const char* const* argv, DataDumpOptions* options,
                                          std::string* error);

// Dumps the file into *report. Returns 0 on success; otherwise non-zero and
// *error holds the refusing reader's result code and its logged messages.
// Serialized files need the class registry running (class names); archives
// and --extract need the file system.
[[nodiscard]] int RunDataDump(const DataDumpOptions& options, std::string* report, std::string* error);
