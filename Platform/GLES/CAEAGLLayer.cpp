/*
 * Ties a layer's pixel size to the storage of the bound renderbuffer, and passes that renderbuffer
 * on to the shell's screen. Both EAGLContext methods act only while their context is current on
 * the calling thread, because GL calls go to the current context.
 */
#include "Platform/GLES/CAEAGLLayer.h"

#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/ShellGL.h"

#include <GLES3/gl3.h>

void CAEAGLLayer::pixelSize(int& width, int& height) const
{
    width = height = 0;
    if (m_PixelSize)
        m_PixelSize(width, height);
    // A missing size source, a zero or a negative size ends up as 1: a source answering 0 x 480
    // gives 1 x 480.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
}

bool EAGLContext::renderbufferStorage(unsigned target, const CAEAGLLayer* drawable)
{
    if (CurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    // A nil drawable lets the storage go; GL keeps a renderbuffer without
    // storage as zero-sized.
    int width = 0, height = 0;
    if (drawable != nullptr)
        drawable->pixelSize(width, height);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::presentRenderbuffer(unsigned target)
{
    if (CurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    GLint renderbuffer = 0, width = 0, height = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0)
        return false;
    // The size comes from GL, not the layer, so a layer resized since its storage was made still
    // presents that storage whole.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return false;
    PresentRenderbufferToScreen(GLuint(renderbuffer), width, height);
    return true;
}
