#pragma once
// The ad-event delegate the manager makes for itself: every handler it gives
// has a fresh delegate of its own kind, which delivers each payload through
// the ad bridge class found by name in the object runtime, "RBInterstitial"
// with its class operation "orvanSendMessage:method:toObject:" (of signature
// RBOrvanSendMessageIMP). Without the class or the operation the message is
// logged as undeliverable and dropped. Any thread; no state.

#include "Pods/AdMediation/RBOrvanAdEventManager.h"

#include "Platform/Foundation/ObjCRuntime.h"

inline constexpr const char* kRBOrvanBridgeClassName = "RBInterstitial";
inline constexpr const char* kRBOrvanSendMessageSelector = "orvanSendMessage:method:toObject:";
// The bridge's class operation: message text, method name, object name.
using RBOrvanSendMessageIMP = void (*)(Class cls, SEL name, const char* message, const char* method,
                                       const char* object);

class RBOrvanAdEventManagerDefaultImpl final : public RBOrvanAdEventDelegate, public RBOrvanAdEventManagerDelegate
{
public:
    std::shared_ptr<RBOrvanAdEventHandler> eventHandler() override;
    void sendMessageToOrvan(const std::string& object, const std::string& method, const std::string& message) override;
};
