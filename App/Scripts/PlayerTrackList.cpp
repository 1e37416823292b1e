// The player's track list: rows made from the row prefab under the grid,
// their handlers, selection, removal and the add button's place below
// them.

#include "App/Scripts/PlayerController.h"

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using OrvanEngine::Object;
    using OrvanEngine::Transform;
    using Scripting::NewString;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        constexpr char kMenuOpenedLine[] = "PlayerController: row menu opened";
        constexpr char kRowDeletedLine[] = "PlayerController: row deleted";
        constexpr char kMenuClosedLine[] = "PlayerController: row menu closed";
        constexpr char kBuiltinMatchLine[] = "1";

        // The index is zero-based and not padded: row 3 is the prefix followed by 3.
        StringRef RowName(std::int32_t index)
        {
            return NewString(PlayerController::kRowNamePrefix + std::to_string(index));
        }

        // Searches from the front and returns the first match. A row that is not listed gives -1,
        // the same value selectedIndex uses for no selection.
        std::int32_t IndexOf(const Ref<PlayerController::RowList>& rows, const Ref<TrackRow>& row)
        {
            for (std::int32_t i = 0; i < rows->Count(); ++i)
            {
                if ((*rows)[i] == row)
                    return i;
            }
            return -1;
        }

        // The collider of part, when it has one: a child without the named
        // part (the add button sits among the rows) is left alone.
        void EnableCollider(const Ref<Transform>& part, bool on)
        {
            if (!Object::op_Implicit(part))
                return;
            const Ref<OrvanEngine::Collider> collider = part->GetComponent<OrvanEngine::Collider>();
            if (Object::op_Implicit(collider))
                collider->set_enabled(on);
        }
    }

    void PlayerController::RowHandlers::Select()
    {
        // Passes start as true, so a tap asks for playback too. The duration comes from the
        // handlers because the row keeps it only as label text.
        controller->selectTrackRow(row, true, duration);
    }

    void PlayerController::RowHandlers::SetMenuAlpha(float alpha)
    {
        // The menu is shown and hidden by its alpha alone; its game object is not switched on or
        // off here.
        row->menu->GetComponent<UIWidget>()->set_alpha(alpha);
    }

    void PlayerController::RowHandlers::OpenMenu()
    {
        SetMenuAlpha(1.0f);
        // While the menu is up, the list neither scrolls nor takes taps on its rows. Delete and
        // CloseMenu undo this lock.
        controller->setRowsInteractable(false);
        Debug::Log(kMenuOpenedLine);
    }

    void PlayerController::RowHandlers::Delete()
    {
        // The row is read again for its menu after removeTrackRow has called Destroy on its
        // object, so this order counts on Destroy taking effect later than this call.
        controller->removeTrackRow(row);
        SetMenuAlpha(0.0f);
        controller->setRowsInteractable(true);
        Debug::Log(kRowDeletedLine);
    }

    void PlayerController::RowHandlers::MenuAction()
    {
        // Closes the menu but leaves the list locked.
        SetMenuAlpha(0.0f);
        Debug::Log(kMenuClosedLine);
    }

    void PlayerController::RowHandlers::CloseMenu()
    {
        SetMenuAlpha(0.0f);
        controller->setRowsInteractable(true);
        Debug::Log(kMenuClosedLine);
    }

    // Builds a row from the prefab, fills it, ties it to the scroll view, binds its buttons and
    // only then lists it. The prefab must carry a TrackRow and a UIWidget, which are used without
    // a check. The row's ownsFile flag is not set here.
    void PlayerController::addTrackRow(Ref<OrvanEngine::AudioClip> clip, StringRef path, StringRef title,
                                       float duration)
    {
        const Ref<RowHandlers> handlers(static_cast<RowHandlers*>(NewScriptingObject(RowHandlers::s_ScriptingClass)));
        handlers->duration = duration;
        handlers->controller = Ref<PlayerController>(this);
        // Names may have a gap after a removal. Closing it first keeps the new name unique: three
        // rows become 0, 1 and 2, and the new one takes 3.
        renameRows();
        const Ref<OrvanEngine::GameObject> go = LoomTools::AddChild(rowGrid->get_gameObject(), rowPrefab);
        const Ref<TrackRow> row = go->GetComponent<TrackRow>();
        handlers->row = row;
        row->clip = clip;
        row->path = path;
        row->titleLabel->set_text(title);
        row->durationLabel->set_text(formatTime(duration));
        // The row is not in the list yet, so the count equals the index it is about to get.
        go->set_name(RowName(rows->Count()));

        const Ref<UIWidget> widget = go->GetComponent<UIWidget>();
        const Ref<Transform> view = scrollView->get_transform();
        // Relative 0 is the view's left edge and 1 its right, both without an offset, so the row
        // spans the view's full width. Top and bottom lose their targets, which leaves the row
        // free to be placed vertically.
        widget->leftAnchor->Set(view, 0.0f, 0.0f);
        widget->rightAnchor->Set(view, 1.0f, 0.0f);
        widget->bottomAnchor->target = nullptr;
        widget->topAnchor->target = nullptr;
        widget->ResetAndUpdateAnchors();
        row->selectButton->GetComponent<UIDragScrollView>()->scrollView = scrollView;

        // All five delegates share one handlers object, so each button acts on this same row,
        // duration and controller.
        EventDelegate::Add(row->selectButton->clickEvents, EventDelegate::MakeHandler<&RowHandlers::Select>(handlers));
        EventDelegate::Add(row->menuButton->clickEvents, EventDelegate::MakeHandler<&RowHandlers::OpenMenu>(handlers));
        EventDelegate::Add(row->deleteButton->clickEvents, EventDelegate::MakeHandler<&RowHandlers::Delete>(handlers));
        EventDelegate::Add(row->menuActionButton->clickEvents,
                           EventDelegate::MakeHandler<&RowHandlers::MenuAction>(handlers));
        EventDelegate::Add(row->closeMenuButton->clickEvents,
                           EventDelegate::MakeHandler<&RowHandlers::CloseMenu>(handlers));

        // The row has to be listed before placeAddButton runs, since that method anchors the
        // button to the last listed row.
        rows->Add(row);
        placeAddButton();
        layoutState = kListChanged;
    }

    void PlayerController::selectTrackRow(Ref<TrackRow> row, bool start, float duration)
    {
        // Skips -1 and an index beyond the end. Unmarking the old row comes before marking the new
        // one, so choosing the selected row again leaves it marked.
        if (selectedIndex >= 0 && selectedIndex < rows->Count())
            (*rows)[selectedIndex]->setSelected(false);
        row->setSelected(true);
        selectedIndex = IndexOf(rows, row);
        source->set_clip(row->clip);
        position = 0.0f;
        if (Object::op_Implicit(timeLabel))
            timeLabel->set_text(formatTime(0.0f));
        if (Object::op_Implicit(progressSlider))
            progressSlider->set_value(0.0f);
        clipLength = duration;
        if (Object::op_Implicit(durationLabel))
            durationLabel->set_text(formatTime(duration));
        if (start)
        {
            // With 0 remembered and 1 stored, the two differ even when a track was already
            // playing, so a comparison of them sees a new start.
            lastPlayState = 0;
            OrvanEngine::PlayerPrefs::SetInt(NewString(playStateKey), 1);
        }
    }

    void PlayerController::removeTrackRow(Ref<TrackRow> row)
    {
        // Built-in tracks are recognised by title. The first clip whose name equals the row's
        // title is marked as removed in the preferences, under a key ending in its index, and a
        // null array counts as no clips.
        const std::int32_t builtins = builtinClips.IsNull() ? 0 : builtinClips.Length();
        for (std::int32_t i = 0; i < builtins; ++i)
        {
            const StringRef name = builtinClips[i]->get_name();
            Debug::Log(name);
            if (System::String::Equals(row->titleLabel->get_text().Get(), name.Get()))
            {
                Debug::Log(kBuiltinMatchLine);
                OrvanEngine::PlayerPrefs::SetInt(NewString(builtinTrackKeyPrefix + std::to_string(i)),
                                                 kBuiltinRemoved);
                break;
            }
        }
        renameRows();
        // Found before RemoveAt shifts the list, as the selection is corrected against the old
        // order: with row 4 selected, removing row 2 makes the selection 3. A row that is not
        // listed gives -1 and leaves the selection and the list alone.
        const std::int32_t index = IndexOf(rows, row);
        if (index >= 0 && selectedIndex == index)
        {
            togglePlay();
            source->set_clip(nullptr);
            position = 0.0f;
            clipLength = 0.0f;
            selectedIndex = -1;
        }
        else if (index >= 0 && selectedIndex > index)
        {
            // The selection stays on its track, which moves up.
            selectedIndex -= 1;
        }
        Object::Destroy(row->get_gameObject());
        if (index >= 0)
            rows->RemoveAt(index);
        // A row that does not own its file leaves the file at its path untouched.
        if (row->ownsFile)
            DeleteOwnFile(row->path);

        // Comes after RemoveAt, so the button hangs from the new last row, or from the view's
        // parent once the list is empty.
        placeAddButton();
        layoutState = kListChanged;
        // The grid closes the gap first, then the view goes back to its start and the scrollbars
        // are measured against the new layout.
        rowGrid->Reposition();
        scrollView->ResetPosition();
        scrollView->UpdateScrollbars(true);
        const Ref<SpringPanel> spring = scrollView->GetComponent<SpringPanel>();
        if (Object::op_Implicit(spring))
            spring->set_enabled(true);
    }

    void PlayerController::setRowsInteractable(bool on)
    {
        scrollView->set_enabled(on);
        // The view's first child holds the content and must itself have a child. That first child
        // carries its collider directly and is switched apart; the loop from 1 on looks for the
        // named parts instead.
        const Ref<Transform> content = scrollView->get_transform()->GetChild(0);
        EnableCollider(content->GetChild(0), on);
        for (std::int32_t i = 1; i < content->get_childCount(); ++i)
        {
            const Ref<Transform> child = content->GetChild(i);
            EnableCollider(child->Find(NewString(kRowSelectPart)), on);
            EnableCollider(child->Find(NewString(kRowMenuPart)), on);
        }
    }

    void PlayerController::placeAddButton()
    {
        const Ref<UIWidget> widget = addButton->GetComponent<UIWidget>();
        if (rows->Count() > 0)
        {
            // Relative 0 is the bottom edge of the last row, and the negative offset puts the
            // button's top a gap below it. The empty case uses relative 1, the top edge of the
            // view's parent.
            widget->topAnchor->Set((*rows)[rows->Count() - 1]->get_transform(), 0.0f, -kAddButtonGap);
            addButton->get_transform()->set_parent(rowGrid->get_transform());
        }
        else
        {
            widget->topAnchor->Set(scrollView->get_transform()->get_parent(), 1.0f, -kAddButtonGap);
        }
        widget->ResetAndUpdateAnchors();
    }

    // Names follow list order. removeTrackRow calls this before it takes the row out, so the gap
    // it leaves is closed by the next addTrackRow.
    void PlayerController::renameRows()
    {
        for (std::int32_t i = 0; i < rows->Count(); ++i)
            (*rows)[i]->get_gameObject()->set_name(RowName(i));
    }
}
