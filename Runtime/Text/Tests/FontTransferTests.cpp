/*
 * Fonts are read from and written to serialized bytes, and the results are compared field by field
 * or byte by byte. A hand-built stream fixes the current layout in both byte orders, and a type
 * tree test fixes the names, types and order of the same fields. Older layouts come from
 * stand-alone structs that are written with their own version and read back by field name, which
 * runs the conversion code. The last test passes a font's object references through a remapping
 * functor.
 */
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace TextRenderingPrivate;
using FontTransferTest = FontTest;

// A bitmap font as the stream kinds store it: one glyph, one kerning pair,
// three bytes of font data, one family name.
Bytes StoredBitmapFont(bool bigEndian, float fontSize = 13.0f)
{
    // The order of the calls is the layout, so a field added to the font's transfer needs its
    // bytes at the same place here. The offsets patched in DynamicFontsStoreNoGlyphs depend on it
    // too.
    ByteBuilder b(bigEndian);
    b.String("Glyphs");            // m_Name
    b.I32(32);                     // m_AsciiStartOffset
    b.F32(1.5f);                   // m_Tracking
    b.F32(20.0f);                  // m_LineSpacing
    b.I32(2);                      // m_CharacterSpacing
    b.I32(3);                      // m_CharacterPadding
    b.I32(0);                      // m_ConvertCase
    b.I32(0).U64(0);               // m_DefaultMaterial
    b.I32(1);                      // m_CharacterRects: one record
    b.U32(33);                     //   index
    b.F32(0.25f).F32(0.5f).F32(0.125f).F32(-0.25f);  // uv
    b.F32(1.0f).F32(-2.0f).F32(8.0f).F32(-9.0f);     // vert
    b.F32(7.0f);                   //   advance
    // The flag takes one byte, and Align pads it to four so that the next field starts on a 4-byte
    // boundary. The three bytes of font data below are padded in the same way.
    b.U8(1).Align();               //   flipped
    b.I32(0).U64(0);               // m_Texture
    b.I32(1).U16('A').U16('V').F32(-1.5f);  // m_KerningValues
    b.F32(0.5f);                   // m_PixelScale
    b.I32(3).U8(1).U8(2).U8(3).Align();     // m_FontData
    b.F32(fontSize);               // m_FontSize
    b.F32(11.0f);                  // m_Ascent
    b.F32(-3.0f);                  // m_Descent
    b.U32(2);                      // m_DefaultStyle
    b.I32(1).String("Fam");        // m_FontNames
    b.I32(0);                      // m_FallbackFonts
    b.I32(1);                      // m_FontRenderingMode
    return b.Get();
}

// Holds the expected values for both byte orders. The values differ from field to field where
// possible, so that two swapped fields show up.
void ExpectStoredBitmapFont(Font& font)
{
    EXPECT_STREQ(font.GetName(), "Glyphs");
    EXPECT_EQ(font.GetAsciiStartOffset(), 32);
    EXPECT_FLOAT_EQ(font.GetTracking(), 1.5f);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 20.0f);
    EXPECT_EQ(font.GetCharacterSpacing(), 2);
    EXPECT_EQ(font.GetCharacterPadding(), 3);
    // The size is asserted before the first element is used, because an empty list would make the
    // access invalid.
    ASSERT_EQ(font.GetCharacterRects().size(), 1u);
    const CharacterInfo& info = font.GetCharacterRects()[0];
    EXPECT_EQ(info.index, 33u);
    EXPECT_FLOAT_EQ(info.uv.height, -0.25f);
    EXPECT_FLOAT_EQ(info.vert.width, 8.0f);
    EXPECT_FLOAT_EQ(info.advance, 7.0f);
    EXPECT_TRUE(info.flipped);
    ASSERT_EQ(font.GetKerningValues().size(), 1u);
    EXPECT_FLOAT_EQ((font.GetKerningValues()[{std::uint16_t('A'), std::uint16_t('V')}]), -1.5f);
    EXPECT_FLOAT_EQ(font.GetPixelScale(), 0.5f);
    ASSERT_EQ(font.GetFontData().size(), 3u);
    EXPECT_EQ(font.GetFontData()[2], 3);
    // The size is stored as a float but held as an int.
    EXPECT_EQ(font.GetFontSize(), 13);
    EXPECT_FLOAT_EQ(font.GetAscent(), 11.0f);
    EXPECT_FLOAT_EQ(font.GetDescent(), -3.0f);
    EXPECT_EQ(font.GetDefaultStyle(), 2u);
    ASSERT_EQ(font.GetFontNames().size(), 1u);
    EXPECT_EQ(font.GetFontNames()[0], "Fam");
    EXPECT_EQ(font.GetFontRenderingMode(), 1);
}

