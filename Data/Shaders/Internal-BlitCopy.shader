// The blits' plain copy: the source texture over the whole target, no
// depth test or write, both faces.
Shader "Hidden/BlitCopy" {
  Properties { _MainTex ("Base (RGB)", 2D) = "white" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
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
uniform lowp sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, uv);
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
uniform lowp sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, uv);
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
    float2 uv;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    return _MainTex.sample(s, in.uv);
}
" }
    }
  }
}
Fallback Off
}
