// The image graphic's meshes (simple, sliced, tiled, filled), its settings
// and its alpha hit test, over engine sprites made here.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Sprite.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    using OrvanEngine::UIVertex;

    namespace
    {
        struct ImageScene
        {
            Ref<Image> image;
            Ref<VertexHelper> vh;
            // Asks the image for its mesh directly, with no canvas pass, so each call shows the
            // settings in force at that moment. The helper is cleared first, because it is kept
            // between calls. An empty result means that the image built nothing.
            std::vector<UIVertex> Built()
            {
                vh->Clear();
                image->OnPopulateMesh(vh);
                std::vector<UIVertex> verts;
                for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
                {
                    UIVertex v{};
                    vh->PopulateUIVertex(v, i);
                    verts.push_back(v);
                }
                return verts;
            }
        };

        // Puts an image of the given size on a 400 by 400 canvas and keeps one helper for all
        // later builds of that image.
        ImageScene BuildImage(Vector2 size, const Ref<OrvanEngine::Sprite>& sprite)
        {
            ImageScene s;
            const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
            root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            const Ref<RectTransform> rect = LayoutTest::NewRect("image", root, size);
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            s.image = rect->get_gameObject()->AddComponent<Image>();
            s.image->set_sprite(sprite);
            s.vh = VertexHelper::New();
            return s;
        }
    }

    TEST_F(LayoutTest, SlicedTiledAndFilledMeshes)
    {
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(128, 128);
        ImageScene s = BuildImage(Vector2(320.0f, 128.0f), NewSprite(texture, OrvanEngine::Vector4(0, 0, 0, 0)));

        s.image->set_type(Image::Type::Sliced);
        EXPECT_EQ(s.Built().size(), 4u) << "no border: one quad";
        const Ref<OrvanEngine::Sprite> framed = NewSprite(texture, OrvanEngine::Vector4(10, 10, 10, 10));
        s.image->set_sprite(framed);
        // Borders on all four sides cut the image into 3 x 3 = 9 cells of 4 vertices each. Without
        // the centre, 8 cells leave 32.
        EXPECT_EQ(s.Built().size(), 36u);
        s.image->set_fillCenter(false);
        EXPECT_EQ(s.Built().size(), 32u) << "without its centre";

        // 2.5 tiles wide: the last cut at half its texture coordinates.
        s.image->set_sprite(NewSprite(texture, OrvanEngine::Vector4(0, 0, 0, 0)));
        // Tiles without a border are all centre, so the flag turned off above has to be on again
        // before tiling.
        s.image->set_fillCenter(true);
        s.image->set_type(Image::Type::Tiled);
        const std::vector<UIVertex> tiles = s.Built();
        // 320 / 128 = 2.5 gives three columns, and the height of 128 gives one row: 3 * 4 = 12
        // vertices. Vertex 10 is the far corner of the last tile, which ends at the image's edge
        // of 320.
        ASSERT_EQ(tiles.size(), 12u);
        EXPECT_FLOAT_EQ(tiles[10].uv0.x, 0.5f);
        EXPECT_FLOAT_EQ(tiles[10].position.x, 320.0f);

        s.image->set_type(Image::Type::Filled);
        s.image->set_fillMethod(Image::FillMethod::Horizontal);
        // A fill this close to zero gives no vertices at all, not a very thin quad.
        s.image->set_fillAmount(0.0005f);
        EXPECT_TRUE(s.Built().empty());
        s.image->set_fillAmount(1.0f);
        EXPECT_EQ(s.Built().size(), 4u);
        // Origin 1 fills from the right. At 0.25 the left edge moves to 320 * 0.75 = 240, and the
        // texture is cut at the same 0.75.
        s.image->set_fillOrigin(1);
        s.image->set_fillAmount(0.25f);
        const std::vector<UIVertex> right = s.Built();
        ASSERT_EQ(right.size(), 4u);
        EXPECT_FLOAT_EQ(right[0].position.x, 240.0f) << "the right quarter";
        EXPECT_FLOAT_EQ(right[0].uv0.x, 0.75f);

        // Radial 360 at 0.3 clockwise from origin 0: one full quarter and
        // one cut at 0.2 of its sweep.
        s.image->set_fillMethod(Image::FillMethod::Radial360);
        EXPECT_EQ(s.image->get_fillOrigin(), 0) << "a new method starts at origin 0";
        s.image->set_fillAmount(0.3f);
        // 0.3 * 4 = 1.2 quarters, so two of the four are touched at 4 vertices each and the empty
        // ones add nothing.
        EXPECT_EQ(s.Built().size(), 8u);
        // Fill amounts above 1 are cut to 1 by the setter.
        s.image->set_fillAmount(1.5f);
        EXPECT_EQ(s.image->get_fillAmount(), 1.0f);

        // An origin stored past the corner arrays still builds.
        s.image->set_fillOrigin(9);
        s.image->set_fillAmount(0.5f);
        EXPECT_FALSE(s.Built().empty());
        // The setter stored 9 as given. Loading is where an origin outside the method's range goes
        // back to 0.
        s.image->OnAfterDeserialize();
        EXPECT_EQ(s.image->get_fillOrigin(), 0);
    }

    TEST_F(LayoutTest, ImageSettingsSizesAndTinyTiles)
    {
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(32, 64);
        ImageScene s = BuildImage(Vector2(100.0f, 100.0f), NewSprite(texture, OrvanEngine::Vector4(4, 4, 4, 4)));
        s.image->set_eventAlphaThreshold(0.25f);
        // The two properties are complements of one value: 1 - 0.25 = 0.75.
        EXPECT_EQ(s.image->get_alphaHitTestMinimumThreshold(), 0.75f);
        EXPECT_EQ(s.image->get_pixelsPerUnit(), 1.0f);
        EXPECT_EQ(s.image->get_preferredWidth(), 32.0f);
        s.image->set_type(Image::Type::Sliced);
        // A sliced image can shrink until its left and right borders meet: 4 + 4 = 8, where the
        // simple type asked for the full 32.
        EXPECT_EQ(s.image->get_preferredWidth(), 8.0f) << "the borders' size";
        s.image->SetNativeSize();
        // The native size comes from the whole sprite, 64 at one pixel per unit, although the type
        // is still sliced.
        EXPECT_EQ(s.image->get_rectTransform()->get_sizeDelta().y, 64.0f);

        // Tiles far smaller than the image: logged and nothing built.
        const Ref<OrvanEngine::Texture2D> tiny = OrvanEngine::Texture2D::New(1, 1);
        s.image->set_sprite(NewSprite(tiny, OrvanEngine::Vector4(0, 0, 0, 0)));
        // One-pixel tiles over 400 x 400 would need 160000 quads, or 640000 vertices, far beyond
        // what one mesh takes.
        s.image->get_rectTransform()->set_sizeDelta(Vector2(400.0f, 400.0f));
        s.image->set_type(Image::Type::Tiled);
        ScopedLogCapture log;
        EXPECT_TRUE(s.Built().empty());
        EXPECT_TRUE(log.Contains("Too many sprite tiles"));
        // An unknown type clears what the shared helper held.
        s.image->set_type(Image::Type(9));
        EXPECT_TRUE(s.Built().empty());
    }

    TEST_F(LayoutTest, AlphaHitTestThresholds)
    {
        // The cells themselves are read through the camera on Mesa.
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(2, 2);
        UiTestScene::SetScreenSize(400, 400);
        ImageScene s = BuildImage(Vector2(100.0f, 100.0f), NewSprite(texture, OrvanEngine::Vector4(0, 0, 0, 0)));
        s.image->set_alphaHitTestMinimumThreshold(0.5f);
        s.image->set_alphaHitTestMinimumThreshold(1.5f);
        // No alpha can reach 1.5, so the point is refused whatever the texture holds. With a
        // threshold of 0 every alpha passes.
        EXPECT_FALSE(s.image->IsRaycastLocationValid(Vector2(10.0f, 10.0f), nullptr));
        s.image->set_alphaHitTestMinimumThreshold(0.0f);
        EXPECT_TRUE(s.image->IsRaycastLocationValid(Vector2(90.0f, 10.0f), nullptr));
        // The size is set through a static call and would outlast this test, so it is put back for
        // the next one.
        UiTestScene::SetScreenSize(1136, 640);
    }
}
