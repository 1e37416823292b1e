#pragma once
// Labelled allocation: every engine allocation names a MemoryLabel, which the
// process-wide memory manager maps to an allocator.
//
// NOTE: interim contract. The memory-manager work replaces the body of this
// header (keeping these free functions and label constants).

#include <cstddef>
#include <cstdint>

using MemoryLabel = std::int32_t;

constexpr MemoryLabel kMemTempLabels = 0;
constexpr MemoryLabel kMemTempAlloc = 1;
constexpr MemoryLabel kMemTempJobAlloc = 2;
constexpr MemoryLabel kMemTempOverflow = 3;
constexpr MemoryLabel kMemRegularLabels = 4;
constexpr MemoryLabel kMemDefault = 5;
constexpr MemoryLabel kMemPermanent = 6;
constexpr MemoryLabel kMemLog = 7;
constexpr MemoryLabel kMemNewDelete = 8;
constexpr MemoryLabel kMemMallocFree = 9;
constexpr MemoryLabel kMemThread = 10;
constexpr MemoryLabel kMemManager = 12;
constexpr MemoryLabel kMemString = 66;
constexpr MemoryLabel kMemDynamicArray = 68;
constexpr MemoryLabel kMemUtility = 70;

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocReturnNullOnFailure = 1,
};

void* LabelledAlloc(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
void* LabelledNew(std::uint64_t size, MemoryLabel label, int alignment, const char* file, int line);
void* LabelledCalloc(std::uint64_t count, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
void* LabelledRealloc(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
void LabelledFree(void* ptr, MemoryLabel label);
void LabelledDelete(void* ptr, MemoryLabel label);
