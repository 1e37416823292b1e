#pragma once
// The one object through which every GL call of the OpenGL ES device goes:
// one slot per entry point, a shadow of the GL state it last set so that
// redundant binds and enables are skipped, and thin operations that translate
// engine enumerations through TranslationTablesGLES.
//
// It never creates or makes current a context: the platform shell does, and
// every operation assumes the right context is current on the calling thread.
// Single-threaded: the caches are plain fields owned by that thread.

#include "Runtime/GfxDevice/opengles/EntryPointListGLES.inc"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"
#include "Runtime/GfxDevice/opengles/ProcAddressGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct GraphicsCaps;
struct BlendStateGLES;
struct StencilStateGLES;

// A name no GL object ever has; also the "unknown" value of the caches.
constexpr GLuint kGLInvalidName = 0xFFFFFFFFu;

struct GLESEntryPoints
{
#define ORVAN_GLES_SLOT(name, type) type name = nullptr;
    ORVAN_GLES_ENTRY_POINTS(ORVAN_GLES_SLOT)
#undef ORVAN_GLES_SLOT
};

// What the owner of a context gives when the device takes the context over.
struct GLContextOwnerGLES
{
    const void* nativeContext = nullptr;
    GLuint defaultFramebuffer = 0;
    GLuint defaultVertexArray = 0;
};

struct GLRectGLES
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Engine buffer target indices (the order of the translation tables).
enum GLBufferTargetIndex
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferPixelPack = 4,
    kGLBufferPixelUnpack = 5,
    kGLBufferDispatchIndirect = 6,
    kGLBufferDrawIndirect = 7,
    kGLBufferParameter = 8,
    kGLBufferQuery = 9,
    kGLBufferTargetCount = 10,
};

// Indices of the capabilities Enable and Disable take (the order of the
// capability table).
constexpr int kCapBlend = 0;
constexpr int kCapCullFace = 2;
constexpr int kCapDepthTest = 6;
constexpr int kCapDither = 7;
constexpr int kCapFramebufferSRGB = 8;
constexpr int kCapLineSmooth = 9;
constexpr int kCapMultisample = 10;
constexpr int kCapPolygonOffsetFill = 11;
constexpr int kCapPolygonOffsetLine = 12;
constexpr int kCapAlphaToCoverage = 18;
constexpr int kCapScissorTest = 23;
constexpr int kCapStencilTest = 24;
constexpr int kCapSeamlessCube = 25;

class DispatchTableGLES
{
public:
    explicit DispatchTableGLES(GraphicsCaps& caps);
    ~DispatchTableGLES();
    DispatchTableGLES(const DispatchTableGLES&) = delete;
    DispatchTableGLES& operator=(const DispatchTableGLES&) = delete;

    // The start-up sequence on the thread that owns the context: records the
    // context, sets the process-wide pointer, stores the level, resolves the
    // entry points, detects the capabilities (which may lower the level) and
    // fills the translation tables. Returns the effective level.
    int Initialize(int level, const void* nativeContext);
    void ResolveEntryPoints(int level);
    // Tables for the level and caps; the start-up calls it, tests that fill
    // the slots themselves call it directly.
    void BuildTranslationTables();

    bool HasExtension(const char* name) const;
    std::string GetExtensionsString() const;
    const char* GetString(int n) const;  // 0 vendor, 1 renderer, 2 version
    GLint GetInteger(GLenum pname) const;
    void Submit(int kind);

    void UseProgram(GLuint name, bool hasTessellation);
    void BindFramebuffer(int index, GLuint name);
    GLuint GetBoundFramebuffer(int index) const { return m_Framebuffers[index]; }
    void BindBuffer(GLuint name, int targetIndex);
    void UnbindBuffer(int targetIndex);
    // The GL target BindBuffer really binds for an engine target index.
    GLenum BufferTargetOf(int targetIndex) const;
    void BindElementArrayBuffer(GLuint name);

