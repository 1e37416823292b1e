/*
 * Turns the shared .inl list into a compile-time table of names and after-actions, and answers
 * lookups by record id from it. The public functions all go through FindRow, so an id outside the
 * range yields false, null or None instead of reading past the table.
 */
#include "Runtime/GfxDevice/threaded/ThreadedCommands.h"

namespace
{
struct CommandRow
{
    const char* name;
    GfxCommandAfter after;
};

// Indexed by id minus the first id, so a row can never land on another id.
struct CommandTable
{
    CommandRow rows[kGfxCommandCount] = {};
    constexpr CommandTable()
    {
// Id 10001 fills row 0 and id 10176 row 175.
#define THREADED_COMMAND(id, name, after) rows[(id) - kGfxCommandFirst] = {#name, GfxCommandAfter::after};
#define THREADED_RESERVED(id) rows[(id) - kGfxCommandFirst] = {nullptr, GfxCommandAfter::None};
#include "Runtime/GfxDevice/threaded/ThreadedCommands.inl"
#undef THREADED_COMMAND
#undef THREADED_RESERVED
    }
};

constexpr CommandTable kTable;

// Every id of the range is listed exactly once and in order.
constexpr bool TableListsEveryIdInOrder()
{
    std::uint32_t expected = kGfxCommandFirst;
    bool inOrder = true;
#define THREADED_COMMAND(id, name, after) inOrder = inOrder && (id) == expected++;
#define THREADED_RESERVED(id) inOrder = inOrder && (id) == expected++;
#include "Runtime/GfxDevice/threaded/ThreadedCommands.inl"
#undef THREADED_COMMAND
#undef THREADED_RESERVED
    // The end check catches a list that stops early: in order but ending at 10175, it leaves
    // expected at 10176, not 10177.
    return inOrder && expected == kGfxCommandLast + 1;
}
static_assert(TableListsEveryIdInOrder(), "the command table must list every id once, in order");

const CommandRow* FindRow(std::uint32_t id)
{
    if (id < kGfxCommandFirst || id > kGfxCommandLast)
        return nullptr;
    return &kTable.rows[id - kGfxCommandFirst];
}
}

bool IsWritableGfxCommand(std::uint32_t id)
{
    const CommandRow* row = FindRow(id);
    // A reserved id does have a row; its null name is what marks it.
    return row != nullptr && row->name != nullptr;
}

const char* GetGfxCommandName(std::uint32_t id)
{
    const CommandRow* row = FindRow(id);
    return row != nullptr ? row->name : nullptr;
}

GfxCommandAfter GetGfxCommandAfter(std::uint32_t id)
{
    const CommandRow* row = FindRow(id);
    return row != nullptr ? row->after : GfxCommandAfter::None;
}
