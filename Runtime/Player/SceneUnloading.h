#pragma once
// The player's steps around a single-scene load: taking down the previous
// scene before the new one wakes, and the steps after a level has been
// integrated.
//
// Main thread only.

// Header bit 16 (hide-flag value 4): an object carrying it survives
// UnloadPreviousScene. The scene load sets it on the don't-destroy-on-load
// objects for the duration of the unload.
constexpr int kSurviveSceneUnloadHideFlag = 4;

// Destroys every scene object (game objects with their components, and
// loose components) that came from a scene file or was created at run time,
// except objects carrying kSurviveSceneUnloadHideFlag; objects of asset files
// (persistent ones) stay. Then lets the runtime scene manager drop the
// unloaded scenes, invokes the level-objects-unloaded callbacks and logs
// "UnloadTime: %f ms\n".
void UnloadPreviousScene();

// After a level was integrated: the scene-load-completed callbacks, the
// device's cached state dropped, FinishLoad with the default mode on the
// global manager of table slot 9 when there is one, the delayed calls that
// wait for a level load, and the current quality level applied again.
void FinishLevelLoad();
