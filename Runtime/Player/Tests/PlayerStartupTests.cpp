// The player's whole life, from an empty process to the first scene and back:
// each case runs in a child process of its own (a death test run as a fresh
// process), because start-up and clean-up run the process-wide init and
// cleanup table exactly once. The data folder is written by the test with the
// serialized writer, and, for the archive case, packed with the packer.

#include "Runtime/Player/PlayerStartup.h"
#include "Classes/Orvan/WWWConnection.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/WebRequest.h"
#include "Tests/Support/ImageFixtures.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// What the child printed through the console.
std::vector<std::string>& ConsoleLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

// Keeps each line as printed, with its newline. The buffer holds 2047 characters and the
// terminator, and vsnprintf cuts longer lines off there.
bool CaptureConsole(int, const char* format, va_list args)
{
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, args);
    ConsoleLines().emplace_back(line);
    return false;
}

// Compares whole lines, so the text passed in has to end with the same newline that was printed.
int CountLines(const std::string& text)
{
    int count = 0;
    for (const std::string& line : ConsoleLines())
        count += line == text ? 1 : 0;
    return count;
}

// In the child: a failed check prints why and ends the child with status 1.
#define CHILD_CHECK(condition)                                                             \
    do                                                                                     \
    {                                                                                      \
        if (!(condition))                                                                  \
        {                                                                                  \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            for (const std::string& line : ConsoleLines())                                 \
                std::fprintf(stderr, "console: %s", line.c_str());                         \
            std::fflush(stderr);                                                           \
            std::_Exit(1);                                                                 \
        }                                                                                  \
    } while (0)

enum class DataLayout
{
    LooseFiles,
    Archive,        // every file inside "data.orvan3d"
    NoManagers,     // "globalgamemanagers" missing
    WrongEssential, // a TimeManager in the build settings' slot
};

// Serves twice in the archive case: as the list of files to pack and as the list of files to
// delete afterwards.
constexpr const char* kLooseFiles[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                       "sharedassets0.assets"};

// Writes a player data folder with the object model of the test process,
// then stops the object model again.
void WriteDataFolder(const fs::path& folder, DataLayout layout)
{
    fs::create_directories(folder);
    // The objects to be written have to exist in this process first. The block below ends the
    // writers' lives before StopObjectModel runs.
    StartObjectModel();
    {
        SerializedFileWriter managers;
        struct Slot
        {
            int slot;
            int classID;
        };
        // For WrongEssential only the class in this slot changes. All the other slots stay valid,
        // so a failed start can be put down to this one.
        const int buildSettingsClass = layout == DataLayout::WrongEssential ? 5 : 141;
        const Slot slots[] = {
            {ManagerContext::kPlayerSettings, 129}, {ManagerContext::kInputManager, 13},
            {ManagerContext::kTimeManager, 5},      {ManagerContext::kDelayedCallManager, 98},
            {ManagerContext::kBuildSettings, buildSettingsClass},
            {ManagerContext::kGraphicsSettings, 30}, {ManagerContext::kQualitySettings, 47},
            {ManagerContext::kRuntimeInitializeOnLoadManager, 300},
        };
        for (const Slot& slot : slots)
        {
            Object* manager = ProduceObjectOfClass(slot.classID);
            ASSERT_NE(manager, nullptr) << slot.classID;
            manager->Reset();
            // The cast gives null for every other class, so only a real BuildSettings receives the
            // scene list. With WrongEssential no object gets one.
            if (auto* build = ObjectCast<BuildSettings>(manager))
                build->scenes = {"Assets/Demo.scene"};
            // The id in the file is the slot plus one, so slot 0 would be stored as object 1. The
            // other files written here number their objects from 1 as well.
            managers.AddObject(*manager, slot.slot + 1);
        }
        // Only this file is left out for NoManagers. The asset files and the level are still
        // written, so nothing else is missing from the folder.
        if (layout != DataLayout::NoManagers)
        {
            ASSERT_TRUE(managers.WriteToFile((folder / "globalgamemanagers").string()));
        }

        for (const char* assets : {"globalgamemanagers.assets", "sharedassets0.assets"})
        {
            SerializedFileWriter writer;
            writer.AddObject(*ProduceObject<PreloadData>(), 1);
            ASSERT_TRUE(writer.WriteToFile((folder / assets).string()));
        }

        GameObject& root = CreateGameObject("Demo Root", {"Transform"});
        SerializedFileWriter level;
        // Both ids are declared before either object is added, because the game object and its
        // Transform refer to each other: whichever is added first already points at one that comes
        // later.
        level.DeclareObject(root, 1);
        level.DeclareObject(*root.QueryTransform(), 2);
        level.AddObject(root, 1);
        level.AddObject(*root.QueryTransform(), 2);
        ASSERT_TRUE(level.WriteToFile((folder / "level0").string()));
    }
    StopObjectModel();

    if (layout == DataLayout::Archive)
    {
        // Packing gets a file system of its own. It is destroyed before the result is asserted, so
        // a failed pack does not leave it behind.
        CreateFileSystem();
        ArchivePackOptions options;
        options.outputPath = (folder / "data.orvan3d").string();
        // Each input pairs the bare name with the path on disk; the bare name carries no trace of
        // the temporary folder.
        for (const char* name : kLooseFiles)
            options.inputs.push_back({name, (folder / name).string()});
        std::string error;
        const bool packed = PackArchive(options, &error);
        DestroyFileSystem();
        ASSERT_TRUE(packed) << error;
        // With the loose files gone, the player can find its data only in the archive.
        for (const char* name : kLooseFiles)
            fs::remove(folder / name);
    }
}

