// A canvas's geometry rebuild on the null device, whose buffers keep what
// was written: vertices transformed and tinted, indices relative to their
// batch, oversized elements left out, writes bounded by the mapped sizes,
// the same bytes from the job workers as from an inline run, buffers that
// only grow and are replaced while shared.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
// Mirrors the bytes of one vertex in the canvas's buffer, with position at 0, normal at 12, colour
// at 24, uv at 28 and tangent at 44. The order and sizes must match what the geometry write
// produces, because the tests copy raw bytes into it.
struct WrittenVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[4];
    float tangent[4];
};
// 12 + 12 + 4 + 16 + 16 = 60. Any padding would shift every vertex after the first when the buffer
// is copied over.
static_assert(sizeof(WrittenVertex) == 60);

// Copies the vertices out, so the result stays as it was when a later rebuild writes the buffer
// again. The copy is not bounded by the buffer's size, so count must not exceed what it holds;
// without a buffer nothing is copied.
std::vector<WrittenVertex> Vertices(const CanvasBatchData& data, std::size_t count)
{
    std::vector<WrittenVertex> vertices(count);
    if (data.vertexBuffer != nullptr && count != 0)
        std::memcpy(vertices.data(), GfxDeviceNull::GetBufferData(data.vertexBuffer->GetBuffer()),
                    count * sizeof(WrittenVertex));
    return vertices;
}

// Indices are 16 bits wide, hence the two bytes each. They count from their batch's base vertex,
// not from the start of the buffer. As with Vertices, count must fit the buffer.
std::vector<std::uint16_t> Indices(const CanvasBatchData& data, std::size_t count)
{
    std::vector<std::uint16_t> indices(count);
    if (data.indexBuffer != nullptr && count != 0)
        std::memcpy(indices.data(), GfxDeviceNull::GetBufferData(data.indexBuffer->GetBuffer()), count * 2);
    return indices;
}

class CanvasGeometryTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = &MakeCanvas("canvas");
        m_Canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        // A bare material with no shader set: these tests look at geometry and grouping, for which
        // its identity is enough.
        m_Material = ProduceObjectOfClass(Material::kClassID);
    }

    GameObject& Root() { return ObjectOf(*m_Canvas); }
    CanvasBatchData& Data() { return m_Canvas->GetBatchData(); }
    // The frame's update, then the wait for the write a draw would do.
    void Rebuild()
    {
        Update(*m_Canvas);
        // With a job queue running, Update can return before the workers have finished; without
        // this wait the tests could read half-written buffers.
        m_Canvas->CompleteGeometryWrite();
    }

    UI::Canvas* m_Canvas = nullptr;
    Object* m_Material = nullptr;
};
} // namespace

TEST_F(CanvasGeometryTest, VerticesAreTransformedAndTintedAndIndicesCountFromTheirBatch)
{
    UI::CanvasRenderer& white = MakeQuad("white", Root(), m_Material, Rectf(0, 0, 10, 10));
    UI::CanvasRenderer& red = MakeQuad("red", Root(), m_Material, Rectf(20, 0, 10, 10));
    // Half alpha shows the rounding: 0.5 * 255 = 127.5 is written as 128.
    red.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f));
    TransformOf(red).SetLocalPosition(Vector3f(5.0f, 7.0f, 0.0f));
    Rebuild();

    ASSERT_EQ(1u, Data().groups.size());
    ASSERT_EQ(1u, Data().batches.size());
    // The quads share a material and state, so they form one batch of 2 * 4 vertices and 2 * 6
    // indices.
    EXPECT_EQ(8u, Data().batches[0].range.vertexCount);
    EXPECT_EQ(12u, Data().batches[0].range.indexCount);
    const std::vector<WrittenVertex> vertices = Vertices(Data(), 8);
    const Matrix4x4f& whiteMatrix = MainRecord(white).matrix;
    const Matrix4x4f& redMatrix = MainRecord(red).matrix;
    // Vertex 1 is the first quad's corner at its left edge and full height. Vertex 6 is the second
    // quad's third corner, 4 + 2, at (30, 10) before its matrix is applied.
    EXPECT_EQ(whiteMatrix.MultiplyPoint3(Vector3f(0, 10, 0)), vertices[1].position);
    EXPECT_EQ(redMatrix.MultiplyPoint3(Vector3f(30, 10, 0)), vertices[6].position);
    // The move set on the transform must arrive in the record's matrix as a difference of exactly
    // 5 in x.
    EXPECT_EQ(5.0f, redMatrix.Get(0, 3) - whiteMatrix.Get(0, 3));
    EXPECT_EQ((ColorRGBA32{255, 255, 255, 255}), vertices[0].color);
    EXPECT_EQ((ColorRGBA32{255, 0, 0, 128}), vertices[5].color);
    // A mesh without normals and tangents gets the defaults.
    EXPECT_EQ(Vector3f(0, 0, -1), vertices[2].normal);
    EXPECT_EQ(-1.0f, vertices[2].tangent[3]);
    // The second quad repeats the first one's pattern raised by 4, because both count from the
    // same batch start.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), Indices(Data(), 12));

    // Another material starts a group of its own, its batch from vertex 0.
    Object* other = ProduceObjectOfClass(Material::kClassID);
    MakeQuad("other", Root(), other, Rectf(40, 0, 10, 10));
    Rebuild();
    ASSERT_EQ(2u, Data().groups.size());
    const std::vector<std::uint16_t> indices = Indices(Data(), 18);
    // firstIndexByte is a byte offset, so half of it is the place in the index list: the first
    // batch's 12 indices take 24 bytes, and the next batch begins at place 12. The value there
    // must be 0 although its vertices lie further on in the buffer.
    for (const CanvasBatch& batch : Data().batches)
        EXPECT_EQ(0, indices[batch.range.firstIndexByte / 2]) << batch.range.baseVertex;
}

