// The animation module's managed class table against the engine's managed
// assembly, and the script classes of the animation playables it gives.

#include "Runtime/Animator/AnimationScriptingClasses.h"

#include "Runtime/Animation/Playable.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationLayerMixerPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayable.h"
#include "Runtime/Animator/AnimationPosePlayable.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Tests/AnimatorScriptingTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// gtest builds a new fixture for each test, so both tests get a scene of their own, made before
// the body runs and destroyed after it. The scene needs the scripting runtime, which the global
// environment at the end of the file starts once.
class AnimationScriptingClassesTest : public testing::Test
{
protected:
    UiTestScene scene{EmptyAnimatorScene()};
};

struct Entry
{
    // A pointer to member lets one row serve both checks: the value the table holds and the
    // address it holds it at.
    ScriptingClassPtr AnimationScriptingClasses::*member;
    const char* nameSpace;
    const char* name;
    // Counts only when the class is missing; a class that is found is expected to leave no message
    // either way.
    bool logged;
};

constexpr const char* kEngine = "OrvanEngine";
constexpr const char* kDirector = "OrvanEngine.Experimental.Director";
using T = AnimationScriptingClasses;
// Row order is part of the test: a row's index is compared with the field's position in the
// struct, so moving a field means moving its row.
const Entry kEntries[] = {
    {&T::animationEvent, kEngine, "AnimationEvent", true},
    {&T::animationState, kEngine, "AnimationState", false},
    {&T::animator, kEngine, "Animator", false},
    {&T::animatorClipInfo, kEngine, "AnimatorClipInfo", false},
    {&T::animatorStateInfo, kEngine, "AnimatorStateInfo", true},
    {&T::animatorTransitionInfo, kEngine, "AnimatorTransitionInfo", true},
    {&T::animationClipPlayable, kDirector, "AnimationClipPlayable", false},
    {&T::animationLayerMixerPlayable, kDirector, "AnimationLayerMixerPlayable", false},
    {&T::animationMixerPlayable, kDirector, "AnimationMixerPlayable", false},
    {&T::animationPlayable, kDirector, "AnimationPlayable", false},
    {&T::animatorControllerPlayable, kDirector, "AnimatorControllerPlayable", false},
    {&T::customAnimationPlayable, kDirector, "CustomAnimationPlayable", true},
    {&T::humanBone, kEngine, "HumanBone", true},
    {&T::skeletonBone, kEngine, "SkeletonBone", true},
};
// Breaks the build when a field is added without a row. With 8-byte pointers both sides are 14 x 8
// = 112 bytes.
static_assert(sizeof(AnimationScriptingClasses) == sizeof(kEntries) / sizeof(Entry) * sizeof(ScriptingClassPtr),
              "fourteen entries");

bool LoggedMissing(const ScopedLogCapture& log, const Entry& entry)
{
    // The whole message must match, with no space after the bracket: "Unable to find type
    // [OrvanEngine.dll]OrvanEngine.HumanBone".
    const std::string text = std::string("Unable to find type [OrvanEngine.dll]") + entry.nameSpace + "." + entry.name;
    const std::vector<std::string> messages = log.GetMessages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}
} // namespace

