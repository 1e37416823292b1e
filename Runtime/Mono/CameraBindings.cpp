/*
 * Turns calls from managed code into work on native cameras, lights and GUI layers. Functions with
 * a self argument resolve it to its native object first; colours, rectangles, vectors and rays
 * travel through pointers, while objects go back as managed wrappers. The static camera queries
 * ask the render manager or the main camera lookup instead and cope with finding nothing. Both
 * RaycastTry functions reject hopeless rays with PrepareMouseEventRay and pick layers with
 * MouseEventLayerMask before they ask a physics module. No state is kept here between calls.
 */
#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/RenderLoops/GUILayer/GUILayer.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Gives the bindings a reference, so none of them tests for null: whatever
// ResolveScriptingReceiver returns is dereferenced straight away.
Camera& Receiver(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<Camera>(self);
}

// Distances below 2^-23 and directions not longer than 1e-5 hit nothing.
constexpr float kMinRayDistance = 1.1920929e-7f;
constexpr float kMinRayDirectionLength = 1e-5f;
// Layer 2 never takes mouse events.
constexpr std::uint32_t kIgnoreMouseEventsLayerBit = 1u << 2;

// The ray of a mouse-event test with its direction normalised, or false
// when the test can hit nothing.
bool PrepareMouseEventRay(const Ray& ray, float distance, Ray& prepared)
{
    // Zero and negative distances are turned away here too, before any work is done on the
    // direction.
    if (distance < kMinRayDistance)
        return false;
    const float length = Magnitude(ray.direction);
    // Written as a negated greater-than so that a NaN length fails as well. A plain "less or
    // equal" test would let NaN through to the division below.
    if (!(length > kMinRayDirectionLength))
        return false;
    // The output is written only after both tests have passed. A direction of (0, 0, 5) has length
    // 5 and becomes (0, 0, 1), so a distance of 10 means 10 units along the ray and not 50.
    prepared.origin = ray.origin;
    prepared.direction = ray.direction / length;
    return true;
}

// The layers a camera's mouse events test; the script's own mask is not
// consulted.
int MouseEventLayerMask(const Camera& camera)
{
    // A layer must be in the camera's culling mask and in its event mask. With both at 0xFFFFFFFF
    // the result is 0xFFFFFFFB, which is -5 as an int: every bit but bit 2.
    return int(camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreMouseEventsLayerBit);
}
} // namespace

// Parameters: getters read the camera's fields, setters go through the
// camera's own setters.

float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return Receiver(self).GetFov();
}

void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    Receiver(self).SetFov(value);
}

float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Receiver(self).GetNear();
}

void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    Receiver(self).SetNear(value);
}

float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Receiver(self).GetFar();
}

void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    Receiver(self).SetFar(value);
}

float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Receiver(self).GetOrthographicSize();
}

void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    Receiver(self).SetOrthographicSize(value);
}

// Booleans cross to managed code as 32-bit integers: the getter gives exactly 0 or 1, and the
// setter takes any non-zero value as true.
std::int32_t Camera_get_orthographic(ScriptingObjectPtr self)
{
    return Receiver(self).GetOrthographic() ? 1 : 0;
}

void Camera_set_orthographic(ScriptingObjectPtr self, std::int32_t value)
{
    Receiver(self).SetOrthographic(value != 0);
}

float Camera_get_depth(ScriptingObjectPtr self)
{
    return Receiver(self).GetDepth();
}

void Camera_set_depth(ScriptingObjectPtr self, float value)
{
    Receiver(self).SetDepth(value);
}

std::int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return std::int32_t(Receiver(self).GetCullingMask());
}

// Masks are signed in this signature and unsigned in the camera. The cast keeps the bits, so -1
// arrives as 0xFFFFFFFF, all 32 layers, and the getter's cast turns that value back into -1.
void Camera_set_cullingMask(ScriptingObjectPtr self, std::int32_t mask)
{
    Receiver(self).SetCullingMask(std::uint32_t(mask));
}

std::int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return std::int32_t(Receiver(self).GetEventMask());
}

void Camera_set_eventMask(ScriptingObjectPtr self, std::int32_t mask)
{
    Receiver(self).SetEventMask(std::uint32_t(mask));
}

std::int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return std::int32_t(Receiver(self).GetClearFlags());
}

void Camera_set_clearFlags(ScriptingObjectPtr self, std::int32_t flags)
{
    Receiver(self).SetClearFlags(std::uint32_t(flags));
}

std::int32_t Camera_get_transparencySortMode(ScriptingObjectPtr self)
{
    return Receiver(self).GetTransparencySortMode();
}

void Camera_set_transparencySortMode(ScriptingObjectPtr self, std::int32_t mode)
{
    // Only the stored value changes; sorting reads it when it next runs.
    Receiver(self).SetTransparencySortMode(mode);
}

float Camera_get_aspect(ScriptingObjectPtr self)
{
    return Receiver(self).GetAspect();
}

// The colour comes by pointer and is dereferenced without a test, so the caller has to pass a
// valid one. The other struct parameters here follow the same rule.
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* color)
{
    Receiver(self).SetBackgroundColor(*color);
}

