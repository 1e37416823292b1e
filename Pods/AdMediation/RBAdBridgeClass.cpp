#include "Pods/AdMediation/RBAdBridgeClass.h"

#include "Pods/AdMediation/RBInterstitial.h"
#include "Pods/AdMediation/RBOrvanAdEventManagerDefaultImpl.h"
#include "Pods/AdMediation/RBScriptedAdFeed.h"

#include "Platform/Foundation/ObjCRuntime.h"

#include <mutex>

namespace
{
// Of the signature RBOrvanSendMessageIMP.
void SendMessageOperation(Class, SEL, const char* message, const char* method, const char* object)
{
    RBInterstitial::orvanSendMessage(message != nullptr ? message : "", method != nullptr ? method : "",
                                     object != nullptr ? object : "");
}

void InterstitialFailedOperation(Class, SEL)
{
    RBInterstitial::onInterstitialFailed();
}
}  // namespace

void RBRegisterAdBridgeClass()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (objc_getClass(kRBOrvanBridgeClassName) != nullptr)
        return;
    Class bridge = objc_allocateClassPair(NSObjectClass(), kRBOrvanBridgeClassName, 0);
    if (bridge == nullptr)
        return;
    Class meta = object_getClass(bridge);
    class_addMethod(meta, kRBOrvanSendMessageSelector, reinterpret_cast<IMP>(&SendMessageOperation), "v@:***");
    class_addMethod(meta, kRBInterstitialFailedSelector, reinterpret_cast<IMP>(&InterstitialFailedOperation), "v@:");
    objc_registerClassPair(bridge);
}
