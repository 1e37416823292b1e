#pragma once
// The script-side web request ("OrvanEngine.dll", OrvanEngine.Networking):
// OrvanWebRequest with its body source (UploadHandler, UploadHandlerRaw) and
// sinks (DownloadHandler, DownloadHandlerBuffer, DownloadHandlerTexture,
// DownloadHandlerAudioClip, DownloadHandlerAssetBundle). Each object owns one native
// object through m_Ptr, which the create calls write and the destroy calls
// clear, so a second destroy does nothing. The script side adds the
// factories, URL completion, the method mapping, the header checks, the
// response-header table and the form bodies. Main thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvanEngine::Networking
{
    class DownloadHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(DownloadHandler)
    public:
        void Dispose();
        void Finalize();

        Scripting::NativeInt m_Ptr;
    };

    class DownloadHandlerBuffer : public DownloadHandler
    {
        ORVAN_SCRIPTING_CLASS(DownloadHandlerBuffer)
    public:
        static Scripting::Ref<DownloadHandlerBuffer> New();
        void Construct();
    };

    // Decodes the body into a texture; the flag asks for a readable one.
    class DownloadHandlerTexture : public DownloadHandler
    {
        ORVAN_SCRIPTING_CLASS(DownloadHandlerTexture)
    public:
        static Scripting::Ref<DownloadHandlerTexture> New(bool readable);
        void Construct(bool readable);
    };

    // Decodes the body into an audio clip of the type (an AudioType).
    class DownloadHandlerAudioClip : public DownloadHandler
    {
        ORVAN_SCRIPTING_CLASS(DownloadHandlerAudioClip)
    public:
        static Scripting::Ref<DownloadHandlerAudioClip> New(Scripting::Ref<System::String> url, std::int32_t audioType);
        void Construct(Scripting::Ref<System::String> url, std::int32_t audioType);
    };

    // Reads the body as an asset bundle, checked against the CRC (0: none);
    // a version or hash names the bundle's entry in the cache.
    class DownloadHandlerAssetBundle : public DownloadHandler
    {
        ORVAN_SCRIPTING_CLASS(DownloadHandlerAssetBundle)
    public:
        using StringRef = Scripting::Ref<System::String>;
        static Scripting::Ref<DownloadHandlerAssetBundle> New(StringRef url, std::uint32_t crc);
        static Scripting::Ref<DownloadHandlerAssetBundle> New(StringRef url, std::uint32_t version, std::uint32_t crc);
        static Scripting::Ref<DownloadHandlerAssetBundle> New(StringRef url, Hash128 hash, std::uint32_t crc);
        void Construct(StringRef url, std::uint32_t crc);
        void Construct(StringRef url, std::uint32_t version, std::uint32_t crc);
        void Construct(StringRef url, Hash128 hash, std::uint32_t crc);
    };

    class UploadHandler : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(UploadHandler)
    public:
        void Dispose();
        void Finalize();
        void set_contentType(Scripting::Ref<System::String> value) { SetContentType(value); }

        Scripting::NativeInt m_Ptr;

    protected:
        // The base keeps no content type.
        virtual void SetContentType(Scripting::Ref<System::String>) {}
    };

    class UploadHandlerRaw : public UploadHandler
    {
        ORVAN_SCRIPTING_CLASS(UploadHandlerRaw)
    public:
        // An empty array raises System.ArgumentException natively.
        static Scripting::Ref<UploadHandlerRaw> New(ByteArray data);
        void Construct(ByteArray data);

    protected:
        void SetContentType(Scripting::Ref<System::String> value) override;
    };

    // A part of a multipart form body.
    class IMultipartFormSection
    {
    public:
        virtual std::string sectionName() const = 0;
        virtual std::string sectionData() const = 0;
        virtual std::string fileName() const = 0;
        virtual std::string contentType() const = 0;

    protected:
        ~IMultipartFormSection() = default;
    };

    class OrvanWebRequest : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(OrvanWebRequest)
    public:
        enum class OrvanWebRequestMethod : std::int32_t
        {
            Get = 0,
            Post = 1,
            Put = 2,
            Head = 3,
            Custom = 4,
        };
        using StringRef = Scripting::Ref<System::String>;
        using FormFields = std::vector<std::pair<std::string, std::string>>;
        using FormSections = std::vector<const IMultipartFormSection*>;

        static constexpr char kHttpVerbGET[] = "GET";
        static constexpr char kHttpVerbHEAD[] = "HEAD";
        static constexpr char kHttpVerbPOST[] = "POST";
        static constexpr char kHttpVerbPUT[] = "PUT";
        static constexpr char kHttpVerbCREATE[] = "CREATE";
        static constexpr char kHttpVerbDELETE[] = "DELETE";

        static Scripting::Ref<OrvanWebRequest> New();
        static Scripting::Ref<OrvanWebRequest> New(StringRef url);
        static Scripting::Ref<OrvanWebRequest> New(StringRef url, StringRef method);
        static Scripting::Ref<OrvanWebRequest> New(StringRef url, StringRef method,
                                                   Scripting::Ref<DownloadHandler> downloadHandler,
                                                   Scripting::Ref<UploadHandler> uploadHandler);
        void Construct();
        void Construct(StringRef url);
        void Construct(StringRef url, StringRef method);
        void Construct(StringRef url, StringRef method, Scripting::Ref<DownloadHandler> downloadHandler,
                       Scripting::Ref<UploadHandler> uploadHandler);

        static Scripting::Ref<OrvanWebRequest> Get(StringRef url);
        static Scripting::Ref<OrvanWebRequest> Delete(StringRef url);
        static Scripting::Ref<OrvanWebRequest> Head(StringRef url);
        static Scripting::Ref<OrvanWebRequest> GetTexture(StringRef url) { return GetTexture(url, false); }
        static Scripting::Ref<OrvanWebRequest> GetTexture(StringRef url, bool readable);
        static Scripting::Ref<OrvanWebRequest> GetAudioClip(StringRef url, std::int32_t audioType);
        static Scripting::Ref<OrvanWebRequest> GetAssetBundle(StringRef url) { return GetAssetBundle(url, 0u); }
        static Scripting::Ref<OrvanWebRequest> GetAssetBundle(StringRef url, std::uint32_t crc);
        static Scripting::Ref<OrvanWebRequest> GetAssetBundle(StringRef url, std::uint32_t version, std::uint32_t crc);
        static Scripting::Ref<OrvanWebRequest> GetAssetBundle(StringRef url, Hash128 hash, std::uint32_t crc);
        static Scripting::Ref<OrvanWebRequest> Put(StringRef url, ByteArray bodyData);
        static Scripting::Ref<OrvanWebRequest> Put(StringRef url, StringRef bodyData);
        static Scripting::Ref<OrvanWebRequest> Post(StringRef url, StringRef postData);
        static Scripting::Ref<OrvanWebRequest> Post(StringRef url, Scripting::Ref<WWWForm> formData);
        static Scripting::Ref<OrvanWebRequest> Post(StringRef url, const FormFields& formFields);
        static Scripting::Ref<OrvanWebRequest> Post(StringRef url, const FormSections& multipartFormSections);
        static Scripting::Ref<OrvanWebRequest> Post(StringRef url, const FormSections& multipartFormSections,
                                                    ByteArray boundary);

        // 40 ASCII letters and digits from the engine's random sequence.
        static ByteArray GenerateBoundary();
        // "key=value&key=value", both sides data-escaped; UTF-8.
        static ByteArray SerializeSimpleForm(const FormFields& formFields);
        // Each section opened by "--" and the boundary, the body closed by
        // "--", the boundary and "--", so that a server splitting the body
        // at the boundary the content type names finds every section.
        static ByteArray SerializeFormSections(const FormSections& multipartFormSections, ByteArray boundary);

        StringRef get_url();
        // A null URL raises System.NullReferenceException.
        void set_url(StringRef value);
        StringRef get_method();
        // Null or empty raises System.ArgumentException.
        void set_method(StringRef value);
        Scripting::Ref<System::Object> Send();
        void Abort();
        // Refusals raise System.ArgumentException, checked in order: empty
        // name, null value, illegal name, illegal value.
        void SetRequestHeader(StringRef name, StringRef value);
        StringRef GetRequestHeader(StringRef name);
        StringRef GetResponseHeader(StringRef name);
        // Null until the response has headers.
        std::optional<HeaderDictionary> GetResponseHeaders();

        bool get_isDone();
        bool get_isError();
        StringRef get_error();
        std::int64_t get_responseCode();
        bool get_isModifiable();
        float get_uploadProgress();
        float get_downloadProgress();
        std::uint64_t get_uploadedBytes();
        std::uint64_t get_downloadedBytes();
        // Above 128 raises System.ArgumentException natively.
        std::int32_t get_redirectLimit();
        void set_redirectLimit(std::int32_t value);
        bool get_chunkedTransfer();
        void set_chunkedTransfer(bool value);
        bool get_useHttpContinue();
        void set_useHttpContinue(bool value);
        // The text of a transport error code; code 1 (nothing to transfer)
        // and unknown codes share the generic text.
        static StringRef GetErrorDescription(std::int32_t errorCode);
        Scripting::Ref<DownloadHandler> get_downloadHandler();
        void set_downloadHandler(Scripting::Ref<DownloadHandler> value);
        Scripting::Ref<UploadHandler> get_uploadHandler();
        void set_uploadHandler(Scripting::Ref<UploadHandler> value);
        bool get_ownsDownloadHandler() const { return m_OwnsDownloadHandler; }
        void set_ownsDownloadHandler(bool value) { m_OwnsDownloadHandler = value; }
        bool get_ownsUploadHandler() const { return m_OwnsUploadHandler; }
        void set_ownsUploadHandler(bool value) { m_OwnsUploadHandler = value; }

        // The owned handlers first, then the request itself.
        void Dispose();
        void Finalize();

        // The name checks of SetRequestHeader, lower-cased.
        static bool IsHeaderNameLegal(std::string_view name);
        static bool IsHeaderValueLegal(std::string_view value);
        static std::string CompleteUrl(std::string_view url);

        Scripting::NativeInt m_Ptr;
        bool m_OwnsDownloadHandler;
        bool m_OwnsUploadHandler;

    private:
        void InternalCreate();
        void InternalDestroy();
    };
}

namespace OrvanEngine
{
    void RegisterWebRequestClasses(ScriptingImagePtr image);
}
