// Clears by drawing: pass N writes colour when bit 1 of N is set, depth
// with bit 2, the stencil reference with bit 4.
Shader "Hidden/Internal-Clear" {
  Properties { _Stencil ("Stencil", Float) = 0 }
SubShader {
  Pass {
    ZTest Always Cull Off
    ColorMask 0
    ZWrite Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask RGBA
    ZWrite Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask 0
    ZWrite On
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask RGBA
    ZWrite On
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask 0
    ZWrite Off
    Stencil { Ref [_Stencil] Comp Always Pass Replace }
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask RGBA
    ZWrite Off
    Stencil { Ref [_Stencil] Comp Always Pass Replace }
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask 0
    ZWrite On
    Stencil { Ref [_Stencil] Comp Always Pass Replace }
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
  Pass {
    ZTest Always Cull Off
    ColorMask RGBA
    ZWrite On
    Stencil { Ref [_Stencil] Comp Always Pass Replace }
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "color" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    half4 color;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.color = half4(in.color);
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
out lowp vec4 color;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 fragColor;
void main() {
    fragColor = color;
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
    half4 color;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    return in.color;
}
" }
    }
  }
}
Fallback Off
}
