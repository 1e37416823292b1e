#include "Runtime/UI/CanvasBatching.h"

#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Runtime/UI/CanvasRendererRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
std::int32_t s_MainTex = -1;
std::int32_t s_AlphaTex = -1;
std::int32_t s_MainTexTexelSize = -1;
std::int32_t s_TextureSampleAdd = -1;
std::int32_t s_UseClipRect = -1;
std::int32_t s_ClipRect = -1;

constexpr float kClipRectTolerance = 1e-6f;

bool SameClipRect(const Rectf& a, const Rectf& b)
{
    return std::fabs(a.x - b.x) <= kClipRectTolerance && std::fabs(a.y - b.y) <= kClipRectTolerance &&
           std::fabs(a.width - b.width) <= kClipRectTolerance && std::fabs(a.height - b.height) <= kClipRectTolerance;
}

// The batching rules shared by the sort and the batch builder, without the
// in-plane test (an element out of the plane may still join a batch).
bool BreaksBatchIgnoringPlane(const CanvasElement& a, const CanvasElement& b)
{
    if (b.nested != 0 || a.materialID != b.materialID || a.clip != b.clip || a.textureID != b.textureID ||
        a.alphaOnly != b.alphaOnly)
        return true;
    return a.clip != 0 && !SameClipRect(a.clipRect, b.clipRect);
}

bool IsRegular(const CanvasElement& element)
{
    return element.inPlane != 0 && element.nested == 0;
}

// floor or ceil of a cell coordinate in 64 bits: NaN counts as 0 and the
// range is bounded, so no conversion overflows. The bounds are whole, so
// bounding first and rounding after gives the same; a bounded value
// truncates exactly, and one step mends truncation toward zero (floor and
// ceil are library calls on this target's baseline).
std::int64_t CellCoordinate(float value, std::int64_t cellSize, bool roundUp)
{
    constexpr double kLimit = 2147483647.0;
    const double scaled = double(value) / double(cellSize);
    if (std::isnan(scaled))
        return 0;
    const double bounded = std::clamp(scaled, -kLimit, kLimit);
    const std::int64_t truncated = std::int64_t(bounded);
    if (roundUp)
        return truncated + (double(truncated) < bounded ? 1 : 0);
    return truncated - (double(truncated) > bounded ? 1 : 0);
}

float ToLinear(float value, bool linear)
{
    return linear ? GammaToLinearSpace(value) : value;
}

void UniteBounds(MinMaxAABB& into, const MinMaxAABB& box)
{
    into.m_Min = Vector3f(std::min(into.m_Min.x, box.m_Min.x), std::min(into.m_Min.y, box.m_Min.y),
                          std::min(into.m_Min.z, box.m_Min.z));
    into.m_Max = Vector3f(std::max(into.m_Max.x, box.m_Max.x), std::max(into.m_Max.y, box.m_Max.y),
                          std::max(into.m_Max.z, box.m_Max.z));
}

// The drawing order as one 128-bit key: depth and material id (signed, made
// orderable as unsigned), texture id (unsigned), element index.
struct SortEntry
{
    std::uint64_t high;
    std::uint64_t low;

    SortEntry() = default;
    SortEntry(std::int32_t elementIndex, std::int32_t depth, std::int32_t materialID, std::int32_t textureID)
        : high((std::uint64_t(std::uint32_t(depth) ^ 0x80000000u) << 32) | (std::uint32_t(materialID) ^ 0x80000000u)),
          low((std::uint64_t(std::uint32_t(textureID)) << 32) | std::uint32_t(elementIndex))
    {
    }
    std::uint32_t ElementIndex() const { return std::uint32_t(low); }
};

// The byte of the key above the element index, least significant first:
// the texture's four, then the material's and the depth's eight.
constexpr int kSortKeyBytes = 12;
constexpr std::size_t kCompareSortLimit = 64;
unsigned SortKeyByte(const SortEntry& entry, int which)
{
    const std::uint64_t word = which < 4 ? entry.low >> (32 + 8 * which) : entry.high >> (8 * (which - 4));
    return unsigned(word) & 0xFFu;
}

