#include "Runtime/Player/UnusedAssets.h"

// FIXME: no class records its references for the collector yet (the
// reachability hooks and UnusedAssetCollector come with the player's asset
// handling), so no asset can be proven unreferenced: nothing is destroyed.
// Closing the files of unused streams is done before this, on the loading
// thread, by the unload operation.
void UnloadUnusedAssetsImmediate(int flag)
{
    (void)flag;
}
