/*
 * Splits one object's light list into a main light, per-pixel lights, vertex lights and spherical
 * harmonics, and later hands the base pass's part to the shaders. BuildForwardObjectLights walks
 * the entries in the order given and appends a ForwardLightsBlock with its light pointers to the
 * byte buffer; SetupForwardBaseLights reads such a record and writes vectors and keywords. Both
 * rely on pixel lights being stored before vertex lights, and on vertex slot 0 taking what
 * pixelFade leaves. Records point into the ActiveLights they were built from, so that list must
 * stay in place until they have been used.
 */
#include "Runtime/Camera/ForwardObjectLights.h"

#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMaxVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

// Places an entry's importance between its two neighbours: 10, 6, 2 gives (6 - 2) / 8.001, about
// 0.5. The result nears 0 as the entry sinks to the one after it, so two lights can trade places
// without a visible jump. Both neighbours must exist; the 0.001 keeps three equal importances from
// dividing by zero.
float FadeAt(const ForwardLightEntry* entries, int at)
{
    const float spread = entries[at - 1].importance - entries[at + 1].importance;
    return std::clamp((entries[at].importance - entries[at + 1].importance) / (spread + 0.001f), 0.0f, 1.0f);
}

void WriteVector(const char* name, const float* v)
{
    std::int32_t id = -1;
    // The id carries its kind in the mask bits and the array index in the rest. A missing device,
    // an unknown name or a property that is not a vector leaves the device state untouched.
    if (!IsGfxDevice() || !FindBuiltinShaderPropertyID(name, id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    std::memcpy(GetGfxDevice()->GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask], v,
                4 * sizeof(float));
}
} // namespace

void AddLightToSphericalHarmonics(const AABB& objectBounds, const ActiveLight& light, SphericalHarmonicsL2& harmonics,
                                  float weight)
{
    const SharedLightData& data = *light.light;
    const ColorRGBAf& finalColor = data.m_ColorLinear;
    if (light.type == kLightDirectional)
    {
        const ColorRGBAf c(finalColor.r * weight, finalColor.g * weight, finalColor.b * weight, finalColor.a * weight);
        harmonics.AddDirectionalLight(-data.m_LocalToWorld.GetAxisZ(), c);
        return;
    }
    // Other light types are approximated as a directional light shining from the light's position
    // towards the centre of the bounds. When the two nearly coincide there is no usable direction,
    // and the zero vector avoids dividing by a tiny length.
    const Vector3f v = data.m_LocalToWorld.GetPosition() - objectBounds.m_Center;
    const float lengthSq = SqrMagnitude(v);
    const Vector3f direction = lengthSq > 1e-5f ? v / std::sqrt(lengthSq) : Vector3f::zero;
    const float range = light.type == kLightArea ? data.m_AreaRange : data.m_Range;
    const float rangeSq = range * range;
    const float extentSq = SqrMagnitude(objectBounds.m_Extent);
    // With range 10 and distance 2 this is 1 / (1 + 0.25 * 4) = 0.5. Taking the larger of distance
    // and extent stops a light inside a big object from counting at full strength for the whole of
    // it.
    float attenuation = 1.0f / (1.0f + (25.0f / rangeSq) * std::max(lengthSq, extentSq));
    // An object larger than the light's range is lit only in part, so the light is weakened
    // further: range 10 and extent length 20 multiply by 100 / 400.
    if (extentSq > rangeSq)
        attenuation *= rangeSq / extentSq;
    const float s = attenuation * weight;
    harmonics.AddDirectionalLight(direction,
                                  ColorRGBAf(finalColor.r * s, finalColor.g * s, finalColor.b * s, finalColor.a * s));
}

