#pragma once
// A Metal GPU program: Metal shading language source compiled at run time
// into one stage's function, entry "xlatMtlMain" for the shader assets'
// programs or a named entry for the device's own. A program whose source
// does not compile, or lacks its entry, still exists but reports itself not
// supported and keeps no function. The device's pipeline states are made
// from the functions of the bound vertex and fragment programs and labelled
// with the fragment program's label.
//
// Thread contract: made on the thread that drives the device.

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalStates.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GpuProgramMetal : public GpuProgram
{
public:
    // stage: 1 vertex, 2 fragment. A null function makes an unsupported program.
    GpuProgramMetal(int stage, MTLFunction* function);

    // Program types 23 (vertex) and 24 (fragment) from their source.
    static GpuProgramMetal* Create(int programType, const char* text, std::size_t length);
    bool CreateFromQuillmarkSource(int programType, const char* text, std::size_t length);
    bool CreateWithEntryPoint(int stage, const char* text, std::size_t length, const char* entry);
    // Replaces the function by the library's entry of that name; logs a
    // missing entry. Whether a function is set.
    bool LoadFunction(MTLLibrary* library, const char* name);

    int GetStage() const { return m_Stage; }
    MTLFunction* GetMetalFunction() const { return m_Function.get(); }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }

private:
    bool Build(const char* text, std::size_t length, const char* entry);

    int m_Stage;
    MTLRef<MTLFunction> m_Function;
    std::string m_Label;
};

// Compiles source with fast math; on failure logs the error and the source.
// Null when it does not compile.
MTLLibrary* CompileMetalLibrary(const char* text, std::size_t length);

// The creator of program types 23 and 24 (installed with the device).
GpuProgram* CreateGpuProgramMetal(int programType, const void* data, std::uint32_t dataSize,
                                  CreateGpuProgramOutput& output);
