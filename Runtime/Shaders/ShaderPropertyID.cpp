/*
 * Hands out integer ids for shader property names and shader tags from two separate registries,
 * each behind its own lock. A property name gets either a built-in id or the next user index, and
 * is registered when first seen. Names passed to Init before the registry exists wait in a queue
 * that InitShaderPropertyNames resolves. Tags ignore case and need no start-up call, since the
 * first lookup seeds their table.
 */
#include "Runtime/Shaders/ShaderPropertyID.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* kNotInitialized = "<noninit>";
constexpr std::uint32_t kIndexMask = 0x3FFFFFFFu;

struct PendingName
{
    // Written only when the queue is resolved, so the variable and the name text must both still
    // exist then.
    std::int32_t* id;
    const char* name;
};

// Names queued by static initialisers. Function-local so that it exists
// whichever static initialiser runs first; it grows as needed.
std::vector<PendingName>& PendingNames()
{
    static std::vector<PendingName> s_Pending;
    return s_Pending;
}

struct PropertyRegistry
{
    // Keys point at the owned copies below (or at the user table's copies).
    std::map<std::string_view, std::int32_t> names;
    // A user property's id is its index here, so entries must not be removed or reordered. The
    // strings belong to ownedCopies, through which they are freed.
    dynamic_array<char*> userNames{kMemDynamicArray};
    dynamic_array<char*> ownedCopies{kMemShader};
};

Mutex s_RegistryLock;
PropertyRegistry* s_Registry = nullptr;

char* CopyName(const char* name)
{
    const std::size_t length = std::strlen(name);
    char* copy = static_cast<char*>(LabelledAlloc(length + 1, 16, kMemShader, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, name, length + 1);
    return copy;
}

std::int32_t ResolveLocked(PropertyRegistry& registry, const char* name)
{
    auto found = registry.names.find(name);
    if (found != registry.names.end())
        return found->second;
    // The map keys are views, so the name is copied before it is stored. Built-in names are copied
    // too but take no user index: on an empty registry, a user name, a built-in and another user
    // name get 0, the built-in id and 1.
    char* copy = CopyName(name);
    registry.ownedCopies.push_back(copy);
    std::int32_t id = -1;
    if (!FindBuiltinShaderPropertyID(name, id))
    {
        id = std::int32_t(registry.userNames.size());
        registry.userNames.push_back(copy);
    }
    registry.names.emplace(std::string_view(copy), id);
    return id;
}

std::int32_t ResolveForPrograms(const char* name)
{
    return ShaderPropertyID::Lookup(name);
}

const int s_PropertyNamesRegistered =
    RegisterInitCleanupStatic(0, &InitShaderPropertyNames, &CleanupShaderPropertyNames, 0, nullptr);

// The shader runtime's own start-up (tags, then the keyword map).
const int s_ShaderRuntimeRegistered =
    RegisterInitCleanupStatic(0, &InitShaderRuntime, &CleanupShaderRuntime, 0, nullptr);

} // namespace

void ShaderPropertyID::Init(std::int32_t& id, const char* name)
{
    Mutex::AutoLock lock(s_RegistryLock);
    if (s_Registry == nullptr)
    {
        PendingNames().push_back({&id, name});
        return;
    }
    id = ResolveLocked(*s_Registry, name);
}

std::int32_t ShaderPropertyID::Lookup(const char* name)
{
    Mutex::AutoLock lock(s_RegistryLock);
    // Unlike Init, there is no variable to fill in later, so an early call yields -1 and queues
    // nothing.
    if (s_Registry == nullptr)
        return -1;
    return ResolveLocked(*s_Registry, name);
}

const char* ShaderPropertyID::GetName(std::int32_t id)
{
    if (id == -1)
        return kNotInitialized;
    const std::uint32_t bits = std::uint32_t(id) & kBuiltinPropertyKindMask;
    const int index = int(std::uint32_t(id) & kIndexMask);
    const char* name = nullptr;
    if (bits == kBuiltinCameraMatrixPropertyBit)
        name = GetBuiltinCameraMatrixParamName(index);
    else if (bits == kBuiltinTexturePropertyBit)
        name = GetBuiltinTextureParamName(index);
    else if (bits == kBuiltinVectorPropertyBit)
        name = GetBuiltinVectorParamName(index);
    else
    {
        Mutex::AutoLock lock(s_RegistryLock);
        // The cast turns a negative id into a huge number, so this one comparison guards both
        // ends.
        if (s_Registry != nullptr && std::size_t(id) < s_Registry->userNames.size())
            name = s_Registry->userNames[std::size_t(id)];
    }
    return name != nullptr ? name : kNotInitialized;
}

