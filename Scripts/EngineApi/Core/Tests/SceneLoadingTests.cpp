// The level shortcuts over the scene manager in the player, headless, on a
// data folder with two scenes: a load by name completes on the next frame
// and raises sceneLoaded; an unknown name is logged and loads nothing.

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include "Tests/Support/ChildCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // The scene list's order sets the build indices: First is 0 and lives in level0, Second is 1
    // and lives in level1. Each scene holds one active game object with its transform, and the
    // managers' file names the engine assembly for the script runtime.
    constexpr char kTwoScenes[] = R"({
  "objects": [
    {"key": "playerSettings", "file": "globalgamemanagers", "class": "PlayerSettings"},
    {"key": "inputManager", "file": "globalgamemanagers", "class": "InputManager"},
    {"key": "tagManager", "file": "globalgamemanagers", "class": "TagManager"},
    {"key": "timeManager", "file": "globalgamemanagers", "class": "TimeManager"},
    {"key": "delayedCallManager", "file": "globalgamemanagers", "class": "DelayedCallManager"},
    {"key": "graphicsSettings", "file": "globalgamemanagers", "class": "GraphicsSettings"},
    {"key": "buildSettings", "file": "globalgamemanagers", "class": "BuildSettings",
     "fields": {"scenes": ["Assets/Scenes/First.scene", "Assets/Scenes/Second.scene"]}},
    {"key": "qualitySettings", "file": "globalgamemanagers", "class": "QualitySettings"},
    {"key": "resourceManager", "file": "globalgamemanagers", "class": "ResourceManager"},
    {"key": "initializeOnLoad", "file": "globalgamemanagers", "class": "RuntimeInitializeOnLoadManager"},
    {"key": "monoManager", "file": "globalgamemanagers", "class": "MonoManager",
     "fields": {"m_AssemblyNames": ["OrvanEngine.dll"]}},
    {"key": "first", "file": "level0", "class": "GameObject",
     "fields": {"m_Name": "InFirst", "m_IsActive": true, "m_Component": [{"first": 4, "second": "firstTransform"}]}},
    {"key": "firstTransform", "file": "level0", "class": "Transform",
     "fields": {"m_GameObject": "first", "m_LocalScale": [1, 1, 1], "m_LocalRotation": [0, 0, 0, 1]}},
    {"key": "second", "file": "level1", "class": "GameObject",
     "fields": {"m_Name": "InSecond", "m_IsActive": true, "m_Component": [{"first": 4, "second": "secondTransform"}]}},
    {"key": "secondTransform", "file": "level1", "class": "Transform",
     "fields": {"m_GameObject": "second", "m_LocalScale": [1, 1, 1], "m_LocalRotation": [0, 0, 0, 1]}}
  ]
})";

    // Runs in a child process and never returns. It starts only what writing the data folder
    // needs, not the player, so the process that later loads the scenes begins untouched by it.
    [[noreturn]] void BuildTwoScenes(const std::string& home)
    {
        StartMainThreadMemory();
        CreateFileSystem();
        CreateObjectRegistry();
        CreateEventManager();
        StartObjectModelClasses();
        FinishObjectModelClasses();
        std::string error;
        if (!BuildDataFolder(kTwoScenes, home + "/Data", &error))
        {
            // The reason goes to stderr, and the exit code differs from the 0 the parent expects,
            // so a failed build fails the test at this step.
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(3);
        }
        std::_Exit(0);
    }

    // Two numbers per sceneLoaded call: the build index, then the load mode.
    std::vector<std::int32_t> s_Loaded;

    // A scene without a name gives "<null>", so the failure message below can print it.
    std::string ActiveName()
    {
        using OrvanEngine::SceneManagement::SceneManager;
        const auto name = SceneManager::GetActiveScene().get_name();
        return name == nullptr ? std::string("<null>") : ScriptingStringToUTF8(name.Get());
    }

    // The player half, also in a child of its own: it starts the whole player on the folder, and a
    // failed check cannot leave a half-started engine in the test program.
    [[noreturn]] void LoadByName(const std::string& home)
    {
        using namespace OrvanEngine;
        using SceneManagement::SceneManager;
        // Opened before the player starts, so it is in place for the error checked near the end.
        ScopedLogCapture log;
        static const char* kArguments[] = {"orvan-player", "-batchmode"};
        PreInitApplication(2, kArguments);
        // Home directory and main bundle both point at the temporary folder, under which the first
        // child wrote Data.
        FoundationSetHomeDirectory(home);
        FoundationSetMainBundlePath(home);
        CHILD_CHECK(InitApplicationNoGraphics(home.c_str()));
        CHILD_CHECK(InitApplicationGraphics());
        // No scene yet.
        const SceneManagement::Scene none = SceneManager::GetActiveScene();
        // Before the first scene the active scene is still a value that can be asked: handle 0, no
        // name, build index -1.
        CHILD_CHECK(none.m_Handle == 0);
        CHILD_CHECK(none.get_name() == nullptr);
        CHILD_CHECK(none.get_buildIndex() == -1);

        StartFirstScene();
        PlayerLoopStep(false);
        CHILD_CHECK(Application::get_loadedLevel() == 0);
        // Added only after the first scene is up, so its load is not recorded. Combine keeps
        // handlers that are already there instead of replacing them.
        SceneManager::sceneLoaded = Scripting::Combine(
            SceneManager::sceneLoaded,
            Scripting::NewClosureDelegate<SceneManagement::SceneLoadedAction>(
                [](SceneManagement::Scene scene, SceneManagement::LoadSceneMode mode) {
                    s_Loaded.push_back(scene.get_buildIndex());
                    s_Loaded.push_back(static_cast<std::int32_t>(mode));
                }));

        Application::LoadLevel(Scripting::Ref<System::String>(NewScriptingString("Second")));
        // The call only requests the load: the old level stays active and no handler runs until
        // the next player step.
        CHILD_CHECK(Application::get_loadedLevel() == 0);
        CHILD_CHECK(s_Loaded.empty());
        PlayerLoopStep(false);
        // Checked by hand instead of with CHILD_CHECK so that the level and name actually reached
        // are printed; exit code 4 marks this step.
        if (Application::get_loadedLevel() != 1 || ActiveName() != "Second")
        {
            std::fprintf(stderr, "after the load: level %d, name %s\n", Application::get_loadedLevel(),
                         ActiveName().c_str());
            std::_Exit(4);
        }
        // One event: build index 1 for Second, and mode 0.
        CHILD_CHECK((s_Loaded == std::vector<std::int32_t>{1, 0}));

        Application::LoadLevel(Scripting::Ref<System::String>(NewScriptingString("Missing")));
        // The step gives a wrongly queued load the chance to complete, so the checks after it mean
        // something. The message carries -1 because the name has no build index.
        PlayerLoopStep(false);
        CHILD_CHECK(log.Contains("Scene 'Missing' (-1) couldn't be loaded because it has not been added to the build "
                                 "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                 "settings use the menu File->Build Settings..."));
        CHILD_CHECK(Application::get_loadedLevel() == 1);
        // Still the single pair from Second; a further event would have made it four.
        CHILD_CHECK(s_Loaded.size() == 2);
        CleanupPlayer();
        std::_Exit(0);
    }
}

TEST(SceneLoadingTest, LoadLevelByNameCompletesNextFrameAndAnUnknownNameLoadsNothing)
{
    // In this style the child is started as a new process that runs the test again up to its own
    // death statement, instead of continuing from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The children run this body again: they take the parent's folder from
    // the environment.
    std::string home;
    // Without this a child would make a second, empty folder, and the loader would not find what
    // the builder wrote.
    if (const char* inherited = std::getenv("ORVAN_TWO_SCENES_HOME"))
        home = inherited;
    else
    {
        // mkdtemp replaces the six X characters in place, so the string holds the real path
        // afterwards.
        home = (std::filesystem::temp_directory_path() / "orvan-scenes-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        ::setenv("ORVAN_TWO_SCENES_HOME", home.c_str(), 1);
    }
    // The order matters: the second child loads the files the first one wrote.
    EXPECT_EXIT(BuildTwoScenes(home), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(LoadByName(home), testing::ExitedWithCode(0), "");
    // Only the parent gets here, as both children exit inside their functions. The variable is
    // removed with the folder, so a repeated run makes a new one.
    std::filesystem::remove_all(home);
    ::unsetenv("ORVAN_TWO_SCENES_HOME");
}
