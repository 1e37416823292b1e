/*
 * Keeps the table of quality levels with the index of the current one, and pushes that level's
 * values to the texture, level-of-detail and screen code. After loading, FinishLoad repairs the
 * table through CheckConsistency, lets the stored preference choose the index and calls
 * ApplySettings; SetCurrentIndex later saves the preference and applies the new level the same
 * way. Code that reads the current level relies on a non-empty table and an index inside it. The
 * async upload values are not part of ApplySettings and reach the device through a separate
 * function. The registration of the module's classes and vertex formats also lives here.
 */
#include "Runtime/Shaders/Renderers/QualitySettings.h"

#include "Runtime/Camera/LODManager.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/GLTextureSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
// Every stored field of the quality table carries it.
constexpr TransferMetaFlags kQualityFieldFlags = 0x800;
// Differs from the common flags in bit 0; softVegetation is the one field stored with it.
constexpr TransferMetaFlags kQualityHiddenFieldFlags = 0x801;

constexpr const char* kBuiltinLevelNames[kBuiltinQualityLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                      "Good",    "Beautiful", "Fantastic"};
// Positions in the built-in table: level 3 fills an empty list in CheckConsistency, level 5 is the
// one Reset selects.
constexpr int kGoodLevel = 3;
constexpr int kFantasticLevel = 5;

// The upper bound is applied last and wins if the range is inverted: 0 .. -1 gives -1. A caller
// that derives the bound from a list size must therefore have a non-empty list.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4: values are clamped to 1 .. 4 and 3 becomes 2.
int ClampToOneTwoFour(int value)
{
    const int clamped = Clamp(value, 1, 4);
    return clamped == 3 ? 2 : clamped;
}

// Rounds down to the nearest of 0, 2, 4 and 8, and counts 1 as off: 3 becomes 2, 7 becomes 4 and
// 16 becomes 8.
int ClampAntiAliasing(int value)
{
    if (value <= 1)
        return 0;
    if (value <= 3)
        return 2;
    if (value <= 7)
        return 4;
    return 8;
}
} // namespace

// Starts as the first built-in level. The default splits make each shadow cascade twice as long as
// the one before: 1/3 leaves parts of 1 and 2 thirds, and 1/15, 3/15, 7/15 leave parts of 1, 2, 4
// and 8 fifteenths.
QualitySetting::QualitySetting()
    : name("Fastest"), pixelLightCount(0), shadows(0), shadowResolution(0), shadowProjection(1), shadowCascades(1),
      shadowDistance(15.0f), shadowNearPlaneOffset(2.0f), shadowCascade2Split(1.0f / 3.0f),
      shadowCascade4Split(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f), blendWeights(1), textureQuality(1),
      anisotropicTextures(0), antiAliasing(0), vSyncCount(0), softParticles(false), softVegetation(false),
      realtimeReflectionProbes(false), billboardsFaceCameraPosition(false), lodBias(0.3f), maximumLODLevel(0),
      particleRaycastBudget(4), asyncUploadTimeSlice(2), asyncUploadBufferSize(4)
{
}

// One routine serves writing, reading and the type trees, so the order of the calls and the name
// strings are the stored format. Moving or renaming a field changes how existing data is read, and
// needs a new version with a step for the old one.
template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kQualityFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kQualityFieldFlags);
    transfer.Transfer(shadows, "shadows", kQualityFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kQualityFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kQualityFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kQualityFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kQualityFieldFlags);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kQualityFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kQualityFieldFlags);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kQualityFieldFlags);
    transfer.Transfer(blendWeights, "blendWeights", kQualityFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kQualityFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kQualityFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kQualityFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kQualityFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kQualityHiddenFieldFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kQualityFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kQualityFieldFlags);
    // Four bools end here; alignment is restored before the integers and floats that follow.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kQualityFieldFlags);
    transfer.Transfer(lodBias, "lodBias", kQualityFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kQualityFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kQualityFieldFlags);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kQualityFieldFlags);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kQualityFieldFlags);
    transfer.Align();

    // Vertical sync was a flag before it became a count; a level that lacks
    // the flag keeps what it had.
    if (transfer.IsVersionOrOlder(1))
    {
        // Seeded from the count, so that the conversion below has a sensible value even when no
        // flag is found. The flag can yield only 0 or 1.
        bool syncToVBL = vSyncCount != 0;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
}

