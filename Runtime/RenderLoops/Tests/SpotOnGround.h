#pragma once
// A spot light four units in front of a ground facing the camera, looking
// straight at it, and the check of the lit disc its cone casts there, for the
// forward and the deferred loops alike.

#include "Runtime/Camera/Light.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"
#include "Platform/GLES/FrameSink.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

namespace render_loop_tests
{
constexpr float kSpotAngle = 40.0f;
constexpr float kSpotHeight = 4.0f;
constexpr float kSpotRange = 10.0f;
constexpr int kCookieWrapClamp = 1;

// Where the cookie lets the light through: everywhere, or only on the
// light's +x half (the right of the view).
enum class SpotCookie
{
    kOpen,
    kRightHalf,
};

// An 8 x 8 cookie, or null for the open one, which leaves the light's own
// default.
inline Texture2D* MakeSpotCookie(SpotCookie kind)
{
    if (kind == SpotCookie::kOpen)
        return nullptr;
    Texture2D* cookie = ProduceObject<Texture2D>();
    if (!cookie->InitTexture(8, 8, TextureFormat::RGBA32, 0, 1, 1, nullptr))
        return nullptr;
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels.emplace_back(255, 255, 255, x < 4 ? 0 : 255);
    cookie->SetWrapMode(kCookieWrapClamp);  // as cookies are imported: the border must not wrap round
    cookie->SetPixelsFromColor32(0, texels.data(), std::int64_t(texels.size()));
    cookie->Apply(false, false);
    return cookie;
}

// The spot at (0, 0, groundZ - 4) looking along +z, white, drawn per pixel.
inline Light& MakeSpotOverGround(float groundZ, Texture2D* cookie)
{
    GameObject& gameObject = CreateGameObject("Spot", {"Transform", "Light"});
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, groundZ - kSpotHeight));
    Light& light = *gameObject.QueryComponent<Light>();
    SharedLightData& data = light.GetWritableSharedData();
    data.m_Type = kLightSpot;
    data.m_SpotAngle = kSpotAngle;
    data.m_Range = kSpotRange;
    data.m_RenderMode = 1;
    if (cookie != nullptr)
        data.m_Cookie = cookie->GetInstanceID();
    light.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    light.SetIntensity(1.0f);
    light.OnTransformChanged();
    light.Precalc();
    return light;
}

struct DiscReport
{
    int litInside = 0;      // pixels well inside the cone the cookie opens
    int darkInside = 0;     // of those, the ones left dark
    int litOutside = 0;     // pixels well outside the cone (or cookie) lit
    std::string first;      // the first wrong pixel
};

// Reads the frame against the cone: a pixel whose centre lies more than
// two pixels inside the disc (and, for the half cookie, more than two
// pixels right of its axis) must be lit, one more than two pixels outside
// must keep the unlit value. pixelsPerUnit maps the view's centre outwards.
inline DiscReport CheckSpotDisc(const FrameImage& frame, float pixelsPerUnit, SpotCookie cookie, int unlit)
{
    const double half = kSpotAngle * 0.5 * 3.14159265358979 / 180.0;
    const double radius = kSpotHeight * std::tan(half) * pixelsPerUnit;
    DiscReport report;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const double dx = x + 0.5 - frame.width * 0.5;
            const double dy = y + 0.5 - frame.height * 0.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            const bool open = cookie == SpotCookie::kOpen || dx > 2.0;
            const bool shut = cookie == SpotCookie::kRightHalf && dx < -2.0;
            const std::uint8_t* p = &frame.rgba[(std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 4];
            const int brightest = std::max({int(p[0]), int(p[1]), int(p[2])});
            const bool lit = brightest > unlit + 8;
            const bool wrong = (r < radius - 2.0 && open && !lit) ||
                               ((r > radius + 2.0 || shut) && std::abs(brightest - unlit) > 1);
            if (r < radius - 2.0 && open)
            {
                ++report.litInside;
                report.darkInside += lit ? 0 : 1;
            }
            else if ((r > radius + 2.0 || shut) && std::abs(brightest - unlit) > 1)
                ++report.litOutside;
            if (wrong && report.first.empty())
                report.first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " at " +
                               std::to_string(r) + " px from the axis (cone " + std::to_string(radius) +
                               ") reads " + std::to_string(brightest);
        }
    return report;
}
} // namespace render_loop_tests
