// Strong GC handles.
//
// A handle is (generation << 24) | (slot index + 1). Slots live in chunks of
// uncollectable collector memory, so the targets they hold are roots. Chunks
// are never freed, which lets GetGCHandleTarget read without the lock; the
// generation makes a freed handle (and, until the 8-bit generation wraps, a
// reused slot's old handle) answer null. A reader checks the slot's state on
// both sides of loading the target, so a slot freed and reused between the
// check and the load is not mistaken for the handle's own target.

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <gc/gc.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace
{
    constexpr std::uint32_t kSlotsPerChunkBits = 12;
    constexpr std::uint32_t kSlotsPerChunk = 1u << kSlotsPerChunkBits;
    constexpr std::uint32_t kIndexBits = 24;
    constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    constexpr std::uint32_t kMaxSlots = kIndexMask;  // index + 1 must fit
    constexpr std::uint32_t kMaxChunks = (kMaxSlots + kSlotsPerChunk - 1) / kSlotsPerChunk;
    constexpr std::uint32_t kInUse = 0x100;
    constexpr std::uint32_t kGenerationMask = 0xFF;
    constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

    std::atomic<GCHandleReadHook> s_ReadHook{nullptr};

    struct HandleChunk
    {
        std::atomic<void*> m_Targets[kSlotsPerChunk];
        // kInUse | generation. Written under the table mutex; read without it.
        std::atomic<std::uint32_t> m_States[kSlotsPerChunk];
        std::uint32_t m_NextFree[kSlotsPerChunk];
    };

    struct HandleTable
    {
        Mutex m_Mutex;
        std::atomic<HandleChunk*> m_Chunks[kMaxChunks] = {};
        std::uint32_t m_SlotCount = 0;
        std::uint32_t m_FreeHead = kNoSlot;
    };

    HandleTable& GetTable()
    {
        static HandleTable* table = new HandleTable;
        return *table;
    }

    HandleChunk* FindChunk(HandleTable& table, std::uint32_t index)
    {
        // Acquire pairs with the release store that publishes a new chunk.
        return table.m_Chunks[index >> kSlotsPerChunkBits].load(std::memory_order_acquire);
    }

    bool Decode(ScriptingGCHandle handle, std::uint32_t& index, std::uint32_t& generation)
    {
        std::uint32_t encodedIndex = handle & kIndexMask;
        if (encodedIndex == 0)
            return false;
        index = encodedIndex - 1;
        generation = handle >> kIndexBits;
        return true;
    }
}

ScriptingGCHandle NewGCHandle(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return 0;
    HandleTable& table = GetTable();
    Mutex::AutoLock lock(table.m_Mutex);
    std::uint32_t index;
    HandleChunk* chunk;
    if (table.m_FreeHead != kNoSlot)
    {
        index = table.m_FreeHead;
        chunk = FindChunk(table, index);
        table.m_FreeHead = chunk->m_NextFree[index & (kSlotsPerChunk - 1)];
    }
    else
    {
        if (table.m_SlotCount >= kMaxSlots)
            return 0;
        index = table.m_SlotCount++;
        chunk = FindChunk(table, index);
        if (chunk == nullptr)
        {
            void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(HandleChunk));
            if (memory == nullptr)
            {
                --table.m_SlotCount;
                return 0;
            }
            chunk = ::new (memory) HandleChunk;
            for (std::uint32_t i = 0; i < kSlotsPerChunk; ++i)
            {
                chunk->m_Targets[i].store(nullptr, std::memory_order_relaxed);
                chunk->m_States[i].store(1, std::memory_order_relaxed);
            }
            table.m_Chunks[index >> kSlotsPerChunkBits].store(chunk, std::memory_order_release);
        }
    }
    std::uint32_t slot = index & (kSlotsPerChunk - 1);
    std::uint32_t generation = chunk->m_States[slot].load(std::memory_order_relaxed) & kGenerationMask;
    chunk->m_Targets[slot].store(object, std::memory_order_release);
    // Release pairs with the acquire in GetGCHandleTarget: the target is
    // visible before the slot reads as in use.
    chunk->m_States[slot].store(kInUse | generation, std::memory_order_release);
    return (generation << kIndexBits) | (index + 1);
}

ScriptingObjectPtr GetGCHandleTarget(ScriptingGCHandle handle)
{
    std::uint32_t index, generation;
    if (!Decode(handle, index, generation))
        return nullptr;
    HandleTable& table = GetTable();
    if ((index >> kSlotsPerChunkBits) >= kMaxChunks)
        return nullptr;
    HandleChunk* chunk = FindChunk(table, index);
    if (chunk == nullptr)
        return nullptr;
    std::uint32_t slot = index & (kSlotsPerChunk - 1);
    const std::uint32_t state = kInUse | generation;
    if (chunk->m_States[slot].load(std::memory_order_acquire) != state)
        return nullptr;
    if (GCHandleReadHook hook = s_ReadHook.load(std::memory_order_relaxed))
        hook();
    // Acquire pairs with the release store of a reusing NewGCHandle: a
    // reader that sees the new target also sees the state that freed the
    // slot before it.
    void* target = chunk->m_Targets[slot].load(std::memory_order_acquire);
    if (chunk->m_States[slot].load(std::memory_order_relaxed) != state)
        return nullptr;
    return static_cast<ScriptingObjectPtr>(target);
}

void SetGCHandleReadHookForTests(GCHandleReadHook hook)
{
    s_ReadHook.store(hook, std::memory_order_relaxed);
}

void FreeGCHandle(ScriptingGCHandle handle)
{
    std::uint32_t index, generation;
    if (!Decode(handle, index, generation))
        return;
    HandleTable& table = GetTable();
    Mutex::AutoLock lock(table.m_Mutex);
    if (index >= table.m_SlotCount)
        return;
    HandleChunk* chunk = FindChunk(table, index);
    std::uint32_t slot = index & (kSlotsPerChunk - 1);
    if (chunk->m_States[slot].load(std::memory_order_relaxed) != (kInUse | generation))
        return;
    chunk->m_Targets[slot].store(nullptr, std::memory_order_relaxed);
    std::uint32_t nextGeneration = generation == kGenerationMask ? 1 : generation + 1;
    chunk->m_States[slot].store(nextGeneration, std::memory_order_release);
    chunk->m_NextFree[slot] = table.m_FreeHead;
    table.m_FreeHead = index;
}
