/*
 * Fills the dispatch table's function slots from a shared GL library and, for names with a vendor
 * or extension suffix, from a lookup the platform installs. ResolveEntryPoints picks the library
 * by level, resolves the plain names, then offers extension names to slots that are still empty,
 * so the order of the fills is the order of preference. The library choice and the lookup are
 * process-wide, and the lookup has to be installed before resolving or the extension fallbacks
 * find nothing. A slot for which no address turns up keeps the value it had.
 */
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace
{
// Both are read at every lookup, so a change affects later lookups only; slots already filled keep
// their addresses.
std::atomic<bool> gUseDesktopLibrary{false};
std::atomic<GLExtensionProcLookup> gExtensionLookup{nullptr};

// Returns null when the library cannot be opened. That result sticks, because call_once counts the
// failed dlopen as done and later calls do not try again.
void* OpenGLLibrary()
{
    // Opened once per library, never closed: the slots point into it for the
    // life of the process.
    static std::once_flag esOnce, desktopOnce;
    static void* esHandle = nullptr;
    static void* desktopHandle = nullptr;
    if (gUseDesktopLibrary.load())
    {
        // RTLD_LOCAL keeps each library's symbols out of the global scope, which matters as both
        // export many of the same names and may be open together. Each has its own once flag, so
        // switching level opens the second without disturbing the first.
        std::call_once(desktopOnce, [] { desktopHandle = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_LOCAL); });
        return desktopHandle;
    }
    std::call_once(esOnce, [] { esHandle = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_LOCAL); });
    return esHandle;
}

// A null address leaves the slot alone, so a failed lookup cannot wipe out a function found
// earlier.
template <class Slot>
void Fill(Slot& slot, void* address)
{
    if (address)
        slot = reinterpret_cast<Slot>(address);
}

// The first address found wins. The argument is evaluated before the slot is tested, so the lookup
// itself runs even when its result is dropped.
template <class Slot>
void FillIfEmpty(Slot& slot, void* address)
{
    if (!slot)
        Fill(slot, address);
}
}  // namespace

// Levels 6 to 13 take the desktop library and every other value the ES one: 4 gives libGLESv2, 6
// gives libOpenGL. Nothing is opened here; the next GetGLProcAddress does that.
void SetGLLibraryForLevel(int level)
{
    gUseDesktopLibrary.store(level >= 6 && level <= 13);
}

void* GetGLProcAddress(const char* name)
{
    void* handle = OpenGLLibrary();
    return handle ? dlsym(handle, name) : nullptr;
}

void SetGLExtensionProcLookup(GLExtensionProcLookup lookup)
{
    gExtensionLookup.store(lookup);
}

// The pointer is loaded once into a local, so the null test and the call use the same function
// even if another thread replaces it in between.
void* GetGLExtensionProcAddress(const char* name)
{
    GLExtensionProcLookup lookup = gExtensionLookup.load();
    return lookup ? lookup(name) : nullptr;
}

