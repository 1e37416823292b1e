/*
 * Follows ad events from the listener registry through executors and handlers to a delegate, and
 * by the default route through the bridge class into the engine's message queue. Most tests put a
 * recording delegate at the end and compare the text sent; the delivery and scripted network tests
 * read the real queue instead. That queue and the registered Objective-C classes belong to the
 * whole process, so tests clear the queue between steps and put the bridge class back after
 * removing it.
 */
#include "Pods/AdMediation/RBAdBridgeClass.h"
#include "Pods/AdMediation/RBInterstitial.h"
#include "Pods/AdMediation/RBOrvanAdEventManager.h"
#include "Pods/AdMediation/RBOrvanAdEventManagerDefaultImpl.h"
#include "Pods/AdMediation/RBScriptedAdFeed.h"

#include "Platform/Foundation/NSPropertyListObject.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Records what a handler would send.
struct RecordingDelegate final : RBOrvanAdEventDelegate
{
    // One entry per message, its three parts joined by bars, such as Obj|onAdEvent|{...}.
    std::vector<std::string> sent;
    void sendMessageToOrvan(const std::string& object, const std::string& method, const std::string& message) override
    {
        sent.push_back(object + "|" + method + "|" + message);
    }
};

// Counts how often the manager asks for a handler. The handlers it gives out share one target, so
// their messages end up in a single recorder.
struct CountingManagerDelegate final : RBOrvanAdEventManagerDelegate
{
    int handlers = 0;
    std::shared_ptr<RBOrvanAdEventDelegate> target = std::make_shared<RecordingDelegate>();
    std::shared_ptr<RBOrvanAdEventHandler> eventHandler() override
    {
        ++handlers;
        return std::make_shared<RBOrvanAdEventHandler>(target);
    }
};

// Keeps the list's order, so comparing the result also checks the order of registration.
std::vector<std::string> Names(const RBOrvanAdEventManager::Executors& executors)
{
    std::vector<std::string> names;
    for (const auto& executor : executors)
        names.push_back(executor->orvanObject());
    return names;
}

// Reads by the stored length and does not look for a terminator. Null bytes give an empty string,
// so a message without text ends in a bare bar.
std::string Text(const CountedString& text)
{
    return text.bytes ? std::string(text.bytes.get(), std::size_t(text.length)) : std::string();
}

// Copies the texts under the queue's lock and leaves the records in place. Callers must clear the
// queue themselves, or the next step sees the old messages again.
std::vector<std::string> QueuedMessages()
{
    MessageQueue& queue = GetMessageQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    std::vector<std::string> lines;
    for (const MessageRecord& record : queue.records)
        lines.push_back(Text(record.objectName) + "|" + Text(record.methodName) + "|" + Text(record.argument.text));
    return lines;
}

void ClearQueuedMessages()
{
    MessageQueue& queue = GetMessageQueue();
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    // Drops the records without delivering them.
    queue.records.clear();
}

// A class of the bridge's name without the operation delivery looks for.
Class RegisterBridgeWithoutOperation()
{
    // A class name can be registered only once at a time, so the real bridge has to be disposed of
    // before this call.
    Class cls = objc_allocateClassPair(NSObjectClass(), kRBOrvanBridgeClassName, 0);
    objc_registerClassPair(cls);
    return cls;
}

void DisposeBridge()
{
    // Looks the class up by name, so it removes whichever of the two bridge classes is registered
    // at the moment.
    objc_disposeClassPair(objc_getClass(kRBOrvanBridgeClassName));
}

}  // namespace

