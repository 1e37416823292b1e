// Sprites: the texture times the vertex colour and the tint, premultiplied.
Shader "Sprites/Default" {
  Properties { [PerRendererData] _MainTex ("Sprite Texture", 2D) = "white" {} _Color ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "CanUseSpriteAtlas" = "True" }
  Pass {
    Cull Off Lighting Off ZWrite Off Blend One OneMinusSrcAlpha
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
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = texture(_MainTex, uv) * tint;
    fragColor = vec4(c.rgb * c.a, c.a);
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
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = texture(_MainTex, uv) * tint;
    fragColor = vec4(c.rgb * c.a, c.a);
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
    return half4(c.rgb * c.a, c.a);
}
" }
    }
  }
}
Fallback Off
}
