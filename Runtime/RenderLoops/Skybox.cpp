/*
 * Draws a sky material around the camera, choosing the geometry by the pass count of the active
 * sub-shader. DrawSkybox sets the world and projection matrices and the sky lighting first, then
 * hands over to the box or the sphere path; both apply a pass with ApplySkyPass and issue the draw
 * with DrawSkyBuffer. The vertex data is computed on the CPU once, while the device buffers are
 * file-level state created by the first draw that needs them and reset by ReleaseSkyboxBuffers. A
 * pass that cannot be applied is skipped without stopping the others.
 */
#include "Runtime/RenderLoops/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct BoxVertex
{
    float position[3];
    std::uint32_t color;
    float uv[2];
};
// The size is also the stride of the draw, and SkyFormat hard-codes the offsets 0, 12 and 16, so
// padding or a new field would break the layout.
static_assert(sizeof(BoxVertex) == 24);

struct SphereVertex
{
    float position[3];
    std::uint32_t color;
    float uv[3];
};
static_assert(sizeof(SphereVertex) == 28);

// Built once at start-up: six faces of two triangles, (TL, TR, BR) and
// (TL, BR, BL).
struct BoxTable
{
    BoxVertex vertices[36];
    BoxTable()
    {
        static const float kCorners[6][4][3] = {
            {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
            {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
            {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
            {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
        };
        // Same corner order as kCorners: top left, top right, bottom right, bottom left. The faces
        // are wound so that their normals point at the centre, where the camera is.
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int face = 0; face < 6; ++face)
            for (int i = 0; i < 6; ++i)
            {
                BoxVertex& v = vertices[face * 6 + i];
                const int corner = kOrder[i];
                std::memcpy(v.position, kCorners[face][corner], sizeof(v.position));
                v.color = kWhite;
                std::memcpy(v.uv, kUV[corner], sizeof(v.uv));
            }
    }
};
const BoxTable s_BoxTable;

GfxBuffer* s_BoxBuffer = nullptr;
GfxBuffer* s_SphereBuffer = nullptr;
// Set together with s_SphereBuffer and zeroed with it, so it is valid whenever the buffer exists.
int s_SphereVertexCount = 0;

struct Vec
{
    float x, y, z;
};
// The vector must not have zero length. The callers pass midpoints of edges that span at most 90
// degrees, which stay well away from the origin.
Vec Normalized(const Vec& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}
// Puts the midpoint back on the unit sphere: (1, 0, 0) and (0, 1, 0) average to (0.5, 0.5, 0),
// which becomes about (0.707, 0.707, 0).
Vec Mid(const Vec& a, const Vec& b)
{
    return Normalized({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f});
}
float DistanceSquared(const Vec& a, const Vec& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}
struct Triangle
{
    Vec v[3];
};

// Cuts the triangles near the horizon: the apex is the vertex opposite the
// edge whose ends differ least in height; the small triangle at the apex
// and the rest, split along its shorter diagonal.
void RefineHorizon(std::vector<Triangle>& triangles, float threshold)
{
    std::vector<Triangle> out;
    // A triangle yields either itself or three pieces, so three times the input is the upper
    // bound.
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        const float highest = std::max({std::fabs(t.v[0].y), std::fabs(t.v[1].y), std::fabs(t.v[2].y)});
        // The test uses the largest absolute height, so one vertex above the threshold is enough
        // to keep the triangle whole.
        if (highest > threshold)
        {
            out.push_back(t);
            continue;
        }
        int apex = 0;
        float least = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const Vec& a = t.v[(i + 1) % 3];
            const Vec& b = t.v[(i + 2) % 3];
            const float difference = std::fabs(a.y - b.y);
            // Edge i joins the two vertices other than i. The first edge seeds the minimum, and on
            // a tie the later edge wins.
            if (i == 0 || difference <= least)
            {
                least = difference;
                apex = i;
            }
        }
        // Taking q and r in cyclic order after the apex keeps the winding of the source triangle
        // in all the pieces.
        const Vec& p = t.v[apex];
        const Vec& q = t.v[(apex + 1) % 3];
        const Vec& r = t.v[(apex + 2) % 3];
        const Vec pq = Mid(p, q);
        const Vec pr = Mid(p, r);
        out.push_back({{p, pq, pr}});
        // The quadrilateral pq, q, r, pr.
        if (DistanceSquared(pq, r) <= DistanceSquared(q, pr))
        {
            out.push_back({{pq, q, r}});
            out.push_back({{pq, r, pr}});
        }
        else
        {
            out.push_back({{pq, q, pr}});
            out.push_back({{q, r, pr}});
        }
    }
    triangles.swap(out);
}

const std::vector<SphereVertex>& SphereVertices()
{
    // Built on the first call and kept for the rest of the program, so references and pointers
    // into it stay valid.
    static const std::vector<SphereVertex> s_Vertices = [] {
        const Vec px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
        // An octahedron whose faces are wound towards the centre, like the box. Three passes of
        // one triangle into four give 8 * 64 = 512 triangles before the horizon is refined.
        std::vector<Triangle> triangles = {{{py, nz, px}}, {{py, px, pz}}, {{py, pz, nx}}, {{py, nx, nz}},
                                           {{ny, px, nz}}, {{ny, pz, px}}, {{ny, nx, pz}}, {{ny, nz, nx}}};
        for (int pass = 0; pass < 3; ++pass)
        {
            std::vector<Triangle> split;
            split.reserve(triangles.size() * 4);
            for (const Triangle& t : triangles)
            {
                const Vec ab = Mid(t.v[0], t.v[1]);
                const Vec bc = Mid(t.v[1], t.v[2]);
                const Vec ca = Mid(t.v[2], t.v[0]);
                split.push_back({{t.v[0], ab, ca}});
                split.push_back({{ab, t.v[1], bc}});
                split.push_back({{bc, ca, ab}});
                split.push_back({{t.v[2], ca, bc}});
            }
            triangles.swap(split);
        }
        // The wider band is cut first, so the second pass, with half the threshold, also cuts
        // pieces made by the first one.
        RefineHorizon(triangles, 0.5f);
        RefineHorizon(triangles, 0.25f);
        std::vector<SphereVertex> vertices;
        vertices.reserve(triangles.size() * 3);
        for (const Triangle& t : triangles)
            for (const Vec& v : t.v)
                vertices.push_back(SphereVertex{{v.x, v.y, v.z}, kWhite, {v.x, v.y, v.z}});
        return vertices;
    }();
    return s_Vertices;
}

MeshVertexFormat* SkyFormat(int uvDimension)
{
    VertexChannelLayout layout;
    // The first 16 bytes are the same in both vertex types, so one layout serves box and sphere
    // and only the size of the texture coordinate differs.
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[2] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    layout.channels[3] = ChannelInfo{0, 16, kVertexFormatFloat, std::uint8_t(uvDimension)};
    return GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
}

// Applies pass index of the active sub-shader; null when it is not drawable
// or cannot be applied.
const ChannelAssignments* ApplySkyPass(Material& material, int index, bool sphere)
{
    const SharedMaterialData* data = material.GetSharedMaterialData();
    Shader* shader = data != nullptr ? data->shader : nullptr;
    Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (runtime == nullptr || context == nullptr || runtime->GetSubShaderCount() == 0)
        return nullptr;
    Quillmark::SubShader& subShader = runtime->GetActiveSubShader();
    // Only the upper bound is tested; a caller must pass an index that is not negative.
    if (index >= subShader.GetPassCount())
        return nullptr;
    Quillmark::Pass& pass = *subShader.GetPass(index);
    // Grab passes draw nothing themselves.
    if (pass.GetKind() == Quillmark::Pass::kGrab || (sphere && pass.GetKind() != Quillmark::Pass::kNormal &&
                                                     pass.GetKind() != Quillmark::Pass::kReference))
        return nullptr;
    return SharedMaterialData::SetPass(*data, *context, shader, pass, index, nullptr, nullptr);
}

void DrawSkyBuffer(GfxDevice& device, GfxBuffer* buffer, MeshVertexFormat& format, std::uint32_t stride,
                   const ChannelAssignments& channels, std::uint32_t first, std::uint32_t count)
{
    // Draws count vertices from first as a triangle list. When the streams for channels the buffer
    // does not supply cannot be added, nothing is drawn.
    VertexStreamSource streams;
    streams.streamCount = 1;
    streams.streams[0] = GfxVertexStream{buffer, stride};
    // The extra streams must cover first + count vertices because the draw starts at first: box
    // face 5 needs 30 + 6 = 36.
    if (!AddDefaultVertexStreams(device, streams, first + count, channels.m_SourceMask,
                                 format.GetAvailableChannels()))
        return;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, streams.streams, streams.streamCount, &range, 1,
                       format.GetVertexDeclaration(channels.m_SourceMask), &channels);
}

