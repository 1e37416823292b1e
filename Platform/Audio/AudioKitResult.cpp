/*
 * Turns result codes into texts and routes the library's own memory through one shared set of
 * hooks. Memory_Initialize checks its arguments and then replaces the whole set; LibraryAlloc and
 * LibraryFree consult it on each call and fall back to the C heap when it is empty. A block must
 * go back to the allocator it came from, so the hooks have to be settled before the first
 * allocation and stay unchanged while blocks are alive.
 */
#include "Platform/Audio/AudioKitTypes.h"

#include "Platform/Audio/AudioKitInternal.h"

#include <cstdlib>

namespace AudioKit
{
namespace
{
// One text per code 0..95: the texts callers quote, and this library's own
// for the rest.
constexpr const char* kErrorTexts[96] = {
    "No errors.",  // 0
    "Call refused by this kind of object.",  // 1
    "Needs a hardware voice, which this mixer has none of.",  // 2
    "Output busy.",  // 3
    "Hardware buffer creation failed.",  // 4
    "Hardware voice unavailable.",  // 5
    "Disc drive unavailable.",  // 6
    "Disc drive start failed.",  // 7
    "Disc drive fault.",  // 8
    "Disc playback output failed.",  // 9
    "Error trying to allocate a channel.",  // 10
    "Channel handle out of date.",  // 11
    "Channel format refused.",  // 12
    "Connection refused: it would close a loop.",  // 13
    "Connection fault.",  // 14
    "Unit format refused.",  // 15
    "Unit missing.",  // 16
    "Unit already running.",  // 17
    "Unit connection limit reached.",  // 18
    "Error loading file.",  // 19
    "Seek refused by the file.",  // 20
    "Medium removed during a read.",  // 21
    "Data ended early.",  // 22
    "File not found.",  // 23
    "File format ended early.",  // 24
    "Unsupported file or audio format.",  // 25
    "Remote transfer error.",  // 26
    "Remote host unreachable.",  // 27
    "Start-up failed.",  // 28
    "Already started: set this before init.",  // 29
    "Library fault.",  // 30
    "Value is not a finite number.",  // 31
    "Sound not valid.",  // 32
    "Internal fault.",  // 33
    "Object not ready.",  // 34
    "Output object creation failed.",  // 35
    "Handle not valid.",  // 36
    "An invalid parameter was passed to this function.",  // 37
    "Position not valid.",  // 38
    "Speaker handle not valid.",  // 39
    "Speaker mode not mixed here.",  // 40
    "Sync point not valid.",  // 41
    "Vector not valid.",  // 42
    "Out of memory.",  // 43
    "Buffer too small.",  // 44
    "Memory not usable by the device.",  // 45
    "Network fault.",  // 46
    "Network connection failed.",  // 47
    "Network socket fault.",  // 48
    "Network address not valid.",  // 49
    "Network call would block.",  // 50
    "No free hardware voice.",  // 51
    "Output refused the sound.",  // 52
    "Output buffer allocation failed.",  // 53
    "Operation could not be performed because specified sound/DSP connection is not ready.",  // 54
    "Output buffer creation failed.",  // 55
    "Output format unsupported.",  // 56
    "Output driver fault.",  // 57
    "Output format refused.",  // 58
    "Output driver call failed.",  // 59
    "Output device could not be started.",  // 60
    "Output has no software mixer.",  // 61
    "Output stopped.",  // 62
    "Output limit reached.",  // 63
    "Plug-in incomplete.",  // 64
    "Plug-in missing.",  // 65
    "Plug-in resource missing.",  // 66
    "Plug-in version unsupported.",  // 67
    "Recording device fault.",  // 68
    "Reverb instance not valid.",  // 69
    "Sound still reading.",  // 70
    "Sound not made by this call.",  // 71
    "Sound is not streamed.",  // 72
    "Subsound in use.",  // 73
    "Subsound not loaded.",  // 74
    "Subsound not valid.",  // 75
    "Tag missing.",  // 76
    "Channel limit reached.",  // 77
    "Text cut short.",  // 78
    "Not started yet: call init first.",  // 79
    "Not supported by this object.",  // 80
    "Update not run yet.",  // 81
    "Version mismatch.",  // 82
    "Event failed.",  // 83
    "Event details need loading first.",  // 84
    "Event sound is internal.",  // 85
    "Event playback limit reached.",  // 86
    "Event missing.",  // 87
    "Event project outdated.",  // 88
    "Event project already loaded.",  // 89
    "Event has no identity.",  // 90
    "Music player not ready.",  // 91
    "Music entity missing.",  // 92
    "Music callback not set.",  // 93
    "Music item not valid.",  // 94
    "Music segment missing.",  // 95
};

// Either all three pointers are set or none is, so testing one of them tells which allocator is in
// force.
struct MemoryHooks
{
    MEMORY_ALLOCCALLBACK alloc = nullptr;
    MEMORY_REALLOCCALLBACK realloc = nullptr;
    MEMORY_FREECALLBACK free = nullptr;
};

// One set for the whole process, read without a lock, which is a further reason to install it
// before other threads allocate. It starts out null, so the C heap serves until hooks are given.
MemoryHooks s_Hooks;
} // namespace

// The code is the index into the table: 23, ERR_FILE_NOTFOUND, gives "File not found.". The texts
// are string literals, so the pointer stays valid for the whole run and the caller must not free
// it.
const char* ErrorString(RESULT result)
{
    // RESULT is a signed int, so both ends need a check: -1 and 96 get the fallback text, while 0
    // and 95 are the first and last table entries.
    if (result < 0 || result > 95)
        return "Unknown error.";
    return kErrorTexts[result];
}

// Every check comes before the assignment, so a refused call leaves the earlier hooks in force.
RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree, unsigned memtypeflags)
{
    (void)memtypeflags;
    // A caller's fixed pool is not supported, and either argument alone is enough to be refused: a
    // null pool with a length of 4096 returns ERR_UNSUPPORTED. This test runs first, so it also
    // decides the result when the hooks are incomplete.
    if (poolmem != nullptr || poollen != 0)
        return ERR_UNSUPPORTED;
    const bool all = useralloc != nullptr && userrealloc != nullptr && userfree != nullptr;
    const bool none = useralloc == nullptr && userrealloc == nullptr && userfree == nullptr;
    // A partial set would mix two allocators, for instance a custom alloc whose blocks end up in
    // std::free. Passing alloc and free without realloc therefore returns ERR_INVALID_PARAM.
    if (!all && !none)
        return ERR_INVALID_PARAM;
    // With three nulls this clears the set, and later allocations use the C heap again.
    s_Hooks = {useralloc, userrealloc, userfree};
    return OK;
}

RESULT Debug_SetLevel(unsigned level)
{
    (void)level;
    // Any level is accepted, so callers that check the result carry on.
    return OK;
}

// Failure comes back as null from std::malloc, and LibraryNew tests for null before it constructs
// anything.
void* LibraryAlloc(std::size_t size, unsigned type)
{
    // The hook receives the memory type and the library's name as the source; std::malloc has no
    // use for either, so the type is dropped on that path.
    if (s_Hooks.alloc != nullptr)
        return s_Hooks.alloc(static_cast<unsigned>(size), type, "AudioKit");
    return std::malloc(size);
}

// The type is passed on to the hook as given, so callers should name the one they allocated with.
void LibraryFree(void* block, unsigned type)
{
    // Null is dropped here, so a custom free hook is never called with it.
    if (block == nullptr)
        return;
    if (s_Hooks.free != nullptr)
        s_Hooks.free(block, type, "AudioKit");
    else
        std::free(block);
}
} // namespace AudioKit
