/*
 * Keeps the callbacks packed in slots 0 to m_Count - 1, so registering appends at the end. Removal
 * and lookup scan from the front and compare the type-erased function pointer.
 */
#include "Runtime/Core/Utilities/CallbackArray.h"

#include "Runtime/Core/Logging/LogAssert.h"

void CallbackArrayBase::Clear()
{
    for (Entry& entry : m_Entries)
        entry = Entry{};
    m_Count = 0;
}

void CallbackArrayBase::RegisterEntry(GenericFunction function, void* userData, bool hasUserData,
                                      bool integerUserData)
{
    if (m_Count >= kMaxCallback)
    {
        ReportLogEntry("Callback registration failed. Increase kMaxCallback.", 0, "", 0, 0x11, 0);
        return;
    }
    m_Entries[m_Count] = Entry{function, userData, hasUserData, integerUserData};
    ++m_Count;
}

void CallbackArrayBase::UnregisterEntry(GenericFunction function)
{
    UnregisterEntry(function, nullptr, false);
}

// Duplicates are allowed and one call removes one entry, so a function registered twice must be
// unregistered twice.
void CallbackArrayBase::UnregisterEntry(GenericFunction function, void* userData, bool matchUserData)
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function != function || (matchUserData && m_Entries[i].userData != userData))
            continue;
        // Closing the gap keeps the registration order: removing B from A, B, C moves C to slot 1,
        // clears slot 2 and leaves a count of 2.
        for (int j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        m_Entries[m_Count] = Entry{};
        return;
    }
}

bool CallbackArrayBase::ContainsEntry(GenericFunction function) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function == function)
            return true;
    }
    return false;
}
