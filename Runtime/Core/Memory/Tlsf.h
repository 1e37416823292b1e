#pragma once
// Two-level segregated-fit heap over one region of memory: constant-time
// allocation and free, free neighbours merged at once. Configuration: 8-byte
// granularity, 25 first-level classes (blocks up to 4 GB), 32 second-level
// lists per class, exact lists in steps of 8 below 256 bytes, minimum block 24
// bytes, 8 bytes of header per block. The control structure sits at the start
// of the region, so a region needs at least tlsf_min_pool_bytes() bytes.
// Not synchronised: the owner locks around every call.

#include <cstddef>

using tlsf_t = void*;

// Builds a heap over mem (8-aligned). A region below the minimum, or one whose
// usable part exceeds 4 GB, is refused with a message on standard output.
tlsf_t tlsf_create(void* mem, std::size_t bytes);
std::size_t tlsf_min_pool_bytes();

void* tlsf_malloc(tlsf_t tlsf, std::size_t size);
// alignment: a power of two.
void* tlsf_memalign(tlsf_t tlsf, std::size_t alignment, std::size_t size);
// Grows or shrinks the block where it lies; false (block unchanged) when the
// following block cannot provide the room.
bool tlsf_resize_in_place(tlsf_t tlsf, void* ptr, std::size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);
// Usable bytes of an allocated block.
std::size_t tlsf_block_size(const void* ptr);

// Consistency checks; each returns the number of problems found (0 = sound).
int tlsf_check(tlsf_t tlsf);
// Walks every physical block of the heap, checking the links between them;
// walker (optional) sees each block's payload, size and whether it is used.
using tlsf_walker = void (*)(void* ptr, std::size_t size, bool used, void* user);
int tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user);
