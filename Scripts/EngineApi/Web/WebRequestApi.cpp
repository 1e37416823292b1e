/*
 * Gives scripts a web request and its download and upload handlers, each a thin object over a
 * native one reached through internal calls. A factory first builds the handlers, then New runs
 * the chain of Construct overloads: native request, url, method, handlers. Urls, methods and
 * headers are completed or checked here before they go down, and the Post overloads turn forms
 * into bytes plus a content type. Send hands the request to the engine, and Dispose destroys the
 * owned handlers before the request itself. The registration at the end makes the classes known to
 * the scripting image.
 */
#include "Scripts/EngineApi/Web/WebRequestApi.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Web/WebErrors.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

#include <algorithm>
#include <cctype>
#include <regex>

// These three fix the class half of the native's name. The method text must match the name the
// engine registered, which the compiler cannot check, so a typing error shows up only at run time.
#define REQUEST_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Networking.OrvanWebRequest", method)
#define DOWNLOAD_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Networking.DownloadHandler", method)
#define UPLOAD_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Networking.UploadHandler", method)

namespace OrvanEngine::Networking
{
    using Scripting::Ref;
    using StringRef = Ref<System::String>;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // The same names the native side refuses, for a clear message before
        // the call.
        constexpr const char* kForbiddenHeaderKeys[] = {
            "accept-charset", "access-control-request-headers", "access-control-request-method", "connection",
            "content-length", "date", "dnt", "expect", "host", "keep-alive", "origin", "referer", "te", "trailer",
            "transfer-encoding", "upgrade", "user-agent", "via", "x-orvan-version",
        };
        // Compared with the start of the lowered name, so entries have to be lower case. "sec-"
        // refuses "Sec-Fetch" and any other name that begins that way.
        constexpr const char* kForbiddenHeaderPrefixes[] = {"proxy-", "sec-"};
        constexpr char kDefaultScheme[] = "http";
        constexpr char kDefaultHost[] = "localhost";
        constexpr char kFormUrlEncoded[] = "application/x-www-form-urlencoded";
        // The boundary is appended directly, without quotes, and must be the same one the body was
        // built with.
        constexpr char kMultipartPrefix[] = "multipart/form-data; boundary=";
        constexpr char kLineBreak[] = "\r\n";

        // Turns script text into the byte string that the checks and form writers below work on.
        std::string Utf8(const StringRef& text) { return Scripting::ToUTF8(text); }

        // For comparing header names. The cast to unsigned char matters: std::tolower is undefined
        // for a negative char, and UTF-8 bytes from 0x80 up are negative where char is signed.
        std::string LowerAscii(std::string_view text)
        {
            std::string lower(text);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }

        // For method names, so that "post", "Post" and "POST" all end up as one text before
        // MethodCode compares them.
        std::string UpperAscii(std::string_view text)
        {
            std::string upper(text);
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        }

        // Unreserved characters stay; every other byte is %XX.
        std::string EscapeData(std::string_view text)
        {
            // Upper-case digits, so the byte 0xC3 is written as %C3 and not %c3.
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string escaped;
            for (const char c : text)
            {
                // Works on unsigned bytes, since both isalnum and the shift below would go wrong
                // on a negative char. "&" is 0x26, high half 2 and low half 6, giving %26; a
                // character of several UTF-8 bytes gives one %XX for each byte.
                const auto b = static_cast<unsigned char>(c);
                if (std::isalnum(b) || c == '-' || c == '_' || c == '.' || c == '~')
                    escaped += c;
                else
                {
                    escaped += '%';
                    escaped += kHex[b >> 4];
                    escaped += kHex[b & 0x0F];
                }
            }
            return escaped;
        }

        // Copies the text into a new script array, zero bytes included and with no terminator
        // added. An empty text gives an array of length 0.
        ByteArray BytesOf(std::string_view text)
        {
            ByteArray bytes = ByteArray::New(std::intptr_t(text.size()));
            std::copy(text.begin(), text.end(), bytes.Data());
            return bytes;
        }

        // A view into the array's own bytes, not a copy. The caller has to keep the array alive
        // and unchanged for as long as it uses the view.
        std::string_view TextOf(const ByteArray& bytes)
        {
            return std::string_view(reinterpret_cast<const char*>(bytes.Data()), std::size_t(bytes.Length()));
        }

        // Expects the name in upper case. The numbers are those the native setter and getter
        // exchange, so they must agree with the switch in get_method. -1 means that the method has
        // no code and must be sent as custom text: "PATCH" and "DELETE" end up there.
        std::int32_t MethodCode(std::string_view upper)
        {
            if (upper == OrvanWebRequest::kHttpVerbGET)
                return 0;
            if (upper == OrvanWebRequest::kHttpVerbPOST)
                return 1;
            if (upper == OrvanWebRequest::kHttpVerbPUT)
                return 2;
            if (upper == OrvanWebRequest::kHttpVerbHEAD)
                return 3;
            return -1;
        }

