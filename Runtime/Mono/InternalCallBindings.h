#pragma once
// The native functions behind internal calls. Value types arrive by address
// in their managed layout; wrappers and strings as managed references.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Audio/AudioBindings.h"
#include "Runtime/Mono/TextCanvasBindings.h"
#include "Runtime/Networking/NetworkBindings.h"
#include "Runtime/Web/Analytics/AnalyticsBindings.h"
#include "Runtime/Web/WebRequestBindings.h"

#include <cstdint>

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct Rectf;
class Matrix4x4f;
struct ScriptingRaycastHit;
struct Ray;
struct ScriptingRaycastHit2D;
struct Touch;
struct ColorRGBAf;
struct ScriptingPlayable;
struct AnimatorStateInfo;

// Material
ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self);
void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, std::int32_t id, ColorRGBAf* color);
void Material_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, std::int32_t id, ColorRGBAf* result);
void Material_SetFloat(ScriptingObjectPtr self, std::int32_t id, float value);
std::int32_t Material_HasProperty(ScriptingObjectPtr self, std::int32_t id);
void Material_SetTexture(ScriptingObjectPtr self, std::int32_t id, ScriptingObjectPtr texture);
ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, std::int32_t id);
void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* offset);
void Material_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* scale);
std::int32_t Material_get_renderQueue(ScriptingObjectPtr self);
void Material_set_renderQueue(ScriptingObjectPtr self, std::int32_t queue);
void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
// A null source is refused with an error.
void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name);
void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingArrayPtr Material_get_shaderKeywords(ScriptingObjectPtr self);

// Shader: a shader the script mapper knows by name (null when none); a
// property name's id.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name);
std::int32_t Shader_PropertyToID(ScriptingStringPtr name);

// Renderer: a null material array raises System.NullReferenceException
// "material array is null"; the sorting order is kept in 16 bits.
ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self);
ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self);
void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials);
std::int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self);
std::int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self);
void Renderer_set_sortingOrder(ScriptingObjectPtr self, std::int32_t order);

// Camera: parameters, conversions, the main, current and all-cameras
// queries and the mouse-event ray tests (null without the physics module).
// A null array raises System.NullReferenceException "(null)", a short one
// System.ArgumentException.
float Camera_get_fieldOfView(ScriptingObjectPtr self);
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value);
float Camera_get_nearClipPlane(ScriptingObjectPtr self);
void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value);
float Camera_get_farClipPlane(ScriptingObjectPtr self);
void Camera_set_farClipPlane(ScriptingObjectPtr self, float value);
float Camera_get_orthographicSize(ScriptingObjectPtr self);
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value);
std::int32_t Camera_get_orthographic(ScriptingObjectPtr self);
void Camera_set_orthographic(ScriptingObjectPtr self, std::int32_t value);
float Camera_get_depth(ScriptingObjectPtr self);
void Camera_set_depth(ScriptingObjectPtr self, float value);
std::int32_t Camera_get_cullingMask(ScriptingObjectPtr self);
void Camera_set_cullingMask(ScriptingObjectPtr self, std::int32_t mask);
std::int32_t Camera_get_eventMask(ScriptingObjectPtr self);
void Camera_set_eventMask(ScriptingObjectPtr self, std::int32_t mask);
std::int32_t Camera_get_clearFlags(ScriptingObjectPtr self);
void Camera_set_clearFlags(ScriptingObjectPtr self, std::int32_t flags);
std::int32_t Camera_get_transparencySortMode(ScriptingObjectPtr self);
void Camera_set_transparencySortMode(ScriptingObjectPtr self, std::int32_t mode);
float Camera_get_aspect(ScriptingObjectPtr self);
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* color);
void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* result);
void Light_INTERNAL_set_color(ScriptingObjectPtr self, ColorRGBAf* color);
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result);
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, Rectf* rect);
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* result);
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self);
void Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result);
void Camera_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result);
void Camera_INTERNAL_CALL_ViewportToWorldPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result);
void Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result);
void Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result);
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, Vector3f* position, Ray* result);
ScriptingObjectPtr Camera_get_main();
ScriptingObjectPtr Camera_get_current();
std::int32_t Camera_get_allCamerasCount();
std::int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras);
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, Ray* ray, float distance,
                                                   std::int32_t layerMask, std::int32_t queryTriggerInteraction);
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, Ray* ray, float distance,
                                                     std::int32_t layerMask);
ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, Vector3f* screenPosition);

// Texture and RenderTexture sizes; the texel size.
std::int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture);
std::int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture);
void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* result);
std::int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr texture);
std::int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr texture);

// Texture2D: the pixel calls raise OrvanException for a texture that is
// not readable, before any pixel is touched.
void Texture2D_SetPixels(ScriptingObjectPtr self, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, ScriptingArrayPtr colors, std::int32_t mipLevel);
void Texture2D_Apply(ScriptingObjectPtr self, std::int32_t updateMipmaps, std::int32_t makeNoLongerReadable);
ScriptingObjectPtr Texture2D_get_whiteTexture();
void Texture2D_Internal_Create(ScriptingObjectPtr self, std::int32_t width, std::int32_t height, std::int32_t format,
                               std::int32_t mipmap, std::int32_t linear, std::intptr_t nativeTexture);
