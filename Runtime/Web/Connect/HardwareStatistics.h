#pragma once
// The hardware statistics reports: the full report, posted once per
// installation at start-up, and the short update report the connect service
// posts on a resume after a long pause. Both are form posts through the
// legacy download object whose answers are never read. Main thread.

#include <cstdint>
#include <string>

class WWW;

namespace OrvanEngine::Connect
{
class OrvanConnectService;

// The statistics endpoint (scheme and host, no path) and the fixed salt in
// front of the hashed fields (28 characters).
struct HardwareStatisticsSettings
{
    std::string host;
    std::string salt;
};
const HardwareStatisticsSettings& GetHardwareStatisticsSettings();
void SetHardwareStatisticsSettings(const HardwareStatisticsSettings& settings);

// Every byte outside printable ASCII and the form's special characters as
// "%xx" (lower case), a space as "+".
std::string EscapeFormValue(const std::string& value);
// The MD5 digest of the text as 32 lower-case hexadecimal digits.
std::string MD5Hex(const std::string& text);

std::string BuildFullReportBody();
std::string BuildUpdateReportBody(const OrvanConnectService& service);

// The full report, as the start-up notification runs it; the download is
// kept in the report holder.
void SendFullHardwareReport();
WWW* GetFullHardwareReport();
void SendUpdateHardwareReport(OrvanConnectService& service);

// The report holder's start and end, as the init/clean-up table runs them.
void InitializeHardwareStatistics();
void CleanupHardwareStatistics();
} // namespace OrvanEngine::Connect
