#pragma once
// A UTF-16 text: pointer to 16-bit code units, length in code units and
// whether the buffer is owned. Owned buffers live under label UTF16String
// (alignment 16); a managed string's characters can be borrowed with
// AssignManaged. Not synchronised: one thread owns each instance.

#include <cstdint>
#include <string_view>

class UTF16String
{
public:
    UTF16String() = default;
    // Converts UTF-8. Allocates two bytes per input byte; an empty text gives
    // length 0 and no buffer; invalid UTF-8 gives length 0 with the buffer
    // still allocated.
    explicit UTF16String(std::string_view utf8);
    explicit UTF16String(const char* utf8) : UTF16String(std::string_view(utf8 != nullptr ? utf8 : "")) {}
    UTF16String(const UTF16String& other);
    UTF16String(UTF16String&& other) noexcept;
    UTF16String& operator=(const UTF16String& other);
    UTF16String& operator=(UTF16String&& other) noexcept;
    ~UTF16String();

    // Points at characters owned elsewhere (a managed string) without copying.
    void AssignManaged(const char16_t* characters, int length);

    const char16_t* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool OwnsBuffer() const { return m_Owns; }
    std::u16string_view View() const { return std::u16string_view(m_Text, m_Text != nullptr ? m_Length : 0); }

private:
    void Release();
    void CopyFrom(const UTF16String& other);

    char16_t* m_Text = nullptr;
    std::int32_t m_Length = 0;
    bool m_Owns = false;
};