TEST_F(CanvasGeometryTest, TurnedAndScaledVerticesHaveTheMatrixProductsBits)
{
    // Rows with every channel, turned and unevenly scaled, with values whose
    // roundings differ by the order of the sums; between them rows of
    // positions alone, so that meshes of one layout follow each other and
    // meshes of another come between.
    const Vector3f normals[4] = {Vector3f(0.3f, -0.7f, 0.1f), Vector3f(-0.0f, 0.0f, -1.0f), Vector3f(1e-20f, 3e7f, -0.2f),
                                 Vector3f(0.57f, 0.57f, 0.59f)};
    const Vector4f tangents[4] = {Vector4f(1.0f, 0.1f, 0.2f, -1.0f), Vector4f(0.3f, 0.3f, 0.9f, 1.0f),
                                  Vector4f(-0.0f, 7.1f, 0.0f, 0.5f), Vector4f(0.7f, -0.7f, 1e-9f, -1.0f)};
    const Vector3f corners[4] = {Vector3f(0.1f, -0.3f, 0.7f), Vector3f(0.1f, 3.1f, -0.3f), Vector3f(10.7f, 3.3f, 1e-3f),
                                 Vector3f(10.9f, -0.3f, 0.0f)};
    // One quad of the test: whether it carries normals and tangents, and a shift that gives rows
    // of the same layout different values.
    struct Row
    {
        bool everyChannel;
        float shift;
        UI::CanvasRenderer* renderer = nullptr;
    };
    // Rows 1 and 2 have the same layout back to back, row 3 breaks the run and row 4 returns to
    // it, so anything carried over from one mesh to the next would show in the values.
    Row rows[] = {{false, 0.0f}, {true, 0.0f}, {true, 0.5f}, {false, 1.0f}, {true, 2.0f}};
    for (Row& row : rows)
    {
        Mesh& mesh = MakeQuadMesh(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        Vector3f shifted[4], turned[4];
        Vector4f leaning[4];
        for (int k = 0; k < 4; ++k)
        {
            shifted[k] = corners[k] + Vector3f(row.shift, row.shift, 0.0f);
            turned[k] = normals[k] * (1.0f + row.shift);
            // The shift goes into x alone; w is left as it is, since it must come out of the write
            // unchanged.
            leaning[k] = Vector4f(tangents[k].x + row.shift, tangents[k].y, tangents[k].z, tangents[k].w);
        }
        mesh.SetVertices(shifted, 4);
        if (row.everyChannel)
        {
            mesh.SetNormals(turned, 4);
            mesh.SetTangents(leaning, 4);
        }
        row.renderer = &MakeRenderer("row", &Root());
        row.renderer->SetMesh(&mesh);
        row.renderer->SetMaterialCount(1);
        row.renderer->SetMaterial(m_Material, 0);
        Transform& transform = TransformOf(*row.renderer);
        transform.SetLocalPosition(Vector3f(3.7f + row.shift, -11.3f, 0.0f));
        // Close to unit length, as the squares 0.04 + 0.16 + 0.09 + 0.71 add up to 1, and turning
        // about all three axes, so that no term of the matrix products drops out.
        transform.SetLocalRotation(Quaternionf(0.2f, 0.4f, 0.3f, 0.842615f));
        transform.SetLocalScale(Vector3f(1.7f, 0.3f, 1.0f));
    }
    Rebuild();

    // Relies on the rows lying in the buffer in sibling order, four vertices each: row r starts at
    // vertex 4 * r.
    const std::vector<WrittenVertex> vertices = Vertices(Data(), 4 * std::size(rows));
    for (std::size_t r = 0; r < std::size(rows); ++r)
    {
        const Row& row = rows[r];
        const Matrix4x4f& m = MainRecord(*row.renderer).matrix;
        // Normals and tangents are scaled back by the length of the x axis only, not normalised
        // one by one. Under uneven scale they therefore need not have unit length, and the
        // expected values follow the same rule.
        const float inverse = 1.0f / Magnitude(m.GetAxisX());
        for (int k = 0; k < 4; ++k)
        {
            const WrittenVertex& written = vertices[4 * r + std::size_t(k)];
            const Vector3f position = m.MultiplyPoint3(corners[k] + Vector3f(row.shift, row.shift, 0.0f));
            // A row without normals gets (0, 0, -1) as its input, and that default goes through
            // the matrix like any other normal.
            const Vector3f normal =
                m.MultiplyVector3(row.everyChannel ? normals[k] * (1.0f + row.shift) : Vector3f(0.0f, 0.0f, -1.0f)) *
                inverse;
            const Vector4f tangent = row.everyChannel ? Vector4f(tangents[k].x + row.shift, tangents[k].y,
                                                                 tangents[k].z, tangents[k].w)
                                                      : Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
            const Vector3f turnedTangent = m.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z)) * inverse;
            // Compares bits, not values: -0.0 and 0.0 are equal as floats but differ here, and so
            // does a sum rounded in another order. A change to the order of the arithmetic in the
            // write fails this test.
            EXPECT_EQ(0, std::memcmp(&position, &written.position, 12)) << r << " " << k;
            EXPECT_EQ(0, std::memcmp(&normal, &written.normal, 12)) << r << " " << k;
            EXPECT_EQ(0, std::memcmp(&turnedTangent, written.tangent, 12)) << r << " " << k;
            // The fourth component is not transformed; it is copied as given.
            EXPECT_EQ(0, std::memcmp(&tangent.w, &written.tangent[3], 4)) << r << " " << k;
            EXPECT_EQ((ColorRGBA32{255, 255, 255, 255}), written.color) << r << " " << k;
        }
    }
}

