#pragma once
// LazyMethodCache: remembers look-ups of arbitrary method names per class
// (GetMethodCachedByName), found or not, so repeated calls by name cost one
// hash probe.
//
// Open addressing over a power-of-two table of at least 32 buckets with
// triangular probing, keyed by {class, 32-bit hash of the name}; each entry
// also keeps the name, so two names whose hashes collide on one class are
// told apart. The table doubles before more than half of it would be used
// and halves (not below 32) when fewer than a fifth of the buckets hold live
// entries. Created at start-up, destroyed at shut-down; the scripting class
// refresh callbacks empty it whenever the assemblies (re)load.
//
// Main thread only.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <cstddef>
#include <cstdint>

// The 32-bit hash of a method name (MurmurHash2, seed 0xd00dd00d).
std::uint32_t HashScriptingMethodName(const char* name);

// The method of that name on the class or its bases (instance methods
// first, search flag 1), from the cache or looked up and remembered.
ScriptingMethod GetMethodCachedByName(ScriptingClassPtr klass, const char* name);

void CreateLazyMethodCache();
void DestroyLazyMethodCache();
// Empties the table (the size shrinks back to 32 buckets).
void ClearLazyMethodCache();
// For tests: the bucket count and the live entries; 0 without a table.
std::size_t GetLazyMethodCacheBucketCount();
std::size_t GetLazyMethodCacheEntryCount();
