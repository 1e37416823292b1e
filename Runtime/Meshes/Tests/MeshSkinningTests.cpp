// Mesh deformation: the blend count, bone blending with one, two and four
// bones, blend-shape frames, the bad-index refusal, and the two passes.
#include "Runtime/Meshes/Tests/RendererDrawTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <cstring>
#include <vector>

namespace
{
// One vertex as the test meshes lay it out in their first stream.
struct SkinnedVertex
{
    Vector3f position;
    Vector3f normal;
    float tangent[4];
};

// vertexCount vertices at (1, 2, 3) with normal (0, 0, 1) and tangent
// (1, 0, 0, -1), every one bound by influence; two identity bind poses.
Mesh* NewSkinnedMesh(int vertexCount, const BoneInfluence& influence, bool withNormals = true)
{
    Mesh* mesh = NewTestMesh();
    const std::vector<Vector3f> positions(std::size_t(vertexCount), Vector3f(1.0f, 2.0f, 3.0f));
    const std::vector<Vector3f> normals(std::size_t(vertexCount), Vector3f(0.0f, 0.0f, 1.0f));
    const std::vector<Vector4f> tangents(std::size_t(vertexCount), Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
    mesh->SetVertices(positions.data(), std::uint32_t(vertexCount));
    if (withNormals)
        mesh->SetNormals(normals.data(), std::uint32_t(vertexCount));
    mesh->SetTangents(tangents.data(), std::uint32_t(vertexCount));
    const std::uint32_t triangle[3] = {0, 1, std::uint32_t(vertexCount - 1)};
    EXPECT_TRUE(mesh->SetTriangles(triangle, 3, 0, 0, true));
    const Matrix4x4f poses[2];
    mesh->SetBindPoses(poses, 2);
    const std::vector<BoneInfluence> influences(std::size_t(vertexCount), influence);
    mesh->SetBoneInfluences(influences.data(), std::uint32_t(vertexCount));
    return mesh;
}

std::int32_t NewBone(const Vector3f& position, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
{
    GameObject& gameObject = CreateGameObject("Bone", {"Transform"});
    gameObject.QueryTransform()->SetLocalPosition(position);
    gameObject.QueryTransform()->SetLocalScale(scale);
    return gameObject.QueryTransform()->GetInstanceID();
}

BoneInfluence Influence(std::initializer_list<float> weights, std::initializer_list<int> bones)
{
    BoneInfluence influence;
    int i = 0;
    for (float weight : weights)
        influence.weight[i++] = weight;
    i = 0;
    for (int bone : bones)
        influence.boneIndex[i++] = bone;
    return influence;
}

std::vector<float> SkinToCPU(SkinnedRendererData& renderer)
{
    SkinJobRecord* record = PrepareSkinJob(renderer, kSkinToCPUOutput | kSkinKeepOutputBuffer);
    if (record == nullptr)
        return {};
    RunSkinJob(*record);
    FreeSkinJobRecord(record);
    std::vector<float> out(renderer.cpuOutput.size() / 4);
    std::memcpy(out.data(), renderer.cpuOutput.data(), out.size() * 4);
    return out;
}
} // namespace

TEST_F(RendererDrawTest, BonesBlendByTheirWeights)
{
    // Bone 0 moves by (4, 0, 0) and doubles x, bone 1 moves by (0, 8, 0).
    const std::int32_t bone0 = NewBone(Vector3f(4.0f, 0.0f, 0.0f), Vector3f(2.0f, 1.0f, 1.0f));
    const std::int32_t bone1 = NewBone(Vector3f(0.0f, 8.0f, 0.0f));
    struct Case
    {
        const char* name;
        int quality;
        Vector3f position;
        float tangentX;
    };
    // Two bones renormalise 0.3 and 0.1 to 0.75 and 0.25; one bone ignores
    // the weight.
    const Case cases[] = {
        {"two bones", 2, Vector3f(0.75f * 6.0f + 0.25f * 1.0f, 0.75f * 2.0f + 0.25f * 10.0f, 3.0f), 1.75f},
        {"one bone", 1, Vector3f(6.0f, 2.0f, 3.0f), 2.0f},
        {"four bones", 4, Vector3f(0.3f * 6.0f + 0.1f * 1.0f, 0.3f * 2.0f + 0.1f * 10.0f, 0.4f * 3.0f), 0.7f},
    };
    Mesh* mesh = NewSkinnedMesh(3, Influence({0.3f, 0.1f}, {0, 1}));
    for (const Case& c : cases)
    {
        SkinnedRendererData renderer;
        renderer.mesh = mesh;
        renderer.bones.push_back(bone0);
        renderer.bones.push_back(bone1);
        renderer.quality = c.quality;
        const std::vector<float> out = SkinToCPU(renderer);
        ASSERT_EQ(out.size(), 3u * 10u) << c.name;
        for (int v = 0; v < 3; ++v)
        {
            const float* vertex = out.data() + v * 10;
            EXPECT_NEAR(vertex[0], c.position.x, 1e-5f) << c.name;
            EXPECT_NEAR(vertex[1], c.position.y, 1e-5f) << c.name;
            EXPECT_NEAR(vertex[2], c.position.z, 1e-5f) << c.name;
            EXPECT_NEAR(vertex[6], c.tangentX, 1e-5f) << c.name;
            // The tangent's handedness survives.
            EXPECT_EQ(vertex[9], -1.0f) << c.name;
        }
    }
}

TEST_F(RendererDrawTest, TangentsAreSkinnedWithoutNormals)
{
    const std::int32_t bone = NewBone(Vector3f::zero, Vector3f(3.0f, 1.0f, 1.0f));
    Mesh* mesh = NewSkinnedMesh(2, Influence({1.0f}, {0}), false);
    SkinnedRendererData renderer;
    renderer.mesh = mesh;
    renderer.bones.push_back(bone);
    renderer.bones.push_back(bone);
    renderer.quality = 1;
    const std::vector<float> out = SkinToCPU(renderer);
    // Position (3) then tangent (4) per vertex.
    ASSERT_EQ(out.size(), 2u * 7u);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[3], 3.0f);
    EXPECT_EQ(out[6], -1.0f);
}

TEST_F(RendererDrawTest, BadBoneIndicesAreRefused)
{
    const std::int32_t bone = NewBone(Vector3f::zero);
    Mesh* mesh = NewSkinnedMesh(2, Influence({1.0f}, {5}));
    SkinnedRendererData renderer;
    renderer.mesh = mesh;
    renderer.instanceID = 77;
    renderer.bones.push_back(bone);
    renderer.bones.push_back(bone);
    ScopedLogCapture log;
    EXPECT_EQ(PrepareSkinJob(renderer, kSkinToCPUOutput | kSkinKeepOutputBuffer), nullptr);
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Bone influences do not match bones.");
    EXPECT_EQ(entries[0].instanceID, 77);
}

TEST_F(RendererDrawTest, OnlyWeightsAboveTheThresholdCount)
{
    Mesh* mesh = NewSkinnedMesh(2, Influence({1.0f}, {0}));
    SkinnedRendererData renderer;
    renderer.mesh = mesh;
    renderer.bones.push_back(NewBone(Vector3f::zero));
    renderer.bones.push_back(renderer.bones[0]);
    renderer.blendShapeChannelCount = 3;
    for (float weight : {0.5f, 0.00005f, 0.0f})
        renderer.blendShapeWeights.push_back(weight);
    SkinJobRecord* record = PrepareSkinJob(renderer, kSkinToCPUOutput | kSkinKeepOutputBuffer);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->blendShapeCount, 1);
    EXPECT_EQ(record->blendShapeWeights[0], 0.5f);
    FreeSkinJobRecord(record);
}

