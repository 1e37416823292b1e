#pragma once
// RBFileStore ("Assembly-CSharp.dll"): the ad client's persistent file
// helper: one live component (kept across scene loads; later ones destroy
// their objects) and two file operations. Writing creates the folder when it
// is missing and replaces the file with the text as UTF-8 without a
// byte-order mark; deleting a missing file only warns. Failures of the disk
// raise System.IO.IOException to the caller. Main thread.

#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace AdScripts
{
    class RBFileStore final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBFileStore)
    public:
        static constexpr char16_t kLoggerPrefix[] = u"[RBFileStore] ";
        static constexpr char kWrittenText[] = "Wrote ";
        static constexpr char kDeletedText[] = " deleted";
        static constexpr char kMissingText[] = " not deleted: there is no such file";

        void Awake();
        static void WriteTextFile(Scripting::StringRef folder, Scripting::StringRef fileName, Scripting::StringRef text);
        static void DeleteFile(Scripting::StringRef path);
        static Scripting::Ref<RBScriptLogger> get_logger();
        static void ResetStatics();

        inline static Scripting::Ref<RBFileStore> instance;
        inline static Scripting::Ref<RBScriptLogger> logger;
    };
}
