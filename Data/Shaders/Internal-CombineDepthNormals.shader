// The depth-normals texture of the deferred loops: the view-space normal
// of G-buffer target 2 (stereographic, in x and y) and the 0..1 scene depth
// spread over z and w.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under the blit's matrices; z forward
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 n = (orvan_WorldToCamera * vec4(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0, 0.0)).xyz * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 d = fract(vec2(1.0, 255.0) * depth);
    d.x -= d.y / 255.0;
    fragColor = vec4(enc, d);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float2 uv;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.uv = in.uv;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under the blit's matrices; z forward
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 n = (orvan_WorldToCamera * vec4(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0, 0.0)).xyz * vec3(1.0, 1.0, -1.0);
    highp vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 d = fract(vec2(1.0, 255.0) * depth);
    d.x -= d.y / 255.0;
    fragColor = vec4(enc, d);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_ZBufferParams] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_CameraGBufferTexture2] 2D 1 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _ZBufferParams;
};
struct In {
    float4 position [[position]];
    float2 uv;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], texture2d<half> _CameraGBufferTexture2 [[texture(1)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
}
Fallback Off
}