TEST(RBOrvanAdEvents, RegistryKeepsOneExecutorPerNameAndType)
{
    RBOrvanAdEventManager manager;
    auto delegate = std::make_shared<CountingManagerDelegate>();
    manager.setDelegate(delegate);

    manager.addAdListener("AdManager", "banner");
    const RBOrvanAdEventManager::Executors before = manager.adListenersAtBannerType("banner");
    manager.addAdListener("AdManager", "banner");
    manager.addAdListener("AdManager", "video");
    manager.addAdListener("Other", "banner");
    EXPECT_EQ(delegate->handlers, 4);  // asked before the duplicate test
    // The repeated AdManager and banner pair leaves a single entry, and names come back in the
    // order they were added. The same name under "video" is a separate entry.
    EXPECT_EQ(Names(manager.adListenersAtBannerType("banner")), (std::vector<std::string>{"AdManager", "Other"}));
    EXPECT_EQ(Names(manager.adListenersAtBannerType("video")), std::vector<std::string>{"AdManager"});
    // No method name was passed on registration, so this is the one the manager fills in.
    EXPECT_EQ(manager.adListenersAtBannerType("banner").front()->orvanMethod(), "onAdEvent");
    // A snapshot taken before a registration lacks it.
    EXPECT_EQ(Names(before), std::vector<std::string>{"AdManager"});

    // Null names and types change nothing and ask for no handler.
    manager.addAdListener(nullptr, "banner");
    manager.addAdListener("X", nullptr);
    manager.removeAdListener(nullptr, "banner");
    manager.removeAdListener("AdManager", nullptr);
    EXPECT_EQ(delegate->handlers, 4);
    EXPECT_TRUE(manager.adListenersAtBannerType(nullptr).empty());
    EXPECT_TRUE(manager.adListenersAtBannerType("interstitial").empty());

    // An emptied type answers an empty list and keeps it.
    manager.removeAdListener("AdManager", "video");
    // Removing an unknown name, or from an unknown type, is a quiet no-op.
    manager.removeAdListener("Nobody", "video");
    manager.removeAdListener("Nobody", "interstitial");
    EXPECT_TRUE(manager.adListenersAtBannerType("video").empty());
    EXPECT_EQ(manager.listeners()->count("video"), 1u);
    // Neither the lookup nor the removal for "interstitial" may create an entry for it.
    EXPECT_EQ(manager.listeners()->count("interstitial"), 0u);
}

TEST(RBOrvanAdEvents, ExecutorsCompareByNamesOnly)
{
    auto first = std::make_shared<RBOrvanAdEventHandler>(std::make_shared<RecordingDelegate>());
    auto second = std::make_shared<RBOrvanAdEventHandler>();
    // a and b differ only in their handlers, and b's handler has no delegate at all; c shares a's
    // handler but has another method name. Equality must follow the names, and equal executors
    // need equal hashes to work in hashed collections.
    const RBOrvanAdEventExecutor a(first, "Obj", "onAdEvent"), b(second, "Obj", "onAdEvent"), c(first, "Obj", "other");
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_TRUE(a.isEqualToExecutor(&a));
}

TEST(RBOrvanAdEvents, DelegateIsMadeOnDemandAndDroppedWhenSet)
{
    RBOrvanAdEventManager manager;
    // This query must not create the default delegate; only delegate() does. After that first read
    // the same object is returned each time.
    EXPECT_FALSE(manager.hasDefaultDelegate());
    const std::shared_ptr<RBOrvanAdEventManagerDelegate> made = manager.delegate();
    ASSERT_NE(dynamic_cast<RBOrvanAdEventManagerDefaultImpl*>(made.get()), nullptr);
    EXPECT_EQ(manager.delegate(), made);

    auto own = std::make_shared<CountingManagerDelegate>();
    manager.setDelegate(own);
    EXPECT_FALSE(manager.hasDefaultDelegate());
    EXPECT_EQ(manager.delegate(), own);
    manager.setDelegate(nullptr);
    const std::shared_ptr<RBOrvanAdEventManagerDelegate> again = manager.delegate();
    // made is still held here, so the new default cannot reuse its address and the comparison of
    // pointers is meaningful.
    EXPECT_NE(again, made);
    EXPECT_NE(dynamic_cast<RBOrvanAdEventManagerDefaultImpl*>(again.get()), nullptr);

    // A delegate that dies is replaced by a default one on the next read.
    auto shortLived = std::make_shared<CountingManagerDelegate>();
    manager.setDelegate(shortLived);
    // Drops the last reference outside the manager. The delegate dies only because the manager
    // does not own it.
    shortLived.reset();
    EXPECT_NE(dynamic_cast<RBOrvanAdEventManagerDefaultImpl*>(manager.delegate().get()), nullptr);

    // Each default handler has a fresh delegate pair.
    RBOrvanAdEventManagerDefaultImpl impl;
    // Both handlers stay alive for the comparisons, so different addresses prove different
    // objects.
    const auto h1 = impl.eventHandler(), h2 = impl.eventHandler();
    EXPECT_NE(h1, h2);
    EXPECT_NE(h1->delegate(), h2->delegate());
    EXPECT_EQ(&RBOrvanAdEventManager::sharedManager(), &RBOrvanAdEventManager::sharedManager());
}

