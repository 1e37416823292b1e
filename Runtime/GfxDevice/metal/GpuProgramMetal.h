#pragma once
// A Metal GPU program: one stage's function from a compiled library. The
// device's pipeline states are made from the functions of the bound vertex
// and fragment programs and labelled with the fragment program's label.
//
// Thread contract: the thread that drives the device.

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalStates.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <string>

class GpuProgramMetal : public GpuProgram
{
public:
    // stage: 1 vertex, 2 fragment. A null function makes an unsupported program.
    GpuProgramMetal(int stage, MTLFunction* function) : m_Stage(stage), m_Function(function)
    {
        m_NotSupported = function == nullptr;
    }

    int GetStage() const { return m_Stage; }
    MTLFunction* GetMetalFunction() const { return m_Function.get(); }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }

private:
    int m_Stage;
    MTLRef<MTLFunction> m_Function;
    std::string m_Label;
};
