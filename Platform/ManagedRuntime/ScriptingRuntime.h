#pragma once
// The operations through which the engine reaches the managed runtime:
// start and stop, threads, objects, strings, arrays, GC handles, the
// collector and the reachability scan. Classes and images are in
// ScriptingClass.h, the C++ object model in ManagedObject.h.
//
// Threads: a thread must be attached before it allocates or touches managed
// memory; the main thread is attached by InitializeScriptingRuntime. Managed
// allocation on a thread that is not attached is refused: it logs an error
// and gives null. Queries on records (class, length, cached pointer) work on
// any thread. GC handles may be made and freed on any thread.
//
// Null arguments: every operation accepts null and answers null, 0, false or
// does nothing, unless it says otherwise.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// ---- Start and stop (main thread) ----

// The registration of every internal call, which the engine hands over
// before the runtime starts so all native implementations are known first.
using ScriptingRegistrationFunction = void (*)();
void SetScriptingInternalCallRegistration(ScriptingRegistrationFunction registration);

// Runs the internal-call registration, sets the unhandled-exception policy to
// 0, keeps the command line and the two folders, then starts the runtime: the
// collector, the base class library ("mscorlib.dll"), the root domain
// "Brimel Root Domain", the calling thread attached, and the finalizer
// thread. Must run on the process's main thread (the collector takes its
// stack as the main stack): elsewhere it logs and returns false. A second
// call while running returns true and changes nothing.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
// Removes the log stack-trace provider, stops the finalizer thread and
// detaches the calling thread. Objects stay where they are; the runtime may
// be started again.
void CleanupScriptingRuntime();
bool IsScriptingRuntimeInitialized();

int GetScriptingUnhandledExceptionPolicy();
const char* GetScriptingConfigFolder();
const char* GetScriptingDataFolder();
int GetScriptingCommandLineCount();
const char* GetScriptingCommandLineArgument(int index);

// ---- Domains and threads ----

// The root domain, made on first request.
ScriptingDomainPtr GetScriptingDomain();
const char* ScriptingDomainGetName(ScriptingDomainPtr domain);

// The calling thread's managed thread object; null when not attached.
ScriptingThreadPtr GetCurrentScriptingThread();
// Registers the calling thread with the collector and gives it a managed
// thread object; an attached thread gets its existing object.
ScriptingThreadPtr AttachScriptingThread(ScriptingDomainPtr domain);
// Detaches the calling thread, whose thread object thread must be; any other
// thread object is refused with an error.
void DetachScriptingThread(ScriptingThreadPtr thread);

// The counted attachment of platform callback threads: a table of 4 slots.
// A thread already in the table gets its count raised; a new thread takes a
// free slot and is attached; null when all 4 slots belong to other threads.
ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
// Lowers the caller's count, detaching it and freeing the slot at zero.
// False when the caller holds no slot.
bool DetachCurrentThreadFromScripting();

// ---- Objects ----

// A zeroed instance; no constructor runs. Null for abstract or array
// classes and on a thread that may not allocate.
ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
// Runs the parameterless constructor (a method ".ctor" registered on the
// class or, failing that, the nearest base class); a class without one has
// nothing to run. A managed exception leaves as ThrownScriptingException.
void RunScriptingDefaultConstructor(ScriptingObjectPtr object);
// As above; a managed exception lands in exceptionOut (dropped when null).
void RunScriptingDefaultConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exceptionOut);
// Copies the value at address into a new boxed object. For a reference class
// it returns the reference stored at address. A nullable value boxes as
// managed code does: without a value to null, with one to a box of the
// underlying value type (never to a boxed nullable).
ScriptingObjectPtr BoxScriptingValue(ScriptingClassPtr klass, const void* address);
// Address of a boxed object's value data.
void* UnboxScriptingObject(ScriptingObjectPtr object);
// The managed unboxing conversion of object to klass, stored at destination
// (ScriptingClassArrayElementSize bytes for value types, a reference
// otherwise). A nullable class takes null as "no value" and a boxed
// underlying value (or an enum over it) as that value; another value type
// raises System.NullReferenceException for null; an object of another type
// raises System.InvalidCastException and leaves destination unchanged. For a
// reference class the object is stored after the same cast check.
void UnboxScriptingValueInto(ScriptingClassPtr klass, ScriptingObjectPtr object, void* destination);
// A constructed "System.Nullable`1" of the base class library.
bool ScriptingClassIsNullable(ScriptingClassPtr klass);
// The underlying value type of a nullable class; null for other classes.
ScriptingClassPtr ScriptingNullableUnderlyingClass(ScriptingClassPtr klass);
// The native address in a wrapper's first field; null for a null wrapper.
// Inline: every script call of a behaviour asks whether it is still alive.
inline void* GetCachedPtrFromScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    void* address;
    std::memcpy(&address, reinterpret_cast<const char*>(wrapper) + kScriptingObjectHeaderSize, sizeof(address));
    return address;
}
void SetCachedPtrOnScriptingObject(ScriptingObjectPtr wrapper, void* address);
// Declares native memory a managed object owns (and its finaliser releases)
// to the leak checker, which cannot read the collector's heap; the cached
// pointer above declares itself until the wrapper clears or replaces it.
void KeepNativeOfScriptingObject(const void* native);

