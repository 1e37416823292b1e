#pragma once
// ScriptingManager: the runtime-independent part of the global manager in
// slot 5 (MonoManager, class 116, is the class the player creates). It keeps
// the script assets of the build, the base-library classes native code
// needs often, the managed class of every native class id and the reverse,
// and the shared per-class method caches.
//
// Tables are rebuilt from scratch on every load of the assemblies. Main
// thread only; the method caches' counts are atomic because records are
// released wherever their last holder dies.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

class MonoScript;
class ScriptingMethodCache;

// The script asset class is built with the script assets; its references
// are named here already, for the manager's stored form.
template <>
struct PPtrTypeName<MonoScript>
{
    static constexpr std::array<char, 17> kValue = [] {
        std::array<char, 17> text{};
        const char name[] = "PPtr<MonoScript>";
        for (std::size_t i = 0; i < sizeof(name); ++i)
            text[i] = name[i];
        return text;
    }();
};

// The stored "set" of script references: an array of references that reads
// back into an ordered set.
struct ScriptReferenceArray
{
    dynamic_array<PPtr<MonoScript>> m_Elements{kMemScriptManager};
};

template <>
struct SerializeTraits<ScriptReferenceArray>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(ScriptReferenceArray& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.m_Elements, kNoTransferMetaFlags);
    }
};

// Pseudo class ids for managed types without a native class.
constexpr int kScriptingPseudoClassIDInt32 = 100000;
constexpr int kScriptingPseudoClassIDBoolean = 100001;
constexpr int kScriptingPseudoClassIDSingle = 100002;
constexpr int kScriptingPseudoClassIDCollision = 100004;
constexpr int kScriptingPseudoClassIDCollision2D = 100007;

// All from the base class library but the engine image. A missing class or
// method is null (and was logged).
struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage;
    ScriptingClassPtr enumClass;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr int16;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr byteClass;
    ScriptingClassPtr charClass;
    ScriptingClassPtr int32;
    ScriptingClassPtr string;
    ScriptingClassPtr floatSingle;
    ScriptingClassPtr floatSingleArray;
    ScriptingClassPtr floatDouble;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorCurrent;
    ScriptingMethodPtr iDisposableDispose;
};

class ScriptingManager : public GlobalGameManager
{
public:
    // The managed class standing for the native class id (its own or its
    // nearest base's); null for ids without one or outside the table.
    ScriptingClassPtr ClassIDToScriptingClass(int classID) const;
    // The id paired with exactly this class (pseudo ids included), or -1.
    int ScriptingClassToClassID(ScriptingClassPtr klass) const;
    // A zeroed instance without constructor; null for a null class.
    ScriptingObjectPtr CreateInstance(ScriptingClassPtr klass);

    // The shared method caches, keyed by class address.
    ScriptingMethodCache* FindScriptCache(ScriptingClassPtr klass) const;
    // An existing non-null record of the class stays.
    void RegisterScriptCache(ScriptingMethodCache* cache);
    // The class's record with a reference for the caller: the map's, else
    // one built (ScriptingMethodCache::Build) and entered, its first
    // reference the map's. Two threads building at once keep one record.
    ScriptingMethodCache* AcquireScriptCache(ScriptingClassPtr klass, Object* behaviour);
    // A record's references change under the map's lock while the manager
    // lives, so no lookup hands out a record whose last release is under
    // way. Retaining enters a record whose class the map lacks; a release
    // that leaves the map alone holding the record drops the map's
    // reference too. True when the record is to be freed.
    void RetainScriptCache(ScriptingMethodCache* cache);
    [[nodiscard]] bool ReleaseScriptCache(ScriptingMethodCache* cache);

    const CommonScriptingClasses& GetCommonScriptingClasses() const { return m_CommonClasses; }

    // Script assets, by instance id.
    void AddScript(int instanceID) { m_Scripts.insert(instanceID); }
    // Enters the script's id (no effect when present).
    void RegisterMonoScript(MonoScript& script);
    // The first script in ascending id order whose class is klass, or whose
    // class name (without namespace) is name; ids that no longer resolve
    // leave the registry on the way. Null for none.
    MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass);
    MonoScript* FindMonoScriptByClassName(const char* name);
    const LabelledSet<int, kMemScriptManager>& GetScripts() const { return m_Scripts; }

    // Fills both class tables from the class registry and the loaded
    // assemblies.
    virtual void RebuildClassIDToScriptingClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    explicit ScriptingManager(MemoryLabel label);
    ~ScriptingManager() override;

    CommonScriptingClasses m_CommonClasses = {};

private:
    LabelledSet<int, kMemScriptManager> m_Scripts;
    dynamic_array<ScriptingClassPtr> m_ClassIDToClass{kMemScriptManager};
    // Behaviours made on the loading thread (SetupScript) reach the caches
    // as the main thread's do; the records' reference counts change under
    // it too.
    mutable Mutex m_ScriptCacheLock;
    LabelledMap<ScriptingClassPtr, ScriptingMethodCache*, kMemScriptManager> m_ScriptCaches GUARDED_BY(m_ScriptCacheLock);
    // Sorted by class address; the first id entered for a class wins.
    dynamic_array<std::pair<ScriptingClassPtr, int>> m_ClassToClassID{kMemScriptManager};
};

template <class TransferFunction>
void ScriptingManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    ScriptReferenceArray scripts;
    if constexpr (!TransferFunction::kIsReading)
    {
        for (int instanceID : m_Scripts)
            scripts.m_Elements.push_back(PPtr<MonoScript>(instanceID));
    }
    transfer.Transfer(scripts, "m_Scripts");
    // Reads and reference remaps both rebuild the set from what the
    // transfer left in the array.
    if constexpr (!std::is_same_v<TransferFunction, StreamWriteTransfer> &&
                  !std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts.m_Elements)
            m_Scripts.insert(script.GetInstanceID());
    }
}

// The manager in global manager slot 5; GetScriptingManager asserts that it
// exists, GetScriptingManagerPtr answers null.
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();

// The lists of RegisterScriptingClassLookups (Core, ScriptingLookups.h):
// refresh functions run at the start of every load of the common classes;
// the release list is kept and never run. At most 64 entries each.
CallbackArray<>& GetScriptingClassRefreshCallbacks();
CallbackArray<>& GetScriptingClassReleaseCallbacks();

// The managed class of a native class name in the engine's namespaces
// ("OrvanEngine", "OrvanEngine.Audio", "OrvanEngine.Experimental.Director",
// "OrvanEngine.VR"), first hit.
ScriptingClassPtr FindEngineScriptingClassByName(const char* name);
// That class for the id's native class name, accepted only when it derives
// from OrvanEngine.Object (objectClass); null otherwise.
ScriptingClassPtr FindEngineScriptingClassForClassID(int classID, ScriptingClassPtr objectClass);
