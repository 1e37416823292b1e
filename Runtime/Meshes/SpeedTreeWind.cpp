/*
 * Simulates wind for trees and produces the shader vectors that bend them. A load-time initialiser
 * registers the property names and the init and cleanup functions; init creates the manager and
 * the local-wind pool and hooks the update into the player loop. Each update sums the wind zones,
 * gives the sum to each wind marked as used as a target direction and strength, then advances that
 * wind, which eases towards the target, adds gusts and fills its outputs. The used marks are
 * cleared afterwards, so a wind must be marked again before each update that should move it.
 */
#include "Runtime/Meshes/SpeedTreeWind.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The order must match the kWind index constants, since the same index selects a name here, an id
// in s_PropertyIDs and a property in LayoutHash.
const char* const kPropertyNames[kSpeedTreeWindPropertyCount] = {
    "_ST_WindVector",      "_ST_WindGlobal",      "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",      "_ST_WindAnimation",
    "_WindEnabled",
};
constexpr int kWindEnabledProperty = 16;

std::int32_t s_PropertyIDs[kSpeedTreeWindPropertyCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                           -1, -1, -1, -1, -1, -1, -1, -1};
SpeedTreeWindManager* s_Manager = nullptr;
MemoryPool* s_LocalWindPool = nullptr;
std::uint32_t s_FullLayoutHash = 0;
std::uint32_t s_ReducedLayoutHash = 0;

// The wind's xorshift generator, seeded on first use.
struct WindRandom
{
    // The fixed start values give the same sequence after each reset. At least one word must be
    // non-zero, because an all-zero xorshift state yields only zeros.
    std::uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
};
WindRandom s_Random;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}

void SetOutput(float (&out)[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The wind input from a vector: a short vector keeps the direction and
// drops the strength to 0.
void ApplyWindInput(SpeedTreeWind& wind, const Vector3f& v)
{
    const float length = Magnitude(v);
    // Passing the old target direction back starts no turn, so the wind dies down facing the way
    // it blew. A vector of (3, 0, 4) instead gives direction (0.6, 0, 0.8) and strength 5.
    if (length <= 0.000001f)
        wind.SetDirectionAndStrength(wind.targetDirection, 0.0f);
    else
        wind.SetDirectionAndStrength(v / length, length);
}

Vector3f ZonePosition(const WindZoneRecord& zone)
{
    const Transform* transform = zone.gameObject != nullptr ? zone.gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

Vector3f ZoneForward(const WindZoneRecord& zone)
{
    // A zone without a transform blows along +Z.
    const Transform* transform = zone.gameObject != nullptr ? zone.gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? NormalizeOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)))
                                : Vector3f(0.0f, 0.0f, 1.0f);
}

void WindUpdateHook()
{
    const TimeManager* time = GetTimeManager();
    if (s_Manager != nullptr)
        s_Manager->Update(time != nullptr ? float(time->GetCurTime()) : 0.0f);
}

