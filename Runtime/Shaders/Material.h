#pragma once
// Material (class id 21): one shader bound to the values of its properties,
// a keyword set, a render-queue override, shader-tag overrides and a
// lightmap flag word.
//
// Every value lives twice: in the saved maps (m_SavedProperties, what is
// written) and in the runtime sheet of a reference-counted
// SharedMaterialData. Render nodes hold a count on the record and read it
// while the main thread goes on editing: a writer that finds the record held
// by anybody else first replaces it with a private copy, so a snapshot never
// changes under its holder. A record that anybody but its material holds is
// always built and not stale.
//
// Thread contract: materials are edited and built on the main thread.
// TryAcquireSharedMaterialData is the only acquisition safe elsewhere, and
// holders only read a record and release their count.

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Matrix4x4f;
class Shader;
class Texture;
struct ChannelAssignments;
struct GrabRecordMap;
namespace Quillmark
{
class Pass;
class SubProgram;
} // namespace Quillmark

// A saved texture entry, in memory order.
struct OrvanTexEnv
{
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    std::int32_t m_Texture = 0;  // instance id; 0 = none
};

// The saved values, ascending by property id.
struct OrvanPropertySheet
{
    std::map<std::int32_t, OrvanTexEnv> m_TexEnvs;
    std::map<std::int32_t, float> m_Floats;
    std::map<std::int32_t, ColorRGBAf> m_Colors;
};

class SharedMaterialData : public ThreadSharedObject
{
public:
    SharedMaterialData();
    SharedMaterialData(const SharedMaterialData& source);

    enum Flags : std::uint8_t
    {
        kBuilt = 1u << 0,
        kStale = 1u << 1,
    };

    // The application of a pass from a record a holder took; never builds.
    // out, when given, receives the six bound sub-programs.
    static const ChannelAssignments* SetPass(const SharedMaterialData& data, ShaderPassContext& context,
                                             Shader* shader, Quillmark::Pass& pass, int passIndex,
                                             GrabRecordMap* grabRecords, Quillmark::SubProgram** out);

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool IsStale() const { return (flags & kStale) != 0; }
    // The tag's override value id, or -1.
    ShaderTagID GetTagOverride(ShaderTagID tag) const;

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    std::uint32_t shadowCasterHash = 0;
    std::uint32_t stateKey = 0;
    std::uint8_t flags = 0;
    std::int32_t ownerMaterial = 0;
    // Ascending by tag id, one entry per tag.
    std::vector<std::pair<ShaderTagID, ShaderTagID>> tagOverrides;
};

class Material : public NamedObject
{
    ORVAN_OBJECT_CLASS(Material, NamedObject, 21, "Material", false)
    ORVAN_DECLARE_SERIALIZE(Material)

public:
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    std::size_t GetMemoryFootprint() const override;

    // Copy-on-write, building and the record's hashes.
    void UnshareMaterialData();
    void BuildProperties();
    void UpdateHashes();
    void UpdateHashesOnPropertyChange(std::int32_t id);
    void ClearProperties();
    // The caller owns one count and releases it under kMemMaterial.
    SharedMaterialData* AcquireSharedMaterialData();
    // Null (and nothing changed) unless the record is built and not stale.
    SharedMaterialData* TryAcquireSharedMaterialData();

    // The error shader when none is set or it does not resolve.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int GetPassCount();
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // Applies the pass with the context's keywords and the material's; the
    // context's keywords are as they were afterwards.
    const ChannelAssignments* SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex);

    // Property values.
    void SetColor(std::int32_t id, const ColorRGBAf& color);
    void SetColorIndexed(std::int32_t id, int component, float value);
    void SetFloat(std::int32_t id, float value);
    void SetMatrix(std::int32_t id, const Matrix4x4f& matrix);
    void SetTexture(std::int32_t id, Texture* texture);
    void SetTextureScaleAndOffset(std::int32_t id, const float scale[2], const float offset[2]);
    void SetTextureScaleAndOffsetIndexed(std::int32_t id, int component, float value);
    ColorRGBAf GetColor(std::int32_t id);
    float GetFloat(std::int32_t id);
    Texture* GetTexture(std::int32_t id) const;
    // (scale x, scale y, offset x, offset y).
    Vector4f GetTextureScaleAndOffset(std::int32_t id);
    bool HasProperty(std::int32_t id);

    // Keywords and tag overrides.
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    // Sorted byte-wise.
    std::vector<std::string> GetShaderKeywords();
    const std::string& GetShaderKeywordString() const { return m_ShaderKeywords; }
    // An empty value removes the tag's override.
    void SetOverrideTag(const std::string& tag, const std::string& value);
    // The override's value, "" without one.
    std::string GetOverrideTag(const std::string& tag) const;

    // Copies.
    void CopySettingsFromOther(Material& source);
    void CopyPropertiesFromMaterial(Material& source);

    // Creation; every variant registers the object and finishes its load.
    static Material* CreateRuntimeObject(AwakeFromLoadMode mode, MemoryLabel label);
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialCopy(Material& source, int hideFlags);
    // The material renderer may modify: material itself when it was made for
    // that renderer, else a new " (Instance)". Bit 0 of quiet silences the
    // edit-mode error.
    static Material* GetInstantiatedMaterial(Material* material, std::int32_t renderer, int quiet);

    int GetOwnerRenderer() const { return m_OwnerRenderer; }
    std::uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(std::uint32_t flags) { m_LightmapFlags = flags; }
    OrvanPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvanPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    std::int32_t GetShaderInstanceID() const { return m_Shader; }
    // Null until first needed.
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }
protected:
    explicit Material(MemoryLabel label);
    ~Material() override;

private:
    SharedMaterialData& EnsureSharedData();
    SharedMaterialData& PrivateData();
    void BuildWhenNeeded();
    // Completes the saved maps with the shader's defaults, never overwriting.
    void AddDefaultsToSavedProperties(Shader& shader);
    void ApplyShaderChange();
    void ResetWithShader(Shader* shader);
    void KeywordsChanged();
    void MarkStale();

    std::int32_t m_Shader = 0;
    int m_CustomRenderQueue = -1;
    std::int32_t m_OwnerRenderer = 0;
    OrvanPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    std::uint32_t m_LightmapFlags = 5;
    SharedMaterialData* m_SharedData = nullptr;
};

// The built-in materials, kept for the life of the process.
Material* GetDefaultMaterial();
Material* GetDefaultStandardMaterial();
Material* GetStencilWriteMaterial();
// Creates the default material; the graphics start-up calls it.
void CreateDefaultMaterial();
// Forgets the cached built-in materials.
void CleanupBuiltinMaterials();
// Clears the runtime sheet of every material; the player's shutdown calls it.
void ClearAllMaterialProperties();
// Enters Material (21) into the class registration table.
void RegisterMaterialClass();
// How a renderer's instance of a procedural material (class 185) is made:
// the procedural-material folder installs its own copy operation; without
// one such a material is instanced as any other.
using MaterialCloneFunction = Material* (*)(Material& source);
void SetMaterialCloneFunction(MaterialCloneFunction function);

// The constant buffers the sub-program loader recognises.
extern std::int32_t kSLPropStereoGlobals;
extern std::int32_t kSLPropStereoGlobalsLeftRight;
extern std::int32_t kSLPropStereoEyeIndex;
extern std::int32_t kSLPropEyeIndexLeft;
extern std::int32_t kSLPropEyeIndexRight;
extern std::int32_t kSLPropDrawCallInfo;
