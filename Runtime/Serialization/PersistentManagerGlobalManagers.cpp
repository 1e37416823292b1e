// Loading the global managers from "globalgamemanagers" and the preload
// data of "globalgamemanagers.assets" at player start-up.

#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"

namespace
{
// Slots count from 0 and local ids from 1, so the manager of slot 4 is read from local id 5 of the
// file.
GameManager* LoadManagerOfSlot(const char* managersPath, int slot)
{
    const int instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(managersPath, slot + 1);
    return ObjectCast<GlobalGameManager>(DereferenceInstanceID(instanceID));
}
} // namespace

// Returns an empty string on success and stops at the first slot that fails, leaving the slots
// listed after it untouched.
std::string LoadEssentialGlobalManagers(const char* managersPath)
{
    static constexpr int kEssentialSlots[] = {
        ManagerContext::kPlayerSettings,   ManagerContext::kInputManager,    ManagerContext::kBuildSettings,
        ManagerContext::kGraphicsSettings, ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager,
    };
    const ManagerContext& context = GetManagerContext();
    for (int slot : kEssentialSlots)
    {
        GameManager* manager = LoadManagerOfSlot(managersPath, slot);
        // The slot is filled before the checks, so after a failure it holds whatever was loaded,
        // even null.
        SetGlobalManager(slot, manager);
        const int classID = context.m_ManagerClassIDs[slot];
        // An essential slot without a class (-1) is an error here, while LoadGlobalManagers skips
        // such a slot.
        if (manager == nullptr || classID == -1 || !manager->IsDerivedFrom(classID))
        {
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                          "with mismatching\r\neditor and platform support versions.",
                          ClassIDToName(classID), slot);
        }
    }
    return std::string();
}

// Bit n of the mask selects slot n: a mask of 5 loads slots 0 and 2. The result is empty on
// success, otherwise a message.
std::string LoadGlobalManagers(const char* managersPath, const char* assetsPath, int mask)
{
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if ((mask & (1 << slot)) == 0 || context.m_ManagerClassIDs[slot] == -1)
            continue;
        SetGlobalManager(slot, LoadManagerOfSlot(managersPath, slot));
    }

    PersistentManager& persistentManager = GetPersistentManager();
    // The preload data must be the object with local id 1 of the assets file.
    const int preloadID = persistentManager.InstanceIDFromPathAndLocalID(assetsPath, 1);
    PreloadData* preload = ObjectCast<PreloadData>(DereferenceInstanceID(preloadID));
    if (preload == nullptr)
        return "PreloadData is missing. It should always be there.";

    dynamic_array<int> ids(kMemTempJobAlloc);
    ids.reserve(preload->m_Assets.size());
    for (const PPtr<Object>& asset : preload->m_Assets)
        ids.push_back(asset.GetInstanceID());
    LoadProgress progress;
    // This only reads the objects into the activation queue; LoadFileCompletely below integrates
    // them together with the rest of the file.
    persistentManager.LoadObjectsThreaded(ids.data(), int(ids.size()), progress);

    // A true result means failure.
    if (persistentManager.LoadFileCompletely(assetsPath))
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}
