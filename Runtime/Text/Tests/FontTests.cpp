/*
 * Exercises fonts from the memory under FreeType up to the module that starts and stops text
 * rendering. Tests on FontTest get a running object model and a recording device; the plain ones
 * set up only what they need, because they measure what is left once everything has stopped. Faces
 * reach a cache either from bytes held by a font or from system font files, and a test that makes
 * its own cache must free the faces in it. Memory checks compare the global block count with its
 * value at the start, never with zero.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/iOS/SystemFonts.h"
#include "Runtime/Text/FontMemory.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Tests/Support/TestTempDir.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <string>
#include <unistd.h>

namespace
{
using namespace TextRenderingPrivate;

TEST(FontMemoryTests, EveryFreeTypeBlockIsCountedAndReturned)
{
    // The count is global and other code may already hold blocks, so only differences from this
    // value mean anything.
    const std::int64_t before = GetFontMemoryBlockCount();
    FT_Library library = nullptr;
    // The qualified name picks this namespace's function, not FreeType's global one of the same
    // name. The memory record it is given routes the library's allocations through the counter.
    ASSERT_EQ(TextRenderingPrivate::FT_Init_FreeType(&library, MakeFontMemoryRecord()), 0);
    EXPECT_GT(GetFontMemoryBlockCount(), before);
    const std::vector<std::uint8_t> bytes = BuildTrueTypeFont(MakeRectangleFace());
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    // Taken with the face open, so the drop after FT_Done_Face shows that a face's blocks go back
    // through the same counter before the library itself is closed.
    const std::int64_t withFace = GetFontMemoryBlockCount();
    FT_Done_Face(face);
    EXPECT_LT(GetFontMemoryBlockCount(), withFace);
    // FT_Get_Module gives null for a module that is not registered: this library has the TrueType
    // and CFF drivers but no autofitter.
    EXPECT_EQ(FT_Get_Module(library, "autofitter"), nullptr);
    EXPECT_NE(FT_Get_Module(library, "truetype"), nullptr);
    EXPECT_NE(FT_Get_Module(library, "cff"), nullptr);
    EXPECT_EQ(TextRenderingPrivate::FT_Done_FreeType(library), 0);
    EXPECT_EQ(GetFontMemoryBlockCount(), before);
    // Closing a null library is allowed: it reports success and leaves the count alone.
    EXPECT_EQ(TextRenderingPrivate::FT_Done_FreeType(nullptr), 0);
    EXPECT_EQ(GetFontMemoryBlockCount(), before);
}

using FontLookupTest = FontTest;

TEST_F(FontLookupTest, CharToIndexAndLookupKeys)
{
    Font* font = ProduceObject<Font>();
    font->SetFontSize(12);
    font->SetConvertCase(1);
    font->SetAsciiStartOffset(32);
    // Case conversion comes first, then the offset: 'a' becomes 'A' (65), less 32 is 33. With
    // conversion on, 0x161 gives 33 too, so only the low byte counts; with conversion 0 the full
    // 16-bit code is kept, as 0x4E2D shows.
    EXPECT_EQ(font->CharToIndex('a'), 'A' - 32);
    EXPECT_EQ(font->CharToIndex(0x100 + 'a'), 'A' - 32);
    font->SetConvertCase(2);
    EXPECT_EQ(font->CharToIndex('Q'), 'q' - 32);
    font->SetConvertCase(0);
    EXPECT_EQ(font->CharToIndex(0x4E2D), 0x4E2D - 32);

    // Stored entries: size 0 means the font size; the first of two equal
    // keys wins.
    CharacterInfo first;
    // Entries are stored under the converted index, not the character code, so 'A' is found at 33.
    first.index = 'A' - 32;
    first.advance = 5.0f;
    CharacterInfo second = first;
    second.advance = 9.0f;
    font->GetCharacterRects().push_back(first);
    font->GetCharacterRects().push_back(second);
    font->SetPixelScale(1.0f);
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // Size 0 and the font's own size 12 must reach the same entry. The advance of 5 shows that it
    // is the first of the pair.
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('A', 0, 0, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('A', 12, 0, 1.0f), 5.0f);
    // Tracking multiplies the advance: 5 * 2 = 10. A character with no entry has an advance of 0.
    font->SetTracking(2.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('A', 0, 0, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterAdvance('B', 0, 0, 1.0f), 0.0f);
    Rectf vert, uv;
    // Starts as true so that the check below proves a failed lookup still writes its outputs.
    bool flipped = true;
    EXPECT_FALSE(font->GetCharacterInfo('B', 0, 0, 1.0f, &vert, &uv, &flipped));
    EXPECT_EQ(vert.width, 0.0f);
    EXPECT_FALSE(flipped);

    ScopedLogCapture log;
    // This font is not dynamic, so the size and style cannot be honoured: the character is still
    // found, and the log says that the overrides were not applied.
    EXPECT_TRUE(font->HasCharacter('A', 800, 1));
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
}

// A negative pixel scale marks data in the old form. Loading divides its magnitude by the texture
// width, 16 / 256 = 0.0625, and brings the records to pixels, so an advance of 1 becomes 16. The
// scale is positive from then on, which is how a second load knows to leave the records alone;
// otherwise the width of 16 would be scaled again.
TEST_F(FontLookupTest, LegacyScaleConvertsOnce)
{
    Texture2D* texture = ProduceObject<Texture2D>();
    // The width is an input to the conversion, so the texture needs its size before the font
    // finishes loading.
    ASSERT_TRUE(texture->InitTexture(256, 256, TextureFormat::Alpha8, 0, 1, 1, nullptr));
    Font* font = ProduceObject<Font>();
    font->SetTexture(PPtr<Texture>(texture));
    font->SetPixelScale(-16.0f);
    font->SetLineSpacing(1.0f);
    EXPECT_EQ(font->GetTexture(), texture->GetInstanceID());
    EXPECT_EQ(texture->GetGPUWidth(), 256);
    CharacterInfo info;
    info.advance = 1.0f;
    font->GetCharacterRects().push_back(info);
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_FLOAT_EQ(font->GetPixelScale(), 0.0625f);
    const CharacterInfo& converted = font->GetCharacterRects()[0];
    EXPECT_FLOAT_EQ(converted.vert.width, 16.0f);
    EXPECT_FLOAT_EQ(converted.vert.height, -16.0f);
    EXPECT_FLOAT_EQ(converted.advance, 16.0f);
    EXPECT_EQ(converted.index, 0u);
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_FLOAT_EQ(font->GetCharacterRects()[0].vert.width, 16.0f);

    // No texture (or one of no width): scale 1, no division by zero.
    Font* bare = ProduceObject<Font>();
    bare->SetPixelScale(-16.0f);
    bare->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_FLOAT_EQ(bare->GetPixelScale(), 1.0f);
}

TEST_F(FontLookupTest, DynamicFontNamesItsFaces)
{
    TtfFace bold = MakeRectangleFace("Fixture Sans");
    bold.bold = true;
    bold.style = "Bold";
    Font* font = MakeDynamicFont(BuildTrueTypeFont(bold), 16, "Alias");
    ASSERT_GE(font->GetFontNames().size(), 2u);
    // The family name read from the font data goes in front of the names already listed, which are
    // kept behind it.
    EXPECT_EQ(font->GetFontNames()[0], "Fixture Sans");
    EXPECT_EQ(font->GetFontNames()[1], "Alias");
    FontFaceCache& faces = font->GetFaceCache();
    // A bold face is entered under its own style and under style 0 as well, so a plain request for
    // the family also finds the embedded face.
    EXPECT_NE(faces[(FontRef{"Fixture Sans", kStyleBold})], nullptr);
    EXPECT_NE(faces[(FontRef{"Fixture Sans", 0})], nullptr);
    // Metrics scale from font units to the font size: an ascent of 800 in an em of 1000 gives 12.8
    // at size 16.
    EXPECT_FLOAT_EQ(font->GetAscent(), 16.0f * 800.0f / 1000.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 16.0f);
    EXPECT_TRUE(font->HasCharacter(' ', 0, 0));
    EXPECT_FALSE(font->HasCharacter('\t', 0, 0));

    TtfFace nameless = MakeRectangleFace("");
    Font* unnamed = MakeDynamicFont(BuildTrueTypeFont(nameless), 16, "Whatever");
    EXPECT_EQ(unnamed->GetFontNames()[0], "Unreadeable font name.");
}

TEST_F(FontLookupTest, JunkBytesAndMissingNamesAreReported)
{
    // The capture has to exist before FinishLoad, since that is when both messages are logged.
    ScopedLogCapture log;
    Font* font = ProduceObject<Font>();
    font->SetConvertCase(Font::kDynamicConvertCase);
    const char junk[] = "xxxxxxxxxxxxxxxx";
    // Takes the 16 letters without the literal's closing zero.
    font->GetFontData().assign(junk, junk + 16);
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    // Unusable data does not leave the font without a name: a default family takes first place, so
    // later lookups have something to search for. The check for an empty list protects the index.
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames()[0], "Arial");
}

// Platform answers by family, counted.
struct LookupRecord
{
    std::string family;
    bool bold;
    bool italic;
};
// The lookup hook is a plain function pointer and cannot carry state, so the requests are
// collected here. Tests that use it clear it first.
std::vector<LookupRecord> s_Lookups;

// Notes the request and then passes it on to the platform's lookup, so the search behaves as it
// would without the hook.
SystemFontRecord RecordingLookup(const char* family, bool bold, std::uint32_t traits)
{
    s_Lookups.push_back(LookupRecord{family, bold, (traits & kSystemFontTraitItalic) != 0});
    return FindSystemFont(family, bold, traits);
}

bool HaveFile(const char* path)
{
    return ::access(path, R_OK) == 0;
}

TEST_F(FontLookupTest, StyleWordsInNamesBecomeStyles)
{
    s_Lookups.clear();
    // Stays installed until the fixture's TearDown removes it.
    SetSystemFontLookup(&RecordingLookup);
    FontFaceCache cache;
    // The full name is asked for first, in case a family is really called that. Only then are the
    // style words taken off the end, one after another, leaving "Nofamily" with both bold and
    // italic set.
    const std::vector<std::string> names = {"Nofamily Italic Bold"};
    (void)FindFaceForCharacter(cache, names, {}, 0, 'A');
    ASSERT_GE(s_Lookups.size(), 2u);
    EXPECT_EQ(s_Lookups[0].family, "Nofamily Italic Bold");
    EXPECT_FALSE(s_Lookups[0].bold);
    EXPECT_EQ(s_Lookups[1].family, "Nofamily");
    EXPECT_TRUE(s_Lookups[1].bold);
    EXPECT_TRUE(s_Lookups[1].italic);

    // Asked once: the negative answers are kept.
    const std::size_t asked = s_Lookups.size();
    (void)FindFaceForCharacter(cache, names, {}, 0, 'B');
    // Only requests for this family are counted. The second character may still send the search to
    // fallback families, and those requests are not repeats.
    std::size_t again = 0;
    for (std::size_t i = asked; i < s_Lookups.size(); ++i)
        again += s_Lookups[i].family.rfind("Nofamily", 0) == 0 ? 1 : 0;
    EXPECT_EQ(again, 0u);

    s_Lookups.clear();
    (void)FindFaceForCharacter(cache, {" Bold"}, {}, 0, 'A');
    // With nothing in front of the style word the family that remains is empty; the word must
    // still be taken off and turned into bold.
    ASSERT_GE(s_Lookups.size(), 2u);
    EXPECT_EQ(s_Lookups[1].family, "");
    EXPECT_TRUE(s_Lookups[1].bold);
    // No font owns this cache, so its faces are freed here. Null entries are the remembered misses
    // and have nothing to free.
    for (auto& entry : cache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

// Depends on the fonts installed on the machine: without the first file the test is skipped, and
// without the second only the CJK part is left out.
TEST_F(FontLookupTest, SystemFamiliesAndFallbacks)
{
    if (!HaveFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    FontFaceCache cache;
    // The family asked for is answered by a substitute, so the name in the face differs from the
    // name in the request.
    FT_FaceRec_* arial = FindFace(cache, FontRef{"Arial", 0}, {});
    ASSERT_NE(arial, nullptr);
    EXPECT_STREQ(arial->family_name, "DejaVu Sans");
    // A bold request of a family with a bold face finds it.
    FT_FaceRec_* bold = FindFace(cache, FontRef{"Arial", kStyleBold}, {});
    ASSERT_NE(bold, nullptr);
    // The style is read from the face that was opened, which shows that a real bold face was found
    // and not the plain one returned for a bold request.
    EXPECT_EQ(GetFaceStyle(bold), kStyleBold);

    if (HaveFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
    {
        // Only one family is named, so the search has to move on to other fonts if that one lacks
        // the character. Glyph index 0 is FreeType's missing glyph, hence the check against 0.
        FT_FaceRec_* cjk = FindFaceForCharacter(cache, {"Arial"}, {}, 0, 0x4E2D);
        ASSERT_NE(cjk, nullptr);
        EXPECT_NE(FT_Get_Char_Index(cjk, 0x4E2D), 0u);
    }
    for (auto& entry : cache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

TEST_F(FontLookupTest, CollectionsAreScannedFaceByFace)
{
    TtfFace regular = MakeRectangleFace("Pair Face");
    TtfFace italic = regular;
    italic.italic = true;
    italic.style = "Italic";
    TtfFace nameless = MakeRectangleFace("");
    // The order fixes the face indices: 0 is regular, 1 italic and 2 the face without a name.
    const std::vector<std::uint8_t> bytes = BuildTrueTypeCollection({regular, italic, nameless});
    const std::string path = TestTempDir() + "/orvan-pair.ttc";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    FaceInfo info;
    // The count covers the whole file whichever face is read. Face 2 fails for want of a name
    // while info still holds 3, so one unusable face need not hide how many there are.
    ASSERT_TRUE(ReadFaceInfo(path, 1, info));
    EXPECT_EQ(info.familyName, "Pair Face");
    EXPECT_EQ(info.faceCount, 3);
    EXPECT_FALSE(ReadFaceInfo(path, 2, info));
    EXPECT_EQ(info.faceCount, 3);

    // Registers the file's usable faces by family and style. AddOSFontFile returns the entry
    // already held under a key, so offering "/elsewhere" reveals what the scan stored: the italic
    // key gives index 1, not the 0 offered, and the regular key gives this file's path.
    ScanFontFile(path);
    // The first face found for a family and style wins.
    EXPECT_EQ(AddOSFontFile(FontRef{"Pair Face", kStyleItalic}, OSFontFile{"/elsewhere", 0}).faceIndex, 1);
    EXPECT_EQ(AddOSFontFile(FontRef{"Pair Face", 0}, OSFontFile{"/elsewhere", 0}).path, path);
    std::remove(path.c_str());
}

TEST_F(FontLookupTest, CharacterIndexForWidth)
{
    Font* font = MakeDynamicFont(BuildTrueTypeFont(MakeRectangleFace()), 20);
    const std::vector<std::uint16_t> text = Utf16("ABCD");
    // A width that is never used up gives the length of the text, 4.
    EXPECT_EQ(GetCharacterIndexForWidth(*font, text.data(), int(text.size()), 0, 0, 1.0e6f), 4);
    float first = font->GetCharacterAdvance('A', 0, 0, 1.0f);
    ASSERT_GT(first, 0.0f);
    // Room for 'A' and half a pixel more: the next character no longer fits, so the answer is 1.
    EXPECT_EQ(GetCharacterIndexForWidth(*font, text.data(), int(text.size()), 0, 0, first + 0.5f), 1);
    const std::vector<std::uint16_t> tab = Utf16("A\tB");
    // The font has no tab, and a character it lacks gives -1 rather than a position, even with
    // width to spare.
    EXPECT_EQ(GetCharacterIndexForWidth(*font, tab.data(), int(tab.size()), 0, 0, 1.0e6f), -1);
}

// Start-up and clean-up must mirror each other: a callback still registered after clean-up would
// be called for a module that is gone. Cached text meshes are dropped before a device reset and
// after a scene load, while font textures are rebuilt only once the reset is over.
TEST(TextRenderingModuleTests, StartsAndStops)
{
    InitializeTextRenderingModule();
    EXPECT_NE(GetITextRendering(), nullptr);
    EXPECT_TRUE(GlobalCallbacks::Get().sceneLoadCompleted.IsRegistered(&ClearCachedTextMeshes));
    EXPECT_TRUE(GetGfxDeviceBeforeResetCallbacks().IsRegistered(&ClearCachedTextMeshes));
    EXPECT_TRUE(GetGfxDeviceAfterResetCallbacks().IsRegistered(&TextRenderingPrivate::RebuildAllFontTextures));
    CleanupTextRenderingModule();
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_FALSE(GlobalCallbacks::Get().sceneLoadCompleted.IsRegistered(&ClearCachedTextMeshes));
    EXPECT_FALSE(GetGfxDeviceBeforeResetCallbacks().IsRegistered(&ClearCachedTextMeshes));
    EXPECT_FALSE(GetGfxDeviceAfterResetCallbacks().IsRegistered(&TextRenderingPrivate::RebuildAllFontTextures));
}

TEST(FontClassTests, NoFontBlockOutlivesTheClass)
{
    // Taken before the object model starts, so that whatever the font class itself allocates on
    // start-up is included in the comparison.
    const std::int64_t before = GetFontMemoryBlockCount();
    StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
    {
        auto* font = ProduceObject<TextRenderingPrivate::Font>();
        font->SetConvertCase(TextRenderingPrivate::Font::kDynamicConvertCase);
        const std::vector<std::uint8_t> bytes = BuildTrueTypeFont(MakeRectangleFace());
        font->GetFontData().assign(reinterpret_cast<const char*>(bytes.data()),
                                   reinterpret_cast<const char*>(bytes.data()) + bytes.size());
        font->GetFontNames().push_back("Test Rect");
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        // Proves that the load really allocated font memory; without it the final check could pass
        // on a font that never opened a face.
        EXPECT_GT(GetFontMemoryBlockCount(), before);
    }
    // The font belongs to the object model, not to the block above, so this call is what destroys
    // it and releases its faces.
    StopObjectModel();
    EXPECT_EQ(GetFontMemoryBlockCount(), before);
}
} // namespace
