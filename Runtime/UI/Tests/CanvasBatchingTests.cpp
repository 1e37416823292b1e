// Batch building: the depth sort on its grid, the rules that break a batch,
// the groups and batches built from sorted elements, and their sheets.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// An element over (x0, y0)..(x1, y1) of the canvas plane.
struct Shape
{
    float x0, y0, x1, y1;
    std::int32_t material = 1;
    std::int32_t texture = 1;
    bool inPlane = true;
    bool nested = false;
    bool visible = true;
    std::uint8_t clip = 0;
    Rectf clipRect;
    std::uint32_t vertices = 4;
};

CanvasElement MakeElement(const Shape& shape, std::uint32_t index)
{
    CanvasElement element{};
    element.materialID = shape.material;
    element.textureID = shape.texture;
    element.subMesh = CanvasSubMeshRange{0, shape.vertices / 4 * 6, 0, shape.vertices};
    element.elementIndex = index;
    element.matrix.SetIdentity();
    element.sortingRectA = Vector4f(shape.x0, shape.y0, -shape.x1, -shape.y1);
    element.sortingRectB = Vector4f(shape.x1, shape.y1, -shape.x0, -shape.y0);
    element.bounds = MinMaxAABB{Vector3f(shape.x0, shape.y0, 0.0f), Vector3f(shape.x1, shape.y1, 0.0f)};
    element.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    element.inheritedAlpha = 1.0f;
    element.clipRect = shape.clipRect;
    element.clip = shape.clip;
    element.nested = shape.nested ? 1 : 0;
    element.inPlane = shape.inPlane ? 1 : 0;
    element.visible = shape.visible ? 1 : 0;
    return element;
}

struct Sorted
{
    std::vector<CanvasElement> elements;
    // The depth each input element got, by input position.
    std::vector<std::uint32_t> order;
};

Sorted Sort(const std::vector<Shape>& shapes, int cellSize = 100)
{
    std::vector<CanvasElement> input;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        input.push_back(MakeElement(shapes[i], std::uint32_t(i)));
    Sorted result;
    result.elements.resize(input.size());
    SortCanvasElements(input.data(), int(input.size()), result.elements.data(), cellSize);
    for (const CanvasElement& element : result.elements)
        result.order.push_back(element.elementIndex);
    return result;
}

// Batches as (group, vertex count) pairs in order.
struct BatchSummary
{
    std::vector<int> groupOfBatch;
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint8_t> drawn;
};

BatchSummary Batch(CanvasBatchData& data, const std::vector<CanvasElement>& sorted)
{
    std::vector<CanvasDrawRecord> records(sorted.size());
    CanvasBatchBuilder::BuildBatches(data, sorted.data(), records.data(), int(sorted.size()),
                                     ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), false);
    BatchSummary summary;
    for (std::size_t g = 0; g < data.groups.size(); ++g)
        for (int b = 0; b < data.groups[g].batchCount; ++b)
            summary.groupOfBatch.push_back(int(g));
    for (const CanvasBatch& batch : data.batches)
        summary.vertices.push_back(batch.range.vertexCount);
    for (const CanvasDrawRecord& record : records)
        summary.drawn.push_back(record.draw);
    return summary;
}

// Each element's depth by meeting every earlier one: the highest depth
// among those it lies strictly above, one more when one of them at that
// depth will not share its batch.
std::vector<std::int32_t> PlainScanDepths(const std::vector<CanvasElement>& input)
{
    std::vector<std::int32_t> depths;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const Vector4f& b = input[i].sortingRectB;
        std::int32_t highest = -1;
        bool breaks = false;
        for (std::size_t j = 0; j < i; ++j)
        {
            const Vector4f& a = input[j].sortingRectA;
            if (!(b.x > a.x && b.y > a.y && b.z > a.z && b.w > a.w) || depths[j] < highest)
                continue;
            const bool entryBreaks = ElementsBreakBatch(input[j], input[i]);
            breaks = depths[j] > highest ? entryBreaks : (breaks || entryBreaks);
            highest = depths[j];
        }
        depths.push_back(highest < 0 ? 0 : highest + (breaks ? 1 : 0));
    }
    return depths;
}

using CanvasBatchingTest = UITest;
} // namespace

