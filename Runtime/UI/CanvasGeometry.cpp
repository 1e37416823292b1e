// A canvas's geometry rebuild: the shared buffers, the chain of jobs that
// builds, joins, sorts and batches the elements, and the device buffer-write
// job that writes the vertices and indices into the mapped buffers.

#include "Runtime/UI/Canvas.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int kMinRecordsPerJob = 1024;
constexpr int kMaxElementJobs = 16;

// A run of the built-record list.
struct ElementRange
{
    std::uint64_t firstRecord = 0;
    std::uint64_t recordCount = 0;
    // Where the range's elements start in the element array, and its room.
    std::uint64_t firstSlot = 0;
    std::uint32_t visibleCount = 0;
    std::uint32_t vertexTotal = 0;
    std::uint32_t indexTotal = 0;
    MinMaxAABB bounds = EmptyMinMaxAABB();
};

// Everything one rebuild's jobs share, in job-temporary memory; the write
// job, the last to run, frees it.
struct CanvasGeometryJobData
{
    // The element list.
    CanvasElement* elements = nullptr;
    std::uint32_t elementCount = 0;
    std::uint32_t vertexTotal = 0;
    std::uint32_t indexTotal = 0;
    MinMaxAABB bounds = EmptyMinMaxAABB();
    // Positions in elements, in drawing order: the elements stay where they
    // were built rather than being copied into that order.
    std::uint32_t* order = nullptr;
    CanvasDrawRecord* drawRecords = nullptr;
    // The one block the elements, the order and the draw records share,
    // allocated once the slots are counted; the write job frees it.
    void* arrays = nullptr;

    // Element building.
    ElementRange ranges[kMaxElementJobs];
    int rangeCount = 0;
    const CanvasRendererRecord* records = nullptr;
    // The positions of the records elements are built from, in record
    // order; the ranges split this list.
    std::uint32_t* builtRecords = nullptr;
    bool screenSpace = true;
    CanvasLoadedMaterials loadedMaterials;

    // Sorting.
    float sortingBucketSize = 0.1f;
    int minCellSize = 1;

    // Batching.
    ColorRGBAf tint;
    CanvasBatchData* batchData = nullptr;
    bool linear = false;

    // The buffer write.
    GeometryJobData write;
    GeometryJobOutput mapped;
    JobFence batchFence;
};

// Sizes within a job block: each part starts 16-byte aligned.
std::size_t AlignedSize(std::size_t size)
{
    return (size + 15) & ~std::size_t(15);
}

