// The default UI materials and the rectangle helpers of the script API.

#include "Runtime/UI/RectTransformUtility.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>
#include <cstring>

namespace
{
// Creates two UI materials on demand and answers geometric questions about UI rectangles. The
// materials are remembered by instance id and made again when the id no longer resolves to one.
// Hit tests move a rectangle's corners to world space, then either intersect a camera ray,
// remembered per thread, or test the corners' x and y directly. Pixel snapping fills a PixelGrid
// through Prepare and may call Snap only if Prepare returned true; otherwise the input goes back
// unchanged.
constexpr int kDefaultMaterialHideFlags = 61;
constexpr float kSmallestDivisor = 1e-7f;

// By instance id: the material lives on, but a restarted object model (tests)
// must not leave a stale pointer behind.
std::int32_t s_DefaultMaterial = 0;
std::int32_t s_ETC1Material = 0;

Material* GetOrCreateMaterial(std::int32_t& id, const char* shaderName, const char* materialName)
{
    // An id of 0, a destroyed object or an object of another type ends in a null cast, and the
    // material is created anew.
    if (Material* existing = dynamic_cast<Material*>(DereferenceInstanceID(id)))
        return existing;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    // Also reached without a script mapper, so a material can still be made when the named shader
    // isn't found.
    if (shader == nullptr)
        shader = GetErrorShaderAsset();
    Material* material = Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    // Stored only after creation succeeded, so a failed attempt leaves the old id and the next
    // call tries again.
    id = material->GetInstanceID();
    return material;
}

// (v, 1) through the matrix and divided by w; a divisor of magnitude 1e-7 or
// less gives the zero vector.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v)
{
    const Vector4f r = m.MultiplyVector4(Vector4f(v, 1.0f));
    if (std::fabs(r.w) <= kSmallestDivisor)
        return Vector3f::zero;
    return Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
}

// What snapping needs of an element and its canvas; false when the point is
// to stay as it is.
struct PixelGrid
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector3f offset;
    float scale = 1.0f;
    Vector2f origin;

    bool Prepare(Transform* element, UI::Canvas* canvas)
    {
        if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == UI::Canvas::kWorldSpace)
            return false;
        scale = canvas->GetScaleFactor();
        UI::RectTransform* canvasRect = canvas->GetRectTransform();
        // The scale is a divisor below and in Snap, so 0 has to be turned away here.
        if (scale == 0.0f || canvasRect == nullptr || !canvasRect->HasHierarchy() || !element->HasHierarchy())
            return false;
        // The right-hand matrix applies first: element space to world, then world to canvas space.
        toCanvas = canvasRect->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
        Matrix4x4f::Invert(toCanvas, fromCanvas);
        // The rounding each level's own position would get on the grid.
        Vector3f sum = Vector3f::zero;
        // Stops below the canvas's own transform, or at the root if the canvas is not among the
        // parents.
        for (const Transform* level = element; level != nullptr && level != canvasRect; level = level->GetParent())
        {
            const Vector3f p = level->GetLocalPosition();
            // With scale 2 and p.x 10.3, floor(20.6 + 0.4999) - 20.6 adds 0.4 pixels, which the
            // division by scale turns into 0.2 units. Adding 0.4999 instead of 0.5 sends an exact
            // half down: 20.5 becomes 20.
            sum.x += std::floor(p.x * scale + 0.4999f) - p.x * scale;
            sum.y += std::floor(p.y * scale + 0.4999f) - p.y * scale;
        }
        offset = Vector3f(sum.x / scale, sum.y / scale, 0.0f);
        const Rectf area = canvasRect->GetRect();
        origin = Vector2f(area.x, area.y);
        return true;
    }

    Vector2f Snap(const Vector2f& point) const
    {
        const Vector3f inCanvas = ProjectPoint(toCanvas, Vector3f(point.x + offset.x, point.y + offset.y, offset.z));
        // Rounds in pixels counted from the canvas rectangle's corner. With scale 2, origin.x -50
        // and inCanvas.x 10.3, floor(20.6 + 50 + 0.5) is 71, and (-50 + 71) / 2 gives 10.5.
        const float x = (origin.x + std::floor(scale * inCanvas.x - origin.x + 0.5f)) / scale;
        const float y = (origin.y + std::floor(scale * inCanvas.y - origin.y + 0.5f)) / scale;
        // Keeps the z found on the way in, so that a tilted element's point is mapped back from
        // its own depth in canvas space.
        const Vector3f back = ProjectPoint(fromCanvas, Vector3f(x, y, inCanvas.z));
        return Vector2f(back.x, back.y);
    }
};

