#pragma once
// What the ad client's tests share: the script runtime with the app's
// assembly (started once for the program), a headless scene stepped by a
// fake clock, a streaming-assets folder of the test's own, the engine log
// captured, and the client's class state reset around each test.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Object;

namespace AdTests
{
    class AdClientTest : public testing::Test
    {
    protected:
        AdClientTest();
        ~AdClientTest() override;

        // Writes a file of the streaming-assets folder.
        void WriteAsset(const char* name, const std::string& text);
        std::string ReadAsset(const char* name) const;
        std::string AssetPath(const char* name) const;
        // The captured lines that contain text.
        std::vector<std::string> LinesWith(const std::string& text) const;
        bool QuitRequested() const;

        UiTestScene scene;
        ScopedLogCapture log;
        std::filesystem::path m_Data;
    };

    // Two configuration files the loader accepts, with empty lists.
    extern const char kSettings[];
    extern const char kOptions[];

    // What the engine answers for the active scene's name ("Main" at the
    // start of each test) and the screen orientation (1, portrait).
    void SetLevelName(const std::string& name);
    void SetOrientation(std::int32_t orientation);

    // Text assets in the resources, as the data builder places them (named
    // by the path's last part, found by the path in lower case, sorted,
    // each asset with its script wrapper): installed
    // as the resource manager, removed with their manager at the end.
    class ResourceFolder
    {
    public:
        ResourceFolder() = default;
        ~ResourceFolder();
        ResourceFolder(const ResourceFolder&) = delete;
        ResourceFolder& operator=(const ResourceFolder&) = delete;

        void Add(const std::string& path, const std::string& bytes);
        void Install();

    private:
        std::vector<std::pair<std::string, std::string>> m_Entries;
        std::vector<::Object*> m_Objects;
    };

    // The scene loads scripts asked for, in order: the build index and
    // whether it was the synchronous form; and the build index the active
    // scene reports (0 at the start of each test).
    struct SceneLoad
    {
        std::int32_t buildIndex;
        bool synchronous;
        bool operator==(const SceneLoad&) const = default;
    };
    std::vector<SceneLoad>& SceneLoads();
    void SetLevelIndex(std::int32_t index);

    // The device as the engine reports it to scripts, and what scripts set
    // of its quality (-1 until set); reset by each test.
    struct DeviceState
    {
        std::int32_t systemLanguage = 10;
        std::int32_t memoryMB = 2048;
        std::int32_t qualityLevel = -1;
        bool expensiveChanges = false;
        std::int32_t textureLimit = -1;
    };
    DeviceState& Device();

    // A tap at a point of the immediate-mode GUI (origin top left) through
    // the engine's touch input, as a finger gives it: one frame down, one
    // up.
    void TapGUI(UiTestScene& scene, float x, float y);

    // "Class: message" of the managed exception the call raised, or
    // "<nothing raised>".
    std::string Raised(const std::function<void()>& call);

    // The UTF-8 form of a managed text, "<null>" for null.
    std::string Utf8(const Scripting::StringRef& text);
}