// Orders entries as high, then low, ascending. They come in element-index
// order, so a stable sort on the key bytes above the index gives the same
// order as comparing whole keys; bytes every entry shares are skipped.
void SortEntriesByKey(SortEntry* entries, std::size_t count)
{
    if (count < 2)
        return;
    // A screenful of elements (a clipped list shows a dozen) sorts by whole
    // keys for less than the passes' tables cost to clear: the keys are
    // distinct, so any sort gives the one order.
    if (count <= kCompareSortLimit)
    {
        std::sort(entries, entries + count, [](const SortEntry& a, const SortEntry& b) {
            return a.high != b.high ? a.high < b.high : a.low < b.low;
        });
        return;
    }
    std::vector<std::uint32_t> histograms(std::size_t(kSortKeyBytes) * 256, 0u);
    for (std::size_t k = 0; k < count; ++k)
        for (int which = 0; which < kSortKeyBytes; ++which)
            ++histograms[std::size_t(which) * 256 + SortKeyByte(entries[k], which)];
    std::vector<SortEntry> spare(count);
    SortEntry* from = entries;
    SortEntry* to = spare.data();
    for (int which = 0; which < kSortKeyBytes; ++which)
    {
        std::uint32_t* histogram = histograms.data() + std::size_t(which) * 256;
        if (histogram[SortKeyByte(from[0], which)] == count)
            continue;
        std::uint32_t start = 0;
        for (int digit = 0; digit < 256; ++digit)
        {
            const std::uint32_t n = histogram[digit];
            histogram[digit] = start;
            start += n;
        }
        for (std::size_t k = 0; k < count; ++k)
            to[histogram[SortKeyByte(from[k], which)]++] = from[k];
        std::swap(from, to);
    }
    if (from != entries)
        std::copy(from, from + count, entries);
}

CanvasSheetFill FillOf(const CanvasElement& first)
{
    CanvasSheetFill fill;
    fill.textureID = first.textureID;
    fill.alphaTextureID = first.alphaTextureID;
    fill.texelSize = first.texelSize;
    fill.clipRect = first.clipRect;
    fill.alphaOnly = first.alphaOnly;
    fill.clip = first.clip;
    return fill;
}

// Bit for bit: a -0 or a NaN payload must reach the sheet as given.
bool SameFillValues(const CanvasSheetFill& a, const CanvasSheetFill& b)
{
    static_assert(sizeof(CanvasSheetFill) == 8 + 4 + 4 + 16 + 16 + 4 + 4, "no padding between the values");
    return std::memcmp(&a.textureID, &b.textureID, sizeof(CanvasSheetFill) - offsetof(CanvasSheetFill, textureID)) == 0;
}

void FillBatchSheet(ShaderPropertySheet& sheet, const CanvasElement& first)
{
    sheet.Clear(true);
    sheet.Reserve(6);
    sheet.SetTextureIDAndDimension(s_MainTex, TextureID(first.textureID), kTexDim2D);
    sheet.SetVector(s_MainTexTexelSize, first.texelSize, 0);
    sheet.SetTextureIDAndDimension(s_AlphaTex, TextureID(first.alphaTextureID), kTexDim2D);
    const float add = first.alphaOnly != 0 ? 1.0f : 0.0f;
    sheet.SetVector(s_TextureSampleAdd, Vector4f(add, add, add, 0.0f), 0);
    sheet.SetFloat(s_UseClipRect, 0, first.clip != 0 ? 1.0f : 0.0f);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Rectf& clip = first.clipRect;
    sheet.SetVector(s_ClipRect,
                    first.clip != 0 ? Vector4f(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height)
                                    : Vector4f(-kInfinity, -kInfinity, kInfinity, kInfinity),
                    0);
}
} // namespace

