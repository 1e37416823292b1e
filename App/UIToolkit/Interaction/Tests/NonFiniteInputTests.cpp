// Non-finite values handed to the toolkit by scripts: each is refused with
// one error naming what refused it, the control keeps its state, and no
// vertex or uv the panels upload into the engine's meshes is NaN or
// infinite. A widget whose own placement went non-finite is left out of its
// draw call instead.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Tests/Support/TestBitmapFont.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;

namespace
{
    // NaN compares unequal to everything, itself included, so a check below such as get_value() ==
    // 0.5f fails if the NaN was stored as well as if the value was reset.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();

    Ref<UIWidget> Quad(GameObjectRef parent, std::int32_t depth, float x, float y, std::int32_t w, std::int32_t h)
    {
        Ref<UIWidget> widget = LoomTools::AddWidgetChild<SolidQuadWidget>(parent, depth);
        widget->SetDimensions(w, h);
        widget->get_cachedTransform()->set_localPosition(Vector3(x, y, 0.0f));
        return widget;
    }

    // A clipped scroll view of three rows, a slider, a scroll bar, a label
    // and a loose widget, drawn twice so every draw call is filled.
    struct Screen
    {
        // Gives each control a known finite state that the cases compare against afterwards:
        // slider 0.5, bar size 0.25, clip width 200, softness 4. Changing one of these numbers
        // means changing the matching kept check. The frames stepped at the end put this state
        // into the meshes before a case touches it.
        explicit Screen(UiTestScene& scene)
        {
            const GameObjectRef top = scene.panel->get_gameObject();
            window = LoomTools::AddChild(top, false);
            clipped = window->AddComponent<UIPanel>();
            clipped->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
            clipped->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 100.0f));
            clipped->set_clipSoftness(Vector2(4.0f, 4.0f));
            view = window->AddComponent<UIScrollView>();
            view->movement = UIScrollView::Movement::Vertical;
            // The rows sit at y 40, 0 and -40 and are 40 high, 120 together against a clip region
            // 100 high, so the content overruns the view and a vertical move has something to
            // scroll.
            for (int i = 0; i < 3; ++i)
                Quad(window, 1 + i, 0.0f, 40.0f - 40.0f * float(i), 200, 40);

            const Ref<UIWidget> sliderBack = Quad(top, 10, -300.0f, -150.0f, 200, 20);
            slider = sliderBack->get_gameObject()->AddComponent<UISlider>();
            slider->mBG = sliderBack;
            slider->mFG = Quad(sliderBack->get_gameObject(), 11, 0.0f, 0.0f, 200, 20);
            slider->set_value(0.5f);

            const Ref<UIWidget> barBack = Quad(top, 12, 300.0f, -150.0f, 200, 20);
            bar = barBack->get_gameObject()->AddComponent<UIScrollBar>();
            bar->mBG = barBack;
            bar->mFG = Quad(barBack->get_gameObject(), 13, 0.0f, 0.0f, 200, 20);
            bar->set_barSize(0.25f);

            label = LoomTools::AddWidgetChild<UILabel>(top, 20);
            label->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
            label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
            label->set_useFloatSpacing(true);
            label->set_text(Scripting::NewString("Text"));
            label->get_cachedTransform()->set_localPosition(Vector3(0.0f, 200.0f, 0.0f));

            loose = Quad(top, 30, -300.0f, 150.0f, 50, 50);

            grid = LoomTools::AddChild(top, false)->AddComponent<UIGrid>();
            grid->get_transform()->set_localPosition(Vector3(200.0f, 100.0f, 0.0f));
            Quad(grid->get_gameObject(), 50, 0.0f, 0.0f, 20, 20);
            // Both items start on the same spot and only the second is kept: after Reposition its
            // position shows whether the bad cell size reached the layout.
            gridItem = Quad(grid->get_gameObject(), 51, 0.0f, 0.0f, 20, 20);
            table = LoomTools::AddChild(top, false)->AddComponent<UITable>();
            table->get_transform()->set_localPosition(Vector3(-200.0f, -50.0f, 0.0f));
            Quad(table->get_gameObject(), 52, 0.0f, 0.0f, 20, 20);
            tableItem = Quad(table->get_gameObject(), 53, 0.0f, 0.0f, 20, 20);

