// The toolkit's text layout over arbitrary UTF-16 with codes and symbols on:
// removing codes, reading a code at every index with a colour stack,
// wrapping with arbitrary region, line limit, size and spacing, measuring
// and the tail that fits. A recognised code moves the index forward within
// the text, the colour stack never loses its last colour, stripping never
// lengthens the text, wrapping always gives a text, and keeping the
// character count never lengthens it.

#include "App/UIToolkit/Text/LoomText.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T>
T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    if (size >= sizeof(T))
    {
        std::memcpy(&value, data, sizeof(T));
        data += sizeof(T);
        size -= sizeof(T);
    }
    return value;
}

UiTestScene* s_Scene = nullptr;
// A component: its object keeps it alive.
Scripting::Ref<UIFont> s_Font;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_loomtext"))
        return 1;
    SetConsoleStream(nullptr);
    s_Scene = new UiTestScene({.createHierarchy = false});
    s_Font = TestBitmapFont::NewBlockFont("block");
    Scripting::Ref<UIAtlas> atlas =
        TestAtlas::New("atlas", 64, 64, {{.name = "smile", .x = 40, .width = 8, .height = 8}});
    atlas->set_spriteMaterial(TestBitmapFont::NewMaterial(OrvanEngine::Texture2D::New(64, 64)));
    s_Font->set_atlas(atlas);
    s_Font->AddSymbol(Scripting::NewString(":)"), Scripting::NewString("smile"));
    s_Font->AddSymbol(Scripting::NewString("[b]"), Scripting::NewString("smile"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoomText::bitmapFont = s_Font;
    LoomText::encoding = true;
    LoomText::symbolStyle = LoomText::SymbolStyle::Normal;
    LoomText::regionWidth = Take<std::int16_t>(data, size);
    LoomText::regionHeight = Take<std::int16_t>(data, size);
    LoomText::maxLines = Take<std::uint8_t>(data, size) % 8;
    LoomText::fontSize = Take<std::uint8_t>(data, size);
    LoomText::spacingX = float(Take<std::int8_t>(data, size));
    const std::uint8_t flags = Take<std::uint8_t>(data, size);
    LoomText::premultiply = (flags & 1) != 0;
    const bool keepCharCount = (flags & 2) != 0;
    LoomText::UpdateMetrics();

    std::u16string chars(size / 2, u' ');
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    const Scripting::StringRef text = Scripting::NewString(std::u16string_view(chars));
    const std::int32_t length = text->GetLength();

    const Scripting::StringRef stripped = LoomText::StripSymbols(text);
    Check(stripped != nullptr && stripped->GetLength() <= length);

    const Scripting::Ref<FastList<OrvanEngine::Color>> colors = FastList<OrvanEngine::Color>::New();
    colors->Add(OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    std::int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    for (std::int32_t i = 0; i < length; ++i)
    {
        std::int32_t index = i;
        if (LoomText::ParseCode(text, index, colors, LoomText::premultiply, sub, bold, italic, underline, strike,
                                ignoreColor))
            Check(index > i && index <= length);
        else
            Check(index == i);
        std::int32_t shortIndex = i;
        LoomText::ParseCode(text, shortIndex);
        Check(shortIndex >= i && shortIndex <= length);
        Check(colors->size >= 1 && sub >= 0 && sub <= 2);
    }

    Scripting::StringRef wrapped;
    LoomText::WrapToRegion(text, &wrapped, keepCharCount);
    Check(wrapped != nullptr);
    if (keepCharCount)
        Check(wrapped->GetLength() <= std::max(length, 1));

    const std::int32_t offset = LoomText::OffsetToFit(text);
    Check(offset >= 0 && offset <= length);
    const OrvanEngine::Vector2 measured = LoomText::MeasureText(text);
    Check(!std::isnan(measured.x) && !std::isnan(measured.y));
    LoomText::bitmapFont = nullptr;
    return 0;
}