class PlayerStartupTest : public testing::Test
{
protected:
    // In this style the child starts the test program afresh and runs the test again up to its
    // EXPECT_EXIT. SetUp and WriteDataFolder therefore run in the child too, and code placed
    // before the EXPECT_EXIT must bear running in both processes.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so the string has to be
        // writable, and it is the finished path only after the call.
        std::string pattern = (fs::temp_directory_path() / "orvan-player-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        // Only the path is set here; WriteDataFolder creates the folder.
        m_Data = m_Root / "Data";
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload does not throw when something cannot be removed, and the result
        // is dropped, so tidying up cannot fail a test.
        fs::remove_all(m_Root, ignored);
    }

    // The first half; the console is captured from here on.
    void StartWithoutGraphics(bool expectSuccess = true)
    {
        // Static, so that the pointers given to SetupArgv stay valid after this function returns.
        static const char* const kArguments[] = {"orvan-player", "-batchmode"};
        SetupArgv(2, const_cast<const char**>(kArguments));
        // Clean-up flushes the preferences: into the test's own home.
        FoundationSetHomeDirectory((m_Root / "Home").string());
        // Set before the first start-up call, so that lines printed during start-up are counted as
        // well.
        SetConsoleHook(&CaptureConsole);
        PreInitializePlayer();
        // Takes the data folder first and the root that holds it second. The tests with broken
        // data expect false here, and the check below compares the result with the caller's
        // expectation either way.
        const bool started = PlayerInitEngineNoGraphics(m_Data.c_str(), m_Root.c_str());
        CHILD_CHECK(started == expectSuccess);
    }

    // The second half on the null device, then the first scene.
    void StartWithGraphics()
    {
        // The device has to exist before the graphics half of the start-up, which is why it is
        // created first. StartWithoutGraphics must have succeeded before this is called.
        CHILD_CHECK(InitializeGfxDevice(kGfxCreateDirect) != nullptr);
        CHILD_CHECK(PlayerInitEngineGraphics());
    }

    // Takes the player down in a fixed order: the engine while the device still exists, then the
    // device, then the rest. Passing true makes the clean-up go through even if a handler cancels
    // the quit. The second PostCleanupPlayer has to be harmless, since the first has already done
    // the work.
    static void Quit()
    {
        CHILD_CHECK(CleanupPlayerEngine(true));
        DestroyGfxDevice();
        PostCleanupPlayer();
        PostCleanupPlayer();
    }

