/*
 * Runs managed enumerators as coroutines of a MonoBehaviour. CreateCoroutine makes a record, links
 * it into the behaviour's list and runs the first step at once; Run calls MoveNext, and the
 * yielded value decides who calls ContinueCoroutine later: the delayed call manager, a download,
 * an asynchronous operation or another coroutine ending. Whoever will resume the coroutine holds
 * one reference, given back through Release, and the last one tears the record down. A record with
 * a managed wrapper stays until that wrapper is finalized, which is queued under a lock and
 * handled in ProcessReleasesFromManaged.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/AsyncOperation.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr const char* kSourceFile = "Runtime/Mono/Coroutine";
constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;

void LogCoroutine(const std::string& message, std::uint32_t mode, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, kSourceFile, 0, mode, instanceID);
}

// Takes formats with up to two %s. Text beyond 1023 characters is cut off, and the result is still
// terminated.
std::string FormatText(const char* format, const char* a, const char* b = "")
{
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

// The first field of an engine-made managed object (Coroutine, the
// asynchronous operations, WWW) holds its native record.
template <class T>
T FirstField(ScriptingObjectPtr object)
{
    T value;
    // Copies the bytes right behind the object header with no check of the object's class, so the
    // caller must know that its first field really is a T.
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof(T));
    return value;
}

// Null while there is no scripting manager, so callers test the result before use.
const CommonScriptingClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonScriptingClasses() : nullptr;
}

// Takes over a reference the caller has already added. The delayed call gives it back through
// Release; with no manager to hold the call, it is dropped here. The coroutine must still have its
// behaviour, whose instance id the call is filed under.
void Schedule(Coroutine& coroutine, int mode, float time)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CallDelayed(&Coroutine::ContinueCoroutine, coroutine.m_Behaviour->GetInstanceID(), &coroutine,
                             &Coroutine::Release, mode, time, 0.0f);
    else
        Coroutine::Release(&coroutine);
}

void ScheduleNextFrame(Coroutine& coroutine)
{
    ++coroutine.m_RefCount;
    Schedule(coroutine, kNextFrameMode, 0.0f);
}

// Adapts the operation's callback signature, which passes the owner by reference, to
// ContinueCoroutine.
void ContinueAfterOperation(Object& owner, void* userData)
{
    Coroutine::ContinueCoroutine(&owner, userData);
}

void ContinueAfterDownload(Object* owner, void* userData)
{
    Coroutine::ContinueCoroutine(owner, userData);
}

void FreeRecord(Coroutine* coroutine)
{
    delete coroutine;
}

// Decides what resumes the coroutine after a non-null yield. Each wait adds one reference on
// behalf of whoever will resume it, and a value of no known kind waits one frame. The wait
// instructions are compared by exact class, while enumerators and asynchronous operations are also
// accepted through derived classes.
void HandleYieldedValue(Coroutine& coroutine, ScriptingObjectPtr value)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const ScriptingClassPtr klass = GetScriptingObjectClass(value);
    const int instanceID = coroutine.m_Behaviour->GetInstanceID();
    if (klass == core.m_WaitForSeconds)
    {
        ++coroutine.m_RefCount;
        // This object's first field is the number of seconds and not a native pointer. A yield of
        // 2.5 seconds is scheduled with time 2.5.
        Schedule(coroutine, kNextFrameMode, FirstField<float>(value));
        return;
    }
    if (klass == core.m_WaitForFixedUpdate)
    {
        ++coroutine.m_RefCount;
        Schedule(coroutine, kRunFixedFrameRate, 0.0f);
        return;
    }
    if (klass == core.m_WaitForEndOfFrame)
    {
        ++coroutine.m_RefCount;
        Schedule(coroutine, kEndOfFrame, -1.0f);
        return;
    }
    const CommonScriptingClasses* common = CommonClasses();
    if (common != nullptr && common->iEnumerator != nullptr && ScriptingClassIsSubclassOf(klass, common->iEnumerator))
    {
        // The reference is added before the inner coroutine is created, because creating it
        // already runs its first step.
        ++coroutine.m_RefCount;
        Coroutine* inner = coroutine.m_Behaviour->CreateCoroutine(value, ScriptingMethod());
        // Null means the inner coroutine ended in its first step or could not start. The outer one
        // then goes on next frame, and the reference added above passes to that delayed call.
        if (inner != nullptr)
        {
            // The two records point at each other: the inner one knows whom to resume, the outer
            // one knows what to detach from when it is stopped.
            inner->m_ContinueWhenFinished = &coroutine;
            coroutine.m_WaitForCoroutine = inner;
            return;
        }
        Schedule(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    if (klass == core.m_Coroutine)
    {
        Coroutine* awaited = Coroutine::FromManaged(value);
        if (awaited == nullptr || awaited->m_DoneRunning != 0)
        {
            // Nothing is left to wait for, so the coroutine takes its next step within this call
            // and not a frame later.
            Coroutine::ContinueCoroutine(coroutine.m_Behaviour, &coroutine);
            return;
        }
        // A record has room for one waiter. A second one is turned away: no reference is added and
        // nothing is scheduled for it.
        if (awaited->m_ContinueWhenFinished != nullptr)
        {
            LogCoroutine("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                         "wait for another coroutine!",
                         kLogModeLog, instanceID);
            return;
        }
        // The reference is on the waiter, not on the awaited coroutine; the awaited one gives it
        // back when it ends or is released.
        ++coroutine.m_RefCount;
        awaited->m_ContinueWhenFinished = &coroutine;
        coroutine.m_WaitForCoroutine = awaited;
        return;
    }
    if (core.m_WWW != nullptr && klass == core.m_WWW)
    {
        WWW* download = FirstField<WWW*>(value);
        if (download == nullptr)
            return;
        ++coroutine.m_RefCount;
        WWW::CallWhenDone(download, &ContinueAfterDownload, coroutine.m_Behaviour, &coroutine,
                          &Coroutine::Release);
        return;
    }
    if (core.m_AsyncOperation != nullptr && ScriptingClassIsSubclassOf(klass, core.m_AsyncOperation))
    {
        ++coroutine.m_RefCount;
        AsyncOperation* operation = FirstField<AsyncOperation*>(value);
        if (operation == nullptr || operation->IsDone())
        {
            // A finished operation has no completion left to report, so the coroutine is resumed
            // by a delayed call.
            Schedule(coroutine, kNextFrameMode, 0.0f);
            return;
        }
        // An operation holds one coroutine callback, and setting another would displace the first
        // waiter. The late coroutine logs an error and goes on next frame without waiting.
        if (operation->HasCoroutineCallback())
        {
            LogCoroutine("This asynchronous operation is already being yielded from another coroutine. An "
                         "asynchronous operation can only be yielded once.",
                         kLogModeError, instanceID);
            Schedule(coroutine, kNextFrameMode, 0.0f);
            return;
        }
        operation->SetCoroutineCallback(&ContinueAfterOperation, coroutine.m_Behaviour, &coroutine,
                                        &Coroutine::Release);
        // The record keeps its last operation even after that has finished, so the old one is
        // released before the new one takes its place with a reference of its own.
        if (coroutine.m_AsyncOperation != nullptr)
            coroutine.m_AsyncOperation->Release();
        coroutine.m_AsyncOperation = operation;
        operation->AddRef();
        return;
    }
    ScheduleNextFrame(coroutine);
}

// Reads the enumerator's Current after a step that yielded. The behaviour must still be set, which
// Run checks.
void ProcessCurrent(Coroutine& coroutine)
{
    ScriptingInvocationNoArgs invocation(coroutine.m_CoroutineEnumerator, ScriptingMethod(coroutine.m_Current));
    invocation.m_InstanceIDForExceptionLog = coroutine.m_Behaviour->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    const ScriptingObjectPtr current = invocation.Invoke(&exception);
    // With nothing scheduled, no new reference is added, so the coroutine does not continue after
    // an exception in Current.
    if (exception != nullptr)
        return;
    if (current == nullptr)
        ScheduleNextFrame(coroutine);
    else
        HandleYieldedValue(coroutine, current);
}

// The outcome of one MoveNext: a value was yielded, the enumerator is finished, or it raised an
// exception.
enum class StepResult
{
    kContinues,
    kEnded,
    kThrew,
};

// Steps the enumerator through a managed helper that receives the enumerator and the address of
// result. An exception takes precedence over whatever was written there.
StepResult InvokeMoveNext(Coroutine& coroutine)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Starts at 0, so the step counts as ended unless the helper writes something else.
    std::uint8_t result = 0;
    ScriptingInvocation invocation{ScriptingMethod(core.m_SetupCoroutineInvokeMoveNext)};
    invocation.m_InstanceIDForExceptionLog =
        coroutine.m_Behaviour != nullptr ? coroutine.m_Behaviour->GetInstanceID() : 0;
    invocation.m_Arguments.AddPointer(coroutine.m_CoroutineEnumerator);
    invocation.m_Arguments.AddIntPtr(reinterpret_cast<std::intptr_t>(&result));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        return StepResult::kThrew;
    return result != 0 ? StepResult::kContinues : StepResult::kEnded;
}

// Finalized managed objects whose records the main thread releases.
std::mutex s_PendingLock;
// Guarded by s_PendingLock. Records are only queued under it and are freed later in
// ProcessReleasesFromManaged.
std::vector<Coroutine*> s_PendingReleases;

// A test handed to the delayed call manager to pick calls to cancel, also used directly on the
// behaviour's list. A coroutine started from a bare enumerator has no method and never matches a
// name.
int MatchCoroutineName(void* userData, void* matchData)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(userData);
    const ScriptingMethodPtr method = coroutine->m_CoroutineMethod.m_Method;
    return method != nullptr && std::strcmp(ScriptingMethodGetName(method), static_cast<const char*>(matchData)) == 0
               ? 1
               : 0;
}

int MatchCoroutineEnumerator(void* userData, void* matchData)
{
    return static_cast<Coroutine*>(userData)->m_CoroutineEnumerator == matchData ? 1 : 0;
}

int MatchCoroutineRecord(void* userData, void* matchData)
{
    return userData == matchData ? 1 : 0;
}
} // namespace

// ---- The record ----

int Coroutine::Run(Coroutine* coroutine)
{
    // Keeps the record alive through MoveNext, in which script code may stop this very coroutine.
    ++coroutine->m_RefCount;
    const StepResult step = InvokeMoveNext(*coroutine);
    // Read before Release, which may free the record. A count of 1 means only the reference added
    // above was left, so the record is gone or torn down and must not be touched again.
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    if (count == 1)
        return 0;
    // The waiter is not resumed after an exception. It stays linked until Release detaches it and
    // drops its reference.
    if (step == StepResult::kThrew)
        return 1;
    if (step == StepResult::kEnded)
    {
        if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
        {
            // Both links are cut before the waiter runs, because its next step may start a new
            // wait and set them again.
            coroutine->m_ContinueWhenFinished = nullptr;
            waiter->m_WaitForCoroutine = nullptr;
            if (waiter->m_Behaviour != nullptr)
            {
                // Set before the waiter runs: should it yield this same coroutine again, it finds
                // it done and goes straight on.
                coroutine->m_DoneRunning = 1;
                Run(waiter);
            }
            // Gives back the reference added when the wait began. This coroutine's record is not
            // used after the waiter has run.
            Release(waiter);
        }
        return 1;
    }
    // A coroutine stopped during its own MoveNext has lost its behaviour, so what it yielded is
    // ignored.
    if (coroutine->m_Behaviour != nullptr)
        ProcessCurrent(*coroutine);
    return 1;
}

int Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    // Cannot free the coroutine about to run, since the caller's reference keeps its count above
    // zero.
    ProcessReleasesFromManaged();
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Catches a call for a destroyed behaviour and one for a coroutine that was stopped, as Stop
    // clears m_Behaviour.
    if (behaviour == nullptr || static_cast<Object*>(coroutine->m_Behaviour) != behaviour)
    {
        LogCoroutine("Coroutine continue failure", kLogModeError, behaviour != nullptr ? behaviour->GetInstanceID() : 0);
        return 1;
    }
    return Run(coroutine);
}

// Drops one reference and, at the last, tears the record down: waits are detached, the list entry,
// the operation and the enumerator's handle are given up. It takes void* so that it can serve as
// the clean-up callback of every kind of wait.
void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_DoneRunning = 1;
    // A coroutine still waiting for this one will not be resumed, only released. The links are cut
    // first so that the nested Release does not reach back into this record.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitForCoroutine = nullptr;
        Release(waiter);
    }
    // Only the link is cleared, because waiting adds no reference to the awaited coroutine.
    if (Coroutine* awaited = coroutine->m_WaitForCoroutine)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitForCoroutine = nullptr;
    }
    if (coroutine->m_Behaviour != nullptr && coroutine->IsInList())
        coroutine->m_Behaviour->UnlinkCoroutine(*coroutine);
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // The callback holds this record's address, so it is cleared before the operation, which
        // may live on, is let go.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        FreeGCHandle(coroutine->m_CoroutineEnumeratorGCHandle);
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
        coroutine->m_CoroutineEnumerator = nullptr;
    }
    // While a managed wrapper still points at the record, it stays in memory with a count of zero,
    // and ProcessReleasesFromManaged frees it.
    if (coroutine->m_IsReferencedByMono == 0)
        FreeRecord(coroutine);
}

// Detaches the coroutine from its behaviour and ends a wait for another coroutine or an operation.
// A pending delayed call is not cancelled here, so the behaviour's stop methods do that before
// they call Stop.
void Coroutine::Stop(Coroutine* coroutine)
{
    if (coroutine->m_Behaviour != nullptr && coroutine->IsInList())
        coroutine->m_Behaviour->UnlinkCoroutine(*coroutine);
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* awaited = coroutine->m_WaitForCoroutine)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitForCoroutine = nullptr;
        // Gives back the reference added for the wait, and may free the record, so nothing follows
        // it.
        Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // The operation's clean-up holds the coroutine's reference.
        operation->CleanupCoroutine();
    }
}

// Only queues the record, so it can be called from another thread; the coroutine's own fields are
// not touched here.
void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_PendingLock);
    s_PendingReleases.push_back(coroutine);
}

void Coroutine::ProcessReleasesFromManaged()
{
    std::vector<Coroutine*> pending;
    {
        std::lock_guard<std::mutex> lock(s_PendingLock);
        if (s_PendingReleases.empty())
            return;
        // Swapping empties the shared list in one step, so the lock is not held while records are
        // freed and more can be queued meanwhile.
        pending.swap(s_PendingReleases);
    }
    for (Coroutine* coroutine : pending)
    {
        if (coroutine->m_IsReferencedByMono == 0)
            continue;
        // The coroutine is still in use without its wrapper. Clearing the flag hands the freeing
        // over to Release.
        if (coroutine->m_RefCount > 0)
        {
            coroutine->m_IsReferencedByMono = 0;
            continue;
        }
        // Release unlinks a record when its count reaches zero, so this is not expected; it is
        // logged, and unlinking keeps the list from pointing at freed memory.
        if (coroutine->IsInList())
        {
            LogCoroutine("coroutine->IsInList()", kLogModeError, 0);
            if (coroutine->m_Behaviour != nullptr)
                coroutine->m_Behaviour->UnlinkCoroutine(*coroutine);
        }
        FreeRecord(coroutine);
    }
}

void Coroutine::ReleaseAfterObjectsAreGone()
{
    if (!IsScriptingRuntimeInitialized())
        return;
    // The order matters: the collection finds dead wrappers, their finalizers must have finished,
    // and only then does the queue hold all the records to free.
    CollectScriptingGarbage();
    WaitForScriptingFinalizers();
    ProcessReleasesFromManaged();
    DestroyUnreachableCoroutineFrames();
}

Coroutine* Coroutine::FromManaged(ScriptingObjectPtr managed)
{
    return managed != nullptr ? FirstField<Coroutine*>(managed) : nullptr;
}

// ---- The behaviour's side ----

void MonoBehaviour::LinkCoroutine(Coroutine& coroutine)
{
    // Appends at the tail, so the list runs from the oldest coroutine to the newest.
    coroutine.m_Previous = m_LastCoroutine;
    coroutine.m_Next = nullptr;
    if (m_LastCoroutine != nullptr)
        m_LastCoroutine->m_Next = &coroutine;
    else
        m_FirstCoroutine = &coroutine;
    m_LastCoroutine = &coroutine;
    coroutine.m_InList = true;
}

void MonoBehaviour::UnlinkCoroutine(Coroutine& coroutine)
{
    // Makes a second call harmless. Without it, the cleared links of an unlinked record would
    // reset both ends of the list to null.
    if (!coroutine.m_InList)
        return;
    if (coroutine.m_Previous != nullptr)
        coroutine.m_Previous->m_Next = coroutine.m_Next;
    else
        m_FirstCoroutine = coroutine.m_Next;
    if (coroutine.m_Next != nullptr)
        coroutine.m_Next->m_Previous = coroutine.m_Previous;
    else
        m_LastCoroutine = coroutine.m_Previous;
    coroutine.m_Previous = nullptr;
    coroutine.m_Next = nullptr;
    coroutine.m_InList = false;
}

// Starts a coroutine and runs it up to its first yield before returning. The result is null when
// it could not start or has nothing left to wait for.
Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethod method)
{
    Coroutine::ProcessReleasesFromManaged();
    const CommonScriptingClasses* common = CommonClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (common != nullptr && enumerator != nullptr)
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common->iEnumeratorMoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, common->iEnumeratorCurrent);
    }
    // Both methods must be found on the object; a null enumerator or missing common classes end up
    // here too.
    if (moveNext == nullptr || current == nullptr)
    {
        if (!method.IsEmpty())
            LogCoroutine(FormatText("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method.m_Method)),
                         kLogModeLog, GetInstanceID());
        else
            LogCoroutine("Coroutine couldn't be started!", kLogModeLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine;
    coroutine->m_CoroutineEnumerator = enumerator;
    // The native record is not seen by the garbage collector, so the handle is what keeps the
    // enumerator alive until Release frees it.
    coroutine->m_CoroutineEnumeratorGCHandle = NewGCHandle(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    coroutine->m_RefCount = 1;
    // Linked before the first step, so script code that stops coroutines during that step can find
    // this one.
    LinkCoroutine(*coroutine);
    Coroutine::Run(coroutine);
    // Read while this function's own reference still protects the record. If the first step yields
    // null, the count is 2 here and 1 after Release, held by the delayed call; if it ends, the
    // count is 1 and Release tears the record down.
    const int count = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethod method, ScriptingObjectPtr result)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || method.IsEmpty() || result == nullptr)
        return nullptr;
    // The declared return type decides, not the object returned: a method declared to return
    // object starts no coroutine even when it hands back an enumerator.
    if (ScriptingClassFromType(ScriptingMethodGetReturnType(method.m_Method)) != common->iEnumerator)
        return nullptr;
    return CreateCoroutine(result, method);
}

// Makes a new managed object that points at the record. If that fails, null is returned although
// the coroutine keeps running.
ScriptingObjectPtr MonoBehaviour::WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = GetCoreScriptingClasses().m_Coroutine;
    if (klass == nullptr)
        return nullptr;
    const ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    // From here on Release leaves the memory alone, so the wrapper's pointer stays valid after the
    // coroutine has ended.
    coroutine->m_IsReferencedByMono = 1;
    SetCachedPtrOnScriptingObject(wrapper, coroutine);
    return wrapper;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    // The empty method means this coroutine cannot be stopped by name, only by its enumerator, its
    // wrapper or stopping all.
    if (GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActiveInHierarchy())
        return WrapCoroutine(CreateCoroutine(enumerator, ScriptingMethod()));
    LogCoroutine(FormatText("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                 kLogModeError, GetInstanceID());
    return nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr value)
{
    // Tested before the method is looked up, so an inactive object reports its state even when the
    // name is wrong as well.
    if (GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActiveInHierarchy())
    {
        LogCoroutine(
            FormatText("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                       GetName()),
            kLogModeError, GetInstanceID());
        return nullptr;
    }
    const ScriptingMethod method = FindMethod(name);
    if (method.IsEmpty())
    {
        LogCoroutine(FormatText("Coroutine '%s' couldn't be started!", name), kLogModeError, GetInstanceID());
        return nullptr;
    }
    return CallMethodOrStartCoroutine(method, value);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(const char* name, ScriptingObjectPtr value)
{
    return WrapCoroutine(StartCoroutineByName(name, value));
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    // Cancelling comes first. It deals with coroutines waiting on a delayed call, and the list is
    // then searched for one that is still linked, such as one waiting for another coroutine.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineName,
                                   const_cast<char*>(name));
    for (Coroutine* coroutine = m_FirstCoroutine; coroutine != nullptr; coroutine = coroutine->m_Next)
    {
        if (MatchCoroutineName(coroutine, const_cast<char*>(name)) != 0)
        {
            Coroutine::Stop(coroutine);
            // Must return at once: Stop may have freed the record, and the loop would read m_Next
            // from it.
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineEnumerator,
                                   enumerator);
    for (Coroutine* coroutine = m_FirstCoroutine; coroutine != nullptr; coroutine = coroutine->m_Next)
    {
        // Compares object identity, so the caller has to pass the very enumerator the coroutine
        // was started with.
        if (coroutine->m_CoroutineEnumerator == enumerator)
        {
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutine(ScriptingObjectPtr managed)
{
    if (managed == nullptr)
        return;
    Coroutine* record = Coroutine::FromManaged(managed);
    if (record == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineRecord, record);
    // The record is still readable after the cancel, because its managed wrapper keeps it in
    // memory. The comparison leaves alone a coroutine of another behaviour and one already
    // stopped.
    if (record->m_Behaviour == this)
        Coroutine::Stop(record);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_FirstCoroutine == nullptr)
        return;
    // Also cancels calls made through the WWW poll function, so waits for downloads end together
    // with the ordinary delayed ones.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayedEither(GetInstanceID(), &Coroutine::ContinueCoroutine, GetWWWPollFunction());
    // Each Stop unlinks the head, so the loop reads the head afresh and never steps through a
    // record that may be freed.
    while (m_FirstCoroutine != nullptr)
        Coroutine::Stop(m_FirstCoroutine);
}
