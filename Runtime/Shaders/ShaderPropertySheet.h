#pragma once
// ShaderPropertySheet: the values shaders read by property id (floats,
// vectors, matrices, textures, buffers), and the lookups that read a local
// sheet, then the global one, then the device's built-in block.
//
// Ids and 32-bit descriptors are two parallel arrays grouped by kind (kind k
// at positions [b(k), b(k+1))); every value lives in one append-only byte
// buffer at the offset its descriptor gives, so offsets never move and a
// sheet flattens into one block. Descriptor: bits 0-19 the value offset
// (values live in the first 1 MiB: an entry that would start beyond it is
// refused with an error), bits 20-29 the array size (0 for one value, at
// most 1023), bit 30 a colour kept in the active colour space, bit 31 a
// companion vector made for a texture ("_ST", "_TexelSize", "_HDR").
//
// From kIndexedEntries entries on, a sheet also keeps an open-addressed
// index from id to (kind, position within the kind), so that a lookup in a
// large sheet probes one or two slots instead of comparing every id of the
// kind; positions within a kind never move, as entries only join the end of
// their kind. Smaller sheets, sheets of 8192 entries or more, and sheets
// read from a flat block compare their ids.
//
// One thread writes a sheet at a time; shared sheets are read-only. A sheet
// read from a flat block borrows the block and must not be written.

#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramPropertySource.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct ChannelAssignments;
class Matrix4x4f;
class Texture;
struct GfxTextureBinding;

enum ShaderPropertyKind
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

// Setter flags.
constexpr std::uint32_t kShaderPropFlagColor = 1u << 0;
constexpr std::uint32_t kShaderPropFlagAppend = 1u << 1;

// Descriptor fields.
constexpr std::uint32_t kShaderPropOffsetMask = 0x000FFFFFu;
constexpr int kShaderPropArraySizeShift = 20;
constexpr std::uint32_t kShaderPropArraySizeMask = 0x3FFu;
constexpr std::uint32_t kShaderPropColorBit = 1u << 30;
constexpr std::uint32_t kShaderPropCompanionBit = 1u << 31;
constexpr int kShaderPropMaxArraySize = 1023;

// The 28-byte value of a texture entry; companion indices count from the
// first vector, -1 until made.
struct ShaderTextureRecord
{
    TexturePropertyEntry entry;
    std::int32_t defaultName = -1;
    std::int32_t scaleOffsetIndex = -1;
    std::int32_t texelSizeIndex = -1;
    std::int32_t hdrIndex = -1;
};
static_assert(sizeof(ShaderTextureRecord) == 28);

// What a shader's property block declares for a texture property.
struct ShaderTextureDeclaration
{
    int requiredDimension = kTexDimAny;
    const char* defaultTextureName = nullptr;  // a literal; null for none
};

// A texture as the sheet stores it.
struct ShaderTextureInfo
{
    TextureID texture = 0;
    int dimension = 0;
    Vector4f texelSize{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f hdrDecode;
};

// Where a lookup found its value. Sixteen bytes, so that it comes back in
// registers: every parameter of every draw is read through one.
struct ShaderPropertyLookup
{
    const void* value = nullptr;
    // Position within its kind, record offset (textures, buffers) or
    // built-in index.
    int index = -1;
    int arraySize : 24 = 1;  // at most 1023
    PropertyLocation source : 8 = PropertyLocation::Missing;
};
static_assert(sizeof(ShaderPropertyLookup) == 16);

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    explicit ShaderPropertySheet(MemoryLabel label);
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override = default;

    virtual bool HasExtraData() const { return false; }

    void CopyFrom(const ShaderPropertySheet& source);
    void Clear(bool keepMemory);
    void Reserve(int count);
    void ComputeHashes();
    bool HasProperty(std::int32_t id) const;

    std::size_t GetFlatSize() const;
    // block must hold GetFlatSize bytes, 4-byte aligned.
    void WriteFlat(void* block) const;
    // Borrows block (which must outlive the sheet); false, leaving the sheet
    // empty, for a block too small for what it declares.
    bool ReadFlat(const void* block, std::size_t size);