// Each entry in table order holds its class; a missing one stays null and
// is reported only where its lookup logs. Every build looks up again.
TEST_F(AnimationScriptingClassesTest, FourteenClassesInOrderLookedUpLoudlyOrSilently)
{
    const AnimationScriptingClasses* table = nullptr;
    int index = 0;
    // Pass 0 takes the table as the getter gives it, pass 1 builds it explicitly, and pass 2
    // releases it so that the getter has to supply it again.
    for (const int build : {0, 1, 2})
    {
        // Opened before the build, because the messages checked below are logged while the classes
        // are looked up.
        ScopedLogCapture log;
        if (build == 1)
            BuildAnimationScriptingClasses();
        else if (build == 2)
            ReleaseAnimationScriptingClasses();
        table = &GetAnimationScriptingClasses();
        index = 0;
        for (const Entry& entry : kEntries)
        {
            // This lookup runs under the same capture, so it must not log the message itself: a
            // missing silent class would then fail the check below.
            const ScriptingClassPtr expected = FindScriptingClassByName("OrvanEngine.dll", entry.nameSpace, entry.name);
            EXPECT_EQ(table->*entry.member, expected) << entry.name;
            // Reads the struct as an array of class pointers: animationEvent must sit at index 0
            // and skeletonBone at index 13.
            EXPECT_EQ(&(table->*entry.member), reinterpret_cast<const ScriptingClassPtr*>(table) + index)
                << entry.name << " sits at its place in the table";
            // A missing SkeletonBone must be reported, a missing Animator must not, and a class
            // that was found must not be either.
            EXPECT_EQ(LoggedMissing(log, entry), expected == nullptr && entry.logged) << entry.name << build;
            ++index;
        }
    }
    // Null equals null in the loop, so an assembly with none of the classes would pass it; these
    // two must really be found.
    EXPECT_NE(table->animationState, nullptr);
    EXPECT_NE(table->animationPlayable, nullptr);
    EXPECT_TRUE(GetScriptingClassRefreshCallbacks().IsRegistered(&BuildAnimationScriptingClasses));
    EXPECT_TRUE(GetScriptingClassReleaseCallbacks().IsRegistered(&ReleaseAnimationScriptingClasses));
}

// A node of each animation class is of its own managed class and of the
// managed AnimationPlayable class, of no other, and never of no class.
TEST_F(AnimationScriptingClassesTest, AnimationPlayablesAreOfTheirOwnAndTheAnimationPlayableClass)
{
    {
        const AnimationScriptingClasses& table = GetAnimationScriptingClasses();
        AnimationMixerPlayable mixer;
        AnimationLayerMixerPlayable layers;
        AnimationClipPlayable clip;
        AnimationPosePlayable pose;
        AnimatorControllerPlayable controller;
        struct Case
        {
            // A reference, since a Playable held by value would slice off the derived node.
            const Playable& node;
            ScriptingClassPtr own;
        };
        // The pose node has no entry of its own in the table and answers with the general
        // AnimationPlayable class.
        for (const Case& c : {Case{mixer, table.animationMixerPlayable}, Case{layers, table.animationLayerMixerPlayable},
                              Case{clip, table.animationClipPlayable}, Case{pose, table.animationPlayable},
                              Case{controller, table.animatorControllerPlayable}})
        {
            EXPECT_EQ(c.node.GetScriptClass(), c.own);
            // If the assembly lacks a node's own class, c.own is null: the node then reports null
            // as its class, yet is not of type null.
            EXPECT_EQ(c.node.IsOfType(c.own), c.own != nullptr);
            EXPECT_TRUE(c.node.IsOfType(table.animationPlayable));
            EXPECT_FALSE(c.node.IsOfType(table.customAnimationPlayable));
            EXPECT_FALSE(c.node.IsOfType(nullptr));
        }
        EXPECT_NE(CastPlayableTo(mixer, table.animationPlayable), nullptr);
        EXPECT_EQ(CastPlayableTo(mixer, table.customAnimationPlayable), nullptr);
        // The loop accepts a null class for the controller; here it has to exist, or the cast
        // below would prove nothing.
        EXPECT_NE(table.animatorControllerPlayable, nullptr);
        EXPECT_NE(CastPlayableTo(controller, table.animatorControllerPlayable), nullptr);
    }
}

namespace
{
class Environment : public testing::Environment
{
public:
    // A fatal failure here makes gtest skip the tests, so none runs without the runtime.
    void SetUp() override { ASSERT_TRUE(UiTestScene::StartRuntime("AnimatorScriptingTests")); }
    void TearDown() override { UiTestScene::StopRuntime(); }
};

// Registered during static initialization, before the tests run. gtest takes ownership of the
// object, so it must not be deleted here.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
} // namespace
