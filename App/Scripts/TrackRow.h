#pragma once
// One row of the player's track list ("Assembly-CSharp.dll"): the script
// component on the root of the row prefab, made and wired by the
// PlayerController, which owns the list. It shows the title and duration,
// its select button shows the selection, and its menu (opaque while open)
// holds the delete action. A row whose file is the app's own copy of an
// export owns it: the controller deletes it with the row. Main thread.

#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIButton;
class UILabel;

namespace AppScripts
{
    class TrackRow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TrackRow)
    public:
        // The select button's normal sprite with and without the selection.
        static constexpr char kSelectedSprite[] = "track-row-selected";
        static constexpr char kUnselectedSprite[] = "track-row";

        void setSelected(bool selected);

        // Stored.
        Scripting::Ref<UILabel> titleLabel;
        Scripting::Ref<UILabel> durationLabel;
        // Its object also carries a UIDragScrollView.
        Scripting::Ref<UIButton> selectButton;
        Scripting::Ref<UIButton> menuButton;
        Scripting::Ref<UIButton> deleteButton;
        Scripting::Ref<UIButton> closeMenuButton;
        Scripting::Ref<UIButton> menuActionButton;
        // Carries a widget: alpha 1 open, 0 closed.
        Scripting::Ref<OrvanEngine::GameObject> menu;
        Scripting::Ref<OrvanEngine::AudioClip> clip;
        // Empty for built-in tracks.
        Scripting::Ref<System::String> path;
        // Run-time: path is the app's own copy, deleted with the row.
        Scripting::Bool ownsFile;
    };
}