std::uint32_t LayoutHash(ShaderPropertySheet& sheet, const int* properties, int count)
{
    // Clearing first lets one sheet serve several hashes. Values are all zero, so the two layouts
    // differ only in the properties they list; the enabled flag is a float and the others are
    // vectors.
    sheet.Clear(true);
    sheet.Reserve(count);
    for (int i = 0; i < count; ++i)
    {
        const int property = properties[i];
        if (property == kWindEnabledProperty)
            sheet.SetFloat(s_PropertyIDs[property], 0, 0.0f);
        else
            sheet.SetVector(s_PropertyIDs[property], Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    sheet.ComputeHashes();
    return sheet.GetContentHash();
}

void InitSpeedTreeWind(void*)
{
    // The block size here must stay in step with the static_assert on SpeedTreeLocalWind further
    // down.
    s_LocalWindPool = new (LabelledNew(sizeof(MemoryPool), kMemTerrain, 16, __FILE__, __LINE__))
        MemoryPool(true, "SpeedTreeLocalWind", 1904, 32 * 1024, kMemTerrain);
    s_Manager = new (LabelledNew(sizeof(SpeedTreeWindManager), kMemTerrain, 16, __FILE__, __LINE__))
        SpeedTreeWindManager();
    s_Manager->m_TreeWinds.set_memory_label(kMemTerrain);
    GetPlayerLoopHooks().TreeWindUpdate = &WindUpdateHook;

    ShaderPropertySheet sheet(kMemTerrain);
    // The enabled flag and vectors 0 to 14; the last vector, _ST_WindAnimation, is not part of
    // this layout.
    const int full[16] = {kWindEnabledProperty, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const int reduced[4] = {kWindEnabledProperty, kWindVector, kWindGlobal, kWindBranchAdherences};
    s_FullLayoutHash = LayoutHash(sheet, full, 16);
    s_ReducedLayoutHash = LayoutHash(sheet, reduced, 4);
}

void CleanupSpeedTreeWind(void*)
{
    // The hook goes first, so the loop cannot call into a manager that is being destroyed, and
    // only if it is still this one. The objects were built with placement new, so each needs its
    // destructor called before its memory is given back.
    if (GetPlayerLoopHooks().TreeWindUpdate == &WindUpdateHook)
        GetPlayerLoopHooks().TreeWindUpdate = nullptr;
    if (s_Manager != nullptr)
    {
        s_Manager->~SpeedTreeWindManager();
        LabelledDelete(s_Manager, kMemTerrain);
        s_Manager = nullptr;
    }
    if (s_LocalWindPool != nullptr)
    {
        s_LocalWindPool->~MemoryPool();
        LabelledDelete(s_LocalWindPool, kMemTerrain);
        s_LocalWindPool = nullptr;
    }
}

[[maybe_unused]] const int s_Registered = [] {
    for (int i = 0; i < kSpeedTreeWindPropertyCount; ++i)
        ShaderPropertyID::Init(s_PropertyIDs[i], kPropertyNames[i]);
    RegisterInitCleanup(&InitSpeedTreeWind, &CleanupSpeedTreeWind, 1, nullptr);
    return 0;
}();
} // namespace

// ---------------------------------------------------------------------------
// The random generator

float SpeedTreeWindRandom()
{
    WindRandom& r = s_Random;
    const std::uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    // The low 23 bits scaled by 2^-23 give a value from 0 up to but not including 1; bits 0x400000
    // give 0.5.
    return float(r.w & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

void ResetSpeedTreeWindRandom()
{
    s_Random = WindRandom();
}

// ---------------------------------------------------------------------------
// One wind

float SpeedTreeWind::Curve(int first, float s) const
{
    // Linear interpolation between ten samples spread evenly over s from 0 to 1. For s = 0.5,
    // scaled is 4.5 and the result is halfway between c[4] and c[5]; s = 1 gives i = 9 and returns
    // c[9] directly, so c[10] is not read as part of this curve.
    const float* c = params + first;
    const float scaled = 9.0f * s;
    const int i = int(scaled);
    if (i > 8)
        return c[9];
    if (i < 0)
        return c[0];
    const float f = scaled - float(i);
    return (1.0f - f) * c[i] + f * c[i + 1];
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    // No time is passed in, so transitions start at the last advanced time. The manager therefore
    // calls this before Advance, which overwrites lastTime.
    const double last = lastTime;
    // The exact comparison matters: the same input arrives at every update, and restarting the
    // transition each time would keep the wind from reaching its target.
    if (direction.x != targetDirection.x || direction.y != targetDirection.y || direction.z != targetDirection.z)
    {
        startDirection = currentDirection;
        targetDirection = direction;
        midDirection = NormalizeOrZero((currentDirection + direction) * 0.5f);
        // k is 0 for the same direction, 0.5 for a right angle and 1 for a reversal. With a
        // response of 2 the turn then takes 1, 1.5 or 2 time units, so small turns still take half
        // the full time.
        const float k = 1.0f - (Dot(currentDirection, direction) + 1.0f) * 0.5f;
        const float d = directionResponse;
        directionTransitionStart = last;
        directionTransitionEnd = last + d * k + 0.5f * d * (1.0f - k);
    }
    if (strength != targetStrength)
    {
        strengthAtStart = currentStrength;
        const float delta = std::fabs(strength - currentStrength);
        const float s = strengthResponse;
        strengthTransitionStart = last;
        // The same weighting by size of change: response 2 and a change of 0.4 take 0.8 + 0.6 =
        // 1.4.
        strengthTransitionEnd = last + s * delta + 0.5f * s * (1.0f - delta);
        targetStrength = strength;
    }
}

void SpeedTreeWind::SetRestOutputs()
{
    // Saved before the loop clears it, so the anchor distance survives while the wind is disabled.
    const float anchorLength = outputs[kWindBranchAnchor][3];
    for (float (&output)[4] : outputs)
        SetOutput(output, 0.0f, 0.0f, 0.0f, 0.0f);
    outputs[kWindVector][0] = 1.0f;
    outputs[kWindGlobal][2] = 1.0f;
    outputs[kWindGlobal][3] = 1.0f;
    outputs[kWindLeaf1Ripple][2] = 1.0f;
    outputs[kWindLeaf2Ripple][2] = 1.0f;
    outputs[kWindFrondRipple][3] = 1.0f;
    outputs[kWindBranchAnchor][3] = anchorLength;
}

void SpeedTreeWind::UpdateGust(double time, float dt)
{
    const float* p = params;
    // A new gust may begin after the previous one has fully fallen or while it is holding, but not
    // during its rise or fall.
    if (time > gustFallEnd || (time > gustRiseEnd && time < gustHoldEnd))
    {
        const float r = SpeedTreeWindRandom();
        // For a positive dt this is a chance of p[322] percent per call: 5 passes when 1 - r is
        // below 0.05. With dt at 0 both sides are 0 and no gust starts.
        if ((1.0f - r) * dt < 0.01f * p[322] * dt)
        {
            gustStartTime = time;
            gustStartValue = gustValue;
            const float r1 = SpeedTreeWindRandom();
            // A random blend of p[323] and p[324], capped so that gust and current strength
            // together stay within 1: a blend of 0.7 at strength 0.5 becomes 0.5.
            gustTarget = std::min(p[323] * r1 + p[324] * (1.0f - r1), 1.0f - currentStrength);
            const float s = strengthResponse;
            const float change = float(std::fabs(gustTarget - currentStrength));
            const float tau = s * change + 0.5f * s * (1.0f - change);
            const float r2 = SpeedTreeWindRandom();
            // The rise lasts one to two tau, scaled by p[327] when the gust grows and by p[328]
            // when it weakens. The fall below lasts two to three tau, and the hold lies between
            // p[325] and p[326].
            gustRiseEnd = time + (gustTarget > gustValue ? p[327] : p[328]) * (tau * r2 + 2.0f * tau * (1.0f - r2));
            const float r3 = SpeedTreeWindRandom();
            gustHoldEnd = gustRiseEnd + p[325] * r3 + p[326] * (1.0f - r3);
            const float r4 = SpeedTreeWindRandom();
            gustFallEnd = gustHoldEnd + p[328] * (2.0f * tau * r4 + 3.0f * tau * (1.0f - r4));
        }
    }
    if (time < gustRiseEnd)
    {
        const double g = (time - gustStartTime) / (gustRiseEnd - gustStartTime);
        // A logistic curve over 12g - 6: about 0.0025 at g = 0, 0.5 halfway and 0.9975 at g = 1,
        // so the gust eases in and out.
        const double sigma = 1.0 / (1.0 + std::exp(-(6.0 * g - 6.0 * (1.0 - g))));
        gustValue = float(gustTarget * sigma + gustStartValue * (1.0 - sigma));
    }
    else if (time > gustHoldEnd && gustFallEnd > 0.0 && gustFallEnd != gustHoldEnd && !(gustFallEnd < gustHoldEnd))
    {
        const double g = (time - gustHoldEnd) / (gustFallEnd - gustHoldEnd);
        const double sigma = 0.5 * g + 0.5 / (1.0 + std::exp(-(6.0 * g - 6.0 * (1.0 - g))));
        gustValue = float(gustTarget * (1.0 - sigma));
    }
    // Once the fall is over g passes 1 and the formula above turns negative; the clamp makes that
    // 0.
    gustValue = Clamp01(gustValue);
}

void SpeedTreeWind::Advance(bool enabled, double time)
{
    // A lastTime of -1 marks a wind that has not been advanced yet, so its first step has length 0
    // instead of jumping by the whole clock.
    const float dt = lastTime == -1.0 ? 0.0f : float(time - lastTime);
    lastTime = time;
    if (!enabled)
    {
        SetRestOutputs();
        return;
    }
    // Gusts run before the strength is eased, so they see the strength of the previous step.
    if (gustingEnabled)
        UpdateGust(time, dt);

    // Direction: a smoothstep-eased walk through the mid direction, so that
    // a reversal does not pass through zero.
    float u = 1.0f;
    if (directionTransitionEnd != directionTransitionStart)
        u = Clamp01(float((time - directionTransitionStart) / (directionTransitionEnd - directionTransitionStart)));
    // Half linear, half smoothstep: u = 0.25 gives 0.125 + 0.078 = 0.203, which is about 41
    // percent of the way from the start to the mid direction. The mid direction is reached at u =
    // 0.5.
    const float h = 0.5f * u + 0.5f * u * u * (3.0f - 2.0f * u);
    Vector3f direction = h < 0.5f ? startDirection + (midDirection - startDirection) * (2.0f * h)
                                  : midDirection + (targetDirection - midDirection) * (2.0f * (h - 0.5f));
    direction = NormalizeOrZero(direction);
    currentDirection = direction;

    float v = 0.0f;
    if (strengthTransitionEnd != strengthTransitionStart)
        v = Clamp01(float((time - strengthTransitionStart) / (strengthTransitionEnd - strengthTransitionStart)));
    const float b = v * v * (3.0f - 2.0f * v);
    currentStrength = targetStrength * b + strengthAtStart * (1.0f - b);

    // The input strength can exceed 1, since zone strengths add up, while the curves below are
    // sampled over 0 to 1.
    const float s = Clamp01(gustValue + currentStrength);
    const float* p = params;
    offsetX += dt * p[316] * direction.x * s;
    offsetY += dt * p[316] * direction.y * s;
    for (int k = 0; k < kSpeedTreeWindOscillatorCount; ++k)
    {
        // Adding up small steps keeps each phase continuous when the wind changes speed; time
        // multiplied by the current speed would jump. Oscillator 3 reads its speed curve from
        // params 30 to 39.
        oscillatorSteps[k] = dt * Curve(10 * k, s);
        oscillatorPhases[k] += oscillatorSteps[k];
    }
    const float* phase = oscillatorPhases;

    // The wind direction, shifted in y by anchorOffset, pushes the base point p[329] to p[331]
    // outwards. The result is output as a unit vector plus its length, with zero guarded against
    // division.
    const Vector3f a = NormalizeOrZero(Vector3f(direction.x, direction.y + anchorOffset, direction.z));
    const Vector3f anchorPoint = Vector3f(p[329], p[330], p[331]) + a * (p[332] * anchorDistanceScale);
    const float anchorLength = Magnitude(anchorPoint);
    const Vector3f anchor = anchorLength > 0.0f ? anchorPoint / anchorLength : Vector3f::zero;

    // Returns 0 when the curve is practically 0, which avoids a division by zero. The curves at 50
    // and 80 are the speeds of oscillators 5 and 8, whose phases go out in the same vectors.
    const auto ratio = [&](int twitch, int curve) {
        const float c = Curve(curve, s);
        return c < 1.0f / 8388608.0f ? 0.0f : 10.0f * p[twitch] / c;
    };

    SetOutput(outputs[kWindVector], direction.x, direction.y, direction.z, s);
    // Each Curve argument is the first of ten params, so Curve(102, s) reads 102 to 111. A zero
    // p[100] gives 1 in place of an infinite reciprocal.
    SetOutput(outputs[kWindGlobal], phase[0], Curve(102, s), p[100] == 0.0f ? 1.0f : 1.0f / p[100], p[101]);
    SetOutput(outputs[kWindBranch], phase[1], Curve(122, s), phase[2], Curve(155, s));
    SetOutput(outputs[kWindBranchTwitch], p[153], p[154], p[186], p[187]);
    SetOutput(outputs[kWindBranchWhip], Curve(142, s), Curve(175, s), 0.0f, 0.0f);
    SetOutput(outputs[kWindBranchAnchor], anchor.x, anchor.y, anchor.z, anchorLength);
    // The option bits decide whether p[332] scales the second and third values; otherwise the
    // factor is 1.
    SetOutput(outputs[kWindBranchAdherences], Curve(112, s),
              Curve(132, s) * ((options & kSpeedTreeWindOptionBranchAdherence1) != 0 ? p[332] : 1.0f),
              Curve(165, s) * ((options & kSpeedTreeWindOptionBranchAdherence2) != 0 ? p[332] : 1.0f), 0.0f);
    SetOutput(outputs[kWindTurbulences], p[152], p[185], 0.0f, 0.0f);
    SetOutput(outputs[kWindLeaf1Ripple], phase[3], Curve(188, s), p[243], 0.0f);
    SetOutput(outputs[kWindLeaf1Tumble], phase[4], Curve(198, s), Curve(208, s), Curve(218, s));
    SetOutput(outputs[kWindLeaf1Twitch], Curve(228, s), ratio(238, 50), phase[5], 0.0f);
    SetOutput(outputs[kWindLeaf2Ripple], phase[6], Curve(244, s), p[299], 0.0f);
    SetOutput(outputs[kWindLeaf2Tumble], phase[7], Curve(254, s), Curve(264, s), Curve(274, s));
    SetOutput(outputs[kWindLeaf2Twitch], Curve(284, s), ratio(294, 80), phase[8], 0.0f);
    SetOutput(outputs[kWindFrondRipple], phase[9], Curve(300, s), p[310], p[311]);
}

// ---------------------------------------------------------------------------
// The manager

void SpeedTreeWindManager::Update(float time)
{
    const dynamic_array<WindZoneRecord>& zones = GetWindZones();
    // Both times come from earlier updates, so the directional sum is reused only when the last
    // update left the time unchanged, as while time stands still.
    if (m_CachedTime != m_LastUpdateTime)
    {
        Vector3f global = Vector3f::zero;
        for (const WindZoneRecord& zone : zones)
        {
            if (zone.mode == 0)
                global += ZoneForward(zone) * zone.strength;
        }
        m_CachedGlobalWind = global;
        m_CachedTime = m_LastUpdateTime;
    }
    const Vector3f global = m_CachedGlobalWind;

    for (SpeedTreeWindEntry& entry : m_TreeWinds)
    {
        if (entry.wind == nullptr)
            continue;
        if (!entry.used)
        {
            // Moving the time along keeps a wind that is used again later from taking the whole
            // gap as one step.
            entry.wind->lastTime = time;
            continue;
        }
        ApplyWindInput(*entry.wind, global);
        entry.wind->Advance(true, time);
        entry.used = false;
    }

    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (local == nullptr)
            continue;
        if (!local->used)
        {
            local->wind.lastTime = time;
            continue;
        }
        const Vector3f position(local->x, local->y, local->z);
        // The range test uses the tree's position, but the push is directed through its
        // mid-height.
        const Vector3f centre(local->x, local->y + local->height * 0.5f, local->z);
        Vector3f wind = global;
        for (const WindZoneRecord& zone : zones)
        {
            if (zone.mode != 1)
                continue;
            const Vector3f zonePosition = ZonePosition(zone);
            const float distanceSq = SqrMagnitude(position - zonePosition);
            // True inside the radius: radius 10 and distance 6 give 0.64. The value is only a
            // test, so the zone acts at full strength anywhere inside. A zone of radius 0 reaches
            // nothing.
            if (1.0f - distanceSq / (zone.radius * zone.radius) > 0.0f)
                wind += NormalizeOrZero(centre - zonePosition) * zone.strength;
        }
        ApplyWindInput(local->wind, wind);
        local->wind.Advance(true, time);
        local->used = false;
    }
    m_LastUpdateTime = time;
}

static_assert(sizeof(SpeedTreeLocalWind) <= 1904, "a local wind fills one pool block");

SpeedTreeWindManager* GetSpeedTreeWindManager()
{
    return s_Manager;
}

SpeedTreeLocalWind* AllocateSpeedTreeLocalWind()
{
    // Null before init, after cleanup or when the pool has no block, so callers must check the
    // result.
    if (s_LocalWindPool == nullptr)
        return nullptr;
    void* block = s_LocalWindPool->Allocate(sizeof(SpeedTreeLocalWind));
    return block != nullptr ? new (block) SpeedTreeLocalWind() : nullptr;
}

void FreeSpeedTreeLocalWind(SpeedTreeLocalWind* wind)
{
    if (wind == nullptr || s_LocalWindPool == nullptr)
        return;
    // Update follows each non-null pointer in m_LocalWinds, so the wind must be out of that list
    // before it is freed.
    wind->~SpeedTreeLocalWind();
    s_LocalWindPool->Deallocate(wind);
}

std::uint32_t GetSpeedTreeWindFullLayoutHash()
{
    return s_FullLayoutHash;
}

std::uint32_t GetSpeedTreeWindReducedLayoutHash()
{
    return s_ReducedLayoutHash;
}

std::int32_t GetSpeedTreeWindPropertyID(int index)
{
    // An index out of range gives -1, the same value the ids hold before they are registered.
    return index >= 0 && index < kSpeedTreeWindPropertyCount ? s_PropertyIDs[index] : -1;
}

dynamic_array<WindZoneRecord>& GetWindZones()
{
    // Built on the first call, so zones can be added from other units whatever the order of their
    // static initialisers.
    static dynamic_array<WindZoneRecord> s_Zones(kMemPhysics);
    return s_Zones;
}
