#pragma once
// The shared request for the device's advertising identifier and tracking
// flag. The device answers at once, so every request calls its listener
// during the call. Any thread; a listener must not request from inside its
// call.

#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <mutex>
#include <string>
#include <vector>

class AdvertisingInfoRequest;

class AdvertisingInfoListener
{
public:
    virtual void OnAdvertisingInfo(const AdvertisingInfoRequest& request, bool trackingEnabled,
                                   const std::string& errorText) = 0;

protected:
    ~AdvertisingInfoListener() = default;
};

class AdvertisingInfoRequest : public AdvertisingInfo
{
public:
    // Registers the listener, fills the record from the device and calls
    // every waiting listener once, in registration order; always true.
    bool Request(AdvertisingInfoListener& listener);

    std::string errorText;  // empty on this device

private:
    std::mutex m_Lock;
    std::vector<AdvertisingInfoListener*> m_Listeners;
};

AdvertisingInfoRequest& GetAdvertisingInfoRequest();
