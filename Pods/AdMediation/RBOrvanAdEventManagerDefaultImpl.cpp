#include "Pods/AdMediation/RBOrvanAdEventManagerDefaultImpl.h"

#include "Platform/Foundation/NSLog.h"

std::shared_ptr<RBOrvanAdEventHandler> RBOrvanAdEventManagerDefaultImpl::eventHandler()
{
    return std::make_shared<RBOrvanAdEventHandler>(std::make_shared<RBOrvanAdEventManagerDefaultImpl>());
}

void RBOrvanAdEventManagerDefaultImpl::sendMessageToOrvan(const std::string& object, const std::string& method,
                                                          const std::string& message)
{
    Class bridge = objc_getClass(kRBOrvanBridgeClassName);
    if (bridge == nullptr)
    {
        NSLog("wasn't able to find %s that send message to Orvan", kRBOrvanBridgeClassName);
        return;
    }
    Method send = class_getClassMethod(bridge, kRBOrvanSendMessageSelector);
    IMP imp = method_getImplementation(send);
    if (imp == nullptr)
    {
        NSLog("class %s does not respond to selector %s", class_getName(bridge), kRBOrvanSendMessageSelector);
        return;
    }
    reinterpret_cast<RBOrvanSendMessageIMP>(imp)(bridge, kRBOrvanSendMessageSelector, message.c_str(), method.c_str(),
                                                 object.c_str());
}
