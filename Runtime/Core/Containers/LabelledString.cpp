/*
 * Holds a string in one of three states: inline in m_Inline, owned in a block whose size is in
 * m_Capacity, or borrowed from outside with m_Capacity 0. Methods that change characters leave the
 * borrowed state before they write, so the outside text stays as it was. An owned block is freed
 * under the label that allocated it, which decides when a move may adopt it. m_Capacity shares
 * bytes with m_Inline, so the order of writes matters when the state changes.
 */
#include "Runtime/Core/Containers/LabelledString.h"

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstring>

namespace
{
constexpr int kStorageAlignment = 16;

// The extra byte holds the terminator, which capacity does not count.
char* AllocateStorage(std::size_t capacity, MemoryLabel label)
{
    void* memory = LabelledAlloc(capacity + 1, kStorageAlignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        ContainerAllocationFailed();
    return static_cast<char*>(memory);
}

std::size_t Min(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}
}

LabelledString::LabelledString(MemoryLabel label) : m_Data(m_Inline), m_Length(0), m_Inline{}, m_Label(label) {}

LabelledString::LabelledString(const char* text, MemoryLabel label)
    : LabelledString(text, text != nullptr ? std::strlen(text) : 0, label)
{
}

LabelledString::LabelledString(const char* text, size_type length, MemoryLabel label)
    : m_Data(m_Inline), m_Length(0), m_Inline{}, m_Label(label)
{
    assign(text, length);
}

// The copy goes through assign, so copying a borrowed string gives one with its own characters.
LabelledString::LabelledString(const LabelledString& other) : LabelledString(other.m_Data, other.m_Length, other.m_Label)
{
}

LabelledString::LabelledString(const LabelledString& other, MemoryLabel label)
    : LabelledString(other.m_Data, other.m_Length, label)
{
}

LabelledString::LabelledString(LabelledString&& other) noexcept
    : m_Data(m_Inline), m_Length(0), m_Inline{}, m_Label(other.m_Label)
{
    move_from(other);
}

LabelledString::~LabelledString()
{
    free_storage();
}

LabelledString& LabelledString::operator=(const LabelledString& other)
{
    if (this != &other)
        assign(other.m_Data, other.m_Length);
    return *this;
}

LabelledString& LabelledString::operator=(LabelledString&& other) noexcept
{
    if (this == &other)
        return *this;
    // Storage under another label cannot be adopted: it must be freed under
    // the label it was allocated with.
    if (other.owns_storage() && other.m_Label != m_Label)
        return *this = static_cast<const LabelledString&>(other);
    // From here on the labels match, or other is inline or borrowed and has no block to free.
    free_storage();
    become_empty_inline();
    move_from(other);
    return *this;
}

LabelledString& LabelledString::operator=(const char* text)
{
    return assign(text);
}

LabelledString& LabelledString::assign(const char* text)
{
    return assign(text, text != nullptr ? std::strlen(text) : 0);
}

LabelledString& LabelledString::assign(const char* text, size_type length)
{
    if (text == nullptr)
        length = 0;
    // Borrowed characters are left as they are (they may be the source).
    if (is_borrowed())
        become_empty_inline();
    if (length > capacity())
    {
        // The source cannot lie in our characters: it is longer than they can be.
        if (is_inline())
        {
            m_Data = AllocateStorage(length, m_Label);
            m_Capacity = length;
        }
        else
        {
            set_capacity(length);
        }
    }
    // The move must allow overlap, because text may lie inside this string, as when a string is
    // assigned its own tail. Such a source fits the capacity, so no reallocation has moved it.
    if (length != 0)
        std::memmove(m_Data, text, length);
    m_Length = length;
    m_Data[length] = '\0';
    return *this;
}

// The caller keeps the characters alive while they are borrowed. A zero m_Capacity marks the
// string as borrowed, so that free_storage leaves them alone.
void LabelledString::assign_external(const char* text, size_type length)
{
    free_storage();
    m_Data = const_cast<char*>(text);
    m_Length = length;
    m_Capacity = 0;
}

char* LabelledString::mutable_data()
{
    make_own();
    return m_Data;
}

LabelledString::size_type LabelledString::capacity() const
{
    if (is_inline())
        return kInlineCapacity;
    return m_Capacity != 0 ? m_Capacity : m_Length;
}

void LabelledString::reserve(size_type n)
{
    // Equality counts too: reserving exactly the length of a borrowed string gives it characters
    // of its own.
    if (n >= capacity())
        set_capacity(n);
}

// Makes room for n characters, cutting the text to n if it is longer, and chooses the steps by the
// current state. A borrowed string leaves here with its own copy, inline or allocated.
void LabelledString::set_capacity(size_type n)
{
    const size_type keep = Min(m_Length, n);
    if (is_inline())
    {
        if (n <= kInlineCapacity)
        {
            m_Length = keep;
            m_Data[keep] = '\0';
            return;
        }
        // The inline characters are copied out before m_Capacity is set, because that write lands
        // on their bytes.
        char* storage = AllocateStorage(n, m_Label);
        std::memcpy(storage, m_Inline, keep);
        storage[keep] = '\0';
        m_Data = storage;
        m_Capacity = n;
    }
    else if (m_Capacity != 0)
    {
        if (n > kInlineCapacity)
        {
            void* storage = LabelledRealloc(m_Data, n + 1, kStorageAlignment, m_Label, kAllocateOptionNone, __FILE__,
                                            __LINE__);
            if (storage == nullptr)
                ContainerAllocationFailed();
            m_Data = static_cast<char*>(storage);
            m_Data[keep] = '\0';
            m_Capacity = n;
        }
        else
        {
            char* storage = m_Data;  // m_Capacity shares its bytes with m_Inline
            std::memcpy(m_Inline, storage, keep);
            m_Inline[keep] = '\0';
            m_Data = m_Inline;
            LabelledFree(storage, m_Label);
        }
    }
    else
    {
        // Borrowed: copy into storage of our own and leave the source alone.
        const char* borrowed = m_Data;
        if (n > kInlineCapacity)
        {
            char* storage = AllocateStorage(n, m_Label);
            std::memcpy(storage, borrowed, keep);
            m_Data = storage;
            m_Capacity = n;
        }
        else
        {
            std::memcpy(m_Inline, borrowed, keep);
            m_Data = m_Inline;
        }
        m_Data[keep] = '\0';
    }
    m_Length = keep;
}

void LabelledString::resize(size_type n, bool doubling)
{
    make_own();
    const size_type current = capacity();
    // With doubling, a capacity of 40 asked for 50 becomes 80, while a request for 100 gets
    // exactly 100. Characters past the old length are left unset.
    if (current < n)
        set_capacity(doubling && current * 2 >= n ? current * 2 : n);
    m_Length = n;
    m_Data[n] = '\0';
}

void LabelledString::resize(size_type n, char fill, bool doubling)
{
    // Read before the inner resize overwrites m_Length; when shrinking, nothing is filled.
    const size_type old = m_Length;
    resize(n, doubling);
    if (n > old)
        std::memset(m_Data + old, fill, n - old);
}

// Puts the source in place of count characters at position. On "abcdef", replacing 3 at position 1
// with "X" leaves a tail of 2 and a new length of 4, giving "aXef". A position past the end
// changes nothing, and a count past the end is cut to fit.
LabelledString& LabelledString::replace(size_type position, size_type count, const char* source, size_type sourceLength)
{
    if (position > m_Length)
        return *this;
    if (source == nullptr)
        sourceLength = 0;

    // A source inside our own characters would move or be freed under us.
    if (sourceLength != 0 && source >= m_Data && source <= m_Data + m_Length)
    {
        // The copy has storage of its own, so the second call does not come back here.
        LabelledString copy(source, sourceLength, m_Label);
        return replace(position, count, copy.m_Data, copy.m_Length);
    }

    make_own();
    count = Min(count, m_Length - position);
    const size_type tail = m_Length - position - count;
    const size_type newLength = m_Length - count + sourceLength;
    if (sourceLength < count)
    {
        // When shrinking, the tail moves down before resize writes the new terminator into its old
        // place; when growing, resize makes room before the tail moves up.
        std::memmove(m_Data + position + sourceLength, m_Data + position + count, tail);
        resize(newLength, true);
    }
    else if (sourceLength > count)
    {
        resize(newLength, true);
        std::memmove(m_Data + position + sourceLength, m_Data + position + count, tail);
    }
    if (sourceLength != 0)
        std::memcpy(m_Data + position, source, sourceLength);
    return *this;
}

LabelledString& LabelledString::append(const char* source)
{
    return append(source, source != nullptr ? std::strlen(source) : 0);
}

LabelledString::size_type LabelledString::find(const char* text, size_type position) const
{
    const size_type length = std::strlen(text);
    // Checking position first keeps the subtraction from wrapping. An empty text is found at
    // position itself, even at the end.
    if (position > m_Length || length > m_Length - position)
        return npos;
    for (size_type i = position; i + length <= m_Length; ++i)
    {
        if (std::memcmp(m_Data + i, text, length) == 0)
            return i;
    }
    return npos;
}

LabelledString::size_type LabelledString::find(char c, size_type position) const
{
    if (position >= m_Length)
        return npos;
    const void* found = std::memchr(m_Data + position, c, m_Length - position);
    return found != nullptr ? size_type(static_cast<const char*>(found) - m_Data) : npos;
}

LabelledString LabelledString::substr(size_type position, size_type count) const
{
    if (position > m_Length)
        return LabelledString(m_Label);
    return LabelledString(m_Data + position, Min(count, m_Length - position), m_Label);
}

// When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives -1.
int LabelledString::compare(const char* text, size_type length) const
{
    const int common = std::memcmp(m_Data, text, Min(m_Length, length));
    if (common != 0)
        return common;
    if (m_Length == length)
        return 0;
    return m_Length < length ? -1 : 1;
}

int LabelledString::compare(const char* text) const
{
    return compare(text, std::strlen(text));
}

// Exchanges labels along with characters, so owned blocks change hands without a copy or an
// allocation and still go back under their own label. Each side is emptied before move_from, which
// needs an empty inline target.
void LabelledString::swap(LabelledString& other) noexcept
{
    LabelledString temp(std::move(other));
    other.free_storage();
    other.become_empty_inline();
    other.m_Label = m_Label;
    other.move_from(*this);
    free_storage();
    become_empty_inline();
    m_Label = temp.m_Label;
    move_from(temp);
}

void LabelledString::make_own()
{
    if (is_borrowed())
        set_capacity(m_Length);
}

// Leaves m_Data pointing at the freed block, so callers set it anew at once or are being
// destroyed.
void LabelledString::free_storage()
{
    if (owns_storage())
        LabelledFree(m_Data, m_Label);
}

// Frees nothing: an owned block must already have been freed or handed on.
void LabelledString::become_empty_inline()
{
    m_Data = m_Inline;
    std::memset(m_Inline, 0, sizeof(m_Inline));
    m_Length = 0;
}

// Takes over other's characters; this string must be empty inline. other is
// left empty inline.
void LabelledString::move_from(LabelledString& other)
{
    m_Length = other.m_Length;
    if (other.is_inline())
    {
        std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
        m_Data = m_Inline;
    }
    else
    {
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
        // Owned storage must be freed under the label it was allocated with.
        if (other.owns_storage())
            m_Label = other.m_Label;
    }
    other.become_empty_inline();
}
