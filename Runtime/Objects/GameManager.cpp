/*
 * Nulls a dying manager's slots in the global table and names managers after their class.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

void GameManager::CleanupBeforeDestroy()
{
    for (GameManager*& manager : GetManagerContext().m_Managers)
    {
        // No early exit, because one manager may fill several slots.
        if (manager == this)
            manager = nullptr;
    }
}

const char* LevelGameManager::GetName() const
{
    return GetObjectClassName(this);
}

const char* GlobalGameManager::GetName() const
{
    return GetObjectClassName(this);
}

ORVAN_IMPLEMENT_SERIALIZE(LevelGameManager)
ORVAN_IMPLEMENT_SERIALIZE(GlobalGameManager)
