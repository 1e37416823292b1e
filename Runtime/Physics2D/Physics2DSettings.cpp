#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cstdio>

namespace
{
constexpr float kMinTunable = 0.0001f;
constexpr float kMaxTunable = 1000000.0f;

void Clamp(float& value, float high = kMaxTunable)
{
    value = std::clamp(value, kMinTunable, high);
}
} // namespace

void Physics2DSettings::Reset()
{
    m_Gravity = Vector2f{0.0f, -9.81f};
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    ApplySolverTunables();
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection,
                         &m_MaxTranslationSpeed, &m_MaxRotationSpeed, &m_BaumgarteScale,
                         &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep, &m_LinearSleepTolerance,
                         &m_AngularSleepTolerance})
        Clamp(*value);
    Clamp(m_MinPenetrationForPenalty, 1.0f);
    if (m_LayerCollisionMatrix.size() < static_cast<std::size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::ApplyToWorld(b2World& world) const
{
    world.SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x != 0.0f || m_Gravity.y != 0.0f)
    {
        for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        {
            if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
                body->SetAwake(true); // also restarts the sleep timer
        }
    }
    ApplySolverTunables();
}

void Physics2DSettings::ApplySolverTunables() const
{
    // The library we link keeps these as constants: the stored values are
    // the record of what the data asked for, the world runs on the
    // library's own. Restitution threshold and polygon skin radius are per
    // fixture in this library and are given to every fixture we create.
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
        return false;
    }
    if (static_cast<std::size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layer1] >> layer2 & 1u) == 0;
}

Physics2DSettings& GetPhysics2DSettings()
{
    static Physics2DSettings s_Settings;
    return s_Settings;
}
