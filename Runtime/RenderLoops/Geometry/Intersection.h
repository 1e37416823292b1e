#pragma once
// Geometric predicates and bounds helpers shared by culling, shadows, light
// set-up, meshes and the canvas. The comparison rules (strict or inclusive),
// epsilons and corner orders are part of the contract: callers depend on them.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Matrix4x4f;

// A point p is in front when Dot(normal, p) + distance >= 0.
struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;
};

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;
};

// The empty bounds of meshes and canvases.
extern const AABB kZeroAABB;

// Boxes and points.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
void GetAABBCorners(const AABB& box, Vector3f out[8]);
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8]);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);
bool IsAABBInsideAABB(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// Grows box to hold the other box.
void EncapsulateAABB(MinMaxAABB& box, const AABB& other);

// Rays, segments and triangles.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point);

// Boxes and spheres against planes.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, std::uint32_t mask);
float PointPlanesOutsideDistance(const Vector3f& p, const Plane* planes, int count);

// Four planes a group: x[4], y[4], z[4], d[4]; the last group repeats the last
// plane. Output needs ceil(count / 4) groups, 16-byte aligned.
struct alignas(16) PackedPlanes
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};
static_assert(sizeof(PackedPlanes) == 64);

int PackPlanes(const Plane* planes, int count, PackedPlanes* out);
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* planes, int paddedCount);
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes* planes, int paddedCount);

// Local box under an affine transform (columns 0-2 the scaled axes, column 3
// the translation). transformType: bit 1 non-uniform scale, other non-zero
// uniform scale, 0 rigid.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& transform, std::uint32_t transformType,
                                    const Sphere& worldSphere);

// Polygons and frusta.
bool ClipPolygonByPlane(std::uint8_t count, const Vector3f* vertices, const Plane& plane, std::uint8_t& outCount,
                        Vector3f* outVertices, std::uint8_t& newCount, Vector3f* newVertices);
void GetFrustumCornersFromInverseMatrix(const Matrix4x4f& inverseViewProjection, Vector3f out[8]);
void LerpFrustumCorners(const Vector3f corners[8], Vector3f out[8], float a, float b);
void CalculateSphereThroughFourPoints(const Vector3f points[4], Vector3f& center, float& radius);
void CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
void GetSpotLightPyramidPoints(const Matrix4x4f& m, Vector3f out[5], float depth, float k);
// Clips each polygon (counts consecutive in vertices) by the plane, grows
// bounds by the kept vertices under m with the perspective divide, then
// clamps x and y of bounds to [-1, 1].
void CalculateClippedPolyhedronBounds(const Vector3f* vertices, const std::uint8_t* polygonCounts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);
// The frustum hull clipped to the box, each remaining vertex followed by
// where it leaves (or enters) the box when swept against direction.
void CalculateLightExtrudedHullPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                      dynamic_array<Vector3f>& outPoints);
