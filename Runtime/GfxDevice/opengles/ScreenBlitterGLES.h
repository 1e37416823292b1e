#pragma once
// Draws a texture over the current target with one screen-covering triangle:
// the shell presents through it, and grabs from a texture source copy with
// it. Prepared on first use, released with the context's framebuffers.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

class GfxDeviceGLES;
struct BlendStateGLES;
struct DepthStateGLES;
struct StencilStateGLES;
struct RasterStateGLES;

class ScreenBlitterGLES
{
public:
    explicit ScreenBlitterGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~ScreenBlitterGLES() { Release(); }
    ScreenBlitterGLES(const ScreenBlitterGLES&) = delete;
    ScreenBlitterGLES& operator=(const ScreenBlitterGLES&) = delete;

    // sRGBMode 1 converts linear to sRGB; alphaMode 0 writes alpha 1, 1 keeps
    // the source alpha. A prepared blitter keeps its first modes.
    void Prepare(int sRGBMode, int alphaMode);
    bool IsPrepared() const { return m_Program != 0; }
    // uvOffsetAndScale: x, y offset then x, y scale of the texture coordinates.
    void Blit(TextureID texture, const float uvOffsetAndScale[4] = nullptr);
    // A source rectangle of a sourceWidth x sourceHeight texture into a
    // destination rectangle of the target.
    void BlitRegion(TextureID texture, int sourceWidth, int sourceHeight, const RectInt& destination,
                    const RectInt& source);
    void Release();
    // Drops the names without deleting them (their context is gone).
    void Forget() { m_Program = m_VertexBuffer = m_IndexBuffer = 0; }

    // The shader texts for a level and modes.
    static std::string VertexShaderText(int level);
    static std::string FragmentShaderText(int level, int sRGBMode, int alphaMode);

private:
    GfxDeviceGLES& m_Device;
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TextureLocation = -1;
    GLint m_UVLocation = -1;
    const BlendStateGLES* m_Blend = nullptr;
    const DepthStateGLES* m_Depth = nullptr;
    const StencilStateGLES* m_Stencil = nullptr;
    const RasterStateGLES* m_Raster = nullptr;
};
