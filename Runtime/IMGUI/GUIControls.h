#pragma once
// The three controls the native side implements itself, for the script
// GUI's label, button and toggle: each acts on the context's current event
// and draws with a style on repaint.
//
// Main thread only.

#include "Runtime/Math/Rectf.h"

struct DisplayGUIContext;
struct GUIContentData;
class GUIStyle;

// The button's control-id hint; its focus type is 0 (not focusable by tab).
constexpr int kButtonHint = 2001146706;

void NativeDoLabel(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyle& style);
// True when released inside after a press inside, or on a space key-down
// while it has keyboard focus.
bool NativeDoButton(DisplayGUIContext& context, const Rectf& rect, const GUIContentData& content,
                    const GUIStyle& style);
// The value, inverted by a click as the button's.
bool NativeDoToggle(DisplayGUIContext& context, const Rectf& rect, int controlId, bool value,
                    const GUIContentData& content, const GUIStyle& style);
