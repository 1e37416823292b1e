#pragma once
// The script API's simple download ("OrvanEngine.dll"): WWW holds the native
// download and adds what the script side owns (form encoding, response
// header parsing, text decoding), with WWWForm and WWWTranscoder.
//
// Header tables and text encodings are plain C++ values here: script code
// is C++, and the runtime has no generic dictionary or encoding classes.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace OrvanEngine
{
    class WWWForm;

    using ByteArray = Scripting::ArrayRef<std::uint8_t>;

    // Name/value pairs in insertion order; keys compare ordinally ignoring
    // ASCII case.
    class HeaderDictionary
    {
    public:
        using Entry = std::pair<std::string, std::string>;

        // Null when absent.
        const std::string* Find(std::string_view key) const;
        bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
        // Replaces the value of a present key (keeping its place and spelling).
        void Set(std::string_view key, std::string_view value);
        std::size_t Count() const { return m_Entries.size(); }
        const std::vector<Entry>& Entries() const { return m_Entries; }

    private:
        std::vector<Entry> m_Entries;
    };

    // A character encoding as the base library names it. Decoding never
    // fails: bytes a set cannot read become U+FFFD; encoding writes "?" for
    // characters a set cannot hold.
    class TextEncoding
    {
    public:
        // UTF-8 that writes a byte-order mark and decodes invalid bytes to
        // replacement characters.
        static TextEncoding UTF8();
        // US-ASCII, code page 20127.
        static TextEncoding ASCII();
        // The encoding of that name; false when the name is unknown.
        static bool TryGetEncoding(std::string_view name, TextEncoding& result);

        const std::string& WebName() const { return m_WebName; }
        std::int32_t CodePage() const { return m_CodePage; }
        std::string GetString(const std::uint8_t* bytes, std::size_t length) const;
        Scripting::Ref<System::String> Decode(ByteArray bytes) const;
        std::string GetBytes(std::string_view utf8) const;

    private:
        TextEncoding(std::string webName, std::string converterName, std::int32_t codePage)
            : m_WebName(std::move(webName)), m_ConverterName(std::move(converterName)), m_CodePage(codePage)
        {
        }

        std::string m_WebName;
        // The converter's name; empty for UTF-8, which needs none.
        std::string m_ConverterName;
        std::int32_t m_CodePage;
    };

    class WWW : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WWW)
    public:
        static Scripting::Ref<WWW> New(Scripting::Ref<System::String> url);
        static Scripting::Ref<WWW> New(Scripting::Ref<System::String> url, Scripting::Ref<WWWForm> form);
        void Construct(Scripting::Ref<System::String> url);
        // A null form raises System.NullReferenceException.
        void Construct(Scripting::Ref<System::String> url, Scripting::Ref<WWWForm> form);

        // Releases the download and cancels a transfer still running; a
        // second call does nothing.
        void Dispose();
        // Releases without cancelling, then the base finaliser.
        void Finalize();

        // Each raises System.NullReferenceException "WWW class has already
        // been disposed." after Dispose.
        bool get_isDone();
        float get_progress();
        Scripting::Ref<System::String> get_error();
        ByteArray get_bytes();
        Scripting::Ref<System::String> get_responseHeadersString();
        // The responseHeaders property, parsed from the raw block. Before the
        // download is done it and get_text raise OrvanException.
        HeaderDictionary get_responseHeaders();
        Scripting::Ref<System::String> get_text();

        // Null while no audio module is present.
        Scripting::Ref<AudioClip> get_audioClip();
        Scripting::Ref<AudioClip> GetAudioClip(bool threeD);
        Scripting::Ref<AudioClip> GetAudioClip(bool threeD, bool stream);
        Scripting::Ref<AudioClip> GetAudioClip(bool threeD, bool stream, std::int32_t audioType);

        static TextEncoding get_DefaultEncoding();
        // Null for a null table; key, value, key, value… otherwise.
        static Scripting::ArrayRef<Scripting::Ref<System::String>> FlattenedHeadersFrom(const HeaderDictionary* headers);
        // The status line under "STATUS", every other "Name: value" line under
        // its upper-cased name; repeated names join their values with ", ".
        // A null text raises System.ArgumentException.
        static HeaderDictionary ParseHTTPHeaderString(Scripting::Ref<System::String> input);
        static HeaderDictionary ParseHTTPHeaderString(std::string_view input);
        // The charset the Content-Type header names, else UTF-8; an unknown
        // charset is logged and read as UTF-8.
        TextEncoding GetTextEncoder();
        // The same choice without the log: a charset name no encoding has
        // goes to unknownName (when given) and UTF-8 comes back.
        static TextEncoding TextEncoderFor(const HeaderDictionary& headers, std::string* unknownName);

        Scripting::NativeInt m_Ptr;

    private:
        void InitWWW(Scripting::Ref<System::String> url, ByteArray postData,
                     Scripting::ArrayRef<Scripting::Ref<System::String>> headers);
        void DestroyWWW(bool cancel);
        Scripting::Ref<AudioClip> GetAudioClipInternal(bool threeD, bool stream, bool compressed,
                                                       std::int32_t audioType);
        // Raises OrvanException while the download runs.
        void CheckDone();
    };

    // URL-encoded form fields; the API adds no file fields.
    class WWWForm : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WWWForm)
    public:
        static Scripting::Ref<WWWForm> New();
        // Draws the 40 boundary bytes from the engine's random sequence.
        void Construct();
        void AddField(Scripting::Ref<System::String> fieldName, Scripting::Ref<System::String> value);
        void AddField(Scripting::Ref<System::String> fieldName, Scripting::Ref<System::String> value,
                      const TextEncoding& encoding);
        HeaderDictionary get_headers();
        // "name=value&name=value", both sides URL-encoded.
        ByteArray get_data();

        // One entry per field, in the order added.
        Scripting::Ref<System::Collections::Generic::List<ByteArray>> formData;
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<System::String>>> fieldNames;
        // Null for every field this API adds.
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<System::String>>> fileNames;
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<System::String>>> types;
        // 40 digits and letters.
        ByteArray boundary;
        bool containsFiles;
    };

    class WWWTranscoder : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(WWWTranscoder)
    public:
        static ByteArray URLEncode(ByteArray toEncode);
        static Scripting::Ref<System::String> URLEncode(Scripting::Ref<System::String> toEncode,
                                                        const TextEncoding& encoding);
        static std::string URLEncode(std::string_view bytes);
        static ByteArray Byte2Hex(std::uint8_t value, ByteArray hexChars);
        // Spaces become space, bytes outside 0x20..0x7E and forbidden ones
        // escape followed by two hex digits.
        static std::string Encode(std::string_view input, std::uint8_t escapeChar, std::uint8_t space,
                                  std::string_view forbidden, bool uppercase);
    };

    void RegisterDownloadClasses(ScriptingImagePtr image);
}
