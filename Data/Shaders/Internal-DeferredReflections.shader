// Deferred reflections: pass 0 draws one probe (its cube along the mirrored
// view ray, faded out over the blend distance at the box sides); pass 1
// adds the reflections, weighted by the specular colour of G-buffer
// target 1, into the lighting buffer.
Shader "Hidden/Internal-DeferredReflections" {
  Properties { _SrcBlend ("Source blend", Float) = 1 _DstBlend ("Destination blend", Float) = 0 }
SubShader {
  Pass {
    ZWrite Off Blend [_SrcBlend] [_DstBlend]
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
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp samplerCube orvan_SpecCube0;
uniform highp vec4 orvan_SpecCube0_HDR;
uniform highp vec4 orvan_SpecCube0_BoxMin;
uniform highp vec4 orvan_SpecCube0_BoxMax;
uniform highp vec4 orvan_SpecCube1_ProbePosition;
uniform highp sampler2D _CameraGBufferTexture2;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 p = SurfacePoint(ray, uv);
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 r = reflect(normalize(p - _WorldSpaceCameraPos.xyz), n);
    highp vec3 inside = clamp((p - orvan_SpecCube0_BoxMin.xyz) / max(orvan_SpecCube1_ProbePosition.w, 0.001), 0.0, 1.0)
                      * clamp((orvan_SpecCube0_BoxMax.xyz - p) / max(orvan_SpecCube1_ProbePosition.w, 0.001), 0.0, 1.0);
    highp vec3 c = texture(orvan_SpecCube0, r).rgb * orvan_SpecCube0_HDR.x;
    fragColor = vec4(c, min(inside.x, min(inside.y, inside.z)));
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
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp samplerCube orvan_SpecCube0;
uniform highp vec4 orvan_SpecCube0_HDR;
uniform highp vec4 orvan_SpecCube0_BoxMin;
uniform highp vec4 orvan_SpecCube0_BoxMax;
uniform highp vec4 orvan_SpecCube1_ProbePosition;
uniform highp sampler2D _CameraGBufferTexture2;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 p = SurfacePoint(ray, uv);
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 r = reflect(normalize(p - _WorldSpaceCameraPos.xyz), n);
    highp vec3 inside = clamp((p - orvan_SpecCube0_BoxMin.xyz) / max(orvan_SpecCube1_ProbePosition.w, 0.001), 0.0, 1.0)
                      * clamp((orvan_SpecCube0_BoxMax.xyz - p) / max(orvan_SpecCube1_ProbePosition.w, 0.001), 0.0, 1.0);
    highp vec3 c = texture(orvan_SpecCube0, r).rgb * orvan_SpecCube0_HDR.x;
    fragColor = vec4(c, min(inside.x, min(inside.y, inside.z)));
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_LightColor] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_CameraGBufferTexture1] 2D 1 SetTexture 2 [_CameraGBufferTexture2] 2D 2 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _LightColor;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], texture2d<half> _CameraGBufferTexture1 [[texture(1)]], texture2d<half> _CameraGBufferTexture2 [[texture(2)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off Blend [_SrcBlend] [_DstBlend]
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
uniform highp sampler2D _CameraReflectionsTexture;
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp vec4 _ScreenParams;
uniform highp float _SrcBlend;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 c = texture(_CameraReflectionsTexture, uv).rgb * texture(_CameraGBufferTexture1, uv).rgb;
    fragColor = _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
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
uniform highp sampler2D _CameraReflectionsTexture;
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp vec4 _ScreenParams;
uniform highp float _SrcBlend;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 c = texture(_CameraReflectionsTexture, uv).rgb * texture(_CameraGBufferTexture1, uv).rgb;
    fragColor = _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_ScreenParams] BindCB "Globals" 0 SetTexture 0 [_CameraReflectionsTexture] 2D 0 SetTexture 1 [_CameraGBufferTexture1] 2D 1 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _ScreenParams;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraReflectionsTexture [[texture(0)]], texture2d<half> _CameraGBufferTexture1 [[texture(1)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
}
Fallback Off
}
