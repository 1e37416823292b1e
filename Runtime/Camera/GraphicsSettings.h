#pragma once
// GraphicsSettings (class 30, global manager slot 6): which shader each
// built-in rendering feature uses (deferred shading and reflections,
// screen-space shadows, legacy deferred lighting, depth-normals, motion
// vectors, light halos, lens flares), the shaders always included, the
// shader variant collections warmed up at start, the default sprite material
// and one option per graphics tier. Users read the fields when they render;
// loading changes nothing at once.
//
// The shader, material and variant-collection classes are reached through
// BuiltinShaderSeam: while a member is not filled nothing resolves through
// it, so the feature is skipped. The class's start-up fills the shader and
// material members with the engine's classes when nothing else did, and
// starts the camera manager; its shutdown stops it.
//
// Main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <array>
#include <cstdint>

class Material;
class Shader;
class ShaderVariantCollection;

// The stored reference type names of the three classes, which are declared
// here only; the classes' own names give the same texts once they exist.
template <>
struct PPtrTypeName<Shader>
{
    static constexpr std::array<char, 13> kValue = {'P', 'P', 't', 'r', '<', 'S', 'h', 'a', 'd', 'e', 'r', '>', 0};
};
template <>
struct PPtrTypeName<Material>
{
    static constexpr std::array<char, 15> kValue = {'P', 'P', 't', 'r', '<', 'M', 'a', 't',
                                                    'e', 'r', 'i', 'a', 'l', '>', 0};
};
template <>
struct PPtrTypeName<ShaderVariantCollection>
{
    static constexpr std::array<char, 30> kValue = {'P', 'P', 't', 'r', '<', 'S', 'h', 'a', 'd', 'e',
                                                    'r', 'V', 'a', 'r', 'i', 'a', 'n', 't', 'C', 'o',
                                                    'l', 'l', 'e', 'c', 't', 'i', 'o', 'n', '>', 0};
};

struct BuiltinShaderSettings
{
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 0: the feature is off; any other value: use m_Shader.
    std::int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;
};

struct PlatformShaderSettings
{
    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool useCascadedShadowMaps = false;
};

// The numbers users ask for an entry by; 7 has no entry of its own.
enum class BuiltinShaderType : int
{
    Deferred = 0,
    DeferredReflections = 1,
    LegacyDeferred = 2,
    ScreenSpaceShadows = 3,
    DepthNormals = 4,
    LightHalo = 5,
    LensFlare = 6,
    MotionVectors = 8,
};

class GraphicsSettings : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30, "GraphicsSettings", false)
    ORVAN_DECLARE_SERIALIZE(GraphicsSettings)

public:
    // Modes back to 1 and the tier flags off; shaders, lists and the sprite
    // material stay.
    void OnReset() override;

    // The entry of a type; a number outside the type's values gives
    // m_Deferred.
    BuiltinShaderSettings& GetBuiltinShaderSettings(BuiltinShaderType type);
    // The sprite material, or the null reference when flag is set.
    PPtr<Material> GetSpritesDefaultMaterial(bool flag) const;
    // The settings of tier 0, 1 or 2 (others are clamped).
    const PlatformShaderSettings& GetTierSettings(int tier) const;
    // The settings of the tier the device reports.
    const PlatformShaderSettings& GetActiveTierSettings() const;
    // Warms up each preloaded collection that resolves, in order.
    void PreloadShaders();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders = dynamic_array<PPtr<Shader>>(kMemRenderer);
    dynamic_array<PPtr<ShaderVariantCollection>> m_PreloadedShaders =
        dynamic_array<PPtr<ShaderVariantCollection>>(kMemRenderer);
    PPtr<Material> m_SpritesDefaultMaterial;
    PlatformShaderSettings m_ShaderSettings_Tier1;
    PlatformShaderSettings m_ShaderSettings_Tier2;
    PlatformShaderSettings m_ShaderSettings_Tier3;

protected:
    explicit GraphicsSettings(MemoryLabel label) : GlobalGameManager(label) {}
    ~GraphicsSettings() override = default;
};

// Slot 6; the global managers must be loaded.
GraphicsSettings& GetGraphicsSettings();
// Slot 6 raw; null when no GraphicsSettings exists.
GraphicsSettings* GetGraphicsSettingsPointer();

// Turns the entry's shader into a hidden material held in materialSlot:
// nothing when the shader does not resolve; an error attached to the shader,
// and the slot unchanged, when its active subshader has fewer passes than
// minimumPasses (or it has none); otherwise the slot's material is pointed
// at the shader, or made for it when the slot is empty.
void PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& entry, Object*& materialSlot, int minimumPasses,
                                  int hideFlags);

// What the graphics settings need of shaders, materials and variant
// collections. Unset members: nothing resolves.
struct BuiltinShaderSeam
{
    // The shader of the id; null when it does not resolve.
    Object* (*resolveShader)(int instanceID) = nullptr;
    // Passes of the shader's active subshader; -1 when it has no subshaders.
    int (*getActivePassCount)(Object& shader) = nullptr;
    Object* (*getMaterialShader)(Object& material) = nullptr;
    void (*setMaterialShader)(Object& material, Object& shader) = nullptr;
    // A material for the shader, named after it, with the hide flags.
    Object* (*createMaterial)(Object& shader, int hideFlags) = nullptr;
    // The variant collection of the id; null when it does not resolve.
    Object* (*resolveVariantCollection)(int instanceID) = nullptr;
    void (*warmUpVariantCollection)(Object& collection) = nullptr;
};
void SetBuiltinShaderSeam(const BuiltinShaderSeam& seam);
const BuiltinShaderSeam& GetBuiltinShaderSeam();

// Enters Camera, FlareLayer, Light, RenderSettings and GraphicsSettings into the class
// registration table and the halo and flare vertex formats into the static
// vertex formats; the graphics settings' class start-up and shutdown start
// and stop the camera manager.
void RegisterCameraClasses();