void* AllocateJobMemory(std::size_t size)
{
    return LabelledAlloc(size, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void UniteBounds(MinMaxAABB& into, const MinMaxAABB& box)
{
    into.m_Min = Vector3f(std::min(into.m_Min.x, box.m_Min.x), std::min(into.m_Min.y, box.m_Min.y),
                          std::min(into.m_Min.z, box.m_Min.z));
    into.m_Max = Vector3f(std::max(into.m_Max.x, box.m_Max.x), std::max(into.m_Max.y, box.m_Max.y),
                          std::max(into.m_Max.z, box.m_Max.z));
}

int SlotsOf(const CanvasRendererRecord& record)
{
    // At least one, so a record without materials (a nested canvas's
    // placeholder) still gives an element.
    return std::clamp(int(record.materialSlotCount), 1, kMaxCanvasMaterialSlots);
}

void BuildElementsJob(void* userData, unsigned rangeIndex)
{
    auto& data = *static_cast<CanvasGeometryJobData*>(userData);
    ElementRange& range = data.ranges[rangeIndex];
    CanvasElement* segment = data.elements + range.firstSlot;
    std::uint32_t position = 0;
    const std::size_t end = range.firstRecord + range.recordCount;
    for (std::size_t k = range.firstRecord; k < end; ++k)
    {
        const CanvasRendererRecord& record = data.records[data.builtRecords[k]];
        const int slots = SlotsOf(record);
        for (int slot = 0; slot < slots; ++slot)
        {
            CanvasElement& element = segment[position];
            BuildElementFromRecord(record, slot, data.screenSpace, element, &data.loadedMaterials);
            if (element.visible == 0)
                continue;
            element.elementIndex = position++;
            range.vertexTotal += element.subMesh.vertexCount;
            range.indexTotal += element.subMesh.indexCount;
            UniteBounds(range.bounds, element.bounds);
        }
    }
    range.visibleCount = position;
}

void CombineElementsJob(void* userData)
{
    auto& data = *static_cast<CanvasGeometryJobData*>(userData);
    std::uint32_t count = 0;
    for (int r = 0; r < data.rangeCount; ++r)
    {
        const ElementRange& range = data.ranges[r];
        // Source and destination may overlap.
        if (range.visibleCount != 0 && range.firstSlot != count)
            std::memmove(static_cast<void*>(data.elements + count), data.elements + range.firstSlot,
                         sizeof(CanvasElement) * range.visibleCount);
        count += range.visibleCount;
        data.vertexTotal += range.vertexTotal;
        data.indexTotal += range.indexTotal;
        UniteBounds(data.bounds, range.bounds);
    }
    for (std::uint32_t i = 0; i < count; ++i)
        data.elements[i].elementIndex = i;
    data.elementCount = count;
}

int SortCellSize(const CanvasGeometryJobData& data)
{
    const float width = data.bounds.m_Max.x - data.bounds.m_Min.x;
    const float height = data.bounds.m_Max.y - data.bounds.m_Min.y;
    const double product = double(data.sortingBucketSize) * double(std::max(width, height));
    // Truncated, in range: empty or endless bounds leave the minimum.
    const int scaled = std::isfinite(product) && product > 0.0 ? int(std::min(product, 1073741824.0)) : 0;
    return std::max({data.minCellSize, scaled, 1});
}

void SortElementsJob(void* userData)
{
    auto& data = *static_cast<CanvasGeometryJobData*>(userData);
    SortCanvasElementOrder(data.elements, int(data.elementCount), data.order, SortCellSize(data));
}

void BuildBatchesJob(void* userData)
{
    auto& data = *static_cast<CanvasGeometryJobData*>(userData);
    CanvasBatchBuilder::BuildBatches(*data.batchData, data.elements, data.order, data.drawRecords,
                                     int(data.elementCount), data.tint, data.linear);
}

// The source channels of one record; a channel in another format counts as
// absent.
struct SourceChannels
{
    const std::uint8_t* position = nullptr;
    const std::uint8_t* normal = nullptr;
    const std::uint8_t* color = nullptr;
    const std::uint8_t* uv0 = nullptr;
    const std::uint8_t* uv1 = nullptr;
    const std::uint8_t* tangent = nullptr;
    std::uint32_t positionStride = 0, normalStride = 0, colorStride = 0, uv0Stride = 0, uv1Stride = 0,
                  tangentStride = 0;

    // The data and layout the pointers were found in.
    const std::uint8_t* base = nullptr;
    VertexChannelLayout layout;
    StreamInfo streams[kMaxVertexStreams];

    // Points at the data's channels. Each row of a list has a mesh of its
    // own, mostly laid out as the last one: then each pointer lies as far
    // from the new data as it lay from the old.
    void Point(const VertexData& data)
    {
        const std::uint8_t* next = data.GetData();
        if (base != nullptr && next != nullptr && data.GetLayout() == layout &&
            std::equal(streams, streams + kMaxVertexStreams, data.GetStreams()))
        {
            for (const std::uint8_t** channel : {&position, &normal, &color, &uv0, &uv1, &tangent})
                if (*channel != nullptr)
                    *channel = next + (*channel - base);
            base = next;
            return;
        }
        position = data.GetChannelPointer(kShaderChannelVertex, kVertexFormatFloat, 3, &positionStride);
        normal = data.GetChannelPointer(kShaderChannelNormal, kVertexFormatFloat, 3, &normalStride);
        color = data.GetChannelPointer(kShaderChannelColor, kVertexFormatColor, 4, &colorStride);
        uv0 = data.GetChannelPointer(kShaderChannelTexCoord0, kVertexFormatFloat, 2, &uv0Stride);
        uv1 = data.GetChannelPointer(kShaderChannelTexCoord1, kVertexFormatFloat, 2, &uv1Stride);
        tangent = data.GetChannelPointer(kShaderChannelTangent, kVertexFormatFloat, 4, &tangentStride);
        base = next;
        layout = data.GetLayout();
        std::copy(data.GetStreams(), data.GetStreams() + kMaxVertexStreams, streams);
    }
};

float ToLinear(float value, bool linear)
{
    return linear ? GammaToLinearSpace(value) : value;
}

// One source channel walked vertex by vertex; at is null for an absent
// channel, which is never walked.
struct ChannelCursor
{
    const std::uint8_t* at;
    std::size_t stride;
    ChannelCursor(const std::uint8_t* base, std::uint32_t step, std::uint32_t first)
        : at(base != nullptr ? base + std::size_t(first) * step : nullptr), stride(step)
    {
    }
    const std::uint8_t* Next()
    {
        const std::uint8_t* current = at;
        at += stride;
        return current;
    }
};

#if defined(__SSE__)
// The matrix by columns: each lane takes MultiplyPoint3's and
// MultiplyVector3's products and sums in their order, so a vertex gets the
// scalar bits four floats at a time.
struct MatrixColumns
{
    __m128 c0, c1, c2, c3;
    explicit MatrixColumns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(&m.m_Data[0])), c1(_mm_loadu_ps(&m.m_Data[4])), c2(_mm_loadu_ps(&m.m_Data[8])),
          c3(_mm_loadu_ps(&m.m_Data[12]))
    {
    }
    // Each float straight from the source: copying the three through a
    // local first made the broadcasts wait on the copy's stores.
    static __m128 Broadcast(const std::uint8_t* at)
    {
        float value;
        std::memcpy(&value, at, sizeof(value));
        return _mm_set1_ps(value);
    }
    __m128 Vector(const std::uint8_t* v) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Broadcast(v)), _mm_mul_ps(c1, Broadcast(v + 4))),
                          _mm_mul_ps(c2, Broadcast(v + 8)));
    }
    __m128 Point(const std::uint8_t* v) const { return _mm_add_ps(Vector(v), c3); }
};
#else
Vector3f Vector3At(const std::uint8_t* at)
{
    Vector3f value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}
