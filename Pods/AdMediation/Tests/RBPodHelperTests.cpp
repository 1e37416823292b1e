#include "Pods/AdMediation/RBClassHierarchyChecker.h"
#include "Pods/AdMediation/RBHashGenerator.h"
#include "Pods/AdMediation/RBLogger.h"
#include "Pods/AdMediation/RBNetwork.h"
#include "Pods/AdMediation/RBObjCRuntime.h"
#include "Pods/AdMediation/RBSizer.h"
#include "Pods/AdMediation/RBThreadRunner.h"
#include "Pods/AdMediation/RBTimeTracker.h"
#include "Pods/AdMediation/RBValueParser.h"

#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/Host/RunLoop.h"

#include <gtest/gtest.h>

#include <string>

TEST(RBPodHelpers, DigestsAreTheStandardOnesInLowerCaseHex)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* sha1;
        const char* md5;
    };
    const Case cases[] = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        {"fox", "The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12",
         "9e107d9d372bb6826bd81d3542a419d6"},
        // U+00E9 is two UTF-8 bytes, both digested.
        {"non-ASCII", "caf\xc3\xa9", "f424452a9673918c6f09b0cdd35b20be8e6ae7d7", "07117fe4a1ebd544965dc19573183da2"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RBHashGenerator::SHA1(c.text), c.sha1) << c.name;
        EXPECT_EQ(RBHashGenerator::MD5(c.text), c.md5) << c.name;
    }
}

TEST(RBPodHelpers, LoggerWritesItsPrefixFirst)
{
    struct Case
    {
        const char* name;
        void (*write)(const RBLogger&);
        const char* expected;
    };
    const Case cases[] = {
        {"log", [](const RBLogger& l) { l.log("hello"); }, "P : hello\n"},
        {"warning", [](const RBLogger& l) { l.warning("w"); }, "P : Warning : w\n"},
        {"error", [](const RBLogger& l) { l.error("e"); }, "P : Error : e\n"},
        {"exception", [](const RBLogger& l) { l.exception("x"); }, "P : Exception : x\n"},
        {"with exception",
         [](const RBLogger& l) { l.logWithException("m", NSException(NSInvalidArgumentException, "why")); },
         "P : m Exception : why\n"},
    };
    const auto logger = RBLogger::loggerInstanceWithPrefix("P");
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        c.write(*logger);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.name;
    }
    // No prefix is the empty one.
    testing::internal::CaptureStderr();
    RBLogger(std::nullopt).log("hello");
    RBLogger::loggerInstance()->log("again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " : hello\n : again\n");
}

TEST(RBPodHelpers, ReachabilityFollowsTheFiveFlagRules)
{
    struct Case
    {
        const char* name;
        std::optional<std::uint32_t> flags;
        int expected;
    };
    const Case cases[] = {
        {"flags unreadable", std::nullopt, 0},
        {"no network", 0u, 0},
        {"not reachable but cellular", kReachabilityIsWWAN, 0},
        {"cellular", kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired, 2},
        {"wifi", kReachabilityReachable, 1},
        {"on demand", kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand, 1},
        {"on traffic", kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnTraffic, 1},
        {"needs intervention",
         kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand |
             kReachabilityInterventionRequired,
         0},
        {"connection required only", kReachabilityReachable | kReachabilityConnectionRequired, 0},
    };
    for (const Case& c : cases)
    {
        ReachabilitySetFake(std::optional<std::optional<std::uint32_t>>(c.flags));
        EXPECT_EQ(RBNetwork::sharedNetwork().networkType(), c.expected) << c.name;
        EXPECT_EQ(RBNetwork::sharedNetwork().isInternetConnection(), c.expected != 0) << c.name;
    }
    ReachabilitySetFake(std::nullopt);
}

