#pragma once
// The collection of unused assets: finds the assets that nothing references
// and destroys them. Main thread only.

// flag: passed through from CreateUnloadUnusedAssetsOperation (scene loads
// pass 1).
void UnloadUnusedAssetsImmediate(int flag);