#endif

void WriteRecord(const CanvasDrawRecord& record, const SourceChannels& source, bool linear, std::uint8_t* vertexOut,
                 std::uint16_t* indexOut, std::uint32_t v)
{
    const SharedMeshData& mesh = *record.meshData;
    const Matrix4x4f& m = record.matrix;
    const float scale = Magnitude(m.GetAxisX());
    const float inverse = scale > 1e-6f ? 1.0f / scale : 1.0f;
    auto direction = [&](const Vector3f& d) { return m.MultiplyVector3(d) * inverse; };
    // What a channel the mesh lacks gives, the same for every vertex (only
    // worked out when it is lacking).
    const Vector3f defaultNormal =
        source.normal == nullptr ? direction(Vector3f(0.0f, 0.0f, -1.0f)) : Vector3f::zero;
    const Vector3f defaultTangentDirection =
        source.tangent == nullptr ? direction(Vector3f(1.0f, 0.0f, 0.0f)) : Vector3f::zero;
    const float defaultTangent[4] = {defaultTangentDirection.x, defaultTangentDirection.y, defaultTangentDirection.z,
                                     -1.0f};
    // Only a mesh without colours takes the tint alone.
    const ColorRGBA32 defaultColor = source.color == nullptr ? ConvertToColorRGBA32(record.color) : ColorRGBA32();
    static constexpr std::uint8_t kNoCoordinates[8] = {};
    static constexpr std::uint8_t kNoPosition[12] = {};
#if defined(__SSE__)
    const MatrixColumns columns(m);
    const __m128 inverses = _mm_set1_ps(inverse);
#endif

    // Local cursors: the vertex stores may alias anything, and the source
    // and record would be read again after each of them.
    ChannelCursor position(source.position, source.positionStride, record.firstVertex);
    ChannelCursor normal(source.normal, source.normalStride, record.firstVertex);
    ChannelCursor color(source.color, source.colorStride, record.firstVertex);
    ChannelCursor uv0(source.uv0, source.uv0Stride, record.firstVertex);
    ChannelCursor uv1(source.uv1, source.uv1Stride, record.firstVertex);
    ChannelCursor tangent(source.tangent, source.tangentStride, record.firstVertex);
    const ColorRGBAf tint = record.color;
    // A white tint gives every byte back (byte / 255 * 255 rounds back to
    // it), and most rows are white on an opaque canvas.
    const bool untinted = !linear && tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f;
    std::uint8_t* out = vertexOut;
    for (std::uint32_t k = 0; k < record.vertexCount; ++k, out += kCanvasVertexStride)
    {
        // The wide stores run four bytes into the next channel, which is
        // written after them; none runs past the vertex.
        const std::uint8_t* p = position.at != nullptr ? position.Next() : kNoPosition;
#if defined(__SSE__)
        _mm_storeu_ps(reinterpret_cast<float*>(out), columns.Point(p));
#else
        const Vector3f placed = m.MultiplyPoint3(Vector3At(p));
        std::memcpy(out, &placed, 12);
#endif

        if (normal.at != nullptr)
        {
            const std::uint8_t* n = normal.Next();
#if defined(__SSE__)
            _mm_storeu_ps(reinterpret_cast<float*>(out + 12), _mm_mul_ps(columns.Vector(n), inverses));
#else
            const Vector3f turned = direction(Vector3At(n));
            std::memcpy(out + 12, &turned, 12);
#endif
        }
        else
        {
            std::memcpy(out + 12, &defaultNormal, 12);
        }

        ColorRGBA32 packed = defaultColor;
        if (color.at != nullptr)
        {
            const std::uint8_t* bytes = color.Next();
            if (untinted)
            {
                std::memcpy(&packed, bytes, 4);
            }
            else if (!linear)
            {
                ColorRGBA32 read;
                std::memcpy(&read, bytes, 4);
                packed = TintToColorRGBA32(read, tint);
            }
            else
            {
                const ColorRGBAf value(ToLinear(bytes[0] / 255.0f, linear), ToLinear(bytes[1] / 255.0f, linear),
                                       ToLinear(bytes[2] / 255.0f, linear), bytes[3] / 255.0f);
                packed = ConvertToColorRGBA32(
                    ColorRGBAf(value.r * tint.r, value.g * tint.g, value.b * tint.b, value.a * tint.a));
            }
        }
        std::memcpy(out + 24, &packed, 4);

        std::memcpy(out + 28, uv0.at != nullptr ? uv0.Next() : kNoCoordinates, 8);
        std::memcpy(out + 36, uv1.at != nullptr ? uv1.Next() : kNoCoordinates, 8);

        if (tangent.at != nullptr)
        {
            const std::uint8_t* t = tangent.Next();
#if defined(__SSE__)
            _mm_storeu_ps(reinterpret_cast<float*>(out + 44), _mm_mul_ps(columns.Vector(t), inverses));
#else
            const Vector3f turned = direction(Vector3At(t));
            std::memcpy(out + 44, &turned, 12);
#endif
            std::memcpy(out + 56, t + 12, 4);
        }
        else
        {
            std::memcpy(out + 44, defaultTangent, 16);
        }
    }

    const std::uint16_t* indices = mesh.GetIndices() + record.firstIndexByte / 2;
    const std::uint32_t offset = v - record.firstVertex - record.batchStartVertex;
    const std::uint32_t count = record.indexCount;
    std::uint32_t k = 0;
#if defined(__SSE2__)
    // Four at a time: a 16-bit sum wraps as the truncated 32-bit one does.
    const __m128i step = _mm_set1_epi16(std::int16_t(std::uint16_t(offset)));
    for (; k + 4 <= count; k += 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(indexOut + k),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + k)), step));
