#pragma once
// What the object model asks of the scripting bridge about script
// behaviours (class 114) and their script assets (class 115): binding a new
// or cloned behaviour to its script, the script class queries, the script
// asset lookups and the attributes that scripts declare (required
// components, one instance per game object).
//
// One implementation is installed at a time. Until the scripting bridge
// installs its own, the default answers as if no script runtime were
// present: nothing binds, classes have no names, no script asset exists, a
// script is valid (status 0) and declares nothing, and a null-reference
// exception is logged as an error instead of raised. Without a runtime no
// behaviour class exists that could hold a loaded script reference, so
// SetBehaviourScript and SetupScript do nothing.
//
// Threads: main thread. Script assets are passed as their engine objects
// (null for none); behaviours as components.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Forward.h"
#include "Runtime/Objects/Forward.h"

#include <string>

class GameObject;
namespace Orvan
{
class Component;
}

// MonoScript::GetScriptStatus values.
constexpr int kScriptStatusValid = 0;
constexpr int kScriptStatusNotCompiled = -1;
constexpr int kScriptStatusFileNameMismatch = -3;
constexpr int kScriptStatusAbstract = -4;
constexpr int kScriptStatusInterface = -5;
constexpr int kScriptStatusGeneric = -6;

class IScriptBehaviourSupport
{
public:
    // Binding. Binding may run the script's own start-up code, which may
    // destroy the behaviour: callers check that it still exists afterwards.
    virtual void SetScriptByInstanceID(Orvan::Component& behaviour, int scriptInstanceID) = 0;
    virtual void SetScriptByClass(Orvan::Component& behaviour, ScriptingClassPtr scriptClass) = 0;
    // Binds a cloned behaviour to the source's script before its data is copied.
    virtual void CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source) = 0;

    // Loading a behaviour from a file, before its data is read; called by
    // the persistent manager on the loading thread, under its mutex.
    // The behaviour's m_Script becomes the script's instance id.
    virtual void SetBehaviourScript(Orvan::Component& behaviour, int scriptInstanceID) = 0;
    // MonoBehaviour::SetupScript: prepares the behaviour for the script's
    // managed class; both are null when no valid script object was found.
    virtual void SetupScript(Orvan::Component& behaviour, ScriptingClassPtr scriptClass, Object* script) = 0;

    // Class queries.
    virtual ScriptingClassPtr GetBehaviourScriptClass(const Orvan::Component& behaviour) = 0;
    virtual std::string GetScriptClassName(const Orvan::Component& behaviour) = 0;
    virtual std::string ScriptingClassGetName(ScriptingClassPtr scriptClass) = 0;
    virtual std::string ScriptingClassGetNamespace(ScriptingClassPtr scriptClass) = 0;
    // Also true for the same class.
    virtual bool ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) = 0;
    // The managed base class of every script behaviour, or null.
    virtual ScriptingClassPtr GetScriptBehaviourBaseClass() = 0;

    // True once the behaviour's WillDestroyComponent has run (its
    // destruction has begun).
    virtual bool IsBehaviourBeingDestroyed(const Orvan::Component& behaviour) = 0;

    // Script assets.
    virtual Object* FindScriptByClass(ScriptingClassPtr scriptClass) = 0;
    virtual Object* FindScriptByClassName(const char* className) = 0;
    // MonoScript::GetClass: null when the script cannot give a class.
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;
    // MonoScript::IsValid.
    virtual bool IsScriptValid(Object& script) = 0;
    virtual int GetScriptStatus(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;
    virtual Object* CreateMonoScriptForClass(ScriptingClassPtr scriptClass) = 0;

    // Declared attributes.
    virtual void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& out) = 0;
    virtual ScriptingClassPtr GetSingleInstanceBase(ScriptingClassPtr scriptClass) = 0;

    // The managed wrapper of an engine object, created on first use; null
    // without a script runtime.
    virtual ScriptingObjectPtr GetScriptingWrapper(Object& object) = 0;
    // Raises a managed "NullReferenceException" in the calling script.
    virtual void RaiseNullReferenceException(const char* message) = 0;

protected:
    ~IScriptBehaviourSupport() = default;
};