TEST(RBOrvanAdEvents, EveryEventWritesItsKindAndName)
{
    struct Case
    {
        // A member pointer lets each row name the call next to the payload it must produce.
        void (RBOrvanAdEventExecutor::*operation)() const;
        const char* bannerType;
        const char* event;
    };
    // The names sent are not always those of the methods: a shop about to show counts as "imp" and
    // its dismissal as "closed", while a rewarded ad reports "ready" where other kinds report
    // "loaded".
    const Case cases[] = {
        {&RBOrvanAdEventExecutor::adDidLoad, "banner", "loaded"},
        {&RBOrvanAdEventExecutor::adDidImpression, "banner", "imp"},
        {&RBOrvanAdEventExecutor::adDidClick, "banner", "click"},
        {&RBOrvanAdEventExecutor::interstitialAdDidImpression, "interstitial", "imp"},
        {&RBOrvanAdEventExecutor::interstitialAdDidClick, "interstitial", "click"},
        {&RBOrvanAdEventExecutor::interstitialAdDidLoad, "interstitial", "loaded"},
        {&RBOrvanAdEventExecutor::interstitialAdDidClose, "interstitial", "closed"},
        {&RBOrvanAdEventExecutor::videoAdDidImpression, "video", "imp"},
        {&RBOrvanAdEventExecutor::videoAdDidClick, "video", "click"},
        {&RBOrvanAdEventExecutor::videoAdDidLoad, "video", "loaded"},
        {&RBOrvanAdEventExecutor::videoAdDidClose, "video", "closed"},
        {&RBOrvanAdEventExecutor::rewardedAdDidImpression, "rewardedVideo", "imp"},
        {&RBOrvanAdEventExecutor::rewardedAdDidReady, "rewardedVideo", "ready"},
        {&RBOrvanAdEventExecutor::rewardedAdDidClose, "rewardedVideo", "closed"},
        {&RBOrvanAdEventExecutor::innerInAppWillShowShop, "innerInApp", "imp"},
        {&RBOrvanAdEventExecutor::innerInAppDidDismissShop, "innerInApp", "closed"},
        {&RBOrvanAdEventExecutor::innerInAppSuccessPurchase, "innerInApp", "success"},
    };
    auto recorder = std::make_shared<RecordingDelegate>();
    const RBOrvanAdEventExecutor executor(std::make_shared<RBOrvanAdEventHandler>(recorder), "Obj", "onAdEvent");
    for (const Case& c : cases)
    {
        recorder->sent.clear();
        (executor.*c.operation)();
        ASSERT_EQ(recorder->sent.size(), 1u) << c.bannerType << " " << c.event;
        const std::string prefix = "Obj|onAdEvent|";
        // rfind limited to position 0 tests whether the text starts with the prefix.
        ASSERT_EQ(recorder->sent[0].rfind(prefix, 0), 0u);
        const std::string payload = recorder->sent[0].substr(prefix.size());
        // The JSON has to be compact; a single space between tokens fails here.
        EXPECT_EQ(payload.find(' '), std::string::npos) << payload;
        const std::optional<NSPropertyListObject> json = NSPropertyListObjectFromJSON(payload);
        ASSERT_TRUE(json.has_value()) << payload;
        // Exactly two keys: an event without a reward must not carry a "data" entry, even an empty
        // one.
        EXPECT_EQ(json->count(), 2u) << payload;
        EXPECT_EQ(json->objectForKey("bannerType")->stringValue(), c.bannerType);
        EXPECT_EQ(json->objectForKey("event")->stringValue(), c.event);
    }

    // Zero, negative values and the smallest 32-bit number must pass through unchanged; a reward
    // of 250 is sent as "data":{"reward":250}.
    for (std::int32_t reward : {0, -3, 250, INT32_MIN})
    {
        recorder->sent.clear();
        executor.rewardedAdDidReward(reward);
        ASSERT_EQ(recorder->sent.size(), 1u);
        const std::string payload = recorder->sent[0].substr(std::string("Obj|onAdEvent|").size());
        const std::optional<NSPropertyListObject> json = NSPropertyListObjectFromJSON(payload);
        ASSERT_TRUE(json.has_value()) << payload;
        EXPECT_EQ(json->count(), 3u);
        EXPECT_EQ(json->objectForKey("bannerType")->stringValue(), "rewardedVideo");
        EXPECT_EQ(json->objectForKey("event")->stringValue(), "success");
        const NSPropertyListObject* data = json->objectForKey("data");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->count(), 1u);
        // "q" is the Objective-C type code for long long.
        EXPECT_STREQ(data->objectForKey("reward")->objCType(), "q") << payload;  // an integer, not a real
        EXPECT_EQ(data->objectForKey("reward")->longLongValue(), reward);
    }

    // Without a delegate nothing is sent.
    const RBOrvanAdEventExecutor silent(std::make_shared<RBOrvanAdEventHandler>(), "Obj", "onAdEvent");
    silent.adDidLoad();
    silent.rewardedAdDidReward(1);
}