void InitializeCanvasBatchPropertyIDs()
{
    ShaderPropertyID::Init(s_MainTex, "_MainTex");
    ShaderPropertyID::Init(s_AlphaTex, "_AlphaTex");
    ShaderPropertyID::Init(s_MainTexTexelSize, "_MainTex_TexelSize");
    ShaderPropertyID::Init(s_TextureSampleAdd, "_TextureSampleAdd");
    ShaderPropertyID::Init(s_UseClipRect, "_UseClipRect");
    ShaderPropertyID::Init(s_ClipRect, "_ClipRect");
}

CanvasLoadedMaterials::CanvasLoadedMaterials() : m_Loaded(kMemTempJobAlloc) {}

void CanvasLoadedMaterials::Collect(const CanvasRendererRecord* records, const std::uint32_t* built, std::size_t count)
{
    // A canvas names few materials: a short list searched in place (on the
    // stack while it fits), sorted once at the end.
    std::int32_t few[kInPlace];
    std::size_t fewCount = 0;
    dynamic_array<std::int32_t> many(kMemTempAlloc);
    std::int32_t last = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const CanvasRendererRecord& record = records[built[k]];
        for (int slot = 0; slot < record.materialSlotCount && slot < kMaxCanvasMaterialSlots; ++slot)
        {
            const std::int32_t id = record.materialIDs[slot];
            if (id == 0 || id == last)
                continue;
            last = id;
            if (std::find(few, few + fewCount, id) != few + fewCount ||
                std::find(many.begin(), many.end(), id) != many.end())
                continue;
            if (fewCount < kInPlace)
                few[fewCount++] = id;
            else
                many.push_back(id);
        }
    }
    std::int32_t* named = few;
    std::size_t namedCount = fewCount;
    if (!many.empty())
    {
        many.insert(many.begin(), few, few + fewCount);
        named = many.data();
        namedCount = many.size();
    }
    std::sort(named, named + namedCount);
    // The loaded ones are no more than the named ones.
    m_Spilled = namedCount > kInPlace;
    m_Loaded.clear();
    m_Count = 0;
    for (std::size_t k = 0; k < namedCount; ++k)
    {
        if (FindObjectInIDMap(named[k]) == nullptr)
            continue;
        if (m_Spilled)
            m_Loaded.push_back(named[k]);
        else
            m_InPlace[m_Count] = named[k];
        ++m_Count;
    }
}

bool CanvasLoadedMaterials::IsLoaded(std::int32_t materialID) const
{
    const std::int32_t* loaded = m_Spilled ? m_Loaded.data() : m_InPlace;
    return std::binary_search(loaded, loaded + m_Count, materialID);
}

// Elements -------------------------------------------------------------------------

void BuildElementFromRecord(const CanvasRendererRecord& record, int slot, bool screenSpace, CanvasElement& element,
                            const CanvasLoadedMaterials* loadedMaterials)
{
    const bool hasSlot = slot < record.materialSlotCount;
    element.materialID = hasSlot ? record.materialIDs[slot] : 0;
    element.textureID = record.textureID;
    element.alphaTextureID = record.alphaTextureID;
    element.texelSize = record.texelSize;
    element.meshData = nullptr;
    element.subMesh = CanvasSubMeshRange();
    if (hasSlot)
    {
        const SubMesh& subMesh = record.subMeshes[slot];
        element.subMesh = CanvasSubMeshRange{subMesh.firstByte, subMesh.indexCount, subMesh.firstVertex,
                                             subMesh.vertexCount};
    }
    element.matrix = record.matrix;
    element.sortingRectA = record.sortingRectA;
    element.sortingRectB = record.sortingRectB;
    element.bounds = record.canvasBounds;
    element.color = record.color;
    element.inheritedAlpha = record.inheritedAlpha;
    element.clipRect = record.clipRect;
    element.alphaOnly = record.alphaOnlyTexture;
    element.clip = record.clip;
    element.nested = record.nestedPlaceholder;
    element.inPlane = record.inPlane;
    element.culled = record.culled;

    bool visible = true;
    if (element.nested == 0)
    {
        const Vector3f& lo = record.canvasBounds.m_Min;
        const Vector3f& hi = record.canvasBounds.m_Max;
        if (screenSpace && lo.x >= hi.x && lo.y >= hi.y)
            visible = false;
        else if (record.meshData == nullptr || element.subMesh.indexCount == 0 || element.subMesh.vertexCount == 0)
            visible = false;
        else if (element.culled != 0 || !(element.inheritedAlpha > 0.0f) || !(element.color.a > 0.0f))
            visible = false;
        else if (element.materialID == 0 ||
                 !(loadedMaterials != nullptr ? loadedMaterials->IsLoaded(element.materialID)
                                              : FindObjectInIDMap(element.materialID) != nullptr))
            visible = false;
        else if (element.subMesh.vertexCount > kMaxCanvasBatchVertices)
        {
            // Its 16-bit indices would wrap inside any batch.
            ReportLogEntry(Format("Canvas element of %u vertices left out: a batch holds at most %u vertices.",
                                  element.subMesh.vertexCount, kMaxCanvasBatchVertices)
                               .c_str(),
                           0, "", 0, kLogModeWarning, 0);
            visible = false;
        }
    }
    element.visible = visible ? 1 : 0;
    if (visible && record.meshData != nullptr)
    {
        record.meshData->AddRef();
        element.meshData = record.meshData;
    }
}

