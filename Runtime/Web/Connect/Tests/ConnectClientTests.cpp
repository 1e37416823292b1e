/*
 * Drives the client's state machine by hand, with a subclass that has no service context and
 * therefore does no file or network work. A test starts the client, asks for the running state and
 * then plays the context's part: the read of the cached file, the outcome of the download and the
 * read of the resulting text. Reads reach the client through main-thread callbacks, so they count
 * only once the background job queue has run them. The session, tag, pending-event and protocol
 * rules are all checked along this path.
 */
#include "Runtime/Web/Connect/OrvanConnectClient.h"

#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/Connect/Tests/ConnectTestSupport.h"

namespace
{
using namespace OrvanEngine::Connect;
using OrvanEngine::Analytics::UserCustomEvent;
using OrvanEngine::CloudWebService::CloudServiceContext;
using OrvanEngine::CloudWebService::FileReadRequest;

// A client without a cloud service context: the state machine, the
// configuration and the pending list on their own.
class DetachedClient : public BaseOrvanConnectClient
{
public:
    // The base receives persistent before that member is constructed. Its constructor may bind to
    // the object but must not read or write it.
    DetachedClient() : BaseOrvanConnectClient("analytics", persistent) {}

    // The context's answers, as its worker and per-frame update give them.
    void ReadConfig(const std::string& text, bool success = true)
    {
        FileReadRequest request("config", nullptr);
        OnFileRead(request, text, success);
        // Runs the queued callback at once, so the text has been handled by the time the helper
        // returns and the caller can check the state directly.
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    }
    // Start, the first read of the cached file and the configuration.
    void RunWith(const std::string& configText)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so callers still check
        // the state they need afterwards.
        ASSERT_TRUE(Start("app"));
        ASSERT_TRUE(RequestState(kClientRunning));
        // The failed read stands for a first launch with no cached file. The download is then
        // reported as saved, and only the second read delivers the text to apply.
        ReadConfig("", false);
        OnFileDownloaded("config", "", true, 200);
        ReadConfig(configText);
    }

    // Public so that a test can set a tag before the start and see what the client writes back.
    PersistentValues persistent;

protected:
    CloudServiceContext* CreateServiceContext() override { return nullptr; }
};

bool Queue(BaseOrvanConnectClient& client, const char* name, bool force = false)
{
    UserCustomEvent event(name);
    return client.QueueEvent(event, force);
}

// The engine's start and shutdown own the background job queue that carries
// the configuration reads to the main thread.
class ConnectClientTest : public ConnectTests::ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        GetBackgroundJobQueue();
        StartObjectModel();
    }
    void TearDown() override
    {
        StopObjectModel();
        ConnectTest::TearDown();
    }
};

// Follows one client from creation to running and checks the state after each input.
TEST_F(ConnectClientTest, FirstRunConfiguresThenRuns)
{
    DetachedClient client;
    // A refused start does no lasting harm: the same client starts with a proper id on the next
    // line.
    EXPECT_FALSE(client.Start(""));
    ASSERT_TRUE(client.Start("app"));
    EXPECT_EQ(client.GetState(), kClientStarting);
    EXPECT_FALSE(client.RequestState(kClientPaused));
    EXPECT_EQ(client.GetState(), kClientStarting);
    // The request for running is accepted but leads to configuring, because no configuration has
    // been applied yet.
    ASSERT_TRUE(client.RequestState(kClientRunning));
    EXPECT_EQ(client.GetState(), kClientConfiguring);
    EXPECT_EQ(client.GetCommonHeader().appid, "app");
    EXPECT_EQ(client.GetCommonHeader().platform, "iPhonePlayer");
    EXPECT_EQ(client.GetCommonHeader().sdk_ver.substr(0, 1), "u");

    // A missing cached file does not end the configuring state; the client goes on waiting for the
    // download.
    client.ReadConfig("", false);
    EXPECT_EQ(client.GetState(), kClientConfiguring);
    client.OnFileDownloaded("config", "v1", true, 200);
    EXPECT_EQ(client.persistent.config_etag, "v1");
    client.ReadConfig(R"({"connect":{"protocol_version":0}})");
    EXPECT_EQ(client.GetState(), kClientRunning);
    EXPECT_EQ(client.GetProtocolVersion(), 0);
    // Protocol version 0 puts the common header under "header" in a single document.
    // PauseAndResume shows version 2 giving "common" and no single document.
    EXPECT_EQ(client.GetDispatcherConfig().headerKey, "header");
    EXPECT_EQ(client.GetDispatcherConfig().singleDocument, 1);
    EXPECT_EQ(client.GetDispatcherConfig().eventsUrl, GetConnectEndpoints().eventsUrl);
}