std::int32_t ShaderPropertyID::FromNameHash(std::uint32_t hash)
{
    Mutex::AutoLock lock(s_RegistryLock);
    if (s_Registry == nullptr)
        return -1;
    std::int32_t result = -1;
    // The map is keyed by name, so a hash needs a full scan. The scan does not stop at a match: if
    // two names share a hash, the last in name order wins. Only 28 bits are compared, so a hash
    // with any of its top four bits set finds nothing.
    for (const auto& [name, id] : s_Registry->names)
    {
        if ((ComputeCRC32(name.data(), name.size()) & 0x0FFFFFFFu) == hash)
            result = id;
    }
    return result;
}

std::uint32_t ShaderPropertyNameHash(const char* name)
{
    return ComputeCRC32(name, std::strlen(name)) & 0x0FFFFFFFu;
}

void InitShaderPropertyNames(void*)
{
    // Comes first because ResolveLocked asks for a built-in id for each queued name.
    InitBuiltinParamNames();
    std::vector<PendingName> pending;
    {
        Mutex::AutoLock lock(s_RegistryLock);
        if (s_Registry != nullptr)
            return;
        s_Registry = new PropertyRegistry;
        // Done under the lock that Init takes, so each name is either in this batch or resolved
        // directly by its own call.
        pending.swap(PendingNames());
        for (const PendingName& entry : pending)
            *entry.id = ResolveLocked(*s_Registry, entry.name);
    }
    SetShaderPropertyNameResolver(&ResolveForPrograms);
    SetSheetPropertySourceAdapter(&UseSheetAloneAsPropertySource);
}

void CleanupShaderPropertyNames(void*)
{
    SetShaderPropertyNameResolver(nullptr);
    SetSheetPropertySourceAdapter(nullptr);
    {
        Mutex::AutoLock lock(s_RegistryLock);
        if (s_Registry == nullptr)
            return;
        for (char* copy : s_Registry->ownedCopies)
            LabelledFree(copy, kMemShader);
        delete s_Registry;
        s_Registry = nullptr;
    }
    CleanupBuiltinParamNames();
}

namespace
{
// With case ignored, "LightMode" and "LIGHTMODE" are one tag; GetShaderTagName returns the
// spelling registered first.
struct TagLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

// Seeded in this order: shaders and passes rely on these numbers.
constexpr const char* kSeededTags[] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

Mutex s_TagLock;
std::map<std::string, ShaderTagID, TagLess>* s_Tags = nullptr;

ShaderTagID AddTagLocked(const char* tag)
{
    if (s_Tags == nullptr)
    {
        s_Tags = new std::map<std::string, ShaderTagID, TagLess>;
        // The size is read before the insertion, so ids run from 0: LIGHTMODE 0, Vertex 3,
        // PASSFLAGS 12, and the first new tag gets 13. Two seeds differing only in case would
        // shift all later numbers.
        for (const char* seeded : kSeededTags)
            s_Tags->emplace(seeded, ShaderTagID(s_Tags->size()));
    }
    auto found = s_Tags->find(tag);
    if (found != s_Tags->end())
        return found->second;
    const ShaderTagID id = ShaderTagID(s_Tags->size());
    s_Tags->emplace(tag, id);
    return id;
}
} // namespace

ShaderTagID GetShaderTagID(const char* tag)
{
    Mutex::AutoLock lock(s_TagLock);
    return AddTagLocked(tag);
}

std::string GetShaderTagName(ShaderTagID id)
{
    Mutex::AutoLock lock(s_TagLock);
    if (s_Tags != nullptr)
    {
        for (const auto& [name, tagID] : *s_Tags)
        {
            if (tagID == id)
                return name;
        }
    }
    return "<unknown tag>";
}

void InitShaderTags()
{
    Mutex::AutoLock lock(s_TagLock);
    // Any seeded tag would do: the call builds the table first and then simply finds this one.
    if (s_Tags == nullptr)
        AddTagLocked(kSeededTags[0]);
}

void CleanupShaderTags()
{
    Mutex::AutoLock lock(s_TagLock);
    // A later lookup seeds a new table. Seeded tags get the same numbers again, but others are
    // numbered by order of arrival, so ids held from before may not match.
    delete s_Tags;
    s_Tags = nullptr;
}
