#include "Pods/AdMediation/RBSwizzler.h"

#include "Platform/Services/WatchKit.h"
#include "Pods/AdMediation/RBObjCRuntime.h"
#include "Pods/AdMediation/RBWKAnalyticsLite.h"

#include <mutex>

namespace
{
struct WatchState
{
    std::map<std::string, int> states;
    std::string lastActivated;
    bool isTracking = false;
};

// Never freed: the system may deactivate a controller while the process ends.
WatchState& State()
{
    static WatchState* s_State = new WatchState();
    return *s_State;
}

using ControllerOperation = void (*)(NSObject*, SEL);

void RbWillActivateOperation(NSObject* self, SEL)
{
    RBSwizzler::rb_willActivate(static_cast<WKInterfaceController&>(*self));
}

void RbDidDeactivateOperation(NSObject* self, SEL)
{
    RBSwizzler::rb_didDeactivate(static_cast<WKInterfaceController&>(*self));
}

// After the exchange the platform's own implementation answers to our name.
void CallPlatformOperation(WKInterfaceController& controller, SEL exchangedName)
{
    Method method = class_getInstanceMethod(controller.getClass(), exchangedName);
    if (method != nullptr)
        reinterpret_cast<ControllerOperation>(method_getImplementation(method))(&controller, exchangedName);
}
}  // namespace

void RBSwizzler::prepareAnalyticsLte()
{
    // A second exchange would undo the first.
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Class controller = WKInterfaceControllerClass();
        class_addMethod(controller, "rb_willActivate", reinterpret_cast<IMP>(&RbWillActivateOperation), "v@:");
        class_addMethod(controller, "rb_didDeactivate", reinterpret_cast<IMP>(&RbDidDeactivateOperation), "v@:");
        const RBObjCRuntime& runtime = RBObjCRuntime::shared();
        runtime.replaceInstanceMethodWithSelector("willActivate", controller, "rb_willActivate", controller);
        runtime.replaceInstanceMethodWithSelector("didDeactivate", controller, "rb_didDeactivate", controller);
    });
}

void RBSwizzler::rb_willActivate(WKInterfaceController& controller)
{
    CallPlatformOperation(controller, "rb_willActivate");
    State().lastActivated = controller.identity();
    tryTrackActivate();
    wkControllerDidActivate(controller);
}

void RBSwizzler::rb_didDeactivate(WKInterfaceController& controller)
{
    CallPlatformOperation(controller, "rb_didDeactivate");
    wkControllerDidDeactivate(controller);
    trySendAnalytics(controller);
}

std::map<std::string, int>& RBSwizzler::statesDictionary()
{
    return State().states;
}

void RBSwizzler::wkControllerDidActivate(const WKInterfaceController& controller)
{
    // A controller without an entry counts from 0.
    ++statesDictionary()[controller.identity()];
}

void RBSwizzler::wkControllerDidDeactivate(const WKInterfaceController& controller)
{
    --statesDictionary()[controller.identity()];
}

void RBSwizzler::tryTrackActivate()
{
    WatchState& state = State();
    if (state.isTracking)
        return;
    state.isTracking = true;
    RBWKAnalyticsLite::didActivate();
}

void RBSwizzler::trySendAnalytics(const WKInterfaceController& controller)
{
    const WatchState& state = State();
    if (state.lastActivated == controller.identity())
    {
        sendAnalytics();
        return;
    }
    const auto counter = state.states.find(controller.identity());
    if (counter != state.states.end() && counter->second == -1)
        sendAnalytics();
}

void RBSwizzler::sendAnalytics()
{
    State().isTracking = false;
    RBWKAnalyticsLite::didDeactivate();
}
