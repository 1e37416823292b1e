#pragma once
// GLSL programs of the OpenGL ES device: one text holding every stage in its
// own "#ifdef" section, cut into stages, patched for the driver, linked into
// one GL program whose attributes, uniforms, blocks and samplers are bound and
// reflected into the program's parameter record.
//
// Created, applied and destroyed on the thread that owns the GL context.

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <string>
#include <string_view>

struct GraphicsCaps;

// The stage texts of a program source, trimmed; empty when absent.
struct GlslStagesGLES
{
    std::string vertex, fragment, geometry, hull, domain;
};
GlslStagesGLES SplitGlslStages(std::string_view source);

// Text with the version and extension lines at its start, then what follows.
std::string InsertAfterPreamble(std::string_view text, std::string_view insertion);
// The vertex and fragment texts as compiled on the caps' driver.
std::string PatchVertexText(std::string_view text, const GraphicsCaps& caps);
std::string PatchFragmentText(std::string_view text, const GraphicsCaps& caps);

// Binds the attribute rows the vertex text names; false when a location is
// beyond the driver's attribute count.
bool BindAttributeLocations(DispatchTableGLES& api, const std::string& vertexText, ChannelAssignments& channels,
                            GLuint program);
// Fills the record from the linked program's active resources. With compute,
// buffer parameter i is the storage block at binding i (location -1 when
// none), its value the binding of its atomic counter and its flags the
// counter's byte offset (both -1 when it has none). Images keep the unit the
// program declares.
void ReflectUniforms(DispatchTableGLES& api, GLuint program, GpuProgramParameters& parameters);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(int programType, std::string_view source, CreateGpuProgramOutput& output,
                       const char* shaderName);
    ~GlslGpuProgramGLES() override;

    GlslGpuProgramGLES* AsGlsl() { return this; }

    GLuint GetGLProgram() const { return m_GLProgram; }
    bool HasGeometry() const { return m_HasGeometry; }
    bool HasTessellation() const { return m_HasHull || m_HasDomain; }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int GetPatchVertices() const { return m_PatchVertices; }
    // Where the program reads the six built-in matrices of the draw.
    const ProgramBuiltinsGLES& GetBuiltins() const { return m_Builtins; }
    // The last values sent per loose value parameter (for skipping repeats).
    GpuProgramValueCache& ValueCache() { return m_ValueCache; }

private:
    bool Build(std::string_view source, CreateGpuProgramOutput& output);

    GLuint m_Shaders[6] = {};
    bool m_HasVertex = false, m_HasFragment = false, m_HasGeometry = false, m_HasHull = false, m_HasDomain = false;
    GLuint m_GLProgram = 0;
    int m_GeometryInputTopology = -1;
    int m_PatchVertices = 0;
    ProgramBuiltinsGLES m_Builtins;
    GpuProgramValueCache m_ValueCache;
};

// The creator CreateGpuProgram uses for GLSL program types.
GpuProgram* CreateGlslGpuProgramGLES(int programType, const void* data, std::uint32_t dataSize,
                                     CreateGpuProgramOutput& output);
