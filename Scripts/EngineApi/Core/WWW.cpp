#include "Scripts/EngineApi/Core/WWW.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace OrvanEngine
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;
    using StringArray = Scripting::ArrayRef<StringRef>;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        constexpr char kNotDone[] = "WWW is not finished downloading yet";
        constexpr char kStatusPrefix[] = "HTTP/";
        constexpr char kStatusKey[] = "STATUS";
        constexpr char kHeaderSeparator[] = ": ";
        constexpr char kHeaderJoin[] = ", ";
        constexpr char kCharset[] = "charset";
        constexpr char kContentType[] = "Content-Type";
        constexpr char kFieldTypePrefix[] = "text/plain; charset=";
        constexpr char kFormMediaType[] = "application/x-www-form-urlencoded";
        // The reserved bytes of URL query syntax, and the escape and space
        // bytes themselves.
        constexpr char kURLForbidden[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
        constexpr char kLowerHex[] = "0123456789abcdef";
        constexpr char kUpperHex[] = "0123456789ABCDEF";

        bool EqualsIgnoreCase(std::string_view a, std::string_view b)
        {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                    return false;
            }
            return true;
        }

        std::size_t FindIgnoreCase(std::string_view text, std::string_view what)
        {
            for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
            {
                if (EqualsIgnoreCase(text.substr(i, what.size()), what))
                    return i;
            }
            return std::string_view::npos;
        }

        std::string_view Trim(std::string_view text, std::string_view characters)
        {
            const std::size_t first = text.find_first_not_of(characters);
            if (first == std::string_view::npos)
                return {};
            return text.substr(first, text.find_last_not_of(characters) - first + 1);
        }

        constexpr char kWhiteSpace[] = " \t\n\v\f\r";

        std::string ToUpperASCII(std::string_view text)
        {
            std::string upper(text);
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        }

        // A converter name the system's converters can take: letters,
        // digits and the punctuation of charset names; anything else (a
        // path, a conversion suffix) is no charset.
        bool PlausibleCharsetName(std::string_view name)
        {
            if (name.empty() || name.size() > 64)
                return false;
            for (const char c : name)
            {
                // A NUL would end the name the converters see early: the
                // set opened would not be the one named.
                if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("-_.:").find(c) == std::string_view::npos)
                    return false;
            }
            return true;
        }

        // Runs the converter over input; an unreadable byte becomes
        // replacement, a character the target cannot hold too.
        std::string Convert(const std::string& to, const std::string& from, std::string_view input,
                            std::string_view replacement)
        {
            iconv_t converter = iconv_open(to.c_str(), from.c_str());
            if (converter == reinterpret_cast<iconv_t>(-1))
                return std::string(input);
            std::string output;
            char buffer[1024];
            char* in = const_cast<char*>(input.data());
            std::size_t inLeft = input.size();
            while (inLeft > 0)
            {
                char* out = buffer;
                std::size_t outLeft = sizeof buffer;
                const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
                output.append(buffer, out - buffer);
                if (result != std::size_t(-1) || errno == E2BIG)
                    continue;
                // Skip the unreadable unit: one byte, or a whole UTF-8
                // sequence when reading UTF-8.
                std::size_t skip = 1;
                if (from == "UTF-8")
                {
                    while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                        ++skip;
                }
                output.append(replacement);
                in += skip;
                inLeft -= skip;
                iconv(converter, nullptr, nullptr, nullptr, nullptr);
            }
            // A stateful target ends in its initial shift state.
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            if (iconv(converter, nullptr, nullptr, &out, &outLeft) != std::size_t(-1))
                output.append(buffer, out - buffer);
            iconv_close(converter);
            return output;
        }

        // The system's converters carry code points past U+10FFFF (read as
        // UCS-4, or as UTF-8 under another of its names) into five- and
        // six-byte forms that are no UTF-8. Such a sequence, or any other
        // malformed one, becomes one replacement character.
        std::string ReplaceIllFormedUTF8(const std::string& text)
        {
            std::string result;
            result.reserve(text.size());
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            std::size_t i = 0;
            while (i < text.size())
            {
                const unsigned char lead = bytes[i];
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
                if (length != 0 && length <= text.size() - i && IsLegalUtf8(bytes + i, int(length)))
                {
                    result.append(text, i, length);
                    i += length;
                    continue;
                }
                result.append("\xEF\xBF\xBD");
                ++i;
                while (i < text.size() && (bytes[i] & 0xC0) == 0x80)
                    ++i;
            }
            return result;
        }

        std::string ToString(const ByteArray& bytes)
        {
            if (bytes.IsNull() || bytes.Length() == 0)
                return {};
            return std::string(reinterpret_cast<const char*>(bytes.Data()), std::size_t(bytes.Length()));
        }

        ByteArray ToBytes(std::string_view text)
        {
            ByteArray bytes = ByteArray::New(std::intptr_t(text.size()));
            if (!text.empty())
                std::memcpy(bytes.Data(), text.data(), text.size());
            return bytes;
        }
    }

    // ---- HeaderDictionary ----

    const std::string* HeaderDictionary::Find(std::string_view key) const
    {
        for (const Entry& entry : m_Entries)
        {
            if (EqualsIgnoreCase(entry.first, key))
                return &entry.second;
        }
        return nullptr;
    }

    void HeaderDictionary::Set(std::string_view key, std::string_view value)
    {
        for (Entry& entry : m_Entries)
        {
            if (EqualsIgnoreCase(entry.first, key))
            {
                entry.second = value;
                return;
            }
        }
        m_Entries.emplace_back(std::string(key), std::string(value));
    }

    // ---- TextEncoding ----

    TextEncoding TextEncoding::UTF8()
    {
        return TextEncoding("utf-8", "", 65001);
    }

    TextEncoding TextEncoding::ASCII()
    {
        return TextEncoding("us-ascii", "ASCII", 20127);
    }

    bool TextEncoding::TryGetEncoding(std::string_view name, TextEncoding& result)
    {
        if (EqualsIgnoreCase(name, "utf-8") || EqualsIgnoreCase(name, "utf8"))
        {
            result = UTF8();
            return true;
        }
        if (EqualsIgnoreCase(name, "us-ascii") || EqualsIgnoreCase(name, "ascii"))
        {
            result = ASCII();
            return true;
        }
        if (!PlausibleCharsetName(name))
            return false;
        const std::string converterName = ToUpperASCII(name);
        iconv_t probe = iconv_open("UTF-8", converterName.c_str());
        if (probe == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv_close(probe);
        const bool latin1 = converterName == "ISO-8859-1" || converterName == "LATIN1" || converterName == "ISO8859-1";
        std::string webName(name);
        for (char& c : webName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        result = TextEncoding(latin1 ? "iso-8859-1" : webName, converterName, latin1 ? 28591 : 0);
        return true;
    }

    std::string TextEncoding::GetString(const std::uint8_t* bytes, std::size_t length) const
    {
        const std::string_view input(reinterpret_cast<const char*>(bytes), length);
        if (m_ConverterName.empty())
        {
            // The runtime's converter replaces malformed UTF-8 itself.
            return std::string(input);
        }
        return ReplaceIllFormedUTF8(Convert("UTF-8", m_ConverterName, input, "\xEF\xBF\xBD"));
    }

    StringRef TextEncoding::Decode(ByteArray bytes) const
    {
        const std::int32_t length = bytes.Length();
        const std::string text = GetString(length != 0 ? bytes.Data() : nullptr, std::size_t(length));
        return NewScriptingStringWithLength(text.data(), text.size());
    }

    std::string TextEncoding::GetBytes(std::string_view utf8) const
    {
        if (m_ConverterName.empty())
            return std::string(utf8);
        return Convert(m_ConverterName, "UTF-8", utf8, "?");
    }

    // ---- WWW ----

    Ref<WWW> WWW::New(StringRef url)
    {
        auto* made = static_cast<WWW*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url);
        return made;
    }

    Ref<WWW> WWW::New(StringRef url, Ref<WWWForm> form)
    {
        auto* made = static_cast<WWW*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, form);
        return made;
    }

    void WWW::Construct(StringRef url)
    {
        InitWWW(url, nullptr, nullptr);
    }

    void WWW::Construct(StringRef url, Ref<WWWForm> form)
    {
        const HeaderDictionary headers = form->get_headers();
        const StringArray flattened = FlattenedHeadersFrom(&headers);
        InitWWW(url, form->get_data(), flattened);
    }

    void WWW::InitWWW(StringRef url, ByteArray postData, StringArray headers)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "InitWWW").Call<void>(Raw(this), url.Get(), postData.Get(), headers.Get());
    }

    void WWW::DestroyWWW(bool cancel)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "DestroyWWW").Call<void>(Raw(this), std::int32_t(cancel ? 1 : 0));
    }

    void WWW::Dispose()
    {
        DestroyWWW(true);
    }

    void WWW::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { DestroyWWW(false); });
    }

    bool WWW::get_isDone()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "get_isDone").Call<std::int32_t>(Raw(this)) != 0;
    }

    float WWW::get_progress()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "get_progress").Call<float>(Raw(this));
    }

    StringRef WWW::get_error()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "get_error").Call<ScriptingStringPtr>(Raw(this));
    }

    ByteArray WWW::get_bytes()
    {
        return ByteArray(ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "get_bytes").Call<ScriptingArrayPtr>(Raw(this)));
    }

    StringRef WWW::get_responseHeadersString()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "get_responseHeadersString").Call<ScriptingStringPtr>(Raw(this));
    }

    void WWW::CheckDone()
    {
        if (!get_isDone())
            RaiseOrvanException("%s", kNotDone);
    }

    HeaderDictionary WWW::get_responseHeaders()
    {
        CheckDone();
        return ParseHTTPHeaderString(get_responseHeadersString());
    }

    StringRef WWW::get_text()
    {
        CheckDone();
        const ByteArray bytes = get_bytes();
        return GetTextEncoder().Decode(bytes);
    }

    Ref<AudioClip> WWW::GetAudioClipInternal(bool threeD, bool stream, bool compressed, std::int32_t audioType)
    {
        return As<AudioClip>(ORVAN_ENGINE_ICALL("OrvanEngine.WWW", "GetAudioClipInternal")
                                 .Call<ScriptingObjectPtr>(Raw(this), std::int32_t(threeD), std::int32_t(stream),
                                                           std::int32_t(compressed), audioType));
    }

    Ref<AudioClip> WWW::get_audioClip()
    {
        return GetAudioClipInternal(true, false, false, 0);
    }

    Ref<AudioClip> WWW::GetAudioClip(bool threeD)
    {
        return GetAudioClipInternal(threeD, false, false, 0);
    }

    Ref<AudioClip> WWW::GetAudioClip(bool threeD, bool stream)
    {
        return GetAudioClipInternal(threeD, stream, false, 0);
    }

    Ref<AudioClip> WWW::GetAudioClip(bool threeD, bool stream, std::int32_t audioType)
    {
        return GetAudioClipInternal(threeD, stream, false, audioType);
    }

    TextEncoding WWW::get_DefaultEncoding()
    {
        return TextEncoding::ASCII();
    }

    StringArray WWW::FlattenedHeadersFrom(const HeaderDictionary* headers)
    {
        if (headers == nullptr)
            return nullptr;
        StringArray flattened = StringArray::New(std::intptr_t(headers->Count() * 2));
        std::intptr_t index = 0;
        for (const HeaderDictionary::Entry& entry : headers->Entries())
        {
            flattened[index++] = Scripting::NewString(entry.first);
            flattened[index++] = Scripting::NewString(entry.second);
        }
        return flattened;
    }

    HeaderDictionary WWW::ParseHTTPHeaderString(StringRef input)
    {
        if (input == nullptr)
            RaiseArgumentException("%s", "The header text to parse is null.");
        return ParseHTTPHeaderString(ScriptingStringToUTF8(input.Get()));
    }

    HeaderDictionary WWW::ParseHTTPHeaderString(std::string_view input)
    {
        HeaderDictionary headers;
        std::size_t position = 0;
        bool first = true;
        // Lines end at "\r\n", "\r" or "\n"; the end of the text ends the last.
        while (position < input.size())
        {
            const std::size_t end = input.find_first_of("\r\n", position);
            const std::string_view line =
                input.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
            if (end == std::string_view::npos)
                position = input.size();
            else
                position = end + (input[end] == '\r' && end + 1 < input.size() && input[end + 1] == '\n' ? 2 : 1);
            const bool statusLine = first && line.substr(0, sizeof kStatusPrefix - 1) == kStatusPrefix;
            first = false;
            if (statusLine)
            {
                headers.Set(kStatusKey, line);
                continue;
            }
            const std::size_t separator = line.find(kHeaderSeparator);
            if (separator == std::string_view::npos)
                continue;
            const std::string key = ToUpperASCII(line.substr(0, separator));
            std::string value(line.substr(separator + sizeof kHeaderSeparator - 1));
            if (const std::string* old = headers.Find(key))
                value = *old + kHeaderJoin + value;
            headers.Set(key, value);
        }
        return headers;
    }

    TextEncoding WWW::GetTextEncoder()
    {
        std::string unknown;
        const TextEncoding encoding = TextEncoderFor(get_responseHeaders(), &unknown);
        if (!unknown.empty())
            Debug::Log(("Unsupported encoding: " + unknown).c_str());
        return encoding;
    }

    TextEncoding WWW::TextEncoderFor(const HeaderDictionary& headers, std::string* unknownName)
    {
        const std::string* contentType = headers.Find(kContentType);
        if (contentType == nullptr)
            return TextEncoding::UTF8();
        const std::size_t charset = FindIgnoreCase(*contentType, kCharset);
        if (charset == std::string::npos)
            return TextEncoding::UTF8();
        const std::size_t equals = contentType->find('=', charset);
        if (equals == std::string::npos)
            return TextEncoding::UTF8();
        std::string_view name = std::string_view(*contentType).substr(equals + 1);
        name = Trim(Trim(Trim(name, kWhiteSpace), "'\""), kWhiteSpace);
        name = name.substr(0, name.find(';'));
        TextEncoding encoding = TextEncoding::UTF8();
        if (!TextEncoding::TryGetEncoding(name, encoding))
        {
            // Never empty, so the caller sees that a name was refused.
            if (unknownName != nullptr)
                *unknownName = "'" + std::string(name) + "'";
            return TextEncoding::UTF8();
        }
        return encoding;
    }

    // ---- WWWForm ----

    Ref<WWWForm> WWWForm::New()
    {
        auto* made = static_cast<WWWForm*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }

    void WWWForm::Construct()
    {
        formData = Scripting::NewList<ByteArray>();
        fieldNames = Scripting::NewList<StringRef>();
        fileNames = Scripting::NewList<StringRef>();
        types = Scripting::NewList<StringRef>();
        boundary = ByteArray::New(40);
        for (std::int32_t i = 0; i < 40; ++i)
        {
            std::int32_t value = Random::Range(48, 110);
            if (value > 57)
                value += 7;
            if (value > 90)
                value += 6;
            boundary[i] = static_cast<std::uint8_t>(value);
        }
        containsFiles = false;
    }

    void WWWForm::AddField(StringRef fieldName, StringRef value)
    {
        AddField(fieldName, value, TextEncoding::UTF8());
    }

    void WWWForm::AddField(StringRef fieldName, StringRef value, const TextEncoding& encoding)
    {
        fieldNames->Add(fieldName);
        fileNames->Add(nullptr);
        formData->Add(ToBytes(encoding.GetBytes(ScriptingStringToUTF8(value.Get()))));
        types->Add(Scripting::NewString(kFieldTypePrefix + encoding.WebName()));
    }

    HeaderDictionary WWWForm::get_headers()
    {
        HeaderDictionary headers;
        headers.Set(kContentType, kFormMediaType);
        return headers;
    }

    ByteArray WWWForm::get_data()
    {
        std::string body;
        body.reserve(1024);
        for (std::int32_t i = 0; i < fieldNames->Count(); ++i)
        {
            if (i > 0)
                body += '&';
            body += WWWTranscoder::URLEncode(ScriptingStringToUTF8((*fieldNames)[i].Get()));
            body += '=';
            body += WWWTranscoder::URLEncode(ToString((*formData)[i]));
        }
        return ToBytes(body);
    }

    // ---- WWWTranscoder ----

    std::string WWWTranscoder::Encode(std::string_view input, std::uint8_t escapeChar, std::uint8_t space,
                                      std::string_view forbidden, bool uppercase)
    {
        const char* hex = uppercase ? kUpperHex : kLowerHex;
        std::string output;
        output.reserve(input.size() * 2);
        for (const char c : input)
        {
            const auto b = static_cast<std::uint8_t>(c);
            if (b == 0x20)
                output += static_cast<char>(space);
            else if (b < 0x20 || b > 0x7E || forbidden.find(c) != std::string_view::npos)
            {
                output += static_cast<char>(escapeChar);
                output += hex[b >> 4];
                output += hex[b & 0x0F];
            }
            else
                output += c;
        }
        return output;
    }

    std::string WWWTranscoder::URLEncode(std::string_view bytes)
    {
        return Encode(bytes, 0x25, 0x2B, std::string_view(kURLForbidden, sizeof kURLForbidden - 1), false);
    }

    ByteArray WWWTranscoder::URLEncode(ByteArray toEncode)
    {
        return ToBytes(URLEncode(ToString(toEncode)));
    }

    StringRef WWWTranscoder::URLEncode(StringRef toEncode, const TextEncoding& encoding)
    {
        const std::string encoded = URLEncode(encoding.GetBytes(ScriptingStringToUTF8(toEncode.Get())));
        return WWW::get_DefaultEncoding().Decode(ToBytes(encoded));
    }

    ByteArray WWWTranscoder::Byte2Hex(std::uint8_t value, ByteArray hexChars)
    {
        ByteArray result = ByteArray::New(2);
        result[0] = hexChars[value >> 4];
        result[1] = hexChars[value & 0x0F];
        return result;
    }

    void RegisterDownloadClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        // The clips a download makes are the audio classes' own.
        RegisterAudioClasses(image);
        {
            Scripting::ClassBuilder<WWW> builder(image, kNamespace, "WWW", root);
            // The coroutine scheduler reads the download from the first field.
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Method<static_cast<void (WWW::*)(StringRef)>(&WWW::Construct)>(".ctor");
            builder.Method<static_cast<void (WWW::*)(StringRef, Ref<WWWForm>)>(&WWW::Construct)>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            ORVAN_SCRIPTING_METHOD(builder, get_isDone);
            ORVAN_SCRIPTING_METHOD(builder, get_progress);
            ORVAN_SCRIPTING_METHOD(builder, get_error);
            ORVAN_SCRIPTING_METHOD(builder, get_bytes);
            ORVAN_SCRIPTING_METHOD(builder, get_responseHeadersString);
            ORVAN_SCRIPTING_METHOD(builder, get_text);
            ORVAN_SCRIPTING_METHOD(builder, get_audioClip);
            builder.Method<static_cast<Ref<AudioClip> (WWW::*)(bool)>(&WWW::GetAudioClip)>("GetAudioClip");
            builder.Method<static_cast<Ref<AudioClip> (WWW::*)(bool, bool)>(&WWW::GetAudioClip)>("GetAudioClip");
            builder.Method<static_cast<Ref<AudioClip> (WWW::*)(bool, bool, std::int32_t)>(&WWW::GetAudioClip)>(
                "GetAudioClip");
            builder.Property("isDone", "get_isDone")
                .Property("progress", "get_progress")
                .Property("error", "get_error")
                .Property("bytes", "get_bytes")
                .Property("responseHeadersString", "get_responseHeadersString")
                .Property("text", "get_text")
                .Property("audioClip", "get_audioClip");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<WWWForm> builder(image, kNamespace, "WWWForm", root);
            ORVAN_SCRIPTING_FIELD(builder, formData);
            ORVAN_SCRIPTING_FIELD(builder, fieldNames);
            ORVAN_SCRIPTING_FIELD(builder, fileNames);
            ORVAN_SCRIPTING_FIELD(builder, types);
            ORVAN_SCRIPTING_FIELD(builder, boundary);
            ORVAN_SCRIPTING_FIELD(builder, containsFiles);
            builder.Method<&WWWForm::Construct>(".ctor");
            builder.Method<static_cast<void (WWWForm::*)(StringRef, StringRef)>(&WWWForm::AddField)>("AddField");
            ORVAN_SCRIPTING_METHOD(builder, get_data);
            builder.Property("data", "get_data");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<WWWTranscoder> builder(image, kNamespace, "WWWTranscoder", root);
            builder.Method<static_cast<ByteArray (*)(ByteArray)>(&WWWTranscoder::URLEncode)>(
                "URLEncode", kMethodAttributePublic | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Byte2Hex);
            builder.Register();
        }
    }
}
