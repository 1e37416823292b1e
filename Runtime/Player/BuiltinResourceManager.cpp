/*
 * Maps pairs of resource name and class to objects in the built-in resource file and loads them on
 * request. The constructor enters just the soft texture, and InitializeResources later replaces
 * that with the whole table, resolved to instance ids and sorted for binary search. GetResource
 * goes through FindInstanceID and then dereferences the id; GetBuiltinResourceForScript wraps this
 * for managed callers. m_Lock guards the table and is released before objects are loaded or
 * destroyed, because both can lead back into a lookup. The instance must be created before use and
 * initialised before the full set of names is available.
 */
#include "Runtime/Player/BuiltinResourceManager.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The one name that can be looked up before initialisation.
constexpr const char* kSoftTextureName = "Soft.psd";

struct ResourceTableEntry
{
    // Identifies the object within the resource file; the instance id is derived from it and the
    // file's path.
    LocalIdentifierInFileType localID;
    const char* name;
    int classID;
};

// A name alone is not unique: "Arial.ttf" stands for a material, a font and a texture, so lookups
// need the class too. The rows are not in name order; the copy made from them is sorted instead.
constexpr ResourceTableEntry kResourceTable[] = {
    {17, "Internal-ErrorShader.shader", kShaderClassID},
    {68, "Internal-Clear.shader", kShaderClassID},
    {69, "Internal-Colored.shader", kShaderClassID},
    {10001, kSoftTextureName, kTexture2DClassID},
    {10100, "Arial.ttf", kMaterialClassID},
    {10101, "Font.shader", kShaderClassID},
    {10102, "Arial.ttf", kFontClassID},
    {10103, "Arial.ttf", kTexture2DClassID},
    {10200, "Sphere.fbx", kMeshClassID},
    {10202, "Cube.fbx", kMeshClassID},
    {10203, "Cylinder.fbx", kMeshClassID},
    {10204, "Plane.fbx", kMeshClassID},
    {10205, "Capsule.fbx", kMeshClassID},
    {10206, "New-Cylinder.fbx", kMeshClassID},
    {10207, "New-Sphere.fbx", kMeshClassID},
    {10208, "New-Capsule.fbx", kMeshClassID},
    {10209, "New-Plane.fbx", kMeshClassID},
    {10210, "Quad.fbx", kMeshClassID},
    {10211, "icosphere.fbx", kMeshClassID},
    {10212, "icosahedron.fbx", kMeshClassID},
    {10213, "pyramid.fbx", kMeshClassID},
    {10401, "EscToExit_back.png", kTexture2DClassID},
    {10402, "EscToExit_text.png", kTexture2DClassID},
    {10411, "WarningSign.psd", kTexture2DClassID},
    {11000, "GameSkin/GameSkin.guiskin", kMonoBehaviourClassID},
    {11001, "GameSkin/box.png", kTexture2DClassID},
    {11002, "GameSkin/button active.png", kTexture2DClassID},
    {11003, "GameSkin/button hover.png", kTexture2DClassID},
    {11004, "GameSkin/button on hover.png", kTexture2DClassID},
    {11005, "GameSkin/button on.png", kTexture2DClassID},
    {11006, "GameSkin/button.png", kTexture2DClassID},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2DClassID},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2DClassID},
    {11009, "GameSkin/horizontalslider.png", kTexture2DClassID},
    {11010, "GameSkin/slider thumb active.png", kTexture2DClassID},
    {11011, "GameSkin/slider thumb.png", kTexture2DClassID},
    {11012, "GameSkin/slidert humb hover.png", kTexture2DClassID},
    {11013, "GameSkin/toggle active.png", kTexture2DClassID},
    {11014, "GameSkin/toggle hover.png", kTexture2DClassID},
    {11015, "GameSkin/toggle on hover.png", kTexture2DClassID},
    {11016, "GameSkin/toggle on.png", kTexture2DClassID},
    {11017, "GameSkin/toggle on active.png", kTexture2DClassID},
    {11018, "GameSkin/toggle.png", kTexture2DClassID},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2DClassID},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2DClassID},
    {11021, "GameSkin/verticalslider.png", kTexture2DClassID},
    {11022, "GameSkin/window on.png", kTexture2DClassID},
    {11023, "GameSkin/window.png", kTexture2DClassID},
    {11024, "GameSkin/textfield.png", kTexture2DClassID},
    {11025, "GameSkin/textfield on.png", kTexture2DClassID},
    {11026, "GameSkin/textfield hover.png", kTexture2DClassID},
    {11998, "DeveloperConsole", kMonoScriptClassID},
    {11999, "UserAuthorizationDialog", kMonoScriptClassID},
    {12001, "GUISkin", kMonoScriptClassID},
};

