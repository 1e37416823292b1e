// The animation script classes over the real curve bindings and, for the
// animation system's calls, stand-in natives registered under the engine's
// names before the script runtime starts.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Animation/Tests/PlayableGraphFake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // What the stand-in natives saw and answer.
    struct Natives
    {
        // GetStateCount reports this and GetStateAtIndex raises it by growOnRead, so a test sets
        // it to the number of states the component should seem to have.
        std::int32_t stateCount = 0;
        // Added to the count after each GetStateAtIndex, to grow the list
        // during an enumeration.
        std::int32_t growOnRead = 0;
        std::string lastName;
        // Starts at -1, which is neither of the modes the tests expect (0 and 4), so a recorded
        // mode can't be mistaken for the initial value.
        std::int32_t lastMode = -1;
        std::int32_t playHash = 0;
        std::int32_t playLayer = 0;
        float playTime = 0.0f;
        std::int32_t stateInfoLayer = 0;
    };
    // The natives are plain functions with no context argument, so they share this one record with
    // the tests. The fixture resets it before each test.
    Natives s_Natives;

    // The stand-in name hash: the text's length times 1000 plus its first
    // character, enough to tell the test's names apart.
    std::int32_t NameHash(ScriptingStringPtr name)
    {
        const std::string text = ScriptingStringToUTF8(name);
        // "Idle" gives 4 * 1000 + 73 = 4073 and "Run" gives 3082, while an empty name gives 0. Two
        // names of equal length with the same first character collide, so a new test name has to
        // differ from the others in one of the two.
        return static_cast<std::int32_t>(text.size()) * 1000 + (text.empty() ? 0 : text[0]);
    }

    std::int32_t GetStateCount(ScriptingObjectPtr) { return s_Natives.stateCount; }
    ScriptingObjectPtr GetStateAtIndex(ScriptingObjectPtr, std::int32_t index)
    {
        // Each call makes a new wrapper whose m_Ptr carries the index instead of an address.
        // StateLength and the enumerator test read it back as a number, so such a state must not
        // reach a native that would follow the pointer.
        auto* state = static_cast<AnimationState*>(NewScriptingObject(AnimationState::s_ScriptingClass));
        state->m_Ptr.m_Value = index;
        // The count grows after the state is made, so an enumerator sees the larger list at its
        // next move.
        s_Natives.stateCount += s_Natives.growOnRead;
        return state;
    }
    std::int32_t PlayByName(ScriptingObjectPtr, ScriptingStringPtr name, std::int32_t mode)
    {
        s_Natives.lastName = ScriptingStringToUTF8(name);
        s_Natives.lastMode = mode;
        // Returns 1 where PlayDefault returns 0. The result of Play therefore also tells which of
        // the two natives was reached.
        return 1;
    }
    std::int32_t PlayDefault(ScriptingObjectPtr, std::int32_t mode)
    {
        s_Natives.lastName = "<default>";
        s_Natives.lastMode = mode;
        return 0;
    }
    float StateLength(ScriptingObjectPtr self)
    {
        // State 0 has length 0.5 and state 2 has 2.5, so the length shows which state object came
        // through the call.
        return static_cast<float>(static_cast<AnimationState*>(self)->m_Ptr.m_Value) + 0.5f;
    }
    std::int32_t StringToHash(ScriptingStringPtr name) { return NameHash(name); }
    void AnimatorPlay(ScriptingObjectPtr, std::int32_t hash, std::int32_t layer, float time)
    {
        s_Natives.playHash = hash;
        s_Natives.playLayer = layer;
        s_Natives.playTime = time;
    }
    AnimatorStateInfo CurrentStateInfo(ScriptingObjectPtr, std::int32_t layer)
    {
        s_Natives.stateInfoLayer = layer;
        AnimatorStateInfo info{};
        info.m_Length = 2.0f;
        // Non-zero but not 1, so get_loop has to turn the stored integer into a truth value
        // instead of comparing it with 1.
        info.m_Loop = 7;
        return info;
    }

    template <class Function>
    InternalCallFunction AsCall(Function function)
    {
        return reinterpret_cast<InternalCallFunction>(function);
    }

    class AnimationEnvironment : public testing::Environment
    {
    public:
        // The engine's natives first, then the stand-ins in their place.
        static void RegisterNatives()
        {
            RegisterEngineInternalCalls();
            RegisterInternalCall("OrvanEngine.Animation::GetStateCount", AsCall(&GetStateCount));
            RegisterInternalCall("OrvanEngine.Animation::GetStateAtIndex", AsCall(&GetStateAtIndex));
            RegisterInternalCall("OrvanEngine.Animation::Play", AsCall(&PlayByName));
            RegisterInternalCall("OrvanEngine.Animation::PlayDefaultAnimation", AsCall(&PlayDefault));
            RegisterInternalCall("OrvanEngine.AnimationState::get_length", AsCall(&StateLength));
            RegisterInternalCall("OrvanEngine.Animator::StringToHash", AsCall(&StringToHash));
            RegisterInternalCall("OrvanEngine.Animator::Play", AsCall(&AnimatorPlay));
            RegisterInternalCall("OrvanEngine.Animator::GetCurrentAnimatorStateInfo", AsCall(&CurrentStateInfo));
            // PlayablesTests.cpp has no environment of its own. Its graph natives are registered
            // here because both test files run in one program with one script runtime.
            RegisterPlayableGraphFakes();
        }

        void SetUp() override
        {
            // The callback has to be set before the runtime is initialized, since the natives are
            // to be registered by the time scripts start.
            SetScriptingInternalCallRegistration(&RegisterNatives);
            static const char* const kArguments[] = {"EngineApiAnimationTests"};
            // Both paths are relative, so the program has to run from a directory that contains
            // Data/Managed. A failed ASSERT leaves SetUp at once, so no assembly is loaded into a
            // runtime that didn't start.
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // The initializer runs before main, which puts the environment in place before googletest
    // starts the tests. Googletest takes ownership and deletes the object, so nothing here may
    // free it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AnimationEnvironment);

    // Gives the class name of the script exception that the call raises, without its message.
    // Other C++ exceptions aren't caught and fail the test through googletest.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    template <class T>
    Ref<T> Make()
    {
        return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    class AnimationApiTest : public testing::Test
    {
    protected:
        void SetUp() override { s_Natives = Natives{}; }
    };
}

TEST_F(AnimationApiTest, EnumeratorRereadsTheStateCountOnEveryMove)
{
    const Ref<Animation> animation = Make<Animation>();
    s_Natives.stateCount = 3;
    const Ref<Animation::Enumerator> states = animation->GetEnumerator();
    std::vector<std::intptr_t> seen;
    while (states->MoveNext())
        seen.push_back(static_cast<AnimationState*>(states->get_Current().Get())->m_Ptr.m_Value);
    // The values are the indices that GetStateAtIndex stored in m_Ptr, so this checks the order of
    // the walk as well as its length.
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{0, 1, 2}));
    // Moving again past the end keeps returning false and doesn't start over.
    EXPECT_FALSE(states->MoveNext());

    states->Reset();
    s_Natives.stateCount = 1;
    // With one state and a growth of one per read, reading state 0 makes the count 2, reading
    // state 1 makes it 3, and so on. The walk would never end by itself, hence the limit of 10.
    s_Natives.growOnRead = 1;
    int count = 0;
    while (states->MoveNext() && count < 10)
    {
        // The result is dropped, but the read is needed: it calls GetStateAtIndex, which grows the
        // list. Without it the count would stay 1 and the loop would stop after one pass.
        states->get_Current();
        ++count;
    }
    EXPECT_EQ(count, 10) << "states added during the walk are reached";
}

