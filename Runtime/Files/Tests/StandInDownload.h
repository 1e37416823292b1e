/*
 * Answers the download interface from public fields that a test fills in directly, with no
 * transfer, locking or waiting behind the calls.
 */
#pragma once
// A download whose state the test sets: data, response headers, completion,
// access policy and kind.

#include "Runtime/Files/WWW.h"

#include <cstdint>
#include <string>
#include <vector>

class StandInDownload final : public WWW
{
public:
    StandInDownload() : WWW(false, 0, 0, 0) {}

    // An empty download gives null. Otherwise the pointer is into m_Data and lasts only until the
    // vector is changed.
    const std::uint8_t* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    // Partial data is all of m_Data, whatever m_Complete says.
    const std::uint8_t* GetPartialData() override { return GetData(); }
    int GetSize() override { return int(m_Data.size()); }
    int GetPartialSize() override { return GetSize(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return m_Complete ? 1.0f : 0.25f; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() override { return "file:///stand-in"; }
    std::string GetResponseHeaders() override { return m_Headers; }
    bool IsDownloadComplete() override { return m_Complete; }
    // Returns at once and leaves m_Complete alone, so the test must set completion itself.
    void BlockUntilDone() override {}
    int HasCrossDomainPolicy() override { return m_Policy; }
    int GetType() override { return m_Type; }
    bool IsTransferDone() override { return m_Complete; }

    std::vector<std::uint8_t> m_Data;
    std::string m_Headers;
    bool m_Complete = false;
    int m_Policy = 1;
    int m_Type = 0;
};
