#include "Runtime/Platform/iOS/SearchPathFolders.h"

#include "Platform/Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(SearchPathFoldersTest, FoldersComeFromTheAppHomeAndAreKept)
{
    FoundationSetHomeDirectory("/apps/one");
    const char* documents = GetDocumentsFolder();
    ASSERT_NE(documents, nullptr);
    EXPECT_STREQ(documents, "/apps/one/Documents");
    EXPECT_EQ(GetDocumentsFolder(), documents);  // computed once and kept
    ASSERT_NE(GetCachesFolder(), nullptr);
    EXPECT_STREQ(GetCachesFolder(), "/apps/one/Library/Caches");
    // Asking does not create anything.
    EXPECT_FALSE(std::filesystem::exists("/apps/one"));

    FoundationSetHomeDirectory("/apps/two");
    EXPECT_STREQ(GetDocumentsFolder(), "/apps/two/Documents");
    FoundationSetHomeDirectory("");
}
