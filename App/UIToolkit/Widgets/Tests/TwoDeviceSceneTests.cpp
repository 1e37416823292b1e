// One scene drawn by one camera on both graphics devices: the OpenGL ES
// device on the real driver and the Metal device on the fake shell, whose
// stand-in compiles the shaders' Metal programs and rasterises them. The
// two frames read back equal within 2 per channel; only pixels on triangle
// edges, where the two rasterisers' rules differ, may differ more.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
namespace Script = OrvanEngine;
using Scripting::Ref;

// Builds one scene twice, once per graphics device, and compares the frames read back pixel by
// pixel. The helpers make objects, meshes, materials and textures from constants, so the device is
// the only thing that differs between the two runs. RenderScene puts them together under the
// panel, steps the scene and returns the image; an image of width 0 means that the device did not
// start. The test renders with OpenGL ES first, since that result decides whether there is
// anything to compare.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Puts a new object under the parent and on the parent's layer, so that the camera drawing the
// parent draws it too.
Ref<Script::GameObject> NewChild(const Ref<Script::GameObject>& parent, const char* name, Script::Vector3 position,
                                 Script::Vector3 scale)
{
    const Ref<Script::GameObject> object = UiTestScene::NewObject(name);
    object->set_layer(parent->get_layer());
    const Ref<Script::Transform> transform = object->get_transform();
    // The parent is set before the local values: setting a parent keeps the world pose by default
    // and would rewrite local values given earlier.
    transform->set_parent(parent->get_transform());
    transform->set_localPosition(position);
    transform->set_localRotation(Script::Quaternion::Euler(0.0f, 0.0f, 0.0f));
    transform->set_localScale(scale);
    return object;
}

void AddRenderer(const Ref<Script::GameObject>& object, const Ref<Script::Mesh>& mesh,
                 const Ref<Script::Material>& material)
{
    object->AddComponent<Script::MeshFilter>()->set_mesh(mesh);
    // The renderer takes its materials as an array, one for each submesh; these meshes have a
    // single one.
    auto materials = Scripting::ArrayRef<Ref<Script::Material>>::New(1);
    materials[0] = material;
    object->AddComponent<Script::MeshRenderer>()->set_sharedMaterials(materials);
}

// A unit quad facing the camera, uv (0, 0) at the bottom left, white.
Ref<Script::Mesh> Quad()
{
    const Ref<Script::Mesh> mesh = Script::Mesh::New();
    auto vertices = Scripting::ArrayRef<Script::Vector3>::New(4);
    auto uvs = Scripting::ArrayRef<Script::Vector2>::New(4);
    auto colors = Scripting::ArrayRef<Script::Color32>::New(4);
    // Bottom left, top left, top right, bottom right. Adding 0.5 to a corner gives its texture
    // coordinate, so (-0.5, 0.5) maps to (0, 1).
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        vertices[i] = Script::Vector3(corners[i][0], corners[i][1], 0.0f);
        uvs[i] = Script::Vector2(corners[i][0] + 0.5f, corners[i][1] + 0.5f);
        colors[i] = Script::Color32{255, 255, 255, 255};
    }
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_colors32(colors);
    auto triangles = Scripting::ArrayRef<std::int32_t>::New(6);
    const std::int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (std::int32_t i = 0; i < 6; ++i)
        triangles[i] = order[i];
    mesh->set_triangles(triangles);
    return mesh;
}

// A unit cube with a normal per face.
Ref<Script::Mesh> Cube()
{
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Four vertices for each of six faces instead of eight shared corners, because a corner needs
    // a different normal on each of the three faces it belongs to.
    auto vertices = Scripting::ArrayRef<Script::Vector3>::New(24);
    auto normals = Scripting::ArrayRef<Script::Vector3>::New(24);
    auto triangles = Scripting::ArrayRef<std::int32_t>::New(36);
    for (std::int32_t f = 0; f < 6; ++f)
    {
        const float* n = faces[f];
        // Two axes across the face.
        const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.0f : 0.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
        // The cross product of the normal and u, hence at right angles to both. For the face n =
        // (0, 1, 0), u is (1, 0, 0) and v is (0, 0, -1).
        const float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (std::int32_t k = 0; k < 4; ++k)
        {
            // The normal moves the corner out to the face and the two signed axes move it across,
            // so each coordinate is 0.5 or -0.5. The first corner of the (1, 0, 0) face is (0.5,
            // -0.5, -0.5).
            vertices[f * 4 + k] = Script::Vector3(0.5f * (n[0] + signs[k][0] * u[0] + signs[k][1] * v[0]),
                                                  0.5f * (n[1] + signs[k][0] * u[1] + signs[k][1] * v[1]),
                                                  0.5f * (n[2] + signs[k][0] * u[2] + signs[k][1] * v[2]));
            normals[f * 4 + k] = Script::Vector3(n[0], n[1], n[2]);
        }
        const std::int32_t order[6] = {0, 1, 2, 0, 2, 3};
        for (std::int32_t i = 0; i < 6; ++i)
            triangles[f * 6 + i] = f * 4 + order[i];
    }
    const Ref<Script::Mesh> mesh = Script::Mesh::New();
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
    mesh->set_triangles(triangles);
    return mesh;
}

