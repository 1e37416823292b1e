/*
 * Stores the graphics settings and turns a built-in feature's shader entry into a hidden material.
 * Shaders, materials and variant collections are reached only through the function pointers in
 * s_Seam, shared by the whole program; class start-up fills the shader and material ones from the
 * engine when no shader resolver is installed. PrepareBuiltinShaderMaterial and PreloadShaders
 * then work through whatever is set and skip their work when a resolver is missing.
 * RegisterCameraClasses ties start-up and shutdown to the class, which also creates and destroys
 * the render manager.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/SkyboxComponent.h"
#include "Runtime/RenderLoops/GUILayer/GUILayer.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
BuiltinShaderSeam s_Seam;

// The seam's shader and material answers from the engine's own classes.
BuiltinShaderSeam MakeEngineShaderSeam()
{
    BuiltinShaderSeam seam;
    // Id 0 is the null reference and is answered without a lookup. The cast turns an id that
    // belongs to another class into null as well.
    seam.resolveShader = [](int instanceID) -> Object* {
        return instanceID != 0 ? dynamic_cast<Shader*>(DereferenceInstanceID(instanceID)) : nullptr;
    };
    // A missing runtime shader and one without subshaders both give -1, which
    // PrepareBuiltinShaderMaterial treats as too few passes.
    seam.getActivePassCount = [](Object& object) {
        const auto* shader = dynamic_cast<const Shader*>(&object);
        const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
            return -1;
        return runtime->GetActiveSubShader().GetPassCount();
    };
    seam.getMaterialShader = [](Object& object) -> Object* {
        auto* material = dynamic_cast<Material*>(&object);
        return material != nullptr ? material->GetShader() : nullptr;
    };
    seam.setMaterialShader = [](Object& object, Object& shader) {
        if (auto* material = dynamic_cast<Material*>(&object))
            material->SetShader(dynamic_cast<Shader*>(&shader));
    };
    seam.createMaterial = [](Object& shader, int hideFlags) -> Object* {
        return Material::CreateMaterial(dynamic_cast<Shader*>(&shader), hideFlags);
    };
    return seam;
}

void StartGraphicsSettingsClass()
{
    // The features' hidden materials come from the engine's shaders unless
    // a caller installed other answers.
    if (s_Seam.resolveShader == nullptr)
    {
        // Copied member by member, not as a whole, because the engine's set leaves the two
        // variant-collection functions null and would wipe out any installed earlier.
        // resolveShader stands for the group: a caller that sets it must supply the other four
        // too, as none of them is filled in here.
        const BuiltinShaderSeam engine = MakeEngineShaderSeam();
        s_Seam.resolveShader = engine.resolveShader;
        s_Seam.getActivePassCount = engine.getActivePassCount;
        s_Seam.getMaterialShader = engine.getMaterialShader;
        s_Seam.setMaterialShader = engine.setMaterialShader;
        s_Seam.createMaterial = engine.createMaterial;
    }
    CreateRenderManager();
}

void StopGraphicsSettingsClass()
{
    DestroyRenderManager();
}
} // namespace

// The order and names of the fields in these Transfer functions are the stored format, shared by
// reading, writing and type trees. A change to them needs matching handling of data already saved.
template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction>
void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    // The bool takes a single byte; aligning after it puts the next field where readers expect it.
    transfer.Align();
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_ShaderSettings_Tier1, "m_ShaderSettings_Tier1");
    transfer.Transfer(m_ShaderSettings_Tier2, "m_ShaderSettings_Tier2");
    transfer.Transfer(m_ShaderSettings_Tier3, "m_ShaderSettings_Tier3");
}

ORVAN_IMPLEMENT_SERIALIZE(GraphicsSettings)

// Tests and tools run the routines on the object itself, not only through
// the virtual transfers.
template void GraphicsSettings::Transfer(StreamWriteTransfer&);
template void GraphicsSettings::Transfer(StreamReadTransfer&);
template void GraphicsSettings::Transfer(TypeTreeBuildTransfer&);
template void GraphicsSettings::Transfer(TypeTreeReadTransfer&);

void GraphicsSettings::OnReset()
{
    Super::OnReset();
    for (BuiltinShaderSettings* entry : {&m_Deferred, &m_DeferredReflections, &m_ScreenSpaceShadows,
                                         &m_LegacyDeferred, &m_DepthNormals, &m_MotionVectors, &m_LightHalo,
                                         &m_LensFlare})
        entry->m_Mode = 1;
    m_ShaderSettings_Tier1.useCascadedShadowMaps = false;
    m_ShaderSettings_Tier2.useCascadedShadowMaps = false;
    m_ShaderSettings_Tier3.useCascadedShadowMaps = false;
}

// The reference is to the live entry, so writing through it changes the settings. Value 7 and
// unknown numbers reach the default case, where a write would alter the deferred entry.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(BuiltinShaderType type)
{
    switch (type)
    {
    case BuiltinShaderType::DeferredReflections:
        return m_DeferredReflections;
    case BuiltinShaderType::LegacyDeferred:
        return m_LegacyDeferred;
    case BuiltinShaderType::ScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case BuiltinShaderType::DepthNormals:
        return m_DepthNormals;
    case BuiltinShaderType::LightHalo:
        return m_LightHalo;
    case BuiltinShaderType::LensFlare:
        return m_LensFlare;
    case BuiltinShaderType::MotionVectors:
        return m_MotionVectors;
    default:
        return m_Deferred;
    }
}

PPtr<Material> GraphicsSettings::GetSpritesDefaultMaterial(bool flag) const
{
    return flag ? PPtr<Material>() : m_SpritesDefaultMaterial;
}

const PlatformShaderSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // Tiers count from 0 while the fields count from 1: tier 0 reads m_ShaderSettings_Tier1, and
    // tier 5 is clamped to 2 and reads m_ShaderSettings_Tier3.
    const PlatformShaderSettings* tiers[] = {&m_ShaderSettings_Tier1, &m_ShaderSettings_Tier2,
                                             &m_ShaderSettings_Tier3};
    return *tiers[std::clamp(tier, 0, 2)];
}

const PlatformShaderSettings& GraphicsSettings::GetActiveTierSettings() const
{
    // Looked up on each call, so a change of the active tier takes effect at the next query.
    return GetTierSettings(GetGraphicsCaps().activeTier);
}

void GraphicsSettings::PreloadShaders()
{
    if (s_Seam.resolveVariantCollection == nullptr)
        return;
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
    {
        // A reference that does not resolve is passed over and the rest are still warmed up.
        Object* collection = s_Seam.resolveVariantCollection(reference.GetInstanceID());
        if (collection != nullptr && s_Seam.warmUpVariantCollection != nullptr)
            s_Seam.warmUpVariantCollection(*collection);
    }
}

GraphicsSettings& GetGraphicsSettings()
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    ASSERT(settings != nullptr, "GraphicsSettings: the global managers are not loaded");
    return *settings;
}

GraphicsSettings* GetGraphicsSettingsPointer()
{
    // Checked: the slot may hold another class of the same id (a test's stand-in).
    return dynamic_cast<GraphicsSettings*>(GetGlobalManager(ManagerContext::kGraphicsSettings));
}

// Does not look at entry.m_Mode, so callers decide beforehand whether the feature is on. A failure
// leaves materialSlot as it was, which means a material from an earlier shader can still be in it
// afterwards.
void PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& entry, Object*& materialSlot, int minimumPasses,
                                  int hideFlags)
{
    if (s_Seam.resolveShader == nullptr)
        return;
    Object* shader = s_Seam.resolveShader(entry.m_Shader.GetInstanceID());
    if (shader == nullptr)
        return;
    // Without a pass counter the shader counts as having none, so it is rejected with the error
    // below. With minimumPasses 2, a shader of one pass is rejected too.
    const int passes = s_Seam.getActivePassCount != nullptr ? s_Seam.getActivePassCount(*shader) : -1;
    if (passes < 0 || passes < minimumPasses)
    {
        const std::string message =
            Format("This custom render path shader needs to have at least %i passes.", minimumPasses);
        // Nothing records that the error was reported, so a caller that prepares its material
        // every frame logs it every frame.
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, shader->GetInstanceID());
        return;
    }
    if (materialSlot != nullptr)
    {
        // Compared first so that a material already on the right shader is not set again on each
        // call. A changed entry is picked up here, and the same material object stays in the slot.
        if (s_Seam.getMaterialShader != nullptr && s_Seam.getMaterialShader(*materialSlot) != shader &&
            s_Seam.setMaterialShader != nullptr)
            s_Seam.setMaterialShader(*materialSlot, *shader);
        return;
    }
    // hideFlags matter only at creation; a material already in the slot keeps its own.
    if (s_Seam.createMaterial != nullptr)
        materialSlot = s_Seam.createMaterial(*shader, hideFlags);
}

void SetBuiltinShaderSeam(const BuiltinShaderSeam& seam)
{
    // Replaces all members, including those left null. After class start-up nothing refills them,
    // so to change one function, copy GetBuiltinShaderSeam(), edit the copy and set it back.
    s_Seam = seam;
}

const BuiltinShaderSeam& GetBuiltinShaderSeam()
{
    return s_Seam;
}

void RegisterCameraClasses()
{
    RegisterCameraClass();
    RegisterFlareLayerClass();
    RegisterGUILayerClass();
    RegisterLightClass();
    RegisterLightProbesClass();
    RegisterRenderSettingsClass();
    RegisterSkyboxClass();
    RegisterHaloVertexFormat();
    RegisterFlareVertexFormat();
    // The start callback fills the seam and creates the render manager; the last one destroys the
    // manager but leaves the seam in place, so a later start keeps the functions already
    // installed.
    RegisterEngineClassCallbacks(GraphicsSettings::kClassID, &ObjectClass<GraphicsSettings>::RegisterRTTI,
                                 &StartGraphicsSettingsClass, nullptr, &StopGraphicsSettingsClass);
}
