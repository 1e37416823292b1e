// The light pre-pass lights: the light of one light at each covered pixel
// from the normals buffer and the scene depth (no albedo; the objects' final
// pass multiplies it). Pass 0 for LDR buffers, which multiply exp2(-light)
// into a buffer cleared to white; pass 1 for HDR buffers, which add.
// Shadowed lights multiply in the screen-space mask ("SHADOWS_SCREEN"), the
// map's comparison ("SHADOWS_DEPTH") or the distance in a point light's
// cube ("SHADOWS_CUBE"). A spot ("SPOT") keeps to its cone, through its
// cookie.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
  Pass {
    ZWrite Off Blend DstColor Zero
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_SCREEN" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_CUBE" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.ray = in.normal;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_SCREEN" } "#version 300 es
#define SPOT 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_CUBE" } "#version 300 es
#define SPOT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(exp2(-LightAt(SurfacePoint(ray, uv), n)), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_LightColor] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_CameraNormalsTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _LightColor;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], texture2d<half> _CameraNormalsTexture [[texture(1)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
  Pass {
    ZWrite Off Blend One One
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_SCREEN" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_CUBE" } Bind "vertex" Vertex Bind "normal" Normal "#version 300 es
#define SPOT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 64 Matrix 0 [glstate_matrix_mvp] BindCB "Globals" 0 Bind "vertex" ATTR0 Bind "normal" ATTR1 "#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 glstate_matrix_mvp; };
struct In {
    float4 position [[attribute(0)]];
    float3 normal [[attribute(1)]];
};
struct Out {
    float4 position [[position]];
    float3 ray;
};
vertex Out xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    Out out;
    out.position = g.glstate_matrix_mvp * in.position;
    out.ray = in.normal;
    return out;
}
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_SCREEN" } "#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SHADOWS_CUBE" } "#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" } "#version 300 es
#define SPOT 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_DEPTH" } "#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_SCREEN" } "#version 300 es
#define SPOT 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "gles3 " { Keywords { "SPOT" "SHADOWS_CUBE" } "#version 300 es
#define SPOT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (_Object2World * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp mat4 orvan_WorldToCamera; // the camera's own, also under pixel-space matrices
uniform highp float _LightAsQuad;
highp vec2 ScreenUV() { return gl_FragCoord.xy / _ScreenParams.xy; }
highp vec3 SurfacePoint(highp vec3 ray, highp vec2 uv) {
    highp float z = texture(_CameraDepthTexture, uv).r;
    highp float eye = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);
    highp float rayDepth = abs((orvan_WorldToCamera * vec4(ray, 1.0)).z);
    return _WorldSpaceCameraPos.xyz + (ray - _WorldSpaceCameraPos.xyz) * (eye / rayDepth);
}
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp float _SrcBlend;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
highp float Shadow(highp vec3 p) { return texture(_ShadowMapTexture, ScreenUV()).r; }
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvan_WorldToShadow[4];
uniform highp vec4 orvan_ShadowFadeCenterAndType;
highp float Shadow(highp vec3 p) {
    highp vec4 c = orvan_WorldToShadow[0] * vec4(p, 1.0);
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));
    if (_LightPos.w != 0.0) return shadow;
    highp float d = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(p - orvan_ShadowFadeCenterAndType.xyz)
                                                           : abs((orvan_WorldToCamera * vec4(p, 1.0)).z);
    return clamp(shadow + clamp(d * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
}
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
// The cube holds each caster's distance from the light over the range,
// packed into four 8-bit channels (a float format keeps it in red alone).
highp float Shadow(highp vec3 p) {
    highp vec3 v = p - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    highp float distance = length(v) * _LightPositionRange.w;
    return distance * 0.97 < stored ? 1.0 : _LightShadowData.x;
}
#else
highp float Shadow(highp vec3 p) { return 1.0; }
#endif
#ifdef SPOT
// The light's projection puts the cone's edge at 0.5 around the middle of
// the cookie; the pyramid drawn for the light is wider than the cone.
uniform highp mat4 orvan_WorldToLight;
uniform highp sampler2D _LightTexture0;
highp float Spot(highp vec3 p) {
    highp vec4 c = orvan_WorldToLight * vec4(p, 1.0);
    highp vec2 uv = c.xy / c.w - 0.5;
    if (dot(p - _LightPos.xyz, _LightDir.xyz) <= 0.0 || dot(uv, uv) > 0.25) return 0.0;
    return texture(_LightTexture0, uv + 0.5).a;
}
#else
highp float Spot(highp vec3 p) { return 1.0; }
#endif
highp vec3 LightAt(highp vec3 p, highp vec3 n) {
    highp vec3 toLight = _LightPos.xyz - p;
    highp float atten = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w) * Spot(p);
    highp vec3 l = normalize(toLight);
    if (_LightPos.w == 0.0) { l = -_LightDir.xyz; atten = 1.0; }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten * Shadow(p);
}
highp vec4 Encode(highp vec3 c) { return _SrcBlend == 2.0 ? vec4(exp2(-c), 1.0) : vec4(c, 1.0); }
uniform highp sampler2D _CameraNormalsTexture;
in highp vec3 ray;
out highp vec4 fragColor;
void main() {
    highp vec2 uv = ScreenUV();
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    fragColor = vec4(LightAt(SurfacePoint(ray, uv), n), 1.0);
}
#endif
" }
      SubProgram "metal " { ConstBuffer "Globals" 16 Vector 0 [_LightColor] BindCB "Globals" 0 SetTexture 0 [_CameraDepthTexture] 2D 0 SetTexture 1 [_CameraNormalsTexture] 2D 1 "#include <metal_stdlib>
using namespace metal;
struct Globals {
    float4 _LightColor;
};
struct In {
    float4 position [[position]];
    float3 ray;
};
fragment half4 xlatMtlMain(In in [[stage_in]], constant Globals& g [[buffer(0)]], texture2d<half> _CameraDepthTexture [[texture(0)]], texture2d<half> _CameraNormalsTexture [[texture(1)]], sampler s [[sampler(0)]])
{
    return half4(0.0);
}
" }
    }
  }
}
Fallback Off
}
