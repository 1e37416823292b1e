#pragma once
// ProceduralMaterial: a material whose textures are generated from one graph
// (its prototype) of a substance package (class id 185, under Material). It
// owns the serialized description of the graph's inputs and outputs, its
// output textures (ProceduralTexture), the loading behaviour, and the block
// (ProceduralMaterialData) that generation requests copy for the
// procedural-material service.
//
// Input values from scripts that are not finite are refused with a log; a
// frozen material raises InvalidOperationException from the generation
// entry points. Main thread: the processing side sees only request copies,
// whose results come back through ApplyComputedData.

#include "Runtime/Shaders/Material.h"
#include "Runtime/Substance/ProceduralMaterialData.h"

#include <cstdint>
#include <string>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;

class ProceduralMaterial : public Material
{
    ORVAN_OBJECT_CLASS(ProceduralMaterial, Material, 185, "ProceduralMaterial", false)
    ORVAN_DECLARE_SERIALIZE(ProceduralMaterial)

public:
    // Releases the substance data and leaves the animated list.
    void CleanupBeforeDestroy() override;
    // Binds the package and the outputs; behaviours 1 and 4 queue the first
    // generation.
    void FinishLoad(AwakeFromLoadMode mode) override;
    void FinishLoadThreaded() override {}

    // Unshares a clone's outputs, or queues a generation.
    void RebuildTextures();
    // By name, else by label; unknown names and broken materials do nothing.
    void SetInputByName(const std::string& name, const float value[4]);
    // The `$time` step of animated materials (game time in seconds).
    void UpdateAnimation(float time);
    // Raises when frozen, naming the operation.
    void CheckFrozen(const char* apiName) const;
    // A new material sharing this one's textures until its first generation.
    ProceduralMaterial* Clone();
    // After a texture quality change or a reload of every texture.
    static void RebuildAll(bool unload, bool reload);
    // Takes a finished request's data, keeping values set meanwhile.
    void ApplyComputedData(const ProceduralMaterialData& request);

    void RefreshOutputs();
    void ResolveAlphaSources();
    void ReleaseSubstanceData();
    void UnshareOutputs();

    ProceduralMaterialData& GetSubstanceData() { return m_Data; }
    const ProceduralMaterialData& GetSubstanceData() const { return m_Data; }
    SubstanceInput* FindInput(const std::string& name);
    const std::vector<std::int32_t>& GetTextureIDs() const { return m_Textures; }
    void SetTextureIDs(std::vector<std::int32_t> ids) { m_Textures = std::move(ids); }
    ProceduralTexture* GetOutputTexture(std::size_t index) const;
    std::int32_t GetPackageID() const { return m_SubstancePackage; }
    void SetPackage(SubstanceArchive* archive);

    int GetPendingGenerations() const { return m_PendingGenerations; }
    void SetPendingGenerations(int count) { m_PendingGenerations = count; }
    void IncrementPendingGenerations() { ++m_PendingGenerations; }
    void DecrementPendingGenerations() { --m_PendingGenerations; }

    int m_Width = 9;
    int m_Height = 9;
    bool m_GenerateMipmaps = true;
    int m_AnimationUpdateRate = 42;

protected:
    explicit ProceduralMaterial(MemoryLabel label);
    ~ProceduralMaterial() override = default;

private:
    void SetInputValue(SubstanceInput& input, const SubstanceValue& value);
    void MarkAllInputsDirty();
    bool IsPlayingBakeAndDiscard() const;

    int m_PendingGenerations = 0;
    std::int32_t m_SubstancePackage = 0;
    std::vector<std::int32_t> m_Textures;
    ProceduralMaterialData m_Data;
    float m_LastAnimationTime = 0.0f;
};

void RegisterProceduralMaterialClass();
