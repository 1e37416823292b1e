#pragma once
// Stand-in for the platform's GPU interface: the immutable state objects
// (pipelines, depth-stencil and sampler states), the descriptors they are
// made from, and shader libraries with their functions.
//
// Descriptors are plain values the caller fills; the device copies what it is
// given into the state it makes, so a descriptor may be changed or dropped
// afterwards. Libraries come from source text: the compiler records each
// function's entry name, stage and the vertex attributes the source reads; a
// "#error" line fails compilation with a description and a reason naming the
// line, as the platform's compiler reports an error.
//
// Thread contract: states and libraries are immutable once made and may be
// used from any thread.

#include "Platform/Metal/MetalObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class MTLPixelFormat : std::uint32_t;

enum class MTLCompareFunction : std::uint32_t
{
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class MTLStencilOperation : std::uint32_t
{
    Keep,
    Zero,
    Replace,
    IncrementClamp,
    DecrementClamp,
    Invert,
    IncrementWrap,
    DecrementWrap,
};

enum class MTLBlendFactor : std::uint32_t
{
    Zero,
    One,
    SourceColor,
    OneMinusSourceColor,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationColor,
    OneMinusDestinationColor,
    DestinationAlpha,
    OneMinusDestinationAlpha,
    SourceAlphaSaturated,
};

enum class MTLBlendOperation : std::uint32_t
{
    Add,
    Subtract,
    ReverseSubtract,
    Min,
    Max,
};

// Red is the high bit, as in the engine's write masks.
constexpr std::uint32_t kMTLColorWriteMaskRed = 8;
constexpr std::uint32_t kMTLColorWriteMaskGreen = 4;
constexpr std::uint32_t kMTLColorWriteMaskBlue = 2;
constexpr std::uint32_t kMTLColorWriteMaskAlpha = 1;
constexpr std::uint32_t kMTLColorWriteMaskAll = 15;

enum class MTLCullMode : std::uint32_t
{
    None,
    Front,
    Back,
};

enum class MTLWinding : std::uint32_t
{
    Clockwise,
    CounterClockwise,
};

enum class MTLTriangleFillMode : std::uint32_t
{
    Fill,
    Lines,
};

enum class MTLVertexFormat : std::uint32_t
{
    Invalid,
    UChar2,
    UChar3,
    UChar4,
    UChar4Normalized,
    Half2,
    Half3,
    Half4,
    Float,
    Float2,
    Float3,
    Float4,
};
// Bytes one vertex of the format reads; 0 for Invalid.
std::uint32_t MTLVertexFormatSize(MTLVertexFormat format);

enum class MTLVertexStepFunction : std::uint32_t
{
    Constant,
    PerVertex,
    PerInstance,
};

enum class MTLSamplerMinMagFilter : std::uint32_t
{
    Nearest,
    Linear,
};

enum class MTLSamplerMipFilter : std::uint32_t
{
    NotMipmapped,
    Nearest,
    Linear,
};

enum class MTLSamplerAddressMode : std::uint32_t
{
    ClampToEdge,
    MirrorClampToEdge,
    Repeat,
    MirrorRepeat,
    ClampToZero,
};

enum class MTLPrimitiveType : std::uint32_t
{
    Point,
    Line,
    LineStrip,
    Triangle,
    TriangleStrip,
};

enum class MTLIndexType : std::uint32_t
{
    UInt16,
    UInt32,
};

// What a failed creation hands back.
struct MTLError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

struct MTLStencilDescriptor
{
    MTLCompareFunction stencilCompareFunction = MTLCompareFunction::Always;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperation::Keep;
    std::uint32_t readMask = 0xFF;
    std::uint32_t writeMask = 0xFF;
};

struct MTLDepthStencilDescriptor
{
    MTLCompareFunction depthCompareFunction = MTLCompareFunction::Always;
    bool depthWriteEnabled = false;
    // A face without a stencil descriptor passes and writes nothing.
    bool hasFrontFaceStencil = false;
    MTLStencilDescriptor frontFaceStencil;
    bool hasBackFaceStencil = false;
    MTLStencilDescriptor backFaceStencil;
    std::string label;
};

class MTLDepthStencilState : public MTLObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor);
    const MTLDepthStencilDescriptor& descriptor() const { return m_Descriptor; }