#endif
    for (; k < count; ++k)
        indexOut[k] = std::uint16_t(offset + indices[k]);
}

// Whether the record's ranges lie in its mesh: the write reads nothing
// else.
bool SourceRangesValid(const CanvasDrawRecord& record)
{
    const SharedMeshData& mesh = *record.meshData;
    return record.firstIndexByte % 2 == 0 &&
           std::uint64_t(record.firstVertex) + record.vertexCount <= mesh.GetVertexCount() &&
           std::uint64_t(record.firstIndexByte / 2) + record.indexCount <= mesh.GetIndexCount();
}

void WriteCanvasGeometryJob(GeometryJobData* job)
{
    auto* data = static_cast<CanvasGeometryJobData*>(job->jobData);
    JobFence fence = data->batchFence;
    SyncFence(fence);
    auto* vertexOut = static_cast<std::uint8_t*>(data->mapped.vertexPointer);
    std::uint16_t* indexOut = data->mapped.indexPointer;
    if (vertexOut != nullptr && indexOut != nullptr)
    {
        // Every write stays inside the mapped ranges, whatever the records
        // claim.
        const std::uint64_t vertexRoom = data->mapped.vertexSize / kCanvasVertexStride;
        const std::uint64_t indexRoom = data->mapped.indexSize / 2;
        const SharedMeshData* sourceMesh = nullptr;
        SourceChannels source;
        std::uint32_t v = 0;
        std::uint32_t i = 0;
        for (std::uint32_t r = 0; r < data->elementCount; ++r)
        {
            const CanvasDrawRecord& record = data->drawRecords[r];
            if (record.draw == 0 || record.meshData == nullptr)
                continue;
            if (std::uint64_t(v) + record.vertexCount > vertexRoom || std::uint64_t(i) + record.indexCount > indexRoom)
                break;
            if (SourceRangesValid(record))
            {
                // Records of one mesh share its channels: they are looked up
                // once per run of that mesh.
                if (record.meshData != sourceMesh)
                {
                    sourceMesh = record.meshData;
                    source.Point(sourceMesh->m_VertexData);
                }
                WriteRecord(record, source, data->linear, vertexOut + std::size_t(v) * kCanvasVertexStride,
                            indexOut + i, v);
            }
            v += record.vertexCount;
            i += record.indexCount;
        }
    }
    // The batch job filled a draw record for each element.
    for (std::uint32_t r = 0; r < data->elementCount; ++r)
        if (data->drawRecords[r].meshData != nullptr)
            data->drawRecords[r].meshData->Release(kMemVertexData);
    LabelledFree(data->arrays, kMemTempJobAlloc);
    data->~CanvasGeometryJobData();
    LabelledFree(data, kMemTempJobAlloc);
}