bool ElementsBreakBatch(const CanvasElement& a, const CanvasElement& b)
{
    if (&a == &b)
        return false;
    if (b.inPlane == 0)
        return true;
    return BreaksBatchIgnoringPlane(a, b);
}

// The sort grid ----------------------------------------------------------------------

struct CanvasSortGrid::Cells
{
    // Four placed elements by lane, so that one compare tests four of them;
    // a lane not yet filled holds +infinity, which nothing is above.
    struct Block
    {
        float ax[4], ay[4], az[4], aw[4];
        std::int32_t elementIndex[4];
        std::int32_t depth[4];
        // Bit i set when b lies strictly above lane i's rectangle in all four
        // values (clear for a NaN on either side, as the scalar compares
        // give).
        unsigned LanesBelow(const Vector4f& b) const
        {
#if defined(__SSE__)
            const __m128 x = _mm_cmpgt_ps(_mm_set1_ps(b.x), _mm_loadu_ps(ax));
            const __m128 y = _mm_cmpgt_ps(_mm_set1_ps(b.y), _mm_loadu_ps(ay));
            const __m128 z = _mm_cmpgt_ps(_mm_set1_ps(b.z), _mm_loadu_ps(az));
            const __m128 w = _mm_cmpgt_ps(_mm_set1_ps(b.w), _mm_loadu_ps(aw));
            return unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), _mm_and_ps(z, w))));
#else
            unsigned lanes = 0;
            for (unsigned i = 0; i < 4; ++i)
                if (b.x > ax[i] && b.y > ay[i] && b.z > az[i] && b.w > aw[i])
                    lanes |= 1u << i;
            return lanes;
