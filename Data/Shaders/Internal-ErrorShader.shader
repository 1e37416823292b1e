// Drawn in place of any shader that does not build or run: plain magenta.
Shader "Hidden/InternalErrorShader" {
SubShader {
  Pass {
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In { float4 position [[attribute(0)]]; };
vertex float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{ return g.glstate_matrix_mvp * in.position; }
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
" }
      SubProgram "metal " { "#include <metal_stdlib>
using namespace metal;
fragment half4 xlatMtlMain() { return half4(1.0h, 0.0h, 1.0h, 1.0h); }
" }
    }
  }
}
Fallback Off
}