TEST_F(FontTransferTest, StreamFormInBothByteOrders)
{
    Font* font = ProduceObject<Font>();
    ReadObject<StreamReadTransfer>(StoredBitmapFont(false), *font);
    ExpectStoredBitmapFont(*font);
    // Writing the font back must give the same bytes, including the zero padding after short
    // fields.
    EXPECT_EQ(WriteObject(*font), StoredBitmapFont(false));

    Font* swapped = ProduceObject<Font>();
    ReadObject<StreamReadSwapTransfer>(StoredBitmapFont(true), *swapped);
    ExpectStoredBitmapFont(*swapped);

    // A stored size is truncated toward zero.
    Font* fractional = ProduceObject<Font>();
    ReadObject<StreamReadTransfer>(StoredBitmapFont(false, 13.7f), *fractional);
    EXPECT_EQ(fractional->GetFontSize(), 13);
    // This reads into the font that just got size 13, so the 0 must come from the NaN and not from
    // a fresh object.
    ReadObject<StreamReadTransfer>(StoredBitmapFont(false, std::nanf("")), *fractional);
    EXPECT_EQ(fractional->GetFontSize(), 0);
}

TEST_F(FontTransferTest, DynamicFontsStoreNoGlyphs)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 16);
    const std::vector<std::uint16_t> text = Utf16("Hello");
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), int(text.size()), 0, 0, nullptr, 1.0f));
    // Without records in memory, the empty array in the written bytes would prove nothing.
    ASSERT_FALSE(font->GetCharacterRects().empty());
    const Bytes bytes = WriteObject(*font);

    // The stored record array of a dynamic font is its count alone: the
    // texture reference follows right after it.
    ByteBuilder prefix;
    prefix.String(font->GetName());
    // The name's length varies, so its stored size is measured with a builder. After it come six
    // 4-byte fields, from m_AsciiStartOffset to m_ConvertCase, and the 12-byte material reference.
    const std::size_t rectsAt = prefix.Get().size() + 4 * 6 + 12;
    // Keeps the reads of the count and the texture reference below inside the buffer.
    ASSERT_GT(bytes.size(), rectsAt + 16);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + rectsAt, bytes.begin() + rectsAt + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    std::int32_t textureID = 0;
    std::memcpy(&textureID, &bytes[rectsAt + 4], 4);
    // The reference begins with the instance ID in its first four bytes. Finding it directly
    // behind the count shows that no record bytes lie between them.
    EXPECT_EQ(textureID, font->GetTexturePPtr().GetInstanceID());

    // Reading drops stored records of a dynamic font.
    Bytes stored = StoredBitmapFont(false);
    // "Glyphs" takes 12 bytes: a 4-byte length, 6 characters and 2 of padding. Five 4-byte fields
    // follow, so m_ConvertCase is at 32. The copy below uses the host's byte order, which must be
    // little-endian to match the stream.
    const std::size_t convertCaseAt = 12 + 4 * 5;
    const std::int32_t dynamic = Font::kDynamicConvertCase;
    std::memcpy(&stored[convertCaseAt], &dynamic, 4);
    Font* reread = ProduceObject<Font>();
    ReadObject<StreamReadTransfer>(stored, *reread);
    EXPECT_TRUE(reread->IsDynamic());
    // The stream does hold one record, but the convert-case value marks the font as dynamic, so
    // the record is dropped while the other fields, such as the names, are kept.
    EXPECT_TRUE(reread->GetCharacterRects().empty());
    EXPECT_EQ(reread->GetFontNames()[0], "Fam");
}