TEST_F(CanvasGeometryTest, MeshColoursPassUnchangedUnderAWhiteTintAndAreTintedOtherwise)
{
    const ColorRGBA32 corners[4] = {ColorRGBA32(0, 1, 127, 128), ColorRGBA32(254, 255, 3, 200),
                                    ColorRGBA32(17, 99, 250, 0), ColorRGBA32(255, 255, 255, 255)};
    // Exact white, then white with an alpha just below one, then a real tint. The middle one must
    // not be taken for white: a corner alpha of 200 becomes 198 under 0.99.
    const ColorRGBAf tints[] = {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 0.99f),
                                ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f)};
    std::vector<UI::CanvasRenderer*> rows;
    for (std::size_t r = 0; r < std::size(tints); ++r)
    {
        UI::CanvasRenderer& row = MakeRenderer("row", &Root());
        row.SetMesh(&MakeQuadMesh(Rectf(float(r) * 20.0f, 0.0f, 10.0f, 10.0f), corners));
        row.SetMaterialCount(1);
        row.SetMaterial(m_Material, 0);
        row.SetColor(tints[r]);
        rows.push_back(&row);
    }
    Rebuild();
    const std::vector<WrittenVertex> vertices = Vertices(Data(), 4 * rows.size());
    // The formula is expected of the white row too, so if white is handled by copying the colours,
    // the copy has to agree with the tint.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(TintToColorRGBA32(corners[k], tints[r]), vertices[4 * r + std::size_t(k)].color) << r << " " << k;
    // Checks the white row against the mesh's own colour, without going through the tint function.
    EXPECT_EQ(corners[2], vertices[2].color);
}