// The positions of the records elements are built from, in order, from the
// skipped bytes sixteen at a time when there are any.
int ListBuiltRecords(const CanvasRendererRecord* records, const std::uint8_t* skipped, int count, std::uint32_t* built)
{
    int listed = 0;
    if (skipped == nullptr)
    {
        for (std::size_t r = NextBuiltRecord(records, 0, std::size_t(count)); r < std::size_t(count);
             r = NextBuiltRecord(records, r + 1, std::size_t(count)))
            built[listed++] = std::uint32_t(r);
        return listed;
    }
    int r = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; r + 16 <= count; r += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(skipped + r));
        for (unsigned kept = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))); kept != 0; kept &= kept - 1)
            built[listed++] = std::uint32_t(r + std::countr_zero(kept));
    }
#endif
    for (; r < count; ++r)
        if (skipped[r] == 0)
            built[listed++] = std::uint32_t(r);
    return listed;
}

// Without a job queue every step runs here, in order.
void RunJobsInline(CanvasGeometryJobData& data)
{
    for (int r = 0; r < data.rangeCount; ++r)
        BuildElementsJob(&data, unsigned(r));
    CombineElementsJob(&data);
    SortElementsJob(&data);
    BuildBatchesJob(&data);
}

const VertexChannelLayout& CanvasChannelLayout(std::uint32_t& stride)
{
    static VertexChannelLayout s_Layout;
    static std::uint32_t s_Stride = 0;
    if (s_Stride == 0)
    {
        VertexFormatAndDimension formats[kVertexChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        s_Stride = BuildSingleStreamChannelLayout(kCanvasVertexChannelMask, formats, s_Layout.channels);
    }
    stride = s_Stride;
    return s_Layout;
}

// A unique buffer of at least size bytes (or none without a device).
SharedGfxBuffer* PrepareBuffer(SharedGfxBuffer* buffer, GfxBufferKind kind, std::uint32_t size)
{
    buffer = buffer != nullptr ? SharedGfxBuffer::Unshare(buffer) : SharedGfxBuffer::Create(kind);
    if (buffer != nullptr && buffer->GetBuffer()->size < size)
        GetGfxDevice()->UpdateBuffer(buffer->GetBuffer(), 1, 0, size, nullptr, 0);
    return buffer;
}
} // namespace

