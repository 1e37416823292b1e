// Lens flares: the flare texture times the vertex colour, added over
// everything drawn before.
Shader "Hidden/Internal-Flare" {
  Properties { _FlareTexture ("Texture", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest Always Blend One One
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _FlareTexture;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = texture(_FlareTexture, uv) * tint;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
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
    out.tint = half4(in.color);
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
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _FlareTexture;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = texture(_FlareTexture, uv) * tint;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_FlareTexture_ST] BindCB "Globals" 0 SetTexture 0 [_FlareTexture] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _FlareTexture_ST;
};
struct In {
    float4 position [[position]];
    half4 tint;
    float2 uv;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _FlareTexture [[texture(0)]], sampler s [[sampler(0)]])
{
    return _FlareTexture.sample(s, in.uv) * in.tint;
}
" }
    }
  }
}
Fallback Off
}