            picture = LoomTools::AddWidgetChild<UITexture>(top, 40);
            picture->set_shader(OrvanEngine::Shader::Find(Scripting::NewString(ToolkitNames::kDefaultShader)));
            picture->set_mainTexture(OrvanEngine::Texture2D::New(4, 4));
            picture->set_type(UISpriteBase::Type::Filled);
            picture->SetDimensions(50, 50);
            picture->get_cachedTransform()->set_localPosition(Vector3(300.0f, 150.0f, 0.0f));
            scene.StepFrame();
            scene.StepFrame();
        }

        GameObjectRef window;
        Ref<UIPanel> clipped;
        Ref<UIScrollView> view;
        Ref<UISlider> slider;
        Ref<UIScrollBar> bar;
        Ref<UILabel> label;
        Ref<UIWidget> loose;
        Ref<UITexture> picture;
        Ref<UIGrid> grid;
        Ref<UITable> table;
        Ref<UIWidget> gridItem;
        Ref<UIWidget> tableItem;
    };

    bool FinitePosition(const Ref<UIWidget>& w)
    {
        const Vector3 p = w->get_cachedTransform()->get_localPosition();
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }

    // Every vertex and uv of the active draw calls' meshes that is not
    // finite; the first described in where, and how many were read.
    int NonFiniteUploads(std::string& where, int& read)
    {
        // Counts points, not components: a vertex with x and y both NaN adds one. bad++ stands
        // behind the && so it runs only for a bad point, and where is written only while the count
        // was still 0. Bad vertices 3 and 7 of draw call 0 give 2 and the text "vertex 3 of draw
        // call 0".
        int bad = 0;
        read = 0;
        const auto list = UIDrawCall::get_activeList();
        for (std::int32_t i = 0; i < list->size; ++i)
        {
            const Ref<UIDrawCall> dc = list->buffer[i];
            if (!OrvanEngine::Object::op_Implicit(dc->mMesh))
                continue;
            const auto vertices = dc->mMesh->get_vertices();
            // Vertices alone are counted as read; the caller uses the number to tell a finite
            // upload from an empty one.
            read += vertices.Length();
            for (std::int32_t v = 0; v < vertices.Length(); ++v)
            {
                const Vector3 p = vertices[v];
                if ((!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) && bad++ == 0)
                    where = "vertex " + std::to_string(v) + " of draw call " + std::to_string(i);
            }
            const auto uvs = dc->mMesh->get_uv();
            for (std::int32_t v = 0; v < uvs.Length(); ++v)
            {
                if ((!std::isfinite(uvs[v].x) || !std::isfinite(uvs[v].y)) && bad++ == 0)
                    where = "uv " + std::to_string(v) + " of draw call " + std::to_string(i);
            }
        }
        return bad;
    }
}