// Batch data -------------------------------------------------------------------------

CanvasBatchData::CanvasBatchData()
    : groups(kMemRenderer), batches(kMemRenderer), sheetPool(kMemRenderer), sheetFills(kMemRenderer)
{
}

CanvasBatchData::~CanvasBatchData()
{
    Release();
}

void CanvasBatchData::SyncFence()
{
    ::SyncFence(batchFence);
}

void CanvasBatchData::CompleteGeometryWrite()
{
    SyncFence();
    if (writeHandle != 0)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->EndGeometryJob(writeHandle);
        writeHandle = 0;
    }
}

void CanvasBatchData::ResetBatches()
{
    for (CanvasBatch& batch : batches)
        if (batch.properties != nullptr)
            batch.properties->Release(kMemShader);
    batches.clear();
    groups.clear();
    bounds = EmptyMinMaxAABB();
}

void CanvasBatchData::PrepareBuffers(std::uint32_t vertexTotal, std::uint32_t indexTotal)
{
    if (vertexDeclaration == nullptr)
    {
        const VertexChannelLayout& layout = CanvasChannelLayout(vertexStride);
        if (MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout))
            vertexDeclaration = format->GetVertexDeclaration(kCanvasVertexChannelMask);
    }
    if (vertexStride == 0)
        CanvasChannelLayout(vertexStride);
    vertexBuffer = PrepareBuffer(vertexBuffer, GfxBufferKind::Vertex,
                                 std::uint32_t(std::min<std::uint64_t>(std::uint64_t(vertexTotal) * kCanvasVertexStride,
                                                                       0xFFFFFFFFu)));
    indexBuffer = PrepareBuffer(indexBuffer, GfxBufferKind::Index,
                                std::uint32_t(std::min<std::uint64_t>(std::uint64_t(indexTotal) * 2, 0xFFFFFFFFu)));
}

void CanvasBatchData::Release()
{
    CompleteGeometryWrite();
    ResetBatches();
    for (ShaderPropertySheet* sheet : sheetPool)
        sheet->Release(kMemShader);
    sheetPool.clear();
    sheetFills.clear();
    groups.shrink_to_fit();
    batches.shrink_to_fit();
    sheetPool.shrink_to_fit();
    sheetFills.shrink_to_fit();
    SharedGfxBuffer::Release(vertexBuffer);
    SharedGfxBuffer::Release(indexBuffer);
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    vertexStride = 0;
    vertexDeclaration = nullptr;
}

// The rebuild ----------------------------------------------------------------------------

namespace UI
{
void Canvas::BuildBatchGeometry(CanvasBatchData& batchData, std::size_t recordCount,
                                const CanvasRendererRecord* records, std::uint32_t vertexTotal,
                                std::uint32_t indexTotal, const CanvasGeometryParameters& parameters,
                                float inheritedAlpha, const std::uint8_t* skipped)
{
    batchData.CompleteGeometryWrite();
    batchData.ResetBatches();
    batchData.PrepareBuffers(vertexTotal, indexTotal);
    if (recordCount == 0 || vertexTotal == 0 || indexTotal == 0 || records == nullptr)
        return;
    const std::uint8_t alphaByte = std::uint8_t(std::clamp(inheritedAlpha, 0.0f, 1.0f) * 255.0f + 0.5f);

    // The job data and the built-record list share a block, as do the
    // arrays the jobs fill below: a rebuild every frame made five
    // allocations of what two hold.
    const int count = int(std::min<std::size_t>(recordCount, 0x7FFFFFFF));
    const std::size_t dataBytes = AlignedSize(sizeof(CanvasGeometryJobData));
    void* block = AllocateJobMemory(dataBytes + sizeof(std::uint32_t) * std::size_t(count));
    auto* data = new (block) CanvasGeometryJobData();
    data->records = records;
    // One walk over every record: the rows of a clipped list are mostly
    // culled, and each later step visits only the records it builds from.
    data->builtRecords = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(block) + dataBytes);
    const int builtCount = ListBuiltRecords(records, skipped, count, data->builtRecords);
    data->loadedMaterials.Collect(records, data->builtRecords, std::size_t(builtCount));
    data->screenSpace = parameters.screenSpace;
    data->sortingBucketSize = parameters.sortingBucketSize;
    data->minCellSize = parameters.minCellSize;
    data->tint = ColorRGBAf(1.0f, 1.0f, 1.0f, alphaByte / 255.0f);
    data->batchData = &batchData;
    data->linear = GetActiveColorSpace() == kLinearColorSpace;

