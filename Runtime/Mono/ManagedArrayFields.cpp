#include "Runtime/Mono/ManagedArrayFields.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <vector>

bool IsManagedArrayLikeClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    return ScriptingTypeGetKind(ScriptingClassGetType(klass)) == kManagedKindArray || IsScriptingGenericListClass(klass);
}

void ManagedArrayFieldAccessor::Init(const ManagedFieldInfo& field, const ManagedFieldRunContext& context)
{
    m_PlainArray = field.kind == kManagedKindArray;
    void* fieldAddress = context.instance != nullptr ? ManagedFieldAddress(context, field.offset) : nullptr;
    if (m_PlainArray)
    {
        m_ArraySlot = static_cast<ScriptingArrayPtr*>(fieldAddress);
        // The command's value class is the array's element class, found
        // once when the command was built; asking the field's type on
        // every run is the larger part of a short array's cost.
        m_ElementClass = field.valueClass;
        return;
    }
    const ScriptingFieldPtr items = GetScriptingListItemsField(field.fieldClass);
    m_ElementClass = items != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)) : nullptr;
    m_ListSlot = static_cast<ScriptingObjectPtr*>(fieldAddress);
    m_List = GetManagedFieldObject(field, context, false);
    if (m_List == nullptr || items == nullptr)
        return;
    // The count is the field declared right after the item array.
    std::vector<ScriptingFieldPtr> fields;
    GetScriptingClassFields(field.fieldClass, fields);
    char* list = reinterpret_cast<char*>(m_List);
    m_ArraySlot = reinterpret_cast<ScriptingArrayPtr*>(list + ScriptingFieldGetOffset(items));
    for (std::size_t i = 0; i + 1 < fields.size(); ++i)
    {
        if (fields[i] == items)
            m_ListCount = reinterpret_cast<std::int32_t*>(list + ScriptingFieldGetOffset(fields[i + 1]));
    }
}

ManagedArrayInfo ManagedArrayFieldAccessor::GetArray() const
{
    if (m_ArraySlot == nullptr || *m_ArraySlot == nullptr)
        return ManagedArrayInfo();
    if (m_PlainArray)
        return ManagedArrayInfo{*m_ArraySlot, GetScriptingArrayLength(*m_ArraySlot)};
    return ManagedArrayInfo{*m_ArraySlot, m_ListCount != nullptr ? *m_ListCount : 0};
}

void ManagedArrayFieldAccessor::SetArray(const ManagedArrayInfo& info)
{
    if (m_ArraySlot == nullptr)
        return;
    *m_ArraySlot = info.array;
    if (m_PlainArray)
        return;
    if (m_ListCount != nullptr)
        *m_ListCount = info.count;
    if (m_ListSlot != nullptr)
        *m_ListSlot = m_List;
}

void RunManagedArrayCommand(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = *static_cast<const ManagedArrayCommandPayload*>(payload);
    ManagedArrayFieldAccessor accessor;
    accessor.Init(command.info, context);
    ManagedArrayInfo current;
    if (context.instance != nullptr)
        current = accessor.GetArray();
    ManagedFieldRunContext elementContext = context;
    elementContext.arrayInfo = &current;
    if (command.elementRoutine != nullptr)
        command.elementRoutine(payload, elementContext);
    if (current.count != -1)
        accessor.SetArray(current);
}
