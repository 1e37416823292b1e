// Toolkit widgets clipped by 1 soft-edged rectangle: each region maps the panel-space position, rotated by (sin, cos) in its arguments, to -1..1; the edge fades over the softness.
Shader "Hidden/Loom/Transparent Colored 1" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
out highp vec2 clip0;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clip0 = vec2(in_POSITION0.x * _ClipArgs0.w - in_POSITION0.y * _ClipArgs0.z, in_POSITION0.x * _ClipArgs0.z + in_POSITION0.y * _ClipArgs0.w) * _ClipRange0.zw + _ClipRange0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
in highp vec2 clip0;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    highp float f = 1.0;
    highp vec2 edge0 = (vec2(1.0) - abs(clip0)) * _ClipArgs0.xy;
    f = min(f, min(edge0.x, edge0.y));
    lowp vec4 c = texture(_MainTex, uv) * tint;
    c.a *= clamp(f, 0.0, 1.0);
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 96 Matrix 0 [glstate_matrix_mvp] Vector 64 [_ClipRange0] Vector 80 [_ClipArgs0] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4 _ClipRange0;
    float4 _ClipArgs0;
};
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float4 tint;
    float2 uv;
    float2 clip0;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.tint = in.color;
    out.uv = in.uv;
    out.clip0 = float2(in.position.x * g._ClipArgs0.w - in.position.y * g._ClipArgs0.z, in.position.x * g._ClipArgs0.z + in.position.y * g._ClipArgs0.w) * g._ClipRange0.zw + g._ClipRange0.xy;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
out highp vec2 clip0;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clip0 = vec2(in_POSITION0.x * _ClipArgs0.w - in_POSITION0.y * _ClipArgs0.z, in_POSITION0.x * _ClipArgs0.z + in_POSITION0.y * _ClipArgs0.w) * _ClipRange0.zw + _ClipRange0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
in highp vec2 clip0;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    highp float f = 1.0;
    highp vec2 edge0 = (vec2(1.0) - abs(clip0)) * _ClipArgs0.xy;
    f = min(f, min(edge0.x, edge0.y));
    lowp vec4 c = texture(_MainTex, uv) * tint;
    c.a *= clamp(f, 0.0, 1.0);
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_ClipArgs0] BindCB "Globals" 0 SetTexture 0 [_MainTex] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _ClipArgs0;
};
struct In {
    float4 position [[position]];
    float4 tint;
    float2 uv;
    float2 clip0;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float f = 1.0;
    float2 edge0 = (float2(1.0) - abs(in.clip0)) * g._ClipArgs0.xy;
    f = min(f, min(edge0.x, edge0.y));
    float4 c = _MainTex.sample(s, in.uv) * in.tint;
    c.a *= clamp(f, 0.0, 1.0);
    return c;
}
" }
    }
  }
}
Fallback Off
}
