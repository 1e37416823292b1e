#include "Tools/DataBuilder/DataBuilder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstdio>

// orvan-databuild DESCRIPTION.json OUTPUT_FOLDER
int main(int argc, const char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: orvan-databuild DESCRIPTION.json OUTPUT_FOLDER\n");
        return 2;
    }
    SetupArgv(argc, argv);
    StartMainThreadMemory();
    CreateFileSystem();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();

    bool ok = false;
    {
        // Scoped: the texts are freed before the memory manager ends.
        std::string error;
        ok = BuildDataFolderFromFile(argv[1], argv[2], &error);
        if (!ok)
            std::fprintf(stderr, "orvan-databuild: %s\n", error.c_str());
    }

    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    DestroyFileSystem();
    EndThreadMemory();
    return ok ? 0 : 1;
}
