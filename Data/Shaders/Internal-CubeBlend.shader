// Mixes two cube maps at one mip: A towards B by _value. The quad's texture
// coordinates are the cube directions of the face being drawn.
Shader "Hidden/CubeBlend" {
  Properties { _TexA ("Cubemap", Cube) = "grey" {} _TexB ("Cubemap", Cube) = "grey" {} _value ("Value", Range(0, 1)) = 0.5 _Level ("Level", Float) = 0 }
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
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    fragColor = mix(textureLod(_TexA, dir, _Level), textureLod(_TexB, dir, _Level), _value);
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
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    fragColor = mix(textureLod(_TexA, dir, _Level), textureLod(_TexB, dir, _Level), _value);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 8 Float 0 [_value] Float 4 [_Level] BindCB "Globals" 0 SetTexture 0 [_TexA] CUBE 0 SetTexture 1 [_TexB] CUBE 1 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float _value;
    float _Level;
};
struct In {
    float4 position [[position]];
    float3 dir;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texturecube<float> _TexA [[texture(0)]], sampler sa [[sampler(0)]], texturecube<float> _TexB [[texture(1)]], sampler sb [[sampler(1)]])
{
    return mix(_TexA.sample(sa, in.dir, level(g._Level)), _TexB.sample(sb, in.dir, level(g._Level)), g._value);
}
" }
    }
  }
}
Fallback Off
}
