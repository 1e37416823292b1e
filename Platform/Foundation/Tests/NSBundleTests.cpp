#include "Platform/Foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(NSBundleTest, MainBundleIsTheExecutablesFolderUnlessFixed)
{
    char executable[4096];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(length, 0);
    std::string folder(executable, std::size_t(length));
    folder.erase(folder.rfind('/'));

    EXPECT_EQ(NSBundle::mainBundle().bundlePath(), folder);
    FoundationSetMainBundlePath("/apps/Player.app");
    EXPECT_EQ(NSBundle::mainBundle().bundlePath(), "/apps/Player.app");
    FoundationSetMainBundlePath("");
    EXPECT_EQ(NSBundle::mainBundle().bundlePath(), folder);
}
