// Toolkit labels: the vertex colour, its alpha times the glyph texture's alpha (coverage), alpha blended.
Shader "Loom/Text" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    fragColor = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
}
#endif
" }
    }
  }
}
Fallback Off
}
