/*
 * Builds bitmap fonts in memory in two ways. NewBlockFont gives fixed metrics on a plain grid, for
 * checks where layout can be worked out by hand; NewDejaVuFont rasterises real glyphs with
 * FreeType and packs them into a texture. Both fill the font's glyph records and then hand their
 * texture to NewMaterial, which finds or makes a text shader.
 */
#include "Tests/Support/TestBitmapFont.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/UiTestScene.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace TestBitmapFont
{
    namespace
    {
        // For the block font this is a grid of 16 by 16 cells, each 16 pixels wide, so cell
        // numbers run from 0 to 255.
        constexpr std::int32_t kTexSize = 256;

        Ref<BitmapGlyph> Block(const Ref<UIFont>& font, std::int32_t code, std::int32_t cell, std::int32_t advance)
        {
            Ref<BitmapGlyph> glyph = font->mFontData->FindGlyph(code, true);
            // Cell 65, the letter A, lands at x 16 and y 64.
            glyph->x = (cell % 16) * 16;
            glyph->y = (cell / 16) * 16;
            // A glyph that advances no further than a space gets an empty rectangle: it moves the
            // pen but has nothing to draw.
            glyph->width = advance > kSpaceAdvance ? kBlockWidth : 0;
            glyph->height = advance > kSpaceAdvance ? kCharSize : 0;
            glyph->offsetX = 1;
            glyph->offsetY = 0;
            glyph->advance = advance;
            return glyph;
        }
    }

    Ref<Material> NewMaterial(Ref<Texture2D> texture)
    {
        // A scene that draws through the engine has the toolkit's own text
        // shader; the others get a stand-in of the same properties.
        Ref<OrvanEngine::Shader> wrapper = OrvanEngine::Shader::Find(Scripting::NewString("Loom/Text"));
        if (!OrvanEngine::Object::IsAlive(wrapper.Get()))
            wrapper = OrvanEngine::Shader::Find(Scripting::NewString("Test/Font"));
        if (!OrvanEngine::Object::IsAlive(wrapper.Get()))
        {
            auto* shader =
                static_cast<::Shader*>(Produce(::Shader::kClassID, 0, kMemShader, ObjectCreationMode::Default));
            shader->SetScriptAndRebuild(
                "Shader \"Test/Font\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
                "Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }");
            // The shader was produced as a native object; its instance ID leads to the script
            // object that Material::New takes.
            wrapper = Ref<OrvanEngine::Shader>(static_cast<OrvanEngine::Shader*>(
                static_cast<System::Object*>(InstanceIDToScriptingObject(shader->GetInstanceID()))));
        }
        Ref<Material> material = Material::New(wrapper);
        material->set_mainTexture(texture);
        return material;
    }

    Ref<UIFont> NewBlockFont(const char* objectName)
    {
        Ref<UIFont> font = UiTestScene::NewObject(objectName)->AddComponent<UIFont>();
        font->mFontData->charSize = kCharSize;
        font->mFontData->baseOffset = kCharSize;
        font->mFontData->texWidth = kTexSize;
        font->mFontData->texHeight = kTexSize;
        // No pixels are written to this texture, so the block font serves for geometry and not for
        // the look of its letters.
        font->set_material(NewMaterial(Texture2D::New(kTexSize, kTexSize)));
        Block(font, ' ', ' ', kSpaceAdvance);
        for (std::int32_t c = 33; c < 127; ++c)
            Block(font, c, c, kLetterAdvance);
        // Starts past the cells of the ASCII characters, which end at 126, so no wide character
        // shares one.
        std::int32_t cell = 128;
        for (char16_t wide : kWideCharacters)
            Block(font, wide, cell++, kWideAdvance);
        // Kerning is kept on the right-hand glyph and keyed by the left one: this is the pair
        // "AV", and the next is "To".
        font->mFontData->FindGlyph('V')->SetKerning('A', kKernAV);
        font->mFontData->FindGlyph('o')->SetKerning('T', kKernTo);
        return font;
    }

    Ref<UIFont> NewDejaVuFont(const char* objectName, std::int32_t pixelSize)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library, kDejaVuPath, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
        {
            // The face is null when the file did not open, but set when only the size was refused.
            if (face != nullptr)
                FT_Done_Face(face);
            FT_Done_FreeType(library);
            return nullptr;
        }

        Ref<UIFont> font = UiTestScene::NewObject(objectName)->AddComponent<UIFont>();
        // FreeType gives metrics in 64ths of a pixel, so a shift by 6 leaves whole pixels: 1088
        // becomes 17.
        const std::int32_t ascender = std::int32_t(face->size->metrics.ascender >> 6);
        font->mFontData->charSize = pixelSize;
        font->mFontData->baseOffset = ascender;
        font->mFontData->texWidth = kTexSize;
        font->mFontData->texHeight = kTexSize;
        // Coverage, rows from the top as the glyph records count them.
        std::vector<float> alpha(std::size_t(kTexSize * kTexSize), 0.0f);
        std::int32_t penX = 0;
        std::int32_t penY = 0;
        std::int32_t rowHeight = 0;
        for (std::int32_t c = 32; c < 127; ++c)
        {
            if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const std::int32_t w = std::int32_t(bitmap.width);
            const std::int32_t h = std::int32_t(bitmap.rows);
            // One empty column follows each glyph and one empty row each line of them. With the
            // pen at 250, a glyph 8 wide would need 259 columns and starts a new row.
            if (penX + w + 1 > kTexSize)
            {
                penX = 0;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            // Once the texture is full the loop ends, and the remaining characters get no record.
            if (penY + h > kTexSize)
                break;
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    alpha[std::size_t((penY + y) * kTexSize + penX + x)] =
                        float(bitmap.buffer[y * bitmap.pitch + x]) / 255.0f;
            Ref<BitmapGlyph> glyph = font->mFontData->FindGlyph(c, true);
            glyph->x = penX;
            glyph->y = penY;
            glyph->width = w;
            glyph->height = h;
            glyph->offsetX = face->glyph->bitmap_left;
            // FreeType measures bitmap_top upwards from the baseline, while the record counts down
            // from the top of the line: an ascender of 17 and a top of 13 give 4.
            glyph->offsetY = ascender - face->glyph->bitmap_top;
            glyph->advance = std::int32_t(face->glyph->advance.x >> 6);
            penX += w + 1;
            rowHeight = std::max(rowHeight, h);
        }
        if (FT_HAS_KERNING(face))
        {
            const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
            for (const char* left = letters; *left != 0; ++left)
                for (const char* right = letters; *right != 0; ++right)
                {
                    FT_Vector kern{};
                    FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(*left)),
                                   FT_Get_Char_Index(face, FT_ULong(*right)), FT_KERNING_DEFAULT, &kern);
                    // Looked up without the second argument, and null is allowed for, as a letter
                    // may have been left out above.
                    Ref<BitmapGlyph> glyph = font->mFontData->FindGlyph(*right);
                    if (kern.x != 0 && glyph != nullptr)
                        glyph->SetKerning(*left, std::int32_t(kern.x >> 6));
                }
        }
        // The kerning loop still reads the face, so it is released only here, and before the
        // library that owns it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);

        Ref<Texture2D> texture = Texture2D::New(kTexSize, kTexSize);
        for (std::int32_t y = 0; y < kTexSize; ++y)
            for (std::int32_t x = 0; x < kTexSize; ++x)
                texture->SetPixel(x, kTexSize - 1 - y, Color(1.0f, 1.0f, 1.0f, alpha[std::size_t(y * kTexSize + x)]));
        texture->Apply();
        font->set_material(NewMaterial(texture));
        return font;
    }
}
