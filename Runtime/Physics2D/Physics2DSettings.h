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

#include <cstdint>
#include <vector>

class b2World;

class Physics2DSettings
{
public:
    static constexpr int kClassID = 19;
    static constexpr int kLayerCount = 32;

    Physics2DSettings() { Reset(); }

    // Defaults, then the solver tunables (not the gravity), then a full
    // layer matrix.
    void Reset();
    // Keeps every stored value inside its range and pads a short layer
    // matrix with all-set rows, so the row test never reads past its end.
    void CheckConsistency();
    // Gives the world the gravity; a non-zero gravity wakes the sleeping
    // dynamic bodies it can pull. Then the solver tunables.
    void ApplyToWorld(b2World& world) const;
    void ApplySolverTunables() const;

    // True when layer1's row has the bit of layer2 clear; out-of-range
    // layers log an error and answer false. Only the first layer's row
    // decides.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetLayerCollisionRow(int layer, std::uint32_t row) { m_LayerCollisionMatrix[layer] = row; }

    std::vector<std::uint32_t> m_LayerCollisionMatrix;
    Vector2f m_Gravity;
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
};

// The settings every 2D file reads. The global manager table's slot 16 holds
// them once the class is registered; until then the 2D module owns one
// instance, made on first use.
Physics2DSettings& GetPhysics2DSettings();
