#include "App/UIToolkit/Text/TextAssetReader.h"

#include "App/UIToolkit/Text/BitmapFontData.h"
#include "App/UIToolkit/Text/LoomText.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Text/UITextList.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Scripting::ArrayRef;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    // Every decoded line is well-formed UTF-16 (the decoder replaces bad
    // bytes), and fields are cut only at ASCII quotes and commas, so a field
    // goes back to UTF-8 without loss.
    void AppendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80)
            out.push_back(char(c));
        else if (c < 0x800)
        {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    StringRef NewText(const std::u16string& text)
    {
        std::string utf8;
        utf8.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            char32_t c = text[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
                ++i;
            }
            AppendUtf8(utf8, c);
        }
        return Scripting::NewString(utf8);
    }

    std::u16string Units(const StringRef& text)
    {
        return std::u16string(text->GetChars(), std::size_t(text->GetLength()));
    }

    // Every occurrence of from replaced by to, left to right.
    std::u16string Replace(std::u16string text, std::u16string_view from, std::u16string_view to)
    {
        std::size_t at = 0;
        while ((at = text.find(from, at)) != std::u16string::npos)
        {
            text.replace(at, from.size(), to);
            at += to.size();
        }
        return text;
    }

    std::u16string Utf16(const char* ascii)
    {
        return std::u16string(ascii, ascii + std::strlen(ascii));
    }

    // The white space the managed library's Trim removes.
    bool IsWhiteSpace(char16_t c)
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
               c == 0x3000;
    }

    std::u16string Trim(const std::u16string& text)
    {
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && IsWhiteSpace(text[begin]))
            ++begin;
        while (end > begin && IsWhiteSpace(text[end - 1]))
            --end;
        return text.substr(begin, end - begin);
    }

    [[noreturn]] void RaiseFileError(const char* what, const std::string& path, int error)
    {
        const std::string message = std::string(what) + " \"" + path + "\": " + std::strerror(error);
        ThrowScriptingException(NewScriptingException(System::SystemException::s_ScriptingClass, message.c_str()));
    }
}

Ref<TextAssetReader> TextAssetReader::New(ArrayRef<std::uint8_t> bytes)
{
    Ref<TextAssetReader> reader(static_cast<TextAssetReader*>(NewScriptingObject(s_ScriptingClass)));
    reader->Construct(bytes);
    return reader;
}

Ref<TextAssetReader> TextAssetReader::New(Ref<OrvanEngine::TextAsset> asset)
{
    Ref<TextAssetReader> reader(static_cast<TextAssetReader*>(NewScriptingObject(s_ScriptingClass)));
    reader->Construct(asset);
    return reader;
}