    // Entry index, or -1 when refused.
    int SetFloat(std::int32_t id, std::uint32_t flags, float value);
    int SetVector(std::int32_t id, const Vector4f& value, std::uint32_t flags);
    void SetVectorComponent(std::int32_t id, int component, const Vector4f& whole, std::uint32_t flags, float value);
    int SetMatrix(std::int32_t id, const Matrix4x4f& matrix, std::uint32_t flags);
    // kind 0/1/2, elementSize 4/16/64; elements null zero-fills. Entry index,
    // -1 for count 0.
    int SetArray(std::int32_t id, int kind, const void* elements, int elementSize, int count);

    void SetTexture(std::int32_t id, const Texture* texture);
    void SetTextureWithScaleOffset(std::int32_t id, const Texture* texture, const float scale[2], const float offset[2]);
    void SetDeviceTexture(std::int32_t id, const Texture* texture, const float scale[2], const float offset[2]);
    void SetTextureScaleOffset(std::int32_t id, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(std::int32_t id, int component, float value);
    void SetTextureInfo(std::int32_t id, const ShaderTextureInfo* info);
    void SetTextureFromID(std::int32_t id, TextureID texture, int width, int height, float texelX, float texelY);
    void SetTextureIDAndDimension(std::int32_t id, TextureID texture, int dimension);
    void SetTextureRecord(std::int32_t id, const ShaderTextureRecord& record);
    // The record's byte offset, or -1 when refused.
    int AddTexture(std::int32_t id, const ShaderTextureDeclaration* declaration);
    void CopyTextureProperty(std::int32_t id, const ShaderPropertySheet& source);

    float GetFloatValue(int index) const;
    Vector4f GetVectorValue(int index) const;

    // Position of id within the whole arrays, searched in one kind; -1.
    int Find(int kind, std::int32_t id) const { return FindPosition(kind, id); }
    // The value of id among one kind's entries, found at source; false when
    // the kind lacks it.
    bool FindValue(int kind, std::int32_t id, PropertyLocation source, ShaderPropertyLookup& result) const;
    // The value offset (descriptor bits 0-19) of id among the floats, or
    // among the vectors; -1 when that kind does not hold it (an entry of the
    // same id in another kind does not count).
    int FindFloatOffset(std::int32_t id) const { return FindOffset(kShaderPropFloat, id); }
    int FindVectorOffset(std::int32_t id) const { return FindOffset(kShaderPropVector, id); }
    int GetKindBegin(int kind) const { return m_Bounds[kind]; }
    int GetKindEnd(int kind) const { return m_Bounds[kind + 1]; }
    int GetEntryCount() const { return m_Bounds[kShaderPropKindCount]; }
    std::int32_t GetName(int position) const { return m_Names[position]; }
    const std::int32_t* GetNames() const { return m_Names.data(); }
    std::uint32_t GetDescriptor(int position) const { return m_Descriptors[position]; }
    const std::uint8_t* GetValueAt(std::uint32_t offset) const { return m_Values.data() + offset; }
    const std::uint8_t* GetEntryValue(int position) const
    {
        return GetValueAt(m_Descriptors[position] & kShaderPropOffsetMask);
    }
    std::size_t GetValueSize() const { return m_Values.size(); }
    // The texture record at a byte offset.
    const ShaderTextureRecord& GetTextureRecord(int offset) const
    {
        return *reinterpret_cast<const ShaderTextureRecord*>(m_Values.data() + offset);
    }
    // The texture record of id, or null.
    const ShaderTextureRecord* FindTexture(std::int32_t id) const;
    std::uint32_t GetContentHash() const { return m_ContentHash; }
    std::uint32_t GetLayoutHash() const { return m_LayoutHash; }
    // Taken from one process-wide count when the sheet is made and at every
    // change, so that no two states of any two sheets share a version (a
    // sheet made where a freed one was starts with a new one).
    std::uint64_t GetVersion() const { return m_Version; }

private:
    static int FindName(const std::int32_t* names, int begin, int end, std::int32_t id);
    int FindPosition(int kind, std::int32_t id) const;
    // Index slots: 0 empty, else (kind + 1) << kIndexKindShift | position
    // within the kind.
    static constexpr int kIndexedEntries = 16;
    static constexpr int kIndexKindShift = 13;
    static std::uint32_t IndexSlot(std::int32_t id, int shift)
    {
        return (std::uint32_t(id) * 0x9E3779B1u) >> shift;
    }
    void RebuildIndex();
    void AddToIndex(int kind, std::int32_t id, int positionInKind);
    int FindOffset(int kind, std::int32_t id) const
    {
        const int position = Find(kind, id);
        return position < 0 ? -1 : int(m_Descriptors[position] & kShaderPropOffsetMask);
    }
    // (position, offset) of a new entry, or position -1 when refused.
    int Append(int kind, std::int32_t id, std::uint32_t size, std::uint32_t arraySize, std::uint32_t flags);
    // Every write reaches the values through here or Append.
    std::uint8_t* ValueOf(int position)
    {
        Touch();
        return m_Values.data() + (m_Descriptors[position] & kShaderPropOffsetMask);
    }
    void Touch();
    ShaderTextureRecord* TextureRecordOf(int position)
    {
        return reinterpret_cast<ShaderTextureRecord*>(ValueOf(position));
    }
    int FindOrAddTexture(std::int32_t id);
    // The companion vector's position (made when missing); -1 when refused.
    int Companion(int texturePosition, int which);
    void WriteCompanion(int texturePosition, int which, const Vector4f& value);
    void AssignTexture(std::int32_t id, const Texture* texture, bool deviceSize);
    void ClearTexture(int position, std::int32_t id);
    void WriteScaleOffset(int texturePosition, const float scale[2], const float offset[2]);

    std::int32_t m_Bounds[kShaderPropKindCount + 1] = {};
    dynamic_array<std::int32_t> m_Names;
    // Empty, or a power of two of slots at most a quarter full (a second
    // probe costs more than the slots); m_IndexShift turns a hash into a slot.
    dynamic_array<std::uint16_t> m_Index;
    int m_IndexShift = 32;
    dynamic_array<std::uint32_t> m_Descriptors;
    dynamic_array<std::uint8_t> m_Values;
    std::uint32_t m_ContentHash = 0;
    std::uint32_t m_LayoutHash = 0;
    std::uint64_t m_Version = 0;
    MemoryLabel m_Label;
};

// Every draw reads its values through here, so the search sits in the
// header: sixteen ids a compare step, then four, then one at a time.
inline int ShaderPropertySheet::FindName(const std::int32_t* names, int begin, int end, std::int32_t id)
{
    int i = begin;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(id);
    const auto equal = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(names + at)), wanted);
    };
    for (; i + 16 <= end; i += 16)
    {
        const __m128i low = _mm_packs_epi32(equal(i), equal(i + 4));
        const __m128i high = _mm_packs_epi32(equal(i + 8), equal(i + 12));
        const int mask = _mm_movemask_epi8(_mm_packs_epi16(low, high));
        if (mask != 0)
            return i + std::countr_zero(unsigned(mask));
    }
    for (; i + 4 <= end; i += 4)
    {
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(equal(i)));
        if (mask != 0)
            return i + std::countr_zero(unsigned(mask));
    }
