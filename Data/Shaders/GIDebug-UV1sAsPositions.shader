// A mesh drawn at its lightmap UVs, in one colour: the GI debug panel's wireframe.
Shader "Hidden/GIDebug/UV1sAsPositions" {
  Properties { _Color ("Color", Color) = (1, 1, 1, 1) _StaticUV1 ("Static UV1", Float) = 0 }
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord1" TexCoord1 Bind "texcoord2" TexCoord2 "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp vec4 orvan_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
void main() {
    // The mesh laid out at its lightmap UVs over the unit square.
    highp vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * orvan_LightmapST.xy + orvan_LightmapST.zw
                                     : in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
out highp vec4 fragColor;
void main() {
    fragColor = _Color;
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp vec4 orvan_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
void main() {
    // The mesh laid out at its lightmap UVs over the unit square.
    highp vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * orvan_LightmapST.xy + orvan_LightmapST.zw
                                     : in_TEXCOORD2 * orvan_DynamicLightmapST.xy + orvan_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
out highp vec4 fragColor;
void main() {
    fragColor = _Color;
}
#endif
" }
    }
  }
}
Fallback Off
}