TEST_F(CanvasBatchingTest, DepthsAndBatchesFollowOverlapMaterialAndTexture)
{
    Rectf clipA(0.0f, 0.0f, 50.0f, 50.0f);
    Rectf clipB(0.0f, 0.0f, 50.0f, 50.0f + 1e-7f);
    struct Case
    {
        const char* name;
        std::vector<Shape> shapes;
        // Input positions in drawing order, and the batch count.
        std::vector<std::uint32_t> order;
        std::size_t batches;
    };
    const Case kCases[] = {
        {"one material and texture overlapping share",
         {{0, 0, 20, 20}, {10, 10, 30, 30}},
         {0, 1},
         1},
        {"T1, T2 over it, T1 over T2: three depths",
         {{0, 0, 20, 20, 1, 1}, {10, 10, 30, 30, 1, 2}, {25, 25, 40, 40, 1, 1}},
         {0, 1, 2},
         3},
        {"a T1 over the first only joins the first batch",
         {{0, 0, 20, 20, 1, 1}, {10, 10, 30, 30, 1, 2}, {0, 0, 5, 5, 1, 1}},
         {0, 2, 1},
         2},
        {"touching edges do not overlap",
         {{0, 0, 20, 20, 1, 2}, {20, 0, 40, 20, 1, 1}, {0, 20, 20, 40, 1, 1}},
         {1, 2, 0},
         2},
        {"an element out of the plane orders everything after it",
         {{0, 0, 20, 20, 1, 2}, {100, 100, 120, 120, 1, 1, false}, {200, 200, 220, 220, 1, 1}},
         {0, 1, 2},
         // The element out of the plane may still share a batch.
         2},
        {"an invisible element of another clip flag between two equal ones",
         {{0, 0, 10, 10}, {20, 0, 30, 10, 1, 1, true, false, false, 1}, {40, 0, 50, 10}},
         {0, 1, 2},
         3},
        {"clip rectangles 1e-7 apart share",
         {{0, 0, 10, 10, 1, 1, true, false, true, 1, clipA}, {5, 5, 15, 15, 1, 1, true, false, true, 1, clipB}},
         {0, 1},
         1},
    };
    for (const Case& c : kCases)
    {
        const Sorted sorted = Sort(c.shapes);
        EXPECT_EQ(c.order, sorted.order) << c.name;
        CanvasBatchData data;
        EXPECT_EQ(c.batches, Batch(data, sorted.elements).vertices.size()) << c.name;
    }
}

// Many overlapping elements, so that cells hold several blocks of four and
// the deepest overlap sits in any lane: each depth must be what a plain
// scan of the earlier elements gives (the highest strictly overlapping
// depth, one more when one at that depth breaks the batch; the grid's
// cells only narrow the scan), and the drawing order what comparing whole
// keys gives (depth, material signed, texture unsigned, position).
TEST_F(CanvasBatchingTest, GridDepthsAndTheDrawingOrderMatchPlainScans)
{
    std::vector<Shape> shapes;
    std::uint32_t seed = 12345u;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return float((seed >> 8) % range);
    };
    for (int i = 0; i < 300; ++i)
    {
        const float x = next(280), y = next(280), w = 1.0f + next(40), h = 1.0f + next(40);
        const std::int32_t materials[] = {-7, 1, 2, 3, 0x7FFFFFFF};
        const std::int32_t textures[] = {1, 2, std::int32_t(0x90000000u)};
        Shape shape{x, y, x + w, y + h, materials[int(next(5))], textures[int(next(3))]};
        shapes.push_back(shape);
    }
    std::vector<CanvasElement> input;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        input.push_back(MakeElement(shapes[i], std::uint32_t(i)));

    CanvasSortGrid grid(input.data(), 64);
    const std::vector<std::int32_t> expectedDepths = PlainScanDepths(input);
    std::vector<std::int32_t> depths;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        depths.push_back(grid.ComputeDepth(input[i]));
        ASSERT_EQ(expectedDepths[i], depths.back()) << "element " << i;
    }
    EXPECT_GT(*std::max_element(depths.begin(), depths.end()), 4);

    // All of them (sorted by key bytes) and the first forty (few enough to
    // be sorted by whole keys): a depth depends only on the elements before.
    for (const std::size_t count : {input.size(), std::size_t(40)})
    {
        std::vector<std::uint32_t> expected(count);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = std::uint32_t(i);
        std::sort(expected.begin(), expected.end(), [&](std::uint32_t l, std::uint32_t r) {
            const auto key = [&](std::uint32_t i) {
                return std::make_tuple(depths[i], input[i].materialID, std::uint32_t(input[i].textureID), i);
            };
            return key(l) < key(r);
        });
        std::vector<std::uint32_t> order(count);
        SortCanvasElementOrder(input.data(), int(count), order.data(), 64);
        EXPECT_EQ(expected, order) << count << " elements";
    }
}