// The new tag is kept in two cases, a 200 whose body was saved and a 304 that confirms the file,
// and then only if it is not empty. For a 200 with an unsaved body the old "v1" stays; storing
// "v2" would let the server answer "unchanged" for text that is not on disk.
TEST_F(ConnectClientTest, TagIsKeptOnlyForASavedBodyOrAConfirmation)
{
    struct Case
    {
        std::int32_t status;
        bool changed;
        const char* tag;
        const char* kept;
    };
    const Case cases[] = {
        {200, true, "v2", "v2"}, {304, false, "v2", "v2"}, {500, false, "v2", "v1"},
        {500, true, "v2", "v1"}, {200, false, "v2", "v1"}, {200, true, "", "v1"},
    };
    for (const Case& c : cases)
    {
        DetachedClient client;
        client.persistent.config_etag = "v1";
        ASSERT_TRUE(client.Start("app"));
        client.OnFileDownloaded("config", c.tag, c.changed, c.status);
        EXPECT_EQ(client.persistent.config_etag, c.kept) << c.status << " " << c.changed;
    }
}

TEST_F(ConnectClientTest, PauseAndResume)
{
    DetachedClient client;
    // The session arrives before the start. The state does not move, but the id is remembered:
    // after RunWith the common header carries 7.
    client.OnSessionState(kSessionStarted, 7, 0);
    EXPECT_EQ(client.GetState(), kClientNotStarted) << "no project id";
    client.RunWith("{}");
    ASSERT_EQ(client.GetState(), kClientRunning);
    EXPECT_EQ(client.GetCommonHeader().sessionid, 7u);
    EXPECT_EQ(client.GetDispatcherConfig().headerKey, "header");

    client.OnSessionState(kSessionPaused, 7, 100);
    EXPECT_EQ(client.GetState(), kClientPaused);
    client.OnSessionState(kSessionResumed, 7, 100);
    EXPECT_EQ(client.GetState(), kClientRunning) << "same session, configuration applied";

    client.OnSessionState(kSessionPaused, 7, 200);
    client.OnSessionState(kSessionResumed, 8, 0);
    // Resuming as session 8 after session 7 turns the request for running into configuring,
    // although a configuration had already been applied.
    EXPECT_EQ(client.GetState(), kClientConfiguring) << "a new session fetches the configuration again";
    // The 304 leaves the cached file as it is, and the read that follows supplies the text to
    // apply.
    client.OnFileDownloaded("config", "", false, 304);
    client.ReadConfig(R"({"connect":{"protocol_version":2}})");
    EXPECT_EQ(client.GetState(), kClientRunning);
    EXPECT_EQ(client.GetCommonHeader().sessionid, 8u);
    EXPECT_EQ(client.GetDispatcherConfig().headerKey, "common");
    EXPECT_EQ(client.GetDispatcherConfig().singleDocument, 0);

    // Without a context there is nothing to stop; the state rule still
    // lets only a new start leave the stopped state.
    client.OnSessionState(kSessionStopped, 8, 300);
    EXPECT_EQ(client.GetState(), kClientRunning);
    // A direct request does stop the client, and from there a request for running is refused.
    EXPECT_TRUE(client.RequestState(kClientStopped));
    EXPECT_FALSE(client.RequestState(kClientRunning));
}

// Forcing an event does not get it past the wait; both are held. A configuration that disables
// connect sends the client to paused instead of running and empties the list.
TEST_F(ConnectClientTest, EventsWaitForTheRunningStateOrAreDroppedWhenDisabled)
{
    DetachedClient client;
    EXPECT_TRUE(Queue(client, "a"));
    EXPECT_TRUE(Queue(client, "b", true));
    EXPECT_EQ(client.GetPendingCount(), 2u) << "no context yet";
    EXPECT_EQ(client.GetState(), kClientNotStarted);

    client.RunWith(R"({"connect":{"enabled":false}})");
    EXPECT_EQ(client.GetState(), kClientPaused);
    EXPECT_EQ(client.GetPendingCount(), 0u);
}

TEST_F(ConnectClientTest, NegativeProtocolVersionKeepsThePreviousOne)
{
    DetachedClient client;
    client.RunWith(R"({"connect":{"protocol_version":3}})");
    ASSERT_EQ(client.GetProtocolVersion(), 3);
    // Going through paused to configuring makes the client take a second configuration without a
    // new session.
    client.RequestState(kClientPaused);
    client.RequestState(kClientConfiguring);
    client.OnFileDownloaded("config", "", false, 304);
    client.ReadConfig(R"({"connect":{"protocol_version":-1}})");
    // The -1 is ignored rather than stored or clamped, so the 3 from the first configuration stays
    // in force.
    EXPECT_EQ(client.GetProtocolVersion(), 3);
}

} // namespace
