// Shadows through the forward loop on the OpenGL ES device over the real
// driver: a cube over a plane, lit by a hard-shadowed directional light
// (one and two cascades, close and stable fit, with and without the
// screen-space mask) or spot light. The frame is read back through a PNG and
// the plane must be dark exactly where the test projects the cube along the
// light onto it; pixels within two of an edge of what the test works out
// are skipped.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/Tests/MesaTestShapes.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace CameraOnMesaSupport;
using namespace render_loop_tests;

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kAmbient = 0.2f;

// What a receiving pass multiplies the light by: 1 without shadows, the
// mask's red channel under "SHADOWS_SCREEN", the map's comparison under
// "SHADOWS_DEPTH" (without the mask a directional light has one cascade),
// faded out with distance as the mask is.
const char* const kShadowUniforms =
    "uniform highp mat4 orvan_WorldToShadow[4];\n"
    "uniform highp mat4 orvan_MatrixV;\n"
    "uniform highp vec4 orvan_ShadowFadeCenterAndType;\n"
    "uniform highp vec4 _LightShadowData;\n"
    "uniform highp vec4 _ScreenParams;\n";

const char* const kAttenuation =
    "#if defined(SHADOWS_SCREEN)\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "highp float Attenuation(highp vec3 world) { return texture(_ShadowMapTexture, gl_FragCoord.xy / "
    "_ScreenParams.xy).r; }\n"
    "#elif defined(SHADOWS_DEPTH)\n"
    "uniform highp sampler2DShadow _ShadowMapTexture;\n"
    "highp float Attenuation(highp vec3 world) {\n"
    "    highp vec4 c = orvan_WorldToShadow[0] * vec4(world, 1.0);\n"
    "    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, c.xyz / c.w));\n"
    "    if (_WorldSpaceLightPos0.w > 0.5)\n"
    "        return shadow;\n"
    "    highp float distance = orvan_ShadowFadeCenterAndType.w > 0.5 ? length(world - "
    "orvan_ShadowFadeCenterAndType.xyz) : -(orvan_MatrixV * vec4(world, 1.0)).z;\n"
    "    return clamp(shadow + clamp(distance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);\n"
    "}\n"
    "#else\n"
    "highp float Attenuation(highp vec3 world) { return 1.0; }\n"
    "#endif\n";

const char* const kLitVertex =
    "#ifdef VERTEX\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 _Object2World;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "out highp vec3 normal;\n"
    "out highp vec3 world;\n"
    "void main() {\n"
    "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
    "    normal = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);\n"
    "    world = (_Object2World * in_POSITION0).xyz;\n"
    "}\n"
    "#endif\n";

// The base pass: the ambient share of the albedo plus the main light; the
// additive pass: each further light, both times its shadow.
std::string LitFragment(bool additive)
{
    std::string text = "#ifdef FRAGMENT\n"
                       "uniform highp vec4 _Color;\n"
                       "uniform highp vec4 _WorldSpaceLightPos0;\n"
                       "uniform highp vec4 _LightColor0;\n";
    text += kShadowUniforms;
    text += kAttenuation;
    text += "in highp vec3 normal;\n"
            "in highp vec3 world;\n"
            "out highp vec4 fragColor;\n"
            "void main() {\n"
            "    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - world * _WorldSpaceLightPos0.w);\n"
            "    highp float d = max(0.0, dot(normalize(normal), toLight)) * Attenuation(world);\n";
    text += additive ? "    fragColor = vec4(_Color.rgb * d * _LightColor0.rgb, 0.0);\n"
                     : "    fragColor = vec4(_Color.rgb * (" + std::to_string(kAmbient) +
                           " + d * _LightColor0.rgb), 1.0);\n";
    return text + "}\n#endif\n";
}

// The caster: pushed back along the normal by the light's normal bias (as
// far as the surface turns from the light) and away in depth by its depth
// bias, clamped to the near plane where the light asks for it. Into a point
// light's cube it writes its distance over the light's range, packed into
// four 8-bit channels.
const char* const kCasterProgram =
    "#ifdef VERTEX\n"
    "uniform highp mat4 orvan_MatrixVP;\n"
    "uniform highp mat4 _Object2World;\n"
    "uniform highp vec4 orvan_LightShadowBias;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "out highp vec3 casterWorld;\n"
    "void main() {\n"
    "    highp vec4 world = _Object2World * in_POSITION0;\n"
    "    if (orvan_LightShadowBias.z != 0.0) {\n"
    "        highp vec3 n = normalize((_Object2World * vec4(in_NORMAL0, 0.0)).xyz);\n"
    "        highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);\n"
    "        highp float c = dot(n, l);\n"
    "        world.xyz -= n * (orvan_LightShadowBias.z * sqrt(max(0.0, 1.0 - c * c)));\n"
    "    }\n"
    "    highp vec4 clip = orvan_MatrixVP * world;\n"
    "    clip.z += clamp(orvan_LightShadowBias.x / clip.w, 0.0, 1.0);\n"
    "    clip.z = mix(clip.z, max(clip.z, -clip.w), orvan_LightShadowBias.y);\n"
    "    gl_Position = clip;\n"
    "    casterWorld = world.xyz;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "in highp vec3 casterWorld;\n"
    "out highp vec4 fragColor;\n"
    "void main() {\n"
    "    highp float d = length(casterWorld - _LightPositionRange.xyz) * _LightPositionRange.w;\n"
    "    highp vec4 digits = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);\n"
    "    fragColor = digits - digits.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
    "}\n"
    "#endif\n";

std::string Quoted(const std::string& code)
{
    return "\"#version 300 es\n" + code + "\"";
}

// A pass of variants: each keyword list gets its program with those
// keywords defined.
std::string VariantPass(const std::string& state, const std::vector<std::vector<std::string>>& variants,
                        const std::string& code)
{
    std::string text = "  Pass {\n" + state + "\n";
    for (const char* stage : {"vp", "fp"})
    {
        text += std::string("    Program \"") + stage + "\" {\n";
        for (const std::vector<std::string>& keywords : variants)
        {
            std::string keywordList, defines;
            for (const std::string& keyword : keywords)
            {
                keywordList += " \"" + keyword + "\"";
                defines += "#define " + keyword + " 1\n";
            }
            text += "      SubProgram \"gles3 \" { ";
            if (!keywords.empty())
                text += "Keywords {" + keywordList + " } ";
            if (std::string(stage) == "vp")
                text += "Bind \"vertex\" Vertex Bind \"normal\" Normal ";
            text += Quoted(defines + code) + " }\n";
        }
        text += "    }\n";
    }
    return text + "  }\n";
}

std::string ShadowedLitShader()
{
    std::string text = "Shader \"Test/ShadowedLit\" {\n"
                       "  Properties { _Color (\"Albedo\", Color) = (1, 1, 1, 1) }\n"
                       "SubShader {\n";
    text += VariantPass("    Tags { \"LightMode\" = \"ForwardBase\" }\n    ZTest LEqual Cull Off",
                        {{}, {"SHADOWS_DEPTH"}, {"SHADOWS_SCREEN"}}, std::string(kLitVertex) + LitFragment(false));
    text += VariantPass("    Tags { \"LightMode\" = \"ForwardAdd\" }\n    ZTest LEqual ZWrite Off Cull Off Blend One One",
                        {{}, {"SHADOWS_DEPTH"}}, std::string(kLitVertex) + LitFragment(true));
    text += VariantPass("    Tags { \"LightMode\" = \"ShadowCaster\" }\n    ZTest LEqual ZWrite On Cull Off", {{}},
                        kCasterProgram);
    return text + "}\nFallback Off\n}\n";
}

// The same surfaces for the deferred loop (G-buffer: albedo, no specular,
// the world normal, the ambient share in the HDR lighting target) and for
// the light pre-pass (the normal in the base pass; the final pass takes the
// HDR light buffer), each with the caster pass above.
std::string DeferredLitShader()
{
    const std::string gbuffer = std::string(kLitVertex) +
                                "#ifdef FRAGMENT\n"
                                "uniform highp vec4 _Color;\n"
                                "in highp vec3 normal;\n"
                                "in highp vec3 world;\n"
                                "layout(location = 0) out highp vec4 albedo;\n"
                                "layout(location = 1) out highp vec4 specular;\n"
                                "layout(location = 2) out highp vec4 packedNormal;\n"
                                "layout(location = 3) out highp vec4 emission;\n"
                                "void main() {\n"
                                "    albedo = vec4(_Color.rgb, 1.0);\n"
                                "    specular = vec4(0.0);\n"
                                "    packedNormal = vec4(normalize(normal) * 0.5 + 0.5, 1.0);\n"
                                "    emission = vec4(_Color.rgb * " +
                                std::to_string(kAmbient) +
                                ", 1.0);\n"
                                "}\n"
                                "#endif\n";
    const std::string base = std::string(kLitVertex) +
                             "#ifdef FRAGMENT\n"
                             "in highp vec3 normal;\n"
                             "in highp vec3 world;\n"
                             "out highp vec4 fragColor;\n"
                             "void main() { fragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0); }\n"
                             "#endif\n";
    const std::string final = std::string(kLitVertex) +
                              "#ifdef FRAGMENT\n"
                              "uniform highp vec4 _Color;\n"
                              "uniform highp vec4 _ScreenParams;\n"
                              "uniform highp sampler2D _LightBuffer;\n"
                              "in highp vec3 normal;\n"
                              "in highp vec3 world;\n"
                              "out highp vec4 fragColor;\n"
                              "void main() {\n"
                              "    highp vec3 light = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n"
                              "    fragColor = vec4(_Color.rgb * (" +
                              std::to_string(kAmbient) +
                              " + light), 1.0);\n"
                              "}\n"
                              "#endif\n";
    std::string text = "Shader \"Test/DeferredShadowedLit\" {\n"
                       "  Properties { _Color (\"Albedo\", Color) = (1, 1, 1, 1) }\n"
                       "SubShader {\n";
    text += VariantPass("    Tags { \"LightMode\" = \"DEFERRED\" }\n    ZTest LEqual Cull Off", {{}}, gbuffer);
    text += VariantPass("    Tags { \"LightMode\" = \"PREPASSBASE\" }\n    ZTest LEqual Cull Off", {{}}, base);
    text += VariantPass("    Tags { \"LightMode\" = \"PREPASSFINAL\" }\n    ZTest LEqual ZWrite Off Cull Off", {{}},
                        final);
    text += VariantPass("    Tags { \"LightMode\" = \"ShadowCaster\" }\n    ZTest LEqual ZWrite On Cull Off", {{}},
                        kCasterProgram);
    return text + "}\nFallback Off\n}\n";
}

// The unit square of the x-z plane around the origin, facing up.
void DrawPlaneNode(RenderNodeQueue&, int, ShaderPassContext& context, int)
{
    GfxDevice& device = *GetGfxDevice();
    device.ImmediateBegin(kPrimitiveTriangles, context.passChannels);
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                 {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& corner : corners)
    {
        device.ImmediateNormal(0.0f, 1.0f, 0.0f);
        device.ImmediateVertex(corner[0], 0.0f, corner[1]);
    }
    device.ImmediateEnd();
}

// The scene: a cube of side 2 whose bottom floats half a unit over a 20 x 20
// plane at y = 0, seen by a camera six units up and six back looking 45
// degrees down at the origin.
constexpr float kCubeHalf = 1.0f;
const Vector3f kCubeCentre(0.0f, 1.5f, 0.0f);
constexpr float kPlaneHalf = 10.0f;
const float kAlbedo[3] = {0.8f, 0.7f, 0.6f};

enum class Seen
{
    Background,
    Cube,
    LitPlane,
    ShadowedPlane,
    Other,
};

// Where the segment from origin along direction (length 1 per unit of t)
// first meets the box, or a negative value.
float HitBox(const Vector3f& origin, const Vector3f& direction, const Vector3f& centre, float half, float tMax)
{
    float enter = 0.0f;
    float leave = tMax;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = origin[axis] - centre[axis];
        const float d = direction[axis];
        if (std::fabs(d) < 1e-8f)
        {
            if (std::fabs(o) > half)
                return -1.0f;
            continue;
        }
        float t0 = (-half - o) / d;
        float t1 = (half - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return -1.0f;
    }
    return enter;
}

struct LightGeometry
{
    bool directional = true;
    Vector3f forward;   // the way the light shines
    Vector3f position;  // spot only
    float cosHalfAngle = 0.0f;
};

class ShadowsOnMesa : public CameraOnMesa
{
protected:
    void SetUp() override
    {
        CameraOnMesa::SetUp();
        if (IsSkipped())
            return;
        if (GetLightManager() == nullptr)
        {
            InitializeLightManager();
            m_MadeLightManager = true;
        }
        // The test shell does not tell the device its memory; the shadow
        // maps' budget is a share of it.
        m_SavedVideoMemoryMB = GetGraphicsCaps().videoMemoryMB;
        if (m_SavedVideoMemoryMB <= 0.0f)
            GetGraphicsCaps().videoMemoryMB = 256.0f;
        m_Quality = ProduceObject<QualitySettings>();
        m_Quality->Reset();
        QualitySetting& level = Level();
        level.shadows = 1;
        level.shadowResolution = 2;
        level.shadowDistance = 20.0f;
        level.shadowCascades = 1;
        level.shadowCascade2Split = 0.4f;
        level.shadowProjection = 0;
        SetGlobalManager(ManagerContext::kQualitySettings, m_Quality);
        m_Graphics = GetGraphicsSettingsPointer();
        if (m_Graphics == nullptr)
        {
            m_Graphics = ProduceObject<GraphicsSettings>();
            SetGlobalManager(ManagerContext::kGraphicsSettings, m_Graphics);
            m_SetGraphics = true;
        }
        m_Graphics->m_ScreenSpaceShadows.m_Shader =
            PPtr<Shader>(BakeFile("Internal-ScreenSpaceShadows.shader")->GetInstanceID());
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
            SetGlobalManager(ManagerContext::kQualitySettings, nullptr);
            UseScreenSpaceShadows(false);
            if (m_SetGraphics)
                SetGlobalManager(ManagerContext::kGraphicsSettings, nullptr);
            GetGraphicsCaps().videoMemoryMB = m_SavedVideoMemoryMB;
        }
        CameraOnMesa::TearDown();
        if (m_MadeLightManager)
            CleanupLightManager();
    }

    QualitySetting& Level() { return m_Quality->GetLevels()[std::size_t(m_Quality->GetCurrentIndex())]; }

    void UseScreenSpaceShadows(bool on)
    {
        for (PlatformShaderSettings* tier :
             {&m_Graphics->m_ShaderSettings_Tier1, &m_Graphics->m_ShaderSettings_Tier2, &m_Graphics->m_ShaderSettings_Tier3})
            tier->useCascadedShadowMaps = on;
    }

    void MakeScene(const std::string& shader = ShadowedLitShader())
    {
        GameObject& cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
        Transform& transform = *cameraObject.QueryComponent<Transform>();
        transform.SetPosition(Vector3f(0.0f, 6.0f, -6.0f));
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kPi / 4.0f));
        m_Camera = cameraObject.QueryComponent<Camera>();
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(40.0f);
        m_Camera->SetClearFlags(kCameraClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

        Material* material = Material::CreateMaterial(Bake(shader), 0);
        material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(kAlbedo[0], kAlbedo[1], kAlbedo[2], 1.0f));
        Matrix4x4f cube;
        cube.SetTRS(kCubeCentre, Quaternionf::identity, Vector3f(2.0f * kCubeHalf, 2.0f * kCubeHalf, 2.0f * kCubeHalf));
        Matrix4x4f plane;
        plane.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity,
                     Vector3f(2.0f * kPlaneHalf, 1.0f, 2.0f * kPlaneHalf));
        IntermediateRenderers& renderers = GetRendererScene().GetGlobalIntermediateRenderers();
        renderers.Add(new ShapeRenderer(cube, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)),
                                        material->GetInstanceID(), &DrawCubeNode, 0, 1, 1));
        renderers.Add(new ShapeRenderer(plane, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.0f, 0.5f)),
                                        material->GetInstanceID(), &DrawPlaneNode, 0, 1, 1));
    }

    // A hard-shadowed light turned about x by pitch, then about y by yaw.
    Light& MakeLight(int type, float pitch, float yaw, float intensity, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObject("Light", {"Transform", "Light"});
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), yaw) *
                                     AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), pitch);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        Light& light = *gameObject.QueryComponent<Light>();
        SharedLightData& data = light.GetWritableSharedData();
        data.m_Type = type;
        data.m_RenderMode = 1;
        data.m_Range = 30.0f;
        data.m_SpotAngle = 100.0f;
        data.m_Shadows.m_Type = 1;
        light.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        light.SetIntensity(intensity);
        light.OnTransformChanged();
        light.Precalc();
        m_Light.directional = type == kLightDirectional;
        m_Light.forward = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
        m_Light.position = position;
        m_Light.cosHalfAngle = std::cos(data.m_SpotAngle * 0.5f * kPi / 180.0f);
        m_Intensity = intensity;
        return light;
    }

    FrameImage RenderFrame()
    {
        device->BeginFrame();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        GetRenderManager().RenderCameras(0);
        device->FinishRendering();
        FrameImage screen = ReadShellBackBuffer();
        device->EndFrame();
        FrameImage read;
        // One file per test: the tests run side by side in separate processes.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string path = TestTempDir() + "/shadows-frame-" + name + ".png";
        EXPECT_TRUE(WritePNG(path, screen) && ReadPNG(path, read));
        return read;
    }

    // What the view ray through (x, y) (pixels, rows from the top) meets.
    Seen Classify(float x, float y, Vector3f& onPlane)
    {
        const float width = float(GetShellScreenWidth());
        const float height = float(GetShellScreenHeight());
        const Vector3f viewport(x / width, 1.0f - y / height, 1.0f);
        const Vector3f from = m_Camera->ViewportToWorldPoint(Vector3f(viewport.x, viewport.y, 0.3f));
        const Vector3f to = m_Camera->ViewportToWorldPoint(Vector3f(viewport.x, viewport.y, 40.0f));
        const float length = Magnitude(to - from);
        const Vector3f direction = (to - from) / length;
        const float cube = HitBox(from, direction, kCubeCentre, kCubeHalf, length);
        const float plane = direction.y < 0.0f ? -from.y / direction.y : -1.0f;
        const bool planeHit = plane > 0.0f && plane < length &&
                              std::fabs(from.x + direction.x * plane) < kPlaneHalf &&
                              std::fabs(from.z + direction.z * plane) < kPlaneHalf;
        if (cube >= 0.0f && (!planeHit || cube < plane))
            return Seen::Cube;
        if (!planeHit)
            return Seen::Background;
        onPlane = from + direction * plane;
        Vector3f towardLight = -m_Light.forward;
        float reach = 1000.0f;
        if (!m_Light.directional)
        {
            const Vector3f toLight = m_Light.position - onPlane;
            reach = Magnitude(toLight);
            towardLight = toLight / reach;
            // Only well inside the cone.
            if (Dot(-towardLight, m_Light.forward) < m_Light.cosHalfAngle + 0.1f)
                return Seen::Other;
        }
        return HitBox(onPlane, towardLight, kCubeCentre, kCubeHalf, reach) >= 0.0f ? Seen::ShadowedPlane
                                                                                    : Seen::LitPlane;
    }

    struct Comparison
    {
        int worst = 0;
        int lit = 0;
        int shadowed = 0;
    };

    // Every pixel whose neighbourhood of radius 2 sees one thing: the plane
    // lit by the ambient share and N.L of the light, or the ambient share
    // alone; the background colour.
    Comparison Compare(const FrameImage& frame)
    {
        Comparison result;
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column)
            {
                Vector3f point;
                const Seen seen = Classify(float(column) + 0.5f, float(row) + 0.5f, point);
                bool uniform = true;
                for (int dy = -4; dy <= 4 && uniform; ++dy)
                    for (int dx = -4; dx <= 4 && uniform; ++dx)
                    {
                        Vector3f unused;
                        uniform = Classify(float(column) + 0.5f + 0.5f * float(dx), float(row) + 0.5f + 0.5f * float(dy),
                                           unused) == seen;
                    }
                if (!uniform || seen == Seen::Cube || seen == Seen::Other)
                    continue;
                float expected[3] = {0.0f, 0.0f, 1.0f};
                if (seen != Seen::Background)
                {
                    const Vector3f toLight =
                        m_Light.directional ? -m_Light.forward : Normalize(m_Light.position - point);
                    float light = seen == Seen::LitPlane ? m_Intensity * std::max(0.0f, toLight.y) : 0.0f;
                    // The deferred lighting shaders fade local lights out
                    // over their range.
                    if (m_RangeFalloff > 0.0f && !m_Light.directional)
                        light *= std::max(0.0f, 1.0f - SqrMagnitude(m_Light.position - point) /
                                                           (m_RangeFalloff * m_RangeFalloff));
                    for (int c = 0; c < 3; ++c)
                        expected[c] = kAlbedo[c] * (kAmbient + light);
                    (seen == Seen::LitPlane ? result.lit : result.shadowed) += 1;
                }
                const std::size_t at = (std::size_t(row) * std::size_t(frame.width) + std::size_t(column)) * 4;
                for (int c = 0; c < 3; ++c)
                {
                    const int want = int(std::lround(std::clamp(expected[c], 0.0f, 1.0f) * 255.0f));
                    const int difference = std::abs(int(frame.rgba[at + std::size_t(c)]) - want);
                    if (difference > result.worst)
                        result.worst = difference;
                }
            }
        return result;
    }

    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    Camera* m_Camera = nullptr;
    LightGeometry m_Light;
    float m_Intensity = 1.0f;
    float m_RangeFalloff = 0.0f;
    float m_SavedVideoMemoryMB = 0.0f;
    bool m_MadeLightManager = false;
    bool m_SetGraphics = false;
};

} // namespace

