// Skinning by transform feedback on the real driver: skinned vertices read
// back from the destination buffer against the blend worked out here, for
// every pose storage and every count of bones per vertex.

#include "Platform/GLES/Tests/LevelDeviceOnMesa.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using SkinningOnMesa = LevelDeviceOnMesa;

// Elements run column by column, so p[4] is row 0 of the second column. Index 0 moves, index 1
// turns and any other index scales, so a vertex skinned with the wrong bone lands somewhere else.
Matrix4x4f Bone(int index)
{
    Matrix4x4f m;
    m.SetIdentity();
    float* p = m.GetPtr();
    if (index == 0)
    {
        // Elements 12 to 14 are the translation column, which Transform multiplies by w: it shifts
        // points and leaves directions alone.
        p[12] = 1, p[13] = 2, p[14] = 3;
    }
    else if (index == 1)
    {
        // A quarter turn about z, then down by one.
        p[0] = 0, p[1] = 1, p[4] = -1, p[5] = 0, p[14] = -1;
    }
    else
    {
        // The scale makes directions twice as long, so normals and tangents match only if they are
        // normalized after the blend.
        p[0] = p[5] = p[10] = 2;
        p[12] = -1, p[13] = 0.5f;
    }
    return m;
}

// Only the first k entries count for a vertex with k bones; the rest are zero filler.
struct Influence
{
    int index[4];
    float weight[4];
};

// Picks fixed bones and weights for a vertex; a k other than 1 or 2 gets four influences. The
// weights in use add up to 1.
Influence InfluenceOf(int vertex, int k)
{
    if (k == 1)
        return {{vertex % 3, 0, 0, 0}, {1, 0, 0, 0}};
    // Vertex 3 carries a second bone of weight zero, which must not move it. The others mix two
    // bones: vertex 2 takes 0.75 of bone 2 and 0.25 of bone 0.
    if (k == 2)
        return vertex == 3 ? Influence{{1, 2, 0, 0}, {1, 0, 0, 0}}
                           : Influence{{vertex % 3, (vertex + 1) % 3, 0, 0}, {0.75f, 0.25f, 0, 0}};
    // The fourth influence repeats one of the first three bones, so its weights must add up:
    // vertex 1 gets bone 1 at 0.3 + 0.1.
    return {{0, 1, 2, vertex % 3}, {0.4f, 0.3f, 0.2f, 0.1f}};
}

// The blended matrix applied to a point (w 1) or a direction (w 0).
void Transform(const Influence& influence, int k, const float in[3], float w, float out[3])
{
    // The input is read again for each row, so out must not be the same array as in. With bone 1
    // alone, the point (0.5, -0.5, 0.25) becomes (0.5, 0.5, -0.75).
    for (int row = 0; row < 3; ++row)
    {
        out[row] = 0;
        for (int b = 0; b < k; ++b)
        {
            if (b > 0 && influence.weight[b] <= 0)
                continue;
            const Matrix4x4f bone = Bone(influence.index[b]);
            const float* m = bone.GetPtr();
            out[row] += influence.weight[b] *
                        (m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * w);
        }
    }
}

