/*
 * Turns light records into the values that shaders read. PrecalcLightShaderBlock must run first,
 * because the colour setup and the vertex light path take colour, position and attenuation from
 * the block it fills. For one additional forward light, SetupForwardAddLight writes the position
 * and then calls the matrix, keyword and colour helpers. For vertex lighting, active lights are
 * faded into a local array of blocks and written in view space. Built-in values are written by
 * name straight into the device state, while the light texture goes to a property sheet.
 */
#include "Runtime/Camera/LightShaderSetup.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Resolves a name to the storage of a built-in value inside the device state. The id carries a
// kind bit and, below it, the array index, so masking the kind off gives the slot. Null comes back
// without a device, for an unknown name or for a value of another kind, and the two writers then
// skip the write silently.
float* Builtin(const char* name, std::uint32_t kindBit)
{
    std::int32_t id = -1;
    if (!IsGfxDevice() || !FindBuiltinShaderPropertyID(name, id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kindBit)
        return nullptr;
    GfxDeviceState& state = GetGfxDevice()->GetState();
    const std::uint32_t index = std::uint32_t(id) & ~kBuiltinPropertyKindMask;
    return kindBit == kBuiltinVectorPropertyBit ? state.builtins.vectors[index]
                                                : state.builtins.matrices[index].m_Data;
}

void WriteVector(const char* name, float x, float y, float z, float w)
{
    if (float* v = Builtin(name, kBuiltinVectorPropertyBit))
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
        v[3] = w;
    }
}

void WriteMatrix(const char* name, const Matrix4x4f& matrix)
{
    if (float* m = Builtin(name, kBuiltinCameraMatrixPropertyBit))
        std::memcpy(m, matrix.m_Data, sizeof(matrix.m_Data));
}

std::int32_t LightTextureID()
{
    // Looked up on the first call and kept from then on, so the property name must be resolvable
    // by that time.
    static std::int32_t id = ShaderPropertyID::Lookup("_LightTexture0");
    return id;
}

void ClearLightKeywords(ShaderKeywordSet& keywords)
{
    // Relies on the light type keywords being consecutive, 0 to 4. A new light type keyword
    // outside that run would not be cleared here.
    for (int k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Set(k, false);
}

float Radians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}
} // namespace

// Fills colour, type and range for the known types, and position, spot direction, attenuation and
// angle for spot, directional and point lights. An area light leaves those last four as they were.
void PrecalcLightShaderBlock(SharedLightData& light, int ownerInstanceID)
{
    SharedLightData::ShaderBlock& block = light.m_ShaderBlock;
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    const Vector3f forward = light.m_LocalToWorld.GetAxisZ();
    const float i = light.m_Intensity;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const float rgb[3] = {i * light.m_Color.r, i * light.m_Color.g, i * light.m_Color.b};
    // Intensity is multiplied in before the conversion, so in linear space the product is
    // converted, not the colour alone. Alpha is scaled by intensity but never converted.
    for (int c = 0; c < 3; ++c)
        block.color[c] = linear ? GammaToLinearSpace(rgb[c]) : rgb[c];
    block.color[3] = i * light.m_Color.a;
    block.type = light.m_Type;
    // A range of 10 gives 25 / 100 = 0.25; a zero range gives 0 instead of a division by zero.
    const float attenuation = light.m_Range != 0.0f ? 25.0f / (light.m_Range * light.m_Range) : 0.0f;
    auto setPosition = [&](const Vector3f& v, float w) {
        block.position[0] = v.x;
        block.position[1] = v.y;
        block.position[2] = v.z;
        block.position[3] = w;
    };
    auto setSpot = [&](const Vector3f& v) {
        block.spotDirection[0] = v.x;
        block.spotDirection[1] = v.y;
        block.spotDirection[2] = v.z;
        block.spotDirection[3] = 0.0f;
    };
    switch (light.m_Type)
    {
    case kLightSpot:
        setPosition(position, 1.0f);
        setSpot(forward);
        block.range = light.m_Range;
        block.attenuation = attenuation;
        block.spotAngle = light.m_SpotAngle;
        break;
    case kLightDirectional:
        // A directional light has no place, so the position field carries its forward axis with w
        // = 0. SetupVertexLights depends on this and negates it after the view transform.
        setPosition(forward, 0.0f);
        setSpot(Vector3f(1.0f, 0.0f, 0.0f));
        block.range = light.m_Range;
        block.attenuation = 0.0f;
        // The angle of -1 marks a light without a cone; SetupVertexLights tests for an angle above
        // 0 before computing one.
        block.spotAngle = -1.0f;
        break;
    case kLightPoint:
        setPosition(position, 1.0f);
        setSpot(Vector3f(1.0f, 0.0f, 0.0f));
        block.range = light.m_Range;
        block.attenuation = attenuation;
        block.spotAngle = -1.0f;
        break;
    case kLightArea:
        block.range = light.m_AreaRange;
        break;
    default:
        ReportLogEntry("Unsupported light type", 0, "", 0, kLogModeError, ownerInstanceID);
        block.range = light.m_Range;
        break;
    }
}

