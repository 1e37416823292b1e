#pragma once
// ScriptingMethodCache: the record shared by every behaviour and script
// asset of one script class. This is its least form, the reference count and
// the class it is kept under in the scripting manager's map; the resolved
// message methods join it with the script method cache.
//
// Counts change atomically: a record is released wherever its last holder
// is destroyed. Made with new, freed when the count reaches 0.

#include "Platform/ManagedRuntime/Forward.h"

#include <atomic>
#include <cstdint>

class ScriptingMethodCache
{
public:
    explicit ScriptingMethodCache(ScriptingClassPtr klass) : m_Class(klass), m_KeyClass(klass) {}
    ScriptingMethodCache(const ScriptingMethodCache&) = delete;
    ScriptingMethodCache& operator=(const ScriptingMethodCache&) = delete;

    // +1, then the record enters the scripting manager's map under its key
    // class when the map has no live entry for the class.
    void Retain();
    // -1. When holders remain, the manager drops the map's reference once
    // only the map holds the record; at 0 the record is freed.
    void Release();

    std::int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }
    ScriptingClassPtr GetClass() const { return m_Class; }
    ScriptingClassPtr GetKeyClass() const { return m_KeyClass; }

private:
    ~ScriptingMethodCache() = default;

    std::atomic<std::int32_t> m_ReferenceCount{1};
    ScriptingClassPtr m_Class;
    ScriptingClassPtr m_KeyClass;
};
