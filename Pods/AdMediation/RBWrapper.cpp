#include "Pods/AdMediation/RBWrapper.h"

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSLog.h"
#include "Pods/AdMediation/RBAdBridgeClass.h"
#include "Pods/AdMediation/RBAnalyticsLite.h"
#include "Pods/AdMediation/RBAnalyticsSDKAdapter.h"
#include "Pods/AdMediation/RBBuildsConfigParser.h"
#include "Pods/AdMediation/RBLogger.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/RBLegacyAnalytics.h"

#include <mutex>

namespace
{
int s_Starts = 0;
std::mutex s_AdapterLock;
std::shared_ptr<RBAnalyticsSDKAdapter> s_Adapter;
}

void RBWrapper::start()
{
    ++s_Starts;
    // Ad events reach scripts through the bridge class found by name.
    RBRegisterAdBridgeClass();

    NSLog("==================== Wrapper I ver 3.0.2 =====================");
    RBAnalyticsLite::shared().startAnalyticsWithoutGeo();

    RBAnalyticsSDKAdapterRunner& runner = RBAnalyticsSDKAdapterRunner::sharedRunner();
    if (runner.isApplicationHasAnalyticsApiKey())
    {
        RBAnalyticsCollector::setAnalyticsCollectorDelegate(adapter());
        runner.runWithCompletionHandler(
            [](const AnalyticsSDKParameters&) { NSLog("=== The analytics SDK's completion handler ran ==="); });
    }
    else
        NSLog("=== The analytics SDK's API key is missing: only the default analytics start ===");

    Corvalin::startSession(innerId());
}

std::shared_ptr<RBAnalyticsSDKAdapter> RBWrapper::adapter()
{
    std::lock_guard lock(s_AdapterLock);
    if (s_Adapter == nullptr)
        s_Adapter = std::make_shared<RBAnalyticsSDKAdapter>();
    return s_Adapter;
}

std::string RBWrapper::innerId()
{
    RBBuildsConfigParser parser;
    parser.parseWithCompletionHandler([](const NSError* error, const NSException* exception) {
        if (error != nullptr)
            NSLog("%s", RBErrorDescription(*error).c_str());
        if (exception != nullptr)
            NSLog("%s", exception->description().c_str());
        NSException::raise(NSInvalidArgumentException, "Parse exception, see more above");
    });
    if (!parser.innerID())
        NSException::raise(NSInvalidArgumentException, "InnerID is nil!");
    return *parser.innerID();
}

int RBWrapper::startCount()
{
    return s_Starts;
}
