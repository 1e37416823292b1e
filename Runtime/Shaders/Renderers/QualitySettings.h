#pragma once
// QualitySettings: the application's graphics quality levels (class 47,
// global manager slot 11). It holds the ordered list of levels, lowest
// first, and the index of the current one, which is remembered across runs
// under the preference "OrvanGraphicsQuality". Most values of a level are
// read when needed by the code that uses them; applying a level pushes only
// the texture values and, when asked, makes the screen apply its resolution
// again (anti-aliasing or vertical sync changed).
//
// Loading makes the list consistent (never empty, values within range) and
// restores the remembered level, bounded by the list now shipped. Stored
// form: class version 5, levels version 2; older files are converted when
// read through their type trees.
//
// Main thread.

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

struct QualitySetting
{
    static const char* GetTypeString() { return "QualitySetting"; }

    // The "Fastest" built-in level.
    QualitySetting();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string name;
    std::int32_t pixelLightCount;
    std::int32_t shadows;
    std::int32_t shadowResolution;
    std::int32_t shadowProjection;
    std::int32_t shadowCascades;
    float shadowDistance;
    float shadowNearPlaneOffset;
    float shadowCascade2Split;
    Vector3f shadowCascade4Split;
    std::int32_t blendWeights;
    std::int32_t textureQuality;
    std::int32_t anisotropicTextures;
    std::int32_t antiAliasing;
    std::int32_t vSyncCount;
    bool softParticles;
    bool softVegetation;
    bool realtimeReflectionProbes;
    bool billboardsFaceCameraPosition;
    float lodBias;
    std::int32_t maximumLODLevel;
    std::int32_t particleRaycastBudget;
    std::int32_t asyncUploadTimeSlice;
    std::int32_t asyncUploadBufferSize;
};

constexpr int kBuiltinQualityLevelCount = 6;
// "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
void GetDefaultQualitySettings(QualitySetting levels[kBuiltinQualityLevelCount]);

class QualitySettings : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47, "QualitySettings", false)
    ORVAN_DECLARE_SERIALIZE(QualitySettings)

public:
    static constexpr const char* kPreferenceKey = "OrvanGraphicsQuality";

    // Restores the remembered level, then applies it.
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The six built-in levels, "Fantastic" current.
    void Reset() override;

    // p: the level applied before (-1 with applyExpensiveChanges clear
    // only).
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    // Clamps the level to the list, remembers it and applies it.
    void SetCurrentIndex(int level, bool applyExpensiveChanges);
    void SetMasterTextureLimit(int limit);
    float GetShadowDistance() const;
    // Negative values store 0.
    void SetShadowDistance(float value);

    int GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[std::size_t(m_CurrentQuality)]; }
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }

    std::vector<QualitySetting> m_QualitySettings;
    std::int32_t m_StrippedMaximumLODLevel = 0;
    std::int32_t m_CurrentQuality = 0;

protected:
    explicit QualitySettings(MemoryLabel label) : GlobalGameManager(label) {}
    ~QualitySettings() override = default;

private:
    void ApplyExpensiveChanges();
};

// Slot 11; the global managers must be loaded.
QualitySettings& GetQualitySettings();
// Slot 11 raw; null before the managers exist.
QualitySettings* GetQualitySettingsPointer();

// Enters the classes of this folder into the class registration table.
void RegisterShadersClasses();
