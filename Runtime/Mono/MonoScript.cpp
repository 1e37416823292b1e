/*
 * Script assets that name a managed class, and the scripting manager's registry of them. A script
 * stores assembly, namespace and class name; LoadClass resolves these to a class and Rebuild holds
 * the class's method cache, from which GetClass and GetScriptKind answer. Init only fills in the
 * names and registers the script, so a class is bound once loading finishes. The registry keeps
 * instance ids rather than pointers and drops those that no longer lead to a script while it
 * searches.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstring>
#include <type_traits>

namespace
{
    constexpr TransferMetaFlags kScriptFieldMetaFlags = TransferMetaFlags(0x10);

    // Data of version 1 named the assembly by an identifier.
    void ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName, std::string& nameSpace)
    {
        // The two special identifiers also set the namespace. Any other one sets only the
        // assembly: "Game" gives "Assembly - Game.dll" and leaves the namespace as it was read.
        if (identifier == "Orvan Engine Special")
        {
            assemblyName = "OrvanEngine.dll";
            nameSpace = "OrvanEngine";
        }
        else if (identifier == "Orvan Editor Special")
        {
            assemblyName = "OrvanEditor.dll";
            nameSpace = "OrvanEditor";
        }
        else
            assemblyName = "Assembly - " + identifier + ".dll";
    }

    MonoScript* ResolveScript(int instanceID)
    {
        Object* object = DereferenceInstanceID(instanceID);
        // An id may lead to nothing or to an object of another class; both give null, and the
        // class check makes the cast valid.
        return object != nullptr && object->IsDerivedFrom(MonoScript::kClassID) ? static_cast<MonoScript*>(object)
                                                                                 : nullptr;
    }
}

MonoScript::MonoScript(MemoryLabel label) : TextAsset(label) {}

MonoScript::~MonoScript()
{
    ReleaseCache();
}

void MonoScript::ReleaseCache()
{
    // Both CleanupBeforeDestroy and the destructor come here, so a second call must find null and
    // do nothing. The member is cleared before the release, so it never points at a cache this
    // script has given up.
    if (m_ScriptCache == nullptr)
        return;
    ScriptingMethodCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoScript::CleanupBeforeDestroy()
{
    ReleaseCache();
    TextAsset::CleanupBeforeDestroy();
}

void MonoScript::FinishLoad(AwakeFromLoadMode mode)
{
    TextAsset::FinishLoad(mode);
    // A script read from a file loads its class in the second after-load
    // step; the object model runs no such step of its own, so it follows
    // here for loaded scripts too.
    LoadClass();
}

void MonoScript::FinishLoadThreaded()
{
    TextAsset::FinishLoadThreaded();
    // Off the main thread the class is not touched; FinishLoad binds it later.
    if (CurrentThread::IsMainThread())
        LoadClass();
}

void MonoScript::Init(const char* text, const char* className, const char* nameSpace, const char* assemblyName,
                      bool isEditorScript)
{
    // Null text becomes an empty string, and strlen is never given a null. The length ends at the
    // first zero character.
    SetScriptText(text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
    m_ClassName = className != nullptr ? className : "";
    m_Namespace = nameSpace != nullptr ? nameSpace : "";
    m_AssemblyName = assemblyName != nullptr ? assemblyName : "";
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128{};
    // Without a scripting manager the script is still filled in, but the registry searches will
    // not find it.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterMonoScript(*this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    // Only the names are kept, not the class itself; LoadClass later finds the class again through
    // them.
    Init("", ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), ScriptingClassGetAssemblyName(klass),
         false);
}

void MonoScript::LoadClass()
{
    Rebuild(FindScriptingClassInAssemblies(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MonoScript::Rebuild(ScriptingClassPtr klass)
{
    // The script owns one reference to its cache. The old one is given back before the member is
    // overwritten, so repeated loading does not pile up references.
    ReleaseCache();
    m_ScriptCache = AcquireScriptingMethodCache(klass, this);
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptKind() : kScriptKindNotInitialized;
}

std::string MonoScript::GetScriptFullClassName() const
{
    // The namespace "Game" and the class "Player" give "Game.Player"; without a namespace the
    // result is "Player", with no leading dot.
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // Goes straight to NamedObject and passes over TextAsset, so this function does not transfer
    // the script text.
    NamedObject::Transfer(transfer);
    // The fields below hold no object references, so a remapping pass has nothing to do in them.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
        transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
        transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHiddenMetaFlag);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            // Runs after the normal fields, because the converted identifier has to replace the
            // assembly name read above. An empty identifier leaves that name alone.
            if (transfer.IsVersionOrOlder(1))
            {
                std::string identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (!identifier.empty())
                    ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
            }
        }
    }
}

ORVAN_IMPLEMENT_SERIALIZE(MonoScript)

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    auto* script = static_cast<MonoScript*>(Produce(MonoScript::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    // The names must be set before FinishLoad, which looks the class up by them.
    script->InitFromClass(klass);
    script->FinishLoad(AwakeFromLoadMode::Created);
    return script;
}

void RegisterScriptAssetClasses()
{
    RegisterTextAssetClass();
    RegisterEngineClassCallbacks(MonoScript::kClassID, &ObjectClass<MonoScript>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}

// ---- The scripting manager's script registry ----

void ScriptingManager::RegisterMonoScript(MonoScript& script)
{
    // The registry is a set, so running Init again on the same script adds no second entry.
    m_Scripts.insert(script.GetInstanceID());
}

MonoScript* ScriptingManager::FindMonoScriptByClass(ScriptingClassPtr klass)
{
    // Scripts whose class was not found report null, so a null argument would otherwise match the
    // first of them.
    if (klass == nullptr)
        return nullptr;
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = ResolveScript(*it);
        if (script == nullptr)
        {
            // erase returns the next entry, hence the continue past the increment. Although this
            // is a search, it changes the stored set.
            it = m_Scripts.erase(it);
            continue;
        }
        if (script->GetClass() == klass)
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* ScriptingManager::FindMonoScriptByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = ResolveScript(*it);
        if (script == nullptr)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        // If several scripts share the name, the first in the set's order is returned.
        if (script->GetDefinedName() == name)
            return script;
        ++it;
    }
    return nullptr;
}
