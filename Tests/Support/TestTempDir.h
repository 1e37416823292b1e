#pragma once
// A folder of this test process's own under the test temporary folder: ctest
// runs the cases of one program side by side, and other runs of the suite may
// share the machine, so a fixed file name there is read back by whichever
// process wrote it last.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

inline const std::string& TestTempDir()
{
    // Never freed: the engine's heap may end before static objects do.
    static const std::string& folder = *[] {
        auto* path = new std::string(testing::TempDir() + "orvan-test-" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(*path, ignored);
        return path;
    }();
    return folder;
}

// A mkdtemp or mkstemp pattern for a name in the temporary folder: the test
// main points it at a folder of the process's own, removed when it ends.
inline std::string TestTempPattern(const char* prefix)
{
    return (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
}
