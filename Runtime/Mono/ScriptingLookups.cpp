#include "Runtime/Mono/ScriptingLookups.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstring>
#include <vector>

namespace
{
    const char* OrEmpty(const char* text)
    {
        return text != nullptr ? text : "";
    }

    bool PassesFilter(ScriptingMethodPtr method, int flags)
    {
        bool isInstance = ScriptingMethodIsInstance(method);
        if ((flags & kScriptingMethodStaticOnly) != 0 && isInstance)
            return false;
        if ((flags & kScriptingMethodInstanceOnly) != 0 && !isInstance)
            return false;
        if ((flags & kScriptingMethodNoParameters) != 0 && ScriptingMethodGetParamCount(method) != 0)
            return false;
        return true;
    }

    ScriptingMethodPtr FindDeclaredMethod(ScriptingClassPtr klass, const char* name, int parameterCount, int flags,
                                          std::vector<ScriptingMethodPtr>& methods)
    {
        methods.clear();
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
        {
            if (std::strcmp(ScriptingMethodGetName(method), name) != 0)
                continue;
            if (parameterCount != -1 && ScriptingMethodGetParamCount(method) != parameterCount)
                continue;
            // The runtime has no generic method definitions: every method
            // it lists is callable as it stands.
            if (PassesFilter(method, flags))
                return method;
        }
        return nullptr;
    }
}

ScriptingClassPtr FindScriptingClassInAssemblies(const char*, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    nameSpace = OrEmpty(nameSpace);
    if (ScriptingClassPtr klass = ScriptingClassFromName(GetCorlibImage(), nameSpace, name))
        return klass;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (int i = 0, count = manager->GetScriptingImageCount(); i < count; ++i)
    {
        ScriptingImagePtr image = manager->GetScriptingImage(i);
        if (image == nullptr)
            continue;
        if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

ScriptingClass* FindScriptingClassByName(const char* assemblyName, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (std::strchr(name, '/') == nullptr)
        return FindScriptingClassInAssemblies(assemblyName, nameSpace, name);

    const std::size_t length = std::strlen(name);
    char* path = static_cast<char*>(LabelledAlloc(length + 1, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    std::memcpy(path, name, length + 1);
    char* part = path;
    char* slash = std::strchr(part, '/');
    *slash = 0;
    ScriptingClassPtr current = FindScriptingClassInAssemblies(assemblyName, nameSpace, part);
    std::vector<ScriptingClassPtr> nested;
    while (current != nullptr && slash != nullptr)
    {
        part = slash + 1;
        slash = std::strchr(part, '/');
        if (slash != nullptr)
            *slash = 0;
        nested.clear();
        GetScriptingClassNestedTypes(current, nested);
        ScriptingClassPtr next = nullptr;
        for (ScriptingClassPtr candidate : nested)
        {
            if (std::strcmp(ScriptingClassGetName(candidate), part) == 0)
            {
                next = candidate;
                break;
            }
        }
        current = next;
    }
    LabelledFree(path, kMemTempAlloc);
    return current;
}

ScriptingClass* FindScriptingClassOrLog(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClassByName(assemblyName, nameSpace, name);
    if (klass == nullptr)
    {
        ReportLogEntry(Format("Unable to find type [%s]%s.%s", OrEmpty(assemblyName), OrEmpty(nameSpace),
                              OrEmpty(name))
                           .c_str(),
                       0, "", 0, kLogModeError, 0);
    }
    return klass;
}

ScriptingMethodPtr ScriptingFindMethodFiltered(ScriptingClassPtr klass, const char* name, int parameterCount,
                                               int flags)
{
    if (name == nullptr)
        return nullptr;
    std::vector<ScriptingMethodPtr> methods;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (ScriptingMethodPtr method = FindDeclaredMethod(current, name, parameterCount, flags, methods))
            return method;
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return ScriptingFindMethodFiltered(klass, name, parameterCount, 0);
}

ScriptingMethodPtr ScriptingFindMethodAnyParams(ScriptingClassPtr klass, const char* name)
{
    return ScriptingFindMethod(klass, name, -1);
}

ScriptingMethodPtr ScriptingFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    return ScriptingFindMethodFiltered(klass, name, -1, flags);
}

ScriptingMethodRecord* FindScriptingMethodByName(const char* assemblyName, const char* nameSpace,
                                                 const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClassByName(assemblyName, nameSpace, className);
    return klass != nullptr ? ScriptingFindMethodAnyParams(klass, methodName) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodInAssemblies(const char* assemblyName, const char* nameSpace,
                                                   const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClassInAssemblies(assemblyName, nameSpace, className);
    return klass != nullptr ? ScriptingFindMethodAnyParams(klass, methodName) : nullptr;
}

ScriptingMethodRecord* FindScriptingMethodOrLog(const char* assemblyName, const char* nameSpace,
                                                const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingMethodByName(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
    {
        ReportLogEntry(Format("Unable to find method %s in [%s]%s.%s", OrEmpty(methodName), OrEmpty(assemblyName),
                              OrEmpty(nameSpace), OrEmpty(className))
                           .c_str(),
                       0, "", 0, kLogModeError, 0);
    }
    return method;
}

ScriptingMethodPtr FindMethodInClassHierarchy(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    ScriptingClassPtr current = klass;
    while (current != nullptr)
    {
        if (ScriptingMethodPtr method = ScriptingFindMethodFiltered(current, name, -1, kScriptingMethodThisClassOnly))
            return method;
        current = ScriptingClassGetParent(current);
        if (current == stopClass)
            break;
    }
    return nullptr;
}

ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (current == stopClass || !ScriptingClassIsGeneric(current))
            return current;
    }
    return stopClass;
}
