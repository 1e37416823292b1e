/*
 * Answers four of the script runtime's font calls from tables kept in this file. Calls hands out
 * the replacement functions, and each first asks IsFake whether the font is one made by New; any
 * other font is passed to the engine's function. For a fake font, a request marks characters as
 * rasterised at a size and style, and a later lookup succeeds only for what was marked. The tables
 * are shared by all fake fonts, so a request through one is seen through another, and Reset
 * affects them all.
 */
#include "Tests/Support/FakeDynamicFont.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/TextCanvasBindings.h"

namespace FakeDynamicFont
{
    namespace
    {
        // The fake fonts' native pointer: never dereferenced.
        char s_Marker;
        std::map<char16_t, Glyph> s_Glyphs;
        std::vector<Request> s_Requests;
        // Keyed by character, size and style together: a request at size 12 does not make the
        // character available at size 14.
        std::set<std::tuple<char16_t, std::int32_t, std::int32_t>> s_Rasterised;

        // A font is fake when its native pointer is the address of s_Marker, the value New stores.
        // The null test must come first, as the object is read next.
        bool IsFake(ScriptingObjectPtr self)
        {
            return self != nullptr && static_cast<OrvanEngine::Object*>(self)->GetNativePointer() ==
                                          reinterpret_cast<std::intptr_t>(&s_Marker);
        }

        void RequestCharacters(ScriptingObjectPtr self, ScriptingStringPtr characters, std::int32_t size,
                               std::int32_t style)
        {
            if (!IsFake(self))
            {
                Font_RequestCharactersInTexture(self, characters, size, style);
                return;
            }
            if (characters == nullptr)
                return;
            std::u16string text(characters->GetChars(), std::size_t(characters->GetLength()));
            for (char16_t c : text)
            {
                // Characters without a glyph are not marked, though they still appear in the
                // recorded request text.
                if (s_Glyphs.count(c) != 0)
                    s_Rasterised.insert({c, size, style});
            }
            // The text is moved out here, so this must stay after the loop that reads it.
            s_Requests.push_back({std::move(text), size, style});
        }

        std::int32_t CharacterInfo(ScriptingObjectPtr self, char16_t character, ScriptingCharacterInfo* info,
                                   std::int32_t size, std::int32_t style)
        {
            if (!IsFake(self))
                return Font_GetCharacterInfo(self, character, info, size, style);
            const auto found = s_Glyphs.find(character);
            // Returns 0 with info untouched. The glyph table is read at lookup time, so a glyph
            // added after a request is found only once it is requested again.
            if (found == s_Glyphs.end() || s_Rasterised.count({character, size, style}) == 0)
                return 0;
            const Glyph& glyph = found->second;
            info->index = character;
            // Places the character on a 16 by 16 grid by its low eight bits: 'A' is 65, giving
            // column 1 and row 4, so u 0.0625 and v 0.25.
            info->uv[0] = float(character % 16) / 16.0f;
            info->uv[1] = float((character / 16) % 16) / 16.0f;
            info->uv[2] = 1.0f / 16.0f;
            info->uv[3] = 1.0f / 16.0f;
            info->vert[0] = float(glyph.minX);
            info->vert[1] = float(glyph.maxY);
            info->vert[2] = float(glyph.maxX - glyph.minX);
            // The box starts at its top edge with y upward, so the height is negative. The default
            // glyph gives x 1, y 12, width 8 and height -15, whatever the size.
            info->vert[3] = float(glyph.minY - glyph.maxY);
            info->width = float(glyph.advance);
            info->size = size;
            info->style = style;
            info->flipped = 0;
            return 1;
        }

        std::int32_t IsDynamic(ScriptingObjectPtr self) { return IsFake(self) ? 1 : Font_get_dynamic(self); }

        // A fake font has no material: its marker is no engine font to read one from.
        ScriptingObjectPtr Material(ScriptingObjectPtr self) { return IsFake(self) ? nullptr : Font_get_material(self); }
    }

    std::map<char16_t, Glyph>& Glyphs() { return s_Glyphs; }

    const std::vector<Request>& Requests() { return s_Requests; }

    void Reset()
    {
        s_Glyphs.clear();
        for (char16_t c = 32; c < 127; ++c)
            s_Glyphs[c] = c == u' ' ? Glyph{0, 0, 0, 0, 4} : Glyph{1, 9, -3, 12, 10};
        // Overrides the entry the loop has just written, so it has to follow the loop.
        s_Glyphs[u')'] = Glyph{1, 9, -4, 14, 10};
        s_Requests.clear();
        s_Rasterised.clear();
    }

    UiTestScene::Fakes Calls()
    {
        return {{"OrvanEngine.Font::RequestCharactersInTexture", reinterpret_cast<InternalCallFunction>(&RequestCharacters)},
                {"OrvanEngine.Font::GetCharacterInfo", reinterpret_cast<InternalCallFunction>(&CharacterInfo)},
                {"OrvanEngine.Font::get_dynamic", reinterpret_cast<InternalCallFunction>(&IsDynamic)},
                {"OrvanEngine.Font::get_material", reinterpret_cast<InternalCallFunction>(&Material)}};
    }

    Scripting::Ref<OrvanEngine::Font> New()
    {
        // Fills the default table on first use. A table changed by a test is kept, but one left
        // empty triggers a full Reset, which drops recorded requests too.
        if (s_Glyphs.empty())
            Reset();
        Scripting::Ref<OrvanEngine::Font> font(
            static_cast<OrvanEngine::Font*>(NewScriptingObject(OrvanEngine::Font::s_ScriptingClass)));
        font->m_NativePointer.m_Value = reinterpret_cast<std::intptr_t>(&s_Marker);
        return font;
    }
}
