/*
 * Two callback doubles for tests: one counts heap blocks not yet given back, the other keeps the
 * code and message of each reported error at matching indices.
 */
#pragma once
// A kit with its foundation, physics object and scene, on a counting heap.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace KitTest
{
class CountingAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        ++live;
        // aligned_alloc takes a size that is a multiple of the alignment, so 20 bytes become 32.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* pointer) override
    {
        --live;
        std::free(pointer);
    }
    long live = 0;
};

class RecordingErrors final : public PhysicsKit::ErrorCallback
{
public:
    void reportError(int code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.emplace_back(message);
    }
    std::vector<int> codes;
    std::vector<std::string> messages;
};
} // namespace KitTest
