// The debug overlay in a headless scene (which plays): the 21-line log on
// one kept instance, joined values, the hit label from the event camera's
// last hit, the event camera's debug setting, and the bounds outline; and
// its lines laid out and drawn by the GUI pass, read back on Mesa.

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomDebug.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Tests/Support/GlyphInk.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    // Named one by one: the engine's object model has classes of the same
    // names.
    using OrvanEngine::BoxCollider;
    using OrvanEngine::Bounds;
    using OrvanEngine::GameObject;
    using OrvanEngine::RaycastHit;
    using OrvanEngine::Vector3;
    using Scripting::Ref;

    // Turns the managed strings into standard ones, so that EXPECT_EQ compares whole lists by
    // content and prints them when they differ.
    std::vector<std::string> Texts(Scripting::ArrayRef<Scripting::StringRef> texts)
    {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < texts.Length(); ++i)
            out.push_back(Scripting::ToUTF8(texts[i]));
        return out;
    }

    class LoomDebugTest : public testing::Test
    {
    protected:
        // The last hit is static and would otherwise carry a collider from this test's scene into
        // the next test. TearDown runs before the scene member is destroyed, so the reference is
        // dropped while its object still exists.
        void TearDown() override { UICamera::lastHit = RaycastHit{}; }

        UiTestScene scene;
    };

    TEST_F(LoomDebugTest, KeepsTheLast21LinesOnOneInstance)
    {
        // Four more lines than the log keeps: 1 to 4 are dropped from the front and 5 to 25 stay,
        // oldest first.
        for (int i = 1; i <= 25; ++i)
            LoomDebug::Log(Scripting::NewString(std::to_string(i)));
        std::vector<std::string> expected;
        for (int i = 5; i <= 25; ++i)
            expected.push_back(std::to_string(i));
        EXPECT_EQ(Texts(LoomDebug::GetLabelTexts()), expected);

        const auto instances = OrvanEngine::Object::FindObjectsOfType<LoomDebug>();
        // Stops the test on failure, because the next line indexes the first element.
        ASSERT_EQ(instances.Length(), 1);
        EXPECT_EQ(Scripting::ToUTF8(instances[0]->get_gameObject()->get_name()), LoomDebug::kObjectName);

        // Destroyed by the engine, it comes back on the next log.
        OrvanEngine::Object::DestroyImmediate(instances[0]->get_gameObject());
        // DestroyImmediate has already removed the old object, so the one instance found
        // afterwards was made by this call.
        LoomDebug::Log(Scripting::NewString("26"));
        EXPECT_EQ(OrvanEngine::Object::FindObjectsOfType<LoomDebug>().Length(), 1);
    }

    TEST_F(LoomDebugTest, JoinsValuesIntoOneLine)
    {
        auto values = Scripting::ArrayRef<Ref<System::Object>>::New(3);
        for (int i = 0; i < 3; ++i)
            values[i] = Scripting::NewString(std::to_string(i + 1));
        LoomDebug::Log(values);
        EXPECT_EQ(Texts(LoomDebug::GetLabelTexts()), std::vector<std::string>{"1, 2, 3"});

        // A null entry makes the call throw before it adds a line, so the count stays at 1, the
        // line from the first call. A partly joined text must not reach the log.
        values[1] = nullptr;
        EXPECT_ANY_THROW(LoomDebug::Log(values));
        EXPECT_EQ(LoomDebug::get_lines()->Count(), 1) << "nothing logged";
    }

    TEST_F(LoomDebugTest, ShowsTheLastHitOnlyWithoutLines)
    {
        const Ref<GameObject> parent = UiTestScene::NewObject("menu");
        const Ref<GameObject> child = LoomTools::AddChild(parent);
        // The quotes are part of the object's name and are missing from the expected label, which
        // also puts the parent's name in front: menu/button.
        child->set_name(Scripting::NewString("\"button\""));
        UICamera::lastHit.m_Collider = child->AddComponent<BoxCollider>();

        // A hit is already recorded at this point, so the empty result comes from the switch and
        // not from a lack of something to show.
        EXPECT_TRUE(LoomDebug::GetLabelTexts().Length() == 0) << "hit display off";
        LoomDebug::set_showLastHit(true);
        ASSERT_EQ(LoomDebug::GetLabelTexts().Length(), 1);
        EXPECT_EQ(Scripting::ToUTF8(LoomDebug::GetLabelTexts()[0]), "Last Hit: menu/button");
        EXPECT_EQ(OrvanEngine::Object::FindObjectsOfType<LoomDebug>().Length(), 1) << "switching on makes the instance";

        // A logged line replaces the hit label instead of joining it. The switch stays on
        // meanwhile, so after Clear the label is back without being enabled again.
        LoomDebug::Log(Scripting::NewString("line"));
        EXPECT_EQ(Texts(LoomDebug::GetLabelTexts()), std::vector<std::string>{"line"});
        LoomDebug::Clear();
        EXPECT_EQ(LoomDebug::GetLabelTexts().Length(), 1);
        EXPECT_EQ(OrvanEngine::Object::FindObjectsOfType<LoomDebug>().Length(), 1) << "the instance stays";
    }

    TEST_F(LoomDebugTest, OnGUILaysOutOneLabelPerTextThroughTheGUIPass)
    {
        // The GUI module the player starts; the overlay is made after it, so
        // it joins the module's behaviours.
        CreateIMGUIModule();
        for (int i = 1; i <= 3; ++i)
            LoomDebug::Log(Scripting::NewString(std::to_string(i)));
        const Ref<LoomDebug> overlay = OrvanEngine::Object::FindObjectsOfType<LoomDebug>()[0];
        // Starts after the setup, so the check for an empty log covers the stepped frame and not
        // the creation of the module or the overlay.
        ScopedLogCapture log;
        // The frame's repaint: a layout event records the labels, the
        // repaint replays them.
        scene.StepFrame();
        // Layout contexts are looked up by the instance ID of the behaviour that drew them, so
        // after the frame this returns the labels the overlay's own pass recorded.
        const Ref<OrvanEngine::GUILayoutContext> context =
            OrvanEngine::GUILayoutUtility::SelectContext(overlay->GetInstanceID(), false);
        const Ref<OrvanEngine::GUILayoutContainer> root = context->activeContainer;
        ASSERT_EQ(root->GetItemCount(), 3);
        // The running sum of the heights is where the next label must begin, so the labels stack
        // from 0 with no gap between them.
        float y = 0.0f;
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const Ref<OrvanEngine::GUILayoutItem> label = root->GetItem(i);
            EXPECT_EQ(label->rect.y, y) << i;
            EXPECT_EQ(label->m_Style, OrvanEngine::GUI::s_Skin->get_label()) << i;
            y += label->rect.height;
        }
        // The message is evaluated on failure alone, when there is an entry, so the index 0 is not
        // read from an empty list.
        EXPECT_TRUE(log.GetEntries().empty()) << log.GetMessages()[0];

        LoomDebug::Clear();
        // With no lines and the hit display off there are no texts, and the new layout event has
        // to replace the three recorded labels with an empty container.
        scene.StepFrame();
        EXPECT_EQ(OrvanEngine::GUILayoutUtility::SelectContext(overlay->GetInstanceID(), false)
                      ->activeContainer->GetItemCount(),
                  0);
        DestroyIMGUIModule();
    }

    TEST_F(LoomDebugTest, OutsidePlayLinesGoToTheEngineLog)
    {
        // Outside play the text goes to the engine log alone and the hit switch is ignored.
        // Neither call may create the overlay object, as the last check shows.
        SetIsPlaying(false);
        ScopedLogCapture log;
        LoomDebug::Log(Scripting::NewString("quiet line"));
        LoomDebug::set_showLastHit(true);
        // The flag is global, so it is restored before the checks and before the scene is torn
        // down, whatever their outcome.
        SetIsPlaying(true);
        EXPECT_TRUE(log.Contains("quiet line"));
        EXPECT_EQ(LoomDebug::get_lines()->Count(), 0);
        EXPECT_FALSE(LoomDebug::get_showLastHit());
        EXPECT_EQ(OrvanEngine::Object::FindObjectsOfType<LoomDebug>().Length(), 0);
    }

    TEST_F(LoomDebugTest, TheEventCameraSwitchesTheHitDisplay)
    {
        // Setting the field has no effect by itself; the event camera passes it on to the overlay
        // while the frame is stepped, and that also creates the instance.
        scene.eventCamera->debugHits = true;
        scene.StepFrame();
        EXPECT_TRUE(LoomDebug::get_showLastHit());
        EXPECT_EQ(OrvanEngine::Object::FindObjectsOfType<LoomDebug>().Length(), 1);
    }

    TEST_F(LoomDebugTest, OutlinesBoundsAtTheDepthOfTheirCentre)
    {
        // The recorder is shared, so lines drawn earlier would shift the indices checked below.
        UiSceneTests::RecordedLines().clear();
        // Centre (1, 2, 3) and size (4, 6, 8) give x from 1 - 2 = -1 to 3 and y from 2 - 3 = -1 to
        // 5. The depth of 8 is ignored: both ends of each line have z = 3.
        LoomDebug::DrawBoundsOutline(Bounds(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 6.0f, 8.0f)));
        const auto& lines = UiSceneTests::RecordedLines();
        ASSERT_EQ(lines.size(), 4u);
        // Each row is start x, start y, end x, end y, in drawing order: bottom, left, right, top.
        const float expected[4][4] = {{-1, -1, 3, -1}, {-1, -1, -1, 5}, {3, -1, 3, 5}, {-1, 5, 3, 5}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(lines[i].start.x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(lines[i].start.y, expected[i][1]) << i;
            EXPECT_FLOAT_EQ(lines[i].end.x, expected[i][2]) << i;
            EXPECT_FLOAT_EQ(lines[i].end.y, expected[i][3]) << i;
            EXPECT_FLOAT_EQ(lines[i].start.z, 3.0f);
            EXPECT_FLOAT_EQ(lines[i].end.z, 3.0f);
            EXPECT_FLOAT_EQ(lines[i].color.r, 1.0f);
            EXPECT_FLOAT_EQ(lines[i].color.g, 0.0f);
        }
    }
}