TEST(RBOrvanAdEvents, DefaultDeliveryGoesThroughTheBridgeToTheMessageQueue)
{
    RBRegisterAdBridgeClass();
    RBOrvanAdEventManager manager;
    // No delegate was set, so this registration makes the manager create its default one, whose
    // handler sends through the bridge class.
    manager.addAdListener("AdManager", "interstitial");
    ClearQueuedMessages();
    testing::internal::CaptureStderr();
    for (const auto& executor : manager.adListenersAtBannerType("interstitial"))
        executor->interstitialAdDidClose();
    // Ends the capture and discards the text. Only one stderr capture may be open at a time, so it
    // must close before the next begins.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(QueuedMessages(),
              std::vector<std::string>{R"(AdManager|onAdEvent|{"bannerType":"interstitial","event":"closed"})"});

    // Without the bridge class, or without its operation, nothing is queued.
    ClearQueuedMessages();
    DisposeBridge();
    testing::internal::CaptureStderr();
    // The executor was registered while the bridge still existed. The failure shows that the class
    // is looked up when a message is sent, not when the listener is added.
    manager.adListenersAtBannerType("interstitial").front()->interstitialAdDidLoad();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wasn't able to find RBInterstitial that send message to Orvan\n");
    RegisterBridgeWithoutOperation();
    testing::internal::CaptureStderr();
    manager.adListenersAtBannerType("interstitial").front()->interstitialAdDidLoad();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "class RBInterstitial does not respond to selector orvanSendMessage:method:toObject:\n");
    EXPECT_TRUE(QueuedMessages().empty());
    DisposeBridge();
    RBRegisterAdBridgeClass();
    RBRegisterAdBridgeClass();  // once only
    // The class must still answer the send selector after the second registration call.
    EXPECT_NE(class_getClassMethod(objc_getClass(kRBOrvanBridgeClassName), kRBOrvanSendMessageSelector), nullptr);
}

TEST(RBOrvanAdEvents, RegisteringWhileEventsAreDeliveredLosesNothing)
{
    RBOrvanAdEventManager manager;
    // The handler counter is not atomic. It stays consistent because "First" is added before the
    // thread starts and later registrations run on that thread alone. The shared recorder is
    // written only by the delivering thread.
    auto delegate = std::make_shared<CountingManagerDelegate>();
    manager.setDelegate(delegate);
    // Registered before the thread starts, so even the first snapshot has a listener: 200 rounds
    // deliver at least 200 events however the threads interleave.
    manager.addAdListener("First", "banner");
    constexpr int kNames = 200;
    std::thread registering([&] {
        // The temporary string lives only until the call returns, so the pointer must not be kept
        // beyond it.
        for (int i = 0; i < kNames; ++i)
            manager.addAdListener(("L" + std::to_string(i)).c_str(), "banner");
    });
    // Deliver on this thread meanwhile; each snapshot stays whole.
    std::size_t delivered = 0;
    for (int round = 0; round < 200; ++round)
    {
        for (const auto& executor : manager.adListenersAtBannerType("banner"))
        {
            executor->adDidLoad();
            ++delivered;
        }
    }
    // The thread uses the manager by reference, so it must finish before the final count and
    // before the manager is destroyed.
    registering.join();
    EXPECT_GE(delivered, 200u);
    // The 200 names from the thread plus "First" make 201; a registration lost to a concurrent
    // read would lower this.
    EXPECT_EQ(manager.adListenersAtBannerType("banner").size(), std::size_t(kNames) + 1);
}

