/*
 * Parses a binary GPU program record into a GpuProgramData and offers the add operations that fill
 * one. ReadGpuProgramData checks the header and then runs the section readers in stream order, all
 * sharing one cursor that each leaves at the start of the next section. Every reader tests the
 * remaining bytes before it consumes them and returns false when they run out, which discards the
 * whole result. The add operations depend on call order: vector and matrix parameters go to the
 * constant buffer added last.
 */
#include "Runtime/Serialization/GpuProgramData.h"

#include "Runtime/Serialization/ShaderKeywordMap.h"

#include <cstring>

GpuProgramChannels::GpuProgramChannels()
{
    // Filled with -1 rather than 0, because 0 is a source number that a record can contain.
    for (std::int32_t& source : m_SourceMap)
        source = -1;
}

ChannelAssignments GpuProgramChannels::ToChannelAssignments() const
{
    ChannelAssignments assignments;
    assignments.m_TargetMask = m_TargetMask;
    assignments.m_SourceMask = m_SourceMask;
    // Each source is narrowed to a signed byte; -1 survives the cast, and a source keeps its value
    // only up to 127.
    for (int slot = 0; slot < kGpuProgramChannelSlotCount; ++slot)
        assignments.m_Channels[slot] = std::int8_t(m_SourceMap[slot]);
    return assignments;
}

GpuProgramData::GpuProgramData()
{
    // The usual program has a handful of loose parameters.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

// Redirects later calls: after this, AddVectorParam and AddMatrixParam file into the new buffer,
// so a buffer's parameters must be added before the next buffer is.
void GpuProgramData::AddConstantBuffer(std::string_view name, int size)
{
    GpuConstantBuffer& buffer = m_ConstantBuffers.push_back();
    buffer.m_Name.assign(name.data(), name.size());
    buffer.m_Size = size;
}

void GpuProgramData::AddConstantBufferBinding(std::string_view name, int bindIndex)
{
    GpuConstantBufferBinding& binding = m_ConstantBufferBindings.push_back();
    binding.m_Name.assign(name.data(), name.size());
    binding.m_Index = bindIndex;
}

void GpuProgramData::AddVectorParam(std::string_view name, int index, int arraySize, int valueType, int columnCount)
{
    // The loose list is used only until the first constant buffer exists. Adding A, buffer X, B,
    // buffer Y, C leaves A loose, B in X and C in Y.
    dynamic_array<GpuVectorParameter>& list =
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    GpuVectorParameter& param = list.push_back();
    param.m_Name.assign(name.data(), name.size());
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_ValueType = valueType;
    param.m_ColumnCount = columnCount;
}

void GpuProgramData::AddMatrixParam(std::string_view name, int index, int arraySize, int valueType, int rowCount)
{
    dynamic_array<GpuMatrixParameter>& list =
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    GpuMatrixParameter& param = list.push_back();
    param.m_Name.assign(name.data(), name.size());
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_ValueType = valueType;
    param.m_RowCount = rowCount;
}

// Textures, like buffer parameters, belong to the program as a whole, so constant buffers added
// earlier do not affect where they go.
void GpuProgramData::AddTextureParam(std::string_view name, int index, int samplerIndex, int dimension)
{
    GpuTextureParameter& param = m_TextureParams.push_back();
    param.m_Name.assign(name.data(), name.size());
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_Dimension = dimension;
}

void GpuProgramData::AddBufferParam(std::string_view name, int index)
{
    GpuBufferParameter& param = m_BufferParams.push_back();
    param.m_Name.assign(name.data(), name.size());
    param.m_Index = index;
}

namespace
{
// The record's words are in the machine's (little-endian) byte order and
// the record may sit at any address, so words are copied out.
bool ReadWord(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& out)
{
    // Compares the bytes left instead of forming cursor + 4, which could point past the end of the
    // record. A failure leaves the cursor where it was.
    if (end - cursor < 4)
        return false;
    std::memcpy(&out, cursor, 4);
    cursor += 4;
    return true;
}

// Unlike ReadWord, a failure here may leave the cursor and part of the output already advanced, so
// the caller has to give up on the record.
bool ReadWords(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!ReadWord(cursor, end, out[i]))
            return false;
    }
    return true;
}

