// One blur step of a reflection cube: the mip above (_Level) sampled on a
// square of (2 _Radius + 1)^2 taps, _Texel * _Scale apart in the plane
// across the direction, weighted by a tent so nearer taps count more.
Shader "Hidden/CubeBlur" {
  Properties { _MainTex ("Main", Cube) = "" {} _Texel ("Texel", Float) = 0.0078125 _Level ("Level", Float) = 0 _Scale ("Scale", Float) = 1 _Radius ("Radius", Float) = 3 }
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
uniform highp float _Texel;
uniform highp float _Level;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    highp vec3 n = normalize(dir);
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 u = normalize(cross(up, n));
    highp vec3 v = cross(n, u);
    highp float step = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int y = -3; y <= 3; ++y) {
        for (int x = -3; x <= 3; ++x) {
            highp float fx = float(x);
            highp float fy = float(y);
            if (abs(fx) > _Radius || abs(fy) > _Radius) continue;
            highp float w = (_Radius + 1.0 - abs(fx)) * (_Radius + 1.0 - abs(fy));
            sum += w * textureLod(_MainTex, n + (fx * u + fy * v) * step, _Level);
            total += w;
        }
    }
    fragColor = sum / max(total, 1e-5);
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
uniform highp float _Texel;
uniform highp float _Level;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 dir;
out highp vec4 fragColor;
void main() {
    highp vec3 n = normalize(dir);
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 u = normalize(cross(up, n));
    highp vec3 v = cross(n, u);
    highp float step = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int y = -3; y <= 3; ++y) {
        for (int x = -3; x <= 3; ++x) {
            highp float fx = float(x);
            highp float fy = float(y);
            if (abs(fx) > _Radius || abs(fy) > _Radius) continue;
            highp float w = (_Radius + 1.0 - abs(fx)) * (_Radius + 1.0 - abs(fy));
            sum += w * textureLod(_MainTex, n + (fx * u + fy * v) * step, _Level);
            total += w;
        }
    }
    fragColor = sum / max(total, 1e-5);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Float 0 [_Texel] Float 4 [_Level] Float 8 [_Scale] Float 12 [_Radius] BindCB "Globals" 0 SetTexture 0 [_MainTex] CUBE 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float _Texel;
    float _Level;
    float _Scale;
    float _Radius;
};
struct In {
    float4 position [[position]];
    float3 dir;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texturecube<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float3 n = normalize(in.dir);
    float3 up = abs(n.y) < 0.999 ? float3(0, 1, 0) : float3(1, 0, 0);
    float3 u = normalize(cross(up, n));
    float3 v = cross(n, u);
    float stepSize = 2.0 * g._Texel * g._Scale;
    float4 sum = float4(0);
    float total = 0;
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x) {
            if (abs(float(x)) > g._Radius || abs(float(y)) > g._Radius) continue;
            float w = (g._Radius + 1 - abs(float(x))) * (g._Radius + 1 - abs(float(y)));
            sum += w * _MainTex.sample(s, n + (float(x) * u + float(y) * v) * stepSize, level(g._Level));
            total += w;
        }
    return sum / max(total, 1e-5);
}
" }
    }
  }
}
Fallback Off
}
