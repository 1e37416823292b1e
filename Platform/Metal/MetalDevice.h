#pragma once
// Stand-in for the platform's GPU interface: the device and the answers tests
// give it, buffers and textures in CPU memory, the command queue, command
// buffers on a simulated GPU timeline, and the blit and render encoders.
//
// Encoders record commands; the GPU runs them when its timeline reaches the
// command buffer, moving the data on CPU memory (load and store actions,
// resolves by averaging, copies, mipmaps). Every encoder command is logged on
// the device. What the platform's validation layer reports (a second open
// encoder, a region outside its texture, a CPU write to a resource that an
// unfinished command buffer uses) goes to the device's validation log.
//
// Timeline: automatic by default (a committed buffer completes at once), or
// manual, advanced by tests; a wait completes everything up to the buffer
// waited for. Completion handlers run, in commit order, on the device's own
// completion thread. Nothing sleeps.
//
// Thread contract: a command buffer and its encoders are used by one thread;
// the queue, the device's logs and the timeline may be used from any thread.

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalStates.h"
#include "Runtime/Core/Threads/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Pixel formats of the stand-in (its own numbering).
enum class MTLPixelFormat : std::uint32_t
{
    Invalid = 0,
    A8Unorm,
    R8Unorm,
    R8Unorm_sRGB,
    RG8Unorm,
    RGBA8Unorm,
    RGBA8Unorm_sRGB,
    BGRA8Unorm,
    BGRA8Unorm_sRGB,
    R16Unorm,
    R16Float,
    RG16Float,
    RGBA16Float,
    R32Float,
    RG32Float,
    RGBA32Float,
    R32Uint,
    RG32Uint,
    RGBA32Uint,
    B5G6R5Unorm,
    ABGR4Unorm,
    A1BGR5Unorm,
    RGB10A2Unorm,
    RG11B10Float,
    Depth32Float,
    Stencil8,
    PVRTC_RGB_2BPP,
    PVRTC_RGB_2BPP_sRGB,
    PVRTC_RGBA_2BPP,
    PVRTC_RGBA_2BPP_sRGB,
    PVRTC_RGB_4BPP,
    PVRTC_RGB_4BPP_sRGB,
    PVRTC_RGBA_4BPP,
    PVRTC_RGBA_4BPP_sRGB,
    EAC_R11Unorm,
    EAC_R11Snorm,
    EAC_RG11Unorm,
    EAC_RG11Snorm,
    EAC_RGBA8,
    EAC_RGBA8_sRGB,
    ETC2_RGB8,
    ETC2_RGB8_sRGB,
    ETC2_RGB8A1,
    ETC2_RGB8A1_sRGB,
    ASTC_4x4_LDR,
    ASTC_4x4_sRGB,
    ASTC_5x5_LDR,
    ASTC_5x5_sRGB,
    ASTC_6x6_LDR,
    ASTC_6x6_sRGB,
    ASTC_8x8_LDR,
    ASTC_8x8_sRGB,
    ASTC_10x10_LDR,
    ASTC_10x10_sRGB,
    ASTC_12x12_LDR,
    ASTC_12x12_sRGB,
};

// Bytes of one block and the block's size in pixels (1 x 1 for plain formats).
struct MTLFormatInfo
{
    std::uint32_t blockBytes = 0;
    std::uint32_t blockWidth = 1;
    std::uint32_t blockHeight = 1;
    // PVRTC: the smallest level is two blocks wide and high.
    std::uint32_t minimumBlocks = 1;
};
MTLFormatInfo MTLGetFormatInfo(MTLPixelFormat format);
// Plain formats a pass can render into (no blocks, no alpha-only).
bool MTLIsRenderableFormat(MTLPixelFormat format);

enum class MTLTextureType : std::uint32_t
{
    Type2D,
    Type2DArray,
    Type2DMultisample,
    TypeCube,
    Type3D,
};