void WriteBuiltinVector(GfxDevice& device, const char* name, const float value[4])
{
    // The id carries the property kind in its high-level mask bits and the slot in the rest. An
    // unknown name or a property that is not a vector leaves the device block untouched.
    std::int32_t id = -1;
    if (!FindBuiltinShaderPropertyID(name, id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    std::memcpy(device.GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask], value,
                4 * sizeof(float));
}
} // namespace

int GetSkySphereVertexCount()
{
    return int(SphereVertices().size());
}

const float* GetSkySphereVertices()
{
    // Points at the first position only. The next one is sizeof(SphereVertex) = 28 bytes, or seven
    // floats, further on, not three.
    return SphereVertices().empty() ? nullptr : SphereVertices()[0].position;
}

void SetSkyboxLighting(GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    const Light* sun = settings != nullptr ? settings->GetSunLight() : nullptr;
    // Used as it stands when there is no sun, together with a black colour. The fourth component
    // stays 0 in both cases, which marks a direction and not a position.
    float direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (sun != nullptr)
    {
        const SharedLightData& data = sun->GetSharedData();
        // The light's local minus z in world space, so the vector points back towards the light
        // and against the way it shines.
        const Vector3f d = data.m_LocalToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
        direction[0] = d.x;
        direction[1] = d.y;
        direction[2] = d.z;
        std::memcpy(color, data.m_ShaderBlock.color, sizeof(color));
    }
    WriteBuiltinVector(device, "_WorldSpaceLightPos0", direction);
    WriteBuiltinVector(device, "_LightColor0", color);
    DynamicPropertySheet sheet(kMemTempAlloc);
    // Zero coefficients overwrite the harmonics an earlier object may have left on the device, so
    // they do not tint the sky.
    const float zero[kSHCoefficientCount] = {};
    WriteSHToSheet(device, sheet, zero);
    if (sheet.HasDynamicValues())
        device.SetShaderPropertiesCopied(sheet);
}

