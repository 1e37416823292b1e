// A GI texture on the debug panel, decoded as its type needs.
Shader "Hidden/GIDebug/TextureUV" {
  Properties { _MainTex ("Texture", 2D) = "white" {} _StaticUV1 ("Static UV1", Float) = 0 _Decode_HDR ("Decode", Vector) = (-1, 1, 0, 0) _ConvertToLinearSpace ("To linear", Float) = 0 }
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // A baked texture is shown through the renderer's baked lightmap
    // scale and offset, a GI texture as it is.
    uv = _StaticUV1 > 0.5 ? in_TEXCOORD0 * orvan_LightmapST.xy + orvan_LightmapST.zw : in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    highp vec4 t = texture(_MainTex, uv);
    // x above 0: RGBM over that range; below: the texel as it is.
    highp vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * t.a * _Decode_HDR.x : t.rgb;
    if (_ConvertToLinearSpace > 0.5)
        c = pow(max(c, vec3(0.0)), vec3(0.45454547));
    fragColor = vec4(c, 1.0);
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 orvan_LightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // A baked texture is shown through the renderer's baked lightmap
    // scale and offset, a GI texture as it is.
    uv = _StaticUV1 > 0.5 ? in_TEXCOORD0 * orvan_LightmapST.xy + orvan_LightmapST.zw : in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    highp vec4 t = texture(_MainTex, uv);
    // x above 0: RGBM over that range; below: the texel as it is.
    highp vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * t.a * _Decode_HDR.x : t.rgb;
    if (_ConvertToLinearSpace > 0.5)
        c = pow(max(c, vec3(0.0)), vec3(0.45454547));
    fragColor = vec4(c, 1.0);
}
#endif
" }
    }
  }
}
Fallback Off
}
