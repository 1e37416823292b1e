#pragma once
// A stand-in for an engine font with dynamically rasterised glyphs: an
// OrvanEngine.Font wrapper whose glyph requests and lookups are answered
// from fixed records. A character is found only at a size and style it was
// requested at, as with the engine's font texture. Other fonts go on to the
// engine's own calls.
//
// Install Calls() when the script runtime starts (UiTestScene::StartRuntime);
// then New() makes fonts. Main thread only.

#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Tests/Support/UiTestScene.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace FakeDynamicFont
{
    // A glyph at any size: the ink box (y upward from the baseline) and the
    // advance, whole pixels.
    struct Glyph
    {
        std::int32_t minX;
        std::int32_t maxX;
        std::int32_t minY;
        std::int32_t maxY;
        std::int32_t advance;
    };

    struct Request
    {
        std::u16string text;
        std::int32_t size;
        std::int32_t style;
    };

    // Printable ASCII: advance 10 (space 4), ink x 1..9, y -3..12; the
    // closing parenthesis spans y -4..14. Tests may change the table.
    std::map<char16_t, Glyph>& Glyphs();
    // Every request since the last Reset, in order.
    const std::vector<Request>& Requests();
    // The default table, no requests, nothing rasterised.
    void Reset();

    UiTestScene::Fakes Calls();
    Scripting::Ref<OrvanEngine::Font> New();
}