// Orders by name bytes, then by class id. Sorting and searching both use this function, and they
// must agree or the binary search would miss entries. The three "Arial.ttf" rows end up adjacent,
// ordered by class id.
bool ComesBefore(const BuiltinResourceManager::Resource& resource, const char* name, int classID)
{
    const int order = std::strcmp(resource.name, name);
    return order < 0 || (order == 0 && resource.classID < classID);
}

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

// The variable exists for its initialiser, which registers creation and destruction with the
// engine's start-up and clean-up.
[[maybe_unused]] int s_BuiltinResourceManagerRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateBuiltinResourceManager(); }, [](void*) { DestroyBuiltinResourceManager(); }, 0, nullptr);
} // namespace

BuiltinResourceManager::BuiltinResourceManager()
{
    // The soft texture is asked for before the engine's graphics start.
    for (const ResourceTableEntry& entry : kResourceTable)
    {
        // The instance id 0 marks the entry as unresolved; FindInstanceID fills it in on first
        // use. A single entry needs no sorting.
        if (std::strcmp(entry.name, kSoftTextureName) == 0)
            m_Resources.push_back(Resource{entry.name, entry.classID, entry.localID, 0});
    }
}

void BuiltinResourceManager::InitializeResources()
{
    PersistentManager& persistentManager = GetPersistentManager();
    Mutex::AutoLock lock(m_Lock);
    // Drops the early soft texture entry, which the loop adds again from the table; keeping it
    // would leave a duplicate.
    m_Resources.clear();
    m_Resources.reserve(sizeof(kResourceTable) / sizeof(kResourceTable[0]));
    for (const ResourceTableEntry& entry : kResourceTable)
    {
        const int instanceID = persistentManager.InstanceIDFromPathAndLocalID(m_ResourceFile.c_str(), entry.localID);
        m_Resources.push_back(Resource{entry.name, entry.classID, entry.localID, instanceID});
    }
    m_AllowAll = true;
    // The entries were appended in table order. Sorting before the lock is released keeps any
    // lookup from searching an unsorted table.
    SortResources();
    m_Initialized = true;
}

void BuiltinResourceManager::SortResources()
{
    std::sort(m_Resources.begin(), m_Resources.end(), [](const Resource& a, const Resource& b) {
        return ComesBefore(a, b.name, b.classID);
    });
}

// Returns a copy taken under the lock, so the caller can walk it while the table changes.
std::vector<BuiltinResourceManager::Resource> BuiltinResourceManager::GetResources() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Resources;
}