struct MTLOrigin
{
    std::uint32_t x = 0, y = 0, z = 0;
};
struct MTLSize
{
    std::uint32_t width = 1, height = 1, depth = 1;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

struct MTLTextureDescriptor
{
    MTLTextureType textureType = MTLTextureType::Type2D;
    MTLPixelFormat pixelFormat = MTLPixelFormat::RGBA8Unorm;
    std::uint32_t width = 1, height = 1, depth = 1;
    std::uint32_t mipmapLevelCount = 1;
    std::uint32_t arrayLength = 1;
    std::uint32_t sampleCount = 1;
};

class MTLDevice;
class MTLCommandBuffer;
struct MTLDrawCall;

// Anything a command buffer can use; remembers the unfinished buffers that do.
class MTLResource : public MTLObject
{
public:
    explicit MTLResource(MTLDevice& device) : m_Device(device) {}
    MTLDevice& device() const { return m_Device; }
    // The newest commit that uses it (0: none); tests and the hazard check.
    std::uint64_t lastUse() const { return m_LastUse.load(); }
    void NoteUse(std::uint64_t commit);

protected:
    // Reports a CPU write while an unfinished command buffer uses it.
    void CheckCPUWrite(const char* what) const;

private:
    MTLDevice& m_Device;
    std::atomic<std::uint64_t> m_LastUse{0};
};

class MTLBuffer : public MTLResource
{
public:
    MTLBuffer(MTLDevice& device, std::size_t length);
    void* contents() { return m_Bytes.data(); }
    std::size_t length() const { return m_Bytes.size(); }
    // The CPU says it wrote this range (checked against unfinished work).
    void didModifyRange(std::size_t offset, std::size_t length);

private:
    std::vector<std::uint8_t> m_Bytes;
};

class MTLTexture : public MTLResource
{
public:
    MTLTexture(MTLDevice& device, const MTLTextureDescriptor& descriptor);

    const MTLTextureDescriptor& descriptor() const { return m_Descriptor; }
    MTLPixelFormat pixelFormat() const { return m_Descriptor.pixelFormat; }
    std::uint32_t width() const { return m_Descriptor.width; }
    std::uint32_t height() const { return m_Descriptor.height; }
    std::uint32_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    std::uint32_t sampleCount() const { return m_Descriptor.sampleCount; }
    // Slices: array layers times six for cubes.
    std::uint32_t sliceCount() const;
    std::uint32_t LevelWidth(std::uint32_t level) const;
    std::uint32_t LevelHeight(std::uint32_t level) const;
    std::uint32_t LevelDepth(std::uint32_t level) const;
    // Bytes of one row of blocks and of one image of a level (one sample).
    std::uint32_t BytesPerRow(std::uint32_t level) const;
    std::uint32_t BytesPerImage(std::uint32_t level) const;

    // CPU copies of a region of one level and slice; out-of-range regions are
    // reported and copy nothing. Block formats take whole blocks.
    void replaceRegion(const MTLRegion& region, std::uint32_t level, std::uint32_t slice, const void* bytes,
                       std::uint32_t bytesPerRow, std::uint32_t bytesPerImage);
    void getBytes(void* bytes, std::uint32_t bytesPerRow, std::uint32_t bytesPerImage, const MTLRegion& region,
                  std::uint32_t level, std::uint32_t slice) const;

    // The storage of one level and slice: every sample of a pixel together.
    std::vector<std::uint8_t>& Storage(std::uint32_t level, std::uint32_t slice);
    const std::vector<std::uint8_t>& Storage(std::uint32_t level, std::uint32_t slice) const;
    bool CheckRegion(const MTLRegion& region, std::uint32_t level, std::uint32_t slice, const char* what) const;

private:
    // Calls copy with the stored offset, the caller's offset and the bytes of
    // each row of blocks the region covers.
    void ForEachRegionRow(const MTLRegion& region, std::uint32_t level, std::uint32_t bytesPerRow,
                          std::uint32_t bytesPerImage,
                          const std::function<void(std::size_t, std::size_t, std::size_t)>& copy) const;

