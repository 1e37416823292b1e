#pragma once
// GpuProgramParameters: what a GPU program reads, as the device program found
// it when the program was reflected or loaded: value parameters (scalars,
// vectors, matrices) outside and inside constant buffers, textures, buffers,
// images, and the six built-in matrices of the draw, which have slots of
// their own. Images take no prepared values: their textures are bound
// through the random-write slot of the image's unit.
//
// Built while the program is created (the Add* operations), finished by
// MakeReady, then only read: PrepareValues may run on several threads at
// once for one parameter set.
//
// The prepared value buffer (PrepareValues), 32-bit little-endian words:
//   for the loose parameters, then for each constant buffer in order, a list:
//     per parameter in group order (scalars, vectors, matrices): a header
//     (element count << 16 | position in the list), then the elements of 4,
//     16 or 64 bytes; the list ends with 0x0000FFFF. An unbound constant
//     buffer's list is the end word alone;
//   the texture section: a count, then per texture 12 bytes (texture unit =
//     the parameter's location, sampler location, texture id);
//   the buffer section: per buffer parameter its position and its value;
//   the end word 0xFFFFFFFF.
// The element count is max(array size, 1); what the property source does not
// supply is zero-filled and what it supplies beyond that count is left out,
// so the buffer always has exactly GetValuesSize bytes.
//
// Names given to the Add* operations are resolved to shader property ids by
// the resolver the property-id registry installs (SetShaderPropertyNameResolver);
// until then only built-in names resolve and every other name is -1.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgramPropertySource.h"

#include <cstdint>

class GfxDevice;

// name -> shader property id (adding unknown names).
using ShaderPropertyNameResolver = std::int32_t (*)(const char* name);
void SetShaderPropertyNameResolver(ShaderPropertyNameResolver resolver);
std::int32_t ResolveShaderPropertyName(const char* name);

// Value types of a parameter.
constexpr int kShaderParamFloat = 0;
constexpr int kShaderParamInt = 1;
constexpr int kShaderParamBool = 2;
constexpr int kShaderParamHalf = 3;
constexpr int kShaderParamShort = 4;
// Sent as integers like kShaderParamInt; kept apart for setters that take
// unsigned values (compute uniforms).
constexpr int kShaderParamUInt = 5;

// Words of the prepared value buffer.
constexpr std::uint32_t kPreparedListEnd = 0x0000FFFFu;
constexpr std::uint32_t kPreparedValuesEnd = 0xFFFFFFFFu;

// One value noted while values are prepared for a recording: which sheet gave
// it (0 local, 1 global, -1 a default), its property id, the offset of its
// values from the start of the prepared block, and its element count.
struct PreparedValuePatch
{
    std::int32_t source;
    std::int32_t name;
    std::uint32_t offset;
    std::int32_t count;
};

// The patch lists of a recording, one per kind. Values of the device's
// built-in block are not noted: the device supplies them again at replay.
struct PreparedValueRecorder
{
    enum Kind
    {
        kFloats,
        kVectors,
        kMatrices,
        kTextures,
        kBuffers,
        kKindCount
    };
    dynamic_array<PreparedValuePatch> patches[kKindCount];
};

// One float slot per value component of every value parameter (loose
// parameters first, then those of each constant buffer), all starting as a
// quiet NaN so that the first comparison with a real value fails; offsets[i]
// is the first slot of the i-th parameter in that order.
struct GpuProgramValueCache
{
    dynamic_array<float> values;
    dynamic_array<std::uint32_t> offsets;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        std::int32_t m_Name = -1;
        // Uniform location, or byte offset inside the constant buffer.
        std::int32_t m_Location = -1;
        // 0 when not an array.
        std::int32_t m_ArraySize = 0;
        std::int32_t m_ValueType = kShaderParamFloat;
        std::uint8_t m_RowCount = 1;
        std::uint8_t m_ColumnCount = 1;
        std::uint8_t m_Flags = 0;