TEST_F(AnimationApiTest, PlayFormsDefaultToStopSameLayer)
{
    const Ref<Animation> animation = Make<Animation>();
    // False is the 0 that PlayDefault returns, passed on unchanged; the named form below gets
    // PlayByName's 1.
    EXPECT_FALSE(animation->Play());
    EXPECT_EQ(s_Natives.lastName, "<default>");
    EXPECT_EQ(s_Natives.lastMode, 0);
    EXPECT_TRUE(animation->Play(Text("Walk")));
    EXPECT_EQ(s_Natives.lastName, "Walk");
    EXPECT_EQ(s_Natives.lastMode, 0);
    animation->Play(Text("Run"), PlayMode::StopAll);
    EXPECT_EQ(s_Natives.lastMode, 4);
    animation->Play(PlayMode::StopAll);
    // The name was "Run" before this call, so "<default>" shows that the form taking just a mode
    // goes to the default animation's native.
    EXPECT_EQ(s_Natives.lastName, "<default>");

    // A bound native of a wrapper without its component.
    EXPECT_EQ(Raised([&] { animation->Sample(); }), "NullReferenceException");
    s_Natives.stateCount = 1;
    EXPECT_EQ(animation->GetStateAtIndex(0)->get_length(), 0.5f);
}

TEST_F(AnimationApiTest, AnimatorPlaysByNameThroughTheHash)
{
    const Ref<Animator> animator = Make<Animator>();
    animator->Play(Text("Idle"));
    // 'I' is 73, so the expected hash is 4073. Play with a name hashes it through StringToHash and
    // then uses the same native as the form that takes a hash.
    EXPECT_EQ(s_Natives.playHash, 4000 + 'I');
    EXPECT_EQ(s_Natives.playLayer, -1);
    // Negative infinity is the default time when the caller gives none. It compares equal to
    // itself, so an exact check works here.
    EXPECT_EQ(s_Natives.playTime, -std::numeric_limits<float>::infinity());
    animator->Play(17, 2, 0.25f);
    EXPECT_EQ(s_Natives.playHash, 17);
    EXPECT_EQ(s_Natives.playLayer, 2);
    EXPECT_EQ(s_Natives.playTime, 0.25f);

    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(3);
    EXPECT_EQ(s_Natives.stateInfoLayer, 3);
    EXPECT_EQ(info.get_length(), 2.0f);
    EXPECT_TRUE(info.get_loop());
}