    MTLTextureDescriptor m_Descriptor;
    std::vector<std::vector<std::uint8_t>> m_Images;  // level-major within slice
};

// What a don't-care action leaves: a pattern no real contents look like.
constexpr std::uint8_t kMTLPoisonByte = 0xCD;

enum class MTLLoadAction : std::uint32_t
{
    DontCare,
    Load,
    Clear,
};
enum class MTLStoreAction : std::uint32_t
{
    DontCare,
    Store,
    MultisampleResolve,
    StoreAndMultisampleResolve,
};

struct MTLRenderPassAttachment
{
    MTLRef<MTLTexture> texture;
    std::uint32_t level = 0;
    std::uint32_t slice = 0;
    MTLLoadAction loadAction = MTLLoadAction::DontCare;
    MTLStoreAction storeAction = MTLStoreAction::DontCare;
    MTLRef<MTLTexture> resolveTexture;
    std::uint32_t resolveLevel = 0;
    std::uint32_t resolveSlice = 0;
};

constexpr int kMTLMaxColorAttachments = 8;

struct MTLRenderPassDescriptor
{
    MTLRenderPassAttachment colorAttachments[kMTLMaxColorAttachments];
    float clearColors[kMTLMaxColorAttachments][4] = {};
    MTLRenderPassAttachment depthAttachment;
    double clearDepth = 1.0;
    MTLRenderPassAttachment stencilAttachment;
    std::uint32_t clearStencil = 0;
};

class MTLCommandEncoder : public MTLObject
{
public:
    void endEncoding();
    bool isEnded() const { return m_Ended; }

protected:
    MTLCommandEncoder(MTLCommandBuffer& buffer, const char* kind);
    // What the GPU does as the encoder ends (a pass's store actions).
    virtual std::function<void()> EndWork() { return [] {}; }
    // Logs the command and keeps what the GPU will do for it.
    void Encode(const std::string& line, std::function<void()> work);
    void Use(MTLResource* resource);
    MTLCommandBuffer& m_Buffer;

private:
    const char* m_Kind;
    bool m_Ended = false;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer& buffer) : MTLCommandEncoder(buffer, "blit") {}