void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, std::int32_t x, std::int32_t y, ColorRGBAf* color);
void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* result);
std::int32_t Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, std::int32_t markNonReadable);

// Sprite: the texture rectangle and its offset raise OrvanException for a
// tightly packed sprite.
void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result);
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self);
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self);
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self);
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* result);
void Sprite_Internal_GetTextureRectOffset(ScriptingObjectPtr sprite, Vector2f* result);
void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* result);

// Sprites.DataUtility: the sprite's UV rectangles, trimmed margins and the
// smallest size its borders allow.
void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* result);
void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* result);
void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* result);
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* result);
void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* result);
void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, ColorRGBAf* value);
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite);

// Mesh: refusals on a mesh that is not readable only log; a count outside
// the array raises System.ArgumentException.
void Mesh_Internal_Create(ScriptingObjectPtr self);
void Mesh_Clear(ScriptingObjectPtr self, std::int32_t keepVertexLayout);
std::int32_t Mesh_get_canAccess(ScriptingObjectPtr self);
void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, std::int32_t channel);
void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self);
void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self);
void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self);
std::int32_t Mesh_HasChannel(ScriptingObjectPtr self, std::int32_t channel);
ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list);
void Mesh_RecalculateBounds(ScriptingObjectPtr self);
std::int32_t Mesh_get_vertexCount(ScriptingObjectPtr self);
std::int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self);
void Mesh_MarkDynamic(ScriptingObjectPtr self);
ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, std::int32_t channel, std::int32_t format,
                                                    std::int32_t dimension);
ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, std::int32_t submesh);
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self);
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, std::int32_t channel, std::int32_t format,
                                 std::int32_t dimension, ScriptingArrayPtr values, std::int32_t count);
void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, std::int32_t submesh, ScriptingArrayPtr indices,
                           std::int32_t count, std::int32_t calculateBounds);

// Transform
std::int32_t Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr other);
std::int32_t Transform_get_hasChanged(ScriptingObjectPtr self);
std::int32_t Transform_get_childCount(ScriptingObjectPtr self);
void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, Vector3f* value, Vector3f* result);
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, Vector3f* value, Vector3f* result);
void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, Vector3f* value, Vector3f* result);
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, Vector3f* value, Vector3f* result);
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* result);
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* result);
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* result);
void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* result);
void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* result);
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* result);
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* result);
void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* result);
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, Vector3f* value);
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, Quaternionf* value);
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, Vector3f* value);
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, Vector3f* value);
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, Quaternionf* value);
void Transform_SetAsFirstSibling(ScriptingObjectPtr self);
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, std::int32_t worldPositionStays);
void Transform_set_hasChanged(ScriptingObjectPtr self, std::int32_t value);
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent);
ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path);
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, std::int32_t index);
ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self);

// RectTransform
void RectTransform_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result);
void RectTransform_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* result);
void RectTransform_INTERNAL_set_anchorMax(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_anchorMin(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_pivot(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, Vector2f* value);

// Resources: the built-in asset of the type (or derived from it) named
// name; raises System.ArgumentException "Invalid path" for an empty name.
ScriptingObjectPtr GetBuiltinResourceForScript(ScriptingObjectPtr systemType, ScriptingStringPtr name);
// The asset the resource manager lists under path, of the type (see
// LoadResourceForScript); "\\" reads as "/". A null type raises
// System.NullReferenceException "(null)".
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType);
// Every such asset in the folder (LoadAllResourcesForScript) as an Object
// array; a null path raises System.ArgumentException "Input path is null.".
ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemType);
// Queues the collection of unused assets; its operation as a script
// AsyncOperation.
ScriptingObjectPtr Resources_UnloadUnusedAssets();

// MonoBehaviour
std::int32_t MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self);
std::int32_t MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr name);
std::int32_t MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self);
void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr name);
void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self);
void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr name, float time);
void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float time, float repeatRate);
void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self);
void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name);
// Null enumerators and coroutines raise System.NullReferenceException
// "(null)" before the receiver is checked to be a behaviour.
void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);
void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr coroutine);
void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, std::int32_t value);
ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                ScriptingObjectPtr value);
ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator);

// Behaviour, Component, GameObject and Object. Component queries fill a
// ComponentSearchRequest; the fast paths store their result one pointer
// before the given address. Message options are accepted and not used.
std::int32_t Behaviour_get_enabled(ScriptingObjectPtr);
std::int32_t Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr);
void Behaviour_set_enabled(ScriptingObjectPtr, std::int32_t);
std::int32_t Component_CompareTag(ScriptingObjectPtr, ScriptingStringPtr);
void Component_BroadcastMessage(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr, std::int32_t);
void Component_GetComponentFastPath(ScriptingObjectPtr, ScriptingObjectPtr, std::intptr_t);
void Component_GetComponentsForListInternal(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr);
void Component_SendMessage(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr, std::int32_t);
void Component_SendMessageUpwards(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr, std::int32_t);
ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr, ScriptingStringPtr);
ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr);
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr);
ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr, ScriptingObjectPtr, std::int32_t, std::int32_t, std::int32_t, std::int32_t, ScriptingObjectPtr);
std::int32_t GameObject_get_activeInHierarchy(ScriptingObjectPtr);
std::int32_t GameObject_get_activeSelf(ScriptingObjectPtr);
std::int32_t GameObject_get_layer(ScriptingObjectPtr);
ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr);
void GameObject_GetComponentFastPath(ScriptingObjectPtr, ScriptingObjectPtr, std::intptr_t);
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr, ScriptingStringPtr);
void GameObject_SendMessage(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr, std::int32_t);
void GameObject_SetActive(ScriptingObjectPtr, std::int32_t);
void GameObject_set_layer(ScriptingObjectPtr, std::int32_t);
void GameObject_set_tag(ScriptingObjectPtr, ScriptingStringPtr);
ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr, ScriptingObjectPtr);
ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr, ScriptingObjectPtr, std::int32_t);
ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr, ScriptingObjectPtr);
ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr);
ScriptingStringPtr Object_ToString(ScriptingObjectPtr);
ScriptingStringPtr Object_get_name(ScriptingObjectPtr);
void Object_set_name(ScriptingObjectPtr, ScriptingStringPtr);