TEST_F(FontTransferTest, TypeTreeNamesTypesAndFlags)
{
    Font* font = ProduceObject<Font>();
    TypeTree tree;
    BuildTree(*font, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Font");
    // The version must be raised together with a layout change, since the reader picks its
    // conversions by it.
    EXPECT_EQ(root.GetNode().m_Version, 5);
    struct Field
    {
        const char* name;
        const char* type;
        std::uint32_t meta;
    };
    // The rows are in stream order, and the last column is the expected lowest bit of the meta
    // flags. The loop walks the tree's children alongside, so a missing, added or moved field
    // fails at its name.
    const Field fields[] = {
        {"m_Name", "string", 0},           {"m_AsciiStartOffset", "int", 0},
        {"m_Tracking", "float", 0},        {"m_LineSpacing", "float", 0},
        {"m_CharacterSpacing", "int", 0},  {"m_CharacterPadding", "int", 0},
        {"m_ConvertCase", "int", 0},       {"m_DefaultMaterial", "PPtr<Material>", 0},
        {"m_CharacterRects", "vector", 0}, {"m_Texture", "PPtr<Texture>", 1},
        {"m_KerningValues", "map", 1},     {"m_PixelScale", "float", 1},
        {"m_FontData", "vector", 1},       {"m_FontSize", "float", 1},
        {"m_Ascent", "float", 1},          {"m_Descent", "float", 1},
        {"m_DefaultStyle", "unsigned int", 1}, {"m_FontNames", "vector", 1},
        {"m_FallbackFonts", "vector", 1},  {"m_FontRenderingMode", "int", 0},
    };
    TypeTreeIterator child = root.Children();
    for (const Field& field : fields)
    {
        // Has to stop the test here, because a null iterator cannot be asked for a name.
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(child.Name(), field.name);
        EXPECT_STREQ(child.Type(), field.type) << field.name;
        if (std::string(field.name) != "m_Name")  // the named-object part is not ours
        {
            EXPECT_EQ(child.GetNode().m_MetaFlag & 1u, field.meta) << field.name;
        }
        child = child.Next();
    }
    // Catches fields that were added to the font but not to the table.
    EXPECT_TRUE(child.IsNull());
}

// Fonts as older versions stored them, for the type-tree read.
struct StoredCharacter
{
    std::uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    // The current format calls this value the advance, so the reader has to map the old name
    // "width" to it.
    float width = 0.0f;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// Only the struct's defaults and the names in Transfer matter to the reader, which matches fields
// by name. The struct stores no descent, so the font has to derive one.
struct StoredOldFont
{
    int version = 2;
    std::string name = "Old";
    std::int32_t asciiStartOffset = 32;
    float lineSpacing = 10.0f;
    std::vector<StoredCharacter> rects;
    float pixelScale = 1.0f;
    bool gridFont = false;
    std::int32_t countX = 0;
    std::int32_t countY = 0;
    std::vector<std::pair<std::int32_t, float>> perCharacterKerning;
    float fontSize = 12.0f;
    float ascent = 9.0f;

    static const char* GetTypeString() { return "Font"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is written from a member, so one struct can stand for versions 1 to 4.
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Transfer(gridFont, "m_GridFont");
        transfer.Align();
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
    }
};

TEST_F(FontTransferTest, OlderVersionsAreConverted)
{
    struct Case
    {
        int version;
        bool grid;
        std::int32_t countX, countY;
        std::size_t records;
        float pixelScale;
        float lineSpacing;
    };
    // The records column counts grid cells where a grid is expanded and all records otherwise. A
    // pixel scale of 1 becomes minus the column count: -16 for 16 columns, -0 for none. A grid of
    // 0 x 16 has no cells, and 1000 x 1000 has a million, too many to expand, yet its scale is
    // still converted. In version 1 a line spacing of 10 reads as 11.
    const Case cases[] = {
        {1, false, 0, 0, 1, 1.0f, 11.0f},
        {2, true, 16, 16, 256, -16.0f, 10.0f},
        {3, true, 0, 16, 0, -0.0f, 10.0f},
        {3, true, 1000, 1000, 0, -1000.0f, 10.0f},  // grids beyond 65,536 cells make nothing
        {4, true, 16, 16, 1, 1.0f, 10.0f},          // version 4 has no grid any more
    };
    for (const Case& c : cases)
    {
        StoredOldFont stored;
        stored.version = c.version;
        stored.gridFont = c.grid;
        stored.countX = c.countX;
        stored.countY = c.countY;
        // Keys are character codes, and the start offset of 32 is subtracted to get the cell, here
        // 17. The key appears twice to show that the later value, 0.75, wins.
        stored.perCharacterKerning = {{32 + 17, 0.5f}, {32 + 17, 0.75f}};
        StoredCharacter glyph;
        glyph.width = 6.0f;
        stored.rects.push_back(glyph);
        Font* font = ProduceObject<Font>();
        SafeRead(stored, *font);
        SCOPED_TRACE(c.version);
        std::size_t expected = c.records;
        if (c.version <= 3 && c.grid)
            expected += 1;  // the stored record stays in front of the grid's
        ASSERT_EQ(font->GetCharacterRects().size(), expected);
        EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].advance, 6.0f);  // "width" reads as advance
        EXPECT_FLOAT_EQ(font->GetPixelScale(), c.pixelScale);
        EXPECT_FLOAT_EQ(font->GetLineSpacing(), c.lineSpacing);
        // The descent uses the converted spacing: 9 - 11 = -2 for version 1 and 9 - 10 = -1 for
        // the others.
        EXPECT_EQ(font->GetFontSize(), 12);
        // Without a stored descent: ascent minus line spacing.
        EXPECT_FLOAT_EQ(font->GetDescent(), 9.0f - c.lineSpacing);
        if (c.records == 256)
        {
            // Index 0 is the stored record, so cell 17 is at 18. With 16 columns it sits in column
            // 1 of row 1: u starts at 1/16, and v is 1 - 2/16 = 0.875, because rows count from the
            // top while v grows upwards.
            const CharacterInfo& cell = font->GetCharacterRects()[1 + 17];
            EXPECT_EQ(cell.index, 17u);
            EXPECT_FLOAT_EQ(cell.uv.x, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(cell.uv.y, 0.875f);
            EXPECT_FLOAT_EQ(cell.uv.width, 1.0f / 16.0f);
            EXPECT_FLOAT_EQ(cell.vert.height, -1.0f);
            EXPECT_FLOAT_EQ(cell.advance, 0.75f);
            // Cell 16 has no kerning entry and keeps an advance of one whole cell.
            EXPECT_FLOAT_EQ(font->GetCharacterRects()[1 + 16].advance, 1.0f);
        }
    }
}

TEST_F(FontTransferTest, ReferenceRemapVisitsTheThreeReferences)
{
    Font* font = ProduceObject<Font>();
    font->SetDefaultMaterial(PPtr<Material>(-10));
    font->SetTexture(PPtr<Texture>(-20));
    font->GetFallbackFonts().push_back(PPtr<Font>(-30));
    // Records each ID in the order of the calls and returns it lowered by one, so a written-back
    // reference can be told from an untouched one.
    struct Shift final : GenerateIDFunctor
    {
        std::vector<int> seen;
        int MapInstanceID(int id, std::uint32_t) override
        {
            seen.push_back(id);
            return id - 1;
        }
    } functor;
    std::vector<int>& seen = functor.seen;
    // With write-back on, the functor's result replaces the stored reference. The transfer gets a
    // pointer to the functor, which must stay alive until the remap is done.
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    font->TransferRemap(remap);
    EXPECT_EQ(seen, (std::vector<int>{-10, -20, -30}));
    EXPECT_EQ(font->GetTexturePPtr().GetInstanceID(), -21);
    EXPECT_EQ(font->GetFallbackFonts()[0].GetInstanceID(), -31);
}
} // namespace
