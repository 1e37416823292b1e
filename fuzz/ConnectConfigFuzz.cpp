// Arbitrary bytes as three texts separated by the byte 0xFF: a connect
// configuration, a persistent values text and an old analytics values file.
// The configuration must stay usable by the pipeline whatever it says, the
// values must write back to the text they were read from once written, and
// a found user id must fit a request header.

#include "Runtime/Web/Analytics/OrvanAnalyticsSettings.h"
#include "Runtime/Web/Connect/ConnectConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace OrvanEngine::Connect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[3];
    int part = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xFF && part < 2)
            ++part;
        else
            parts[part].push_back(char(data[i]));
    }

    ConnectConfig config;
    ParseConnectConfig(parts[0], config);
    if (config.maxNumInGroup < 1 || config.maxNumInQueue < 1 || config.dispatchRetrySec.empty() ||
        config.dispatchRetrySec.size() > kMaxDispatchRetries || config.eventsUrl.compare(0, 8, "https://") != 0)
        std::abort();
    for (std::int32_t retry : config.dispatchRetrySec)
    {
        if (retry < 1)
            std::abort();
    }

    PersistentValues values;
    ParsePersistentValues(parts[1], values);
    const std::string written = WritePersistentValues(values);
    PersistentValues again;
    if (!ParsePersistentValues(written, again) || WritePersistentValues(again) != written)
        std::abort();

    const std::string id = OrvanEngine::Analytics::FindStoredUserId(parts[2]);
    if (id.size() > OrvanEngine::Analytics::kMaxStoredUserIdBytes)
        std::abort();
    for (char c : id)
    {
        if (c < 0x20 || c > 0x7E)
            std::abort();
    }
    return 0;
}
