#pragma once
// Stand-in for the watch extension's side of WatchKit, as far as native code
// asks it: the interface-controller class "WKInterfaceController" of the
// object runtime, whose instance operations "willActivate" and
// "didDeactivate" the system calls through the runtime as a controller comes
// on and goes off the screen (so code that exchanges them runs in their
// place), and the message from the watch extension to its phone application
// with the phone's reply. There is no watch here: a test or a host plays the
// system with activate and deactivate and connects the phone application's
// handler. It records what reached the platform's own operations and every
// message sent. Main thread, as on the device; the reply comes on the thread
// the phone side answers on.

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/ObjCRuntime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A message map as the two sides exchange it: texts, numbers and errors.
using WKMessageValue = std::variant<std::string, std::int64_t, NSError>;
using WKMessage = std::map<std::string, WKMessageValue>;
using WKReplyHandler = std::function<void(const WKMessage& replyInfo, const std::optional<NSError>& error)>;
// The phone application's handler of a watch request: true when it took the
// message and will call the reply.
using WKParentApplicationHandler = std::function<bool(const WKMessage& userInfo, WKReplyHandler reply)>;

inline constexpr const char* WatchKitErrorDomain = "WatchKitErrorDomain";
inline constexpr long WatchKitUnknownError = 1;
inline constexpr long WatchKitRequestReplyNotCalledError = 2;

// The class "WKInterfaceController", registered on first use with the
// platform's own (recording) operations.
Class WKInterfaceControllerClass();

class WKInterfaceController : public NSObject
{
public:
    WKInterfaceController();

    // As the system does, through the runtime, so an exchanged operation runs.
    void activate();
    void deactivate();
    // Unique among the controllers of the process, never reused.
    const std::string& identity() const { return m_Identity; }

    // openParentApplication:reply: hands the message to the phone
    // application's handler. Without one, or when the handler does not take
    // the message, the reply is called at once with a WatchKit error, as the
    // device does when the phone side never answers.
    static bool openParentApplication(const WKMessage& userInfo, WKReplyHandler reply);

private:
    std::string m_Identity;
};

// What reached the stand-in, and the phone side it talks to.
class WatchKitRecorder
{
public:
    // "willActivate <identity>" and "didDeactivate <identity>", in order.
    static std::vector<std::string> calls();
    static std::vector<WKMessage> messages();
    // Null disconnects the phone application.
    static void setParentApplicationHandler(WKParentApplicationHandler handler);
    // Forgets the calls and messages and disconnects the phone.
    static void reset();
};