// Even-odd crossings of a horizontal ray from the point.
bool QuadContains(const Vector3f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[j];
        // One strict and one non-strict side make a corner at the ray's height count once for the
        // two edges meeting there. A horizontal edge fails this test, which also keeps the
        // division below from meeting zero. For a square from 0 to 10 and the point (5, 5), only
        // the right edge toggles, giving inside.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}
} // namespace

namespace UI
{
Material* Canvas::GetDefaultCanvasMaterial()
{
    return GetOrCreateMaterial(s_DefaultMaterial, "UI/Default", "Default UI Material");
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return GetOrCreateMaterial(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}
} // namespace UI

namespace RectTransformUtility
{
namespace
{
// A ray caster tests one pointer against every graphic of a canvas, each
// test asking the camera for the same ray, which costs two or four matrix
// inversions. The ray is kept with everything it is computed from.
struct PointerRayMemo
{
    // Only compared, never dereferenced, so it may outlive its camera. Null until the first ray is
    // stored, which makes the first lookup miss.
    const Camera* camera = nullptr;
    Vector2f point;
    Matrix4x4f worldToClip;
    Matrix4x4f worldToCamera;
    RectInt viewport{};
    float nearClip = 0.0f;
    bool orthographic = false;
    Ray ray;
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, so 0 and -0 count as different; that merely costs a new ray.
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

Ray PointerRay(Camera& camera, const Vector2f& screenPoint)
{
    thread_local PointerRayMemo t_Memo;
    PointerRayMemo& memo = t_Memo;
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const RectInt viewport = camera.GetScreenViewportRectInt();
    // The camera comparison comes first and fails on an unused memo, so its other fields are not
    // consulted before they are filled.
    if (memo.camera == &camera && std::memcmp(&memo.point, &screenPoint, sizeof(Vector2f)) == 0 &&
        SameMatrix(memo.worldToClip, worldToClip) && SameMatrix(memo.worldToCamera, worldToCamera) &&
        std::memcmp(&memo.viewport, &viewport, sizeof(RectInt)) == 0 && memo.nearClip == camera.GetNear() &&
        memo.orthographic == camera.GetOrthographic())
        return memo.ray;
    const Ray ray = camera.ScreenPointToRay(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    memo.camera = &camera;
    memo.point = screenPoint;
    memo.worldToClip = worldToClip;
    memo.worldToCamera = worldToCamera;
    memo.viewport = viewport;
    memo.nearClip = camera.GetNear();
    memo.orthographic = camera.GetOrthographic();
    memo.ray = ray;
    return ray;
}
}

bool RectangleContainsScreenPoint(UI::RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr || !rect->HasHierarchy())
        return false;
    const Rectf area = rect->GetRect();
    // Goes round the outline from the (x, y) corner, as both tests below need: the two triangles
    // share the diagonal from corner 0 to corner 2, and QuadContains joins neighbours.
    const Vector3f local[4] = {Vector3f(area.x, area.y, 0.0f), Vector3f(area.x, area.y + area.height, 0.0f),
                               Vector3f(area.x + area.width, area.y + area.height, 0.0f),
                               Vector3f(area.x + area.width, area.y, 0.0f)};
    Vector3f corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = rect->TransformPoint(local[i]);
    if (camera != nullptr)
    {
        const Ray ray = PointerRay(*camera, screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Without a camera the world x and y are compared with the screen point as they are, and z
    // plays no part.
    return QuadContains(corners, screenPoint);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, UI::Canvas* canvas)
{
    PixelGrid grid;
    return grid.Prepare(element, canvas) ? grid.Snap(point) : point;
}

Rectf PixelAdjustRect(UI::RectTransform* rect, UI::Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf();
    const Rectf area = rect->GetRect();
    PixelGrid grid;
    if (!grid.Prepare(rect, canvas))
        return area;
    // Each midpoint supplies just one coordinate: x from left and right, y from bottom and top.
    // Width and height are differences of snapped edges, so the size can change along with the
    // position.
    const Vector2f left = grid.Snap(Vector2f(area.x, area.y + area.height * 0.5f));
    const Vector2f bottom = grid.Snap(Vector2f(area.x + area.width * 0.5f, area.y));
    const Vector2f right = grid.Snap(Vector2f(area.x + area.width, area.y + area.height * 0.5f));
    const Vector2f top = grid.Snap(Vector2f(area.x + area.width * 0.5f, area.y + area.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace RectTransformUtility