TEST_F(RendererDrawTest, BlendShapeFramesByFullWeight)
{
    // Two vertices of position only; channel 0 has frames at full weights
    // 50 and 100 moving vertex 0 by (1, 0, 0) and (0, 1, 0); channel 1 has
    // two frames at the same full weight; one delta names a vertex the mesh
    // does not have.
    BlendShapeData shapes;
    const auto delta = [](float x, float y, std::uint32_t index) {
        BlendShapeVertex vertex;
        vertex.vertex = Vector3f(x, y, 0.0f);
        vertex.index = index;
        return vertex;
    };
    for (const BlendShapeVertex& vertex : {delta(1, 0, 0), delta(0, 1, 0), delta(5, 0, 0), delta(0, 5, 0), delta(9, 9, 9)})
        shapes.vertices.push_back(vertex);
    for (std::uint32_t first : {0u, 1u, 2u, 3u})
    {
        MeshBlendShape shape;
        shape.firstVertex = first;
        shape.vertexCount = first == 3 ? 2 : 1;
        shapes.shapes.push_back(shape);
    }
    for (float full : {50.0f, 100.0f, 100.0f, 100.0f})
        shapes.fullWeights.push_back(full);
    for (int first : {0, 2})
    {
        shapes.channels.push_back(MeshBlendShapeChannel());
        shapes.channels.back().frameIndex = first;
        shapes.channels.back().frameCount = 2;
    }

    const float source[6] = {0, 0, 0, 0, 0, 0};
    struct Case
    {
        const char* name;
        float weights[2];
        float x, y;
    };
    const Case cases[] = {
        {"below the first frame", {25.0f, 0.0f}, 0.5f, 0.0f},
        {"a frame's full weight applies it alone", {50.0f, 0.0f}, 1.0f, 0.0f},
        {"between frames", {75.0f, 0.0f}, 0.5f, 0.5f},
        {"past the last frame keeps to it", {150.0f, 0.0f}, 0.0f, 1.0f},
        {"equal full weights", {0.0f, 100.0f}, 0.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SkinJobRecord record{};
        float weights[2] = {c.weights[0], c.weights[1]};
        record.sourceVertices = reinterpret_cast<const std::uint8_t*>(source);
        record.sourceStride = 12;
        record.destinationStride = 12;
        record.vertexCount = 2;
        record.blendShapeWeights = weights;
        record.blendShapeCount = 2;
        record.blendShapeData = &shapes;
        float out[6];
        ApplyBlendShapes(record, reinterpret_cast<std::uint8_t*>(out));
        EXPECT_FLOAT_EQ(out[0], c.x) << c.name;
        EXPECT_FLOAT_EQ(out[1], c.y) << c.name;
        EXPECT_EQ(out[3], 0.0f) << c.name;
    }
}

TEST_F(RendererDrawTest, DeformationPassesTakeTheirOwnRenderers)
{
    // Nothing pending: neither pass does anything.
    dynamic_array<SkinnedRendererData*> processed(kMemTempAlloc);
    ScheduleMeshDeformations(true, &processed);
    ScheduleMeshDeformations(false, &processed);
    EXPECT_TRUE(processed.empty());

    const std::int32_t bone = NewBone(Vector3f(0.0f, 0.0f, 10.0f));
    Mesh* mesh = NewSkinnedMesh(3, Influence({1.0f}, {0}));
    SkinnedRendererData plain;
    plain.mesh = mesh;
    plain.bones.push_back(bone);
    plain.bones.push_back(bone);
    plain.quality = 1;
    SkinnedRendererData withCloth;
    withCloth.mesh = mesh;
    withCloth.bones.push_back(bone);
    withCloth.bones.push_back(bone);
    withCloth.quality = 1;
    // Never touched while no physics module is running.
    ASSERT_EQ(GetIPhysics(), nullptr);
    withCloth.cloth = reinterpret_cast<Cloth*>(&withCloth);
    AddPendingDeformation(plain);
    AddPendingDeformation(withCloth);

    ScheduleMeshDeformations(true, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], &plain);
    ASSERT_NE(plain.outputBuffer, nullptr);
    ASSERT_NE(plain.pendingGeometryJob, 0u);
    m_Device.EndGeometryJob(plain.pendingGeometryJob);
    plain.pendingGeometryJob = 0;
    const auto* written = reinterpret_cast<const float*>(GfxDeviceNull::GetBufferData(plain.outputBuffer->GetBuffer()));
    EXPECT_EQ(written[2], 13.0f);
    EXPECT_TRUE(withCloth.cpuOutput.empty());

    ScheduleMeshDeformations(false, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], &withCloth);
    ASSERT_EQ(withCloth.cpuOutput.size(), 3u * sizeof(SkinnedVertex));
    float z;
    std::memcpy(&z, withCloth.cpuOutput.data() + 8, 4);
    EXPECT_EQ(z, 13.0f);
    // After the simulation the cloth's vertices and bounds become the
    // renderer's.
    const AABB clothBounds(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f));
    ApplyClothResults(processed, &clothBounds);
    ASSERT_NE(withCloth.outputBuffer, nullptr);
    EXPECT_EQ(std::memcmp(GfxDeviceNull::GetBufferData(withCloth.outputBuffer->GetBuffer()),
                          withCloth.cpuOutput.data(), withCloth.cpuOutput.size()),
              0);
    EXPECT_EQ(withCloth.localBounds, clothBounds);

    // A buffer a node still draws from is replaced, not written over.
    plain.outputBuffer->AddRef();
    SharedGfxBuffer* held = plain.outputBuffer;
    ScheduleMeshDeformations(true, &processed);
    EXPECT_NE(plain.outputBuffer, held);
    SharedGfxBuffer::Release(held);
    m_Device.EndGeometryJob(plain.pendingGeometryJob);
}

