#pragma once
// Runtime shader records built directly in tests: programs with variants of
// given keywords, passes with tags and programs, and a recording device whose
// GPU programs are refused when their code says "refused".

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

inline ShaderKeywordSet Keys(std::initializer_list<int> indices)
{
    ShaderKeywordSet set;
    for (int index : indices)
        set.Enable(index);
    return set;
}

class FakeGpuProgram : public GpuProgram
{
public:
    explicit FakeGpuProgram(bool refused) { m_NotSupported = refused; }
};

// Runs as an OpenGL ES device (renderer 11), so refused programs count.
class ProgramRecordingDevice : public RecordingGfxDevice
{
public:
    ProgramRecordingDevice() { SetRenderer(11); }
    GpuProgram* CreateGpuProgram(int, const void* data, std::uint32_t size, CreateGpuProgramOutput& output) override
    {
        ++created;
        const std::string code(static_cast<const char*>(data), size);
        CreateGpuProgramParameters(output).MakeReady();
        CreateChannelAssignments(output);
        return new FakeGpuProgram(code.find("refused") != std::string::npos);
    }
    void CreateConstantBuffer(int propertyID, int size, const void*) override
    {
        constantBuffers.emplace_back(propertyID, size);
    }
    int created = 0;
    std::vector<std::pair<int, int>> constantBuffers;
};

// A stage program with one variant per (keywords, code) in order.
inline Quillmark::Program* MakeProgram(int stage, const std::vector<std::pair<ShaderKeywordSet, std::string>>& variants,
                                       dynamic_array<std::int32_t>* propertyIds = nullptr, int type = 4)
{
    auto* program = NewThreadSharedObject<Quillmark::Program>(kMemShader, int(variants.size()), stage);
    program->SetGpuProgramID(0);
    for (const auto& [keywords, code] : variants)
        program->AddSubProgram(
            Quillmark::NewShaderRecord<Quillmark::SubProgram>(type, code.data(), code.size(), propertyIds, keywords));
    return program;
}

// A pass with the tags given as (name, value) and, unless told otherwise, a
// vertex and a fragment program of one plain variant each.
inline Quillmark::Pass* MakePass(std::initializer_list<std::pair<const char*, const char*>> tags,
                                 bool withPrograms = true, const char* name = "")
{
    auto* pass = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kNormal));
    pass->m_Name = name;
    for (const auto& [tag, value] : tags)
        pass->m_Tags[GetShaderTagID(tag)] = GetShaderTagID(value);
    if (withPrograms)
    {
        for (int stage : {1, 2})
        {
            Quillmark::Program* program = MakeProgram(stage, {{ShaderKeywordSet{}, "code"}});
            pass->GetState().AddProgram(stage, program);
            program->Release(kMemShader);
        }
    }
    return pass;
}

// Collects what is printed to the console while it lives.
class ConsoleCollector
{
public:
    ConsoleCollector() : m_Previous(GetConsoleHook())
    {
        s_Current = this;
        SetConsoleHook(&Collect);
    }
    ~ConsoleCollector()
    {
        SetConsoleHook(m_Previous);
        s_Current = nullptr;
    }
    ConsoleCollector(const ConsoleCollector&) = delete;
    ConsoleCollector& operator=(const ConsoleCollector&) = delete;

    std::string text;

private:
    static bool Collect(int, const char* format, va_list args)
    {
        char buffer[512];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Current->text += buffer;
        return true;
    }

    ConsoleHook m_Previous;
    static inline ConsoleCollector* s_Current = nullptr;
};
