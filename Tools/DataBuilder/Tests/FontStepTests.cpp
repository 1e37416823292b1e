// The builder's font step: a face rasterised into glyph records, kerning
// and a coverage texture of a bitmap-font prefab; errors name the place.

#include "Tools/DataBuilder/FontStep.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Input for both tests: no objects yet, so whatever ends up in "objects" was produced by the step.
// ErrorsNameThePlace edits this text by exact substring, so spacing and quoting here must match
// its table. The DejaVu face must exist at this path on the machine that runs the tests.
const char* const kFont = R"({
  "objects": [],
  "fonts": [
    {"key": "text", "file": "sharedassets1.assets", "name": "Text", "shader": "shader", "script": "script",
     "source": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 16, "width": 256, "height": 128}
  ]
})";

// Returns the fields of the first object of that class, or nullptr when there is none. The pointer
// refers into doc, so it is good only while "objects" is left unchanged.
const rapidjson::Value* FieldsOf(const rapidjson::Document& doc, const char* cls)
{
    for (const auto& object : doc["objects"].GetArray())
        if (std::string(object["class"].GetString()) == cls)
            return &object["fields"];
    return nullptr;
}

// Glyph records are searched by their "index", which holds the character code, so callers can pass
// a literal such as 'A'. A code without a record gives nullptr.
const rapidjson::Value* GlyphOf(const rapidjson::Value& font, int code)
{
    for (const auto& g : font["mFontData"]["glyphs"].GetArray())
        if (g["index"].GetInt() == code)
            return &g;
    return nullptr;
}
}

TEST(FontStepTest, AFaceBecomesGlyphRecordsKerningAndACoverageTexture)
{
    rapidjson::Document doc;
    doc.Parse(kFont);
    std::string error;
    ASSERT_TRUE(ExpandFonts(doc, &error)) << error;
    EXPECT_FALSE(doc.HasMember("fonts"));
    // The array began empty, so all five objects come from the single font entry.
    ASSERT_EQ(doc["objects"].Size(), 5u);
    const rapidjson::Value* font = FieldsOf(doc, "MonoBehaviour");
    const rapidjson::Value* texture = FieldsOf(doc, "Texture2D");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ((*font)["mFontData"]["charSize"].GetInt(), 16);
    EXPECT_EQ((*font)["mFontData"]["glyphs"].Size(), 95u) << "printable ASCII";
    // The reference is an object key, built from the font's key "text" plus "Material".
    EXPECT_STREQ((*font)["mMaterial"].GetString(), "textMaterial");

    const rapidjson::Value* a = GlyphOf(*font, 'A');
    const rapidjson::Value* space = GlyphOf(*font, ' ');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(space, nullptr);
    EXPECT_GT((*a)["width"].GetInt(), 0);
    EXPECT_GT((*a)["advance"].GetInt(), (*space)["advance"].GetInt());
    // A space draws nothing, yet it keeps a record because its advance still moves the pen.
    EXPECT_EQ((*space)["width"].GetInt(), 0);

    // The bar of an I is covered: white with alpha, rows from the bottom.
    const rapidjson::Value* bar = GlyphOf(*font, 'I');
    ASSERT_NE(bar, nullptr);
    const int x = (*bar)["x"].GetInt() + (*bar)["width"].GetInt() / 2;
    const int yFromTop = (*bar)["y"].GetInt() + (*bar)["height"].GetInt() / 2;
    const auto& data = (*texture)["image data"];
    // Glyph y counts down from the top while the data starts with the bottom row, so the row is
    // flipped: yFromTop 0 lands in row 127. With x = 10 that gives (127 * 256 + 10) * 4 = 130088,
    // the red value of the pixel; its alpha is 3 further on.
    const rapidjson::SizeType at = rapidjson::SizeType(((128 - 1 - yFromTop) * 256 + x) * 4);
    EXPECT_EQ(data[at].GetInt(), 255);
    EXPECT_GT(data[at + 3].GetInt(), 0);

    // The face pulls V closer after A.
    const rapidjson::Value* v = GlyphOf(*font, 'V');
    ASSERT_NE(v, nullptr);
    const auto& kerning = (*v)["kerning"];
    bool afterA = false;
    // Kerning is a flat list of pairs, the preceding character and then the adjustment, stored on
    // the second glyph of the pair. The i + 1 bound keeps the read of the adjustment inside the
    // array and lets an empty list pass through.
    for (rapidjson::SizeType i = 0; i + 1 < kerning.Size(); i += 2)
        afterA |= kerning[i].GetInt() == 'A' && kerning[i + 1].GetInt() < 0;
    EXPECT_TRUE(afterA);
}

TEST(FontStepTest, ErrorsNameThePlace)
{
    struct Case
    {
        std::string from, to, message;
    };
    // Each row breaks one thing in kFont. A "from" that does not occur there makes find return
    // npos, and replace then throws. The removed key takes its trailing comma along so the text
    // stays valid JSON.
    const Case cases[] = {
        {"DejaVuSans.ttf", "Missing.ttf", "fonts[0].source: cannot read the face"},
        {"\"size\": 16", "\"size\": 2", "fonts[0].size: expected a pixel size of 4 to 256"},
        {"\"width\": 256", "\"width\": 16", "fonts[0].width: the glyphs do not fit in 16 x 128"},
        {"\"key\": \"text\", ", "", "fonts[0].key: expected a text"},
    };
    for (const Case& c : cases)
    {
        std::string text = kFont;
        text.replace(text.find(c.from), c.from.size(), c.to);
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        std::string error;
        EXPECT_FALSE(ExpandFonts(doc, &error));
        EXPECT_EQ(error, c.message);
        // A failed step must leave its input section in place; success removes it.
        EXPECT_TRUE(doc.HasMember("fonts")) << "nothing changed";
    }
}