    BlockRange blocks[kMaxElementJobs];
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(blocks, builtCount, kMinRecordsPerJob);
    std::uint64_t slots = 0;
    for (int r = 0; r < data->rangeCount; ++r)
    {
        ElementRange& range = data->ranges[r];
        range.firstRecord = blocks[r].start;
        range.recordCount = blocks[r].count;
        range.firstSlot = slots;
        for (std::uint64_t k = range.firstRecord; k < range.firstRecord + range.recordCount; ++k)
            slots += std::uint64_t(SlotsOf(records[data->builtRecords[k]]));
    }
    // Room for every slot: no more elements are built, sorted or batched.
    const std::size_t room = std::size_t(std::max<std::uint64_t>(slots, 1));
    const std::size_t elementBytes = AlignedSize(sizeof(CanvasElement) * room);
    const std::size_t orderBytes = AlignedSize(sizeof(std::uint32_t) * room);
    auto* arrays = static_cast<std::uint8_t*>(AllocateJobMemory(elementBytes + orderBytes + sizeof(CanvasDrawRecord) * room));
    data->arrays = arrays;
    data->elements = reinterpret_cast<CanvasElement*>(arrays);
    data->order = reinterpret_cast<std::uint32_t*>(arrays + elementBytes);
    data->drawRecords = reinterpret_cast<CanvasDrawRecord*>(arrays + elementBytes + orderBytes);

    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        RunJobsInline(*data);
    }
    else
    {
        JobFence combined;
        queue->ScheduleJobForEach(combined, &BuildElementsJob, data, data->rangeCount, &CombineElementsJob);
        JobFence sortedFence;
        queue->ScheduleJobDepends(sortedFence, &SortElementsJob, data, combined);
        queue->ScheduleJobDepends(batchData.batchFence, &BuildBatchesJob, data, sortedFence);
    }
    data->batchFence = batchData.batchFence;

    // The write waits for the batches itself; the device maps both ranges
    // first and completes the write when the canvas is drawn or rebuilt.
    GfxDevice* device = GetGfxDevice();
    const GeometryJobFenceID handle = device != nullptr ? device->AllocateGeometryJobFence() : 0;
    data->write.fence = handle;
    data->write.output = &data->mapped;
    data->write.jobData = data;
    if (batchData.vertexBuffer != nullptr && batchData.indexBuffer != nullptr)
    {
        data->write.vertexBuffer = batchData.vertexBuffer->GetBuffer();
        data->write.vertexBytes = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(vertexTotal) * kCanvasVertexStride, 0xFFFFFFFFu));
        data->write.indexBuffer = batchData.indexBuffer->GetBuffer();
        data->write.indexBytes = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(indexTotal) * 2, 0xFFFFFFFFu));
    }
    if (handle == 0 || data->write.vertexBuffer == nullptr)
    {
        // Nothing can be mapped: the job only lets go of what the rebuild
        // holds.
        if (handle != 0)
            device->EndGeometryJob(handle);
        data->mapped = GeometryJobOutput{};
        WriteCanvasGeometryJob(&data->write);
        return;
    }
    batchData.writeHandle = handle;
    device->ScheduleGeometryJobs(&WriteCanvasGeometryJob, &data->write, 1);
}
} // namespace UI