// At zero distance the result is 1. At a distance equal to the range it is 1 / 26, about 0.038, so
// the curve does not reach zero there.
void LightAttenuateApprox4(const float sqrDistance[4], const float sqrRange[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + (25.0f / sqrRange[i]) * sqrDistance[i]);
}

void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    // The keyword set may still hold the previous light's type, so the whole group is cleared
    // before one is switched on. Area lights end with none set.
    ClearLightKeywords(keywords);
    switch (light.m_Type)
    {
    case kLightSpot: keywords.Set(kKeywordSpot, true); break;
    case kLightDirectional:
        keywords.Set(light.m_HasCookie ? kKeywordDirectionalCookie : kKeywordDirectional, true);
        break;
    case kLightPoint: keywords.Set(light.m_HasCookie ? kKeywordPointCookie : kKeywordPoint, true); break;
    default: break;
    }
}

// World positions first go into the light's space, then are scaled, and finally shifted or
// projected where the type needs it. On an early return neither the output matrix nor the built-in
// one is touched.
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& matrix)
{
    const Matrix4x4f& world = light.m_WorldToLocal;
    Matrix4x4f scale;
    switch (light.m_Type)
    {
    case kLightPoint:
    {
        // Scales the light's range to length 1: with a range of 10, a point 5 units away ends up
        // at length 0.5.
        const float r = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(r, r, r));
        MultiplyMatrices4x4(scale, world, matrix);
        break;
    }
    case kLightDirectional:
    {
        if (!light.m_HasCookie)
            return;
        // Centres the cookie on the light's axis. With a cookie size of 10, x from -5 to 5 becomes
        // -0.5 to 0.5 and, after the shift, 0 to 1. The shift has to follow the scale, or it would
        // be scaled too. Depth is flattened to 0.
        const float c = 1.0f / light.m_CookieSize;
        scale.SetScale(Vector3f(c, c, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, world, scaled);
        MultiplyMatrices4x4(translate, scaled, matrix);
        break;
    }
    case kLightSpot:
    {
        const float r = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(r, r, r));
        Matrix4x4f projection;
        projection.SetIdentity();
        // Replaces the last row so that w grows with depth and has no constant part. If
        // m_CotanHalfSpotAngle is 1, w is twice the scaled depth, so a point whose x equals its
        // depth lands at 0.5 after the division by w.
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        projection.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, world, scaled);
        MultiplyMatrices4x4(projection, scaled, matrix);
        break;
    }
    default: return;
    }
    WriteMatrix("_LightMatrix0", matrix);
}

void SetupLightColorAndTexture(const SharedLightData& light, ShaderPropertySheet& sheet, const Texture* cookie,
                               const Texture* spotDefault, const Texture* attenuation, float fade)
{
    const float* c = light.m_ShaderBlock.color;
    // Fade scales alpha as well. The colour is written before the type is examined, so lights that
    // return early below still get theirs.
    WriteVector("_LightColor0", c[0] * fade, c[1] * fade, c[2] * fade, c[3] * fade);
    const Texture* texture = nullptr;
    switch (light.m_Type)
    {
    case kLightPoint: texture = light.m_HasCookie ? cookie : attenuation; break;
    case kLightDirectional:
        // The sheet keeps whatever light texture it had, since no cookie is sampled for this type.
        if (!light.m_HasCookie)
            return;
        texture = cookie;
        break;
    case kLightSpot: texture = light.m_HasCookie ? cookie : spotDefault; break;
    default: return;
    }
    sheet.SetTexture(LightTextureID(), texture);
}

void SetupForwardAddLight(const SharedLightData& light, ShaderKeywordSet& keywords, ShaderPropertySheet& sheet,
                          const Texture* cookie, const Texture* spotDefault, const Texture* attenuation, float fade)
{
    const Vector3f forward = light.m_LocalToWorld.GetAxisZ();
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    // The vector points towards the light, hence the negated forward axis, and w tells the cases
    // apart: 0 for a direction, 1 for a position.
    if (light.m_Type == kLightDirectional)
        WriteVector("_WorldSpaceLightPos0", -forward.x, -forward.y, -forward.z, 0.0f);
    else
        WriteVector("_WorldSpaceLightPos0", position.x, position.y, position.z, 1.0f);
    // CalculateLightMatrix publishes the matrix itself, so the local copy is not used afterwards.
    Matrix4x4f matrix;
    CalculateLightMatrix(light, matrix);
    SetLightKeywords(light, keywords);
    SetupLightColorAndTexture(light, sheet, cookie, spotDefault, attenuation, fade);
}