TEST_F(CanvasBatchingTest, GridCellsRoundDownAndUpOnEitherSideOfZero)
{
    // Shapes on and beside cell boundaries left of and below the origin, at
    // fractions, and (in the direct list, which does not walk their cells)
    // far out, where cell coordinates are bounded: each depth is the plain
    // scan's, which a cell rounded the wrong way breaks.
    const float starts[] = {-129.75f, -128.0f, -64.5f, -64.0f, -0.25f, 0.0f, 0.25f, 63.75f, 64.0f, -3e12f};
    const float sizes[] = {0.5f, 1.0f, 63.5f, 64.0f, 70.25f, 4e12f};
    for (const bool farOut : {false, true})
    {
        std::vector<Shape> shapes;
        for (const float x : starts)
            for (const float y : {starts[0], starts[2], starts[4], starts[7], starts[9]})
                for (const float size : sizes)
                {
                    // One that ends beyond the bound covers no cell, and the
                    // plain scan would still meet it.
                    const bool far = x < -1e10f || y < -1e10f || size > 1e10f;
                    if (far && !farOut)
                        continue;
                    if (x + size < -1e10f || y + size < -1e10f)
                        continue;
                    shapes.push_back(Shape{x, y, x + size, y + size, 1, std::int32_t(1 + shapes.size() % 2)});
                }
        std::vector<CanvasElement> input;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            input.push_back(MakeElement(shapes[i], std::uint32_t(i)));
        const std::vector<std::int32_t> expected = PlainScanDepths(input);
        // The cells walk every cell an element covers: far-out ones only go
        // through the direct list.
        for (const int directLimit : {0, int(input.size())})
        {
            if (farOut && directLimit == 0)
                continue;
            CanvasSortGrid grid(input.data(), 64, directLimit);
            for (std::size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ(expected[i], grid.ComputeDepth(input[i]))
                    << "element " << i << ", direct " << directLimit << ", far " << farOut;
        }
    }
}

TEST_F(CanvasBatchingTest, GridDepthsCountFromTheBarrierAbove)
{
    // Depth of each sorted element: T1 0, T2 1, T1 2; a run of two nested
    // placeholders 3 and 4; the next element starts from 5.
    std::vector<Shape> shapes = {{0, 0, 20, 20, 1, 1},  {10, 10, 30, 30, 1, 2},
                                 {25, 25, 40, 40, 1, 1}, {0, 0, 0, 0, 0, 0, true, true},
                                 {0, 0, 0, 0, 0, 0, true, true}, {0, 0, 10, 10, 1, 1}};
    std::vector<CanvasElement> input;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        input.push_back(MakeElement(shapes[i], std::uint32_t(i)));
    CanvasSortGrid grid(input.data(), 100);
    EXPECT_EQ(0, grid.ComputeDepth(input[0]));
    EXPECT_EQ(1, grid.ComputeDepth(input[1]));
    EXPECT_EQ(2, grid.ComputeDepth(input[2]));
    grid.Clear();
    grid.SetDepthBase(5);
    EXPECT_EQ(5, grid.ComputeDepth(input[5]));

    const Sorted sorted = Sort(shapes);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}), sorted.order);
    CanvasBatchData data;
    Batch(data, sorted.elements);
    // One material before the run (three batches), the two markers, the
    // material again.
    ASSERT_EQ(4u, data.groups.size());
    EXPECT_EQ(3, data.groups[0].batchCount);
    EXPECT_EQ(1, data.groups[1].nested);
    EXPECT_EQ(0, data.groups[1].batchCount);
    EXPECT_EQ(1, data.groups[2].nested);
    EXPECT_EQ(1, data.groups[3].batchCount);
}

