#include "Runtime/Mono/SceneNotifications.h"

// FIXME: invoke the managed notification methods once the core managed class
// table provides them; until then there is no listener to reach.

void NotifyScriptsSceneLoaded(int sceneHandle, int loadMode)
{
    (void)sceneHandle;
    (void)loadMode;
}

void NotifyScriptsSceneUnloaded(int sceneHandle)
{
    (void)sceneHandle;
}

void NotifyScriptsActiveSceneChanged(int previousSceneHandle, int newSceneHandle)
{
    (void)previousSceneHandle;
    (void)newSceneHandle;
}
