// Cooking of triangle meshes and convex hulls into the kit's own stream
// form, and the bounded reader that makes meshes from it again.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace PhysicsKit
{
namespace
{
// Caps what a reader allocates before the bytes behind it are seen.
constexpr std::uint32_t kMaxCookedVertices = 1u << 20;
// At these caps the largest reads are 12 MiB of vertices (2^20 times 12 bytes), 24 MiB of wide
// indices (2^21 times 12) and 8 MiB of remap.
constexpr std::uint32_t kMaxCookedTriangles = 1u << 21;

// Failure is sticky: one short write sets the flag and later writes cannot clear it, so WriteMesh
// may write everything and ask Ok once at the end.
class Writer
{
public:
    explicit Writer(OutputStream& stream) : m_Stream(stream) {}
    void U32(std::uint32_t value) { Bytes(&value, sizeof(value)); }
    void Bytes(const void* data, std::size_t size)
    {
        if (size != 0 && m_Stream.write(data, static_cast<std::uint32_t>(size)) != size)
            m_Failed = true;
    }
    bool Ok() const { return !m_Failed; }

private:
    OutputStream& m_Stream;
    bool m_Failed = false;
};

class Reader
{
public:
    explicit Reader(InputStream& stream) : m_Stream(stream) {}
    bool U32(std::uint32_t& value) { return Bytes(&value, sizeof(value)); }
    // A read of nothing succeeds without touching the stream. A short read counts as failure, so
    // the caller must drop whatever part of the buffer was filled.
    bool Bytes(void* data, std::size_t size)
    {
        return size == 0 || m_Stream.read(data, static_cast<std::uint32_t>(size)) == size;
    }

private:
    InputStream& m_Stream;
};

Vec3 PointAt(const void* points, std::uint32_t stride, std::uint32_t index)
{
    Vec3 point;
    // The copy goes through memcpy because a caller's stride may leave the point unaligned. The
    // offset is widened before the multiplication so that it cannot wrap at 32 bits.
    std::memcpy(&point, static_cast<const std::uint8_t*>(points) + std::size_t(index) * stride, sizeof(point));
    return point;
}

// The stride steps from triangle to triangle while the corners inside one are packed: with 16-bit
// indices and stride 6, corner 2 of triangle 4 is read at byte 4 * 6 + 2 * 2 = 28.
std::uint32_t IndexAt(const void* triangles, std::uint32_t stride, bool is16Bit, std::uint32_t triangle, int corner)
{
    const std::uint8_t* base = static_cast<const std::uint8_t*>(triangles) + std::size_t(triangle) * stride;
    if (is16Bit)
    {
        std::uint16_t value;
        std::memcpy(&value, base + corner * 2, sizeof(value));
        return value;
    }
    std::uint32_t value;
    std::memcpy(&value, base + corner * 4, sizeof(value));
    return value;
}

// The cooked form of either kind.
struct CookedMesh
{
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    // For each kept triangle, the number it had in its source: the input triangle for a triangle
    // mesh, the hull face for a convex one. Ray hits report this number as the face index.
    std::vector<std::uint32_t> remap;
    bool is16Bit = false;
};

// The field order here is the format. ReadMesh must take the fields in the same order, and a
// change to either needs the other changed with it.
bool WriteMesh(OutputStream& stream, std::uint32_t kind, const CookedMesh& mesh)
{
    Writer out(stream);
    out.U32(Cooking::kMagic);
    out.U32(Cooking::kVersion);
    out.U32(kind);
    out.U32(mesh.is16Bit ? kMesh16BitIndices : 0u);
    out.U32(static_cast<std::uint32_t>(mesh.vertices.size()));
    out.Bytes(mesh.vertices.data(), mesh.vertices.size() * sizeof(Vec3));
    out.U32(static_cast<std::uint32_t>(mesh.indices.size() / 3));
    if (mesh.is16Bit)
        for (std::uint32_t index : mesh.indices)
        {
            // Nothing is lost by narrowing: the flag is set just for meshes whose indices were
            // read as 16-bit values.
            const auto narrow = static_cast<std::uint16_t>(index);
            out.Bytes(&narrow, sizeof(narrow));
        }
    else
        out.Bytes(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
    out.Bytes(mesh.remap.data(), mesh.remap.size() * sizeof(std::uint32_t));
    return out.Ok();
}

// Checks each count before sizing a buffer by it, and each block before going on. On false the
// output vectors may be partly filled, so callers throw the mesh away.
bool ReadMesh(InputStream& stream, std::uint32_t kind, std::vector<Vec3>& vertices,
              std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>& remap, bool& is16Bit)
{
    Reader in(stream);
    std::uint32_t magic = 0, version = 0, storedKind = 0, flags = 0, vertexCount = 0, triangleCount = 0;
    if (!in.U32(magic) || magic != Cooking::kMagic || !in.U32(version) || version != Cooking::kVersion ||
        !in.U32(storedKind) || storedKind != kind || !in.U32(flags) || (flags & ~kMesh16BitIndices) != 0 ||
        !in.U32(vertexCount) || vertexCount == 0 || vertexCount > kMaxCookedVertices)
        return false;
    is16Bit = (flags & kMesh16BitIndices) != 0;
    if (kind == Cooking::kKindConvex && vertexCount > ConvexMesh::kMaxVertices)
        return false;
    vertices.resize(vertexCount);
    if (!in.Bytes(vertices.data(), vertices.size() * sizeof(Vec3)))
        return false;
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    if (!in.U32(triangleCount) || triangleCount == 0 || triangleCount > kMaxCookedTriangles)
        return false;
    indices.resize(std::size_t(triangleCount) * 3);
    if (is16Bit)
    {
        std::vector<std::uint16_t> narrow(indices.size());
        if (!in.Bytes(narrow.data(), narrow.size() * sizeof(std::uint16_t)))
            return false;
        std::copy(narrow.begin(), narrow.end(), indices.begin());
    }
    else if (!in.Bytes(indices.data(), indices.size() * sizeof(std::uint32_t)))
        return false;
    // Later code looks vertices up by these indices without a bounds check, so one index past the
    // vertex count refuses the whole mesh.
    if (std::any_of(indices.begin(), indices.end(), [&](std::uint32_t i) { return i >= vertexCount; }))
        return false;
    remap.resize(triangleCount);
    return in.Bytes(remap.data(), remap.size() * sizeof(std::uint32_t));
}
} // namespace

Cooking* CreateCooking(const CookingParams& params)
{
    return new Cooking(params);
}

void Cooking::release()
{
    delete this;
}

// Returns false before writing a byte when the input is missing, an index is out of range or no
// usable triangle is left. A false from WriteMesh can leave a partial stream behind.
bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    if (desc.points == nullptr || desc.triangles == nullptr || desc.pointCount == 0 || desc.triangleCount == 0)
        return false;
    CookedMesh mesh;
    mesh.is16Bit = (desc.flags & kMesh16BitIndices) != 0;
    mesh.vertices.reserve(desc.pointCount);
    for (std::uint32_t i = 0; i < desc.pointCount; ++i)
        mesh.vertices.push_back(PointAt(desc.points, desc.pointStride, i));
    const bool flip = (desc.flags & kMeshFlipNormals) != 0;
    for (std::uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        std::uint32_t corners[3];
        for (int c = 0; c < 3; ++c)
        {
            corners[c] = IndexAt(desc.triangles, desc.triangleStride, mesh.is16Bit, t, c);
            if (corners[c] >= desc.pointCount)
                return false;
        }
        // A triangle that names a vertex twice has no area. It is dropped here, and the remap
        // keeps the numbers of the others right: if triangle 1 of 0, 1, 2 is dropped, the remap
        // reads 0, 2.
        if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
            continue;
        // Exchanging two corners reverses the winding, and with it the side that RayMesh treats as
        // the front.
        if (flip)
            std::swap(corners[1], corners[2]);
        mesh.indices.insert(mesh.indices.end(), corners, corners + 3);
        mesh.remap.push_back(t);
    }
    return !mesh.indices.empty() && WriteMesh(stream, kKindTriangles, mesh);
}

// Needs the compute-hull flag and at least four points. A hull with more vertices than the limit
// is refused, not simplified.
bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    if (desc.points == nullptr || desc.pointCount < 4 || (desc.flags & kConvexComputeHull) == 0)
        return false;
    std::vector<float> coordinates;
    coordinates.reserve(std::size_t(desc.pointCount) * 3);
    for (std::uint32_t i = 0; i < desc.pointCount; ++i)
    {
        const Vec3 p = PointAt(desc.points, desc.pointStride, i);
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    }
    btConvexHullComputer hull;
    hull.compute(coordinates.data(), 3 * sizeof(float), static_cast<int>(desc.pointCount), 0.0f, 0.0f);
    const std::uint32_t limit = std::min(desc.vertexLimit, ConvexMesh::kMaxVertices);
    if (hull.vertices.size() < 4 || static_cast<std::uint32_t>(hull.vertices.size()) > limit ||
        hull.faces.size() < 4)
        return false;
    CookedMesh mesh;
    for (int i = 0; i < hull.vertices.size(); ++i)
        mesh.vertices.push_back({hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()});
    // Each face is a loop of edges: fan it into triangles.
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        // The first edge's source is the fan's anchor, and the loop ends at the edge that returns
        // to it. A face with corners 0, 1, 2, 3 gives the triangles 0 1 2 and 0 2 3, both carrying
        // the face's number in the remap.
        const std::uint32_t anchor = static_cast<std::uint32_t>(first->getSourceVertex());
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != first->getSourceVertex())
        {
            mesh.indices.insert(mesh.indices.end(), {anchor, static_cast<std::uint32_t>(edge->getSourceVertex()),
                                                     static_cast<std::uint32_t>(edge->getTargetVertex())});
            mesh.remap.push_back(static_cast<std::uint32_t>(f));
            edge = edge->getNextEdgeOfFace();
        }
    }
    return WriteMesh(stream, kKindConvex, mesh);
}