// DebugLogHandler: script log entries, with the context's instance id on
// the main thread only.
void DebugLogHandler_Internal_Log(std::int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context);
void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context);

// Coroutine: the managed object's finalizer hands its record back.
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self);

// CullingGroup: destroying the native group of a script object.
void CullingGroup_Dispose(ScriptingObjectPtr self);
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self);

// Hash128: the four words laid out little-endian, as 32 lower-case hex digits.
ScriptingStringPtr Hash128_Internal_Hash128ToString(std::uint32_t u0, std::uint32_t u1, std::uint32_t u2, std::uint32_t u3);
// LayerMask: the index of the layer named exactly layerName; -1 for none (or no tag manager).
std::int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName);

// Animation and AnimationState: the legacy animation component and its
// states. Booleans cross as 32-bit words; a state index outside
// 0..count-1 raises OrvanEngine.OrvanException "Animation State out of
// bounds!" (a negative one before the states are built), a state wrapper
// whose native state is gone raises NullReferenceException "GetRef". A null
// clip name reads as the empty name.
std::int32_t Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name);
std::int32_t Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t mode);
std::int32_t Animation_PlayDefaultAnimation(ScriptingObjectPtr self, std::int32_t mode);
std::int32_t Animation_get_isPlaying(ScriptingObjectPtr self);
std::int32_t Animation_GetStateCount(ScriptingObjectPtr self);
void Animation_INTERNAL_CALL_Sample(ScriptingObjectPtr self);
ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, std::int32_t index);
float AnimationState_get_length(ScriptingObjectPtr self);
float AnimationState_get_speed(ScriptingObjectPtr self);
float AnimationState_get_time(ScriptingObjectPtr self);
ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self);
void AnimationState_set_speed(ScriptingObjectPtr self, float value);
void AnimationState_set_time(ScriptingObjectPtr self, float value);

// Animator: a name's hash is the standard CRC-32 of its UTF-8 text up to
// its first zero character (null hashes as the empty text, 0). A parameter
// setter that fails on a missing parameter, a curve-driven one or one of
// another type warns with the name; other failures pass silently. State
// info is zeroed without a controller playable. A time that is no finite
// number is refused with an error (Play's negative infinity keeps the
// state's time).
std::int32_t Animator_StringToHash(ScriptingStringPtr name);
AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, std::int32_t layer);
void Animator_Play(ScriptingObjectPtr self, std::int32_t stateNameHash, std::int32_t layer, float normalizedTime);
ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self);
void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, std::int32_t value);
void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_Update(ScriptingObjectPtr self, float deltaTime);

// AnimationCurve, Gradient, RectOffset, Quaternion
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time);
void AnimationCurve_Cleanup(ScriptingObjectPtr self);
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys);
void Gradient_Cleanup(ScriptingObjectPtr self);
void Gradient_Init(ScriptingObjectPtr self);
// GUIStyle's native record (defaults as a new style has them) and the
// process-wide copy buffer the immediate-mode GUI uses as its clipboard,
// converted between UTF-8 and script strings.
void GUIStyle_Cleanup(ScriptingObjectPtr self);
void GUIStyle_Init(ScriptingObjectPtr self);
ScriptingStringPtr GUIUtility_get_systemCopyBuffer();
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value);

