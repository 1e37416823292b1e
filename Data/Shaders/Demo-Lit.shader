Shader "Demo/Lit" {
  Properties { _Color ("Albedo", Color) = (0.9, 0.7, 0.5, 1) _EmissionColor ("Emission", Color) = (0, 0, 0, 1) }
SubShader {
  Pass {
    Tags { "LightMode" = "ForwardBase" }
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 orvan_SHAr;
uniform highp vec4 orvan_SHAg;
uniform highp vec4 orvan_SHAb;
uniform highp vec4 orvan_SHBr;
uniform highp vec4 orvan_SHBg;
uniform highp vec4 orvan_SHBb;
uniform highp vec4 orvan_SHC;
uniform highp vec4 orvan_ColorSpaceGrey;
in highp vec3 normal;
out highp vec4 fragColor;
// The ambient probe is linear in every colour space, the lights and colours
// are in the active one: in gamma space (grey 0.5) the ambient is taken there.
highp vec3 AmbientInActiveSpace(highp vec3 c) {
    if (orvan_ColorSpaceGrey.r < 0.3) return c;
    c = max(c, vec3(0.0));
    return mix(12.92 * c, 1.055 * pow(c, vec3(0.4166667)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    highp vec3 n = normalize(normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 ambient = vec3(dot(orvan_SHAr, n1), dot(orvan_SHAg, n1), dot(orvan_SHAb, n1));
    highp vec4 b = n.xyzz * n.yzzx;
    ambient += vec3(dot(orvan_SHBr, b), dot(orvan_SHBg, b), dot(orvan_SHBb, b));
    ambient += orvan_SHC.rgb * (n.x * n.x - n.y * n.y);
    ambient = AmbientInActiveSpace(ambient);
    highp float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * (ambient + d * _LightColor0.rgb), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 128 Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Object2World] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR2 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4x4 _Object2World;
};
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
};
struct Out {
    float4 position [[position]];
    float3 normal;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.normal = normalize((g._Object2World * float4(in.normal, 0.0)).xyz);
    return out;
}
" }
      SubProgram "gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" } Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord2" TexCoord2 "#version 300 es
#define DYNAMICLIGHTMAP_ON 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvan_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD2;
out highp vec3 normal;
out highp vec2 lightmapUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    lightmapUV = in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp sampler2D orvan_DynamicLightmap;
uniform highp vec4 orvan_DynamicLightmap_HDR;
in highp vec3 normal;
in highp vec2 lightmapUV;
out highp vec4 fragColor;
// The realtime GI texel is RGBM over the range in x and linear; y takes it
// into the active colour space. It holds the indirect light, the sky's
// among it, so the ambient probe is not added again.
void main() {
    highp vec3 n = normalize(normal);
    highp vec4 t = texture(orvan_DynamicLightmap, lightmapUV);
    highp vec3 indirect = pow(orvan_DynamicLightmap_HDR.x * t.a * t.rgb, vec3(orvan_DynamicLightmap_HDR.y));
    highp float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * (indirect + d * _LightColor0.rgb), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 144 Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Object2World] Vector 128 [orvan_DynamicLightmapST] BindCB "Globals" 0 Keywords { "DYNAMICLIGHTMAP_ON" } Bind "vertex" ATTR0 Bind "normal" ATTR2 Bind "texcoord2" ATTR6 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4x4 _Object2World;
    float4 orvan_DynamicLightmapST;
};
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
    float2 uv2 [[attribute(6)]];
};
struct Out {
    float4 position [[position]];
    float3 normal;
    float2 lightmapUV;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.normal = normalize((g._Object2World * float4(in.normal, 0.0)).xyz);
    out.lightmapUV = in.uv2 * g.orvan_DynamicLightmapST.xy + g.orvan_DynamicLightmapST.zw;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 orvan_SHAr;
uniform highp vec4 orvan_SHAg;
uniform highp vec4 orvan_SHAb;
uniform highp vec4 orvan_SHBr;
uniform highp vec4 orvan_SHBg;
uniform highp vec4 orvan_SHBb;
uniform highp vec4 orvan_SHC;
uniform highp vec4 orvan_ColorSpaceGrey;
in highp vec3 normal;
out highp vec4 fragColor;
// The ambient probe is linear in every colour space, the lights and colours
// are in the active one: in gamma space (grey 0.5) the ambient is taken there.
highp vec3 AmbientInActiveSpace(highp vec3 c) {
    if (orvan_ColorSpaceGrey.r < 0.3) return c;
    c = max(c, vec3(0.0));
    return mix(12.92 * c, 1.055 * pow(c, vec3(0.4166667)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    highp vec3 n = normalize(normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 ambient = vec3(dot(orvan_SHAr, n1), dot(orvan_SHAg, n1), dot(orvan_SHAb, n1));
    highp vec4 b = n.xyzz * n.yzzx;
    ambient += vec3(dot(orvan_SHBr, b), dot(orvan_SHBg, b), dot(orvan_SHBb, b));
    ambient += orvan_SHC.rgb * (n.x * n.x - n.y * n.y);
    ambient = AmbientInActiveSpace(ambient);
    highp float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * (ambient + d * _LightColor0.rgb), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 176 Vector 0 [_Color] Vector 16 [_WorldSpaceLightPos0] Vector 32 [_LightColor0] Vector 48 [orvan_SHAr] Vector 64 [orvan_SHAg] Vector 80 [orvan_SHAb] Vector 96 [orvan_SHBr] Vector 112 [orvan_SHBg] Vector 128 [orvan_SHBb] Vector 144 [orvan_SHC] Vector 160 [orvan_ColorSpaceGrey] BindCB "Globals" 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    float4 orvan_SHAr;
    float4 orvan_SHAg;
    float4 orvan_SHAb;
    float4 orvan_SHBr;
    float4 orvan_SHBg;
    float4 orvan_SHBb;
    float4 orvan_SHC;
    float4 orvan_ColorSpaceGrey;
};
struct In {
    float4 position [[position]];
    float3 normal;
};
// The ambient probe is linear in every colour space, the lights and colours
// are in the active one: in gamma space (grey 0.5) the ambient is taken there.
float3 AmbientInActiveSpace(float3 c, float grey)
{
    if (grey < 0.3)
        return c;
    c = max(c, float3(0.0));
    return mix(12.92 * c, 1.055 * pow(c, float3(0.4166667)) - 0.055, step(float3(0.0031308), c));
}
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float3 n = normalize(in.normal);
    float4 n1 = float4(n, 1.0);
    float3 ambient = float3(dot(g.orvan_SHAr, n1), dot(g.orvan_SHAg, n1), dot(g.orvan_SHAb, n1));
    float4 b = n.xyzz * n.yzzx;
    ambient += float3(dot(g.orvan_SHBr, b), dot(g.orvan_SHBg, b), dot(g.orvan_SHBb, b));
    ambient += g.orvan_SHC.rgb * (n.x * n.x - n.y * n.y);
    ambient = AmbientInActiveSpace(ambient, g.orvan_ColorSpaceGrey.r);
    float d = max(0.0, dot(n, g._WorldSpaceLightPos0.xyz));
    return float4(g._Color.rgb * (ambient + d * g._LightColor0.rgb), 1.0);
}
" }
      SubProgram "gles3 " { Keywords { "DYNAMICLIGHTMAP_ON" } "#version 300 es
#define DYNAMICLIGHTMAP_ON 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 orvan_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD2;
out highp vec3 normal;
out highp vec2 lightmapUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    lightmapUV = in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp sampler2D orvan_DynamicLightmap;
uniform highp vec4 orvan_DynamicLightmap_HDR;
in highp vec3 normal;
in highp vec2 lightmapUV;
out highp vec4 fragColor;
// The realtime GI texel is RGBM over the range in x and linear; y takes it
// into the active colour space. It holds the indirect light, the sky's
// among it, so the ambient probe is not added again.
void main() {
    highp vec3 n = normalize(normal);
    highp vec4 t = texture(orvan_DynamicLightmap, lightmapUV);
    highp vec3 indirect = pow(orvan_DynamicLightmap_HDR.x * t.a * t.rgb, vec3(orvan_DynamicLightmap_HDR.y));
    highp float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * (indirect + d * _LightColor0.rgb), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Vector 0 [_Color] Vector 16 [_WorldSpaceLightPos0] Vector 32 [_LightColor0] Vector 48 [orvan_DynamicLightmap_HDR] BindCB "Globals" 0 Keywords { "DYNAMICLIGHTMAP_ON" } SetTexture 0 [orvan_DynamicLightmap] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    float4 orvan_DynamicLightmap_HDR;
};
struct In {
    float4 position [[position]];
    float3 normal;
    float2 lightmapUV;
};
// The realtime GI texel is RGBM over the range in x and linear; y takes it
// into the active colour space. It holds the indirect light, the sky's
// among it, so the ambient probe is not added again.
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]],
    texture2d<float> orvan_DynamicLightmap [[texture(0)]], sampler s [[sampler(0)]])
{
    float3 n = normalize(in.normal);
    float4 t = orvan_DynamicLightmap.sample(s, in.lightmapUV);
    float3 indirect = pow(g.orvan_DynamicLightmap_HDR.x * t.a * t.rgb, float3(g.orvan_DynamicLightmap_HDR.y));
    float d = max(0.0, dot(n, g._WorldSpaceLightPos0.xyz));
    return float4(g._Color.rgb * (indirect + d * g._LightColor0.rgb), 1.0);
}
" }
    }
  }
  Pass {
    Tags { "LightMode" = "ForwardAdd" }
    ZTest LEqual ZWrite Off Cull Off Blend One One
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 128 Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Object2World] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR2 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4x4 _Object2World;
};
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
};
struct Out {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.normal = normalize((g._Object2World * float4(in.normal, 0.0)).xyz);
    out.worldPos = (g._Object2World * in.position).xyz;
    return out;
}
" }
      SubProgram "gles3 " { Keywords { "POINT" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define POINT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 128 Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Object2World] BindCB "Globals" 0 Keywords { "POINT" } Bind "vertex" ATTR0 Bind "normal" ATTR2 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4x4 _Object2World;
};
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
};
struct Out {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.normal = normalize((g._Object2World * float4(in.normal, 0.0)).xyz);
    out.worldPos = (g._Object2World * in.position).xyz;
    return out;
}
" }
      SubProgram "gles3 " { Keywords { "SPOT" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 128 Matrix 0 [glstate_matrix_mvp] Matrix 64 [_Object2World] BindCB "Globals" 0 Keywords { "SPOT" } Bind "vertex" ATTR0 Bind "normal" ATTR2 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4x4 _Object2World;
};
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
};
struct Out {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.normal = normalize((g._Object2World * float4(in.normal, 0.0)).xyz);
    out.worldPos = (g._Object2World * in.position).xyz;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 48 Vector 0 [_Color] Vector 16 [_WorldSpaceLightPos0] Vector 32 [_LightColor0] BindCB "Globals" 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
};
struct In {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float3 l = g._WorldSpaceLightPos0.xyz;
    float atten = 1.0;
    float d = max(0.0, dot(normalize(in.normal), l));
    return float4(g._Color.rgb * d * atten * g._LightColor0.rgb, 0.0);
}
" }
      SubProgram "gles3 " { Keywords { "POINT" } "#version 300 es
#define POINT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 112 Vector 0 [_Color] Vector 16 [_WorldSpaceLightPos0] Vector 32 [_LightColor0] Matrix 48 [_LightMatrix0] BindCB "Globals" 0 Keywords { "POINT" } "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    // Light space over the range: its squared length is d^2 / range^2, and a
    // spot's x and y over w run over -0.5..0.5 across the cone.
    float4x4 _LightMatrix0;
};
struct In {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    float4 c = g._LightMatrix0 * float4(in.worldPos, 1.0);
    float3 l = normalize(g._WorldSpaceLightPos0.xyz - in.worldPos);
    // The falloff the deferred lights use, so both paths agree.
    float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
    float d = max(0.0, dot(normalize(in.normal), l));
    return float4(g._Color.rgb * d * atten * g._LightColor0.rgb, 0.0);
}
" }
      SubProgram "gles3 " { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 normal;
out highp vec3 worldPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
    worldPos = (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
// Light space over the range: its squared length is d^2 / range^2, and a
// spot's x and y over w run over -0.5..0.5 across the cone.
uniform highp mat4 _LightMatrix0;
#endif
#ifdef SPOT
uniform highp sampler2D _LightTexture0;
#endif
in highp vec3 normal;
in highp vec3 worldPos;
out highp vec4 fragColor;
void main() {
#if defined(POINT) || defined(SPOT)
    highp vec4 c = _LightMatrix0 * vec4(worldPos, 1.0);
    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos);
    // The falloff the deferred lights use, so both paths agree.
    highp float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
#else
    highp vec3 l = _WorldSpaceLightPos0.xyz;
    highp float atten = 1.0;
#endif
#ifdef SPOT
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    highp vec2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? texture(_LightTexture0, uv + 0.5).a : 0.0;
#endif
    highp float d = max(0.0, dot(normalize(normal), l));
    fragColor = vec4(_Color.rgb * d * atten * _LightColor0.rgb, 0.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 112 Vector 0 [_Color] Vector 16 [_WorldSpaceLightPos0] Vector 32 [_LightColor0] Matrix 48 [_LightMatrix0] BindCB "Globals" 0 Keywords { "SPOT" } SetTexture 0 [_LightTexture0] 2D 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _WorldSpaceLightPos0;
    float4 _LightColor0;
    // Light space over the range: its squared length is d^2 / range^2, and a
    // spot's x and y over w run over -0.5..0.5 across the cone.
    float4x4 _LightMatrix0;
};
struct In {
    float4 position [[position]];
    float3 normal;
    float3 worldPos;
};
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<float> _LightTexture0 [[texture(0)]], sampler s [[sampler(0)]])
{
    float4 c = g._LightMatrix0 * float4(in.worldPos, 1.0);
    float3 l = normalize(g._WorldSpaceLightPos0.xyz - in.worldPos);
    // The falloff the deferred lights use, so both paths agree.
    float atten = max(0.0, 1.0 - dot(c.xyz, c.xyz));
    // Outside the cone, or behind the light, the cookie would clamp to its
    // border and light the whole scissor rectangle.
    float2 uv = c.xy / c.w;
    atten *= c.w > 0.0 && dot(uv, uv) <= 0.25 ? _LightTexture0.sample(s, uv + 0.5).a : 0.0;
    float d = max(0.0, dot(normalize(in.normal), l));
    return float4(g._Color.rgb * d * atten * g._LightColor0.rgb, 0.0);
}
" }
    }
  }
  Pass {
    Tags { "LightMode" = "Meta" }
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord1" TexCoord1 Bind "texcoord2" TexCoord2 "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp vec4 orvan_DynamicLightmapST;
uniform highp vec4 orvan_MetaVertexControl;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
void main() {
    // The renderer's texels in its system's lightmap: baked (x) or
    // realtime (y) UVs, laid out over the unit square.
    highp vec2 uv = orvan_MetaVertexControl.x > 0.5 ? in_TEXCOORD1 * orvan_LightmapST.xy + orvan_LightmapST.zw
                                                    : in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvan_MetaFragmentControl;
uniform highp float orvan_OneOverOutputBoost;
uniform highp float orvan_MaxOutputValue;
uniform highp float orvan_UseLinearSpace;
out highp vec4 fragColor;
highp vec3 ToLinear(highp vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    if (orvan_MetaFragmentControl.y > 0.5) {
        // Emission as RGBM over a range of 97, linear.
        highp vec3 e = orvan_UseLinearSpace > 0.5 ? _EmissionColor.rgb : ToLinear(_EmissionColor.rgb);
        highp float m = ceil(max(max(e.r, e.g), max(e.b, 1e-6)) / 97.0 * 255.0) / 255.0;
        fragColor = vec4(e / (97.0 * m), m);
    } else {
        // The albedo the GI kit reads, linear and kept below one.
        highp vec3 a = orvan_UseLinearSpace > 0.5 ? _Color.rgb : ToLinear(_Color.rgb);
        fragColor = vec4(min(pow(a, vec3(orvan_OneOverOutputBoost)), vec3(orvan_MaxOutputValue)), 1.0);
    }
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 112 Matrix 0 [glstate_matrix_mvp] Vector 64 [orvan_LightmapST] Vector 80 [orvan_DynamicLightmapST] Vector 96 [orvan_MetaVertexControl] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "texcoord1" ATTR5 Bind "texcoord2" ATTR6 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4x4 glstate_matrix_mvp;
    float4 orvan_LightmapST;
    float4 orvan_DynamicLightmapST;
    float4 orvan_MetaVertexControl;
};
struct In {
    float4 position [[attribute(0)]];
    float2 uv1 [[attribute(5)]];
    float2 uv2 [[attribute(6)]];
};
vertex float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    // The renderer's texels in its system's lightmap: baked (x) or
    // realtime (y) UVs, laid out over the unit square.
    float2 uv = g.orvan_MetaVertexControl.x > 0.5 ? in.uv1 * g.orvan_LightmapST.xy + g.orvan_LightmapST.zw
                                                  : in.uv2 * g.orvan_DynamicLightmapST.xy + g.orvan_DynamicLightmapST.zw;
    return g.glstate_matrix_mvp * float4(uv, 0.0, 1.0);
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp vec4 orvan_DynamicLightmapST;
uniform highp vec4 orvan_MetaVertexControl;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
void main() {
    // The renderer's texels in its system's lightmap: baked (x) or
    // realtime (y) UVs, laid out over the unit square.
    highp vec2 uv = orvan_MetaVertexControl.x > 0.5 ? in_TEXCOORD1 * orvan_LightmapST.xy + orvan_LightmapST.zw
                                                    : in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 orvan_MetaFragmentControl;
uniform highp float orvan_OneOverOutputBoost;
uniform highp float orvan_MaxOutputValue;
uniform highp float orvan_UseLinearSpace;
out highp vec4 fragColor;
highp vec3 ToLinear(highp vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    if (orvan_MetaFragmentControl.y > 0.5) {
        // Emission as RGBM over a range of 97, linear.
        highp vec3 e = orvan_UseLinearSpace > 0.5 ? _EmissionColor.rgb : ToLinear(_EmissionColor.rgb);
        highp float m = ceil(max(max(e.r, e.g), max(e.b, 1e-6)) / 97.0 * 255.0) / 255.0;
        fragColor = vec4(e / (97.0 * m), m);
    } else {
        // The albedo the GI kit reads, linear and kept below one.
        highp vec3 a = orvan_UseLinearSpace > 0.5 ? _Color.rgb : ToLinear(_Color.rgb);
        fragColor = vec4(min(pow(a, vec3(orvan_OneOverOutputBoost)), vec3(orvan_MaxOutputValue)), 1.0);
    }
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Vector 0 [_Color] Vector 16 [_EmissionColor] Vector 32 [orvan_MetaFragmentControl] Float 48 [orvan_OneOverOutputBoost] Float 52 [orvan_MaxOutputValue] Float 56 [orvan_UseLinearSpace] BindCB "Globals" 0 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _Color;
    float4 _EmissionColor;
    float4 orvan_MetaFragmentControl;
    float orvan_OneOverOutputBoost;
    float orvan_MaxOutputValue;
    float orvan_UseLinearSpace;
};
float3 ToLinear(float3 c)
{
    return mix(c / 12.92, pow((c + 0.055) / 1.055, float3(2.4)), step(float3(0.04045), c));
}
fragment float4 xlatMtlMain(constant Globals& g [[buffer(0)]])
{
    if (g.orvan_MetaFragmentControl.y > 0.5) {
        // Emission as RGBM over a range of 97, linear.
        float3 e = g.orvan_UseLinearSpace > 0.5 ? g._EmissionColor.rgb : ToLinear(g._EmissionColor.rgb);
        float m = ceil(max(max(e.r, e.g), max(e.b, 1e-6)) / 97.0 * 255.0) / 255.0;
        return float4(e / (97.0 * m), m);
    }
    // The albedo the GI kit reads, linear and kept below one.
    float3 a = g.orvan_UseLinearSpace > 0.5 ? g._Color.rgb : ToLinear(g._Color.rgb);
    return float4(min(pow(a, float3(g.orvan_OneOverOutputBoost)), float3(g.orvan_MaxOutputValue)), 1.0);
}
" }
    }
  }
}
Fallback Off
}