    void copyFromTexture(MTLTexture* source, std::uint32_t sourceSlice, std::uint32_t sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize size, MTLTexture* destination, std::uint32_t destinationSlice,
                         std::uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void copyFromBuffer(MTLBuffer* source, std::size_t offset, std::uint32_t bytesPerRow, std::uint32_t bytesPerImage,
                        MTLSize size, MTLTexture* destination, std::uint32_t slice, std::uint32_t level,
                        MTLOrigin origin);
    void copyFromTexture(MTLTexture* source, std::uint32_t slice, std::uint32_t level, MTLOrigin origin, MTLSize size,
                         MTLBuffer* destination, std::size_t offset, std::uint32_t bytesPerRow,
                         std::uint32_t bytesPerImage);
    // Each level the box filter of the one above (plain formats of 8-bit
    // channels or half and full floats).
    void generateMipmapsForTexture(MTLTexture* texture);
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLRenderCommandEncoder(MTLCommandBuffer& buffer, const MTLRenderPassDescriptor& pass);

    void setViewport(double x, double y, double width, double height, double znear, double zfar);
    void setScissorRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

    // State for the draws that follow; each call is logged.
    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(std::uint32_t value);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    void setTriangleFillMode(MTLTriangleFillMode mode);
    void setVertexBuffer(MTLBuffer* buffer, std::size_t offset, std::uint32_t index);
    void setFragmentBuffer(MTLBuffer* buffer, std::size_t offset, std::uint32_t index);
    void setVertexTexture(MTLTexture* texture, std::uint32_t index);
    void setFragmentTexture(MTLTexture* texture, std::uint32_t index);
    void setVertexSamplerState(MTLSamplerState* sampler, std::uint32_t index);
    void setFragmentSamplerState(MTLSamplerState* sampler, std::uint32_t index);

    // Draws are validated against the pass and the bound state (a pipeline,
    // its attachment formats and sample count, a buffer behind every vertex
    // attribute the vertex function reads, vertex and index ranges inside
    // their buffers); a refused draw is reported and encodes nothing. The GPU
    // rasterises a draw's triangles with the state bound when it was encoded.
    void drawPrimitives(MTLPrimitiveType type, std::uint32_t vertexStart, std::uint32_t vertexCount,
                        std::uint32_t instanceCount = 1);
    void drawIndexedPrimitives(MTLPrimitiveType type, std::uint32_t indexCount, MTLIndexType indexType,
                               MTLBuffer* indexBuffer, std::size_t indexBufferOffset, std::uint32_t instanceCount = 1,
                               std::int32_t baseVertex = 0);

    // What is bound now (tests).
    MTLRenderPipelineState* CurrentPipelineState() const { return m_Pipeline.get(); }
    MTLDepthStencilState* CurrentDepthStencilState() const { return m_DepthStencil.get(); }
    MTLTexture* BoundFragmentTexture(std::uint32_t index) const;
    MTLSamplerState* BoundFragmentSampler(std::uint32_t index) const;
    MTLBuffer* BoundVertexBuffer(std::uint32_t index) const;
    const MTLRenderPassDescriptor& Pass() const { return m_Pass; }

protected:
    std::function<void()> EndWork() override;

private:
    struct BufferBinding
    {
        MTLRef<MTLBuffer> buffer;
        std::size_t offset = 0;
    };
    bool ValidateDraw(const char* what, std::uint32_t firstVertex, std::uint32_t vertexCount,
                      std::uint32_t instanceCount);
    void UseBoundResources();
    // Hands the GPU a copy of the bound state with the draw's own fields.
    void EncodeDraw(const std::string& line, const std::function<void(MTLDrawCall&)>& fill);

    MTLRenderPassDescriptor m_Pass;
    MTLRef<MTLRenderPipelineState> m_Pipeline;
    MTLRef<MTLDepthStencilState> m_DepthStencil;
    BufferBinding m_VertexBuffers[kMTLMaxBufferArguments];
    BufferBinding m_FragmentBuffers[kMTLMaxBufferArguments];
    MTLRef<MTLTexture> m_VertexTextures[kMTLMaxBufferArguments];
    MTLRef<MTLTexture> m_FragmentTextures[kMTLMaxBufferArguments];
    MTLRef<MTLSamplerState> m_VertexSamplers[kMTLMaxBufferArguments];
    MTLRef<MTLSamplerState> m_FragmentSamplers[kMTLMaxBufferArguments];
    std::uint32_t m_StencilReference = 0;
    MTLCullMode m_CullMode = MTLCullMode::None;
    MTLWinding m_Winding = MTLWinding::Clockwise;
    float m_DepthBias[3] = {0, 0, 0};
    MTLTriangleFillMode m_FillMode = MTLTriangleFillMode::Fill;
    bool m_HasViewport = false;
    double m_Viewport[6] = {0, 0, 0, 0, 0, 1};
    bool m_HasScissor = false;
    std::uint32_t m_Scissor[4] = {0, 0, 0, 0};
};

enum class MTLCommandBufferStatus : std::uint32_t
{
    NotEnqueued,
    Enqueued,
    Committed,
    Completed,
};

class MTLCommandQueue;

class MTLCommandBuffer : public MTLObject
{
public:
    MTLCommandBuffer(MTLCommandQueue& queue);
    ~MTLCommandBuffer() override;

    void enqueue();
    void commit();
    void waitUntilCompleted();
    // Runs on the device's completion thread once the GPU has finished.
    void addCompletedHandler(std::function<void(MTLCommandBuffer*)> handler);
    MTLCommandBufferStatus status() const { return m_Status.load(); }
    // The drawable's present, run as the buffer completes.
    void presentDrawable(std::function<void()> present);

    // Autoreleased, like the platform's: the caller's pool owns them.
    MTLBlitCommandEncoder* blitCommandEncoder();
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& pass);

    MTLDevice& device() const;
    // 0 until committed, then the order of its commit on the device.
    std::uint64_t commitNumber() const { return m_CommitNumber; }

private:
    friend class MTLCommandEncoder;
    friend class MTLDevice;
    bool BeginEncoder(const char* kind);
    void EndEncoder();
    void RunOnGpu();

    MTLCommandQueue& m_Queue;
    std::atomic<MTLCommandBufferStatus> m_Status{MTLCommandBufferStatus::NotEnqueued};
    std::vector<std::function<void()>> m_Work;
    std::vector<std::function<void(MTLCommandBuffer*)>> m_Handlers;
    std::vector<MTLRef<MTLResource>> m_Used;
    bool m_EncoderOpen = false;
    std::uint64_t m_CommitNumber = 0;
};

