// An item dragged by a finger from one grid into another's container, then
// drawn through the engine on the real driver: the presented frame shows it
// in the cell the test works out from the grid's cell size, and the source
// row closed up.

#include "App/UIToolkit/Interaction/Tests/OnMesaSupport.h"
#include "App/UIToolkit/Interaction/UIDragAndDrop.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Tests/Support/TestAtlas.h"

#include <cmath>
#include <string>

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;

namespace
{
    // Builds two grids in a live UI scene, drags one item between them with a scripted finger, and
    // reads the presented frame back to check where each sprite was drawn. The fixture supplies
    // the pieces: Grid makes a row, Item fills it with draggable sprites, and PixelAt turns a
    // point of the panel into a pixel of the captured image. Order matters: the items are laid out
    // by frames before their screen positions are read, and frames run again between the drop and
    // the draw.
    class DragAndDropOnMesa : public ControlsOnMesa
    {
    protected:
        Ref<UIGrid> Grid(UiTestScene& scene, const char* name, float y)
        {
            GameObjectRef go = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            go->set_name(Scripting::NewString(name));
            // Both grids start at x = -300, so the first cells of the two rows line up and only y
            // tells the rows apart.
            go->get_transform()->set_localPosition(Vector3(-300.0f, y, 0.0f));
            Ref<UIGrid> grid = go->AddComponent<UIGrid>();
            grid->cellWidth = 100.0f;
            grid->cellHeight = 100.0f;
            return grid;
        }

        // A solid 90 x 90 sprite of the atlas with a collider, draggable.
        Ref<UIDragAndDropItem> Item(const Ref<UIAtlas>& atlas, const char* name, const Ref<UIGrid>& grid)
        {
            Ref<UISprite> s = LoomTools::AddSpriteChild(grid->get_gameObject(), atlas, Scripting::NewString(name));
            s->SetDimensions(90, 90);
            GameObjectRef go = s->get_gameObject();
            go->set_name(Scripting::NewString(name));
            Ref<OrvanEngine::BoxCollider> box = go->AddComponent<OrvanEngine::BoxCollider>();
            // The collider matches the sprite, so a finger hits exactly what is drawn. At 90 units
            // in a cell of 100, neighbours stay 10 units apart.
            box->set_size(Vector3(90.0f, 90.0f, 1.0f));
            return go->AddComponent<UIDragAndDropItem>();
        }

        // The frame's pixel over a point of the panel's space.
        static std::array<int, 3> PixelAt(const UiTestScene& scene, const FrameImage& image, Vector3 panelPoint)
        {
            const Vector3 world = scene.panel->get_transform()->TransformPoint(panelPoint);
            const Vector3 screen = scene.camera->WorldToScreenPoint(world);
            const int x = int(std::floor(screen.x));
            // Screen y counts up from the bottom, while image rows count down from the top. In an
            // image 600 high, screen y 0.5 is row 599 and y 599.5 is row 0.
            const int row = image.height - 1 - int(std::floor(screen.y));
            // Four bytes a pixel, of which the alpha is left out of the result. The index is not
            // range checked, so the point must lie inside the frame.
            const std::size_t at = std::size_t((row * image.width + x) * 4);
            return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
        }
    };
}

TEST_F(DragAndDropOnMesa, ADroppedItemIsDrawnInItsNewCell)
{
    UiTestScene scene(EngineScene());
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    UiTouchScript fingers(scene);
    scene.StepFrame(1.0);
    // The order of the sprites fixes the colours expected at the end: A is solid colour 1, B is 2
    // and C is 3.
    const Ref<UIAtlas> atlas = TestAtlas::New("items", 64, 16,
                                              {{.name = "A", .x = 0, .width = 16, .height = 16},
                                               {.name = "B", .x = 16, .width = 16, .height = 16},
                                               {.name = "C", .x = 32, .width = 16, .height = 16}});
    LoomTools::AddChild(scene.panel->get_gameObject(), false)->AddComponent<UIDragAndDropRoot>();
    const Ref<UIGrid> source = Grid(scene, "Source", 150.0f);
    const Ref<UIGrid> target = Grid(scene, "Target", -150.0f);
    target->get_gameObject()->AddComponent<UIDragAndDropContainer>();
    const Ref<UIDragAndDropItem> a = Item(atlas, "A", source);
    Item(atlas, "B", source);
    const Ref<UIDragAndDropItem> c = Item(atlas, "C", target);
    // The finger positions below come from the items' transforms, so the layout has to run before
    // they are read.
    scene.StepFrame();
    scene.StepFrame();

    auto screenOf = [&](GameObjectRef go) {
        const Vector3 p = scene.camera->WorldToScreenPoint(go->get_transform()->get_position());
        return Vector2(p.x, p.y);
    };
    const Vector2 from = screenOf(a->get_gameObject());
    const Vector2 over = screenOf(c->get_gameObject());
    fingers.Down(1, from.x, from.y);
    fingers.Frame();
    // A first move of 60 units sideways starts the drag while the finger is still far from the
    // other row.
    fingers.Move(1, from.x + 60.0f, from.y);
    fingers.Frame();
    ASSERT_TRUE(a->mDragging);
    // The finger reaches C in a frame of its own before it lifts, so the drop happens with C
    // already beneath it.
    fingers.Move(1, over.x, over.y);
    fingers.Frame();
    fingers.Up(1, over.x, over.y);
    fingers.Frame();
    scene.StepFrame();
    scene.StepFrame();
    // Without the new parent the pixel checks would say nothing about layout, so the test stops
    // here.
    ASSERT_EQ(a->get_transform()->get_parent(), target->get_transform());

    const FrameImage image = Draw(scene, "ui-drag-and-drop");
    // PixelAt uses screen coordinates directly as pixel indices, which holds only if the image is
    // as wide as the screen.
    ASSERT_EQ(image.width, OrvanEngine::Screen::get_width());
    // Cells are 100 apart from each grid's origin; the sprites are centred
    // in them. A is now the container's second item, B the source's first.
    const Vector3 sourceRow(-300.0f, 150.0f, 0.0f);
    const Vector3 targetRow(-300.0f, -150.0f, 0.0f);
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_EQ(PixelAt(scene, image, targetRow + Vector3(100.0f, 0.0f, 0.0f)), Rgb(TestAtlas::SolidColor(1)));
    EXPECT_EQ(PixelAt(scene, image, targetRow), Rgb(TestAtlas::SolidColor(3)));
    EXPECT_EQ(PixelAt(scene, image, sourceRow), Rgb(TestAtlas::SolidColor(2)));
    // This is the cell B held before the drag. B moved from x = 100 to 0 once A had left, so only
    // the black background remains here.
    EXPECT_EQ(PixelAt(scene, image, sourceRow + Vector3(100.0f, 0.0f, 0.0f)), black) << "the row closed up";
}
