/*
 * Registers the player's classes through one call, in a fixed order from player settings to the
 * resource manager.
 */
#include "Runtime/Player/PlayerClasses.h"

#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

void RegisterPlayerClasses()
{
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterRuntimeInitializeOnLoadManagerClass();
    RegisterResourceManagerClass();
}
