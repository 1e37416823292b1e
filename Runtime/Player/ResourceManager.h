#pragma once
// ResourceManager: the global manager (table slot 12, class 147) that names
// every asset the build placed in resource folders, so that scripts can load
// them by path, and lists what each of them needs loaded with it.
//
// m_Container holds {lower-case path, object} entries; a path may name
// several objects, tried in stored order. m_DependentAssets holds, per
// object, the objects it depends on; it is kept sorted by the object's
// instance id (every read sorts it) and searched by halving.
//
// Loaded with the global managers, then read only. Main thread.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <utility>
#include <vector>

class ResourceManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147, "ResourceManager", false)
    ORVAN_DECLARE_SERIALIZE(ResourceManager)

public:
    using ContainerEntry = std::pair<std::string, PPtr<Object>>;
    using Container = std::vector<ContainerEntry>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    // One object and the objects it needs ("ResourceManager_Dependency").
    struct Dependency
    {
        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);

        PPtr<Object> m_Object;
        std::vector<PPtr<Object>> m_Dependencies;
    };

    // The entries whose path equals path lower-cased (A-Z only), in stored
    // order.
    Range GetPathRange(const std::string& path) const;

    // Loads what the object with the id depends on, transitively: first the
    // scripts (class MonoScript) among them, then everything. Each pass
    // visits an object once, so cycles end.
    void PreloadDependencies(int instanceID);

    // Entries with equal paths stay in stored order.
    Container m_Container;
    std::vector<Dependency> m_DependentAssets;
    // Set by the constructor; nothing here reads it.
    bool m_NeedsReload = true;

protected:
    explicit ResourceManager(MemoryLabel label);
    ~ResourceManager() override = default;

private:
    void PreloadPass(int instanceID, bool scriptsOnly, std::vector<int>& visited);
};

// Slot 12; null until the global managers are loaded.
ResourceManager* GetResourceManagerPointer();
// Slot 12; the global managers must be loaded.
ResourceManager& GetResourceManager();

// Scripts' load by path: the entries of the path in stored order, each
// loaded with its dependencies; the first whose wrapper is of klass (or
// derived from it), or the first such component of a game object entry.
// Entries that cannot be loaded are skipped; null when none fits or the
// global managers are not loaded.
ScriptingObjectPtr LoadResourceForScript(const std::string& path, ScriptingClassPtr klass);
// Scripts' load of a folder: every entry whose path (A to Z folded) is the
// folder or lies below it, in container order, loaded and matched as above;
// the instance ids of the matches. An empty folder takes every entry.
std::vector<int> LoadAllResourcesForScript(const std::string& folder, ScriptingClassPtr klass);

// Enters ResourceManager into the class registration table unless the id has
// an entry already.
void RegisterResourceManagerClass();
