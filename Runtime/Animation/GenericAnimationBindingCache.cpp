#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/ClassTypeIndex.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

struct GenericAnimationBindingCache::PropertyTable
{
};

namespace
{
GenericAnimationBindingCache* s_Cache = nullptr;

std::uint32_t HashName(const char* name)
{
    return name == nullptr || name[0] == '\0' ? 0u : ComputeCRC32(name, std::strlen(name));
}

void FreeTable(GenericAnimationBindingCache::PropertyTable* table)
{
    if (table == nullptr)
        return;
    table->~PropertyTable();
    LabelledFree(table, kMemAnimation);
}

void FlushScriptTablesHook()
{
    if (s_Cache != nullptr)
        s_Cache->FlushScriptTables();
}
} // namespace

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_CustomBindings(kCustomTypeCount, nullptr, kMemDynamicArray),
      m_ClassTables(kClassTableCount, nullptr, kMemDynamicArray),
      m_IsActiveHash(HashName("m_IsActive"))
{
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    FlushScriptTables();
    for (PropertyTable*& table : m_ClassTables)
    {
        FreeTable(table);
        table = nullptr;
    }
}

void GenericAnimationBindingCache::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    // The tables are indexed by both numbers; a registration past them would
    // write outside them.
    if (customType < 0 || customType >= kCustomTypeCount || classID < 0 || classID >= kClassTableCount)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Animation binding: custom type %d of class %d is out of range",
                      customType, classID);
        ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    m_Registrations.push_back({classID, customType});
    m_CustomBindings[customType] = binding;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType < 0 || customType >= kCustomTypeCount ? nullptr : m_CustomBindings[customType];
}

void GenericAnimationBindingCache::CreateGenericBinding(const char* path, int classID, int script,
                                                        const char* attribute, bool isPPtrCurve,
                                                        GenericBinding& out) const
{
    out = GenericBinding{};
    out.path = HashName(path);
    out.attribute = HashName(attribute);
    out.script = script;
    out.classID = static_cast<std::uint16_t>(classID);
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    if (classID == kAnimatorClassID && !isPPtrCurve)
    {
        const std::int32_t slot = rotavex::FindHumanCurveSlot(out.attribute);
        if (slot != -1)
        {
            out.attribute = static_cast<std::uint32_t>(slot);
            out.customType = kAnimatorValueCustomType;
            return;
        }
    }
    const std::string name = attribute == nullptr ? std::string() : std::string(attribute);
    for (const Registration& registration : m_Registrations)
    {
        IAnimationBinding* binding = m_CustomBindings[registration.customType];
        if (binding == nullptr || !IsClassDerivedFrom(classID, registration.classID))
            continue;
        if (binding->GenerateBinding(name, isPPtrCurve, out))
        {
            out.customType = static_cast<std::uint8_t>(registration.customType);
            return;
        }
    }
}

void GenericAnimationBindingCache::FlushScriptTables()
{
    for (PropertyTable* table : m_ScriptTables)
        FreeTable(table);
    m_ScriptTables.clear();
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return s_Cache;
}

void CreateGenericAnimationBindingCache()
{
    if (s_Cache != nullptr)
        return;
    void* block = LabelledAlloc(sizeof(GenericAnimationBindingCache), 16, kMemAnimation, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return;
    s_Cache = new (block) GenericAnimationBindingCache();
    GlobalCallbacks::Get().beforeCleanupObjects.Register(&FlushScriptTablesHook);
}

void DestroyGenericAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    GlobalCallbacks::Get().beforeCleanupObjects.Unregister(&FlushScriptTablesHook);
    s_Cache->~GenericAnimationBindingCache();
    LabelledFree(s_Cache, kMemAnimation);
    s_Cache = nullptr;
}
