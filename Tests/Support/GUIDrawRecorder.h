#pragma once
// What the immediate-mode GUI's native controls were handed, for tests that
// read the rectangles, texts and styles of a script's OnGUI: the label,
// button, toggle and style-draw internal calls are replaced by recorders
// that note each call and then run the engine's own native control, so
// the GUI behaves as without them. Install the fakes when the script
// runtime starts (UiTestScene::StartRuntime). Main thread only.

#include "Runtime/Math/Rectf.h"
#include "Tests/Support/UiTestScene.h"

#include <string>
#include <vector>

namespace GUIDrawRecorder
{
    struct Call
    {
        // "label", "button", "toggle" or "draw" (a style drawn by a box or
        // a laid-out control).
        std::string control;
        Rectf rect;
        std::string text;
        int fontSize = 0;
        int alignment = 0;
        // The GUI event kind the call ran in (7 repaint, 8 layout).
        int eventKind = 0;
    };

    UiTestScene::Fakes Fakes();
    std::vector<Call>& Calls();
    // The calls made in repaint events, optionally of one control.
    std::vector<Call> Repainted(const std::string& control = std::string());
}
