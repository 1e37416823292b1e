/*
 * Starts the scripting runtime once for the whole test program and gives each test its own app
 * home, media library, plug-in state and picker. The plug-in's messages stay in the engine's queue
 * until a test delivers them, so a test can look at them first. The platform number and the
 * message queue are process-wide, which is why setup puts the platform back and teardown undoes
 * the hooks.
 */
#include "App/Scripts/Tests/MediaScriptTestSupport.h"

#include "App/Scripts/Tests/MediaPluginReset.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace MediaScriptTests
{
    namespace
    {
        // Atomic, and read anew on each script call, so a change takes effect at once without
        // registering again.
        std::atomic<std::int32_t> s_Platform{8};

        std::int32_t Platform() { return s_Platform.load(); }

        // The engine's calls, then the platform over the engine's answer.
        void RegisterCalls()
        {
            RegisterEngineInternalCalls();
            RegisterInternalCall("OrvanEngine.Application::get_platform",
                                 reinterpret_cast<InternalCallFunction>(&Platform));
        }

        class MediaScriptEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                SetScriptingInternalCallRegistration(&RegisterCalls);
                static const char* const kArguments[] = {"AppScriptsTests"};
                ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
                ASSERT_NE(LoadScriptingAssembly("Assembly-CSharp.dll"), nullptr);
            }
            void TearDown() override { CleanupScriptingRuntime(); }
        };

        // Runs during static initialisation, before the tests start. GoogleTest takes ownership of
        // the environment, so nothing here deletes it.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MediaScriptEnvironment);
    }

    void SetPlatform(std::int32_t platform)
    {
        s_Platform.store(platform);
    }
}

void MediaScriptTest::SetUp()
{
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_Home = pattern;
    FoundationSetHomeDirectory(m_Home.string());
    NSUserDefaults::resetStandardUserDefaults();
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end this setup
    // too.
    ASSERT_NO_FATAL_FAILURE(CreateLibrary(m_Home));
    MediaScriptTests::ResetMediaPlugin();
    SetRootViewPresenterLookup([this] { return &m_Root; });
    SetMediaPickerDriver(m_Picker);
    MediaScriptTests::SetPlatform(8);
    AudioScriptTest::SetUp();
    CreateRuntimeSceneManager();
}

// The presenter lookup captures this fixture, so it is cleared before the fixture goes away. The
// folder is removed last, with an error code so that a failure does not throw.
void MediaScriptTest::TearDown()
{
    AudioScriptTest::TearDown();
    DestroyRuntimeSceneManager();
    MediaScriptTests::ResetMediaPlugin();
    SetMediaPickerDriver(nullptr);
    SetRootViewPresenterLookup(nullptr);
    DestroyLibrary();
    NSUserDefaults::resetStandardUserDefaults();
    FoundationSetHomeDirectory("");
    std::error_code ignored;
    std::filesystem::remove_all(m_Home, ignored);
}

std::vector<MediaScriptTest::Message> MediaScriptTest::QueuedMessages()
{
    MessageQueue& queue = GetMessageQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    std::vector<Message> messages;
    // Copies under the queue's lock; an argument without bytes becomes an empty text.
    for (const MessageRecord& record : queue.records)
        messages.emplace_back(record.methodName.bytes.get(),
                              record.argument.text.bytes ? record.argument.text.bytes.get() : "");
    return messages;
}

void MediaScriptTest::RunUntilMessages(std::size_t count)
{
    // Returns without turning the loop when enough messages are already queued. There is no time
    // limit, so the count must be one that will be reached.
    while (QueuedMessages().size() < count)
    {
        MainRunLoop::main().waitForPendingBlocks();
        MainRunLoop::main().runPendingBlocks();
    }
}

void MediaScriptTest::DeliverMessages()
{
    DeliverQueuedMessages(GetMessageQueue());
}