private:
    MTLDepthStencilDescriptor m_Descriptor;
};

struct MTLSamplerDescriptor
{
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilter::NotMipmapped;
    std::uint32_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressMode::ClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressMode::ClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressMode::ClampToEdge;
    std::string label;
};

class MTLSamplerState : public MTLObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor);
    const MTLSamplerDescriptor& descriptor() const { return m_Descriptor; }

private:
    MTLSamplerDescriptor m_Descriptor;
};

constexpr int kMTLMaxVertexAttributes = 31;
constexpr int kMTLMaxBufferArguments = 31;

struct MTLVertexAttributeDescriptor
{
    MTLVertexFormat format = MTLVertexFormat::Invalid;
    std::uint32_t offset = 0;
    std::uint32_t bufferIndex = 0;
};

struct MTLVertexBufferLayoutDescriptor
{
    std::uint32_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunction::PerVertex;
    std::uint32_t stepRate = 1;
};

struct MTLVertexDescriptor
{
    MTLVertexAttributeDescriptor attributes[kMTLMaxVertexAttributes];
    MTLVertexBufferLayoutDescriptor layouts[kMTLMaxBufferArguments];
};

enum class MTLFunctionType : std::uint32_t
{
    Vertex,
    Fragment,
    Kernel,
};

namespace MTLShader
{
struct Module;
}

// A member of a struct a function's argument reads, as laid out in memory.
struct MTLStructMember
{
    std::string name;
    std::string typeName;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A buffer argument of a function: its binding index and its layout.
struct MTLArgument
{
    std::string name;
    std::string typeName;
    std::uint32_t index = 0;
    std::uint32_t size = 0;
    std::vector<MTLStructMember> members;  // empty unless the type is a struct
};

class MTLFunction : public MTLObject
{
public:
    MTLFunction(std::string name, MTLFunctionType type, std::shared_ptr<const MTLShader::Module> module, int entry);
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }
    // Vertex attribute indices the function reads (vertex functions).
    const std::vector<std::uint32_t>& Attributes() const { return m_Attributes; }
    // The buffers the function reads, by binding index.
    std::vector<MTLArgument> BufferArguments() const;
    // The compiled program (the stand-in's rasteriser runs it).
    const MTLShader::Module& Module() const { return *m_Module; }
    int Entry() const { return m_Entry; }

private:
    std::string m_Name;
    MTLFunctionType m_Type;
    std::vector<std::uint32_t> m_Attributes;
    std::shared_ptr<const MTLShader::Module> m_Module;
    int m_Entry;
};

struct MTLCompileOptions
{
    bool fastMathEnabled = true;
};

class MTLLibrary : public MTLObject
{
public:
    explicit MTLLibrary(std::vector<MTLRef<MTLFunction>> functions) : m_Functions(std::move(functions)) {}
    // A new reference, or null when no function has that entry name.
    MTLFunction* newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    std::vector<MTLRef<MTLFunction>> m_Functions;
};

struct MTLRenderPipelineColorAttachmentDescriptor
{
    MTLPixelFormat pixelFormat{};
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactor::Zero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperation::Add;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactor::Zero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperation::Add;
    std::uint32_t writeMask = kMTLColorWriteMaskAll;
};

constexpr int kMTLMaxPipelineColorAttachments = 8;

struct MTLRenderPipelineDescriptor
{
    MTLRef<MTLFunction> vertexFunction;
    MTLRef<MTLFunction> fragmentFunction;
    MTLVertexDescriptor vertexDescriptor;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[kMTLMaxPipelineColorAttachments];
    MTLPixelFormat depthAttachmentPixelFormat{};
    MTLPixelFormat stencilAttachmentPixelFormat{};
    std::uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    std::string label;
};

class MTLRenderPipelineState : public MTLObject
{
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor);
    const MTLRenderPipelineDescriptor& descriptor() const { return m_Descriptor; }

private:
    MTLRenderPipelineDescriptor m_Descriptor;
};

// The compiler: the library of every vertex, fragment and kernel function in
// the source, or null with the error filled.
MTLLibrary* MTLCompileLibrary(const std::string& source, const MTLCompileOptions& options, MTLError* error);