namespace
{
    constexpr int kMesaWidth = 320;
    constexpr int kMesaHeight = 240;
    constexpr int kFontSize = 16;

    // The built-in font's face (DejaVu Sans) as an engine dynamic font.
    TextRenderingPrivate::Font* NewDejaVuFont()
    {
        // If the file can't be opened the stream yields no bytes, and the null returned below lets
        // the test skip instead of fail.
        std::ifstream in(TestBitmapFont::kDejaVuPath, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
        using TextRenderingPrivate::Font;
        auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemFont, ObjectCreationMode::Default));
        font->SetConvertCase(Font::kDynamicConvertCase);
        font->SetFontSize(kFontSize);
        // The font holds the bytes of the whole font file, so its glyphs are made from this face
        // at run time and not from a prepared atlas.
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        auto* glyphs = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemTexture, ObjectCreationMode::Default));
        font->SetTexture(PPtr<Texture>(glyphs));
        // Comes last, so that the face data, size, name and glyph texture are all set when the
        // font completes its load.
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        return font;
    }
}

TEST(LoomDebugOnMesa, ThreeLinesShowOnThePresentedFrameInTheirLaidOutRects)
{
    UiTestScene::Options options;
    options.screenWidth = kMesaWidth;
    options.screenHeight = kMesaHeight;
    options.engineDevice = true;
    UiTestScene scene(options);
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    TextRenderingPrivate::Font* font = NewDejaVuFont();
    if (font == nullptr)
        GTEST_SKIP() << TestBitmapFont::kDejaVuPath << " is not installed";
    // Remembers whether this test started the text module, so that the end of the test shuts down
    // just what it started and leaves a module that was already running alone.
    const bool startText = GetITextRendering() == nullptr;
    if (startText)
        InitializeTextRenderingModule();
    CreateIMGUIModule();
    // The skin the pass makes current draws with the built-in font's face.
    const Ref<OrvanEngine::GUISkin> skin = OrvanEngine::GUIUtility::GetDefaultSkin();
    ASSERT_NE(skin, nullptr);
    // The native font is turned into its managed object through its instance ID, since the skin
    // takes the managed type. This must come before the frames are stepped, so that the labels are
    // measured and drawn with this face.
    skin->set_font(Scripting::As<OrvanEngine::Font>(
        Ref<System::Object>(InstanceIDToScriptingObject(font->GetInstanceID()))));

    const std::vector<std::string> lines = {"First Line", "Second Line", "Third Line"};
    for (const std::string& line : lines)
        LoomDebug::Log(Scripting::NewString(line.c_str()));
    const Ref<LoomDebug> overlay = OrvanEngine::Object::FindObjectsOfType<LoomDebug>()[0];
    // The first frame asks for the glyphs; the next draws them.
    scene.StepFrame();
    scene.StepFrame();

    const FrameImage& frame = scene.PresentedFrame();
    ASSERT_EQ(frame.width, kMesaWidth);
    const Ref<OrvanEngine::GUILayoutContainer> root =
        OrvanEngine::GUILayoutUtility::SelectContext(overlay->GetInstanceID(), false)->activeContainer;
    ASSERT_EQ(root->GetItemCount(), 3);
    // The skin's label text colour.
    const ::GUIStyle& label = *reinterpret_cast<const ::GUIStyle*>(skin->get_label()->m_Ptr.m_Value);
    // Read from the native style behind the managed one, so the expected colour follows the skin
    // and is not a constant repeated here.
    const ColorRGBAf color = label.m_Normal.m_TextColor;
    for (std::int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(lines[std::size_t(i)]);
        // The rect can have fractional edges, so the region below rounds outwards to whole pixels
        // and is clamped to the 320 x 240 frame. It gains 2 pixels on the left and right but none
        // above or below, where the neighbouring line's glyphs would be counted.
        const OrvanEngine::Rect r = root->GetItem(i)->rect;
        EXPECT_GT(r.height, 0.0f);
        // The lines touch: only the label's own rows, a little wider.
        const GlyphInk::Region region{std::max(0, int(std::floor(r.x)) - 2), std::max(0, int(std::floor(r.y))),
                                      std::min(kMesaWidth, int(std::ceil(r.x + r.width)) + 2),
                                      std::min(kMesaHeight, int(std::ceil(r.y + r.height)))};
        // The same text is drawn on its own from the same font file and size, without kerning, so
        // the frame is compared with glyph shapes that did not pass through the GUI code.
        const GlyphInk::Coverage reference =
            GlyphInk::RasteriseAlone(TestBitmapFont::kDejaVuPath, kFontSize, lines[std::size_t(i)], GlyphInk::Kerning::None);
        EXPECT_TRUE(GlyphInk::Matches(frame, region, {color.r, color.g, color.b, color.a}, reference, 0.6f, 0.1f));
    }
    DestroyIMGUIModule();
    if (startText)
        CleanupTextRenderingModule();
}
