#pragma once
// The OpenGL ES (and desktop OpenGL core) graphics device. It owns the GL
// entry points, the state cache, the texture records, the buffer pool and one
// framebuffer state per GL context it has been made current on.
//
// Driven by one thread at a time: the thread owning the context (the main
// thread, or the render worker behind the threaded client).

#include "Runtime/GfxDevice/BoundStateCounter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <map>
#include <string>
#include <memory>
#include <vector>

// Context levels: 0 none, 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with the
// extension pack, 5 OpenGL 2.1, 6 to 13 OpenGL core 3.2 to 4.5.
using ContextLevelGLES = int;

// The level a renderer id asks for; esApi is the shell's requested ES API.
ContextLevelGLES RequestedContextLevel(int renderer, int esApi);
// " <OpenGL ES 3.0>", with " (no extensions)" inside when clamped.
std::string ContextLevelName(ContextLevelGLES level, bool clamped);

// Where a program takes one of its built-in matrices: a uniform location, or
// an offset in one of its constant buffers; negative when it does not use it.
struct BuiltinMatrixSlotGLES
{
    int location = -1;
    bool vectorArray = false;  // declared as four vectors
    int constantBuffer = -1;   // id, with its size
    int constantBufferSize = 0;
    int offset = 0;
};

// The six built-in matrices: model-view-projection, model-view, world,
// inverse world, transposed model-view, transposed inverse model-view.
constexpr int kBuiltinMatrixSlotCount = 6;
struct ProgramBuiltinsGLES
{
    BuiltinMatrixSlotGLES matrices[kBuiltinMatrixSlotCount];
};

class GlslGpuProgramGLES;
class TransformFeedbackSkinningGLES;
class ComputeGLES;
class VertexDeclarationCacheGLES;
class GpuProgramParameters;

class GfxDeviceGLES : public GfxThreadableDevice, public GfxBoundStateCounter
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    bool Init(ContextLevelGLES level);