// Byte counts from the record are 32-bit; rounding them up happens in 64 bits
// so that a count near 4 GiB cannot wrap to a small padded length.
std::uint64_t PaddedLength(std::uint32_t length)
{
    // Lengths 0, 5 and 8 give 0, 8 and 8. 0xFFFFFFFF gives 0x100000000, where 32-bit arithmetic
    // would give 0 and pass every size check.
    return (std::uint64_t(length) + 3u) & ~std::uint64_t(3);
}

constexpr std::uint32_t kTextureResource = 0;
constexpr std::uint32_t kConstantBufferResource = 1;
constexpr std::uint32_t kBufferResource = 2;
// All ones in the 24 bits that remain once the low byte of the packed word is shifted out.
constexpr std::uint32_t kNoSampler = 0xFFFFFF;

bool ReadKeywords(const std::uint8_t*& cursor, const std::uint8_t* end, GpuProgramData& data)
{
    std::uint32_t count;
    if (!ReadWord(cursor, end, count))
        return false;
    data.m_KeywordSet.Reset();
    // The count is never used to reserve memory, so an absurd value simply ends at the first
    // string that does not fit.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string_view name;
        if (!ReadAlignedString(cursor, end, name))
            return false;
        data.m_KeywordSet.Enable(ShaderKeywordMap::Create(name));
    }
    return true;
}

bool ReadCode(const std::uint8_t*& cursor, const std::uint8_t* end, GpuProgramData& data)
{
    std::uint32_t size;
    if (!ReadWord(cursor, end, size))
        return false;
    const std::uint64_t padded = PaddedLength(size);
    // Checked against the padded length, since the cursor moves by that much, and before the
    // resize, so a damaged size cannot trigger a huge allocation.
    if (std::uint64_t(end - cursor) < padded)
        return false;
    data.m_Code.resize_uninitialized(size);
    // The stored size excludes the padding: for size 5, five bytes are copied and the cursor moves
    // eight. The test for 0 avoids handing memcpy the data pointer of an empty array, which may be
    // null.
    if (size != 0)
        std::memcpy(data.m_Code.data(), cursor, size);
    cursor += padded;
    return true;
}

// One stored (source, target) pair. A target past the last slot would write
// outside the slot table, so it rejects the record.
bool AddChannelBinding(GpuProgramData& data, std::uint32_t source, std::uint32_t target)
{
    return data.m_Channels.Bind(int(source), int(target));
}

bool ReadChannels(const std::uint8_t*& cursor, const std::uint8_t* end, GpuProgramData& data)
{
    std::uint32_t extraSourceMask, pairCount;
    if (!ReadWord(cursor, end, extraSourceMask) || !ReadWord(cursor, end, pairCount))
        return false;
    for (std::uint32_t i = 0; i < pairCount; ++i)
    {
        std::uint32_t pair[2];
        if (!ReadWords(cursor, end, pair, 2))
            return false;
        if (!AddChannelBinding(data, pair[0], pair[1]))
            return false;
    }
    // Merged with OR, so mask bits already set while the pairs were bound are kept.
    data.m_Channels.m_SourceMask |= extraSourceMask;
    return true;
}

// Each group is a name, a size, a parameter count and then the parameters. Group 0's name and size
// are read only to move the cursor past them. The data must arrive without constant buffers, or
// the loose parameters of group 0 would land in one.
bool ReadParameterGroups(const std::uint8_t*& cursor, const std::uint8_t* end, GpuProgramData& data)
{
    std::uint32_t groupCount;
    if (!ReadWord(cursor, end, groupCount))
        return false;
    for (std::uint32_t group = 0; group < groupCount; ++group)
    {
        std::string_view groupName;
        std::uint32_t header[2];  // size, parameter count
        if (!ReadAlignedString(cursor, end, groupName) || !ReadWord(cursor, end, header[0]))
            return false;
        // Group 0 holds the loose parameters; every later one is a constant
        // buffer, and the add operations file parameters under the last one.
        if (group != 0)
            data.AddConstantBuffer(groupName, int(header[0]));
        if (!ReadWord(cursor, end, header[1]))
            return false;
        for (std::uint32_t i = 0; i < header[1]; ++i)
        {
            std::string_view name;
            // value type, row count, column count, matrix flag, array size, index
            std::uint32_t w[6];
            if (!ReadAlignedString(cursor, end, name) || !ReadWords(cursor, end, w, 6))
                return false;
            // The flag picks which dimension is kept: a matrix takes its row count from w[1], a
            // vector its column count from w[2]. The stored order has array size before index, the
            // reverse of the argument order.
            if (w[3] != 0)
                data.AddMatrixParam(name, int(w[5]), int(w[4]), int(w[0]), int(w[1]));
            else
                data.AddVectorParam(name, int(w[5]), int(w[4]), int(w[0]), int(w[2]));
        }
    }
    return true;
}

