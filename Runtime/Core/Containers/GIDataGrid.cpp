/*
 * Allocates and frees the grid record and its value array as two separate blocks, both under label
 * GI and both allowed to fail with null.
 */
#include "Runtime/Core/Containers/GIDataGrid.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

GIDataGrid* GIDataGrid::Create(int width, int height)
{
    void* memory = LabelledAlloc(sizeof(GIDataGrid), 16, kMemGI, kAllocReturnNullOnFailure, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GIDataGrid* grid = new (memory) GIDataGrid{nullptr, width, height};
    // The product is taken in 64 bits, as 65536 x 65536 would overflow an int. Two negative sizes
    // also give a positive count, hence the extra test of width.
    const std::int64_t count = std::int64_t(width) * std::int64_t(height);
    if (count > 0 && width > 0)
    {
        grid->values = static_cast<std::uint32_t*>(LabelledAlloc(std::uint64_t(count) * 4, 16, kMemGI,
                                                                 kAllocReturnNullOnFailure, __FILE__, __LINE__));
    }
    return grid;
}

void GIDataGrid::Destroy(GIDataGrid* grid)
{
    if (grid == nullptr)
        return;
    if (grid->values != nullptr)
        LabelledFree(grid->values, kMemGI);
    LabelledFree(grid, kMemGI);
}

bool GIDataGrid::ReplaceValues(std::uint64_t count)
{
    // Freeing first avoids holding both arrays at once; after a failure the old values are gone
    // and the pointer is null.
    if (values != nullptr)
        LabelledFree(values, kMemGI);
    values = static_cast<std::uint32_t*>(
        LabelledAlloc(count * 4, 16, kMemGI, kAllocReturnNullOnFailure, __FILE__, __LINE__));
    return values != nullptr;
}
