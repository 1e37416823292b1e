// The builder's atlas step: images drawn by shape, packed without overlap
// with aprons of their own edges, and the five objects of the atlas prefab
// with the texture's bytes in bottom-up rows; errors name the place.

#include "Tools/DataBuilder/AtlasStep.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// The sizes force a second row. With a one-pixel apron on each side, Dot takes 18 columns and Fade
// 6, which makes 24; Red would need 12 more, and 36 exceeds the atlas width of 32.
const char* const kAtlas = R"({
  "objects": [],
  "atlases": [
    {"key": "ui", "file": "sharedassets1.assets", "name": "UI", "shader": "shader", "script": "script",
     "width": 32, "height": 32,
     "sprites": [
       {"name": "Red", "shape": "box", "width": 10, "height": 6, "color": [255, 0, 0, 255], "border": [2, 1, 2, 1]},
       {"name": "Dot", "shape": "disc", "width": 16, "height": 16, "color": [0, 0, 255, 255]},
       {"name": "Fade", "shape": "gradient", "width": 4, "height": 8, "color": [0, 255, 0, 255]}
     ]}
  ]
})";

// Both pointers lead into the document's own values, so they hold as long as the document lives
// and its "objects" are not changed.
struct Records
{
    const rapidjson::Value* texture = nullptr;
    const rapidjson::Value* atlas = nullptr;
};

// Picks the fields by class name, not by position. A class that is missing leaves its pointer
// null, which the test asserts on before use; with two of a class the last one would win.
Records Find(const rapidjson::Document& doc)
{
    Records r;
    for (const auto& object : doc["objects"].GetArray())
    {
        const std::string cls = object["class"].GetString();
        if (cls == "Texture2D")
            r.texture = &object["fields"];
        else if (cls == "MonoBehaviour")
            r.atlas = &object["fields"];
    }
    return r;
}

// The RGBA of a pixel given with rows from the texture's top.
std::array<int, 4> Pixel(const rapidjson::Value& texture, int x, int yFromTop)
{
    const int width = texture["m_Width"].GetInt();
    const int height = texture["m_Height"].GetInt();
    const auto& data = texture["image data"];
    // The data starts with the bottom row, so the row is flipped first. In a 32 x 32 texture, x 1
    // and yFromTop 1 is row 30, and (30 * 32 + 1) * 4 = 3844 is the index of its red byte.
    const rapidjson::SizeType at = rapidjson::SizeType(((height - 1 - yFromTop) * width + x) * 4);
    return {data[at].GetInt(), data[at + 1].GetInt(), data[at + 2].GetInt(), data[at + 3].GetInt()};
}
}