TEST_F(RendererDrawTest, BoneMatricesAreTheBonesWorldMatricesTimesBindPoses)
{
    SkinnedRendererData renderer;
    renderer.mesh = NewSkinnedMesh(3, Influence({1.0f}, {0}));
    const std::int32_t parent = NewBone(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    const std::int32_t child = NewBone(Vector3f(0.0f, 3.0f, 0.0f));
    PPtr<Transform>(child).Dereference()->SetParent(PPtr<Transform>(parent).Dereference(), TransformParentMode::LocalPositionStays);
    renderer.bones.push_back(parent);
    renderer.bones.push_back(child);
    renderer.bones.push_back(0); // an empty reference reads as the identity

    Matrix4x4f out[4];
    EXPECT_FALSE(GetBoneMatrices(renderer, out, 0));
    EXPECT_FALSE(GetBoneMatrices(renderer, out, 4));
    ASSERT_TRUE(GetBoneMatrices(renderer, out, 3));
    const Vector3f childOrigin = out[1].MultiplyPoint3(Vector3f::zero);
    EXPECT_FLOAT_EQ(childOrigin.x, 1.0f);
    EXPECT_FLOAT_EQ(childOrigin.y, 6.0f);
    EXPECT_FLOAT_EQ(out[2].MultiplyPoint3(Vector3f(4.0f, 5.0f, 6.0f)).z, 6.0f);

    // The mesh's second bind pose moves by 1 along z before the bone.
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
    renderer.mesh->SetBindPoses(poses, 2);
    Matrix4x4f skin[3];
    Matrix4x4f scratch[3];
    ASSERT_TRUE(GetSkinMatrices(renderer, skin, scratch, 3));
    const Vector3f moved = skin[1].MultiplyPoint3(Vector3f::zero);
    EXPECT_FLOAT_EQ(moved.z, 2.0f);
    EXPECT_FLOAT_EQ(moved.y, 6.0f);

    // Without bones and without an animator there is no pose.
    renderer.bones.clear();
    EXPECT_FALSE(GetBoneMatrices(renderer, out, 2));
}
