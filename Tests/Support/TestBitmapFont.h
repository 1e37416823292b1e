#pragma once
// Bitmap fonts for the toolkit's text tests, built in code on a new object
// of the headless scene (UiTestScene).
//
// The block font has whole-number metrics so layouts come out exact:
// printable ASCII advances kLetterAdvance, the space kSpaceAdvance, the
// wide characters (U+3042, U+4E00, U+4E8C) kWideAdvance; every glyph is a
// solid block kBlockWidth wide and kCharSize high, one pixel right of the
// pen. Kerning: 'V' after 'A' by kKernAV, 'o' after 'T' by kKernTo.
//
// The baked font is DejaVu Sans from the system's fonts, rasterised by
// FreeType at the asked pixel size into a texture of its own, with the
// face's kerning between ASCII letters.

#include "App/UIToolkit/Text/UIFont.h"

#include <cstdint>

namespace TestBitmapFont
{
    constexpr std::int32_t kCharSize = 16;
    constexpr std::int32_t kLetterAdvance = 15;
    constexpr std::int32_t kSpaceAdvance = 6;
    constexpr std::int32_t kWideAdvance = 16;
    constexpr std::int32_t kBlockWidth = 13;
    constexpr std::int32_t kKernAV = -3;
    constexpr std::int32_t kKernTo = -2;
    constexpr char16_t kWideCharacters[] = {u'\u3042', u'\u4E00', u'\u4E8C'};

    Scripting::Ref<UIFont> NewBlockFont(const char* objectName);

    // A material over the texture: the toolkit's "Loom/Text" where the scene
    // baked the app's shaders, else a minimal shader made here.
    Scripting::Ref<OrvanEngine::Material> NewMaterial(Scripting::Ref<OrvanEngine::Texture2D> texture);

    // Where the system keeps the face; the baked font is null without it.
    constexpr char kDejaVuPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Scripting::Ref<UIFont> NewDejaVuFont(const char* objectName, std::int32_t pixelSize);
}