TEST(AtlasStepTest, ImagesAreDrawnPackedAndDescribedAsAPrefab)
{
    rapidjson::Document doc;
    doc.Parse(kAtlas);
    std::string error;
    // The expansion works on the document in place, which is why the checks that follow read doc
    // again: the list is gone and its objects stand in "objects".
    ASSERT_TRUE(ExpandAtlases(doc, &error)) << error;
    EXPECT_FALSE(doc.HasMember("atlases"));
    ASSERT_EQ(doc["objects"].Size(), 5u);
    const char* keys[] = {"uiTexture", "uiMaterial", "ui", "uiTransform", "uiAtlas"};
    for (rapidjson::SizeType i = 0; i < 5; ++i)
        EXPECT_STREQ(doc["objects"][i]["key"].GetString(), keys[i]);

    const Records r = Find(doc);
    ASSERT_NE(r.texture, nullptr);
    ASSERT_NE(r.atlas, nullptr);
    EXPECT_EQ((*r.texture)["image data"].Size(), 32u * 32u * 4u);
    EXPECT_STREQ((*r.atlas)["mMaterial"].GetString(), "uiMaterial");

    // Tallest first, each in a cell of its own with a one-pixel apron, the
    // next row below the tallest of the one before.
    const auto& records = (*r.atlas)["mSprites"];
    ASSERT_EQ(records.Size(), 3u);
    const auto& red = records[0];
    const auto& dot = records[1];
    const auto& fade = records[2];
    EXPECT_EQ(dot["x"].GetInt(), 1);
    EXPECT_EQ(dot["y"].GetInt(), 1);
    // Dot starts at 1 and is 16 wide, then come its right apron and Fade's left one: 1 + 16 + 1 +
    // 1 = 19. The same sum downwards puts Red's top at 19.
    EXPECT_EQ(fade["x"].GetInt(), 19);
    EXPECT_EQ(fade["y"].GetInt(), 1);
    EXPECT_EQ(red["x"].GetInt(), 1);
    EXPECT_EQ(red["y"].GetInt(), 19);
    EXPECT_EQ(red["borderLeft"].GetInt(), 2);
    EXPECT_EQ(red["borderBottom"].GetInt(), 1);

    // Each image at its record's place.
    EXPECT_EQ(Pixel(*r.texture, red["x"].GetInt() + 5, red["y"].GetInt() + 3), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(*r.texture, dot["x"].GetInt() + 8, dot["y"].GetInt() + 8)[3], 255) << "the disc's centre";
    EXPECT_EQ(Pixel(*r.texture, dot["x"].GetInt(), dot["y"].GetInt())[3], 0) << "its corner";
    // Fade is 8 high, so the two pixels compared are those of its first and last rows.
    EXPECT_LT(Pixel(*r.texture, fade["x"].GetInt(), fade["y"].GetInt())[3],
              Pixel(*r.texture, fade["x"].GetInt(), fade["y"].GetInt() + 7)[3])
        << "fading towards the top";
    EXPECT_EQ(Pixel(*r.texture, 31, 31)[3], 0) << "unused space stays transparent";

    // The apron repeats the edge: a filtered read at the box's edge sees red
    // on both sides, and the pixel past the apron is empty.
    const std::array<int, 4> solidRed{255, 0, 0, 255};
    const int rx = red["x"].GetInt(), ry = red["y"].GetInt();
    EXPECT_EQ(Pixel(*r.texture, rx - 1, ry + 3), solidRed);
    EXPECT_EQ(Pixel(*r.texture, rx + 10, ry + 3), solidRed);
    EXPECT_EQ(Pixel(*r.texture, rx + 4, ry - 1), solidRed);
    EXPECT_EQ(Pixel(*r.texture, rx + 4, ry + 6), solidRed);
    // Red covers columns 1 to 10 and its apron columns 0 and 11, so rx + 11 is column 12, the
    // first one beyond.
    EXPECT_EQ(Pixel(*r.texture, rx + 11, ry + 3)[3], 0);
}

TEST(AtlasStepTest, ErrorsNameThePlace)
{
    // One faulty sprite, the atlas width to try it in (the height is fixed at 32), and the exact
    // error text expected.
    struct Case
    {
        const char* name;
        const char* sprite;
        int size;
        const char* error;
    };
    // Each sprite breaks one rule. The 40-wide box exceeds the 32-wide atlas even without its
    // apron, and the border's 3 + 3 exceeds an image width of 4.
    const Case cases[] = {
        {"unknown shape", R"({"name": "a", "shape": "star", "width": 4, "height": 4})", 32,
         "atlases[0].sprites[0].shape: unknown shape star"},
        {"too large", R"({"name": "a", "shape": "box", "width": 40, "height": 4})", 32,
         "atlases[0].sprites: the images do not fit in 32 x 32"},
        {"border", R"({"name": "a", "shape": "box", "width": 4, "height": 4, "border": [3, 0, 3, 0]})", 32,
         "atlases[0].sprites[0].border: wider than the image"},
        {"no name", R"({"shape": "box", "width": 4, "height": 4})", 32, "atlases[0].sprites[0].name: expected a text"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string(R"({"objects": [], "atlases": [{"key": "k", "file": "f", "name": "n",)") +
                                 R"("shader": "s", "script": "m", "width": )" + std::to_string(c.size) +
                                 R"(, "height": 32, "sprites": [)" + c.sprite + "]}]}";
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        // Shows that the pieced-together text is valid JSON, so the failure below comes from
        // ExpandAtlases and not from a broken description.
        ASSERT_FALSE(doc.HasParseError()) << c.name;
        std::string error;
        EXPECT_FALSE(ExpandAtlases(doc, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // A failed expansion must leave the document whole: the list is still there and no
        // half-made object was appended.
        EXPECT_TRUE(doc.HasMember("atlases")) << c.name << ": nothing changed";
        EXPECT_EQ(doc["objects"].Size(), 0u) << c.name;
    }
}
