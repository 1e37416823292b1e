#pragma once
// A device of the OpenGL ES layer made at a chosen context level on the real
// driver, with buffer helpers for reading back what the GPU wrote.

#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstring>
#include <memory>
#include <vector>

// A device at the asked context level, or a skip when the driver gives less.
class LevelDeviceOnMesa : public GLESOnMesa
{
protected:
    void StartDevice(int level)
    {
        ConsoleHook previous = GetConsoleHook();
        gConsole.clear();
        SetConsoleHook(&Collect);
        device = std::make_unique<GfxDeviceGLES>();
        const bool made = device->Init(level);
        SetConsoleHook(previous);
        ASSERT_TRUE(made);
        if (device->GetDeviceLevel() != level)
            GTEST_SKIP() << "the driver gives level " << device->GetDeviceLevel();
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(GLenum(GL_NO_ERROR), device->Api().api.glGetError());
        }
        device.reset();
    }

    GfxBuffer* Buffer(int usage, const void* data, std::size_t bytes)
    {
        GfxBuffer* buffer = device->CreateVertexBuffer();
        device->UpdateBuffer(buffer, usage, 0, std::uint32_t(bytes), data, 0);
        return buffer;
    }
    std::vector<float> ReadFloats(GfxBuffer* buffer, int count)
    {
        DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
        const auto* mapped = static_cast<const float*>(data->Map(0, count * 4, GL_MAP_READ_BIT));
        std::vector<float> values(std::size_t(count), -1.0f);
        if (mapped != nullptr)
            std::memcpy(values.data(), mapped, std::size_t(count) * 4);
        data->Unmap();
        return values;
    }

    std::unique_ptr<GfxDeviceGLES> device;
};
