/*
 * Decides field by field whether a script's field is serialized. SelectSerializedField runs a
 * chain of refusals first (attributes, delegates, direct self-containment, nesting depth, name)
 * and only then looks for a reason to accept: public access, or an attribute on the class or the
 * field. The depth test also logs the chain of parent contexts once and marks the list, so later
 * drops stay silent.
 */
#include "Runtime/Mono/ManagedFieldSelection.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <cstring>

namespace
{
constexpr std::int32_t kFieldStatic = 0x10;
constexpr std::int32_t kFieldInitOnly = 0x20;
constexpr std::int32_t kFieldNotSerialized = 0x80;
// Access is a number in the low bits, not a set of flags, so it is masked out and compared with 6
// as a whole.
constexpr std::int32_t kFieldAccessMask = 0x0F;
constexpr std::int32_t kFieldPublic = 6;
constexpr int kDepthLimit = 8;
constexpr std::uint32_t kLogModeWarning = 512;
constexpr int kReportLine = 83;

bool IsArrayLike(const ManagedFieldContext& context)
{
    return context.kind == kManagedKindArray ||
           (context.fieldClass != nullptr && IsScriptingGenericListClass(context.fieldClass));
}

int ScriptInstanceIDOf(ScriptingClassPtr declaringClass)
{
    if (!CurrentThread::IsMainThread())
        return 0;
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindMonoScriptByClass(declaringClass) : nullptr;
    return script != nullptr ? script->GetInstanceID() : 0;
}

void ReportDepthLimit(ScriptingClassPtr declaringClass, const ManagedFieldContext& context)
{
    std::string hierarchy;
    int level = kDepthLimit;
    // Walks from the dropped field outwards, counting down: for a field at depth 8 the lines run
    // from 8 to 0, the script's own field.
    for (const ManagedFieldContext* entry = &context; entry != nullptr; entry = entry->parent, --level)
        hierarchy += std::to_string(level) + ": " + FormatFieldHierarchyName(*entry) + "\n";
    const std::string message = "Serialization depth limit " + std::to_string(kDepthLimit - 1) + " exceeded at '" +
                                FormatFieldHierarchyName(context) +
                                "'. There may be an object composition cycle in one or more of your serialized "
                                "classes.\n\nSerialization hierarchy:\n" +
                                hierarchy;
    ReportLogEntry(message.c_str(), 0, "", kReportLine, kLogModeWarning, ScriptInstanceIDOf(declaringClass));
}
} // namespace

std::string FormatFieldHierarchyName(const ManagedFieldContext& context)
{
    const ScriptingClassPtr owner = context.field != nullptr ? ScriptingFieldGetParent(context.field) : nullptr;
    const char* nameSpace = owner != nullptr ? ScriptingClassGetNamespace(owner) : nullptr;
    const char* className = owner != nullptr ? ScriptingClassGetName(owner) : "";
    const char* fieldName = context.name != nullptr ? context.name : "";
    if (nameSpace == nullptr || nameSpace[0] == 0)
        return std::string(className) + "." + fieldName;
    return std::string(nameSpace) + "::" + className + "." + fieldName;
}

bool SelectSerializedField(ManagedFieldCommandList& list, ScriptingClassPtr declaringClass, int depth,
                           ManagedFieldContext& context, const CoreScriptingClasses& coreClasses)
{
    context.metaFlags = kManagedFieldMetaFlags;
    if ((context.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    if (context.kind == kManagedKindClass)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        const ScriptingClassPtr multicastDelegate =
            manager != nullptr ? manager->GetCommonScriptingClasses().multicastDelegate : nullptr;
        if (multicastDelegate != nullptr && context.fieldClass != nullptr &&
            ScriptingClassHasParent(context.fieldClass, multicastDelegate))
            return false;
        // Refuses a class that directly contains itself, which would nest without end. Engine
        // objects are exempt because they are stored as references. A longer cycle, such as A
        // holding B holding A, is caught by the depth test below.
        if (context.fieldClass == declaringClass &&
            (coreClasses.m_Object == nullptr || !ScriptingClassHasParent(declaringClass, coreClasses.m_Object)))
            return false;
    }
    // Depth 7 is the last level for classes and arrays. Numbers, strings and structs still pass at
    // 8.
    if (depth >= kDepthLimit && (context.kind == kManagedKindClass || IsArrayLike(context)))
    {
        if (list.depthWarningGiven == 0)
        {
            ReportDepthLimit(declaringClass, context);
            list.depthWarningGiven = 1;
        }
        return false;
    }
    if (context.name != nullptr && std::strchr(context.name, '.') != nullptr)
        return false;
    if ((context.attributes & kFieldAccessMask) == kFieldPublic)
        return true;
    // The attribute is looked for on the declaring class, so for an inherited private field it is
    // the base class that counts.
    if (coreClasses.m_SerializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(declaringClass, coreClasses.m_SerializePrivateVariables))
        return true;
    return coreClasses.m_SerializeField != nullptr && context.field != nullptr &&
           ScriptingFieldHasAttribute(context.field, coreClasses.m_SerializeField);
}