TEST_F(CanvasBatchingTest, FewElementsMetPairByPairTakeTheDepthsOfTheCells)
{
    // Random rows and blocks, some of zero size on a cell line, some far
    // out, two materials and clip rectangles: the grid that meets its first
    // elements in one list (and moves them into the cells past its limit)
    // gives each element the depth of the grid that fills cells from the
    // start, across barrier runs too.
    std::mt19937 random(11);
    const auto coordinate = [&] {
        switch (random() % 8)
        {
        case 0:
            return 100.0f * float(random() % 5); // on a cell line
        case 1:
            return -1e7f;
        default:
            return float(int(random() % 4000) - 2000) / 8.0f;
        }
    };
    int met = 0;
    for (int trial = 0; trial < 60; ++trial)
    {
        const int count = 1 + int(random() % 80);
        std::vector<CanvasElement> input;
        for (int i = 0; i < count; ++i)
        {
            float x0 = coordinate(), y0 = coordinate();
            const float width = random() % 6 == 0 ? 0.0f : float(random() % 300);
            const float height = random() % 6 == 0 ? 0.0f : float(random() % 60);
            if (x0 < -1e6f)
                x0 = -150.0f;
            Shape shape{x0, y0, x0 + width, y0 + height};
            shape.material = 1 + int(random() % 2);
            shape.clip = std::uint8_t(random() % 2);
            shape.clipRect = Rectf(0.0f, 0.0f, 10.0f * float(random() % 2), 10.0f);
            input.push_back(MakeElement(shape, std::uint32_t(i)));
        }
        const int cellSize = 1 + int(random() % 150);
        CanvasSortGrid cells(input.data(), cellSize, 0);
        CanvasSortGrid listed(input.data(), cellSize);
        const int barrier = count > 4 ? int(random() % count) : -1;
        for (int i = 0; i < count; ++i)
        {
            if (i == barrier)
            {
                for (CanvasSortGrid* grid : {&cells, &listed})
                {
                    grid->Clear();
                    grid->SetDepthBase(40);
                }
            }
            const std::int32_t expected = cells.ComputeDepth(input[std::size_t(i)]);
            const std::int32_t got = listed.ComputeDepth(input[std::size_t(i)]);
            EXPECT_EQ(expected, got) << "trial " << trial << " element " << i;
            met += expected > (i >= barrier && barrier >= 0 ? 40 : 0) ? 1 : 0;
        }
    }
    EXPECT_GT(met, 200) << "elements overlapped";
}

TEST_F(CanvasBatchingTest, BatchesHoldAtMost65535VerticesAndSkipInvisibleOnes)
{
    // Two elements of 35,000 vertices: two batches of one group.
    std::vector<Shape> shapes = {{0, 0, 10, 10}, {20, 0, 30, 10}};
    shapes[0].vertices = shapes[1].vertices = 35000;
    {
        CanvasBatchData data;
        const BatchSummary summary = Batch(data, Sort(shapes).elements);
        EXPECT_EQ((std::vector<int>{0, 0}), summary.groupOfBatch);
        EXPECT_EQ((std::vector<std::uint32_t>{35000, 35000}), summary.vertices);
        EXPECT_EQ(35000u, data.batches[1].range.baseVertex);
        EXPECT_EQ(35000u / 4 * 6 * 2, data.batches[1].range.firstIndexByte);
    }
    // The invisible middle element gets a batch of its own, empty, and no
    // draw record.
    {
        std::vector<Shape> three = {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}};
        three[1].visible = false;
        three[1].clip = 1;
        CanvasBatchData data;
        const BatchSummary summary = Batch(data, Sort(three).elements);
        EXPECT_EQ((std::vector<std::uint32_t>{4, 0, 4}), summary.vertices);
        EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 1}), summary.drawn);
    }
}

TEST_F(CanvasBatchingTest, EachBatchSheetCarriesItsFirstElementsValues)
{
    Shape clipped{0, 0, 10, 10, 1, 7};
    clipped.clip = 1;
    clipped.clipRect = Rectf(1.0f, 2.0f, 3.0f, 4.0f);
    std::vector<Shape> shapes = {clipped, {20, 0, 30, 10, 1, 8}};
    CanvasBatchData data;
    Batch(data, Sort(shapes).elements);
    ASSERT_EQ(2u, data.batches.size());

    auto vectorOf = [](const ShaderPropertySheet& sheet, const char* name) {
        const int position = sheet.Find(kShaderPropVector, ShaderPropertyID::Lookup(name));
        return position >= 0 ? sheet.GetVectorValue(position - sheet.GetKindBegin(kShaderPropVector))
                             : Vector4f(-1, -1, -1, -1);
    };
    auto floatOf = [](const ShaderPropertySheet& sheet, const char* name) {
        const int position = sheet.Find(kShaderPropFloat, ShaderPropertyID::Lookup(name));
        return position >= 0 ? sheet.GetFloatValue(position - sheet.GetKindBegin(kShaderPropFloat)) : -1.0f;
    };
    const ShaderPropertySheet& first = *data.batches[0].properties;
    EXPECT_EQ(1.0f, floatOf(first, "_UseClipRect"));
    const Vector4f clip = vectorOf(first, "_ClipRect");
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 4.0f, 6.0f), clip);
    EXPECT_EQ(7u, first.FindTexture(ShaderPropertyID::Lookup("_MainTex"))->entry.texture);

    const ShaderPropertySheet& second = *data.batches[1].properties;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(0.0f, floatOf(second, "_UseClipRect"));
    EXPECT_EQ(Vector4f(-kInfinity, -kInfinity, kInfinity, kInfinity), vectorOf(second, "_ClipRect"));

    // The pool reuses a sheet once only the pool holds it.
    ASSERT_EQ(2u, data.sheetPool.size());
    EXPECT_EQ(2, data.sheetPool[0]->GetRefCount());
    data.sheetPool[0]->AddRef();  // as an intermediate renderer drawing it
    data.ResetBatches();
    EXPECT_EQ(data.sheetPool[1], CanvasBatchBuilder::AcquirePropertySheet(data));
    data.sheetPool[0]->Release(kMemShader);
    EXPECT_EQ(data.sheetPool[0], CanvasBatchBuilder::AcquirePropertySheet(data));
}