void SetupVertexLightsFromActiveLights(int count, const ActiveLight* lights, const Matrix4x4f& view,
                                       ShaderKeywordSet& keywords)
{
    // Keeps the count within the fixed array; a negative count becomes 0 and the remaining slots
    // are then written as black.
    count = std::clamp(count, 0, 8);
    SharedLightData::ShaderBlock entries[8];
    for (int i = 0; i < count; ++i)
    {
        // Works on a copy, so fading does not alter the block in the shared light record.
        entries[i] = lights[i].light->m_ShaderBlock;
        for (int c = 0; c < 3; ++c)
            entries[i].color[c] *= lights[i].fade;
        entries[i].color[3] = 1.0f;
    }
    SetupVertexLights(count, entries, view, keywords);
}

void SetupVertexLights(int count, const SharedLightData::ShaderBlock* entries, const Matrix4x4f& view,
                       ShaderKeywordSet& keywords)
{
    count = std::clamp(count, 0, 8);
    bool anySpot = false;
    bool anyLocal = false;
    // Runs over all eight slots whatever the count, so lights from an earlier, longer list cannot
    // linger. Unused slots get a black colour and a neutral position, while their spot direction
    // and attenuation are left alone.
    for (int i = 0; i < 8; ++i)
    {
        const std::string n = std::to_string(i);
        if (i >= count)
        {
            WriteVector(("orvan_LightColor" + n).c_str(), 0.0f, 0.0f, 0.0f, 0.0f);
            WriteVector(("orvan_LightPosition" + n).c_str(), 0.0f, 0.0f, 1.0f, 0.0f);
            continue;
        }
        const SharedLightData::ShaderBlock& block = entries[i];
        WriteVector(("orvan_LightColor" + n).c_str(), block.color[0], block.color[1], block.color[2], block.color[3]);
        const Vector3f p(block.position[0], block.position[1], block.position[2]);
        if (block.type == kLightDirectional)
        {
            // Transformed as a vector, without the view's translation, then negated to point
            // towards the light.
            const Vector3f d = view.MultiplyVector3(p);
            WriteVector(("orvan_LightPosition" + n).c_str(), -d.x, -d.y, -d.z, 0.0f);
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            WriteVector(("orvan_LightPosition" + n).c_str(), v.x, v.y, v.z, 1.0f);
            anyLocal = true;
        }
        const float rangeSq = block.range * block.range;
        if (block.type == kLightSpot && block.spotAngle > 0.0f)
        {
            anySpot = true;
            const Vector3f s = view.MultiplyVector3(
                Vector3f(block.spotDirection[0], block.spotDirection[1], block.spotDirection[2]));
            WriteVector(("orvan_SpotDirection" + n).c_str(), -s.x, -s.y, -s.z, 0.0f);
            // Cosines of the half and the quarter angle. A 60 degree spot gives outer = cos 30 =
            // 0.866 and inner = cos 15 = 0.966, so spread is about 10. Equal cosines, possible for
            // a tiny angle, fall back to 1 rather than dividing by zero.
            const float outer = std::cos(Radians(block.spotAngle) * 0.5f);
            const float inner = std::cos(Radians(block.spotAngle) * 0.25f);
            const float spread = inner != outer ? 1.0f / (inner - outer) : 1.0f;
            WriteVector(("orvan_LightAtten" + n).c_str(), outer, spread, block.attenuation, rangeSq);
        }
        else
        {
            WriteVector(("orvan_SpotDirection" + n).c_str(), 0.0f, 0.0f, 1.0f, 0.0f);
            // A cosine is never below -1, so as a cone edge this value leaves no direction out.
            WriteVector(("orvan_LightAtten" + n).c_str(), -1.0f, 1.0f, block.attenuation, rangeSq);
        }
    }
    WriteVector("orvan_VertexLightParams", float(count), 0.0f, 1.0f, 0.0f);
    ClearLightKeywords(keywords);
    // Spots set anyLocal too, so the spot test must come first. With directional lights alone, or
    // no lights, the light type keywords all stay off.
    if (anySpot)
        keywords.Set(kKeywordSpot, true);
    else if (anyLocal)
        keywords.Set(kKeywordPoint, true);
}

void SetScissorFromLightRect(const Rectf* rects, bool perEye, const RectInt& viewport, bool relative,
                             GfxDevice& device)
{
    const Rectf& r = rects[perEye && device.GetState().activeEye == 1 ? 1 : 0];
    // Fractions become pixels: x = 0.25 in a 1920 wide viewport gives 480, or 580 once a viewport
    // origin of 100 is added. Rounding comes last, after the offset.
    Rectf pixels(r.x * float(viewport.width), r.y * float(viewport.height), r.width * float(viewport.width),
                 r.height * float(viewport.height));
    if (!relative)
    {
        pixels.x += float(viewport.x);
        pixels.y += float(viewport.y);
    }
    device.SetScissorRect(RoundRectToPixels(pixels));
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
