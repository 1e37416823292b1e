// The clear drawn as a quad while a render pass is open: the device's own
// clear programs over the unit square, with states that write only what the
// clear flags name.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramPropertySource.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Position and colour arrive as attributes 0 and 1, and the uniforms sit at buffer index 0, where
// ConstantBufferRingMetal::Bind puts a stage's constants. The colour travels with the vertices, so
// the matrix is the only constant. The entry point names must match those passed to
// CreateWithEntryPoint.
const char kClearSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct mtlClearVertexInput { float4 _vertex [[attribute(0)]]; float4 _color [[attribute(1)]]; };\n"
    "struct mtlClearShaderUniform { float4x4 glstate_matrix_mvp; };\n"
    "struct mtlClearVertexOutput { float4 position [[position]]; half4 color; };\n"
    "vertex mtlClearVertexOutput mtlClearVertexShader(mtlClearVertexInput input [[stage_in]],\n"
    "    constant mtlClearShaderUniform& uniforms [[buffer(0)]])\n"
    "{\n"
    "    mtlClearVertexOutput output;\n"
    "    output.position = uniforms.glstate_matrix_mvp * float4(input._vertex.xyz, 1.0);\n"
    "    output.color = half4(input._color);\n"
    "    return output;\n"
    "}\n"
    "fragment half4 mtlClearFragmentShader(mtlClearVertexOutput input [[stage_in]],\n"
    "    constant mtlClearShaderUniform& uniforms [[buffer(0)]])\n"
    "{\n"
    "    return input.color;\n"
    "}\n";

constexpr int kCompareAlways = 8;
constexpr std::uint8_t kStencilReplace = 2;
} // namespace

// Everything the quad clear needs, built together and kept by the device. The bound program and
// parameter arrays point into it while the quad is drawn, so it may be deleted only after the
// saved programs are bound again.
struct ClearQuadMetal
{
    GpuProgramMetal vertex{1, nullptr};
    GpuProgramMetal fragment{2, nullptr};
    GpuProgramParameters vertexParameters;
    GpuProgramParameters fragmentParameters;
    ChannelAssignments channels;

    ClearQuadMetal()
    {
        // The length counts the terminating zero.
        if (vertex.CreateWithEntryPoint(1, kClearSource, sizeof(kClearSource), "mtlClearVertexShader"))
            vertex.SetLabel("Hidden/InternalClearMetal");
        if (fragment.CreateWithEntryPoint(2, kClearSource, sizeof(kClearSource), "mtlClearFragmentShader"))
            fragment.SetLabel("Hidden/InternalClearMetal");
        InitBuiltinParamNames();
        // One 4x4 float matrix takes 4 * 4 * 4 = 64 bytes and starts at offset 0, as in
        // mtlClearShaderUniform.
        vertexParameters.AddConstantBuffer("mtlClearShaderUniform", 64);
        vertexParameters.AddValueParam("glstate_matrix_mvp", 0, 0, kShaderParamFloat, 4, 4, 0, 0, nullptr);
        vertexParameters.MakeReady();
        // Without a constant buffer the fragment stage reserves nothing in the ring; its unread
        // uniforms argument is bound at the start of the block.
        fragmentParameters.MakeReady();
        channels.Bind(0, 12);  // position at attribute 0
        channels.Bind(2, 13);  // colour at attribute 1
    }

    bool IsUsable() const { return vertex.IsSupported() && fragment.IsSupported(); }
};

void GfxDeviceMetal::ReleaseClearQuad()
{
    delete m_ClearQuad;
    // Null makes the next quad clear build the programs again.
    m_ClearQuad = nullptr;
}

