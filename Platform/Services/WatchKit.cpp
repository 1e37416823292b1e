/*
 * Plays the system and the phone's side for watch controllers and logs what happens. The
 * controller's activate and deactivate look an operation up in the object runtime, and the
 * platform's own version of it adds a line to the calls. openParentApplication logs the message,
 * then hands it to the installed handler or answers with an error. One process-wide state behind
 * one mutex holds calls, messages and handler, and WatchKitRecorder copies, sets or clears them.
 */
#include "Platform/Services/WatchKit.h"

#include <atomic>
#include <mutex>

namespace
{
struct WatchKitState
{
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<WKMessage> messages;
    WKParentApplicationHandler handler;
};

// Never freed: a controller may still report while the process ends.
WatchKitState& State()
{
    static WatchKitState* s_State = new WatchKitState();
    return *s_State;
}

void Record(std::string line)
{
    WatchKitState& state = State();
    std::lock_guard guard(state.lock);
    state.calls.push_back(std::move(line));
}

using ControllerOperation = void (*)(NSObject*, SEL);

void WillActivate(NSObject* self, SEL)
{
    // The cast relies on the operation being run on a WKInterfaceController, which is what
    // Dispatch passes.
    Record("willActivate " + static_cast<WKInterfaceController*>(self)->identity());
}

void DidDeactivate(NSObject* self, SEL)
{
    Record("didDeactivate " + static_cast<WKInterfaceController*>(self)->identity());
}

NSError WatchKitError(long code, const char16_t* description)
{
    return NSError{NSString::stringWithUTF8Bytes(WatchKitErrorDomain).value_or(NSString()), code, NSString(description)};
}

void Dispatch(WKInterfaceController& controller, SEL name)
{
    // The lookup is repeated on each call, so an implementation exchanged since the last one takes
    // effect. A missing operation is skipped.
    Method method = class_getInstanceMethod(controller.getClass(), name);
    if (method != nullptr)
        reinterpret_cast<ControllerOperation>(method_getImplementation(method))(&controller, name);
}
}  // namespace

Class WKInterfaceControllerClass()
{
    static Class s_Class = [] {
        // A host may have registered the class already; its operations stay.
        if (Class registered = objc_getClass("WKInterfaceController"))
            return registered;
        Class cls = objc_allocateClassPair(NSObjectClass(), "WKInterfaceController", 0);
        // The encoding "v@:" stands for a void return with an object and a selector as arguments,
        // which is the shape of ControllerOperation.
        class_addMethod(cls, "willActivate", reinterpret_cast<IMP>(&WillActivate), "v@:");
        class_addMethod(cls, "didDeactivate", reinterpret_cast<IMP>(&DidDeactivate), "v@:");
        objc_registerClassPair(cls);
        return cls;
    }();
    return s_Class;
}

WKInterfaceController::WKInterfaceController() : NSObject(WKInterfaceControllerClass())
{
    // The counter is atomic, so controllers made on two threads at once still get different
    // numbers; the first is 1.
    static std::atomic<unsigned long> s_Serial{0};
    m_Identity = "WKInterfaceController " + std::to_string(++s_Serial);
}

void WKInterfaceController::activate()
{
    Dispatch(*this, "willActivate");
}

void WKInterfaceController::deactivate()
{
    Dispatch(*this, "didDeactivate");
}

bool WKInterfaceController::openParentApplication(const WKMessage& userInfo, WKReplyHandler reply)
{
    WatchKitState& state = State();
    WKParentApplicationHandler handler;
    {
        std::lock_guard guard(state.lock);
        state.messages.push_back(userInfo);
        // The copy stays callable even if the handler is replaced or reset while it runs.
        handler = state.handler;
    }
    // The handler is called outside the lock: it may answer at once.
    if (!handler)
    {
        if (reply)
            reply({}, WatchKitError(WatchKitUnknownError, u"The parent application could not be reached."));
        // The result is true even when nobody was reached: failure is told through the reply
        // alone.
        return true;
    }
    // The handler gets its own copy of the reply, so this one can still be called. A handler that
    // returns false must not have called its copy, or the sender is answered twice.
    if (!handler(userInfo, reply) && reply)
        reply({}, WatchKitError(WatchKitRequestReplyNotCalledError, u"The parent application did not call its reply."));
    return true;
}

std::vector<std::string> WatchKitRecorder::calls()
{
    WatchKitState& state = State();
    std::lock_guard guard(state.lock);
    return state.calls;
}

std::vector<WKMessage> WatchKitRecorder::messages()
{
    WatchKitState& state = State();
    std::lock_guard guard(state.lock);
    return state.messages;
}

void WatchKitRecorder::setParentApplicationHandler(WKParentApplicationHandler handler)
{
    WatchKitState& state = State();
    std::lock_guard guard(state.lock);
    state.handler = std::move(handler);
}

void WatchKitRecorder::reset()
{
    WatchKitState& state = State();
    std::lock_guard guard(state.lock);
    state.calls.clear();
    state.messages.clear();
    state.handler = nullptr;
}
