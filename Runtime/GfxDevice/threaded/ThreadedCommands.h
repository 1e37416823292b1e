#pragma once
// The ids of the threaded device's command records and what the writer does
// once a record is complete. The one table in ThreadedCommands.inl feeds
// both the writer and the reader.

#include <cstdint>

enum GfxCommand : std::uint32_t
{
#define THREADED_COMMAND(id, name, after) kGfxCmd_##name = id,
#define THREADED_RESERVED(id)
#include "Runtime/GfxDevice/threaded/ThreadedCommands.inl"
#undef THREADED_COMMAND
#undef THREADED_RESERVED
};

constexpr std::uint32_t kGfxCommandFirst = 10001;
constexpr std::uint32_t kGfxCommandLast = 10176;
constexpr std::uint32_t kGfxCommandCount = kGfxCommandLast - kGfxCommandFirst + 1;

// What follows a complete record on the writing side.
enum class GfxCommandAfter : std::uint8_t
{
    None,         // visible with the next publication
    Publish,      // published at once
    PublishWait,  // published, then the writer waits for the worker
    PublishData,  // published only when data follows the head item
};

// False for ids outside the table's range and for reserved ids: neither may
// ever be written, because the reader cannot know their length.
bool IsWritableGfxCommand(std::uint32_t id);
// The record's name, or null for a reserved or unknown id.
const char* GetGfxCommandName(std::uint32_t id);
GfxCommandAfter GetGfxCommandAfter(std::uint32_t id);
