#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <cmath>
#include <initializer_list>

namespace
{
class SpriteTest : public TextureTest
{
protected:
    // A sprite with the given vertices and a triangle over the first three.
    Sprite* MakeSprite(std::initializer_list<Vector3f> positions)
    {
        Sprite* sprite = ProduceObject<Sprite>();
        SharedSpriteRenderData* shared = sprite->GetRenderData().GetSharedRenderData();
        for (const Vector3f& pos : positions)
            shared->vertices.push_back(SpriteVertex{pos, Vector2f(0.25f, 0.75f)});
        for (std::uint16_t index : {0, 1, 2})
            shared->indices.push_back(index);
        return sprite;
    }
};

void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

TEST_F(SpriteTest, WithoutATextureUVsStayStaleAndCoverTheWholeTexture)
{
    Sprite* sprite = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    sprite->m_Border = Vector4f(1, 2, 3, 4);
    sprite->GetRenderData().GenerateUVs(true, sprite->m_Pivot, sprite->m_Rect);
    EXPECT_TRUE(sprite->GetRenderData().IsUVUpdateNeeded());
    EXPECT_FLOAT_EQ(sprite->GetRenderData().GetSharedRenderData()->vertices[0].uv.x, 0.25f);
    ExpectVector(sprite->GetOuterUV(), Vector4f(0, 0, 1, 1));
    ExpectVector(sprite->GetInnerUV(), Vector4f(0, 0, 1, 1));
    ExpectVector(sprite->GetPadding(), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sprite->GetTexturePPtr(), &sprite->GetRenderData().texture);
}

TEST_F(SpriteTest, LocalBoxFollowsOffsetAndFlips)
{
    struct Case
    {
        Vector2f spriteOffset;
        Vector2f offset;
        bool flipX;
        bool flipY;
        Vector3f center;
    };
    const Case cases[] = {
        {Vector2f(0, 0), Vector2f(0, 0), false, false, Vector3f(0, 0, 0)},
        {Vector2f(-50, 0), Vector2f(0, 0), false, false, Vector3f(0.5f, 0, 0)},
        {Vector2f(-50, 0), Vector2f(0, 0), true, false, Vector3f(-0.5f, 0, 0)},
        {Vector2f(0, 10), Vector2f(1, 2), false, true, Vector3f(1, -1.9f, 0)},
    };
    Sprite* sprite = ProduceObject<Sprite>();
    sprite->m_Rect = Rectf(0, 0, 100, 50);
    for (const Case& c : cases)
    {
        sprite->m_Offset = c.spriteOffset;
        const AABB box = sprite->ComputeLocalRect(c.offset, c.flipX, c.flipY);
        EXPECT_FLOAT_EQ(box.m_Center.x, c.center.x);
        EXPECT_FLOAT_EQ(box.m_Center.y, c.center.y);
        EXPECT_FLOAT_EQ(box.m_Center.z, 0.0f);
        EXPECT_FLOAT_EQ(box.m_Extent.x, 0.5f);
        EXPECT_FLOAT_EQ(box.m_Extent.y, 0.25f);
        EXPECT_FLOAT_EQ(box.m_Extent.z, 0.1f);
    }
}

TEST_F(SpriteTest, PackingRotationsMirrorAndSwapTheTexelAxes)
{
    Texture2D* texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    // Vertex (1, 2) lies at texel (7, 13); the mirrors reflect about texel
    // 5 in x (2 x (1 + 8 + 5 - 5) - 8 = 10) and 7 in y (2 x 10 - 6 = 14).
    struct Case
    {
        std::uint32_t rotation;
        Vector2f uv;
    };
    const Case cases[] = {
        {0, Vector2f(7.0f / 64, 13.0f / 32)}, {1, Vector2f(3.0f / 64, 13.0f / 32)},
        {2, Vector2f(7.0f / 64, 1.0f / 32)},  {3, Vector2f(3.0f / 64, 1.0f / 32)},
        {4, Vector2f(9.0f / 64, 10.0f / 32)}, {7, Vector2f(0.25f, 0.75f)},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = MakeSprite({Vector3f(1, 2, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = texture;
        rd.uvTransform = Vector4f(2, 5, 3, 7);
        rd.textureRect = Rectf(10, 20, 8, 6);
        rd.textureRectOffset = Vector2f(1, 2);
        rd.settingsRaw = (c.rotation << 2) | 0x41;
        sprite->m_Rect = Rectf(0, 0, 10, 10);
        sprite->m_Pivot = Vector2f(0.5f, 0.5f);
        sprite->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        const Vector2f uv = rd.GetSharedRenderData()->vertices[0].uv;
        EXPECT_FLOAT_EQ(uv.x, c.uv.x) << c.rotation;
        EXPECT_FLOAT_EQ(uv.y, c.uv.y) << c.rotation;
        EXPECT_FALSE(rd.IsUVUpdateNeeded());
    }
}

TEST_F(SpriteTest, TrimmedSpriteAnswersPaddingAndUVRectangles)
{
    Sprite* sprite = ProduceObject<Sprite>();
    sprite->GetRenderData().texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    sprite->m_Rect = Rectf(0, 0, 20, 20);
    sprite->m_Border = Vector4f(2, 3, 4, 5);
    sprite->GetRenderData().textureRect = Rectf(10, 4, 16, 18);
    sprite->GetRenderData().textureRectOffset = Vector2f(1, 2);
    ExpectVector(sprite->GetPadding(), Vector4f(1, 2, 3, 0));
    ExpectVector(sprite->GetOuterUV(), Vector4f(10.0f / 64, 4.0f / 32, 26.0f / 64, 22.0f / 32));
    ExpectVector(sprite->GetInnerUV(), Vector4f(11.0f / 64, 5.0f / 32, 25.0f / 64, 17.0f / 32));
}

TEST_F(SpriteTest, WritingIntoASharedRecordCopiesItFirst)
{
    Sprite* sprite = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    SharedSpriteRenderData* held = rd.GetSharedRenderData();
    held->AddRef();
    rd.GenerateUVs(true, sprite->m_Pivot, sprite->m_Rect);
    SharedSpriteRenderData* own = rd.GetSharedRenderData();
    ASSERT_NE(own, held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_FLOAT_EQ(held->vertices[0].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(own->vertices[0].uv.x, 1.0f / 64);
    ASSERT_EQ(own->indices.size(), 3u);
    EXPECT_EQ(own->vertices.get_memory_label(), held->vertices.get_memory_label());
    held->Release();
}

TEST_F(SpriteTest, ATextureWithoutASizeLeavesTheUVsFinite)
{
    Sprite* sprite = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = MakeTexture(0, 0, TextureFormat::RGBA32, 0);
    rd.GenerateUVs(true, sprite->m_Pivot, sprite->m_Rect);
    for (const SpriteVertex& vertex : rd.GetSharedRenderData()->vertices)
    {
        EXPECT_TRUE(std::isfinite(vertex.uv.x));
        EXPECT_TRUE(std::isfinite(vertex.uv.y));
    }
    // Once the texture has its size the coordinates follow.
    rd.texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    rd.GenerateUVs(true, sprite->m_Pivot, sprite->m_Rect);
    EXPECT_FLOAT_EQ(rd.GetSharedRenderData()->vertices[0].uv.x, 1.0f / 64);
}

TEST_F(SpriteTest, StreamFormKeepsPositionsAndRegeneratesUVs)
{
    Sprite* source = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    source->SetName("leaf");
    source->m_Rect = Rectf(1, 2, 30, 40);
    source->m_Offset = Vector2f(3, 4);
    source->m_Border = Vector4f(1, 2, 3, 4);
    source->m_PixelsToUnits = 32;
    source->m_Pivot = Vector2f(0.25f, 0.75f);
    source->m_Extrude = 2;
    source->m_IsPolygon = true;
    SpriteRenderData& rd = source->GetRenderData();
    Texture2D* texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    rd.texture = texture;
    rd.alphaTexture = PPtr<Texture2D>(4321);
    rd.textureRect = Rectf(5, 6, 7, 8);
    rd.textureRectOffset = Vector2f(1, 1);
    rd.settingsRaw = 0x41;
    rd.uvTransform = Vector4f(32, 16, 32, 8);
    const Bytes bytes = WriteObject(*source);

    Sprite* loaded = ProduceObject<Sprite>();
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    EXPECT_STREQ(loaded->GetName(), "leaf");
    EXPECT_FLOAT_EQ(loaded->m_Rect.height, 40.0f);
    EXPECT_FLOAT_EQ(loaded->m_Offset.y, 4.0f);
    EXPECT_FLOAT_EQ(loaded->m_Border.w, 4.0f);
    EXPECT_FLOAT_EQ(loaded->m_PixelsToUnits, 32.0f);
    EXPECT_FLOAT_EQ(loaded->m_Pivot.y, 0.75f);
    EXPECT_EQ(loaded->m_Extrude, 2u);
    EXPECT_TRUE(loaded->m_IsPolygon);
    const SpriteRenderData& read = loaded->GetRenderData();
    EXPECT_EQ(read.texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(read.alphaTexture.GetInstanceID(), 4321);
    EXPECT_FLOAT_EQ(read.textureRect.height, 8.0f);
    EXPECT_FLOAT_EQ(read.textureRectOffset.x, 1.0f);
    EXPECT_EQ(read.settingsRaw, 0x41u);
    EXPECT_FLOAT_EQ(read.uvTransform.w, 8.0f);
    EXPECT_TRUE(read.IsUVUpdateNeeded());
    SharedSpriteRenderData* shared = loaded->GetRenderData().GetSharedRenderData();
    ASSERT_EQ(shared->vertices.size(), 3u);
    ASSERT_EQ(shared->indices.size(), 3u);
    EXPECT_FLOAT_EQ(shared->vertices[2].pos.y, 6.0f);
    EXPECT_EQ(shared->indices[2], 2);

    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_FALSE(read.IsUVUpdateNeeded());
    EXPECT_FLOAT_EQ(shared->vertices[1].uv.x, (3.0f * 32 + 16) / 64);
    EXPECT_FLOAT_EQ(shared->vertices[1].uv.y, (4.0f * 32 + 8) / 32);
}

TEST_F(SpriteTest, ReadIndicesPastTheVerticesDropTheGeometry)
{
    Sprite* source = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    source->GetRenderData().GetSharedRenderData()->indices.push_back(3);
    const Bytes bytes = WriteObject(*source);
    Sprite* loaded = MakeSprite({Vector3f(9, 9, 9)});
    ReadObject<StreamReadTransfer>(bytes, *loaded);
    SharedSpriteRenderData* shared = loaded->GetRenderData().GetSharedRenderData();
    EXPECT_TRUE(shared->vertices.empty());
    EXPECT_TRUE(shared->indices.empty());
}

TEST_F(SpriteTest, TextureReloadMarksEverySpriteStale)
{
    Texture2D* texture = MakeTexture(64, 32, TextureFormat::RGBA32, 0);
    Sprite* first = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    Sprite* second = MakeSprite({Vector3f(1, 2, 0), Vector3f(3, 4, 0), Vector3f(5, 6, 0)});
    for (Sprite* sprite : {first, second})
    {
        sprite->GetRenderData().texture = texture;
        sprite->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        ASSERT_FALSE(sprite->GetRenderData().IsUVUpdateNeeded());
    }
    SetMasterTextureLimit(1, true);
    EXPECT_TRUE(first->GetRenderData().IsUVUpdateNeeded());
    EXPECT_TRUE(second->GetRenderData().IsUVUpdateNeeded());
}

TEST_F(SpriteTest, DestroyedSpriteClearsItsUsersPointers)
{
    Sprite* sprite = ProduceObject<Sprite>();
    Sprite* firstCached = sprite;
    Sprite* secondCached = sprite;
    SpriteUserNode first(&firstCached);
    SpriteUserNode second(&secondCached);
    sprite->AddUser(first);
    sprite->AddUser(second);
    DestroyObjectHighLevel(sprite);
    EXPECT_EQ(firstCached, nullptr);
    EXPECT_EQ(secondCached, nullptr);
    EXPECT_FALSE(first.IsLinked());
    EXPECT_FALSE(second.IsLinked());
}
} // namespace
