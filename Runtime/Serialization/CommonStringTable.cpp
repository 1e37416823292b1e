/*
 * Maps text to the equal name inside kCommonStringBuffer, so that names can be compared or stored
 * by position. The holder object builds the hash table at start-up, and the constructor files a
 * pointer to each string of the buffer under its hash. FindCommonString asks the table while there
 * is one and otherwise walks the buffer itself; both routes end at the same pointer.
 * GetCommonStringOffset turns that pointer into the stored form.
 */
#include "Runtime/Serialization/CommonStringTable.h"

#include "Runtime/Core/Utilities/InitCleanup.h"

#include <cstring>

// Files store offsets into this block, so its bytes are part of the format:
// the names in this order, each with its terminator, then one more NUL (the
// empty string at offset 1042). The literal supplies that last NUL.
const char kCommonStringBuffer[kCommonStringBufferSize] =
    "AABB\0" "AnimationClip\0" "AnimationCurve\0" "AnimationState\0"
    "Array\0" "Base\0" "BitField\0" "bitset\0"
    "bool\0" "char\0" "ColorRGBA\0" "Component\0"
    "data\0" "deque\0" "double\0" "dynamic_array\0"
    "FastPropertyName\0" "first\0" "float\0" "Font\0"
    "GameObject\0" "Generic Mono\0" "GradientNEW\0" "GUID\0"
    "GUIStyle\0" "int\0" "list\0" "long long\0"
    "map\0" "Matrix4x4f\0" "MdFour\0" "MonoBehaviour\0"
    "MonoScript\0" "m_ByteSize\0" "m_Curve\0" "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0" "m_Enabled\0" "m_ExtensionPtr\0" "m_GameObject\0"
    "m_Index\0" "m_IsArray\0" "m_IsStatic\0" "m_MetaFlag\0"
    "m_Name\0" "m_ObjectHideFlags\0" "m_PrefabInternal\0" "m_PrefabParentObject\0"
    "m_Script\0" "m_StaticEditorFlags\0" "m_Type\0" "m_Version\0"
    "Object\0" "pair\0" "PPtr<Component>\0" "PPtr<GameObject>\0"
    "PPtr<Material>\0" "PPtr<MonoBehaviour>\0" "PPtr<MonoScript>\0" "PPtr<Object>\0"
    "PPtr<Prefab>\0" "PPtr<Sprite>\0" "PPtr<TextAsset>\0" "PPtr<Texture>\0"
    "PPtr<Texture2D>\0" "PPtr<Transform>\0" "Prefab\0" "Quaternionf\0"
    "Rectf\0" "RectInt\0" "RectOffset\0" "second\0"
    "set\0" "short\0" "size\0" "SInt16\0"
    "SInt32\0" "SInt64\0" "SInt8\0" "staticvector\0"
    "string\0" "TextAsset\0" "TextMesh\0" "Texture\0"
    "Texture2D\0" "Transform\0" "TypelessData\0" "UInt16\0"
    "UInt32\0" "UInt64\0" "UInt8\0" "unsigned int\0"
    "unsigned long long\0" "unsigned short\0" "vector\0" "Vector2f\0"
    "Vector3f\0" "Vector4f\0" "m_ScriptingClassIdentifier\0";

static_assert(sizeof(kCommonStringBuffer) == 1043);

namespace
{
StaticObjectHolder<CommonStringTable> s_CommonStringTable(kMemString);
// This int exists for the side effect of its initializer. It must stay below the holder, because
// objects of one source file are initialized in the order of their definitions.
int s_CommonStringTableSetUp =
    s_CommonStringTable.SetUp("Serialization", "CommonStringTable", StaticObjectMode::BuildOnInit, 0);
}

// Traced for "int": 0x69, then 0x690 + 0x6E = 0x6FE, then 0x6FE0 + 0x74 = 0x7054, which the table
// files in bucket 28756 % 19 = 9.
std::uint32_t CommonStringHash(const char* text)
{
    std::uint32_t h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
    {
        // The bytes count as signed chars: a byte above 0x7F subtracts.
        h = (h << 4) + std::uint32_t(std::int32_t(*p));
        // Folds the top four bits into bits 4 to 7 and then clears them, so h stays below 2^28 and
        // the next shift by four loses nothing.
        const std::uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

CommonStringTable::CommonStringTable()
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(kMemString);
    const char* p = kCommonStringBuffer;
    const char* end = kCommonStringBuffer + kCommonStringBufferSize;
    while (p < end)
    {
        const std::uint32_t hash = CommonStringHash(p);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, p});
        // Steps over the name and its terminator: "AABB" moves p from offset 0 to 5. The last lap
        // starts at 1042, adds one and ends the loop exactly at 1043.
        p += std::strlen(p) + 1;
    }
}

const char* CommonStringTable::Lookup(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (IsCommonString(name))
        return name;
    const std::uint32_t hash = CommonStringHash(name);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        // Different names can share a bucket, so the full hash is compared first and strcmp runs
        // only when it matches.
        if (entry.hash == hash && std::strcmp(entry.name, name) == 0)
            return entry.name;
    }
    return nullptr;
}

const CommonStringTable* GetCommonStringTable()
{
    return s_CommonStringTable.Get();
}

const char* FindCommonString(const char* name)
{
    if (const CommonStringTable* table = GetCommonStringTable())
        return table->Lookup(name);
    if (name == nullptr)
        return nullptr;
    if (IsCommonString(name))
        return name;
    // Before start-up built the table (or after shutdown freed it).
    for (const char* p = kCommonStringBuffer; p < kCommonStringBuffer + kCommonStringBufferSize; p += std::strlen(p) + 1)
    {
        if (std::strcmp(p, name) == 0)
            return p;
    }
    return nullptr;
}

std::uint32_t GetCommonStringOffset(const char* name)
{
    const char* common = FindCommonString(name);
    // Offsets stop at 1042, so they never touch the flag bit and no valid result equals
    // 0xFFFFFFFF. "AnimationClip" follows the five bytes of "AABB" and gives 0x80000005.
    return common != nullptr ? std::uint32_t(common - kCommonStringBuffer) | 0x80000000u : 0xFFFFFFFFu;
}
