#pragma once
// The application-wide tuning of the 2D world: gravity, solver iterations and
// tolerances, sleep thresholds, the query and callback switches and the 32 x
// 32 layer collision matrix. The other 2D files read the fields directly
// through GetPhysics2DSettings; nobody keeps a copy.
//
// The solver's tolerances are compile-time constants of the 2D library we
// link; they are stored, clamped and kept here, and the world uses the
// library's own values (see ApplySolverTunables). Main thread only.

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class b2World;
struct ModuleCallbacks;

// The physics material asset the default material refers to. Only its
// registered name and id are needed here; the asset class itself comes with
// the 2D materials.
class PhysicsMaterial2D : public Object
{
public:
    static constexpr int kClassID = 62;
    static constexpr const char* kClassName = "PhysicsMaterial2D";
};

class Physics2DSettings : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19, "Physics2DSettings", false)
    // Class version 2: m_Gravity (compact), m_DefaultMaterial, the two
    // iteration counts, eleven floats, three bools, alignment, then
    // m_LayerCollisionMatrix. Version 1 named the query switches
    // "m_RaycastsHitTriggers" and "m_RaycastsStartInColliders".
    ORVAN_DECLARE_SERIALIZE(Physics2DSettings)

public:
    static constexpr int kLayerCount = 32;

    // Applies the loaded values to the world (any load mode).
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Keeps every stored value inside its range and pads a short layer
    // matrix with all-set rows, so the row test never reads past its end.
    void CheckConsistency() override;
    // Defaults, then the solver tunables (not the gravity), then a full
    // layer matrix.
    void Reset() override;

    // Gives the world the gravity; a non-zero gravity wakes the sleeping
    // dynamic bodies it can pull. Then the solver tunables.
    void ApplyToWorld(b2World& world) const;
    void ApplySolverTunables() const;

    // True when layer1's row has the bit of layer2 clear; out-of-range
    // layers log an error and answer false. Only the first layer's row
    // decides.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetLayerCollisionRow(int layer, std::uint32_t row) { m_LayerCollisionMatrix[layer] = row; }

    dynamic_array<std::uint32_t> m_LayerCollisionMatrix{kMemPhysics2D};
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity{0.0f, -9.81f};
    int m_VelocityIterations = 8;
    int m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;

protected:
    explicit Physics2DSettings(MemoryLabel label);
    ~Physics2DSettings() override = default;
};

// The settings in global manager slot 16; every 2D file reads them there.
// They must exist while the 2D world is used.
Physics2DSettings& GetPhysics2DSettings();

// Registers the settings and the 2D components, each unless its class id is
// taken. The settings' initialise hook registers the old field name and the
// empty-world re-creation after scene unloads and creates the world state;
// its clean-up hook destroys the world state.
void RegisterPhysics2DClasses();
// Enters the module's creation and destruction of the manager behind
// IPhysics2D into the module registry.
void RegisterPhysics2DModule(ModuleCallbacks& callbacks);
