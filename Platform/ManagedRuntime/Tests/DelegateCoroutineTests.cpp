/*
 * Drives delegates and coroutine enumerators through their C++ wrappers and through the runtime's
 * own calls, with collections forced between steps. Delegate handlers leave strings such as 1:7,
 * recorder id and value, in the list behind Calls(). That list is shared, so a test clears it
 * before the invocations it checks. The coroutine tests step the small bodies defined first with
 * MoveNext, and use the ids of finalizable objects to tell whether a suspended frame kept what it
 * holds. Where something has to become garbage, it is made on a short-lived attached thread, so
 * the test's own stack does not hold it.
 */
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/Tests/ClassMemberTestClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using namespace MemberTests;
using Scripting::Ref;

namespace
{
    Ref<Recorder> NewRecorder(std::int32_t id, bool throws = false)
    {
        auto* recorder = static_cast<Recorder*>(NewScriptingObject(Recorder::s_ScriptingClass));
        recorder->m_Id = id;
        recorder->m_Throws = throws;
        return recorder;
    }

    // Makes a new delegate object on each call. Two results for one recorder are therefore equal
    // by target and method without being the same object, which the equality and removal checks
    // rely on.
    Ref<Handler> HandlerOf(const Ref<Recorder>& recorder)
    {
        return Scripting::NewDelegate<Handler, &Recorder::OnEvent>(recorder);
    }

    std::string MessageOf(const ThrownScriptingException& thrown)
    {
        return ScriptingStringToUTF8(thrown.GetException()->m_Message.Get());
    }

    // Marked as never returning, so ThrowScriptingException has to leave by throwing; coming back
    // from here would be undefined behaviour.
    [[noreturn]] void Raise(const char* message)
    {
        ThrowScriptingException(NewScriptingException(System::InvalidOperationException::s_ScriptingClass, message));
    }

    // Three MoveNext calls give the boxed 1, the string and the object; the fourth runs into
    // Raise.
    Scripting::Enumerator YieldThreeThenThrow(std::int32_t finalizableId)
    {
        // Lives only in the frame: a collection between steps must keep it.
        auto* keep = static_cast<RuntimeTests::Finalizable*>(NewScriptingObject(RuntimeTests::Finalizable::s_ScriptingClass));
        keep->m_Id = finalizableId;
        // This local is needed again after the first two yields, so it is stored in the coroutine
        // frame and not on the stack of whoever calls MoveNext.
        Ref<System::Object> kept(keep);
        co_yield Scripting::Box<std::int32_t>(1);
        co_yield NewScriptingString("two");
        co_yield kept;
        Raise("after three");
    }

    // Ends by running out of the loop: CountTo(2) yields 1 and 2, and the third MoveNext returns
    // false. A last below 1 yields nothing.
    Scripting::Enumerator CountTo(std::int32_t last)
    {
        for (std::int32_t i = 1; i <= last; ++i)
            co_yield Scripting::Box(i);
    }

    // Notes the thread its destructor runs on and the text of the managed
    // string it holds then.
    struct DestructionNote
    {
        // Both pointers lead to variables of the test, not of the frame, because they are read
        // after the frame is gone. Those variables must outlive the frame.
        std::thread::id* destroyedOn;
        std::string* textThen;
        Ref<System::String> text;
        ~DestructionNote()
        {
            *destroyedOn = std::this_thread::get_id();
            *textThen = ScriptingStringToUTF8(text.Get());
        }
    };

    Scripting::Enumerator HoldDestructionNote(std::thread::id* destroyedOn, std::string* textThen)
    {
        // Nothing reads the note after this line, but its destructor has effects, so it stays
        // alive in the frame until the body ends or the frame is destroyed.
        const DestructionNote note{destroyedOn, textThen, NewScriptingString("held by the frame")};
        // One MoveNext parks the body here, with the note constructed and its destructor still to
        // run.
        co_yield nullptr;
        co_yield nullptr;
    }

    // Starts a coroutine holding a finalizable object and drops it after
    // one step.
    Scripting::Enumerator HoldFinalizable(std::int32_t finalizableId)
    {
        auto* keep = static_cast<RuntimeTests::Finalizable*>(NewScriptingObject(RuntimeTests::Finalizable::s_ScriptingClass));
        keep->m_Id = finalizableId;
        Ref<System::Object> kept(keep);
        co_yield kept;
        co_yield nullptr;
    }
}

TEST(ScriptingDelegates, HandlersRunOnceEachInOrderAdded)
{
    Calls().clear();
    Ref<Handler> all = Scripting::Combine(Scripting::Combine(HandlerOf(NewRecorder(1)), HandlerOf(NewRecorder(2))),
                                          HandlerOf(NewRecorder(3)));
    // The recorders are named nowhere but in the delegates, so the invocation after this
    // collection depends on the combined delegate keeping its targets alive.
    RuntimeTests::CollectAndFinalize();
    all->Invoke(7);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:7", "2:7", "3:7"}));
}