#define GFX_PURE(result, name, parameters, arguments) result name parameters override;
#define GFX_BASE(result, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE

    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    int GetDeviceLevel() const override { return m_Level; }
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    std::uint32_t GetValueStagesRead(const GpuProgramSet& programs) const override;
    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;

    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID texture) override;
    void SetStereoTarget(bool rightEye) override;

    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                              const GfxTextureUploadDesc& desc) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureSlice(TextureID source, int sourceSlice, int sourceMip, TextureID destination,
                          int destinationSlice, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceSlice, int sourceMip, const RectInt& sourceRect,
                           TextureID destination, int destinationSlice, int destinationMip, int destinationX,
                           int destinationY) override;

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                      std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;

    bool HandleInvalidState() override;
    void Flush() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void SetCurrentContext(void* nativeContext) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    int QueryHookC() override { return 0; }
    bool QueryHookD(std::uint32_t) override { return false; }
    int GetCurrentFramebufferName() const { return 0; }
    void SetLineSmooth(bool enable);

    // The parts, for the framebuffer state, the copies and tests.
    DispatchTableGLES& Api() { return *m_Api; }
    DeviceStateGLES& State() { return *m_DeviceState; }
    TexturesGLES& Textures() { return *m_Textures; }
    FramebufferGLES& GetCurrentFramebuffer() { return m_Current->framebuffer; }
    std::size_t ContextCount() const { return m_Contexts.size(); }
    void QueueMipGeneration(RenderSurface* surface);
    void GenerateQueuedMipMaps();

    // The built-in matrix table of the bound program (null: none). Not owned.
    void SetProgramBuiltins(const ProgramBuiltinsGLES* builtins) { m_ProgramBuiltins = builtins; }
    // Makes the program current and sends the prepared values that changed.
    void ApplyGpuProgram(GlslGpuProgramGLES& program, const GpuProgramParameters& parameters,
                         const std::uint8_t* values);
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void CreateConstantBuffer(int propertyID, int size, const void* data) override;
    void UpdateConstantBuffer(std::uint32_t bufferID, std::uint32_t size, const void* data) override;

    // GL object labels of the named objects (nothing where GL has no labels).
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    SparseTileSize CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                       int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data,
                                 int dataSize, int dataRowPitch) override;

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override;
    void SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer) override;
    TransformFeedbackSkinningGLES& Skinning() { return *m_Skinning; }

    ComputeProgram* CreateComputeProgram(const std::uint8_t* code, std::uint32_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelBindings& kernel,
                                        ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                        bool updateOnly) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter, std::uint32_t count,
                           const void* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& resources) override;
    void DispatchComputeProgram(ComputeProgram* program, std::uint32_t threadGroupsX, std::uint32_t threadGroupsY,
                                std::uint32_t threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID argumentBuffer,
                                        std::uint32_t argumentOffset) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset) override;
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeBufferID* outIDs) override;
    void DestroyComputeConstantBuffers(int count, const ComputeBufferID* ids) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, const std::uint32_t* sizes,
                                      const void* const* data, const ComputeBindingTables& bindings) override;
    void CreateComputeBuffer(ComputeBufferID id, std::uint32_t count, std::uint32_t stride,
                             std::uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, std::uint32_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, std::uint32_t size) override;
    void SetComputeBufferCounter(ComputeBufferID id, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    ComputeGLES& Compute() { return *m_Compute; }

    // Storage and copies of render surfaces and textures.
    void ProbeRenderTextureFormats();
    int GetUploadFormat(int format) const;
    std::size_t UploadTextureWithConversion(TextureGLES& record, int format, const std::uint8_t* data,
                                            std::size_t dataSize, std::size_t faceStride, int width, int height,
                                            int depth, int mipCount, bool sRGB);
    void UploadTextureSubImageWithConversion(GLuint name, int format, const std::uint8_t* data, int mipLevel, int x,
                                             int y, int width, int height);
    void CreateColorSurfaceStorage(RenderSurface* surface, std::uint32_t formatRow);
    void CreateDepthSurfaceStorage(RenderSurface* surface, std::uint32_t formatRow);
    void AliasSurfaceStorage(RenderSurface* surface, TextureID texture);
    void DestroyRenderSurfaceStorage(RenderSurface* surface);
    RenderSurface* CreatePlaceholderSurface(bool colorSurface, int width, int height, bool backBuffer);
    TextureID RegisterExternalTexture(RenderSurface* surface, GLuint name);
    // A surface over GL storage the shell made (surface null: a new one).
    struct ExternalSurfaceDesc
    {
        int width = 1, height = 1, samples = 1;
        bool backBuffer = false;
    };
    RenderSurface* CreateExternalRenderSurface(RenderSurface* surface, bool colorSurface, int dimension,
                                               TextureID texture, GLuint renderbuffer, int renderTextureFormat,
                                               std::uint32_t flags, const ExternalSurfaceDesc& desc);
    bool NeedsResolve(const RenderSurface* source, const RenderSurface* destination);
    void ResolveColorSurfaceInto(RenderSurface* destination, RenderSurface* source);
    RenderSurface* CreateResolveSurface(RenderSurface* source, const RenderSurface* destination);
    void ReleaseResolveSurface(RenderSurface* surface);

private:
    struct SavedFramebuffers;
    ContextGLES& ContextFor(const void* nativeContext);
    void PrepareRenderSurface(RenderSurface* surface);
    void CreateSurfaceStorage(RenderSurface* surface);
    GLuint CreateRenderbuffer(int samples, std::uint32_t row, int width, int height);
    void GrabInto(RenderSurface* destination, int x, int y, int width, int height);
    bool Readback(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    void SetupVertexAttributes(const ChannelAssignments& channels, const VertexDeclaration& declaration,
                               const GfxVertexStream* streams, int streamCount, int baseVertex, int maxVertexCount);
    void SetUpVertexAttributesAfresh(const ChannelAssignments& channels, const VertexChannelLayout& layout,
                                     const GfxVertexStream* streams, int streamCount, int baseVertex,
                                     int maxVertexCount);
    void UploadMatrix(const BuiltinMatrixSlotGLES& slot, const Matrix4x4f& matrix);
    void ApplyFrontFace();
    GLContextOwnerGLES Owner() const;

    ContextLevelGLES m_Level = 0;
    // The process's one caps object, read on every draw without the call.
    const GraphicsCaps* m_Caps;
    std::unique_ptr<DispatchTableGLES> m_Api;
    std::unique_ptr<DeviceStateGLES> m_DeviceState;
    std::unique_ptr<TexturesGLES> m_Textures;
    std::unique_ptr<BufferManagerGLES> m_Buffers;
    std::unique_ptr<ConstantBufferSetGLES> m_ConstantBuffers;
    std::unique_ptr<VertexDeclarationCacheGLES> m_VertexDeclarations;
    std::unique_ptr<TransformFeedbackSkinningGLES> m_Skinning;
    std::unique_ptr<ComputeGLES> m_Compute;
    std::map<const void*, std::unique_ptr<ContextGLES>> m_Contexts;
    ContextGLES* m_Current = nullptr;
    ContextGLES* m_Master = nullptr;
    const void* m_CurrentNative = nullptr;
    std::vector<RenderSurface*> m_MipQueue;
    const ProgramBuiltinsGLES* m_ProgramBuiltins = nullptr;
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    // The current program's parameter records (owned by its sub-program).
    const GpuProgramParameters* m_CurrentParameters = nullptr;
    std::uint32_t m_MatrixDirty = 7;  // world 1, view 2, projection 4
    bool m_FrontFaceFlip = false;
    // What the last vertex attribute setup read (the channel assignments and
    // layout bytes, each stream's buffer name and stride) and the dispatch
    // table's attribute generation right after it; 0 while none is kept.
    struct AttributeSetupMemo
    {
        std::uint64_t generation = 0;
        std::uint8_t channels[36] = {};
        std::uint8_t layout[32] = {};
        std::uint32_t names[4] = {};
        std::uint32_t strides[4] = {};
        int streamCount = 0;
        int baseVertex = 0;
    };
    AttributeSetupMemo m_AttributeMemo;
};

GfxDevice* CreateGfxDeviceGLES(int renderer);

// Which render-texture formats can be rendered to, by trial where it matters.
void ProbeRenderTextureFormatsGLES(DispatchTableGLES& api, GraphicsCaps& caps);