        // Shared by the Post overloads that know their content type up front. The type is set on
        // the upload handler rather than as a request header, so it does not pass through
        // SetRequestHeader.
        Ref<OrvanWebRequest> PostWithBody(StringRef url, ByteArray body, const std::string& contentType)
        {
            Ref<OrvanWebRequest> request = OrvanWebRequest::New(url, Scripting::NewString(OrvanWebRequest::kHttpVerbPOST));
            Ref<UploadHandlerRaw> upload = UploadHandlerRaw::New(body);
            upload->set_contentType(Scripting::NewString(contentType));
            request->set_uploadHandler(upload);
            request->set_downloadHandler(DownloadHandlerBuffer::New());
            return request;
        }
    }

    // ---- Handlers

    void DownloadHandler::Dispose() { DOWNLOAD_ICALL("InternalDestroy").Call<void>(Raw(this)); }
    void DownloadHandler::Finalize()
    {
        // The same native destroy as in Dispose, run through the finaliser helper, for a handler
        // that the script never disposed.
        WrapperCalls::FinalizeAfter([this] { DOWNLOAD_ICALL("InternalDestroy").Call<void>(Raw(this)); });
    }

    Ref<DownloadHandlerBuffer> DownloadHandlerBuffer::New()
    {
        // The pattern of every New here: allocate the script object, then run the matching
        // Construct, the function also registered as ".ctor". The object has no native half until
        // Construct has run.
        auto* made = static_cast<DownloadHandlerBuffer*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }
    void DownloadHandlerBuffer::Construct() { DOWNLOAD_ICALL("InternalCreateBuffer").Call<void>(Raw(this)); }

    Ref<DownloadHandlerTexture> DownloadHandlerTexture::New(bool readable)
    {
        auto* made = static_cast<DownloadHandlerTexture*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(readable);
        return made;
    }
    void DownloadHandlerTexture::Construct(bool readable)
    {
        // The native takes a 32-bit integer for the flag, so the bool is widened explicitly to
        // match its signature.
        DOWNLOAD_ICALL("InternalCreateTexture").Call<void>(Raw(this), std::int32_t(readable));
    }

    Ref<DownloadHandlerAudioClip> DownloadHandlerAudioClip::New(Ref<System::String> url, std::int32_t audioType)
    {
        auto* made = static_cast<DownloadHandlerAudioClip*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, audioType);
        return made;
    }
    void DownloadHandlerAudioClip::Construct(Ref<System::String> url, std::int32_t audioType)
    {
        // The handler gets the url as the caller wrote it. Completion happens in the request's
        // set_url and does not reach this copy.
        DOWNLOAD_ICALL("InternalCreateAudioClip").Call<void>(Raw(this), url.Get(), audioType);
    }

    Ref<DownloadHandlerAssetBundle> DownloadHandlerAssetBundle::New(StringRef url, std::uint32_t crc)
    {
        auto* made = static_cast<DownloadHandlerAssetBundle*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, crc);
        return made;
    }
    Ref<DownloadHandlerAssetBundle> DownloadHandlerAssetBundle::New(StringRef url, std::uint32_t version,
                                                                    std::uint32_t crc)
    {
        auto* made = static_cast<DownloadHandlerAssetBundle*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, version, crc);
        return made;
    }
    Ref<DownloadHandlerAssetBundle> DownloadHandlerAssetBundle::New(StringRef url, Hash128 hash, std::uint32_t crc)
    {
        auto* made = static_cast<DownloadHandlerAssetBundle*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, hash, crc);
        return made;
    }
    void DownloadHandlerAssetBundle::Construct(StringRef url, std::uint32_t crc)
    {
        // Without a version or hash a different native is called than in the two overloads below.
        DOWNLOAD_ICALL("InternalCreateAssetBundle").Call<void>(Raw(this), url.Get(), crc);
    }
    void DownloadHandlerAssetBundle::Construct(StringRef url, std::uint32_t version, std::uint32_t crc)
    {
        // A version is carried as a hash with the number in the last word: version 3 becomes {0,
        // 0, 0, 3}. Both forms therefore share one native.
        Construct(url, Hash128{0, 0, 0, version}, crc);
    }
    void DownloadHandlerAssetBundle::Construct(StringRef url, Hash128 hash, std::uint32_t crc)
    {
        // The hash is passed by address. It points at this function's own parameter, which lives
        // until the call returns.
        DOWNLOAD_ICALL("INTERNAL_CALL_InternalCreateAssetBundle").Call<void>(Raw(this), url.Get(), &hash, crc);
    }

    void UploadHandler::Dispose() { UPLOAD_ICALL("InternalDestroy").Call<void>(Raw(this)); }
    void UploadHandler::Finalize()
    {
        // Mirrors the download side: the native half is destroyed even when the script forgot to
        // dispose the handler.
        WrapperCalls::FinalizeAfter([this] { UPLOAD_ICALL("InternalDestroy").Call<void>(Raw(this)); });
    }

    Ref<UploadHandlerRaw> UploadHandlerRaw::New(ByteArray data)
    {
        auto* made = static_cast<UploadHandlerRaw*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(data);
        return made;
    }
    // The array's length is not checked here. The tests expect a zero-length body to be refused
    // with an ArgumentException, which comes from the native side.
    void UploadHandlerRaw::Construct(ByteArray data) { UPLOAD_ICALL("InternalCreateRaw").Call<void>(Raw(this), data.Get()); }
    void UploadHandlerRaw::SetContentType(StringRef value)
    {
        // Written out because this native is registered under UploadHandlerRaw, while UPLOAD_ICALL
        // would look in UploadHandler.
        ORVAN_ENGINE_ICALL("OrvanEngine.Networking.UploadHandlerRaw", "InternalSetContentType")
            .Call<void>(Raw(this), value.Get());
    }

    // ---- Construction and factories

    Ref<OrvanWebRequest> OrvanWebRequest::New()
    {
        auto* made = static_cast<OrvanWebRequest*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }
    Ref<OrvanWebRequest> OrvanWebRequest::New(StringRef url)
    {
        auto* made = static_cast<OrvanWebRequest*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url);
        return made;
    }
    Ref<OrvanWebRequest> OrvanWebRequest::New(StringRef url, StringRef method)
    {
        auto* made = static_cast<OrvanWebRequest*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, method);
        return made;
    }
    Ref<OrvanWebRequest> OrvanWebRequest::New(StringRef url, StringRef method, Ref<DownloadHandler> downloadHandler,
                                              Ref<UploadHandler> uploadHandler)
    {
        auto* made = static_cast<OrvanWebRequest*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(url, method, downloadHandler, uploadHandler);
        return made;
    }

    void OrvanWebRequest::Construct()
    {
        // The native request must exist first: the url, method and handler setters that the longer
        // overloads run afterwards all work on it.
        InternalCreate();
        // A new request owns both handlers, so Dispose destroys them unless the script turns a
        // flag off.
        m_OwnsDownloadHandler = true;
        m_OwnsUploadHandler = true;
    }
    void OrvanWebRequest::Construct(StringRef url)
    {
        Construct();
        set_url(url);
    }
    void OrvanWebRequest::Construct(StringRef url, StringRef method)
    {
        Construct(url);
        set_method(method);
    }
    void OrvanWebRequest::Construct(StringRef url, StringRef method, Ref<DownloadHandler> downloadHandler,
                                    Ref<UploadHandler> uploadHandler)
    {
        // The overloads build on one another, so the order is fixed: create, url, method,
        // handlers. A null url or an empty method raises before any handler is attached.
        Construct(url, method);
        // Null is a normal value here; Get passes it for the upload handler, and the request then
        // reports none.
        set_downloadHandler(downloadHandler);
        set_uploadHandler(uploadHandler);
    }

    Ref<OrvanWebRequest> OrvanWebRequest::Get(StringRef url)
    {
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerBuffer::New(), nullptr);
    }
    // Delete and Head attach no handlers, so get_downloadHandler has nothing to return for them
    // until the script sets one.
    Ref<OrvanWebRequest> OrvanWebRequest::Delete(StringRef url) { return New(url, Scripting::NewString(kHttpVerbDELETE)); }
    Ref<OrvanWebRequest> OrvanWebRequest::Head(StringRef url) { return New(url, Scripting::NewString(kHttpVerbHEAD)); }
    Ref<OrvanWebRequest> OrvanWebRequest::Put(StringRef url, ByteArray bodyData)
    {
        // The arguments are evaluated before New runs. If the upload handler refuses the body, the
        // exception leaves before a request has been created.
        return New(url, Scripting::NewString(kHttpVerbPUT), DownloadHandlerBuffer::New(), UploadHandlerRaw::New(bodyData));
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Put(StringRef url, StringRef bodyData)
    {
        // The text is sent as plain UTF-8 bytes. Unlike Post with a string, nothing is
        // url-encoded.
        return Put(url, BytesOf(Utf8(bodyData)));
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Post(StringRef url, StringRef postData)
    {
        // The whole string goes through the encoder at once, so the caller passes unescaped text.
        // Already separated fields belong in the FormFields overload, which escapes each key and
        // value on its own.
        return PostWithBody(url, BytesOf(WWWTranscoder::URLEncode(Utf8(postData))), kFormUrlEncoded);
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Post(StringRef url, Ref<WWWForm> formData)
    {
        Ref<OrvanWebRequest> request = New(url, Scripting::NewString(kHttpVerbPOST));
        // The form supplies finished bytes, and its headers below describe them. PostWithBody is
        // not used because the content type arrives among those headers.
        request->set_uploadHandler(UploadHandlerRaw::New(formData->get_data()));
        request->set_downloadHandler(DownloadHandlerBuffer::New());
        // The dictionary outlives the walk: the entries belong to it.
        const HeaderDictionary headers = formData->get_headers();
        // Goes through the same checks as a script's own headers, so a name on the refused list
        // would raise here too.
        for (const HeaderDictionary::Entry& header : headers.Entries())
            request->SetRequestHeader(Scripting::NewString(header.first), Scripting::NewString(header.second));
        return request;
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Post(StringRef url, const FormFields& formFields)
    {
        // An application/x-www-form-urlencoded body: fields joined by "&", in the order of
        // formFields.
        return PostWithBody(url, SerializeSimpleForm(formFields), kFormUrlEncoded);
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Post(StringRef url, const FormSections& multipartFormSections)
    {
        // A fresh boundary for every post; use the overload below to choose one.
        return Post(url, multipartFormSections, GenerateBoundary());
    }
    Ref<OrvanWebRequest> OrvanWebRequest::Post(StringRef url, const FormSections& multipartFormSections,
                                               ByteArray boundary)
    {
        // Body and content type must use the same boundary, or the receiver cannot find the
        // sections. That is why it is passed in once and used for both.
        const ByteArray body = SerializeFormSections(multipartFormSections, boundary);
        return PostWithBody(url, body, kMultipartPrefix + std::string(TextOf(boundary)));
    }

    // ---- Form bodies

    ByteArray OrvanWebRequest::GenerateBoundary()
    {
        // The boundary must not occur inside a section's data, because the receiver would split
        // there. Forty characters out of 62 make a chance match extremely unlikely.
        ByteArray boundary = ByteArray::New(40);
        for (std::int32_t i = 0; i < 40; ++i)
        {
            // Draws one of 62 numbers, 48 to 109, which the two steps below spread over digits,
            // capitals and small letters. The upper bound has to be exclusive: 110 would end up as
            // 123, which is "{".
            std::int32_t r = Random::Range(48, 110);
            // 48 to 57 are already the digits. From 58 on, 7 is added to jump the signs between
            // "9" and "A": 58 becomes 65, "A", and 83 becomes 90, "Z".
            if (r >= 58)
                r += 7;
            // Tests the shifted value, so it must follow the step above. It jumps the signs
            // between "Z" and "a": 84 became 91 and is now 97, "a"; 109 became 116 and is now 122,
            // "z".
            if (r > 90)
                r += 6;
            boundary[i] = static_cast<std::uint8_t>(r);
        }
        return boundary;
    }

    ByteArray OrvanWebRequest::SerializeSimpleForm(const FormFields& formFields)
    {
        std::string text;
        for (const auto& [key, value] : formFields)
        {
            // The separator goes in front of each field but the first, so there is no trailing
            // "&". No fields give an empty body.
            if (!text.empty())
                text += '&';
            // Key and value are escaped separately, so an "&" or "=" inside them cannot be taken
            // for a separator. {"a b", "1&2"} gives a%20b=1%262.
            text += EscapeData(key);
            text += '=';
            text += EscapeData(value);
        }
        return BytesOf(text);
    }

    ByteArray OrvanWebRequest::SerializeFormSections(const FormSections& multipartFormSections, ByteArray boundary)
    {
        // A view into the boundary array, which the parameter keeps alive until the function
        // returns.
        const std::string_view boundaryText = TextOf(boundary);
        std::string body;
        for (const IMultipartFormSection* section : multipartFormSections)
        {
            const std::string name = section->sectionName();
            const std::string fileName = section->fileName();
            const std::string contentType = section->contentType();
            std::string header = "Content-Disposition: ";
            // The file name decides the kind: with one the section is written as "file", without
            // one as "form-data". An empty name, file name or content type is simply left out of
            // the header.
            header += fileName.empty() ? "form-data" : "file";
            if (!name.empty())
                header += "; name=\"" + name + "\"";
            if (!fileName.empty())
                header += "; filename=\"" + fileName + "\"";
            // Ends the disposition line. The optional Content-Type line brings its own break, so
            // the header finishes with exactly one either way.
            header += kLineBreak;
            if (!contentType.empty())
                header += "Content-Type: " + contentType + kLineBreak;
            // One section is: dashes and boundary, header lines, an empty line, the data, a line
            // break. The break after the header block makes the empty line that separates head
            // from data.
            body += "--";
            body += boundaryText;
            body += kLineBreak;
            body += header;
            body += kLineBreak;
            // Appended as raw bytes, with no escaping or text conversion, so binary files pass
            // through unchanged.
            body += section->sectionData();
            body += kLineBreak;
        }
        // The closing boundary has dashes on both sides. It is written even for an empty list,
        // whose body is then just this line.
        body += "--";
        body += boundaryText;
        body += "--";
        body += kLineBreak;
        return BytesOf(body);
    }

    // ---- Request operations

    bool OrvanWebRequest::IsHeaderNameLegal(std::string_view name)
    {
        // Lowered once for both comparisons below, since header names do not depend on letter
        // case.
        const std::string lower = LowerAscii(name);
        // Refuses control characters, the space (32) and DEL. The cast keeps bytes from 0x80 up
        // from counting as negative and so as below 33. An empty name would pass here;
        // SetRequestHeader refuses it earlier.
        for (const char c : lower)
            if (static_cast<unsigned char>(c) < 33 || c == 127)
                return false;
        for (const char* prefix : kForbiddenHeaderPrefixes)
            if (lower.starts_with(prefix))
                return false;
        // Whole names are compared, so "host" is refused while a longer name such as "x-host" is
        // not.
        return std::none_of(std::begin(kForbiddenHeaderKeys), std::end(kForbiddenHeaderKeys),
                            [&lower](const char* key) { return lower == key; });
    }

    bool OrvanWebRequest::IsHeaderValueLegal(std::string_view value)
    {
        // One lower limit than for names, so a space is allowed. Line breaks and tabs are refused,
        // which keeps a value from starting a header line of its own. An empty value passes.
        return std::none_of(value.begin(), value.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    }

    std::string OrvanWebRequest::CompleteUrl(std::string_view url)
    {
        static const std::regex kSchemeless(R"(^[A-Za-z0-9\-\.]+(:[0-9]+)?([/?#].*)?$)");
        if (url.starts_with("//"))
            return std::string(kDefaultScheme) + ":" + std::string(url);
        if (url.starts_with("/"))
            return std::string(kDefaultScheme) + "://" + kDefaultHost + std::string(url);
        if (std::regex_match(url.begin(), url.end(), kSchemeless))
            return std::string(kDefaultScheme) + "://" + std::string(url);
        // Whatever fits no pattern goes on unchanged, a url with its scheme and an empty text
        // included. Nothing here decides whether it is valid.
        return std::string(url);
    }

    // Read back from the native request, which was given the completed url and not the text the
    // script wrote.
    StringRef OrvanWebRequest::get_url() { return As<System::String>(REQUEST_ICALL("InternalGetUrl").Call<ScriptingStringPtr>(Raw(this))); }
    void OrvanWebRequest::set_url(StringRef value)
    {
        // Must come before the conversion to UTF-8. Null raises a NullReferenceException here,
        // whereas set_method answers null with an ArgumentException.
        if (value == nullptr)
            ThrowScriptingNullReference();
        REQUEST_ICALL("InternalSetUrl").Call<void>(Raw(this), Scripting::NewString(CompleteUrl(Utf8(value))).Get());
    }

    StringRef OrvanWebRequest::get_method()
    {
        // The reverse of MethodCode; the two lists of numbers have to change together.
        switch (REQUEST_ICALL("InternalGetMethod").Call<std::int32_t>(Raw(this)))
        {
        case 0:
            return Scripting::NewString(kHttpVerbGET);
        case 1:
            return Scripting::NewString(kHttpVerbPOST);
        case 2:
            return Scripting::NewString(kHttpVerbPUT);
        case 3:
            return Scripting::NewString(kHttpVerbHEAD);
        // Any other code means a custom text. The loopback test expects 4 for "PATCH", and the
        // text itself is kept by a second native.
        default:
            return As<System::String>(REQUEST_ICALL("InternalGetCustomMethod").Call<ScriptingStringPtr>(Raw(this)));
        }
    }

    void OrvanWebRequest::set_method(StringRef value)
    {
        // Null is folded into the empty text, so one check and one message cover both.
        const std::string text = value == nullptr ? std::string() : Utf8(value);
        if (text.empty())
            RaiseArgumentException("%s", "Cannot set a OrvanWebRequest's method to an empty or null string");
        // Upper-cased before the lookup, and the same text is stored for a custom method, so
        // "patch" is sent as "PATCH".
        const std::string upper = UpperAscii(text);
        const std::int32_t code = MethodCode(upper);
        if (code >= 0)
            REQUEST_ICALL("InternalSetMethod").Call<void>(Raw(this), code);
        else
            REQUEST_ICALL("InternalSetCustomMethod").Call<void>(Raw(this), Scripting::NewString(upper).Get());
    }

    Ref<System::Object> OrvanWebRequest::Send()
    {
        // The engine's operation comes back typed as a plain object. A script that wants to wait
        // on it casts it to AsyncOperation.
        return As<System::Object>(REQUEST_ICALL("InternalBegin").Call<ScriptingObjectPtr>(Raw(this)));
    }
    void OrvanWebRequest::Abort() { REQUEST_ICALL("InternalAbort").Call<void>(Raw(this)); }

    void OrvanWebRequest::SetRequestHeader(StringRef name, StringRef value)
    {
        // The checks run from the outside in: missing name, missing value, illegal name, illegal
        // value. Each one raises, so the native call is reached only when all four pass, and a
        // refused header changes nothing on the request.
        const std::string nameText = name == nullptr ? std::string() : Utf8(name);
        if (nameText.empty())
            RaiseArgumentException("%s", "Cannot set a Request Header with a null or empty name");
        // Has to precede the value check below, which converts the value to UTF-8. An empty value
        // is not null and is accepted.
        if (value == nullptr)
            RaiseArgumentException("%s", "Cannot set a Request header with a null");
        if (!IsHeaderNameLegal(nameText))
            RaiseArgumentException("Cannot set Request Header %s - name contains illegal characters or is not user-overridable",
                                   nameText.c_str());
        if (!IsHeaderValueLegal(Utf8(value)))
            RaiseArgumentException("%s", "Cannot set Request Header - value contains illegal characters");
        // The native receives the caller's own strings. The lowered copy served for comparison
        // alone, so the name keeps its spelling.
        REQUEST_ICALL("InternalSetRequestHeader").Call<void>(Raw(this), name.Get(), value.Get());
    }

    StringRef OrvanWebRequest::GetRequestHeader(StringRef name)
    {
        return As<System::String>(REQUEST_ICALL("GetRequestHeader").Call<ScriptingStringPtr>(Raw(this), name.Get()));
    }
    StringRef OrvanWebRequest::GetResponseHeader(StringRef name)
    {
        return As<System::String>(REQUEST_ICALL("GetResponseHeader").Call<ScriptingStringPtr>(Raw(this), name.Get()));
    }

    std::optional<HeaderDictionary> OrvanWebRequest::GetResponseHeaders()
    {
        const Scripting::ArrayRef<StringRef> keys(
            static_cast<System::Array*>(REQUEST_ICALL("InternalGetResponseHeaderKeys").Call<ScriptingArrayPtr>(Raw(this))));
        // No key array means that there is no response yet, which is reported differently from a
        // response without headers: nullopt against an empty dictionary.
        if (keys == nullptr)
            return std::nullopt;
        HeaderDictionary headers;
        for (std::int32_t i = 0; i < keys.Length(); ++i)
        {
            const StringRef value = GetResponseHeader(keys[i]);
            // A listed key whose value comes back as null is kept with an empty text rather than
            // dropped.
            headers.Set(Utf8(keys[i]), value == nullptr ? std::string() : Utf8(value));
        }
        return headers;
    }

    Ref<OrvanWebRequest> OrvanWebRequest::GetTexture(StringRef url, bool readable)
    {
        // The Get variants below differ only in the download handler they attach. It is owned by
        // the request, so a script that needs it after Dispose has to clear ownsDownloadHandler
        // first.
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerTexture::New(readable), nullptr);
    }
    Ref<OrvanWebRequest> OrvanWebRequest::GetAudioClip(StringRef url, std::int32_t audioType)
    {
        // The url is used twice: the request completes its copy, the handler takes it as written.
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerAudioClip::New(url, audioType), nullptr);
    }

    Ref<OrvanWebRequest> OrvanWebRequest::GetAssetBundle(StringRef url, std::uint32_t crc)
    {
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerAssetBundle::New(url, crc), nullptr);
    }
    Ref<OrvanWebRequest> OrvanWebRequest::GetAssetBundle(StringRef url, std::uint32_t version, std::uint32_t crc)
    {
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerAssetBundle::New(url, version, crc), nullptr);
    }
    Ref<OrvanWebRequest> OrvanWebRequest::GetAssetBundle(StringRef url, Hash128 hash, std::uint32_t crc)
    {
        return New(url, Scripting::NewString(kHttpVerbGET), DownloadHandlerAssetBundle::New(url, hash, crc), nullptr);
    }

    bool OrvanWebRequest::get_isModifiable()
    {
        // The natives answer yes or no as a 32-bit integer. It is read at that width and compared
        // with zero, here and in the other bool getters.
        return REQUEST_ICALL("get_isModifiable").Call<std::int32_t>(Raw(this)) != 0;
    }
    float OrvanWebRequest::get_uploadProgress() { return REQUEST_ICALL("get_uploadProgress").Call<float>(Raw(this)); }
    float OrvanWebRequest::get_downloadProgress() { return REQUEST_ICALL("get_downloadProgress").Call<float>(Raw(this)); }
    std::uint64_t OrvanWebRequest::get_uploadedBytes()
    {
        return REQUEST_ICALL("get_uploadedBytes").Call<std::uint64_t>(Raw(this));
    }
    std::uint64_t OrvanWebRequest::get_downloadedBytes()
    {
        return REQUEST_ICALL("get_downloadedBytes").Call<std::uint64_t>(Raw(this));
    }
    std::int32_t OrvanWebRequest::get_redirectLimit()
    {
        return REQUEST_ICALL("get_redirectLimit").Call<std::int32_t>(Raw(this));
    }
    void OrvanWebRequest::set_redirectLimit(std::int32_t value)
    {
        // No range check on this side: the tests expect 128 to be accepted and 129 to raise an
        // ArgumentException from the native.
        REQUEST_ICALL("set_redirectLimit").Call<void>(Raw(this), value);
    }
    bool OrvanWebRequest::get_chunkedTransfer()
    {
        return REQUEST_ICALL("get_chunkedTransfer").Call<std::int32_t>(Raw(this)) != 0;
    }
    void OrvanWebRequest::set_chunkedTransfer(bool value)
    {
        REQUEST_ICALL("set_chunkedTransfer").Call<void>(Raw(this), std::int32_t(value));
    }
    bool OrvanWebRequest::get_useHttpContinue()
    {
        return REQUEST_ICALL("get_useHttpContinue").Call<std::int32_t>(Raw(this)) != 0;
    }
    void OrvanWebRequest::set_useHttpContinue(bool value)
    {
        REQUEST_ICALL("set_useHttpContinue").Call<void>(Raw(this), std::int32_t(value));
    }

    // Static and independent of any request. "No Error" is written here; the table is asked only
    // for codes from the unknown error up to the failed login.
    StringRef OrvanWebRequest::GetErrorDescription(std::int32_t errorCode)
    {
        // The transport's own table, so the texts match what `error` reports.
        const char* text = errorCode == kWebErrorNone ? "No Error"
                           : errorCode >= kWebErrorUnknown && errorCode <= kWebErrorLoginFailed
                               ? GetWebErrorMessage(errorCode)
                               : nullptr;
        // The fallback serves codes outside the range, such as 28 or -1, and also a code inside it
        // for which the table returns no text. A script therefore gets a string for any number.
        return Scripting::NewString(text != nullptr ? text : GetWebErrorMessage(kWebErrorUnknown));
    }

    bool OrvanWebRequest::get_isDone() { return REQUEST_ICALL("get_isDone").Call<std::int32_t>(Raw(this)) != 0; }
    bool OrvanWebRequest::get_isError() { return REQUEST_ICALL("get_isError").Call<std::int32_t>(Raw(this)) != 0; }
    StringRef OrvanWebRequest::get_error() { return As<System::String>(REQUEST_ICALL("get_error").Call<ScriptingStringPtr>(Raw(this))); }
    std::int64_t OrvanWebRequest::get_responseCode() { return REQUEST_ICALL("get_responseCode").Call<std::int64_t>(Raw(this)); }
    Ref<DownloadHandler> OrvanWebRequest::get_downloadHandler()
    {
        // The native request holds the link to its handler, so this works only while the request
        // has not been destroyed. Dispose depends on that.
        return As<DownloadHandler>(REQUEST_ICALL("get_downloadHandler").Call<ScriptingObjectPtr>(Raw(this)));
    }
    void OrvanWebRequest::set_downloadHandler(Ref<DownloadHandler> value)
    {
        // Replacing a handler does not dispose the previous one. Dispose later reaches just the
        // handler that is attached at that moment.
        REQUEST_ICALL("set_downloadHandler").Call<void>(Raw(this), Raw(value.Get()));
    }
    Ref<UploadHandler> OrvanWebRequest::get_uploadHandler()
    {
        return As<UploadHandler>(REQUEST_ICALL("get_uploadHandler").Call<ScriptingObjectPtr>(Raw(this)));
    }
    void OrvanWebRequest::set_uploadHandler(Ref<UploadHandler> value)
    {
        REQUEST_ICALL("set_uploadHandler").Call<void>(Raw(this), Raw(value.Get()));
    }

    void OrvanWebRequest::InternalCreate() { REQUEST_ICALL("InternalCreate").Call<void>(Raw(this)); }
    void OrvanWebRequest::InternalDestroy() { REQUEST_ICALL("InternalDestroy").Call<void>(Raw(this)); }

    // The runtime keeps no finalisation list to leave: a finaliser after a
    // dispose finds the pointer cleared and does nothing.
    void OrvanWebRequest::Dispose()
    {
        // Handlers go first, because they are looked up through the native request, which the last
        // step destroys. On a request already disposed this lookup raises a
        // NullReferenceException. A lent handler is left untouched and stays with the script.
        if (m_OwnsDownloadHandler)
            if (const Ref<DownloadHandler> download = get_downloadHandler(); download != nullptr)
                download->Dispose();
        // The flags are independent: a script can keep the download handler and still have the
        // upload handler destroyed. A request without an upload handler, such as one from Get,
        // skips this step.
        if (m_OwnsUploadHandler)
            if (const Ref<UploadHandler> upload = get_uploadHandler(); upload != nullptr)
                upload->Dispose();
        InternalDestroy();
    }

    void OrvanWebRequest::Finalize()
    {
        // Destroys the request alone. Unlike Dispose it does not touch the handlers, which have
        // finalisers of their own.
        WrapperCalls::FinalizeAfter([this] { InternalDestroy(); });
    }
}

namespace OrvanEngine
{
    // Publishes the classes to the scripting image. Each derived class needs the registered class
    // of its base as parent, so the two base handlers come before their subclasses. The blocks
    // keep the builders apart and let only the two parents out.
    void RegisterWebRequestClasses(ScriptingImagePtr image)
    {
        using namespace Networking;
        constexpr char kNamespace[] = "OrvanEngine.Networking";
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        ScriptingClassPtr download;
        {
            Scripting::ClassBuilder<DownloadHandler> builder(image, kNamespace, "DownloadHandler", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            // Kept outside the block because the four download handlers below name it as their
            // parent.
            download = builder.Register();
        }
        {
            Scripting::ClassBuilder<DownloadHandlerBuffer> builder(image, kNamespace, "DownloadHandlerBuffer", download);
            builder.Method<&DownloadHandlerBuffer::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<DownloadHandlerTexture> builder(image, kNamespace, "DownloadHandlerTexture", download);
            builder.Method<&DownloadHandlerTexture::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<DownloadHandlerAudioClip> builder(image, kNamespace, "DownloadHandlerAudioClip",
                                                                      download);
            builder.Method<&DownloadHandlerAudioClip::Construct>(".ctor");
            builder.Register();
        }
        {
            using Bundle = DownloadHandlerAssetBundle;
            Scripting::ClassBuilder<Bundle> builder(image, kNamespace, "DownloadHandlerAssetBundle", download);
            // Construct is overloaded, so the cast picks the one meant. All three are registered
            // as ".ctor" and told apart by their parameters.
            builder.Method<static_cast<void (Bundle::*)(StringRef, std::uint32_t)>(&Bundle::Construct)>(".ctor");
            builder.Method<static_cast<void (Bundle::*)(StringRef, std::uint32_t, std::uint32_t)>(&Bundle::Construct)>(
                ".ctor");
            builder.Method<static_cast<void (Bundle::*)(StringRef, Hash128, std::uint32_t)>(&Bundle::Construct)>(
                ".ctor");
            builder.Register();
        }
        ScriptingClassPtr upload;
        {
            Scripting::ClassBuilder<UploadHandler> builder(image, kNamespace, "UploadHandler", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            ORVAN_SCRIPTING_METHOD(builder, set_contentType);
            // The empty getter name makes the property write-only for scripts.
            builder.Property("contentType", "", "set_contentType");
            upload = builder.Register();
        }
        {
            Scripting::ClassBuilder<UploadHandlerRaw> builder(image, kNamespace, "UploadHandlerRaw", upload);
            builder.Method<&UploadHandlerRaw::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<OrvanWebRequest> builder(image, kNamespace, "OrvanWebRequest", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            // The names are given as text, apart from the C++ members they point to, and the
            // fields are marked private: scripts go through the owns properties instead.
            builder.Field("m_OwnsDownloadHandler", &OrvanWebRequest::m_OwnsDownloadHandler, kFieldAttributePrivate);
            builder.Field("m_OwnsUploadHandler", &OrvanWebRequest::m_OwnsUploadHandler, kFieldAttributePrivate);
            builder.Method<static_cast<void (OrvanWebRequest::*)()>(&OrvanWebRequest::Construct)>(".ctor");
            builder.Method<static_cast<void (OrvanWebRequest::*)(StringRef)>(&OrvanWebRequest::Construct)>(".ctor");
            builder.Method<static_cast<void (OrvanWebRequest::*)(StringRef, StringRef)>(&OrvanWebRequest::Construct)>(
                ".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_url);
            ORVAN_SCRIPTING_METHOD(builder, set_url);
            ORVAN_SCRIPTING_METHOD(builder, get_method);
            ORVAN_SCRIPTING_METHOD(builder, set_method);
            ORVAN_SCRIPTING_METHOD(builder, Send);
            ORVAN_SCRIPTING_METHOD(builder, Abort);
            ORVAN_SCRIPTING_METHOD(builder, SetRequestHeader);
            ORVAN_SCRIPTING_METHOD(builder, GetRequestHeader);
            ORVAN_SCRIPTING_METHOD(builder, GetResponseHeader);
            ORVAN_SCRIPTING_METHOD(builder, get_isDone);
            ORVAN_SCRIPTING_METHOD(builder, get_isError);
            ORVAN_SCRIPTING_METHOD(builder, get_error);
            ORVAN_SCRIPTING_METHOD(builder, get_responseCode);
            ORVAN_SCRIPTING_METHOD(builder, get_downloadHandler);
            ORVAN_SCRIPTING_METHOD(builder, set_downloadHandler);
            ORVAN_SCRIPTING_METHOD(builder, get_uploadHandler);
            ORVAN_SCRIPTING_METHOD(builder, set_uploadHandler);
            ORVAN_SCRIPTING_METHOD(builder, get_ownsDownloadHandler);
            ORVAN_SCRIPTING_METHOD(builder, set_ownsDownloadHandler);
            ORVAN_SCRIPTING_METHOD(builder, get_ownsUploadHandler);
            ORVAN_SCRIPTING_METHOD(builder, set_ownsUploadHandler);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            // The cast fixes the exact signature, and the flags mark the method static, since it
            // needs no request to be called on.
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef)>(&OrvanWebRequest::Get)>(
                "Get", kMethodAttributePublic | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Delete);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Head);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GenerateBoundary);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetErrorDescription);
            // Default arguments are not part of a function's type, so the one-argument form has to
            // exist as an overload of its own to be registered next to the two-argument one.
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef)>(&OrvanWebRequest::GetTexture)>(
                "GetTexture", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef, bool)>(&OrvanWebRequest::GetTexture)>(
                "GetTexture", kMethodAttributePublic | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetAudioClip);
            constexpr auto kStatic = kMethodAttributePublic | kMethodAttributeStatic;
            // Four forms under one name: url; url and version; url, version and checksum; url,
            // hash and checksum. The casts must follow the declared overloads exactly or the code
            // does not compile.
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef)>(&OrvanWebRequest::GetAssetBundle)>(
                "GetAssetBundle", kStatic);
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef, std::uint32_t)>(
                &OrvanWebRequest::GetAssetBundle)>("GetAssetBundle", kStatic);
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef, std::uint32_t, std::uint32_t)>(
                &OrvanWebRequest::GetAssetBundle)>("GetAssetBundle", kStatic);
            builder.Method<static_cast<Ref<OrvanWebRequest> (*)(StringRef, Hash128, std::uint32_t)>(
                &OrvanWebRequest::GetAssetBundle)>("GetAssetBundle", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, get_isModifiable);
            ORVAN_SCRIPTING_METHOD(builder, get_uploadProgress);
            ORVAN_SCRIPTING_METHOD(builder, get_downloadProgress);
            ORVAN_SCRIPTING_METHOD(builder, get_uploadedBytes);
            ORVAN_SCRIPTING_METHOD(builder, get_downloadedBytes);
            ORVAN_SCRIPTING_METHOD(builder, get_redirectLimit);
            ORVAN_SCRIPTING_METHOD(builder, set_redirectLimit);
            ORVAN_SCRIPTING_METHOD(builder, get_chunkedTransfer);
            ORVAN_SCRIPTING_METHOD(builder, set_chunkedTransfer);
            ORVAN_SCRIPTING_METHOD(builder, get_useHttpContinue);
            ORVAN_SCRIPTING_METHOD(builder, set_useHttpContinue);
            // Properties refer to their accessors by text, so each name must match a method
            // registered above; the compiler does not catch a mismatch. An entry without a setter
            // is read-only for scripts.
            builder.Property("url", "get_url", "set_url")
                .Property("method", "get_method", "set_method")
                .Property("isDone", "get_isDone")
                .Property("isError", "get_isError")
                .Property("error", "get_error")
                .Property("responseCode", "get_responseCode")
                .Property("isModifiable", "get_isModifiable")
                .Property("uploadProgress", "get_uploadProgress")
                .Property("downloadProgress", "get_downloadProgress")
                .Property("uploadedBytes", "get_uploadedBytes")
                .Property("downloadedBytes", "get_downloadedBytes")
                .Property("redirectLimit", "get_redirectLimit", "set_redirectLimit")
                .Property("chunkedTransfer", "get_chunkedTransfer", "set_chunkedTransfer")
                .Property("useHttpContinue", "get_useHttpContinue", "set_useHttpContinue")
                .Property("downloadHandler", "get_downloadHandler", "set_downloadHandler")
                .Property("uploadHandler", "get_uploadHandler", "set_uploadHandler")
                .Property("ownsDownloadHandler", "get_ownsDownloadHandler", "set_ownsDownloadHandler")
                .Property("ownsUploadHandler", "get_ownsUploadHandler", "set_ownsUploadHandler");
            builder.Register();
        }
    }
}
