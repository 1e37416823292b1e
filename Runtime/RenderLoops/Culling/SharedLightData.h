#pragma once
// The light's settings as culling, the render loops and the shadow code read
// them: one thread-shared record per light, changed by the light component on
// the main thread and referenced by every camera render that uses it.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include <cstdint>

class Texture;
class Transform;

constexpr int kLightEventCount = 4;

// Light types.
enum : std::int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// Serialized as "ShadowSettings", field "m_Shadows" of the light.
struct ShadowSettings
{
    static const char* GetTypeString() { return "ShadowSettings"; }
    std::int32_t m_Type = 0;  // 0 none, 1 hard, 2 soft
    std::int32_t m_Resolution = -1;
    std::int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

struct SharedLightData : public ThreadSharedObject
{
    SharedLightData();
    ~SharedLightData() override;

    void Reset();
    // Clamps every value and drops a cookie the light type cannot use.
    // instanceID names the light in the square-cookie error.
    void CheckConsistency(int instanceID = 0);
    // Recomputes the derived values; returns the area range.
    float Precompute();
    void UpdateMatrices(const Transform& transform);
    void ReleaseCommandBuffers();
    // Every value of source; the command buffers move here and source keeps
    // fresh copies of them.
    void CopyFrom(SharedLightData& source);
    // Drops one reference under the label the record was made with.
    void ReleaseRecord() const { Release(m_AllocationLabel); }

    // The cookie texture, or null when m_Cookie does not resolve.
    Texture* GetCookie() const;

    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t m_CullingMask = 0xFFFFFFFFu;
    std::int32_t m_Type = 2;  // 0 spot, 1 directional, 2 point, 3 area
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    std::int32_t m_RenderMode = 0;
    std::int32_t m_Lightmapping = 4;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    std::int32_t m_BakedIndex = -1;
    std::int32_t m_Cookie = 0;  // instance id of the cookie texture
    ShadowSettings m_Shadows;
    // The light's shader values.
    Vector3f m_WorldPosition;
    Vector3f m_WorldDirection{0.0f, 0.0f, 1.0f};
    Matrix4x4f m_WorldToLight;
    ColorRGBAf m_ColorLinear{1.0f, 1.0f, 1.0f, 1.0f};
    float m_AreaRange = 7.053368f;
    // What shaders read of the light: position or direction, spot
    // direction, colour, range, attenuation factor, spot angle, type.
    struct ShaderBlock
    {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float spotDirection[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float range = 10.0f;
        float attenuation = 0.25f;
        float spotAngle = -1.0f;
        std::int32_t type = 2;
    } m_ShaderBlock;
    CommandBufferEventLists m_RenderEvents;
    Matrix4x4f m_LocalToWorld;
    Matrix4x4f m_WorldToLocal;
    MemoryLabel m_AllocationLabel = kMemVertexData;
};

// Point lights take cube cookies, the others 2D ones; a spot light's cookie
// must be square (logged against instanceID when it is not).
bool IsLightCookieUsable(int lightType, int dimension, int width, int height, int instanceID);
