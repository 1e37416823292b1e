// The GL layer's object helpers: labels read back, vertex array objects and
// the draw-buffer selection.

#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include <algorithm>

// Must accept the same getters as GetObjectLabel, or a caller would be promised labels that always
// read back empty. The EXT getter counts only together with its caps flag, the other on its
// pointer alone.
bool DispatchTableGLES::HasObjectLabels() const
{
    return api.glGetObjectLabel != nullptr || (api.glGetObjectLabelEXT != nullptr && m_Caps.gles.hasDebugLabel);
}

std::string DispatchTableGLES::GetObjectLabel(int debugObjectKind, GLuint name) const
{
    const GLenum type = m_Tables->DebugObjectType(debugObjectKind);
    char text[256] = {};
    GLsizei length = 0;
    if (api.glGetObjectLabel)
        api.glGetObjectLabel(type, name, sizeof(text), &length, text);
    else if (api.glGetObjectLabelEXT && m_Caps.gles.hasDebugLabel)
        api.glGetObjectLabelEXT(type, name, sizeof(text), &length, text);
    // The reported length is held to 0..255, since the buffer has 256 bytes and one goes to the
    // terminator. With no usable getter it stays 0 and the result is an empty string.
    return std::string(text, std::size_t(std::clamp<GLsizei>(length, 0, sizeof(text) - 1)));
}

GLuint DispatchTableGLES::GenVertexArray()
{
    GLuint name = 0;
    if (api.glGenVertexArrays)
        api.glGenVertexArrays(1, &name);
    return name;
}

bool DispatchTableGLES::IsVertexArray(GLuint name) const
{
    return api.glIsVertexArray != nullptr && api.glIsVertexArray(name) == GL_TRUE;
}

void DispatchTableGLES::SetDrawBuffers(int count, const GLenum* buffers)
{
    const int level = m_Caps.gles.level;
    // Levels 1 to 4 are the ES ones, where even a single buffer goes through glDrawBuffers because
    // ES has no glDrawBuffer. On other levels a count of 1 takes the single-buffer call, and a
    // count of 0 changes nothing.
    const bool es = level >= 1 && level <= 4;
    if ((count > 1 || es) && api.glDrawBuffers)
        api.glDrawBuffers(count, buffers);
    else if (count > 0 && api.glDrawBuffer)
        api.glDrawBuffer(buffers[0]);
}

GLuint DispatchTableGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    if (!api.glGenSamplers)
        return 0;
    api.glGenSamplers(1, &sampler);
    const GLint wrapMode = GLint(GLTables::WrapMode(wrap));
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps.has3DTexture)
        api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    // Without mip maps a trilinear filter is a bilinear one.
    const GLint filterMode = GLint(GLTables::MagFilter(filter));
    api.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filterMode);
    api.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filterMode);
    // A request of 16 on a device whose limit is 8 sets 8; zero or less leaves the sampler at GL's
    // default.
    if (anisotropy > 0 && m_Caps.hasAnisoFilter)
        api.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, m_Caps.maxAnisoLevel));
    return sampler;
}

void DispatchTableGLES::DeleteSampler(GLuint& name)
{
    if (name == 0 || name == kGLInvalidName)
        return;
    NoteBoundStateChange();
    // One sampler may sit in several units, so the loop runs on after a match. Clearing
    // m_UnitSamplers matters because GL can hand out the deleted name again, and a stale entry
    // would then look like the new sampler already bound.
    for (int unit = 0; unit < 32; ++unit)
        if (m_UnitSamplers[unit] == name)
        {
            api.glBindSampler(unit, 0);
            m_UnitSamplers[unit] = 0;
        }
    if (api.glDeleteSamplers)
        api.glDeleteSamplers(1, &name);
    // The caller's variable now holds the value tested at the top, so a second delete through it
    // does nothing.
    name = kGLInvalidName;
}
