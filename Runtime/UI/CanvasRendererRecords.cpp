/*
 * Keeps a canvas's records, their skip bytes and the handle links in step. A renderer's record
 * starts as a placeholder and becomes its own once Add links a handle, whose address must then
 * stay fixed until Remove or Clear resets it. Removal leaves the entries in place, so indices held
 * by other handles stay valid; only Clear and Free empty the lists.
 */
#include "Runtime/UI/CanvasRendererRecords.h"

#include <cmath>
#include <limits>

void SetRecordCanvasBounds(CanvasRendererRecord& record, const MinMaxAABB& bounds)
{
    record.canvasBounds = bounds;
    const Vector3f& lo = bounds.m_Min;
    const Vector3f& hi = bounds.m_Max;
    // Negating the far edges lets one four-lane test, A of one record <= B of another, decide
    // overlap. In x, 0..2 against 1..3 gives 0 <= 3 and -2 <= -1, so they overlap.
    record.sortingRectA = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
    record.sortingRectB = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    constexpr float kPlaneTolerance = 0.001f;
    record.inPlane = std::fabs(lo.z) <= kPlaneTolerance && std::fabs(hi.z) <= kPlaneTolerance ? 1 : 0;
}

namespace
{
void InitializeRecord(CanvasRendererRecord& record, std::int32_t index)
{
    for (int slot = 0; slot < kMaxCanvasMaterialSlots; ++slot)
    {
        record.materialIDs[slot] = 0;
        record.subMeshes[slot] = SubMesh();
    }
    record.materialSlotCount = 0;
    record.textureID = 0;
    record.alphaTextureID = 0;
    record.texelSize = Vector4f();
    record.meshData = nullptr;
    record.recordIndex = index;
    record.matrix.SetIdentity();
    record.localBounds = EmptyMinMaxAABB();
    record.canvasBounds = EmptyMinMaxAABB();
    record.sortingRectA = Vector4f();
    record.sortingRectB = Vector4f();
    record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    record.inheritedAlpha = 1.0f;
    record.clipRect = Rectf();
    record.alphaOnlyTexture = 0;
    record.clip = 0;
    record.nestedPlaceholder = 0;
    record.inPlane = 1;
    record.culled = 0;
}
} // namespace

CanvasRendererRecords::CanvasRendererRecords(UI::Canvas& canvas)
    : m_Canvas(canvas), m_Records(kMemRenderer), m_Skipped(kMemRenderer), m_Handles(kMemRenderer)
{
}

CanvasRendererRecords::~CanvasRendererRecords()
{
    Clear();
}

void CanvasRendererRecords::Add(CanvasRendererHandle& handle)
{
    const std::int32_t index = AddPlaceholder();
    // The skip byte needs no update here: a new record is not culled, so it is 0 either way.
    m_Records[index].nestedPlaceholder = 0;
    handle.records = this;
    handle.recordIndex = index;
    handle.handleIndex = static_cast<std::int32_t>(m_Handles.size());
    handle.absoluteDepth = -1;
    m_Handles.push_back(&handle);
}

std::int32_t CanvasRendererRecords::AddPlaceholder()
{
    const std::int32_t index = static_cast<std::int32_t>(m_Records.size());
    InitializeRecord(m_Records.push_back(), index);
    m_Records[index].nestedPlaceholder = 1;
    m_Skipped.push_back(0);
    return index;
}

void CanvasRendererRecords::Remove(CanvasRendererHandle& handle)
{
    if (handle.records != this || handle.handleIndex < 0 ||
        handle.handleIndex >= static_cast<std::int32_t>(m_Handles.size()))
        return;
    CanvasRendererRecord& record = m_Records[handle.recordIndex];
    if (record.meshData != nullptr)
        record.meshData->Release(kMemVertexData);
    // Cleared so that ReleaseRecords does not drop the same reference again.
    record.meshData = nullptr;
    record.materialSlotCount = 0;
    m_Handles[handle.handleIndex] = nullptr;
    // Must come last, as the steps above still read both indices from the handle.
    handle.Reset();
}

// Leaves released mesh pointers in the records, so the caller must empty the lists straight
// afterwards, as Clear does. The sync count is kept, since renderers compare against it.
void CanvasRendererRecords::ReleaseRecords()
{
    for (CanvasRendererHandle* handle : m_Handles)
        if (handle != nullptr)
            handle->Reset();
    for (CanvasRendererRecord& record : m_Records)
        if (record.meshData != nullptr)
            record.meshData->Release(kMemVertexData);
    m_VertexTotal = 0;
    m_IndexTotal = 0;
}

void CanvasRendererRecords::Clear()
{
    ReleaseRecords();
    m_Records.clear();
    m_Skipped.clear();
    m_Handles.clear();
}

void CanvasRendererRecords::Free()
{
    Clear();
    m_Records.shrink_to_fit();
    m_Skipped.shrink_to_fit();
    m_Handles.shrink_to_fit();
}
