#pragma once
// ScriptingMethodCache: the record shared by every behaviour and script
// asset of one script class: which of the engine's well-known method names
// the class implements (checked once, when the record is built), the kind of
// script the class is, and two flags about state-machine behaviours.
//
// The method array has kScriptingMethodSlotCount fixed slots followed by one
// slot per registered engine message. A slot that a check rejects stays
// empty; every rejection is logged once per build as an error (mode 0x804)
// with the instance id of the behaviour or script asset that asked, source
// "Runtime/Mono/MonoScriptCache".
//
// Counts change atomically: a record is released wherever its last holder
// is destroyed. Built on the main thread, made with new, freed when the
// count reaches 0.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <atomic>
#include <cstdint>
#include <string>

class Object;
class ScriptingManager;
class ManagedFieldCommandCache;

// What a script class can be hosted as. Valid means 0, 1 or 2.
enum ScriptKind : std::int32_t
{
    kScriptKindMonoBehaviour = 0,
    kScriptKindScriptableObject = 1,
    // Counted as valid wherever validity is tested; never produced here.
    kScriptKindOther = 2,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindMissingClass = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindNoClass = -7,
};

inline bool IsValidScriptKind(int kind)
{
    return kind >= 0 && kind <= 2;
}

// The fixed slots of the method array.
enum ScriptingMethodIndex : int
{
    kScriptingMethodUpdate = 0,
    kScriptingMethodLateUpdate = 1,
    kScriptingMethodFixedUpdate = 2,
    kScriptingMethodAwake = 3,
    kScriptingMethodInternalAwake = 4,
    kScriptingMethodStart = 5,
    kScriptingMethodMain = 6,
    kScriptingMethodOnRenderObject = 7,
    kScriptingMethodOnEnable = 8,
    kScriptingMethodOnDisable = 9,
    kScriptingMethodOnDisableInternal = 10,
    kScriptingMethodCoroutineStart = 11,
    kScriptingMethodCoroutineMain = 12,
    kScriptingMethodOnRenderImage = 13,
    kScriptingMethodOnDrawGizmos = 14,
    kScriptingMethodOnGUI = 15,
    kScriptingMethodOnValidate = 16,
    kScriptingMethodOnSerializeNetworkView = 17,
    kScriptingMethodOnNetworkInstantiate = 18,
    kScriptingMethodOnDestroy = 19,
    kScriptingMethodOnAudioFilterRead = 20,
    kScriptingMethodOnDidApplyAnimationProperties = 21,
    kScriptingMethodOnStateEnter = 22,
    kScriptingMethodOnStateMachineExit = 28,
    kScriptingMethodSlotCount = 29,
    // The name table has one more entry, never used.
    kScriptingMethodNameTableSize = 30,
};

// Decides whether a method found for a slot is kept: returns the method
// (with its flag) or an empty one. behaviour may be null.
using ScriptingMethodValidator = ScriptingMethod (*)(ScriptingMethodPtr method, std::uint8_t flag,
                                                    ScriptingClassPtr scriptClass, Object* behaviour);

// Stores the name and validator of a fixed slot; called before any cache is
// built (the animator module fills slots 22-28 this way).
void RegisterScriptingMethodSlot(int slot, ScriptingMethodValidator validator, const char* name);
// Null outside the table or for a slot without a name.
const char* GetScriptingMethodSlotName(int slot);

// Receives the name of every instance method marked with the RPC attribute
// whenever a cache is built. Null removes it.
using RPCRegistrationCallback = void (*)(const char* methodName);
void SetRPCRegistrationCallback(RPCRegistrationCallback callback);

class ScriptingMethodCache
{
public:
    // The least record: count 1, kind -1, no methods.
    explicit ScriptingMethodCache(ScriptingClassPtr klass) : m_Class(klass), m_KeyClass(klass) {}
    ScriptingMethodCache(const ScriptingMethodCache&) = delete;
    ScriptingMethodCache& operator=(const ScriptingMethodCache&) = delete;

    // A new record for the class (count 1), its methods resolved and
    // checked. behaviour (may be null) names the instance id in messages.
    static ScriptingMethodCache* Build(ScriptingClassPtr klass, Object* behaviour);

    // +1, then the record enters the scripting manager's map under its key
    // class when the map has no live entry for the class.
    void Retain();
    // -1. When holders remain, the manager drops the map's reference once
    // only the map holds the record; at 0 the record is freed.
    void Release();

    // True when the method's parameters fit the expected classes: the
    // counts match and each parameter is System.Object or a base of (or
    // equal to) the expected class. A failure is logged.
    static bool CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                const ScriptingClassPtr* expected, int count, Object* behaviour,
                                ScriptingManager& manager);
    static bool CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                ScriptingClassPtr first, ScriptingClassPtr second, Object* behaviour,
                                ScriptingManager& manager);
    static bool CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                                Object* behaviour, ScriptingManager& manager);
    static bool CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                                ScriptingClassPtr fourth, Object* behaviour, ScriptingManager& manager);

    std::int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }
    ScriptingClassPtr GetClass() const { return m_Class; }
    ScriptingClassPtr GetKeyClass() const { return m_KeyClass; }
    int GetScriptKind() const { return m_Kind; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour != 0; }
    bool IsSharedBetweenAnimators() const { return m_SharedBetweenAnimators != 0; }
    int GetMethodCount() const { return int(m_Methods.size()); }
    // Empty outside the array.
    ScriptingMethod GetMethod(int index) const
    {
        return index >= 0 && std::size_t(index) < m_Methods.size() ? m_Methods[std::size_t(index)] : ScriptingMethod();
    }
    // The class's field command lists; null until the first transfer.
    ManagedFieldCommandCache* GetFieldCommandCache() const { return m_FieldCommandCache.load(); }
    // Stores cache when none is published yet (full barrier); false when
    // another thread published first.
    bool PublishFieldCommandCache(ManagedFieldCommandCache* cache)
    {
        ManagedFieldCommandCache* expected = nullptr;
        return m_FieldCommandCache.compare_exchange_strong(expected, cache);
    }

private:
    // Counts change under the map's lock while a manager lives.
    friend class ScriptingManager;
    // Frees the field command lists with the record.
    ~ScriptingMethodCache();

    std::atomic<std::int32_t> m_ReferenceCount{1};
    ScriptingClassPtr m_Class;
    dynamic_array<ScriptingMethod> m_Methods{kMemDynamicArray};
    std::int32_t m_Kind = kScriptKindNotInitialized;
    ScriptingClassPtr m_KeyClass;
    std::uint8_t m_IsStateMachineBehaviour = 0;
    std::uint8_t m_SharedBetweenAnimators = 0;
    std::atomic<ManagedFieldCommandCache*> m_FieldCommandCache{nullptr};
};

// The scripting manager's record of the class, else a new one
// (ScriptingMethodCache::Build) entered in its map, with a reference the
// caller owns and Releases. The lookup and the reference are one step: a
// record found is never one another thread is freeing.
ScriptingMethodCache* AcquireScriptingMethodCache(ScriptingClassPtr klass, Object* behaviour);

// The message for an invalid kind ("" for any other); an empty class name
// reads "Unknown".
std::string ScriptKindErrorMessage(int kind, const char* className);
