#pragma once
// Value types and device-owned records that the graphics device interface
// passes around. Small on purpose: GfxDevice.h includes it, and many files
// include that.

#include <cstdint>

// Texture and compute buffer ids: process-wide counters, never reused, 0 = none.
using TextureID = std::uint32_t;
using ComputeBufferID = std::uint32_t;

// Renderer ids.
constexpr int kGfxRendererNone = 4;
constexpr int kGfxRendererOpenGLES20 = 8;
constexpr int kGfxRendererOpenGLES3x = 11;
constexpr int kGfxRendererMetal = 16;
constexpr int kGfxRendererOpenGLCore = 17;

// Clear flags.
constexpr std::uint32_t kGfxClearColor = 1;
constexpr std::uint32_t kGfxClearDepth = 2;
constexpr std::uint32_t kGfxClearStencil = 4;
constexpr std::uint32_t kGfxClearAll = 7;

// Topologies of draw records.
constexpr int kPrimitiveTriangles = 0;
constexpr int kPrimitiveTriangleStrip = 1;
constexpr int kPrimitiveQuads = 2;
constexpr int kPrimitiveLines = 3;
constexpr int kPrimitiveLineStrip = 4;
constexpr int kPrimitivePoints = 5;

// x, y, width, height.
struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Descriptors of the interned state objects. Equal descriptors give the same
// device object, so they are compared bytewise: keep them free of padding.
struct GfxBlendState
{
    std::uint8_t renderTargetWriteMask = 15;
    std::uint8_t srcBlend = 1;  // one
    std::uint8_t dstBlend = 0;  // zero
    std::uint8_t srcBlendAlpha = 1;
    std::uint8_t dstBlendAlpha = 0;
    std::uint8_t blendOp = 0;
    std::uint8_t blendOpAlpha = 0;
    std::uint8_t alphaToMask = 0;
};

struct GfxDepthState
{
    std::uint8_t depthWrite = 1;
    std::uint8_t padding[3] = {};
    std::int32_t depthFunc = 4;  // less or equal
};

struct GfxStencilState
{
    std::uint8_t stencilEnable = 0;
    std::uint8_t readMask = 255;
    std::uint8_t writeMask = 255;
    std::uint8_t padding = 0;
    // Front faces then back faces: compare function, pass, fail, depth fail.
    std::uint8_t stencilFuncFront = 8;
    std::uint8_t stencilPassOpFront = 0;
    std::uint8_t stencilFailOpFront = 0;
    std::uint8_t stencilZFailOpFront = 0;
    std::uint8_t stencilFuncBack = 8;
    std::uint8_t stencilPassOpBack = 0;
    std::uint8_t stencilFailOpBack = 0;
    std::uint8_t stencilZFailOpBack = 0;
};

struct GfxRasterState
{
    std::int32_t cullMode = 2;  // back
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
};

// The interned state objects: each keeps the descriptor it was made from;
// devices derive their own records from them.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
};

