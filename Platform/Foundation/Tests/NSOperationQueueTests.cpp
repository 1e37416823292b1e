#include "Platform/Foundation/NSDictionary.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
NSString S(const char* text)
{
    return *NSString::stringWithUTF8String(text);
}

TEST(NSMutableDictionaryTest, SetReplacesAndLooksUpByCharacters)
{
    NSMutableDictionary dictionary = NSMutableDictionary::dictionaryWithCapacity(4);
    EXPECT_EQ(dictionary.objectForKey(S("Accept")), nullptr);
    dictionary.setObject(S("text/plain"), S("Accept"));
    dictionary.setObject(S("1"), S("X-Count"));
    dictionary.setObject(S("*/*"), S("Accept"));
    ASSERT_EQ(dictionary.count(), 2u);
    ASSERT_NE(dictionary.objectForKey(S("Accept")), nullptr);
    EXPECT_TRUE(dictionary.objectForKey(S("Accept"))->isEqualToString(S("*/*")));
    // Keys are compared as they are, letter case included.
    EXPECT_EQ(dictionary.objectForKey(S("accept")), nullptr);
    dictionary.removeObjectForKey(S("Accept"));
    EXPECT_EQ(dictionary.count(), 1u);
    EXPECT_TRUE(dictionary.allKeys()[0].isEqualToString(S("X-Count")));
}

TEST(NSOperationQueueTest, OneAtATimeRunsInOrderOffTheCallingThread)
{
    NSOperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 20; ++i)
    {
        queue.addOperationWithBlock([&, i] {
            if (std::this_thread::get_id() == caller)
                onCaller = true;
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_FALSE(onCaller.load());
}

TEST(NSOperationQueueTest, TwoAllowedRunTogether)
{
    NSOperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 2);
    // Each block waits for the other to start: only two at once finish.
    std::promise<void> firstStarted;
    std::promise<void> secondStarted;
    std::shared_future<void> first = firstStarted.get_future().share();
    std::shared_future<void> second = secondStarted.get_future().share();
    queue.addOperationWithBlock([&] {
        firstStarted.set_value();
        second.wait();
    });
    queue.addOperationWithBlock([&] {
        secondStarted.set_value();
        first.wait();
    });
    queue.waitUntilAllOperationsAreFinished();
    SUCCEED();
}

TEST(NSOperationQueueTest, DestroyingWaitsForAddedBlocks)
{
    std::atomic<int> ran{0};
    {
        NSOperationQueue queue;
        for (int i = 0; i < 8; ++i)
            queue.addOperationWithBlock([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 8);
}

TEST(NSURLConnectionTest, FileURLsAreServedAndOthersAreOffline)
{
    std::string pattern = TestTempPattern("orvan-url");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = std::string(pattern) + "/body.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("hello", file);
    std::fclose(file);

    struct Case
    {
        const char* name;
        std::string url;
        bool served;
        long code;
    };
    const Case cases[] = {
        {"file", "file://" + path, true, 0},
        {"missing file", "file://" + path + ".missing", false, NSURLErrorFileDoesNotExist},
        {"web", "https://example.invalid/x", false, NSURLErrorNotConnectedToInternet},
        {"empty", "", false, NSURLErrorBadURL},
    };
    for (const Case& c : cases)
    {
        std::optional<NSURLResponse> response;
        std::optional<NSError> error;
        const NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(S(c.url.c_str()));
        const std::optional<NSData> data = NSURLConnection::sendSynchronousRequest(request, &response, &error);
        EXPECT_EQ(data.has_value(), c.served) << c.name;
        EXPECT_EQ(response.has_value(), c.served) << c.name;
        EXPECT_EQ(error.has_value(), !c.served) << c.name;
        if (c.served)
        {
            EXPECT_EQ(std::string(data->begin(), data->end()), "hello") << c.name;
            EXPECT_EQ(response->expectedContentLength, 5) << c.name;
        }
        else
            EXPECT_EQ(error->code, c.code) << c.name;
    }
    std::remove(path.c_str());
    rmdir(pattern.c_str());
}
// What the exit step must leave: no load still running inside the transfer
// library, and every handler returned. The peer takes the connection and
// never answers, so only the cancel ends the load.
TEST(NSURLConnectionTest, FinishingCancelsTheSendsStillLoadingAndWaitsForTheirHandlers)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent";

    // Plain values: finishing must order the handler's writes before it returns.
    int handled = 0;
    std::optional<NSError> seen;
    bool answered = true;
    NSURLConnection::sendAsynchronousRequest(
        NSMutableURLRequest::requestWithURL(S(url.c_str())), std::make_shared<NSOperationQueue>(),
        [&](const std::optional<NSHTTPURLResponse>& response, const NSData&, const std::optional<NSError>& error) {
            ++handled;
            seen = error;
            answered = response.has_value();
        });
    // The load is inside the transfer once the peer holds its connection.
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    NSURLConnection::finishAsynchronousRequests();
    ::close(peer);
    EXPECT_EQ(handled, 1);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->code, NSURLErrorCancelled);
    EXPECT_FALSE(answered);

    // Nothing in flight: finishing returns at once, and sends work again.
    NSURLConnection::finishAsynchronousRequests();
    ::close(listener);
}

// A send counts as ended while its queue's thread still frees the block and
// what it captured, so a program that ends its heap right after finishing
// needs that thread gone too: a queue kept only for the send goes with it.
TEST(NSURLConnectionTest, FinishingReleasesTheQueueKeptOnlyForASend)
{
    auto queue = std::make_shared<NSOperationQueue>();
    const std::weak_ptr<NSOperationQueue> watched = queue;
    std::optional<NSError> seen;
    NSURLConnection::sendAsynchronousRequest(
        NSMutableURLRequest::requestWithURL(S("")), std::move(queue),
        [&](const std::optional<NSHTTPURLResponse>&, const NSData&, const std::optional<NSError>& error) {
            seen = error;
        });
    NSURLConnection::finishAsynchronousRequests();
    // Bad or cancelled, depending on whether the load began before the finish.
    EXPECT_TRUE(seen.has_value());
    EXPECT_TRUE(watched.expired()) << "the send's queue and its thread outlived the finish";
}
} // namespace
