#include "Runtime/GfxDevice/GISettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(GISettings, EnvironmentLightingIsRealtime)
{
    struct Case
    {
        const char* name;
        bool realtime;
        std::uint32_t mode;
        bool baked;
        bool expected;
    };
    // The answer is true when realtime lightmaps are on, unless mode 1 is chosen and baked
    // lightmaps are on too. Mode 1 without baked lightmaps falls back to realtime; with realtime
    // off, nothing makes it true.
    const Case cases[] = {
        {"defaults", true, 0, true, true},
        {"baked mode with baked lightmaps", true, 1, true, false},
        {"baked mode without baked lightmaps", true, 1, false, true},
        {"realtime off, mode 0", false, 0, true, false},
        {"realtime off, nothing baked", false, 1, false, false},
    };
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.mode;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(settings.IsEnvironmentLightingRealtime(), c.expected) << c.name;
    }
    EXPECT_TRUE(GetGISettings().IsEnvironmentLightingRealtime());
}

// Collects the field names in transfer order.
struct NameCollector
{
    // A template, so that floats, integers and flags alike end up as a name in the list.
    template <typename T>
    void Transfer(T&, const char* name)
    {
        names.push_back(name);
    }
    void Align() {}
    void SetVersion(int) {}
    // Answering false keeps Transfer out of branches for older data, so the list holds the current
    // names.
    bool IsVersionOrOlder(int) const { return false; }
    std::vector<std::string> names;
};

TEST(GISettings, DefaultsAndSerialisedNames)
{
    GISettings settings;
    EXPECT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(settings.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(settings.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0u);
    NameCollector collector;
    settings.Transfer(collector);
    const std::vector<std::string> expected = {
        "m_BounceScale",          "m_IndirectOutputScale",  "m_AlbedoBoost",           "m_TemporalCoherenceThreshold",
        "m_EnvironmentLightingMode", "m_EnableBakedLightmaps", "m_EnableRealtimeLightmaps"};
    EXPECT_EQ(collector.names, expected);
}
} // namespace
