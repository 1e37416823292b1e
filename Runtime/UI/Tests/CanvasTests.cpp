#include "Runtime/UI/Tests/UITestSupport.h"

TEST_F(UITest, Smoke)
{
    UI::Canvas& canvas = MakeCanvas("canvas");
    EXPECT_NE(ObjectCast<UI::RectTransform>(&TransformOf(canvas)), nullptr);
    ASSERT_NE(GetCanvasManager(), nullptr);
    EXPECT_EQ(GetCanvasManager()->GetRootCanvases().size(), 1u);
    UI::CanvasRenderer& renderer = MakeRenderer("r", &ObjectOf(canvas));
    EXPECT_EQ(renderer.GetCanvas(), &canvas);
    Mesh& mesh = MakeMesh({{0, 4}}, 4);
    renderer.SetMesh(&mesh);
    Update(canvas);
    EXPECT_EQ(canvas.GetRecords().GetRecordCount(), 1u);
    EXPECT_EQ(canvas.GetRecords().GetVertexTotal(), 4);
}
