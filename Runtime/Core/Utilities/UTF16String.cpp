/*
 * Holds UTF-16 text that is either an owned buffer or characters borrowed through AssignManaged,
 * with m_Owns telling which. Constructing from UTF-8 and copying allocate an owned buffer, while
 * moving hands over the pointer together with its ownership state. Release frees owned memory only
 * and resets the fields, so assignments call it before taking new contents.
 */
#include "Runtime/Core/Utilities/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/UTF8.h"

#include <climits>
#include <cstring>

namespace
{
constexpr int kUTF16StringAlignment = 16;

char16_t* AllocateUnits(std::size_t units)
{
    return static_cast<char16_t*>(
        LabelledAlloc(units * sizeof(char16_t), kUTF16StringAlignment, kMemUTF16String, 0, "", 0));
}
} // namespace

UTF16String::UTF16String(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > std::size_t(INT_MAX))
        return;
    // One unit per UTF-8 byte is enough: sequences of one to three bytes become one unit and four
    // bytes become two.
    m_Text = AllocateUnits(utf8.size());
    if (m_Text == nullptr)
        return;
    // Set before the conversion, so the buffer is still freed if that fails.
    m_Owns = true;
    int units = 0;
    if (ConvertUTF8toUTF16(utf8.data(), static_cast<int>(utf8.size()), m_Text, units))
        m_Length = units;
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other);
}

UTF16String::UTF16String(UTF16String&& other) noexcept
    : m_Text(other.m_Text), m_Length(other.m_Length), m_Owns(other.m_Owns)
{
    // The source must forget the buffer, or both destructors would free it.
    other.m_Text = nullptr;
    other.m_Length = 0;
    other.m_Owns = false;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        Release();
        CopyFrom(other);
    }
    return *this;
}

UTF16String& UTF16String::operator=(UTF16String&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Text = other.m_Text;
        m_Length = other.m_Length;
        m_Owns = other.m_Owns;
        other.m_Text = nullptr;
        other.m_Length = 0;
        other.m_Owns = false;
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::AssignManaged(const char16_t* characters, int length)
{
    Release();
    // The managed runtime keeps the characters alive; we never write them.
    m_Text = const_cast<char16_t*>(characters);
    // A null pointer or a negative length counts as empty.
    m_Length = characters != nullptr && length > 0 ? length : 0;
    m_Owns = false;
}

void UTF16String::Release()
{
    if (m_Owns && m_Text != nullptr)
        LabelledFree(m_Text, kMemUTF16String);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    // Nothing is reset here, so an assignment has to call Release first.
    if (other.m_Text == nullptr)
        return;
    // At least one unit so that a copy of an empty-but-allocated string keeps
    // a buffer as its source did.
    const std::size_t units = other.m_Length > 0 ? std::size_t(other.m_Length) : 1;
    m_Text = AllocateUnits(units);
    if (m_Text == nullptr)
        return;
    // A copy of borrowed characters owns its buffer and does not depend on the source's lifetime.
    m_Owns = true;
    if (other.m_Length > 0)
        std::memcpy(m_Text, other.m_Text, std::size_t(other.m_Length) * sizeof(char16_t));
    m_Length = other.m_Length;
}
