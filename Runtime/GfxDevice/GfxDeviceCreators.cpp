// The one table of real-device creators, a row per renderer id. Each backend
// adds its rows here; ids without a row create nothing.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
const GfxDeviceCreator kCreators[] = {
    {kGfxRendererOpenGLES20, &CreateGfxDeviceGLES},
    {kGfxRendererOpenGLES3x, &CreateGfxDeviceGLES},
    {kGfxRendererMetal, &CreateGfxDeviceMetal},
    {kGfxRendererOpenGLCore, &CreateGfxDeviceGLES},
    {0, nullptr},  // end of the table
};
}

const GfxDeviceCreator* GetGfxDeviceCreators()
{
    return kCreators;
}