// The immediate-mode GUI: events, controls, windows, clip, styles, style
// states, settings and the shared GUI state, on the current display's
// context. Instance calls on a script object without its native record,
// and the static style calls given a null style pointer, raise
// System.NullReferenceException "GetRef".
struct GUIDrawArguments;
struct GUIDrawWithTextSelectionArguments;
std::int32_t Event_PopEvent(ScriptingObjectPtr);
char16_t Event_get_character(ScriptingObjectPtr);
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr);
void Event_Cleanup(ScriptingObjectPtr);
void Event_Init(ScriptingObjectPtr, std::int32_t);
void Event_Internal_GetMouseDelta(ScriptingObjectPtr, Vector2f*);
void Event_Internal_GetMousePosition(ScriptingObjectPtr, Vector2f*);
void Event_Internal_SetNativeEvent(std::intptr_t);
void Event_Use(ScriptingObjectPtr);
void Event_set_displayIndex(ScriptingObjectPtr, std::int32_t);
std::int32_t Event_get_modifiers(ScriptingObjectPtr);
std::int32_t Event_GetTypeForControl(ScriptingObjectPtr, std::int32_t);
std::int32_t Event_get_rawType(ScriptingObjectPtr);
std::int32_t Event_get_type(ScriptingObjectPtr);
std::int32_t Event_get_keyCode(ScriptingObjectPtr);
std::int32_t GUI_INTERNAL_CALL_DoButton(Rectf*, ScriptingObjectPtr, std::intptr_t);
std::int32_t GUI_INTERNAL_CALL_DoToggle(Rectf*, std::int32_t, std::int32_t, ScriptingObjectPtr, std::intptr_t);
std::int32_t GUI_get_enabled();
std::int32_t GUI_get_usePageScrollbars();
void GUI_INTERNAL_CALL_DoLabel(Rectf*, ScriptingObjectPtr, std::intptr_t);
void GUI_INTERNAL_CALL_DoWindow(std::int32_t, Rectf*, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, std::int32_t, Rectf*);
void GUI_INTERNAL_CALL_DragWindow(Rectf*);
void GUI_INTERNAL_set_contentColor(ColorRGBAf*);
void GUI_InternalRepaintEditorWindow();
void GUI_Internal_SetTooltip(ScriptingStringPtr);
void GUI_set_changed(std::int32_t);
void GUIClip_INTERNAL_CALL_Push(Rectf*, Vector2f*, Vector2f*, std::int32_t);
void GUIClip_Pop();
void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(std::int32_t, Rectf*);
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(std::int32_t, Rectf*);
float GUISettings_Internal_GetCursorFlashSpeed();
std::int32_t GUIStyle_get_richText(ScriptingObjectPtr);
std::int32_t GUIStyle_get_stretchHeight(ScriptingObjectPtr);
std::int32_t GUIStyle_get_stretchWidth(ScriptingObjectPtr);
std::int32_t GUIStyle_get_wordWrap(ScriptingObjectPtr);
std::int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(std::intptr_t, Rectf*, ScriptingObjectPtr, Vector2f*);
std::int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(std::intptr_t, ScriptingStringPtr, float);
std::int32_t GUIStyle_get_fontSize(ScriptingObjectPtr);
float GUIStyle_Internal_CalcHeight(std::intptr_t, ScriptingObjectPtr, float);
float GUIStyle_Internal_GetCursorFlashOffset();
float GUIStyle_Internal_GetLineHeight(std::intptr_t);
float GUIStyle_get_fixedHeight(ScriptingObjectPtr);
float GUIStyle_get_fixedWidth(ScriptingObjectPtr);
ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr);
void GUIStyle_AssignRectOffset(ScriptingObjectPtr, std::int32_t, std::intptr_t);
void GUIStyle_AssignStyleState(ScriptingObjectPtr, std::int32_t, std::intptr_t);
void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr, std::int32_t, std::intptr_t*);
void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr, std::int32_t, std::intptr_t*);
void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(std::intptr_t, ScriptingObjectPtr, Vector2f*, Vector2f*);
void GUIStyle_INTERNAL_CALL_Internal_Draw2(std::intptr_t, Rectf*, ScriptingObjectPtr, std::int32_t, std::int32_t);
void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(std::intptr_t, Rectf*, ScriptingObjectPtr, std::int32_t, ColorRGBAf*);
void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(std::intptr_t, Rectf*, ScriptingObjectPtr, std::int32_t, std::int32_t);
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(std::intptr_t, Rectf*, ScriptingObjectPtr, std::int32_t, Vector2f*);
void GUIStyle_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr, Vector2f*);
void GUIStyle_INTERNAL_get_contentOffset(ScriptingObjectPtr, Vector2f*);
void GUIStyle_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr, Vector2f*);
void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr, Vector2f*);
void GUIStyle_InitCopy(ScriptingObjectPtr, ScriptingObjectPtr);
void GUIStyle_Internal_CalcMinMaxWidth(std::intptr_t, ScriptingObjectPtr, float*, float*);
void GUIStyle_Internal_CalcSize(std::intptr_t, ScriptingObjectPtr, Vector2f*);
void GUIStyle_Internal_Draw(ScriptingObjectPtr, GUIDrawArguments*);
void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr, GUIDrawWithTextSelectionArguments*);
void GUIStyle_SetDefaultFont(ScriptingObjectPtr);
void GUIStyle_SetFontInternal(ScriptingObjectPtr, ScriptingObjectPtr);
void GUIStyle_set_alignment(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_clipping(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_fixedHeight(ScriptingObjectPtr, float);
void GUIStyle_set_fixedWidth(ScriptingObjectPtr, float);
void GUIStyle_set_fontSize(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_fontStyle(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_imagePosition(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_name(ScriptingObjectPtr, ScriptingStringPtr);
void GUIStyle_set_richText(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_stretchHeight(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_stretchWidth(ScriptingObjectPtr, std::int32_t);
void GUIStyle_set_wordWrap(ScriptingObjectPtr, std::int32_t);
ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr);
ScriptingObjectPtr GUIStyle_GetFontInternalDuringLoadingThread(ScriptingObjectPtr);
std::int32_t GUIStyle_get_fontStyle(ScriptingObjectPtr);
std::int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr);
std::int32_t GUIStyle_get_alignment(ScriptingObjectPtr);
std::int32_t GUIStyle_get_clipping(ScriptingObjectPtr);
void GUIStyleState_Cleanup(ScriptingObjectPtr);
void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr, ColorRGBAf*);
void GUIStyleState_Init(ScriptingObjectPtr);
void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr, ScriptingObjectPtr);
ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr);
ScriptingObjectPtr GUIStyleState_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr);
std::int32_t GUIUtility_get_mouseUsed();
std::int32_t GUIUtility_GetControlID(std::int32_t, std::int32_t);
std::int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(std::int32_t, std::int32_t, Rectf*);
std::int32_t GUIUtility_Internal_GetGUIDepth();
std::int32_t GUIUtility_Internal_GetHotControl();
std::int32_t GUIUtility_get_keyboardControl();
float GUIUtility_Internal_GetPixelsPerPoint();
void GUIUtility_Internal_ExitGUI();
void GUIUtility_Internal_SetHotControl(std::int32_t);
void GUIUtility_set_mouseUsed(std::int32_t);
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(std::int32_t);
std::int32_t RectOffset_get_bottom(ScriptingObjectPtr self);
std::int32_t RectOffset_get_horizontal(ScriptingObjectPtr self);
std::int32_t RectOffset_get_left(ScriptingObjectPtr self);
std::int32_t RectOffset_get_right(ScriptingObjectPtr self);
std::int32_t RectOffset_get_top(ScriptingObjectPtr self);
std::int32_t RectOffset_get_vertical(ScriptingObjectPtr self);
void RectOffset_Cleanup(ScriptingObjectPtr self);
void RectOffset_INTERNAL_CALL_Add(ScriptingObjectPtr self, Rectf* rect, Rectf* result);
void RectOffset_Init(ScriptingObjectPtr self);
void RectOffset_set_bottom(ScriptingObjectPtr self, std::int32_t value);
void RectOffset_set_left(ScriptingObjectPtr self, std::int32_t value);
void RectOffset_set_right(ScriptingObjectPtr self, std::int32_t value);
void RectOffset_set_top(ScriptingObjectPtr self, std::int32_t value);
void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3f* euler, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf* rotation, Vector3f* result);
void Quaternion_INTERNAL_CALL_Inverse(Quaternionf* rotation, Quaternionf* result);
void Quaternion_INTERNAL_CALL_Slerp(Quaternionf* from, Quaternionf* to, float t, Quaternionf* result);

