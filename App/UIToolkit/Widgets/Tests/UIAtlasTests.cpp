// The sprite atlas in a headless scene: the replacement chain and its
// cycles, the name index with its repairs, the legacy upgrade, name lists,
// sorting, the premultiplied test and the change listeners.

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Scripting::StringRef;

    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // Copies the names into plain strings in list order, so a test can compare a whole result with
    // one expected vector. Only the first size entries are read.
    std::vector<std::string> Names(const Ref<FastList<StringRef>>& list)
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < list->size; ++i)
            names.push_back(Scripting::ToUTF8(list->Get(i)));
        return names;
    }

    // Counts the atlases the listener was told about.
    std::vector<UIAtlas*>& Changed()
    {
        // One list for the whole test program: it outlives each fixture, so entries from an
        // earlier test stay until somebody clears them.
        static std::vector<UIAtlas*> changed;
        return changed;
    }

    // Keeps only the address, since the tests compare atlases by identity or count the calls. Each
    // call adds an entry, so an atlas reported twice appears twice.
    void Record(Ref<UIAtlas> atlas) { Changed().push_back(atlas.Get()); }

    // The scene is a member, so it exists before SetUp registers the listener and lasts until the
    // test body is done. The exact counts expected below hold only while Record runs once per
    // notification, however many tests have registered it before.
    class UIAtlasTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            UIAtlas::AddChangeListener(&Record);
            Changed().clear();
        }
        UiTestScene scene{{.createHierarchy = false}};
    };

    TEST_F(UIAtlasTest, AReplacedAtlasAnswersFromItsReplacement)
    {
        Ref<UIAtlas> a = TestAtlas::New("a", 64, 64, {{.name = "own", .width = 4, .height = 4}});
        Ref<UIAtlas> b = TestAtlas::New("b", 128, 32, {{.name = "theirs", .x = 8, .width = 4, .height = 4}});
        a->set_replacement(b);
        EXPECT_EQ(a->get_replacement(), b);
        // The own material is dropped: the replacement's is used.
        EXPECT_EQ(a->mMaterial, nullptr);
        EXPECT_EQ(a->get_spriteMaterial(), b->mMaterial);
        EXPECT_EQ(a->get_texture(), b->get_texture());
        // The lookup goes to the replacement alone. A sprite that only the replaced atlas holds is
        // not found, so there is no fallback to its own records.
        EXPECT_EQ(a->GetSprite(Text("own")), nullptr);
        ASSERT_NE(a->GetSprite(Text("theirs")), nullptr);
        EXPECT_EQ(a->GetSprite(Text("theirs"))->x, 8);

        struct Case
        {
            float written;
            float stored;
        };
        // Values are clamped to 0.25..4: 10 is stored as 4 and 0.1 as 0.25. The write lands in b,
        // while a keeps its own 1. The last case must leave 0.25 behind, because the check after
        // the loop writes that value again.
        for (Case c : {Case{2.0f, 2.0f}, Case{10.0f, 4.0f}, Case{0.1f, 0.25f}})
        {
            a->set_pixelSize(c.written);
            EXPECT_EQ(b->mPixelSize, c.stored);
            EXPECT_EQ(a->mPixelSize, 1.0f);
            EXPECT_EQ(a->get_pixelSize(), c.stored);
        }
        Changed().clear();
        a->set_pixelSize(0.25f);
        EXPECT_TRUE(Changed().empty());
        // The new value has to be compared with b's 0.25. Compared with a's own field, which is
        // already 1, it would pass for no change and nothing would be reported.
        a->set_pixelSize(1.0f);
        EXPECT_EQ(Changed(), std::vector<UIAtlas*>{b.Get()});
    }

    TEST_F(UIAtlasTest, ReplacementCyclesAreBrokenOrRefused)
    {
        Ref<UIAtlas> a = TestAtlas::NewEmpty("a");
        Ref<UIAtlas> b = TestAtlas::NewEmpty("b");
        Ref<UIAtlas> c = TestAtlas::NewEmpty("c");

        // An atlas named as its own replacement counts as having none.
        a->set_replacement(a);
        EXPECT_EQ(a->get_replacement(), nullptr);

        b->set_replacement(a);
        // For a loop of two the newer link wins: b's link back to a is cut and a -> b stands.
        a->set_replacement(b);
        EXPECT_EQ(b->get_replacement(), nullptr);
        EXPECT_EQ(a->get_replacement(), b);

        // a -> b -> c; c -> a would close a loop of three.
        b->set_replacement(c);
        ScopedLogCapture log;
        // The links made above may have been reported already. Emptying the list here lets the
        // check below show that a refused replacement notifies nobody.
        Changed().clear();
        c->set_replacement(a);
        EXPECT_EQ(c->get_replacement(), nullptr);
        EXPECT_TRUE(Changed().empty());
        EXPECT_TRUE(log.Contains(UIAtlas::kReplacementCycleWarning));
        // Being related works in both directions: c has no link to a, but a reaches c through b.
        // References follows the links one way only, so it is true from a and false from c.
        EXPECT_TRUE(UIAtlas::CheckIfRelated(c, a));
        EXPECT_TRUE(a->References(c));
        EXPECT_FALSE(c->References(a));

        // A loop stored in asset data still ends every walk.
        c->mReplacement = a;
        EXPECT_EQ(a->GetSprite(Text("x")), nullptr);
        a->MarkAsChanged();
        // The list was still empty after the refusal, so marking a makes exactly three reports, as
        // many as there are atlases in the loop. A walk that did not notice the loop would never
        // end.
        EXPECT_EQ(Changed().size(), 3u);
        EXPECT_FALSE(UIAtlas::CheckIfRelated(a, nullptr));
        c->mReplacement = nullptr;
    }

    TEST_F(UIAtlasTest, TheNameIndexRepairsItself)
    {
        Ref<UIAtlas> atlas = TestAtlas::New("a", 64, 64,
                                            {{.name = "one", .width = 1}, {.name = "two", .width = 2},
                                             {.name = "", .width = 9}});
        EXPECT_EQ(atlas->GetSprite(Text("two"))->width, 2);
        EXPECT_EQ(atlas->GetSprite(Text("")), nullptr);
        EXPECT_EQ(atlas->GetSprite(nullptr), nullptr);
        // Names are matched with their case: "Two" does not find "two".
        EXPECT_EQ(atlas->GetSprite(Text("Two")), nullptr);

        // Appended behind the index's back: the count differs, so it is
        // rebuilt.
        Ref<UISpriteRecord> late = UISpriteRecord::New();
        late->name = Text("three");
        late->width = 3;
        atlas->mSprites->Add(late);
        EXPECT_EQ(atlas->GetSprite(Text("three")), late);

        // A duplicate name: the later record wins once the index is built.
        Ref<UISpriteRecord> again = UISpriteRecord::New();
        again->name = Text("one");
        again->width = 11;
        atlas->mSprites->Add(again);
        EXPECT_EQ(atlas->GetSprite(Text("one"))->width, 11);

        // A name the index lacks is found by the scan, which repairs it.
        atlas->RebuildNameIndex();
        Ref<UISpriteRecord> renamed = (*atlas->mSprites)[1];
        // Renaming leaves the number of records unchanged, so the count check that caught the
        // added records cannot notice it. Only the scan over the records can find the new name.
        renamed->name = Text("renamed");
        EXPECT_EQ(atlas->GetSprite(Text("renamed")), renamed);
    }

    TEST_F(UIAtlasTest, LegacyRecordsBecomePixelRecordsOnFirstUse)
    {
        struct Case
        {
            bool withTexture;
            std::int32_t x, y, width, height, paddingLeft, paddingTop, borderLeft, borderBottom;
        };
        // Outer (0.25, 0.5, 0.5, 0.25), inner 0.125 narrower at the left and
        // 0.0625 at the bottom, paddings of a tenth: without a main texture
        // the outer rectangle is x 128, rows 128..256 of 512 x 512.
        for (Case c : {Case{false, 128, 128, 256, 128, 26, 13, 64, 32}})
        {
            Ref<UIAtlas> atlas = TestAtlas::NewEmpty("legacy");
            Ref<Material> material = TestAtlas::NewMaterial(256, 128, {});
            // Taken by the single case, so the 256 x 128 texture size plays no part in the
            // expected numbers.
            if (!c.withTexture)
                material->set_mainTexture(nullptr);
            atlas->set_spriteMaterial(material);
            atlas->mCoordinates = UIAtlas::Coordinates::TexCoords;
            Ref<UIAtlas::LegacySprite> old = UIAtlas::LegacySprite::New();
            old->name = Text("old");
            // Texture coordinates count rows from the bottom, pixel records from the top. The
            // upper edge is 0.5 + 0.25 = 0.75, so y is (1 - 0.75) x 512 = 128.
            old->outer = Rect(0.25f, 0.5f, 0.5f, 0.25f);
            // Borders are the gaps between the two rectangles: left (0.375 - 0.25) x 512 = 64,
            // bottom (0.5625 - 0.5) x 512 = 32. Both rectangles end at 0.75 on the right, which
            // gives 0.
            old->inner = Rect(0.375f, 0.5625f, 0.375f, 0.1875f);
            // Paddings are fractions of the sprite's own size, not of the texture: 0.1 x 256 =
            // 25.6 rounds to 26, and 0.1 x 128 = 12.8 to 13.
            old->paddingLeft = 0.1f;
            old->paddingTop = 0.1f;
            atlas->mLegacySprites->Add(old);

            // The lookup itself runs the upgrade and empties the legacy list, so the explicit
            // upgrade at the end finds nothing left and returns false.
            Ref<UISpriteRecord> record = atlas->GetSprite(Text("old"));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(atlas->mLegacySprites->Count(), 0);
            EXPECT_EQ(record->x, c.x);
            EXPECT_EQ(record->y, c.y);
            EXPECT_EQ(record->width, c.width);
            EXPECT_EQ(record->height, c.height);
            EXPECT_EQ(record->paddingLeft, c.paddingLeft);
            EXPECT_EQ(record->paddingTop, c.paddingTop);
            EXPECT_EQ(record->borderLeft, c.borderLeft);
            EXPECT_EQ(record->borderRight, 0);
            EXPECT_EQ(record->borderBottom, c.borderBottom);
            EXPECT_FALSE(atlas->UpgradeLegacySprites());
        }
    }

    TEST_F(UIAtlasTest, NameListsMatchExactlyFirstThenByPieces)
    {
        Ref<UIAtlas> atlas = TestAtlas::New("a", 16, 16,
                                            {{.name = "Btn"}, {.name = "btn_ok"}, {.name = "OK_Icon"}, {.name = ""}});
        EXPECT_EQ(Names(atlas->ListSpriteNames()), (std::vector<std::string>{"Btn", "btn_ok", "OK_Icon"}));
        // A whole-name match ignores case and ends the search, so "btn_ok" is not listed although
        // it contains the text.
        EXPECT_EQ(Names(atlas->ListSpriteNames(Text("btn"))), std::vector<std::string>{"Btn"});
        // With no whole-name match the text is split at spaces, and a name must contain every
        // piece in whatever order. "Btn" lacks "ok" and "OK_Icon" lacks "btn".
        EXPECT_EQ(Names(atlas->ListSpriteNames(Text("ok  btn"))), std::vector<std::string>{"btn_ok"});
        EXPECT_EQ(Names(atlas->ListSpriteNames(Text("ok"))), (std::vector<std::string>{"btn_ok", "OK_Icon"}));
        EXPECT_EQ(Names(atlas->ListSpriteNames(Text(""))).size(), 3u);
    }

    TEST_F(UIAtlasTest, RandomSpritesPreferTheExactName)
    {
        // Each query leaves at most one candidate, so the results do not depend on the random
        // choice. "icon" yields "icon_a" only once the exact name has been removed.
        Ref<UIAtlas> atlas = TestAtlas::New("a", 16, 16, {{.name = "icon"}, {.name = "icon_a"}, {.name = "star"}});
        EXPECT_EQ(Scripting::ToUTF8(atlas->GetRandomSprite(Text("icon"))), "icon");
        EXPECT_EQ(Scripting::ToUTF8(atlas->GetRandomSprite(Text("st"))), "star");
        EXPECT_EQ(atlas->GetRandomSprite(Text("none")), nullptr);
        atlas->mSprites->RemoveAt(0);
        EXPECT_EQ(Scripting::ToUTF8(atlas->GetRandomSprite(Text("icon"))), "icon_a");
    }

    TEST_F(UIAtlasTest, SortingFollowsTheInvariantCollation)
    {
        Ref<UIAtlas> atlas = TestAtlas::New("a", 16, 16, {{.name = "beta"}, {.name = "Alpha"}, {.name = "alpha"},
                                                          {.name = "Beta2"}, {.name = "b"}});
        Ref<UISpriteRecord> unnamed = UISpriteRecord::New();
        unnamed->name = nullptr;
        atlas->mSprites->Add(unnamed);
        atlas->SortByName();
        // A record without a name sorts ahead of all named ones. The loop below starts at 1 to
        // leave it out.
        EXPECT_EQ((*atlas->mSprites)[0], unnamed);
        std::vector<std::string> order;
        for (std::int32_t i = 1; i < atlas->mSprites->Count(); ++i)
            order.push_back(Scripting::ToUTF8((*atlas->mSprites)[i]->name));
        // Letters decide before case does, and lower case comes first when only case differs.
        // Ordering by character code would put "Alpha" and "Beta2" in front of every lower-case
        // name.
        EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Alpha", "b", "beta", "Beta2"}));
    }

    TEST_F(UIAtlasTest, MaterialChangesResetThePremultipliedTest)
    {
        Ref<UIAtlas> atlas = TestAtlas::NewEmpty("a");
        Changed().clear();
        // The first material is tested like any other, not taken as plain.
        atlas->set_spriteMaterial(TestAtlas::NewMaterial(16, 16, {}));
        // -1 marks the result as not yet worked out. The getter is called below just to fill it
        // in, so that the second material has something to reset.
        EXPECT_EQ(atlas->mPmaState, -1);
        EXPECT_TRUE(Changed().empty());
        atlas->get_premultipliedAlpha();
        EXPECT_NE(atlas->mPmaState, -1);
        atlas->set_spriteMaterial(TestAtlas::NewMaterial(16, 16, {}));
        EXPECT_EQ(atlas->mPmaState, -1);
        // The first material was not reported, so both entries come after it.
        EXPECT_EQ(Changed().size(), 2u);
        // Without a material or sprites the getters still answer: false for the alpha test, null
        // for the texture and the sprite.
        Ref<UIAtlas> bare = TestAtlas::NewEmpty("bare");
        EXPECT_FALSE(bare->get_premultipliedAlpha());
        EXPECT_EQ(bare->get_texture(), nullptr);
        EXPECT_EQ(bare->GetSprite(Text("x")), nullptr);
    }
}
