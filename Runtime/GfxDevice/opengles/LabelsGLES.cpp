// The OpenGL ES device's naming operations (GL object labels, so that GPU
// debuggers show the engine's names), its constant-buffer updates and the
// forwarding of sparse textures to the texture records.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"

namespace
{
// Debug object kinds of the translation tables.
constexpr int kDebugObjectBuffer = 0;
constexpr int kDebugObjectProgram = 2;
constexpr int kDebugObjectTexture = 8;
constexpr int kDebugObjectRenderbuffer = 9;

// The GLSL program kind: the only programs this device makes.
constexpr int kGlslProgramKind = 6;
} // namespace

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureGLES* record = m_Textures->Find(texture);
    if (record != nullptr && record->name != 0 && name != nullptr)
        m_Api->ObjectLabel(kDebugObjectTexture, record->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (IsPlaceholder(surface) || name == nullptr)
        return;
    const RenderSurface* gles = AsGLES(surface);
    if (gles->textureID == 0)
    {
        if (gles->renderbuffer != 0)
            m_Api->ObjectLabel(kDebugObjectRenderbuffer, gles->renderbuffer, name);
        return;
    }
    SetTextureName(gles->textureID, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    const DataBufferGLES* data = buffer->kind == GfxBufferKind::Index
                                     ? static_cast<IndexBufferGLES*>(buffer)->GetDataBuffer()
                                     : static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
    if (data != nullptr && data->GetName() != 0)
        m_Api->ObjectLabel(kDebugObjectBuffer, data->GetName(), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr || program->GetKind() != kGlslProgramKind)
        return;
    const GLuint glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (glProgram != 0 && glProgram != kGLInvalidName)
        m_Api->ObjectLabel(kDebugObjectProgram, glProgram, name);
}

void GfxDeviceGLES::UpdateConstantBuffer(std::uint32_t bufferID, std::uint32_t size, const void* data)
{
    m_Api->NoteBoundStateChange();
    // The interface's id carries the property id in its low 16 bits.
    m_ConstantBuffers->Register(ConstantBufferSetGLES::Key(int(bufferID & 0xFFFF), int(size)), int(size), data);
}

SparseTileSize GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                                  int colorSpace)
{
    const std::uint32_t row = m_Api->Tables().RowOfTextureFormat(format, colorSpace == 1);
    return m_Textures->CreateSparseTexture(texture, width, height, row, mipCount);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                            const std::uint8_t* data, int, int)
{
    m_Textures->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data);
}
