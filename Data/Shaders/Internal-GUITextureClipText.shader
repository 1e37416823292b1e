// Immediate-mode GUI text: the material colour, its alpha times the glyph
// texture's coverage and the GUI clip texture's over the clip rectangle.
Shader "Hidden/Internal-GUITextureClipText" {
  Properties { _MainTex ("Font Texture", 2D) = "white" {} _Color ("Text Color", Color) = (1,1,1,1) }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 clipUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = vec4(_Color.rgb, _Color.a * texture(_MainTex, uv).a);
    c.a *= texture(_GUIClipTexture, clipUV).a;
    fragColor = c;
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
out highp vec2 clipUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
in lowp vec4 tint;
in highp vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = vec4(_Color.rgb, _Color.a * texture(_MainTex, uv).a);
    c.a *= texture(_GUIClipTexture, clipUV).a;
    fragColor = c;
}
#endif
" }
    }
  }
}
Fallback Off
}