// The light shines down 50 degrees and turned 150 degrees about y, so the
// shadow falls toward the camera and to the right; with two cascades the
// split at 8 units of view depth runs through the shadow.
TEST_F(ShadowsOnMesa, ADirectionalLightShadowsThePlaneWhereTheCubeProjectsInEveryCascadeSetUp)
{
    ASSERT_EQ(GetShellScreenWidth(), 64);
    MakeScene();
    MakeLight(kLightDirectional, 50.0f * kPi / 180.0f, 150.0f * kPi / 180.0f, 1.0f, Vector3f(0.0f, 10.0f, 0.0f));
    struct Case
    {
        int cascades;
        int projection;
        const char* name;
    } cases[] = {{1, 0, "one cascade, close fit"},
                 {1, 1, "one cascade, stable fit"},
                 {2, 0, "two cascades, close fit"},
                 {2, 1, "two cascades, stable fit"}};
    for (const Case& c : cases)
    {
        Level().shadowCascades = c.cascades;
        Level().shadowProjection = c.projection;
        UseScreenSpaceShadows(false);
        const FrameImage fromMap = RenderFrame();
        const Comparison comparison = Compare(fromMap);
        EXPECT_GT(comparison.shadowed, 20) << c.name;
        EXPECT_GT(comparison.lit, 200) << c.name;
        EXPECT_LE(comparison.worst, 2) << c.name;
        WritePNG(TestTempDir() + "/shadows-" + std::to_string(c.cascades) + "-" +
                     std::to_string(c.projection) + ".png",
                 fromMap);

        UseScreenSpaceShadows(true);
        const FrameImage fromMask = RenderFrame();
        const Comparison maskComparison = Compare(fromMask);
        EXPECT_EQ(maskComparison.shadowed, comparison.shadowed) << c.name;
        EXPECT_LE(maskComparison.worst, 2) << c.name << ", screen-space mask";
        WritePNG(TestTempDir() + "/shadows-" + std::to_string(c.cascades) + "-" +
                     std::to_string(c.projection) + "-mask.png",
                 fromMask);
    }
}

