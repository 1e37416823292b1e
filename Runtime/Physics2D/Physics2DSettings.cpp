/*
 * Keeps the 2D physics settings in range and carries them into the Box2D world. Stored data enters
 * through Transfer, which mends unusable numbers as it reads; CheckConsistency clamps the fields,
 * and FinishLoad passes them to the world if there is one. Layer queries read the matrix directly.
 * The registration code at the end ties the world state to the start-up and clean-up of the
 * settings class, so the world is made and destroyed with it.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/ModuleCallbacks.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace
{
constexpr float kMinTunable = 0.0001f;
constexpr float kMaxTunable = 1000000.0f;

// Raises zero and negative values to 0.0001 and cuts large ones to high: 0 becomes 0.0001 and 2e6
// becomes 1000000. high must not lie below the floor, as std::clamp requires.
void Clamp(float& value, float high = kMaxTunable)
{
    value = std::clamp(value, kMinTunable, high);
}
} // namespace

Physics2DSettings::Physics2DSettings(MemoryLabel label) : GlobalGameManager(label)
{
    // The resize leaves the rows unset, so the fill has to follow. All bits set means that every
    // layer collides with every other.
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    std::fill(m_LayerCollisionMatrix.begin(), m_LayerCollisionMatrix.end(), 0xFFFFFFFFu);
}

// These numbers also stand in the header's member initialisers, and gravity and the floats again
// as fallbacks in Transfer; a changed default has to change in each place.
void Physics2DSettings::Reset()
{
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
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
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    std::fill(m_LayerCollisionMatrix.begin(), m_LayerCollisionMatrix.end(), 0xFFFFFFFFu);
}

void Physics2DSettings::FinishLoad(AwakeFromLoadMode)
{
    // Without a world the gravity just stays in its field.
    if (IsPhysics2DInitialized())
        ApplyToWorld(*GetPhysics2DWorld());
    else
        ApplySolverTunables();
}

// The order of the calls is the order of the stored bytes, so moving or inserting a field changes
// the format. A renamed field needs either a version test, as the query switches have, or a
// registered rename, as m_ChangeStopsCallbacks has.
template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kCompactRecordMetaFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    bool oldNames = false;
    // Only the type tree reader is asked for the stored version. For the other transfer types the
    // call is not even compiled, and they use the present names.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        oldNames = transfer.IsVersion(1);
    transfer.Transfer(m_QueriesHitTriggers, oldNames ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders,
                      oldNames ? "m_RaycastsStartInColliders" : "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Three bools take three bytes; the padding brings them to four, so the matrix count starts on
    // a four-byte boundary.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // Mending happens on reading alone, so writing leaves the fields untouched. The ranges are
    // those of CheckConsistency and the fallbacks those of Reset.
    if constexpr (TransferFunction::kIsReading)
    {
        // Gravity, the bounce threshold and the skin radius go to every
        // body, fixture and contact the world makes.
        StoredValueMender mend(kClassName, GetInstanceID());
        mend.Finite(m_Gravity, Vector2f{0.0f, -9.81f}, "m_Gravity");
        mend.InRange(m_VelocityThreshold, kMinTunable, kMaxTunable, 1.0f, "m_VelocityThreshold");
        mend.InRange(m_MaxLinearCorrection, kMinTunable, kMaxTunable, 0.2f, "m_MaxLinearCorrection");
        mend.InRange(m_MaxAngularCorrection, kMinTunable, kMaxTunable, 8.0f, "m_MaxAngularCorrection");
        mend.InRange(m_MaxTranslationSpeed, kMinTunable, kMaxTunable, 100.0f, "m_MaxTranslationSpeed");
        mend.InRange(m_MaxRotationSpeed, kMinTunable, kMaxTunable, 360.0f, "m_MaxRotationSpeed");
        mend.InRange(m_MinPenetrationForPenalty, kMinTunable, 1.0f, 0.01f, "m_MinPenetrationForPenalty");
        mend.InRange(m_BaumgarteScale, kMinTunable, kMaxTunable, 0.2f, "m_BaumgarteScale");
        mend.InRange(m_BaumgarteTimeOfImpactScale, kMinTunable, kMaxTunable, 0.75f, "m_BaumgarteTimeOfImpactScale");
        mend.InRange(m_TimeToSleep, kMinTunable, kMaxTunable, 0.5f, "m_TimeToSleep");
        mend.InRange(m_LinearSleepTolerance, kMinTunable, kMaxTunable, 0.01f, "m_LinearSleepTolerance");
        mend.InRange(m_AngularSleepTolerance, kMinTunable, kMaxTunable, 2.0f, "m_AngularSleepTolerance");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::CheckConsistency()
{
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection,
                         &m_MaxTranslationSpeed, &m_MaxRotationSpeed, &m_BaumgarteScale,
                         &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep, &m_LinearSleepTolerance,
                         &m_AngularSleepTolerance})
        Clamp(*value);
    // Kept out of the loop above because its ceiling is 1 and not the common maximum.
    Clamp(m_MinPenetrationForPenalty, 1.0f);
    // Rows that were loaded keep their bits: a matrix of 3 rows gains 29 all-set ones. A longer
    // matrix is left as it is.
    if (m_LayerCollisionMatrix.size() < static_cast<std::size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu, true);
}

void Physics2DSettings::ApplyToWorld(b2World& world) const
{
    world.SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // The library keeps the bounce threshold per fixture and per contact:
    // both take the loaded value.
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->SetRestitutionThreshold(m_VelocityThreshold);
    for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
        contact->SetRestitutionThreshold(m_VelocityThreshold);
    // Box2D does not wake bodies when its gravity changes and does not integrate sleeping ones, so
    // a resting body would hang where it is. With zero gravity there is no pull to react to.
    if (m_Gravity.x != 0.0f || m_Gravity.y != 0.0f)
    {
        for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        {
            // Static and kinematic bodies ignore gravity, and a scale of 0 cancels it, so waking
            // those would change nothing.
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
    // A row the matrix does not hold counts as colliding, which agrees with the all-set padding of
    // CheckConsistency.
    if (static_cast<std::size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // The shift binds before the mask and brings layer2's bit to the bottom. With row 3 at
    // 0xFFFFFFF7, layer 3 reads 0 and is ignored, while layer 0 reads 1 and collides.
    return (m_LayerCollisionMatrix[layer1] >> layer2 & 1u) == 0;
}

Physics2DSettings& GetPhysics2DSettings()
{
    return *static_cast<Physics2DSettings*>(GetGlobalManager(ManagerContext::kPhysics2DSettings));
}

namespace
{
void InitializePhysics2DSettingsClass()
{
    // Lets data that still carries the former name fill the present field, whatever version it was
    // stored with.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbacks::Get().levelObjectsUnloaded.Register(&RecreatePhysics2DWorldIfEmpty);
    InitializePhysics2D();
}

void CleanupPhysics2DSettingsClass()
{
    // The callback goes before the world state does, so a later unload cannot call the re-creation
    // on state already destroyed.
    GlobalCallbacks::Get().levelObjectsUnloaded.Unregister(&RecreatePhysics2DWorldIfEmpty);
    CleanupPhysics2D();
}
} // namespace

void RegisterPhysics2DClasses()
{
    RegisterEngineClassCallbacks(Physics2DSettings::kClassID, &ObjectClass<Physics2DSettings>::RegisterRTTI,
                                 &InitializePhysics2DSettingsClass, nullptr, &CleanupPhysics2DSettingsClass);
    RegisterPhysics2DComponentClasses();
}

void RegisterPhysics2DModule(ModuleCallbacks& callbacks)
{
    // Both callbacks are entered together, so finding the first is enough to know that the pair is
    // there and must not be entered twice.
    if (callbacks.initializeModule.IsRegistered(&CreatePhysics2DModule))
        return;
    callbacks.initializeModule.Register(&CreatePhysics2DModule);
    callbacks.cleanupModule.Register(&DestroyPhysics2DModule);
}