    // Buffer data operations. Each binds the buffer for the target index
    // first and returns or uses the GL target it was bound on: index data
    // goes to GL_ELEMENT_ARRAY_BUFFER where the buffer kinds keep their own
    // targets (Mali) or no copy target exists; copy data goes to
    // GL_ARRAY_BUFFER without copy buffers.
    GLenum BindBufferForData(GLuint name, int targetIndex);
    void BufferData(GLuint name, int targetIndex, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr length, GLbitfield access);
    void UnmapBuffer(GLuint name, int targetIndex);
    // Nothing where ranges cannot be mapped.
    void FlushMappedBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr length);
    // Source on the copy-read target, destination on the copy-write target.
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr readOffset, GLintptr writeOffset,
                           GLsizeiptr size);
    // Zero words over the whole buffer or a range of it: glClearBufferData
    // where buffers can be cleared, else a write-mapped range; else nothing.
    void ClearBuffer(GLuint name, int targetIndex, GLsizeiptr size);
    void ClearBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size);
    void BindDrawIndirectBuffer(GLuint name);
    void BindDispatchIndirectBuffer(GLuint name);
    void BindUniformBufferBase(int index, GLuint name);
    void BindTransformFeedbackBufferBase(int index, GLuint name);
    void BindShaderStorageBufferBase(int index, GLuint name);
    void BindAtomicCounterBufferBase(int index, GLuint name);
    void BindVertexArray(GLuint name);
    void ActiveTextureUnit(int unit);
    void BindTexture(GLuint name, int dimension);
    void BindTextureOnUnit(int unit, GLuint name, int dimension);
    void BindSampler(int unit, GLuint sampler);
    // A sampler object with the wrap, filter (as for a texture without mip
    // maps) and anisotropy of a texture's sampler state; 0 without samplers.
    GLuint CreateSampler(int filter, int wrap, int anisotropy);
    // Unbinds it from every unit that holds it; 0 and the sentinel do nothing.
    void DeleteSampler(GLuint& name);
    void Enable(int cap);
    void Disable(int cap);
    void SetPatchVertices(int count);
    // Kinds: 0 float, 1 normalised, 2 integer; other kinds are not supported
    // here and set nothing. An identical set-up of the attribute is skipped.
    void EnableVertexAttrib(int index, GLuint buffer, int kind, int componentCount, int componentType, int stride,
                            std::uintptr_t offset);
    // Skipped when the cache knows the location is off.
    void DisableVertexAttrib(int index);
    // Disables every location from 1 below count whose bit keep lacks.
    void DisableVertexAttribsExcept(std::uint32_t keep, int count);
    // While a program with tessellation stages is in use, patches are drawn
    // whatever topology is asked.
    void DrawArrays(int topology, int first, int count, int instances);
    // 16-bit indices from the bound element array buffer, offset in bytes.
    void DrawElements(int topology, std::uintptr_t offset, int count, int baseVertex, int instances);
    // Count vertices from 0 captured into the bound feedback buffers.
    void DrawTransformFeedback(int topology, int count);
    // Arguments from the bound draw-indirect buffer at the byte offset.
    void DrawArraysIndirect(int topology, std::uintptr_t offset);
    // Red, green, blue, alpha, depth, stencil bits, then sample buffers and
    // samples (0 without multisampled targets), then coverage buffers and
    // samples (0 without coverage sampling).
    struct FramebufferBits
    {
        int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
        int sampleBuffers = 0, samples = 0;
        int coverageBuffers = 0, coverageSamples = 0;
    };
    FramebufferBits GetFramebufferBits() const;
    // Skipped when the record and reference are the ones last applied.
    void ApplyStencilState(const StencilStateGLES* state, int reference);
    // The owner of the records calls it before they go, so that a new
    // record at an old address is not taken for the applied one.
    void ForgetStencilState()
    {
        m_StencilState = nullptr;
        m_StencilReference = -1;
    }
    // Fill the GL half of a record from its engine description.
    static void TranslateBlendState(BlendStateGLES& state);
    static void TranslateDepthStencilState(StencilStateGLES& state);
    // Texture parameters of the texture bound to the active unit.
    void SetSamplerState(int dimension, int filter, int wrap, int anisotropy, bool mipmapped, int shadowCompare,
                         float lodBias, int srgbDecode);
    void SetCullMode(int mode);
    void SetPolygonMode(bool wireframe);

    GLuint CreateShader(int stage, const char* source);
    GLuint CreateProgram(GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs);
    void LinkProgram(GLuint program);
    // Created, attached and linked; the link is left to the caller to check.
    GLuint CompileComputeProgramGL(GLuint computeShader);
    void DeleteShader(GLuint& name);
    void DeleteProgram(GLuint& name);
    GLuint GenFramebuffer();
    void DeleteFramebuffer(GLuint& name, GLuint& replacement);
    GLuint GenTexture();
    // Allocates storage for a texture of the given format row; returns the
    // number of levels kept.
    int CreateTexture(GLuint name, int dimension, std::uint32_t formatRow, int mipCount, int width, int height,
                      int depth);
    void DeleteTextureObject(GLuint& name);
    // 0 and the sentinel do nothing; the name becomes 0.
    void DeleteRenderbuffer(GLuint& name);
    // The chain below level 0 of the texture, its unit binding kept.
    void GenerateMipmap(GLuint name, int dimension);
    // levels mip levels from the given ones, the rectangle halved per level
    // (at least 1); depth counts slices or volume layers. Nothing without
    // copy image.
    void CopyImageRegion(GLuint source, int sourceDimension, int sourceLevel, int x, int y, int sourceSlice,
                         GLuint destination, int destinationDimension, int destinationLevel, int dx, int dy,
                         int destinationSlice, int width, int height, int depth, int levels = 1);
    // One image of a level: a cube face, an array slice (face is the slice)
    // or the whole depth of a volume. The active unit's binding is kept.
    void UploadTextureSubImage(GLuint name, int dimension, int face, int level, int width, int height, int depth,
                               std::uint32_t formatRow, const void* data, std::size_t bytes);
    // The same at an offset into the image (a tile of a sparse texture).
    void UploadTextureSubImageCompressedAware(GLuint name, int dimension, int face, int level, int x, int y, int width,
                                              int height, int depth, std::uint32_t formatRow, const void* data,
                                              std::size_t bytes);
    // The four swizzle sources of the format row's swizzle set.
    void SetTextureSwizzle(GLuint name, int dimension, std::uint32_t formatRow);
    // With full texture swizzle, the row's swizzle set on the texture, so that
    // a row stored in another channel order or width (8-bit alpha kept as red,
    // BGRA kept as RGBA) samples as its format means. A rendered surface holds
    // its channels in the order they were drawn: it keeps the row's missing
    // channels but not its reordering. Without full swizzle nothing is set.
    enum class SwizzleSource
    {
        Uploaded,
        Rendered,
    };
    void ApplyFormatSwizzle(GLuint name, int dimension, std::uint32_t formatRow, SwizzleSource source);
    void DeleteBufferObject(GLuint& name);

    void ClearFramebuffer(GLbitfield mask, const float color[4], bool alphaOnly, int stencil, float depth);
    void Blit(GLuint src, int readSelector, GLuint dst, int width, int height, int bufferSelector);
    void BlitFramebuffer(GLuint src, int readSelector, GLuint dst, GLuint intermediate, const GLRectGLES& srcRect,
                         const GLRectGLES& dstRect, int bufferSelector);

    // Checks of compile, link and framebuffer completeness. A failed shader or
    // program is reported, deleted and its name set to kGLInvalidName.
    bool CheckShader(GLuint& shader);
    bool CheckProgram(GLuint& program);
    bool CheckFramebuffer(GLuint framebuffer);

    // Debug label of a GL object; the kind indexes the debug object types.
    void ObjectLabel(int debugObjectKind, GLuint name, const char* text);
    // The label of an object, empty when it has none or GL keeps no labels.
    std::string GetObjectLabel(int debugObjectKind, GLuint name) const;
    bool HasObjectLabels() const;

    // A vertex array object name, 0 where the context has none.
    GLuint GenVertexArray();
    bool IsVertexArray(GLuint name) const;
    // glDrawBuffers for several buffers or on ES levels, else glDrawBuffer of
    // the first.
    void SetDrawBuffers(int count, const GLenum* buffers);

    void ResetState(const GLContextOwnerGLES& owner);

    // The device's dirty mask; its three low bits mark the vertex layout.
    void SetDeviceDirtyMask(std::uint32_t* mask) { m_DeviceDirtyMask = mask; }

    GLESEntryPoints api;
    const TranslationTablesGLES& Tables() const { return *m_Tables; }
    GraphicsCaps& Caps() const { return m_Caps; }
    bool IsCacheValid() const { return m_CacheValid; }
    GLuint CurrentProgram() const { return m_Program; }

    // Moves on with every change to what a pass sets up: program, textures
    // and samplers on the units, blend, depth, stencil and raster state,
    // values and constant buffers, texture objects, targets, and every
    // reset. Drawing, transforms, the front face and the scissor leave it; so
    // a pass set again over an unchanged count may skip its whole set-up.
    void NoteBoundStateChange() { ++m_BoundStateGeneration; }
    const std::uint64_t* BoundStateGeneration() const { return &m_BoundStateGeneration; }

    // Moves on with every change to the vertex attributes set here (enables,
    // pointers, the vertex array object, a deleted buffer they read) and with
    // every reset: a draw that finds it where its own attribute setup left
    // it, over the same inputs, finds its attributes as they were.
    std::uint64_t AttributeGeneration() const { return m_AttributeGeneration; }