inline constexpr ScriptingObjectPtr ScriptingNullObject = nullptr;

// ---- Strings ----

// UTF-8 to UTF-16; malformed bytes become U+FFFD. Null for a null source.
ScriptingStringPtr NewScriptingString(const char* utf8);
// length bytes; embedded NUL bytes are kept.
ScriptingStringPtr NewScriptingStringWithLength(const char* utf8, std::size_t length);
// The UTF-8 text; "" for null. Unpaired surrogates become U+FFFD.
std::string ScriptingStringToUTF8(ScriptingStringPtr string);
bool IsScriptingStringNull(ScriptingStringPtr string);

// ---- Arrays ----

// A zeroed array of length elements of elementClass. elementSize is ignored:
// the class decides. A negative length raises System.OverflowException
// "Arithmetic operation resulted in an overflow.".
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int elementSize, std::intptr_t length);
// 0 for null.
std::int32_t GetScriptingArrayLength(ScriptingArrayPtr array);
std::int32_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array);
// Start of the array plus four words plus index x elementSize; no checks.
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, std::intptr_t index, int elementSize);
ScriptingObjectPtr* ScriptingArrayElementAddressPtr(ScriptingArrayPtr array, std::intptr_t index);
void ScriptingArraySetReference(ScriptingArrayPtr array, std::intptr_t index, ScriptingObjectPtr reference);
ScriptingObjectPtr ScriptingArrayGetReference(ScriptingArrayPtr array, std::intptr_t index);

// ---- GC handles and the collector ----

// A strong handle of the pinned kind (the collector never moves objects):
// the object stays alive and in place until the handle is freed. 0 for null.
ScriptingGCHandle NewGCHandle(ScriptingObjectPtr object);
// Null for 0, a freed or a malformed handle.
ScriptingObjectPtr GetGCHandleTarget(ScriptingGCHandle handle);
// 0 and unknown handles are ignored.
void FreeGCHandle(ScriptingGCHandle handle);

// Managed allocations made so far on all threads (objects, strings, arrays).
std::uint64_t GetScriptingAllocationCount();
// Those made on the calling thread: other threads' allocations cannot
// disturb a check on one thread's path.
std::uint64_t GetThreadScriptingAllocationCount();

// A full collection of the managed heap (attached threads only).
void CollectScriptingGarbage();
// Blocks until every finalizer queued by the collections so far has run.
void WaitForScriptingFinalizers();
// The coroutine frames (Scripting::Enumerator) that collections found
// unreachable before their bodies ended, destroyed on the calling thread:
// the destructors of the locals each holds where it stopped run here. The
// main thread calls it at a point where any engine code may run.
void DestroyUnreachableCoroutineFrames();

// ---- Reachability scan (main thread) ----

using ScriptingReachabilityReport = void (*)(ScriptingObjectPtr* objects, int count, void* userData);
using ScriptingReachabilityHook = void (*)();

// Starts a scan: beginHook runs now, endHook when the scan ends (either may
// be null). Objects newly marked by each step whose class derives from
// filterClass (every managed object for a null filter) are reported in
// batches of at most 64. capacityHint sizes the work lists (at least 1000).
ScriptingReachabilityScan* BeginScriptingReachabilityScan(ScriptingClassPtr filterClass, int capacityHint,
                                                          ScriptingReachabilityReport reportCallback, void* userData,
                                                          ScriptingReachabilityHook endHook,
                                                          ScriptingReachabilityHook beginHook);
// Marks what the registered static storage of all classes reaches.
void ScanScriptingReachabilityFromStatics(ScriptingReachabilityScan* scan);
// Marks the root and everything it reaches.
void ScanScriptingReachabilityFromRoot(ScriptingObjectPtr root, ScriptingReachabilityScan* scan);
// Clears the marks and releases the scan.
void EndScriptingReachabilityScan(ScriptingReachabilityScan* scan);
