#include "Platform/Audio/AudioKitTypes.h"

#include "Platform/Audio/AudioKitInternal.h"

#include <cstdlib>

namespace AudioKit
{
namespace
{
// One text per code 0..95. The texts callers quote come first in their
// places; the others are this library's own.
constexpr const char* kErrorTexts[96] = {
    "No errors.",                                                        // 0
    "Tried to call a function on a data type that does not allow it.",  // 1
    "Tried to use a feature that requires a hardware source.",          // 2
    "The output is not ready for this call.",                           // 3
    "Error creating a hardware sound buffer.",                          // 4
    "A hardware resource is unavailable.",                              // 5
    "The CD device is unavailable.",                                    // 6
    "The CD device could not be initialized.",                          // 7
    "The CD device reports an error.",                                  // 8
    "Error initializing the output device for CD playback.",           // 9
    "Error trying to allocate a channel.",                              // 10
    "The channel handle is no longer valid.",                           // 11
    "A channel was given in an invalid format.",                        // 12
    "The DSP connection is refused: it would form a loop.",             // 13
    "A DSP connection error occurred.",                                 // 14
    "The DSP format of the unit is unsupported.",                       // 15
    "The DSP unit was not found.",                                      // 16
    "The DSP unit is already running.",                                 // 17
    "The DSP unit has too many connections.",                           // 18
    "Error loading file.",                                              // 19
    "Couldn't perform seek operation.",                                 // 20
    "Media was ejected while reading.",                                 // 21
    "End of file unexpectedly reached while trying to read essential data.",  // 22
    "File not found.",                                                  // 23
    "The file is in a format this library cannot read further.",        // 24
    "Unsupported file or audio format.",                                // 25
    "The internet transfer answered with an error.",                    // 26
    "The internet server could not be reached.",                        // 27
    "The library could not be initialized.",                            // 28
    "The library is already initialized; this setting must come before init.",  // 29
    "An internal library error occurred.",                              // 30
    "A value passed in was not a valid float.",                         // 31
    "The sound is not a valid sound.",                                  // 32
    "An error occurred that wasn't supposed to. Internal error.",       // 33
    "The object is not ready for this call.",                           // 34
    "Error creating an output layer object.",                           // 35
    "An invalid object handle was used.",                               // 36
    "An invalid parameter was passed to this function.",                // 37
    "An invalid seek position was given.",                              // 38
    "An invalid handle was given for this speaker.",                    // 39
    "The speaker mode is not supported by this mixer.",                 // 40
    "The sync point is invalid.",                                       // 41
    "The vector is invalid.",                                           // 42
    "Not enough memory or resources.",                                  // 43
    "The buffer given is too small.",                                   // 44
    "The memory allocated could not be made available to hardware.",    // 45
    "A network error occurred.",                                        // 46
    "A network connection could not be made.",                          // 47
    "A network socket error occurred.",                                 // 48
    "The network URL is not valid.",                                    // 49
    "The network operation would have blocked.",                        // 50
    "No hardware voices are free.",                                     // 51
    "The output refused the sound.",                                    // 52
    "The output could not allocate its buffer.",                        // 53
    "Operation could not be performed because specified sound/DSP connection is not ready.",  // 54
    "The output layer could not create its buffer.",                    // 55
    "The output device does not support this format.",                  // 56
    "The output driver reports an error.",                              // 57
    "The output format was refused.",                                   // 58
    "A call into the output driver failed.",                            // 59
    "Error initializing output device.",                                // 60
    "The output has no software mixer.",                                // 61
    "The output was stopped.",                                          // 62
    "Playing this sound would exceed the output's limits.",             // 63
    "The plug-in is missing a part.",                                   // 64
    "The plug-in could not be found.",                                  // 65
    "The plug-in's resource could not be found.",                       // 66
    "The plug-in's version is not supported.",                          // 67
    "The recording device reports an error.",                           // 68
    "The reverb instance is not valid.",                                // 69
    "The sound is still being read.",                                   // 70
    "The sound was not loaded through this call.",                      // 71
    "The sound is not a stream.",                                       // 72
    "The subsound is already in use.",                                  // 73
    "The subsound was not loaded.",                                     // 74
    "The subsound is not valid.",                                       // 75
    "The tag was not found.",                                           // 76
    "Too many channels are in use.",                                    // 77
    "The string is truncated.",                                         // 78
    "The library is not initialized yet.",                              // 79
    "A command issued was not supported by this object.",               // 80
    "The update has not run yet.",                                      // 81
    "The version of the library does not match.",                       // 82
    "The event failed.",                                                // 83
    "The event's info is only available after loading.",                // 84
    "The event's sound is internal.",                                   // 85
    "The event exceeded its playback limit.",                           // 86
    "The event was not found.",                                         // 87
    "The event project is out of date.",                                // 88
    "The event project was already loaded.",                            // 89
    "The event has no guid.",                                           // 90
    "The music player is not ready.",                                   // 91
    "The music entity was not found.",                                  // 92
    "The music callback is not set.",                                   // 93
    "The music item is not valid.",                                     // 94
    "The music segment was not found.",                                 // 95
};

struct MemoryHooks
{
    MEMORY_ALLOCCALLBACK alloc = nullptr;
    MEMORY_REALLOCCALLBACK realloc = nullptr;
    MEMORY_FREECALLBACK free = nullptr;
};

MemoryHooks s_Hooks;
} // namespace

const char* ErrorString(RESULT result)
{
    if (result < 0 || result > 95)
        return "Unknown error.";
    return kErrorTexts[result];
}

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree, unsigned memtypeflags)
{
    (void)memtypeflags;
    if (poolmem != nullptr || poollen != 0)
        return ERR_UNSUPPORTED;
    const bool all = useralloc != nullptr && userrealloc != nullptr && userfree != nullptr;
    const bool none = useralloc == nullptr && userrealloc == nullptr && userfree == nullptr;
    if (!all && !none)
        return ERR_INVALID_PARAM;
    s_Hooks = {useralloc, userrealloc, userfree};
    return OK;
}

RESULT Debug_SetLevel(unsigned level)
{
    (void)level;
    return OK;
}

void* LibraryAlloc(std::size_t size, unsigned type)
{
    if (s_Hooks.alloc != nullptr)
        return s_Hooks.alloc(static_cast<unsigned>(size), type, "AudioKit");
    return std::malloc(size);
}

void LibraryFree(void* block, unsigned type)
{
    if (block == nullptr)
        return;
    if (s_Hooks.free != nullptr)
        s_Hooks.free(block, type, "AudioKit");
    else
        std::free(block);
}
} // namespace AudioKit