        static constexpr std::uint8_t kFlagMatrix = 1;
        bool IsMatrix() const { return (m_Flags & kFlagMatrix) != 0; }
        int GetElementCount() const { return m_ArraySize > 1 ? m_ArraySize : 1; }
    };

    struct TextureParameter
    {
        std::int32_t m_Name = -1;
        std::int32_t m_Location = -1;
        std::int32_t m_SamplerLocation = -1;
        // 2 2D, 3 3D, 4 cube, 5 2D array, 6 any.
        std::int32_t m_Dimension = 6;
    };

    // An image the program reads or writes: bound through the random-write
    // slot of its unit.
    struct ImageParameter
    {
        std::int32_t m_Name = -1;
        std::int32_t m_Unit = -1;
    };

    struct BufferParameter
    {
        std::int32_t m_Name = -1;
        std::int32_t m_Location = -1;
        std::int32_t m_Value = 0;
        std::uint32_t m_Flags = 0;
    };

    // Parameter counts of one list by group, known after MakeReady.
    struct GroupCounts
    {
        int scalars = 0;
        int vectors = 0;
        int matrices = 0;
    };

    struct ConstantBuffer
    {
        std::int32_t m_Name = -1;
        dynamic_array<ValueParameter> m_Params;
        std::int32_t m_Size = 0;
        // Set when no binding was found for the buffer: it gets no values.
        bool m_Unbound = false;
        GroupCounts m_Counts;

        // The buffer's key in the built-in matrix slots.
        std::uint32_t GetKey() const { return std::uint32_t(m_Name) | (std::uint32_t(m_Size) << 16); }
    };

    struct BuiltinMatrixSlot
    {
        // -1 when the program does not use the matrix.
        std::int32_t m_Location = -1;
        std::uint16_t m_RowCount = 0;
        std::uint16_t m_ColumnCount = 0;
        // The constant buffer's key, 0 outside constant buffers.
        std::uint32_t m_ConstantBufferKey = 0;
        std::uint8_t m_Flag = 0;
    };

    using NameList = dynamic_array<std::int32_t>;

    GpuProgramParameters();

    // The Add* operations take the constant buffer's index (-1, or any index
    // that names no buffer, for the loose list) and an optional list that
    // collects the ids of the user properties the program reads (ids below
    // 0x40000000, and -1).
    void AddVectorParam(const char* name, int location, int arraySize, int valueType, int columnCount,
                        int constantBufferIndex, NameList* names);
    // A name of the six built-in matrices of the draw fills that slot
    // (location, rows, columns, the constant buffer's key, flag = flags bit 1)
    // and adds nothing else.
    void AddValueParam(const char* name, int location, int arraySize, int valueType, int rowCount, int columnCount,
                       int constantBufferIndex, std::uint32_t flags, NameList* names);
    void AddMatrixParam(const char* name, int location, int arraySize, int valueType, int rowCount, int columnCount,
                        int constantBufferIndex, NameList* names);
    void AddTextureParam(const char* name, int location, int samplerLocation, int dimension, NameList* names);
    void AddBufferParam(const char* name, int location, NameList* names, int value, std::uint32_t flags);
    void AddImageParam(const char* name, int unit, NameList* names);
    // Appends an empty constant buffer; returns its index.
    int AddConstantBuffer(const char* name, int sizeBytes);

    // Sorts each list by rows, then columns, then non-matrix before matrix,
    // counts its groups and computes the prepared size.
    void MakeReady();

    // Appends the prepared values (see the header comment) to output. With a
    // recorder, notes every value taken from a sheet or a default; sets
    // usedDefaultTexture (when given) when some texture came from a default.
    void PrepareValues(const GpuProgramPropertySource& source, dynamic_array<std::uint8_t>& output,
                       PreparedValueRecorder* recorder, bool* usedDefaultTexture) const;
    // The same layout for what one sheet holds: a parameter the sheet does
    // not hold is left out (no header, no values), and the texture count is
    // the number of textures written. The sheet answers Missing for what it
    // does not hold, and for a texture whose dimension differs from the one
    // asked for (unless 6, any, was asked).
    void PrepareValuesFromSheet(const GpuProgramPropertySource& sheet, dynamic_array<std::uint8_t>& output) const;

    void BuildValueCache(GpuProgramValueCache& cache) const;

    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<ImageParameter>& GetImageParams() const { return m_ImageParams; }
    dynamic_array<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixSlot& GetBuiltinMatrixSlot(int index) const { return m_BuiltinMatrices[index]; }
    const GroupCounts& GetCounts() const { return m_Counts; }
    std::uint32_t GetValuesSize() const { return m_ValuesSize; }
    bool IsReady() const { return m_Ready; }
    // Whether a value or texture parameter names a built-in property: its
    // prepared values then depend on the device's built-in block, not only
    // on the sheets. Known after MakeReady.
    bool ReadsBuiltinProperties() const { return m_ReadsBuiltins; }

private:
    ValueParameter& AppendValueParam(int constantBufferIndex);

    GroupCounts m_Counts;
    std::uint32_t m_ValuesSize = 0;
    bool m_Ready = false;
    bool m_ReadsBuiltins = false;
    dynamic_array<ValueParameter> m_ValueParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<BufferParameter> m_BufferParams;
    dynamic_array<ImageParameter> m_ImageParams;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixSlot m_BuiltinMatrices[6];
};

// Reads a texture section of a prepared buffer (a count and that many
// bindings), passes the bindings to SetTextures of the device for the stage,
// and returns the position after them.
// What one sheet holds of a program's parameters, in the prepared layout
// (PrepareValuesFromSheet); false when no sheet adapter is installed.
class ShaderPropertySheet;
bool PrepareValuesOfSheet(const ShaderPropertySheet& sheet, const GpuProgramParameters& parameters,
                          dynamic_array<std::uint8_t>& values);

const std::uint8_t* ApplyPreparedTextures(const std::uint8_t* section, GfxDevice& device, int programStage);
