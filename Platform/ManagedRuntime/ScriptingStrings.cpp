// Managed strings: UTF-16 with a 32-bit length and a terminating 0 unit,
// made from UTF-8 and turned back into it.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    // Stands in for malformed UTF-8 on the way in and for unpaired surrogates on the way out, so
    // neither conversion fails on bad text. It lies below 0x10000, so it is one UTF-16 unit and
    // three UTF-8 bytes.
    constexpr char32_t kReplacementCharacter = 0xFFFD;

    // Decodes one code point starting at bytes[i] and returns the number of
    // bytes it used. A malformed sequence gives U+FFFD and consumes its
    // valid prefix (at least one byte), so decoding always moves on.
    std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t length, std::size_t i, char32_t& codePoint)
    {
        unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            codePoint = lead;
            return 1;
        }
        std::size_t sequenceLength;
        // The smallest code point that needs this sequence length; the check after the loop uses
        // it to refuse overlong forms.
        char32_t minimum;
        // C0 and C1 are left out because they could only encode values below 0x80, which one byte
        // already covers. The bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            sequenceLength = 2;
            minimum = 0x80;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            sequenceLength = 3;
            minimum = 0x800;
            codePoint = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            sequenceLength = 4;
            minimum = 0x10000;
            codePoint = lead & 0x07;
        }
        else
        {
            // A stray continuation byte (80 to BF), C0, C1 or anything from F5 up cannot start a
            // sequence.
            codePoint = kReplacementCharacter;
            return 1;
        }
        for (std::size_t k = 1; k < sequenceLength; ++k)
        {
            // The length test comes first, so a sequence cut off by the end of the input reads
            // nothing past it. E2 82 at the end uses two bytes and gives one U+FFFD; in E2 41 only
            // E2 is used, and 41 is decoded next as the letter A.
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80)
            {
                codePoint = kReplacementCharacter;
                return k;
            }
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // These values have well-formed bytes but are not legal: E0 80 80 is an overlong 0, ED A0
        // 80 is the surrogate 0xD800, and F4 90 80 80 is 0x110000. Each uses its whole sequence
        // and gives a single U+FFFD.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            codePoint = kReplacementCharacter;
        return sequenceLength;
    }

    // Sizes the string before it is filled. It must step through the bytes exactly as the fill
    // loop of NewScriptingStringWithLength does, malformed input included, or that loop would
    // write past the allocation or leave units unset.
    std::size_t CountUtf16Units(const unsigned char* bytes, std::size_t length)
    {
        std::size_t units = 0;
        for (std::size_t i = 0; i < length;)
        {
            // Most text is ASCII: one byte, one unit.
            if (bytes[i] < 0x80)
            {
                ++units;
                ++i;
                continue;
            }
            char32_t codePoint;
            i += DecodeUtf8(bytes, length, i, codePoint);
            units += codePoint >= 0x10000 ? 2 : 1;
        }
        return units;
    }

    // Makes a string object with its length set and its characters still to be written by the
    // caller. Null when the length does not fit m_Length or memory runs out.
    ScriptingStringPtr AllocateString(std::size_t units)
    {
        if (units > std::size_t(std::numeric_limits<std::int32_t>::max()))
        {
            ReportLogEntry("ManagedRuntime: a string longer than 2^31-1 units cannot be made", 0, "", 0, kLogModeError, 0);
            return nullptr;
        }
        ScriptingClassPtr klass = GetScriptingCorlibClasses().m_String;
        // The extra unit is the terminating 0. Nothing here writes it, so it depends on the memory
        // arriving zeroed.
        std::size_t bytes = kScriptingStringCharsOffset + (units + 1) * sizeof(char16_t);
        // The characters start inside the C++ type, so a very short string could otherwise get a
        // block smaller than the type it is used as.
        if (bytes < sizeof(System::String))
            bytes = sizeof(System::String);
        void* memory = AllocateScriptingMemory(bytes, true);
        if (memory == nullptr)
            return nullptr;
        // The block is raw memory until the string class has installed its vtable; only then is it
        // treated as an object.
        klass->m_InstallVTable(memory);
        auto* string = static_cast<ScriptingStringPtr>(memory);
        string->m_Length = std::int32_t(units);
        return string;
    }

    // Appends the UTF-8 of one code point; at most 4 bytes.
    char* EncodeUtf8(char32_t codePoint, char* out)
    {
        if (codePoint < 0x80)
        {
            *out++ = char(codePoint);
        }
        else if (codePoint < 0x800)
        {
            *out++ = char(0xC0 | (codePoint >> 6));
            *out++ = char(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            *out++ = char(0xE0 | (codePoint >> 12));
            *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        }
        else
        {
            *out++ = char(0xF0 | (codePoint >> 18));
            *out++ = char(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        }
        return out;
    }
}

// Stops at the first 0 byte; text with embedded zeros needs NewScriptingStringWithLength. Null in
// gives null out, not an empty string.
ScriptingStringPtr NewScriptingString(const char* utf8)
{
    if (utf8 == nullptr)
        return nullptr;
    return NewScriptingStringWithLength(utf8, std::strlen(utf8));
}

ScriptingStringPtr NewScriptingStringWithLength(const char* utf8, std::size_t length)
{
    // Null with length 0 is let through and makes an empty string, which is what a default
    // string_view passes. Null with any other length gives null.
    if (utf8 == nullptr && length != 0)
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    ScriptingStringPtr string = AllocateString(CountUtf16Units(bytes, length));
    if (string == nullptr)
        return nullptr;
    char16_t* out = string->GetChars();
    for (std::size_t i = 0; i < length;)
    {
        if (bytes[i] < 0x80)
        {
            *out++ = char16_t(bytes[i++]);
            continue;
        }
        char32_t codePoint;
        i += DecodeUtf8(bytes, length, i, codePoint);
        if (codePoint >= 0x10000)
        {
            // Splits the 20 bits above 0x10000 into two halves of ten. U+1F600 leaves 0xF600,
            // whose high bits 0x3D give D83D and whose low bits 0x200 give DE00.
            codePoint -= 0x10000;
            *out++ = char16_t(0xD800 + (codePoint >> 10));
            *out++ = char16_t(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            *out++ = char16_t(codePoint);
        }
    }
    return string;
}

std::string ScriptingStringToUTF8(ScriptingStringPtr string)
{
    // A null string and an empty one both become empty text, so callers that must tell them apart
    // have to test for null first.
    if (string == nullptr || string->m_Length <= 0)
        return std::string();
    // One unit never needs more than 3 bytes and a surrogate pair 4 for its
    // two units, so 4 bytes per unit always suffice.
    std::size_t units = std::size_t(string->m_Length);
    char* buffer = static_cast<char*>(LabelledAlloc(4 * units, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    const char16_t* chars = string->GetChars();
    char* out = buffer;
    for (std::size_t i = 0; i < units; ++i)
    {
        char32_t unit = chars[i];
        // The next unit is read only when it lies within the length, so a high surrogate at the
        // very end counts as unpaired.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
        {
            // The inverse of the split above: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i skips the low half just used.
            out = EncodeUtf8(0x10000 + ((unit - 0xD800) << 10) + (chars[i + 1] - 0xDC00), out);
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            // A lone surrogate has no valid UTF-8 form, so it becomes U+FFFD, and converting the
            // text back does not restore the original unit.
            out = EncodeUtf8(kReplacementCharacter, out);
        }
        else
        {
            out = EncodeUtf8(unit, out);
        }
    }
    std::string result(buffer, std::size_t(out - buffer));
    LabelledFree(buffer, kMemTempAlloc);
    return result;
}

bool IsScriptingStringNull(ScriptingStringPtr string)
{
    return string == nullptr;
}

// Compares units exactly, without culture or normalisation: a precomposed accented letter differs
// from the same letter with a combining accent. Two nulls are equal, a null and an empty string
// are not.
bool System::String::Equals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    return std::memcmp(a->GetChars(), b->GetChars(), std::size_t(a->m_Length) * sizeof(char16_t)) == 0;
}

Scripting::StringRef Scripting::NewString(std::string_view utf8)
{
    return NewScriptingStringWithLength(utf8.data(), utf8.size());
}

// Copies the units unchecked, so unpaired surrogates stay in the managed string and are replaced
// only when it is turned into UTF-8.
Scripting::StringRef Scripting::NewString(std::u16string_view units)
{
    ScriptingStringPtr string = AllocateString(units.size());
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (string != nullptr && !units.empty())
        std::memcpy(string->GetChars(), units.data(), units.size() * sizeof(char16_t));
    return string;
}

std::string Scripting::ToUTF8(const StringRef& string)
{
    return ScriptingStringToUTF8(string.Get());
}
