#pragma once
// MonoBehaviour (class id 114, base Behaviour): the component that hosts one
// instance of a script class and drives it: Awake, OnEnable, Start, the
// update methods, OnDisable and OnDestroy, engine messages, and methods
// called by name. The same native class hosts script assets (scripts of
// the ScriptableObject kind): those have no game object, never join an
// update list, and get Awake and OnEnable from FinishLoad, OnDisable and
// OnDestroy on destruction.
//
// Script code may destroy the behaviour during any call: every step that
// follows a script call checks first that the managed instance still holds
// this object ("alive").
//
// Main thread only.

#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

#include <cstdint>
#include <string>

class ScriptingMethodCache;
class MonoScript;
struct Coroutine;
class AudioCustomFilter;
struct ControlIdList;
struct MessageData;
namespace AudioKit
{
class DSP;
}

class MonoBehaviour : public Behaviour
{
    ORVAN_OBJECT_CLASS(MonoBehaviour, Behaviour, 114, "MonoBehaviour", false)
    // Behaviour's part, "m_Script" (PPtr<MonoScript>) and "m_Name", then
    // the script's own fields; reading binds the script read before any of
    // its fields.
    ORVAN_DECLARE_SERIALIZE(MonoBehaviour)

public:
    // Class start-up: the handler of every engine message, the field
    // renames of older data, the enabled-curve binding. Shut-down undoes
    // the binding.
    static void InitializeClass();
    static void CleanupClass();

