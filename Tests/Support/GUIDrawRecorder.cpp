/*
 * Replaces four GUI internal calls with functions that log their arguments and then run the native
 * control on the same arguments. Each replacement goes through Note, which converts the content,
 * reads the style and appends to one shared list. Tests install the table from Fakes, let the
 * script draw, then read the list whole or filtered to repaint events.
 */
#include "Tests/Support/GUIDrawRecorder.h"

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/InputEvent.h"

#include <cstdint>

namespace GUIDrawRecorder
{
    namespace
    {
        std::vector<Call> s_Calls;

        // Encodes each 16-bit unit by itself in one to three bytes: U+00E9 becomes C3 A9 and
        // U+20AC becomes E2 82 AC.
        std::string Utf8(const std::u16string& text)
        {
            std::string out;
            for (char16_t c : text)
            {
                if (c < 0x80)
                    out += char(c);
                else if (c < 0x800)
                {
                    out += char(0xC0 | (c >> 6));
                    out += char(0x80 | (c & 0x3F));
                }
                else
                {
                    out += char(0xE0 | (c >> 12));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                }
            }
            return out;
        }

        // The context of the current display is made on first need, so a control can be recorded
        // before anything else has asked for one.
        DisplayGUIContext& Context()
        {
            if (DisplayGUIContext* context = GetCurrentGUIContextOrNull())
                return *context;
            CreateGUIContext(GetCurrentGUIDisplay());
            return GetCurrentGUIContext();
        }

        const GUIContentData& Note(const char* control, const Rectf& rect, ScriptingObjectPtr content, std::intptr_t style)
        {
            const GUIContentData& data = ConvertGUIContent(content);
            // The style handle is the address of the native GUIStyle and is read without a check,
            // so it must not be null.
            const auto& record = *reinterpret_cast<const GUIStyle*>(style);
            DisplayGUIContext& context = Context();
            // Outside an event the kind is -1, which Repainted leaves out.
            const int kind = context.currentEvent != nullptr ? context.currentEvent->type : -1;
            s_Calls.push_back({control, rect, Utf8(data.text), record.m_FontSize, record.m_Alignment, kind});
            return data;
        }

        std::int32_t DoButton(Rectf* position, ScriptingObjectPtr content, std::intptr_t style)
        {
            // The call is logged before the control runs, so anything logged from inside the
            // control comes after it. The content is copied out of the reference Note returns.
            const GUIContentData data = Note("button", *position, content, style);
            return NativeDoButton(Context(), *position, data, *reinterpret_cast<const GUIStyle*>(style)) ? 1 : 0;
        }

        std::int32_t DoToggle(Rectf* position, std::int32_t id, std::int32_t value, ScriptingObjectPtr content,
                              std::intptr_t style)
        {
            const GUIContentData data = Note("toggle", *position, content, style);
            return NativeDoToggle(Context(), *position, id, value != 0, data, *reinterpret_cast<const GUIStyle*>(style))
                       ? 1
                       : 0;
        }

        void DoLabel(Rectf* position, ScriptingObjectPtr content, std::intptr_t style)
        {
            const GUIContentData data = Note("label", *position, content, style);
            NativeDoLabel(Context(), *position, data, *reinterpret_cast<const GUIStyle*>(style));
        }

        void Draw(std::intptr_t style, Rectf* position, ScriptingObjectPtr content, std::int32_t controlId, std::int32_t on)
        {
            const GUIContentData data = Note("draw", *position, content, style);
            reinterpret_cast<const GUIStyle*>(style)->DrawWithControlId(Context(), *position, data, controlId, on != 0);
        }

        template <class F>
        std::pair<const char*, InternalCallFunction> Entry(const char* name, F* function)
        {
            // The cast drops the signature, so the parameters of each replacement must match
            // exactly what the script side passes for that name.
            return {name, reinterpret_cast<InternalCallFunction>(function)};
        }
    }

    UiTestScene::Fakes Fakes()
    {
        return {Entry("OrvanEngine.GUI::INTERNAL_CALL_DoButton", &DoButton),
                Entry("OrvanEngine.GUI::INTERNAL_CALL_DoToggle", &DoToggle),
                Entry("OrvanEngine.GUI::INTERNAL_CALL_DoLabel", &DoLabel),
                Entry("OrvanEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &Draw)};
    }

    std::vector<Call>& Calls()
    {
        // Nothing here empties the list, so it keeps growing across events and tests; the mutable
        // reference lets a test clear it.
        return s_Calls;
    }

    std::vector<Call> Repainted(const std::string& control)
    {
        std::vector<Call> out;
        for (const Call& call : s_Calls)
        {
            // A script's OnGUI runs once per event, so one label is logged for layout and again
            // for repaint. Keeping kind 7 leaves what was drawn.
            if (call.eventKind == 7 && (control.empty() || call.control == control))
                out.push_back(call);
        }
        return out;
    }
}