TEST(ScriptingDelegates, ExceptionFromSecondHandlerEndsTheInvocation)
{
    Calls().clear();
    Ref<Handler> all = Scripting::Combine(Scripting::Combine(HandlerOf(NewRecorder(1)), HandlerOf(NewRecorder(2, true))),
                                          HandlerOf(NewRecorder(3)));
    try
    {
        all->Invoke(5);
        ADD_FAILURE() << "the handler's exception must reach the caller";
    }
    catch (const ThrownScriptingException& thrown)
    {
        EXPECT_EQ(MessageOf(thrown), "handler failed");
    }
    // 2:5 is present because the handler records its call before it throws; 3:5 is absent because
    // the exception stopped the walk through the list.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:5", "2:5"}));
    // Invoking a null delegate is a null reference.
    Ref<Handler> none;
    EXPECT_THROW(none->Invoke(1), ThrownScriptingException);
}

TEST(ScriptingDelegates, CombineRemoveAndEquality)
{
    Ref<Recorder> first = NewRecorder(1);
    Ref<Recorder> second = NewRecorder(2);
    Ref<Handler> a = HandlerOf(first);
    Ref<Handler> b = HandlerOf(second);
    Ref<Handler> staticHandler = Scripting::NewStaticDelegate<Handler, &RecordStatic>();

    // Same target and method are equal, whichever object holds them.
    EXPECT_TRUE(ScriptingDelegateEquals(a.Get(), HandlerOf(first).Get()));
    EXPECT_FALSE(ScriptingDelegateEquals(a.Get(), b.Get()));
    EXPECT_FALSE(ScriptingDelegateEquals(a.Get(), staticHandler.Get()));
    EXPECT_TRUE(ScriptingDelegateEquals(nullptr, nullptr));
    EXPECT_FALSE(ScriptingDelegateEquals(a.Get(), nullptr));
    // Target and method are the same as in a. The delegate type alone differs, and that is enough
    // to make the two unequal.
    EXPECT_FALSE(ScriptingDelegateEquals(a.Get(), Scripting::NewDelegate<OtherHandler, &Recorder::OnEvent>(first).Get()));

    // Null stays out of a combination.
    EXPECT_EQ(Scripting::Combine(a, Ref<Handler>()), a);
    EXPECT_EQ(Scripting::Combine(Ref<Handler>(), a), a);

    // a b a s: removing a takes the last a; removing (b a) takes the run.
    Ref<Handler> list = Scripting::Combine(Scripting::Combine(Scripting::Combine(a, b), a), staticHandler);
    Calls().clear();
    // The argument is a fresh delegate, so removal matches by equality and not by identity. The
    // result is a new combination: list itself must stay a b a s, as the next removal starts from
    // it again.
    Scripting::Remove(list, HandlerOf(first))->Invoke(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:1", "2:1", "static:1"}));
    Calls().clear();
    // Taking the run b a out of a b a s leaves a s, hence 1:2 and static:2. Had the removal above
    // changed list to a b s, the run would not be found and 2:2 would show up as well.
    Scripting::Remove(list, Scripting::Combine(b, a))->Invoke(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:2", "static:2"}));
    // A sequence that does not occur leaves the list; removing all gives null.
    EXPECT_EQ(Scripting::Remove(list, Scripting::Combine(staticHandler, a)), list);
    EXPECT_EQ(Scripting::Remove(Scripting::Combine(a, b), Scripting::Combine(a, b)), nullptr);
    // With b gone a single handler is left, and it must equal a plain delegate, not a combination
    // that happens to have one entry.
    Ref<Handler> single = Scripting::Remove(Scripting::Combine(a, b), b);
    EXPECT_TRUE(ScriptingDelegateEquals(single.Get(), a.Get()));
    // A combination built afresh from the same handlers in the same order is equal to list, which
    // also confirms that the removals left list as it was.
    EXPECT_TRUE(ScriptingDelegateEquals(list.Get(), Scripting::Combine(Scripting::Combine(Scripting::Combine(a, b), a),
                                                                        staticHandler)
                                                        .Get()));

    // Different delegate types do not combine.
    Ref<OtherHandler> other = Scripting::NewDelegate<OtherHandler, &Recorder::OnEvent>(first);
    // This call takes untyped delegate pointers, so the mismatch shows up at run time, as a
    // managed exception.
    EXPECT_THROW(CombineScriptingDelegates(a.Get(), other.Get()), ThrownScriptingException);
}

TEST(ScriptingDelegates, ClosureKeepsItsCapturesThroughCollections)
{
    Calls().clear();
    Ref<Handler> handler;
    // The closure is built on a thread that ends before the collection, so afterwards the recorder
    // is held through the closure's capture and by no local variable.
    RuntimeTests::RunOnAttachedThread([&handler] {
        Ref<Recorder> captured = NewRecorder(42);
        std::int32_t offset = 100;
        // Captures by value, since both locals are gone by the time the handler is invoked. With
        // the offset of 100, Invoke(1) reaches the recorder as 101.
        handler = Scripting::NewClosureDelegate<Handler>([captured, offset](std::int32_t value) {
            captured->OnEvent(value + offset);
        });
    });
    RuntimeTests::CollectAndFinalize();
    handler->Invoke(1);
    handler->Invoke(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"42:101", "42:102"}));
    // A closure delegate has a target as well: a managed object whose class has a name.
    EXPECT_NE(ScriptingClassGetName(GetScriptingObjectClass(handler->m_Target.Get())), nullptr);
}

