Shader "Demo/Lit" {
  Properties { _Color ("Albedo", Color) = (0.9, 0.7, 0.5, 1) }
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
    }
  }
}
Fallback Off
}
