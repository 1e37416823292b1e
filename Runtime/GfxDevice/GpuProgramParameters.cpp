/*
 * Collects the parameters a GPU program declares and turns property values into one packed byte
 * block for it. Parameters are added first; MakeReady then sorts them into scalars, vectors and
 * matrices and computes the largest block they can need, and only after that can values be
 * prepared. A block holds the loose values, one list per constant buffer, a counted run of texture
 * bindings, then buffer records and an end word. Values come from a property source, either for
 * all parameters or just for those a sheet holds. The texture part is later read back and passed
 * to the device, and resolvers for names and sheets are installed from outside through atomics.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "prepared values are written in memory order");
static_assert(sizeof(GfxTextureBinding) == 12, "a prepared texture binding is three words");

namespace
{
std::atomic<ShaderPropertyNameResolver> s_NameResolver{nullptr};
std::atomic<SheetPropertySourceAdapter> s_SheetAdapter{nullptr};

// Groups of a list after MakeReady, with the bytes of one element.
enum Group
{
    // These numbers index both the element sizes below and the recorder's patch lists, so the
    // order can't change on its own.
    kScalarGroup,
    kVectorGroup,
    kMatrixGroup,
};
// A vector takes 16 bytes and a matrix 64 whatever its declared columns and rows: a
// three-component vector still fills four floats.
constexpr std::uint32_t kGroupElementBytes[] = {4, 16, 64};
constexpr std::uint32_t kTextureBindingBytes = 12;
constexpr std::uint32_t kBufferRecordBytes = 8;
// A user property id: below the built-in kinds, or unset.
constexpr std::uint32_t kFirstBuiltinPropertyID = 0x40000000u;

// Records user property ids and unresolved names (-1) for the caller; built-in ids, from
// 0x40000000 up, are left out. The list is optional.
void NoteName(GpuProgramParameters::NameList* names, std::int32_t id)
{
    if (names != nullptr && (std::uint32_t(id) < kFirstBuiltinPropertyID || id == -1))
        names->push_back(id);
}

// The group follows from the position alone, which works only on a list that SortAndCount has
// ordered and counted. With 2 scalars and 3 vectors, positions 0 and 1 are scalars, 2 to 4
// vectors, and 5 onwards matrices.
Group GroupAt(const GpuProgramParameters::GroupCounts& counts, std::size_t position)
{
    if (position < std::size_t(counts.scalars))
        return kScalarGroup;
    if (position < std::size_t(counts.scalars + counts.vectors))
        return kVectorGroup;
    return kMatrixGroup;
}

void SortAndCount(dynamic_array<GpuProgramParameters::ValueParameter>& params,
                  GpuProgramParameters::GroupCounts& counts)
{
    using ValueParameter = GpuProgramParameters::ValueParameter;
    if (params.size() >= 2)
    {
        // Ordering by rows, then columns, puts single floats first, wider vectors next and
        // multi-row matrices last; between equal shapes a vector precedes a matrix. The sort is
        // stable, so parameters of one shape keep the order they were added in and the positions
        // written into prepared values are repeatable.
        std::stable_sort(params.begin(), params.end(), [](const ValueParameter& a, const ValueParameter& b) {
            if (a.m_RowCount != b.m_RowCount)
                return a.m_RowCount < b.m_RowCount;
            if (a.m_ColumnCount != b.m_ColumnCount)
                return a.m_ColumnCount < b.m_ColumnCount;
            return !a.IsMatrix() && b.IsMatrix();
        });
    }
    // Each boundary is found by walking the sorted list once, so the three counts add up to the
    // list's size. An empty list gives three zeros.
    std::size_t scalarEnd = 0;
    while (scalarEnd < params.size() && params[scalarEnd].m_ColumnCount == 1)
        ++scalarEnd;
    std::size_t vectorEnd = scalarEnd;
    while (vectorEnd < params.size() && !params[vectorEnd].IsMatrix())
        ++vectorEnd;
    counts.scalars = int(scalarEnd);
    counts.vectors = int(vectorEnd - scalarEnd);
    counts.matrices = int(params.size() - vectorEnd);
}

// Bytes of a list with every parameter present: a header word and the data for each, plus the end
// word. One scalar and a vector array of 2 give 4 + (4 + 4) + (4 + 32) = 48.
std::uint32_t ListSize(const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                       const GpuProgramParameters::GroupCounts& counts)
{
    std::uint32_t size = 4;  // the end word
    for (std::size_t i = 0; i < params.size(); ++i)
        size += 4 + std::uint32_t(params[i].GetElementCount()) * kGroupElementBytes[GroupAt(counts, i)];
    return size;
}

// Writes into the space reserved at the end of the output; the space was
// sized by MakeReady, so nothing here grows the array.
class PreparedWriter
{
public:
    // Appends after whatever the output already holds. The pointers are taken once the array has
    // its full size, so nothing else may resize the output while the writer is in use.
    PreparedWriter(dynamic_array<std::uint8_t>& output, std::uint32_t capacity)
        : m_Output(output), m_Start(output.size())
    {
        m_Output.reserve(m_Start + capacity);
        m_Output.resize_uninitialized(m_Start + capacity, false);
        m_Begin = m_Output.data() + m_Start;
        m_Cursor = m_Begin;
        m_End = m_Begin + capacity;
    }

    void Word(std::uint32_t word) { Bytes(&word, 4); }

    void Bytes(const void* data, std::size_t size)
    {
        // The assertion checks the room that is left before the cursor moves. A size of zero skips
        // the copy, because a source pointer may then be null and memcpy does not accept that.
        ASSERT(std::size_t(m_End - m_Cursor) >= size, "prepared values outgrow their reserved size");
        // One vector, the usual value, is copied inline rather than by a call.
        if (size == 16)
            std::memcpy(m_Cursor, data, 16);
        else if (size != 0)
            std::memcpy(m_Cursor, data, size);
        m_Cursor += size;
    }

    void Zeros(std::size_t size)
    {
        ASSERT(std::size_t(m_End - m_Cursor) >= size, "prepared values outgrow their reserved size");
        if (size != 0)
            std::memset(m_Cursor, 0, size);
        m_Cursor += size;
    }

    // Offsets count from the start of this block, not from the start of the output array, so they
    // still hold when the block was appended behind other data.
    std::uint32_t Offset() const { return std::uint32_t(m_Cursor - m_Begin); }
    std::uint8_t* At(std::uint32_t offset) { return m_Begin + offset; }

    // Gives back what was reserved and not written.
    void Finish() { m_Output.resize_uninitialized(m_Start + (m_Cursor - m_Begin), false); }

private:
    dynamic_array<std::uint8_t>& m_Output;
    std::size_t m_Start;
    std::uint8_t* m_Begin;
    std::uint8_t* m_Cursor;
    std::uint8_t* m_End;
};

// The first mode writes a record for each parameter whether or not its value was found; the second
// leaves out what the sheet does not hold, so its blocks can be shorter than the reserved size.
enum class PrepareMode
{
    AllParameters,
    HeldBySheet,
};

// Numbers the sheet a patch reads from: 0 local, 1 global, and -1 when the value came from
// neither.
std::int32_t PatchSource(PropertyLocation location)
{
    switch (location)
    {
        case PropertyLocation::LocalSheet: return 0;
        case PropertyLocation::GlobalSheet: return 1;
        default: return -1;
    }
}

// Remembers where a value landed, so that it can be replaced later without preparing the whole
// block again. Values from the built-in block are not recorded.
void NotePatch(PreparedValueRecorder* recorder, int kind, PropertyLocation location, std::int32_t name,
               std::uint32_t offset, std::int32_t count)
{
    if (recorder == nullptr || location == PropertyLocation::BuiltinBlock)
        return;
    recorder->patches[kind].push_back(PreparedValuePatch{PatchSource(location), name, offset, count});
}

PropertyValues LookupGroup(const GpuProgramPropertySource& source, Group group, std::int32_t name)
{
    switch (group)
    {
        case kScalarGroup: return source.LookupFloats(name);
        case kVectorGroup: return source.LookupVectors(name);
        default: return source.LookupMatrices(name);
    }
}

// Writes one list in sorted order: for each parameter a header word, then its elements, and an end
// word after the last. The header carries the position in the list rather than the name, so a
// reader needs the same parameters in the same order.
void WriteList(const dynamic_array<GpuProgramParameters::ValueParameter>& params,
               const GpuProgramParameters::GroupCounts& counts, const GpuProgramPropertySource& source,
               PrepareMode mode, PreparedWriter& writer, PreparedValueRecorder* recorder)
{
    for (std::size_t position = 0; position < params.size(); ++position)
    {
        const GpuProgramParameters::ValueParameter& param = params[position];
        const Group group = GroupAt(counts, position);
        const PropertyValues values = LookupGroup(source, group, param.m_Name);
        if (mode == PrepareMode::HeldBySheet && !IsPropertyFound(values.location))
            continue;
        const std::uint32_t elements = std::uint32_t(param.GetElementCount());
        // A source may hold fewer elements than the program declares, or none. An array of 4 with
        // 2 values supplied gets 2 copied and 2 zeroed; a null pointer or a negative count zeroes
        // all 4. Surplus values are cut off.
        const std::uint32_t supplied =
            values.values != nullptr ? std::min(elements, std::uint32_t(std::max(values.count, 0))) : 0;
        // The element count goes in the upper half and the position in the lower, so both must fit
        // in 16 bits: 3 elements at position 2 give 0x00030002.
        writer.Word((elements << 16) | std::uint32_t(position));
        // The offset is taken after the header, so a patch points straight at the data.
        const std::uint32_t offset = writer.Offset();
        const std::uint32_t elementBytes = kGroupElementBytes[group];
        writer.Bytes(values.values, std::size_t(supplied) * elementBytes);
        writer.Zeros(std::size_t(elements - supplied) * elementBytes);
        NotePatch(recorder, int(group), values.location, param.m_Name, offset, std::int32_t(elements));
    }
    writer.Word(kPreparedListEnd);
}

// Writes the complete block in a fixed order that readers depend on, as the sections carry no
// names. If the parameters changed since MakeReady, the reserved size and the group counts no
// longer hold, so nothing is written.
void WritePrepared(const GpuProgramParameters& parameters, const GpuProgramPropertySource& source, PrepareMode mode,
                   dynamic_array<std::uint8_t>& output, PreparedValueRecorder* recorder, bool* usedDefaultTexture)
{
    ASSERT(parameters.IsReady(), "values prepared before MakeReady");
    if (!parameters.IsReady())
        return;
    PreparedWriter writer(output, parameters.GetValuesSize());

    WriteList(parameters.GetValueParams(), parameters.GetCounts(), source, mode, writer, recorder);
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        // An unbound buffer still contributes an empty list, which keeps the lists in step with
        // the constant buffers. MakeReady reserves the same 4 bytes for it.
        if (buffer.m_Unbound)
            writer.Word(kPreparedListEnd);
        else
            WriteList(buffer.m_Params, buffer.m_Counts, source, mode, writer, recorder);
    }

    // The number of bindings is known only after the loop, since sheet mode may skip some, so a
    // zero holds its place and is overwritten below.
    const std::uint32_t countOffset = writer.Offset();
    writer.Word(0);
    std::uint32_t textureCount = 0;
    for (const GpuProgramParameters::TextureParameter& param : parameters.GetTextureParams())
    {
        const PropertyTexture texture = source.LookupTexture(param.m_Name, param.m_Dimension);
        if (mode == PrepareMode::HeldBySheet && !IsPropertyFound(texture.location))
            continue;
        const std::uint32_t offset = writer.Offset();
        writer.Word(std::uint32_t(param.m_Location));
        writer.Word(std::uint32_t(param.m_SamplerLocation));
        writer.Word(texture.texture);
        ++textureCount;
        // The flag is only ever set here, so a caller that wants a fresh answer clears it first
        // and can gather one answer over several programs.
        if (texture.location == PropertyLocation::Missing && usedDefaultTexture != nullptr)
            *usedDefaultTexture = true;
        // For a texture the patch offset marks the start of the binding; the texture id itself
        // sits 8 bytes further on, behind the two unit words.
        NotePatch(recorder, PreparedValueRecorder::kTextures, texture.location, param.m_Name, offset, 1);
    }
    // Copied by memcpy because the block may begin at any byte of the output, so the count word
    // need not be aligned.
    std::memcpy(writer.At(countOffset), &textureCount, 4);

    // Buffer records are a position and a value, 8 bytes each. They have no count and no end word
    // of their own: the word that closes the block also ends them.
    const dynamic_array<GpuProgramParameters::BufferParameter>& buffers = parameters.GetBufferParams();
    for (std::size_t position = 0; position < buffers.size(); ++position)
    {
        const PropertyBuffer buffer = source.LookupBuffer(buffers[position].m_Name);
        if (mode == PrepareMode::HeldBySheet && !IsPropertyFound(buffer.location))
            continue;
        writer.Word(std::uint32_t(position));
        const std::uint32_t offset = writer.Offset();
        writer.Word(buffer.value);
        NotePatch(recorder, PreparedValueRecorder::kBuffers, buffer.location, buffers[position].m_Name, offset, 1);
    }
    writer.Word(kPreparedValuesEnd);
    // Shrinks the output to what was written. In the mode for all parameters that equals the
    // reserved size; in sheet mode the skipped records are given back.
    writer.Finish();
}
} // namespace

void SetShaderPropertyNameResolver(ShaderPropertyNameResolver resolver)
{
    s_NameResolver.store(resolver);
}

void SetSheetPropertySourceAdapter(SheetPropertySourceAdapter adapter)
{
    s_SheetAdapter.store(adapter);
}

// Gives false, without calling the user function, when no adapter is installed. Otherwise the
// adapter is handed the sheet, the function and its user pointer.
bool UseSheetAsPropertySource(const ShaderPropertySheet& sheet, SheetPropertySourceUser use, void* user)
{
    SheetPropertySourceAdapter adapter = s_SheetAdapter.load();
    if (adapter == nullptr)
        return false;
    adapter(sheet, use, user);
    return true;
}

// An installed resolver decides alone. Without one only built-in names get an id, and any other
// name becomes -1, as does a built-in lookup that fails.
std::int32_t ResolveShaderPropertyName(const char* name)
{
    if (ShaderPropertyNameResolver resolver = s_NameResolver.load())
        return resolver(name);
    std::int32_t id = -1;
    return FindBuiltinShaderPropertyID(name, id) ? id : -1;
}

GpuProgramParameters::GpuProgramParameters()
{
    // An empty set is made ready at once, so a program without parameters can be prepared: its
    // block is 12 bytes, made of the list end, a texture count of 0 and the closing word.
    MakeReady();
}

// An index that names no constant buffer, such as -1, selects the loose values. The reference
// points into the list and holds only until something is appended to that list, so the caller
// fills it straight away.
GpuProgramParameters::ValueParameter& GpuProgramParameters::AppendValueParam(int constantBufferIndex)
{
    m_Ready = false;
    if (constantBufferIndex >= 0 && std::size_t(constantBufferIndex) < m_ConstantBuffers.size())
        return m_ConstantBuffers[constantBufferIndex].m_Params.push_back();
    return m_ValueParams.push_back();
}

void GpuProgramParameters::AddVectorParam(const char* name, int location, int arraySize, int valueType,
                                          int columnCount, int constantBufferIndex, NameList* names)
{
    AddValueParam(name, location, arraySize, valueType, 1, columnCount, constantBufferIndex, 0, names);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int location, int arraySize, int valueType,
                                          int rowCount, int columnCount, int constantBufferIndex, NameList* names)
{
    AddValueParam(name, location, arraySize, valueType, rowCount, columnCount, constantBufferIndex,
                  ValueParameter::kFlagMatrix, names);
}

// Vectors and matrices both arrive here and differ by their flags and row count. A built-in matrix
// name is diverted to its own slot; everything else joins a value list and needs MakeReady again.
void GpuProgramParameters::AddValueParam(const char* name, int location, int arraySize, int valueType, int rowCount,
                                         int columnCount, int constantBufferIndex, std::uint32_t flags,
                                         NameList* names)
{
    const bool inBuffer = constantBufferIndex >= 0 && std::size_t(constantBufferIndex) < m_ConstantBuffers.size();
    int builtin = 0;
    if (FindBuiltinMatrixParam(name, builtin))
    {
        // Each built-in matrix has one slot, so adding the same name twice keeps the later
        // location. No value parameter is made and no name noted, so the prepared block and its
        // size are unaffected.
        BuiltinMatrixSlot& slot = m_BuiltinMatrices[builtin];
        slot.m_Location = location;
        slot.m_RowCount = std::uint16_t(rowCount);
        slot.m_ColumnCount = std::uint16_t(columnCount);
        // The slot stores the buffer's key instead of its index, with 0 for a matrix outside any
        // constant buffer.
        slot.m_ConstantBufferKey = inBuffer ? m_ConstantBuffers[constantBufferIndex].GetKey() : 0;
        slot.m_Flag = std::uint8_t((flags >> 1) & 1);
        return;
    }
    const std::int32_t id = ResolveShaderPropertyName(name);
    ValueParameter& param = AppendValueParam(constantBufferIndex);
    param.m_Name = id;
    param.m_Location = location;
    param.m_ArraySize = arraySize;
    param.m_ValueType = valueType;
    param.m_RowCount = std::uint8_t(rowCount);
    param.m_ColumnCount = std::uint8_t(columnCount);
    param.m_Flags = std::uint8_t(flags);
    NoteName(names, id);
}

void GpuProgramParameters::AddTextureParam(const char* name, int location, int samplerLocation, int dimension,
                                           NameList* names)
{
    const std::int32_t id = ResolveShaderPropertyName(name);
    m_Ready = false;
    m_TextureParams.push_back(TextureParameter{id, location, samplerLocation, dimension});
    NoteName(names, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int location, NameList* names, int value,
                                          std::uint32_t flags)
{
    const std::int32_t id = ResolveShaderPropertyName(name);
    m_Ready = false;
    m_BufferParams.push_back(BufferParameter{id, location, value, flags});
    NoteName(names, id);
}

void GpuProgramParameters::AddImageParam(const char* name, int unit, NameList* names)
{
    const std::int32_t id = ResolveShaderPropertyName(name);
    // Images take no part in the prepared block, so unlike the other add operations this one
    // leaves the ready state alone.
    m_ImageParams.push_back(ImageParameter{id, unit});
    NoteName(names, id);
}

// The returned index is what the value operations take as constantBufferIndex. It stays valid
// after MakeReady, which sorts the parameters inside each buffer but not the buffers themselves.
int GpuProgramParameters::AddConstantBuffer(const char* name, int sizeBytes)
{
    m_Ready = false;
    ConstantBuffer& buffer = m_ConstantBuffers.push_back();
    buffer.m_Name = ResolveShaderPropertyName(name);
    buffer.m_Size = sizeBytes;
    return int(m_ConstantBuffers.size() - 1);
}

// Has to run after the last parameter is added and before values are prepared. Adding more and
// calling it again is allowed, but the new sort can move parameters, so blocks and caches made
// earlier no longer match the positions.
void GpuProgramParameters::MakeReady()
{
    SortAndCount(m_ValueParams, m_Counts);
    std::uint32_t size = ListSize(m_ValueParams, m_Counts);
    for (ConstantBuffer& buffer : m_ConstantBuffers)
    {
        SortAndCount(buffer.m_Params, buffer.m_Counts);
        size += buffer.m_Unbound ? 4 : ListSize(buffer.m_Params, buffer.m_Counts);
    }
    // These terms mirror what WritePrepared emits: the count word and 12 bytes per texture, 8
    // bytes per buffer, and the closing word. A change to either side needs the same change to the
    // other, or the writer runs past its space.
    size += 4 + std::uint32_t(m_TextureParams.size()) * kTextureBindingBytes;
    size += std::uint32_t(m_BufferParams.size()) * kBufferRecordBytes;
    size += 4;
    m_ValuesSize = size;
    // An unresolved name is -1, which as an unsigned number is above the built-in threshold, so it
    // has to be excluded explicitly.
    const auto builtin = [](std::int32_t name) { return name != -1 && std::uint32_t(name) >= kFirstBuiltinPropertyID; };
    bool reads = false;
    for (const ValueParameter& param : m_ValueParams)
        reads = reads || builtin(param.m_Name);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        for (const ValueParameter& param : buffer.m_Params)
            reads = reads || builtin(param.m_Name);
    for (const TextureParameter& param : m_TextureParams)
        reads = reads || builtin(param.m_Name);
    m_ReadsBuiltins = reads;
    m_Ready = true;
}

void GpuProgramParameters::PrepareValues(const GpuProgramPropertySource& source, dynamic_array<std::uint8_t>& output,
                                         PreparedValueRecorder* recorder, bool* usedDefaultTexture) const
{
    WritePrepared(*this, source, PrepareMode::AllParameters, output, recorder, usedDefaultTexture);
}

// Neither patches nor the use of default textures are reported in this mode, since parameters
// absent from the sheet are passed over.
void GpuProgramParameters::PrepareValuesFromSheet(const GpuProgramPropertySource& sheet,
                                                  dynamic_array<std::uint8_t>& output) const
{
    WritePrepared(*this, sheet, PrepareMode::HeldBySheet, output, nullptr, nullptr);
}

// Lays out one float slot per component, loose values first and then each constant buffer in turn,
// with one offset per parameter in that order. A float followed by a 4x4 matrix, both single
// elements, gets offsets 0 and 1 and 17 slots in all. Unlike the prepared block, a three-component
// vector takes 3 slots here, not 4.
void GpuProgramParameters::BuildValueCache(GpuProgramValueCache& cache) const
{
    cache.values.clear();
    cache.offsets.clear();
    std::uint32_t slots = 0;
    auto layOut = [&](const dynamic_array<ValueParameter>& params) {
        for (const ValueParameter& param : params)
        {
            cache.offsets.push_back(slots);
            slots += std::uint32_t(param.m_RowCount) * param.m_ColumnCount * std::uint32_t(param.GetElementCount());
        }
    };
    layOut(m_ValueParams);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        layOut(buffer.m_Params);
    // The bit pattern is a quiet NaN, which compares unequal to every float including itself, so a
    // float comparison with a slot that has not been filled yet always finds a difference.
    cache.values.resize_initialized(slots, std::bit_cast<float>(std::uint32_t(0x7FC00000u)), false);
}

bool PrepareValuesOfSheet(const ShaderPropertySheet& sheet, const GpuProgramParameters& parameters,
                          dynamic_array<std::uint8_t>& values)
{
    // The callback is a plain function pointer and cannot capture, so its arguments travel in this
    // record. It lives on the stack, which requires the adapter to make the call before it
    // returns.
    struct Preparation
    {
        const GpuProgramParameters& parameters;
        dynamic_array<std::uint8_t>& values;
    } preparation{parameters, values};
    return UseSheetAsPropertySource(
        sheet,
        [](const GpuProgramPropertySource& source, void* user) {
            auto& self = *static_cast<Preparation*>(user);
            self.parameters.PrepareValuesFromSheet(source, self.values);
        },
        &preparation);
}

// Reads the texture section of a block and returns the address just behind it, where the buffer
// records begin. With 2 bindings that is 4 + 24 = 28 bytes on.
const std::uint8_t* ApplyPreparedTextures(const std::uint8_t* section, GfxDevice& device, int programStage)
{
    std::uint32_t count = 0;
    std::memcpy(&count, section, 4);
    section += 4;
    // The bindings are copied out: the section has no alignment of its own.
    // The stack room is raw bytes: constructing 32 bindings a call to
    // overwrite the few used costs more than the copy.
    constexpr std::uint32_t kOnStack = 32;
    alignas(GfxTextureBinding) unsigned char onStack[kOnStack * sizeof(GfxTextureBinding)];
    dynamic_array<GfxTextureBinding> onHeap(kMemTempAlloc);
    auto* bindings = reinterpret_cast<GfxTextureBinding*>(onStack);
    // Up to 32 bindings use the stack and a larger count takes temporary memory. Either storage
    // ends with this function, so the pointer given to the device is good only during the call.
    if (count > kOnStack)
    {
        onHeap.resize_uninitialized(count);
        bindings = onHeap.data();
    }
    if (count != 0)
        std::memcpy(static_cast<void*>(bindings), section, std::size_t(count) * kTextureBindingBytes);
    // The device is called even for a count of 0, and then no binding may be read, as the stack
    // room is still unwritten.
    device.SetTextures(programStage, int(count), bindings);
    return section + std::size_t(count) * kTextureBindingBytes;
}
