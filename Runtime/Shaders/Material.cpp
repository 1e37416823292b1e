/*
 * Keeps a material in two forms: saved values keyed by property id, which survive a shader change
 * and are what gets serialized, and a reference-counted block with the property sheet, keywords,
 * tags and hashes that drawing reads. BuildProperties makes the sheet from the shader's defaults
 * with the saved values laid over them. Setters update both forms and mark the block stale when a
 * hash depends on the property; the hashes are redone when the block is next acquired or a pass is
 * set. Setters reach the block through PrivateData, which first copies it if somebody else holds
 * it too.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

std::int32_t kSLPropStereoGlobals = -1;
std::int32_t kSLPropStereoGlobalsLeftRight = -1;
std::int32_t kSLPropStereoEyeIndex = -1;
std::int32_t kSLPropEyeIndexLeft = -1;
std::int32_t kSLPropEyeIndexRight = -1;
std::int32_t kSLPropDrawCallInfo = -1;

namespace
{
// Plain pointers to engine objects; CleanupBuiltinMaterials forgets them without destroying
// anything.
Material* s_DefaultMaterial = nullptr;
Material* s_DefaultStandardMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
// Installed by the procedural-material folder when its classes register.
MaterialCloneFunction s_CloneFunction = nullptr;
constexpr int kProceduralMaterialClassID = 185;

constexpr int kBuiltinHideFlags = 61;

// Runs during static initialization; the bool exists to give the lambda a place to run. The ids
// above have constant initializers, so their -1 is in place before this and cannot overwrite a
// result afterwards.
[[maybe_unused]] const bool s_PropertyIdsQueued = [] {
    ShaderPropertyID::Init(kSLPropStereoGlobals, "OrvanStereoGlobals");
    ShaderPropertyID::Init(kSLPropStereoGlobalsLeftRight, "OrvanStereoGlobals_LeftRight");
    ShaderPropertyID::Init(kSLPropStereoEyeIndex, "OrvanStereoEyeIndex");
    ShaderPropertyID::Init(kSLPropEyeIndexLeft, "OrvanEyeIndex_Left");
    ShaderPropertyID::Init(kSLPropEyeIndexRight, "OrvanEyeIndex_Right");
    ShaderPropertyID::Init(kSLPropDrawCallInfo, "OrvanDrawCallInfo");
    return true;
}();

Shader* ResolveShader(std::int32_t id)
{
    return PPtr<Shader>(id).Dereference();
}

// Accepts null, so callers can chain it to a failed lookup and test one result.
Quillmark::RuntimeShader* RuntimeOf(Shader* shader)
{
    return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

// Restores a context's keywords whatever way the application leaves.
class KeywordScope
{
public:
    // The old set is saved in the initializer list, before the bits are merged. A context with
    // bits 01 and added bits 10 works with 11 inside the scope and returns to 01.
    KeywordScope(ShaderPassContext& context, const ShaderKeywordSet& added)
        : m_Context(context), m_Saved(context.keywords)
    {
        context.keywords.m_Bits[0] |= added.m_Bits[0];
        context.keywords.m_Bits[1] |= added.m_Bits[1];
    }
    ~KeywordScope() { m_Context.keywords = m_Saved; }
    KeywordScope(const KeywordScope&) = delete;
    KeywordScope& operator=(const KeywordScope&) = delete;

private:
    // Held by reference, so the context must outlive the scope.
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// The serialized key of a saved entry: names sort byte-wise, so the written
// order does not depend on the order ids were assigned in.
struct FastPropertyName
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
    bool operator<(const FastPropertyName& other) const { return name < other.name; }
};

// Stored form of one texture slot. ToSerialized and FromSerialized convert between it and
// OrvanTexEnv, which holds a bare instance id in place of the reference.
struct SerializedTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    static const char* GetTypeString() { return "OrvanTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

template <class Value>
using NamedMap = std::map<FastPropertyName, Value>;

// A read repeats no name: emplace keeps the first entry of a name.
struct SerializedPropertySheet
{
    NamedMap<SerializedTexEnv> m_TexEnvs;
    NamedMap<float> m_Floats;
    NamedMap<ColorRGBAf> m_Colors;
    static const char* GetTypeString() { return "OrvanPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

template <class In, class Out, class Convert>
void ToNamed(const std::map<std::int32_t, In>& from, NamedMap<Out>& to, Convert convert)
{
    // Emptied first, so the result mirrors the source and keeps no earlier entries.
    to.clear();
    for (const auto& [id, value] : from)
        to.emplace(FastPropertyName{ShaderPropertyID::GetName(id)}, convert(value));
}

template <class In, class Out, class Convert>
void FromNamed(const NamedMap<In>& from, std::map<std::int32_t, Out>& to, Convert convert)
{
    to.clear();
    for (const auto& [name, value] : from)
    {
        const std::int32_t id = ShaderPropertyID::Lookup(name.name.c_str());
        // A name that resolves to no id is dropped, since there would be no key to store its value
        // under.
        if (id != -1)
            to.emplace(id, convert(value));
    }
}

SerializedTexEnv ToSerialized(const OrvanTexEnv& env)
{
    SerializedTexEnv out;
    out.m_Texture.SetInstanceID(env.m_Texture);
    out.m_Scale = Vector2f(env.scale[0], env.scale[1]);
    out.m_Offset = Vector2f(env.offset[0], env.offset[1]);
    return out;
}

OrvanTexEnv FromSerialized(const SerializedTexEnv& env)
{
    OrvanTexEnv out;
    out.m_Texture = env.m_Texture.GetInstanceID();
    out.scale[0] = env.m_Scale.x;
    out.scale[1] = env.m_Scale.y;
    out.offset[0] = env.m_Offset.x;
    out.offset[1] = env.m_Offset.y;
    return out;
}

void InsertTagOverride(SharedMaterialData& data, ShaderTagID tag, ShaderTagID value)
{
    // The list stays sorted by tag with one entry per tag, which lower_bound relies on. With (3,
    // 8) and (7, 2) in it, tag 5 with value 4 goes between them, and tag 7 with value -1 removes
    // the second entry.
    auto& list = data.tagOverrides;
    auto at = std::lower_bound(list.begin(), list.end(), tag,
                               [](const std::pair<ShaderTagID, ShaderTagID>& entry, ShaderTagID key) {
                                   return entry.first < key;
                               });
    if (value < 0)
    {
        // Removing a tag that has no entry changes nothing.
        if (at != list.end() && at->first == tag)
            list.erase(at);
        return;
    }
    if (at != list.end() && at->first == tag)
        at->second = value;
    else
        list.insert(at, {tag, value});
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Material* CreateBuiltinFromShaderName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    // A missing mapper or shader falls back to the error shader. That can be null as well, which
    // CreateMaterial accepts.
    if (shader == nullptr)
        shader = GetErrorShaderAsset();
    return Material::CreateMaterial(shader, kBuiltinHideFlags);
}

void InitializeMaterialClass()
{
    // The default material waits for the graphics callback; the other built-in materials are made
    // on first request.
    GlobalCallbacks::Get().graphicsInitialized.Register(&CreateDefaultMaterial);
    GlobalCallbacks::Get().beforeCleanupObjects.Register(&ClearAllMaterialProperties);
}

void CleanupMaterialClass()
{
    GlobalCallbacks::Get().graphicsInitialized.Unregister(&CreateDefaultMaterial);
    GlobalCallbacks::Get().beforeCleanupObjects.Unregister(&ClearAllMaterialProperties);
    CleanupBuiltinMaterials();
}
} // namespace

// SharedMaterialData ---------------------------------------------------------

SharedMaterialData::SharedMaterialData() : properties(kMemMaterial)
{
}

// The flags come along, so a copy of a built block counts as built and needs no rebuild. The owner
// is copied too, so code that gives the copy to another material has to set ownerMaterial again.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& source)
    : shader(source.shader), properties(kMemMaterial, source.properties), keywords(source.keywords),
      shadowCasterHash(source.shadowCasterHash), stateKey(source.stateKey), flags(source.flags),
      ownerMaterial(source.ownerMaterial), tagOverrides(source.tagOverrides)
{
}

ShaderTagID SharedMaterialData::GetTagOverride(ShaderTagID tag) const
{
    // Returns -1 for a tag without an override; that cannot be mistaken for a stored value,
    // because InsertTagOverride keeps no negative ones.
    for (const auto& [key, value] : tagOverrides)
        if (key == tag)
            return value;
    return -1;
}

const ChannelAssignments* SharedMaterialData::SetPass(const SharedMaterialData& data, ShaderPassContext& context,
                                                      Shader* shader, Quillmark::Pass& pass, int passIndex,
                                                      GrabRecordMap* grabRecords, Quillmark::SubProgram** out)
{
    (void)passIndex;
    // Works on the block exactly as given, with no build and no stale check, so the caller should
    // pass one obtained from AcquireSharedMaterialData. The keywords are in the context for this
    // call alone.
    KeywordScope scope(context, data.keywords);
    return ApplyPassPrograms(pass, std::int32_t(data.stateKey), &data.properties, context, shader, grabRecords,
                             out);
}

// Material: records and building ---------------------------------------------

Material::Material(MemoryLabel label) : NamedObject(label)
{
}

Material::~Material()
{
    // Gives up this material's reference; a block that a render loop still holds lives on until
    // that holder releases it.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemMaterial);
    m_SharedData = nullptr;
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        // Cleared in place, without unsharing first, so that remaining holders also see the block
        // as no longer built.
        m_SharedData->flags &= std::uint8_t(~SharedMaterialData::kBuilt);
        m_SharedData->Release(kMemMaterial);
        m_SharedData = nullptr;
    }
    NamedObject::CleanupBeforeDestroy();
}

std::size_t Material::GetMemoryFootprint() const
{
    std::size_t size = NamedObject::GetMemoryFootprint();
    // An unbuilt block adds nothing to the total.
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        size += m_SharedData->properties.GetValueSize() + sizeof(ShaderPropertySheet);
    return size;
}

SharedMaterialData& Material::EnsureSharedData()
{
    // Does not unshare, so the result is for reading; code that writes uses PrivateData.
    if (m_SharedData == nullptr)
        m_SharedData = NewThreadSharedObject<SharedMaterialData>(kMemMaterial);
    return *m_SharedData;
}

void Material::UnshareMaterialData()
{
    // A count of 1 means this material is the sole holder and may write in place.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // Copied before the release, because afterwards the other holders could let the source go
    // while it is being read.
    SharedMaterialData* copy = NewThreadSharedObject<SharedMaterialData>(kMemMaterial, *m_SharedData);
    m_SharedData->Release(kMemMaterial);
    m_SharedData = copy;
}

SharedMaterialData& Material::PrivateData()
{
    // The order matters: there must be a block before it can be unshared. Do not keep the returned
    // reference across a call that may hand out or replace the block, or a later write could reach
    // a shared or released one.
    EnsureSharedData();
    UnshareMaterialData();
    return *m_SharedData;
}

void Material::BuildWhenNeeded()
{
    // A block that is merely stale is not rebuilt here; that needs UpdateHashes, not new values.
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        BuildProperties();
}

void Material::AddDefaultsToSavedProperties(Shader& shader)
{
    // try_emplace, not emplace: every build of a material runs this, and
    // emplace makes and frees a map node for each value already saved.
    const ShaderPropertySheet& defaults = shader.GetRuntimeShader()->GetDefaultProperties();
    // Values already saved win, so a default fills a gap and never overwrites what was set. The
    // shader must have a runtime shader; callers check that first.
    for (int i = defaults.GetKindBegin(kShaderPropFloat); i < defaults.GetKindEnd(kShaderPropFloat); ++i)
        m_SavedProperties.m_Floats.try_emplace(defaults.GetName(i), defaults.GetFloatValue(i));
    for (int i = defaults.GetKindBegin(kShaderPropVector); i < defaults.GetKindEnd(kShaderPropVector); ++i)
    {
        // Flagged vectors stay out of the saved colours. A slot's scale and offset are saved with
        // its texture further down.
        if ((defaults.GetDescriptor(i) & kShaderPropCompanionBit) != 0)
            continue;
        // Positions run through all kinds of property, while vector values count from 0. If
        // vectors began at position 4, position 6 would be vector 2.
        const Vector4f value = defaults.GetVectorValue(i - defaults.GetKindBegin(kShaderPropVector));
        m_SavedProperties.m_Colors.try_emplace(defaults.GetName(i), value.x, value.y, value.z, value.w);
    }
    for (int i = defaults.GetKindBegin(kShaderPropTexture); i < defaults.GetKindEnd(kShaderPropTexture); ++i)
    {
        const std::int32_t id = defaults.GetName(i);
        if (m_SavedProperties.m_TexEnvs.count(id) != 0)
            continue;
        // Scale and offset come from the shader; the texture id keeps the value a new OrvanTexEnv
        // starts with.
        OrvanTexEnv env;
        const ShaderTextureRecord& record =
            defaults.GetTextureRecord(int(defaults.GetDescriptor(i) & kShaderPropOffsetMask));
        // The vector packs scale in x and y and offset in z and w: (2, 2, 0.5, 0) means scale (2,
        // 2) and offset (0.5, 0). Without an index the initial scale and offset stay.
        if (record.scaleOffsetIndex >= 0)
        {
            const Vector4f st = defaults.GetVectorValue(record.scaleOffsetIndex);
            env.scale[0] = st.x;
            env.scale[1] = st.y;
            env.offset[0] = st.z;
            env.offset[1] = st.w;
        }
        m_SavedProperties.m_TexEnvs.emplace(id, env);
    }
}

void Material::BuildProperties()
{
    Shader* shader = ResolveShader(m_Shader);
    // The fallback is used for building while m_Shader keeps its id, so the reference to a shader
    // that cannot be resolved now is not lost.
    if (shader == nullptr)
        shader = GetErrorShaderAsset();
    Quillmark::RuntimeShader* runtime = RuntimeOf(shader);
    // Leaves the block as it was; an unbuilt one is tried again by the next BuildWhenNeeded.
    if (runtime == nullptr)
        return;
    SharedMaterialData& data = PrivateData();
    ShaderPropertySheet& sheet = data.properties;
    // Replaces the whole sheet, so a value that was set on the sheet and has no saved entry is
    // lost here.
    sheet.CopyFrom(runtime->GetDefaultProperties());
    AddDefaultsToSavedProperties(*shader);

    // Saved values the shader does not declare are skipped but stay in the maps. A value saved
    // under one shader thus rests while another is assigned and applies again after switching
    // back.
    for (const auto& [id, value] : m_SavedProperties.m_Floats)
        if (sheet.FindFloatOffset(id) >= 0)
            sheet.SetFloat(id, 0, value);
    for (const auto& [id, color] : m_SavedProperties.m_Colors)
        if (sheet.FindVectorOffset(id) >= 0)
            sheet.SetVector(id, ToVector(color), 0);
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
        if (sheet.Find(kShaderPropTexture, id) >= 0)
            sheet.SetTextureWithScaleOffset(id, PPtr<Texture>(env.m_Texture).Dereference(), env.scale, env.offset);

    // May be the error shader; a non-null pointer here keeps BuildWhenNeeded from building again
    // on each use.
    data.shader = shader;
    data.flags |= SharedMaterialData::kBuilt;
    data.ownerMaterial = GetInstanceID();
    // Comes last because UpdateHashes gives up on a block without the built flag.
    UpdateHashes();
}

void Material::UpdateHashes()
{
    SharedMaterialData& data = PrivateData();
    // Cleared before the early return below, so a material that cannot be hashed keeps both values
    // at 0 and is not retried on each use.
    data.flags &= std::uint8_t(~SharedMaterialData::kStale);
    data.shadowCasterHash = 0;
    data.stateKey = 0;
    // No error shader fallback here: a material whose own shader does not resolve keeps both
    // hashes at 0.
    Shader* shader = ResolveShader(m_Shader);
    Quillmark::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || !data.IsBuilt())
        return;
    ShaderPassContext* global = GetGlobalShaderPassContext();
    const ShaderPropertySheet* globalSheet = global != nullptr ? &global->properties : nullptr;
    // The caster's hash also depends on the global context, so it stays 0 while there is none.
    if (Quillmark::Pass* caster = shader->GetShadowCasterPass(); caster != nullptr && global != nullptr)
        data.shadowCasterHash = caster->ComputeParameterHash(data.keywords, &data.properties, *global, shader);
    // Computed from the properties that the shader's pass states read, with the global sheet as a
    // second source.
    data.stateKey = std::uint32_t(ComputeStateKey(runtime->GetStatePropertyIds(), &data.properties, globalSheet));
    // Takes the same sheets the key was computed from, so the states and the key describe the same
    // values.
    runtime->CreateDeviceStatesForKey(std::int32_t(data.stateKey), &data.properties, globalSheet);
}

void Material::UpdateHashesOnPropertyChange(std::int32_t id)
{
    Shader* shader = ResolveShader(m_Shader);
    Quillmark::RuntimeShader* runtime = RuntimeOf(shader);
    // An unbuilt block needs no mark, since building it computes the hashes anyway.
    if (runtime == nullptr || m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    SharedMaterialData& data = PrivateData();
    data.shader = shader;
    bool relevant = false;
    if (Quillmark::Pass* caster = shader->GetShadowCasterPass(); caster != nullptr)
    {
        const dynamic_array<std::int32_t>& ids = caster->GetState().GetProgramPropertyIds();
        // The binary search needs the program's id list to be sorted; the state id list below is
        // searched linearly and needs no order.
        relevant = std::binary_search(ids.begin(), ids.end(), id);
    }
    const dynamic_array<std::int32_t>& stateIds = runtime->GetStatePropertyIds();
    relevant = relevant || std::find(stateIds.begin(), stateIds.end(), id) != stateIds.end();
    // Only marks the block. Ten changes in a row therefore cost one rehash, made when the block is
    // next acquired or a pass is set.
    if (relevant)
        data.flags |= SharedMaterialData::kStale;
}

void Material::ClearProperties()
{
    SharedMaterialData& data = PrivateData();
    // The saved values are untouched, so with the built flag gone the next use restores the sheet
    // from them.
    data.properties.Clear(false);
    data.flags &= std::uint8_t(~SharedMaterialData::kBuilt);
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    // Building comes first: it ends with fresh hashes, so the stale check then matters for blocks
    // that were already built.
    BuildWhenNeeded();
    SharedMaterialData& data = EnsureSharedData();
    if (data.IsStale())
        UpdateHashes();
    // Read from the member again, not through data: UpdateHashes may have replaced the block while
    // unsharing it. The added reference belongs to the caller, who has to release it.
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    // Does no work on the material: a missing, unbuilt or stale block gives null, and the caller
    // has to use AcquireSharedMaterialData instead.
    if (m_SharedData == nullptr || (m_SharedData->flags & 3) != SharedMaterialData::kBuilt)
        return nullptr;
    m_SharedData->AddRef();
    return m_SharedData;
}

// Shader and passes ------------------------------------------------------------

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader(m_Shader);
    // Still null when the error shader itself is not available.
    return shader != nullptr ? shader : GetErrorShaderAsset();
}

void Material::SetShader(Shader* shader)
{
    // Null is stored as id 0; the material then builds with the error shader.
    m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    ApplyShaderChange();
}

void Material::ApplyShaderChange()
{
    // A queue override does not carry over to the new shader, whose own queue applies again. Saved
    // property values do carry over.
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    // Must precede the build, whose final UpdateHashes feeds the keywords into the shadow caster
    // hash.
    SetKeywordsFromString(m_ShaderKeywords, PrivateData().keywords);
    BuildProperties();
}

int Material::GetPassCount()
{
    Quillmark::RuntimeShader* runtime = RuntimeOf(GetShader());
    // Counts the active subshader, while SetPass checks its index against the subshader it is
    // given.
    return runtime != nullptr ? runtime->GetActiveSubShader().GetPassCount() : 0;
}

int Material::GetActualRenderQueue() const
{
    // -1 means no override, so 0 is a valid override.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Quillmark::RuntimeShader* runtime = RuntimeOf(GetShader());
    return runtime != nullptr ? runtime->GetQueue() : 2000;
}

const ChannelAssignments* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    // The bits are merged into the context at once, so it does no harm if the build or rehash
    // below replaces the block they came from.
    KeywordScope scope(context, EnsureSharedData().keywords);
    BuildWhenNeeded();
    if (m_SharedData->IsStale())
        UpdateHashes();
    Shader* shader = GetShader();
    Quillmark::RuntimeShader* runtime = RuntimeOf(shader);
    // Null tells the caller that no pass was applied, here and for a pass index out of range.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return nullptr;
    Quillmark::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    // The pointer is read after the build and rehash, so it names the current block.
    return ApplyPassPrograms(*subShader.GetPass(passIndex), std::int32_t(m_SharedData->stateKey),
                             &m_SharedData->properties, context, shader, nullptr, nullptr);
}

// Lifetime -----------------------------------------------------------------------

void Material::FinishLoad(AwakeFromLoadMode mode)
{
    (void)mode;
    // The keyword string and the saved maps are the loaded data; keyword bits, sheet and hashes
    // are derived from them again here.
    SetKeywordsFromString(m_ShaderKeywords, PrivateData().keywords);
    SharedMaterialData& data = PrivateData();
    data.properties.Clear(false);
    data.flags &= std::uint8_t(~SharedMaterialData::kBuilt);
    BuildProperties();
}

void Material::Reset()
{
    NamedObject::Reset();
    ResetWithShader(ResolveShader(m_Shader));
}

void Material::ResetWithShader(Shader* shader)
{
    SharedMaterialData& data = PrivateData();
    data.properties.Clear(false);
    data.flags &= std::uint8_t(~SharedMaterialData::kBuilt);
    // Cleared before the shader is applied, because saved values win over defaults and would
    // otherwise survive the reset.
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    PrivateData().shader = shader;
    // With neither shader there is nothing to build from; the block stays unbuilt until a later
    // use.
    if (shader == nullptr && GetErrorShaderAsset() == nullptr)
        return;
    ApplyShaderChange();
}

// Property values ------------------------------------------------------------------

void Material::SetColor(std::int32_t id, const ColorRGBAf& color)
{
    // Changes an existing entry but adds none. A colour without an entry goes to the sheet alone:
    // it is not serialized and is gone after the next rebuild. The other setters with a saved map
    // follow the same rule.
    if (auto it = m_SavedProperties.m_Colors.find(id); it != m_SavedProperties.m_Colors.end())
        it->second = color;
    // Has to come before the write, as a later build would replace the sheet and the new value
    // with it.
    BuildWhenNeeded();
    PrivateData().properties.SetVector(id, ToVector(color), 0);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetColorIndexed(std::int32_t id, int component, float value)
{
    // 0 to 3 stand for r, g, b and a; anything else is ignored before either form is touched.
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_Colors.find(id); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    BuildWhenNeeded();
    ShaderPropertySheet& sheet = PrivateData().properties;
    const int position = sheet.Find(kShaderPropVector, id);
    // The current vector, or zeros when the sheet has none, goes along with the component as its
    // base.
    const Vector4f whole = position >= 0 ? sheet.GetVectorValue(position - sheet.GetKindBegin(kShaderPropVector))
                                         : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    sheet.SetVectorComponent(id, component, whole, 0, value);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetFloat(std::int32_t id, float value)
{
    if (auto it = m_SavedProperties.m_Floats.find(id); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    BuildWhenNeeded();
    PrivateData().properties.SetFloat(id, 0, value);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetMatrix(std::int32_t id, const Matrix4x4f& matrix)
{
    // Matrices have no saved map. They live on the sheet alone, so a rebuild drops them and they
    // are not serialized.
    BuildWhenNeeded();
    PrivateData().properties.SetMatrix(id, matrix, 0);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetTexture(std::int32_t id, Texture* texture)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = texture != nullptr ? texture->GetInstanceID() : 0;
    // Without a runtime shader of its own the material changes just the saved entry, and a later
    // build brings the texture to the sheet.
    if (RuntimeOf(ResolveShader(m_Shader)) != nullptr)
    {
        BuildWhenNeeded();
        PrivateData().properties.SetTexture(id, texture);
    }
    UpdateHashesOnPropertyChange(id);
}

void Material::SetTextureScaleAndOffset(std::int32_t id, const float scale[2], const float offset[2])
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
    {
        std::memcpy(it->second.scale, scale, sizeof(float) * 2);
        std::memcpy(it->second.offset, offset, sizeof(float) * 2);
    }
    BuildWhenNeeded();
    PrivateData().properties.SetTextureScaleOffset(id, scale, offset);
    UpdateHashesOnPropertyChange(id);
}

void Material::SetTextureScaleAndOffsetIndexed(std::int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    // Components 0 and 1 are the scale, 2 and 3 the offset, so component 3 is offset[1].
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        (component < 2 ? it->second.scale[component] : it->second.offset[component - 2]) = value;
    BuildWhenNeeded();
    PrivateData().properties.SetTextureScaleOffsetComponent(id, component, value);
    UpdateHashesOnPropertyChange(id);
}

ColorRGBAf Material::GetColor(std::int32_t id)
{
    BuildWhenNeeded();
    // Reading goes through EnsureSharedData, so it does not make a private copy of a block that
    // others hold.
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    const int position = sheet.Find(kShaderPropVector, id);
    if (position < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f value = sheet.GetVectorValue(position - sheet.GetKindBegin(kShaderPropVector));
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

float Material::GetFloat(std::int32_t id)
{
    BuildWhenNeeded();
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    const int position = sheet.Find(kShaderPropFloat, id);
    return position >= 0 ? sheet.GetFloatValue(position - sheet.GetKindBegin(kShaderPropFloat)) : 0.0f;
}

Texture* Material::GetTexture(std::int32_t id) const
{
    // Reads the saved map, not the sheet, which is why this can be const and builds nothing. A
    // texture set for an id without a saved entry is not found here.
    auto it = m_SavedProperties.m_TexEnvs.find(id);
    return it != m_SavedProperties.m_TexEnvs.end() ? PPtr<Texture>(it->second.m_Texture).Dereference() : nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(std::int32_t id)
{
    BuildWhenNeeded();
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    // The sheet answers first. The saved entry covers slots the current shader does not declare,
    // and scale 1 with offset 0 is the last resort.
    if (const ShaderTextureRecord* record = sheet.FindTexture(id); record != nullptr)
    {
        if (record->scaleOffsetIndex < 0)
            return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
        return sheet.GetVectorValue(record->scaleOffsetIndex);
    }
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(it->second.scale[0], it->second.scale[1], it->second.offset[0], it->second.offset[1]);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

bool Material::HasProperty(std::int32_t id)
{
    BuildWhenNeeded();
    return EnsureSharedData().properties.HasProperty(id);
}

// Keywords and tags ------------------------------------------------------------------

void Material::EnableKeyword(const std::string& name)
{
    SharedMaterialData& data = PrivateData();
    const int index = ShaderKeywordMap::Create(name);
    // Leaving early for a keyword already on keeps the hashes valid and saves a rehash.
    if (index < 0 || data.keywords.IsEnabled(index))
        return;
    data.keywords.Enable(index);
    KeywordsChanged();
}

void Material::DisableKeyword(const std::string& name)
{
    SharedMaterialData& data = PrivateData();
    const int index = ShaderKeywordMap::Create(name);
    if (!data.keywords.IsEnabled(index))
        return;
    // Each word holds 64 keywords: index 70 is bit 6 of word 1.
    data.keywords.m_Bits[index >> 6] &= ~(std::uint64_t(1) << (index & 63));
    KeywordsChanged();
}

void Material::KeywordsChanged()
{
    // The string is rewritten from the bits because loading and shader changes parse it back;
    // without this the change would be undone then. Both callers have called PrivateData, so the
    // block exists.
    LabelledStdString<kMemShader> text;
    KeywordSetToString(m_SharedData->keywords, text);
    m_ShaderKeywords.assign(text.data(), text.size());
    MarkStale();
}

void Material::MarkStale()
{
    // Without a block there are no hashes to invalidate. Going through PrivateData leaves other
    // holders of the old block unaffected.
    if (m_SharedData != nullptr)
        PrivateData().flags |= SharedMaterialData::kStale;
}

std::vector<std::string> Material::GetShaderKeywords()
{
    LabelledVector<LabelledStdString<kMemShader>, kMemShader> names;
    // Names come from the bits in the block, not from the serialized string.
    GetKeywordNames(EnsureSharedData().keywords, names);
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& name : names)
        out.emplace_back(name.data(), name.size());
    return out;
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value)
{
    const ShaderTagID tagID = GetShaderTagID(tag.c_str());
    // An empty value turns into -1, which InsertTagOverride takes as removing the override.
    const ShaderTagID valueID = value.empty() ? -1 : GetShaderTagID(value.c_str());
    InsertTagOverride(PrivateData(), tagID, valueID);
}

std::string Material::GetOverrideTag(const std::string& tag) const
{
    // A const read does not create a block, and without one there are no overrides.
    if (m_SharedData == nullptr)
        return {};
    const ShaderTagID value = m_SharedData->GetTagOverride(GetShaderTagID(tag.c_str()));
    return value >= 0 ? GetShaderTagName(value) : std::string();
}

// Copies and creation ------------------------------------------------------------------

void Material::CopySettingsFromOther(Material& source)
{
    // Builds this material first, so the settings land on a block that holds its own values.
    BuildWhenNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    SharedMaterialData& data = PrivateData();
    const SharedMaterialData& other = source.EnsureSharedData();
    data.keywords = other.keywords;
    // PrivateData has just made this block exclusive, so the two are the same only when a material
    // copies from itself.
    if (&data != &other)
        data.tagOverrides = other.tagOverrides;
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    PrivateData();
    source.BuildWhenNeeded();
    // Fetched after the source is built: if the source is this material, that build may have
    // changed the block.
    SharedMaterialData& data = PrivateData();
    if (&data != source.m_SharedData)
        data.properties.CopyFrom(source.EnsureSharedData().properties);
    // The sheet came over complete. Without the flag, BuildWhenNeeded inside CopySettingsFromOther
    // would rebuild it from this material's own shader.
    data.flags |= SharedMaterialData::kBuilt;
    CopySettingsFromOther(source);
    // The hashes still describe the old values.
    MarkStale();
}

Material* Material::CreateRuntimeObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    auto* material = static_cast<Material*>(Produce(kClassID, 0, label, ObjectCreationMode::Default));
    if (material == nullptr)
        return nullptr;
    // Reset gives the object its default state, and FinishLoad then derives the block, as it does
    // for loaded materials.
    material->Reset();
    material->FinishLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = CreateRuntimeObject(AwakeFromLoadMode::Created, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // Keeps the id as given, 0 for null, while the block's shader on the next line takes the error
    // shader fallback.
    material->m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    material->PrivateData().shader = material->GetShader();
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, int hideFlags)
{
    Material* material = CreateRuntimeObject(AwakeFromLoadMode::Created, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->PrivateData().shader = material->GetShader();
    material->BuildProperties();
    // The source's values win over the defaults the build just saved: a copy
    // that kept the defaults of every declared property would copy nothing.
    OrvanPropertySheet& saved = material->m_SavedProperties;
    for (const auto& [id, value] : source.m_SavedProperties.m_Floats)
        saved.m_Floats.insert_or_assign(id, value);
    for (const auto& [id, value] : source.m_SavedProperties.m_Colors)
        saved.m_Colors.insert_or_assign(id, value);
    for (const auto& [id, value] : source.m_SavedProperties.m_TexEnvs)
        saved.m_TexEnvs.insert_or_assign(id, value);
    // Built a second time to bring the source's values to the sheet; the first build could put
    // only defaults there.
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

void SetMaterialCloneFunction(MaterialCloneFunction function)
{
    s_CloneFunction = function;
}

Material* Material::GetInstantiatedMaterial(Material* material, std::int32_t renderer, int quiet)
{
    if (material == nullptr)
        material = GetDefaultStandardMaterial();
    if (material == nullptr)
        return nullptr;
    // An instance already made for this renderer is returned as it is, so repeated calls do not
    // pile up copies.
    if (material->m_OwnerRenderer == renderer)
        return material;
    // Bit 0 of quiet suppresses the message, and in play mode instantiating is not reported.
    if ((quiet & 1) == 0 && !IsPlaying())
        ReportLogEntry("Instantiating material due to calling renderer.material during edit mode. This will leak "
                       "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                       0, "", 0, kLogModeError, 0);
    // Built before the copy below, so the instance takes over finished values.
    material->BuildWhenNeeded();
    Material* instance = s_CloneFunction != nullptr && material->IsDerivedFrom(kProceduralMaterialClassID)
                             ? s_CloneFunction(*material)
                             : CreateRuntimeObject(AwakeFromLoadMode::Created, kMemBaseObject);
    if (instance == nullptr)
        return nullptr;
    // Suffixes add up: an instance of "Wood (Instance)" made for another renderer is named "Wood
    // (Instance) (Instance)".
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = renderer;
    // Copying the block, not just the saved values, carries over what exists on the sheet alone,
    // such as matrices.
    SharedMaterialData* copy = NewThreadSharedObject<SharedMaterialData>(kMemMaterial, material->EnsureSharedData());
    // Creation has normally given the instance a block of its own, which would leak if the pointer
    // were simply replaced.
    if (instance->m_SharedData != nullptr)
        instance->m_SharedData->Release(kMemMaterial);
    instance->m_SharedData = copy;
    // The copy still names the source material as its owner.
    copy->ownerMaterial = instance->GetInstanceID();
    instance->CopySettingsFromOther(*material);
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// Saved form --------------------------------------------------------------------------

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    Super::Transfer(transfer);
    constexpr bool kRemaps = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    constexpr bool kReads = TransferFunction::kIsReading;
    constexpr bool kWrites = std::is_same_v<TransferFunction, StreamWriteTransfer>;

    if constexpr (kWrites)
    {
        Shader* shader = ResolveShader(m_Shader);
        // A material that was never built lacks the defaults of its shader. They are added first,
        // so the written data has a value for each property the shader declares.
        if ((m_SharedData == nullptr || !m_SharedData->IsBuilt()) && RuntimeOf(shader) != nullptr)
            AddDefaultsToSavedProperties(*shader);
    }

    PPtr<Shader> shader(m_Shader);
    transfer.Transfer(shader, "m_Shader");
    if (kReads || kRemaps)
    {
        // Reading always stores the shader id; a remap does so only when it is changing
        // references, not when it merely visits them.
        bool writeBack = kReads;
        if constexpr (kRemaps)
            writeBack = transfer.IsWritingBack();
        if (writeBack)
            m_Shader = shader.GetInstanceID();
    }

    if constexpr (kRemaps)
    {
        // Remapping concerns references alone, so the textures are visited straight in the saved
        // map and the rest of the data is skipped.
        for (auto& [id, env] : m_SavedProperties.m_TexEnvs)
        {
            PPtr<Texture> texture(env.m_Texture);
            transfer.Transfer(texture, "m_Texture");
            if (transfer.IsWritingBack())
                env.m_Texture = texture.GetInstanceID();
        }
        return;
    }
    else
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        // Tags are stored by name, as ids are a matter of the running program; the map also makes
        // the written order follow the names.
        std::map<std::string, std::string> tags;
        if constexpr (!kReads)
        {
            if (m_SharedData != nullptr)
                for (const auto& [tag, value] : m_SharedData->tagOverrides)
                    tags.emplace(GetShaderTagName(tag), GetShaderTagName(value));
        }
        transfer.Transfer(tags, "stringTagMap");
        if constexpr (kReads)
        {
            SharedMaterialData& data = PrivateData();
            // Goes through InsertTagOverride because names arrive in name order while the list
            // must be sorted by id.
            for (const auto& [tag, value] : tags)
                InsertTagOverride(data, GetShaderTagID(tag.c_str()), GetShaderTagID(value.c_str()));
        }

        SerializedPropertySheet saved;
        if constexpr (!kReads)
        {
            ToNamed(m_SavedProperties.m_TexEnvs, saved.m_TexEnvs, &ToSerialized);
            ToNamed(m_SavedProperties.m_Floats, saved.m_Floats, [](float v) { return v; });
            ToNamed(m_SavedProperties.m_Colors, saved.m_Colors, [](const ColorRGBAf& c) { return c; });
        }
        transfer.Transfer(saved, "m_SavedProperties");
        if constexpr (kReads)
        {
            // Replaces the saved maps but not the sheet, which gets the values when FinishLoad
            // builds it.
            FromNamed(saved.m_TexEnvs, m_SavedProperties.m_TexEnvs, &FromSerialized);
            FromNamed(saved.m_Floats, m_SavedProperties.m_Floats, [](float v) { return v; });
            FromNamed(saved.m_Colors, m_SavedProperties.m_Colors, [](const ColorRGBAf& c) { return c; });
        }
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Material)
template void Material::Transfer(StreamWriteTransfer&);
// The body of Transfer is in this source file, so a transfer type used elsewhere must be
// instantiated here or linking fails.
template void Material::Transfer(StreamReadTransfer&);
template void Material::Transfer(ReferenceRemapTransfer&);
template void Material::Transfer(TypeTreeBuildTransfer&);
template void Material::Transfer(StreamReadSwapTransfer&);
template void Material::Transfer(TypeTreeReadTransfer&);

// Built-in materials ---------------------------------------------------------------------

Material* GetDefaultMaterial()
{
    // Creates nothing, unlike the two getters below, so it is null until CreateDefaultMaterial has
    // run.
    return s_DefaultMaterial;
}

void CreateDefaultMaterial()
{
    // Makes a repeated graphics callback harmless.
    if (s_DefaultMaterial != nullptr)
        return;
    s_DefaultMaterial = Material::CreateRuntimeObject(AwakeFromLoadMode::Created, kMemBaseObject);
    if (s_DefaultMaterial != nullptr)
        s_DefaultMaterial->SetHideFlags(kBuiltinHideFlags);
}

Material* GetDefaultStandardMaterial()
{
    // Made on first request; if creation fails the pointer stays null and the next call tries
    // again.
    if (s_DefaultStandardMaterial == nullptr)
        s_DefaultStandardMaterial = CreateBuiltinFromShaderName("Standard");
    return s_DefaultStandardMaterial;
}

Material* GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = CreateBuiltinFromShaderName("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

void CleanupBuiltinMaterials()
{
    // Once these are null, a later request makes a new material instead of returning a dead one.
    s_DefaultMaterial = nullptr;
    s_DefaultStandardMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
}

void ClearAllMaterialProperties()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfClassID(Material::kClassID, materials, ObjectOrder::MapOrder);
    // Affects sheets only; saved values remain, so a material used after this is rebuilt from
    // them.
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearProperties();
}

void RegisterMaterialClass()
{
    RegisterEngineClassCallbacks(Material::kClassID, &ObjectClass<Material>::RegisterRTTI, &InitializeMaterialClass,
                                 nullptr, &CleanupMaterialClass);
}