TEST_F(CanvasGeometryTest, OnlyRowsOfLoadedMaterialsAreDrawnHoweverManyTheCanvasNames)
{
    // Few materials (the list kept in place) and many (kept in an array),
    // each time with two of them destroyed: exactly the rows of the others
    // draw, under those materials' groups.
    for (const int materialCount : {3, 12})
    {
        SCOPED_TRACE(materialCount);
        // Each round keeps its rows under a holder of its own, which is switched off at the end so
        // that the next round counts only its own rows.
        GameObject& holder = MakeObject("holder", {}, &Root());
        std::vector<Object*> materials;
        for (int i = 0; i < materialCount; ++i)
            materials.push_back(ProduceObjectOfClass(Material::kClassID));
        // Two rows for each material, 12 apart and 10 wide so that none overlap.
        for (int row = 0; row < 2 * materialCount; ++row)
            MakeQuad("row", holder, materials[std::size_t(row % materialCount)],
                     Rectf(float(row) * 12.0f, 0.0f, 10.0f, 10.0f));
        // Instance IDs of the materials that survive, noted before any is destroyed: only index 0
        // of 3, and ten of 12, because index 1 and the last one go.
        std::vector<std::int32_t> kept;
        for (int i = 0; i < materialCount; ++i)
            if (i != 1 && i != materialCount - 1)
                kept.push_back(materials[std::size_t(i)]->GetInstanceID());
        // The rows keep naming the destroyed materials; they are not told of the loss, and the
        // rebuild has to find out for itself.
        DestroyObjectHighLevel(materials[1]);
        DestroyObjectHighLevel(materials[std::size_t(materialCount - 1)]);
        Rebuild();
        std::vector<std::int32_t> drawn;
        std::uint32_t vertices = 0;
        for (const CanvasBatchGroup& group : Data().groups)
        {
            drawn.push_back(group.materialID);
            for (int b = 0; b < group.batchCount; ++b)
                vertices += Data().batches[std::size_t(group.firstBatch + b)].range.vertexCount;
        }
        // Four vertices for each of two rows per surviving material: 8 in the round of 3, and 80
        // in the round of 12.
        EXPECT_EQ(4u * 2u * std::uint32_t(kept.size()), vertices);
        // A material may head more than one group, so repeats are removed before the two lists are
        // compared.
        std::vector<std::int32_t> uniqueDrawn = drawn;
        std::sort(uniqueDrawn.begin(), uniqueDrawn.end());
        uniqueDrawn.erase(std::unique(uniqueDrawn.begin(), uniqueDrawn.end()), uniqueDrawn.end());
        std::vector<std::int32_t> sortedKept = kept;
        std::sort(sortedKept.begin(), sortedKept.end());
        EXPECT_EQ(sortedKept, uniqueDrawn);
        holder.SetActive(false);
    }
}

TEST_F(CanvasGeometryTest, AnElementTooLargeForABatchIsLeftOutWithAWarning)
{
    // Meshes stop below the limit; a record can still claim more.
    UI::CanvasRenderer& quad = MakeQuad("quad", Root(), m_Material, Rectf(0, 0, 10, 10));
    Rebuild();
    // A copy, so the false vertex count stays out of the canvas's own records.
    CanvasRendererRecord record = MainRecord(quad);
    // Beyond what a 16-bit index can reach, as the highest is 65535.
    record.subMeshes[0].vertexCount = 70000;
    CanvasElement element{};
    ScopedLogCapture log;
    BuildElementFromRecord(record, 0, true, element);
    EXPECT_EQ(0, element.visible);
    // The element gives up its mesh data when it is left out, while the record keeps its own
    // pointer, which the next part uses.
    EXPECT_EQ(nullptr, element.meshData);
    EXPECT_TRUE(log.Contains("Canvas element of 70000 vertices left out"));

    // Handed to the batch builder anyway, it is not drawn and its reference
    // stays with its record for the write to drop.
    element.visible = 1;
    element.meshData = record.meshData;
    CanvasBatchData data;
    CanvasDrawRecord drawRecord{};
    CanvasBatchBuilder::BuildBatches(data, &element, &drawRecord, 1, ColorRGBAf(1, 1, 1, 1), false);
    EXPECT_EQ(0, drawRecord.draw);
    EXPECT_EQ(record.meshData, drawRecord.meshData);
    // A batch is still opened for the element, but it has no vertices.
    EXPECT_EQ(0u, data.batches[0].range.vertexCount);
}

