/*
 * Holds the process-wide table of global managers, indexed by slot, together with the class id of
 * each slot, the playing flag and the default cursor. InitializeManagerContext resolves the ids
 * from a fixed list of class names, while SetGlobalManager fills the pointers separately; the
 * getters read whatever is stored at that moment.
 */
#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace
{
// Constant-initialised: every slot is null before any static initialiser.
ManagerContext s_ManagerContext = {};

// The position in this list is the slot number: "InputManager" at index 1 is the slot
// GetInputManager reads. Reordering or inserting a name shifts the slots behind it, so the slot
// constants must change along with it.
constexpr const char* kManagerSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "OrvanAdsSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "OrvanAnalyticsManager",
    "OrvanConnectSettings",
    "SceneSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

DefaultCursor s_DefaultCursor;

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount;
}
} // namespace

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}

const char* GetManagerSlotClassName(int slot)
{
    return IsValidSlot(slot) ? kManagerSlotClassNames[slot] : "";
}

void InitializeManagerContext()
{
    // Marking every slot -1 first means no slot shows a zero or an earlier id while the names are
    // being looked up.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        s_ManagerContext.m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        s_ManagerContext.m_ManagerClassIDs[slot] = ClassNameToID(kManagerSlotClassNames[slot]);
}

GameManager* GetGlobalManager(int slot)
{
    // The slot is a precondition: past the assertion it indexes the table directly. An empty slot
    // answers null.
    ASSERT(IsValidSlot(slot), "manager slot out of range");
    return s_ManagerContext.m_Managers[slot];
}

void* GetGlobalManagerPointer(int slot)
{
    // The void pointer comes from a GameManager*, so callers should cast back to that type before
    // going on to a derived one.
    return GetGlobalManager(slot);
}

void* GetGlobalManagerInterface(int slot)
{
    return GetGlobalManager(slot);
}

void SetGlobalManager(int slot, GameManager* manager)
{
    ASSERT(IsValidSlot(slot), "manager slot out of range");
    // Only the pointer is replaced; the manager held before is not destroyed. Passing null empties
    // the slot.
    s_ManagerContext.m_Managers[slot] = manager;
}

bool HasGlobalManager(int slot)
{
    return GetGlobalManager(slot) != nullptr;
}

namespace
{
bool s_IsPlaying = true;
}

bool IsPlaying()
{
    return s_IsPlaying;
}

void SetIsPlaying(bool playing)
{
    s_IsPlaying = playing;
}

DefaultCursor& GetDefaultCursor()
{
    return s_DefaultCursor;
}
