// Light and probe volume marking: only the stencil changes; the loop sets
// the stencil, depth and colour states of the draw.
Shader "Hidden/Internal-StencilWrite" {
SubShader {
  Pass {
    ColorMask 0 ZWrite Off Cull Off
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
out highp vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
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
out highp vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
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
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return half4(0.0);
}
" }
    }
  }
}
Fallback Off
}
