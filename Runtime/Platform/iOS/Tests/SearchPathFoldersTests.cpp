/*
 * Checks that the folder getters build their paths from the process-wide home and bundle settings
 * and hand out C strings that stay the same between calls. Each test changes those settings and
 * puts them back to empty at the end.
 */
#include "Runtime/Platform/iOS/SearchPathFolders.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(SearchPathFoldersTest, FoldersComeFromTheAppHomeAndAreKept)
{
    FoundationSetHomeDirectory("/apps/one");
    const char* documents = GetDocumentsPath();
    ASSERT_NE(documents, nullptr);
    EXPECT_STREQ(documents, "/apps/one/Documents");
    // EXPECT_EQ on two char pointers compares addresses, so this proves that the same buffer comes
    // back, while EXPECT_STREQ compares the text.
    EXPECT_EQ(GetDocumentsPath(), documents);  // computed once and kept
    EXPECT_EQ(GetDocumentsFolder(), documents);
    ASSERT_NE(GetCachesPath(), nullptr);
    EXPECT_STREQ(GetCachesPath(), "/apps/one/Library/Caches");
    EXPECT_EQ(GetCachesFolder(), GetCachesPath());
    ASSERT_NE(GetLibraryPath(), nullptr);
    EXPECT_STREQ(GetLibraryPath(), "/apps/one/Library");
    // Asking does not create anything.
    EXPECT_FALSE(std::filesystem::exists("/apps/one"));

    // A new home gives new text on the next call, but the old buffer must not be overwritten or
    // freed, since callers may still hold it.
    FoundationSetHomeDirectory("/apps/two");
    EXPECT_STREQ(GetDocumentsPath(), "/apps/two/Documents");
    EXPECT_STREQ(documents, "/apps/one/Documents") << "texts handed out before stay valid";
    FoundationSetHomeDirectory("");
}

TEST(SearchPathFoldersTest, BundlePathIsKept)
{
    FoundationSetMainBundlePath("/bundles/Player.app");
    const char* bundle = GetBundlePath();
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle, "/bundles/Player.app");
    EXPECT_EQ(GetBundlePath(), bundle);
    FoundationSetMainBundlePath("");
    ASSERT_NE(GetBundlePath(), nullptr) << "the executable's folder";
    EXPECT_STRNE(GetBundlePath(), "/bundles/Player.app");
}