// Makes a new material on each call, so two users of the same shader can hold different textures.
// A missing shader is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value.
Ref<Script::Material> MaterialOf(const char* shader)
{
    const Ref<Script::Shader> found = Script::Shader::Find(Scripting::NewString(shader));
    EXPECT_NE(found, nullptr) << shader;
    return Script::Material::New(found);
}

// A texture of 4 x 4 texels, each its own colour of the given alpha.
Ref<Script::Texture2D> Checker(float alpha)
{
    const Ref<Script::Texture2D> texture = Script::Texture2D::New(4, 4);
    auto pixels = Scripting::ArrayRef<Script::Color>::New(16);
    // Red grows with the column, green with the row, and blue cycles through 0, 0.5 and 1. Texel 5
    // is in column 1 and row 1: (1/3, 1/3, 1). A flipped or transposed upload therefore shows in
    // the comparison.
    for (std::int32_t i = 0; i < 16; ++i)
        pixels[i] = Script::Color(float(i % 4) / 3.0f, float(i / 4) / 3.0f, (i % 3) * 0.5f, alpha);
    texture->SetPixels(pixels);
    // SetPixels changes only the copy in main memory; Apply sends it to the device.
    texture->Apply();
    return texture;
}

// Builds the scene and renders two frames of it; an empty frame when the
// device cannot start here.
FrameImage RenderScene(bool metal)
{
    UiTestScene::Options options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.engineDevice = true;
    options.metalDevice = metal;
    UiTestScene scene(options);
    if (!scene.DeviceReady())
        return {};
    // One virtual pixel to a screen pixel.
    scene.root->minimumHeight = kHeight;
    const Ref<Script::GameObject> host = scene.panel->get_gameObject();

    // A toolkit panel: two widgets, the second half transparent over the first.
    const Ref<Script::Material> widgets = MaterialOf(ToolkitNames::kDefaultShader);
    auto addWidget = [&](std::int32_t depth, Script::Color color, Script::Vector3 position, std::int32_t width,
                         std::int32_t height) {
        Ref<SolidQuadWidget> w = LoomTools::AddChild(host, false)->AddComponent<SolidQuadWidget>();
        w->set_depth(depth);
        w->mMaterial = widgets;
        w->set_color(color);
        w->SetDimensions(width, height);
        w->get_cachedTransform()->set_localPosition(position);
    };
    // The two positions differ by 8 and 6 units, less than the width and height of either widget,
    // so they overlap and the blend over a drawn widget is part of the frame. The higher depth
    // draws on top.
    addWidget(1, Script::Color(0.9f, 0.3f, 0.1f, 1.0f), Script::Vector3(-32.0f, 16.0f, 0.0f), 26, 18);
    addWidget(2, Script::Color(0.1f, 0.5f, 0.9f, 0.5f), Script::Vector3(-24.0f, 10.0f, 0.0f), 20, 16);

    // A lit cube, turned to show three faces, under a directional light.
    const Ref<Script::GameObject> cube = NewChild(host, "Cube", Script::Vector3(24.0f, 8.0f, 0.0f),
                                                  Script::Vector3(26.0f, 26.0f, 26.0f));
    cube->get_transform()->set_localRotation(Script::Quaternion::Euler(30.0f, 40.0f, 0.0f));
    AddRenderer(cube, Cube(), MaterialOf("Demo/Lit"));
    const Ref<Script::GameObject> sun = NewChild(host, "Sun", Script::Vector3(0.0f, 0.0f, 0.0f),
                                                 Script::Vector3(1.0f, 1.0f, 1.0f));
    // A directional light acts by its rotation only; its position at the origin does not matter.
    sun->get_transform()->set_rotation(Script::Quaternion::Euler(50.0f, -30.0f, 0.0f));
    const Ref<Script::Light> light = sun->AddComponent<Script::Light>();
    auto* native = static_cast<::Light*>(GetCachedPtrFromScriptingObject(light.Get()));
    native->GetWritableSharedData().m_Type = kLightDirectional;
    native->SetColor(ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
    native->SetIntensity(1.0f);
    // Called after the type, colour and intensity are set, so that what it computes from them is
    // up to date.
    native->Precalc();

    // A textured quad.
    const Ref<Script::Material> textured = MaterialOf("Unlit/Texture");
    textured->set_mainTexture(Checker(1.0f));
    AddRenderer(NewChild(host, "Textured", Script::Vector3(-30.0f, -16.0f, 0.0f), Script::Vector3(24.0f, 24.0f, 1.0f)),
                Quad(), textured);

    // A premultiplied sprite, half transparent, over a white quad.
    const Ref<Script::Material> white = MaterialOf("Unlit/Texture");
    white->set_mainTexture(Script::Texture2D::get_whiteTexture());
    // This quad is at z = 1 and the sprite at z = -1, so the sprite is in front. They overlap only
    // in part, which puts the sprite's blending over white and over the background into the same
    // frame.
    AddRenderer(NewChild(host, "White", Script::Vector3(4.0f, -18.0f, 1.0f), Script::Vector3(26.0f, 20.0f, 1.0f)),
                Quad(), white);
    const Ref<Script::Material> sprite = MaterialOf("Sprites/Default");
    sprite->set_mainTexture(Checker(0.5f));
    AddRenderer(NewChild(host, "Sprite", Script::Vector3(10.0f, -14.0f, -1.0f), Script::Vector3(22.0f, 22.0f, 1.0f)),
                Quad(), sprite);

    scene.StepFrame();
    scene.StepFrame();
    return scene.PresentedFrame();
}
} // namespace

