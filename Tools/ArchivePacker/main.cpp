/*
 * Packs an archive from the command line: memory and then the file system start before the
 * arguments are parsed and end in reverse order after packing, a failure prints its reason to
 * stderr, and the exit code is 0 or 1.
 */
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/FileSystem.h"

#include <cstdio>

int main(int argc, const char** argv)
{
    SetupArgv(argc, argv);
    StartMainThreadMemory();
    CreateFileSystem();

    bool ok = false;
    {
        // Scoped: the texts are freed before the memory manager ends.
        ArchivePackOptions options;
        std::string error;
        ok = ParseArchivePackArguments(argc, argv, &options, &error) && PackArchive(options, &error);
        if (!ok)
            std::fprintf(stderr, "orvan-pack: %s\n", error.c_str());
    }

    DestroyFileSystem();
    EndThreadMemory();
    return ok ? 0 : 1;
}
