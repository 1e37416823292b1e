#pragma once
// The records a canvas keeps of its canvas renderers: one
// CanvasRendererRecord per registered renderer (two for a renderer with a
// pop instruction) and one per nested-canvas placeholder, in the order the
// canvas collected them, plus the renderers' links to them
// (CanvasRendererHandle). The batch builder reads only the records; the
// renderers write them only while their canvas syncs them.
//
// A record holds one reference on its mesh data. Handles are owned by the
// renderers; the list keeps pointers to them and resets every handle it
// lets go of, so a renderer never sees a stale link.
//
// Main thread only; jobs that read the records are waited for by the canvas
// before anything here changes.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/UI/Forward.h"

#include <cstdint>
#include <limits>

constexpr int kMaxCanvasMaterialSlots = 8;

// The empty box: minimum +infinity, maximum -infinity. In line: every
// rebuild starts a bound from it per element range and per moved row.
inline MinMaxAABB EmptyMinMaxAABB()
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return MinMaxAABB{Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(-kInfinity, -kInfinity, -kInfinity)};
}

struct CanvasRendererRecord
{
    // What the passes over every record read first (most rows of a clipped
    // list are culled and read for nothing else) lies in the first line.
    std::uint8_t nestedPlaceholder;
    std::uint8_t culled;
    std::int32_t materialSlotCount;
    std::int32_t materialIDs[kMaxCanvasMaterialSlots];
    SubMesh subMeshes[kMaxCanvasMaterialSlots];
    std::int32_t textureID;
    std::int32_t alphaTextureID;
    Vector4f texelSize;
    SharedMeshData* meshData;
    std::int32_t recordIndex;
    Matrix4x4f matrix;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    Vector4f sortingRectA;
    Vector4f sortingRectB;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    std::uint8_t alphaOnlyTexture;
    std::uint8_t clip;
    std::uint8_t inPlane;
};

// The first record from index on that elements are built from, or count: a
// culled renderer's record gives none (most rows of a clipped list are
// culled), and is passed over in a loop of its own.
inline std::size_t NextBuiltRecord(const CanvasRendererRecord* records, std::size_t index, std::size_t count)
{
    while (index < count && records[index].nestedPlaceholder == 0 && records[index].culled != 0)
        ++index;
    return index;
}

// Sets canvas bounds, both sorting rectangles and the in-plane flag from a
// box in root canvas space.
void SetRecordCanvasBounds(CanvasRendererRecord& record, const MinMaxAABB& bounds);

struct CanvasRendererHandle
{
    CanvasRendererRecords* records = nullptr;
    std::int32_t recordIndex = -1;
    std::int32_t handleIndex = -1;
    std::int32_t absoluteDepth = -1;

    bool IsValid() const { return records != nullptr; }
    void Reset() { *this = CanvasRendererHandle(); }
};

class CanvasRendererRecords
{
public:
    explicit CanvasRendererRecords(UI::Canvas& canvas);
    ~CanvasRendererRecords();
    CanvasRendererRecords(const CanvasRendererRecords&) = delete;
    CanvasRendererRecords& operator=(const CanvasRendererRecords&) = delete;

    // Appends a record with its initial values and links the handle to it.
    void Add(CanvasRendererHandle& handle);
    // Appends a record without a handle (a nested canvas's placeholder);
    // answers its index.
    std::int32_t AddPlaceholder();
    // Unlinks the handle; its slot stays, empty, and its record draws
    // nothing any more. A handle of another list is ignored.
    void Remove(CanvasRendererHandle& handle);
    // Unlinks every handle, releases every record's mesh data and empties
    // the lists and totals; the storage stays for the next collection.
    void Clear();
    // Clear, and the storage freed.
    void Free();

    UI::Canvas& GetCanvas() const { return m_Canvas; }
    std::size_t GetRecordCount() const { return m_Records.size(); }
    bool IsEmpty() const { return m_Records.empty(); }
    CanvasRendererRecord& GetRecord(std::int32_t index) { return m_Records[index]; }
    const CanvasRendererRecord& GetRecord(std::int32_t index) const { return m_Records[index]; }
    const CanvasRendererRecord* GetRecordData() const { return m_Records.data(); }
    // One byte a record, set exactly when it is culled and no placeholder
    // (NextBuiltRecord passes it over): the rebuild finds the records it
    // builds from in these bytes rather than in a line of each record.
    const std::uint8_t* GetSkippedData() const { return m_Skipped.data(); }
    // Culls or unculls the record, keeping its byte.
    void SetCulled(std::int32_t index, bool culled)
    {
        CanvasRendererRecord& record = m_Records[index];
        record.culled = culled ? 1 : 0;
        m_Skipped[index] = culled && record.nestedPlaceholder == 0 ? 1 : 0;
    }
    // Registration order; removed renderers leave null slots.
    const dynamic_array<CanvasRendererHandle*>& GetHandles() const { return m_Handles; }

    std::int32_t GetVertexTotal() const { return m_VertexTotal; }
    std::int32_t GetIndexTotal() const { return m_IndexTotal; }
    void AddToTotals(std::int32_t vertices, std::int32_t indices)
    {
        m_VertexTotal += vertices;
        m_IndexTotal += indices;
    }
    // Moves each time the canvas syncs its dirty renderers (whether or not
    // any is listed); never goes back.
    std::uint64_t GetSyncCount() const { return m_SyncCount; }
    void NoteSync() { ++m_SyncCount; }

private:
    void ReleaseRecords();

    UI::Canvas& m_Canvas;
    dynamic_array<CanvasRendererRecord> m_Records;
    dynamic_array<std::uint8_t> m_Skipped;
    dynamic_array<CanvasRendererHandle*> m_Handles;
    std::int32_t m_VertexTotal = 0;
    std::int32_t m_IndexTotal = 0;
    std::uint64_t m_SyncCount = 0;
};
