/*
 * Follows one record through its whole life: a holder registered with an init/cleanup table has
 * none until the init callbacks run, keeps the same one through repeated creation, and loses it at
 * cleanup. The first test drives a table of its own, while the second goes through the global
 * callbacks and accessor. The last checks the texts for install modes.
 */
#include "Runtime/Core/Utilities/ApplicationInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(ApplicationInfoTest, LifetimeFollowsTheInitCleanupTable)
{
    auto table = std::make_unique<InitCleanupTable>();
    ApplicationInfoHolder holder;
    holder.SetUp(*table);
    EXPECT_EQ(holder.GetLabel(), kMemManager);
    EXPECT_EQ(holder.GetAlignment(), 16);
    EXPECT_STREQ(holder.GetAreaName(), "");
    EXPECT_STREQ(holder.GetObjectName(), "");

    // Not built at registration.
    EXPECT_EQ(holder.Get(), nullptr);

    table->RunInitCallbacks();
    ApplicationInfo* info = holder.Get();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info) % 16, 0u);
    EXPECT_STREQ(info->m_BundleIdentifier.c_str(), "");
    EXPECT_STREQ(info->m_ApplicationVersion.c_str(), "");
    EXPECT_STREQ(info->m_InstallSource.c_str(), "");
    EXPECT_EQ(info->m_InstallMode, 0);
    // Undetermined reads as the empty text.
    EXPECT_STREQ(GetInstallModeName(info->m_InstallMode), "");

    // Filled lazily by its users; a second init run keeps the same record.
    info->m_BundleIdentifier = "com.example.player.long.identifier";
    info->m_InstallMode = 1;
    table->RunInitCallbacks();
    EXPECT_EQ(holder.Get(), info);
    // Create is also called directly, without the table. The identifier set above acts as a
    // marker: a rebuilt record would read as empty again.
    ApplicationInfo::Create(&holder);
    EXPECT_EQ(holder.Get(), info);
    EXPECT_STREQ(holder.Get()->m_BundleIdentifier.c_str(), "com.example.player.long.identifier");

    table->RunCleanupCallbacks();
    EXPECT_EQ(holder.Get(), nullptr);
    // A second cleanup finds nothing to free.
    ApplicationInfo::Destroy(&holder);
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST(ApplicationInfoTest, EngineRecordExistsOnceTheTableHasRun)
{
    RunInitCallbacks();
    ApplicationInfo* info = GetApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetApplicationInfo(), info);
}

TEST(ApplicationInfoTest, InstallModeNames)
{
    struct Case
    {
        std::int32_t mode;
        const char* name;
    };
    // Modes 1 to 5 have names. The neighbours 0 and 6, and the negative -1, must give an empty
    // string rather than null, which EXPECT_STREQ tells apart.
    const Case kCases[] = {{1, "store"}, {2, "dev_release"}, {3, "adhoc"},  {4, "enterprise"},
                           {5, "editor"}, {0, ""},          {6, ""},        {-1, ""}};
    for (const Case& c : kCases)
        EXPECT_STREQ(GetInstallModeName(c.mode), c.name) << c.mode;
}
