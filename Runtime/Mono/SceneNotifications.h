#pragma once
// The scripting bridge's side of the scene events that the runtime scene
// manager forwards: the managed scene API's notification methods, called
// with the handles (0 for none) and the load mode.
//
// While no managed runtime is running, or the engine assembly lacks a
// method, these do nothing. Main thread only.

void NotifyScriptsSceneLoaded(int sceneHandle, int loadMode);
void NotifyScriptsSceneUnloaded(int sceneHandle);
void NotifyScriptsActiveSceneChanged(int previousSceneHandle, int newSceneHandle);