#endif
        }
    };
    // Blocks per group: a group keeps the lowest of each of its entries'
    // four values, and an element above none of those lows overlaps none of
    // the group's entries, so the group is passed over. Entries placed one
    // after another mostly lie near each other, so whole groups pass.
    static constexpr std::uint32_t kGroupBlocks = 4;
    struct Cell
    {
        std::vector<Block> blocks;
        std::vector<Vector4f> groupLows;
        std::uint32_t count = 0;

        void Add(const Vector4f& rectA, std::int32_t elementIndex, std::int32_t depth)
        {
            constexpr float inf = std::numeric_limits<float>::infinity();
            if (count % (4 * kGroupBlocks) == 0)
                groupLows.push_back(Vector4f(inf, inf, inf, inf));
            // A NaN value never lowers the group's low: its entry overlaps
            // nothing through that value anyway.
            Vector4f& low = groupLows.back();
            low = Vector4f(rectA.x < low.x ? rectA.x : low.x, rectA.y < low.y ? rectA.y : low.y,
                           rectA.z < low.z ? rectA.z : low.z, rectA.w < low.w ? rectA.w : low.w);
            const std::uint32_t lane = count % 4;
            if (lane == 0)
            {
                blocks.push_back(Block{{inf, inf, inf, inf}, {inf, inf, inf, inf}, {inf, inf, inf, inf},
                                       {inf, inf, inf, inf}, {}, {}});
            }
            Block& block = blocks.back();
            block.ax[lane] = rectA.x;
            block.ay[lane] = rectA.y;
            block.az[lane] = rectA.z;
            block.aw[lane] = rectA.w;
            block.elementIndex[lane] = elementIndex;
            block.depth[lane] = depth;
            ++count;
        }
    };
    // By x in the high half and y in the low half of the key; the order of
    // the cells plays no part.
    std::unordered_map<std::uint64_t, Cell> cells;
    // The cells the element being placed covers (map nodes never move).
    std::vector<Cell*> covered;
    // The cell found last: neighbours in the list mostly share a cell, and
    // the map lookup costs more than the key compare.
    std::uint64_t lastKey = 0;
    Cell* lastCell = nullptr;

    // An element's cells, first to last on each axis; none when a last is
    // below its first.
    struct Range
    {
        std::int64_t x0, x1, y0, y1;
    };
    struct Placed
    {
        Vector4f rectA;
        std::int32_t elementIndex;
        std::int32_t depth;
        Range range;
    };
    // The elements placed while they are few, in the order placed; empty
    // once the cells hold them.
    std::vector<Placed> direct;
    bool inCells = false;

    Cell& At(std::uint64_t key)
    {
        if (lastCell == nullptr || key != lastKey)
        {
            lastCell = &cells[key];
            lastKey = key;
        }
        return *lastCell;
    }
};


CanvasSortGrid::CanvasSortGrid(const CanvasElement* elements, int cellSize, int directLimit)
    : m_Elements(elements), m_CellSize(std::max(cellSize, 1)), m_DirectLimit(std::max(directLimit, 0)),
      m_Cells(new Cells())
{
    m_Cells->direct.reserve(std::size_t(m_DirectLimit));
}

CanvasSortGrid::~CanvasSortGrid()
{
    delete m_Cells;
}

void CanvasSortGrid::Clear()
{
    m_Cells->cells.clear();
    m_Cells->lastCell = nullptr;
    m_Cells->direct.clear();
    m_Cells->inCells = false;
}

