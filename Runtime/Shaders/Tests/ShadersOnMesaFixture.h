#pragma once
// The OpenGL ES 3 device over the real driver, current for the test and
// checked for GL errors at its end; skipped without a driver.

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <memory>

class ShadersOnMesa : public GLESOnMesa
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        GLESOnMesa::SetUp();
        if (IsSkipped())
            return;
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&Collect);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        SetConsoleHook(previous);
        ASSERT_NE(nullptr, device);
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(GLenum(GL_NO_ERROR), device->Api().api.glGetError());
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
    }

    std::unique_ptr<GfxDeviceGLES> device;
};
