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
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR2 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.uv = in.uv;
    out.ray = in.normal;
    return out;
}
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
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Keywords { "SHADOWS_SOFT" } Bind "vertex" ATTR0 Bind "normal" ATTR2 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.uv = in.uv;
    out.ray = in.normal;
    return out;
}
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
      SubProgram "metal " { ConstBuffer "Globals" 624 Matrix 0 [orvan_WorldToShadow] 4 4 Matrix 256 [orvan_CameraToWorld] Matrix 320 [orvan_CameraInvProjection] Vector 384 [_ZBufferParams] Vector 400 [orvan_OrthoParams] Vector 416 [_LightSplitsNear] Vector 432 [_LightSplitsFar] Vector 448 [orvan_ShadowSplitSpheres] 4 4 Vector 512 [orvan_ShadowSplitSqRadii] Vector 528 [orvan_ShadowFadeCenterAndType] Vector 544 [_LightShadowData] Vector 560 [_ShadowOffsets] 4 4 BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_ShadowMapTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
constexpr sampler shadowSampler(compare_func::less_equal, filter::linear);
struct Globals {
    float4x4 orvan_WorldToShadow[4];
    float4x4 orvan_CameraToWorld;
    float4x4 orvan_CameraInvProjection;
    float4 _ZBufferParams;
    float4 orvan_OrthoParams;
    float4 _LightSplitsNear;
    float4 _LightSplitsFar;
    float4 orvan_ShadowSplitSpheres[4];
    float4 orvan_ShadowSplitSqRadii;
    float4 orvan_ShadowFadeCenterAndType;
    float4 _LightShadowData;
    float4 _ShadowOffsets[4];
};
struct In {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
float4 CascadeWeights(float3 world, float viewDepth, constant Globals& g)
{
    if (g.orvan_ShadowFadeCenterAndType.w > 0.5) {
        float3 d0 = world - g.orvan_ShadowSplitSpheres[0].xyz;
        float3 d1 = world - g.orvan_ShadowSplitSpheres[1].xyz;
        float3 d2 = world - g.orvan_ShadowSplitSpheres[2].xyz;
        float3 d3 = world - g.orvan_ShadowSplitSpheres[3].xyz;
        float4 w = float4(float4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)) < g.orvan_ShadowSplitSqRadii);
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return float4(float4(viewDepth) >= g._LightSplitsNear) * float4(float4(viewDepth) < g._LightSplitsFar);
}
float SampleShadow(depth2d<float> map, float3 coord, constant Globals& g)
{
    return map.sample_compare(shadowSampler, coord.xy, coord.z);
}
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]],
    depth2d<float> _CameraDepthTexture [[texture(0)]], depth2d<float> _ShadowMapTexture [[texture(1)]],
    sampler s [[sampler(0)]])
{
    float depth = _CameraDepthTexture.sample(s, in.uv);
    float3 view;
    if (g.orvan_OrthoParams.w > 0.5) {
        float4 p = g.orvan_CameraInvProjection * float4(in.uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = float3(p.xy, -p.z) / p.w;
    } else
        view = in.ray / (g._ZBufferParams.x * depth + g._ZBufferParams.y);
    float4 world = g.orvan_CameraToWorld * float4(view, 1.0);
    float4 w = CascadeWeights(world.xyz, view.z, g);
    float3 coord = w.x * (g.orvan_WorldToShadow[0] * world).xyz + w.y * (g.orvan_WorldToShadow[1] * world).xyz +
                   w.z * (g.orvan_WorldToShadow[2] * world).xyz + w.w * (g.orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    float lit = dot(w, float4(1.0)) > 0.0 ? SampleShadow(_ShadowMapTexture, coord, g) : 1.0;
    float shadow = mix(g._LightShadowData.x, 1.0, lit);
    float3 fromFade = world.xyz - g.orvan_ShadowFadeCenterAndType.xyz;
    float distance = g.orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * g._LightShadowData.z + g._LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    return float4(shadow);
}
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
      SubProgram "metal " { ConstBuffer "Globals" 624 Matrix 0 [orvan_WorldToShadow] 4 4 Matrix 256 [orvan_CameraToWorld] Matrix 320 [orvan_CameraInvProjection] Vector 384 [_ZBufferParams] Vector 400 [orvan_OrthoParams] Vector 416 [_LightSplitsNear] Vector 432 [_LightSplitsFar] Vector 448 [orvan_ShadowSplitSpheres] 4 4 Vector 512 [orvan_ShadowSplitSqRadii] Vector 528 [orvan_ShadowFadeCenterAndType] Vector 544 [_LightShadowData] Vector 560 [_ShadowOffsets] 4 4 BindCB "Globals" 0 Keywords { "SHADOWS_SOFT" } SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_ShadowMapTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
constexpr sampler shadowSampler(compare_func::less_equal, filter::linear);
struct Globals {
    float4x4 orvan_WorldToShadow[4];
    float4x4 orvan_CameraToWorld;
    float4x4 orvan_CameraInvProjection;
    float4 _ZBufferParams;
    float4 orvan_OrthoParams;
    float4 _LightSplitsNear;
    float4 _LightSplitsFar;
    float4 orvan_ShadowSplitSpheres[4];
    float4 orvan_ShadowSplitSqRadii;
    float4 orvan_ShadowFadeCenterAndType;
    float4 _LightShadowData;
    float4 _ShadowOffsets[4];
};
struct In {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
float4 CascadeWeights(float3 world, float viewDepth, constant Globals& g)
{
    if (g.orvan_ShadowFadeCenterAndType.w > 0.5) {
        float3 d0 = world - g.orvan_ShadowSplitSpheres[0].xyz;
        float3 d1 = world - g.orvan_ShadowSplitSpheres[1].xyz;
        float3 d2 = world - g.orvan_ShadowSplitSpheres[2].xyz;
        float3 d3 = world - g.orvan_ShadowSplitSpheres[3].xyz;
        float4 w = float4(float4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)) < g.orvan_ShadowSplitSqRadii);
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return float4(float4(viewDepth) >= g._LightSplitsNear) * float4(float4(viewDepth) < g._LightSplitsFar);
}
float SampleShadow(depth2d<float> map, float3 coord, constant Globals& g)
{
    float s = 0.0;
    for (int i = 0; i < 4; ++i)
        s += map.sample_compare(shadowSampler, coord.xy + g._ShadowOffsets[i].xy, coord.z);
    return s * 0.25;
}
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]],
    depth2d<float> _CameraDepthTexture [[texture(0)]], depth2d<float> _ShadowMapTexture [[texture(1)]],
    sampler s [[sampler(0)]])
{
    float depth = _CameraDepthTexture.sample(s, in.uv);
    float3 view;
    if (g.orvan_OrthoParams.w > 0.5) {
        float4 p = g.orvan_CameraInvProjection * float4(in.uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = float3(p.xy, -p.z) / p.w;
    } else
        view = in.ray / (g._ZBufferParams.x * depth + g._ZBufferParams.y);
    float4 world = g.orvan_CameraToWorld * float4(view, 1.0);
    float4 w = CascadeWeights(world.xyz, view.z, g);
    float3 coord = w.x * (g.orvan_WorldToShadow[0] * world).xyz + w.y * (g.orvan_WorldToShadow[1] * world).xyz +
                   w.z * (g.orvan_WorldToShadow[2] * world).xyz + w.w * (g.orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    float lit = dot(w, float4(1.0)) > 0.0 ? SampleShadow(_ShadowMapTexture, coord, g) : 1.0;
    float shadow = mix(g._LightShadowData.x, 1.0, lit);
    float3 fromFade = world.xyz - g.orvan_ShadowFadeCenterAndType.xyz;
    float distance = g.orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * g._LightShadowData.z + g._LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    return float4(shadow);
}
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
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR2 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.uv = in.uv;
    out.ray = in.normal;
    return out;
}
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
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Keywords { "SHADOWS_SOFT" } Bind "vertex" ATTR0 Bind "normal" ATTR2 Bind "texcoord" ATTR3 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
    float2 uv [[attribute(3)]];
};
struct Out {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.uv = in.uv;
    out.ray = in.normal;
    return out;
}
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
      SubProgram "metal " { ConstBuffer "Globals" 624 Matrix 0 [orvan_WorldToShadow] 4 4 Matrix 256 [orvan_CameraToWorld] Matrix 320 [orvan_CameraInvProjection] Vector 384 [_ZBufferParams] Vector 400 [orvan_OrthoParams] Vector 416 [_LightSplitsNear] Vector 432 [_LightSplitsFar] Vector 448 [orvan_ShadowSplitSpheres] 4 4 Vector 512 [orvan_ShadowSplitSqRadii] Vector 528 [orvan_ShadowFadeCenterAndType] Vector 544 [_LightShadowData] Vector 560 [_ShadowOffsets] 4 4 BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_ShadowMapTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
constexpr sampler shadowSampler(compare_func::less_equal, filter::linear);
struct Globals {
    float4x4 orvan_WorldToShadow[4];
    float4x4 orvan_CameraToWorld;
    float4x4 orvan_CameraInvProjection;
    float4 _ZBufferParams;
    float4 orvan_OrthoParams;
    float4 _LightSplitsNear;
    float4 _LightSplitsFar;
    float4 orvan_ShadowSplitSpheres[4];
    float4 orvan_ShadowSplitSqRadii;
    float4 orvan_ShadowFadeCenterAndType;
    float4 _LightShadowData;
    float4 _ShadowOffsets[4];
};
struct In {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
float4 CascadeWeights(float3 world, float viewDepth, constant Globals& g)
{
    if (g.orvan_ShadowFadeCenterAndType.w > 0.5) {
        float3 d0 = world - g.orvan_ShadowSplitSpheres[0].xyz;
        float3 d1 = world - g.orvan_ShadowSplitSpheres[1].xyz;
        float3 d2 = world - g.orvan_ShadowSplitSpheres[2].xyz;
        float3 d3 = world - g.orvan_ShadowSplitSpheres[3].xyz;
        float4 w = float4(float4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)) < g.orvan_ShadowSplitSqRadii);
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return float4(float4(viewDepth) >= g._LightSplitsNear) * float4(float4(viewDepth) < g._LightSplitsFar);
}
float SampleShadow(depth2d<float> map, float3 coord, constant Globals& g)
{
    return map.sample_compare(shadowSampler, coord.xy, coord.z);
}
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]],
    depth2d<float> _CameraDepthTexture [[texture(0)]], depth2d<float> _ShadowMapTexture [[texture(1)]],
    sampler s [[sampler(0)]])
{
    float depth = _CameraDepthTexture.sample(s, in.uv);
    float3 view;
    if (g.orvan_OrthoParams.w > 0.5) {
        float4 p = g.orvan_CameraInvProjection * float4(in.uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = float3(p.xy, -p.z) / p.w;
    } else
        view = in.ray / (g._ZBufferParams.x * depth + g._ZBufferParams.y);
    float4 world = g.orvan_CameraToWorld * float4(view, 1.0);
    float4 w = CascadeWeights(world.xyz, view.z, g);
    float3 coord = w.x * (g.orvan_WorldToShadow[0] * world).xyz + w.y * (g.orvan_WorldToShadow[1] * world).xyz +
                   w.z * (g.orvan_WorldToShadow[2] * world).xyz + w.w * (g.orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    float lit = dot(w, float4(1.0)) > 0.0 ? SampleShadow(_ShadowMapTexture, coord, g) : 1.0;
    float shadow = mix(g._LightShadowData.x, 1.0, lit);
    float3 fromFade = world.xyz - g.orvan_ShadowFadeCenterAndType.xyz;
    float distance = g.orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * g._LightShadowData.z + g._LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    return float4(shadow);
}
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
      SubProgram "metal " { ConstBuffer "Globals" 624 Matrix 0 [orvan_WorldToShadow] 4 4 Matrix 256 [orvan_CameraToWorld] Matrix 320 [orvan_CameraInvProjection] Vector 384 [_ZBufferParams] Vector 400 [orvan_OrthoParams] Vector 416 [_LightSplitsNear] Vector 432 [_LightSplitsFar] Vector 448 [orvan_ShadowSplitSpheres] 4 4 Vector 512 [orvan_ShadowSplitSqRadii] Vector 528 [orvan_ShadowFadeCenterAndType] Vector 544 [_LightShadowData] Vector 560 [_ShadowOffsets] 4 4 BindCB "Globals" 0 Keywords { "SHADOWS_SOFT" } SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_ShadowMapTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
constexpr sampler shadowSampler(compare_func::less_equal, filter::linear);
struct Globals {
    float4x4 orvan_WorldToShadow[4];
    float4x4 orvan_CameraToWorld;
    float4x4 orvan_CameraInvProjection;
    float4 _ZBufferParams;
    float4 orvan_OrthoParams;
    float4 _LightSplitsNear;
    float4 _LightSplitsFar;
    float4 orvan_ShadowSplitSpheres[4];
    float4 orvan_ShadowSplitSqRadii;
    float4 orvan_ShadowFadeCenterAndType;
    float4 _LightShadowData;
    float4 _ShadowOffsets[4];
};
struct In {
    float4 position [[position]];
    float2 uv;
    float3 ray;
};
// The cascade a point falls in: by the split spheres for the stable fit,
// by view depth for the close one; none past the last.
float4 CascadeWeights(float3 world, float viewDepth, constant Globals& g)
{
    if (g.orvan_ShadowFadeCenterAndType.w > 0.5) {
        float3 d0 = world - g.orvan_ShadowSplitSpheres[0].xyz;
        float3 d1 = world - g.orvan_ShadowSplitSpheres[1].xyz;
        float3 d2 = world - g.orvan_ShadowSplitSpheres[2].xyz;
        float3 d3 = world - g.orvan_ShadowSplitSpheres[3].xyz;
        float4 w = float4(float4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)) < g.orvan_ShadowSplitSqRadii);
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    return float4(float4(viewDepth) >= g._LightSplitsNear) * float4(float4(viewDepth) < g._LightSplitsFar);
}
// 5x5 texel taps, each filtered by the hardware's comparison.
float SampleShadow(depth2d<float> map, float3 coord, constant Globals& g)
{
    float2 texel = abs(g._ShadowOffsets[3].xy) * 2.0;
    float s = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            s += map.sample_compare(shadowSampler, coord.xy + float2(float(x), float(y)) * texel, coord.z);
    return s / 25.0;
}
fragment float4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]],
    depth2d<float> _CameraDepthTexture [[texture(0)]], depth2d<float> _ShadowMapTexture [[texture(1)]],
    sampler s [[sampler(0)]])
{
    float depth = _CameraDepthTexture.sample(s, in.uv);
    float3 view;
    if (g.orvan_OrthoParams.w > 0.5) {
        float4 p = g.orvan_CameraInvProjection * float4(in.uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        view = float3(p.xy, -p.z) / p.w;
    } else
        view = in.ray / (g._ZBufferParams.x * depth + g._ZBufferParams.y);
    float4 world = g.orvan_CameraToWorld * float4(view, 1.0);
    float4 w = CascadeWeights(world.xyz, view.z, g);
    float3 coord = w.x * (g.orvan_WorldToShadow[0] * world).xyz + w.y * (g.orvan_WorldToShadow[1] * world).xyz +
                   w.z * (g.orvan_WorldToShadow[2] * world).xyz + w.w * (g.orvan_WorldToShadow[3] * world).xyz;
    // Past the last cascade nothing is in shadow.
    float lit = dot(w, float4(1.0)) > 0.0 ? SampleShadow(_ShadowMapTexture, coord, g) : 1.0;
    float shadow = mix(g._LightShadowData.x, 1.0, lit);
    float3 fromFade = world.xyz - g.orvan_ShadowFadeCenterAndType.xyz;
    float distance = g.orvan_ShadowFadeCenterAndType.w > 0.5 ? length(fromFade) : view.z;
    shadow = clamp(shadow + clamp(distance * g._LightShadowData.z + g._LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    return float4(shadow);
}
" }
    }
  }
}
Fallback Off
}