// A spot light above and behind the cube, pointing at it: the shadow is the
// cube's projection from the light's position; only the plane well inside
// the cone is compared.
TEST_F(ShadowsOnMesa, ASpotLightShadowsThePlaneWhereTheCubeProjectsFromItsPosition)
{
    MakeScene();
    const float pitch = 70.0f * kPi / 180.0f;
    const float yaw = 160.0f * kPi / 180.0f;
    const Vector3f forward = RotateVectorByQuat(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), yaw) *
                                                    AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), pitch),
                                                Vector3f(0.0f, 0.0f, 1.0f));
    MakeLight(kLightSpot, pitch, yaw, 0.6f, kCubeCentre - forward * 7.0f);
    const FrameImage frame = RenderFrame();
    WritePNG(TestTempDir() + "/shadows-spot.png", frame);
    const Comparison comparison = Compare(frame);
    EXPECT_GT(comparison.shadowed, 20);
    EXPECT_GT(comparison.lit, 200);
    EXPECT_LE(comparison.worst, 2);
}

namespace
{
struct DeferredShadowCase
{
    const char* name;
    bool prePass;
    int lightType;
};

void PrintTo(const DeferredShadowCase& value, std::ostream* out)
{
    *out << value.name;
}

class DeferredShadowsOnMesa : public ShadowsOnMesa, public testing::WithParamInterface<DeferredShadowCase>
{
};
} // namespace