TEST(ScriptingCoroutines, YieldsThreeValuesThenTheExceptionAcrossCollections)
{
    // The coroutine tests use different ids, 3101 to 3103, so an object left by one test and
    // finalized late is not counted for another.
    constexpr int kId = 3101;
    RuntimeTests::ResetFinalized();
    Ref<Scripting::CoroutineEnumerator> enumerator = YieldThreeThenThrow(kId);
    ASSERT_FALSE(enumerator.IsNull());
    // Nothing runs before the first MoveNext.
    EXPECT_TRUE(enumerator->get_Current().IsNull());

    // Collecting here checks a frame whose body has not started; the later collections check one
    // that is parked at a yield.
    RuntimeTests::CollectAndFinalize();
    ASSERT_TRUE(enumerator->MoveNext());
    Ref<System::Object> first = enumerator->get_Current();
    EXPECT_EQ(GetScriptingObjectClass(first.Get()), GetScriptingCorlibClasses().m_Int32);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(first.Get())), 1);

    RuntimeTests::CollectAndFinalize();
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(enumerator->get_Current().Get())), "two");

    RuntimeTests::CollectAndFinalize();
    ASSERT_TRUE(enumerator->MoveNext());
    auto* kept = static_cast<RuntimeTests::Finalizable*>(enumerator->get_Current().Get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_Id, kId);
    // The first MoveNext created this object, and it has been through two collections since, held
    // by the frame alone until this yield handed it out.
    EXPECT_EQ(RuntimeTests::GetFinalizedCount(kId), 0);

    RuntimeTests::CollectAndFinalize();
    try
    {
        enumerator->MoveNext();
        ADD_FAILURE() << "MoveNext must rethrow the body's exception";
    }
    catch (const ThrownScriptingException& thrown)
    {
        EXPECT_EQ(MessageOf(thrown), "after three");
    }
    // The enumerator has ended.
    EXPECT_FALSE(enumerator->MoveNext());
    // After the exception the enumerator is finished: MoveNext returns false and does not throw
    // again, and the last yielded object is no longer current.
    EXPECT_TRUE(enumerator->get_Current().IsNull());
}

