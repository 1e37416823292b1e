/*
 * Stores shader property values by id in compact sheets and resolves ids to values, textures or
 * buffers. Entries sit grouped by kind in parallel name and descriptor arrays; a descriptor holds
 * the byte offset of its value in one buffer that grows in order of addition. Setters find an
 * entry or append one, and texture setters also keep companion vectors named after the texture.
 * Lookups try sheets and the graphics device's built-in block, then end in a static or default
 * value. Appending shifts the positions of later kinds, so a position must be found again after
 * any call that may append.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The largest offset a descriptor can hold; Append refuses a value that would start beyond it.
constexpr std::uint32_t kMaxValueOffset = kShaderPropOffsetMask;
// Keeps the low 30 bits of a built-in id, which are its index; the bits that tell the built-in
// groups apart lie above them.
constexpr std::uint32_t kBuiltinIndexMask = 0x3FFFFFFFu;
// Indexed by Companion, whose values also number the three consecutive vector indices in a texture
// record, so suffixes, enum and record fields must keep the same order.
constexpr const char* kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
enum Companion
{
    kCompanionScaleOffset = 0,
    kCompanionTexelSize = 1,
    kCompanionHDR = 2,
};

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Only x, y and z are converted; w is kept as given, which is why SetVectorComponent also leaves
// component 3 unconverted.
Vector4f ColorToLinear(const Vector4f& v)
{
    return {GammaToLinearSpace(v.x), GammaToLinearSpace(v.y), GammaToLinearSpace(v.z), v.w};
}

// The unset id -1 has every bit set, so it would pass the mask test and has to be excluded first.
bool IsBuiltinID(std::int32_t id)
{
    return id != -1 && (std::uint32_t(id) & kBuiltinPropertyKindMask) != 0;
}

// Null while there is no graphics device, so callers must test the result before reading built-in
// values.
const BuiltinShaderParams* BuiltinBlock()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? &device->GetState().builtins : nullptr;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}

Vector4f DefaultHDRDecode()
{
    return GetTextureDecodeValues(0, 0);
}

// Version 0 is no sheet's.
std::atomic<std::uint64_t> s_SheetVersions{1};

// Fallbacks that lookups hand out by address, so they need static lifetime. The vector has four
// floats so that one fallback serves both a float read and a vector read.
const std::uint32_t s_ZeroBuffer = 0;
const float s_ZeroVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const Matrix4x4f s_IdentityMatrix;
} // namespace

// Takes a version at once, so even an empty new sheet differs from version 0 and from other
// sheets.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : m_Names(label), m_Index(label), m_Descriptors(label), m_Values(label), m_Label(label)
{
    Touch();
}

// Gives the sheet a number no other sheet has had, drawn from one process-wide counter. Relaxed
// order is enough because only the uniqueness of the number matters, not the order of other memory
// operations around it.
void ShaderPropertySheet::Touch()
{
    m_Version = s_SheetVersions.fetch_add(1, std::memory_order_relaxed);
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source)
    : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

// Copies entries, index and stored hashes, but takes a fresh version of its own rather than the
// source's, and keeps its own memory label. Copying a sheet onto itself returns early and leaves
// the version unchanged.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    if (&source == this)
        return;
    Touch();
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Index.assign(source.m_Index.begin(), source.m_Index.end());
    m_IndexShift = source.m_IndexShift;
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_ContentHash = source.m_ContentHash;
    m_LayoutHash = source.m_LayoutHash;
}

// Empties the sheet, keeping the allocations only on request and only when the arrays own their
// memory. After ReadFlat they are views of the caller's block, so they are replaced by fresh
// arrays even when keepMemory is true. The index is not tested because it is never made a view.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    Touch();
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_ContentHash = 0;
    m_LayoutHash = 0;
    if (keepMemory && m_Names.owns_data() && m_Descriptors.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_Index.clear();
        m_Descriptors.clear();
        m_Values.clear();
        return;
    }
    m_Names = dynamic_array<std::int32_t>(m_Label);
    m_Index = dynamic_array<std::uint16_t>(m_Label);
    m_Descriptors = dynamic_array<std::uint32_t>(m_Label);
    m_Values = dynamic_array<std::uint8_t>(m_Label);
}

// Makes room for names and descriptors only; the value buffer is not reserved, since the size of a
// value depends on its kind and array length.
void ShaderPropertySheet::Reserve(int count)
{
    m_Names.reserve(std::size_t(count));
    m_Descriptors.reserve(std::size_t(count));
}

// Puts one entry into the open-addressed table, stepping to the next slot on a collision. The
// table size must be a power of two for the mask to wrap, and a free slot must exist or the loop
// would not end.
void ShaderPropertySheet::AddToIndex(int kind, std::int32_t id, int positionInKind)
{
    const std::uint32_t mask = std::uint32_t(m_Index.size()) - 1u;
    std::uint32_t slot = IndexSlot(id, m_IndexShift);
    while (m_Index[slot] != 0)
        slot = (slot + 1u) & mask;
    // The kind is stored plus one so that a used slot is never 0, the mark of a free slot: kind 0
    // at position 0 would otherwise look empty. The position is relative to its kind because that
    // number stays the same when entries of other kinds are added.
    m_Index[slot] = std::uint16_t(std::uint32_t(kind + 1) << kIndexKindShift | std::uint32_t(positionInKind));
}

// Builds the table afresh from m_Names and m_Bounds, which must therefore already include a newly
// added entry when Append calls this.
void ShaderPropertySheet::RebuildIndex()
{
    const int count = GetEntryCount();
    // A position within a kind must fit below the kind's bits; larger
    // sheets compare their ids.
    if (count < kIndexedEntries || count >= (1 << kIndexKindShift))
    {
        m_Index.clear();
        return;
    }
    // Picks the smallest power of two that is at least eight times the count. For 100 entries that
    // is 1024 slots, so bits is 10 and the shift 22. Append then keeps this table up to 256
    // entries and rebuilds at the 257th, as 4 * 257 exceeds 1024.
    int bits = 1;
    while ((1 << bits) < 8 * count)
        ++bits;
    m_Index.resize_uninitialized(std::size_t(1) << bits);
    std::memset(m_Index.data(), 0, m_Index.size() * sizeof(std::uint16_t));
    m_IndexShift = 32 - bits;
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        for (int position = m_Bounds[kind]; position < m_Bounds[kind + 1]; ++position)
            AddToIndex(kind, m_Names[position], position - m_Bounds[kind]);
}

// Append does not refresh these hashes, so this has to run after the last change for them to
// describe the sheet. An empty sheet hashes to 0, the same as after Clear.
void ShaderPropertySheet::ComputeHashes()
{
    if (GetEntryCount() == 0)
    {
        m_ContentHash = 0;
        m_LayoutHash = 0;
        return;
    }
    // Each hash seeds the next, so equal value bytes under different names or descriptors still
    // give a different content hash. Descriptors contain offsets, so order of addition counts: a
    // float then a vector get offsets 0 and 4, while the vector first gives it 0 and the float 16,
    // and the layout hashes are computed from different data.
    m_LayoutHash = MurmurHash2A(m_Names.data(), m_Names.size() * 4, 0x9747B28Cu);
    m_LayoutHash = MurmurHash2A(m_Descriptors.data(), m_Descriptors.size() * 4, m_LayoutHash);
    m_ContentHash = MurmurHash2A(m_Values.data(), m_Values.size(), m_LayoutHash);
}

// Matches the id under any kind, by a plain scan of all names.
bool ShaderPropertySheet::HasProperty(std::int32_t id) const
{
    for (int i = 0; i < GetEntryCount(); ++i)
    {
        if (m_Names[i] == id)
            return true;
    }
    return false;
}

std::size_t ShaderPropertySheet::GetFlatSize() const
{
    // The fixed 32 bytes are the bounds followed by two 4-byte hashes. A sheet with one float and
    // one vector takes 20 bytes of values, 16 of names and descriptors and those 32, so 68 in all.
    const std::size_t count = std::size_t(GetEntryCount());
    return m_Values.size() + 4 * (count + count) + 32;
}

// Writes bounds, names, descriptors, values, content hash and layout hash, in that order, which
// ReadFlat relies on. The block must have room for GetFlatSize bytes. The hashes are written as
// stored, so ComputeHashes has to run first if the sheet has changed.
void ShaderPropertySheet::WriteFlat(void* block) const
{
    std::uint8_t* out = static_cast<std::uint8_t*>(block);
    const std::size_t count = std::size_t(GetEntryCount());
    std::memcpy(out, m_Bounds, sizeof(m_Bounds));
    out += sizeof(m_Bounds);
    std::memcpy(out, m_Names.data(), count * 4);
    out += count * 4;
    std::memcpy(out, m_Descriptors.data(), count * 4);
    out += count * 4;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_ContentHash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Makes the sheet a view of a block laid out by WriteFlat, without copying names, descriptors or
// values. The block must stay in place for as long as the sheet refers to it, and must be aligned
// for 32-bit access. On failure the sheet is left empty. The index is not rebuilt here and stays
// empty after Clear.
bool ShaderPropertySheet::ReadFlat(const void* block, std::size_t size)
{
    Clear(false);
    const std::uint8_t* in = static_cast<const std::uint8_t*>(block);
    if (size < 32)
        return false;
    std::int32_t bounds[kShaderPropKindCount + 1];
    std::memcpy(bounds, in, sizeof(bounds));
    // Bounds must start at 0 and never fall, since each kind occupies the range between two
    // neighbours and the last bound is the total count.
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        if (bounds[k] < 0 || bounds[k + 1] < bounds[k])
            return false;
    }
    const std::size_t count = std::size_t(bounds[kShaderPropKindCount]);
    // Each entry needs 4 bytes of name and 4 of descriptor. Dividing the remaining size, rather
    // than multiplying the count, avoids overflow, and it ensures that valueSize below cannot wrap
    // around.
    if (bounds[0] != 0 || count > (size - 32) / 8)
        return false;
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    // The block is only read through these views.
    std::uint8_t* base = const_cast<std::uint8_t*>(in) + sizeof(m_Bounds);
    std::int32_t* names = reinterpret_cast<std::int32_t*>(base);
    std::uint32_t* descriptors = reinterpret_cast<std::uint32_t*>(base + count * 4);
    std::uint8_t* values = base + count * 8;
    const std::size_t valueSize = size - 32 - count * 8;
    m_Names.assign_external(names, names + count);
    m_Descriptors.assign_external(descriptors, descriptors + count);
    m_Values.assign_external(values, values + valueSize);
    std::memcpy(&m_ContentHash, in + size - 8, 4);
    std::memcpy(&m_LayoutHash, in + size - 4, 4);
    return true;
}

// Adds a zeroed entry at the end of its kind and returns its position in the whole sheet, or -1
// when the value buffer is full. Positions of later kinds move up by one, but indices within a
// kind do not change, which lets texture records keep vector indices. It does not look for an
// existing entry with the same id; that is up to the caller.
int ShaderPropertySheet::Append(int kind, std::int32_t id, std::uint32_t size, std::uint32_t arraySize,
                                std::uint32_t flags)
{
    const std::size_t offset = m_Values.size();
    // Only the start of the new value has to fit the offset bits, so its size plays no part in
    // this test.
    if (offset > kMaxValueOffset)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Property (%s) cannot be added: the property sheet's values are full (%u bytes).",
                      ShaderPropertyID::GetName(id), unsigned(kMaxValueOffset + 1));
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
        return -1;
    }
    Touch();
    const int position = m_Bounds[kind + 1];
    // Every bound after this kind moves up. With bounds 0, 2, 5 and a new entry of kind 0, they
    // become 0, 3, 6 and the entry goes in at position 2.
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_Bounds[k];
    // Inserted as ranges: the count-and-value form is ambiguous for integers.
    const std::uint32_t descriptor = (arraySize << kShaderPropArraySizeShift) | std::uint32_t(offset) | flags;
    m_Names.insert(m_Names.begin() + position, &id, &id + 1);
    // Grown (or first made) once it would be more than a quarter full.
    if (!m_Index.empty() && 4 * std::size_t(m_Bounds[kShaderPropKindCount]) <= m_Index.size())
        AddToIndex(kind, id, position - m_Bounds[kind]);
    else
        RebuildIndex();
    m_Descriptors.insert(m_Descriptors.begin() + position, &descriptor, &descriptor + 1);
    // The buffer may move when it grows, so pointers into values taken before an append must not
    // be used after it.
    m_Values.resize_initialized(offset + size, 0);
    return position;
}

// With kShaderPropFlagAppend the search is skipped, so the caller must know the id is new;
// otherwise the sheet gets a second entry for it. Returns the position in the sheet, or -1 when it
// could not be added.
int ShaderPropertySheet::SetFloat(std::int32_t id, std::uint32_t flags, float value)
{
    int position = (flags & kShaderPropFlagAppend) ? -1 : Find(kShaderPropFloat, id);
    // The colour mark is only ever added here: a later call without the flag still treats the
    // entry as a colour and converts its value.
    if (position >= 0 && (flags & kShaderPropFlagColor))
        m_Descriptors[position] |= kShaderPropColorBit;
    if (position < 0)
        position = Append(kShaderPropFloat, id, 4, 0, (flags & kShaderPropFlagColor) ? kShaderPropColorBit : 0);
    if (position < 0)
        return -1;
    if ((m_Descriptors[position] & kShaderPropColorBit) && IsLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(ValueOf(position), &value, 4);
    return position;
}

int ShaderPropertySheet::SetVector(std::int32_t id, const Vector4f& value, std::uint32_t flags)
{
    int position = (flags & kShaderPropFlagAppend) ? -1 : Find(kShaderPropVector, id);
    if (position >= 0 && (flags & kShaderPropFlagColor))
        m_Descriptors[position] |= kShaderPropColorBit;
    if (position < 0)
        position = Append(kShaderPropVector, id, 16, 0, (flags & kShaderPropFlagColor) ? kShaderPropColorBit : 0);
    if (position < 0)
        return -1;
    // The descriptor decides, not the flags of this call, so an entry marked as a colour earlier
    // is converted too. GetVectorValue reverses the conversion.
    const Vector4f stored = (m_Descriptors[position] & kShaderPropColorBit) && IsLinear() ? ColorToLinear(value) : value;
    std::memcpy(ValueOf(position), &stored, 16);
    return position;
}

// Changes one component in place. When the vector is not there yet, whole supplies the other
// three; flags matter only in that case, so an existing entry does not become a colour here.
void ShaderPropertySheet::SetVectorComponent(std::int32_t id, int component, const Vector4f& whole,
                                             std::uint32_t flags, float value)
{
    if (component < 0 || component > 3)
        return;
    int position = Find(kShaderPropVector, id);
    if (position < 0)
        position = SetVector(id, whole, flags & ~kShaderPropFlagAppend);
    if (position < 0)
        return;
    // Colour components are converted independently, so one can be replaced without reading the
    // others.
    if ((m_Descriptors[position] & kShaderPropColorBit) && IsLinear() && component < 3)
        value = GammaToLinearSpace(value);
    std::memcpy(ValueOf(position) + 4 * component, &value, 4);
}

int ShaderPropertySheet::SetMatrix(std::int32_t id, const Matrix4x4f& matrix, std::uint32_t flags)
{
    int position = (flags & kShaderPropFlagAppend) ? -1 : Find(kShaderPropMatrix, id);
    if (position < 0)
        position = Append(kShaderPropMatrix, id, 64, 0, 0);
    if (position < 0)
        return -1;
    std::memcpy(ValueOf(position), matrix.GetPtr(), 64);
    return position;
}

// Returns the index within the kind, unlike SetFloat, SetVector and SetMatrix, which return the
// position in the whole sheet. A null elements pointer writes zeros.
int ShaderPropertySheet::SetArray(std::int32_t id, int kind, const void* elements, int elementSize, int count)
{
    if (count <= 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix || elementSize <= 0)
        return -1;
    int position = Find(kind, id);
    int copied = count;
    if (position < 0)
    {
        int arraySize = count;
        if (count > kShaderPropMaxArraySize)
        {
            char message[256];
            std::snprintf(message, sizeof(message), "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                          ShaderPropertyID::GetName(id), count, kShaderPropMaxArraySize);
            ReportLogEntry(message, 0, "", 0, kLogModeWarning, 0);
            arraySize = kShaderPropMaxArraySize;
        }
        position = Append(kind, id, std::uint32_t(elementSize) * std::uint32_t(count), std::uint32_t(arraySize), 0);
        if (position < 0)
            return -1;
    }
    else
    {
        // The array size is fixed when the entry is first added. If that was 8, passing 10
        // elements writes 8 with a warning, while passing 3 overwrites the first three and leaves
        // the other five. An entry made by SetFloat, SetVector or SetMatrix has array size 0, so
        // nothing is written to it here.
        const int previous = int((m_Descriptors[position] >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask);
        if (previous < count)
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                          ShaderPropertyID::GetName(id), count, previous);
            ReportLogEntry(message, 0, "", 0, kLogModeWarning, 0);
            copied = previous;
        }
    }
    const std::size_t bytes = std::size_t(elementSize) * std::size_t(copied);
    if (elements != nullptr)
        std::memcpy(ValueOf(position), elements, bytes);
    else
        std::memset(ValueOf(position), 0, bytes);
    return position - m_Bounds[kind];
}

// Takes an index within the floats, not a position in the sheet, and undoes the conversion made by
// SetFloat, so callers see gamma values again. For an array it reads the first element.
float ShaderPropertySheet::GetFloatValue(int index) const
{
    const int position = m_Bounds[kShaderPropFloat] + index;
    float value;
    std::memcpy(&value, GetEntryValue(position), 4);
    if ((m_Descriptors[position] & kShaderPropColorBit) && IsLinear())
        value = LinearToGammaSpace(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVectorValue(int index) const
{
    const int position = m_Bounds[kShaderPropVector] + index;
    Vector4f value;
    std::memcpy(&value, GetEntryValue(position), 16);
    if ((m_Descriptors[position] & kShaderPropColorBit) && IsLinear())
        value = {LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w};
    return value;
}

// The pointer leads into the value buffer and is good only until the sheet next grows or is
// cleared.
const ShaderTextureRecord* ShaderPropertySheet::FindTexture(std::int32_t id) const
{
    const int position = Find(kShaderPropTexture, id);
    return position < 0 ? nullptr : reinterpret_cast<const ShaderTextureRecord*>(GetEntryValue(position));
}

// Adds the record and its three companions with neutral defaults. It returns the byte offset of
// the record in the value buffer, not a position: the offset stays fixed while positions move. The
// id must not be in the sheet yet, as no search is made.
int ShaderPropertySheet::AddTexture(std::int32_t id, const ShaderTextureDeclaration* declaration)
{
    const int position = Append(kShaderPropTexture, id, sizeof(ShaderTextureRecord), 0, 0);
    if (position < 0)
        return -1;
    ShaderTextureRecord record;
    if (declaration != nullptr)
    {
        record.entry.expectedDimension = declaration->requiredDimension;
        if (declaration->defaultTextureName != nullptr && declaration->defaultTextureName[0] != '\0')
            record.defaultName = ShaderPropertyID::Lookup(declaration->defaultTextureName);
    }
    std::memcpy(ValueOf(position), &record, sizeof(record));
    const int offset = int(m_Descriptors[position] & kShaderPropOffsetMask);
    WriteCompanion(position, kCompanionScaleOffset, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // The write before may have appended a vector and so moved the texture, which is why its
    // position is found again for each companion.
    WriteCompanion(Find(kShaderPropTexture, id), kCompanionTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    WriteCompanion(Find(kShaderPropTexture, id), kCompanionHDR, DefaultHDRDecode());
    return offset;
}

int ShaderPropertySheet::FindOrAddTexture(std::int32_t id)
{
    const int position = Find(kShaderPropTexture, id);
    if (position >= 0)
        return position;
    if (AddTexture(id, nullptr) < 0)
        return -1;
    // AddTexture returns an offset, and its companions may have shifted the entry, so the position
    // has to be looked up.
    return Find(kShaderPropTexture, id);
}

// Returns the position of the vector that goes with a texture, adding it on first use, or -1 if
// that fails. The record caches its index within the vectors, which stays valid because new
// vectors go to the end of their kind. The texture's own position may be out of date after this
// call.
int ShaderPropertySheet::Companion(int texturePosition, int which)
{
    // Positions move as vectors are added; the record's offset does not.
    const std::uint32_t recordOffset = m_Descriptors[texturePosition] & kShaderPropOffsetMask;
    std::int32_t index;
    // The three indices are read from byte 16 of the record, so this must match the layout of
    // ShaderTextureRecord. A negative index means the companion is not yet linked.
    std::memcpy(&index, m_Values.data() + recordOffset + 16 + 4 * which, 4);
    if (index >= 0)
        return m_Bounds[kShaderPropVector] + index;
    // For a texture named "_MainTex" the scale and offset vector is "_MainTex_ST". A vector
    // already set under that name is adopted and marked as a companion instead of being added
    // twice.
    const std::string name =
        std::string(ShaderPropertyID::GetName(m_Names[texturePosition])) + kCompanionSuffixes[which];
    const std::int32_t companionID = ShaderPropertyID::Lookup(name.c_str());
    int position = Find(kShaderPropVector, companionID);
    if (position >= 0)
        m_Descriptors[position] |= kShaderPropCompanionBit;
    else
        position = Append(kShaderPropVector, companionID, 16, 0, kShaderPropCompanionBit);
    if (position < 0)
        return -1;
    index = position - m_Bounds[kShaderPropVector];
    // Addressed through m_Values again because Append may have moved the buffer.
    std::memcpy(m_Values.data() + recordOffset + 16 + 4 * which, &index, 4);
    return position;
}

void ShaderPropertySheet::WriteCompanion(int texturePosition, int which, const Vector4f& value)
{
    const int position = Companion(texturePosition, which);
    if (position >= 0)
        std::memcpy(ValueOf(position), &value, 16);
}

// Values within 1e-6 of the neutral ones are snapped, but only as a pair: scale (1.0000005, 1)
// becomes (1, 1), while (1.0000005, 2) is stored as given.
void ShaderPropertySheet::WriteScaleOffset(int texturePosition, const float scale[2], const float offset[2])
{
    Vector4f value(scale[0], scale[1], offset[0], offset[1]);
    if (Near(value.x, 1.0f) && Near(value.y, 1.0f))
        value.x = value.y = 1.0f;
    if (Near(value.z, 0.0f) && Near(value.w, 0.0f))
        value.z = value.w = 0.0f;
    WriteCompanion(texturePosition, kCompanionScaleOffset, value);
}

// Unsets the texture but keeps the entry, its default name and its scale and offset. Lookups then
// pass on to the default name or the next sheet, because texture 0 counts as not set.
void ShaderPropertySheet::ClearTexture(int position, std::int32_t id)
{
    SetTextureProperty(TextureRecordOf(position)->entry, 0, 0, id);
    WriteCompanion(position, kCompanionTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    WriteCompanion(Find(kShaderPropTexture, id), kCompanionHDR, DefaultHDRDecode());
}

// Shared by the setters that take a Texture. deviceSize chooses whether the width and height in
// the texel size vector are the GPU's or those of the texture data; the texel steps in x and y
// come from the same calls in both cases.
void ShaderPropertySheet::AssignTexture(std::int32_t id, const Texture* texture, bool deviceSize)
{
    int position = FindOrAddTexture(id);
    if (position < 0)
        return;
    if (texture == nullptr)
    {
        ClearTexture(position, id);
        return;
    }
    const int width = deviceSize ? texture->GetGPUWidth() : texture->GetDataWidth();
    const int height = deviceSize ? texture->GetGPUHeight() : texture->GetDataHeight();
    SetTextureProperty(TextureRecordOf(position)->entry, texture->GetTextureID(), texture->GetDimension(), id);
    WriteCompanion(position, kCompanionTexelSize,
                   Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(width), float(height)));
    // Writing the texel size may have appended a vector, so the position is refreshed before the
    // next companion.
    position = Find(kShaderPropTexture, id);
    // The stored colour space affects decoding only when the project works in linear space;
    // otherwise 0 is passed.
    const int colorSpace = IsLinear() ? texture->GetStoredColorSpace() : 0;
    WriteCompanion(position, kCompanionHDR, GetTextureDecodeValues(texture->GetUsageMode(), colorSpace));
}

void ShaderPropertySheet::SetTexture(std::int32_t id, const Texture* texture)
{
    AssignTexture(id, texture, false);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(std::int32_t id, const Texture* texture, const float scale[2],
                                                    const float offset[2])
{
    AssignTexture(id, texture, false);
    SetTextureScaleOffset(id, scale, offset);
}

void ShaderPropertySheet::SetDeviceTexture(std::int32_t id, const Texture* texture, const float scale[2],
                                           const float offset[2])
{
    AssignTexture(id, texture, true);
    SetTextureScaleOffset(id, scale, offset);
}

void ShaderPropertySheet::SetTextureScaleOffset(std::int32_t id, const float scale[2], const float offset[2])
{
    const int position = FindOrAddTexture(id);
    if (position >= 0)
        WriteScaleOffset(position, scale, offset);
}

// Components 0 and 1 are the scale, 2 and 3 the offset. The other three are kept from the stored
// vector, or are the neutral (1, 1, 0, 0) if none is linked. The whole vector is written back, so
// the pairwise snapping applies here too.
void ShaderPropertySheet::SetTextureScaleOffsetComponent(std::int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int position = FindOrAddTexture(id);
    if (position < 0)
        return;
    float current[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const ShaderTextureRecord* record = TextureRecordOf(position);
    if (record->scaleOffsetIndex >= 0)
        std::memcpy(current, GetEntryValue(m_Bounds[kShaderPropVector] + record->scaleOffsetIndex), 16);
    current[component] = value;
    WriteScaleOffset(position, current, current + 2);
}

void ShaderPropertySheet::SetTextureInfo(std::int32_t id, const ShaderTextureInfo* info)
{
    int position = FindOrAddTexture(id);
    if (position < 0)
        return;
    if (info == nullptr || info->texture == 0)
    {
        ClearTexture(position, id);
        return;
    }
    SetTextureProperty(TextureRecordOf(position)->entry, info->texture, info->dimension, id);
    WriteCompanion(position, kCompanionTexelSize, info->texelSize);
    WriteCompanion(Find(kShaderPropTexture, id), kCompanionHDR, info->hdrDecode);
}

// For a bare texture id there is no Texture to ask, so the dimension is taken to be 2D and the
// decode values are the defaults. Texture id 0 clears the property.
void ShaderPropertySheet::SetTextureFromID(std::int32_t id, TextureID texture, int width, int height, float texelX,
                                           float texelY)
{
    int position = FindOrAddTexture(id);
    if (position < 0)
        return;
    if (texture == 0)
    {
        ClearTexture(position, id);
        return;
    }
    SetTextureProperty(TextureRecordOf(position)->entry, texture, kTexDim2D, id);
    WriteCompanion(position, kCompanionTexelSize, Vector4f(texelX, texelY, float(width), float(height)));
    WriteCompanion(Find(kShaderPropTexture, id), kCompanionHDR, DefaultHDRDecode());
}

// Leaves companions alone: a new entry gets a bare record and no vectors. They are added later by
// Companion if another setter needs them.
void ShaderPropertySheet::SetTextureIDAndDimension(std::int32_t id, TextureID texture, int dimension)
{
    int position = Find(kShaderPropTexture, id);
    if (position < 0)
    {
        position = Append(kShaderPropTexture, id, sizeof(ShaderTextureRecord), 0, 0);
        if (position < 0)
            return;
        const ShaderTextureRecord bare;
        std::memcpy(ValueOf(position), &bare, sizeof(bare));
    }
    SetTextureProperty(TextureRecordOf(position)->entry, texture, dimension, id);
}

// Replaces the whole record, companion indices included, so those must refer to vectors of this
// sheet. CopyTextureProperty is the way to bring a texture over from another sheet.
void ShaderPropertySheet::SetTextureRecord(std::int32_t id, const ShaderTextureRecord& record)
{
    const int position = FindOrAddTexture(id);
    if (position >= 0)
        std::memcpy(ValueOf(position), &record, sizeof(record));
}

// Copies a texture and its linked companions, or does nothing if the source has no such texture.
// Companion indices count the source's own vectors and mean nothing here, so they are reset to -1
// and Companion links them afresh by name.
void ShaderPropertySheet::CopyTextureProperty(std::int32_t id, const ShaderPropertySheet& source)
{
    const int sourcePosition = source.Find(kShaderPropTexture, id);
    if (sourcePosition < 0)
        return;
    ShaderTextureRecord record;
    std::memcpy(&record, source.GetEntryValue(sourcePosition), sizeof(record));
    const std::int32_t companions[3] = {record.scaleOffsetIndex, record.texelSizeIndex, record.hdrIndex};
    record.scaleOffsetIndex = record.texelSizeIndex = record.hdrIndex = -1;
    int position = Find(kShaderPropTexture, id);
    if (position < 0)
    {
        position = Append(kShaderPropTexture, id, sizeof(ShaderTextureRecord), 0, 0);
        if (position < 0)
            return;
    }
    std::memcpy(ValueOf(position), &record, sizeof(record));
    for (int which = 0; which < 3; ++which)
    {
        if (companions[which] < 0)
            continue;
        const int sourceVector = source.GetKindBegin(kShaderPropVector) + companions[which];
        // The vector bytes are copied as stored, without colour conversion, so the colour mark has
        // to come along for them to be read back the same way.
        const std::uint32_t bits = source.GetDescriptor(sourceVector) & (kShaderPropColorBit | kShaderPropCompanionBit);
        position = Find(kShaderPropTexture, id);
        const int target = Companion(position, which);
        if (target < 0)
            continue;
        m_Descriptors[target] = (m_Descriptors[target] & ~(kShaderPropColorBit | kShaderPropCompanionBit)) | bits;
        std::memcpy(ValueOf(target), source.GetEntryValue(sourceVector), 16);
    }
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    renderLoopWord = source.renderLoopWord;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    setPassStencilState = source.setPassStencilState;
    jobifiedRendering = source.jobifiedRendering;
    passChannels = source.passChannels;
}

namespace
{
ShaderPassContext* s_GlobalContext = nullptr;

// Fills result only on success, so a caller can go on searching with it after a failure. An empty
// slot or one of the wrong dimension does not qualify.
bool BuiltinTextureQualifies(std::int32_t id, int wantedDimension, ShaderTextureLookup& result)
{
    const BuiltinShaderParams* block = BuiltinBlock();
    const int index = int(std::uint32_t(id) & kBuiltinIndexMask);
    if (block == nullptr || index >= kBuiltinTextureCount)
        return false;
    const BuiltinTextureSlot& slot = block->textures[index];
    if (slot.texture == 0 || (wantedDimension != kTexDimAny && slot.dimension != wantedDimension))
        return false;
    result.texture = slot.texture;
    result.dimension = slot.dimension;
    result.source = PropertyLocation::BuiltinBlock;
    result.index = index;
    return true;
}
} // namespace

// Calling this again while the context exists has no effect. The object is built in labelled
// memory, so it must be ended by DestroyGlobalShaderPassContext, which runs the destructor and
// then frees it, and not by delete.
void CreateGlobalShaderPassContext()
{
    if (s_GlobalContext != nullptr)
        return;
    void* memory =
        LabelledAlloc(sizeof(ShaderPassContext), 16, kMemShader, kAllocateOptionNone, __FILE__, __LINE__);
    s_GlobalContext = new (memory) ShaderPassContext(kMemShader);
}

void DestroyGlobalShaderPassContext()
{
    if (s_GlobalContext == nullptr)
        return;
    s_GlobalContext->~ShaderPassContext();
    LabelledFree(s_GlobalContext, kMemShader);
    s_GlobalContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContext()
{
    return s_GlobalContext;
}

// Resolves a property without consulting a local sheet. User ids go to the global sheet, built-in
// ids to the device block. If nothing matches, value still points to an identity matrix or zeros,
// so callers can read it and must use source to tell whether it was found.
ShaderPropertyLookup LookupPropertyPastLocal(const ShaderPropertySheet* global, int kind, std::int32_t id)
{
    ShaderPropertyLookup result;
    // As an unsigned number, a user id lies below the first built-in bit, while -1 becomes the
    // largest value and falls through to the next test.
    if (std::uint32_t(id) < kBuiltinVectorPropertyBit)
    {
        if (global != nullptr && global->FindValue(kind, id, PropertyLocation::GlobalSheet, result))
            return result;
    }
    else if (id == -1)
        result.source = PropertyLocation::UnsetName;
    else
    {
        const int index = int(std::uint32_t(id) & kBuiltinIndexMask);
        const BuiltinShaderParams* block = BuiltinBlock();
        const std::uint32_t group = std::uint32_t(id) & kBuiltinPropertyKindMask;
        if (block != nullptr && kind == kShaderPropMatrix && group == kBuiltinCameraMatrixPropertyBit &&
            index < kBuiltinMatrixCount)
        {
            result.value = block->matrices[index].GetPtr();
            result.arraySize = GetBuiltinCameraMatrixParamArraySize(index);
            result.source = PropertyLocation::BuiltinBlock;
            result.index = index;
            return result;
        }
        // Floats may be read from built-in vectors as well, so any kind but matrix is accepted
        // here.
        if (block != nullptr && kind != kShaderPropMatrix && group == kBuiltinVectorPropertyBit &&
            index < kBuiltinVectorCount)
        {
            result.value = block->vectors[index];
            result.arraySize = GetBuiltinVectorParamArraySize(index);
            result.source = PropertyLocation::BuiltinBlock;
            result.index = index;
            return result;
        }
    }
    result.value = kind == kShaderPropMatrix ? s_IdentityMatrix.GetPtr() : s_ZeroVector;
    return result;
}

// Searches the built-in block for built-in ids, then the local and the global sheet. In each sheet
// the texture itself is tried before the built-in texture its record names as default. A texture
// of the wrong dimension does not end the search: if a cube is wanted and the local sheet has a 2D
// texture with no fitting default, a cube in the global sheet is returned.
ShaderTextureLookup LookupTextureProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          std::int32_t id, int wantedDimension)
{
    ShaderTextureLookup result;
    if (id != -1)
    {
        if (IsBuiltinID(id) && BuiltinTextureQualifies(id, wantedDimension, result))
            return result;
        const ShaderPropertySheet* sheets[2] = {local, global};
        for (int s = 0; s < 2; ++s)
        {
            if (sheets[s] == nullptr)
                continue;
            const int position = sheets[s]->Find(kShaderPropTexture, id);
            if (position < 0)
                continue;
            const auto* record = reinterpret_cast<const ShaderTextureRecord*>(sheets[s]->GetEntryValue(position));
            if (record->entry.texture != 0 &&
                (wantedDimension == kTexDimAny || record->entry.dimension == wantedDimension))
            {
                result.texture = record->entry.texture;
                result.dimension = record->entry.dimension;
                result.source = s == 0 ? PropertyLocation::LocalSheet : PropertyLocation::GlobalSheet;
                // For a sheet, index is the record's byte offset in the value buffer; for a
                // built-in texture it is the slot number.
                result.index = int(sheets[s]->GetDescriptor(position) & kShaderPropOffsetMask);
                return result;
            }
            if (IsBuiltinID(record->defaultName) && BuiltinTextureQualifies(record->defaultName, wantedDimension, result))
                return result;
        }
    }
    result = {};
    result.texture = GetDefaultTextureIDForDimension(wantedDimension);
    result.dimension = wantedDimension;
    result.source = PropertyLocation::Missing;
    return result;
}

// Handle 0 counts as not set, so a local entry with 0 does not hide a buffer in the global sheet.
// The value pointer is never null: without a match it points to a static zero.
ShaderPropertyLookup LookupBufferProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          std::int32_t id)
{
    ShaderPropertyLookup result;
    result.value = &s_ZeroBuffer;
    if (id == -1)
    {
        result.source = PropertyLocation::UnsetName;
        return result;
    }
    const ShaderPropertySheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int position = sheets[s]->Find(kShaderPropBuffer, id);
        if (position < 0)
            continue;
        std::uint32_t handle;
        std::memcpy(&handle, sheets[s]->GetEntryValue(position), 4);
        if (handle == 0)
            continue;
        result.value = sheets[s]->GetEntryValue(position);
        result.source = s == 0 ? PropertyLocation::LocalSheet : PropertyLocation::GlobalSheet;
        result.index = int(sheets[s]->GetDescriptor(position) & kShaderPropOffsetMask);
        return result;
    }
    return result;
}

GfxTextureBinding MakeTextureBinding(const ShaderTextureRecord& record, int bindingIndex, int samplerIndex)
{
    GfxTextureBinding binding;
    binding.textureUnit = bindingIndex;
    binding.samplerUnit = samplerIndex;
    binding.texture = record.entry.texture != 0 ? record.entry.texture
                                                : GetDefaultTextureIDForDimension(record.entry.dimension);
    return binding;
}

namespace
{
// Passes the pointer on without copying the floats, so the result is valid only while the sheet or
// built-in block it came from is unchanged.
PropertyValues ToValues(const ShaderPropertyLookup& lookup)
{
    PropertyValues values;
    values.values = static_cast<const float*>(lookup.value);
    values.count = lookup.arraySize;
    values.location = lookup.source;
    return values;
}
} // namespace

PropertyValues ShaderPropertySheetSource::LookupFloats(std::int32_t name) const
{
    return ToValues(LookupFloatProperty(m_Local, m_Global, name));
}

PropertyValues ShaderPropertySheetSource::LookupVectors(std::int32_t name) const
{
    return ToValues(LookupVectorProperty(m_Local, m_Global, name));
}

PropertyValues ShaderPropertySheetSource::LookupMatrices(std::int32_t name) const
{
    return ToValues(LookupMatrixProperty(m_Local, m_Global, name));
}

// The fallback texture is returned along with its location, so a caller can bind it and still see
// from Missing that nothing was set.
PropertyTexture ShaderPropertySheetSource::LookupTexture(std::int32_t name, int dimension) const
{
    const ShaderTextureLookup lookup = LookupTextureProperty(m_Local, m_Global, name, dimension);
    return {lookup.texture, lookup.source};
}

PropertyBuffer ShaderPropertySheetSource::LookupBuffer(std::int32_t name) const
{
    const ShaderPropertyLookup lookup = LookupBufferProperty(m_Local, m_Global, name);
    std::uint32_t value;
    std::memcpy(&value, lookup.value, 4);
    return {value, lookup.source};
}

namespace
{
// Only what the sheet holds counts as found.
class SheetAloneSource final : public GpuProgramPropertySource
{
public:
    explicit SheetAloneSource(const ShaderPropertySheet& sheet) : m_Sheet(&sheet) {}

    PropertyValues LookupFloats(std::int32_t name) const override
    {
        return Own(ToValues(LookupFloatProperty(m_Sheet, nullptr, name)));
    }
    PropertyValues LookupVectors(std::int32_t name) const override
    {
        return Own(ToValues(LookupVectorProperty(m_Sheet, nullptr, name)));
    }
    PropertyValues LookupMatrices(std::int32_t name) const override
    {
        return Own(ToValues(LookupMatrixProperty(m_Sheet, nullptr, name)));
    }
    PropertyTexture LookupTexture(std::int32_t name, int dimension) const override
    {
        // With no global sheet given, the lookup can still end in a built-in or default texture,
        // so anything whose source is not the sheet itself is turned into an empty result.
        const ShaderTextureLookup lookup = LookupTextureProperty(m_Sheet, nullptr, name, dimension);
        if (lookup.source != PropertyLocation::LocalSheet)
            return PropertyTexture{};
        return {lookup.texture, lookup.source};
    }
    PropertyBuffer LookupBuffer(std::int32_t name) const override
    {
        const ShaderPropertyLookup lookup = LookupBufferProperty(m_Sheet, nullptr, name);
        if (lookup.source != PropertyLocation::LocalSheet)
            return PropertyBuffer{};
        std::uint32_t value;
        std::memcpy(&value, lookup.value, 4);
        return {value, lookup.source};
    }

private:
    // Drops the zero and identity fallbacks as well as built-in values, which would otherwise
    // arrive with a usable pointer and look like found ones.
    static PropertyValues Own(const PropertyValues& values)
    {
        return values.location == PropertyLocation::LocalSheet ? values : PropertyValues{};
    }

    const ShaderPropertySheet* m_Sheet;
};
} // namespace

// The source lives on the stack for the length of the call and refers to the sheet by pointer, so
// use must not keep its address for later.
void UseSheetAloneAsPropertySource(const ShaderPropertySheet& sheet, SheetPropertySourceUser use, void* user)
{
    const SheetAloneSource source(sheet);
    use(source, user);
}