Ref<TextAssetReader> TextAssetReader::Open(StringRef path)
{
    const std::string file = Scripting::ToUTF8(path);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseFileError("Could not open file", file, errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
    {
        const int error = errno;
        ::close(fd);
        RaiseFileError("Could not read file", file, error);
    }
    if (status.st_size < 0 || status.st_size > std::numeric_limits<std::int32_t>::max())
    {
        ::close(fd);
        RaiseFileError("Could not read file", file, EFBIG);
    }
    ArrayRef<std::uint8_t> bytes = ArrayRef<std::uint8_t>::New(std::intptr_t(status.st_size));
    // A read may hand over fewer bytes than asked: keep reading until the
    // whole length has arrived or the file ends early.
    std::int32_t filled = 0;
    while (filled < bytes.Length())
    {
        const ssize_t got = ::read(fd, bytes.Data() + filled, std::size_t(bytes.Length() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            const int error = errno;
            ::close(fd);
            RaiseFileError("Could not read file", file, error);
        }
        if (got == 0)
            break;
        filled += std::int32_t(got);
    }
    ::close(fd);
    if (filled < bytes.Length())
    {
        ArrayRef<std::uint8_t> shorter = ArrayRef<std::uint8_t>::New(filled);
        if (filled > 0)
            std::memcpy(shorter.Data(), bytes.Data(), std::size_t(filled));
        bytes = shorter;
    }
    return New(bytes);
}

bool TextAssetReader::get_canRead()
{
    return mBuffer != nullptr && mOffset < mBuffer.Length();
}

StringRef TextAssetReader::DecodeLine(ArrayRef<std::uint8_t> bytes, std::int32_t start, std::int32_t count)
{
    if (start < 0 || count < 0 || std::int64_t(start) + count > bytes.Length())
        ThrowScriptingIndexOutOfRange();
    return StringRef(NewScriptingStringWithLength(reinterpret_cast<const char*>(bytes.Data()) + start,
                                                  std::size_t(count)));
}

StringRef TextAssetReader::ReadLine(bool skipEmptyLines)
{
    const std::int32_t max = mBuffer.Length();
    const std::uint8_t* data = max > 0 ? mBuffer.Data() : nullptr;
    if (skipEmptyLines)
    {
        while (mOffset < max && data[mOffset] < 32)
            ++mOffset;
    }
    if (mOffset >= max)
    {
        mOffset = max;
        return nullptr;
    }
    std::int32_t end = mOffset;
    while (end < max && data[end] != '\n' && data[end] != '\r')
        ++end;
    StringRef line = DecodeLine(mBuffer, mOffset, end - mOffset);
    mOffset = end + 1;
    return line;
}

Ref<System::Collections::Hashtable> TextAssetReader::ReadDictionary()
{
    auto dictionary = Ref<System::Collections::Hashtable>(
        static_cast<System::Collections::Hashtable*>(NewScriptingObject(System::Collections::Hashtable::s_ScriptingClass)));
    const std::u16string comment = Utf16(kCommentPrefix);
    const std::u16string escapedBreak = Utf16(kEscapedLineBreak);
    const std::u16string lineBreak = Utf16(kLineBreak);
    while (get_canRead())
    {
        StringRef read = ReadLine(true);
        if (read == nullptr)
            break;
        const std::u16string line = Units(read);
        if (line.compare(0, comment.size(), comment) == 0)
            continue;
        // The split at '=' into at most two parts, empty parts dropped: the
        // first non-empty part, then the rest after the separators that
        // follow it.
        std::u16string parts[2];
        int count = 0;
        std::size_t at = 0;
        while (at < line.size() && count < 1)
        {
            const std::size_t separator = line.find(u'=', at);
            const std::size_t end = separator == std::u16string::npos ? line.size() : separator;
            if (end > at)
                parts[count++] = line.substr(at, end - at);
            at = separator == std::u16string::npos ? line.size() : separator + 1;
        }
        if (count == 1)
        {
            while (at < line.size() && line[at] == u'=')
                ++at;
        }
        if (count == 1 && at < line.size())
            parts[count++] = line.substr(at);
        if (count != 2)
            continue;
        const StringRef key = NewText(Trim(parts[0]));
        const StringRef value = NewText(Replace(Trim(parts[1]), escapedBreak, lineBreak));
        dictionary->set_Item(Ref<System::Object>(key), Ref<System::Object>(value));
    }
    return dictionary;
}

Ref<TextAssetReader::Fields> TextAssetReader::ReadCSV()
{
    if (mTemp == nullptr)
        mTemp = Fields::New();
    mTemp->Clear();
    const std::u16string escapedBreak = Utf16(kEscapedLineBreak);
    const std::u16string lineBreak = Utf16(kLineBreak);
    const std::u16string escapedQuote = Utf16(kEscapedQuote);
    const std::u16string quote = Utf16(kQuote);

    std::u16string line;
    bool insideQuotes = false;
    std::size_t wordStart = 0;
    while (get_canRead())
    {
        if (insideQuotes)
        {
            StringRef more = ReadLine(false);
            if (more == nullptr)
                return nullptr;
            line += lineBreak + Replace(Units(more), escapedBreak, lineBreak);
        }
        else
        {
            StringRef first = ReadLine(true);
            if (first == nullptr)
                return nullptr;
            line = Replace(Units(first), escapedBreak, lineBreak);
            wordStart = 0;
        }

        for (std::size_t i = wordStart, max = line.size(); i < max; ++i)
        {
            const char16_t c = line[i];
            if (c == u',')
            {
                if (!insideQuotes)
                {
                    mTemp->Add(NewText(line.substr(wordStart, i - wordStart)));
                    wordStart = i + 1;
                }
            }
            else if (c == u'"')
            {
                if (!insideQuotes)
                {
                    wordStart = i + 1;
                    insideQuotes = true;
                }
                else if (i + 1 >= max)
                {
                    mTemp->Add(NewText(Replace(line.substr(wordStart, i - wordStart), escapedQuote, quote)));
                    return mTemp;
                }
                else if (line[i + 1] == u'"')
                    ++i;
                else
                {
                    mTemp->Add(NewText(Replace(line.substr(wordStart, i - wordStart), escapedQuote, quote)));
                    insideQuotes = false;
                    if (line[i + 1] == u',')
                    {
                        ++i;
                        wordStart = i + 1;
                    }
                }
            }
        }

        if (wordStart < line.size())
        {
            if (insideQuotes)
                continue;
            mTemp->Add(NewText(line.substr(wordStart)));
        }
        return mTemp;
    }
    return nullptr;
}

void RegisterToolkitTextClasses(ScriptingImagePtr image)
{
    Scripting::ClassBuilder<TextAssetReader> builder(image, "", "TextAssetReader", GetScriptingCorlibClasses().m_Object);
    builder.Method<static_cast<void (TextAssetReader::*)(ArrayRef<std::uint8_t>)>(&TextAssetReader::Construct)>(
        ".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    builder.Method<static_cast<void (TextAssetReader::*)(Ref<OrvanEngine::TextAsset>)>(&TextAssetReader::Construct)>(
        ".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    builder.Field("mBuffer", &TextAssetReader::mBuffer, kFieldAttributePrivate);
    builder.Field("mOffset", &TextAssetReader::mOffset, kFieldAttributePrivate);
    builder.StaticField("mTemp", &TextAssetReader::mTemp, kFieldAttributePrivate);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, Open);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, DecodeLine);
    ORVAN_SCRIPTING_METHOD(builder, get_canRead);
    builder.Method<static_cast<StringRef (TextAssetReader::*)()>(&TextAssetReader::ReadLine)>("ReadLine");
    builder.Method<static_cast<StringRef (TextAssetReader::*)(bool)>(&TextAssetReader::ReadLine)>("ReadLine");
    ORVAN_SCRIPTING_METHOD(builder, ReadDictionary);
    ORVAN_SCRIPTING_METHOD(builder, ReadCSV);
    builder.Property("canRead", "get_canRead");
    builder.Register();
    RegisterBitmapFontClasses(image);
    RegisterUIFontClass(image);
    RegisterLoomTextClasses(image);
    RegisterUILabelClass(image);
    RegisterUITextListClass(image);
}
