// Motion vectors in clip units (half the difference of this frame's
// and the last frame's normalised device position): pass 0 per object,
// pass 1 the camera's motion over the scene depth, pass 2 the same into a
// texture with a depth buffer of its own.
Shader "Hidden/Internal-MotionVectors" {
SubShader {
  Pass {
    Tags { "LightMode" = "MOTIONVECTORS" }
    ZTest LEqual ZWrite On Cull Back
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
in highp vec4 in_POSITION0;
out highp vec4 current;
out highp vec4 previous;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    current = _NonJitteredVP * (_Object2World * in_POSITION0);
    previous = _PreviousVP * (_PreviousM * in_POSITION0);
}
#endif
#ifdef FRAGMENT
in highp vec4 current;
in highp vec4 previous;
out highp vec4 fragColor;
void main() {
    highp vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;
    fragColor = vec4(motion, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
};
struct Out {
    float4 position [[position]];
    float4 current;
    float4 previous;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
in highp vec4 in_POSITION0;
out highp vec4 current;
out highp vec4 previous;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    current = _NonJitteredVP * (_Object2World * in_POSITION0);
    previous = _PreviousVP * (_PreviousM * in_POSITION0);
}
#endif
#ifdef FRAGMENT
in highp vec4 current;
in highp vec4 previous;
out highp vec4 fragColor;
void main() {
    highp vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;
    fragColor = vec4(motion, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [unused] BindCB "Globals" 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 unused;
};
struct In {
    float4 position [[position]];
    float4 current;
    float4 previous;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return half4(0.0);
}
" }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec3 p = SurfacePoint(ray, ScreenUV());
    highp vec4 current = _NonJitteredVP * vec4(p, 1.0);
    highp vec4 previous = _PreviousVP * vec4(p, 1.0);
    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.ray = in.normal;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec3 p = SurfacePoint(ray, ScreenUV());
    highp vec4 current = _NonJitteredVP * vec4(p, 1.0);
    highp vec4 previous = _PreviousVP * vec4(p, 1.0);
    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_ScreenParams] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _ScreenParams;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec3 p = SurfacePoint(ray, ScreenUV());
    highp vec4 current = _NonJitteredVP * vec4(p, 1.0);
    highp vec4 previous = _PreviousVP * vec4(p, 1.0);
    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.ray = in.normal;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec3 p = SurfacePoint(ray, ScreenUV());
    highp vec4 current = _NonJitteredVP * vec4(p, 1.0);
    highp vec4 previous = _PreviousVP * vec4(p, 1.0);
    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_ScreenParams] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _ScreenParams;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
}
Fallback Off
}
