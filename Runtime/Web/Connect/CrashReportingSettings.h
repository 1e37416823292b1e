#pragma once
// The crash reporting part of the connect settings: its endpoint and switch.
// The reporter it drives belongs to the crash reporting code. Main thread only.

#include "Runtime/Web/Connect/BaseConnectSettings.h"

#include <string>

namespace OrvanEngine::Connect
{
class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }

    void ResetToDefaults() override { enabled = false; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(eventUrl, "m_EventUrl");
        transfer.Align();
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
    }

    std::string eventUrl;
    bool enabled = false;
};

// The settings record of another engine service stored beside ours; only
// kept so that the stored form reads and writes back whole.
class NestedServiceSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "NestedServiceSettings"; }

    void ResetToDefaults() override {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(option, "m_Option");
        transfer.Align();
    }

    bool enabled = false;
    bool option = false;
};
} // namespace OrvanEngine::Connect
