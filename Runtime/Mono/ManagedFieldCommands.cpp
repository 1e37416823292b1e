/*
 * Appends cleared command slots for the list builders to fill, and fetches or creates the object
 * behind a class-typed field while commands run.
 */
#include "Runtime/Mono/ManagedFieldCommands.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstring>

ManagedFieldCommand& AddManagedFieldCommand(ManagedFieldCommandList& list)
{
    ManagedFieldCommand command;
    std::memset(&command, 0, sizeof(command));
    list.commands.push_back(command);
    // The reference holds only until the next append, which may move the commands, so fill the
    // slot at once.
    return list.commands.back();
}

ScriptingObjectPtr GetManagedFieldObject(const ManagedFieldInfo& field, const ManagedFieldRunContext& context,
                                         bool store)
{
    if (context.instance == nullptr)
        return nullptr;
    auto* slot = static_cast<ScriptingObjectPtr*>(ManagedFieldAddress(context, field.offset));
    if (*slot != nullptr)
        return *slot;
    const ScriptingObjectPtr created = field.fieldClass != nullptr ? NewScriptingObject(field.fieldClass) : nullptr;
    ConstructScriptingObjectOrLog(created);
    if (store)
        *slot = created;
    return created;
}
