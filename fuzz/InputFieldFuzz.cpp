// The engine UI's input field edited in place over arbitrary bytes: a
// content type, a character limit and a line type, then typed characters,
// keys with modifiers, pastes and whole texts, each followed by the canvas
// pass that lays out and draws the label, caret and selection. The text
// never passes its limit, holds only what its validation allows (and no line
// break on a single line), and the caret and the selection stay inside it.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputEvent.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Tests/Support/UiTestScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace OrvanEngine::UI;
namespace ES = OrvanEngine::EventSystems;
using Scripting::Ref;

// Aborts rather than using assert, so a broken rule still stops the fuzzer in builds that define
// NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads a T in the machine's byte order and moves past it. With fewer than sizeof(T) bytes left it
// returns zero and consumes nothing: a two-byte read with one byte left gives 0, and that byte
// becomes the next operation.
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

// The first byte is the wanted count, 0 to 255, and two bytes follow per unit. A count of 5 with
// only four bytes left gives two units. Units are arbitrary, so unpaired surrogates and zero units
// occur.
std::u16string TakeUnits(const std::uint8_t*& data, std::size_t& size)
{
    const std::size_t count = Take<std::uint8_t>(data, size);
    std::u16string units;
    // Without the size test, a short input would pad the text with zero units, since Take gives
    // zero once the data runs out.
    for (std::size_t i = 0; i < count && size >= 2; ++i)
        units.push_back(char16_t(Take<std::uint16_t>(data, size)));
    return units;
}

// No on-screen keyboard: the field edits in place.
std::int32_t Platform() { return 2; }

// Built once and shared by all inputs, so each input must first undo the state the previous one
// left in the field and the event queue.
UiTestScene* s_Scene = nullptr;
Ref<ES::EventSystem> s_System;
Ref<InputField> s_Field;

