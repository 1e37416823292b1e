// The builder's skin step: the built-in GUI skin's textures, drawn here at
// the local ids the player's resource table names, and the skin behaviour
// whose styles show them; errors name the place.

#include "Tools/DataBuilder/SkinStep.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Input for both tests. localID 11000 is the skin's own id and the textures follow from 11001.
// ErrorsNameThePlace replaces exact pieces of this text, so a change in spacing here has to be
// repeated in its table.
const char* const kSkin = R"({
  "objects": [],
  "skins": [
    {"key": "skin", "file": "orvan default resources", "localID": 11000, "script": "skinScript", "font": "font"}
  ]
})";

// Finds an object by its unique key rather than its class, since the textures all share one class
// of data. Returns nullptr when the key is absent; the pointer lasts while "objects" is unchanged.
const rapidjson::Value* ObjectOf(const rapidjson::Document& doc, const std::string& key)
{
    for (const auto& object : doc["objects"].GetArray())
        if (key == object["key"].GetString())
            return &object;
    return nullptr;
}

// RGBA of the pixel at (x, y) of a square texture.
int Channel(const rapidjson::Value& texture, int x, int y, int channel)
{
    const rapidjson::Value& fields = texture["fields"];
    return fields["image data"][(y * fields["m_Width"].GetInt() + x) * 4 + channel].GetInt();
}
}

TEST(SkinStepTest, TexturesAtTheTablesIdsAndASkinWhoseStylesShowThem)
{
    rapidjson::Document doc;
    doc.Parse(kSkin);
    std::string error;
    ASSERT_TRUE(ExpandSkins(doc, &error)) << error;
    EXPECT_FALSE(doc.HasMember("skins"));
    // One object for each texture plus the skin behaviour itself.
    ASSERT_EQ(doc["objects"].Size(), rapidjson::SizeType(kSkinTextureCount + 1));

    for (int t = 0; t < kSkinTextureCount; ++t)
    {
        // Keys count from 1 while t counts from 0: t = 15 is "skinTexture16" with localID 11016.
        // The order of kSkinTextureNames therefore fixes both the key and the id, and reordering
        // it would move textures to other ids.
        const rapidjson::Value* texture = ObjectOf(doc, "skinTexture" + std::to_string(t + 1));
        ASSERT_NE(texture, nullptr) << t;
        EXPECT_EQ((*texture)["localID"].GetInt64(), 11001 + t);
        EXPECT_EQ(std::string((*texture)["fields"]["m_Name"].GetString()) + ".png", kSkinTextureNames[t]);
        const int size = (*texture)["fields"]["m_Width"].GetInt();
        // Four entries per pixel for a single full-size image, so a 16 x 16 texture holds 1024.
        EXPECT_EQ((*texture)["fields"]["image data"].Size(), rapidjson::SizeType(size * size * 4));
        // Round corners: the corner pixel is clear, the rim beside it is not.
        EXPECT_EQ(Channel(*texture, 0, 0, 3), 0) << kSkinTextureNames[t];
        EXPECT_GT(Channel(*texture, 1, 0, 3), 0) << kSkinTextureNames[t];
    }
    // The toggles that are on carry a mark in the middle; the others do not.
    const rapidjson::Value& on = *ObjectOf(doc, "skinTexture16");
    const rapidjson::Value& off = *ObjectOf(doc, "skinTexture18");
    EXPECT_EQ(std::string(on["fields"]["m_Name"].GetString()), "toggle on");
    // Only red is compared; the gap between 200 and 100 separates a bright mark from a dark middle
    // without pinning exact shades.
    EXPECT_GT(Channel(on, 7, 7, 0), 200);
    EXPECT_LT(Channel(off, 7, 7, 0), 100);

    const rapidjson::Value* skin = ObjectOf(doc, "skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ((*skin)["localID"].GetInt64(), 11000);
    EXPECT_STREQ((*skin)["class"].GetString(), "MonoBehaviour");
    const rapidjson::Value& fields = (*skin)["fields"];
    EXPECT_STREQ(fields["m_Script"].GetString(), "skinScript");
    EXPECT_STREQ(fields["m_Font"].GetString(), "font");
    EXPECT_STREQ(fields["buttonStyle"]["m_Name"].GetString(), "button");
    // Backgrounds are stored as texture keys, so these numbers follow the one-based position in
    // kSkinTextureNames.
    EXPECT_STREQ(fields["buttonStyle"]["m_Normal"]["m_Background"].GetString(), "skinTexture6");
    EXPECT_STREQ(fields["buttonStyle"]["m_Hover"]["m_Background"].GetString(), "skinTexture3");
    // A style without a picture leaves the member out altogether instead of storing an empty
    // reference.
    EXPECT_FALSE(fields["labelStyle"]["m_Normal"].HasMember("m_Background"));
    EXPECT_STREQ(fields["horizontalSliderThumbStyle"]["m_Hover"]["m_Background"].GetString(), "skinTexture12");
}

TEST(SkinStepTest, ErrorsNameThePlace)
{
    struct Case
    {
        std::string from, to, message;
    };
    // Covers a missing member, a number at the edge of its range (0 is refused, 1 would be above
    // it) and a wrong type. A missing text and a text of the wrong type give the same message.
    const Case cases[] = {
        {"\"script\": \"skinScript\", ", "", "skins[0].script: expected a text"},
        {"\"localID\": 11000", "\"localID\": 0", "skins[0].localID: expected a whole number above 0"},
        {"\"font\": \"font\"", "\"font\": 3", "skins[0].font: expected a text"},
        {"\"key\": \"skin\", ", "", "skins[0].key: expected a text"},
    };
    for (const Case& c : cases)
    {
        std::string text = kSkin;
        text.replace(text.find(c.from), c.from.size(), c.to);
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        std::string error;
        EXPECT_FALSE(ExpandSkins(doc, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(doc.HasMember("skins")) << "nothing changed";
        // Failure must also leave no textures behind, so a bad entry cannot yield a half-built
        // skin.
        EXPECT_EQ(doc["objects"].Size(), 0u);
    }
}
