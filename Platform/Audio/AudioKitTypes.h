#pragma once
// The audio library's shared vocabulary: result codes and their texts,
// output and speaker-mode codes, GUIDs, custom DSP descriptions, callback
// types and the memory hooks.
//
// Result codes are 32-bit integers, 0 for success; ErrorString answers the
// text of a code (codes above 95 read "Unknown error."). Any thread.

#include "Platform/Audio/Forward.h"

#include <cstdint>

namespace AudioKit
{
using RESULT = int;

// The codes callers act on; the table in AudioKitResult.cpp has all 96.
enum : RESULT
{
    OK = 0,
    ERR_CHANNEL_ALLOC = 10,
    ERR_FILE_BAD = 19,
    ERR_FILE_COULDNOTSEEK = 20,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOTFOUND = 23,
    ERR_FORMAT = 25,
    ERR_INITIALIZATION = 28,
    ERR_INITIALIZED = 29,
    ERR_INTERNAL = 33,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_INVALID_SPEAKER = 40,
    ERR_MEMORY = 43,
    ERR_NOTREADY = 54,
    ERR_OUTPUT_DRIVERCALL = 59,
    ERR_OUTPUT_INIT = 60,
    ERR_UNINITIALIZED = 79,
    ERR_UNSUPPORTED = 80,
};

const char* ErrorString(RESULT result);

// Output kinds, picked with System::setOutput before init. AUTODETECT takes
// the platform's choice (SetPlatformOutput).
enum : int
{
    OUTPUTTYPE_AUTODETECT = 0,
    OUTPUTTYPE_NOSOUND = 2,     // real time, paced by the engine's clock
    OUTPUTTYPE_WAVWRITER = 3,   // real time, paced by the engine's clock, into a WAV file
    OUTPUTTYPE_CAPTURE = 4,     // renders only inside Output::advance
    OUTPUTTYPE_WAVWRITER_NRT = 5,  // a WAV file rendered only inside Output::advance
    OUTPUTTYPE_DEVICE = 6,      // the machine's sound device
};

// Speaker modes; only stereo is mixed, mono and the wider layouts are refused.
enum : int
{
    SPEAKERMODE_RAW = 0,
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4,
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_SRS5_1_MATRIX = 7,
};

// Sample formats of the software mixer (setSoftwareFormat); the mixer itself
// always runs in float.
enum : int
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
};

enum : int
{
    DSP_RESAMPLER_NOINTERP = 0,
    DSP_RESAMPLER_LINEAR = 1,
};

// Driver capability bits (getDriverCaps).
enum : int
{
    CAPS_NONE = 0,
    CAPS_HARDWARE = 0x1,
    CAPS_OUTPUT_MULTICHANNEL = 0x4,
    CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x80,
};

// System callback types.
enum : int
{
    SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
    SYSTEM_CALLBACKTYPE_THREADCREATED = 7,
};

// Memory types handed to the allocation hooks.
enum : unsigned
{
    MEMORY_NORMAL = 0x0,
    MEMORY_STREAM_FILE = 0x1,
    MEMORY_STREAM_DECODE = 0x2,
    MEMORY_SAMPLEDATA = 0x4,
    MEMORY_DSP_OUTPUTBUFFER = 0x8,
    MEMORY_ALL = 0xFFFFFFFF,
};

constexpr unsigned kVersion = 0x00044400;

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

struct VECTOR
{
    float x, y, z;
};

// A channel's send into the reverb; values only, kept per channel.
struct REVERB_CHANNELPROPERTIES
{
    int Direct = 0;
    int Room = 0;
    unsigned Flags = 0;
    void* ConnectionPoint = nullptr;
};

// Values only: the stand-in keeps reverb properties but renders no reverb.
struct REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned Flags;
};

using SYSTEM_CALLBACK = RESULT (*)(System* system, int type, void* commanddata1, void* commanddata2);
// Distance gain of a 3D channel; the channel is handed over untyped.
using CB_3D_ROLLOFFCALLBACK = float (*)(void* channel, float distance);

using MEMORY_ALLOCCALLBACK = void* (*)(unsigned size, unsigned type, const char* sourcestr);
using MEMORY_REALLOCCALLBACK = void* (*)(void* ptr, unsigned size, unsigned type, const char* sourcestr);
using MEMORY_FREECALLBACK = void (*)(void* ptr, unsigned type, const char* sourcestr);

using FILE_OPENCALLBACK = RESULT (*)(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
using FILE_CLOSECALLBACK = RESULT (*)(void* handle, void* userdata);
using FILE_READCALLBACK = RESULT (*)(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void* userdata);
using FILE_SEEKCALLBACK = RESULT (*)(void* handle, unsigned pos, void* userdata);
using FILE_ASYNCREADCALLBACK = RESULT (*)(void* info, void* userdata);
using FILE_ASYNCCANCELCALLBACK = RESULT (*)(void* handle, void* userdata);

// The state handed to a custom unit's callbacks: the unit and a pointer the
// plug-in may use as it likes.
struct DSP_STATE
{
    DSP* instance;
    void* plugindata;
    unsigned short speakermask;
};

using DSP_CREATECALLBACK = RESULT (*)(DSP_STATE* state);
using DSP_RELEASECALLBACK = RESULT (*)(DSP_STATE* state);
using DSP_RESETCALLBACK = RESULT (*)(DSP_STATE* state);
// The output block arrives holding a copy of the input, so a callback that
// writes nothing passes the sound through. Runs on the mixer thread.
using DSP_READCALLBACK = RESULT (*)(DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned length,
                                    int inchannels, int outchannels);
using DSP_SETPOSITIONCALLBACK = RESULT (*)(DSP_STATE* state, unsigned pos);
using DSP_SETPARAMCALLBACK = RESULT (*)(DSP_STATE* state, int index, float value);
using DSP_GETPARAMCALLBACK = RESULT (*)(DSP_STATE* state, int index, float* value, char* valuestr);
using DSP_DIALOGCALLBACK = RESULT (*)(DSP_STATE* state, void* hwnd, int show);

// 56 bytes on this platform.
struct DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSP_DESCRIPTION
{
    char name[32];
    unsigned version;
    int channels;  // 0: whatever count reaches the unit
    DSP_CREATECALLBACK create;
    DSP_RELEASECALLBACK release;
    DSP_RESETCALLBACK reset;
    DSP_READCALLBACK read;
    DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    DSP_PARAMETERDESC* paramdesc;
    DSP_SETPARAMCALLBACK setparameter;
    DSP_GETPARAMCALLBACK getparameter;
    DSP_DIALOGCALLBACK config;
    int configwidth;
    int configheight;
    void* userdata;
    // Optional memory of the caller's in which the mixer builds the unit's
    // output block (outputbuffersamples floats, alive until release has
    // returned), so a callback that works on that memory needs no copy of
    // its own. Ignored when it cannot hold a whole block.
    float* outputbuffer;
    unsigned outputbuffersamples;
};

// Routes the library's own allocations through the given hooks (all three or
// none); must run before System_Create. Null hooks restore the default heap.
RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree, unsigned memtypeflags);

// No effect in this library; kept for callers that set it.
RESULT Debug_SetLevel(unsigned level);

RESULT System_Create(System** system);
} // namespace AudioKit