TEST(RBPodHelpers, SizerPlacesAndFits)
{
    RBSizer& sizer = RBSizer::shared();
    EXPECT_EQ(sizer.viewPositionForPointsXY("right", "bottom"), 8);
    EXPECT_EQ(sizer.viewPositionForPointsXY("left", "top"), 0);
    EXPECT_EQ(sizer.viewPositionForPointsXY("center", "center"), 4);
    EXPECT_EQ(sizer.viewPositionForPointsXY("middle", "top"), 7);
    EXPECT_EQ(sizer.viewPositionForPointsXY("Left", "top"), 7);

    const CGPoint centre = sizer.viewPointForPosition(4, {320, 480}, {300, 250});
    EXPECT_DOUBLE_EQ(centre.x, 10);
    EXPECT_DOUBLE_EQ(centre.y, 115);
    for (std::int64_t invalid : {9, -1})
    {
        testing::internal::CaptureStderr();
        const CGPoint origin = sizer.viewPointForPosition(invalid, {320, 480}, {300, 250});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid position point " + std::to_string(invalid) + "\n");
        EXPECT_DOUBLE_EQ(origin.x, 0);
        EXPECT_DOUBLE_EQ(origin.y, 0);
    }

    const CGSize lower = sizer.crossButtonSizeWithFactor(0.1, {320, 480}, {60, 30}, true);
    EXPECT_DOUBLE_EQ(lower.width, 64);
    EXPECT_DOUBLE_EQ(lower.height, 32);
    const CGSize height = sizer.crossButtonSizeWithFactor(0.1, {320, 480}, {60, 30}, false);
    EXPECT_DOUBLE_EQ(height.width, 96);
    EXPECT_DOUBLE_EQ(height.height, 48);
    EXPECT_FALSE(sizer.isChangedWidthSizeFrom({10.2, 5}, {10.9, 5.5}));
    EXPECT_TRUE(sizer.isChangedWidthSizeFrom({10, 5}, {10, 6}));

    struct Fit
    {
        CGSize size;
        double x, y, width, height;
    };
    const Fit fits[] = {
        {{640, 960}, 0, 0, 320, 480},
        {{100, 50}, 110, 215, 100, 50},
        {{400, 100}, 0, 200, 320, 80},
    };
    for (const Fit& fit : fits)
    {
        int calls = 0;
        sizer.centerPointForSize(fit.size, {320, 480}, [&](double x, double y, double w, double h) {
            ++calls;
            EXPECT_DOUBLE_EQ(x, fit.x);
            EXPECT_DOUBLE_EQ(y, fit.y);
            EXPECT_DOUBLE_EQ(w, fit.width);
            EXPECT_DOUBLE_EQ(h, fit.height);
        });
        EXPECT_EQ(calls, 1);
    }
}

