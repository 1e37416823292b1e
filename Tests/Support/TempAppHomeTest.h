#pragma once
// A test fixture that gives every test an app home of its own, so nothing
// touches the user's real preferences or folders; the standard user defaults
// are reset before and after.

#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempAppHomeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-home-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Home = pattern;
        FoundationSetHomeDirectory(m_Home.string());
        NSUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override
    {
        NSUserDefaults::resetStandardUserDefaults();
        FoundationSetHomeDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Home, ignored);
    }

    std::filesystem::path m_Home;
};
