#pragma once
// What the application controller received for scripts to read: local and
// remote notifications, the push device token and the last registration
// error. Kept in order as received; scripts reach them once their
// notification classes exist. Main thread.

#include "Platform/Foundation/NSDictionary.h"

#include <string>
#include <vector>

void AddReceivedLocalNotification(const NSMutableDictionary& notification);
void AddReceivedRemoteNotification(const NSMutableDictionary& payload);
// A copy of the token's bytes, replacing the previous one.
void SetDeviceToken(const std::string& token);
// "unknown error" when the error has no description.
void SetRegistrationError(const std::string& description);

const std::vector<NSMutableDictionary>& GetReceivedLocalNotifications();
const std::vector<NSMutableDictionary>& GetReceivedRemoteNotifications();
const std::string& GetDeviceToken();
const std::string& GetRegistrationError();
// Forgets everything received (tests).
void ClearReceivedNotifications();