TEST(NonFiniteInput, EachRefusalLogsOnceAndNoUploadedVertexIsNonFinite)
{
    // One row of the table: apply hands over the bad value, then the meshes, the log and kept are
    // checked in that order on the same Screen.
    struct Case
    {
        const char* name;
        std::function<void(Screen&)> apply;
        // The one error expected; null where nothing is refused.
        const char* refusal;
        // What must hold afterwards.
        std::function<bool(Screen&)> kept;
    };
    const auto always = [](Screen&) { return true; };
    // NaN and infinity can slip past different guards. Minus infinity clamped to 0..1 would
    // quietly become 0, a finite value that no upload check could notice, while the slider's 0.5
    // would be gone. The refusal texts are matched as substrings, so they hold just the name of
    // what refused.
    const Case cases[] = {
        // Value controls.
        {"slider value NaN", [](Screen& s) { s.slider->set_value(kNaN); }, "UIProgressBar.value",
         [](Screen& s) { return s.slider->get_value() == 0.5f; }},
        {"slider value infinite", [](Screen& s) { s.slider->set_value(-kInf); }, "UIProgressBar.value",
         [](Screen& s) { return s.slider->get_value() == 0.5f; }},
        {"slider alpha NaN", [](Screen& s) { s.slider->set_alpha(kNaN); }, "UIProgressBar.alpha", always},
        {"scroll bar size NaN", [](Screen& s) { s.bar->set_barSize(kNaN); }, "UIScrollBar.barSize",
         [](Screen& s) { return s.bar->get_barSize() == 0.25f; }},
        // Scroll moves: the view still moves afterwards.
        {"move relative NaN", [](Screen& s) { s.view->MoveRelative(Vector3(0.0f, kNaN, 0.0f)); },
         "UIScrollView.MoveRelative",
         [](Screen& s) {
             // The refused move is followed by a real one from the untouched offset 0. Moving the
             // content up by 10 takes the clip offset down by 10, so the result is -10; a NaN left
             // in the position would carry through this sum and make the comparison false.
             s.view->MoveRelative(Vector3(0.0f, 10.0f, 0.0f));
             return s.clipped->get_clipOffset().y == -10.0f;
         }},
        {"move absolute infinite", [](Screen& s) { s.view->MoveAbsolute(Vector3(kInf, 0.0f, 0.0f)); },
         "UIScrollView.MoveAbsolute", [](Screen& s) { return std::isfinite(s.clipped->get_clipOffset().x); }},
        {"drag amount NaN", [](Screen& s) { s.view->SetDragAmount(kNaN, 0.0f, false); }, "UIScrollView.SetDragAmount",
         always},
        {"scroll wheel NaN", [](Screen& s) { s.view->Scroll(kNaN); }, "UIScrollView.Scroll", always},
        {"momentum NaN", [](Screen& s) { s.view->set_currentMomentum(Vector3(kNaN, kNaN, 0.0f)); },
         "UIScrollView.currentMomentum", always},
        // Clip region, offset and softness.
        {"clip region NaN", [](Screen& s) { s.clipped->set_baseClipRegion(Vector4(0.0f, 0.0f, kNaN, 100.0f)); },
         "UIPanel.baseClipRegion", [](Screen& s) { return s.clipped->get_baseClipRegion().z == 200.0f; }},
        {"clip rectangle infinite", [](Screen& s) { s.clipped->SetRect(0.0f, 0.0f, kInf, 10.0f); }, "UIPanel.SetRect",
         [](Screen& s) { return s.clipped->get_baseClipRegion().z == 200.0f; }},
        {"clip offset NaN", [](Screen& s) { s.clipped->set_clipOffset(Vector2(kNaN, 0.0f)); }, "UIPanel.clipOffset",
         always},
        {"clip softness infinite", [](Screen& s) { s.clipped->set_clipSoftness(Vector2(kInf, 1.0f)); },
         "UIPanel.clipSoftness", [](Screen& s) { return s.clipped->get_clipSoftness().x == 4.0f; }},
        {"panel alpha NaN", [](Screen& s) { s.clipped->set_alpha(kNaN); }, "UIPanel.alpha", always},
        // Anchors and rectangles.
        {"anchor edge NaN", [](Screen& s) { s.loose->leftAnchor->Set(kNaN, 0.0f); }, "UIAnchoredRect.Edge.Set",
         always},
        {"anchor to nearest infinite", [](Screen& s) { s.loose->leftAnchor->SetToNearest(kInf, 1.0f, 2.0f); },
         "UIAnchoredRect.Edge.SetToNearest", always},
        {"widget rectangle NaN", [](Screen& s) { s.loose->SetRect(kNaN, 0.0f, 10.0f, 10.0f); }, "UIWidget.SetRect",
         always},
        // Spacing.
        {"label spacing NaN", [](Screen& s) { s.label->set_floatSpacingX(kNaN); }, "UILabel.floatSpacingX",
         [](Screen& s) { return s.label->get_floatSpacingX() == 0.0f; }},
        {"label line spacing infinite", [](Screen& s) { s.label->set_floatSpacingY(kInf); }, "UILabel.floatSpacingY",
         always},
        {"grid cell NaN",
         [](Screen& s) {
             // cellWidth is assigned directly, so nothing objects at this point; the error comes
             // from Reposition, and its text names the cell size instead of a setter.
             s.grid->cellWidth = kNaN;
             s.grid->Reposition();
         },
         "UIGrid cell size", [](Screen& s) { return FinitePosition(s.gridItem); }},
        {"table padding infinite",
         [](Screen& s) {
             // Padding is assigned directly as well: Reposition is the step that refuses it, and
             // the second item must still have a finite position afterwards.
             s.table->padding = Vector2(kInf, 0.0f);
             s.table->Reposition();
         },
         "UITable.padding", [](Screen& s) { return FinitePosition(s.tableItem); }},
        // Widgets whose own geometry goes non-finite are left out of the
        // fill.
        {"texture uv rectangle NaN",
         [](Screen& s) { s.picture->set_uvRect(OrvanEngine::Rect(kNaN, 0.0f, 1.0f, 1.0f)); }, nullptr, always},
        {"fill amount NaN", [](Screen& s) { s.picture->set_fillAmount(kNaN); }, nullptr, always},
        {"widget at a NaN position",
         [](Screen& s) { s.loose->get_cachedTransform()->set_localPosition(Vector3(kNaN, 0.0f, 0.0f)); }, nullptr,
         always},
        {"widget at an infinite scale",
         [](Screen& s) { s.loose->get_cachedTransform()->set_localScale(Vector3(kInf, 1.0f, 1.0f)); }, nullptr,
         always},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Scene and controls are built anew for each case, so a value that one case managed to
        // store cannot fail the next.
        UiTestScene scene;
        Screen screen(scene);
        std::vector<std::string> messages;
        {
            // The capture opens after Screen is built, so only messages from apply and the two
            // frames count. They are copied out before the capture closes with the block.
            ScopedLogCapture log;
            c.apply(screen);
            // A bad value may be stored at once but show only when a frame lays out and fills the
            // meshes. Stepping twice also exposes a refusal that repeats per frame, which would
            // raise the count above 1.
            scene.StepFrame();
            scene.StepFrame();
            messages = log.GetMessages();
        }
        std::string where;
        int read = 0;
        EXPECT_EQ(NonFiniteUploads(where, read), 0) << where;
        // 32 is eight quads of four vertices. Without this floor the zero above would also pass
        // when nothing had been drawn at all.
        EXPECT_GE(read, 4 * 8) << "the rows, the controls and the label are uploaded";
        int refusals = 0;
        for (const std::string& message : messages)
            refusals += message.find("not finite") != std::string::npos ? 1 : 0;
        // Where no refusal is expected, other messages are tolerated; only the refusal wording
        // must be absent.
        if (c.refusal != nullptr)
        {
            // One refusal and one message in total: together they rule out a second error of a
            // different wording, such as one from a layout that went on with the bad value.
            EXPECT_EQ(refusals, 1);
            EXPECT_EQ(messages.size(), 1u);
            // The expectations above do not end the test, so messages may be empty here; both uses
            // of messages[0] test for that first.
            EXPECT_TRUE(!messages.empty() && messages[0].find(c.refusal) != std::string::npos)
                << (messages.empty() ? "" : messages[0]);
        }
        else
            EXPECT_EQ(refusals, 0);
        // Comes last because a kept check may change the screen, as the one for the relative move
        // does.
        EXPECT_TRUE(c.kept(screen));
    }
}
