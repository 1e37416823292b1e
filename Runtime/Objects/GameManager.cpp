#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"

void GameManager::CleanupBeforeDestroy()
{
    for (GameManager*& manager : GetManagerContext().m_Managers)
    {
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
