#include "Runtime/Core/Utilities/InitCleanup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Constant-initialised: static initialisers of every unit register here,
// in whatever order the units happen to be initialised.
constinit InitCleanupTable s_InitCleanupTable;
}

void InitCleanupTable::Register(InitCleanupFunction init, InitCleanupFunction cleanup, int order, void* userData)
{
    // Full table: this runs during static initialisation, where nothing can be
    // reported yet; stop at once rather than lose an init or a cleanup.
    if (m_Count >= kMaxInitCleanupEntries)
        std::_Exit(-1);
    m_Entries[m_Count] = InitCleanupEntry{order, userData, init, cleanup, false};
    ++m_Count;
}

void InitCleanupTable::RunInitCallbacks()
{
    std::sort(m_Entries, m_Entries + m_Count,
              [](const InitCleanupEntry& a, const InitCleanupEntry& b) { return a.order < b.order; });

    // An init may register further entries; they are appended unsorted and run
    // when the walk reaches them.
    for (int i = 0; i < m_Count; ++i)
    {
        InitCleanupEntry& entry = m_Entries[i];
        if (entry.initDone)
            continue;
        if (entry.init != nullptr)
            entry.init(entry.userData);
        m_Entries[i].initDone = true;
    }
}

void InitCleanupTable::RunCleanupCallbacks()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        const InitCleanupEntry& entry = m_Entries[i];
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}

InitCleanupTable& GetInitCleanupTable()
{
    return s_InitCleanupTable;
}

void RegisterInitCleanup(InitCleanupFunction init, InitCleanupFunction cleanup, int order, void* userData)
{
    s_InitCleanupTable.Register(init, cleanup, order, userData);
}

void RunInitCallbacks()
{
    s_InitCleanupTable.RunInitCallbacks();
}

void RunCleanupCallbacks()
{
    s_InitCleanupTable.RunCleanupCallbacks();
}

void StaticObjectHolderBase::CopyNames(const char* areaName, const char* objectName)
{
    std::strncpy(m_AreaName, areaName ? areaName : "", kMaxNameLength);
    m_AreaName[kMaxNameLength] = '\0';
    std::strncpy(m_ObjectName, objectName ? objectName : "", kMaxNameLength);
    m_ObjectName[kMaxNameLength] = '\0';
}

void* StaticObjectHolderBase::AllocateObject(std::size_t size) const
{
    return LabelledAlloc(size, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void StaticObjectHolderBase::FreeObject(void* object) const
{
    LabelledFree(object, m_Label);
}