// 3D physics (Runtime/Physics/PhysicsBindings.cpp). The ray casts take the
// direction as given and cast along its unit vector; a direction of length
// up to 1e-5 finds nothing.
std::int32_t Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction,
                                                    ScriptingRaycastHit* hitInfo, float maxDistance,
                                                    std::int32_t layerMask, std::int32_t queryTriggerInteraction);
ScriptingArrayPtr Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction, float maxDistance,
                                                   std::int32_t layerMask, std::int32_t queryTriggerInteraction);
void Rigidbody_set_useGravity(ScriptingObjectPtr self, std::int32_t value);
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, std::int32_t value);
std::int32_t Collider_get_enabled(ScriptingObjectPtr self);
void Collider_set_enabled(ScriptingObjectPtr self, std::int32_t value);
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self);
void Collider_set_isTrigger(ScriptingObjectPtr self, std::int32_t value);
void BoxCollider_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* result);
void BoxCollider_INTERNAL_set_center(ScriptingObjectPtr self, Vector3f* value);
void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, Vector3f* value);
void SphereCollider_set_radius(ScriptingObjectPtr self, float value);

// The functions of platform services this player lacks (the Java bridge):
// they examine nothing, store 0 in their out handle and return 0, 0.0 or
// null.
template <class Signature>
struct InertInternalCall;

template <class Result, class... Arguments>
struct InertInternalCall<Result(Arguments...)>
{
    static Result Call(Arguments... arguments)
    {
        (ClearHandle(arguments), ...);
        return Result();
    }

private:
    static void ClearHandle(std::intptr_t* handle)
    {
        if (handle != nullptr)
            *handle = 0;
    }
    template <class Other>
    static void ClearHandle(Other)
    {
    }
};

// Object: cloning, destruction, searches, hide flags
ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source);
ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                         std::int32_t worldPositionStays);
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, Vector3f* position,
                                                                   Quaternionf* rotation);
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source,
                                                                             ScriptingObjectPtr parent,
                                                                             Vector3f* position, Quaternionf* rotation);
std::int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject();
// Raises OrvanException off the main thread.
void Object_EnsureRunningOnMainThread();
// Destroy and DestroyObject both; null and destroyed objects are ignored.
void Object_Destroy(ScriptingObjectPtr object, float delay);
void Object_DestroyImmediate(ScriptingObjectPtr object, std::int32_t allowDestroyingAssets);
void Object_DontDestroyOnLoad(ScriptingObjectPtr object);
// FindObjectsOfType and FindSceneObjectsOfType both: scene objects only.
ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type);
ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type);
std::int32_t Object_get_hideFlags(ScriptingObjectPtr self);
void Object_set_hideFlags(ScriptingObjectPtr self, std::int32_t flags);
std::int32_t Object_DoesObjectWithInstanceIDExist(std::int32_t instanceID);

