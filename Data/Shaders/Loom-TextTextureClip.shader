// Toolkit labels (the vertex colour, its alpha times the glyph texture's) masked by a texture stretched over the clip rectangle: its alpha scales the label's.
Shader "Hidden/Loom/Text (TextureClip)" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} _ClipTex ("Clip Mask", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off Lighting Off ZWrite Off ZTest LEqual Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
out highp vec2 clipUV;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (in_POSITION0.xy * _ClipRange0.zw + _ClipRange0.xy) * 0.5 + vec2(0.5);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _ClipTex;
in highp vec2 clipUV;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
    c.a *= texture(_ClipTex, clipUV).a;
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
out highp vec2 clipUV;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    clipUV = (in_POSITION0.xy * _ClipRange0.zw + _ClipRange0.xy) * 0.5 + vec2(0.5);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _ClipTex;
in highp vec2 clipUV;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() {
    lowp vec4 c = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a);
    c.a *= texture(_ClipTex, clipUV).a;
    fragColor = c;
}
#endif
" }
    }
  }
}
Fallback Off
}
