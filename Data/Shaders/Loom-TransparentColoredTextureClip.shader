// Toolkit widgets masked by a texture stretched over the clip rectangle: its alpha scales the widget's.
Shader "Hidden/Loom/Transparent Colored (TextureClip)" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} _ClipTex ("Clip Mask", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
out highp vec2 clipUV;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (in_POSITION0.xy * _ClipRange0.zw + _ClipRange0.xy) * 0.5 + vec2(0.5);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _ClipTex;
in highp vec2 clipUV;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = texture(_MainTex, uv) * tint;
    c.a *= texture(_ClipTex, clipUV).a;
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 80 Matrix 0 [glstate_matrix_mvp] Vector 64 [_ClipRange0] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4 _ClipRange0;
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
    float2 clipUV;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.tint = in.color;
    out.uv = in.uv;
    out.clipUV = (in.position.xy * g._ClipRange0.zw + g._ClipRange0.xy) * 0.5 + float2(0.5);
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
out highp vec2 clipUV;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (in_POSITION0.xy * _ClipRange0.zw + _ClipRange0.xy) * 0.5 + vec2(0.5);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _ClipTex;
in highp vec2 clipUV;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = texture(_MainTex, uv) * tint;
    c.a *= texture(_ClipTex, clipUV).a;
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { SetTexture 0 [_MainTex] 2D 0 SetTexture 1 [_ClipTex] 2D 1 "#include <metal_stdlib>
using namespace metal;
struct In {
    float4 position [[position]];
    float4 tint;
    float2 uv;
    float2 clipUV;
};
fragment float4 xlatMtlMain(In in [[stage_in]], texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]], texture2d<float> _ClipTex [[texture(1)]], sampler clipSampler [[sampler(1)]])
{
    float4 c = _MainTex.sample(s, in.uv) * in.tint;
    c.a *= _ClipTex.sample(clipSampler, in.clipUV).a;
    return c;
}
" }
    }
  }
}
Fallback Off
}
