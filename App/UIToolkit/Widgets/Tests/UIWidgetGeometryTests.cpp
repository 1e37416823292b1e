// A widget's geometry: transformed once into panel space, written to a draw
// call's lists, and its filled data left as it was.

#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "Scripts/EngineApi/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace OrvanEngine;

namespace
{
    // Maps (x, y, z) to (5 - y, x, z), so a vertex filled at (2, 0, 0) comes out at (5, 2, 0).
    // Turn and move act on different components, so a mix-up of the two shows in the results.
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
    // With no vertices filled in, applying a matrix must not mark the geometry as transformed.
    geometry->ApplyTransform(RotatedAndMoved());
    EXPECT_FALSE(geometry->get_hasTransformed());

    // Each vertex carries its index in x, in u and in red, so a value that lands in the wrong slot
    // can be told apart.
    for (int i = 0; i < 8; ++i)
    {
        geometry->verts->Add(Vector3(float(i), 0.0f, 0.0f));
        geometry->uvs->Add(Vector2(float(i), 1.0f));
        geometry->cols->Add(Color32{std::uint8_t(i), 0, 0, 255});
    }
    geometry->ApplyTransform(RotatedAndMoved());
    EXPECT_TRUE(geometry->get_hasVertices());
    EXPECT_TRUE(geometry->get_hasTransformed());
    // The tangent is the x axis after the turn, (1, 0, 0) to (0, 1, 0). The move by 5 must not
    // enter, as this is a direction; the normal lies along z, which a turn about z leaves alone.
    EXPECT_EQ(geometry->mRtpTan.x, 0.0f);
    EXPECT_EQ(geometry->mRtpTan.y, 1.0f);
    EXPECT_EQ(geometry->mRtpTan.w, -1.0f);
    EXPECT_EQ(geometry->mRtpNormal.z, -1.0f);

    auto v = FastList<Vector3>::New();
    auto u = FastList<Vector2>::New();
    auto c = FastList<Color32>::New();
    auto n = FastList<Vector3>::New();
    auto t = FastList<Vector4>::New();
    // Normals and tangents are optional: null for both writes the other three lists alone.
    geometry->WriteToBuffers(v, u, c, nullptr, nullptr);
    EXPECT_EQ(v->size, 8);
    EXPECT_EQ(u->size, 8);
    EXPECT_EQ(c->size, 8);
    EXPECT_EQ(v->Get(2).x, 5.0f);
    EXPECT_EQ(v->Get(2).y, 2.0f);
    EXPECT_EQ(c->Get(7).r, 7);
    // Writes append, so v, u and c grow from 8 to 16 entries here, while n and t start empty and
    // end with 8.
    geometry->WriteToBuffers(v, u, c, n, t);
    EXPECT_EQ(n->size, 8);
    EXPECT_EQ(t->Get(0).y, 1.0f);
    EXPECT_EQ(geometry->verts->Get(2).x, 2.0f) << "the filled data is untouched";

    geometry->Clear();
    EXPECT_FALSE(geometry->get_hasVertices());
    EXPECT_FALSE(geometry->get_hasTransformed());
    geometry->ApplyTransform(Matrix4x4::get_identity());
    // The list still holds the earlier writes, so the check is for no growth rather than for zero.
    const std::int32_t before = v->size;
    geometry->WriteToBuffers(v, u, c, nullptr, nullptr);
    EXPECT_EQ(v->size, before);
}

namespace
{
    template <class T>
    std::vector<T> Values(const Scripting::Ref<FastList<T>>& list)
    {
        // Copies up to size, not capacity, so spare storage never enters a comparison.
        std::vector<T> out;
        for (std::int32_t i = 0; i < list->size; ++i)
            out.push_back(list->Get(i));
        return out;
    }

    bool SamePositions(const std::vector<Vector3>& a, const std::vector<Vector3>& b)
    {
        // The size test comes first because std::equal reads as many elements from b as a has.
        // Exact float equality is wanted: both writes should deliver the same transformed values.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Vector3& x, const Vector3& y) {
                   return x.x == y.x && x.y == y.y && x.z == y.z;
               });
    }
}

