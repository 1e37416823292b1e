#pragma once
// The record of a statistics report, set by its owner. A plain record; a
// new one has every text unset and the numbers 0. One thread at a time.

#include <cstdint>
#include <optional>
#include <string>

class RBStatData
{
public:
    using Text = std::optional<std::string>;

    Text app_id;
    Text uniq_id;
    Text country;
    Text company;
    Text name;
    Text sdk;
    std::int32_t level = 0;
    std::int64_t banner_type = 0;

    std::string description() const;
};

// The record of an install report.
class RBInstallAppData
{
public:
    std::optional<std::string> app_id;
    std::optional<std::string> uniq_id;
    std::optional<std::string> sdk;
};