TEST(RBOrvanAdEvents, ScriptedNetworkFillsNoFillsAndFailures)
{
    struct Case
    {
        ScriptedAdKind kind;
        // Expected events in order, written as type/event, with the reward added as a third part
        // where there is one.
        std::vector<std::string> fillEvents;
    };
    // A banner has no closing event. A rewarded ad starts with "ready" and reports its reward
    // before it closes.
    const Case cases[] = {
        {ScriptedAdKind::Banner, {"banner/loaded", "banner/imp", "banner/click"}},
        {ScriptedAdKind::Interstitial,
         {"interstitial/loaded", "interstitial/imp", "interstitial/click", "interstitial/closed"}},
        {ScriptedAdKind::Video, {"video/loaded", "video/imp", "video/click", "video/closed"}},
        {ScriptedAdKind::RewardedVideo,
         {"rewardedVideo/ready", "rewardedVideo/imp", "rewardedVideo/success/7", "rewardedVideo/closed"}},
    };
    RBRegisterAdBridgeClass();
    RBOrvanAdEventManager manager;
    ScriptedAdNetwork network;
    RBScriptedAdFeed feed(network, manager);
    for (const Case& c : cases)
    {
        const char* type = RBScriptedAdFeed::bannerTypeForKind(c.kind);
        // The listener has to be in place before the request, because the feed reports through
        // this manager.
        manager.addAdListener("AdManager", type);
        // One entry is used up by each request, in this order. The 7 is the reward: it shows up in
        // "rewardedVideo/success/7" and leaves no trace in the other kinds.
        network.setScript(c.kind, {{ScriptedAdOutcome::Fill, 7}, {ScriptedAdOutcome::NoFill}, {ScriptedAdOutcome::Failure}});

        ClearQueuedMessages();
        testing::internal::CaptureStderr();
        EXPECT_EQ(feed.requestAd(c.kind), ScriptedAdOutcome::Fill) << type;
        testing::internal::GetCapturedStderr();
        std::vector<std::string> events;
        for (const std::string& line : QueuedMessages())
        {
            ASSERT_EQ(line.rfind("AdManager|onAdEvent|", 0), 0u) << line;
            const auto json = NSPropertyListObjectFromJSON(line.substr(std::string("AdManager|onAdEvent|").size()));
            ASSERT_TRUE(json.has_value()) << line;
            // Flattens a payload to one string: bannerType "rewardedVideo", event "success" and
            // reward 7 become "rewardedVideo/success/7".
            std::string event = json->objectForKey("bannerType")->stringValue() + "/" + json->objectForKey("event")->stringValue();
            if (const NSPropertyListObject* data = json->objectForKey("data"))
                event += "/" + std::to_string(data->objectForKey("reward")->longLongValue());
            events.push_back(event);
        }
        EXPECT_EQ(events, c.fillEvents) << type;

        ClearQueuedMessages();
        EXPECT_EQ(feed.requestAd(c.kind), ScriptedAdOutcome::NoFill) << type;
        EXPECT_TRUE(QueuedMessages().empty()) << type;

        testing::internal::CaptureStderr();
        EXPECT_EQ(feed.requestAd(c.kind), ScriptedAdOutcome::Failure) << type;
        testing::internal::GetCapturedStderr();
        // A failure goes to one fixed object and method whatever the kind, with an empty message,
        // and the registered AdManager listener hears nothing.
        EXPECT_EQ(QueuedMessages(), std::vector<std::string>{"RBMobInterstitialGameObject|onInterstitialFailed|"}) << type;

        // A played-out script answers no-fill.
        ClearQueuedMessages();
        EXPECT_EQ(feed.requestAd(c.kind), ScriptedAdOutcome::NoFill) << type;
        EXPECT_TRUE(QueuedMessages().empty()) << type;

        // The bridge stays a stub: whatever the network served, it has no ad.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RBInterstitial::isInterstitialLoaded()) << type;
        EXPECT_FALSE(RBInterstitial::isRewardedVideoReady()) << type;
        EXPECT_FALSE(RBInterstitial::isVideoLoaded()) << type;
        testing::internal::GetCapturedStderr();
    }
    // The queue outlives this test, so nothing is left in it for the next one.
    ClearQueuedMessages();
}
