/*
 * Plain storage behind a set of free functions: the adders append to one static record or
 * overwrite its strings, and the getters hand out references into it.
 */
#include "Runtime/Platform/iOS/Notifications.h"

namespace
{
struct Received
{
    std::vector<NSMutableDictionary> local;
    std::vector<NSMutableDictionary> remote;
    std::string deviceToken;
    std::string registrationError;
};
Received s_Received;
} // namespace

void AddReceivedLocalNotification(const NSMutableDictionary& notification)
{
    s_Received.local.push_back(notification);
}

void AddReceivedRemoteNotification(const NSMutableDictionary& payload)
{
    s_Received.remote.push_back(payload);
}

void SetDeviceToken(const std::string& token)
{
    s_Received.deviceToken = token;
}

void SetRegistrationError(const std::string& description)
{
    // An empty description is replaced, so an empty stored error means that none was reported.
    s_Received.registrationError = description.empty() ? "unknown error" : description;
}

// A later add may reallocate the vector, so references to its elements must not be kept across
// one.
const std::vector<NSMutableDictionary>& GetReceivedLocalNotifications()
{
    return s_Received.local;
}

const std::vector<NSMutableDictionary>& GetReceivedRemoteNotifications()
{
    return s_Received.remote;
}

const std::string& GetDeviceToken()
{
    return s_Received.deviceToken;
}

const std::string& GetRegistrationError()
{
    return s_Received.registrationError;
}

void ClearReceivedNotifications()
{
    s_Received = Received();
}
