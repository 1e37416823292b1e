#pragma once
// Engine enumerations translated to GL values by table lookup. One object per
// dispatch table, built after the capabilities are known, because several
// cells depend on the context level and on extensions; the tables that never
// change are shared constant data. Indices out of range are a caller error;
// entries GL cannot express hold kInvalidGLValue.

#include <cstdint>

struct GraphicsCaps;

constexpr std::uint32_t kInvalidGLValue = 0xBEEFBEEF;
constexpr int kGLFormatRowCount = 74;
constexpr std::uint32_t kNoFormatRow = 0xFFFFFFFF;

// Bits of GLFormatRow::flags.
enum GLFormatFlags : std::uint32_t
{
    kGLFormatCompressed = 1 << 0,
    kGLFormatETC = 1 << 1,
    kGLFormatUseStorage = 1 << 2,
    kGLFormatDepth = 1 << 3,
    kGLFormatStencil = 1 << 4,
    kGLFormatFloat32 = 1 << 5,
    kGLFormatFloat16 = 1 << 6,
    kGLFormatInteger = 1 << 7,
};

struct GLFormatRow
{
    std::uint32_t internalFormat;
    std::uint32_t format;
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t swizzle;
    std::uint32_t bytes;  // per pixel, or per block for compressed rows

    bool operator==(const GLFormatRow&) const = default;
};

class TranslationTablesGLES
{
public:
    // Fills every level- and caps-dependent cell. hasKHRDebug picks the debug
    // object types of the core debug interface over the label extension's.
    void Build(int level, const GraphicsCaps& caps, bool hasKHRDebug);

    std::uint32_t FramebufferTarget(int index) const { return m_FramebufferTargets[index]; }
    std::uint32_t TextureTarget(int dimension) const { return m_TextureTargets[dimension]; }
    const GLFormatRow& FormatRow(std::uint32_t row) const { return m_Formats[row]; }
    std::uint32_t RowOfTextureFormat(int format, bool sRGB) const;
    std::uint32_t RowOfRenderTextureFormat(int format, bool sRGB) const;
    std::uint32_t RowOfDepthFormat(int depthFormat) const { return m_DepthRows[depthFormat]; }
    std::uint32_t VertexComponentType(int type) const { return m_VertexTypes[type]; }
    std::uint32_t BufferTarget(int index) const { return m_BufferTargets[index]; }
    std::uint32_t DebugObjectType(int kind) const { return m_DebugTypes[kind]; }

    // Shared by every table.
    static std::uint32_t SRGBTwin(std::uint32_t row);
    static std::uint32_t RowOfGLInternalFormat(std::uint32_t internalFormat);

private:
    std::uint32_t m_FramebufferTargets[2] = {};
    std::uint32_t m_TextureTargets[6] = {};
    GLFormatRow m_Formats[kGLFormatRowCount] = {};
    std::uint32_t m_TextureRows[62] = {};
    std::uint32_t m_RenderTextureRows[23] = {};
    std::uint32_t m_DepthRows[3] = {};
    std::uint32_t m_VertexTypes[5] = {};
    std::uint32_t m_BufferTargets[14] = {};
    std::uint32_t m_DebugTypes[11] = {};
};

// Constant tables, by engine value.
namespace GLTables
{
std::uint32_t CompareFunction(int v);
std::uint32_t StencilOperation(int v);
std::uint32_t BlendFactor(int v);
std::uint32_t BlendEquation(int v);
std::uint32_t ShaderStage(int stage);
std::uint32_t ShaderStageOfGLType(std::uint32_t glType);  // the stage index, or kInvalidGLValue
const char* ShaderStageName(int stage);
std::uint32_t Topology(int v);
std::uint32_t BlitBufferSelector(int v);
std::uint32_t ColorAttachment(int v);
std::uint32_t MinFilter(bool mipmapped, int filter);
std::uint32_t MagFilter(int filter);
std::uint32_t WrapMode(int v);
std::uint32_t BlitMask(int v);
std::uint32_t Capability(int v);
std::uint32_t SRGBDecode(int v);  // 0 decode, 1 skip decode
// Swizzle set: red, green, blue and alpha sources.
const std::uint32_t* Swizzle(int set);
std::uint32_t AttributeKindBits(int kind);
std::uint32_t AttributeCountBits(int count);
std::uint32_t AttributeTypeBits(int type);
std::uint32_t MemoryBarrier(int kind);
}  // namespace GLTables