bool ReadResources(const std::uint8_t*& cursor, const std::uint8_t* end, GpuProgramData& data)
{
    std::uint32_t count;
    if (!ReadWord(cursor, end, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string_view name;
        std::uint32_t w[3];  // kind, index, packed
        if (!ReadAlignedString(cursor, end, name) || !ReadWords(cursor, end, w, 3))
            return false;
        switch (w[0])
        {
            case kTextureResource:
            {
                // The packed word holds the sampler in its upper 24 bits and the dimension in its
                // low byte: 0x00000302 is sampler 3, dimension 2, while 0xFFFFFF02 has no sampler
                // and passes -1.
                const std::uint32_t sampler = w[2] >> 8;
                data.AddTextureParam(name, int(w[1]), sampler == kNoSampler ? -1 : int(sampler), int(w[2] & 0xFF));
                break;
            }
            case kConstantBufferResource:
                // Records only a name and its bind index; the buffer's size and parameters come
                // from the parameter groups.
                data.AddConstantBufferBinding(name, int(w[1]));
                break;
            case kBufferResource:
                data.AddBufferParam(name, int(w[1]));
                break;
            // Skipping is possible because every kind has the same layout, so the name and three
            // words are already consumed and the cursor stands at the next resource.
            default:
                // Kinds this device layer does not know are skipped.
                break;
        }
    }
    return true;
}
}  // namespace

// Looks at the first eight bytes alone, so a nonzero result does not mean that the rest of the
// record parses. Null, short or mismatched input gives 0, which a caller cannot tell from a stored
// type of 0.
std::int32_t PeekGpuProgramType(const std::uint8_t* begin, const std::uint8_t* end)
{
    if (begin == nullptr || end - begin < 8)
        return 0;
    std::uint32_t magic;
    std::int32_t type;
    std::memcpy(&magic, begin, 4);
    if (magic != kGpuProgramDataMagic)
        return 0;
    std::memcpy(&type, begin + 4, 4);
    return type;
}

// Yields a view into the record itself, with no terminator, valid only as long as those bytes are.
// For a length of 5 the cursor moves 12 bytes: four for the length and eight for the padded text.
bool ReadAlignedString(const std::uint8_t*& cursor, const std::uint8_t* end, std::string_view& out)
{
    // Works on a copy, so a failure leaves both the caller's cursor and the output untouched.
    const std::uint8_t* p = cursor;
    std::uint32_t length;
    if (!ReadWord(p, end, length))
        return false;
    if (std::uint64_t(end - p) < PaddedLength(length))
        return false;
    out = std::string_view(reinterpret_cast<const char*>(p), length);
    cursor = p + PaddedLength(length);
    return true;
}

std::unique_ptr<GpuProgramData> ReadGpuProgramData(const std::uint8_t* begin, const std::uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    std::unique_ptr<GpuProgramData> data = std::make_unique<GpuProgramData>();
    const std::uint8_t* cursor = begin;

    // check word, program type, three words this reader does not use
    std::uint32_t header[5];
    if (!ReadWords(cursor, end, header, 5) || header[0] != kGpuProgramDataMagic)
        return nullptr;
    data->m_ProgramType = std::int32_t(header[1]);

    // The || chain fixes the order of the sections and stops at the first failure; returning null
    // then frees the partly filled data. Bytes left over after the resources are ignored.
    if (!ReadKeywords(cursor, end, *data) || !ReadCode(cursor, end, *data) || !ReadChannels(cursor, end, *data) ||
        !ReadParameterGroups(cursor, end, *data) || !ReadResources(cursor, end, *data))
        return nullptr;
    return data;
}