// The vector must not be zero. The directions used here have a positive z that every bone keeps
// positive, so no blend of them vanishes.
void Normalize(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// One skinning request of four quad corners and its expected output.
struct QuadJob
{
    int k;
    std::uint32_t flags;
    std::vector<float> source;
    // Raw bytes in the layout the influence buffer is uploaded with; it depends on k.
    std::vector<std::uint8_t> influences;
    std::vector<float> expected;
    int outputFloats = 0;

    // Builds source, influences and expected output in one pass over the vertices, so the three
    // stay in the same order. The position is stored whatever the flags say.
    QuadJob(int bonesPerVertex, std::uint32_t channelFlags) : k(bonesPerVertex), flags(channelFlags)
    {
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        const bool normals = flags & kSkinNormal, tangents = flags & kSkinTangent;
        // Floats per skinned vertex: 7 for position and tangent, 6 for position and normal, 10 for
        // all three.
        outputFloats = 3 + (normals ? 3 : 0) + (tangents ? 4 : 0);
        for (int v = 0; v < 4; ++v)
        {
            const float position[3] = {corners[v][0], corners[v][1], 0.25f * float(v)};
            const float normal[3] = {0.6f, 0.0f, 0.8f};
            // The fourth component alternates in sign, so a skinner that drops it or writes a
            // constant is caught.
            const float tangent[4] = {0.0f, 0.8f, 0.6f, v % 2 ? 1.0f : -1.0f};
            source.insert(source.end(), position, position + 3);
            if (normals)
                source.insert(source.end(), normal, normal + 3);
            if (tangents)
                source.insert(source.end(), tangent, tangent + 4);

            const Influence influence = InfluenceOf(v, k);
            auto put = [&](const void* bytes, std::size_t size) {
                const auto* b = static_cast<const std::uint8_t*>(bytes);
                influences.insert(influences.end(), b, b + size);
            };
            // A single bone has an implied weight of 1, so its vertex is just a 4-byte index.
            if (k == 1)
            {
                const std::uint32_t index = std::uint32_t(influence.index[0]);
                put(&index, 4);
            }
            else
            {
                // With more bones all weights come first, then all indices: 16 bytes a vertex for
                // two bones, 32 for four.
                put(influence.weight, std::size_t(k) * 4);
                for (int b = 0; b < k; ++b)
                {
                    const std::uint32_t index = std::uint32_t(influence.index[b]);
                    put(&index, 4);
                }
            }

            float out[3];
            Transform(influence, k, position, 1, out);
            expected.insert(expected.end(), out, out + 3);
            if (normals)
            {
                // Normals go through the same blended matrix as positions, not its inverse
                // transpose; w 0 leaves the translation out.
                Transform(influence, k, normal, 0, out);
                Normalize(out);
                expected.insert(expected.end(), out, out + 3);
            }
            if (tangents)
            {
                Transform(influence, k, tangent, 0, out);
                Normalize(out);
                expected.insert(expected.end(), out, out + 3);
                // The tangent's fourth component passes through unskinned.
                expected.push_back(tangent[3]);
            }
        }
    }
    // Floats per vertex times four bytes: 28 floats over four vertices are 7 each, a stride of 28
    // bytes.
    std::uint32_t SourceStride() const { return std::uint32_t(source.size() / 4 * 4); }
};

// The tolerance is absolute. The length of expected sets how much is compared, so actual must be
// at least as long.
testing::AssertionResult Near(const std::vector<float>& actual, const std::vector<float>& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::fabs(actual[i] - expected[i]) > 1e-4f)
            return testing::AssertionFailure() << "float " << i << ": " << actual[i] << " for " << expected[i];
    return testing::AssertionSuccess();
}
}  // namespace

TEST(TransformFeedbackSkinning, TheMethodFollowsTheBoneCountAndTheLimits)
{
    GraphicsCaps caps;
    caps.gles.maxVertexUniforms = 1024;  // (1024 / 4 - 10) / 3 = 82 bones in uniforms
    caps.gles.hasUniformBuffer = true;
    // A bone takes 48 bytes, three rows of four floats, so the block holds exactly 88 bones and
    // the next checks sit right on the limit.
    caps.gles.maxUniformBlockSize = 88 * 48;
    EXPECT_EQ(0, ChooseTFMethodKind(80, caps));
    EXPECT_EQ(1, ChooseTFMethodKind(88, caps));
    caps.gles.maxUniformBlockSize = 88 * 48 - 1;
    EXPECT_EQ(2, ChooseTFMethodKind(88, caps));
    // The size is enough again, so only the missing uniform buffer support can force the last
    // method.
    caps.gles.maxUniformBlockSize = 88 * 48;
    caps.gles.hasUniformBuffer = false;
    EXPECT_EQ(2, ChooseTFMethodKind(88, caps));
}

