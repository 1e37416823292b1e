#pragma once
// MonoScript (class id 115): the asset that names one script class (class
// name, namespace, assembly), with its execution order among scripts and a
// hash of its serialized properties. When it loads it finds its managed
// class and holds the class's ScriptingMethodCache until it is destroyed.
// It derives from TextAsset but does not serialize the text.
//
// Serialized form, version 4, after the name: "m_ExecutionOrder" ("int"),
// "m_PropertiesHash" ("Hash128"), "m_ClassName", "m_Namespace",
// "m_AssemblyName" ("string"; all five meta flags 0x10) and
// "m_IsEditorScript" ("bool", meta flags 1, no alignment after it). Data of
// version 1 or older names its assembly by "m_AssemblyIdentifier".
//
// The scripting manager keeps the instance ids of loaded and created
// scripts so a script can be found by class or class name. Main thread.

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialization/SerializeHash128.h"

#include "Platform/ManagedRuntime/Forward.h"

#include <string>

class ScriptingMethodCache;

class MonoScript : public TextAsset
{
    ORVAN_OBJECT_CLASS(MonoScript, TextAsset, 115, "MonoScript", false)
    ORVAN_DECLARE_SERIALIZE(MonoScript)

public:
    // Releases the script cache.
    void CleanupBeforeDestroy() override;
    // Loads the class (for a script read from a file, in place of the second
    // after-load step the object model does not have).
    void FinishLoad(AwakeFromLoadMode mode) override;
    // The second after-load step, right after the data was read: loads the
    // class, so behaviours of the same file read later bind to it. Only on
    // the main thread, since the class's method record is built there.
    void FinishLoadThreaded() override;
    const std::string& GetDefinedName() const override { return m_ClassName; }

    // Sets the text, the names and the flag, clears the properties hash and
    // enters the script into the scripting manager's registry.
    void Init(const char* text, const char* className, const char* nameSpace, const char* assemblyName,
              bool isEditorScript);
    // Init with an empty text and the class's names and assembly.
    void InitFromClass(ScriptingClassPtr klass);
    // Finds the class by namespace and name in the loaded assemblies, then
    // Rebuild.
    void LoadClass();
    // Releases the current cache and holds the class's.
    void Rebuild(ScriptingClassPtr klass);

    // Null without a class.
    ScriptingClassPtr GetClass() const;
    // -1 without a cache.
    int GetScriptKind() const;
    const ScriptingMethodCache* GetMethodCache() const { return m_ScriptCache; }
    // Namespace, "." and class name; the class name alone without a namespace.
    std::string GetScriptFullClassName() const;

    const std::string& GetScriptClassName() const { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

protected:
    explicit MonoScript(MemoryLabel label);
    ~MonoScript() override;

private:
    void ReleaseCache();

    std::int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash = {};
    ScriptingMethodCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A script made at run time for a class that has none: a new instance id,
// Reset, InitFromClass, FinishLoad with mode 4 (which loads the class).
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);

// Enters TextAsset (49) and MonoScript (115) into the class registration
// table.
void RegisterScriptAssetClasses();