// The answers of a player without a script runtime (see the file comment).
// Partial implementations (tests, a bridge that grows) derive from it and
// override only what they answer.
class NoScriptRuntimeSupport : public IScriptBehaviourSupport
{
public:
    void SetScriptByInstanceID(Orvan::Component& behaviour, int scriptInstanceID) override;
    void SetScriptByClass(Orvan::Component& behaviour, ScriptingClassPtr scriptClass) override;
    void CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source) override;
    void SetBehaviourScript(Orvan::Component& behaviour, int scriptInstanceID) override;
    void SetupScript(Orvan::Component& behaviour, ScriptingClassPtr scriptClass, Object* script) override;
    ScriptingClassPtr GetBehaviourScriptClass(const Orvan::Component& behaviour) override;
    std::string GetScriptClassName(const Orvan::Component& behaviour) override;
    std::string ScriptingClassGetName(ScriptingClassPtr scriptClass) override;
    std::string ScriptingClassGetNamespace(ScriptingClassPtr scriptClass) override;
    bool ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) override;
    ScriptingClassPtr GetScriptBehaviourBaseClass() override;
    bool IsBehaviourBeingDestroyed(const Orvan::Component& behaviour) override;
    Object* FindScriptByClass(ScriptingClassPtr scriptClass) override;
    Object* FindScriptByClassName(const char* className) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    bool IsScriptValid(Object& script) override;
    int GetScriptStatus(Object& script) override;
    bool IsEditorScript(Object& script) override;
    Object* CreateMonoScriptForClass(ScriptingClassPtr scriptClass) override;
    void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& out) override;
    ScriptingClassPtr GetSingleInstanceBase(ScriptingClassPtr scriptClass) override;
    ScriptingObjectPtr GetScriptingWrapper(Object& object) override;
    // Logs the message as an error.
    void RaiseNullReferenceException(const char* message) override;
};

// The answers of the scripting bridge as far as it is built: script assets
// (found through the scripting manager's registry, their class, their
// status from the script kind, the editor flag, creation for a class) and
// managed wrappers; the rest as without a runtime. Installed while a
// MonoManager is loaded.
class ScriptingBridgeSupport : public NoScriptRuntimeSupport
{
public:
    Object* FindScriptByClass(ScriptingClassPtr scriptClass) override;
    Object* FindScriptByClassName(const char* className) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    int GetScriptStatus(Object& script) override;
    bool IsEditorScript(Object& script) override;
    Object* CreateMonoScriptForClass(ScriptingClassPtr scriptClass) override;
    std::string ScriptingClassGetName(ScriptingClassPtr scriptClass) override;
    std::string ScriptingClassGetNamespace(ScriptingClassPtr scriptClass) override;
    bool ScriptingClassIsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) override;
    // The behaviour answers (MonoBehaviour.cpp); other components get the
    // answers of a player without a runtime.
    void SetScriptByInstanceID(Orvan::Component& behaviour, int scriptInstanceID) override;
    void SetScriptByClass(Orvan::Component& behaviour, ScriptingClassPtr scriptClass) override;
    void CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source) override;
    void SetBehaviourScript(Orvan::Component& behaviour, int scriptInstanceID) override;
    void SetupScript(Orvan::Component& behaviour, ScriptingClassPtr scriptClass, Object* script) override;
    ScriptingClassPtr GetBehaviourScriptClass(const Orvan::Component& behaviour) override;
    std::string GetScriptClassName(const Orvan::Component& behaviour) override;
    bool IsBehaviourBeingDestroyed(const Orvan::Component& behaviour) override;
    // The engine library's AttributeHelperEngine.GetRequiredComponents.
    void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& out) override;
    // The engine library's AttributeHelperEngine
    // .GetParentTypeDisallowingMultipleInclusion.
    ScriptingClassPtr GetSingleInstanceBase(ScriptingClassPtr scriptClass) override;
    // The engine library's MonoBehaviour; null before it is loaded.
    ScriptingClassPtr GetScriptBehaviourBaseClass() override;
};
void InstallScriptingBridgeSupport();
void RemoveScriptingBridgeSupport();

// The installed implementation; never null.
IScriptBehaviourSupport& GetScriptBehaviourSupport();
// Null restores the default.
void SetScriptBehaviourSupport(IScriptBehaviourSupport* support);
