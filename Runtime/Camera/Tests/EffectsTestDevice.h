#pragma once
// The device the halo, flare and projector tests draw on: an OpenGL ES
// renderer id with programs that always build, every draw captured with its
// vertex bytes, and the dynamic-buffer geometry jobs counted per call.

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/Tests/CapturingGfxDevice.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <vector>

class EffectsTestDevice : public CapturingGfxDevice
{
public:
    EffectsTestDevice() { SetRenderer(11); }

    GpuProgram* CreateGpuProgram(int, const void*, std::uint32_t, CreateGpuProgramOutput& output) override
    {
        CreateGpuProgramParameters(output).MakeReady();
        CreateChannelAssignments(output);
        return new FakeGpuProgram(false);
    }

    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* records, int recordCount,
                                        int topology, DynamicVBOChunkHandle* chunk) override
    {
        Jobs call{topology, {}};
        for (int i = 0; i < recordCount; ++i)
            call.vertexCounts.push_back(records[i].vertexCount);
        jobs.push_back(call);
        CapturingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, records, recordCount, topology, chunk);
    }

    struct Jobs
    {
        int topology;
        std::vector<std::uint32_t> vertexCounts;
    };
    std::vector<Jobs> jobs;
};

// Shader sources whose programs the device builds.
inline std::string TestShaderSource(const std::string& name, const std::string& passes)
{
    return "Shader \"" + name + "\" { SubShader { " + passes + " } }";
}
inline std::string TestPassSource(const std::string& inside = "")
{
    return "Pass { Cull Off " + inside +
           " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
}
