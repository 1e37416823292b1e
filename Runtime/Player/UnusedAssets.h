#pragma once
// The collection of unused assets: a mark-and-sweep over the loaded objects
// that finds the assets nothing reachable refers to and destroys them. The
// roots are the scene's components, the global managers, the assets pending
// bundle loads hold, objects flagged not to be unloaded, what the
// unusedAssetCollection hooks report and, when asked, what the managed heap
// still references. Main thread only.

// Logs how many objects went and the time of each step.
void UnloadUnusedAssets(bool includeScriptHeap);
