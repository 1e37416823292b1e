#pragma once
// Coroutine: the engine's record of a script enumerator that a
// MonoBehaviour steps over several frames. Every step calls MoveNext; what
// Current then holds decides when the next step runs. Steps are delayed
// calls of the behaviour, so they vanish with it.
//
// The record is reference counted: every party that will later resume or
// finish the coroutine holds one reference (a pending delayed call, an
// awaited coroutine, asynchronous operation or download, the creator while
// it creates). A managed OrvanEngine.Coroutine that refers to the record
// keeps it allocated, done, until the managed object is finalized.
//
// Main thread only, but for ReleaseFromManaged (any thread).

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;

struct Coroutine
{
    Coroutine* m_Previous = nullptr;
    Coroutine* m_Next = nullptr;
    ScriptingObjectPtr m_CoroutineEnumerator = nullptr;
    ScriptingGCHandle m_CoroutineEnumeratorGCHandle = 0;
    ScriptingMethod m_CoroutineMethod;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    std::int32_t m_RefCount = 0;
    std::int32_t m_IsReferencedByMono = 0;
    std::uint8_t m_DoneRunning = 0;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitForCoroutine = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
    bool m_InList = false;

    bool IsInList() const { return m_InList; }

    // One step; 0 when the step freed the record, else 1.
    static int Run(Coroutine* coroutine);
    // The callback of every scheduled step.
    static int ContinueCoroutine(Object* behaviour, void* userData);
    // The clean-up of every scheduled step.
    static void Release(void* userData);
    // Unlinks from the behaviour, clears the behaviour and drops what the
    // coroutine waits for (its pending delayed call is the caller's).
    static void Stop(Coroutine* coroutine);
    // The managed object was finalized: the release is queued for the main
    // thread, which runs it at its next coroutine operation or
    // ProcessReleasesFromManaged.
    static void ReleaseFromManaged(Coroutine* coroutine);
    static void ProcessReleasesFromManaged();
    // Once the objects are gone (the engine's clean-up, a test scene's
    // end): one last collection and its finalizers, then the records and
    // the unfinished routines' frames that the objects let go of are handed
    // back on this (the main) thread, while every module still runs.
    static void ReleaseAfterObjectsAreGone();
    // The record a managed Coroutine holds; null for null.
    static Coroutine* FromManaged(ScriptingObjectPtr managed);
};
