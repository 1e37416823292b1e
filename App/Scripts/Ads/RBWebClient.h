#pragma once
// RBWebClient ("Assembly-CSharp.dll"): the ad client's web service. One
// component lives across scene loads; the operations are static. The
// reachability test asks the engine. The GET and the download block their
// caller on the platform's URL loading (libcurl, certificates always
// checked): a GET that fails on the network answers "" and tells the
// ConnectionFailed handlers; a download writes its body chunk by chunk to
// a file beside the target and puts it in place only when the body is
// whole, so a failed or cancelled download leaves the old file as it was;
// its failures raise (System.Net.WebException, System.IO.IOException).
// An address that does not parse, or whose scheme is not http or https,
// raises before anything is sent. Form posts go through the engine's
// download object, whose transport runs on its own queue: the blocking
// form waits for it without the frame loop.
//
// Main thread, except CancelDownload, which any thread may call: the
// download sees it at its next chunk.

#include "App/Scripts/Ads/RBAdEvents.h"

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <atomic>
#include <cstdint>

namespace AdScripts
{
    class RBWebClient final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBWebClient)
    public:
        using FieldMap = System::Collections::Generic::Dictionary<Scripting::StringRef, Scripting::StringRef>;

        static constexpr std::int32_t kGetTimeoutMilliseconds = 10000;
        static constexpr std::int32_t kDownloadTimeoutMilliseconds = 300000;
        static constexpr std::int32_t kChunkBytes = 262144;
        static constexpr char kUserAgent[] = "OrvanAdClient/1.0";
        static constexpr char kGetContentType[] = "application/x-www-form-urlencoded";
        static constexpr char16_t kDownloadedPrefix[] = u"Downloaded to ";

        void Awake();

        static bool IsInternetReachable();
        static Scripting::StringRef HttpGet(Scripting::StringRef address, Scripting::StringRef query);
        static Scripting::StringRef Download(Scripting::StringRef address, Scripting::StringRef query,
                                             Scripting::StringRef filePath);
        static void CancelDownload();
        static Scripting::StringRef PostForm(Scripting::StringRef address, Scripting::Ref<FieldMap> fields);
        // The enumerator of the post's two steps, for StartCoroutine.
        static Scripting::Ref<System::Object> PostFormRoutine(Scripting::StringRef address, Scripting::Ref<FieldMap> fields);

        static void add_ConnectionFailed(ActionRef handler) { ConnectionFailed = Scripting::Combine(ConnectionFailed, handler); }
        static void remove_ConnectionFailed(ActionRef handler)
        {
            ConnectionFailed = Scripting::Remove(ConnectionFailed, handler);
        }
        static Scripting::StringRef get_LastResponse();

        // Test hook: the GET's time-out in milliseconds (0 restores the
        // fixed one).
        static void SetGetTimeoutForTesting(std::int32_t milliseconds);
        static void ResetStatics();

        inline static Scripting::Ref<RBWebClient> instance;
        inline static Scripting::StringRef LastResponse;
        inline static ActionRef ConnectionFailed;

    private:
        static Scripting::Enumerator PostFormSteps(Scripting::StringRef address, Scripting::Ref<FieldMap> fields);

        inline static std::atomic<bool> s_CancelRequested{false};
    };
}
