// A widget's geometry: transformed once into panel space, written to a draw
// call's lists, and its filled data left as it was.

#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "Scripts/EngineApi/Math/Quaternion.h"

#include <gtest/gtest.h>

using namespace OrvanEngine;

namespace
{
    Matrix4x4 RotatedAndMoved()
    {
        // 90 degrees about z, then moved by (5, 0, 0).
        Matrix4x4 m = Matrix4x4::get_identity();
        m.m00 = 0.0f;
        m.m01 = -1.0f;
        m.m10 = 1.0f;
        m.m11 = 0.0f;
        m.m03 = 5.0f;
        return m;
    }
}

TEST(UIWidgetGeometryTest, TransformsOnceAndWritesEveryList)
{
    auto geometry = UIWidgetGeometry::New();
    EXPECT_FALSE(geometry->get_hasVertices());
    geometry->ApplyTransform(RotatedAndMoved());
    EXPECT_FALSE(geometry->get_hasTransformed());

    for (int i = 0; i < 8; ++i)
    {
        geometry->verts->Add(Vector3(float(i), 0.0f, 0.0f));
        geometry->uvs->Add(Vector2(float(i), 1.0f));
        geometry->cols->Add(Color32{std::uint8_t(i), 0, 0, 255});
    }
    geometry->ApplyTransform(RotatedAndMoved());
    EXPECT_TRUE(geometry->get_hasVertices());
    EXPECT_TRUE(geometry->get_hasTransformed());
    EXPECT_EQ(geometry->mRtpTan.x, 0.0f);
    EXPECT_EQ(geometry->mRtpTan.y, 1.0f);
    EXPECT_EQ(geometry->mRtpTan.w, -1.0f);
    EXPECT_EQ(geometry->mRtpNormal.z, -1.0f);

    auto v = FastList<Vector3>::New();
    auto u = FastList<Vector2>::New();
    auto c = FastList<Color32>::New();
    auto n = FastList<Vector3>::New();
    auto t = FastList<Vector4>::New();
    geometry->WriteToBuffers(v, u, c, nullptr, nullptr);
    EXPECT_EQ(v->size, 8);
    EXPECT_EQ(u->size, 8);
    EXPECT_EQ(c->size, 8);
    EXPECT_EQ(v->Get(2).x, 5.0f);
    EXPECT_EQ(v->Get(2).y, 2.0f);
    EXPECT_EQ(c->Get(7).r, 7);
    geometry->WriteToBuffers(v, u, c, n, t);
    EXPECT_EQ(n->size, 8);
    EXPECT_EQ(t->Get(0).y, 1.0f);
    EXPECT_EQ(geometry->verts->Get(2).x, 2.0f) << "the filled data is untouched";

    geometry->Clear();
    EXPECT_FALSE(geometry->get_hasVertices());
    EXPECT_FALSE(geometry->get_hasTransformed());
    geometry->ApplyTransform(Matrix4x4::get_identity());
    const std::int32_t before = v->size;
    geometry->WriteToBuffers(v, u, c, nullptr, nullptr);
    EXPECT_EQ(v->size, before);
}
