#pragma once
// The Metal graphics device: the engine's state objects, render target
// setups, programs, buffers and textures turned into the platform's Metal
// objects; draws encoded into render command encoders; each frame's command
// buffer handed to the shell to present.
//
// Render passes open lazily: setting targets only records them, and the pass
// with its load and store actions begins at the first clear or draw. The
// device never waits for the GPU at a frame boundary; resources the GPU may
// still read are protected by frame stamps compared with the last completed
// frame, which completion handlers write from the platform's thread.
//
// Thread contract: one thread drives the device (the main thread, or the
// render worker behind the threaded client). Only the frame counter and the
// last completed frame cross threads.

#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/metal/ConstantRingMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>

class GpuProgramMetal;
struct ClearQuadMetal;
class Image;
class MTLBuffer;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLDepthStencilState;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPipelineState;
class MTLSamplerState;
struct GraphicsCaps;
struct MTLRenderPassDescriptor;

// Byte-for-byte keys: zero-filled before they are built, padding included.
template <typename T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// What makes one render pipeline state.
struct PipelineKeyMetal
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclaration* declaration;
    const DeviceBlendState* blendState;
    // The draw's channel bindings: target mask, source mask, channel per
    // shader input (-1 none).
    std::uint32_t targetMask;
    std::uint32_t sourceMask;
    std::int8_t channels[28];
    std::uint8_t streamStrides[4];
    std::uint64_t colorFormats[8];
    std::uint64_t depthFormat;
    std::uint64_t stencilFormat;
    std::int32_t sampleCount;
    std::uint8_t depthWrite;
    std::uint8_t stencilPresent;
    std::uint8_t defaultStream;
    std::uint8_t zero;
};

struct DepthStencilKeyMetal
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    std::uint8_t invertProjection;
    std::uint8_t depthPresent;
    std::uint8_t stencilPresent;
    std::uint8_t zero[5];
};

// The sampling fields of a texture record, compared byte for byte.
struct SamplerKeyMetal
{
    std::uint32_t zero;
    std::uint8_t filterMode;  // 0 point, 1 bilinear, 2 trilinear
    std::uint8_t wrapMode;    // 0 repeat, 1 clamp
    std::uint8_t anisotropy;  // 0 off
    std::uint8_t flags;       // bit 0: the texture has mip maps
};

// The device's vertex declaration: the layout it was made for.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelLayout& layout) : m_Layout(layout) {}
    const ChannelInfo& Channel(int channel) const { return m_Layout.channels[channel]; }