TEST_F(CanvasGeometryTest, WritesStopAtTheMappedSizesWhateverTheRecordsClaim)
{
    MakeQuad("first", Root(), m_Material, Rectf(0, 0, 10, 10));
    MakeQuad("second", Root(), m_Material, Rectf(20, 0, 10, 10));
    Rebuild();
    // Totals below what the two quads need: room for six vertices and
    // twelve indices, from fresh buffers of exactly that size.
    Data().Release();
    const CanvasRendererRecords& records = m_Canvas->GetRecords();
    // Called directly with totals of its own choosing in place of the canvas's: 6 vertices where
    // the quads need 8, and the full 12 indices.
    UI::Canvas::BuildBatchGeometry(Data(), records.GetRecordCount(), records.GetRecordData(), 6, 12,
                                   CanvasGeometryParameters(), 1.0f);
    m_Canvas->CompleteGeometryWrite();
    // 6 vertices of 60 bytes make 360 and 12 indices of 2 bytes make 24, so the sizes come from
    // the totals passed in, not from the records.
    EXPECT_EQ(6u * 60u, Data().vertexBuffer->GetBuffer()->size);
    EXPECT_EQ(24u, Data().indexBuffer->GetBuffer()->size);
    const std::vector<WrittenVertex> vertices = Vertices(Data(), 6);
    EXPECT_EQ((ColorRGBA32{255, 255, 255, 255}), vertices[3].color);
    // Vertices 4 and 5 would still fit, but the second quad needs four places and is left out
    // whole. Its indices stay zero as well, though there is room for them.
    EXPECT_EQ((ColorRGBA32{0, 0, 0, 0}), vertices[4].color);
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0}), Indices(Data(), 12));
}

TEST_F(CanvasGeometryTest, JobWorkersWriteWhatTheInlineRunWrites)
{
    // Enough records for several element ranges, overlapping, of two
    // materials and two textures' worth of colours.
    Object* other = ProduceObjectOfClass(Material::kClassID);
    // 2600 quads make 10400 vertices, well within the reach of 16-bit indices.
    constexpr int kQuads = 2600;
    for (int i = 0; i < kQuads; ++i)
    {
        // Neighbours are 4 apart but 6 wide, and rows 1.5 apart but 3 high, so quads of different
        // materials overlap and their drawing order limits how they can be batched.
        UI::CanvasRenderer& quad = MakeQuad("quad", Root(), i % 3 == 0 ? other : m_Material,
                                            Rectf(float(i % 40) * 4.0f, float(i / 40) * 1.5f, 6.0f, 3.0f));
        quad.SetColor(ColorRGBAf(float(i % 7) / 7.0f, 1.0f, 1.0f, 1.0f));
    }
    auto snapshot = [&] {
        // Nothing changed between the two runs, so without the flag the second could leave the
        // first one's geometry in place.
        m_Canvas->SetDirtyFlags(UI::Canvas::kDirtyGeometry);
        Rebuild();
        // Four vertices of 60 bytes and six indices of 2 bytes for each quad, vertices first: 252
        // bytes a quad and 655200 in all.
        std::vector<std::uint8_t> bytes(std::size_t(kQuads) * 4 * 60 + std::size_t(kQuads) * 12);
        std::memcpy(bytes.data(), GfxDeviceNull::GetBufferData(Data().vertexBuffer->GetBuffer()), kQuads * 4 * 60);
        std::memcpy(bytes.data() + kQuads * 4 * 60, GfxDeviceNull::GetBufferData(Data().indexBuffer->GetBuffer()),
                    kQuads * 12);
        return std::make_pair(bytes, Data().batches.size());
    };
    // Taken before the queue exists, so this run does its work inline and serves as the reference.
    const auto inline_ = snapshot();
    CreateJobQueue(2);
    const auto jobs = snapshot();
    DestroyJobQueue();
    EXPECT_EQ(inline_.second, jobs.second);
    // Compared as one truth value, because a failed EXPECT_EQ would try to print the vectors.
    EXPECT_TRUE(inline_.first == jobs.first);
}

