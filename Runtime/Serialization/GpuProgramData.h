#pragma once
// GpuProgramData: what the graphics device needs to create one GPU program
// (one stage of one keyword variant of a pass): program type, code bytes,
// vertex channel bindings, keywords and parameter lists. The record format
// is shared by the binary reader below and the shader description parser.
//
// A record owns all its lists and strings and is allocated with the global
// allocation operator; ReadGpuProgramData hands it over as a unique_ptr.
//
// The binary record read here is outside data: every count, string and
// offset is bounded by the bytes given, and a damaged record yields null
// without logging (the caller names the shader in its report).
//
// Not synchronised: one thread fills and reads a record.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <cstdint>
#include <memory>
#include <string_view>

constexpr std::uint32_t kGpuProgramDataMagic = 0x0C02CD60;
constexpr int kGpuProgramChannelSlotCount = kShaderInputSlotCount;

// Which source vertex channel feeds each of the program's input slots.
struct GpuProgramChannels
{
    // Source channel per target slot, -1 when unbound.
    std::int32_t m_SourceMap[kGpuProgramChannelSlotCount];
    // Bit t set when slot t is bound.
    std::uint32_t m_TargetMask = 0;
    // Bit s set when source channel s is used.
    std::uint32_t m_SourceMask = 0;

    GpuProgramChannels();

    // Binds slot target to source by the rule of ChannelAssignments; target
    // -1 only marks the source as used. A target outside -1..27 names no
    // slot: nothing changes and false is answered.
    [[nodiscard]] bool Bind(int source, int target)
    {
        return BindShaderInput(m_SourceMap, m_TargetMask, m_SourceMask, source, target);
    }

    // The device's form: both masks as they are, each slot's source channel
    // as one signed byte (channels are 0 to 7, -1 for none).
    ChannelAssignments ToChannelAssignments() const;
};

struct GpuVectorParameter
{
    LabelledString m_Name;
    std::int32_t m_Index = 0;
    std::int32_t m_ArraySize = 0;
    std::int32_t m_ValueType = 0;
    std::int32_t m_ColumnCount = 0;
};

struct GpuMatrixParameter
{
    LabelledString m_Name;
    std::int32_t m_Index = 0;
    std::int32_t m_ArraySize = 0;
    std::int32_t m_ValueType = 0;
    std::int32_t m_RowCount = 0;
};

struct GpuTextureParameter
{
    LabelledString m_Name;
    std::int32_t m_Index = 0;
    // -1 when the texture has no sampler of its own.
    std::int32_t m_SamplerIndex = -1;
    std::int32_t m_Dimension = 0;
};

struct GpuBufferParameter
{
    LabelledString m_Name;
    std::int32_t m_Index = 0;
};

struct GpuConstantBuffer
{
    LabelledString m_Name;
    // The matrix list comes first, as in the record format.
    dynamic_array<GpuMatrixParameter> m_MatrixParams;
    dynamic_array<GpuVectorParameter> m_VectorParams;
    std::int32_t m_Size = 0;
};

struct GpuConstantBufferBinding
{
    LabelledString m_Name;
    std::int32_t m_Index = 0;
};

class GpuProgramData
{
public:
    GpuProgramData();
    GpuProgramData(const GpuProgramData&) = delete;
    GpuProgramData& operator=(const GpuProgramData&) = delete;

    void AddConstantBuffer(std::string_view name, int size);
    void AddConstantBufferBinding(std::string_view name, int bindIndex);
    // Vector and matrix parameters go to the last constant buffer, or to the
    // record's own (loose) lists while there is no constant buffer.
    void AddVectorParam(std::string_view name, int index, int arraySize, int valueType, int columnCount);
    void AddMatrixParam(std::string_view name, int index, int arraySize, int valueType, int rowCount);
    void AddTextureParam(std::string_view name, int index, int samplerIndex, int dimension);
    void AddBufferParam(std::string_view name, int index);

    std::int32_t m_ProgramType = 0;
    dynamic_array<std::uint8_t> m_Code;
    // -1: the program's data is held in this record; otherwise the index of
    // the shader's binary blob that holds it (set by the shader parser).
    std::int32_t m_BlobIndex = -1;
    GpuProgramChannels m_Channels;
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<GpuVectorParameter> m_VectorParams;
    dynamic_array<GpuMatrixParameter> m_MatrixParams;
    dynamic_array<GpuTextureParameter> m_TextureParams;
    dynamic_array<GpuBufferParameter> m_BufferParams;
    dynamic_array<GpuConstantBuffer> m_ConstantBuffers;
    dynamic_array<GpuConstantBufferBinding> m_ConstantBufferBindings;
};

// The program type of a binary record, to test device support before reading
// it: the word at offset 4 when the record has at least 8 bytes and starts
// with kGpuProgramDataMagic; 0 otherwise.
std::int32_t PeekGpuProgramType(const std::uint8_t* begin, const std::uint8_t* end);

// Reads a whole binary record; null when it is damaged (short of bytes, wrong
// check word, a channel target that names no slot). Keyword names are
// numbered through the global ShaderKeywordMap (ShaderKeywordMap.h).
std::unique_ptr<GpuProgramData> ReadGpuProgramData(const std::uint8_t* begin, const std::uint8_t* end);

// Reads one string of the record format: a 32-bit byte count, the bytes, and
// padding to a multiple of 4. On success the cursor moves past the padding
// and out views the bytes inside [cursor, end); on failure (fewer than 4
// bytes for the count or fewer than the padded length left) nothing moves.
[[nodiscard]] bool ReadAlignedString(const std::uint8_t*& cursor, const std::uint8_t* end, std::string_view& out);