private:
    VertexChannelLayout m_Layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { ClearDeclarations(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The frame's command buffer and the open encoder.
struct CommandContextMetal
{
    MTLCommandBuffer* commandBuffer = nullptr;  // owned reference
    MTLRenderCommandEncoder* renderEncoder = nullptr;  // owned reference
    bool parallel = false;  // never requested on this device
    MTLRenderPassDescriptor* passDescriptor = nullptr;  // owned

    void NewCommandBuffer(MTLCommandQueue* queue);
    void Commit(bool wait);
    void BeginEncoder(const MTLRenderPassDescriptor& descriptor, bool parallelEncoder);
    void EndEncoder();
};

// The shell's device the Metal device was made with (null before).
MTLDevice* GetGfxMetalDevice();

// Frame numbers: the counter the device advances at each frame start, and
// the last frame whose command buffer the GPU completed.
std::int32_t GetMetalFrameCounter();
std::int32_t GetMetalLastCompletedFrame();

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal();
    ~GfxDeviceMetal() override;

    static void InitCaps(GraphicsCaps& caps, MTLDevice& device);

#define GFX_PURE(result, name, parameters, arguments) result name parameters override;
#define GFX_BASE(result, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE

    void InvalidateState() override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                      std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override;

    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;

    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                              const GfxTextureUploadDesc& desc) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    SparseTileSize CreateSparseTexture(TextureID, int, int, int, int, int) override { return {1, 1}; }
    int QueryHookC() override { return 0; }
    bool QueryHookD(std::uint32_t) override { return false; }

    // Frames and passes.
    void EnsureCommandBuffer();
    void StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void SubmitFrame();
    // Applies a setup without the change test (the shell binds the back
    // buffer through it).
    void ApplyRenderTargets(const RenderTargetSetup& setup);
    void BeginRenderPass(std::uint32_t clearFlags, const float color[4], int stencil, float depth);
    void EnsureRenderPass();
    void EndRenderPass();
    bool IsRenderPassOpen() const { return m_PassOpen; }
    const RenderTargetSetup& GetCurrentSetup() const { return m_Setup; }
    CommandContextMetal& GetCommandContext() { return m_Context; }
    MTLRenderCommandEncoder* GetRenderEncoder() const { return m_Context.renderEncoder; }
    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }
    const RectInt& GetAppliedScissor() const { return m_AppliedScissor; }

    // State objects. The key of a draw from the bound programs and states,
    // the current targets and the draw's layout.
    PipelineKeyMetal MakePipelineKey(const VertexDeclaration* declaration, const ChannelAssignments& channels,
                                     const GfxVertexStream* streams, int streamCount) const;
    MTLRenderPipelineState* GetPipelineState(const PipelineKeyMetal& key);
    MTLDepthStencilState* GetDepthStencilState(const DepthStencilKeyMetal& key);
    void ApplyDepthStencilAndRaster();
    // Binds programs for the pipeline key (the draw code sets them).
    void SetBoundPrograms(GpuProgramMetal* vertex, GpuProgramMetal* fragment);
    // Drops every cached pipeline that names the program or declaration, so
    // that an object made later at the same address meets none of them.
    void ForgetPipelinesOf(const void* programOrDeclaration);
    std::size_t PipelineCacheSize() const { return m_Pipelines.size(); }

    // Textures.
    bool BindTexture(int stage, int textureUnit, int samplerUnit, TextureID texture, MTLRenderCommandEncoder* encoder);
    MTLSamplerState* GetSamplerState(const SamplerKeyMetal& key);
    // dataSize bounds every read of data (face f starts at f x faceBytes).
    void UploadTextureMetal(TextureID texture, int dimension, int format, const std::uint8_t* data,
                            std::size_t dataSize, std::uint32_t faceBytes, int width, int height, int depth,
                            int mipCount, int colorSpace);

    // Writes a stage's prepared values into its region of the current block.
    void WriteStageConstants(int stage, const GpuProgramParameters& parameters, const std::uint8_t* values);
    ConstantBufferRingMetal& GetConstantRing() { return m_Ring; }

    // A clear while a pass is open, drawn as a quad over the target.
    void DrawClearQuad(std::uint32_t clearFlags, const float color[4], float depth, int stencil);

    // Reads a rectangle (bottom-up, clipped to the target) of a surface into
    // an image of the readback format after the GPU finished; the command
    // buffer is gone afterwards. False when nothing could be read.
    bool ReadbackTargetMetal(const RenderSurfaceBase* surface, int x, int y, int width, int height, Image& image);
    // The next pass on the current targets loads what they hold.
    void KeepTargetContents();

    // The default attribute stream (four 1.0 floats at buffer index 5).
    MTLBuffer* GetDefaultAttributeBuffer() const { return m_DefaultAttributes; }

private:
    void ApplyViewport();
    void ApplyScissor();
    RectInt FlipForSystemSurface(const RectInt& rect) const;
    void ForgetTarget(const RenderSurfaceBase* surface);
    void ReleaseClearQuad();

    CommandContextMetal m_Context;
    ClearQuadMetal* m_ClearQuad = nullptr;  // owned, made at the first quad clear
    ConstantBufferRingMetal m_Ring;
    // False while the bound pass's constants do not fit in one ring buffer.
    bool m_ConstantsFit = true;
    GpuProgramMetal* m_BoundPrograms[6] = {};
    const GpuProgramParameters* m_BoundParameters[6] = {};

    std::map<PipelineKeyMetal, MTLRenderPipelineState*, BytewiseLess<PipelineKeyMetal>> m_Pipelines;
    std::map<DepthStencilKeyMetal, MTLDepthStencilState*, BytewiseLess<DepthStencilKeyMetal>> m_DepthStencilStates;
    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> m_RasterStates;
    std::map<SamplerKeyMetal, MTLSamplerState*, BytewiseLess<SamplerKeyMetal>> m_Samplers;

    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    int m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;

    MTLBuffer* m_VertexBuffers[4] = {};
    int m_VertexBufferOffsets[4] = {-1, -1, -1, -1};
    MTLRenderPipelineState* m_CurrentPipeline = nullptr;
    TextureID m_BoundTextures[6][32] = {};
    VertexDeclarationCacheMetal m_Declarations;

    RectInt m_Viewport;
    RectInt m_Scissor;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    RenderTargetSetup m_Setup;
    bool m_PassOpen = false;

    MTLBuffer* m_DefaultAttributes = nullptr;  // owned reference
    ChannelInfo m_DefaultChannel;
    int m_BackBufferFrame = -1;
    bool m_FrontFaceFlip = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
};

// The shell's back-buffer binding: the main display's surfaces, load and
// store actions 0, applied on the real device when it is the Metal one.
void BindMainDisplayBackBuffer();

// Row 16 of the creator table: null when the shell has no Metal device.
GfxDevice* CreateGfxDeviceMetal(int renderer);