std::int32_t CanvasSortGrid::ComputeDepth(const CanvasElement& element)
{
    const Vector4f& a = element.sortingRectA;
    const Vector4f& b = element.sortingRectB;
    // xmin = A.x, ymin = A.y, xmax = B.x, ymax = B.y; an element of zero
    // width or height on a cell boundary covers no cell.
    const std::int64_t x0 = CellCoordinate(a.x, m_CellSize, false);
    const std::int64_t x1 = CellCoordinate(b.x, m_CellSize, true) - 1;
    const std::int64_t y0 = CellCoordinate(a.y, m_CellSize, false);
    const std::int64_t y1 = CellCoordinate(b.y, m_CellSize, true) - 1;
    const std::int32_t index = std::int32_t(&element - m_Elements);
    const auto keyOf = [](std::int64_t x, std::int64_t y) {
        return (std::uint64_t(std::uint32_t(std::int32_t(x))) << 32) | std::uint32_t(std::int32_t(y));
    };

    std::vector<Cells::Placed>& direct = m_Cells->direct;
    if (!m_Cells->inCells && direct.size() >= std::size_t(m_DirectLimit))
    {
        // Too many to meet pair by pair: the cells take the ones placed, in
        // the order they came, as if each had gone into its cells at once.
        for (const Cells::Placed& earlier : direct)
            for (std::int64_t x = earlier.range.x0; x <= earlier.range.x1; ++x)
                for (std::int64_t y = earlier.range.y0; y <= earlier.range.y1; ++y)
                    m_Cells->At(keyOf(x, y)).Add(earlier.rectA, earlier.elementIndex, earlier.depth);
        direct.clear();
        m_Cells->inCells = true;
    }
    if (!m_Cells->inCells)
    {
        // Two elements share a cell exactly when their ranges of cells meet,
        // and an entry met in several shared cells is met with the same
        // depth and overlap in each: meeting every earlier one once gives
        // the highest the cells would give.
        std::int32_t highest = -1;
        bool breaks = false;
        if (x0 <= x1 && y0 <= y1)
        {
#if defined(__SSE__)
            const __m128 above = _mm_loadu_ps(&b.x);
#endif
            for (const Cells::Placed& earlier : direct)
            {
                // The tests only narrow, so their order is free: most earlier
                // elements of a list lie beside this one, and the overlap
                // test turns them away in one compare.
                const Vector4f& e = earlier.rectA;
#if defined(__SSE__)
                if (_mm_movemask_ps(_mm_cmpgt_ps(above, _mm_loadu_ps(&e.x))) != 0xF)
                    continue;
#else
                if (!(b.x > e.x && b.y > e.y && b.z > e.z && b.w > e.w))
                    continue;
#endif
                // One that covers no cell is in none to be met in.
                const Cells::Range& r = earlier.range;
                if (r.x0 > r.x1 || r.y0 > r.y1 || r.x0 > x1 || x0 > r.x1 || r.y0 > y1 || y0 > r.y1)
                    continue;
                if (earlier.depth < highest)
                    continue;
                const bool entryBreaks = ElementsBreakBatch(m_Elements[earlier.elementIndex], element);
                breaks = earlier.depth > highest ? entryBreaks : (breaks || entryBreaks);
                highest = earlier.depth;
            }
        }
        const std::int32_t depth = highest < 0 ? 0 : highest + (breaks ? 1 : 0);
        direct.push_back(Cells::Placed{a, index, depth, Cells::Range{x0, x1, y0, y1}});
        return depth + m_DepthBase;
    }

    std::vector<Cells::Cell*>& covered = m_Cells->covered;
    covered.clear();
    std::int32_t depth = 0;
    for (std::int64_t x = x0; x <= x1; ++x)
    {
        for (std::int64_t y = y0; y <= y1; ++y)
        {
            Cells::Cell& cell = m_Cells->At(keyOf(x, y));
            covered.push_back(&cell);
            // The highest depth among the entries overlapping strictly, and
            // whether one at that depth refuses to share a batch (neither
            // depends on the order the entries are visited in).
            std::int32_t highest = -1;
            bool breaks = false;
            for (std::size_t group = 0; group < cell.groupLows.size(); ++group)
            {
                const Vector4f& low = cell.groupLows[group];
                if (!(b.x > low.x && b.y > low.y && b.z > low.z && b.w > low.w))
                    continue;
                const std::size_t first = group * Cells::kGroupBlocks;
                const std::size_t last = std::min(first + Cells::kGroupBlocks, cell.blocks.size());
                for (std::size_t index = first; index < last; ++index)
                {
                    const Cells::Block& block = cell.blocks[index];
                    for (unsigned lanes = block.LanesBelow(b); lanes != 0; lanes &= lanes - 1)
                    {
                        const int lane = std::countr_zero(lanes);
                        const std::int32_t entryDepth = block.depth[lane];
                        if (entryDepth < highest)
                            continue;
                        const bool entryBreaks = ElementsBreakBatch(m_Elements[block.elementIndex[lane]], element);
                        breaks = entryDepth > highest ? entryBreaks : (breaks || entryBreaks);
                        highest = entryDepth;
                    }
                }
            }
            const std::int32_t cellDepth = highest < 0 ? 0 : highest + (breaks ? 1 : 0);
            depth = std::max(depth, cellDepth);
        }
    }
    for (Cells::Cell* cell : covered)
        cell->Add(a, index, depth);
    return depth + m_DepthBase;
}

