/*
 * Turns each entry of the description's "atlases" list into drawn pixels and prefab objects.
 * ExpandAtlases drives the work: every sprite is drawn into its own buffer from signed distances,
 * the buffers are given places in rows, and then they are copied with their aprons into one
 * texture. Packing must come before copying, because the copy reads the x and y that packing
 * stores in each image. New objects gather in a separate list and join the description only after
 * the last atlas has succeeded, so an error leaves the description as it was.
 */
#include "Tools/DataBuilder/AtlasStep.h"

#include "Tools/DataBuilder/PrefabObjects.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
using Json = rapidjson::Value;
using PrefabObjects::Fail;
using PrefabObjects::ReadInt;
using PrefabObjects::ReadText;

// Coverage of a pixel by a shape given as a signed distance (negative
// inside), smoothed over one pixel so edges are not jagged.
float Coverage(float distance)
{
    // A pixel centre exactly on the edge (distance 0) gets 0.5; from half a pixel inside (-0.5) it
    // is fully covered, and from half a pixel outside it gets nothing.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Distance to a box of half size (hx, hy) with rounded corners of radius r,
// from a point relative to the box's centre.
float RoundedBoxDistance(float px, float py, float hx, float hy, float r)
{
    // qx and qy measure from the inner box, the one left when r is taken off each side. With hx =
    // hy = 8 and r = 2, the corner pixel (7.5, 7.5) gives 1.5 and 1.5, so the distance is 2.12 - 2
    // = 0.12 and its coverage is about 0.38.
    const float qx = std::fabs(px) - (hx - r);
    const float qy = std::fabs(py) - (hy - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside the inner box the hypot term counts; inside it that term is 0, and the larger of the
    // two negative values gives the depth to the nearest side.
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Distance to the segment from (ax, ay) to (bx, by), less half its width.
float StrokeDistance(float px, float py, float ax, float ay, float bx, float by, float halfWidth)
{
    const float dx = bx - ax, dy = by - ay;
    // t is the nearest point along the segment, held to 0..1 so that the ends are round. The
    // division needs a segment with length; the icons' segments scale with s, which is above 0 for
    // an image of at least one pixel.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy) - halfWidth;
}

// The icons, drawn inside the image with a margin of an eighth of its size
// (hx, hy: half the image). Negative inside; a large distance for a shape
// not an icon's.
bool IconDistance(const std::string& shape, float px, float py, float hx, float hy, float* distance)
{
    // For a 64 x 64 image hx is 32, so s is 24 and 8 pixels stay free on each side. The stroke
    // below is used as a half width, here 5.28, and is at least 1 so that small icons do not
    // vanish.
    const float s = std::min(hx, hy) * 0.75f;
    const float stroke = std::max(1.0f, s * 0.22f);
    if (shape == "play")
    {
        // A triangle pointing right: the larger of its three edge distances.
        const float edgeLeft = -s * 0.7f - px;
        // The slanted edges are the lines x + 2y = s and x - 2y = s, which meet at the tip (s, 0).
        // n scales them to pixel distances; without it the smoothed edge would have the wrong
        // width.
        const float n = 1.0f / std::hypot(1.0f, 2.0f);
        const float edgeTop = (px * 1.0f + py * 2.0f - s) * n;
        const float edgeBottom = (px * 1.0f - py * 2.0f - s) * n;
        *distance = std::max({edgeLeft, edgeTop, edgeBottom});
    }
    else if (shape == "pause")
    {
        // Taking the absolute value of px mirrors one bar to both sides, each from 0.23 s to 0.67
        // s away from the centre.
        const float bar = RoundedBoxDistance(std::fabs(px) - s * 0.45f, py, s * 0.22f, s, 1.0f);
        *distance = bar;
    }
    else if (shape == "plus")
        *distance = std::min(RoundedBoxDistance(px, py, s, stroke, 1.0f), RoundedBoxDistance(px, py, stroke, s, 1.0f));
    else if (shape == "cross")
        *distance = std::min(StrokeDistance(px, py, -s, -s, s, s, stroke), StrokeDistance(px, py, -s, s, s, -s, stroke));
    else if (shape == "chevronLeft" || shape == "chevronRight")
    {
        // One chevron is described, with its tip on the left at -0.45 s; negating x mirrors it to
        // point right.
        const float x = shape == "chevronLeft" ? px : -px;
        *distance = std::min(StrokeDistance(x, py, -s * 0.45f, 0.0f, s * 0.45f, s, stroke),
                             StrokeDistance(x, py, -s * 0.45f, 0.0f, s * 0.45f, -s, stroke));
    }
    else
        return false;
    return true;
}
}

bool DrawAtlasImage(const Json& sprite, AtlasImage* image, std::string* error)
{
    // Fills the image in two stages: every field is checked first, then one loop works out an
    // alpha for each pixel. A failure can leave the image partly filled, so the caller must drop
    // it. The reasons begin with the field's name, because the caller puts the sprite's path in
    // front.
    if (!sprite.IsObject())
        return Fail(error, ": expected an object");
    std::string shape;
    if (!ReadText(sprite, "name", &image->name) || image->name.empty())
        return Fail(error, ".name: expected a text");
    if (!ReadText(sprite, "shape", &shape))
        return Fail(error, ".shape: expected a text");
    // The upper limit is checked before the pixels are allocated and keeps one image to at most
    // 4096 x 4096 x 4 bytes.
    if (!ReadInt(sprite, "width", &image->width) || !ReadInt(sprite, "height", &image->height) || image->width < 1 ||
        image->height < 1 || image->width > 4096 || image->height > 4096)
        return Fail(error, ".width: expected a width and height of 1 to 4096");
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    if (sprite.HasMember("color"))
    {
        const Json& c = sprite["color"];
        if (!c.IsArray() || c.Size() != 4)
            return Fail(error, ".color: expected four numbers");
        for (rapidjson::SizeType i = 0; i < 4; ++i)
        {
            if (!c[i].IsNumber())
                return Fail(error, ".color: expected four numbers");
            // Values out of range are pulled in rather than refused, so that the rounding below
            // always gives a number that fits a byte.
            colour[i] = std::clamp(float(c[i].GetDouble()), 0.0f, 255.0f);
        }
    }
    if (sprite.HasMember("border"))
    {
        const Json& b = sprite["border"];
        if (!b.IsArray() || b.Size() != 4)
            return Fail(error, ".border: expected four numbers");
        for (rapidjson::SizeType i = 0; i < 4; ++i)
        {
            if (!b[i].IsInt() || b[i].GetInt() < 0)
                return Fail(error, ".border: expected four numbers");
            image->border[i] = b[i].GetInt();
        }
        // The border's order is left, bottom, right, top, so entries 0 and 2 share the width and
        // entries 1 and 3 the height. Borders that exactly fill the image are accepted.
        if (image->border[0] + image->border[2] > image->width || image->border[1] + image->border[3] > image->height)
            return Fail(error, ".border: wider than the image");
    }
    float radius = 0.0f;
    if (sprite.HasMember("radius"))
    {
        if (!sprite["radius"].IsNumber())
            return Fail(error, ".radius: expected a number");
        radius = std::max(0.0f, float(sprite["radius"].GetDouble()));
    }

    const float w = float(image->width), h = float(image->height);
    const float hx = w * 0.5f, hy = h * 0.5f;
    // A radius above half the shorter side would make the inner box of RoundedBoxDistance negative
    // in size; at the limit the short sides become half circles.
    radius = std::min({radius, hx, hy});
    // Outlines are as wide as the left border, but at least one pixel, so a frame or ring without
    // a border still shows.
    const float line = float(std::max(1, image->border[0]));
    image->rgba.assign(std::size_t(image->width) * std::size_t(image->height) * 4, 0);
    for (std::int32_t row = 0; row < image->height; ++row)
    {
        for (std::int32_t column = 0; column < image->width; ++column)
        {
            // The pixel's centre relative to the image's centre, y up.
            const float px = float(column) + 0.5f - hx;
            const float py = hy - (float(row) + 0.5f);
            float alpha = 1.0f;
            if (shape == "box")
                alpha = 1.0f;
            else if (shape == "roundedBox")
                alpha = Coverage(RoundedBoxDistance(px, py, hx, hy, radius));
            else if (shape == "frame")
            {
                // The outline is what lies inside the outer edge and outside the same edge moved
                // inwards by line. With a line of 2, d = -1 gives full alpha, while d = -3 gives
                // Coverage(1) = 0.
                const float d = RoundedBoxDistance(px, py, hx, hy, radius);
                alpha = std::min(Coverage(d), Coverage(-d - line));
            }
            else if (shape == "disc" || shape == "ring")
            {
                // The point is scaled to a unit circle and back by the shorter half side, so an
                // image that is not square gets an ellipse touching all four sides.
                const float d = std::hypot(px / hx, py / hy) * std::min(hx, hy) - std::min(hx, hy);
                alpha = shape == "disc" ? Coverage(d) : std::min(Coverage(d), Coverage(-d - line));
            }
            else if (shape == "gradient")
                alpha = 1.0f - (float(image->height - 1 - row) + 0.5f) / h;
            else if (float d = 0.0f; IconDistance(shape, px, py, hx, hy, &d))
                alpha = Coverage(d);
            else
                return Fail(error, ".shape: unknown shape " + shape);
            std::uint8_t* out = &image->rgba[(std::size_t(row) * std::size_t(image->width) + std::size_t(column)) * 4];
            out[0] = std::uint8_t(std::lround(colour[0]));
            out[1] = std::uint8_t(std::lround(colour[1]));
            out[2] = std::uint8_t(std::lround(colour[2]));
            // Only alpha carries the shape; the colour is written in full even where alpha is 0,
            // so filtering at an edge does not blend towards black.
            out[3] = std::uint8_t(std::lround(colour[3] * alpha));
        }
    }
    return true;
}

bool PackAtlasImages(std::vector<AtlasImage>& images, std::int32_t width, std::int32_t height)
{
    // Indices are sorted instead of the images, so the caller's list keeps the description's order
    // for the sprite records. The stable sort makes the layout repeatable for images of equal
    // height.
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return images[a].height > images[b].height; });
    // Each image takes a cell one apron wider on every side.
    constexpr std::int32_t kCell = 2 * kAtlasApron;
    std::int32_t x = 0, y = 0, rowHeight = 0;
    for (std::size_t index : order)
    {
        AtlasImage& image = images[index];
        // The check for x > 0 keeps an image too wide for an empty row from opening another one;
        // it reaches the test below and fails. In a texture 64 wide, images of 30 x 20, 30 x 10
        // and 10 x 10 land at (1, 1), (33, 1) and (1, 23).
        if (x > 0 && x + image.width + kCell > width)
        {
            x = 0;
            y += rowHeight + kCell;
            rowHeight = 0;
        }
        if (x + image.width + kCell > width || y + image.height + kCell > height)
            return false;
        // The stored place is that of the image itself, past its apron, so the sprite records can
        // use it directly.
        image.x = x + kAtlasApron;
        image.y = y + kAtlasApron;
        x += image.width + kCell;
        rowHeight = std::max(rowHeight, image.height);
    }
    return true;
}