TEST_F(CanvasGeometryTest, CulledRowsLeaveTheGeometryOfTheDrawnRowsAlone)
{
    // Rows of two materials, overlapping, enough drawn ones for two element
    // ranges on one worker; each step's geometry must be what a canvas that
    // holds only the rows drawn writes in one inline run.
    Object* other = ProduceObjectOfClass(Material::kClassID);
    constexpr int kRows = 2600;
    // Material and place depend on the row number alone, so the same row can be made again in the
    // comparison canvas.
    const auto materialOf = [&](int i) { return i % 3 == 0 ? other : m_Material; };
    const auto areaOf = [](int i) { return Rectf(float(i % 40) * 4.0f, float(i / 40) * 1.5f, 6.0f, 3.0f); };
    std::vector<UI::CanvasRenderer*> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back(&MakeQuad("row", Root(), materialOf(i), areaOf(i)));
    struct Step
    {
        const char* name;
        std::function<bool(int)> drawn;
    };
    // Each step sets the culling of all rows anew, but on the same canvas, so a step also shows
    // whether anything of the previous one lingers. The first draws rows 0 to 4, culls 5 to 9 and
    // so on, 1300 in all. Row 1308 is culled there, as 1308 / 5 = 261 is odd, and the second step
    // brings back that row alone.
    const Step kSteps[] = {
        {"culled in runs", [](int i) { return (i / 5) % 2 == 0; }},
        {"a culled row mid-list unculled", [](int i) { return (i / 5) % 2 == 0 || i == 1308; }},
        {"all culled", [](int) { return false; }},
        {"none culled", [](int) { return true; }},
        {"only the last", [](int i) { return i == kRows - 1; }},
    };
    // Updates a canvas, waits for its write and returns two things to compare: four numbers for
    // each batch, and the bytes of the drawn rows, vertices first.
    const auto written = [](UI::Canvas& canvas, int rowCount) {
        Update(canvas);
        canvas.CompleteGeometryWrite();
        std::vector<std::uint32_t> summary;
        for (const CanvasBatch& batch : canvas.GetBatchData().batches)
            summary.insert(summary.end(), {batch.range.firstIndexByte, batch.range.indexCount, batch.range.baseVertex,
                                           batch.range.vertexCount});
        // Reads only as much as the drawn rows need, since the buffers of the canvas under test
        // may be larger from an earlier step.
        const std::vector<WrittenVertex> vertices = Vertices(canvas.GetBatchData(), std::size_t(rowCount) * 4);
        const std::vector<std::uint16_t> indices = Indices(canvas.GetBatchData(), std::size_t(rowCount) * 6);
        std::vector<std::uint8_t> bytes(vertices.size() * sizeof(WrittenVertex) + indices.size() * 2);
        // With nothing drawn the vectors are empty and their data pointers may be null, which
        // memcpy does not allow even for zero bytes.
        if (!bytes.empty())
        {
            std::memcpy(bytes.data(), vertices.data(), vertices.size() * sizeof(WrittenVertex));
            std::memcpy(bytes.data() + vertices.size() * sizeof(WrittenVertex), indices.data(), indices.size() * 2);
        }
        return std::make_pair(summary, bytes);
    };
    for (const Step& step : kSteps)
    {
        int drawnCount = 0;
        UI::Canvas& alone = MakeCanvas("alone");
        alone.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        for (int i = 0; i < kRows; ++i)
        {
            rows[std::size_t(i)]->SetCull(!step.drawn(i));
            if (step.drawn(i))
            {
                // Added in the order of the rows, so the sibling order matches that of the rows
                // left drawn on the main canvas.
                MakeQuad("row", ObjectOf(alone), materialOf(i), areaOf(i));
                ++drawnCount;
            }
        }
        // Runs before the queue is created, so the comparison canvas is written inline.
        const auto expected = written(alone, drawnCount);
        // Guards the comparison itself: if both canvases wrote nothing by mistake, they would
        // agree, so batches must be present exactly when rows are drawn.
        EXPECT_EQ(drawnCount == 0, expected.first.empty()) << step.name;
        CreateJobQueue(1);
        const auto got = written(*m_Canvas, drawnCount);
        DestroyJobQueue();
        EXPECT_EQ(expected.first, got.first) << step.name;
        EXPECT_TRUE(expected.second == got.second) << step.name;
        ObjectOf(alone).SetActive(false);
    }
}

