#pragma once
// A compiled GPU program of one device kind. Devices derive their programs
// from it; the device destroys them (DestroyGpuProgram).

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
};
