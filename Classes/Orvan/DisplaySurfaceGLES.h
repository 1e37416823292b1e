#pragma once
// OpenGL ES display surfaces: the layer's renderbuffer and framebuffer (the
// system surface), an off-screen target of another size, a multisampled
// buffer, a shared depth buffer and the engine's render surfaces over them,
// built, resolved, discarded and presented for one display connection; and
// the context helpers the whole shell uses. Main thread; every function
// works in the surface's context and restores the caller's on exit. GL
// errors are printed, nothing more.

#include "Classes/Orvan/DisplayManager.h"

#include <memory>

class EAGLContext;

// The operations table for OpenGL ES 2 and 3 (SetDisplaySurfaceBackend).
const DisplaySurfaceBackend& GetDisplaySurfaceBackendGLES();

// Makes a context current for a scope and puts back the one before; with a
// Metal record, or the context already current, it does nothing.
class ContextSwitcher
{
public:
    explicit ContextSwitcher(EAGLContext* context);
    explicit ContextSwitcher(const OrvanDisplaySurfaceBase* surface);
    ~ContextSwitcher();
    ContextSwitcher(const ContextSwitcher&) = delete;
    ContextSwitcher& operator=(const ContextSwitcher&) = delete;

private:
    EAGLContext* m_Previous = nullptr;
    EAGLContext* m_Switched = nullptr;
};

// A new context with the given context's API and sharegroup, or with the
// API and a sharegroup of its own when the context is null. Null when the
// platform refuses.
std::unique_ptr<EAGLContext> CreateSharedContext(EAGLContext* context, int api);
void SetCurrentContext(EAGLContext* context);
EAGLContext* GetCurrentContext();
// Prints "OpenGLES error 0x%04X in %s:%i\n" when glGetError reports one.
void CheckGLESError(const char* file, int line);

void CreateSystemRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(OrvanDisplaySurfaceGLES* surface);
void CreateSharedDepthbufferGLES(OrvanDisplaySurfaceGLES* surface);
void DestroySharedDepthbufferGLES(OrvanDisplaySurfaceGLES* surface);
void CreateEngineRenderBuffersGLES(OrvanDisplaySurfaceGLES* surface);
void DestroyEngineRenderBuffersGLES(OrvanDisplaySurfaceGLES* surface);
void PreparePresentGLES(OrvanDisplaySurfaceGLES* surface);
void PresentGLES(OrvanDisplaySurfaceGLES* surface);