// The one-pass write a panel takes for most widgets: the same lists as
// WriteToBuffers when every buffer has room, and nothing at all otherwise,
// so the full write that follows still grows or raises as it always did.
TEST(UIWidgetGeometryTest, AWriteWithRoomMatchesTheFullWriteOrWritesNothing)
{
    struct Case
    {
        const char* name;
        std::int32_t vertices; // in the geometry
        std::int32_t before;   // values already in each draw call list (storage 32 once there are any)
        bool shortTexcoords;   // the geometry's uv storage shorter than its positions
        bool missingColours;   // no colour list to write to
        bool expected;
    };
    // Room is judged against the storage of 32: 24 + 8 = 32 still fits, 25 + 8 = 33 does not. An
    // empty list has no storage yet, so even 4 vertices are refused, and 3 vertices show that the
    // count need not be a multiple of four.
    const Case cases[] = {
        {"room to spare", 4, 3, false, false, true},
        {"exactly full afterwards", 8, 24, false, false, true},
        {"one short", 8, 25, false, false, false},
        {"fresh lists have no storage", 4, 0, false, false, false},
        {"not a quad", 3, 1, false, false, true},
        {"short uv storage", 4, 3, true, false, false},
        {"no colour list", 4, 3, false, true, false},
    };
    for (const Case& c : cases)
    {
        auto geometry = UIWidgetGeometry::New();
        for (std::int32_t i = 0; i < c.vertices; ++i)
        {
            // Both x and y vary, so both turned axes are exercised: vertex 2, (2, -2, 0.5),
            // becomes (7, 2, 0.5).
            geometry->verts->Add(Vector3(float(i), float(-i), 0.5f));
            if (!c.shortTexcoords)
                geometry->uvs->Add(Vector2(float(i) * 0.25f, 1.0f));
            geometry->cols->Add(Color32{std::uint8_t(i), 2, 3, 255});
        }
        geometry->ApplyTransform(RotatedAndMoved());

        // Two identical sets of draw call lists: one for each way of writing.
        auto fill = [&](auto& v, auto& u, auto& k) {
            v = FastList<Vector3>::New();
            u = FastList<Vector2>::New();
            k = FastList<Color32>::New();
            // With before at 0 nothing is added, which leaves the lists without storage.
            for (std::int32_t i = 0; i < c.before; ++i)
            {
                v->Add(Vector3(-1.0f, -1.0f, -1.0f));
                u->Add(Vector2(-1.0f, -1.0f));
                k->Add(Color32{9, 9, 9, 9});
            }
        };
        Scripting::Ref<FastList<Vector3>> v, fullV;
        Scripting::Ref<FastList<Vector2>> u, fullU;
        Scripting::Ref<FastList<Color32>> k, fullK;
        fill(v, u, k);
        fill(fullV, fullU, fullK);

        const bool wrote = geometry->AppendWithRoom(v.Get(), u.Get(), c.missingColours ? nullptr : k.Get());
        EXPECT_EQ(wrote, c.expected) << c.name;
        if (!wrote)
        {
            // A refusal must leave all three lists at their old length, or the full write that
            // follows would append to lists out of step.
            EXPECT_EQ(v->size, c.before) << c.name;
            EXPECT_EQ(u->size, c.before) << c.name;
            EXPECT_EQ(k->size, c.before) << c.name;
            continue;
        }
        geometry->WriteToBuffers(fullV, fullU, fullK, nullptr, nullptr);
        EXPECT_TRUE(SamePositions(Values(v), Values(fullV))) << c.name;
        EXPECT_EQ(v->Capacity(), fullV->Capacity()) << c.name;
        // Asserted rather than expected, since the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(u->size, fullU->size) << c.name;
        for (std::int32_t i = 0; i < u->size; ++i)
        {
            EXPECT_EQ(u->Get(i).x, fullU->Get(i).x) << c.name << " uv " << i;
            EXPECT_EQ(u->Get(i).y, fullU->Get(i).y) << c.name << " uv " << i;
        }
        ASSERT_EQ(k->size, fullK->size) << c.name;
        for (std::int32_t i = 0; i < k->size; ++i)
            EXPECT_EQ(k->Get(i).r, fullK->Get(i).r) << c.name << " colour " << i;
    }
}
