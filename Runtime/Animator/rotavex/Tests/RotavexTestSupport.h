#pragma once
// Fixtures the runtime's tests share: a skeleton laid out in one block as
// it sits inside an avatar image, an allocator that counts what goes
// through it, and near-equality checks of vectors and transforms.

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rotavex::test
{
// Node i has id 1000 + i.
struct TestSkeleton
{
    static constexpr std::size_t kCapacity = 16;
    Skeleton skeleton;
    SkeletonNode nodes[kCapacity];
    std::uint32_t ids[kCapacity] = {};
    Axes axes[2];

    explicit TestSkeleton(std::vector<std::int32_t> parents, std::uint32_t firstId = 1000)
    {
        skeleton.m_Count = static_cast<std::uint32_t>(parents.size());
        for (std::size_t i = 0; i < parents.size(); ++i)
        {
            nodes[i].m_ParentId = parents[i];
            ids[i] = firstId + static_cast<std::uint32_t>(i);
        }
        skeleton.m_Node.Set(nodes);
        skeleton.m_ID.Set(ids);
        skeleton.m_AxesArray.Set(axes);
    }
    TestSkeleton(const TestSkeleton&) = delete;
    const Skeleton* operator->() const { return &skeleton; }
    const Skeleton* get() const { return &skeleton; }
};

// Counts the calls so a test can see what a create or destroy asked for;
// a release of null is not counted.
class CountingAllocator final : public memory::Allocator
{
public:
    void* Allocate(std::size_t size, std::size_t alignment) override
    {
        ++allocations;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* p) override
    {
        if (p != nullptr)
            ++releases;
        m_Heap.Deallocate(p);
    }
    int allocations = 0;
    int releases = 0;

private:
    memory::RotavexAllocator m_Heap{kMemAnimation};
};

inline void ExpectNear4(math::float4 expected, math::float4 actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << what;
}

inline void ExpectXform(const xform& expected, const xform& actual, float tolerance)
{
    ExpectNear4(expected.t, actual.t, tolerance, "t");
    ExpectNear4(expected.q, actual.q, tolerance, "q");
    ExpectNear4(expected.s, actual.s, tolerance, "s");
}

inline math::float4 AxisAngle(float x, float y, float z, float radians)
{
    const float s = std::sin(radians / 2.f);
    return {x * s, y * s, z * s, std::cos(radians / 2.f)};
}
} // namespace rotavex::test
