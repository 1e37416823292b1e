// Displays, the cursor lock and culling groups as scripts see them. The
// culling group's native side is the culling module's, so fakes stand in
// for it: these groups are made without one.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using OrvanEngine::CullingGroup;
    using OrvanEngine::CullingGroupEvent;
    using OrvanEngine::Display;
    using Scripting::Ref;

    // Counts groups that still had a native pointer when disposed, not calls.
    int s_Disposed = 0;
    int s_FinalizerFailures = 0;

    void FakeDispose(ScriptingObjectPtr group)
    {
        auto* culling = static_cast<CullingGroup*>(group);
        // Counts only a non-zero pointer and then zeroes it, so a second call on the same group
        // changes nothing.
        if (culling->m_Ptr.m_Value != 0)
            ++s_Disposed;
        culling->m_Ptr.m_Value = 0;
    }

    void FakeFinalizerFailure(ScriptingObjectPtr group)
    {
        ++s_FinalizerFailures;
        // Releases the group as well, so a finalized group also raises s_Disposed and ends with a
        // zero pointer.
        FakeDispose(group);
    }

    // Evaluated during static initialization, before any test starts the runtime. The second fake
    // is added only if the first was accepted.
    const bool s_Registered =
        AddInternalCallFake("OrvanEngine.CullingGroup::Dispose", reinterpret_cast<void (*)()>(&FakeDispose)) &&
        AddInternalCallFake("OrvanEngine.CullingGroup::FinalizerFailure",
                            reinterpret_cast<void (*)()>(&FakeFinalizerFailure));

    class ScreenApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(s_Registered);
            SceneScriptTest::SetUp();
            // Reset after the base has started the runtime, so every test begins from the default
            // display list.
            Display::ResetStatics();
            s_Disposed = 0;
            s_FinalizerFailures = 0;
        }
        void TearDown() override
        {
            // The statics hold script objects, so they are reset while the object model still
            // runs.
            Display::ResetStatics();
            SceneScriptTest::TearDown();
        }

        static Ref<CullingGroup> NewGroup()
        {
            auto* group = static_cast<CullingGroup*>(NewScriptingObject(CullingGroup::s_ScriptingClass));
            // Any non-zero value marks the group as live; the fakes compare it with zero and never
            // follow it.
            group->m_Ptr.m_Value = 1;
            return group;
        }
    };

    TEST_F(ScreenApiTest, DisplaysStartWithTheDefaultAndAreRebuiltByNativeCode)
    {
        ASSERT_EQ(Display::get_displays().Length(), 1);
        EXPECT_EQ(Display::get_main()->m_DisplayPtr.m_Value, 0);
        // Kept to show that a rebuild makes new display objects, even for the main display whose
        // handle is 0 both times.
        const Ref<Display> before = Display::get_main();

        auto handles = Scripting::ArrayRef<Scripting::NativeInt>::New(2);
        handles[0].m_Value = 0;
        handles[1].m_Value = 42;
        int announced = 0;
        Display::onDisplaysUpdated =
            Scripting::NewClosureDelegate<Display::DisplaysUpdatedDelegate>([&announced] { ++announced; });
        Display::RecreateDisplayList(handles);
        // Rebuilding and announcing are separate calls; together they give exactly one
        // announcement.
        Display::FireDisplaysUpdated();
        EXPECT_EQ(announced, 1);
        ASSERT_EQ(Display::get_displays().Length(), 2);
        EXPECT_NE(Display::get_main(), before);
        EXPECT_EQ(Display::get_main(), Display::get_displays()[0]);
        EXPECT_EQ(Display::get_displays()[1]->m_DisplayPtr.m_Value, 42);

        // An empty list is stored before the main display's read fails.
        EXPECT_EQ(Raised([] { Display::RecreateDisplayList(Scripting::ArrayRef<Scripting::NativeInt>::New(0)); }),
                  "IndexOutOfRangeException: Index was outside the bounds of the array.");
        EXPECT_EQ(Display::get_displays().Length(), 0);
    }

    TEST_F(ScreenApiTest, TheNativeDisplayListReachesScriptsAndIsAnnouncedOnceAtTheNextFrame)
    {
        // Only the addresses are used, as two distinct display handles.
        int screens[2] = {};
        const void* const handles[2] = {&screens[0], &screens[1]};
        int announced = 0;
        Display::onDisplaysUpdated =
            Scripting::NewClosureDelegate<Display::DisplaysUpdatedDelegate>([&announced] { ++announced; });
        // This is the engine's native function, not the script method of the same name: it takes
        // raw pointers and a count.
        RecreateDisplayList(handles, 2);
        ASSERT_EQ(Display::get_displays().Length(), 2);
        EXPECT_EQ(Display::get_displays()[1]->m_DisplayPtr.m_Value, reinterpret_cast<std::intptr_t>(&screens[1]));
        // The list has already changed, but the handler waits for the deferred events. The second
        // of the two runs below finds nothing left to announce.
        EXPECT_EQ(announced, 0);
        ProcessDeferredPlayerEvents();
        ProcessDeferredPlayerEvents();
        EXPECT_EQ(announced, 1);
        // The handler refers to a local of this test, so it is removed before that local goes
        // away.
        Display::onDisplaysUpdated = nullptr;
    }

    TEST_F(ScreenApiTest, PlatformAnswersForTheMouseAndTheCursor)
    {
        // Every component of the input is non-zero, so a result of zero cannot be the input passed
        // through.
        const OrvanEngine::Vector3 relative = Display::RelativeMouseAt(OrvanEngine::Vector3{120.7f, -33.2f, 5.0f});
        EXPECT_EQ(relative.x, 0.0f);
        EXPECT_EQ(relative.y, 0.0f);
        EXPECT_EQ(relative.z, 0.0f);
        EXPECT_EQ(OrvanEngine::Cursor::get_lockState(), 0);
    }

    TEST_F(ScreenApiTest, CullingEventsAreReadInPlaceAndTheHandlerIsReadEachTime)
    {
        const Ref<CullingGroup> group = NewGroup();
        const CullingGroupEvent events[3] = {{4, 1, 2}, {5, 2, 3}, {9, 0, 1}};
        // The events are handed over as a bare address and a count; the array must stay alive
        // during the call.
        const Scripting::NativeInt first{reinterpret_cast<std::intptr_t>(&events[0])};
        std::vector<std::int32_t> seen;
        group->m_OnStateChanged = Scripting::NewClosureDelegate<CullingGroup::StateChanged>(
            [&seen](CullingGroupEvent event) { seen.push_back(event.m_Index * 100 + event.m_PrevState * 10 + event.m_ThisState); });
        CullingGroup::SendEvents(group, first, 3);
        EXPECT_EQ(seen, (std::vector<std::int32_t>{412, 523, 901}));
        // With a count of zero no record is read and the handler is not called.
        CullingGroup::SendEvents(group, first, 0);
        EXPECT_EQ(seen.size(), 3u);

        // A handler that clears itself: the next record finds no handler.
        seen.clear();
        // The closure holds the group and the group holds the closure; clearing the handler inside
        // the call also breaks that circle.
        group->m_OnStateChanged = Scripting::NewClosureDelegate<CullingGroup::StateChanged>(
            [&seen, group](CullingGroupEvent event) {
                seen.push_back(event.m_Index);
                group->m_OnStateChanged = nullptr;
            });
        EXPECT_EQ(Raised([&] { CullingGroup::SendEvents(group, first, 3); }), "NullReferenceException: Object reference not set to an instance of an object.");
        // Only the first record, index 4, was delivered; the exception stops the loop before 5 and
        // 9.
        EXPECT_EQ(seen, (std::vector<std::int32_t>{4}));
        EXPECT_EQ(Raised([&] { CullingGroup::SendEvents(nullptr, first, 3); }), "NullReferenceException: Object reference not set to an instance of an object.");
    }

    TEST_F(ScreenApiTest, CullingGroupsAreDisposedOnceAndFinalizedOnlyWhenForgotten)
    {
        const Ref<CullingGroup> disposed = NewGroup();
        disposed->Dispose();
        // The pointer is already zero, so neither this call nor the Finalize after it releases
        // anything again.
        disposed->Dispose();
        disposed->Finalize();
        EXPECT_EQ(s_Disposed, 1);
        EXPECT_EQ(s_FinalizerFailures, 0);

        const Ref<CullingGroup> forgotten = NewGroup();
        // Never disposed, so the pointer is still 1 and Finalize takes the failure path, whose
        // fake then zeroes it.
        forgotten->Finalize();
        EXPECT_EQ(s_FinalizerFailures, 1);
        EXPECT_EQ(forgotten->m_Ptr.m_Value, 0);
    }
}