    // The root holds the data folder and the home folder used for the preferences, so removing it
    // clears both.
    fs::path m_Root;
    fs::path m_Data;
};

TEST_F(PlayerStartupTest, BootsTheFirstSceneFromLooseFilesOrTheArchiveAndQuits)
{
    for (DataLayout layout : {DataLayout::LooseFiles, DataLayout::Archive})
    {
        WriteDataFolder(m_Data, layout);
        // The block runs in the child. A failed CHILD_CHECK ends it with status 1, so status 0
        // means that the block ran to its last line. The module checks come in pairs: what is
        // present after the first half must be gone after Quit, which shows that clean-up undoes
        // the start. The version line is counted at the end, so it covers the whole run.
        EXPECT_EXIT(
            {
                StartWithoutGraphics();
                // The optional modules come with every player.
                CHILD_CHECK(GetIPhysics() != nullptr && GetIPhysics2D() != nullptr);
                CHILD_CHECK(GetIAudio() != nullptr && WebRequestModule::IsInitialized());
                CHILD_CHECK(GetPlayerLoopHooks().TextRenderingUpdate != nullptr);
                // The animation module was there before the classes started,
                // so their animation bindings got in: the renderer's three,
                // the sprite renderer's, the script's, the light's and the
                // RectTransform's.
                CHILD_CHECK(GetIAnimation() != nullptr && GetPlayerLoopHooks().SkinningPoseFetch != nullptr);
                for (int customType : {21, 22, 23, 24, 25, 26, 28})
                    CHILD_CHECK(GetGenericAnimationBindingCache()->GetCustomBinding(customType) != nullptr);
                StartWithGraphics();
                StartPlayerFirstScene();
                CHILD_CHECK(FindGameObjectByName("Demo Root") != nullptr);
                for (int frame = 0; frame < 3; ++frame)
                    PlayerLoop(true);
                Quit();
                CHILD_CHECK(!IsEngineCoreInitialized());
                CHILD_CHECK(GetIPhysics() == nullptr && GetIPhysics2D() == nullptr);
                CHILD_CHECK(GetIAudio() == nullptr && !WebRequestModule::IsInitialized());
                CHILD_CHECK(GetIAnimation() == nullptr && GetGenericAnimationBindingCache() == nullptr);
                CHILD_CHECK(GetPlayerLoopHooks().SkinningPoseFetch == nullptr);
                CHILD_CHECK(CountLines("Initialize engine version: 1.0.0f1\n") == 1);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "")
            << (layout == DataLayout::Archive ? "archive" : "loose files");
        // Removes the first layout before the next is written, so that loose files from one pass
        // cannot stand in for the archive in the other.
        fs::remove_all(m_Data);
    }
}

// An empty active scene is made first, so the frames have a scene to run in while the load is
// under way. The load advances through PlayerLoop; the limit of 100000 frames turns a load that
// never ends into a failed check instead of a hang. The caller holds a reference to the operation
// and releases it before looking for the scene's object.
TEST_F(PlayerStartupTest, TheFirstSceneLoadsAsynchronouslyOverFrames)
{
    WriteDataFolder(m_Data, DataLayout::LooseFiles);
    EXPECT_EXIT(
        {
            StartWithoutGraphics();
            StartWithGraphics();
            GetRuntimeSceneManager().CreateEmptyActiveScene();
            PreloadManagerOperation* operation = LoadFirstScene(true);
            CHILD_CHECK(operation != nullptr);
            for (int frame = 0; frame < 100000 && !operation->IsDone(); ++frame)
                PlayerLoop(true);
            CHILD_CHECK(operation->IsDone());
            operation->Release();
            CHILD_CHECK(FindGameObjectByName("Demo Root") != nullptr);
            Quit();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The start must fail with its message printed exactly once, and every manager slot must still be
// null: a failed start may not leave a half-filled set of managers behind.
TEST_F(PlayerStartupTest, WithoutGlobalManagersNothingIsLoaded)
{
    WriteDataFolder(m_Data, DataLayout::NoManagers);
    EXPECT_EXIT(
        {
            StartWithoutGraphics(false);
            CHILD_CHECK(CountLines("No GlobalGameManagers file was found, quitting player!\n") == 1);
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                CHILD_CHECK(GetGlobalManager(slot) == nullptr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The error must be the only line on the console, so the start has to stop before it prints its
// version line. Searching backwards from position 0 and expecting 0 is a test for a prefix, which
// leaves the rest of the message free.
TEST_F(PlayerStartupTest, AWrongClassInAnEssentialSlotStopsTheFirstHalf)
{
    WriteDataFolder(m_Data, DataLayout::WrongEssential);
    EXPECT_EXIT(
        {
            StartWithoutGraphics(false);
            CHILD_CHECK(ConsoleLines().size() == 1);
            CHILD_CHECK(ConsoleLines()[0].rfind("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings "
                                                "(internal index #10).",
                                                0) == 0);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Stands for a script whose OnApplicationQuit cancels the quit.
int s_QuitMessages = 0;
// Each call counts one delivery and withdraws the quit request. CleanupPlayerEngine(false)
// respects that and returns false.
void CancelQuit(Object*, int, MessageData&)
{
    ++s_QuitMessages;
    GetInputManager()->SetQuitRequested(false);
}

// Registered by a module's start, where message handlers may still be added.
void RegisterQuitCanceller()
{
    // Tied to the Transform class because the written scene contains one Transform, on Demo Root.
    // One quit attempt therefore adds exactly one to the counter.
    RegisterMessageHandler(Transform::kClassID, kOnApplicationQuit, &CancelQuit, kMessageArgNone);
}

// The handler is registered before the start, because the modules are initialised during it. The
// first attempt passes false: the handler cancels it, the counter is 1, and both the scene and the
// running state must survive, as the extra frame confirms. Quit passes true, so the handler runs
// again and brings the counter to 2, but the player closes all the same.
TEST_F(PlayerStartupTest, ACancelledQuitLeavesThePlayerRunning)
{
    WriteDataFolder(m_Data, DataLayout::LooseFiles);
    EXPECT_EXIT(
        {
            ModuleCallbacks::Get().initializeModule.Register(&RegisterQuitCanceller);
            StartWithoutGraphics();
            StartWithGraphics();
            StartPlayerFirstScene();
            PlayerLoop(true);
            CHILD_CHECK(!CleanupPlayerEngine(false));
            CHILD_CHECK(s_QuitMessages == 1);
            CHILD_CHECK(GetPlayerPauseState() == kPlayerRunning);
            CHILD_CHECK(FindGameObjectByName("Demo Root") != nullptr);
            PlayerLoop(true);
            Quit();
            CHILD_CHECK(s_QuitMessages == 2);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Each repeat comes after the step has already run once: PreInitializePlayer after the first half,
// InitializeEngineGraphics after the second, where it must still return true. A single version
// line shows that the start-up did not run twice. The child leaves through _Exit without Quit, so
// clean-up is not part of this case.
TEST_F(PlayerStartupTest, RepeatedCallsOfTheOnceOnlyStepsDoNothing)
{
    WriteDataFolder(m_Data, DataLayout::LooseFiles);
    EXPECT_EXIT(
        {
            StartWithoutGraphics();
            PreInitializePlayer();
            CHILD_CHECK(IsEngineCoreInitialized());
            StartWithGraphics();
            CHILD_CHECK(InitializeEngineGraphics());
            CHILD_CHECK(CountLines("Initialize engine version: 1.0.0f1\n") == 1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The expected list of 0 and 1 shows that callbacks receive the event and not the device type. The
// second call passes type 4 with another event, and the recorded type must remain 17: that event
// does not overwrite it. The list is static so that the lambda can reach it without a capture.
TEST_F(PlayerStartupTest, DeviceEventsReachTheCallbacksAndRecordTheType)
{
    WriteDataFolder(m_Data, DataLayout::LooseFiles);
    EXPECT_EXIT(
        {
            static std::vector<int> s_Events;
            StartWithoutGraphics();
            GlobalCallbacks::Get().gfxDeviceEvent.Register([](int event) { s_Events.push_back(event); });
            SendGraphicsDeviceEvent(17, kGfxDeviceEventInitialize);
            SendGraphicsDeviceEvent(4, 1);
            CHILD_CHECK(GetRecordedGfxDeviceType() == 17);
            CHILD_CHECK((s_Events == std::vector<int>{0, 1}));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace

// A texture download once the player has started: the request's job
// decodes the image and the main thread gives the texture its id and
// uploads it, so the handler ends with a real texture of the image.
TEST_F(PlayerStartupTest, ATextureDownloadEndsWithATextureOfTheImage)
{
    // Runs before the EXPECT_EXIT, as does building the image, so the child has both the folder
    // and the bytes when its block starts.
    WriteDataFolder(m_Data, DataLayout::LooseFiles);
    PngFixture png;
    png.width = 4;
    png.height = 2;
    png.colorType = 6;  // RGBA
    // Makes 4 x 2 = 8 pixels of four bytes each, 32 bytes in all. They are all the same colour, so
    // the check further down does not depend on the order of the rows.
    for (int i = 0; i < png.width * png.height; ++i)
        png.rows.insert(png.rows.end(), {10, 200, 30, 255});
    const std::vector<std::uint8_t> bytes = WritePngFile(png);
    // The loop must keep running main-thread jobs, because the request's job waits for this thread
    // to finish the texture; merely waiting would block both. It ends when the reference count
    // falls to 1, the caller's own. The colours may differ by 0.001, less than one 8-bit step of
    // about 0.0039, so a value off by one fails. Request, operation and handler are released
    // before Quit, while the engine is still up.
    EXPECT_EXIT(
        {
            // The transport the app controller installs at its launch.
            InstallWWWConnections();
            StartWithoutGraphics();
            StartWithGraphics();
            LoopbackHttpServer server;
            server.Route("/image.png", [&bytes](const LoopbackHttpServer::Request&) {
                // The body is built from a pair of iterators, so zero bytes inside the PNG do not
                // cut it short. The bytes are captured by reference and outlive the server, which
                // is local to the block.
                return LoopbackHttpServer::Response{200, {}, std::string(bytes.begin(), bytes.end())};
            });
            OrvanWebRequest* request = OrvanWebRequest::Create();
            request->SetUrl(server.Url("/image.png"));
            DownloadHandlerTexture* handler = new DownloadHandlerTexture(true);
            CHILD_CHECK(request->SetDownloadHandler(handler) == 0);
            std::int32_t begin = -1;
            OrvanWebRequestAsyncOperation* operation = SendWebRequest(*request, begin);
            CHILD_CHECK(begin == 0 && operation != nullptr);
            // The request's job waits while this thread finishes the texture.
            while (operation->GetRefCount() > 1)
                if (!ExecuteMainThreadJob())
                    std::this_thread::yield();
            CHILD_CHECK(request->GetErrorCode() == 0);
            Texture2D* texture = handler->GetTexture();
            CHILD_CHECK(texture != nullptr);
            CHILD_CHECK(texture->GetInstanceID() != 0);
            CHILD_CHECK(texture->GetDataWidth() == 4 && texture->GetDataHeight() == 2);
            CHILD_CHECK(texture->IsReadable());
            ColorRGBAf pixels[8];
            CHILD_CHECK(texture->GetPixels(0, 0, 4, 2, 0, pixels, 0));
            for (const ColorRGBAf& pixel : pixels)
                CHILD_CHECK(std::abs(pixel.r - 10.0f / 255.0f) < 1e-3f && std::abs(pixel.g - 200.0f / 255.0f) < 1e-3f &&
                            std::abs(pixel.b - 30.0f / 255.0f) < 1e-3f && pixel.a == 1.0f);
            request->Abort();
            request->Release();
            operation->Release();
            handler->Release();
            Quit();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}
