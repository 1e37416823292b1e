#pragma once
// "IOS new_delete", the allocator of label NewDelete: the system heap with no
// statistics of its own (the overview shows 0). It records its live blocks, so
// ownership is answered exactly and only its own blocks are ever sized or
// given back to the system heap; a pointer it does not own is reported and
// left alone. Any thread, without a lock: the record is lock-free.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/PointerRegistry.h"

#include <cstdlib>

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    // Covers every 4 GB region a sanitizer heap may spread over, too.
    static constexpr int kMaxRegions = 1024;

    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    // A pointer it does not own gives null and is left alone.
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    // 0 for a pointer it does not own.
    std::size_t GetPtrSize(const void* ptr) override;

    // Allocate up to the system heap's own alignment and TryDeallocate,
    // inlined into plain new and delete.
    void* AllocatePlain(std::size_t size)
    {
        void* ptr = std::malloc(size);
        return ptr ? RecordPlain(ptr) : nullptr;
    }
    // Records a block fresh from the system heap; null when it could not be
    // recorded (the block is then given back).
    void* RecordPlain(void* ptr)
    {
        if (m_Registry.Add(ptr) != PointerRegistry::AddResult::Added)
            return Refuse(ptr);
        return ptr;
    }
    // The two halves of AllocatePlain's and TryDeallocateInline's common
    // case, for plain new and delete: false when the record's first regions
    // do not decide (the full call then does).
    bool RecordFast(void* ptr) { return m_Registry.AddFast(ptr); }
    bool ForgetFast(void* ptr) { return m_Registry.RemoveFast(ptr); }
    bool TryDeallocateInline(void* ptr)
    {
        if (!m_Registry.Remove(ptr))
            return false;
        std::free(ptr);
        return true;
    }

private:
    // A block that cannot be recorded could never be freed: it is given back.
    [[gnu::noinline]] static void* Refuse(void* ptr);
    bool Record(void* ptr);
    bool Forget(void* ptr);
    void ReportForeignPointer(const void* ptr, const char* operation);

    PointerRegistry::Region m_Regions[kMaxRegions];
    PointerRegistry m_Registry;
};