// The same cube over the plane drawn by the deferred loop and by the light
// pre-pass in HDR: the light pass draws the light's map itself (a
// directional light's through the screen-space mask, a point light's cube)
// and the plane reads
// back as the ambient share where the cube hides the light, lit elsewhere.
TEST_P(DeferredShadowsOnMesa, TheLightPassShadowsThePlaneWhereTheCubeProjects)
{
    const DeferredShadowCase& param = GetParam();
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR])
        GTEST_SKIP() << "no HDR render textures";
    BakeFile("Internal-BlitCopy.shader");
    BakeFile("Internal-StencilWrite.shader");
    if (param.prePass)
        m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader =
            PPtr<Shader>(BakeFile("Internal-PrePassLighting.shader")->GetInstanceID());
    else
        m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader =
            PPtr<Shader>(BakeFile("Internal-DeferredShading.shader")->GetInstanceID());
    MakeScene(DeferredLitShader());
    m_Camera->SetRenderingPath(param.prePass ? 2 : 3);
    m_Camera->SetHDR(true);
    if (param.lightType == kLightDirectional)
        MakeLight(kLightDirectional, 50.0f * kPi / 180.0f, 150.0f * kPi / 180.0f, 1.0f, Vector3f(0.0f, 10.0f, 0.0f));
    else if (param.lightType == kLightPoint)
    {
        // Above and beside the cube, its shadow falls toward the camera.
        MakeLight(kLightPoint, 0.0f, 0.0f, 0.8f, kCubeCentre + Vector3f(1.0f, 4.0f, 1.5f));
        m_Light.cosHalfAngle = -2.0f;
        m_RangeFalloff = 30.0f;
    }
    else
    {
        const float pitch = 70.0f * kPi / 180.0f;
        const float yaw = 160.0f * kPi / 180.0f;
        const Vector3f forward = RotateVectorByQuat(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), yaw) *
                                                        AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), pitch),
                                                    Vector3f(0.0f, 0.0f, 1.0f));
        MakeLight(kLightSpot, pitch, yaw, 0.6f, kCubeCentre - forward * 7.0f);
        m_RangeFalloff = 30.0f;
    }
    const FrameImage frame = RenderFrame();
    const std::string path = TestTempDir() + "/deferred-shadows-" + param.name + ".png";
    WritePNG(path, frame);
    const Comparison comparison = Compare(frame);
    EXPECT_GT(comparison.shadowed, 20) << "see " << path;
    EXPECT_GT(comparison.lit, 200) << "see " << path;
    EXPECT_LE(comparison.worst, 2) << "see " << path;
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::LegacyDeferred).m_Shader = PPtr<Shader>();
    m_Graphics->GetBuiltinShaderSettings(BuiltinShaderType::Deferred).m_Shader = PPtr<Shader>();
}

INSTANTIATE_TEST_SUITE_P(DeferredAndPrePass, DeferredShadowsOnMesa,
                         testing::Values(DeferredShadowCase{"DeferredDirectional", false, kLightDirectional},
                                         DeferredShadowCase{"DeferredSpot", false, kLightSpot},
                                         DeferredShadowCase{"DeferredPoint", false, kLightPoint},
                                         DeferredShadowCase{"PrePassDirectional", true, kLightDirectional},
                                         DeferredShadowCase{"PrePassSpot", true, kLightSpot},
                                         DeferredShadowCase{"PrePassPoint", true, kLightPoint}),
                         [](const testing::TestParamInfo<DeferredShadowCase>& info) { return std::string(info.param.name); });