// The caller supplies room for all the built-in levels; whatever the array held before is
// overwritten.
void GetDefaultQualitySettings(QualitySetting levels[kBuiltinQualityLevelCount])
{
    // The rows below are filled by position, so a new member needs a value at the same place in
    // each row. The last row reads as 4 pixel lights, shadows 2, shadow resolution 2, 4 cascades
    // and a shadow distance of 150.
    struct Values
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        float lodBias;
        int raycastBudget;
    };
    static constexpr Values kValues[kBuiltinQualityLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
    {
        const Values& v = kValues[i];
        QualitySetting& level = levels[i];
        // Fields without a column, such as shadowProjection, the cascade splits and the async
        // upload values, get the constructor's defaults here, even when the caller passes an array
        // already in use.
        level = QualitySetting();
        level.name = kBuiltinLevelNames[i];
        level.pixelLightCount = v.pixelLights;
        level.shadows = v.shadows;
        level.shadowResolution = v.shadowResolution;
        level.shadowCascades = v.cascades;
        level.shadowDistance = v.shadowDistance;
        level.blendWeights = v.blendWeights;
        level.textureQuality = v.textureQuality;
        level.anisotropicTextures = v.aniso;
        level.antiAliasing = v.antiAliasing;
        level.vSyncCount = v.vSync;
        level.softParticles = v.softParticles;
        level.softVegetation = v.softVegetation;
        level.realtimeReflectionProbes = v.reflectionProbes;
        level.billboardsFaceCameraPosition = v.billboards;
        level.lodBias = v.lodBias;
        level.particleRaycastBudget = v.raycastBudget;
    }
}

// The upgrade steps run from the newest to the oldest and build on each other: version 4 data
// takes the first, version 3 data the first two, and version 2 data also the change of shadow
// projection.
template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kQualityFieldFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kQualityFieldFlags);

    // Before the list had a current index of its own, each platform kept a
    // default; the device's is the mobile one.
    if (transfer.IsVersionOrOlder(4))
    {
        std::int32_t standaloneQuality = 3;
        std::int32_t webPlayerQuality = 3;
        std::int32_t mobileQuality = 2;
        transfer.Transfer(standaloneQuality, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayerQuality, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobileQuality, "m_DefaultMobileQuality");
        // m_CurrentQuality is only a landing place for this old field; the mobile default replaces
        // whatever was read.
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = mobileQuality;
        // The names are given by position, which makes sense only for a list of exactly the
        // built-in length. Lists of another size keep the names they have.
        if (m_QualitySettings.size() == kBuiltinQualityLevelCount)
        {
            for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
                m_QualitySettings[std::size_t(i)].name = kBuiltinLevelNames[i];
        }
    }
    // Older still, the six levels were fields named after them.
    if (transfer.IsVersionOrOlder(3))
    {
        // The defaults go in first, so each old field is read over a complete built-in level.
        QualitySetting levels[kBuiltinQualityLevelCount];
        GetDefaultQualitySettings(levels);
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
            transfer.Transfer(levels[i], kBuiltinLevelNames[i]);
        if (transfer.IsVersionOrOlder(2))
        {
            // Data of version 2 or older ends with projection 0, where the constructor would have
            // left 1.
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        }
        // Replaces the list transferred above, including the names set in the previous step.
        m_QualitySettings.assign(levels, levels + kBuiltinQualityLevelCount);
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

ORVAN_IMPLEMENT_SERIALIZE(QualitySettings)

// Tests and tools run the routines on the object itself, not only through
// the virtual transfers.
template void QualitySettings::Transfer(StreamWriteTransfer&);
// The template bodies are in this source file, so other files can link only against the
// instantiations listed here. A further transfer type needs a line for both classes.
template void QualitySettings::Transfer(StreamReadTransfer&);
template void QualitySettings::Transfer(TypeTreeBuildTransfer&);
template void QualitySettings::Transfer(TypeTreeReadTransfer&);
template void QualitySetting::Transfer(StreamWriteTransfer&);
template void QualitySetting::Transfer(StreamReadTransfer&);
template void QualitySetting::Transfer(TypeTreeBuildTransfer&);
template void QualitySetting::Transfer(TypeTreeReadTransfer&);

// Sets the values without applying them; nothing reaches the device or the other managers until
// ApplySettings runs. Index 5 is valid because six levels were assigned just before.
void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[kBuiltinQualityLevelCount];
    GetDefaultQualitySettings(levels);
    m_QualitySettings.assign(levels, levels + kBuiltinQualityLevelCount);
    m_CurrentQuality = kFantasticLevel;
}

