// The demo data's script behaviour in the player, headless on a stepped
// clock: Awake with the greeting stored in "level0", then Start, which waits
// the stored half second of game time, then one
// Update a frame, with the line after the wait in the frame that reaches it,
// and the text of the file shipped beside the data, read as a download.
// The demo data with a ball dropped onto a box: the ball's collision logger
// hears the collision through the player loop's physics steps.

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include "Tests/Support/ChildCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// An eighth of a second a frame, exact in binary: the half-second wait
// spans four frames.
constexpr std::uint64_t kFrameNanoseconds = 125'000'000;
// The audio output's pacing thread reads the clock too.
std::atomic<std::uint64_t> s_Now{1'000'000'000};

std::uint64_t ReadSteppedClock(void*)
{
    return s_Now.load();
}

std::vector<std::string> ScriptLines(const ScopedLogCapture& log)
{
    std::vector<std::string> lines;
    for (const std::string& message : log.GetMessages())
    {
        if (message.rfind("DemoBehaviour.", 0) == 0)
            lines.push_back(message);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Runs in the death test's child: start-up happens once a process.
[[noreturn]] void BuildTheDemoData(const std::string& home)
{
    StartMainThreadMemory();
    CreateFileSystem();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    std::string error;
    if (!BuildDataFolderFromFile(ORVAN_SOURCE_DIR "/Tests/Demo/demo.json", home + "/Data", &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(3);
    }
    std::_Exit(0);
}

[[noreturn]] void RunTheDemoOnASteppedClock(const std::string& home)
{
    SetTimeSinceStartupClock(&ReadSteppedClock, nullptr);
    ScopedLogCapture log;

    static const char* kArguments[] = {"orvan-player", "-batchmode"};
    PreInitApplication(2, kArguments);
    FoundationSetHomeDirectory(home);
    FoundationSetMainBundlePath(home);
    CHILD_CHECK(InitApplicationNoGraphics(home.c_str()));
    CHILD_CHECK(InitApplicationGraphics());
    StartFirstScene();
    for (int frame = 0; frame < 8; ++frame)
    {
        s_Now += kFrameNanoseconds;
        PlayerLoopStep(false);
    }
    const std::vector<std::string> lines = ScriptLines(log);
    // Start runs before the first frame's Update. The frame after the scene
    // load leaves game time where it was, so the wait is over in the sixth
    // frame, whose delayed calls follow its Update.
    const std::vector<std::string> expected = {
        "DemoBehaviour.Awake: Hello from level0",
        "DemoBehaviour.Start: waiting 0.5 s",
        "DemoBehaviour.Update 1",
        "DemoBehaviour.Update 2",
        "DemoBehaviour.Update 3",
        "DemoBehaviour.Update 4",
        "DemoBehaviour.Update 5",
        "DemoBehaviour.Update 6",
        "DemoBehaviour.Start: resumed after the wait, at update 6",
        "DemoBehaviour.Update 7",
        "DemoBehaviour.Start: downloaded 26 bytes: Hello from a bundled file.",
        "DemoBehaviour.Update 8",
    };
    if (lines != expected)
    {
        std::fprintf(stderr, "script lines:\n%s", Joined(lines).c_str());
        std::_Exit(4);
    }
    CHILD_CHECK(!log.Contains("Unable to find type [OrvanEngine.dll]OrvanEngine.MonoBehaviour"));
    // A user who did nothing sees no error. The script runtime's lines for
    // engine classes not built yet ("Unable to find type/method") go as
    // those classes land.
    std::vector<std::string> errors;
    for (const ScopedLogCapture::Entry& entry : log.GetEntries())
    {
        const bool error =
            entry.type == LogType::Error || entry.type == LogType::Assert || entry.type == LogType::Exception;
        if (error && entry.message.rfind("Unable to find ", 0) != 0)
            errors.push_back(entry.message);
    }
    if (!errors.empty())
    {
        std::fprintf(stderr, "errors:\n%s", Joined(errors).c_str());
        std::_Exit(5);
    }
    CleanupPlayer();
    std::_Exit(0);
}
} // namespace

namespace
{
// The ball (radius 0.5) starts 0.2 above the top of the ground box, far
// below everything else of the demo scene.
constexpr char kPhysicsObjects[] = R"([
    {"key": "physicsManager", "file": "globalgamemanagers", "class": "PhysicsManager"},
    {"key": "loggerScript", "file": "globalgamemanagers.assets", "class": "MonoScript",
     "fields": {"m_Name": "CollisionLogger", "m_ClassName": "CollisionLogger", "m_Namespace": "OrvanDemo",
                "m_AssemblyName": "OrvanDemo.dll"}},
    {"key": "ground", "file": "level0", "class": "GameObject",
     "fields": {"m_Name": "Ground", "m_IsActive": true,
                "m_Component": [{"first": 4, "second": "groundTransform"}, {"first": 65, "second": "groundBox"}]}},
    {"key": "groundTransform", "file": "level0", "class": "Transform",
     "fields": {"m_GameObject": "ground", "m_LocalPosition": [0, -50, 0], "m_LocalScale": [1, 1, 1],
                "m_LocalRotation": [0, 0, 0, 1]}},
    {"key": "groundBox", "file": "level0", "class": "BoxCollider",
     "fields": {"m_GameObject": "ground", "m_Enabled": true, "m_Size": [4, 1, 4]}},
    {"key": "ball", "file": "level0", "class": "GameObject",
     "fields": {"m_Name": "Ball", "m_IsActive": true,
                "m_Component": [{"first": 4, "second": "ballTransform"}, {"first": 54, "second": "ballBody"},
                                {"first": 135, "second": "ballSphere"}, {"first": 114, "second": "ballScript"}]}},
    {"key": "ballTransform", "file": "level0", "class": "Transform",
     "fields": {"m_GameObject": "ball", "m_LocalPosition": [0, -48.8, 0], "m_LocalScale": [1, 1, 1],
                "m_LocalRotation": [0, 0, 0, 1]}},
    {"key": "ballBody", "file": "level0", "class": "Rigidbody", "fields": {"m_GameObject": "ball"}},
    {"key": "ballSphere", "file": "level0", "class": "SphereCollider",
     "fields": {"m_GameObject": "ball", "m_Enabled": true, "m_Radius": 0.5}},
    {"key": "ballScript", "file": "level0", "class": "MonoBehaviour",
     "fields": {"m_GameObject": "ball", "m_Enabled": 1, "m_Script": "loggerScript", "m_Name": ""}},
)";

// The demo description with the physics objects added and the logger's
// script listed with the scripts.
std::string PhysicsDemoDescription()
{
    std::ifstream file(ORVAN_SOURCE_DIR "/Tests/Demo/demo.json");
    std::stringstream text;
    text << file.rdbuf();
    std::string description = text.str();
    const std::string objects = "\"objects\": [";
    const std::string scripts = "\"m_Scripts\": [\"demoScript\"";
    const std::size_t objectsAt = description.find(objects);
    const std::size_t scriptsAt = description.find(scripts);
    if (objectsAt == std::string::npos || scriptsAt == std::string::npos)
        return {};
    description.insert(scriptsAt + scripts.size(), ", \"loggerScript\"");
    description.replace(description.find(objects), objects.size(), "\"objects\": " + std::string(kPhysicsObjects));
    return description;
}

[[noreturn]] void BuildThePhysicsDemoData(const std::string& home)
{
    StartMainThreadMemory();
    CreateFileSystem();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    const std::string description = PhysicsDemoDescription();
    std::string error;
    if (description.empty() || !BuildDataFolderIn(description, home + "/Data", ORVAN_SOURCE_DIR "/Tests/Demo", &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(3);
    }
    std::_Exit(0);
}

[[noreturn]] void RunThePhysicsDemo(const std::string& home)
{
    SetTimeSinceStartupClock(&ReadSteppedClock, nullptr);
    ScopedLogCapture log;
    static const char* kArguments[] = {"orvan-player", "-batchmode"};
    PreInitApplication(2, kArguments);
    FoundationSetHomeDirectory(home);
    FoundationSetMainBundlePath(home);
    CHILD_CHECK(InitApplicationNoGraphics(home.c_str()));
    CHILD_CHECK(InitApplicationGraphics());
    StartFirstScene();
    for (int frame = 0; frame < 8; ++frame)
    {
        s_Now += kFrameNanoseconds;
        PlayerLoopStep(false);
    }
    std::vector<std::string> lines;
    for (const std::string& message : log.GetMessages())
        if (message.rfind("CollisionLogger.", 0) == 0)
            lines.push_back(message);
    // One enter naming the ground with its contacts; the ball stays on it.
    const std::string enter = "CollisionLogger.OnCollisionEnter: Ground, ";
    if (lines.size() != 1 || lines[0].rfind(enter, 0) != 0 || lines[0].find(" 0 contacts") != std::string::npos)
    {
        std::fprintf(stderr, "collision lines:\n%s", Joined(lines).c_str());
        std::_Exit(4);
    }
    CleanupPlayer();
    std::_Exit(0);
}
} // namespace

TEST(DemoScriptTest, BallOnTheGroundTellsItsScriptOfTheCollision)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string home;
    if (const char* inherited = std::getenv("ORVAN_PHYSICS_DEMO_HOME"))
        home = inherited;
    else
    {
        home = (std::filesystem::temp_directory_path() / "orvan-physics-demo-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        ::setenv("ORVAN_PHYSICS_DEMO_HOME", home.c_str(), 1);
    }
    EXPECT_EXIT(BuildThePhysicsDemoData(home), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunThePhysicsDemo(home), testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(home);
    ::unsetenv("ORVAN_PHYSICS_DEMO_HOME");
}

TEST(DemoScriptTest, BehaviourWakesStartsUpdatesAndResumesAfterItsWait)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The children run this body again from the start: they take the
    // folder the parent made from the environment.
    std::string home;
    if (const char* inherited = std::getenv("ORVAN_DEMO_SCRIPT_HOME"))
        home = inherited;
    else
    {
        home = (std::filesystem::temp_directory_path() / "orvan-demo-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        ::setenv("ORVAN_DEMO_SCRIPT_HOME", home.c_str(), 1);
    }
    // Each in a process of its own: the data builder and the player both
    // start the object model.
    EXPECT_EXIT(BuildTheDemoData(home), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunTheDemoOnASteppedClock(home), testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(home);
    ::unsetenv("ORVAN_DEMO_SCRIPT_HOME");
}
