// One colour, no lighting.
Shader "Unlit/Color" {
  Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    ZTest LEqual Cull Back
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() {
    fragColor = _Color;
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
in highp vec4 in_POSITION0;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() {
    fragColor = _Color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 8 VectorHalf 0 [_Color] 4 BindCB "Globals" 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    half4 _Color;
};
struct In {
    float4 position [[position]];
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return g._Color;
}
" }
    }
  }
}
Fallback Off
}