TEST_F(SkinningOnMesa, SkinnedQuadsMatchTheirBlendForEveryPoseStorage)
{
    StartDevice(4);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Kept to undo the lowered limits below, which are changed in the device's shared caps.
    const GraphicsCapsGLES real = caps.gles;
    const Matrix4x4f bones[3] = {Bone(0), Bone(1), Bone(2)};

    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
        ASSERT_NE(nullptr, pose);
        // The method is chosen when the pose is first written.
        if (kind >= 1)
            caps.gles.maxVertexUniforms = 64;
        // The lowered uniform limit stays in force here too: 64 leaves room for (64 / 4 - 10) / 3
        // = 2 bones, so neither uniforms nor a uniform block can be picked.
        if (kind == 2)
            caps.gles.hasUniformBuffer = false;
        device->UpdateSkinPoseBuffer(pose, bones, 3);
        // Restored before any skinning, so only the choice of method sees the false limits.
        caps.gles = real;
        // Three bones are rounded up to eight.
        EXPECT_EQ(8, pose->GetBoneCount());
        ASSERT_EQ(kind, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method->GetKind());

        // Position with a tangent and no normal; position and normal; all three.
        QuadJob jobs[3] = {QuadJob(1, kSkinPosition | kSkinTangent), QuadJob(2, kSkinPosition | kSkinNormal),
                           QuadJob(4, kSkinPosition | kSkinNormal | kSkinTangent)};
        std::vector<GfxBuffer*> buffers;
        for (int j = 0; j < 3; ++j)
        {
            QuadJob& job = jobs[j];
            GPUSkinningInfo info;
            info.source = GfxVertexStream{Buffer(0, job.source.data(), job.source.size() * 4), job.SourceStride()};
            info.boneInfluences = Buffer(0, job.influences.data(), job.influences.size());
            // A destination full of zeros shows whether a job has run yet.
            const std::vector<float> zeros(std::size_t(job.outputFloats) * 4, 0.0f);
            info.destination = Buffer(3, zeros.data(), zeros.size() * 4);
            info.vertexCount = 4;
            info.bonesPerVertex = std::uint32_t(job.k);
            info.channelFlags = job.flags;
            // Only the last job asks to run at once; the first two must wait in the queue until it
            // takes them along.
            info.executeNow = j == 2;
            buffers.insert(buffers.end(), {info.source.buffer, info.boneInfluences, info.destination});
            device->SkinOnGPU(info, pose);
            if (j < 2)
            {
                EXPECT_EQ(std::size_t(j + 1), device->Skinning().QueuedCount());
                EXPECT_EQ(zeros, ReadFloats(info.destination, job.outputFloats * 4));
            }
        }
        EXPECT_EQ(0u, device->Skinning().QueuedCount());
        // Each job added source, influences and destination in that order, so its destination is
        // at j * 3 + 2.
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(Near(ReadFloats(buffers[std::size_t(j) * 3 + 2], jobs[j].outputFloats * 4), jobs[j].expected))
                << "bones per vertex " << jobs[j].k;
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer);
        device->DeleteGPUSkinPoseBuffer(pose);
    }
    // Three pose storages times three channel and bone combinations; the programs outlive the
    // poses deleted above.
    EXPECT_EQ(9u, device->Skinning().ProgramCount());
}

TEST_F(SkinningOnMesa, ARoundedPoseHasZeroRowsAndEachBoneCountItsOwnProgram)
{
    StartDevice(4);
    std::vector<Matrix4x4f> bones(136, Bone(2));
    GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    device->UpdateSkinPoseBuffer(pose, bones.data(), 13);
    EXPECT_EQ(16, pose->GetBoneCount());
    auto* method = static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method.get();
    ASSERT_EQ(0, method->GetKind());
    const std::vector<float>& data = static_cast<UniformTFMethod*>(method)->Data();
    ASSERT_EQ(16u * 12u, data.size());
    EXPECT_EQ(2.0f, data[12 * 12]);  // bone 12's first row starts with its x scale
    // Bones 13 to 15 were never given, so floats 156 to 191 must be zero.
    for (std::size_t i = 13 * 12; i < data.size(); ++i)
        ASSERT_EQ(0.0f, data[i]) << i;

    // 8 and 136 bones: one program each, and each skins with its own pose.
    QuadJob job(1, kSkinPosition);
    GfxBuffer* source = Buffer(0, job.source.data(), job.source.size() * 4);
    GfxBuffer* influences = Buffer(0, job.influences.data(), job.influences.size());
    const std::vector<float> zeros(12, 0.0f);
    GfxBuffer* destination = Buffer(3, zeros.data(), zeros.size() * 4);
    // Bones per vertex, channel flags and executeNow keep their defaults, which have to suit a
    // one-bone, position-only job read back straight away.
    GPUSkinningInfo info;
    info.source = GfxVertexStream{source, job.SourceStride()};
    info.boneInfluences = influences;
    info.destination = destination;
    info.vertexCount = 4;
    for (int count : {3, 136})
    {
        // The job uses bones 0 to 2 only; the others just raise the count.
        std::vector<Matrix4x4f> pose3(std::size_t(count), Bone(0));
        for (int b = 0; b < 3; ++b)
            pose3[std::size_t(b)] = Bone(b);
        // The same pose buffer is rewritten with another count, so the skinner must follow the new
        // size instead of the first one.
        device->UpdateSkinPoseBuffer(pose, pose3.data(), count);
        device->SkinOnGPU(info, pose);
        EXPECT_TRUE(Near(ReadFloats(destination, 12), job.expected)) << count;
    }
    EXPECT_EQ(2u, device->Skinning().ProgramCount());
    for (GfxBuffer* buffer : {source, influences, destination})
        device->DeleteBuffer(buffer);
    device->DeleteGPUSkinPoseBuffer(pose);
}