TEST_F(AnimationApiTest, StateInfoMatchesEachNameFormAndTransitionsReadTheirBits)
{
    AnimatorStateInfo info{};
    // The three name fields get different hashes, 25066, 3082 and 14076, so each IsName check
    // below can succeed through just one of them. "Walk" hashes to 4087 and matches none.
    info.m_FullPath = Animator::StringToHash(Text("Base Layer.Locomotion.Run"));
    info.m_Name = Animator::StringToHash(Text("Run"));
    info.m_Path = Animator::StringToHash(Text("Locomotion.Run"));
    info.m_Tag = Animator::StringToHash(Text("moving"));
    EXPECT_TRUE(info.IsName(Text("Base Layer.Locomotion.Run")));
    EXPECT_TRUE(info.IsName(Text("Run")));
    EXPECT_TRUE(info.IsName(Text("Locomotion.Run")));
    EXPECT_FALSE(info.IsName(Text("Walk")));
    EXPECT_TRUE(info.IsTag(Text("moving")));
    // The nameHash getter returns the path hash, 14076, and not m_Name, which holds 3082.
    EXPECT_EQ(info.get_nameHash(), info.m_Path);

    struct Case
    {
        std::int32_t type;
        bool entry;
        bool exit;
    };
    // The type is a set of bits: 2 marks an entry transition, 4 an exit transition, and 6 has
    // both. Type 1 sets neither bit, so a getter that just tested for non-zero would fail on it.
    for (const Case& c : {Case{0, false, false}, Case{2, true, false}, Case{4, false, true}, Case{6, true, true},
                          Case{1, false, false}})
    {
        AnimatorTransitionInfo transition{};
        transition.m_TransitionType = c.type;
        EXPECT_EQ(transition.get_entry(), c.entry) << c.type;
        EXPECT_EQ(transition.get_exit(), c.exit) << c.type;
    }
    AnimatorTransitionInfo transition{};
    transition.m_FullPath = Animator::StringToHash(Text("A -> B"));
    transition.m_UserName = Animator::StringToHash(Text("Jump"));
    EXPECT_TRUE(transition.IsName(Text("A -> B")));
    EXPECT_TRUE(transition.IsUserName(Text("Jump")));
    // "Jump" (4074) is stored as the user name, while the full path "A -> B" hashes to 6065.
    // IsName must not look at the user name.
    EXPECT_FALSE(transition.IsName(Text("Jump")));
}