TEST(RBPodHelpers, ValueParserReadsTypedValuesWithDefaults)
{
    RBValueParser& parser = RBValueParser::shared();
    const auto json = [](const char* text) { return *NSPropertyListObjectFromJSON(text); };
    struct IntCase
    {
        const char* json;
        std::int32_t expected;
    };
    const IntCase ints[] = {
        {"\" 42abc\"", 42}, {"\"-7\"", -7}, {"\"abc\"", 0},         {"3.9", 3},
        {"-3.9", -3},       {"true", 1},    {"9999999999", INT32_MAX}, {"\"99999999999\"", INT32_MAX},
        {"[1]", 5},         {"{}", 5},      {"null", 5},
    };
    for (const IntCase& c : ints)
    {
        const NSPropertyListObject value = json(c.json);
        EXPECT_EQ(parser.parseIntWithDefault(&value, 5), c.expected) << c.json;
    }
    EXPECT_EQ(parser.parseIntWithDefault(nullptr, 5), 5);

    const NSPropertyListObject yes = json("\"yes\""), no = json("\"no\""), zeros = json("\" -007\""),
                               zero = json("0"), array = json("[]");
    EXPECT_TRUE(parser.parseBooleanWithDefault(&yes, false));
    EXPECT_FALSE(parser.parseBooleanWithDefault(&no, true));
    EXPECT_TRUE(parser.parseBooleanWithDefault(&zeros, false));
    EXPECT_FALSE(parser.parseBooleanWithDefault(&zero, true));
    EXPECT_TRUE(parser.parseBooleanWithDefault(&array, true));
    EXPECT_TRUE(parser.parseBooleanWithDefault(nullptr, true));

    const NSPropertyListObject text = json("\" 2.5e1x\""), word = json("\"nan\""), huge = json("\"1e999\"");
    EXPECT_DOUBLE_EQ(parser.parseDoubleWithDefault(&text, 1), 25);
    EXPECT_DOUBLE_EQ(parser.parseDoubleWithDefault(&word, 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_DOUBLE_EQ(parser.parseDoubleWithDefault(&huge, 1), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    const NSPropertyListObject dictionary = json("{}");
    EXPECT_EQ(parser.parseStringWithDefault(&array, &dictionary), &array);
    EXPECT_EQ(parser.parseStringWithDefault(nullptr, &dictionary), &dictionary);
    EXPECT_EQ(parser.parseDictionaryWithDefault(&array, nullptr), nullptr);
    EXPECT_EQ(parser.parseDictionaryWithDefault(&dictionary, nullptr), &dictionary);
    EXPECT_EQ(parser.parseArrayWithDefault(&array, nullptr), &array);
    EXPECT_EQ(parser.parseArrayWithDefault(&dictionary, &array), &array);
}

namespace
{
class ManualClockTest : public testing::Test
{
protected:
    void SetUp() override { SetFoundationClock(&m_Clock); }
    void TearDown() override { SetFoundationClock(nullptr); }
    FoundationManualClock m_Clock{1000.0};
};
}  // namespace

TEST_F(ManualClockTest, TimeTrackerCountsOnlyActiveTime)
{
    RBTimeTracker tracker;
    EXPECT_DOUBLE_EQ(tracker.currentTime(), 1000.0);
    tracker.start();
    m_Clock.advance(5);
    tracker.pause();
    tracker.pause();  // a second pause adds nothing
    m_Clock.advance(10);
    EXPECT_TRUE(tracker.isPaused());
    EXPECT_DOUBLE_EQ(tracker.activeTime(), 5);
    tracker.resume();
    m_Clock.advance(2);
    EXPECT_DOUBLE_EQ(tracker.activeTime(), 7);
    m_Clock.advance(3);
    tracker.stop();
    m_Clock.advance(100);
    EXPECT_TRUE(tracker.isStopped());
    EXPECT_DOUBLE_EQ(tracker.activeTime(), 10);

    for (auto [call, reason] : {std::pair<void (RBTimeTracker::*)(), const char*>{&RBTimeTracker::start,
                                                                                   "start must invoke only one time for every enstance"},
                                {&RBTimeTracker::stop, "stop must invoke only one time for every enstance"}})
    {
        try
        {
            (tracker.*call)();
            ADD_FAILURE() << reason;
        }
        catch (const NSException& exception)
        {
            EXPECT_STREQ(exception.name().c_str(), NSInternalInconsistencyException);
            EXPECT_EQ(exception.reason(), reason);
        }
    }
    EXPECT_DOUBLE_EQ(tracker.activeTime(), 10);
}

TEST_F(ManualClockTest, ThreadRunnerDelaysSleepOnTheClock)
{
    MainRunLoop& main = MainRunLoop::main();
    main.reset();
    DispatchQueue& background = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0);

    int ran = 0;
    RBThreadRunner::asyncTaskOnMainThreadWithDelay([&] { ++ran; }, 0);
    RBThreadRunner::asyncTaskOnMainThreadWithDelay([&] { ++ran; }, -1);
    background.waitUntilIdle();
    EXPECT_EQ(ran, 0);  // queued for the main thread, never run inside the job
    main.runPendingBlocks();
    EXPECT_EQ(ran, 2);
    EXPECT_DOUBLE_EQ(m_Clock.sleptSeconds(), 0);

    RBThreadRunner::asyncTaskOnMainThreadWithDelay([&] { ++ran; }, 2.5);
    background.waitUntilIdle();
    main.runPendingBlocks();
    EXPECT_EQ(ran, 3);
    EXPECT_DOUBLE_EQ(m_Clock.sleptSeconds(), 2.5);

    double seenAt = 0;
    RBThreadRunner::asyncTaskOnBackgroundThreadWithDelay([&] { seenAt = CFAbsoluteTimeGetCurrent(); }, 4);
    background.waitUntilIdle();
    EXPECT_DOUBLE_EQ(seenAt, 1006.5);

    // On the main thread a synchronous task runs at once.
    RBThreadRunner::syncTaskOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 4);
    EXPECT_FALSE(main.hasPendingBlocks());
}

namespace
{
int First(Class, SEL)
{
    return 1;
}
int Second(Class, SEL)
{
    return 2;
}
int Call(Class cls, SEL name, bool classMethod)
{
    Method method = classMethod ? class_getClassMethod(cls, name) : class_getInstanceMethod(cls, name);
    return method != nullptr ? reinterpret_cast<int (*)(Class, SEL)>(method_getImplementation(method))(cls, name) : 0;
}
Class MakeClass(const char* name, Class superclass)
{
    Class cls = objc_allocateClassPair(superclass, name, 0);
    objc_registerClassPair(cls);
    return cls;
}
}  // namespace

TEST(RBPodHelpers, RuntimeExchangesOperationsAndLeavesMissingOnesAlone)
{
    Class base = MakeClass("RBTestSwizzleBase", NSObjectClass());
    Class child = MakeClass("RBTestSwizzleChild", base);
    Class other = MakeClass("RBTestSwizzleOther", NSObjectClass());
    class_addMethod(base, "a", reinterpret_cast<IMP>(&First), "i@:");
    class_addMethod(other, "b", reinterpret_cast<IMP>(&Second), "i@:");
    class_addMethod(object_getClass(other), "cb", reinterpret_cast<IMP>(&Second), "i@:");
    class_addMethod(object_getClass(base), "ca", reinterpret_cast<IMP>(&First), "i@:");
    RBObjCRuntime& runtime = RBObjCRuntime::shared();

    // A missing operation on either side changes nothing.
    runtime.replaceInstanceMethodWithSelector("a", base, "missing", other);
    runtime.replaceClassMethodWithSelector("ca", base, "missing", other);
    EXPECT_EQ(Call(base, "a", false), 1);
    EXPECT_EQ(Call(base, "ca", true), 1);

    // The child only inherits a: it gets its own a, with b's code, and a b
    // with a's old code; the base keeps its a.
    runtime.replaceInstanceMethod("a", "b", child, other);
    EXPECT_EQ(Call(child, "a", false), 2);
    EXPECT_EQ(Call(child, "b", false), 1);
    EXPECT_EQ(Call(base, "a", false), 1);
    EXPECT_EQ(Call(other, "b", false), 2);

    // Class operations exchange outright.
    runtime.replaceClassMethod("ca", "cb", base, other);
    EXPECT_EQ(Call(base, "ca", true), 2);
    EXPECT_EQ(Call(other, "cb", true), 1);
    runtime.replaceInstanceMethodWithSelector("a", base, "b", other);
    EXPECT_EQ(Call(base, "a", false), 2);
    EXPECT_EQ(Call(other, "b", false), 1);

    // The checker keeps texts that name classes.
    NSObject childObject(child), plain;
    const RBClassHierarchyChecker checker(
        NSPropertyListObjectFromJSON(R"(["RBTestSwizzleBase", "NoSuchClass", 7])")->items());
    EXPECT_EQ(checker.classes().size(), 1u);
    EXPECT_TRUE(checker.isKindOfGivenClasses(&childObject));
    EXPECT_FALSE(checker.isMemberOfGivenClasses(&childObject));
    EXPECT_FALSE(checker.isKindOfGivenClasses(&plain));
    EXPECT_FALSE(checker.isKindOfGivenClasses(nullptr));
    NSObject baseObject(base);
    EXPECT_TRUE(checker.isMemberOfGivenClasses(&baseObject));

    for (Class cls : {child, base, other})
        objc_disposeClassPair(cls);
    EXPECT_EQ(objc_getClass("RBTestSwizzleBase"), nullptr);
}
