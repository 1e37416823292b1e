#pragma once
// The choice window ("Assembly-CSharp.dll"): a modal list of choice buttons;
// tapping one reports its index to onChoose, through chosenIndex, and closes
// the window. The close button (optional), the background button and the
// back key close it without a choice; chosenIndex then stays -1. The opener
// instantiates the prefab, adds its handler to onChoose and reads
// chosenIndex there. Missing required references raise in Start. Main
// thread.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;

namespace AppScripts
{
    class UIChoiceWindow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIChoiceWindow)
    public:
        static constexpr std::int32_t kNothingChosen = -1;

        void Construct();
        void Start();
        void Close();
        void Choose(std::int32_t index);

        // What the close button, the background button and the back key
        // run: only Close.
        void OnCloseButton() { Close(); }
        void OnBackground() { Close(); }
        void OnBack() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        // Stored.
        Scripting::ArrayRef<Scripting::Ref<UIButton>> choiceButtons;
        Scripting::Ref<UIButton> closeButton;
        // Its widget is the background.
        Scripting::Ref<UIButton> backgroundButton;
        EventDelegate::ListRef onChoose;
        std::int32_t chosenIndex;
        // Run-time.
        Scripting::Bool closing;
    };
}