void DispatchTableGLES::ResolveEntryPoints(int level)
{
    // Has to come before the first GetGLProcAddress below, which opens whichever library this flag
    // names.
    SetGLLibraryForLevel(level);
    // The level decides how extensions are listed, which the gated
    // fallbacks below ask about.
    m_Caps.gles.level = level;

// The slot's name is also turned into the symbol string, so an entry in the list must be spelled
// exactly as GL exports it. Fill overwrites, so a symbol found here replaces an address from an
// earlier resolve.
#define ORVAN_GLES_RESOLVE(name, type) Fill(api.name, GetGLProcAddress(#name));
    ORVAN_GLES_ENTRY_POINTS(ORVAN_GLES_RESOLVE)
#undef ORVAN_GLES_RESOLVE

    // Suffixed names come only from an advertised extension: the platform's
    // lookup answers a stub for any name at all.
    auto ext = [this](const char* extension, const char* name) -> void* {
        return HasExtension(extension) ? GetGLExtensionProcAddress(name) : nullptr;
    };
    auto core = [](const char* name) { return GetGLProcAddress(name); };

    FillIfEmpty(api.glBufferStorage, core("glBufferStorage"));
    FillIfEmpty(api.glBufferStorage, ext("GL_EXT_buffer_storage", "glBufferStorageEXT"));

    // Fill, not FillIfEmpty: when this extension is advertised its storage call replaces the core
    // one, so that it pairs with the same extension's texture attach call below. The IMG, APPLE
    // and NV variants only step in for a slot still empty; a driver listing both EXT and IMG keeps
    // EXT in both slots if those lookups succeed.
    Fill(api.glRenderbufferStorageMultisample,
         ext("GL_EXT_multisampled_render_to_texture", "glRenderbufferStorageMultisampleEXT"));
    FillIfEmpty(api.glFramebufferTexture2DMultisample,
                ext("GL_EXT_multisampled_render_to_texture", "glFramebufferTexture2DMultisampleEXT"));
    FillIfEmpty(api.glRenderbufferStorageMultisample,
                ext("GL_IMG_multisampled_render_to_texture", "glRenderbufferStorageMultisampleIMG"));
    FillIfEmpty(api.glFramebufferTexture2DMultisample,
                ext("GL_IMG_multisampled_render_to_texture", "glFramebufferTexture2DMultisampleIMG"));
    FillIfEmpty(api.glRenderbufferStorageMultisample,
                ext("GL_APPLE_framebuffer_multisample", "glRenderbufferStorageMultisampleAPPLE"));
    FillIfEmpty(api.glResolveMultisampleFramebufferAPPLE,
                ext("GL_APPLE_framebuffer_multisample", "glResolveMultisampleFramebufferAPPLE"));
    FillIfEmpty(api.glRenderbufferStorageMultisample,
                ext("GL_NV_framebuffer_multisample", "glRenderbufferStorageMultisampleNV"));

    // On ES the KHR_debug functions carry a KHR suffix and on desktop they have none, hence two
    // lists for the same slots. A level outside both ranges, such as 0 or 5, gets neither and goes
    // straight to the ARB names.
    if (level >= 1 && level <= 4)
    {
        const char* debug = "GL_KHR_debug";
        FillIfEmpty(api.glDebugMessageControl, ext(debug, "glDebugMessageControlKHR"));
        FillIfEmpty(api.glDebugMessageCallback, ext(debug, "glDebugMessageCallbackKHR"));
        FillIfEmpty(api.glDebugMessageInsert, ext(debug, "glDebugMessageInsertKHR"));
        FillIfEmpty(api.glObjectLabel, ext(debug, "glObjectLabelKHR"));
        FillIfEmpty(api.glGetObjectLabel, ext(debug, "glGetObjectLabelKHR"));
        FillIfEmpty(api.glPushDebugGroup, ext(debug, "glPushDebugGroupKHR"));
        FillIfEmpty(api.glPopDebugGroup, ext(debug, "glPopDebugGroupKHR"));
    }
    else if (level >= 6 && level <= 13)
    {
        FillIfEmpty(api.glDebugMessageControl, core("glDebugMessageControl"));
        FillIfEmpty(api.glDebugMessageCallback, core("glDebugMessageCallback"));
        FillIfEmpty(api.glDebugMessageInsert, core("glDebugMessageInsert"));
        FillIfEmpty(api.glObjectLabel, core("glObjectLabel"));
        FillIfEmpty(api.glGetObjectLabel, core("glGetObjectLabel"));
        FillIfEmpty(api.glPushDebugGroup, core("glPushDebugGroup"));
        FillIfEmpty(api.glPopDebugGroup, core("glPopDebugGroup"));
    }
    // Tried at every level, but only for the three message functions, since this extension has no
    // object labels or debug groups.
    const char* arbDebug = "GL_ARB_debug_output";
    FillIfEmpty(api.glDebugMessageControl, ext(arbDebug, "glDebugMessageControlARB"));
    FillIfEmpty(api.glDebugMessageCallback, ext(arbDebug, "glDebugMessageCallbackARB"));
    FillIfEmpty(api.glDebugMessageInsert, ext(arbDebug, "glDebugMessageInsertARB"));

    FillIfEmpty(api.glPushGroupMarkerEXT, ext("GL_EXT_debug_marker", "glPushGroupMarkerEXT"));
    FillIfEmpty(api.glPopGroupMarkerEXT, ext("GL_EXT_debug_marker", "glPopGroupMarkerEXT"));
    FillIfEmpty(api.glLabelObjectEXT, ext("GL_EXT_debug_label", "glLabelObjectEXT"));
    // Kept in a slot of its own; GetObjectLabel turns to it only when glGetObjectLabel is null.
    FillIfEmpty(api.glGetObjectLabelEXT, ext("GL_EXT_debug_label", "glGetObjectLabelEXT"));

    const char* timer = "GL_EXT_disjoint_timer_query";
    FillIfEmpty(api.glGenQueries, ext(timer, "glGenQueriesEXT"));
    FillIfEmpty(api.glDeleteQueries, ext(timer, "glDeleteQueriesEXT"));
    FillIfEmpty(api.glQueryCounter, ext(timer, "glQueryCounterEXT"));
    FillIfEmpty(api.glGetQueryObjectui64v, ext(timer, "glGetQueryObjectui64vEXT"));
    // The NV extension fills just the counter and result slots; creating and deleting queries
    // relies on the names tried before it.
    FillIfEmpty(api.glQueryCounter, ext("GL_NV_timer_query", "glQueryCounterNV"));
    FillIfEmpty(api.glGetQueryObjectui64v, ext("GL_NV_timer_query", "glGetQueryObjectui64vNV"));

    FillIfEmpty(api.glTexImage3D, ext("GL_OES_texture_3D", "glTexImage3DOES"));
    FillIfEmpty(api.glTexSubImage3D, ext("GL_OES_texture_3D", "glTexSubImage3DOES"));
    FillIfEmpty(api.glBindVertexArray, ext("GL_OES_vertex_array_object", "glBindVertexArrayOES"));
    FillIfEmpty(api.glDeleteVertexArrays, ext("GL_OES_vertex_array_object", "glDeleteVertexArraysOES"));
    FillIfEmpty(api.glGenVertexArrays, ext("GL_OES_vertex_array_object", "glGenVertexArraysOES"));
    // The branch follows what is advertised, not what the lookup returns: with EXT_draw_buffers
    // listed, the NV name is not tried even if the EXT lookup gives null.
    if (HasExtension("GL_EXT_draw_buffers"))
        FillIfEmpty(api.glDrawBuffers, GetGLExtensionProcAddress("glDrawBuffersEXT"));
    else
        FillIfEmpty(api.glDrawBuffers, ext("GL_NV_draw_buffers", "glDrawBuffersNV"));
    FillIfEmpty(api.glReadBuffer, ext("GL_NV_read_buffer", "glReadBufferNV"));
    FillIfEmpty(api.glBlitFramebuffer, ext("GL_NV_framebuffer_blit", "glBlitFramebufferNV"));
    // The discard call takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in the same slot.
    FillIfEmpty(api.glInvalidateFramebuffer, ext("GL_EXT_discard_framebuffer", "glDiscardFramebufferEXT"));
    FillIfEmpty(api.glMapBufferRange, ext("GL_EXT_map_buffer_range", "glMapBufferRangeEXT"));
    FillIfEmpty(api.glFlushMappedBufferRange, ext("GL_EXT_map_buffer_range", "glFlushMappedBufferRangeEXT"));
    // Unmap has three chances, and the first address found stays. A driver that lists only
    // GL_OES_mapbuffer passes over this line and the next and gets its function from the
    // OES_mapbuffer pair.
    FillIfEmpty(api.glUnmapBuffer, ext("GL_EXT_map_buffer_range", "glUnmapBufferOES"));
    FillIfEmpty(api.glUnmapBuffer, ext("GL_EXT_map_buffer_range", "glUnmapBufferEXT"));
    FillIfEmpty(api.glMapBuffer, ext("GL_OES_mapbuffer", "glMapBufferOES"));
    FillIfEmpty(api.glUnmapBuffer, ext("GL_OES_mapbuffer", "glUnmapBufferOES"));
    FillIfEmpty(api.glGetProgramBinary, ext("GL_OES_get_program_binary", "glGetProgramBinaryOES"));
    FillIfEmpty(api.glProgramBinary, ext("GL_OES_get_program_binary", "glProgramBinaryOES"));
    if (HasExtension("GL_OES_copy_image"))
        FillIfEmpty(api.glCopyImageSubData, GetGLExtensionProcAddress("glCopyImageSubDataOES"));
    else
        FillIfEmpty(api.glCopyImageSubData, ext("GL_EXT_copy_image", "glCopyImageSubDataEXT"));
    // Extension string and function suffix must switch together, or a name would be looked up
    // under an extension that does not define it. With neither listed, the EXT pair is chosen and
    // ext returns null, leaving the slots as they are.
    const bool oesTessellation = HasExtension("GL_OES_tessellation_shader");
    const char* tessellation = oesTessellation ? "GL_OES_tessellation_shader" : "GL_EXT_tessellation_shader";
    FillIfEmpty(api.glPatchParameteri,
                ext(tessellation, oesTessellation ? "glPatchParameteriOES" : "glPatchParameteriEXT"));
    FillIfEmpty(api.glPatchParameterfv,
                ext(tessellation, oesTessellation ? "glPatchParameterfvOES" : "glPatchParameterfvEXT"));
    const bool oesBaseVertex = HasExtension("GL_OES_draw_elements_base_vertex");
    const char* baseVertex = oesBaseVertex ? "GL_OES_draw_elements_base_vertex" : "GL_EXT_draw_elements_base_vertex";
    FillIfEmpty(api.glDrawElementsBaseVertex,
                ext(baseVertex, oesBaseVertex ? "glDrawElementsBaseVertexOES" : "glDrawElementsBaseVertexEXT"));
    FillIfEmpty(api.glDrawElementsInstancedBaseVertex,
                ext(baseVertex, oesBaseVertex ? "glDrawElementsInstancedBaseVertexOES"
                                              : "glDrawElementsInstancedBaseVertexEXT"));
    if (HasExtension("GL_ARB_sparse_texture"))
        FillIfEmpty(api.glTexPageCommitment, GetGLExtensionProcAddress("glTexPageCommitmentARB"));
    else
        FillIfEmpty(api.glTexPageCommitment, ext("GL_EXT_sparse_texture", "glTexPageCommitmentEXT"));
    FillIfEmpty(api.glTexStorage2D, ext("GL_EXT_texture_storage", "glTexStorage2DEXT"));
    FillIfEmpty(api.glTexStorage3D, ext("GL_EXT_texture_storage", "glTexStorage3DEXT"));

    // With both extensions listed the KHR barrier is taken; with neither, the slot stays as the
    // plain-name pass left it.
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        FillIfEmpty(api.glBlendBarrier, GetGLExtensionProcAddress("glBlendBarrierKHR"));
    else
        FillIfEmpty(api.glBlendBarrier, ext("GL_NV_blend_equation_advanced", "glBlendBarrierNV"));
}