#endif
    for (; i < end; ++i)
    {
        if (names[i] == id)
            return i;
    }
    return -1;
}

inline int ShaderPropertySheet::FindPosition(int kind, std::int32_t id) const
{
    const int begin = m_Bounds[kind];
    if (m_Index.empty())
        return FindName(m_Names.data(), begin, m_Bounds[kind + 1], id);
    const std::uint16_t* index = m_Index.data();
    const std::uint32_t mask = std::uint32_t(m_Index.size()) - 1u;
    const std::uint32_t kindBits = std::uint32_t(kind + 1) << kIndexKindShift;
    for (std::uint32_t slot = IndexSlot(id, m_IndexShift);; slot = (slot + 1u) & mask)
    {
        const std::uint32_t entry = index[slot];
        if (entry == 0)
            return -1;
        // Below the kind's bits only for an entry of this kind.
        const std::uint32_t inKind = entry - kindBits;
        if (inKind < (1u << kIndexKindShift) && m_Names[begin + int(inKind)] == id)
            return begin + int(inKind);
    }
}

inline bool ShaderPropertySheet::FindValue(int kind, std::int32_t id, PropertyLocation source,
                                           ShaderPropertyLookup& result) const
{
    const int begin = m_Bounds[kind];
    const int position = FindPosition(kind, id);
    if (position < 0)
        return false;
    const std::uint32_t descriptor = m_Descriptors[position];
    const int arraySize = int((descriptor >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask);
    result.value = m_Values.data() + (descriptor & kShaderPropOffsetMask);
    result.arraySize = arraySize == 0 ? 1 : arraySize;
    result.source = source;
    result.index = position - begin;
    return true;
}

// The global state every draw falls back to.
struct ShaderPassContext
{
    explicit ShaderPassContext(MemoryLabel label) : properties(label) {}
    void CopyFrom(const ShaderPassContext& source);

    std::uint64_t renderLoopWord = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    bool setPassStencilState = true;
    bool jobifiedRendering = false;
    // The channel assignments of the pass applied last through this context
    // (null before one, or when it has no vertex program): render-node draw
    // functions read them.
    const ChannelAssignments* passChannels = nullptr;
};

void CreateGlobalShaderPassContext();
void DestroyGlobalShaderPassContext();
// Null outside the graphics start-up and shutdown.
ShaderPassContext* GetGlobalShaderPassContext();

struct ShaderTextureLookup
{
    TextureID texture = 0;
    int dimension = 0;
    PropertyLocation source = PropertyLocation::Missing;
    int index = -1;
};

// The value lookups after the local sheet: the global sheet for user ids
// (the caller has searched the local one), the device block for built-in
// ids, the unset id, and the missing value. global may be null.
ShaderPropertyLookup LookupPropertyPastLocal(const ShaderPropertySheet* global, int kind, std::int32_t id);

// The local sheet's user ids are the common case and stay inline; local and
// global may be null.
inline ShaderPropertyLookup LookupValueProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                                int kind, std::int32_t id)
{
    ShaderPropertyLookup result;
    if (local != nullptr && std::uint32_t(id) < kBuiltinVectorPropertyBit &&
        local->FindValue(kind, id, PropertyLocation::LocalSheet, result))
        return result;
    return LookupPropertyPastLocal(global, kind, id);
}
inline ShaderPropertyLookup LookupFloatProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                                std::int32_t id)
{
    return LookupValueProperty(local, global, kShaderPropFloat, id);
}
inline ShaderPropertyLookup LookupVectorProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                                 std::int32_t id)
{
    return LookupValueProperty(local, global, kShaderPropVector, id);
}
inline ShaderPropertyLookup LookupMatrixProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                                 std::int32_t id)
{
    return LookupValueProperty(local, global, kShaderPropMatrix, id);
}
ShaderTextureLookup LookupTextureProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          std::int32_t id, int wantedDimension);
ShaderPropertyLookup LookupBufferProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          std::int32_t id);
GfxTextureBinding MakeTextureBinding(const ShaderTextureRecord& record, int bindingIndex, int samplerIndex);

// Program parameter preparation reads through the two-sheet lookups.
class ShaderPropertySheetSource : public GpuProgramPropertySource
{
public:
    ShaderPropertySheetSource(const ShaderPropertySheet* local, const ShaderPropertySheet* global)
        : m_Local(local), m_Global(global)
    {
    }
    PropertyValues LookupFloats(std::int32_t name) const override;
    PropertyValues LookupVectors(std::int32_t name) const override;
    PropertyValues LookupMatrices(std::int32_t name) const override;
    PropertyTexture LookupTexture(std::int32_t name, int dimension) const override;
    PropertyBuffer LookupBuffer(std::int32_t name) const override;

private:
    const ShaderPropertySheet* m_Local;
    const ShaderPropertySheet* m_Global;
};

// The adapter the property names install (SetSheetPropertySourceAdapter):
// the sheet alone, everything it lacks Missing.
void UseSheetAloneAsPropertySource(const ShaderPropertySheet& sheet, SheetPropertySourceUser use, void* user);
