#pragma once
// Script fields that serialize as arrays: single-dimension arrays and the
// base library's generic list ("List`1"), whose items are its item array
// and whose count is the integer after it. The accessor fetches and stores
// the array behind such a field; RunManagedArrayCommand is the command
// routine that the reading families and the reference remap put in front
// of their element routines.
//
// The thread that runs the command list.

#include "Runtime/Mono/ManagedFieldCommands.h"

bool IsManagedArrayLikeClass(ScriptingClassPtr klass);

class ManagedArrayFieldAccessor
{
public:
    // For a list, fetches the list the field holds, or makes one (not yet
    // stored).
    void Init(const ManagedFieldInfo& field, const ManagedFieldRunContext& context);
    // (null, -1) when there is no array; the list's item count for a list.
    ManagedArrayInfo GetArray() const;
    // For a list also its count, and the list into its field.
    void SetArray(const ManagedArrayInfo& info);
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }

private:
    bool m_PlainArray = true;
    ScriptingArrayPtr* m_ArraySlot = nullptr;
    ScriptingObjectPtr m_List = nullptr;
    ScriptingObjectPtr* m_ListSlot = nullptr;
    std::int32_t* m_ListCount = nullptr;
    ScriptingClassPtr m_ElementClass = nullptr;
};

// payload is a ManagedArrayCommandPayload.
void RunManagedArrayCommand(const void* payload, ManagedFieldRunContext& context);
