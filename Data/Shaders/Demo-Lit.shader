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
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
in highp vec3 normal;
out highp vec4 fragColor;
void main() {
    highp float d = max(0.0, dot(normalize(normal), _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * d * _LightColor0.rgb, 0.0);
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
in highp vec3 normal;
out highp vec4 fragColor;
void main() {
    highp float d = max(0.0, dot(normalize(normal), _WorldSpaceLightPos0.xyz));
    fragColor = vec4(_Color.rgb * d * _LightColor0.rgb, 0.0);
}
#endif
" }
    }
  }
}
Fallback Off
}
