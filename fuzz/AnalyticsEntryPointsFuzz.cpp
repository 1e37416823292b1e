// Arbitrary bytes as the JSON arguments of the analytics entry points and as
// the crash record the next start reads. The first byte picks the entry; the
// rest is the text: a custom, logged or timed event's data, a crash record, or
// a dictionary read, written and read again. Nothing may crash, and every
// stored body must be a JSON object.

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/CorvalinEntryPoints.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    void SetUpOnce()
    {
        static const bool s_Done = [] {
            const std::string pattern = MakeTempFolderRemovedAtExit("orvan-fuzz-analytics");
            if (pattern.empty())
                std::abort();
            FoundationSetHomeDirectory(pattern);
            FoundationSetMainBundlePath(pattern);
            Corvalin::initialize();
            // The fuzzer's own handlers stay; the record is read, never written.
            QNAnalyticsCollector::resetForTesting();
            Corvalin::startSession(std::string("FUZZ"));
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
            return true;
        }();
        (void)s_Done;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetUpOnce();
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5)
    {
        case 0: _qnCustomEvent(text.c_str()); break;
        case 1: _qnLogEventWithData("fuzz", text.c_str()); break;
        case 2: _qnLogTimedEventWithData(nullptr, text.c_str()); break;
        case 3:
        {
            // Parsed as the start reads it, then stored as the start stores it.
            if (const auto record = QNAnalyticsCrashCapture::ParseRecord(text))
                QNAnalyticsCollector::appCrashAtSession(record->second, record->first);
            break;
        }
        default:
        {
            if (std::optional<QNDictionary> dictionary = QNDictionaryFromJSON(text.c_str()))
                if (std::optional<std::string> json = QNDictionaryToJSON(*dictionary))
                    if (!QNDictionaryFromJSON(json->c_str()))
                        __builtin_trap();
            break;
        }
    }
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    for (NSManagedObject* row : QNFetch(*context, kQNEventEntity, std::nullopt, true))
    {
        const std::optional<std::string> body = row->stringForKey(kQNEventBody);
        if (!body)
            continue;
        rapidjson::Document document;
        document.Parse(body->c_str());
        if (!document.IsObject())
            __builtin_trap();
    }
    QNAnalyticsDBManager::sharedManager().deleteAllObjects();
    return 0;
}
