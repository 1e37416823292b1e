/*
 * Checks the cache of laid-out text meshes: when a request reuses an entry, when entries expire or
 * are cleared, and what caret queries and mesh contents come out. The fixture replaces the frame
 * counter with a plain variable, so ageing is driven by hand, and fills a grid font whose fixed
 * cells give the exact positions expected here. The earlier tests ask the cache directly through
 * Request; the last two go through TextMesh, which draws on the same cache.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/TextMesh.h"
#include "Tests/Support/GridFont.h"

namespace
{
using namespace TextRenderingPrivate;

// The frame the cache sees through FakeFrame; tests advance it to age entries.
int s_Frame = 0;
int FakeFrame()
{
    return s_Frame;
}

class CachedTextMeshTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The object model's tests put a stand-in under the mesh class id;
        // the cache makes the engine's meshes.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        // Must be done before the first request, so that the meshes made for the cache are real
        // Mesh objects of the right size.
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        s_Frame = 100;
        SetTextMeshFrameCounter(&FakeFrame);
        m_Font = ProduceObject<Font>();
        GridFont::Fill(*m_Font);
    }
    void TearDown() override
    {
        // The entries and their meshes go first, while the state of the base fixture is still up.
        ClearCachedTextMeshes();
        SetTextMeshFrameCounter(nullptr);
        SetDefaultTextFont(nullptr);
        FontTest::TearDown();
    }

    CachedTextMesh* Request(const char* text, int anchor = 0, std::uint32_t color = 0xFFFFFFFFu, int alignment = 0,
                            int fontSize = 0)
    {
        // This buffer dies on return, so an entry can match a later request only by its own copy
        // of the text.
        const std::vector<std::uint16_t> units = Utf16(text);
        return GetCachedTextMesh(units.data(), int(units.size()), m_Font, anchor, alignment, false, true, color,
                                 fontSize, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    }

    Font* m_Font = nullptr;
};

TEST_F(CachedTextMeshTest, RepeatedRequestsBuildOnceAndIdleEntriesExpire)
{
    CachedTextMesh* first = Request("ab");
    ASSERT_NE(first->mesh, nullptr);
    // Four vertices for each character and four more: (2 + 1) * 4.
    EXPECT_EQ(first->mesh->GetVertexCount(), 12u);
    EXPECT_EQ(first->mesh->GetHideFlags(), 61);
    // Kept aside because neither the entry nor its mesh may be touched once expired.
    const int meshID = first->mesh->GetInstanceID();
    for (int frame = 0; frame < 3; ++frame)
    {
        ++s_Frame;
        EXPECT_EQ(Request("ab"), first);
        ExpireCachedTextMeshes();
    }
    EXPECT_EQ(GetCachedTextMeshCount(), 1u);

    // Last used in frame 103: at 108, five frames idle, the entry stays; at 109 it goes, and its
    // mesh with it.
    s_Frame += 5;
    ExpireCachedTextMeshes();
    EXPECT_EQ(GetCachedTextMeshCount(), 1u);
    s_Frame += 1;
    ExpireCachedTextMeshes();
    EXPECT_EQ(GetCachedTextMeshCount(), 0u);
    EXPECT_EQ(FindObjectInIDMap(meshID), nullptr);
}

TEST_F(CachedTextMeshTest, WildcardAnchorMatchesAndAlphaBuildsAnew)
{
    CachedTextMesh* right = Request("ab", 5, 0xFFFFFFFFu, 2);
    // Anchor 9 finds the entry made with anchor 5, although this call also passes alignment 0
    // where that entry has 2.
    EXPECT_EQ(Request("ab", 9), right);
    // Differs in the top byte alone, the alpha.
    CachedTextMesh* other = Request("ab", 5, 0x7FFFFFFFu, 2);
    EXPECT_NE(other, right);
    EXPECT_EQ(GetCachedTextMeshCount(), 2u);
    // A new entry for the wildcard is stored at anchor 0.
    EXPECT_EQ(Request("cd", 9)->anchor, 0);
    // Alignment 3 follows the anchor's column.
    EXPECT_EQ(Request("cd", 5, 0xFFFFFFFFu, 3)->alignment, 2);
}

TEST_F(CachedTextMeshTest, NonDynamicFontsIgnoreSizeOverridesWithOneWarning)
{
    ScopedLogCapture log;
    CachedTextMesh* entry = Request("ab", 0, 0xFFFFFFFFu, 0, 12);
    // The requested 12 is dropped and the entry records 0.
    EXPECT_EQ(entry->fontSize, 0);
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
    log.Clear();
    Request("ab", 0, 0xFFFFFFFFu, 0, 12);
    EXPECT_FALSE(log.Contains("Font size and style overrides"));
}

TEST_F(CachedTextMeshTest, CaretQueries)
{
    // Indices: a 0, b 1, the line break 2, c 3, d 4, and 5 for the end of the text.
    CachedTextMesh* entry = Request("ab\ncd");
    const Rectf screen(10.0f, 20.0f, 200.0f, 100.0f);
    // Cursor before 'b': x 20 along, the top of line one.
    const Vector2f b = entry->GetCursorPosition(screen, 1);
    EXPECT_EQ(b.x, 30.0f);
    EXPECT_EQ(b.y, 20.0f);
    // Indices out of range are clamped: -4 to the start, 99 to the end, whose line begins 12 below
    // the top at 20 + 12.
    EXPECT_EQ(entry->GetCursorPosition(screen, -4).x, 10.0f);
    EXPECT_EQ(entry->GetCursorPosition(screen, 99).y, 32.0f);

    // Left of line two's first character: that character.
    EXPECT_EQ(entry->GetCharacterIndexAtPoint(screen, Vector2f(0.0f, 38.0f)), 3);
    // Right of the last character of the last line: the last index.
    EXPECT_EQ(entry->GetCharacterIndexAtPoint(screen, Vector2f(500.0f, 38.0f)), 5);
    // Relative to the rectangle this is (21, 5), just past the start of 'b' at 20.
    EXPECT_EQ(entry->GetCharacterIndexAtPoint(screen, Vector2f(31.0f, 25.0f)), 1);
}

TEST_F(CachedTextMeshTest, MeshCarriesOneSubMeshPerMaterialAndTheRectBounds)
{
    CachedTextMesh* entry = Request("abc");
    Mesh& mesh = *entry->mesh;
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, 0);
    // Six for each of three characters; the four additional vertices are not indexed.
    EXPECT_EQ(indices.size(), 18u);
    // Three advances of 20 less 2 of kerning.
    EXPECT_EQ(entry->rect.width, 60.0f - 2.0f);
    EXPECT_EQ(mesh.GetLocalAABB().m_Center.x, entry->rect.width / 2.0f);
    EXPECT_EQ(entry->cursorPositions.size(), 4u);
}

TEST_F(CachedTextMeshTest, SceneLoadAndModuleCleanupClearTheCache)
{
    InitializeTextRenderingModule();
    Request("ab");
    GlobalCallbacks::Get().sceneLoadCompleted.Invoke();
    EXPECT_EQ(GetCachedTextMeshCount(), 0u);
    // Refills the cache; otherwise the last check would pass on what the scene load had already
    // cleared.
    Request("ab");
    CleanupTextRenderingModule();
    EXPECT_EQ(GetCachedTextMeshCount(), 0u);
}
} // namespace

namespace
{
// Records the mesh it is handed, so that no renderer is needed.
class RendererRecordingTextMesh : public TextMesh
{
public:
    Mesh* rendererMesh = nullptr;

protected:
    void SetMeshOnRenderer(Mesh& mesh) override { rendererMesh = &mesh; }
};

TEST_F(CachedTextMeshTest, TextMeshPlacesTheCachedMeshByAnchorAndScale)
{
    RendererRecordingTextMesh text;
    text.text = "ab";
    text.font = PPtr<Font>(m_Font);
    text.anchor = 4;
    text.characterSize = 2.0f;
    text.offsetZ = 3.0f;
    text.ApplyToMesh();
    ASSERT_EQ(text.rendererMesh, text.GetMesh());
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    text.GetMesh()->ExtractVertices(vertices);
    ASSERT_EQ(vertices.size(), 12u);
    // "ab" is 38 wide (kerned) and 10 high: centred on x, middle on y, y
    // flipped, scaled by 2.
    EXPECT_FLOAT_EQ(vertices[0].x, -19.0f * 2.0f);
    EXPECT_FLOAT_EQ(vertices[0].y, 5.0f * 2.0f);
    // The z offset is not scaled by characterSize: 3, not 6.
    EXPECT_FLOAT_EQ(vertices[0].z, 3.0f);
    EXPECT_FLOAT_EQ(vertices[3].y, (5.0f - 10.0f) * 2.0f);
}

TEST_F(CachedTextMeshTest, AFontChangeLaysEveryLiveTextMeshOutAgain)
{
    RendererRecordingTextMesh first, second;
    for (RendererRecordingTextMesh* text : {&first, &second})
    {
        text->text = "ab";
        text->font = PPtr<Font>(m_Font);
        text->ApplyToMesh();
    }
    // An entry that no text mesh uses. Had it survived the refresh, the final count would be 3.
    Request("kept");
    // The glyph rectangles of the old texture no longer hold: the cache goes,
    // and each text mesh is built again from what it holds now.
    first.text = "abc";
    // Neither text is applied by hand after its change, so the new vertex counts can only come
    // from the refresh: (3 + 1) * 4 and (1 + 1) * 4.
    second.text = "a";
    RefreshTextAfterFontChange();
    EXPECT_EQ(first.GetMesh()->GetVertexCount(), 16u);
    EXPECT_EQ(second.GetMesh()->GetVertexCount(), 8u);
    EXPECT_EQ(GetCachedTextMeshCount(), 2u);  // only what the two asked for again
}
} // namespace
