#pragma once
// Device-facing helpers several render paths share: clearing the current
// target (with a drawn quad where the device cannot clear only part of it),
// the textured full-target quad of blits, the parameter values of a pass's
// programs gathered for a threaded device, and render target setups built
// from surfaces with their pending load and store actions. Beside them, the
// registry from a render surface back to the render texture that owns it,
// which lives from device creation to device destruction.
//
// Main thread only (the thread that owns the device front end); the
// registry has no lock.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;
class RenderTexture;
struct ChannelAssignments;
struct ShaderPassContext;
struct Rectf;
namespace Quillmark
{
class SubProgram;
}

namespace GraphicsHelper
{
// Clear flag bits 0 colour, 1 depth, 2 stencil.
void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil, ShaderPassContext& context);
// Draws pass (clearFlags & 7) of the clear shader over the whole target;
// nothing without a clear shader of eight passes.
void ClearWithQuad(std::uint32_t clearFlags, const float color[4], ShaderPassContext& context);
// The unit quad with rect as texture coordinates, flipped in y on request.
void DrawQuad(GfxDevice& device, const ChannelAssignments* channels, bool flipY, const Rectf& rect);
} // namespace GraphicsHelper

// For each of the six stages with a program: its GPU program, its parameter
// record and a pointer to its values, appended to buffer from the sheets.
// Stages without a program get nulls. The pointers are taken after the last
// append, so they stay valid while buffer is not changed again. Only the
// stages whose bit is set in valueStages get values (a device that reads
// one stage's values need not have the others written).
void PrepareShaderParameterBuffers(dynamic_array<std::uint8_t>& buffer, GpuProgramSet& programs,
                                   GpuProgramParameterRecords& parameters, GpuProgramPreparedValues& values,
                                   Quillmark::SubProgram* const passPrograms[kGpuProgramStageSlots],
                                   const ShaderPropertySheet* properties, const ShaderPropertySheet* global,
                                   std::uint32_t valueStages = ~0u);

// Hands the surfaces to the device with their pending actions, which the
// surfaces then lose.
void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colorSurfaces,
                      RenderSurfaceBase* depthSurface, int mipLevel, int cubeFace, int depthSlice,
                      std::uint32_t flags);

void CreateRenderSurfaceRegistry();
void DestroyRenderSurfaceRegistry();
// A null surface is ignored; an entry present is overwritten. Nothing is
// kept while no registry exists.
void RegisterRenderSurface(const RenderSurfaceBase* surface, RenderTexture* texture);
void UnregisterRenderSurface(const RenderSurfaceBase* surface);
RenderTexture* FindRenderTextureForSurface(const RenderSurfaceBase* surface);
