// The iOS script classes over the engine's real natives: notifications
// through their wrappers, and the ads' events raised from the next frame's
// deferred events.
#include "Scripts/EngineApi/iOS/iOSApi.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace OrvanEngine::iOS;
using Scripting::Ref;

// Starts one scripting runtime for the whole test program, because the classes under test need a
// loaded managed image before a fixture can create objects of them.
class iOSApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Internal call registration is installed before the runtime starts, so the natives are
        // known by the time the runtime and the engine assembly come up.
        InstallEngineInternalCallRegistration();
        static const char* const kArguments[] = {"EngineApiIOSTests"};
        // The count 1 must match the length of kArguments.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
    }
    void TearDown() override { CleanupScriptingRuntime(); }
};

// Runs during static initialisation, ahead of the tests; googletest takes ownership of the
// environment and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new iOSApiEnvironment);

class iOSApiTest : public SceneScriptTest
{
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        BuildCoreScriptingClasses();
        // Drains events that an earlier test may have left pending, so a test sees just the flags
        // it sets itself.
        ProcessDeferredPlayerEvents();
    }
    void TearDown() override
    {
        // The events are static and outlive a test. Their closures hold references to locals of
        // the test body, so a handler left here could later write to a dead vector.
        ADBannerView::BannerWasLoaded = nullptr;
        ADInterstitialAd::InterstitialWasViewed = nullptr;
        SceneScriptTest::TearDown();
    }

    static Ref<LocalNotification> NewNotification()
    {
        auto* notification = static_cast<LocalNotification*>(NewScriptingObject(LocalNotification::s_ScriptingClass));
        notification->Construct();
        return notification;
    }
};

TEST_F(iOSApiTest, TheFireDateCrossesAsSecondsSinceTheReferenceDate)
{
    // Created inside Raised so that a managed exception shows up as a failed comparison with its
    // text.
    Ref<LocalNotification> notification;
    ASSERT_EQ(Raised([&notification] { notification = NewNotification(); }), "<nothing raised>");
    System::DateTime reference{};
    reference.Construct(LocalNotification::kReferenceDateTicks);
    // With the kind set to UTC, ToUniversalTime has nothing to shift and the result does not
    // depend on the machine's time zone.
    reference.m_Kind = System::DateTimeKind::Utc;
    notification->set_fireDate(reference);
    EXPECT_EQ(notification->get_fireDate().get_Ticks(), LocalNotification::kReferenceDateTicks)
        << "2001-01-01 UTC is 0.0 seconds";

    System::DateTime later{};
    // 5000000 ticks are 0.5 seconds, which a double holds exactly, so the round trip can be
    // compared for equality.
    later.Construct(LocalNotification::kReferenceDateTicks + 5000000);
    later.m_Kind = System::DateTimeKind::Utc;
    notification->set_fireDate(later);
    EXPECT_EQ(notification->get_fireDate().get_Ticks(), LocalNotification::kReferenceDateTicks + 5000000);

    notification->set_alertBody(nullptr);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    notification->set_repeatCalendar(CalendarIdentifier::HebrewCalendar);
    EXPECT_EQ(notification->get_repeatCalendar(), CalendarIdentifier::HebrewCalendar);
    // 42 is no known calendar: the native side ignores it and the earlier value stays.
    notification->set_repeatCalendar(CalendarIdentifier(42));
    EXPECT_EQ(notification->get_repeatCalendar(), CalendarIdentifier::HebrewCalendar);
    notification->Destroy();
    // A second Destroy must be harmless, since the finalizer calls it again after a script has
    // done so.
    notification->Destroy();
    EXPECT_EQ(notification->wrapperHandle.m_Value, 0);
}

TEST_F(iOSApiTest, ABannerLoadedFlagReachesItsSubscribersInOrderNextFrame)
{
    std::vector<std::string> calls;
    auto subscribe = [&calls](const char* name) {
        auto handler = Scripting::NewClosureDelegate<ADBannerView::BannerWasLoadedHandler>(
            [&calls, name] { calls.push_back(name); });
        // Combine returns a new delegate, so the result has to be stored back; the first call
        // combines with null.
        ADBannerView::BannerWasLoaded = Scripting::Combine(ADBannerView::BannerWasLoaded, handler);
    };
    subscribe("first");
    subscribe("second");
    NotifyBannerWasLoaded();
    // Notify just sets a flag; the handlers run when the deferred events are processed.
    EXPECT_TRUE(calls.empty());
    ProcessDeferredPlayerEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The flag is consumed by the first pass, so a second pass adds no calls.
    ProcessDeferredPlayerEvents();
    EXPECT_EQ(calls.size(), 2u) << "once per flag";

    // No subscriber: nothing happens.
    NotifyInterstitialWasViewed();
    ProcessDeferredPlayerEvents();
}
} // namespace
