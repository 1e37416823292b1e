#pragma once
// The player's clean-up steps around loading: taking down the previous
// scene before a scene that replaces it wakes, the steps after a scene load
// woke its objects, and unloading the serialized files of an asset bundle.
//
// Main thread only.

class AssetBundle;

// Header bit 16 (hide-flag value 4, don't-save): a game object carrying it
// survives UnloadSceneObjects. The scene load sets it on the
// don't-destroy-on-load objects for the duration of the unload.
constexpr int kSurviveSceneUnloadHideFlag = 4;

// Destroys every game object that is neither persistent nor marked
// kSurviveSceneUnloadHideFlag, hierarchy roots first (their children go with
// them), then the runtime scene manager drops the unloaded scenes, the
// level-objects-unloaded callbacks run and "UnloadTime: %f ms\n" is printed
// to the console.
void UnloadSceneObjects();

// After a scene load woke its objects: the scene-load-completed callbacks,
// the device's cached state dropped, the logged-once messages forgotten,
// FinishLoad with the default mode on the global manager of table slot 9
// when there is one, the delayed calls that wait for a level load, and the
// current quality level applied again.
void CompleteSceneLoad();

// Takes the bundle out of the bundle manager and unloads the serialized
// files of its archive from the persistent manager: with unloadAllObjects
// the loaded objects of those files are destroyed (the bundle object itself
// is left to the caller); without it they stay, no longer tied to the files.
// Then the archive leaves the bundle file system and the bundle's data goes
// back to the asset cache or, as a temporary file, is deleted. A bundle whose
// files were unloaded already logs "Resource file has already been
// unloaded." and nothing else happens.
void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllObjects);
