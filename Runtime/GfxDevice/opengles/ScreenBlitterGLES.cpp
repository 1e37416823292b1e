/*
 * Draws a texture over the current target with one oversized triangle, using a small program whose
 * text is generated for the device's GL level. Prepare builds the program, buffers and fixed state
 * objects; until it succeeds the program name stays zero and Blit does nothing. Blit sets its
 * state through the device's state tracker and leaves the program, texture and states bound.
 * BlitRegion wraps Blit in a temporary viewport, then sets the device's viewport and scissor
 * again. Release zeroes the GL names, so Prepare can build anew.
 */
#include "Runtime/GfxDevice/opengles/ScreenBlitterGLES.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>
#include <string>

namespace
{
const char* VersionLine(int level)
{
    if (level == 1)
        return "";
    return (level >= 2 && level <= 4) ? "#version 300 es" : "#version 150";
}

// Macros that let one shader body compile in both dialects. DECLARE_FRAG_COLOR exists only in the
// in/out dialect, where the fragment shader has to declare its own output, and FragmentShaderText
// tests for it.
const char* Defines(int level)
{
    if (level == 1)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

std::string Format(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    // The null call returns the length without the terminator: two characters need a buffer of
    // three, trimmed back to two below. A format may use fewer than four placeholders, as surplus
    // arguments are ignored.
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::string text(std::size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    text.resize(std::size_t(length));
    return text;
}

// One triangle covering the screen: x, y, u, v.
const float kTriangle[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const std::uint16_t kIndices[3] = {0, 1, 2};
}  // namespace

std::string ScreenBlitterGLES::VertexShaderText(int level)
{
    // A vertex packs its position in xy and its texture coordinate in zw. The triangle runs to 3
    // in position and 2 in coordinate, so the visible corner (1, 1) gets coordinate (1, 1). An
    // offset and scale of 0.25, 0, 0.5, 1 then shows u from 0.25 to 0.75.
    return Format("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  VersionLine(level), Defines(level));
}

std::string ScreenBlitterGLES::FragmentShaderText(int level, int sRGBMode, int alphaMode)
{
    // step picks the curve per channel: below 0.003130 the straight slope, so 0.002 becomes about
    // 0.026, and from there up the power curve, which maps 1 to 1.055 - 0.055 = 1.
    const char* conversion = sRGBMode == 1 ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, "
                                             "vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                           : "";
    const char* output = sRGBMode == 1 ? (alphaMode == 1 ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                       : (alphaMode == 1 ? "c" : "vec4(c.rgb, 1.0)");
    return Format("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), Defines(level), conversion, output);
}

void ScreenBlitterGLES::Prepare(int sRGBMode, int alphaMode)
{
    if (m_Program != 0)
        return;
    DispatchTableGLES& api = m_Device.Api();
    GLESEntryPoints& gl = api.api;
    const int level = m_Device.GetDeviceLevel();
    GLuint vertex = api.CreateShader(0, VertexShaderText(level).c_str());
    GLuint fragment = api.CreateShader(4, FragmentShaderText(level, sRGBMode, alphaMode).c_str());
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this comes before LinkProgram; Blit feeds
    // location 0.
    gl.glBindAttribLocation(program, 0, "vertex");
    api.LinkProgram(program);
    // GL keeps an attached shader alive until its program goes, so the names can be dropped here.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (!api.CheckProgram(program))
        return;
    // Stored only after the check: a failed build leaves zero here, and the next Prepare tries
    // again.
    m_Program = program;
    m_TextureLocation = gl.glGetUniformLocation(program, "tex");
    m_UVLocation = gl.glGetUniformLocation(program, "uvOffsetAndScale");

    gl.glGenBuffers(1, &m_VertexBuffer);
    api.BufferData(m_VertexBuffer, kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    gl.glGenBuffers(1, &m_IndexBuffer);
    // The element-array binding belongs to the vertex array: set it for the
    // upload only.
    api.BindElementArrayBuffer(m_IndexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    api.BindElementArrayBuffer(0);

    DeviceStateGLES& state = m_Device.State();
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_Depth = state.CreateDepthState(depth);
    m_Stencil = state.CreateStencilState(GfxStencilState{});
    m_Blend = state.CreateBlendState(GfxBlendState{});
    GfxRasterState raster;
    raster.cullMode = 0;
    m_Raster = state.CreateRasterState(raster);
}

void ScreenBlitterGLES::Blit(TextureID texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0)
        return;
    static const float kWhole[4] = {0, 0, 1, 1};
    DispatchTableGLES& api = m_Device.Api();
    GLESEntryPoints& gl = api.api;
    DeviceStateGLES& state = m_Device.State();
    state.BindProgram(m_Program, false, 0);
    api.EnableVertexAttrib(0, m_VertexBuffer, 0, 4, 0, 16, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    // An unknown texture binds name 0 rather than leaving an earlier texture on the unit.
    const TextureGLES* record = m_Device.Textures().Find(texture);
    state.BindTexture(0, record != nullptr ? record->name : 0, 2, kBuiltinSamplerNone);
    gl.glUniform1i(m_TextureLocation, 0);
    gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale != nullptr ? uvOffsetAndScale : kWhole);
    state.SetBlendState(m_Blend);
    state.SetRasterState(m_Raster);
    state.SetDepthState(m_Depth);
    state.SetStencilState(m_Stencil, 0);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

void ScreenBlitterGLES::BlitRegion(TextureID texture, int sourceWidth, int sourceHeight, const RectInt& destination,
                                   const RectInt& source)
{
    // A source at x 64, 128 wide, in a 256-wide texture gives offset 0.25 and scale 0.5. Both
    // source sizes must be non-zero.
    const float uv[4] = {float(source.x) / float(sourceWidth), float(source.y) / float(sourceHeight),
                         float(source.width) / float(sourceWidth), float(source.height) / float(sourceHeight)};
    const RectInt viewport = m_Device.GetViewport();
    const bool scissor = m_Device.IsScissorEnabled();
    const RectInt scissorRect = m_Device.GetScissorRect();
    // Issued directly: the framebuffer state may hold a switch back for later.
    m_Device.DisableScissor();
    m_Device.Api().api.glViewport(destination.x, destination.y, destination.width, destination.height);
    Blit(texture, uv);
    m_Device.GetCurrentFramebuffer().ForgetIssuedRects();
    m_Device.SetViewport(viewport);
    if (scissor)
        m_Device.SetScissorRect(scissorRect);
}

void ScreenBlitterGLES::Release()
{
    DispatchTableGLES& api = m_Device.Api();
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    m_Program = 0;
    // Zero names are skipped, so a second Release, or one after Forget, deletes nothing.
    for (GLuint* buffer : {&m_VertexBuffer, &m_IndexBuffer})
        if (*buffer != 0)
            api.DeleteBufferObject(*buffer);
    m_VertexBuffer = m_IndexBuffer = 0;
}