    // Object operations.
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void OnReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Component operations.
    int GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateMode mode) override;
    // Behaviour operations.
    void Update() override { CallUpdateMethod(0); }
    void FixedUpdate() override { CallUpdateMethod(2); }
    void LateUpdate() override { CallUpdateMethod(1); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // Binding. The behaviour keeps the class's method record and, when the
    // class is a valid script kind, a new (or the given) managed instance.
    void SetClass(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void SetScript(int scriptInstanceID, ScriptingObjectPtr instance);
    void RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void RebuildInManager(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void ReleaseMonoInstance();
    // Binds a clone to the source's script; a fresh instance is made.
    void CopyScriptFrom(const MonoBehaviour& source);
    // Loading: the script reference is stored before the data is read.
    void SetScriptInstanceIDForLoad(int scriptInstanceID) { m_Script = scriptInstanceID; }
    // Loading, after the reference is stored and before the data is read:
    // binds the freshly produced behaviour to the script's class (both null
    // when the script was not found), so that reading the same reference
    // keeps the instance made here.
    void SetupScript(ScriptingClassPtr klass, MonoScript* script);
    bool IsBeingDestroyed() const { return m_WillDestroy != 0; }
    void WarnIfScriptMissing();
    ScriptingClassPtr GetClass() const;
    // -1 without a method record.
    int GetScriptKind() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    int GetScriptInstanceID() const { return m_Script; }
    MonoScript* GetScript() const;

    // Driving the script.
    void CallUpdateMethod(int slot);
    void CallOnRenderObject();
    bool CallMethodLogged(ScriptingMethod method);
    bool CallMethodInactive(const char* name);
    ScriptingMethod FindMethod(const char* name) const;
    // One argument (or none); the exception comes back to the caller.
    ScriptingObjectPtr CallMethod(ScriptingMethod method, ScriptingObjectPtr argument,
                                  ScriptingExceptionPtr* exceptionOut);
    // Logs an exception; returns the started coroutine or null.
    Coroutine* CallMethodOrStartCoroutine(ScriptingMethod method, ScriptingObjectPtr argument);

    // Coroutines. The record comes back only while it still waits after
    // its first step; one that ended, failed or was stopped there is gone.
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethod method);
    // For results of methods declared to return an enumerator.
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethod method, ScriptingObjectPtr result);
    // The managed Coroutine for the record (null for null); the record then
    // stays until the managed object is finalized.
    static ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
    // Script-facing starts: refused (logged) on an inactive game object.
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr value);
    ScriptingObjectPtr StartCoroutineManaged(const char* name, ScriptingObjectPtr value);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    // The managed Coroutine object; nothing for null or a record-less one.
    void StopCoroutine(ScriptingObjectPtr coroutine);
    void StopAllCoroutines();
    Coroutine* GetFirstCoroutine() const { return m_FirstCoroutine; }
    void LinkCoroutine(Coroutine& coroutine);
    void UnlinkCoroutine(Coroutine& coroutine);
    bool CallDisableBeforeUnload();
    void CallAwake();

    // Delayed calls of the script's own methods by name. An invalid
    // repeat rate raises a managed exception in the calling script.
    void InvokeDelayed(const char* name, float time, float repeatRate);
    void CancelInvoke(const char* name);
    void CancelInvokeAll();
    bool IsInvoking(const char* name) const;
    bool IsInvokingAll() const;
    static int InvokeCallback(Object* object, void* userData);

    static void HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data, int messageIndexAgain);
    static int DelayedStartCall(Object* object, void* userData);

    // The GUI module's pass over this behaviour's OnGUI; false without an
    // instance or OnGUI.
    bool DoGUI(bool layout, int skinMode, int displayIndex);
    // The record the GUI module keeps per behaviour, made on first use.
    ControlIdList& GetOrCreateGUIState();
    int GetGUITargetDisplay() const { return m_GUITargetDisplay; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

    // The audio module's filter that calls OnAudioFilterRead; null without
    // the module. The first form makes the filter when the script has the
    // method and the game object is active.
    AudioKit::DSP* GetOrCreateAudioCustomFilter();
    AudioKit::DSP* GetAudioCustomFilter() const;
    AudioCustomFilter* GetCustomFilter() const { return m_AudioCustomFilter; }
    void SetAudioFilterBypass(bool bypass);

    // Hands OnRenderImage to the camera of the game object, if any.
    void AddImageEffect();
    // The camera's call of an image effect added by AddImageEffect.
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    ScriptingObjectPtr GetInstance() const { return GetBoundScriptingObject(); }
    ScriptingMethod GetMethod(int slot) const;

protected:
    explicit MonoBehaviour(MemoryLabel label);
    ~MonoBehaviour() override;

private:
    bool IsInstanceAlive() const;
    bool IsSuppressed() const;
    bool IsScriptAssetKind() const;
    bool HasActiveGameObject() const;
    // Every update call passes here: the test is inline, the first Start
    // is not.
    void StartOnce()
    {
        if (m_DidStart == 0)
            StartFirstTime();
    }
    void StartFirstTime();
    void AddToUpdateLists();
    void LeaveLists();
    bool HasMethod(int slot) const { return !GetMethod(slot).IsEmpty(); }
    bool CallSlotLogged(int slot);
    Orvan::Component* FindCamera() const;

    // What every update call reads sits beside the base's fields and the
    // Update node, so that a pass touches few cache lines per behaviour.
    int m_Script = 0;
    std::uint8_t m_DidAwake = 0;
    std::uint8_t m_DidStart = 0;
    std::uint8_t m_UseGUILayout = 1;
    std::uint8_t m_WillDestroy = 0;
    ScriptingMethodCache* m_ScriptCache = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    std::string m_Name;
    ControlIdList* m_GUIState = nullptr;
    Coroutine* m_FirstCoroutine = nullptr;
    Coroutine* m_LastCoroutine = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    std::int32_t m_GUITargetDisplay = 1;
};

// The method slot of engine message i.
constexpr int kMonoBehaviourMessageSlotBase = 29;

// Object::Reset, Object::OnReset, then (when finish) FinishLoad with mode 4.
void ResetAndFinishLoad(Object& object, bool finish);

// Script assets made by script code. The first two return the new asset's
// wrapper, or null (an error is logged for a bad name or kind).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool finishLoad);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// For a wrapper that script code made with new: gives it a native object.
void CreateNativeForScriptableObject(ScriptingObjectPtr wrapper);

// Enters class 114 into the engine's class registration (after Behaviour),
// with its start-up and shut-down.
void RegisterMonoBehaviourClass();

// The managed array of System.Type that the class's declared required
// components give, or null (an exception is logged).
ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass);

// The managed wrapper of an object that script fields refer to. With
// kTransferFlagLoadingThread in the flags the look-up holds the object lock only
// to search the loaded objects and leaves loading to the persistent
// manager; otherwise InstanceIDToScriptingObject.
ScriptingObjectPtr TransferInstanceIDToScriptingObject(int instanceID, std::uint32_t transferFlags);
