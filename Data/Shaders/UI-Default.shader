// Interface elements: the texture (plus the sample offset of alpha-only textures) times the vertex colour and the
// tint, alpha blended, with stencil masking and, where the canvas asks, clipping to a rectangle of canvas space.
// UI_ALPHACLIP (set on the materials that write the stencil) discards transparent pixels, so a mask's shape is
// its graphic's visible part and not its whole quad.
Shader "UI/Default" {
  Properties { [PerRendererData] _MainTex ("Sprite Texture", 2D) = "white" {} _Color ("Tint", Color) = (1, 1, 1, 1)
    _StencilComp ("Stencil Comparison", Float) = 8 _Stencil ("Stencil ID", Float) = 0 _StencilOp ("Stencil Operation", Float) = 0
    _StencilWriteMask ("Stencil Write Mask", Float) = 255 _StencilReadMask ("Stencil Read Mask", Float) = 255
    _ColorMask ("Color Mask", Float) = 15 _UseAlphaClip ("Use Alpha Clip", Float) = 0 }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "CanUseSpriteAtlas" = "True" }
  Pass {
    Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask] WriteMask [_StencilWriteMask] }
    Cull Off Lighting Off ZWrite Off ZTest [orvan_GUIZTestMode] Blend SrcAlpha OneMinusSrcAlpha ColorMask [_ColorMask]
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 local;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    local = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 local;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * tint;
    if (_UseClipRect > 0.5) {
        highp vec2 inside = step(_ClipRect.xy, local) * step(local, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = c;
}
#endif
" }
      SubProgram "gles3 " { Keywords { "UI_ALPHACLIP" } Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 local;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    local = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 local;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * tint;
    if (_UseClipRect > 0.5) {
        highp vec2 inside = step(_ClipRect.xy, local) * step(local, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    if (c.a < 0.001)
        discard;
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 80 Matrix 0 [glstate_matrix_mvp] VectorHalf 64 [_Color] 4 BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; half4 _Color; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    half4 tint;
    float2 uv;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.tint = half4(in.color) * g._Color;
    out.uv = in.uv;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 local;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    local = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 local;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * tint;
    if (_UseClipRect > 0.5) {
        highp vec2 inside = step(_ClipRect.xy, local) * step(local, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    fragColor = c;
}
#endif
" }
      SubProgram "gles3 " { Keywords { "UI_ALPHACLIP" } "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 local;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    local = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 local;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = (texture(_MainTex, uv) + _TextureSampleAdd) * tint;
    if (_UseClipRect > 0.5) {
        highp vec2 inside = step(_ClipRect.xy, local) * step(local, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    if (c.a < 0.001)
        discard;
    fragColor = c;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_MainTex_ST] BindCB "Globals" 0 SetTexture 0 [_MainTex] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _MainTex_ST;
};
struct In {
    float4 position [[position]];
    half4 tint;
    float2 uv;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    half4 c = _MainTex.sample(s, in.uv) * in.tint;
    return c;
}
" }
    }
  }
}
Fallback Off
}
