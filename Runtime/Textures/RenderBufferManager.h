#pragma once
// The pool of temporary render textures that image effects, shadow maps,
// camera targets and GI passes take every frame. A request is served by a
// released texture of exactly the same configuration when one exists, else
// a new texture named "TempBuffer %d %ix%i" is made. Released textures wait
// in a free list (oldest first) and are destroyed after 15 frames without
// reuse. Entries of the free list and of the map of taken textures come
// from fixed-size memory pools, so taking and releasing allocate no general
// heap memory after warm-up.
//
// One pool per process, made when the render texture class starts and
// deleted when it stops. Main thread only; no locking.

#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <map>
#include <memory>

class MemoryPool;
class RenderTexture;

// Request flags.
constexpr std::uint32_t kRenderBufferCube = 1u << 0;
constexpr std::uint32_t kRenderBufferDiscardable = 1u << 1;
constexpr std::uint32_t kRenderBufferDepthOption = 1u << 2;

class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A texture of the configuration or null for an invalid request. A size
    // below 1 comes from the current camera: 0 takes its size, -n divides
    // it by n. Colour-space mode 1 never asks for sRGB.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, std::uint32_t flags,
                                 int colorSpaceMode, int vrUsage, int antiAliasing);
    // Back to the free list, surfaces and contents kept.
    void ReleaseTempBuffer(RenderTexture* texture);
    // One frame older: free textures older than maxAge frames are destroyed.
    void GarbageCollect(int maxAge);
    // Destroys every pooled texture, taken or free.
    void ReleaseAll();

    std::int32_t GetCreatedCount() const { return m_CreatedCount; }
    int GetFreeCount() const { return m_FreeCount; }
    int GetTakenCount() const { return int(m_Taken.size()); }

    struct Key
    {
        std::int32_t depthFormat;
        std::int32_t colorFormat;
        std::int32_t dimension;
        bool sRGB;
        std::int32_t vrUsage;
        std::int32_t antiAliasing;
        bool depthOption;
        std::int32_t width;
        std::int32_t height;
        bool operator==(const Key&) const = default;
    };

private:
    struct FreeEntry
    {
        FreeEntry* previous;
        FreeEntry* next;
        Key key;
        PPtr<RenderTexture> texture;
        std::int32_t releasedAt;
    };
    struct TakenEntry
    {
        Key key;
        PPtr<RenderTexture> texture;
    };

    template <class T>
    struct PoolAllocator
    {
        using value_type = T;
        MemoryPool* pool;
        explicit PoolAllocator(MemoryPool* memoryPool) : pool(memoryPool) {}
        template <class U>
        PoolAllocator(const PoolAllocator<U>& other) : pool(other.pool) // NOLINT: rebinding
        {
        }
        T* allocate(std::size_t count);
        void deallocate(T* pointer, std::size_t count);
        template <class U>
        bool operator==(const PoolAllocator<U>& other) const
        {
            return pool == other.pool;
        }
    };
    using TakenMap = std::map<int, TakenEntry, std::less<int>, PoolAllocator<std::pair<const int, TakenEntry>>>;

    void UnlinkFree(FreeEntry* entry);

    std::unique_ptr<MemoryPool> m_FreePool;
    std::unique_ptr<MemoryPool> m_TakenPool;
    FreeEntry m_FreeHead;
    int m_FreeCount = 0;
    TakenMap m_Taken;
    std::int32_t m_CreatedCount = 0;
    std::int32_t m_FrameCounter = 0;
};

// The process-wide pool; null before the render texture class started.
RenderBufferManager* GetRenderBufferManager();
void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
