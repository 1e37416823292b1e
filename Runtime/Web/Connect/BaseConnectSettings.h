#pragma once
// Base of the settings records the connect settings hold (crash reporting,
// the remote-settings record, analytics). The connect settings give each its
// owner when they append it, reset them together and shut them down on
// destruction. Main thread only.

namespace OrvanEngine::Connect
{
class OrvanConnectSettings;

class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;
    virtual ~BaseConnectSettings() = default;

    virtual void SetOwner(OrvanConnectSettings* owner) { this->owner = owner; }
    virtual void ResetToDefaults() = 0;
    virtual void Shutdown() {}

    OrvanConnectSettings* GetOwner() const { return owner; }

protected:
    OrvanConnectSettings* owner = nullptr;
};
} // namespace OrvanEngine::Connect