void CopyAtlasImage(const AtlasImage& image, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& pixels)
{
    // The apron repeats the image's edge, so a filtered read at its edge
    // blends the image with itself.
    for (std::int32_t row = -kAtlasApron; row < image.height + kAtlasApron; ++row)
    {
        // Rows and columns in the apron are held to the nearest edge pixel of the image: row -1
        // reads row 0, and a corner of the apron reads the image's corner.
        const std::int32_t fromRow = std::clamp(row, 0, image.height - 1);
        const std::int32_t toRow = image.y + row;
        if (toRow < 0 || toRow >= height)
            continue;
        for (std::int32_t column = -kAtlasApron; column < image.width + kAtlasApron; ++column)
        {
            const std::int32_t toColumn = image.x + column;
            if (toColumn < 0 || toColumn >= width)
                continue;
            const std::int32_t fromColumn = std::clamp(column, 0, image.width - 1);
            // Image rows count from the top and texture rows from the bottom, so the target row is
            // flipped: in a texture 64 high, row 0 from the top is stored as row 63.
            std::copy_n(&image.rgba[(std::size_t(fromRow) * std::size_t(image.width) + std::size_t(fromColumn)) * 4], 4,
                        &pixels[(std::size_t(height - 1 - toRow) * std::size_t(width) + std::size_t(toColumn)) * 4]);
        }
    }
}

