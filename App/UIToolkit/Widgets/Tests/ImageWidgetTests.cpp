// The image widgets in a headless scene: the quads each sprite type builds
// (sliced, tiled, advanced, bars and radial sweeps), flips, colours,
// minimum sizes, the drawn rectangles with their trimmed padding, the
// pixel-perfect sizes, letterboxing, texture swaps and the atlas sprite's
// name and record handling.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Sprite.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Type = UISpriteBase::Type;
    using Flip = UISpriteBase::Flip;
    using FillDirection = UISpriteBase::FillDirection;
    using AdvancedType = UISpriteBase::AdvancedType;
    using Pivot = UIWidget::Pivot;

    // The quads of one fill.
    struct Quads
    {
        Ref<FastList<Vector3>> verts = FastList<Vector3>::New();
        Ref<FastList<Vector2>> uvs = FastList<Vector2>::New();
        Ref<FastList<Color32>> cols = FastList<Color32>::New();

        // Each quad is four consecutive vertices; integer division ignores an incomplete last one.
        std::int32_t Count() const { return verts->size / 4; }
        // (left, bottom, right, top) of quad q, and its uvs the same way.
        Vector4 Rect(std::int32_t q) const
        {
            // Vertices 0 and 2 are opposite corners, which describes the whole quad only when it
            // is an upright rectangle. Quads cut by a radial fill need their four vertices read
            // one by one.
            return Vector4(verts->Get(q * 4).x, verts->Get(q * 4).y, verts->Get(q * 4 + 2).x, verts->Get(q * 4 + 2).y);
        }
        Vector4 UV(std::int32_t q) const
        {
            // Uses the same corner order as Rect, so entry q of both describes the same quad.
            return Vector4(uvs->Get(q * 4).x, uvs->Get(q * 4).y, uvs->Get(q * 4 + 2).x, uvs->Get(q * 4 + 2).y);
        }
    };

    // Starts from empty lists on each call, so the count and the indices belong to this fill alone
    // and an earlier setting of the widget leaves no quads behind.
    Quads FillOf(const Ref<UIWidget>& w)
    {
        Quads q;
        w->OnFill(q.verts, q.uvs, q.cols);
        return q;
    }

    // Compares each component on its own, so a failure shows which side is off. The tolerance is
    // absolute and serves both pixel positions and uvs.
    void ExpectNear(Vector4 got, Vector4 want, const std::string& what)
    {
        EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
        EXPECT_NEAR(got.w, want.w, 1e-4f) << what;
    }

    class ImageWidgetTest : public testing::Test
    {
    protected:
        // Odd texture sizes are kept as they are, as on the devices.
        void SetUp() override
        {
            // The capabilities object is shared by the whole process, so the old value is kept
            // here and put back in TearDown for the tests that follow.
            m_Npot = GetGraphicsCaps().npot;
            GetGraphicsCaps().npot = 2;
        }
        void TearDown() override { GetGraphicsCaps().npot = m_Npot; }

        // The bottom-left pivot puts the widget's lower-left corner at the origin, so expected
        // rectangles can be written as 0 to width and 0 to height.
        Ref<UITexture> NewTexture(std::int32_t texWidth, std::int32_t texHeight, std::int32_t width,
                                  std::int32_t height)
        {
            Ref<UITexture> t = UiTestScene::NewObject("texture")->AddComponent<UITexture>();
            t->set_mainTexture(OrvanEngine::Texture2D::New(texWidth, texHeight));
            t->set_rawPivot(Pivot::BottomLeft);
            t->SetDimensions(width, height);
            return t;
        }

        Ref<UISprite> NewSprite(const Ref<UIAtlas>& atlas, const char* name, std::int32_t width, std::int32_t height)
        {
            Ref<UISprite> s = UiTestScene::NewObject("sprite")->AddComponent<UISprite>();
            // The atlas goes in before the name: a sprite without a name takes the first record of
            // its atlas, and the explicit name then replaces that choice.
            s->set_atlas(atlas);
            s->set_spriteName(Scripting::NewString(name));
            s->set_rawPivot(Pivot::BottomLeft);
            s->SetDimensions(width, height);
            return s;
        }

        // An engine sprite whose full rectangle is rect and whose packed
        // part is the trimmed rectangle at offset inside it.
        Ref<OrvanEngine::Sprite> NewNativeSprite(Rectf rect, Rectf packed, Vector2f offset, Ref<OrvanEngine::Texture2D> texture = nullptr)
        {
            // Creates the engine-side object and fills its fields directly. Its instance ID then
            // leads to the scripting object that the widgets work with.
            auto* sprite = static_cast<::Sprite*>(Produce(::Sprite::kClassID, 0, kMemSprites, ObjectCreationMode::Default));
            // The texture is linked by instance ID. Without one the field keeps its initial state,
            // which gives the tests a sprite that has no texture.
            if (texture != nullptr)
                sprite->m_RD.texture = PPtr<::Texture2D>(texture->GetInstanceID());
            sprite->m_Rect = rect;
            sprite->m_RD.textureRect = packed;
            sprite->m_RD.textureRectOffset = offset;
            // Both casts are static and unchecked; they hold because the ID belongs to the sprite
            // produced above.
            return Ref<OrvanEngine::Sprite>(static_cast<OrvanEngine::Sprite*>(
                static_cast<System::Object*>(InstanceIDToScriptingObject(sprite->GetInstanceID()))));
        }

        // As a member it is built before SetUp runs and destroyed after TearDown, so widgets made
        // in a test body have a scene throughout.
        UiTestScene scene{{.createHierarchy = false}};
        decltype(GraphicsCaps::npot) m_Npot{};
    };

    TEST_F(ImageWidgetTest, SlicedSpritesDrawNineCellsWithFixedCorners)
    {
        const Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 64,
                                                  {{.name = "framed", .width = 40, .height = 40, .border = {10, 10, 10, 10}},
                                                   {.name = "plain", .x = 40, .width = 20, .height = 20}});
        Ref<UISprite> s = NewSprite(atlas, "framed", 100, 50);
        s->set_type(Type::Sliced);
        Quads all = FillOf(s);
        ASSERT_EQ(all.Count(), 9);
        // Count drops a remainder, so the raw size is checked as well: 9 quads of 4 vertices and
        // nothing left over.
        EXPECT_EQ(all.verts->size, 36);
        // Columns outer loop, rows inner: the first quad is the bottom-left
        // corner, the last the top-right one; corners keep 10 pixels.
        ExpectNear(all.Rect(0), Vector4(0.0f, 0.0f, 10.0f, 10.0f), "bottom-left corner");
        // Index 4 is the second column's second row. It takes what the borders leave: 100 - 20 =
        // 80 wide and 50 - 20 = 30 high.
        ExpectNear(all.Rect(4), Vector4(10.0f, 10.0f, 90.0f, 40.0f), "centre");
        ExpectNear(all.Rect(8), Vector4(90.0f, 40.0f, 100.0f, 50.0f), "top-right corner");
        // Atlas records are measured from the top of the texture and uvs from the bottom. The 40
        // pixel high record starts at the top, so its lower edge is at 1 - 40/64 = 0.375, and the
        // 10 pixel corner ends at 1 - 30/64.
        ExpectNear(all.UV(0), Vector4(0.0f, 1.0f - 40.0f / 64.0f, 10.0f / 64.0f, 1.0f - 30.0f / 64.0f), "corner uvs");

        // Hiding the centre removes that one quad; the eight cells around it are still drawn.
        s->centerType = AdvancedType::Invisible;
        EXPECT_EQ(FillOf(s).Count(), 8);

        s->set_spriteName(Scripting::NewString("plain"));
        s->centerType = AdvancedType::Sliced;
        // The type is still Sliced here, so the single quad results from the missing border and
        // not from a change of type.
        Quads simple = FillOf(s);
        ASSERT_EQ(simple.Count(), 1) << "no border falls back to one quad";
        ExpectNear(simple.Rect(0), Vector4(0.0f, 0.0f, 100.0f, 50.0f), "simple");
    }

    TEST_F(ImageWidgetTest, MinimumSizesComeFromBordersRoundedUpToEven)
    {
        struct Case
        {
            const char* name;
            Type type;
            UIWidget::Vector4 border;
            std::int32_t minWidth;
            std::int32_t minHeight;
        };
        // Width adds the first and third border values, height the second and fourth. In the first
        // case 5 + 6 = 11 becomes 12 and 1 + 2 = 3 becomes 4. Without borders the minimum is still
        // 2.
        const Case cases[] = {
            {"sliced 5 + 6", Type::Sliced, {5.0f, 1.0f, 6.0f, 2.0f}, 12, 4},
            {"advanced", Type::Advanced, {10.0f, 0.0f, 10.0f, 0.0f}, 20, 2},
            {"zero borders", Type::Sliced, {0.0f, 0.0f, 0.0f, 0.0f}, 2, 2},
            {"simple ignores borders", Type::Simple, {30.0f, 30.0f, 30.0f, 30.0f}, 2, 2},
        };
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        for (const Case& c : cases)
        {
            // One texture serves all cases, so each sets both the type and the border and inherits
            // nothing from the case before.
            t->set_type(c.type);
            t->set_border(c.border);
            EXPECT_EQ(t->get_minWidth(), c.minWidth) << c.name;
            EXPECT_EQ(t->get_minHeight(), c.minHeight) << c.name;
        }

        // An atlas sprite adds its padding before rounding.
        const Ref<UIAtlas> atlas = TestAtlas::New(
            "atlas", 64, 64, {{.name = "s", .width = 20, .height = 20, .border = {4, 0, 4, 0}, .padding = {1, 0, 2, 0}}});
        Ref<UISprite> s = NewSprite(atlas, "s", 100, 100);
        s->set_type(Type::Sliced);
        // Border 4 + 4 and padding 1 + 2 add up to 11, which rounds up to 12.
        EXPECT_EQ(s->get_minWidth(), 12);
    }

    TEST_F(ImageWidgetTest, FlipsMirrorTheOuterUVs)
    {
        Ref<UITexture> t = NewTexture(64, 64, 64, 64);
        t->set_uvRect(OrvanEngine::Rect(0.25f, 0.5f, 0.25f, 0.25f));
        // The returned quads are dropped. The fill runs once on the unflipped texture, and the
        // cases then change just the flip and read the uvs again.
        FillOf(t);
        struct Case
        {
            Flip flip;
            UIWidget::Vector4 uvs;
        };
        // The rectangle spans u from 0.25 to 0.5 and v from 0.5 to 0.75. A flip swaps the two ends
        // of its axis, so left may exceed right. A value outside the enumeration, such as 7, acts
        // as no flip.
        const Case cases[] = {
            {Flip::Nothing, {0.25f, 0.5f, 0.5f, 0.75f}},
            {Flip::Horizontally, {0.5f, 0.5f, 0.25f, 0.75f}},
            {Flip::Vertically, {0.25f, 0.75f, 0.5f, 0.5f}},
            {Flip::Both, {0.5f, 0.75f, 0.25f, 0.5f}},
            {Flip(7), {0.25f, 0.5f, 0.5f, 0.75f}},
        };
        for (const Case& c : cases)
        {
            t->mFlip = c.flip;
            ExpectNear(t->get_drawingUVs(), c.uvs, "flip " + std::to_string(int(c.flip)));
        }
    }

    TEST_F(ImageWidgetTest, TilesRepeatTheInnerRegionAndCutTheLastOnes)
    {
        Ref<UITexture> t = NewTexture(32, 32, 100, 40);
        t->set_type(Type::Tiled);
        Quads q = FillOf(t);
        // Tiles of 32 over 100 x 40 start at x = 0, 32, 64 and 96 and at y = 0 and 32: four
        // columns by two rows. Here the row is the outer loop, so index 3 ends the first row and
        // index 7 the second.
        ASSERT_EQ(q.Count(), 8);
        ExpectNear(q.Rect(0), Vector4(0.0f, 0.0f, 32.0f, 32.0f), "first tile");
        ExpectNear(q.Rect(3), Vector4(96.0f, 0.0f, 100.0f, 32.0f), "last of the row");
        // The last column has 4 units left of 32. Its uv is shortened by the same share, which
        // keeps the picture at its scale instead of squeezing a whole tile in.
        ExpectNear(q.UV(3), Vector4(0.0f, 0.0f, 4.0f / 32.0f, 1.0f), "its u cut to 4/32");
        ExpectNear(q.Rect(7), Vector4(96.0f, 32.0f, 100.0f, 40.0f), "top-right tile");
        ExpectNear(q.UV(7), Vector4(0.0f, 0.0f, 4.0f / 32.0f, 8.0f / 32.0f), "cut both ways");

        // Tiles under two pixels draw nothing.
        t->set_mainTexture(OrvanEngine::Texture2D::New(1, 32));
        // The new texture is 1 pixel wide, so one narrow side is enough to suppress the fill,
        // although the height of 32 would do.
        EXPECT_EQ(FillOf(t).Count(), 0);
    }

    TEST_F(ImageWidgetTest, AdvancedAreasHideStretchOrTile)
    {
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        t->set_type(Type::Advanced);
        t->set_border(UIWidget::Vector4(16.0f, 16.0f, 16.0f, 16.0f));
        EXPECT_EQ(FillOf(t).Count(), 9) << "all sliced";

        // The five areas are set separately; corners have no setting of their own and follow the
        // edges next to them.
        t->centerType = t->leftType = t->rightType = t->bottomType = t->topType = AdvancedType::Invisible;
        EXPECT_EQ(FillOf(t).Count(), 0) << "all invisible";

        // A tiled centre of 32 pixel tiles over 68 x 68: 3 x 3 tiles, no
        // corners because their edges are invisible.
        t->centerType = AdvancedType::Tiled;
        // The border of 16 leaves 64 - 32 = 32 pixels of texture per tile and 100 - 32 = 68 units
        // to cover. Tiles start at 16, 48 and 80, and the third is cut at 84.
        Quads centre = FillOf(t);
        ASSERT_EQ(centre.Count(), 9);
        ExpectNear(centre.Rect(0), Vector4(16.0f, 16.0f, 48.0f, 48.0f), "first tile");
        ExpectNear(centre.Rect(2), Vector4(80.0f, 16.0f, 84.0f, 48.0f), "cut tile");

        // One visible edge keeps its corner.
        t->centerType = AdvancedType::Invisible;
        t->leftType = AdvancedType::Sliced;
        Quads left = FillOf(t);
        // The left edge brings both of its corners along, although the top and bottom edges are
        // invisible.
        ASSERT_EQ(left.Count(), 3) << "two corners and the edge";
        ExpectNear(left.Rect(0), Vector4(0.0f, 0.0f, 16.0f, 16.0f), "bottom-left corner drawn");

        // A tiled bottom edge tiles along x only.
        t->leftType = AdvancedType::Invisible;
        t->bottomType = AdvancedType::Tiled;
        Quads bottom = FillOf(t);
        ASSERT_EQ(bottom.Count(), 5) << "corners, then three tiles";
        // Quad 0 is the bottom-left corner, so the first tile is quad 1. It is 32 wide but keeps
        // the border's height of 16.
        ExpectNear(bottom.Rect(1), Vector4(16.0f, 0.0f, 48.0f, 16.0f), "tile spans the edge height");
    }

    TEST_F(ImageWidgetTest, BarsGrowFromEitherEnd)
    {
        struct Case
        {
            const char* name;
            FillDirection direction;
            bool invert;
            float amount;
            UIWidget::Vector4 rect;
            UIWidget::Vector4 uv;
        };
        // Geometry and uvs are cut together. Inverted at 0.25, the horizontal bar covers 75 to 100
        // and shows u from 0.75 to 1, so the image is uncovered rather than squeezed. A full
        // radial fill needs no cutting and gives the plain quad.
        const Case cases[] = {
            {"horizontal", FillDirection::Horizontal, false, 0.25f, {0, 0, 25, 100}, {0, 0, 0.25f, 1}},
            {"horizontal inverted", FillDirection::Horizontal, true, 0.25f, {75, 0, 100, 100}, {0.75f, 0, 1, 1}},
            {"vertical", FillDirection::Vertical, false, 0.5f, {0, 0, 100, 50}, {0, 0, 1, 0.5f}},
            {"vertical inverted", FillDirection::Vertical, true, 0.5f, {0, 50, 100, 100}, {0, 0.5f, 1, 1}},
            {"radial full", FillDirection::Radial360, false, 1.0f, {0, 0, 100, 100}, {0, 0, 1, 1}},
        };
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        t->set_type(Type::Filled);
        for (const Case& c : cases)
        {
            // Direction, inversion and amount persist on the shared texture, so each case sets all
            // three.
            t->set_fillDirection(c.direction);
            t->set_invert(c.invert);
            t->set_fillAmount(c.amount);
            Quads q = FillOf(t);
            ASSERT_EQ(q.Count(), 1) << c.name;
            ExpectNear(q.Rect(0), c.rect, c.name);
            ExpectNear(q.UV(0), c.uv, c.name);
        }
        t->set_fillAmount(0.0005f);
        EXPECT_EQ(FillOf(t).Count(), 0) << "below 0.001 draws nothing";
        // The setter clamps to the range 0 to 1, so the stored amount can be compared exactly.
        t->set_fillAmount(1.5f);
        EXPECT_EQ(t->get_fillAmount(), 1.0f);
        t->set_fillAmount(-1.0f);
        EXPECT_EQ(t->get_fillAmount(), 0.0f);
    }

    TEST_F(ImageWidgetTest, RadialFillsSweepQuarterByQuarter)
    {
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        t->set_type(Type::Filled);
        t->set_fillDirection(FillDirection::Radial360);
        t->set_fillAmount(0.5f);
        // Half of a full turn is two whole quarters, and the untouched quarters produce no quad.
        EXPECT_EQ(FillOf(t).Count(), 2);

        // 0.625 of four quarters is 2.5: two whole ones and one that is half swept.
        t->set_fillAmount(0.625f);
        Quads q = FillOf(t);
        ASSERT_EQ(q.Count(), 3);
        // Two whole quarters and one cut along its diagonal: two of its
        // points coincide and the rest lie on the quarter's corners.
        std::int32_t cut = 0;
        for (std::int32_t i = 0; i < q.Count(); ++i)
        {
            const Vector3 p0 = q.verts->Get(i * 4), p1 = q.verts->Get(i * 4 + 1), p2 = q.verts->Get(i * 4 + 2),
                          p3 = q.verts->Get(i * 4 + 3);
            // The area comes from the cross products of neighbouring vertices. The absolute value
            // makes it independent of the winding, and a quad with two coinciding points gives the
            // area of the remaining triangle.
            const float area = std::fabs((p0.x * p1.y - p1.x * p0.y) + (p1.x * p2.y - p2.x * p1.y) +
                                         (p2.x * p3.y - p3.x * p2.y) + (p3.x * p0.y - p0.x * p3.y)) /
                               2.0f;
            // A whole quarter of the 100 x 100 widget is 50 x 50 = 2500. Anything else counts as
            // cut, and half a quarter is 1250.
            if (std::fabs(area - 2500.0f) > 1e-2f)
            {
                ++cut;
                EXPECT_NEAR(area, 1250.0f, 0.1f) << "half a quarter";
            }
        }
        EXPECT_EQ(cut, 1);

        t->set_fillDirection(FillDirection::Radial180);
        t->set_fillAmount(0.5f);
        Quads half = FillOf(t);
        // The half turn is made of two parts, and an amount of 0.5 fills exactly one of them.
        ASSERT_EQ(half.Count(), 1);

        // The quarter form: 45 degrees keeps one triangle, inverted the
        // other one.
        t->set_fillDirection(FillDirection::Radial90);
        // The amount of 0.5 is still set from the half turn above; over a quarter turn it means 45
        // degrees.
        Quads a = FillOf(t);
        t->set_invert(true);
        Quads b = FillOf(t);
        ASSERT_EQ(a.Count(), 1);
        ASSERT_EQ(b.Count(), 1);
        // At 45 degrees the second point meets the third (the lower-right
        // triangle); inverted, the fourth meets the third (the upper-left one).
        EXPECT_NEAR(a.verts->Get(1).x, 100.0f, 1e-3f);
        EXPECT_NEAR(a.verts->Get(1).y, 100.0f, 1e-3f);
        // The second point stays on the left edge here, while the fourth has moved up to the top.
        EXPECT_NEAR(b.verts->Get(1).x, 0.0f, 1e-3f);
        EXPECT_NEAR(b.verts->Get(3).y, 100.0f, 1e-3f);
    }

    TEST_F(ImageWidgetTest, SettersMarkTheWidgetTheWayItsPartNeeds)
    {
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        // The flag is cleared by hand before each setter whose effect is checked, so a later true
        // can come from that setter alone.
        t->changed = false;
        t->set_fillAmount(0.5f);
        EXPECT_TRUE(t->changed);
        t->changed = false;
        t->set_fillAmount(0.5f);
        EXPECT_FALSE(t->changed) << "the same amount changes nothing";
        // The flag is still false from the check above, so it needs no clearing before the
        // inversion.
        t->set_invert(true);
        EXPECT_TRUE(t->changed);
    }

    TEST_F(ImageWidgetTest, DrawingColourCarriesTheFinalAlpha)
    {
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        t->set_color(Color(0.5f, 1.0f, 0.0f, 1.0f));
        // Written directly, so the test does not depend on a panel or parent to work out the
        // alpha. 0.5 x 255 = 127.5 is then cut to 127.
        t->finalAlpha = 0.5f;
        // The byte conversion truncates: 0.5 gives 127.
        const Color32 c = t->get_drawingColor();
        EXPECT_EQ(c.r, 127);
        EXPECT_EQ(c.g, 255);
        EXPECT_EQ(c.b, 0);
        EXPECT_EQ(c.a, 127);

        // Rendering in linear space raises the colour, not the alpha.
        const bool srgb = GetGraphicsCaps().hasSRGBReadWrite;
        // Both the hardware capability and the project's colour space are switched for this one
        // reading. Both are process-wide, so they go back before the checks and later tests see
        // the usual state.
        GetGraphicsCaps().hasSRGBReadWrite = true;
        GetPlayerSettings().m_ActiveColorSpace = 1;
        const Color32 linear = t->get_drawingColor();
        GetPlayerSettings().m_ActiveColorSpace = 0;
        GetGraphicsCaps().hasSRGBReadWrite = srgb;
        // 0.218 x 255 is about 55.5, cut to 55. Green stays at 255 because 1 to any power is 1.
        EXPECT_EQ(linear.r, 55) << "0.5 to the power 2.2 is about 0.218";
        EXPECT_EQ(linear.g, 255);
        EXPECT_EQ(linear.a, 127);
    }

    TEST_F(ImageWidgetTest, AtlasSpritesScaleTheirPaddingAndSizeThemselvesPixelPerfect)
    {
        const Ref<UIAtlas> atlas =
            TestAtlas::New("atlas", 64, 64, {{.name = "padded", .width = 30, .height = 20, .padding = {1, 1, 1, 1}}});
        Ref<UISprite> s = NewSprite(atlas, "padded", 64, 44);
        s->set_rawPivot(Pivot::Center);
        // With its padding the record is 32 x 22, so 64 x 44 draws it at scale 2 and each padding
        // pixel becomes 2 units. Around the centre pivot that leaves 32 - 2 = 30 and 22 - 2 = 20
        // on each side.
        ExpectNear(s->get_drawingDimensions(), Vector4(-30.0f, -20.0f, 30.0f, 20.0f), "padding scaled by 2");

        s->MakePixelPerfect();
        // The size includes the padding: 30 + 1 + 1 = 32 and 20 + 1 + 1 = 22.
        EXPECT_EQ(s->get_width(), 32);
        EXPECT_EQ(s->get_height(), 22);
        atlas->set_pixelSize(0.5f);
        s->MakePixelPerfect();
        EXPECT_EQ(s->get_width(), 16);
        // 22 x 0.5 = 11 is odd and rounds up to 12, whereas the width of 16 is already even.
        EXPECT_EQ(s->get_height(), 12);
    }

    TEST_F(ImageWidgetTest, AnAtlasHandsOverItsFirstRecordAndNamesResolveLazily)
    {
        const Ref<UIAtlas> atlas =
            TestAtlas::New("atlas", 64, 64, {{.name = "A", .width = 8, .height = 8}, {.name = "B", .x = 8, .width = 8, .height = 8}});
        Ref<UISprite> s = UiTestScene::NewObject("sprite")->AddComponent<UISprite>();
        // No name has been set, so the sprite takes over the first record's name; NewSprite is not
        // used here because it would set one.
        s->set_atlas(atlas);
        EXPECT_EQ(Scripting::ToUTF8(s->get_spriteName()), "A");

        s->changed = false;
        s->set_spriteName(Scripting::NewString("A"));
        EXPECT_FALSE(s->changed) << "the same name changes nothing";
        s->set_spriteName(Scripting::NewString("missing"));
        // The failed lookup makes the sprite invalid but keeps the text, so the name is not
        // replaced by the first record's.
        EXPECT_FALSE(s->get_isValid());
        EXPECT_EQ(Scripting::ToUTF8(s->get_spriteName()), "missing") << "an unknown name stays";
        ExpectNear(s->get_border(), Vector4(0.0f, 0.0f, 0.0f, 0.0f), "no record, no border");

        // The obsolete centre flag maps onto the centre type.
        s->set_type(Type::Sliced);
        s->set_fillCenter(false);
        EXPECT_EQ(s->centerType, AdvancedType::Invisible);
        // Setting the flag to true brings back a centre that was invisible, and it comes back as
        // Sliced.
        s->set_fillCenter(true);
        EXPECT_EQ(s->centerType, AdvancedType::Sliced);
        s->centerType = AdvancedType::Tiled;
        // The centre is already visible, so true leaves it alone; replacing it with Sliced would
        // lose the Tiled choice.
        s->set_fillCenter(true);
        EXPECT_EQ(s->centerType, AdvancedType::Tiled);

        // A stored legacy flag turns the centre invisible once.
        s->mFillCenter = false;
        s->centerType = AdvancedType::Sliced;
        // OnInit moves the old flag into the centre type and sets the flag back to true, so a
        // further run finds nothing to convert and keeps a centre type chosen later.
        s->OnInit();
        EXPECT_TRUE(s->mFillCenter);
        EXPECT_EQ(s->centerType, AdvancedType::Invisible);
    }

    TEST_F(ImageWidgetTest, AddSpriteChildSlicesBorderedRecords)
    {
        const Ref<UIAtlas> atlas = TestAtlas::New(
            "atlas", 64, 64, {{.name = "plain", .width = 8, .height = 8}, {.name = "framed", .x = 8, .width = 16, .height = 16, .border = {4, 4, 4, 4}}});
        const Ref<OrvanEngine::GameObject> parent = UiTestScene::NewObject("parent");
        Ref<UISprite> framed = LoomTools::AddSpriteChild(parent, atlas, Scripting::NewString("framed"));
        // The type follows the border of the named record, so the caller does not have to set it.
        EXPECT_EQ(framed->get_type(), Type::Sliced);
        EXPECT_EQ(framed->get_atlas(), atlas);
        EXPECT_EQ(Scripting::ToUTF8(framed->get_spriteName()), "framed");
        EXPECT_EQ(LoomTools::AddSpriteChild(parent, atlas, Scripting::NewString("plain"))->get_type(), Type::Simple);
        // Without an atlas there is no record and so no border to look at; the child is still
        // created, as Simple.
        EXPECT_EQ(LoomTools::AddSpriteChild(parent, nullptr, Scripting::NewString("framed"))->get_type(), Type::Simple);
    }

    TEST_F(ImageWidgetTest, TexturesCutTheirOddPixelOnTheUnflippedSide)
    {
        Ref<UITexture> t = NewTexture(101, 50, 202, 100);
        // The odd width of 101 is filled up by one pixel to an even 102. At 202 units that pixel
        // is 2 units wide, so the image ends at 200. The height of 50 is even and loses nothing.
        ExpectNear(t->get_drawingDimensions(), Vector4(0.0f, 0.0f, 200.0f, 100.0f), "cut on the right");
        t->set_flip(Flip::Horizontally);
        // The gap turns with the image: flipped, the same 2 units are missing on the left.
        ExpectNear(t->get_drawingDimensions(), Vector4(2.0f, 0.0f, 202.0f, 100.0f), "cut on the left");
        t->MakePixelPerfect();
        // 101 rounds up to 102, so the pixel-perfect size includes the extra column.
        EXPECT_EQ(t->get_width(), 102);
        EXPECT_EQ(t->get_height(), 50);
    }

    TEST_F(ImageWidgetTest, FixedAspectLetterboxesAndLeavesEmptyImagesAlone)
    {
        Ref<UITexture> wide = NewTexture(200, 100, 100, 100);
        wide->set_fixedAspect(true);
        // The region is worked out in OnUpdate, so it is called directly instead of stepping a
        // frame.
        wide->OnUpdate();
        // A 2:1 image in a 100 x 100 widget is 50 high. The remaining 50 is split evenly, so the
        // region runs from 0.25 to 0.75 in height.
        ExpectNear(wide->get_drawRegion(), Vector4(0.0f, 0.25f, 1.0f, 0.75f), "bands above and below");
        Ref<UITexture> tall = NewTexture(100, 200, 100, 100);
        tall->set_fixedAspect(true);
        tall->OnUpdate();
        ExpectNear(tall->get_drawRegion(), Vector4(0.25f, 0.0f, 0.75f, 1.0f), "bands left and right");

        // An image without width or height has no ratio: the region stays.
        Vector4 region(0.1f, 0.2f, 0.9f, 0.8f);
        // 0 / 0 is the ratio of an image with neither width nor height. It is NaN, and ordinary
        // comparisons with NaN are false, so it must be refused along with zero or it would spread
        // into the region.
        EXPECT_FALSE(FixedAspectRegion(0.0f / 0.0f, 100.0f, 100.0f, region));
        EXPECT_FALSE(FixedAspectRegion(0.0f, 100.0f, 100.0f, region));
        ExpectNear(region, Vector4(0.1f, 0.2f, 0.9f, 0.8f), "unchanged");
        EXPECT_TRUE(std::isfinite(region.x));

        wide->set_fixedAspect(false);
        // The bands must not outlast the setting, so the full region is back at once, without
        // another OnUpdate.
        ExpectNear(wide->get_drawRegion(), Vector4(0.0f, 0.0f, 1.0f, 1.0f), "switching off resets the region");
    }

    TEST_F(ImageWidgetTest, TextureRectanglesAndBordersBecomeUVs)
    {
        Ref<UITexture> t = NewTexture(256, 128, 100, 100);
        t->set_uvRect(OrvanEngine::Rect(0.5f, 0.0f, 0.5f, 1.0f));
        Quads half = FillOf(t);
        ExpectNear(half.UV(0), Vector4(0.5f, 0.0f, 1.0f, 1.0f), "the right half");

        Ref<UITexture> sliced = NewTexture(64, 64, 100, 100);
        sliced->set_type(Type::Sliced);
        sliced->set_border(UIWidget::Vector4(8.0f, 8.0f, 8.0f, 8.0f));
        Quads q = FillOf(sliced);
        ASSERT_EQ(q.Count(), 9);
        // Quad 4 is the centre, and the 8 pixel border of a 64 pixel texture is 8/64 = 0.125 from
        // each side.
        ExpectNear(q.UV(4), Vector4(0.125f, 0.125f, 0.875f, 0.875f), "inner uvs");
    }

    TEST_F(ImageWidgetTest, ATextureSwapOnALoneWidgetGoesToItsDrawCall)
    {
        // The fixture's own scene is built without a hierarchy; this second one supplies the panel
        // that owns the draw call.
        UiTestScene withPanel;
        Ref<UITexture> t = LoomTools::AddWidgetChild<UITexture>(withPanel.panel->get_gameObject());
        t->set_mainTexture(OrvanEngine::Texture2D::New(16, 16));
        // The draw call appears when the panel updates, so frames have to pass before it can be
        // read from the widget.
        withPanel.StepFrame();
        withPanel.StepFrame();
        const Ref<UIDrawCall> dc = t->drawCall;
        ASSERT_NE(dc, nullptr);
        // A single widget is the condition for changing the draw call in place, since no other
        // widget shares its texture.
        ASSERT_EQ(dc->widgetCount, 1);

        const Ref<OrvanEngine::Texture2D> swapped = OrvanEngine::Texture2D::New(32, 32);
        t->set_mainTexture(swapped);
        // The same object must still be attached. A widget that had left the panel and joined
        // again would not keep it at this point.
        EXPECT_EQ(t->drawCall, dc) << "still in its draw call";
        EXPECT_EQ(t->panel, withPanel.panel);
        // The draw call holds its texture under the base type, so the new one is cast before the
        // two pointers are compared.
        EXPECT_EQ(dc->get_mainTexture().Get(), static_cast<OrvanEngine::Texture*>(swapped.Get()));
        const Ref<Shader> shader = UiSceneTests::NewMaterial()->get_shader();
        t->set_shader(shader);
        EXPECT_EQ(t->drawCall, dc) << "a shader swap goes the same way";
        EXPECT_EQ(dc->get_shader(), shader);

        // With a material of its own the widget leaves its panel.
        t->set_material(TestAtlas::NewMaterial(8, 8, {}));
        // The material holds the texture now, so the change cannot be written to the draw call
        // alone and the widget is detached from it.
        t->set_mainTexture(OrvanEngine::Texture2D::New(8, 8));
        EXPECT_EQ(t->drawCall, nullptr);
        EXPECT_EQ(t->get_shader(), t->get_material()->get_shader());
    }

    TEST_F(ImageWidgetTest, EngineSpritesTurnTheirPackingIntoPadding)
    {
        Ref<UINativeSprite> s = UiTestScene::NewObject("native")->AddComponent<UINativeSprite>();
        s->set_rawPivot(Pivot::BottomLeft);
        s->SetDimensions(100, 100);
        s->mSprite = NewNativeSprite(Rectf(0.0f, 0.0f, 100.0f, 100.0f), Rectf(5.0f, 5.0f, 80.0f, 60.0f),
                                     Vector2f(10.0f, 30.0f));
        // The full rectangle is 100 x 100 and the packed part 80 x 60 at offset (10, 30). That
        // leaves margins of 10 left, 30 below, 10 right and 100 - 30 - 60 = 10 above. The packed
        // position (5, 5) in the texture has no influence.
        ExpectNear(s->get_drawingDimensions(), Vector4(10.0f, 30.0f, 90.0f, 90.0f), "trimmed");
        s->set_flip(Flip::Both);
        // Flipping swaps opposite margins: the 30 from below is now above, so the image spans 10
        // to 70 in height.
        ExpectNear(s->get_drawingDimensions(), Vector4(10.0f, 10.0f, 90.0f, 70.0f), "flipped both ways");

        // A queued sprite equal to the current one is only dropped.
        s->nextSprite = s->mSprite;
        s->OnUpdate();
        EXPECT_EQ(s->nextSprite, nullptr);

        s->mSprite = NewNativeSprite(Rectf(0.0f, 0.0f, 33.0f, 20.0f), Rectf(0.0f, 0.0f, 33.0f, 20.0f),
                                     Vector2f(0.0f, 0.0f));
        s->mPixelSize = 3.0f;
        s->MakePixelPerfect();
        // The width is still the one given to SetDimensions, because the call leaves the widget
        // alone when the sprite has no texture.
        EXPECT_EQ(s->get_width(), 100) << "no texture: nothing";
        s->mSprite = NewNativeSprite(Rectf(0.0f, 0.0f, 33.0f, 20.0f), Rectf(0.0f, 0.0f, 33.0f, 20.0f),
                                     Vector2f(0.0f, 0.0f), OrvanEngine::Texture2D::New(64, 64));
        s->MakePixelPerfect();
        // 33 rounds up to the even 34; the pixel size of 3 is not multiplied in.
        EXPECT_EQ(s->get_width(), 34) << "whatever the pixel size";
        EXPECT_EQ(s->get_height(), 20);
    }

    TEST_F(ImageWidgetTest, ThePostFillCallbackSeesWhereTheFillBegan)
    {
        Ref<UITexture> t = NewTexture(64, 64, 100, 100);
        // Static locals can be written from the callback without capturing them. They keep their
        // values if the test runs again in the same process, hence the reset below.
        static std::int32_t s_Offset = -1;
        static std::int32_t s_Count = 0;
        s_Offset = -1;
        s_Count = 0;
        t->onPostFill = Scripting::NewClosureDelegate<UIWidget::OnPostFillCallback>(
            [](Ref<UIWidget>, std::int32_t offset, Ref<FastList<Vector3>> verts, Ref<FastList<Vector2>>,
               Ref<FastList<Color32>>) {
                s_Offset = offset;
                s_Count = verts->size;
            });
        Quads q;
        // One vertex is placed in front while the uvs and colours stay empty, so the expected
        // offset of 1 must be the length of the vertex list. The quad then adds four, giving 5.
        q.verts->Add(Vector3(0.0f, 0.0f, 0.0f));
        t->OnFill(q.verts, q.uvs, q.cols);
        EXPECT_EQ(s_Offset, 1) << "the list length before the fill";
        EXPECT_EQ(s_Count, 5);
    }

    TEST_F(ImageWidgetTest, AChangedAtlasRefreshesTheSpritesDrawingFromIt)
    {
        // Both atlases hold a record with the same name, so a refresh that went by name instead of
        // by atlas would reach the wrong sprite too.
        const Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 64, {{.name = "A", .width = 8, .height = 8}});
        const Ref<UIAtlas> other = TestAtlas::New("other", 64, 64, {{.name = "A", .width = 8, .height = 8}});
        Ref<UISprite> s = NewSprite(atlas, "A", 20, 20);
        Ref<UISprite> elsewhere = NewSprite(other, "A", 20, 20);
        // Asking for validity looks the record up and sets mSpriteSet, without which the later
        // check for false would prove nothing.
        ASSERT_TRUE(s->get_isValid());
        ASSERT_TRUE(elsewhere->get_isValid());
        atlas->MarkAsChanged();
        // The field is read directly, because get_isValid would look the record up again and set
        // it. Atlas and name must survive the refresh.
        EXPECT_FALSE(s->mSpriteSet) << "re-assigned";
        EXPECT_TRUE(elsewhere->mSpriteSet) << "an unrelated atlas leaves it alone";
        EXPECT_EQ(s->get_atlas(), atlas);
        EXPECT_EQ(Scripting::ToUTF8(s->get_spriteName()), "A");
    }

    TEST_F(ImageWidgetTest, EngineSpriteBordersScaleWithThePixelSizeButNotTheirUVs)
    {
        Ref<UINativeSprite> s = UiTestScene::NewObject("native")->AddComponent<UINativeSprite>();
        s->set_rawPivot(Pivot::BottomLeft);
        s->SetDimensions(100, 100);
        s->mSprite = NewNativeSprite(Rectf(0.0f, 0.0f, 32.0f, 32.0f), Rectf(0.0f, 0.0f, 32.0f, 32.0f),
                                     Vector2f(0.0f, 0.0f), OrvanEngine::Texture2D::New(64, 64));
        s->mPixelSize = 2.0f;
        s->set_border(UIWidget::Vector4(4.0f, 4.0f, 4.0f, 4.0f));
        s->set_type(Type::Sliced);
        Quads q = FillOf(s);
        ASSERT_EQ(q.Count(), 9);
        // The border of 4 pixels times the pixel size of 2 gives corners of 8 units.
        ExpectNear(q.Rect(0), Vector4(0.0f, 0.0f, 8.0f, 8.0f), "corner 8 units");
        // The texture coordinates still use the unscaled 4 pixels out of 64; scaling them as well
        // would pull part of the centre into the corner.
        ExpectNear(q.UV(0), Vector4(0.0f, 0.0f, 4.0f / 64.0f, 4.0f / 64.0f), "over 4 texture pixels");
    }
}
