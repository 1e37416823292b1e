#pragma once
// The GL API as this folder sees it: the OpenGL ES 3.2 names and extension
// names, plus the few desktop-only names and function types the device uses
// on desktop core contexts. No function is linked directly: every call goes
// through a slot of DispatchTableGLES.

// A file that declared the driver's own entry points first keeps them.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Desktop core names that the ES headers do not carry.
#define GL_COLOR_LOGIC_OP 0x0BF2
#define GL_DEPTH_CLAMP 0x864F
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#define GL_LINE_SMOOTH 0x0B20
#define GL_MULTISAMPLE 0x809D
#define GL_POLYGON_OFFSET_LINE 0x2A02
#define GL_POLYGON_OFFSET_POINT 0x2A01
#define GL_POLYGON_SMOOTH 0x0B41
#define GL_PRIMITIVE_RESTART 0x8F9D
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#define GL_PROGRAM_POINT_SIZE 0x8642
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_R16 0x822A
#define GL_ALPHA8 0x803C
#define GL_ALPHA16 0x803E
#define GL_QUERY_BUFFER 0x9192
#define GL_PARAMETER_BUFFER_ARB 0x80EE
#define GL_STEREO 0x0C33
#define GL_TEXTURE_LOD_BIAS 0x8501
#define GL_SCALED_RESOLVE_FASTEST_EXT 0x90BA

typedef void(GL_APIENTRYP PFNGLBUFFERSTORAGEPROC)(GLenum target, GLsizeiptr size, const void* data, GLbitfield flags);
typedef void(GL_APIENTRYP PFNGLCLEARBUFFERDATAPROC)(GLenum target, GLenum internalformat, GLenum format, GLenum type,
                                                    const void* data);
typedef void(GL_APIENTRYP PFNGLCLEARBUFFERSUBDATAPROC)(GLenum target, GLenum internalformat, GLintptr offset,
                                                       GLsizeiptr size, GLenum format, GLenum type, const void* data);
typedef void(GL_APIENTRYP PFNGLCLEARDEPTHPROC)(double depth);
typedef void(GL_APIENTRYP PFNGLDRAWBUFFERPROC)(GLenum buf);
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEPROC)(GLenum target, GLenum attachment, GLenum textarget,
                                                                    GLuint texture, GLint level, GLsizei samples);
typedef void(GL_APIENTRYP PFNGLGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);
typedef void*(GL_APIENTRYP PFNGLMAPBUFFERPROC)(GLenum target, GLenum access);
typedef void(GL_APIENTRYP PFNGLPATCHPARAMETERFVPROC)(GLenum pname, const GLfloat* values);
typedef void(GL_APIENTRYP PFNGLPOLYGONMODEPROC)(GLenum face, GLenum mode);
typedef void(GL_APIENTRYP PFNGLQUERYCOUNTERPROC)(GLuint id, GLenum target);
typedef void(GL_APIENTRYP PFNGLTEXPAGECOMMITMENTPROC)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                      GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                                      GLboolean commit);