void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* result)
{
    *result = ResolveScriptingReceiver<Light>(self)->GetColor();
}

void Light_INTERNAL_set_color(ScriptingObjectPtr self, ColorRGBAf* color)
{
    ResolveScriptingReceiver<Light>(self)->SetColor(*color);
}

void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result)
{
    *result = Receiver(self).GetNormalizedViewportRect();
}

void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, Rectf* rect)
{
    Receiver(self).SetNormalizedViewportRect(*rect);
}

void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* result)
{
    *result = Receiver(self).GetPixelRect();
}

ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Receiver(self).GetTargetTexture());
}

// Conversions

void Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = Receiver(self).WorldToScreenPoint(*position);
}

void Camera_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = Receiver(self).WorldToViewportPoint(*position);
}

void Camera_INTERNAL_CALL_ViewportToWorldPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = Receiver(self).ViewportToWorldPoint(*position);
}

void Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = Receiver(self).ScreenToWorldPoint(*position);
}

void Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = Receiver(self).ScreenToViewportPoint(*position);
}

// Only x and y of the position count: z is replaced by 0 before the camera builds the ray.
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, Vector3f* position, Ray* result)
{
    *result = Receiver(self).ScreenPointToRay(Vector3f(position->x, position->y, 0.0f));
}

// Queries

ScriptingObjectPtr Camera_get_main()
{
    // The lookup yields a game object, so its Camera component still has to be fetched. The query
    // asks for the exact class id, so a component of a derived class would not be found.
    GameObject* holder = FindMainCamera();
    return holder != nullptr ? ScriptingWrapperOf(holder->QueryComponentByExactClassID(Camera::kClassID)) : nullptr;
}

ScriptingObjectPtr Camera_get_current()
{
    const RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager the script gets null, not an exception.
    return manager != nullptr ? ScriptingWrapperOf(manager->GetCurrentCamera()) : nullptr;
}

std::int32_t Camera_get_allCamerasCount()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCameraCount() : 0;
}

// Fills the caller's array and returns how many cameras were found. The array may be larger than
// needed; when it is too small the manager's GetAllCameras returns false and an ArgumentException
// is raised.
std::int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    // The raise has to leave the function, because the array's length is read next.
    if (cameras == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    const std::int32_t size = GetScriptingArrayLength(cameras);
    const RenderManager* manager = GetRenderManagerPtr();
    dynamic_array<Camera*> found(kMemTempAlloc);
    // Starting from null matters: the loop below reads all size entries, not just those the
    // manager filled.
    found.resize_initialized(std::size_t(size), nullptr);
    int count = 0;
    if (manager != nullptr && !manager->GetAllCameras(found.data(), size, count))
        RaiseArgumentException("%s", kCamerasArrayTooSmallMessage);
    // Runs over the whole array so that old references behind the found cameras are overwritten
    // too. With 5 slots and 2 cameras, slots 2 to 4 are set from null entries.
    for (std::int32_t i = 0; i < size; ++i)
        ScriptingArraySetReference(cameras, i, ScriptingWrapperOf(found[std::size_t(i)]));
    return count;
}

ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, Ray* ray, float distance,
                                                   std::int32_t layerMask, std::int32_t queryTriggerInteraction)
{
    (void)layerMask;
    // Resolved ahead of the early returns, so self goes through the same lookup whether or not a
    // physics module is present.
    const Camera& camera = Receiver(self);
    IRaycast* raycast = GetIRaycast();
    Ray prepared;
    if (raycast == nullptr || !PrepareMouseEventRay(*ray, distance, prepared))
        return nullptr;
    RaycastHit hit;
    // The caller's distance goes along unchanged with the normalised ray. A miss gives null, the
    // same answer as a missing module or a rejected ray.
    if (!raycast->Raycast(prepared, MouseEventLayerMask(camera), queryTriggerInteraction, hit, distance))
        return nullptr;
    return ScriptingWrapperOf(raycast->GetHitGameObject(hit));
}

// Follows the same steps as the 3D test with the 2D module, which takes no trigger setting and
// itself picks the game object to report for a hit.
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, Ray* ray, float distance,
                                                     std::int32_t layerMask)
{
    (void)layerMask;
    const Camera& camera = Receiver(self);
    IPhysics2D* physics2D = GetIPhysics2D();
    Ray prepared;
    if (physics2D == nullptr || !PrepareMouseEventRay(*ray, distance, prepared))
        return nullptr;
    RaycastHit2D hit;
    if (!physics2D->GetRayIntersection(prepared, MouseEventLayerMask(camera), hit, distance))
        return nullptr;
    return ScriptingWrapperOf(physics2D->GetRigidbodyOrColliderGameObject(hit));
}

// The hit test is two-dimensional, so z of the screen position is dropped.
ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, Vector3f* screenPosition)
{
    GUILayer& layer = *ResolveScriptingReceiver<GUILayer>(self);
    return ScriptingWrapperOf(layer.HitTest(Vector2f(screenPosition->x, screenPosition->y)));
}
