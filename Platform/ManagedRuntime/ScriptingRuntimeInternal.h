#pragma once
// Shared between the runtime's own sources; never included from elsewhere.

#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <cstddef>

class Mutex;
struct ScriptingCorlibClasses;

// The class registry's lock. Recursive; taken before the collector's
// allocation lock whenever both are held.
Mutex& GetScriptingClassRegistryMutex();
// True when pointer is the C++ vtable of a registered managed type. The
// caller holds the registry mutex.
bool IsScriptingVTableLocked(const void* vtable);
// Moves the member records of a registration into a new class. The caller
// holds the registry mutex.
void AddScriptingClassMembers(ScriptingClassPtr klass, const ScriptingMemberDefinition& members);
// Registers the runtime's own part of the base class library (delegates,
// System.Type, enumerators, lists, attributes, more exceptions).
void RegisterScriptingCorlibExtras(ScriptingImagePtr image);
// DateTime, the non-generic collections and their interfaces.
void RegisterScriptingCollections(ScriptingImagePtr image);
// The start of the collector block that holds pointer; null when none.
void* GetScriptingMemoryBase(const void* pointer);
// System.IO's folder listings, file length and exceptions.
void RegisterScriptingIO(ScriptingImagePtr image, ScriptingClassPtr systemException);
// Registers the base class library into "mscorlib.dll"; once per process.
void RegisterScriptingCorlib();
ScriptingCorlibClasses& GetMutableScriptingCorlibClasses();

// The collector. InitializeScriptingCollector runs once per process, on the
// main thread.
void InitializeScriptingCollector();
bool IsScriptingCollectorKind(int kind);
bool IsScriptingCollectorScannedKind(int kind);

// Per-thread state of attached threads.
struct ScriptingThreadRecord;
ScriptingThreadRecord* GetCurrentScriptingThreadRecord();
// Registers the calling thread with the collector and makes its record.
ScriptingThreadRecord* CreateCurrentScriptingThreadRecord();
// Drops the calling thread's record and unregisters it from the collector
// when attaching registered it.
void DestroyCurrentScriptingThreadRecord();
ScriptingThreadPtr& ScriptingThreadRecordManagedThread(ScriptingThreadRecord* record);

// Zeroed managed memory of the collector's managed kinds; logs and gives
// null on a thread that is not attached or when the heap is exhausted.
void* AllocateScriptingMemory(std::size_t size, bool pointerFree);
// Allocates size bytes for an instance of klass, installs its vtable and
// registers its finalizer.
ScriptingObjectPtr AllocateScriptingObject(ScriptingClassPtr klass, std::size_t size);

// Called by GetGCHandleTarget between checking a slot and loading its
// target, so that a test can free and reuse the slot exactly there.
using GCHandleReadHook = void (*)();
void SetGCHandleReadHookForTests(GCHandleReadHook hook);

void StartScriptingFinalizerThread();
void StopScriptingFinalizerThread();
