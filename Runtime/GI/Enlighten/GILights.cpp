/*
 * Selects scene lights for realtime GI, reduces each to a change hash and translates it into a kit
 * light command. Collection filters the light manager's list, and hashing chains the light's
 * transform and lighting values into 128 bits that a caller can compare with an earlier result.
 * Sending converts colour, angles and placement to the kit's conventions and enqueues a spot,
 * point or directional record under the caller's id. Spot and point records share one lazily built
 * falloff table by address, so that table must outlive the commands that point to it.
 */
#include "Runtime/GI/Enlighten/GILights.h"

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr int kSpotType = 0;
constexpr int kDirectionalType = 1;
constexpr int kPointType = 2;
constexpr int kAreaType = 3;
constexpr float kPi = 3.14159265358979f;

// Each Add uses the previous result as its seed, so the hash depends on the order of the calls as
// well as on the bytes.
struct HashChain
{
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;
    void Add(const void* bytes, std::size_t length) { SpookyHash::Hash128(bytes, length, &h1, &h2); }
    template <class T>
    void AddValue(const T& value)
    {
        // Hashes the raw object bytes, so T must have no padding; padding bytes could differ
        // between equal values.
        Add(&value, sizeof(T));
    }
    Hash128 Result() const
    {
        Hash128 hash;
        std::memcpy(hash.bytes, &h1, 8);
        std::memcpy(hash.bytes + 8, &h2, 8);
        return hash;
    }
};

std::int32_t Quantize(float value)
{
    return std::int32_t(value * 1000.0f + 0.5f);
}

bool Selected(const Light& light, int mask, bool anyBits)
{
    if (light.IsPersistent() || !light.GetEnabled() || !light.IsActive())
        return false;
    if (anyBits)
        return true;
    const int bits = light.GetType() == kAreaType ? 2 : light.GetSharedData().m_Lightmapping;
    // All of the light's bits must be in the mask; sharing one is not enough. Bits 2 pass mask 3,
    // bits 6 fail mask 2 because 6 & 2 is 2, and bits 0 pass every mask.
    return (bits & mask) == bits;
}

int Collect(dynamic_array<Light*>& lights, int mask, bool anyBits)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return 0;
    int added = 0;
    // Appends without clearing, so lights already in the array stay and are not part of the
    // returned count.
    manager->ForEach([&](Light& light) {
        if (Selected(light, mask, anyBits))
        {
            lights.push_back(&light);
            ++added;
        }
    });
    return added;
}

GIKit::Float4 ToFloat4(const Vector3f& v, float w)
{
    return {v.x, v.y, v.z, w};
}

std::unique_ptr<GIKit::LightFalloffTable> s_FalloffTable;
}  // namespace

int CollectGILights(dynamic_array<Light*>& lights, int lightmappingMask)
{
    return Collect(lights, lightmappingMask, false);
}

int CollectAllGILights(dynamic_array<Light*>& lights)
{
    return Collect(lights, 0, true);
}

Hash128 HashQuantizedDirection(const Vector3f& direction)
{
    const std::int32_t values[3] = {Quantize(direction.x), Quantize(direction.y), Quantize(direction.z)};
    HashChain chain;
    chain.Add(values, sizeof(values));
    return chain.Result();
}

Hash128 HashQuantizedMatrix(const Matrix4x4f& matrix)
{
    std::int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = Quantize(matrix.m_Data[i]);
    HashChain chain;
    chain.Add(values, sizeof(values));
    return chain.Result();
}

