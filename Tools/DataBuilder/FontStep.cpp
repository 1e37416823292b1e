/*
 * Expands each font entry into objects by rasterising its characters and describing the result as
 * JSON. ExpandFonts validates an entry, Bake packs the glyphs into one coverage image with their
 * metrics and kerning, and a PrefabObjects writer receives the texture and the font component. New
 * objects gather in a separate list that joins the description only after every font has
 * succeeded. All JSON values use the description's allocator, so they can be moved into it.
 */
#include "Tools/DataBuilder/FontStep.h"

#include "Tools/DataBuilder/PrefabObjects.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using Json = rapidjson::Value;
using PrefabObjects::Fail;
using PrefabObjects::ReadInt;
using PrefabObjects::ReadText;

struct Glyph
{
    std::int32_t code = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t offsetX = 0, offsetY = 0, advance = 0;
    std::vector<std::int32_t> kerning; // previous character, amount, ...
};

// The result of Bake, all in whole pixels. The coverage has one byte per pixel and width * height
// of them, with glyph positions counted from the same top-left corner.
struct Baked
{
    std::int32_t ascender = 0;
    std::vector<Glyph> glyphs;
    std::vector<std::uint8_t> coverage; // rows from the top
};

// Owns the library and the face for one bake.
class Face
{
public:
    // The face goes first, because FT_Done_FreeType also destroys the faces the library still
    // owns. The null tests cover an Open that stopped partway.
    ~Face()
    {
        if (m_Face != nullptr)
            FT_Done_Face(m_Face);
        if (m_Library != nullptr)
            FT_Done_FreeType(m_Library);
    }
    bool Open(const std::string& path, std::int32_t size)
    {
        // The calls depend on one another, and && stops at the first failure. Index 0 picks the
        // first face in the file, and a width of 0 tells FreeType to use the height for both.
        return FT_Init_FreeType(&m_Library) == 0 && FT_New_Face(m_Library, path.c_str(), 0, &m_Face) == 0 &&
               FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(size)) == 0;
    }
    FT_Face Get() const { return m_Face; }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

