/*
 * Writes TrueType files byte by byte in memory, so a test knows the exact shape and metrics of
 * each glyph. MakeTables turns one face into its binary tables, keyed by tag, and WriteDirectory
 * lists them with absolute offsets while it gathers their bytes in a separate buffer. A single
 * font is one directory followed by that buffer; a collection is a header, a directory for each
 * face and then one buffer for the whole file. The directory sizes must therefore be known before
 * the first offset is written.
 */
#include "Tests/Support/TtfBuilder.h"

#include <algorithm>
#include <map>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Big-endian, as the font format wants: 0x1234 goes out as 12 34. Bits above the low sixteen are
// dropped, so signed values are cast to 16 bits by the caller and keep their two's complement
// form.
void U16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void U32(Bytes& b, std::uint32_t v)
{
    U16(b, v >> 16);
    U16(b, v & 0xFFFF);
}
// Pads to a multiple of four counted from the start of the buffer, so it aligns file offsets only
// where the buffer itself starts on a multiple of four.
void Pad4(Bytes& b)
{
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Reads exactly four characters. The cast to an unsigned byte comes before the shift, so that a
// negative char cannot spread its sign over the other bytes.
std::uint32_t Tag(const char* t)
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

using Tables = std::map<std::uint32_t, Bytes>;  // ordered by tag, as the directory wants

Tables MakeTables(const TtfFace& face)
{
    std::vector<TtfGlyph> glyphs = face.glyphs;
    // Glyph ids follow this order, and the loops below for outlines, metrics and the character map
    // rely on it alike. The map also needs its codes ascending, whatever order the caller added
    // them in.
    std::sort(glyphs.begin(), glyphs.end(), [](const TtfGlyph& a, const TtfGlyph& b) { return a.code < b.code; });
    const std::uint32_t glyphCount = std::uint32_t(glyphs.size()) + 1;  // glyph 0 is the empty .notdef
    Tables tables;

    Bytes glyf;
    Bytes loca;
    // The table holds one offset more than there are glyphs: these two zeros are the start and end
    // of .notdef, and each glyph then adds its own end, which is also the next one's start.
    U32(loca, 0);  // .notdef has no outline: it starts and ends at 0
    U32(loca, 0);
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint16_t advanceMax = 0;
    for (const TtfGlyph& g : glyphs)
    {
        advanceMax = std::max(advanceMax, g.advance);
        // A glyph without area, such as the space, writes no outline. Its start and end offsets
        // are then equal, which marks it blank, but its advance still counts.
        if (g.xMax > g.xMin && g.yMax > g.yMin)
        {
            xMin = std::min(xMin, g.xMin);
            yMin = std::min(yMin, g.yMin);
            xMax = std::max(xMax, g.xMax);
            yMax = std::max(yMax, g.yMax);
            U16(glyf, 1);
            U16(glyf, std::uint16_t(g.xMin));
            U16(glyf, std::uint16_t(g.yMin));
            U16(glyf, std::uint16_t(g.xMax));
            U16(glyf, std::uint16_t(g.yMax));
            // End points are given by index, so four points end at 3.
            U16(glyf, 3);  // the contour ends at point 3
            U16(glyf, 0);  // no instructions
            for (int i = 0; i < 4; ++i)
                glyf.push_back(0x01);  // on curve, 16-bit deltas
            // Clockwise: (x0,y0) (x0,y1) (x1,y1) (x1,y0).
            const std::int16_t xs[4] = {g.xMin, g.xMin, g.xMax, g.xMax};
            const std::int16_t ys[4] = {g.yMin, g.yMax, g.yMax, g.yMin};
            std::int16_t last = 0;
            for (std::int16_t x : xs)
            {
                // Coordinates are stored as steps from the point before, the first from zero: x
                // values 50, 50, 250, 250 go out as 50, 0, 200, 0.
                U16(glyf, std::uint16_t(std::int16_t(x - last)));
                last = x;
            }
            last = 0;
            for (std::int16_t y : ys)
            {
                U16(glyf, std::uint16_t(std::int16_t(y - last)));
                last = y;
            }
            // An outline takes 10 + 2 + 2 + 4 + 16 = 34 bytes and is padded to 36. The offset is
            // written after the padding, so the next outline starts aligned.
            Pad4(glyf);
        }
        U32(loca, std::uint32_t(glyf.size()));
    }
    tables[Tag("glyf")] = glyf;
    tables[Tag("loca")] = loca;

    Bytes head;
    U32(head, 0x00010000);
    U32(head, 0x00010000);
    U32(head, 0);
    U32(head, 0x5F0F3CF5);
    U16(head, 0x000B);
    U16(head, face.unitsPerEm);
    for (int i = 0; i < 4; ++i)
        U32(head, 0);  // created, modified
    U16(head, std::uint16_t(xMin));
    U16(head, std::uint16_t(yMin));
    U16(head, std::uint16_t(xMax));
    U16(head, std::uint16_t(yMax));
    // Bit 0 is bold and bit 1 italic, so a bold italic face stores 3.
    U16(head, (face.bold ? 1 : 0) | (face.italic ? 2 : 0));
    U16(head, 8);
    U16(head, 2);
    U16(head, 1);  // long offsets
    U16(head, 0);
    tables[Tag("head")] = head;

    Bytes hhea;
    U32(hhea, 0x00010000);
    U16(hhea, std::uint16_t(face.ascender));
    U16(hhea, std::uint16_t(face.descender));
    U16(hhea, std::uint16_t(face.lineGap));
    U16(hhea, advanceMax);
    U16(hhea, 0);
    U16(hhea, 0);
    U16(hhea, std::uint16_t(xMax));
    U16(hhea, 1);
    U16(hhea, 0);
    U16(hhea, 0);
    for (int i = 0; i < 4; ++i)
        U16(hhea, 0);
    U16(hhea, 0);
    // As many full metrics as glyphs, so hmtx must hold an advance and a left bearing for each
    // one, .notdef included.
    U16(hhea, glyphCount);
    tables[Tag("hhea")] = hhea;

    Bytes maxp;
    U32(maxp, 0x00010000);
    U16(maxp, glyphCount);
    U16(maxp, 4);
    U16(maxp, 1);
    U16(maxp, 0);
    U16(maxp, 0);
    U16(maxp, 2);
    for (int i = 0; i < 8; ++i)
        U16(maxp, 0);
    tables[Tag("maxp")] = maxp;

    Bytes hmtx;
    U16(hmtx, 0);
    U16(hmtx, 0);
    for (const TtfGlyph& g : glyphs)
    {
        U16(hmtx, g.advance);
        U16(hmtx, std::uint16_t(g.xMin));
    }
    tables[Tag("hmtx")] = hmtx;

    Bytes cmap;
    U16(cmap, 0);
    U16(cmap, 1);
    U16(cmap, 3);
    U16(cmap, 10);
    U32(cmap, 12);
    U16(cmap, 12);
    U16(cmap, 0);
    // The subtable's own length: a 16-byte header and 12 bytes for each group, so 95 glyphs give
    // 1156.
    U32(cmap, std::uint32_t(16 + 12 * glyphs.size()));
    U32(cmap, 0);
    U32(cmap, std::uint32_t(glyphs.size()));
    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        U32(cmap, glyphs[i].code);
        U32(cmap, glyphs[i].code);
        // Each group covers a single code. Ids start at 1 because .notdef holds 0 and has no entry
        // here.
        U32(cmap, std::uint32_t(i + 1));
    }
    tables[Tag("cmap")] = cmap;

    if (!face.family.empty())
    {
        const std::string full = face.family + " " + face.style;
        std::string postscript = face.family + "-" + face.style;
        // A PostScript name may not contain spaces: "Test Rect" in "Regular" becomes
        // "TestRect-Regular".
        postscript.erase(std::remove(postscript.begin(), postscript.end(), ' '), postscript.end());
        const std::pair<int, std::string> names[] = {{1, face.family}, {2, face.style}, {4, full}, {6, postscript}};
        Bytes storage;
        Bytes name;
        U16(name, 0);
        U16(name, 4);
        // Where the strings start: a 6-byte header and four 12-byte records, 54 bytes. A name
        // added to the list above must change the 4 here and in the count.
        U16(name, 6 + 12 * 4);
        for (const auto& entry : names)
        {
            U16(name, 3);
            U16(name, 1);
            U16(name, 0x409);
            U16(name, std::uint16_t(entry.first));
            U16(name, std::uint16_t(entry.second.size() * 2));
            // The string's offset is the storage size before its characters are added. Each char
            // becomes one 16-bit unit, hence the doubled length; this suits ASCII names, not
            // multi-byte UTF-8.
            U16(name, std::uint16_t(storage.size()));
            for (char c : entry.second)
                U16(storage, std::uint8_t(c));
        }
        name.insert(name.end(), storage.begin(), storage.end());
        tables[Tag("name")] = name;
    }
    return tables;
}