// The clear honours the depth and stencil values it is given, as a clear by
// load actions does.
void GfxDeviceMetal::DrawClearQuad(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_ClearQuad == nullptr)
        m_ClearQuad = new ClearQuadMetal();
    // Programs that did not compile are tried again at the next quad clear.
    if (!m_ClearQuad->IsUsable())
    {
        // No state has been changed yet, so leaving here only skips this clear.
        ReleaseClearQuad();
        return;
    }
    ClearQuadMetal& quad = *m_ClearQuad;

    // What the pass had bound, with the constants of its current block.
    GpuProgramSet savedPrograms;
    GpuProgramParameterRecords savedParameters;
    for (int stage = 1; stage < 6; ++stage)
    {
        savedPrograms.programs[stage] = m_BoundPrograms[stage];
        savedParameters.parameters[stage] = m_BoundParameters[stage];
    }
    // Stage 0 never reserves room, so its offset is 0 and StageData(0) is the start of the whole
    // block. The bytes are copied out because binding the clear programs starts another block and
    // the ring moves on.
    std::vector<std::uint8_t> savedBlock;
    if (const std::uint8_t* block = m_Ring.StageData(0); block != nullptr && m_Ring.BlockSize() > 0)
        savedBlock.assign(block, block + m_Ring.BlockSize());
    const DeviceBlendState* savedBlend = m_Blend;
    const DeviceDepthState* savedDepth = m_Depth;
    const DeviceStencilState* savedStencil = m_Stencil;
    const int savedStencilRef = m_StencilRef;
    const DeviceRasterState* savedRaster = m_Raster;
    const bool savedWireframe = m_Wireframe;
    // Copied by value, since the setters below replace the device's matrices.
    const Matrix4x4f savedWorld = GetWorldMatrix();
    const Matrix4x4f savedView = GetViewMatrix();
    const Matrix4x4f savedProjection = GetProjectionMatrix();

    // Both arrays must outlive the SetShadersThreadable call, which reads them through the
    // pointers in values.
    dynamic_array<std::uint8_t> vertexValues(kMemTempAlloc);
    dynamic_array<std::uint8_t> fragmentValues(kMemTempAlloc);
    // The clear programs read nothing from property sheets.
    const GpuProgramPropertySource& none = GetDefaultsOnlyPropertySource();
    quad.vertexParameters.PrepareValues(none, vertexValues, nullptr, nullptr);
    quad.fragmentParameters.PrepareValues(none, fragmentValues, nullptr, nullptr);
    GpuProgramSet programs;
    programs.programs[1] = &quad.vertex;
    programs.programs[2] = &quad.fragment;
    GpuProgramParameterRecords parameters;
    parameters.parameters[1] = &quad.vertexParameters;
    parameters.parameters[2] = &quad.fragmentParameters;
    GpuProgramPreparedValues values;
    values.values[1] = vertexValues.data();
    values.values[2] = fragmentValues.data();
    SetShadersThreadable(programs, &parameters, &values);

    GfxBlendState blend;
    // Mask 15 lets all four colour channels through and 0 none, so a clear of depth alone leaves
    // the colour as it was.
    blend.renderTargetWriteMask = (clearFlags & kGfxClearColor) != 0 ? 15 : 0;
    SetBlendState(CreateBlendState(blend));
    GfxDepthState depthState;
    depthState.depthWrite = (clearFlags & kGfxClearDepth) != 0 ? 1 : 0;
    // Every fragment must pass, or the quad would clear only where it lies in front of what was
    // drawn before.
    depthState.depthFunc = kCompareAlways;
    SetDepthState(CreateDepthState(depthState));
    GfxStencilState stencilState;
    const bool clearsStencil = (clearFlags & kGfxClearStencil) != 0;
    stencilState.stencilEnable = clearsStencil ? 1 : 0;
    stencilState.stencilFuncFront = stencilState.stencilFuncBack = kCompareAlways;
    // Replace writes the reference value, and SetStencilState below gets the value to clear to as
    // that reference.
    stencilState.stencilPassOpFront = stencilState.stencilPassOpBack = clearsStencil ? kStencilReplace : 0;
    SetStencilState(CreateStencilState(stencilState), stencil);
    GfxRasterState raster;
    raster.cullMode = 0;
    SetRasterState(CreateRasterState(raster));
    // A wireframe quad would touch only the pixels along its edges.
    SetWireframe(false);

    // The unit square at the depth asked for: eye z from the depth value
    // through the projection's near -1 and far 100.
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetWorldMatrix(Matrix4x4f());
    SetViewMatrix(Matrix4x4f());
    SetProjectionMatrix(ortho);
    // With a depth outside 0 to 1 the quad would lie beyond the near or far plane and be clipped
    // away.
    const float clamped = std::clamp(depth, 0.0f, 1.0f);
    // Solves the orthographic depth (-2z - 99) / 101 = 2 * depth - 1 for z, where 101 is far minus
    // near and 99 their sum. Depth 0 gives z = 1 on the near plane, 0.5 gives -49.5 and 1 gives
    // -100 on the far plane.
    const float z = -((2.0f * clamped - 1.0f) * 101.0f + 99.0f) / 2.0f;
    ImmediateBegin(kPrimitiveQuads, &quad.channels);
    ImmediateColor(color[0], color[1], color[2], color[3]);
    ImmediateVertex(0.0f, 0.0f, z);
    ImmediateVertex(0.0f, 1.0f, z);
    ImmediateVertex(1.0f, 1.0f, z);
    ImmediateVertex(1.0f, 0.0f, z);
    ImmediateEnd();

    SetWireframe(savedWireframe);
    // With null values the programs get a new block but no constants, which the copy below puts
    // back. That copy runs only if the new block has the size of the saved one.
    SetShadersThreadable(savedPrograms, &savedParameters, nullptr);
    // The rebound programs start from the constants they had, not from an
    // empty block.
    if (std::uint8_t* block = m_Ring.StageData(0);
        block != nullptr && !savedBlock.empty() && std::int32_t(savedBlock.size()) == m_Ring.BlockSize())
        std::memcpy(block, savedBlock.data(), savedBlock.size());
    SetBlendState(savedBlend);
    SetDepthState(savedDepth);
    SetStencilState(savedStencil, savedStencilRef);
    SetRasterState(savedRaster);
    InvalidateState();
    SetWorldMatrix(savedWorld);
    SetViewMatrix(savedView);
    SetProjectionMatrix(savedProjection);
}