// GameObject: components by type, searches
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path);
ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag);

// ScriptableObject
void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self);
ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className);
ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type);

// Collider2D, BoxCollider2D and Physics2D
void BoxCollider2D_INTERNAL_set_size(ScriptingObjectPtr self, Vector2f* value);
void Collider2D_INTERNAL_set_offset(ScriptingObjectPtr self, Vector2f* value);
void Collider2D_set_isTrigger(ScriptingObjectPtr self, std::int32_t value);
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self);
// The number of hits written (0 or 1).
std::int32_t Physics2D_INTERNAL_CALL_Internal_Raycast(Vector2f* origin, Vector2f* direction, float distance,
                                                      std::int32_t layerMask, float minDepth, float maxDepth,
                                                      ScriptingRaycastHit2D* hit);
ScriptingObjectPtr Physics2D_INTERNAL_CALL_OverlapPoint(Vector2f* point, std::int32_t layerMask, float minDepth,
                                                        float maxDepth);
ScriptingArrayPtr Physics2D_INTERNAL_CALL_OverlapPointAll(Vector2f* point, std::int32_t layerMask, float minDepth,
                                                          float maxDepth);
ScriptingArrayPtr Physics2D_INTERNAL_CALL_GetRayIntersectionAll(Ray* ray, float distance, std::int32_t layerMask);
// Input: key codes 0..569 and mouse buttons 0..6, others raise
// System.ArgumentException; with no input manager nothing is pressed.
std::int32_t Input_GetKeyInt(std::int32_t code);
std::int32_t Input_GetKeyDownInt(std::int32_t code);
std::int32_t Input_GetKeyUpInt(std::int32_t code);
std::int32_t Input_GetMouseButton(std::int32_t button);
std::int32_t Input_GetMouseButtonDown(std::int32_t button);
std::int32_t Input_GetMouseButtonUp(std::int32_t button);
float Input_GetAxis(ScriptingStringPtr name);
float Input_GetAxisRaw(ScriptingStringPtr name);
std::int32_t Input_GetButtonDown(ScriptingStringPtr name);
void Input_INTERNAL_get_mousePosition(Vector3f* result);
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* result);
std::int32_t Input_get_mousePresent();
std::int32_t Input_get_touchSupported();
ScriptingStringPtr Input_get_inputString();
void Input_set_imeCompositionMode(std::int32_t mode);
ScriptingStringPtr Input_get_compositionString();
void Input_INTERNAL_set_compositionCursorPos(Vector2f* position);
void Input_INTERNAL_get_acceleration(Vector3f* result);
std::int32_t Input_get_touchCount();
// Raises "Index out of bounds." outside the active touches.
void Input_INTERNAL_CALL_GetTouch(std::int32_t index, Touch* result);

// Time: the time manager's clocks, doubles narrowed to float.
float Time_get_time();
float Time_get_timeSinceLevelLoad();
float Time_get_deltaTime();
float Time_get_unscaledTime();
float Time_get_unscaledDeltaTime();
float Time_get_timeScale();
float Time_get_realtimeSinceStartup();
std::int32_t Time_get_frameCount();

// TouchScreenKeyboard: each script keyboard owns a native record of its
// settings over the shell's single keyboard.
struct KeyboardConstructorArguments
{
    std::uint32_t keyboardType;
    std::uint32_t autocorrection;
    std::uint32_t multiline;
    std::uint32_t secure;
    std::uint32_t alert;
};
std::int32_t TouchScreenKeyboard_get_active(ScriptingObjectPtr self);
std::int32_t TouchScreenKeyboard_get_done(ScriptingObjectPtr self);
std::int32_t TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self);
ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self);
void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self);
void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                       KeyboardConstructorArguments* arguments,
                                                                       ScriptingStringPtr text,
                                                                       ScriptingStringPtr placeholder);
void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, std::int32_t active);
void TouchScreenKeyboard_set_hideInput(std::int32_t hidden);
void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text);

// Random: the engine's one xorshift-128 state.
void Random_set_seed(std::int32_t seed);
float Random_Range(float min, float max);
std::int32_t Random_RandomRangeInt(std::int32_t min, std::int32_t max);

// PlayerPrefs: the shell's preference store; null names are empty names.
std::int32_t PlayerPrefs_TrySetInt(ScriptingStringPtr key, std::int32_t value);
std::int32_t PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value);
std::int32_t PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
std::int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, std::int32_t defaultValue);
float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue);
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
std::int32_t PlayerPrefs_HasKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteKey(ScriptingStringPtr key);
void PlayerPrefs_DeleteAll();
void PlayerPrefs_Save();

// Application: quitting sets the input manager's request flag; the log
// forwarder is registered once with the log hooks and calls scripts only
// while the scripting manager and a domain exist.
void Application_Quit();
std::int32_t Application_get_isPlaying();
std::int32_t Application_get_isEditor();
std::int32_t Application_get_platform();
void Application_set_runInBackground(std::int32_t run);
ScriptingStringPtr Application_get_dataPath();
ScriptingStringPtr Application_get_streamingAssetsPath();
ScriptingStringPtr Application_get_persistentDataPath();
ScriptingStringPtr Application_get_cloudProjectId();
void Application_OpenURL(ScriptingStringPtr url);
std::int32_t Application_get_systemLanguage();
std::int32_t Application_get_internetReachability();
void Application_SetLogCallbackDefined(std::int32_t defined);

