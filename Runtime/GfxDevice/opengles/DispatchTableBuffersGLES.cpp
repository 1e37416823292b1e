// The GL layer's buffer data operations: every upload, map, copy and clear
// of a buffer object goes through them, past the binding cache.

#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

GLenum DispatchTableGLES::BindBufferForData(GLuint name, int targetIndex)
{
    const GraphicsCapsGLES& gles = m_Caps.gles;
    // Without copy buffers there is no copy target to go through, and an
    // index buffer goes where indices are read from: GL_ARRAY_BUFFER would
    // give it the wrong kind on drivers that remember the first bind.
    if (targetIndex == kGLBufferCopyWrite && !gles.hasCopyBuffer)
        targetIndex = kGLBufferArray;
    if (targetIndex == kGLBufferElementArray && (gles.isMaliGpu || !gles.hasCopyBuffer))
    {
        BindElementArrayBuffer(name);
        return GL_ELEMENT_ARRAY_BUFFER;
    }
    BindBuffer(name, targetIndex);
    return BufferTargetOf(targetIndex);
}

void DispatchTableGLES::BufferData(GLuint name, int targetIndex, GLsizeiptr size, const void* data, GLenum usage)
{
    api.glBufferData(BindBufferForData(name, targetIndex), size, data, usage);
}

void DispatchTableGLES::BufferSubData(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size,
                                      const void* data)
{
    api.glBufferSubData(BindBufferForData(name, targetIndex), offset, size, data);
}

void* DispatchTableGLES::MapBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr length,
                                        GLbitfield access)
{
    return api.glMapBufferRange(BindBufferForData(name, targetIndex), offset, length, access);
}

void DispatchTableGLES::UnmapBuffer(GLuint name, int targetIndex)
{
    api.glUnmapBuffer(BindBufferForData(name, targetIndex));
}

void DispatchTableGLES::FlushMappedBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr length)
{
    if (!m_Caps.gles.hasMapBufferRange)
        return;
    api.glFlushMappedBufferRange(BindBufferForData(name, targetIndex), offset, length);
}

void DispatchTableGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr readOffset,
                                          GLintptr writeOffset, GLsizeiptr size)
{
    BindBuffer(source, kGLBufferCopyRead);
    // Binds of every kind may share one target: the destination then goes
    // on a copy target of its own, which the cache does not track.
    const GLenum readTarget = BufferTargetOf(kGLBufferCopyRead);
    GLenum writeTarget = BufferTargetOf(kGLBufferCopyWrite);
    if (writeTarget == readTarget)
    {
        writeTarget = readTarget == GL_COPY_WRITE_BUFFER ? GL_COPY_READ_BUFFER : GL_COPY_WRITE_BUFFER;
        api.glBindBuffer(writeTarget, destination);
    }
    else
    {
        BindBuffer(destination, kGLBufferCopyWrite);
    }
    api.glCopyBufferSubData(readTarget, writeTarget, readOffset, writeOffset, size);
}

void DispatchTableGLES::ClearBuffer(GLuint name, int targetIndex, GLsizeiptr size)
{
    const std::uint32_t zero = 0;
    if (m_Caps.gles.hasClearBufferObject && api.glClearBufferData)
        api.glClearBufferData(BindBufferForData(name, targetIndex), GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
    else
        ClearBufferRange(name, targetIndex, 0, size);
}

void DispatchTableGLES::ClearBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size)
{
    const GraphicsCapsGLES& gles = m_Caps.gles;
    const std::uint32_t zero = 0;
    if (gles.hasClearBufferObject && api.glClearBufferSubData)
    {
        api.glClearBufferSubData(BindBufferForData(name, targetIndex), GL_R32UI, offset, size, GL_RED_INTEGER,
                                 GL_UNSIGNED_INT, &zero);
    }
    else if (gles.hasMapBufferRange)
    {
        // Only the range is invalidated: the bytes around it stay.
        const GLenum target = BindBufferForData(name, targetIndex);
        if (void* words = api.glMapBufferRange(target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT))
        {
            std::memset(words, 0, std::size_t(size));
            api.glUnmapBuffer(target);
        }
    }
}
