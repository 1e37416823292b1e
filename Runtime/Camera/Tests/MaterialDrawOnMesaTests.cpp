// A material's pass set for every draw of a mesh under its own matrix, the
// way renderers without a sorted loop draw, on the OpenGL ES device over the
// real driver: each quad lands where its matrix puts it, and a colour set on
// the material between draws reaches the next one.

#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <cstdint>
#include <vector>

using MaterialDrawOnMesa = CameraOnMesa;

TEST_F(MaterialDrawOnMesa, APassSetForEveryDrawPlacesEachQuadAndTakesInTheMaterialsNewColour)
{
    Shader* shader = BakeFile("Unlit-Color.shader");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    const std::int32_t color = ShaderPropertyID::Lookup("_Color");
    material->SetColor(color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    // A quarter of clip space on each side: two by two pixels of the 8x8
    // target, placed by each draw's matrix.
    const Vector3f corners[4] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const std::uint32_t indices[6] = {0, 2, 1, 2, 3, 1};
    // The camera's object model lists the mesh class without its factory.
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    ASSERT_NE(nullptr, record);
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));
    auto* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    mesh->SetVertices(corners, 4);
    mesh->SetTriangles(indices, 6, 0, 0, true);
    mesh->UploadMeshData();

    RenderTexture* target = MakeRenderTexture(8, 8);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    device->SetViewport(RectInt{0, 0, 8, 8});
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity);
    device->SetProjectionMatrix(identity);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->Clear(kGfxClearAll, black, 1.0f, 0);

    ShaderPassContext context(kMemTempAlloc);
    // Three red quads along the bottom row, then three green ones above.
    for (int draw = 0; draw < 6; ++draw)
    {
        if (draw == 3)
            material->SetColor(color, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        Matrix4x4f place;
        place.SetTranslate(Vector3f(-1.0f + 0.5f * float(draw % 3), -1.0f + 0.5f * float(draw / 3), 0.0f));
        const ChannelAssignments* channels = material->SetPass(0, context, 0);
        ASSERT_NE(nullptr, channels);
        DrawMeshWithMatrix(*channels, *mesh, place, 0);
    }

    const std::vector<std::uint8_t> pixels = ReadActive(8, 8);
    const auto at = [&](int x, int y) {
        const std::size_t i = (std::size_t(y) * 8 + std::size_t(x)) * 4;
        return std::vector<int>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    const std::vector<int> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, none = {0, 0, 0, 0};
    for (int column = 0; column < 4; ++column)
        for (int y = 0; y < 2; ++y)
            for (int x = 2 * column; x < 2 * column + 2; ++x)
            {
                EXPECT_EQ(column < 3 ? red : none, at(x, y)) << "bottom row, pixel " << x << ", " << y;
                EXPECT_EQ(column < 3 ? green : none, at(x, y + 2)) << "second row, pixel " << x << ", " << y + 2;
            }
    EXPECT_EQ(none, at(0, 4));
    RenderTexture::SetActive(nullptr);
}
