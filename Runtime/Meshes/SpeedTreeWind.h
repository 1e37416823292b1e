#pragma once
// Tree wind: the per-frame wind state of vegetation whose vertex shaders
// sway from fifteen wind vectors computed here. A SpeedTreeWind holds one
// wind setting's parameters and state (direction and strength transitions,
// random gusts, ten oscillators); SpeedTreeWindManager advances every wind
// once per frame from the wind of the scene's wind zones. The components that
// create winds are not part of the engine yet: winds and local winds are
// entered into the manager's lists by their owners, who also set the used
// flag of a wind they drew with.
//
// Main thread only (the player loop).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class GameObject;

constexpr int kSpeedTreeWindParamCount = 333;
constexpr int kSpeedTreeWindOutputCount = 15;
constexpr int kSpeedTreeWindOscillatorCount = 10;

// The order of the wind vectors, as the first fifteen property names.
enum SpeedTreeWindOutput
{
    kWindVector,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
};

// Option bits that scale the adherence outputs by p[332].
constexpr std::uint32_t kSpeedTreeWindOptionBranchAdherence1 = 1u << 0;
constexpr std::uint32_t kSpeedTreeWindOptionBranchAdherence2 = 1u << 1;

class SpeedTreeWind
{
public:
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    void Advance(bool enabled, double time);

    // Header.
    float strengthResponse = 0.0f;
    float directionResponse = 0.0f;
    float anchorOffset = 0.0f;
    float anchorDistanceScale = 1.0f;
    float params[kSpeedTreeWindParamCount] = {};
    std::uint32_t options = 0;

    // State.
    float currentStrength = 0.0f;
    Vector3f currentDirection{1.0f, 0.0f, 0.0f};
    double lastTime = -1.0;
    bool gustingEnabled = false;
    float gustValue = 0.0f;
    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustFallEnd = 0.0;
    double gustStartTime = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEnd = 0.0;
    float targetStrength = 0.0f;
    double strengthTransitionStart = 0.0;
    double strengthTransitionEnd = 0.0;
    float strengthAtStart = 0.0f;
    Vector3f targetDirection{1.0f, 0.0f, 0.0f};
    Vector3f midDirection{1.0f, 0.0f, 0.0f};
    double directionTransitionStart = 0.0;
    double directionTransitionEnd = 0.0;
    Vector3f startDirection{1.0f, 0.0f, 0.0f};
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float oscillatorSteps[kSpeedTreeWindOscillatorCount] = {};
    float oscillatorPhases[kSpeedTreeWindOscillatorCount] = {};

    // Output.
    float outputs[kSpeedTreeWindOutputCount][4] = {};

    // The curve of ten samples starting at params[first], at strength s.
    float Curve(int first, float s) const;

private:
    void UpdateGust(double time, float dt);
    void SetRestOutputs();
};

struct SpeedTreeLocalWind
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float height = 0.0f;
    SpeedTreeWind wind;
    bool used = false;
};

struct SpeedTreeWindEntry
{
    SpeedTreeWind* wind = nullptr;
    bool used = false;
};

class SpeedTreeWindManager
{
public:
    // Advances every wind to time.
    void Update(float time);

    dynamic_array<SpeedTreeWindEntry> m_TreeWinds;
    dynamic_array<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWind = Vector3f::zero;
    float m_CachedTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
};

// Null before the start-up entry ran and after clean-up.
SpeedTreeWindManager* GetSpeedTreeWindManager();
// A local wind from the "SpeedTreeLocalWind" pool; null before start-up.
SpeedTreeLocalWind* AllocateSpeedTreeLocalWind();
void FreeSpeedTreeLocalWind(SpeedTreeLocalWind* wind);

// The content hashes of the full (sixteen properties) and reduced (four)
// wind property-sheet layouts; 0 before start-up.
std::uint32_t GetSpeedTreeWindFullLayoutHash();
std::uint32_t GetSpeedTreeWindReducedLayoutHash();

// The property ids, in the order of the property names ("_ST_WindVector" …
// "_WindEnabled").
constexpr int kSpeedTreeWindPropertyCount = 17;
std::int32_t GetSpeedTreeWindPropertyID(int index);

// One draw of the process-wide wind random generator, in [0, 1).
float SpeedTreeWindRandom();
// Puts the generator back to its first-use seed.
void ResetSpeedTreeWindRandom();

// The scene's wind zones, which the wind reads; the wind zone component
// fills the list (mode 0 directional, 1 spherical).
struct WindZoneRecord
{
    GameObject* gameObject = nullptr;
    int mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
};
dynamic_array<WindZoneRecord>& GetWindZones();