TEST(TwoDeviceScene, OneSceneReadsBackEqualOnTheOpenGLESAndTheMetalDevice)
{
    const FrameImage gles = RenderScene(false);
    // Only a missing OpenGL ES device skips the test. If Metal does not start, its width is 0 and
    // the size check below fails.
    if (gles.width == 0)
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    const FrameImage metal = RenderScene(true);

    // These checks stop the test on a mismatch, because the loop indexes both images by the size
    // of the first.
    ASSERT_EQ(metal.width, gles.width);
    ASSERT_EQ(metal.height, gles.height);
    // The frame has 96 * 64 = 6144 pixels, so 30 differing ones pass the limit below (30 * 200 =
    // 6000) and 31 do not (6200).
    int differing = 0;
    std::string first;
    for (std::size_t i = 0; i < gles.rgba.size(); i += 4)
    {
        // The largest difference over the four channels, so one channel that is off by 3 is enough
        // to count the pixel.
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(gles.rgba[i + std::size_t(c)]) - int(metal.rgba[i + std::size_t(c)])));
        if (worst <= 2)
            continue;
        // Each such pixel is counted, but only the first is described, which keeps the failure
        // message short.
        if (differing++ == 0)
        {
            const std::size_t pixel = i / 4;
            // The index counts along rows: at a width of 96, pixel 100 is column 4 of row 1.
            first = "at " + std::to_string(pixel % std::size_t(gles.width)) + "," +
                    std::to_string(pixel / std::size_t(gles.width)) + " (top row 0): OpenGL ES " +
                    std::to_string(gles.rgba[i]) + " " + std::to_string(gles.rgba[i + 1]) + " " +
                    std::to_string(gles.rgba[i + 2]) + " " + std::to_string(gles.rgba[i + 3]) + ", Metal " +
                    std::to_string(metal.rgba[i]) + " " + std::to_string(metal.rgba[i + 1]) + " " +
                    std::to_string(metal.rgba[i + 2]) + " " + std::to_string(metal.rgba[i + 3]);
        }
    }
    // Triangle edges aside: at most half a percent of the pixels.
    EXPECT_LE(differing * 200, kWidth * kHeight) << differing << " pixels differ, first " << first;
    // The scene is there: most of the frame is not the camera's black.
    int drawn = 0;
    // Two empty frames would compare equal, so this counts the pixels with some red, green or
    // blue. Alpha is left out, since an opaque black background has it as well.
    for (std::size_t i = 0; i < gles.rgba.size(); i += 4)
        drawn += gles.rgba[i] + gles.rgba[i + 1] + gles.rgba[i + 2] > 0 ? 1 : 0;
    // More than a third of the 6144 pixels must be drawn: 2049 pass, 2048 do not.
    EXPECT_GT(drawn * 3, kWidth * kHeight) << "only " << drawn << " pixels drawn";
    // The checks on pixel counts use EXPECT, so the test gets here after they fail and can save
    // both images for a look.
    if (HasFailure())
    {
        WritePNG(TestTempDir() + "/two-device-gles.png", gles);
        WritePNG(TestTempDir() + "/two-device-metal.png", metal);
    }
}