TEST(ScriptingCoroutines, RunThroughTheRegisteredMethods)
{
    ScriptingClassPtr klass = Scripting::CoroutineEnumerator::s_ScriptingClass;
    // The subclass test is expected to hold for an implemented interface too, not just for a base
    // class.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(klass, GetScriptingEnumeratorInterface()));
    std::vector<ScriptingMethodPtr> methods;
    // The methods are looked up by name in the class's registered list, so the loop below runs the
    // coroutine without calling the C++ members directly.
    GetScriptingClassMethods(klass, methods);
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    for (ScriptingMethodPtr method : methods)
    {
        if (std::strcmp(ScriptingMethodGetName(method), "MoveNext") == 0)
            moveNext = method;
        if (std::strcmp(ScriptingMethodGetName(method), "get_Current") == 0)
            current = method;
    }
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(ScriptingMethodGetReturnType(moveNext), ScriptingClassGetType(GetScriptingCorlibClasses().m_Boolean));

    Ref<Scripting::CoroutineEnumerator> counter = CountTo(2);
    std::vector<std::int32_t> seen;
    ScriptingExceptionPtr exception = nullptr;
    for (;;)
    {
        ScriptingObjectPtr more = InvokeScriptingMethod(moveNext, counter.Get(), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // The result is a boxed Boolean, read as a single byte. For CountTo(2) it is nonzero twice
        // and zero on the third call, which ends the loop.
        if (*static_cast<std::uint8_t*>(UnboxScriptingObject(more)) == 0)
            break;
        ScriptingObjectPtr value = InvokeScriptingMethod(current, counter.Get(), nullptr, &exception);
        seen.push_back(*static_cast<std::int32_t*>(UnboxScriptingObject(value)));
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));

    // The body's exception comes back from the invoked MoveNext.
    Ref<Scripting::CoroutineEnumerator> failing = YieldThreeThenThrow(0);
    for (int i = 0; i < 3; ++i)
        InvokeScriptingMethod(moveNext, failing.Get(), nullptr, &exception);
    // The three calls before used up the yields, so this one runs into Raise. An invoked method
    // reports failure by a null result and the exception argument; nothing is thrown through the
    // call.
    EXPECT_EQ(InvokeScriptingMethod(moveNext, failing.Get(), nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(exception), System::InvalidOperationException::s_ScriptingClass);
}

TEST(ScriptingCoroutines, AnAbandonedFrameIsCollected)
{
    constexpr int kId = 3102;
    RuntimeTests::ResetFinalized();
    RuntimeTests::RunOnAttachedThread([] {
        Ref<Scripting::CoroutineEnumerator> enumerator = HoldFinalizable(kId);
        ASSERT_TRUE(enumerator->MoveNext());
    });
    // One collection need not be enough, so up to five are allowed, and the loop stops as soon as
    // the object is finalized. The check after it still demands exactly one finalization.
    for (int attempt = 0; attempt < 5 && RuntimeTests::GetFinalizedCount(kId) == 0; ++attempt)
        RuntimeTests::CollectAndFinalize();
    EXPECT_EQ(RuntimeTests::GetFinalizedCount(kId), 1);
}

// A frame dropped in the middle of its body: the collector's finalizer
// thread only keeps it, with what it holds, through later collections and
// allocations; the destructors of its locals run in the call that destroys
// the frames found, on the caller's thread.
TEST(ScriptingCoroutines, AnAbandonedFrameIsDestroyedByTheCallThatTakesIt)
{
    // A default id stands for no thread and equals the id of no running one, so it serves as the
    // mark that the destructor has not run yet.
    std::thread::id destroyedOn;
    std::string textThen;
    RuntimeTests::RunOnAttachedThread([&] {
        Ref<Scripting::CoroutineEnumerator> enumerator = HoldDestructionNote(&destroyedOn, &textThen);
        ASSERT_TRUE(enumerator->MoveNext());
    });
    for (int collection = 0; collection < 3; ++collection)
    {
        RuntimeTests::CollectAndFinalize();
        // If a collection had freed the string held by the frame, these allocations could reuse
        // its memory, and the text noted by the destructor would come out wrong.
        for (int i = 0; i < 1000; ++i)
            NewScriptingString("churn of the same size");
    }
    // Has to be checked before the explicit call below: it shows that none of the three
    // collections ran the destructor.
    EXPECT_EQ(destroyedOn, std::thread::id());
    DestroyUnreachableCoroutineFrames();
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    EXPECT_EQ(textThen, "held by the frame");
}

TEST(ScriptingCoroutines, ReachabilityScanFollowsAFrame)
{
    struct Found
    {
        std::vector<ScriptingObjectPtr> objects;
    } found;
    constexpr int kId = 3103;
    Ref<Scripting::CoroutineEnumerator> enumerator = HoldFinalizable(kId);
    // The callback receives its matches as a pointer and a count, so it appends them and works for
    // any number of calls. The lambda captures nothing, which lets it be passed as a plain
    // function pointer; it reaches found through the user data.
    ScriptingReachabilityScan* scan = BeginScriptingReachabilityScan(
        RuntimeTests::Finalizable::s_ScriptingClass, 1000,
        [](ScriptingObjectPtr* objects, int count, void* userData) {
            auto& f = *static_cast<Found*>(userData);
            f.objects.insert(f.objects.end(), objects, objects + count);
        },
        &found, nullptr, nullptr);
    ScanScriptingReachabilityFromRoot(enumerator.Get(), scan);
    EndScriptingReachabilityScan(scan);
    // The body has not run yet: nothing is reached.
    EXPECT_TRUE(found.objects.empty());

    ASSERT_TRUE(enumerator->MoveNext());
    // The first step also made the yielded object the current value. Clearing that reference
    // leaves the frame as the enumerator's only way to the object, so a hit proves that the scan
    // looked inside the frame.
    enumerator->m_Current = nullptr;
    // The earlier scan has ended and found nothing, so the single object expected below comes from
    // this scan alone.
    scan = BeginScriptingReachabilityScan(
        RuntimeTests::Finalizable::s_ScriptingClass, 1000,
        [](ScriptingObjectPtr* objects, int count, void* userData) {
            auto& f = *static_cast<Found*>(userData);
            f.objects.insert(f.objects.end(), objects, objects + count);
        },
        &found, nullptr, nullptr);
    ScanScriptingReachabilityFromRoot(enumerator.Get(), scan);
    EndScriptingReachabilityScan(scan);
    ASSERT_EQ(found.objects.size(), 1u);
    EXPECT_EQ(static_cast<RuntimeTests::Finalizable*>(found.objects[0])->m_Id, kId);
}