// Returns 0 for an unknown pair and a stored id if there is one. Otherwise it works in three
// steps: copy the local id under the lock, resolve it unlocked, then lock again to store the
// result.
int BuiltinResourceManager::FindInstanceID(int classID, const char* name)
{
    const auto find = [&]() REQUIRES(m_Lock) {
        auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), name,
                                      [classID](const Resource& resource, const char* key) {
                                          return ComesBefore(resource, key, classID);
                                      });
        // The lower bound may be a neighbour of the wanted pair, so both name and class are
        // compared. Asking for "Cube.fbx" as a texture stops near the mesh entry but does not
        // match it.
        const bool match = found != m_Resources.end() && std::strcmp(found->name, name) == 0 &&
                           found->classID == classID;
        return match ? found : m_Resources.end();
    };
    LocalIdentifierInFileType localID;
    {
        Mutex::AutoLock lock(m_Lock);
        auto found = find();
        if (found == m_Resources.end())
            return 0;
        if (found->instanceID != 0)
            return found->instanceID;
        localID = found->localID;
    }
    // Outside the lock: the persistent manager's lock may be held by a
    // loading thread that looks up a resource.
    const int instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(m_ResourceFile.c_str(), localID);
    Mutex::AutoLock lock(m_Lock);
    // The search is repeated because the table may have been rebuilt or emptied while unlocked,
    // which would invalidate the earlier iterator. If the entry is gone, the id is still returned
    // but not stored.
    auto found = find();
    if (found != m_Resources.end())
        found->instanceID = instanceID;
    return instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    {
        Mutex::AutoLock lock(m_Lock);
        // Before InitializeResources, names other than the soft texture give null without a log
        // entry. The name must not be null.
        if (!m_AllowAll && std::strcmp(name, kSoftTextureName) != 0)
            return nullptr;
    }
    // The loader binds a behaviour to its script only when the script is
    // loaded already, and a built-in behaviour (the GUI skin) is loaded on
    // demand: the built-in scripts go first.
    if (classID == kMonoBehaviourClassID)
    {
        // The names are collected first and resolved after the lock is released, since
        // FindInstanceID takes the lock itself and loading must run outside it.
        std::vector<const char*> scripts;
        {
            Mutex::AutoLock lock(m_Lock);
            for (const Resource& resource : m_Resources)
            {
                if (resource.classID == kMonoScriptClassID)
                    scripts.push_back(resource.name);
            }
        }
        for (const char* script : scripts)
        {
            // The call is made for its loading effect, so the object it returns is dropped. A
            // script without an id is skipped.
            if (const int scriptID = FindInstanceID(kMonoScriptClassID, script))
                (void)DereferenceInstanceID(scriptID);
        }
    }
    // Outside the lock: loading the object may look up another resource.
    const int instanceID = FindInstanceID(classID, name);
    // An unknown pair gives id 0 and ends in the same error message as an object that failed to
    // load.
    Object* object = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    // The loaded object's class is checked as well, so a caller can cast the result to the class
    // it asked for.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    const std::string message = std::string("The resource ") + name + " could not be loaded from the resource file!";
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
    return nullptr;
}

void BuiltinResourceManager::ReleaseAll()
{
    // Destroyed outside the lock: a destructor may look up a resource.
    std::vector<Resource> resources;
    {
        Mutex::AutoLock lock(m_Lock);
        // The swap leaves the table empty, so later lookups find nothing until InitializeResources
        // fills it again.
        resources.swap(m_Resources);
    }
    for (const Resource& resource : resources)
    {
        if (resource.instanceID == 0)
            continue;
        // Looking the id up, rather than dereferencing it, avoids loading a resource just to
        // destroy it.
        if (Object* object = FindObjectInIDMap(resource.instanceID))
            DestroyObjectHighLevel(object);
    }
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    ASSERT(s_BuiltinResourceManager != nullptr, "the built-in resource manager is used before engine start");
    return *s_BuiltinResourceManager;
}

BuiltinResourceManager* GetBuiltinResourceManagerPointer()
{
    return s_BuiltinResourceManager;
}

void CreateBuiltinResourceManager()
{
    if (s_BuiltinResourceManager != nullptr)
        return;
    // The memory label must be the one given to LabelledDelete in DestroyBuiltinResourceManager.
    // Placement new is used on this block, so the destructor is called explicitly there.
    void* memory = LabelledNew(sizeof(BuiltinResourceManager), kMemResource, 16, __FILE__, __LINE__);
    s_BuiltinResourceManager = new (memory) BuiltinResourceManager();
}

void DestroyBuiltinResourceManager()
{
    if (s_BuiltinResourceManager == nullptr)
        return;
    s_BuiltinResourceManager->~BuiltinResourceManager();
    LabelledDelete(s_BuiltinResourceManager, kMemResource);
    s_BuiltinResourceManager = nullptr;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}

ScriptingObjectPtr GetBuiltinResourceForScript(ScriptingObjectPtr systemType, ScriptingStringPtr name)
{
    // A null name is treated like an empty one, and both raise the argument exception.
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
    if (text.empty())
        RaiseArgumentException("Invalid path");
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromTypeOf(systemType) : nullptr;
    // Without a type the class id is -1, which matches no entry, so the null object returns below
    // before klass is used again.
    const int classID = klass != nullptr ? ScriptingClassToNativeClassID(klass) : -1;
    Object* object = GetBuiltinResourceManager().GetResource(classID, text.c_str());
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = object->GetCachedScriptingObject();
    // The native class id can be coarser than the managed type, since script-defined types share
    // the behaviour class. The wrapper is therefore checked against the requested class, and a
    // mismatch or a missing wrapper gives null.
    if (wrapper != nullptr && ScriptingClassHasParent(GetScriptingObjectClass(wrapper), klass))
        return wrapper;
    return nullptr;
}