// A sheet's whole contents as the draw reads them.
std::vector<std::uint32_t> FlatContents(const ShaderPropertySheet& sheet)
{
    std::vector<std::uint32_t> block((sheet.GetFlatSize() + 3) / 4);
    sheet.WriteFlat(block.data());
    return block;
}

TEST_F(CanvasBatchingTest, AReusedSheetHoldsWhatAFreshFillWrites)
{
    Shape clipped{0, 0, 10, 10, 1, 7};
    clipped.clip = 1;
    clipped.clipRect = Rectf(0.0f, 2.0f, 3.0f, 4.0f);
    std::vector<CanvasElement> elements = Sort({clipped}).elements;
    struct Step
    {
        const char* name;
        std::function<void(CanvasElement&, ShaderPropertySheet&)> change;
        bool refilled;
    };
    const Step kSteps[] = {
        {"nothing changed", [](CanvasElement&, ShaderPropertySheet&) {}, false},
        {"the clip rectangle moved", [](CanvasElement& e, ShaderPropertySheet&) { e.clipRect.y = 2.5f; }, true},
        {"-0 for 0", [](CanvasElement& e, ShaderPropertySheet&) { e.clipRect.x = -0.0f; }, true},
        {"clipping off", [](CanvasElement& e, ShaderPropertySheet&) { e.clip = 0; }, true},
        {"the texture", [](CanvasElement& e, ShaderPropertySheet&) { e.textureID = 9; }, true},
        {"the alpha texture", [](CanvasElement& e, ShaderPropertySheet&) { e.alphaTextureID = 3; }, true},
        {"the texel size", [](CanvasElement& e, ShaderPropertySheet&) { e.texelSize.z = 64.0f; }, true},
        {"alpha only", [](CanvasElement& e, ShaderPropertySheet&) { e.alphaOnly = 1; }, true},
        {"nothing again", [](CanvasElement&, ShaderPropertySheet&) {}, false},
        {"another writer",
         [](CanvasElement&, ShaderPropertySheet& sheet) { sheet.SetFloat(ShaderPropertyID::Lookup("_Other"), 0, 2.0f); },
         true},
    };
    CanvasBatchData data;
    Batch(data, elements);
    for (const Step& step : kSteps)
    {
        ShaderPropertySheet& sheet = *data.sheetPool[0];
        step.change(elements[0], sheet);
        const std::uint64_t version = sheet.GetVersion();
        data.ResetBatches();
        Batch(data, elements);
        ASSERT_EQ(1u, data.batches.size()) << step.name;
        EXPECT_EQ(&sheet, data.batches[0].properties) << step.name;
        EXPECT_EQ(step.refilled, sheet.GetVersion() != version) << step.name;
        CanvasBatchData fresh;
        Batch(fresh, elements);
        EXPECT_EQ(FlatContents(*fresh.batches[0].properties), FlatContents(sheet)) << step.name;
    }
}

TEST_F(CanvasBatchingTest, LinearColourConvertsTintAndElementColour)
{
    std::vector<Shape> shapes = {{0, 0, 10, 10}};
    std::vector<CanvasElement> elements = Sort(shapes).elements;
    elements[0].color = ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f);
    elements[0].inheritedAlpha = 0.5f;
    std::vector<CanvasDrawRecord> records(1);
    for (bool linear : {false, true})
    {
        CanvasBatchData data;
        CanvasBatchBuilder::BuildBatches(data, elements.data(), records.data(), 1,
                                         ColorRGBAf(1.0f, 1.0f, 1.0f, 128.0f / 255.0f), linear);
        const float r = linear ? std::pow((0.5f + 0.055f) / 1.055f, 2.4f) : 0.5f;
        EXPECT_NEAR(r, records[0].color.r, 1e-6f) << linear;
        EXPECT_NEAR(128.0f / 255.0f * 0.25f, records[0].color.a, 1e-6f) << linear;
    }
}
