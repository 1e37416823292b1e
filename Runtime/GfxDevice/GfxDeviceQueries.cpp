#include "Runtime/GfxDevice/GfxDeviceQueries.h"

// FIXME: answer from the device and its capabilities once the device layer
// creates one; no device exists in this build yet.

bool IsGfxDevice()
{
    return false;
}

bool GfxDeviceHasSRGBReadWrite()
{
    return false;
}
