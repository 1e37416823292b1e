/*
 * Pages come from LabelledAlloc and are remembered in a fixed table, so that one ReleaseAll
 * returns them together. PageBuffer cuts byte runs from its current page and moves to a fresh one
 * when a request does not fit; the page it leaves stays in the table until ReleaseAll. ReleaseAll
 * does not reach the buffers: each needs Init or Reset before its next Reserve.
 */
#include "Runtime/Core/Memory/PageAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <cstdio>

namespace
{
// kMaxPages x 32 KB, as the size formatter writes 268,435,456 bytes.
constexpr const char* kMaxPageMemoryText = "256.0 MB";
}

PageAllocator::PageAllocator(MemoryLabel label, const char* name)
    : m_Label(label)
    , m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

void* PageAllocator::AllocatePage(std::size_t size)
{
    int slot = m_PageCount.fetch_add(1);
    if (slot < kMaxPages)
    {
        void* page = LabelledAlloc(size, 128, m_Label, 0, "", 0);
        m_Pages[slot] = page;
        return page;
    }
    char text[256];
    std::snprintf(text, sizeof(text), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, kMaxPageMemoryText);
    ReportLogEntry(text, 0, "", 0, 1, 0);
    return nullptr;
}

void PageAllocator::ReleaseAll()
{
    // Refused calls raise the counter too, so it can pass the table's size and is clamped before
    // it bounds the loop.
    int count = std::min(m_PageCount.load(), kMaxPages);
    for (int i = 0; i < count; ++i)
    {
        LabelledFree(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

int PageAllocator::GetPageCount() const
{
    return std::min(m_PageCount.load(), kMaxPages);
}

PageBuffer::PageBuffer(PageAllocator& allocator)
{
    Init(allocator);
}

void PageBuffer::Init(PageAllocator& allocator)
{
    m_Allocator = &allocator;
    Reset(kPageBufferMinPageSize);
}

void PageBuffer::Reset(std::uint32_t size)
{
    m_Page = m_Allocator ? static_cast<char*>(m_Allocator->AllocatePage(size)) : nullptr;
    m_Used = 0;
    m_Capacity = m_Page ? std::int32_t(size) : 0;
}

void* PageBuffer::Reserve(std::uint32_t n)
{
    // With 32,000 bytes used of 32,768, n = 1,000 takes a fresh page; the last 768 stay unused.
    if (std::uint64_t(m_Capacity) < std::uint64_t(m_Used) + n)
        Reset(std::max<std::uint32_t>(n, kPageBufferMinPageSize));
    if (!m_Page)
        return nullptr;
    void* bytes = m_Page + m_Used;
    m_Used += n;
    return bytes;
}
