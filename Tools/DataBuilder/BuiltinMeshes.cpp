/*
 * Builds a few closed meshes from formulas and hands them to a Mesh. Each maker returns a Geometry
 * with outward winding; the two round volumes start from the same icosahedron, are optionally
 * subdivided on the unit sphere, and are then scaled until their flat faces lie outside it. The
 * scaling must come last, since subdividing places new corners at distance 1. FillBuiltinMesh
 * writes to the mesh only once the kind is known.
 */
#include "Tools/DataBuilder/BuiltinMeshes.h"

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
// Positions and normals run in parallel, one normal per position; three indices make a triangle.
// The icosahedron has no normals until Enclose adds them.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<std::uint32_t> indices;
};

// Four vertices per face with the face's outward normal, two triangles each
// wound outward on every face.
Geometry MakeCube()
{
    // Corners are not shared between faces, since each needs its face's flat normal: 6 faces give
    // 24 vertices and 36 indices.
    Geometry g;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            float n[3] = {0.0f, 0.0f, 0.0f};
            n[axis] = sign;
            // The axes follow in cyclic order, so u cross v points along +axis. The corner order
            // is therefore outward for the positive face, and the negative face needs the reversed
            // indices.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const std::uint32_t first = std::uint32_t(g.positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
            {
                float p[3];
                p[axis] = sign * 0.5f;
                p[u] = corner[0] * 0.5f;
                p[v] = corner[1] * 0.5f;
                g.positions.emplace_back(p[0], p[1], p[2]);
                g.normals.emplace_back(n[0], n[1], n[2]);
            }
            const std::uint32_t outward[6] = {0, 1, 2, 0, 2, 3};
            const std::uint32_t reversed[6] = {0, 2, 1, 0, 3, 2};
            for (std::uint32_t i : sign > 0.0f ? outward : reversed)
                g.indices.push_back(first + i);
        }
    return g;
}

// The twelve corners on the unit sphere, twenty outward faces.
Geometry MakeIcosahedron()
{
    // t is the golden ratio, about 1.618. The corners lie about 1.9 from the origin before
    // Normalize brings them to 1.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float corners[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    Geometry g;
    for (const auto& c : corners)
        g.positions.push_back(Normalize(Vector3f(c[0], c[1], c[2])));
    g.indices = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                 3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    return g;
}

// Each triangle split in four, the new corners pushed onto the unit sphere.
void Subdivide(Geometry& g)
{
    // Keyed by an edge's two corners, smaller index first, so both triangles on an edge share one
    // new corner. Without it the corners would be doubled: 12 corners and 20 faces become 42 and
    // 80, then 162 and 320.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
    auto middle = [&](std::uint32_t a, std::uint32_t b) {
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        if (auto it = middles.find(key); it != middles.end())
            return it->second;
        g.positions.push_back(Normalize((g.positions[a] + g.positions[b]) * 0.5f));
        const std::uint32_t index = std::uint32_t(g.positions.size() - 1);
        middles.emplace(key, index);
        return index;
    };
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < g.indices.size(); i += 3)
    {
        const std::uint32_t a = g.indices[i], b = g.indices[i + 1], c = g.indices[i + 2];
        const std::uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, each in the parent's winding, so the faces
        // stay outward.
        for (std::uint32_t v : {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca})
            indices.push_back(v);
    }
    g.indices = std::move(indices);
}

// Scales the corners out until every face lies at least a unit from the
// origin, then gives each corner its direction as the normal.
void Enclose(Geometry& g)
{
    // The smallest distance from the origin to a face's plane. Faces cut inside the sphere between
    // their corners: for the icosahedron this is about 0.795, so its corners move out to about
    // 1.258.
    float nearest = 1.0f;
    for (std::size_t i = 0; i < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.positions[g.indices[i]];
        const Vector3f& b = g.positions[g.indices[i + 1]];
        const Vector3f& c = g.positions[g.indices[i + 2]];
        const Vector3f n = Normalize(Cross(b - a, c - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    g.normals.clear();
    for (Vector3f& p : g.positions)
    {
        g.normals.push_back(Normalize(p));
        p = p / nearest;
    }
}

Geometry MakePyramid()
{
    Geometry g;
    const Vector3f apex(0.0f, 0.0f, 0.0f);
    const Vector3f base[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    auto face = [&g](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        // The normal comes from the winding, so the two always agree. Each face adds its own three
        // vertices, 18 in all for four sides and a base of two triangles.
        const Vector3f n = Normalize(Cross(b - a, c - a));
        for (const Vector3f* p : {&a, &b, &c})
        {
            g.indices.push_back(std::uint32_t(g.positions.size()));
            g.positions.push_back(*p);
            g.normals.push_back(n);
        }
    };
    for (int i = 0; i < 4; ++i)
        face(apex, base[(i + 1) % 4], base[i]);
    face(base[0], base[1], base[2]);
    face(base[0], base[2], base[3]);
    return g;
}
} // namespace

bool IsBuiltinMeshKind(const std::string& kind)
{
    // Must name the same kinds as FillBuiltinMesh: the builder checks a kind here while planning
    // and does not look at the result of filling.
    return kind == "cube" || kind == "icosphere" || kind == "icosahedron" || kind == "pyramid";
}

bool FillBuiltinMesh(Mesh& mesh, const std::string& kind)
{
    Geometry g;
    if (kind == "cube")
        g = MakeCube();
    else if (kind == "icosahedron" || kind == "icosphere")
    {
        g = MakeIcosahedron();
        if (kind == "icosphere")
        {
            // Two rounds give 320 faces. They lie closer to the sphere than the plain
            // icosahedron's 20, so Enclose has less to scale.
            Subdivide(g);
            Subdivide(g);
        }
        Enclose(g);
    }
    else if (kind == "pyramid")
        g = MakePyramid();
    else
        return false;
    mesh.SetVertices(g.positions.data(), std::uint32_t(g.positions.size()));
    mesh.SetNormals(g.normals.data(), std::uint32_t(g.normals.size()));
    mesh.SetSubMeshCount(1, false);
    (void)mesh.SetTriangles(g.indices.data(), std::uint32_t(g.indices.size()), 0, 0, true);
    mesh.RecalculateBounds();
    return true;
}
