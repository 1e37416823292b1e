// The GL layer's object helpers: labels read back, vertex array objects and
// the draw-buffer selection.

#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TranslationTablesGLES.h"

#include <algorithm>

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
    const bool es = level >= 1 && level <= 4;
    if ((count > 1 || es) && api.glDrawBuffers)
        api.glDrawBuffers(count, buffers);
    else if (count > 0 && api.glDrawBuffer)
        api.glDrawBuffer(buffers[0]);
}
