#include "Runtime/Core/Scripting/CoreScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"

#include <cstring>

namespace
{
    constexpr const char kEngineAssembly[] = "OrvanEngine.dll";

    CoreScriptingClasses* s_CoreScriptingClasses = nullptr;

    ScriptingClass* LookUpClass(const char* nameSpace, const char* name, bool required)
    {
        return required ? FindScriptingClassOrLog(kEngineAssembly, nameSpace, name)
                        : FindScriptingClassByName(kEngineAssembly, nameSpace, name);
    }

    ScriptingMethodRecord* LookUpMethod(const char* nameSpace, const char* className, const char* methodName, bool required)
    {
        return required ? FindScriptingMethodOrLog(kEngineAssembly, nameSpace, className, methodName)
                        : FindScriptingMethodByName(kEngineAssembly, nameSpace, className, methodName);
    }

    constexpr bool Required = true;
    constexpr bool Optional = false;
}

void BuildCoreScriptingClasses()
{
    ReleaseCoreScriptingClasses();
    auto* table = static_cast<CoreScriptingClasses*>(
        LabelledAlloc(sizeof(CoreScriptingClasses), 16, kMemScriptManager, 0, __FILE__, __LINE__));
    std::memset(table, 0, sizeof(CoreScriptingClasses));
    s_CoreScriptingClasses = table;
#define ORVAN_CORE_CLASS_LOOKUP(member, nameSpace, name, requirement) \
    table->member = LookUpClass(nameSpace, name, requirement);
#define ORVAN_CORE_METHOD_LOOKUP(member, nameSpace, className, methodName, requirement) \
    table->member = LookUpMethod(nameSpace, className, methodName, requirement);
    ORVAN_CORE_SCRIPTING_CLASS_ENTRIES(ORVAN_CORE_CLASS_LOOKUP, ORVAN_CORE_METHOD_LOOKUP)
#undef ORVAN_CORE_CLASS_LOOKUP
#undef ORVAN_CORE_METHOD_LOOKUP
}

void ReleaseCoreScriptingClasses()
{
    if (s_CoreScriptingClasses == nullptr)
        return;
    LabelledFree(s_CoreScriptingClasses, kMemScriptManager);
    s_CoreScriptingClasses = nullptr;
}

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    if (s_CoreScriptingClasses == nullptr)
    {
        BuildCoreScriptingClasses();
        RegisterScriptingClassLookups(&BuildCoreScriptingClasses, &ReleaseCoreScriptingClasses);
    }
    return *s_CoreScriptingClasses;
}
