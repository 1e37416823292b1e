/*
 * Brings one light's settings into range, derives from them the values that rendering reads, and
 * copies a whole record into another. Precompute uses the matrices stored by UpdateMatrices and
 * relies on the spot angle limits set by CheckConsistency, so both belong before it. The command
 * buffer lists live as long as the record and are replaced as a whole in CopyFrom.
 */
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lights below this intensity reach no further than their area.
constexpr float kAreaLightCutoff = 0.005f;

float ClampNonNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}
}

bool IsLightCookieUsable(int lightType, int dimension, int width, int height, int instanceID)
{
    // Comparing the two tests with != rejects both mismatches at once: a point light with a flat
    // cookie and any other type with a cube. This case fails without a log entry.
    if ((lightType == 2) != (dimension == kTexDimCube))
        return false;
    if (lightType == 0 && width != height)
    {
        ReportLogEntry("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__, __LINE__,
                       kLogModeError, instanceID);
        return false;
    }
    return true;
}

SharedLightData::SharedLightData()
{
    m_RenderEvents.Create(kLightEventCount);
}

SharedLightData::~SharedLightData()
{
    m_RenderEvents.ClearAll();
    m_RenderEvents.Destroy();
}

// Leaves the cookie id, baked index, matrices, shader block and command buffers as they are.
void SharedLightData::Reset()
{
    m_Shadows = ShadowSettings();
    m_RenderMode = 0;
    m_Type = 2;
    m_Intensity = 1.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Both values match the 30 degree spot angle above: cot(15°) is 3.7320508 and 1 / cos(15°) is
    // 1.0352762. Change them together with the angle.
    m_CotanHalfSpotAngle = 3.7320508f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_Lightmapping = 4;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask = 0xFFFFFFFFu;
    m_ColorLinear = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // What Precompute yields for a 1 by 1 area at intensity 1: 0.5 * sqrt(1 / 0.005 - 1) = 0.5 *
    // sqrt(199).
    m_AreaRange = 7.053368f;
}

Texture* SharedLightData::GetCookie() const
{
    // An id that resolves to nothing and an object that is no texture both end as null.
    Object* object = DereferenceInstanceID(m_Cookie);
    return object != nullptr && object->IsDerivedFrom<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

void SharedLightData::CheckConsistency(int instanceID)
{
    if (const Texture* cookie = GetCookie())
        if (!IsLightCookieUsable(m_Type, cookie->GetDimension(), cookie->GetDataWidth(), cookie->GetDataHeight(),
                                 instanceID))
            m_Cookie = 0;
    m_Type = std::clamp(m_Type, 0, 3);
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    m_Range = ClampNonNegative(m_Range);
    m_AreaSize.x = ClampNonNegative(m_AreaSize.x);
    m_AreaSize.y = ClampNonNegative(m_AreaSize.y);
    m_CookieSize = ClampNonNegative(m_CookieSize);
    // Keeps the half angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // Precompute divides by reaches zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // The lower bound follows the range, so m_Range has to be clamped first: range 5 allows 0.05,
    // range 10 and above stops at 0.1.
    m_Shadows.m_NearPlane = std::clamp(m_Shadows.m_NearPlane, std::min(0.01f * m_Range, 0.1f), 10.0f);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
}

float SharedLightData::Precompute()
{
    m_HasCookie = GetCookie() != nullptr;
    // Intensity is multiplied in before the gamma conversion, so doubling it does not simply
    // double the linear colour. Alpha is scaled but not converted.
    m_ColorLinear = ColorRGBAf(GammaToLinearSpace(m_Intensity * m_Color.r), GammaToLinearSpace(m_Intensity * m_Color.g),
                               GammaToLinearSpace(m_Intensity * m_Color.b), m_Intensity * m_Color.a);
    // Half the angle, from degrees to radians: 30 becomes about 0.2618.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(halfAngle);
    m_WorldPosition = m_LocalToWorld.GetPosition();
    m_WorldDirection = m_LocalToWorld.GetAxisZ();
    m_WorldToLight = m_WorldToLocal;
    // Below the cut-off the root's argument turns negative: such a light
    // reaches no further than its area.
    const float reach = std::sqrt(std::max(m_Intensity / kAreaLightCutoff - 1.0f, 0.0f));
    m_AreaRange = std::max(m_AreaSize.x, m_AreaSize.y) * 0.5f * reach;
    return m_AreaRange;
}

void SharedLightData::UpdateMatrices(const Transform& transform)
{
    m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

void SharedLightData::ReleaseCommandBuffers()
{
    m_RenderEvents.ClearAll();
}

// The source must be a different record, because this one's lists are cleared before the source's
// are read. m_AllocationLabel is not copied: it describes how this record was allocated, and
// ReleaseRecord needs it unchanged.
void SharedLightData::CopyFrom(SharedLightData& source)
{
    m_Color = source.m_Color;
    m_CullingMask = source.m_CullingMask;
    m_Type = source.m_Type;
    m_Intensity = source.m_Intensity;
    m_Range = source.m_Range;
    m_AreaSize = source.m_AreaSize;
    m_SpotAngle = source.m_SpotAngle;
    m_CookieSize = source.m_CookieSize;
    m_CotanHalfSpotAngle = source.m_CotanHalfSpotAngle;
    m_InvCosHalfSpotAngle = source.m_InvCosHalfSpotAngle;
    m_RenderMode = source.m_RenderMode;
    m_Lightmapping = source.m_Lightmapping;
    m_HasCookie = source.m_HasCookie;
    m_DrawHalo = source.m_DrawHalo;
    m_BakedIndex = source.m_BakedIndex;
    m_Cookie = source.m_Cookie;
    m_Shadows = source.m_Shadows;
    m_WorldPosition = source.m_WorldPosition;
    m_WorldDirection = source.m_WorldDirection;
    m_WorldToLight = source.m_WorldToLight;
    m_ColorLinear = source.m_ColorLinear;
    m_AreaRange = source.m_AreaRange;
    m_ShaderBlock = source.m_ShaderBlock;
    // Our own lists are replaced, not filled.
    m_RenderEvents.ClearAll();
    m_RenderEvents.Destroy();
    m_RenderEvents.CopyFrom(source.m_RenderEvents);
    m_LocalToWorld = source.m_LocalToWorld;
    m_WorldToLocal = source.m_WorldToLocal;
}