// Debug, UnhandledExceptionHandler (ends the process on the main thread only)
std::int32_t Debug_get_isDebugBuild();
void Debug_INTERNAL_CALL_DrawLine(Vector3f* start, Vector3f* end, ColorRGBAf* color, float duration, std::int32_t depthTest);
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler();

// SystemInfo, Screen, Cursor, Display, QualitySettings, SortingLayer
ScriptingStringPtr SystemInfo_get_operatingSystem();
std::int32_t SystemInfo_get_systemMemorySize();
ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion();
std::int32_t SystemInfo_get_graphicsShaderLevel();
ScriptingStringPtr SystemInfo_get_deviceName();
ScriptingStringPtr SystemInfo_get_deviceModel();
std::int32_t SystemInfo_get_deviceType();
std::int32_t Screen_get_width();
std::int32_t Screen_get_height();
float Screen_get_dpi();
std::int32_t Screen_get_orientation();
void Screen_set_sleepTimeout(std::int32_t timeout);
std::int32_t Cursor_get_lockState();
std::int32_t Display_RelativeMouseAtImpl(std::int32_t x, std::int32_t y, std::int32_t* relativeX, std::int32_t* relativeY);
// The sizes of the display registered under the native key, as the shell
// reports them (left as they are for an unknown display).
void Display_GetSystemExtImpl(std::intptr_t nativeDisplay, std::int32_t* width, std::int32_t* height);
void Display_GetRenderingExtImpl(std::intptr_t nativeDisplay, std::int32_t* width, std::int32_t* height);
void QualitySettings_SetQualityLevel(std::int32_t level, std::int32_t applyExpensiveChanges);
void QualitySettings_set_masterTextureLimit(std::int32_t limit);
std::int32_t QualitySettings_get_activeColorSpace();
std::int32_t SortingLayer_GetLayerValueFromID(std::int32_t id);

// TextAsset: the text up to its first NUL; the bytes whole.
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self);
ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self);

// AsyncOperation: forwards to the companion operation ("GetRef" when it is
// missing). Destroying releases the script's reference once; a negative
// priority logs and becomes 0.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self);
std::int32_t AsyncOperation_get_isDone(ScriptingObjectPtr self);
float AsyncOperation_get_progress(ScriptingObjectPtr self);
std::int32_t AsyncOperation_get_priority(ScriptingObjectPtr self);
void AsyncOperation_set_priority(ScriptingObjectPtr self, std::int32_t priority);
std::int32_t AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self);
void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, std::int32_t allow);

// AssetBundleCreateRequest: the bundle, finishing its load on this thread
// first (null when it failed); the compatibility checks it will run.
ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self);
std::int32_t AssetBundleCreateRequest_get_compatibilityChecks(ScriptingObjectPtr self);
void AssetBundleCreateRequest_set_compatibilityChecks(ScriptingObjectPtr self, std::int32_t checks);
// AssetBundleRequest: the first loaded asset (or null) and all of them.
ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self);

// WWW: the receiver holds the download and its one reference; a missing
// one raises System.NullReferenceException "WWW class has already been
// disposed.". headerPairs is read as key, value pairs.
void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                 ScriptingArrayPtr headerPairs);
void WWW_DestroyWWW(ScriptingObjectPtr self, std::int32_t asynchronous);
std::int32_t WWW_get_isDone(ScriptingObjectPtr self);
float WWW_get_progress(ScriptingObjectPtr self);
ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self);
ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self);
// Null (logged) for a cached bundle download; an empty array while a
// download without error is still running.
ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self);
ScriptingObjectPtr WWW_GetAudioClipInternal(ScriptingObjectPtr self, std::int32_t threeD, std::int32_t stream,
                                            std::int32_t compressed, std::int32_t audioType);

// The director's playables (OrvanEngine.Experimental.Director): every call on
// a handle validates it first and raises for a default, null or stale one
// (IsValidInternal never raises). A missing playable is written as the null
// handle (node 0, version 10); a weight out of range reads 0. The node's
// restriction bits refuse with an error and change nothing.
void GenericMixerPlayable_InternalCreate(ScriptingPlayable* result);
std::int32_t Playable_INTERNAL_CALL_IsValidInternal(ScriptingPlayable* self);
double Playable_INTERNAL_CALL_GetDurationInternal(ScriptingPlayable* self);
double Playable_INTERNAL_CALL_GetTimeInternal(ScriptingPlayable* self);
std::int32_t Playable_INTERNAL_CALL_GetInputCountInternal(ScriptingPlayable* self);
std::int32_t Playable_INTERNAL_CALL_GetOutputCountInternal(ScriptingPlayable* self);
float Playable_INTERNAL_CALL_GetInputWeightInternal(ScriptingPlayable* self, std::int32_t index);
void Playable_INTERNAL_CALL_GetInputInternal(ScriptingPlayable* self, std::int32_t index, ScriptingPlayable* result);
void Playable_INTERNAL_CALL_GetOutputInternal(ScriptingPlayable* self, std::int32_t index, ScriptingPlayable* result);
void Playable_INTERNAL_CALL_SetDurationInternal(ScriptingPlayable* self, double duration);
void Playable_INTERNAL_CALL_SetInputWeightFromIndexInternal(ScriptingPlayable* self, std::int32_t index, float weight);
void Playable_INTERNAL_CALL_SetPlayStateInternal(ScriptingPlayable* self, std::int32_t state);
void Playable_INTERNAL_CALL_SetTimeInternal(ScriptingPlayable* self, double time);
std::int32_t Playable_INTERNAL_CALL_GetPlayStateInternal(ScriptingPlayable* self);
// A null source passes; a default or stale one raises the argument texts.
std::int32_t Playables_INTERNAL_CALL_ConnectInternal(ScriptingPlayable* source, ScriptingPlayable* target,
                                                     std::int32_t sourceOutputPort, std::int32_t targetInputPort);
