#pragma once
// Grab textures as temporary render textures from the pool, sized by the
// active render texture or the current camera. Installed as the grab pass
// host while the render texture class is started.
//
// Main thread only.

void InstallRenderTextureGrabHost();
// Forgets the grab textures without returning them (the pool goes first).
void UninstallRenderTextureGrabHost();