bool Bake(const std::string& path, std::int32_t size, std::int32_t width, std::int32_t height, Baked* out,
          std::string* reason)
{
    Face face;
    if (!face.Open(path, size))
        return Fail(reason, ".source: cannot read the face");
    FT_Face f = face.Get();
    // FreeType gives these metrics in 64ths of a pixel, so the shift yields whole pixels: 1152
    // becomes 18.
    out->ascender = std::int32_t(f->size->metrics.ascender >> 6);
    out->coverage.assign(std::size_t(width) * std::size_t(height), 0);
    std::int32_t penX = 0, penY = 0, rowHeight = 0;
    for (std::int32_t c = 32; c < 127; ++c)
    {
        // A character that fails to load gets no record and takes no room; the font is still
        // built.
        if (FT_Load_Char(f, FT_ULong(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = f->glyph->bitmap;
        const std::int32_t w = std::int32_t(bitmap.width);
        const std::int32_t h = std::int32_t(bitmap.rows);
        // The extra 1 is the gap after the glyph. In a texture 64 wide with the pen at 50, a glyph
        // 13 wide stays on the row (50 + 13 + 1 = 64), and one 14 wide starts the next.
        if (penX + w + 1 > width)
        {
            penX = 0;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        // Together with the wrap above, this keeps the copy below inside the coverage image. The
        // reason begins with a field name because the caller puts the entry's path before it.
        if (w > width || penY + h > height)
            return Fail(reason, ".width: the glyphs do not fit in " + std::to_string(width) + " x " +
                                    std::to_string(height));
        // The pixels must be copied now, since the next FT_Load_Char reuses the glyph slot that
        // bitmap refers to. Source rows are pitch bytes apart, which can be more than the glyph's
        // width.
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                out->coverage[std::size_t(penY + y) * std::size_t(width) + std::size_t(penX + x)] =
                    bitmap.buffer[y * bitmap.pitch + x];
        Glyph g;
        g.code = c;
        g.x = penX;
        g.y = penY;
        g.width = w;
        g.height = h;
        g.offsetX = f->glyph->bitmap_left;
        // bitmap_top counts up from the baseline, while this offset counts down from the ascender:
        // with an ascender of 15 and a top of 12, the glyph starts 3 pixels down.
        g.offsetY = out->ascender - f->glyph->bitmap_top;
        g.advance = std::int32_t(f->glyph->advance.x >> 6);
        out->glyphs.push_back(std::move(g));
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    if (FT_HAS_KERNING(f))
    {
        // Kerning is kept on the right-hand glyph, keyed by the character before it. If A (65)
        // followed by V gives -128, V's list gains 65, -2. Pairs that round to zero are left out.
        for (Glyph& right : out->glyphs)
        {
            for (const Glyph& left : out->glyphs)
            {
                FT_Vector kern{};
                if (FT_Get_Kerning(f, FT_Get_Char_Index(f, FT_ULong(left.code)),
                                   FT_Get_Char_Index(f, FT_ULong(right.code)), FT_KERNING_DEFAULT, &kern) != 0)
                    continue;
                const std::int32_t amount = std::int32_t(kern.x >> 6);
                if (amount != 0)
                    right.kerning.insert(right.kerning.end(), {left.code, amount});
            }
        }
    }
    return true;
}
}

bool ExpandFonts(rapidjson::Document& description, std::string* error)
{
    if (!description.IsObject() || !description.HasMember("fonts"))
        return true;
    rapidjson::Document::AllocatorType& a = description.GetAllocator();
    const Json& fonts = description["fonts"];
    if (!fonts.IsArray())
        return Fail(error, "fonts: expected a list");
    if (!description.HasMember("objects") || !description["objects"].IsArray())
        return Fail(error, "objects: expected a list");

    Json added(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < fonts.Size(); ++i)
    {
        const std::string path = "fonts[" + std::to_string(i) + "]";
        const Json& font = fonts[i];
        if (!font.IsObject())
            return Fail(error, path + ": expected an object");
        std::string key, file, name, shader, script, source;
        for (const auto& [field, out] :
             {std::pair{"key", &key}, std::pair{"file", &file}, std::pair{"name", &name}, std::pair{"shader", &shader},
              std::pair{"script", &script}, std::pair{"source", &source}})
        {
            if (!ReadText(font, field, out) || out->empty())
                return Fail(error, path + "." + field + ": expected a text");
        }
        std::int32_t size = 0, width = 0, height = 0;
        if (!ReadInt(font, "size", &size) || size < 4 || size > 256)
            return Fail(error, path + ".size: expected a pixel size of 4 to 256");
        if (!ReadInt(font, "width", &width) || !ReadInt(font, "height", &height) || width < 1 || height < 1 ||
            width > 4096 || height > 4096)
            return Fail(error, path + ".width: expected a width and height of 1 to 4096");
        Baked baked;
        std::string reason;
        if (!Bake(source, size, width, height, &baked, &reason))
            return Fail(error, path + reason);

        PrefabObjects::Writer writer(a, added, file, key);
        // White, with the coverage as alpha; the texture's rows run from the bottom.
        Json pixels(rapidjson::kArrayType);
        // The largest texture needs 4096 * 4096 * 4 = 67108864 values, which fits a 32-bit
        // SizeType. Reserving once avoids regrowing the array, whose outgrown blocks the pool
        // allocator would not give back.
        pixels.Reserve(rapidjson::SizeType(std::size_t(width) * std::size_t(height) * 4), a);
        // The baked image starts at the top, so its last row is written first: for a height of 4
        // the order is 3, 2, 1, 0. The glyph records keep their y from the top.
        for (std::int32_t row = height - 1; row >= 0; --row)
            for (std::int32_t x = 0; x < width; ++x)
            {
                pixels.PushBack(255, a).PushBack(255, a).PushBack(255, a);
                pixels.PushBack(int(baked.coverage[std::size_t(row) * std::size_t(width) + std::size_t(x)]), a);
            }
        // The glyphs are drawn at the size they were rasterised at: read
        // texel for texel, they stay as FreeType drew them.
        writer.AddTexturedObject(name, width, height, std::move(pixels), shader, "Font", true);
        {
            Json glyphs(rapidjson::kArrayType);
            for (const Glyph& g : baked.glyphs)
            {
                Json record(rapidjson::kObjectType);
                record.AddMember("index", g.code, a);
                record.AddMember("x", g.x, a);
                record.AddMember("y", g.y, a);
                record.AddMember("width", g.width, a);
                record.AddMember("height", g.height, a);
                record.AddMember("offsetX", g.offsetX, a);
                record.AddMember("offsetY", g.offsetY, a);
                record.AddMember("advance", g.advance, a);
                record.AddMember("channel", 0, a);
                Json kerning(rapidjson::kArrayType);
                for (std::int32_t v : g.kerning)
                    kerning.PushBack(v, a);
                record.AddMember("kerning", kerning, a);
                glyphs.PushBack(record, a);
            }
            Json data(rapidjson::kObjectType);
            data.AddMember("charSize", size, a);
            data.AddMember("baseOffset", baked.ascender, a);
            data.AddMember("texWidth", width, a);
            data.AddMember("texHeight", height, a);
            data.AddMember("glyphs", glyphs, a);
            Json fields = writer.BehaviourFields(script);
            fields.AddMember("mUVRect", writer.Numbers({0.0, 0.0, 1.0, 1.0}), a);
            fields.AddMember("mFontData", data, a);
            writer.Add(key + "Font", "MonoBehaviour", std::move(fields));
        }
    }
    // PushBack moves each value and leaves a null in added. Nothing after this point can fail, so
    // an error never leaves half of the fonts in the description.
    Json& objects = description["objects"];
    for (rapidjson::SizeType i = 0; i < added.Size(); ++i)
        objects.PushBack(added[i], a);
    // Removed last, because fonts refers to this member until here. Without the list, a second
    // call does nothing.
    description.RemoveMember("fonts");
    return true;
}
