#pragma once
// A compiled GPU program of one device kind, and its creation by program
// type. Device programs (the OpenGL ES and Metal programs) derive from
// GpuProgram; the device destroys them (DestroyGpuProgram).
//
// CreateGpuProgramOfType is the base behaviour of GfxDevice::CreateGpuProgram:
// it chooses the device program by type, the real device's renderer and the
// context level of the capabilities. A type it does not know logs an error
// and gives null; a known type the device cannot run gives null quietly, as
// does a program kind whose back end has not installed its creator.
//
// Thread contract: programs are created and destroyed on the thread that owns
// the real device; creators are installed at start-up.

#include <cstdint>

class GpuProgramParameters;
struct ChannelAssignments;

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // False when the device program could not be built.
    virtual bool IsSupported() const { return !m_NotSupported; }

    // The program type code the device program sets (-1 until then).
    std::int32_t GetProgramType() const { return m_ProgramType; }
    // The device program's kind (6 for GLSL programs).
    std::int32_t GetKind() const { return m_Kind; }

protected:
    std::int32_t m_ProgramType = -1;
    bool m_NotSupported = false;
    bool m_Reserved = false;
    std::int32_t m_Kind = 1;
};

// What the device program's constructor fills during CreateGpuProgram: the
// program's parameters and its channel assignments, each made on first ask by
// the two Create operations below and both freed by DestroyGpuProgramOutput.
struct CreateGpuProgramOutput
{
    GpuProgramParameters* parameters = nullptr;
    ChannelAssignments* channels = nullptr;
};

GpuProgramParameters& CreateGpuProgramParameters(CreateGpuProgramOutput& output);
ChannelAssignments& CreateChannelAssignments(CreateGpuProgramOutput& output);
void DestroyGpuProgramOutput(CreateGpuProgramOutput& output);

// Program types by family.
constexpr int kGpuProgramTypeGLES31AEP = 2;
constexpr int kGpuProgramTypeGLES31 = 3;
constexpr int kGpuProgramTypeGLES3 = 4;
constexpr int kGpuProgramTypeGLES = 5;
constexpr int kGpuProgramTypeGLCore32 = 6;
constexpr int kGpuProgramTypeGLCore41 = 7;
constexpr int kGpuProgramTypeGLCore43 = 8;
constexpr int kGpuProgramTypeMetalVertex = 23;
constexpr int kGpuProgramTypeMetalFragment = 24;

enum class GpuProgramFamily
{
    GLSL,   // types 2 to 8
    Metal,  // types 23 and 24
};

// Builds the device program of a family; null when it cannot.
using GpuProgramCreateFunction = GpuProgram* (*)(int programType, const void* data, std::uint32_t dataSize,
                                                 CreateGpuProgramOutput& output);
void SetGpuProgramCreator(GpuProgramFamily family, GpuProgramCreateFunction create);

GpuProgram* CreateGpuProgramOfType(int programType, const void* data, std::uint32_t dataSize,
                                   CreateGpuProgramOutput& output);

// Whether the current device cannot run the type; the caps' compatibility
// flags are not consulted here, and the null renderer runs everything.
bool IsGpuProgramTypeUnsupported(int programType);