TEST_F(AnimationApiTest, EventGettersLogOnceForTheWrongSourceAndReturnWhatIsStored)
{
    const Ref<AnimationEvent> event = AnimationEvent::New();
    EXPECT_EQ(Scripting::ToUTF8(event->get_functionName()), "");
    EXPECT_EQ(Scripting::ToUTF8(event->get_stringParameter()), "");
    EXPECT_EQ(event->get_objectReferenceParameter().Get(), nullptr);
    // A new event belongs to neither source until m_Source is set, so both getters start out
    // false.
    EXPECT_FALSE(event->get_isFiredByLegacy());
    EXPECT_FALSE(event->get_isFiredByAnimator());

    event->m_Source = AnimationEventSource::Legacy;
    event->m_AnimatorStateInfo.m_Length = 9.0f;
    event->m_AnimatorStateInfo = AnimatorStateInfo{};
    {
        ScopedLogCapture capture;
        // Asking a legacy event for animator data logs an error but doesn't raise, and the caller
        // still gets the stored struct.
        const AnimatorStateInfo info = event->get_animatorStateInfo();
        EXPECT_EQ(info.m_FullPath, 0);
        EXPECT_EQ(info.m_Length, 0.0f);
        const auto entries = capture.GetEntries();
        // ASSERT rather than EXPECT, because entries[0] below would read past the end of an empty
        // list.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, ::LogType::Error);
        EXPECT_EQ(event->get_animationState().Get(), nullptr);
        EXPECT_EQ(capture.GetEntries().size(), 1u) << "the legacy source may ask for its state";
    }
    event->m_Source = AnimationEventSource::Animator;
    event->m_AnimatorClipInfo.m_Weight = 0.75f;
    {
        // A new capture starts with no entries, so the error logged in the block above isn't
        // counted here.
        ScopedLogCapture capture;
        EXPECT_EQ(event->get_animatorClipInfo().m_Weight, 0.75f);
        EXPECT_TRUE(capture.GetEntries().empty());
        // The roles are now reversed: an animator event may ask for its clip info, but asking for
        // the legacy state logs one error.
        event->get_animationState();
        EXPECT_EQ(capture.GetEntries().size(), 1u);
    }

    event->set_data(Text("payload"));
    // The data property and stringParameter share one stored string, so writing the first changes
    // the second.
    EXPECT_EQ(Scripting::ToUTF8(event->get_stringParameter()), "payload");
}

TEST_F(AnimationApiTest, EventHashWrapsAndNeedsAFunctionName)
{
    const Ref<AnimationEvent> event = AnimationEvent::New();
    event->set_functionName(Text("ab"));
    event->set_time(1.0f);
    // "ab": 97 * 31 + 98 = 3105; 1.0f is 0x3F800000.
    EXPECT_EQ(event->GetHash(), 3105 * 33 + 0x3F800000);
    event->set_functionName(Text("OnFootstepLanded"));
    event->set_time(-2.5f);
    // This longer name takes the sum past 32 bits. The expected value is computed unsigned, which
    // wraps, because signed overflow is undefined in C++. The bits of -2.5f are 0xC0200000.
    const std::uint32_t nameHash = static_cast<std::uint32_t>(StringHashCode(Text("OnFootstepLanded")));
    EXPECT_EQ(event->GetHash(), static_cast<std::int32_t>(nameHash * 33u + 0xC0200000u));
    event->set_functionName(nullptr);
    // The hash reads the name's characters, so a null name raises instead of counting as an empty
    // one.
    EXPECT_EQ(Raised([&] { event->GetHash(); }), "NullReferenceException");
}

