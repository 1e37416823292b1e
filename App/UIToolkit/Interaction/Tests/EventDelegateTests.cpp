// Event delegates over script components found by name: list execution,
// the list operations, arguments and the failure paths.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>

using Scripting::Ref;
using Lines = std::vector<std::string>;

namespace
{
    // Boxes under the class registered for T, so the type argument decides the runtime type:
    // Box<std::int32_t>(5) yields a boxed Int32, whatever type the literal had.
    template <class T>
    Ref<System::Object> Box(T value)
    {
        return Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<T>::Get(), &value));
    }

    // The cast itself checks nothing, so T has to be the type the value was boxed with.
    template <class T>
    T Unbox(const Ref<System::Object>& boxed)
    {
        return *static_cast<T*>(UnboxScriptingObject(boxed.Get()));
    }

    // Two handler components on separate objects share one list, so a handler can edit the very
    // list that is being executed.
    class EventDelegateTest : public testing::Test
    {
    protected:
        EventDelegateTest() : scene(NoHierarchy())
        {
            a = UiTestScene::NewObject("A")->AddComponent<HandlerScript>();
            b = UiTestScene::NewObject("B")->AddComponent<HandlerScript>();
            list = Scripting::NewList<Ref<EventDelegate>>();
            // RemoveSelf works on the component's own list field, so that field must point at the
            // list the tests execute.
            a->list = list;
            b->list = list;
            // The call list is program-wide and outlives a test; left uncleared, lines of an
            // earlier test would appear in the comparisons.
            HandlerBase::Calls().clear();
        }

        // Runs in the initialiser of scene, before the members exist, so it must not touch the
        // fixture's state.
        static UiTestScene::Options NoHierarchy()
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            return options;
        }

        // The method is stored by name and looked up later, so a misspelt name shows only when the
        // delegate is used, not here.
        static Ref<EventDelegate> Named(Ref<HandlerScript> target, const char* method)
        {
            return EventDelegate::New(target, Scripting::NewString(method));
        }

        // Declared first, so it is built before the objects the constructor body makes and
        // destroyed after the references to them.
        UiTestScene scene;
        Ref<HandlerScript> a;
        Ref<HandlerScript> b;
        EventDelegate::ListRef list;
    };
}

TEST_F(EventDelegateTest, ACalleeRemovingItselfSkipsNothingAndOneShotsRunOnce)
{
    EventDelegate::Add(list, Named(a, "RemoveSelf"));
    // The trailing true marks this entry as one-shot; it sits directly behind the self-removing
    // entry, the place a naive index loop would skip.
    EventDelegate::Add(list, EventDelegate::MakeHandler<&HandlerScript::Count>(b), true);
    EventDelegate::Add(list, Named(a, "Count"));

    EventDelegate::Execute(list);
    EventDelegate::Execute(list);

    // The first run gives RemoveSelf, b's Count and a's Count. Both leading entries are gone by
    // then, so the second run adds a single Count: four lines in all.
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"RemoveSelf", "Count", "Count", "Count"}))
        << "the entry after a self-removing one runs, the one-shot only once";
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(Scripting::ToUTF8((*list)[0]->ToString()), "HandlerScript.Count");
}

TEST_F(EventDelegateTest, AHandlerDelegateStoresTargetAndNameAndAddingItAgainReturnsTheEntry)
{
    const EventDelegate::HandlerRef handler = EventDelegate::MakeHandler<&HandlerScript::Count>(a);
    const Ref<EventDelegate> first = EventDelegate::Add(list, handler, true);
    EXPECT_FALSE(first->isRawHandler);
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(first->target, a));
    EXPECT_EQ(Scripting::ToUTF8(first->methodName), "Count");

    // An entry counts as present when target and method match. The flag passed this time is not
    // applied, so the true from the first call survives.
    const Ref<EventDelegate> again = EventDelegate::Add(list, handler, false);
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_TRUE(again->oneShot) << "the present entry keeps its one-shot flag";
    EXPECT_EQ(list->Count(), 1);
    // The two delegates differ in both target and name and still hash alike, so a hash code cannot
    // tell entries apart.
    EXPECT_EQ(first->GetHashCode(), Named(b, "Other")->GetHashCode());

    // Removal matches by target and name too; the second call finds nothing and reports that with
    // false.
    EXPECT_TRUE(EventDelegate::Remove(list, handler));
    EXPECT_FALSE(EventDelegate::Remove(list, handler));
}

TEST_F(EventDelegateTest, AByRefValueWrittenBackShowsThroughACopy)
{
    const Ref<EventDelegate> original = Named(a, "Bump");
    // The argument slots come from the method's signature: Bump has one parameter. Its expected
    // type is the plain Int32, although the parameter is taken by reference.
    ASSERT_EQ(original->get_arguments().Length(), 1);
    EXPECT_EQ(original->get_arguments()[0]->get_expectedType(), Scripting::ClassOf<std::int32_t>::Get());
    original->get_arguments()[0]->set_value(Box<std::int32_t>(5));
    // The list receives a copy, as the pointer comparison below confirms, yet the argument set on
    // the original must still reach the call.
    EventDelegate::Add(list, original, false);
    ASSERT_EQ(list->Count(), 1);
    ASSERT_NE((*list)[0].Get(), original.Get());

    EventDelegate::Execute(list);
    EventDelegate::Execute(list);

    // The first run records 5 and writes back 6, the second records 6 and writes back 7. The
    // original reads 7 because the copy shares its argument objects.
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Bump 5", "Bump 6"}));
    EXPECT_EQ(Unbox<std::int32_t>(original->get_arguments()[0]->get_value()), 7);
    EXPECT_EQ((*list)[0]->argumentValues[0].Get(), nullptr) << "the scratch array keeps no references";
}