void DrawSixSidedSkyboxFace(Material& material, int face)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || face < 0 || face > 5)
        return;
    if (s_BoxBuffer == nullptr)
    {
        // All six faces go up at once, 36 * 24 = 864 bytes, whichever face is asked for first.
        s_BoxBuffer = device->CreateVertexBuffer();
        device->UpdateBuffer(s_BoxBuffer, 0, 0, sizeof(s_BoxTable.vertices), s_BoxTable.vertices, 0);
    }
    const ChannelAssignments* channels = ApplySkyPass(material, face, false);
    if (channels == nullptr)
        return;
    // The face number selects both the shader pass and the block of six vertices; face 2 uses pass
    // 2 and vertices 12 to 17.
    DrawSkyBuffer(*device, s_BoxBuffer, *SkyFormat(2), sizeof(BoxVertex), *channels, std::uint32_t(face) * 6, 6);
}

void DrawSkySphere(Material& material)
{
    GfxDevice* device = GetGfxDevice();
    const SharedMaterialData* data = material.GetSharedMaterialData();
    const Quillmark::RuntimeShader* runtime =
        data != nullptr && data->shader != nullptr ? data->shader->GetRuntimeShader() : nullptr;
    if (device == nullptr || runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    if (s_SphereBuffer == nullptr)
    {
        const std::vector<SphereVertex>& vertices = SphereVertices();
        s_SphereBuffer = device->CreateVertexBuffer();
        device->UpdateBuffer(s_SphereBuffer, 0, 0, std::uint32_t(vertices.size() * sizeof(SphereVertex)),
                             vertices.data(), 0);
        s_SphereVertexCount = int(vertices.size());
    }
    // The whole sphere is drawn once per pass, and a pass that ApplySkyPass refuses is passed over
    // so that later passes still draw.
    const int passCount = runtime->GetActiveSubShader().GetPassCount();
    for (int i = 0; i < passCount; ++i)
    {
        const ChannelAssignments* channels = ApplySkyPass(material, i, true);
        if (channels == nullptr)
            continue;
        DrawSkyBuffer(*device, s_SphereBuffer, *SkyFormat(3), sizeof(SphereVertex), *channels, 0,
                      std::uint32_t(s_SphereVertexCount));
    }
    // With this argument the buffers last for a single sphere draw, and the next one builds them
    // again.
    if (HasCommandLineArgument("runNativeTests"))
        ReleaseSkyboxBuffers();
}

void ReleaseSkyboxBuffers()
{
    GfxDevice* device = GetGfxDevice();
    // Without a device the pointers are kept as they are, since nothing has been deleted.
    if (device == nullptr)
        return;
    if (s_BoxBuffer != nullptr)
        device->DeleteBuffer(s_BoxBuffer);
    if (s_SphereBuffer != nullptr)
        device->DeleteBuffer(s_SphereBuffer);
    // The draw functions test these for null, so clearing them makes the next draw create new
    // buffers.
    s_BoxBuffer = nullptr;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}

void DrawSkybox(Material* material, Camera& camera)
{
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    // Built before any matrix is set below and alive until the function returns, also on the early
    // return.
    DeviceMatricesState saved(*device);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(camera.GetWorldToCameraMatrix(), cameraToWorld);
    // The geometry is centred on the camera, so moving the camera never changes where it sits in
    // the sky.
    const Vector3f position = cameraToWorld.GetPosition();
    const float far = camera.GetFar();
    Matrix4x4f world;
    // No stereo device is registered here, so its mode query never answers true: a stereo
    // camera keeps its own view and projection and the box shrinks inside the far plane.
    if (camera.GetStereoEnabled())
    {
        // A corner of the scaled box lies at scale * sqrt(3): with a far plane of 1000 the scale
        // is about 571.6 and the corner is 990 away, just inside.
        const float scale = far * 0.99f * 0.57735026f;
        world.SetTRS(position, Quaternionf::identity, Vector3f(scale, scale, scale));
        device->SetWorldMatrix(world);
    }
    else
    {
        const float scale = far * 10.0f;
        world.SetTRS(position, Quaternionf::identity, Vector3f(scale, scale, scale));
        const float near = 0.01f * camera.GetNear();
        Matrix4x4f projection;
        if (!camera.GetOrthographic())
            projection = camera.GetSkyboxProjectionMatrix(near);
        // These three entries give a depth of 0.999999 - 1.999999 * near / d at distance d. That
        // is -1 at the near plane and stays below 1 however far away the point is, so geometry
        // scaled to ten times the far distance is not clipped.
        projection.Get(2, 2) = -0.999999f;
        projection.Get(3, 2) = -1.0f;
        projection.Get(2, 3) = -1.999999f * near;
        device->SetProjectionMatrix(projection);
        device->SetWorldMatrix(world);
    }
    SetSkyboxLighting(*device);

    const SharedMaterialData* data = material->GetSharedMaterialData();
    const Quillmark::RuntimeShader* runtime =
        data != nullptr && data->shader != nullptr ? data->shader->GetRuntimeShader() : nullptr;
    // A material without a usable shader ends here, after the sky lighting has already been
    // written to the device.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    if (runtime->GetActiveSubShader().GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawSixSidedSkyboxFace(*material, face);
    }
    else
        DrawSkySphere(*material);
}
