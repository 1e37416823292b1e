/*
 * Lends out temporary render textures and reuses returned ones whose settings match. GetTempBuffer
 * takes a texture with an equal key from the free list or creates one, and records it in m_Taken
 * under its instance id. ReleaseTempBuffer moves it back to the free list, stamped with the
 * current counter, and GarbageCollect destroys those left unused too long. The free list is a ring
 * around m_FreeHead, and its entries and the map's nodes come from two memory pools. One global
 * manager exists between InitializeRenderBufferManager and CleanupRenderBufferManager.
 */
#include "Runtime/Textures/RenderBufferManager.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Textures/RenderTexture.h"

#include <bit>
#include <cstdlib>

namespace
{
constexpr int kFreeEntryBlockSize = 64;
// Map nodes carry the tree links besides the entry.
constexpr int kTakenEntryBlockSize = 96;
constexpr int kEntryPoolBubbleSize = 0x8000;
constexpr int kTempBufferHideFlags = 61;

RenderBufferManager* s_RenderBufferManager = nullptr;

// The camera size divided by the negated request, in 64 bits so that the
// most negative request cannot overflow.
int SizeFromCamera(int requested, int cameraSize)
{
    // A negative request is a divisor: -2 on a camera 1920 wide gives 960. Zero or more gives the
    // full camera size, so when one side is below 1 and the other positive, the positive one is
    // replaced as well.
    if (requested < 0)
        return int(std::int64_t(cameraSize) / -std::int64_t(requested));
    return cameraSize;
}
} // namespace

