// Copies a cube map at a possibly fractional mip level into the face being
// drawn; the quad's texture coordinates are the face's cube directions.
Shader "Hidden/CubeCopy" {
  Properties { _MainTex ("Main", Cube) = "" {} _Level ("Level", Float) = 0 }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 dir;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    dir = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    fragColor = textureLod(_MainTex, dir, _Level);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 dir [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float3 dir;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.dir = in.dir;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 dir;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    dir = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    fragColor = textureLod(_MainTex, dir, _Level);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 4 Float 0 [_Level] BindCB "Globals" 0 SetTexture 0 [_MainTex] CUBE 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float _Level;
};
struct In {
    float4 position [[position]];
    float3 dir;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texturecube<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    return _MainTex.sample(s, in.dir, level(g._Level));
}
" }
    }
  }
}
Fallback Off
}