bool ExpandAtlases(rapidjson::Document& description, std::string* error)
{
    if (!description.IsObject() || !description.HasMember("atlases"))
        return true;
    rapidjson::Document::AllocatorType& a = description.GetAllocator();
    const Json& atlases = description["atlases"];
    if (!atlases.IsArray())
        return Fail(error, "atlases: expected a list");
    if (!description.HasMember("objects") || !description["objects"].IsArray())
        return Fail(error, "objects: expected a list");

    // Collected apart from "objects", with values from the document's own allocator, so they can
    // be moved into it at the end without a copy.
    Json added(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < atlases.Size(); ++i)
    {
        const std::string path = "atlases[" + std::to_string(i) + "]";
        const Json& atlas = atlases[i];
        if (!atlas.IsObject())
            return Fail(error, path + ": expected an object");
        std::string key, file, name, shader, script;
        std::int32_t width = 0, height = 0;
        // These five texts are all required and must not be empty; the loop reads each into its
        // variable and names the field in the error.
        for (const auto& [field, out] : {std::pair{"key", &key}, std::pair{"file", &file}, std::pair{"name", &name},
                                         std::pair{"shader", &shader}, std::pair{"script", &script}})
        {
            if (!ReadText(atlas, field, out) || out->empty())
                return Fail(error, path + "." + field + ": expected a text");
        }
        if (!ReadInt(atlas, "width", &width) || !ReadInt(atlas, "height", &height) || width < 1 || height < 1 ||
            width > 4096 || height > 4096)
            return Fail(error, path + ".width: expected a width and height of 1 to 4096");
        if (!atlas.HasMember("sprites") || !atlas["sprites"].IsArray())
            return Fail(error, path + ".sprites: expected a list");

        std::vector<AtlasImage> images;
        const Json& sprites = atlas["sprites"];
        for (rapidjson::SizeType s = 0; s < sprites.Size(); ++s)
        {
            AtlasImage image;
            std::string reason;
            if (!DrawAtlasImage(sprites[s], &image, &reason))
                return Fail(error, path + ".sprites[" + std::to_string(s) + "]" + reason);
            images.push_back(std::move(image));
        }
        if (!PackAtlasImages(images, width, height))
            return Fail(error, path + ".sprites: the images do not fit in " + std::to_string(width) + " x " +
                                   std::to_string(height));

        std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
        for (const AtlasImage& image : images)
            CopyAtlasImage(image, width, height, pixels);

        PrefabObjects::Writer writer(a, added, file, key);
        Json data(rapidjson::kArrayType);
        // The pixels become one JSON number per byte, four for each pixel. Reserving avoids
        // regrowth, whose old blocks the document's pool allocator would keep until the document
        // ends.
        data.Reserve(rapidjson::SizeType(pixels.size()), a);
        for (std::uint8_t byte : pixels)
            data.PushBack(int(byte), a);
        writer.AddTexturedObject(name, width, height, std::move(data), shader, "Atlas");
        {
            Json records(rapidjson::kArrayType);
            for (const AtlasImage& image : images)
            {
                Json record(rapidjson::kObjectType);
                // The records hold places counted from the texture's top, unlike the pixel data,
                // whose rows run from the bottom. Border entries 1 and 3 are the bottom and the
                // top.
                record.AddMember("name", writer.Text(image.name), a);
                record.AddMember("x", image.x, a);
                record.AddMember("y", image.y, a);
                record.AddMember("width", image.width, a);
                record.AddMember("height", image.height, a);
                record.AddMember("borderLeft", image.border[0], a);
                record.AddMember("borderRight", image.border[2], a);
                record.AddMember("borderTop", image.border[3], a);
                record.AddMember("borderBottom", image.border[1], a);
                records.PushBack(record, a);
            }
            Json fields = writer.BehaviourFields(script);
            fields.AddMember("mSprites", records, a);
            fields.AddMember("mPixelSize", 1.0, a);
            writer.Add(key + "Atlas", "MonoBehaviour", std::move(fields));
        }
    }
    // PushBack moves each value, leaving a null behind in added. From here on nothing can fail,
    // and removing "atlases" matters because DataBuild::Plan refuses members it does not know.
    Json& objects = description["objects"];
    for (rapidjson::SizeType i = 0; i < added.Size(); ++i)
        objects.PushBack(added[i], a);
    description.RemoveMember("atlases");
    return true;
}
