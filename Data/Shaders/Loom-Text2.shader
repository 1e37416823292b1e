// Toolkit labels (the vertex colour, its alpha times the glyph texture's) clipped by 2 soft-edged rectangles: each region maps the panel-space position, rotated by (sin, cos) in its arguments, to -1..1; the edge fades over the softness.
Shader "Hidden/Loom/Text 2" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
out highp vec2 clip0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
out highp vec2 clip1;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clip0 = vec2(in_POSITION0.x * _ClipArgs0.w - in_POSITION0.y * _ClipArgs0.z, in_POSITION0.x * _ClipArgs0.z + in_POSITION0.y * _ClipArgs0.w) * _ClipRange0.zw + _ClipRange0.xy;
    clip1 = vec2(in_POSITION0.x * _ClipArgs1.w - in_POSITION0.y * _ClipArgs1.z, in_POSITION0.x * _ClipArgs1.z + in_POSITION0.y * _ClipArgs1.w) * _ClipRange1.zw + _ClipRange1.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
in highp vec2 clip0;
uniform highp vec4 _ClipArgs1;
in highp vec2 clip1;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    highp float f = 1.0;
    highp vec2 edge0 = (vec2(1.0) - abs(clip0)) * _ClipArgs0.xy;
    f = min(f, min(edge0.x, edge0.y));
    highp vec2 edge1 = (vec2(1.0) - abs(clip1)) * _ClipArgs1.xy;
    f = min(f, min(edge1.x, edge1.y));
    lowp vec4 c = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
    c.a *= clamp(f, 0.0, 1.0);
    fragColor = c;
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
out highp vec2 clip0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
out highp vec2 clip1;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clip0 = vec2(in_POSITION0.x * _ClipArgs0.w - in_POSITION0.y * _ClipArgs0.z, in_POSITION0.x * _ClipArgs0.z + in_POSITION0.y * _ClipArgs0.w) * _ClipRange0.zw + _ClipRange0.xy;
    clip1 = vec2(in_POSITION0.x * _ClipArgs1.w - in_POSITION0.y * _ClipArgs1.z, in_POSITION0.x * _ClipArgs1.z + in_POSITION0.y * _ClipArgs1.w) * _ClipRange1.zw + _ClipRange1.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
in highp vec2 clip0;
uniform highp vec4 _ClipArgs1;
in highp vec2 clip1;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    highp float f = 1.0;
    highp vec2 edge0 = (vec2(1.0) - abs(clip0)) * _ClipArgs0.xy;
    f = min(f, min(edge0.x, edge0.y));
    highp vec2 edge1 = (vec2(1.0) - abs(clip1)) * _ClipArgs1.xy;
    f = min(f, min(edge1.x, edge1.y));
    lowp vec4 c = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
    c.a *= clamp(f, 0.0, 1.0);
    fragColor = c;
}
#endif
" }
    }
  }
}
Fallback Off
}