// Brings the table into the form the other methods rely on: at least one level, limited values and
// an index inside the list. It works on the object alone and applies nothing.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // One level is enough to give GetCurrent something to return and to keep the index bound below
    // at 0.
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kBuiltinQualityLevelCount];
        GetDefaultQualitySettings(levels);
        m_QualitySettings.push_back(levels[kGoodLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampToOneTwoFour(level.shadowCascades);
        level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
        level.blendWeights = ClampToOneTwoFour(level.blendWeights);
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
        // Written so that a NaN bias also becomes 0.
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    // Must follow the repair of an empty list, so that size - 1 is at least 0. With a single
    // level, index 5 becomes 0.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Loading does not check objects, and a file's list may be empty or its
    // values out of range; every use below relies on the checked list.
    CheckConsistency();
    // The saved preference takes precedence and the loaded index is the fallback. The result is
    // limited again because the preference may stem from a longer table: a stored 5 with three
    // levels selects 2.
    const int stored = GetPreferenceInt(kPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = stored < 0 ? 0 : std::min(int(m_QualitySettings.size()) - 1, stored);
    // There is no previous level to compare with at load time, hence -1 and no expensive changes.
    ApplySettings(-1, false);
}

// previousIndex is read only when applyExpensiveChanges is set; otherwise callers may pass -1.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    // The leading :: on the next call matters for the reader: it is the global function, while the
    // member of that name edits the table and calls back into ApplySettings.
    SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    ::SetMasterTextureLimit(level.textureQuality, true);
    LODManager& lod = GetLODManager();
    lod.SetLODBias(level.lodBias);
    // While playing, the stripped level is a lower bound: a level asking for 0 with a stripped
    // level of 2 gets 2. Otherwise the level's own value stands.
    lod.SetMaximumLODLevel(IsPlaying() ? std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel)
                                       : level.maximumLODLevel);
    if (applyExpensiveChanges)
    {
        ASSERT(previousIndex >= 0 && std::size_t(previousIndex) < m_QualitySettings.size(),
               "QualitySettings: the previous level must exist when expensive changes apply");
        const QualitySetting& previous = m_QualitySettings[std::size_t(previousIndex)];
        // Only a difference in anti-aliasing or vertical sync leads to a new resolution request;
        // selecting the same level again therefore costs none.
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ApplyExpensiveChanges();
    }
}

void QualitySettings::ApplyExpensiveChanges()
{
    // Requests the resolution already in use, and does nothing while there is no screen manager.
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestCurrentResolution();
}

void QualitySettings::SetCurrentIndex(int level, bool applyExpensiveChanges)
{
    // Kept before the index changes, because ApplySettings compares the old level with the new
    // one.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = level < 0 ? 0 : std::min(int(m_QualitySettings.size()) - 1, level);
    // The limited index is saved, not the argument: asking for 9 in a list of six stores 5.
    // FinishLoad picks it up from there the next time.
    SetPreferenceInt(kPreferenceKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

// Edits the current level's entry in the table, so the limit belongs to that level and does not
// follow a switch to another.
void QualitySettings::SetMasterTextureLimit(int limit)
{
    QualitySetting& level = m_QualitySettings[std::size_t(m_CurrentQuality)];
    if (level.textureQuality == limit)
        return;
    level.textureQuality = limit;
    // Runs between storing and applying, so that a limit of 12 is applied as 10.
    CheckConsistency();
    ApplySettings(-1, false);
}

float QualitySettings::GetShadowDistance() const
{
    return GetCurrent().shadowDistance;
}

// A negative distance becomes 0 right here. Nothing is pushed out: the value is seen by the next
// reader of the current level.
void QualitySettings::SetShadowDistance(float value)
{
    m_QualitySettings[std::size_t(m_CurrentQuality)].shadowDistance = value < 0.0f ? 0.0f : value;
}

// For code that runs once the managers are loaded; code that may run earlier takes the pointer
// form and handles null.
QualitySettings& GetQualitySettings()
{
    QualitySettings* settings = GetQualitySettingsPointer();
    ASSERT(settings != nullptr, "QualitySettings: the global managers are not loaded");
    return *settings;
}

// Null stands for an empty slot as well as for an object of another class.
QualitySettings* GetQualitySettingsPointer()
{
    // Checked: the slot may hold another class of the same id (a test's stand-in).
    return dynamic_cast<QualitySettings*>(GetGlobalManager(ManagerContext::kQualitySettings));
}

// Returns quietly until both the device and the settings exist, so it has to be called again once
// they do. A change of level does not call it from SetCurrentIndex either.
void ApplyAsyncUploadQualitySettings()
{
    GfxDevice* device = GetGfxDevice();
    QualitySettings* settings = GetQualitySettingsPointer();
    if (device == nullptr || settings == nullptr)
        return;
    const QualitySetting& level = settings->GetCurrent();
    device->SetAsyncUploadSettings(level.asyncUploadTimeSlice, level.asyncUploadBufferSize);
}

// The fallback of 4 equals the constructor's default, so callers get the same size before the
// settings exist as from an untouched level.
int GetAsyncUploadBufferSizeSetting()
{
    QualitySettings* settings = GetQualitySettingsPointer();
    return settings != nullptr ? settings->GetCurrent().asyncUploadBufferSize : 4;
}

// Registers the vertex formats along with the classes. DrawMeshImmediate draws nothing on the
// dynamic-buffer renderers while its format pointer is null, so this has to run before such draws.
void RegisterShadersClasses()
{
    RegisterEngineClassCallbacks(QualitySettings::kClassID, &ObjectClass<QualitySettings>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
    RegisterShaderClass();
    RegisterMaterialClass();
    RegisterRendererClass();
    RegisterLightmapSettingsClass();
    RegisterScriptMapperClass();
    RegisterMeshDrawingVertexFormats();
    RegisterWarmUpVertexFormat();
}
