#include "Runtime/Objects/SharedString.h"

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

const char* FindCommonString(const char* text)
{
    if (text[0] == '\0')
        return kEmptyName;
    for (const char* entry = s_CommonStrings; entry != nullptr && entry < s_CommonStrings + s_CommonStringsSize;
         entry += std::strlen(entry) + 1)
    {
        if (std::strcmp(entry, text) == 0)
            return entry;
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