// The table directory at offset base of the file, tables laid out from
// dataOffset on (absolute offsets, as collections need).
void WriteDirectory(Bytes& out, const Tables& tables, std::uint32_t dataOffset, Bytes& data)
{
    const std::uint16_t count = std::uint16_t(tables.size());
    std::uint16_t power = 1, log2 = 0;
    // Finds the largest power of two not above the table count, for the directory's binary search
    // fields. Eight tables give 8 and 3, so 128, 3 and 0 are written; seven, without names, give 4
    // and 2, so 64, 2 and 48.
    while (power * 2 <= count)
    {
        power *= 2;
        ++log2;
    }
    U32(out, 0x00010000);
    U16(out, count);
    U16(out, power * 16);
    U16(out, log2);
    U16(out, count * 16 - power * 16);
    for (const auto& [tag, bytes] : tables)
    {
        U32(out, tag);
        U32(out, 0);
        // Taken before the table's bytes are appended, so it points at their start. In a
        // collection data already holds the earlier faces' tables, and the offset counts past
        // them.
        U32(out, dataOffset + std::uint32_t(data.size()));
        U32(out, std::uint32_t(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
        Pad4(data);
    }
}
} // namespace

// Sizes vary with the code so that neighbouring letters differ. 'A' (65) has 65 % 7 = 2 and 65 % 5
// = 0: 200 wide, 400 high, from x 50 to 250, with an advance of 300 that leaves 50 units free on
// each side.
TtfFace MakeRectangleFace(const std::string& family)
{
    TtfFace face;
    face.family = family;
    for (std::uint32_t code = 33; code < 127; ++code)
    {
        TtfGlyph g;
        g.code = code;
        const std::int16_t width = std::int16_t(100 + (code % 7) * 50);
        g.xMin = 50;
        g.yMin = 0;
        g.xMax = std::int16_t(50 + width);
        g.yMax = std::int16_t(400 + (code % 5) * 80);
        g.advance = std::uint16_t(width + 100);
        face.glyphs.push_back(g);
    }
    TtfGlyph space;
    space.code = 32;
    space.advance = 300;
    face.glyphs.push_back(space);
    return face;
}

std::vector<std::uint8_t> BuildTrueTypeFont(const TtfFace& face)
{
    const Tables tables = MakeTables(face);
    Bytes out;
    Bytes data;
    // The tables start right after the 12-byte header and 16 bytes for each entry: 140 with eight
    // tables.
    WriteDirectory(out, tables, std::uint32_t(12 + 16 * tables.size()), data);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> BuildTrueTypeCollection(const std::vector<TtfFace>& faces)
{
    std::vector<Tables> all;
    // Sums the collection header and the directories to find where table data begins. Two faces of
    // eight tables give 20 + 140 + 140 = 300, with their directories at 20 and 160.
    std::uint32_t headerSize = 12 + 4 * std::uint32_t(faces.size());
    for (const TtfFace& face : faces)
    {
        all.push_back(MakeTables(face));
        headerSize += 12 + 16 * std::uint32_t(all.back().size());
    }
    Bytes out;
    U32(out, Tag("ttcf"));
    U32(out, 0x00010000);
    U32(out, std::uint32_t(faces.size()));
    std::uint32_t directory = 12 + 4 * std::uint32_t(faces.size());
    for (const Tables& tables : all)
    {
        U32(out, directory);
        directory += 12 + 16 * std::uint32_t(tables.size());
    }
    Bytes data;
    // Same order as the offsets written above, since each directory has to land exactly where its
    // offset says.
    for (const Tables& tables : all)
        WriteDirectory(out, tables, headerSize, data);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
