/*
 * Command line front end of the data builder: it checks the arguments, starts the engine's
 * services, builds one folder and shuts the services down again. Bad arguments end the program
 * before any service is started, so those early returns need no cleanup. After startup there is a
 * single way out, which runs the teardown whether or not the build worked. The exit code is 0 for
 * success, 1 for a failed build and 2 for wrong usage.
 */
#include "Tools/DataBuilder/DataBuilder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// "16,11": renderer codes separated by commas; false on anything else.
bool ParseGraphicsAPIs(const char* text, std::vector<int>& apis)
{
    std::string item;
    // The added comma makes the last code end like the others, so the loop needs no extra step
    // after it.
    const std::string all = std::string(text) + ",";
    for (char c : all)
    {
        if (c != ',')
        {
            item += c;
            continue;
        }
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        // An empty item catches "16,,11" and a trailing comma; *end catches "16x". A number too
        // large for long comes back as LONG_MAX and fails the upper limit.
        if (item.empty() || *end != '\0' || value <= 0 || value > 1000)
            return false;
        apis.push_back(int(value));
        item.clear();
    }
    return !apis.empty();
}
} // namespace

// orvan-databuild [-graphics-apis LIST] DESCRIPTION.json OUTPUT_FOLDER
int main(int argc, const char** argv)
{
    DataBuildOptions options;
    int first = 1;
    // The option is recognised only in first place and with exactly two paths after its list;
    // otherwise the count below leads to the usage text.
    if (argc == 5 && std::strcmp(argv[1], "-graphics-apis") == 0)
    {
        if (!ParseGraphicsAPIs(argv[2], options.graphicsAPIs))
        {
            std::fprintf(stderr, "orvan-databuild: -graphics-apis takes codes like 16,11\n");
            return 2;
        }
        first = 3;
    }
    if (argc - first != 2)
    {
        std::fprintf(stderr, "usage: orvan-databuild [-graphics-apis LIST] DESCRIPTION.json OUTPUT_FOLDER\n");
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
        ok = BuildDataFolderFromFile(argv[first], argv[first + 1], options, &error);
        if (!ok)
            std::fprintf(stderr, "orvan-databuild: %s\n", error.c_str());
    }

    // Teardown mirrors the startup order: class cleanups run while the registry and managers still
    // exist, and memory ends last because the others were created after it.
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    DestroyFileSystem();
    EndThreadMemory();
    return ok ? 0 : 1;
}
