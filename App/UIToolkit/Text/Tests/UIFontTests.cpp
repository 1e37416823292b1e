// The font asset in a headless scene: the replacement chain, the atlas
// sprite lookup with its uv rectangle and glyph trimming, refreshing when
// the atlas changes, and symbol matching.

#include "App/UIToolkit/Text/UIFont.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;

    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // A material with a main texture of the size, drawn by a shader of the
    // given name: the scene has none of the app's shaders.
    Ref<Material> NewMaterial(std::int32_t texWidth, std::int32_t texHeight, const char* shaderName = "Test/Font")
    {
        auto* shader = static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
        // The shader's name goes into the source text because the font's marker tests go by it.
        // Everything else is the least a shader needs here, with _MainTex present to take the
        // texture.
        const std::string source = std::string("Shader \"") + shaderName +
                                   "\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
                                   "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }";
        // EXPECT, because a failing ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(shader->SetScriptAndRebuild(source));
        Ref<OrvanEngine::Shader> wrapper(static_cast<OrvanEngine::Shader*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(shader->GetInstanceID()))));
        Ref<Material> material = Material::New(wrapper);
        material->set_mainTexture(Texture2D::New(texWidth, texHeight));
        return material;
    }

    // The atlas and its material's texture get the same size, so pixel rectangles of sprites and
    // the uv values derived from them share one scale.
    Ref<UIAtlas> NewAtlas(const char* name, std::int32_t texWidth, std::int32_t texHeight,
                          std::initializer_list<TestAtlas::Sprite> sprites, const char* shaderName = "Test/Font")
    {
        Ref<UIAtlas> atlas = TestAtlas::New(name, texWidth, texHeight, sprites);
        atlas->set_spriteMaterial(NewMaterial(texWidth, texHeight, shaderName));
        return atlas;
    }

    Ref<UIFont> NewFont(const char* name) { return UiTestScene::NewObject(name)->AddComponent<UIFont>(); }

    // Passing true makes FindGlyph create the missing entry. The returned reference is the entry
    // in the font's table, not a copy, so a test can keep it and see later trimming through it.
    Ref<BitmapGlyph> AddGlyph(const Ref<UIFont>& font, std::int32_t code, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height)
    {
        Ref<BitmapGlyph> glyph = font->mFontData->FindGlyph(code, true);
        glyph->x = x;
        glyph->y = y;
        glyph->width = width;
        glyph->height = height;
        return glyph;
    }

    class UIFontTest : public testing::Test
    {
    protected:
        // Created for each test, and needed before any font or atlas, since those are components
        // on scene objects.
        UiTestScene scene{{.createHierarchy = false}};
    };

    TEST_F(UIFontTest, AReplacedFontAnswersFromItsReplacementButKeepsItsOwnSymbols)
    {
        Ref<UIAtlas> atlas = NewAtlas("atlas", 64, 64,
                                            {{.name = "glyphs", .width = 32, .height = 32},
                                             {.name = "smile", .x = 40, .width = 8, .height = 8}});
        Ref<UIFont> a = NewFont("a");
        Ref<UIFont> b = NewFont("b");
        Ref<Material> own = NewMaterial(16, 16);
        a->set_material(own);
        AddGlyph(a, 'A', 0, 0, 4, 4);
        a->AddSymbol(Text(":)"), Text("smile"));
        // 24 differs from the 16 that font a reports, so the size shows which of the two fonts
        // answered.
        b->mFontData->charSize = 24;
        b->mFontData->spriteName = Text("glyphs");
        AddGlyph(b, 'B', 0, 0, 4, 4);
        b->set_atlas(atlas);
        EXPECT_TRUE(a->get_isValid());
        EXPECT_EQ(a->get_defaultSize(), 16);

        // From here the getters of a answer from b, while direct reads of its fields show what a
        // itself still holds.
        a->set_replacement(b);
        EXPECT_EQ(a->get_replacement(), b);
        // Setting it dropped the own material and glyph table.
        EXPECT_EQ(a->mMaterial, nullptr);
        EXPECT_EQ(a->mFontData, nullptr);
        EXPECT_EQ(a->get_fontData(), b->mFontData);
        EXPECT_EQ(a->get_atlas(), atlas);
        EXPECT_EQ(a->get_material(), atlas->get_spriteMaterial());
        EXPECT_EQ(a->get_texture(), b->get_texture());
        // Guards the comparison above, which two null textures would also pass.
        ASSERT_NE(a->get_texture(), nullptr);
        EXPECT_EQ(a->get_symbols(), b->mSymbols);
        // The getter looks at b, which has no symbols, although a still holds its own ":)".
        EXPECT_FALSE(a->get_hasSymbols());
        EXPECT_EQ(a->get_defaultSize(), 24);
        EXPECT_FALSE(a->get_isDynamic());
        EXPECT_EQ(a->get_texWidth(), b->mFontData->texWidth);

        // Validity and symbol matching read the font's own fields; the
        // symbol is found in the replacement's atlas.
        EXPECT_FALSE(a->get_isValid());
        EXPECT_TRUE(b->get_isValid());
        // Matching starts at offset 1, past the x, and 3 is the length of the whole text, not of
        // the rest.
        Ref<BitmapSymbol> match = a->MatchSymbol(Text("x:)"), 1, 3);
        ASSERT_NE(match, nullptr);
        // The width comes from the smile sprite, which shows that a's symbol was resolved in the
        // atlas of b.
        EXPECT_EQ(match->get_width(), 8);
        EXPECT_EQ(b->MatchSymbol(Text("x:)"), 1, 3), nullptr);
        EXPECT_TRUE(a->References(b));
        // The link runs from a to b only, but the arguments are given the other way round: either
        // direction counts as related.
        EXPECT_TRUE(UIFont::CheckIfRelated(b, a));
        EXPECT_FALSE(UIFont::CheckIfRelated(a, nullptr));
    }

    TEST_F(UIFontTest, ReplacementCyclesAreBrokenOrRefused)
    {
        Ref<UIFont> a = NewFont("a");
        Ref<UIFont> b = NewFont("b");
        Ref<UIFont> c = NewFont("c");
        // A font set to replace itself ends up with no replacement.
        a->set_replacement(a);
        EXPECT_EQ(a->get_replacement(), nullptr);

        // Two fonts swap: the older link is dropped.
        b->set_replacement(a);
        a->set_replacement(b);
        EXPECT_EQ(a->get_replacement(), b);
        EXPECT_EQ(b->get_replacement(), nullptr);

        // Now a leads to b and b to c, so linking c back to a would close a loop of three. Unlike
        // the swap above, this is refused with a warning, and c keeps no replacement.
        b->set_replacement(c);
        // Opened just before the call, so the warning found below can only come from it.
        ScopedLogCapture log;
        c->set_replacement(a);
        EXPECT_EQ(c->get_replacement(), nullptr);
        EXPECT_TRUE(log.Contains(UIFont::kReplacementCycleWarning));

        // A loop stored in asset data still ends every walk.
        c->mReplacement = a;
        a->MarkAsChanged();
        EXPECT_EQ(a->get_defaultSize(), 16);
        // An unrelated font is the hard case for this walk, as no match along the way stops it
        // early.
        EXPECT_FALSE(a->References(NewFont("d")));
    }

    TEST_F(UIFontTest, AtlasSpriteSetsTheUvRectAndTrimsGlyphsToThePaddedArea)
    {
        // Padding left 2, bottom 1, right 3, top 2: padded rectangle
        // (6, 2) 25 by 13 in a 64 by 64 texture.
        Ref<UIAtlas> atlas = NewAtlas(
            "atlas", 64, 64, {{.name = "glyphs", .x = 8, .y = 4, .width = 20, .height = 10, .padding = {2, 1, 3, 2}}});
        Ref<UIFont> font = NewFont("font");
        // These references point at the table's own entries, so the checks below read the values
        // after trimming.
        Ref<BitmapGlyph> inside = AddGlyph(font, 'a', 4, 4, 6, 6);
        Ref<BitmapGlyph> corner = AddGlyph(font, 'b', 0, 0, 5, 5);
        Ref<BitmapGlyph> far = AddGlyph(font, 'c', 20, 10, 4, 4);
        // Name and glyphs are in place before the atlas is set, so the lookup and the trimming
        // have all they need once the atlas arrives.
        font->mFontData->spriteName = Text("glyphs");
        font->set_atlas(atlas);

        ASSERT_NE(font->get_sprite(), nullptr);
        const Rect uv = font->get_uvRect();
        EXPECT_FLOAT_EQ(uv.get_x(), 6.0f / 64.0f);
        // Texture rows count from the top and uv from the bottom: the padded area ends at row 2 +
        // 13 = 15, so its lower edge is (64 - 15) / 64 = 49/64.
        EXPECT_FLOAT_EQ(uv.get_y(), 49.0f / 64.0f);
        EXPECT_FLOAT_EQ(uv.get_width(), 25.0f / 64.0f);
        EXPECT_FLOAT_EQ(uv.get_height(), 13.0f / 64.0f);

        // The visible part, relative to the padded rectangle: (2, 2) to (22, 12).
        EXPECT_EQ(inside->x, 4);
        EXPECT_EQ(inside->width, 6);
        // Spans 0 to 5 and is cut to 2 to 5: width 3. The offset grows by the 2 pixels cut off, so
        // the rest is still drawn where it was.
        EXPECT_EQ(corner->x, 2);
        EXPECT_EQ(corner->y, 2);
        EXPECT_EQ(corner->width, 3);
        EXPECT_EQ(corner->offsetX, 2);
        EXPECT_EQ(corner->offsetY, 2);
        // Spans 20 to 24 by 10 to 14 and is cut at 22 and 12. Trimming the far sides only shortens
        // the glyph.
        EXPECT_EQ(far->width, 2);
        EXPECT_EQ(far->height, 2);

        // The atlas decides the rectangle while the sprite resolves.
        font->set_uvRect(Rect(0.0f, 0.0f, 0.5f, 0.5f));
        EXPECT_EQ(font->get_uvRect(), uv);
    }

    TEST_F(UIFontTest, SpriteLookupFallsBackToTheObjectNameThenClearsTheName)
    {
        Ref<UIAtlas> atlas = NewAtlas("atlas", 64, 64, {{.name = "Body Font", .x = 16, .width = 8, .height = 8}});
        Ref<UIFont> named = NewFont("Body Font");
        // No sprite has this name, so the lookup goes on to the name of the font's object, "Body
        // Font", which the atlas does have.
        named->mFontData->spriteName = Text("renamed");
        named->set_atlas(atlas);
        ASSERT_NE(named->get_sprite(), nullptr);
        EXPECT_EQ(named->get_sprite()->x, 16);
        // 16 of 64 pixels: the rectangle follows the sprite found by the object's name.
        EXPECT_FLOAT_EQ(named->get_uvRect().get_x(), 0.25f);

        Ref<UIFont> lost = NewFont("Other");
        lost->mFontData->spriteName = Text("renamed");
        lost->set_atlas(atlas);
        EXPECT_EQ(lost->get_sprite(), nullptr);
        // With neither name found, the stored name is cleared and the uv rectangle covers the
        // whole texture.
        EXPECT_EQ(lost->get_spriteName(), nullptr);
        EXPECT_EQ(lost->get_uvRect(), Rect(0.0f, 0.0f, 1.0f, 1.0f));
        // Without a resolved sprite the written rectangle is kept.
        lost->set_uvRect(Rect(0.0f, 0.0f, 0.5f, 0.5f));
        // Read from the field, to see the written value as it was stored.
        EXPECT_EQ(lost->mUVRect, Rect(0.0f, 0.0f, 0.5f, 0.5f));
    }

    TEST_F(UIFontTest, FontsFollowAChangeOfTheirAtlas)
    {
        Ref<UIAtlas> a = NewAtlas("a", 64, 64, {{.name = "glyphs", .x = 8, .width = 8, .height = 8}});
        // Position and texture width both differ from the first atlas. Refreshing only one would
        // show: 32/64 or 8/128 instead of 32/128.
        Ref<UIAtlas> b = NewAtlas("b", 128, 64, {{.name = "glyphs", .x = 32, .width = 8, .height = 8}});
        Ref<UIFont> font = NewFont("font");
        font->mFontData->spriteName = Text("glyphs");
        font->set_atlas(a);
        EXPECT_FLOAT_EQ(font->get_uvRect().get_x(), 8.0f / 64.0f);

        // Nothing is called on the font itself; the change to its atlas has to reach it.
        a->set_replacement(b);
        // The font still refers to the atlas it was given, and that atlas passes requests on to
        // its replacement.
        EXPECT_EQ(font->get_atlas(), a);
        EXPECT_EQ(font->get_material(), b->get_spriteMaterial());
        EXPECT_EQ(font->get_sprite()->x, 32);
        EXPECT_FLOAT_EQ(font->get_uvRect().get_x(), 32.0f / 128.0f);
    }

    TEST_F(UIFontTest, MatchSymbolTakesTheFirstValidMatchThatFits)
    {
        Ref<UIAtlas> atlas = NewAtlas("atlas", 64, 64,
                                            {{.name = "one", .width = 4, .height = 4},
                                             {.name = "two", .x = 8, .width = 6, .height = 4}});
        Ref<UIFont> font = NewFont("font");
        font->set_atlas(atlas);
        EXPECT_EQ(font->MatchSymbol(Text("abcd"), 0, 4), nullptr);
        // Listed first, but its sprite does not exist, so it must never match even where the text
        // fits.
        font->AddSymbol(Text("xy"), Text("missing"));
        font->AddSymbol(Text("ab"), Text("one"));
        font->AddSymbol(Text("abc"), Text("two"));
        font->AddSymbol(Text("cd"), Text("two"));
        EXPECT_TRUE(font->get_hasSymbols());

        struct Case
        {
            const char* text;
            std::int32_t offset;
            std::int32_t length;
            const char* sequence; // null: no match
        };
        // The length counts from the start of the text, so offset 2 with length 4 leaves two
        // characters and with length 3 only one, too few for "cd". A length beyond the end, 9 for
        // "ab", is cut to the text.
        const Case cases[] = {
            {"abcd", 0, 4, "ab"},   // first in list order, not the longest
            {"abcd", 2, 4, "cd"},
            {"abcd", 2, 3, nullptr}, // longer than what remains
            {"xyab", 0, 4, nullptr}, // its sprite is not in the atlas
            {"xyab", 2, 4, "ab"},
            {"ab", 0, 9, "ab"},     // a length past the text reads no further
            {"a", 0, 1, nullptr},
        };
        // The font is not changed in this loop, so the cases do not depend on their order.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.text << " at " << c.offset);
            Ref<BitmapSymbol> match = font->MatchSymbol(Text(c.text), c.offset, c.length);
            if (c.sequence == nullptr)
                EXPECT_EQ(match, nullptr);
            else
            {
                ASSERT_NE(match, nullptr);
                EXPECT_EQ(Scripting::ToUTF8(match->sequence), c.sequence);
            }
        }

        // "ab" no longer exists, so the next in the list that fits, "abc", now gets the match.
        font->RenameSymbol(Text("ab"), Text("ba"));
        EXPECT_EQ(Scripting::ToUTF8(font->MatchSymbol(Text("abcd"), 0, 4)->sequence), "abc");
        font->RemoveSymbol(Text("abc"));
        EXPECT_EQ(font->MatchSymbol(Text("abcd"), 0, 4), nullptr);
        // Four were added and one removed; renaming changes an entry in place and does not alter
        // the count.
        EXPECT_EQ(font->get_symbols()->Count(), 3);
    }

    TEST_F(UIFontTest, SizesAndSpriteUse)
    {
        Ref<UIFont> font = NewFont("font");
        font->mFontData->charSize = 24;
        EXPECT_EQ(font->get_defaultSize(), 24);
        // The write goes to the dynamic size, which a bitmap font ignores.
        font->set_defaultSize(30);
        EXPECT_EQ(font->get_defaultSize(), 24);
        // The value is stored all the same and comes into use further down, once the glyph table
        // is gone.
        EXPECT_EQ(font->mDynamicFontSize, 30);

        // An empty or null name must not count as used, even though this font has no sprite name
        // yet.
        EXPECT_FALSE(font->UsesSprite(Text("")));
        EXPECT_FALSE(font->UsesSprite(nullptr));
        font->set_spriteName(Text("glyphs"));
        font->AddSymbol(Text(":)"), Text("smile"));
        // A sprite is in use if it is the font's own or belongs to one of its symbols, and upper
        // and lower case differ.
        EXPECT_TRUE(font->UsesSprite(Text("glyphs")));
        EXPECT_TRUE(font->UsesSprite(Text("smile")));
        EXPECT_FALSE(font->UsesSprite(Text("Smile")));

        // Without a glyph table the texture size reads as 1 by 1, and the default size comes from
        // the dynamic size, the 30 written above.
        font->mFontData = nullptr;
        EXPECT_EQ(font->get_texWidth(), 1);
        EXPECT_EQ(font->get_texHeight(), 1);
        EXPECT_EQ(font->get_defaultSize(), 30);
        EXPECT_FALSE(font->get_isValid());
    }

    TEST_F(UIFontTest, ShaderMarkersAreReadFromTheMaterialOrTheAtlas)
    {
        Ref<UIFont> font = NewFont("font");
        font->set_material(NewMaterial(16, 16, "Test/Premultiplied Packed"));
        // -1 means not worked out yet: setting a material clears the answer, and the next query
        // fills it in from the shader's name.
        EXPECT_EQ(font->mPmaState, -1);
        EXPECT_TRUE(font->get_premultipliedAlphaShader());
        EXPECT_TRUE(font->get_packedFontShader());
        // The new shader's name has neither marker, so the premultiplied answer changes with the
        // material.
        font->set_material(NewMaterial(16, 16));
        EXPECT_FALSE(font->get_premultipliedAlphaShader());
        // The packed test is made once.
        EXPECT_TRUE(font->get_packedFontShader());

        Ref<UIAtlas> atlas = NewAtlas("atlas", 16, 16, {}, "Test/Premultiplied");
        font->set_atlas(atlas);
        EXPECT_TRUE(font->get_premultipliedAlphaShader());
        // With an atlas set, the answer comes from the atlas, whose shader is not packed, and no
        // longer from what the font remembered about its own material.
        EXPECT_FALSE(font->get_packedFontShader());
        EXPECT_EQ(font->get_material(), atlas->get_spriteMaterial());
    }
}
