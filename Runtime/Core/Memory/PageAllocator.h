#pragma once
// Pages for per-frame queues that are thrown away whole: a PageAllocator hands
// out up to 8,192 pages (128-byte aligned, under its label) and frees them all
// at once; a PageBuffer fills one page at a time. AllocatePage may be called
// from several threads (the slot is taken with an atomic add); a PageBuffer
// belongs to one thread. The 8,193rd page is refused with an error and null.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>

constexpr int kPageBufferMinPageSize = 32768;

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;

    PageAllocator(MemoryLabel label, const char* name);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    void* AllocatePage(std::size_t size);
    void ReleaseAll();
    int GetPageCount() const;

private:
    MemoryLabel m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages] = {};
    std::atomic<int> m_PageCount{0};
};

class PageBuffer
{
public:
    PageBuffer() = default;
    explicit PageBuffer(PageAllocator& allocator);

    // Binds the buffer and takes a first page of kPageBufferMinPageSize bytes.
    void Init(PageAllocator& allocator);
    // Takes a fresh page of size bytes and starts it empty.
    void Reset(std::uint32_t size);
    // n bytes from the current page, or from a fresh page of at least
    // kPageBufferMinPageSize bytes when they do not fit; null when the page
    // allocator refuses.
    void* Reserve(std::uint32_t n);

    char* GetPage() const { return m_Page; }
    std::uint32_t GetUsed() const { return m_Used; }
    std::int32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Page = nullptr;
    std::uint32_t m_Used = 0;
    std::int32_t m_Capacity = 0;
    PageAllocator* m_Allocator = nullptr;
};