TEST_F(CanvasGeometryTest, BuffersOnlyGrowAndAreReplacedWhileShared)
{
    UI::CanvasRenderer& quad = MakeQuad("quad", Root(), m_Material, Rectf(0, 0, 10, 10));
    MakeQuad("other", Root(), m_Material, Rectf(20, 0, 10, 10));
    Rebuild();
    // Kept as a bare pointer to recognise the buffer later; it holds no reference until AddRef
    // below.
    SharedGfxBuffer* first = Data().vertexBuffer;
    EXPECT_EQ(8u * 60u, first->GetBuffer()->size);

    // Held elsewhere (as an intermediate renderer holds it): the rebuild
    // writes into a new buffer and the holder keeps the old bytes.
    first->AddRef();
    const std::vector<WrittenVertex> before = Vertices(Data(), 8);
    // A new colour makes the next write differ, so old and new bytes can be told apart.
    quad.SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Rebuild();
    // The extra reference has to lead to a new buffer. Without it the write could go into the old
    // one, and the holder would see its vertices change.
    EXPECT_NE(first, Data().vertexBuffer);
    std::vector<WrittenVertex> kept(8);
    std::memcpy(kept.data(), GfxDeviceNull::GetBufferData(first->GetBuffer()), sizeof(WrittenVertex) * 8);
    EXPECT_EQ(before[0].color, kept[0].color);
    EXPECT_EQ((ColorRGBA32{0, 0, 255, 255}), Vertices(Data(), 1)[0].color);
    // Gives back the reference taken above, after the last read through first.
    SharedGfxBuffer::Release(first);

    // Fewer vertices leave the buffer as large as it was.
    quad.SetMesh(nullptr);
    Rebuild();
    // One quad is left and needs only 240 bytes, yet the buffer stays at 480.
    EXPECT_EQ(8u * 60u, Data().vertexBuffer->GetBuffer()->size);
}

TEST_F(CanvasGeometryTest, AFadedCanvasHasNoGroupsNestedCanvasesIncluded)
{
    MakeQuad("quad", Root(), m_Material, Rectf(0, 0, 10, 10));
    UI::Canvas& nested = MakeCanvas("nested", &Root());
    MakeQuad("inner", ObjectOf(nested), m_Material, Rectf(0, 0, 10, 10));
    Rebuild();
    // The quad makes one group and the nested canvas's place in the drawing order the other.
    EXPECT_EQ(2u, Data().groups.size());
    EXPECT_EQ(1u, nested.GetBatchData().groups.size());

    // Added to the parent's object only, so the nested canvas can fade only by inheriting the
    // alpha.
    auto* group = static_cast<UI::CanvasGroup*>(AddComponentByName(Root(), "CanvasGroup"));
    group->SetAlpha(0.0f);
    // Both canvases are marked, so each has its groups worked out again in the one update that
    // starts at the root.
    m_Canvas->MarkDirty();
    nested.MarkDirty();
    Rebuild();
    EXPECT_TRUE(Data().groups.empty());
    EXPECT_TRUE(nested.GetBatchData().groups.empty());
}

TEST_F(CanvasGeometryTest, DestroyingACanvasWhileItsJobsRunWaitsForThem)
{
    // The jobs read the records the destruction frees: it waits for them
    // first (ASan sees a read of freed records otherwise).
    for (int i = 0; i < 3000; ++i)
        MakeQuad("quad", Root(), m_Material, Rectf(float(i % 50) * 3.0f, float(i / 50), 4.0f, 2.0f));
    // Created after the quads and before the updates, so the geometry writes go to the workers.
    CreateJobQueue(2);
    // Rebuild is not used here, as its wait would finish the jobs. Each further round starts an
    // update while the write of the one before may still be running.
    for (int round = 0; round < 3; ++round)
    {
        m_Canvas->SetDirtyFlags(UI::Canvas::kDirtyGeometry);
        Update(*m_Canvas);
    }
    DestroyGameObject(Root());
    // The queue outlives the canvas, because the destruction waits for jobs that its workers have
    // to finish.
    DestroyJobQueue();
    EXPECT_TRUE(GetCanvasManager()->GetRootCanvases().empty());
}
