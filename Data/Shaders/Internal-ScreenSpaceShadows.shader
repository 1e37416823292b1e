// Resolves a directional light's cascaded shadow map once per screen
// pixel: each pixel's world position comes back from the camera's depth
// texture along the corner rays (or the inverse projection for an
// orthographic camera), is looked up in its cascade, and the light's
// shadow strength and distance fade are applied. The mask's red channel is
// the attenuation receivers multiply by. The second sub-shader filters soft
// shadows over 5x5 texels.
Shader "Hidden/Internal-ScreenSpaceShadows" {
SubShader {
  Tags { "ShadowmapFilter" = "HardShadow" }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    return texture(_ShadowMapTexture, coord);
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SOFT" } Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord" TexCoord "#version 300 es
#define SHADOWS_SOFT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    highp float s = 0.0;
    for (int i = 0; i < 4; ++i)
        s += texture(_ShadowMapTexture, coord + vec3(_ShadowOffsets[i].xy, 0.0));
    return s * 0.25;
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    return texture(_ShadowMapTexture, coord);
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SOFT" } "#version 300 es
#define SHADOWS_SOFT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    highp float s = 0.0;
    for (int i = 0; i < 4; ++i)
        s += texture(_ShadowMapTexture, coord + vec3(_ShadowOffsets[i].xy, 0.0));
    return s * 0.25;
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "ShadowmapFilter" = "PCF_5x5" }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    return texture(_ShadowMapTexture, coord);
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SOFT" } Bind "vertex" Vertex Bind "normal" Normal Bind "texcoord" TexCoord "#version 300 es
#define SHADOWS_SOFT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
// 5x5 texel taps, each filtered by the hardware's comparison.
highp float SampleShadow(highp vec3 coord) {
    highp vec2 texel = abs(_ShadowOffsets[3].xy) * 2.0;
    highp float s = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            s += texture(_ShadowMapTexture, coord + vec3(vec2(float(x), float(y)) * texel, 0.0));
    return s / 25.0;
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
highp float SampleShadow(highp vec3 coord) {
    return texture(_ShadowMapTexture, coord);
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SOFT" } "#version 300 es
#define SHADOWS_SOFT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    ray = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp mat4 orvan_CameraToWorld;
uniform highp mat4 orvan_CameraInvProjection;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 orvan_OrthoParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 orvan_ShadowSplitSpheres[4];
uniform highp vec4 orvan_ShadowSplitSqRadii;
uniform highp vec4 orvan_ShadowFadeCenterAndType;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets[4];
in highp vec2 uv;
in highp vec3 ray;
out lowp vec4 fragColor;
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
highp vec4 CascadeWeights(highp vec3 world, highp float viewDepth) {
    if (orvan_ShadowFadeCenterAndType.w > 0.5) {
        highp vec3 d0 = world - orvan_ShadowSplitSpheres[0].xyz;
        highp vec3 d1 = world - orvan_ShadowSplitSpheres[1].xyz;
        highp vec3 d2 = world - orvan_ShadowSplitSpheres[2].xyz;
        highp vec3 d3 = world - orvan_ShadowSplitSpheres[3].xyz;
        highp vec4 w = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), orvan_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
}
// 5x5 texel taps, each filtered by the hardware's comparison.
highp float SampleShadow(highp vec3 coord) {
    highp vec2 texel = abs(_ShadowOffsets[3].xy) * 2.0;
    highp float s = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            s += texture(_ShadowMapTexture, coord + vec3(vec2(float(x), float(y)) * texel, 0.0));
    return s / 25.0;
}
void main() {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec3 view;
    if (orvan_OrthoParams.w > 0.5) {
        highp vec4 p = orvan_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = vec3(p.xy, -p.z) / p.w;
    } else
        view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = orvan_CameraToWorld * vec4(view, 1.0);
    highp vec4 w = CascadeWeights(world.xyz, view.z);
    highp vec3 coord = w.x * (orvan_WorldToShadow[0] * world).xyz + w.y * (orvan_WorldToShadow[1] * world).xyz +
                       w.z * (orvan_WorldToShadow[2] * world).xyz + w.w * (orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    highp float lit = dot(w, vec4(1.0)) > 0.0 ? SampleShadow(coord) : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp vec3 fromFade = world.xyz - orvan_ShadowFadeCenterAndType.xyz;
    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    fragColor = vec4(shadow);
}
#endif
" }
    }
  }
}
Fallback Off
}
