/*
 * Compiles Metal source text at run time and keeps the one function a shader stage needs. Creation
 * from an asset or with a named entry ends in Build, which compiles a library, looks up the entry
 * and records whether both worked. Failure is never a null program: it is logged and left in the
 * not-supported flag, which callers must check.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <string>

GpuProgramMetal::GpuProgramMetal(int stage, MTLFunction* function) : m_Stage(stage), m_Function(function)
{
    m_ProgramType = stage == 1 ? 1 : 2;
    m_Kind = 2;
    m_NotSupported = function == nullptr;
}

GpuProgramMetal* GpuProgramMetal::Create(int programType, const char* text, std::size_t length)
{
    auto* program = new GpuProgramMetal(programType == kGpuProgramTypeMetalVertex ? 1 : 2, nullptr);
    // The result is dropped because m_NotSupported already holds it.
    program->CreateFromQuillmarkSource(programType, text, length);
    return program;
}

bool GpuProgramMetal::CreateFromQuillmarkSource(int programType, const char* text, std::size_t length)
{
    // Any type other than the vertex one counts as fragment, stage 2.
    m_Stage = programType == kGpuProgramTypeMetalVertex ? 1 : 2;
    m_ProgramType = m_Stage;
    return Build(text, length, "xlatMtlMain");
}

bool GpuProgramMetal::CreateWithEntryPoint(int stage, const char* text, std::size_t length, const char* entry)
{
    m_Stage = stage;
    m_ProgramType = stage == 1 ? 1 : 2;
    return Build(text, length, entry);
}

bool GpuProgramMetal::Build(const char* text, std::size_t length, const char* entry)
{
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CompileMetalLibrary(text, length));
    // A null library skips the lookup, so a compile error is not followed by a second message
    // about the missing entry.
    const bool usable = library && LoadFunction(library.get(), entry);
    m_NotSupported = !usable;
    return usable;
}

bool GpuProgramMetal::LoadFunction(MTLLibrary* library, const char* name)
{
    // The old function is replaced before the check, so a missing entry leaves none.
    m_Function = MTLRef<MTLFunction>::Adopt(library != nullptr ? library->newFunctionWithName(name) : nullptr);
    if (!m_Function)
        ConsolePrintError("Metal: Failed to get shader entry point '%s'\n", name);
    return bool(m_Function);
}

MTLLibrary* CompileMetalLibrary(const char* text, std::size_t length)
{
    MTLDevice* device = GetGfxMetalDevice();
    // A null text must leave here, before the std::string below is built from it.
    if (device == nullptr || text == nullptr)
        return nullptr;
    MTLCompileOptions options;
    options.fastMathEnabled = true;
    // The length may count a terminating zero, which is no part of the source.
    std::string source(text, length);
    // Only one zero is cut: "ab\0" with length 3 compiles as the two characters "ab".
    if (!source.empty() && source.back() == '\0')
        source.pop_back();
    MTLError error;
    MTLLibrary* library = device->newLibraryWithSource(source, options, &error);
    if (library == nullptr)
    {
        ConsolePrintError("%s\n%s\n\n",
                          error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                          error.localizedFailureReason.c_str());
        ConsolePrintLongText(source.c_str(), -1);
    }
    return library;
}

GpuProgram* CreateGpuProgramMetal(int programType, const void* data, std::uint32_t dataSize, CreateGpuProgramOutput&)
{
    return GpuProgramMetal::Create(programType, static_cast<const char*>(data), data != nullptr ? dataSize : 0);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && name != nullptr)
        static_cast<GpuProgramMetal*>(program)->SetLabel(name);
}