class MTLCommandQueue : public MTLObject
{
public:
    explicit MTLCommandQueue(MTLDevice& device) : m_Device(device) {}
    // Autoreleased.
    MTLCommandBuffer* commandBuffer();
    MTLDevice& device() const { return m_Device; }

private:
    MTLDevice& m_Device;
};

class MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(std::string name = "Orvan Metal stand-in");
    ~MTLDevice() override;

    const std::string& name() const { return m_Name; }
    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(std::size_t length);
    MTLBuffer* newBufferWithBytes(const void* bytes, std::size_t length);
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    // Null with the error filled when the source does not compile.
    MTLLibrary* newLibraryWithSource(const std::string& source, const MTLCompileOptions& options, MTLError* error);
    // Null with the error filled when the descriptor is refused: no vertex
    // function or one of another stage, a vertex attribute the function reads
    // without a format, an attachment format nothing can render into, a
    // sample count the device does not take.
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor,
                                                                 MTLError* error);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor);
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor);
    // Objects of each kind made so far (tests).
    int PipelineStatesMade() const { return m_PipelineStatesMade.load(); }
    int SamplerStatesMade() const { return m_SamplerStatesMade.load(); }

    // Answers tests set. Without an answer the device does not respond to
    // the sample-count question (RespondsToSampleCountQuery false).
    bool RespondsToSampleCountQuery() const { return m_RespondsToSampleCount; }
    bool supportsTextureSampleCount(std::uint32_t count) const;
    bool supportsFeatureSet(std::uint32_t featureSet) const;
    void SetSampleCountAnswer(std::uint32_t count, bool supported);
    void SetFeatureSetAnswer(std::uint32_t featureSet, bool supported);

    // The timeline.
    void SetManualTimeline(bool manual);
    // Completes the next count committed buffers (all with -1); false when
    // fewer were waiting.
    bool AdvanceGpu(int count = 1);
    // Buffers committed but not yet completed.
    int PendingCommandBuffers() const;
    // Blocks until every completion handler so far has run.
    void WaitForCompletionHandlers();
    std::uint64_t CompletedCommitNumber() const { return m_Completed.load(); }

    // Logs.
    std::vector<std::string> CommandLog() const;
    void ClearCommandLog();
    std::vector<std::string> ValidationErrors() const;
    void ClearValidationErrors();
    void ReportValidationError(const std::string& message);
    void LogCommand(const std::string& line);

private:
    friend class MTLCommandBuffer;
    void Commit(MTLCommandBuffer& buffer);
    void CompleteUpTo(std::uint64_t commit);
    void CompletionLoop();

    std::string m_Name;
    std::atomic<int> m_PipelineStatesMade{0};
    std::atomic<int> m_SamplerStatesMade{0};
    bool m_RespondsToSampleCount = false;
    std::uint32_t m_SampleCountAnswers = 0;   // bit n: n samples supported
    std::uint32_t m_SampleCountAsked = 0;     // bit n: an answer was set
    std::uint64_t m_FeatureSets = ~0ull;

    mutable std::mutex m_Mutex;
    bool m_Manual = false;
    std::uint64_t m_CommitCounter = 0;
    std::deque<MTLCommandBuffer*> m_Pending;  // retained
    std::atomic<std::uint64_t> m_Completed{0};
    std::vector<std::string> m_CommandLog;
    std::vector<std::string> m_ValidationErrors;

    // The completion thread and what it has left to run.
    std::condition_variable m_HandlersChanged;
    std::deque<MTLCommandBuffer*> m_ToNotify;  // retained
    bool m_NotifyBusy = false;
    bool m_Quit = false;
    Thread m_CompletionThread;
    static void* CompletionEntry(void* device);
};

// The system's device: made at the first call and kept for the process
// (main thread). Tests may install one of their own (null: the next call
// makes one again), or make the system have none.
MTLDevice* MTLCreateSystemDefaultDevice();
// The process's device if one was made, without making it: a wait at exit
// must not start a device (and its completion thread) under the heap's end.
MTLDevice* MTLExistingSystemDefaultDevice();
void MTLSetSystemDefaultDevice(MTLDevice* device);
// False: the system has no device (the calls answer null).
void MTLSetSystemDefaultDeviceAvailable(bool available);