Hash128 ComputeGILightHash(const Light& light)
{
    const SharedLightData& data = light.GetSharedData();
    Matrix4x4f matrix;
    if (const Transform* transform = light.GetGameObject().QueryComponent<Transform>())
        matrix = transform->GetLocalToWorldMatrix();
    if (data.m_Type == kDirectionalType)
    {
        // Elements 12 to 14 hold the translation. A directional light shines the same from
        // everywhere, so dropping it keeps a mere move from counting as a change.
        matrix.m_Data[12] = matrix.m_Data[13] = matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    HashChain chain;
    chain.AddValue(data.m_Type);
    const Hash128 matrixHash = HashQuantizedMatrix(matrix);
    chain.Add(matrixHash.bytes, 16);
    // The type is hashed first, so an area width and a range of equal value still give different
    // input to the chain.
    chain.AddValue(data.m_Type == kAreaType ? data.m_AreaSize.x : data.m_Range);
    chain.AddValue(data.m_SpotAngle);
    chain.Add(&data.m_Color, 16);
    // Unlike the matrix, these values are hashed unrounded, so even the smallest change in
    // intensity gives a new hash input.
    chain.AddValue(data.m_Intensity);
    chain.AddValue(light.m_BounceIntensity);
    chain.AddValue(data.m_Shadows.m_Type);
    // These constant zeros are still part of the hashed sequence; removing them would change the
    // hash of every light.
    chain.AddValue(std::int32_t(0));
    chain.AddValue(std::int32_t(0));
    chain.AddValue(std::int64_t(0));
    return chain.Result();
}

Light* FindLightByInstanceID(int instanceID)
{
    return ObjectCast<Light>(DereferenceInstanceID(instanceID));
}

const GIKit::LightFalloffTable& GetGILightFalloffTable()
{
    if (s_FalloffTable == nullptr)
    {
        static constexpr float kDistances[13] = {0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f,
                                                 0.2857143f,  0.25f,      0.2182179f,  0.18898223f, 0.1611646f,
                                                 0.13363062f, 0.10482848f, 0.071428575f};
        s_FalloffTable = std::make_unique<GIKit::LightFalloffTable>();
        // Words 0 and 1 (the header and the sample at the range) are 0;
        // word 15 keeps the kit's own value.
        s_FalloffTable->header = 0;
        s_FalloffTable->samples[0] = 0.0f;
        // The attenuation function takes the squared normalised distance. The distances fall from
        // far to near, so higher samples lie closer to the light: entry 6 is 0.25, and samples[7]
        // becomes the attenuation at 0.0625.
        for (int i = 0; i < 13; ++i)
            s_FalloffTable->samples[i + 1] = LightAttenuateNormalized(kDistances[i] * kDistances[i]);
    }
    return *s_FalloffTable;
}

void ReleaseGILightFalloffTable()
{
    // Light commands carry this table's address, so those already queued must have run before the
    // release. A later request builds a new table.
    s_FalloffTable.reset();
}

bool SendGILightUpdate(const Hash128& lightId, const Light& light, GIKit::MultithreadCpuUpdateManager* manager)
{
    // Only the bounce intensity is tested here. A light whose own intensity is 0 is still sent, as
    // black, and counts as sent.
    if (manager == nullptr || light.m_BounceIntensity == 0.0f)
        return false;
    const SharedLightData& data = light.GetSharedData();
    if (data.m_Type != kSpotType && data.m_Type != kDirectionalType && data.m_Type != kPointType)
        return false;

    // Both intensities multiply the gamma-space colour before the conversion, so the linear result
    // does not grow in proportion to them. Intensity 2 with bounce 0.5 gives scale 1, and red 0.5
    // then becomes about 0.214. Alpha is scaled but not converted.
    const float scale = data.m_Intensity * light.m_BounceIntensity;
    const GIKit::Float4 colour{GammaToLinearSpace(scale * data.m_Color.r), GammaToLinearSpace(scale * data.m_Color.g),
                               GammaToLinearSpace(scale * data.m_Color.b), scale * data.m_Color.a};
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f forward(0.0f, 0.0f, 1.0f);
    if (const Transform* transform = light.GetGameObject().QueryComponent<Transform>())
    {
        position = transform->GetPosition();
        forward = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
    }
    GIKit::Guid id;
    std::memcpy(id.words, lightId.bytes, 16);
    const GIKit::LightRecord record;  // not shadowed, enabled, layer 0, version 1

    if (data.m_Type == kSpotType)
    {
        GIKit::SpotLight spot;
        // The fourth component is 1 for positions and 0 for directions.
        spot.position = ToFloat4(position, 1.0f);
        spot.direction = ToFloat4(forward, 0.0f);
        spot.colour = colour;
        spot.range = data.m_Range;
        // Degrees become radians, so a 60 degree cone gives about 1.047. The inner cone shrinks
        // the tangent of the half angle rather than the angle: 0.71875 x tan(30 degrees) is about
        // 0.415, which gives a full inner angle of about 0.787, or 45 degrees.
        spot.outerAngle = data.m_SpotAngle / 360.0f * 2.0f * kPi;
        spot.innerAngle = 2.0f * std::atan(0.71875f * std::tan(spot.outerAngle / 2.0f));
        spot.falloff = &GetGILightFalloffTable();
        EnqueueKitCommand(*manager, GIKit::UpdateLightCommand<GIKit::SpotLight>(id, spot, record));
    }
    else if (data.m_Type == kPointType)
    {
        GIKit::PointLight point;
        point.position = ToFloat4(position, 1.0f);
        point.colour = colour;
        point.range = data.m_Range;
        point.falloff = &GetGILightFalloffTable();
        EnqueueKitCommand(*manager, GIKit::UpdateLightCommand<GIKit::PointLight>(id, point, record));
    }
    else
    {
        // The type check near the top leaves only directional lights for this branch. They need
        // neither position, range nor falloff.
        GIKit::DirectionalLight directional;
        directional.direction = ToFloat4(forward, 0.0f);
        directional.colour = colour;
        EnqueueKitCommand(*manager, GIKit::UpdateLightCommand<GIKit::DirectionalLight>(id, directional, record));
    }
    return true;
}