// Null for a stale version; System.InvalidCastException for a type the node
// is not.
ScriptingObjectPtr Playables_CastToInternal(ScriptingObjectPtr type, std::intptr_t node, std::int32_t version);
void Playables_INTERNAL_CALL_DisconnectInternal(ScriptingPlayable* target, std::int32_t inputPort);
// Destroys the node and makes every copy of its handle stale.
void Playables_INTERNAL_CALL_InternalDestroy(ScriptingPlayable* target);

// The iOS services (IOSServiceBindings.cpp). ADBannerView and
// ADInterstitialAd release the shell's ad object at the address (0 does
// nothing). LocalNotification, RemoteNotification and GcLeaderboard keep a
// native companion in the receiver's first field: a call on a receiver
// without one raises System.NullReferenceException with an empty message,
// but Destroy and Dispose, which do nothing then. Texts go in as UTF-8 (null
// kept null) and come back as script strings (a missing text as null).
// GameCenterPlatform forwards to the shell's Game Center; its loading calls
// return at once and answer later through the script callbacks.
void ADBannerView_Native_DestroyBanner(std::intptr_t address);
void ADInterstitialAd_Native_DestroyInterstitial(std::intptr_t address);
std::int32_t LocalNotification_get_hasAction(ScriptingObjectPtr self);
ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self);
double LocalNotification_GetFireDate(ScriptingObjectPtr self);
std::int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self);
ScriptingStringPtr LocalNotification_get_alertAction(ScriptingObjectPtr self);
ScriptingStringPtr LocalNotification_get_alertBody(ScriptingObjectPtr self);
ScriptingStringPtr LocalNotification_get_alertLaunchImage(ScriptingObjectPtr self);
ScriptingStringPtr LocalNotification_get_defaultSoundName();
ScriptingStringPtr LocalNotification_get_soundName(ScriptingObjectPtr self);
ScriptingStringPtr LocalNotification_get_timeZone(ScriptingObjectPtr self);
void LocalNotification_Destroy(ScriptingObjectPtr self);
void LocalNotification_InitWrapper(ScriptingObjectPtr self);
void LocalNotification_SetFireDate(ScriptingObjectPtr self, double value);
void LocalNotification_set_alertAction(ScriptingObjectPtr self, ScriptingStringPtr text);
void LocalNotification_set_alertBody(ScriptingObjectPtr self, ScriptingStringPtr text);
void LocalNotification_set_alertLaunchImage(ScriptingObjectPtr self, ScriptingStringPtr text);
void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, std::int32_t value);
void LocalNotification_set_hasAction(ScriptingObjectPtr self, std::int32_t value);
void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, std::int32_t value);
void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, std::int32_t value);
void LocalNotification_set_soundName(ScriptingObjectPtr self, ScriptingStringPtr text);
void LocalNotification_set_timeZone(ScriptingObjectPtr self, ScriptingStringPtr text);
void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr object);
std::int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self);
std::int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self);
std::int32_t RemoteNotification_get_hasAction(ScriptingObjectPtr self);
ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self);
std::int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self);
ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self);
ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self);
void RemoteNotification_Destroy(ScriptingObjectPtr self);
std::int32_t GameCenterPlatform_Internal_Authenticated();
std::int32_t GameCenterPlatform_Internal_Underage();
ScriptingStringPtr GameCenterPlatform_Internal_UserID();
ScriptingStringPtr GameCenterPlatform_Internal_UserName();
void GameCenterPlatform_Internal_Authenticate();
void GameCenterPlatform_Internal_LoadAchievementDescriptions();
void GameCenterPlatform_Internal_LoadAchievements();
void GameCenterPlatform_Internal_LoadFriends();
void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr text);
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr array);
void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double percent);
void GameCenterPlatform_Internal_ReportScore(std::int64_t score, ScriptingStringPtr leaderboard);
void GameCenterPlatform_Internal_ResetAllAchievements();
void GameCenterPlatform_Internal_ShowAchievementsUI();
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(std::int32_t value);
void GameCenterPlatform_Internal_ShowLeaderboardUI();
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboard, std::int32_t timeScope);
ScriptingObjectPtr GameCenterPlatform_Internal_UserImage();
std::int32_t GcLeaderboard_Loading(ScriptingObjectPtr self);
void GcLeaderboard_Dispose(ScriptingObjectPtr self);
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, std::int32_t from, std::int32_t count, ScriptingArrayPtr userIDs, std::int32_t playerScope, std::int32_t timeScope);
