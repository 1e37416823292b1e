#include "Runtime/Objects/SharedString.h"

#include "Runtime/Core/Utilities/Hash.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
const char kEmptyName[] = "";

const char* s_CommonStrings = nullptr;
std::size_t s_CommonStringsSize = 0;

struct SharedStringHeader
{
    std::atomic<std::int32_t> refCount;
    std::int32_t label;
};
static_assert(sizeof(SharedStringHeader) == 8);

SharedStringHeader* HeaderOf(const char* characters)
{
    return reinterpret_cast<SharedStringHeader*>(const_cast<char*>(characters) - sizeof(SharedStringHeader));
}

bool IsBuiltinText(const char* characters)
{
    if (characters == nullptr || characters == kEmptyName)
        return true;
    return s_CommonStrings != nullptr && characters >= s_CommonStrings &&
           characters < s_CommonStrings + s_CommonStringsSize;
}

// The common strings by content: names are assigned on every object made at
// run time, and a walk comparing each entry in turn cost more than the rest
// of the assignment. Open addressing over a power-of-two table; a slot holds
// the first entry with its text, so a repeated text finds what the walk did.
// Plain static storage, so names released during shutdown still find it; a
// block too large for it is walked.
constexpr std::size_t kCommonIndexSlots = 512;
const char* s_CommonIndex[kCommonIndexSlots];
std::size_t s_CommonIndexMask = 0;

void IndexCommonStrings()
{
    s_CommonIndexMask = 0;
    std::size_t count = 0;
    for (const char* entry = s_CommonStrings; entry != nullptr && entry < s_CommonStrings + s_CommonStringsSize;
         entry += std::strlen(entry) + 1)
        ++count;
    if (count == 0 || count * 2 > kCommonIndexSlots)
        return;
    std::size_t slots = 16;
    while (slots < count * 2)
        slots *= 2;
    std::fill(s_CommonIndex, s_CommonIndex + slots, nullptr);
    for (const char* entry = s_CommonStrings; entry < s_CommonStrings + s_CommonStringsSize;
         entry += std::strlen(entry) + 1)
    {
        for (std::size_t slot = StringHash32(entry) & (slots - 1);; slot = (slot + 1) & (slots - 1))
        {
            if (s_CommonIndex[slot] == nullptr)
            {
                s_CommonIndex[slot] = entry;
                break;
            }
            if (std::strcmp(s_CommonIndex[slot], entry) == 0)
                break;
        }
    }
    s_CommonIndexMask = slots - 1;
}

const char* FindCommonString(const char* text)
{
    if (text[0] == '\0')
        return kEmptyName;
    if (s_CommonIndexMask == 0)
    {
        for (const char* entry = s_CommonStrings; entry != nullptr && entry < s_CommonStrings + s_CommonStringsSize;
             entry += std::strlen(entry) + 1)
        {
            if (std::strcmp(entry, text) == 0)
                return entry;
        }
        return nullptr;
    }
    for (std::size_t slot = StringHash32(text) & s_CommonIndexMask; s_CommonIndex[slot] != nullptr;
         slot = (slot + 1) & s_CommonIndexMask)
    {
        if (std::strcmp(s_CommonIndex[slot], text) == 0)
            return s_CommonIndex[slot];
    }
    return nullptr;
}
} // namespace

SharedString::SharedString() : m_Characters(kEmptyName)
{
}

SharedString::SharedString(const SharedString& other) : m_Characters(other.m_Characters)
{
    if (!IsBuiltinText(m_Characters))
        HeaderOf(m_Characters)->refCount.fetch_add(1);
}

SharedString& SharedString::operator=(const SharedString& other)
{
    // Share first, then release: assigning a name to itself must not free it.
    const char* shared = other.m_Characters;
    if (!IsBuiltinText(shared))
        HeaderOf(shared)->refCount.fetch_add(1);
    Release();
    m_Characters = shared;
    return *this;
}

SharedString::~SharedString()
{
    Release();
}

void SharedString::Assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = kEmptyName;
    const char* builtin = FindCommonString(text);
    const char* characters = builtin;
    if (characters == nullptr)
    {
        const std::size_t length = std::strlen(text);
        void* block = LabelledAlloc(sizeof(SharedStringHeader) + length + 1, 16, label, kAllocateOptionNone, "", 0);
        if (block == nullptr)
        {
            // The memory manager has reported the failure; keep the empty name.
            characters = kEmptyName;
        }
        else
        {
            SharedStringHeader* header = new (block) SharedStringHeader{{1}, label};
            char* copy = reinterpret_cast<char*>(header + 1);
            std::memcpy(copy, text, length + 1);
            characters = copy;
        }
    }
    Release();
    m_Characters = characters;
}

bool SharedString::IsBuiltin() const
{
    return IsBuiltinText(m_Characters);
}

int SharedString::GetRefCount() const
{
    return IsBuiltinText(m_Characters) ? 0 : HeaderOf(m_Characters)->refCount.load();
}

void SharedString::SetCommonStrings(const char* buffer, std::size_t size)
{
    s_CommonStrings = buffer;
    s_CommonStringsSize = buffer != nullptr ? size : 0;
    IndexCommonStrings();
}

void SharedString::Release()
{
    if (IsBuiltinText(m_Characters))
    {
        m_Characters = nullptr;
        return;
    }
    SharedStringHeader* header = HeaderOf(m_Characters);
    m_Characters = nullptr;
    if (header->refCount.fetch_sub(1) == 1)
    {
        const MemoryLabel label = header->label;
        header->~SharedStringHeader();
        LabelledFree(header, label);
    }
}
