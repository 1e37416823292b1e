// URLs, the application's notifications and the audio route of the
// application controller.
#include "Classes/OrvanAppController.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Services/AVAudioSession.h"
#include "Runtime/Platform/iOS/Notifications.h"

// Passes what the system tells the application on to plug-ins and to the engine's own records.
// Each event handler packs its values into a dictionary, leaving out empty strings, and posts it
// under one of these names through PostAppNotification. The push and local notification handlers
// also store the same event with the runtime, after the post. The audio part is separate: on each
// route change it reads the current outputs again and chooses between loudspeaker and default
// routing.
const char kOrvanDidReceiveLocalNotification[] = "kOrvanDidReceiveLocalNotification";
const char kOrvanDidReceiveRemoteNotification[] = "kOrvanDidReceiveRemoteNotification";
const char kOrvanDidRegisterForRemoteNotificationsWithDeviceToken[] =
    "kOrvanDidRegisterForRemoteNotificationsWithDeviceToken";
const char kOrvanDidFailToRegisterForRemoteNotificationsWithError[] =
    "kOrvanDidFailToRegisterForRemoteNotificationsWithError";
const char kOrvanOnOpenURL[] = "kOrvanOnOpenURL";

namespace
{
void SetIfPresent(NSMutableDictionary& dictionary, const char* key, const std::string& value)
{
    // An empty value leaves its key out, so observers must treat a missing key as "not given";
    // with no source application, the dictionary for a URL holds no "sourceApplication" entry.
    if (value.empty())
        return;
    auto keyText = NSString::stringWithUTF8String(key);
    auto valueText = NSString::stringWithUTF8String(value.c_str());
    // stringWithUTF8String gives null for bytes that are not valid UTF-8, and a dictionary takes
    // neither a null key nor a null value.
    if (keyText && valueText)
        dictionary.setObject(*valueText, *keyText);
}
} // namespace

void PostAppNotification(const char* name, const NSMutableDictionary& userInfo)
{
    // The sender is the application's delegate, so observers that filter by sender have to
    // register with that object.
    NSNotificationCenter::defaultCenter().postNotification(name, UIApplication::sharedApplication().delegate(),
                                                           userInfo);
}

NSMutableDictionary OrvanAppController::OpenURLUserInfo(const std::string& url, const std::string& sourceApplication,
                                                        const std::string& annotation)
{
    NSMutableDictionary info;
    SetIfPresent(info, "url", url);
    SetIfPresent(info, "sourceApplication", sourceApplication);
    SetIfPresent(info, "annotation", annotation);
    return info;
}

bool OrvanAppController::openURL(UIApplication&, const std::string& url, const std::string& sourceApplication,
                                 const std::string& annotation)
{
    PostAppNotification(kOrvanOnOpenURL, OpenURLUserInfo(url, sourceApplication, annotation));
    return true;
}

void OrvanAppController::didReceiveLocalNotification(UIApplication&, const NSMutableDictionary& notification)
{
    // Observers are called synchronously, so they have run before the notification joins the
    // received list.
    PostAppNotification(kOrvanDidReceiveLocalNotification, notification);
    AddReceivedLocalNotification(notification);
}

void OrvanAppController::didReceiveRemoteNotification(UIApplication&, const NSMutableDictionary& payload)
{
    PostAppNotification(kOrvanDidReceiveRemoteNotification, payload);
    AddReceivedRemoteNotification(payload);
}

void OrvanAppController::didReceiveRemoteNotificationWithCompletion(UIApplication& application,
                                                                    const NSMutableDictionary& payload,
                                                                    const std::function<void(int)>& completionHandler)
{
    // The payload is posted and stored before the completion handler runs, because the system may
    // suspend the application once it is told that the work is done. An empty std::function would
    // throw if called, hence the test.
    didReceiveRemoteNotification(application, payload);
    // 1: no new data.
    if (completionHandler)
        completionHandler(1);
}

void OrvanAppController::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                          const std::string& deviceToken)
{
    NSMutableDictionary info;
    SetIfPresent(info, "deviceToken", deviceToken);
    PostAppNotification(kOrvanDidRegisterForRemoteNotificationsWithDeviceToken, info);
    // The runtime gets the string as it came, even an empty one, for which the posted dictionary
    // has no "deviceToken" key.
    SetDeviceToken(deviceToken);
}

void OrvanAppController::didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::string& error)
{
    NSMutableDictionary info;
    SetIfPresent(info, "error", error);
    PostAppNotification(kOrvanDidFailToRegisterForRemoteNotificationsWithError, info);
    SetRegistrationError(error);
}

bool OrvanAppController::isHeadsetPluggedIn() const
{
    // One headphones port among the outputs is enough; an empty route, or one with only other port
    // types, gives false.
    for (const std::string& port : AVAudioSession::sharedInstance().currentRouteOutputs())
        if (port == AVAudioSessionPortHeadphones)
            return true;
    return false;
}

// Play-and-record sends audio to the receiver unless told otherwise: the
// loudspeaker takes it while no headphones are plugged in.
void OrvanAppController::applyHeadsetRule()
{
    AVAudioSession::sharedInstance().overrideOutputAudioPort(isHeadsetPluggedIn() ? AVAudioSessionPortOverrideNone
                                                                                  : AVAudioSessionPortOverrideSpeaker);
}

void OrvanAppController::audioRouteChangeListenerCallback()
{
    // The rule keeps no state and reads the route afresh, so repeated callbacks for one route give
    // the same override.
    applyHeadsetRule();
}
