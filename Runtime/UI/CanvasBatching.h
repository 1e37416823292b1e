#pragma once
// Turning a canvas's renderer records into draw batches: every record is
// expanded into elements (one per material slot) whose visibility is
// decided, the elements get a depth from a grid-based overlap test and are
// sorted by depth, material and texture, and the sorted elements are
// grouped into batches (each with its own property sheet and draw range)
// and into groups of batches that share one material. A group may instead
// mark the place of a nested canvas.
//
// Plain functions over caller-owned arrays; the canvas's geometry jobs run
// them on job workers, one canvas's steps in sequence (CanvasGeometry.cpp).
// They read the records, which the main thread leaves alone until it has
// waited for the canvas's batch fence.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/UI/Forward.h"

#include <cstdint>

class ShaderPropertySheet;
class SharedMeshData;

// A batch's indices are 16-bit and relative to its first vertex.
constexpr std::uint32_t kMaxCanvasBatchVertices = 65535;

// The part of a sub-mesh that drawing reads: first index as a byte offset
// into the mesh's 16-bit indices, index count, first vertex, vertex count.
struct CanvasSubMeshRange
{
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
};

struct CanvasElement
{
    std::int32_t materialID;
    std::int32_t textureID;
    std::int32_t alphaTextureID;
    Vector4f texelSize;
    // One reference while the element will be drawn.
    SharedMeshData* meshData;
    CanvasSubMeshRange subMesh;
    std::uint32_t elementIndex;
    // Mesh space to the root canvas's local space.
    Matrix4x4f matrix;
    // A = (xmin, ymin, -xmax, -ymax), B = (xmax, ymax, -xmin, -ymin).
    Vector4f sortingRectA;
    Vector4f sortingRectB;
    MinMaxAABB bounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    std::uint8_t alphaOnly;
    std::uint8_t clip;
    std::uint8_t nested;
    std::uint8_t inPlane;
    std::uint8_t culled;
    std::uint8_t visible;
};

struct CanvasDrawRecord
{
    SharedMeshData* meshData;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
    std::uint32_t firstIndexByte;
    std::uint32_t indexCount;
    Matrix4x4f matrix;
    // The final tint of the element's vertex colours.
    ColorRGBAf color;
    // The first vertex of the batch the element joined.
    std::uint32_t batchStartVertex;
    std::uint8_t draw;
};

// The materials of a rebuild that are loaded, found on the main thread
// before the jobs start: the jobs must not take the object mutex, which the
// main thread may hold while it waits for them (destroying a canvas).
class CanvasLoadedMaterials
{
public:
    CanvasLoadedMaterials();
    // Notes every material the count records at the built positions name
    // (those elements are built from: not the culled ones), and whether it
    // is loaded (the instance-id map, nothing loaded). Main thread.
    void Collect(const CanvasRendererRecord* records, const std::uint32_t* built, std::size_t count);
    bool IsLoaded(std::int32_t materialID) const;

private:
    // Sorted; the loaded ones only. A canvas mostly names a few, which stay
    // in place; more go to the array.
    static constexpr std::size_t kInPlace = 8;
    std::int32_t m_InPlace[kInPlace] = {};
    std::size_t m_Count = 0;
    bool m_Spilled = false;
    dynamic_array<std::int32_t> m_Loaded;
};

// Fills one element from the record's slot. The element takes a reference on
// the record's mesh data when it is visible (an invisible one holds none).
// An element of more than kMaxCanvasBatchVertices vertices fits no batch: it
// is left out with a warning. The screen-space flag is false only for
// world-space canvases. Without a material list the id map is asked, which
// only the main thread may do.
void BuildElementFromRecord(const CanvasRendererRecord& record, int slot, bool screenSpace, CanvasElement& element,
                            const CanvasLoadedMaterials* loadedMaterials = nullptr);

// Whether b cannot share a batch with a: b out of the canvas plane or a
// nested placeholder, or material, clip flag, texture or alpha-only flag
// differ, or (with clipping) a clip-rectangle component differs by more than
// 1e-6. An element never breaks with itself.
bool ElementsBreakBatch(const CanvasElement& a, const CanvasElement& b);

// The depth sort's grid: cells of size x size canvas units, each keeping the
// elements placed in it. Depths are relative to the depth base, which a run
// of elements outside the grid moves past.
//
// Up to directLimit elements are kept in one list and met pair by pair
// instead (two elements share a cell exactly when their ranges of cells
// meet); the cells are filled once more are placed. Both give the same
// depths.
class CanvasSortGrid
{
public:
    static constexpr int kDefaultDirectLimit = 32;
    CanvasSortGrid(const CanvasElement* elements, int cellSize, int directLimit = kDefaultDirectLimit);
    ~CanvasSortGrid();
    CanvasSortGrid(const CanvasSortGrid&) = delete;
    CanvasSortGrid& operator=(const CanvasSortGrid&) = delete;

    // Places the element (one of the grid's elements) and answers its depth
    // (base included).
    std::int32_t ComputeDepth(const CanvasElement& element);
    void Clear();
    std::int32_t GetDepthBase() const { return m_DepthBase; }
    void SetDepthBase(std::int32_t base) { m_DepthBase = base; }

private:
    struct Cells;
    const CanvasElement* m_Elements;
    std::int64_t m_CellSize;
    std::int32_t m_DepthBase = 0;
    int m_DirectLimit;
    Cells* m_Cells;
};

// Writes the count elements to sorted in drawing order: depth, then
// material id (signed), texture id (unsigned), element index. cellSize is at
// least 1.
void SortCanvasElements(const CanvasElement* elements, int count, CanvasElement* sorted, int cellSize);
// The same order as element positions: order[k] is the position of the
// k-th element drawn. The elements are not copied.
void SortCanvasElementOrder(const CanvasElement* elements, int count, std::uint32_t* order, int cellSize);

namespace CanvasBatchBuilder
{
// Fills the batch data's groups, batches and bounds and one draw record per
// element; a record that keeps a mesh reference has it in meshData (drawn
// or not), the others hold null. tint is the canvas's colour (its alpha the canvas's inherited
// alpha); with linear the colours are taken to linear space first.
void BuildBatches(CanvasBatchData& data, const CanvasElement* sorted, CanvasDrawRecord* records, int count,
                  const ColorRGBAf& tint, bool linear);
// The same from the elements in SortCanvasElementOrder's order; record k
// belongs to elements[order[k]].
void BuildBatches(CanvasBatchData& data, const CanvasElement* elements, const std::uint32_t* order,
                  CanvasDrawRecord* records, int count, const ColorRGBAf& tint, bool linear);
// The first pooled sheet that only the pool holds, else a new one appended
// to the pool. The caller adds its own reference.
ShaderPropertySheet* AcquirePropertySheet(CanvasBatchData& data);
}

// The six batch property ids; at class start-up.
void InitializeCanvasBatchPropertyIDs();