private:
    void SetSwizzleSet(GLuint name, int dimension, int set);
    int SubstitutedTarget(int targetIndex) const;
    void MarkVertexLayoutDirty();

    GraphicsCaps& m_Caps;
    std::unique_ptr<TranslationTablesGLES> m_OwnedTables;
    const TranslationTablesGLES* m_Tables = nullptr;

    GLuint m_Program = 0;
    bool m_ProgramHasTessellation = false;
    GLuint m_Framebuffers[2] = {kGLInvalidName, kGLInvalidName};
    GLuint m_Buffers[kGLBufferTargetCount] = {};
    GLuint m_UniformBases[64] = {};
    GLuint m_TransformFeedbackBases[4] = {};
    GLuint m_ShaderStorageBases[24] = {};
    GLuint m_AtomicCounterBases[8] = {};
    GLuint m_VertexArray = 0;
    GLuint m_DefaultVertexArray = 0;
    std::uint32_t m_EnabledAttributes = 0;
    struct AttributeSetup
    {
        GLuint buffer = kGLInvalidName;
        std::uintptr_t offset = 0;
        int stride = -1;
        std::uint32_t packed = 0xFFFFFFFFu;
    };
    AttributeSetup m_Attributes[32];
    std::uint64_t m_Capabilities = 0;
    int m_ActiveUnit = 0;
    GLuint m_UnitTextures[32] = {};
    int m_UnitDimensions[32] = {};
    GLuint m_UnitSamplers[32] = {};
    int m_CullMode = -1;
    int m_PolygonWireframe = -1;
    int m_PatchVertices = -1;
    const StencilStateGLES* m_StencilState = nullptr;
    int m_StencilReference = -1;
    const void* m_NativeContext = nullptr;
    std::thread::id m_OwnerThread;
    bool m_CacheValid = false;
    std::uint32_t* m_DeviceDirtyMask = nullptr;
    std::uint64_t m_BoundStateGeneration = 1;
    std::uint64_t m_AttributeGeneration = 1;
};

// The process-wide table the start-up sets; null before.
DispatchTableGLES* GetDispatchTableGLES();
void SetDispatchTableGLES(DispatchTableGLES* table);

// Fills caps (and the GLES block) from the driver; level is lowered to what
// the context really provides.
void DetectCaps(DispatchTableGLES& api, GraphicsCaps& caps, int& level);

// Drains the GL error queue into log entries (at most eleven, then a stop line).
void CheckErrorsGLES(DispatchTableGLES& api, const char* context, const char* file, int line);