// Judges one character by its place in the whole text. In "1.2.3" under Decimal, the second point
// at index 3 fails because find returns 1; a minus passes only at index 0.
bool Allowed(InputField::CharacterValidation validation, const std::u16string& text, std::size_t i)
{
    const char16_t c = text[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool alnum = digit || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    switch (validation)
    {
    case InputField::CharacterValidation::Integer:
        return digit || (c == u'-' && i == 0);
    case InputField::CharacterValidation::Decimal:
        return digit || (c == u'-' && i == 0) || (c == u'.' && text.find(u'.') == i);
    case InputField::CharacterValidation::Alphanumeric:
        return alnum;
    case InputField::CharacterValidation::Name:
        // Refuses both halves of surrogate pairs, 0xD800 to 0xDFFF, besides line breaks and tabs.
        return c != u'\n' && c != u'\t' && (c >= 0xD800 ? c > 0xDFFF : true);
    case InputField::CharacterValidation::EmailAddress:
        return alnum || c == u'.' || (c == u'@' && text.find(u'@') == i) ||
               std::u16string_view(u"!#$%&'*+-/=?^_`{|}~").find(c) != std::u16string_view::npos;
    default:
        return true;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime(
            "fuzz_inputfield",
            {{"OrvanEngine.Application::get_platform", reinterpret_cast<InternalCallFunction>(&Platform)}}))
        return 1;
    if (LoadScriptingAssembly("OrvanEngine.UI.dll") == nullptr)
        return 1;
    SetConsoleStream(nullptr);
    RunInitCallbacks();
    s_Scene = new UiTestScene({.createHierarchy = false});
    s_System = UiTestScene::NewObject("event system")->AddComponent<ES::EventSystem>();
    const Ref<OrvanEngine::RectTransform> root = EngineUITests::LayoutTest::NewRect("canvas", nullptr, OrvanEngine::Vector2(400.0f, 400.0f));
    root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
    const Ref<OrvanEngine::RectTransform> rect = EngineUITests::LayoutTest::NewRect("field", root, OrvanEngine::Vector2(160.0f, 60.0f));
    const Ref<OrvanEngine::RectTransform> textRect =
        EngineUITests::LayoutTest::NewRect("text", rect, OrvanEngine::Vector2(140.0f, 50.0f));
    textRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
    const Ref<Text> label = textRect->get_gameObject()->AddComponent<Text>();
    label->set_font(EngineUITests::DejaVuFont());
    label->set_supportRichText(false);
    s_Field = rect->get_gameObject()->AddComponent<InputField>();
    s_Field->set_textComponent(label);
    return label->get_font() == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputField& field = *s_Field;
    field.DeactivateInputField();
    field.set_contentType(InputField::ContentType(Take<std::uint8_t>(data, size) % 10));
    // Gives 0 to 23, where 0 means no limit; a byte of 30 gives 6.
    const std::int32_t limit = Take<std::uint8_t>(data, size) % 24;
    field.set_lineType(InputField::LineType(Take<std::uint8_t>(data, size) % 3));
    // The limit is lifted while the old text is cleared, so the new one is set on an empty field.
    field.set_characterLimit(0);
    field.set_text(Scripting::NewString(""));
    field.set_characterLimit(limit);
    field.ActivateInputField();
    field.LateUpdate();
    // One activation followed by one LateUpdate must be enough to focus the field; otherwise the
    // loop below would test nothing.
    Check(field.get_isFocused());
    GUIEventManager& queue = *GetGUIEventManager();
    queue.Clear();
    const Ref<ES::BaseEventData> eventData = s_System->get_baseEventDataCache();
    // Each pass consumes at least the operation byte, so the loop ends even when operands are
    // missing. It also ends when an operation takes the focus away.
    while (size > 0 && field.get_isFocused())
    {
        const std::uint8_t op = Take<std::uint8_t>(data, size);
        InputEvent event;
        event.type = 4;
        switch (op % 4)
        {
        case 0:
            event.character = Take<std::uint16_t>(data, size);
            // Characters below 512 double as the key code: 'a' sends 97 in both, while 0x4E2D
            // sends key code 0.
            event.keyCode = std::uint16_t(event.character < 512 ? event.character : 0);
            queue.QueueEvent(event);
            break;
        case 1:
            event.keyCode = std::uint16_t(Take<std::uint16_t>(data, size) % 320);
            event.modifiers = Take<std::uint8_t>(data, size) & 15;
            queue.QueueEvent(event);
            break;
        case 2:
            // The clipboard must be filled before the key event is handled, as the paste reads it
            // then.
            OrvanEngine::GUIUtility::set_systemCopyBuffer(Scripting::NewString(TakeUnits(data, size)));
            event.keyCode = 'v';
            event.modifiers = 2;
            queue.QueueEvent(event);
            break;
        default:
            // Bypasses the event queue, yet the result must pass the same checks as typed text.
            field.set_text(Scripting::NewString(TakeUnits(data, size)));
            break;
        }
        field.OnUpdateSelected(eventData);
        OrvanEngine::Canvas::SendWillRenderCanvases();

        // Copied by explicit length, so zero units inside the text are checked too.
        const std::u16string text(field.get_text()->GetChars(), std::size_t(field.get_text()->GetLength()));
        const std::int32_t length = std::int32_t(text.size());
        if (limit > 0)
            Check(length <= limit);
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // The validation is read back from the field, not derived from the input bytes, so the
            // check follows whatever the content and line type setters settled on.
            Check(Allowed(field.get_characterValidation(), text, i));
            if (!field.get_multiLine())
                Check(text[i] != u'\n' && text[i] != u'\t');
        }
        // Positions lie between characters, so the length itself is valid: "abc" allows 0 to 3.
        Check(field.get_selectionAnchorPosition() >= 0 && field.get_selectionAnchorPosition() <= length);
        Check(field.get_selectionFocusPosition() >= 0 && field.get_selectionFocusPosition() <= length);
        Check(field.m_DrawStart >= 0 && field.m_DrawStart <= field.m_DrawEnd);
    }
    // Drops events left unhandled when the loop ended on lost focus.
    queue.Clear();
    return 0;
}