TEST_F(AnimationApiTest, EaseCurveOverTheRealCurveNatives)
{
    const Ref<AnimationCurve> ease = AnimationCurve::EaseCurve(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(ease->Evaluate(0.0f), 0.0f);
    EXPECT_EQ(ease->Evaluate(1.0f), 1.0f);
    // Flat ends: the slope vanishes at both keys, and the curve holds
    // outside them.
    EXPECT_NEAR(ease->Evaluate(0.001f), 0.0f, 1e-5f);
    // With flat ends the curve is 3t² - 2t³, about 0.000003 away from the key value at 0.001 and
    // 0.999. A straight line would be off by 0.001 and miss the tolerance.
    EXPECT_NEAR(ease->Evaluate(0.999f), 1.0f, 1e-5f);
    EXPECT_NEAR(ease->Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(ease->Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(ease->Evaluate(2.0f), 1.0f);

    const Ref<AnimationCurve> empty = AnimationCurve::New();
    EXPECT_NE(empty->m_Ptr.m_Value, 0);
    // A curve without keys still owns a native object and evaluates to 0 instead of raising.
    EXPECT_EQ(empty->Evaluate(0.5f), 0.0f);

    ease->Finalize();
    EXPECT_EQ(ease->m_Ptr.m_Value, 0);
    // The first call frees the native curve and zeroes m_Ptr, so the second finds nothing to
    // release. The garbage collector may also finalize an object that a test has finalized by
    // hand.
    ease->Finalize();
    EXPECT_EQ(Raised([&] { ease->Evaluate(0.5f); }), "NullReferenceException");
}

TEST_F(AnimationApiTest, GradientReleasesItsNativeGradientOnce)
{
    const Ref<Gradient> gradient = Gradient::New();
    EXPECT_NE(gradient->m_Ptr.m_Value, 0);
    gradient->Finalize();
    EXPECT_EQ(gradient->m_Ptr.m_Value, 0);
    // The zeroed m_Ptr is what keeps a second Finalize from releasing the same gradient twice.
    EXPECT_EQ(Raised([&] { gradient->Finalize(); }), "<nothing raised>");
}

TEST_F(AnimationApiTest, StateMachineCallbacksComeInTwoOverloadsTheLongerTakingTheControllerNode)
{
    std::vector<ScriptingMethodPtr> methods;
    // The methods come from the loaded script class by reflection, so this checks what the
    // assembly declares and not the C++ side.
    GetScriptingClassMethods(StateMachineBehaviour::s_ScriptingClass, methods);
    const ScriptingClassPtr controller = Experimental::Director::AnimatorControllerPlayable::s_ScriptingClass;
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(ScriptingClassGetNamespace(controller), "OrvanEngine.Experimental.Director");
    const struct
    {
        const char* name;
        // Parameter count of the shorter overload; the longer one has exactly one more.
        // OnStateEnter must therefore give the counts 3 and 4.
        int shortCount;
    } kCallbacks[] = {{"OnStateEnter", 3}, {"OnStateUpdate", 3},        {"OnStateExit", 3},       {"OnStateMove", 3},
                      {"OnStateIK", 3},    {"OnStateMachineEnter", 2}, {"OnStateMachineExit", 2}};
    for (const auto& callback : kCallbacks)
    {
        std::vector<int> counts;
        for (ScriptingMethodPtr method : methods)
        {
            if (std::string(ScriptingMethodGetName(method)) != callback.name)
                continue;
            const int count = ScriptingMethodGetParamCount(method);
            counts.push_back(count);
            // The extra parameter is the last one, at index count - 1, and has to be the
            // controller playable.
            if (count == callback.shortCount + 1)
            {
                EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetParameterType(method, count - 1)), controller)
                    << callback.name;
            }
        }
        // Sorting makes the check independent of the order in which the runtime lists the methods.
        std::sort(counts.begin(), counts.end());
        // Comparing whole lists also fails when an overload is missing or a third one appears.
        EXPECT_EQ(counts, (std::vector<int>{callback.shortCount, callback.shortCount + 1})) << callback.name;
    }
}
