// A bundle downloaded over HTTP in the running player: built with the
// project's own tools, served by the loopback server, fetched by a web
// request with the bundle handler, integrated by the player loop and found
// by its name; a damaged one fails the request. In a child process of its
// own: start-up and clean-up run once a process.

#include "Classes/Orvan/WWWConnection.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/WebErrors.h"
#include "Runtime/Web/WebRequest.h"
#include "Tests/Support/ChildCheck.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tools/DataBuilder/Tests/ToolsBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
namespace fs = std::filesystem;

AssetBundle* FindBundle(const std::string& name)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    ReadWriteLock::AutoReadLock lock(manager.GetLock());
    auto found = manager.FindBundleByName(name);
    return found != manager.end() ? found->second : nullptr;
}

struct Fetched
{
    std::int32_t error = -1;
    std::int32_t state = 0;
};

// One request with a bundle handler, the player loop stepping until it is
// done (bounded: a request that never ends fails the check).
Fetched Fetch(const std::string& url)
{
    DownloadHandlerAssetBundle* handler = new DownloadHandlerAssetBundle(url.c_str(), 0);
    OrvanWebRequest* request = OrvanWebRequest::Create();
    CHILD_CHECK(request != nullptr);
    request->SetUrl(url);
    CHILD_CHECK(request->SetDownloadHandler(handler) == kWebErrorNone);
    std::int32_t begin = -1;
    OrvanWebRequestAsyncOperation* operation = SendWebRequest(*request, begin);
    CHILD_CHECK(operation != nullptr && begin == kWebErrorNone);
    for (int frame = 0; frame < 200000 && !operation->IsDone(); ++frame)
        PlayerLoopStep(false);
    CHILD_CHECK(operation->IsDone());
    Fetched fetched{request->GetErrorCode(), request->GetState()};
    CHILD_CHECK(handler->IsDone());
    operation->Release();
    request->Release();
    handler->Release();
    return fetched;
}

[[noreturn]] void DownloadBundlesInThePlayer(const std::string& home)
{
    // Also keeps the demo scripts' lines off the console.
    ScopedLogCapture log;
    static const char* kArguments[] = {"orvan-player", "-batchmode"};
    PreInitApplication(2, kArguments);
    FoundationSetHomeDirectory(home);
    CHILD_CHECK(InitApplicationNoGraphics(ORVAN_DEMO_DATA_PARENT));
    CHILD_CHECK(InitApplicationGraphics());
    StartFirstScene();
    // The application controller installs the shell's connections at launch.
    InstallWWWConnections();

    std::string error;
    const std::string archive = BuildToolsBundle(home, "notes", "Hello over HTTP.", &error);
    if (archive.empty())
    {
        std::fprintf(stderr, "bundle: %s\n", error.c_str());
        std::_Exit(4);
    }
    std::ifstream in(archive, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string damaged = bytes;
    damaged.resize(damaged.size() * 2 / 3);

    LoopbackHttpServer server;
    server.Route("/notes.bundle", [&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, bytes};
    });
    server.Route("/damaged.bundle", [&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, {}, damaged};
    });

    const Fetched good = Fetch(server.Url("/notes.bundle"));
    CHILD_CHECK(good.error == kWebErrorNone && good.state == kWebRequestDone);
    AssetBundle* bundle = FindBundle("notes");
    CHILD_CHECK(bundle != nullptr);
    CHILD_CHECK(ReadToolsBundleText(*bundle) == "Hello over HTTP.");

    CHILD_CHECK(!log.Contains("Error while downloading Asset Bundle: "));
    const Fetched bad = Fetch(server.Url("/damaged.bundle"));
    CHILD_CHECK(bad.error == kWebErrorUnknown && bad.state == kWebRequestFailed);
    CHILD_CHECK(log.Contains("Error while downloading Asset Bundle: "));

    CleanupPlayer();
    WaitForWWWConnectionQueues();
    std::_Exit(0);
}
} // namespace

TEST(BundleDownloadTest, ABundleOverHttpIsFoundByNameAndADamagedOneFailsTheRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again from the start: it takes the folder
    // the parent made from the environment.
    std::string home;
    if (const char* inherited = std::getenv("ORVAN_BUNDLE_DOWNLOAD_HOME"))
        home = inherited;
    else
    {
        home = (fs::temp_directory_path() / "orvan-bundle-download-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        ::setenv("ORVAN_BUNDLE_DOWNLOAD_HOME", home.c_str(), 1);
    }
    EXPECT_EXIT(DownloadBundlesInThePlayer(home), testing::ExitedWithCode(0), "");
    fs::remove_all(home);
    ::unsetenv("ORVAN_BUNDLE_DOWNLOAD_HOME");
}