std::size_t BuildForwardObjectLights(dynamic_array<std::uint8_t>& buffer, const ForwardLightEntry* entries, int count,
                                     const ActiveLights& activeLights, const ForwardObjectInfo& object,
                                     bool filterNearLights, std::uint64_t pass, const SphericalHarmonicsL2& ambient)
{
    const bool vertexLit = (pass & kForwardPassVertexLit) != 0;
    const bool lightmapped = (pass & kForwardPassLightmapped) != 0;
    const int limit = int(pass >> 32);

    // Declared outside the block because entries points into it for the rest of the function.
    // After filtering, count and each index below refer to the shortened list.
    std::vector<ForwardLightEntry> filtered;
    if (filterNearLights && !vertexLit)
    {
        for (int i = 0; i < count; ++i)
            if (activeLights.lights[std::size_t(entries[i].lightIndex)].nearOnly == 0)
                filtered.push_back(entries[i]);
        entries = filtered.data();
        count = int(filtered.size());
    }
    auto lightOf = [&](int j) { return &activeLights.lights[std::size_t(entries[j].lightIndex)]; };

    ForwardLightsBlock record;
    std::vector<const ActiveLight*> pixel;
    std::vector<const ActiveLight*> vertex;
    if (vertexLit)
    {
        // Vertex-lit records hold the first eight lights in list order; main light, ambient and
        // fades keep their defaults.
        for (int j = 0; j < std::min(count, kMaxVertexLitLights); ++j)
            vertex.push_back(lightOf(j));
    }
    else
    {
        const std::uint32_t layerBit = 1u << (object.layer & 31);
        if (activeLights.hasMainLight && !activeLights.lights.empty())
        {
            const ActiveLight& main = activeLights.lights[0];
            if ((main.cullingMask & layerBit) != 0 && !main.hasCookie)
                record.mainLight = &main;
        }
        // Objects lit by probes start without the ambient term; lights folded in below are still
        // added to their harmonics.
        if (!object.usesProbeLighting)
            record.harmonics = ambient;
        const bool objectLights = (pass & kForwardPassNoObjectLights) == 0;
        const bool noAdd = (pass & kForwardPassNoAddLights) != 0;
        int boundary = -1;
        for (int j = 0; objectLights && j < count; ++j)
        {
            const ActiveLight* light = lightOf(j);
            const int mode = light->renderMode;
            const bool lm = lightmapped && light->bakeKind == 0;
            // The main light already has its own place in the record, so its list entry must not
            // light the object a second time.
            if (!lm && entries[j].lightIndex == 0 && record.mainLight != nullptr)
                continue;
            // With no main light chosen yet, the first directional entry that passes these tests
            // takes the place and uses up none of the per-pixel limit.
            if (record.mainLight == nullptr && light->type == kLightDirectional && mode != 2 && !light->hasCookie &&
                !lm)
            {
                record.mainLight = light;
                continue;
            }
            // Mode 1 lights ignore the limit but still count towards it. With limit 2, a mode 1
            // light followed by two mode 0 lights makes the first two per-pixel and sends the
            // third on to the vertex or harmonics step.
            const bool perPixel = (mode == 1 && !noAdd) || (mode == 0 && !noAdd && int(pixel.size()) < limit);
            if (perPixel)
            {
                pixel.push_back(light);
                // Remembers the mode 0 light that took the last per-pixel place, the one that may
                // fade. If a mode 1 light fills the limit, boundary stays -1 and nothing fades
                // here.
                if (mode != 1 && int(pixel.size()) == limit)
                    boundary = j;
                continue;
            }
            // Lightmapped objects drop what did not become per-pixel; it reaches neither the
            // vertex lights nor the harmonics.
            if (lightmapped)
                continue;
            if (light->type == kLightDirectional || int(vertex.size()) >= kMaxVertexLights)
                AddLightToSphericalHarmonics(object.worldBounds, *light, record.harmonics, 1.0f);
            else
                vertex.push_back(light);
        }
        if (objectLights)
        {
            const int pixelCount = int(pixel.size());
            const int vertexCount = int(vertex.size());
            bool cut = false;
            // FadeAt reads the entries on both sides, so the first and last positions are
            // excluded. Neighbours 1000 or more apart leave the fade at 1.
            if (boundary >= 1 && boundary < count - 1 &&
                entries[boundary - 1].importance - entries[boundary + 1].importance < 1000.0f)
            {
                const float t = FadeAt(entries, boundary);
                record.pixelFade = t;
                if (!lightmapped)
                {
                    const ActiveLight* light = lightOf(boundary);
                    if (light->type == kLightDirectional)
                        AddLightToSphericalHarmonics(object.worldBounds, *light, record.harmonics, 1.0f - t);
                    else
                    {
                        // Goes to the front because SetupForwardBaseLights scales vertex slot 0 by
                        // 1 - pixelFade, which gives back what the per-pixel part loses.
                        vertex.insert(vertex.begin(), light);
                        if (int(vertex.size()) > kMaxVertexLights)
                        {
                            vertex.resize(kMaxVertexLights);
                            cut = true;
                        }
                    }
                }
            }
            if (!vertex.empty())
            {
                // List position of the last vertex light kept, using the count from before the
                // insertion. With 2 pixel and 4 vertex lights and no entry skipped it is 5, or 4
                // when the insertion pushed the last one out.
                const int k = pixelCount + vertexCount - 1 - (cut ? 1 : 0);
                if (k > 0 && k < count - 1 && entries[k - 1].importance - entries[k + 1].importance < 1000.0f)
                    record.vertexFade = FadeAt(entries, k);
            }
        }
    }
    record.pixelLightCount = int(pixel.size());
    record.vertexLightCount = int(vertex.size());

    // Records start on pointer boundaries.
    const std::size_t offset = (buffer.size() + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
    const std::size_t size = sizeof(ForwardLightsBlock) + (pixel.size() + vertex.size()) * sizeof(const ActiveLight*);
    // Growing the buffer can move it, so callers keep the returned offset, and references from
    // GetForwardLightsBlock should not be held across another append.
    buffer.resize_uninitialized(offset + size);
    std::memcpy(buffer.data() + offset, &record, sizeof(record));
    auto* lights = reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(ForwardLightsBlock));
    std::copy(pixel.begin(), pixel.end(), lights);
    std::copy(vertex.begin(), vertex.end(), lights + pixel.size());
    return offset;
}