struct DeviceStencilState
{
    GfxStencilState sourceState;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// A device-owned vertex or index buffer. Devices derive their own record
// from it; the base keeps the live-buffer lists through the two links.
enum class GfxBufferKind : int
{
    Vertex = 0,
    Index = 1,
};

struct GfxBuffer
{
    GfxBufferKind kind = GfxBufferKind::Vertex;
    int usage = 0;
    std::uint32_t size = 0;
    GfxBuffer* previous = nullptr;
    GfxBuffer* next = nullptr;
};

// One vertex stream of a draw.
struct GfxVertexStream
{
    GfxBuffer* buffer = nullptr;
    std::uint32_t stride = 0;
};

// The programs of a pass, their parameter records and prepared values, by
// stage 1 to 5 (index 0 is never used). A program that holds every stage
// (a GLSL program) sits at the first stage it serves.
class GpuProgram;
class GpuProgramParameters;
constexpr int kGpuProgramStageSlots = 6;
struct GpuProgramSet
{
    GpuProgram* programs[kGpuProgramStageSlots] = {};
};
struct GpuProgramParameterRecords
{
    const GpuProgramParameters* parameters[kGpuProgramStageSlots] = {};
};
// What SetShadersThreadable's prepared values point at.
struct GpuProgramPreparedValues
{
    const std::uint8_t* values[kGpuProgramStageSlots] = {};
};

// One draw record of DrawBuffers (instance count 0 counts as 1).
struct DrawBuffersRange
{
    std::int32_t topology = kPrimitiveTriangles;
    std::uint32_t firstIndexByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t baseVertex = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t instanceCount = 0;
};

// One texture binding of SetTextures.
struct GfxTextureBinding
{
    std::int32_t textureUnit = 0;
    std::int32_t samplerUnit = -1;
    TextureID texture = 0;
};

// The common fields of a render surface; device records may be larger
// (RenderSurfaceStructMemorySize).
// Creation flags (RenderSurfaceBase::flags) both devices read.
constexpr std::uint32_t kSurfaceFlagMipMaps = 1u << 1;
constexpr std::uint32_t kSurfaceFlagSRGB = 1u << 2;
constexpr std::uint32_t kSurfaceFlagPlaceholder = 1u << 6;  // no storage behind it
constexpr std::uint32_t kSurfaceFlagAutoMipMaps = 1u << 7;  // mips made after rendering

// Zeroed at allocation except the sample count (1) and the colour flag.
struct RenderSurfaceBase
{
    TextureID textureID;
    std::int32_t width;
    std::int32_t height;
    std::int32_t volumeDepth;  // 1 for depth surfaces
    std::int32_t samples;
    std::uint32_t flags;
    std::int32_t dim;
    std::uint8_t loadAction;
    std::uint8_t storeAction;
    std::uint8_t colorSurface;
    std::uint8_t backBuffer;
};

// What callers hold: the surface pointer, cleared when the surface is destroyed.
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

constexpr int kMaxColorRenderTargets = 8;

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    std::int32_t colorCount = 0;
    std::int32_t mipLevel = 0;
    std::int32_t cubemapFace = -1;
    std::int32_t depthSlice = 0;
    std::uint32_t flags = 0;
    std::uint8_t colorLoadAction[kMaxColorRenderTargets] = {};
    std::uint8_t colorStoreAction[kMaxColorRenderTargets] = {};
    std::uint8_t depthLoadAction = 0;
    std::uint8_t depthStoreAction = 0;
    // The threaded device records the setup byte for byte: named, the two
    // bytes that would pad it to its alignment are zero rather than whatever
    // the caller's stack held.
    std::uint8_t reserved[2] = {};
};

// The tile size CreateSparseTexture answers.
struct SparseTileSize
{
    int width = 1;
    int height = 1;
};

// Sizes of the texture upload operations (the pixel data sits beside them).
struct GfxTextureUploadDesc
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 1;  // slices of arrays, depth of volumes
    std::int32_t format = 0;
    std::int32_t mipCount = 1;
    std::uint32_t uploadFlags = 0;
    std::int32_t usageMode = 0;
    std::int32_t colorSpace = 0;
};

// Texture sampling settings of SetTextureParams.
struct GfxTextureParams
{
    std::int32_t dimension = 2;
    std::int32_t filterMode = 1;
    std::int32_t wrapMode = 0;
    std::int32_t anisoLevel = 1;
    std::uint8_t hasMipMaps = 0;
    std::uint8_t shadowCompare = 0;
    std::uint8_t padding[2] = {};
    std::uint32_t unusedSetting = 0;
    float mipBias = 0.0f;
};

// Shapes of DrawImmediateShape.
enum class ImmediateShape : int
{
    Cube = 0,
    Dodecahedron = 1,
};

// Geometry jobs: one record per job, its function called with the record.
struct GeometryJobData;
using GeometryJobFunc = void (*)(GeometryJobData* record);

// A fence id of the geometry-job slots; 0 means none.
using GeometryJobFenceID = std::uint32_t;

// The callback of IssuePluginEvent.
using PluginRenderEventFunc = void (*)(int eventID);

// One asynchronous render command record run by ExecuteAsync.
struct GfxDeviceAsyncCommand;
using GfxDeviceAsyncCommandFunc = void (*)(GfxDeviceAsyncCommand* record, const void* userData);
