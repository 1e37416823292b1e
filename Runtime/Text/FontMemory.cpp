/*
 * Runs FreeType on the engine's allocator: three callbacks forward to the labelled allocation
 * functions and keep a process-wide count of live blocks. Creating a library looks for a free slot
 * in a fixed table, copies the memory record to the heap and builds the library on that copy;
 * destroying it finds the copy again by the library handle. The copies are allocated directly and
 * not through the callbacks, so the block count does not include them.
 */
#include "Runtime/Text/FontMemory.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include FT_MODULE_H

#include <atomic>
#include <cstring>

namespace TextRenderingPrivate
{
FT_Library s_FreeTypeLibrary = nullptr;

namespace
{
constexpr int kFontAlignment = 16;
std::atomic<std::int64_t> s_LiveBlocks{0};

// FreeType keeps the record it was given to itself: each library's copy is
// remembered here until the library is done (a ninth library at once is
// refused like an allocation failure).
struct LibraryMemory
{
    FT_Library library;
    FT_Memory memory;
};
constexpr int kMaxLibraries = 8;
LibraryMemory s_Libraries[kMaxLibraries];

// The default set holds more than the text subsystem reads fonts with
// ("truetype", "cff", "psnames", "pshinter", "raster1", "sfnt", "smooth", and
// "psaux", which the CFF driver parses through); these go again.
const char* const kOptionalModules[] = {"autofitter", "type1", "t1cid", "pfr", "type42", "winfonts", "pcf", "bdf",
                                        "gxvalid", "otvalid", "sdf", "bsdf", "ot-svg", "raster5"};
} // namespace

void* FontMemoryAlloc(FT_Memory, long size)
{
    void* block = LabelledAlloc(std::uint64_t(size), kFontAlignment, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    if (block != nullptr)
        ++s_LiveBlocks;
    return block;
}

void FontMemoryFree(FT_Memory, void* block)
{
    if (block == nullptr)
        return;
    --s_LiveBlocks;
    LabelledFree(block, kMemFont);
}

// The count moves only when a block appears or goes away: a null block makes this an allocation, a
// new size of 0 a free, and a resize from 100 to 200 bytes leaves the count alone.
void* FontMemoryRealloc(FT_Memory, long, long newSize, void* block)
{
    void* moved = LabelledRealloc(block, std::uint64_t(newSize), kFontAlignment, kMemFont, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    if (block == nullptr && moved != nullptr)
        ++s_LiveBlocks;
    else if (block != nullptr && newSize == 0)
        --s_LiveBlocks;
    return moved;
}

FT_MemoryRec_ MakeFontMemoryRecord()
{
    return FT_MemoryRec_{nullptr, &FontMemoryAlloc, &FontMemoryFree, &FontMemoryRealloc};
}

std::int64_t GetFontMemoryBlockCount()
{
    return s_LiveBlocks.load();
}

FT_Error FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memory)
{
    *library = nullptr;
    LibraryMemory* slot = nullptr;
    for (LibraryMemory& entry : s_Libraries)
    {
        if (entry.library == nullptr)
        {
            slot = &entry;
            break;
        }
    }
    // A full table and a failed allocation both end as a null copy, so one error path serves both.
    auto* copy = slot == nullptr ? nullptr
                                 : static_cast<FT_MemoryRec_*>(LabelledAlloc(sizeof(FT_MemoryRec_), kFontAlignment, kMemFont,
                                                                             kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        ReportLogEntry("FT_Init_FreeType: cannot allocate memory manager", 0, __FILE__, __LINE__, kLogModeError, 0);
        return FT_Err_Unimplemented_Feature;
    }
    std::memcpy(copy, &memory, sizeof(FT_MemoryRec_));
    const FT_Error error = FT_New_Library(copy, library);
    // The slot is written only after success, so a failed creation leaves it free for the next
    // call.
    if (error != 0)
    {
        LabelledFree(copy, kMemFont);
        *library = nullptr;
        return error;
    }
    *slot = LibraryMemory{*library, copy};
    FT_Add_Default_Modules(*library);
    // FT_Get_Module gives null for a module the linked FreeType was built without, so the list may
    // name more than a build has.
    for (const char* name : kOptionalModules)
    {
        if (FT_Module module = FT_Get_Module(*library, name))
            FT_Remove_Module(*library, module);
    }
    return 0;
}

FT_Error FT_Done_FreeType(FT_Library library)
{
    if (library == nullptr)
        return 0;
    FT_Memory memory = nullptr;
    for (LibraryMemory& entry : s_Libraries)
    {
        if (entry.library == library)
        {
            memory = entry.memory;
            entry = LibraryMemory{nullptr, nullptr};
            break;
        }
    }
    // The library gives its blocks back through the record, so the record has to outlive this
    // call.
    FT_Done_Library(library);
    if (memory != nullptr)
        LabelledFree(memory, kMemFont);
    return 0;
}
} // namespace TextRenderingPrivate
