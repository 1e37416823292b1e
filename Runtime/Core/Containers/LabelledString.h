#pragma once
// LabelledString: the engine's string, with a memory label and an inline
// buffer of 7 characters.
//
// The characters are always followed by a terminating zero. They live in one
// of three places:
// - inline: up to 7 characters in the string itself;
// - owned storage: capacity + 1 bytes allocated under the label, alignment 16;
// - borrowed: outside characters the string points at without owning them
//   (assign_external). Before any change they are copied into storage of the
//   string's own; borrowed characters are never written or freed.
// The effective capacity is 7 inline, the capacity for owned storage and the
// length for borrowed characters.
//
// Not synchronised: one thread owns each string. A failed allocation
// (reported by the memory manager) ends the process.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

class LabelledString
{
public:
    using size_type = std::size_t;
    static constexpr size_type kInlineCapacity = 7;
    static constexpr size_type npos = ~size_type(0);

    explicit LabelledString(MemoryLabel label = kMemString);
    // Texts longer than 7 characters get owned storage of exactly their length.
    LabelledString(const char* text, MemoryLabel label = kMemString);  // NOLINT: implicit by design
    LabelledString(const char* text, size_type length, MemoryLabel label = kMemString);
    // A copy takes the source's label (or the one given) and owns its characters.
    LabelledString(const LabelledString& other);
    LabelledString(const LabelledString& other, MemoryLabel label);
    // Borrowed characters stay borrowed; owned storage moves over.
    LabelledString(LabelledString&& other) noexcept;
    ~LabelledString();

    // Assignment keeps this string's label.
    LabelledString& operator=(const LabelledString& other);
    LabelledString& operator=(LabelledString&& other) noexcept;
    LabelledString& operator=(const char* text);

    LabelledString& assign(const char* text, size_type length);
    LabelledString& assign(const char* text);
    // Borrows the characters [text, text + length), which must be followed by
    // a zero and outlive the borrow; frees owned storage first.
    void assign_external(const char* text, size_type length);

    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    // Writable characters; borrowed characters are copied first.
    char* mutable_data();
    size_type size() const { return m_Length; }
    size_type length() const { return m_Length; }
    bool empty() const { return m_Length == 0; }
    size_type capacity() const;
    bool is_inline() const { return m_Data == m_Inline; }
    bool is_borrowed() const { return !is_inline() && m_Capacity == 0; }
    bool owns_storage() const { return !is_inline() && m_Capacity != 0; }
    MemoryLabel get_memory_label() const { return m_Label; }

    char operator[](size_type i) const { return m_Data[i]; }
    const char* begin() const { return m_Data; }
    const char* end() const { return m_Data + m_Length; }
    char front() const { return m_Data[0]; }
    char back() const { return m_Data[m_Length - 1]; }

    // set_capacity(n) when n is at least the effective capacity.
    void reserve(size_type n);
    // Moves the characters between the inline buffer and owned storage: below
    // 8 they go inline, from 8 on into n + 1 owned bytes. A length above n is
    // cut to n.
    void set_capacity(size_type n);
    // Sets the length to n (new characters are unspecified) and writes the
    // terminator. When the effective capacity is below n it becomes twice
    // that capacity if doubling is asked and enough, else n.
    void resize(size_type n, bool doubling = false);
    void resize(size_type n, char fill, bool doubling = false);
    void clear() { resize(0); }

    // Replaces count characters at position (cut to those that exist) with
    // sourceLength characters of source. Nothing when position is beyond the
    // length. The source may point into this string.
    LabelledString& replace(size_type position, size_type count, const char* source, size_type sourceLength);
    LabelledString& append(const char* source, size_type sourceLength)
    {
        return replace(m_Length, 0, source, sourceLength);
    }
    LabelledString& append(const char* source);
    LabelledString& append(const LabelledString& other) { return append(other.m_Data, other.m_Length); }
    LabelledString& insert(size_type position, const char* source, size_type sourceLength)
    {
        return replace(position, 0, source, sourceLength);
    }
    LabelledString& erase(size_type position, size_type count = npos) { return replace(position, count, "", 0); }
    void push_back(char c) { append(&c, 1); }
    LabelledString& operator+=(const char* source) { return append(source); }
    LabelledString& operator+=(const LabelledString& other) { return append(other); }
    LabelledString& operator+=(char c)
    {
        push_back(c);
        return *this;
    }

    // First position of the text at or after position, or npos.
    size_type find(const char* text, size_type position = 0) const;
    size_type find(char c, size_type position = 0) const;
    LabelledString substr(size_type position, size_type count = npos) const;

    // Byte-wise comparison (unsigned), the shorter first on a common prefix.
    int compare(const char* text, size_type length) const;
    int compare(const char* text) const;
    int compare(const LabelledString& other) const { return compare(other.m_Data, other.m_Length); }

    void swap(LabelledString& other) noexcept;

private:
    void make_own();
    void free_storage();
    void become_empty_inline();
    void move_from(LabelledString& other);

    char* m_Data;
    std::uint64_t m_Length;
    union
    {
        char m_Inline[kInlineCapacity + 1];
        std::uint64_t m_Capacity;  // of owned storage; 0 when borrowed
    };
    MemoryLabel m_Label;
};

inline bool operator==(const LabelledString& a, const LabelledString& b) { return a.compare(b) == 0; }
inline bool operator==(const LabelledString& a, const char* b) { return a.compare(b) == 0; }
inline bool operator!=(const LabelledString& a, const LabelledString& b) { return !(a == b); }
inline bool operator!=(const LabelledString& a, const char* b) { return !(a == b); }
inline bool operator<(const LabelledString& a, const LabelledString& b) { return a.compare(b) < 0; }