void SortCanvasElementOrder(const CanvasElement* elements, int count, std::uint32_t* order, int cellSize)
{
    if (count <= 0)
        return;
    // A screenful's keys fit on the stack; every entry is written below.
    SortEntry screenful[kCompareSortLimit];
    std::vector<SortEntry> many;
    SortEntry* entries = screenful;
    if (std::size_t(count) > kCompareSortLimit)
    {
        many.resize(std::size_t(count));
        entries = many.data();
    }
    CanvasSortGrid grid(elements, cellSize);
    std::int32_t highest = 0;
    int i = 0;
    while (i < count)
    {
        const CanvasElement& element = elements[i];
        if (IsRegular(element))
        {
            const std::int32_t depth = grid.ComputeDepth(element);
            highest = std::max(highest, depth);
            entries[std::size_t(i)] = SortEntry{i, depth, element.materialID, element.textureID};
            ++i;
            continue;
        }
        // Elements outside the grid are barriers: each above everything
        // before it, and everything after the run above them.
        while (i < count && !IsRegular(elements[i]))
        {
            ++highest;
            entries[std::size_t(i)] = SortEntry{i, highest, elements[i].materialID, elements[i].textureID};
            ++i;
        }
        if (i < count)
        {
            grid.Clear();
            grid.SetDepthBase(highest + 1);
        }
    }
    SortEntriesByKey(entries, std::size_t(count));
    for (int k = 0; k < count; ++k)
        order[k] = entries[std::size_t(k)].ElementIndex();
}

void SortCanvasElements(const CanvasElement* elements, int count, CanvasElement* sorted, int cellSize)
{
    if (count <= 0)
        return;
    std::vector<std::uint32_t> order(static_cast<std::size_t>(count));
    SortCanvasElementOrder(elements, count, order.data(), cellSize);
    for (int k = 0; k < count; ++k)
        sorted[k] = elements[order[std::size_t(k)]];
}

// Batches ---------------------------------------------------------------------------

