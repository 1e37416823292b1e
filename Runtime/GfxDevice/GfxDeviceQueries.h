#pragma once
// What code outside the graphics layer asks about the graphics device
// before the device itself is built here: whether one exists and whether it
// reads and writes sRGB textures. Until a device is created both answer
// false. Any thread.

// True while a graphics device exists.
bool IsGfxDevice();
// The capability of the current device; false without a device.
bool GfxDeviceHasSRGBReadWrite();