template <class T>
T* RenderBufferManager::PoolAllocator<T>::allocate(std::size_t count)
{
    // Single map nodes come from the pool; arrays, and nodes too large for a block, come from the
    // heap. deallocate must repeat exactly this test, or memory would go back to the wrong owner.
    if (count == 1 && sizeof(T) <= std::size_t(pool->GetBlockSize()))
    {
        // The pool has reported running out of memory; nothing can go on.
        void* block = pool->AllocateBlock();
        if (block == nullptr)
            std::abort();
        return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
}

template <class T>
void RenderBufferManager::PoolAllocator<T>::deallocate(T* pointer, std::size_t count)
{
    if (count == 1 && sizeof(T) <= std::size_t(pool->GetBlockSize()))
        pool->Deallocate(pointer);
    else
        ::operator delete(pointer);
}

// m_Taken's allocator holds the pointer of m_TakenPool, so the pool must be declared before the
// map in the class: members are initialised in that order and destroyed in reverse.
RenderBufferManager::RenderBufferManager()
    : m_FreePool(std::make_unique<MemoryPool>(true, "mempoolalloc", std::max<int>(kFreeEntryBlockSize,
                                                                                   int(sizeof(FreeEntry))),
                                              kEntryPoolBubbleSize)),
      m_TakenPool(std::make_unique<MemoryPool>(true, "mempoolalloc", kTakenEntryBlockSize, kEntryPoolBubbleSize)),
      m_Taken(PoolAllocator<std::pair<const int, TakenEntry>>(m_TakenPool.get()))
{
    // An empty list is the head linked to itself, so linking and unlinking need no null tests.
    m_FreeHead.previous = m_FreeHead.next = &m_FreeHead;
}

RenderBufferManager::~RenderBufferManager()
{
    // Runs while the pools still exist, since the entries go back to them.
    ReleaseAll();
}

// The entry's memory is gone afterwards, so callers read its texture and next link first.
void RenderBufferManager::UnlinkFree(FreeEntry* entry)
{
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    --m_FreeCount;
    m_FreePool->Deallocate(entry);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  std::uint32_t flags, int colorSpaceMode, int vrUsage,
                                                  int antiAliasing)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        // The default formats are resolved before the key is built, so a request for the default
        // and one naming the same format share buffers.
        if (colorFormat == kRTFormatDefaultHDR)
            colorFormat = device->GetDefaultHDRRTFormat();
        else if (colorFormat == kRTFormatDefault)
            colorFormat = device->GetDefaultRTFormat();
    }
    const bool sRGB = colorSpaceMode != 1 && GetActiveColorSpace() == kLinearColorSpace &&
                      (device == nullptr || colorFormat != device->GetDefaultHDRRTFormat());
    const bool cube = (flags & kRenderBufferCube) != 0;

    if (width < 1 || height < 1)
    {
        RenderCamera* camera = GetRenderManager().GetCurrentRenderCamera();
        if (cube || camera == nullptr)
            return nullptr;
        const RectInt rect = RoundRectToPixels(camera->GetPixelRect());
        width = SizeFromCamera(width, rect.width);
        height = SizeFromCamera(height, rect.height);
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    // Width is at least 1 here, because a cube request with a smaller side has already been
    // refused.
    if (cube && (width != height || !std::has_single_bit(unsigned(width))))
        return nullptr;

    // Holds the settings a reused texture must match. Discardable is left out, because it is set
    // anew on each reuse.
    const Key key{depthFormat, colorFormat, cube ? kRTDimensionCube : kRTDimension2D, sRGB, vrUsage,
                  antiAliasing, (flags & kRenderBufferDepthOption) != 0, width, height};
    const bool discardable = (flags & kRenderBufferDiscardable) != 0;

    for (FreeEntry* entry = m_FreeHead.next; entry != &m_FreeHead; entry = entry->next)
    {
        RenderTexture* texture = entry->texture;
        // An entry whose texture no longer resolves is passed over and stays in the list until
        // GarbageCollect or ReleaseAll removes it.
        if (texture == nullptr || !(entry->key == key))
            continue;
        // Recorded as taken before UnlinkFree, which frees the entry that the texture pointer is
        // read from.
        m_Taken.emplace(texture->GetInstanceID(), TakenEntry{key, entry->texture});
        UnlinkFree(entry);
        texture->ResetSettingsForReuse();
        texture->SetDiscardable(discardable);
        if (discardable)
            texture->DiscardContents();
        texture->SetTexelSizeFlip(true);
        return texture;
    }

    ++m_CreatedCount;
    auto* texture =
        static_cast<RenderTexture*>(Produce(RenderTexture::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kTempBufferHideFlags);
    // With the counter at 3, a 256x128 buffer is named "TempBuffer 3 256x128".
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(key.dimension);
    texture->SetSRGB(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthOption(key.depthOption);
    texture->SetDiscardable(discardable);
    texture->FinishLoad(AwakeFromLoadMode::Default);
    // A discardable texture is not created at this point. For the others the result is ignored, so
    // the texture is returned even when Create fails.
    if (!discardable)
        (void)texture->Create();
    m_Taken.emplace(texture->GetInstanceID(), TakenEntry{key, PPtr<RenderTexture>(texture)});
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const auto found = m_Taken.find(texture->GetInstanceID());
    // A second release of the same texture also ends here, because the first one removed its id
    // from m_Taken.
    if (found == m_Taken.end())
    {
        ReportLogEntry("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__,
                       __LINE__, kLogModeError, texture->GetInstanceID());
        return;
    }
    auto* entry = static_cast<FreeEntry*>(m_FreePool->AllocateBlock());
    // The texture then stays in m_Taken, where ReleaseAll can still find and destroy it.
    if (entry == nullptr)
        return;
    // New entries join at the tail, so the list runs from the oldest release to the newest and
    // GetTempBuffer reuses the oldest match.
    new (entry) FreeEntry{m_FreeHead.previous, &m_FreeHead, found->second.key, found->second.texture, m_FrameCounter};
    m_FreeHead.previous->next = entry;
    m_FreeHead.previous = entry;
    ++m_FreeCount;
    // Erased last, because the new entry copies its key and texture from this node.
    m_Taken.erase(found);
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Wraps on purpose: a negative age then marks a texture as old.
    m_FrameCounter = std::int32_t(std::uint32_t(m_FrameCounter) + 1u);
    for (FreeEntry* entry = m_FreeHead.next; entry != &m_FreeHead;)
    {
        // Read now, since UnlinkFree may free the entry before the loop moves on.
        FreeEntry* next = entry->next;
        // Age counts calls of this function since the release: released at 10 with the counter at
        // 13 is 3, kept for maxAge 3 and destroyed for 2. The unsigned subtraction stays right
        // when the counter wraps, so a release just before the wrap has age 1 just after it.
        const std::int32_t age = std::int32_t(std::uint32_t(m_FrameCounter) - std::uint32_t(entry->releasedAt));
        if (age > maxAge || age < 0)
        {
            DestroyObjectHighLevel(entry->texture.Dereference());
            UnlinkFree(entry);
        }
        entry = next;
    }
}

void RenderBufferManager::ReleaseAll()
{
    // Textures still lent out are destroyed too, so their users must be done with them. Each round
    // takes the first entry afresh and removes it before destroying its texture, so no iterator is
    // held across the destruction.
    while (!m_Taken.empty())
    {
        const PPtr<RenderTexture> texture = m_Taken.begin()->second.texture;
        m_Taken.erase(m_Taken.begin());
        DestroyObjectHighLevel(texture.Dereference());
    }
    while (m_FreeHead.next != &m_FreeHead)
    {
        FreeEntry* entry = m_FreeHead.next;
        const PPtr<RenderTexture> texture = entry->texture;
        UnlinkFree(entry);
        DestroyObjectHighLevel(texture.Dereference());
    }
}

RenderBufferManager* GetRenderBufferManager()
{
    // Null before InitializeRenderBufferManager and after CleanupRenderBufferManager.
    return s_RenderBufferManager;
}

void InitializeRenderBufferManager()
{
    if (s_RenderBufferManager == nullptr)
        s_RenderBufferManager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    // The global still points to the manager while its destructor destroys the textures, and is
    // cleared afterwards so that a later initialisation makes a new one.
    delete s_RenderBufferManager;
    s_RenderBufferManager = nullptr;
}
