#pragma once
// The builder's font step: the description's "fonts" list turned into
// ordinary objects before the build plans them. Each entry names a font
// face file; the step rasterises printable ASCII at one pixel size with
// FreeType into a white texture whose alpha is the glyphs' coverage, and
// writes the objects of a bitmap-font prefab: the texture, a material over
// it, and a game object with its transform and the toolkit's font
// component holding the glyph records and the face's kerning between
// letters.
//
// A font entry:
//   "key": the prefab's game object; the other objects take this key with
//          "Texture", "Material", "Transform" and "Font" appended.
//   "file": the data file of all five; "name": the objects' names.
//   "shader": the key of the material's shader; "script": the key of the
//          font component's MonoScript.
//   "source": the face file; "size": the pixel size (4 to 256);
//   "width", "height": the texture size in pixels.
// Glyphs are packed in rows, one transparent pixel apart; glyph records
// count rows from the texture's top. The texture is point filtered. Errors name the place
// ("fonts[0].source: cannot read the face") and change nothing. One thread.

#include <rapidjson/document.h>

#include <string>

// Replaces "fonts" by the objects it stands for, appended to "objects".
[[nodiscard]] bool ExpandFonts(rapidjson::Document& description, std::string* error);