namespace CanvasBatchBuilder
{
namespace
{
// The pool position of the sheet AcquirePropertySheet hands out; -1 for none.
int AcquirePropertySheetIndex(CanvasBatchData& data)
{
    if (data.sheetFills.size() != data.sheetPool.size())
        data.sheetFills.resize_initialized(data.sheetPool.size());
    for (std::size_t k = 0; k < data.sheetPool.size(); ++k)
        if (data.sheetPool[k]->GetRefCount() < 2)
            return int(k);
    ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
    if (sheet == nullptr)
        return -1;
    data.sheetPool.push_back(sheet);
    data.sheetFills.push_back(CanvasSheetFill());
    return int(data.sheetPool.size()) - 1;
}

// A list that scrolls keeps its batches' textures and clip rectangle from
// frame to frame, so its sheets mostly hold what the fill would write.
ShaderPropertySheet* AcquireFilledSheet(CanvasBatchData& data, const CanvasElement& first)
{
    const int index = AcquirePropertySheetIndex(data);
    if (index < 0)
        return nullptr;
    ShaderPropertySheet* sheet = data.sheetPool[index];
    sheet->AddRef();
    CanvasSheetFill& last = data.sheetFills[index];
    const CanvasSheetFill wanted = FillOf(first);
    if (last.version != 0 && last.version == sheet->GetVersion() && SameFillValues(last, wanted))
        return sheet;
    FillBatchSheet(*sheet, first);
    last = wanted;
    last.version = sheet->GetVersion();
    return sheet;
}
} // namespace

ShaderPropertySheet* AcquirePropertySheet(CanvasBatchData& data)
{
    const int index = AcquirePropertySheetIndex(data);
    return index < 0 ? nullptr : data.sheetPool[index];
}

// sorted(k) is the k-th element drawn.
template <class Sorted>
void BuildBatchesInOrder(CanvasBatchData& data, Sorted sorted, CanvasDrawRecord* records, int count,
                         const ColorRGBAf& tint, bool linear)
{
    const ColorRGBA32 tintBytes = ConvertToColorRGBA32(tint);
    const ColorRGBAf t(ToLinear(tintBytes.r / 255.0f, linear), ToLinear(tintBytes.g / 255.0f, linear),
                       ToLinear(tintBytes.b / 255.0f, linear), tintBytes.a / 255.0f);
    std::uint32_t v = 0;
    std::uint32_t i = 0;
    int e = 0;
    while (e < count)
    {
        const CanvasElement& head = sorted(e);
        if (head.nested != 0)
        {
            data.groups.push_back(CanvasBatchGroup{1, head.materialID, std::int32_t(data.batches.size()), 0});
            records[e] = CanvasDrawRecord{};
            records[e].draw = 0;
            ++e;
            continue;
        }
        CanvasBatchGroup group{0, head.materialID, std::int32_t(data.batches.size()), 0};
        while (e < count && sorted(e).nested == 0 && sorted(e).materialID == group.materialID)
        {
            const CanvasElement& first = sorted(e);
            ShaderPropertySheet* sheet = AcquireFilledSheet(data, first);
            CanvasBatch batch;
            batch.properties = sheet;
            batch.range = DrawBuffersRange();
            batch.range.topology = 0;
            batch.range.firstIndexByte = 2 * i;
            batch.range.baseVertex = v;
            batch.range.firstVertex = 0;
            const std::uint32_t batchStartVertex = v;
            const std::uint32_t batchStartIndex = i;
            bool started = false;
            while (e < count)
            {
                const CanvasElement& element = sorted(e);
                if (BreaksBatchIgnoringPlane(first, element))
                    break;
                CanvasDrawRecord& record = records[e];
                if (element.visible == 0)
                {
                    record = CanvasDrawRecord{};
                    record.draw = 0;
                    ++e;
                    continue;
                }
                if (element.subMesh.vertexCount > kMaxCanvasBatchVertices)
                {
                    // Fits no batch (element building leaves such elements
                    // out); its reference goes with the record.
                    record = CanvasDrawRecord{};
                    record.meshData = element.meshData;
                    record.draw = 0;
                    ++e;
                    continue;
                }
                // The record stays as it is for the next batch to fill.
                if (started && v - batchStartVertex + element.subMesh.vertexCount > kMaxCanvasBatchVertices)
                    break;
                started = true;
                const float alpha = element.color.a * element.inheritedAlpha;
                // Each field written once.
                record = CanvasDrawRecord{element.meshData,
                                          element.subMesh.firstVertex,
                                          element.subMesh.vertexCount,
                                          element.subMesh.firstByte,
                                          element.subMesh.indexCount,
                                          element.matrix,
                                          ColorRGBAf(t.r * ToLinear(element.color.r, linear),
                                                     t.g * ToLinear(element.color.g, linear),
                                                     t.b * ToLinear(element.color.b, linear), t.a * alpha),
                                          batchStartVertex,
                                          1};
                v += element.subMesh.vertexCount;
                i += element.subMesh.indexCount;
                UniteBounds(data.bounds, element.bounds);
                ++e;
            }
            batch.range.indexCount = i - batchStartIndex;
            batch.range.vertexCount = v - batchStartVertex;
            data.batches.push_back(batch);
        }
        group.batchCount = std::int32_t(data.batches.size()) - group.firstBatch;
        data.groups.push_back(group);
    }
}

void BuildBatches(CanvasBatchData& data, const CanvasElement* sorted, CanvasDrawRecord* records, int count,
                  const ColorRGBAf& tint, bool linear)
{
    BuildBatchesInOrder(data, [sorted](int k) -> const CanvasElement& { return sorted[k]; }, records, count, tint,
                        linear);
}

void BuildBatches(CanvasBatchData& data, const CanvasElement* elements, const std::uint32_t* order,
                  CanvasDrawRecord* records, int count, const ColorRGBAf& tint, bool linear)
{
    BuildBatchesInOrder(
        data, [elements, order](int k) -> const CanvasElement& { return elements[order[k]]; }, records, count, tint,
        linear);
}
} // namespace CanvasBatchBuilder