TEST_F(EventDelegateTest, LookupFailuresLogAndReturnFalseAndAWrongArgumentCallsNothing)
{
    ScopedLogCapture log;
    const Ref<EventDelegate> missing = Named(a, "NoSuchMethod");
    EXPECT_TRUE(missing->get_isValid()) << "validity does not ask whether the method exists";
    EXPECT_FALSE(missing->Invoke());
    EXPECT_TRUE(log.Contains("NoSuchMethod"));

    log.Clear();
    // Returns exists but has a return value, and the delegate refuses such a method as if it were
    // not found.
    EXPECT_FALSE(Named(a, "Returns")->Invoke());
    EXPECT_TRUE(log.Contains("Returns"));

    log.Clear();
    const Ref<EventDelegate> wrong = Named(a, "Take");
    // Take expects a float. The wrong type is noticed only at the call, which is why setting it
    // here succeeds.
    wrong->get_arguments()[0]->set_value(Scripting::NewString("not a number"));
    EXPECT_TRUE(wrong->Invoke()) << "a mismatch still counts as a run";
    EXPECT_TRUE(log.Contains("HandlerScript.Take")) << "the mismatch is reported";
    EXPECT_TRUE(log.Contains("System.String"));

    // Returns would have recorded a line and so would Take, so an empty list proves that neither
    // body was entered.
    EXPECT_TRUE(HandlerBase::Calls().empty());
}

// HandlerScript registers two methods as Twice. The lookup does not choose between them but moves
// on to HandlerBase, whose single Twice records "base Twice".
TEST_F(EventDelegateTest, LookupGoesUpTheBasesAndAnAmbiguousNameMissesAtItsLevel)
{
    ASSERT_TRUE(Named(a, "Inherited")->Invoke());
    ASSERT_TRUE(Named(a, "Twice")->Invoke());
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Inherited", "base Twice"}));
}

TEST_F(EventDelegateTest, ArgumentsReadAPropertyAFieldOrTheSourceItself)
{
    b->level = 0.25f;
    const Ref<EventDelegate> take = Named(a, "Take");
    // Replaces the slot in the delegate's own argument array, so the next Invoke reads level from
    // b instead of a stored value.
    take->get_arguments()[0] = EventDelegate::Argument::New(b, Scripting::NewString("level"));
    ASSERT_TRUE(take->Invoke());
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Take 0.25"}));

    // The name matches no member of b, so the argument's value is the source object itself;
    // without a source it is null.
    const Ref<EventDelegate::Argument> bare = EventDelegate::Argument::New(b, Scripting::NewString("nothing"));
    EXPECT_EQ(bare->get_value().Get(), static_cast<System::Object*>(b.Get()));
    EXPECT_EQ(EventDelegate::Argument::New()->get_value().Get(), nullptr);
}

TEST_F(EventDelegateTest, AThrowingHandlerIsLoggedAndTheListGoesOn)
{
    ScopedLogCapture log;
    EventDelegate::Add(list, Named(a, "Throw"));
    EventDelegate::Add(list, Named(b, "Count"));
    EventDelegate::Execute(list);
    EXPECT_TRUE(log.Contains("handler failed"));
    // Throw records nothing before it throws, so the one line comes from the entry behind it.
    EXPECT_EQ(HandlerBase::Calls(), (Lines{"Count"}));
}

namespace
{
    // Finds the highest end of any registered field in the class and its bases. Taking the maximum
    // makes the field order irrelevant, and a class without fields of its own yields its parent's
    // end; the recursion stops at the object header.
    std::size_t DataEnd(ScriptingClassPtr klass)
    {
        std::size_t end = klass->m_Parent != nullptr ? DataEnd(klass->m_Parent) : kScriptingObjectHeaderSize;
        for (ScriptingFieldPtr field : klass->m_Fields)
            end = std::max<std::size_t>(end, field->m_Offset + field->m_Size);
        return end;
    }
}

TEST(InteractionRegistration, EveryDataMemberIsRegistered)
{
    // A member left out of a registration is missing from the stored data
    // and from the collector's view of the object.
    const ScriptingClassPtr classes[] = {
        EventDelegate::s_ScriptingClass, EventDelegate::Argument::s_ScriptingClass, TweenBase::s_ScriptingClass,
        TweenAlpha::s_ScriptingClass,    TweenColor::s_ScriptingClass,    TweenFieldOfView::s_ScriptingClass,
        TweenHeight::s_ScriptingClass,   TweenOrthographicSize::s_ScriptingClass, TweenPosition::s_ScriptingClass,
        TweenRotation::s_ScriptingClass, TweenScale::s_ScriptingClass,    TweenTransform::s_ScriptingClass,
        TweenVolume::s_ScriptingClass,   TweenWidth::s_ScriptingClass,    UIButtonColor::s_ScriptingClass,
        UIButton::s_ScriptingClass,
    };
    for (ScriptingClassPtr klass : classes)
    {
        ASSERT_NE(klass, nullptr);
        // An alignment of zero is raised to one, since the rounding below divides by it.
        const std::size_t alignment = std::max<std::size_t>(klass->m_NativeAlignment, 1);
        // Rounds up to include tail padding: a last field ending at 41 with alignment 8 gives (41
        // + 7) / 8 * 8 = 48, which is then compared with the native size.
        const std::size_t covered = (DataEnd(klass) + alignment - 1) / alignment * alignment;
        EXPECT_EQ(covered, klass->m_NativeSize) << klass->m_Name;
    }
}