void SetupForwardBaseLights(const ForwardLightsBlock& record, ShaderKeywordSet& keywords, ShaderPropertySheet& sheet,
                            const Texture* spotDefault, const Texture* attenuation)
{
    // Vertex-lit records can hold eight lights, but the shader vectors have room for four.
    const int n = std::min(record.vertexLightCount, 4);
    if (n > 0)
    {
        float x[4] = {}, y[4] = {}, z[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const ActiveLight* const* lights = record.GetLights() + record.pixelLightCount;
        static const char* const kColorNames[4] = {"orvan_LightColor0", "orvan_LightColor1", "orvan_LightColor2",
                                                   "orvan_LightColor3"};
        // Runs over all four slots even when fewer are used: the black colours overwrite those of
        // the object drawn before.
        for (int i = 0; i < 4; ++i)
        {
            float color[4] = {};
            if (i < n)
            {
                const SharedLightData& data = *lights[i]->light;
                const Vector3f p = data.m_LocalToWorld.GetPosition();
                x[i] = p.x;
                y[i] = p.y;
                z[i] = p.z;
                const float range = data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
                // The same 25 / range² falloff factor as in the harmonics; range 10 gives 0.25.
                atten[i] = 25.0f / (range * range);
                float w = 1.0f;
                // Slot 0 takes the remainder of the pixel fade, so 0.7 there gives 0.3 here. This
                // test comes first, so a single vertex light with a pixel fade ignores vertexFade.
                if (i == 0 && record.pixelFade != 1.0f)
                    w = 1.0f - record.pixelFade;
                else if (i == n - 1)
                    w = record.vertexFade;
                for (int c = 0; c < 4; ++c)
                    color[c] = data.m_ShaderBlock.color[c] * w;
            }
            WriteVector(kColorNames[i], color);
        }
        WriteVector("orvan_4LightPosX0", x);
        WriteVector("orvan_4LightPosY0", y);
        WriteVector("orvan_4LightPosZ0", z);
        WriteVector("orvan_4LightAtten0", atten);
        keywords.Set(kKeywordVertexLightOn, true);
    }
    else
        keywords.Set(kKeywordVertexLightOn, false);

    const float zero[4] = {};
    if (record.mainLight != nullptr)
    {
        const SharedLightData& data = *record.mainLight->light;
        const Vector3f forward = data.m_LocalToWorld.GetAxisZ();
        // Negated to point towards the light; the zero w tells shaders this is a direction, not a
        // position.
        const float direction[4] = {-forward.x, -forward.y, -forward.z, 0.0f};
        WriteVector("_WorldSpaceLightPos0", direction);
        Matrix4x4f matrix;
        CalculateLightMatrix(data, matrix);
        SetLightKeywords(data, keywords);
        SetupLightColorAndTexture(data, sheet, data.GetCookie(), spotDefault, attenuation, record.mainLightOcclusion);
    }
    else
    {
        // Device vectors persist between draws, so without a main light they are cleared to keep
        // the previous object's light from showing.
        WriteVector("_WorldSpaceLightPos0", zero);
        WriteVector("_LightColor0", zero);
    }
}
