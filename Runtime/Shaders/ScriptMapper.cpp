/*
 * Resolves shader names to shader objects for the rest of the engine. A lookup tries the exact
 * name in the name index, then translates an old name through a table built on first use and tries
 * once more. The name index is derived from the reference-to-name map, which is the part that gets
 * serialized, so code that changes that map has to keep the index in step. The search used during
 * shader builds either goes through a given list of instance ids or asks the manager, and builds
 * the shader it is about to return while keeping the current shader name intact.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace
{
// Shaders carrying all these hide flags lose a tie of names.
constexpr int kHiddenShaderFlags = 61;

// Both pointers refer to string literals, so the lookup table can keep them without copying.
struct LegacyName
{
    const char* oldName;
    const char* currentName;
};

// Old names whose current name is the old one under "Legacy Shaders/".
constexpr const char* kMovedToLegacy[] = {
    "Diffuse",
    "Bumped Specular",
    "Bumped Diffuse",
    "VertexLit",
    "Parallax Specular",
    "Parallax Diffuse",
    "Specular",
    "Diffuse Detail",
    "Decal",
    "Reflective/Bumped Diffuse",
    "Reflective/VertexLit",
    "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse",
    "Reflective/Specular",
    "Reflective/Diffuse",
    "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular",
    "Reflective/Bumped Unlit",
    "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular",
    "Self-Illumin/Parallax Diffuse",
    "Self-Illumin/Specular",
    "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular",
    "Self-Illumin/VertexLit",
    "Transparent/Bumped Diffuse",
    "Transparent/VertexLit",
    "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse",
    "Transparent/Specular",
    "Transparent/Diffuse",
    "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit",
    "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse",
    "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse",
    "Lightmapped/VertexLit",
    "Lightmapped/Diffuse",
    "Lightmapped/Specular",
    "Lightmapped/Bumped Diffuse",
    "Lightmapped/Bumped Specular",
    "Diffuse Fast",
};

// Renames that the "Legacy Shaders/" prefix alone cannot produce. The leading space in names such
// as " Diffuse" is part of the key: "Diffuse" without it is answered by the moved list.
constexpr LegacyName kRenamed[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// Current names of the moved rows, built once ("Legacy Shaders/" + old).
const std::string* MovedNames()
{
    // The array is never freed, so the character pointers handed out from it stay valid until the
    // program ends.
    static const auto* s_Names = [] {
        auto* names = new std::string[std::size(kMovedToLegacy)];
        for (std::size_t i = 0; i < std::size(kMovedToLegacy); ++i)
            names[i] = std::string("Legacy Shaders/") + kMovedToLegacy[i];
        return names;
    }();
    return s_Names;
}

// Keeps the name of the shader being built across nested builds.
class CurrentShaderNameScope
{
public:
    // Restoring in the destructor covers every way out of the scope. The name is held as a
    // separate string because a nested build sets the current name to its own.
    CurrentShaderNameScope() : m_Saved(GetCurrentShaderName()) {}
    ~CurrentShaderNameScope() { SetCurrentShaderName(m_Saved.c_str()); }
    // A copy would restore the name a second time, at whatever later moment it died.
    CurrentShaderNameScope(const CurrentShaderNameScope&) = delete;
    CurrentShaderNameScope& operator=(const CurrentShaderNameScope&) = delete;

private:
    std::string m_Saved;
};

// Returning before the scope object is made saves copying the name when there is nothing to build.
// A shader in the middle of its own build has already cleared its flag, so a fallback chain
// leading back to it ends here.
void EnsureShaderParsed(Shader& shader)
{
    if (!shader.NeedsRebuild())
        return;
    CurrentShaderNameScope keep;
    shader.EnsureParsed();
}
} // namespace

const char* FindLegacyShaderName(const char* name)
{
    // The map is searched with a string_view, which cannot be made from a null pointer.
    if (name == nullptr)
        return nullptr;
    // Every failed lookup of a shader by name asks here, so the two tables
    // are indexed once; an old name in both keeps the moved row's answer.
    static const auto* s_Current = [] {
        // Keys and values point at literals or at the strings of MovedNames, which live as long as
        // the program, so callers may keep the result and must not free it. emplace leaves an
        // existing key alone, which is why the moved rows go in first.
        auto* current = new std::unordered_map<std::string_view, const char*>();
        for (std::size_t i = 0; i < std::size(kMovedToLegacy); ++i)
            current->emplace(kMovedToLegacy[i], MovedNames()[i].c_str());
        for (const LegacyName& row : kRenamed)
            current->emplace(row.oldName, row.currentName);
        return current;
    }();
    // One step of translation is enough: "Alpha/Glossy" gives "Legacy
    // Shaders/Transparent/Specular" directly. A name that is already current gives null.
    const auto it = s_Current->find(name);
    return it != s_Current->end() ? it->second : nullptr;
}

void NameToObjectMap::Add(PPtr<Shader> shader, const std::string& name)
{
    // The name index grows only when the reference was new; otherwise a second Add of one shader
    // under another name would leave an index entry that the main map does not have.
    if (m_ObjectToName.insert({shader, name}).second)
        m_NameToObject.insert({name, shader});
}

void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameToObject.clear();
}

void NameToObjectMap::RebuildNameIndex()
{
    // Walking the main map puts shaders of one name in ascending instance id order, while Add
    // leaves them in order of arrival. Find settles ties by this order.
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.insert({name, shader});
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    const auto [first, last] = m_NameToObject.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        // A reference that does not resolve is passed over, so it cannot hide another shader of
        // the same name.
        Shader* shader = it->second.Dereference();
        if (shader == nullptr)
            continue;
        // The first resolved shader is taken whatever its flags, and later ones replace it unless
        // they carry every bit of 61. With flags 61, 0, 61 the second wins; with 0, 0 the last
        // wins; if all are hidden the first stays.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            result = shader;
    }
    return result;
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        ObjectToName read;
        transfer.Transfer(read, "m_ObjectToName");
        m_ObjectToName.clear();
        // A repeated reference keeps its first name.
        for (const auto& entry : read)
            m_ObjectToName.insert(entry);
        // The name index is not in the data, so it has to be derived again after each read.
        RebuildNameIndex();
    }
    else
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        {
            if (transfer.IsWritingBack())
            {
                // Writing back changes the ids inside the keys in place, which can break the order
                // the map relies on. Keys 10 and 20 remapped to 7 and 3 would sit as 7, 3;
                // inserting them into a fresh map sorts them again. If two keys become equal, the
                // first one visited keeps its name.
                ObjectToName remapped;
                for (const auto& entry : m_ObjectToName)
                    remapped.insert(entry);
                m_ObjectToName.swap(remapped);
                RebuildNameIndex();
            }
        }
    }
}

ScriptMapper::ScriptMapper(MemoryLabel label) : GlobalGameManager(label) {}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The exact name goes first, so a shader that really carries an old name is preferred to the
    // renamed one.
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    const char* current = FindLegacyShaderName(name.c_str());
    return current != nullptr ? m_Shaders.Find(current) : nullptr;
}

// When the option bit is set and preloading is off, m_Shaders is passed over and the names already
// held stay untouched.
template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided with the value held before this transfer.
    if ((transfer.GetFlags() & kDontLoadShadersOption) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    // A plain flag holds no reference, so the remapping pass has nothing to do here.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

ORVAN_IMPLEMENT_SERIALIZE(ScriptMapper)
template void ScriptMapper::Transfer(StreamWriteTransfer&);
// Transfer is a template defined in a source file, so a further transfer type used from elsewhere
// needs its own line here.
template void ScriptMapper::Transfer(StreamReadTransfer&);
template void ScriptMapper::Transfer(ReferenceRemapTransfer&);
template void ScriptMapper::Transfer(TypeTreeBuildTransfer&);
template void ScriptMapper::Transfer(StreamReadSwapTransfer&);
template void ScriptMapper::Transfer(TypeTreeReadTransfer&);

ScriptMapper* GetScriptMapper()
{
    // The cast yields null both for an empty slot and for a manager of another type.
    return dynamic_cast<ScriptMapper*>(GetGlobalManager(ManagerContext::kScriptMapper));
}

// The name must not be null, since both paths compare it with or turn it into a std::string. A
// shader found in list-only mode is not recorded, being in the list already.
Shader* FindShaderRecordingDependencyOfMapper(const char* name, dynamic_array<std::int32_t>* searchList,
                                              bool searchListOnly)
{
    CurrentShaderNameScope keep;
    Shader* found = nullptr;
    if (searchListOnly)
    {
        if (searchList == nullptr)
            return nullptr;
        const char* current = FindLegacyShaderName(name);
        for (std::int32_t id : *searchList)
        {
            Shader* shader = PPtr<Shader>(id).Dereference();
            if (shader == nullptr)
                continue;
            // The parsed name is set by the build, so the shader has to be built before it can be
            // compared.
            EnsureShaderParsed(*shader);
            const std::string& parsed = shader->GetParsedName();
            // List order decides here, not exactness: for "Diffuse", a shader parsed as "Legacy
            // Shaders/Diffuse" wins if it stands before one parsed as "Diffuse".
            if (parsed == name || (current != nullptr && parsed == current))
            {
                found = shader;
                break;
            }
        }
        return found;
    }
    ScriptMapper* mapper = GetScriptMapper();
    found = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    if (found == nullptr)
        return nullptr;
    EnsureShaderParsed(*found);
    // Each id is recorded once, and a null list simply means that nothing is recorded.
    if (searchList != nullptr &&
        std::find(searchList->begin(), searchList->end(), found->GetInstanceID()) == searchList->end())
        searchList->push_back(found->GetInstanceID());
    return found;
}

void RegisterScriptMapperClass()
{
    RegisterEngineClassCallbacks(ScriptMapper::kClassID, &ObjectClass<ScriptMapper>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
