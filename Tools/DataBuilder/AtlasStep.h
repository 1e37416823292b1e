#pragma once
// The builder's atlas step: the description's "atlases" list turned into
// ordinary objects before the build plans them. Each atlas names its images
// by shape; the step draws them in code, packs them into one RGBA texture
// and writes the objects of an atlas prefab: the texture, a material over
// it, and a game object with its transform and the toolkit's atlas
// component holding one record per image.
//
// An atlas entry:
//   "key": the prefab's game object; the other objects take this key with
//          "Texture", "Material", "Transform" and "Atlas" appended.
//   "file": the data file of all five; "name": the objects' names.
//   "shader": the key of the material's shader; "script": the key of the
//          atlas component's MonoScript.
//   "width", "height": the texture size in pixels.
//   "sprites": list of {"name", "shape", "width", "height", "color" (four
//          numbers 0..255), optional "border" [left, bottom, right, top]
//          and "radius"}. Shapes: "box" (solid), "roundedBox" (corners of
//          the radius), "frame" (a rounded outline one border wide),
//          "disc" (a circle filling the image), "ring" (a circle's outline
//          of the border's left width), "gradient" (the colour fading to
//          transparent from bottom to top); the icons "play" (a triangle
//          pointing right), "pause" (two bars), "plus", "cross",
//          "chevronLeft" and "chevronRight", drawn a stroke wide inside
//          an eighth of the image's size from its edges.
// Images are packed in rows, tallest first, each with an apron of
// kAtlasApron pixels that repeat its edge: a sprite drawn larger than its image
// is filtered across its edge, and reads there its own pixels, not a
// neighbour's or the texture's empty space.
// Errors name the place ("atlases[0].sprites[2].shape: unknown shape") and
// change nothing. One thread.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

// One drawn image: RGBA, rows from the top.
struct AtlasImage
{
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t border[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> rgba;
    // Where packing put it, rows counted from the texture's top.
    std::int32_t x = 0;
    std::int32_t y = 0;
};

constexpr std::int32_t kAtlasApron = 1;

// Draws one image from its description; false with a reason for an
// unknown shape or a bad size.
[[nodiscard]] bool DrawAtlasImage(const rapidjson::Value& sprite, AtlasImage* image, std::string* error);
// Places the images, each with its apron, in a width x height texture;
// false when they do not fit.
[[nodiscard]] bool PackAtlasImages(std::vector<AtlasImage>& images, std::int32_t width, std::int32_t height);
// Writes an image and its apron at its place in RGBA pixels whose rows run
// from the texture's bottom.
void CopyAtlasImage(const AtlasImage& image, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& pixels);

// Replaces "atlases" by the objects it stands for, appended to "objects".
[[nodiscard]] bool ExpandAtlases(rapidjson::Document& description, std::string* error);
