// Text, font data and the font texture tracker over engine fonts made here.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"
#include "Scripts/EngineUI/UI/Text.h"

namespace EngineUITests
{
    using namespace OrvanEngine::UI;

    namespace
    {
        // A font object with that size; dynamic or fixed.
        Ref<OrvanEngine::Font> NewFont(int size, bool dynamic)
        {
            using NativeFont = TextRenderingPrivate::Font;
            // The engine makes the native font, and the wrapper returned below is looked up
            // through its instance ID. Both values are set on the native side, so the wrapper
            // needs no setup of its own.
            auto* font = static_cast<NativeFont*>(Produce(NativeFont::kClassID, 0, kMemFont, ObjectCreationMode::Default));
            font->SetFontSize(size);
            font->SetConvertCase(dynamic ? NativeFont::kDynamicConvertCase : 0);
            return Ref<OrvanEngine::Font>(static_cast<OrvanEngine::Font*>(
                static_cast<System::Object*>(InstanceIDToScriptingObject(font->GetInstanceID()))));
        }

        // Builds the smallest hierarchy a text can work in. The canvas parent matters because
        // get_pixelsPerUnit answers 1 without one, whatever the font is. The text starts with no
        // font, so each test that needs one sets it.
        Ref<Text> NewText(const char* name)
        {
            const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
            root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            const Ref<RectTransform> rect = LayoutTest::NewRect(name, root, Vector2(100.0f, 20.0f));
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            return rect->get_gameObject()->AddComponent<Text>();
        }
    }

    // The size is clamped first and the limits follow it: 400 falls to 300, the minimum 350 then
    // falls to the new size, and the maximum 20 rises to it.
    TEST_F(LayoutTest, StoredFontSizesAreClampedOnLoad)
    {
        const Ref<FontData> data = FontData::get_defaultFontData();
        EXPECT_EQ(data->m_FontSize, 14);
        EXPECT_TRUE(data->m_RichText);
        data->m_FontSize = 400;
        data->m_MinSize = 350;
        data->m_MaxSize = 20;
        data->OnAfterDeserialize();
        EXPECT_EQ(data->m_FontSize, 300);
        EXPECT_EQ(data->m_MinSize, 300);
        EXPECT_EQ(data->m_MaxSize, 300);
    }

    TEST_F(LayoutTest, TextChangesDirtyOnlyWhatTheyChange)
    {
        const Ref<Text> text = NewText("text");
        // Flushes the rebuilds queued by creating the text, so the counts below start at zero.
        OrvanEngine::Canvas::SendWillRenderCanvases();
        const auto queue = CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue;
        text->set_text(nullptr);
        EXPECT_EQ(queue->get_Count(), 0) << "already empty";
        text->set_text(Scripting::NewString("hello"));
        EXPECT_EQ(queue->get_Count(), 1);
        OrvanEngine::Canvas::SendWillRenderCanvases();
        // Clearing the text marks only the vertices, which is why the layout queue is still empty
        // further down.
        text->set_text(Scripting::NewString(""));
        EXPECT_EQ(Scripting::ToUTF8(text->get_text()), "");
        EXPECT_EQ(queue->get_Count(), 1);
        EXPECT_EQ(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count(), 0) << "layout stays";
        EXPECT_EQ(Text::GetTextAnchorPivot(OrvanEngine::TextAnchor::UpperRight).x, 1.0f);
        // 12 matches none of the named anchors and takes the default branch, the lower left
        // corner.
        EXPECT_EQ(Text::GetTextAnchorPivot(OrvanEngine::TextAnchor(12)).y, 0.0f);
    }

    TEST_F(LayoutTest, AFixedFontScalesItsGlyphsAndTracksTexts)
    {
        const Ref<Text> first = NewText("first");
        const Ref<Text> second = NewText("second");
        const Ref<OrvanEngine::Font> fixed = NewFont(32, false);
        first->set_fontSize(16);
        first->set_font(fixed);
        // 32 in the font over the 16 asked for gives 2.
        EXPECT_EQ(first->get_pixelsPerUnit(), 2.0f);
        second->set_font(fixed);
        EXPECT_TRUE(FontUpdateTracker::IsSubscribed());
        // Disabling removes this text from the font's list, but the font keeps its entry until the
        // list is empty.
        first->set_enabled(false);
        EXPECT_TRUE(FontUpdateTracker::IsSubscribed()) << "the second still uses the font";
        second->set_enabled(false);
        EXPECT_FALSE(FontUpdateTracker::IsSubscribed());
        const Ref<OrvanEngine::Font> dynamic = NewFont(16, true);
        second->set_font(dynamic);
        second->set_enabled(true);
        EXPECT_EQ(second->get_pixelsPerUnit(), 1.0f) << "a dynamic font follows the canvas scale";
        // Four vertices or fewer make no quad.
        const Ref<VertexHelper> vh = VertexHelper::New();
        // One stray vertex goes in first, so a final count of zero shows that filling the mesh
        // cleared the old content.
        vh->AddVert(OrvanEngine::Vector3(0, 0, 0), OrvanEngine::Color32(0, 0, 0, 0), Vector2(0, 0));
        second->set_text(Scripting::NewString(""));
        second->OnPopulateMesh(vh);
        EXPECT_EQ(vh->get_currentVertCount(), 0);
    }
}
