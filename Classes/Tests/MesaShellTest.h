#pragma once
// Shell tests on the real driver: the recording engine whose graphics start
// makes a real OpenGL ES 3 device, and the shell told to build OpenGL ES
// surfaces for it on Mesa.

#include "Classes/Tests/ShellTestFixture.h"
#include "Platform/GLES/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include <cstdlib>

namespace
{
GfxDevice* s_Device = nullptr;

// The recording engine with the device made at the graphics start and the
// main display's buffers installed as the engine's.
inline ShellEngine MesaShellEngine()
{
    ShellEngine engine = kRecordingEngine;
    engine.initApplicationGraphics = [] {
        ++s_Engine.graphicsStarts;
        s_Device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        if (s_Device == nullptr)
            return false;
        SetGfxDevice(s_Device);
        NotifyGfxInited();
        return true;
    };
    engine.installMainDisplayBuffers = InstallMainDisplayBuffers;
    engine.onDisplayDisconnected = OnDisplayDisconnected;
    return engine;
}

// The driver's threads: the test may use two cores only.
inline void LimitMesaThreads()
{
    setenv("LP_NUM_THREADS", "2", 1);
}

// The engine, the real probe and the OpenGL ES 3 data; false when this
// machine gives no EGL context (the test then skips).
inline bool UseMesaEngine(const ShellEngine* engine)
{
    if (EAGLContext::Create(kEAGLRenderingAPIOpenGLES3) == nullptr)
        return false;
    SetShellEngine(engine);
    // The real probe: the shell then builds OpenGL ES surfaces.
    SetRenderingAPIProbe(nullptr);
    s_Engine.graphicsAPIs = {11};
    return true;
}

inline void DestroyMesaDevice()
{
    if (s_Device == nullptr)
        return;
    DestroyDisplayEngineBuffers();
    SetGfxDevice(nullptr);
    delete s_Device;
    s_Device = nullptr;
}
} // namespace