TriangleMesh* Physics::createTriangleMesh(InputStream& stream)
{
    // The mesh joins the owner's list after a full read, so a refused stream leaves Physics
    // unchanged. The returned pointer stays valid while the list grows, because the list holds
    // owning pointers and not meshes.
    auto mesh = std::unique_ptr<TriangleMesh>(new TriangleMesh(*this));
    if (!ReadMesh(stream, Cooking::kKindTriangles, mesh->m_Vertices, mesh->m_Indices, mesh->m_Remap,
                  mesh->m_16Bit))
        return nullptr;
    m_TriangleMeshes.push_back(std::move(mesh));
    return m_TriangleMeshes.back().get();
}

ConvexMesh* Physics::createConvexMesh(InputStream& stream)
{
    auto mesh = std::unique_ptr<ConvexMesh>(new ConvexMesh(*this));
    if (!ReadMesh(stream, Cooking::kKindConvex, mesh->m_Vertices, mesh->m_Indices, mesh->m_Remap,
                  mesh->m_16Bit))
        return nullptr;
    m_ConvexMeshes.push_back(std::move(mesh));
    return m_ConvexMeshes.back().get();
}

void TriangleMesh::release()
{
    // Erasing the owning pointer destroys this object, so nothing may touch a member after the
    // erase.
    auto& list = m_Owner->m_TriangleMeshes;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& m) { return m.get() == this; }),
               list.end());
}

void ConvexMesh::release()
{
    auto& list = m_Owner->m_ConvexMeshes;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& m) { return m.get() == this; }),
               list.end());
}
} // namespace PhysicsKit
