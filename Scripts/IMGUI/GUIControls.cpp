// The GUI's controls at explicit rectangles and their automatic-layout
// forms: labels, boxes, buttons, toggles, groups, selection grids, rows,
// columns and fixed areas.

#include "Scripts/IMGUI/GUIUtility.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/ObjectStack.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/GUI/SliderHandler.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Each macro fixes the managed class name, so a call site gives just the method. Structs are
// handed to these native calls by address.
#define GUI_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUI", method)
#define CLIP_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUIClip", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    namespace
    {
        // Focus kinds passed to GetControlID. Toggles and selection grids ask for the first, while
        // boxes, groups and scroll parts ask for the second.
        constexpr std::int32_t kFocusKeyboard = 0;
        constexpr std::int32_t kFocusPassive = 2;

        // Takes a pointer to one of the skin's style getters and calls it on the current skin.
        // Without a skin the result is the shared none style.
        Ref<GUIStyle> SkinStyle(Ref<GUIStyle> (GUISkin::*slot)() const)
        {
            const Ref<GUISkin> skin = GUI::get_skin();
            return skin != nullptr ? (skin.Get()->*slot)() : GUIStyle::get_none();
        }

        // Raises when no event is current, so callers can use the result without a null test of
        // their own.
        Ref<Event> Current()
        {
            const Ref<Event> event = Event::get_current();
            if (event == nullptr)
                ThrowScriptingNullReference();
            return event;
        }

        // Used just before a style's native pointer is read or the style is drawn, so a null style
        // raises a managed exception there.
        Ref<GUIStyle> Checked(Ref<GUIStyle> style)
        {
            if (style == nullptr)
                ThrowScriptingNullReference();
            return style;
        }

        // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        float RoundHalfEven(float value) { return std::nearbyint(value); }

        // Adds up the gaps between the columns of one row. Neighbouring margins overlap, so the
        // larger of the two counts, not their sum. With four columns, a first style with right
        // margin 4, a middle one with left 2 and right 3, and a last one with left 5, the total is
        // 4 + 3 * 1 + 5 = 12.
        float GridHorizontalSpacing(std::int32_t cellsPerRow, const Ref<GUIStyle>& first, const Ref<GUIStyle>& middle,
                                    const Ref<GUIStyle>& last)
        {
            if (cellsPerRow < 2)
                return 0.0f;
            // With two columns the first and last cells touch directly, so the middle style's
            // margins play no part.
            if (cellsPerRow == 2)
                return float(std::max(first->get_margin()->get_right(), last->get_margin()->get_left()));
            const Ref<RectOffset> m = middle->get_margin();
            return float(std::max(first->get_margin()->get_right(), m->get_left()) +
                         std::max(m->get_left(), m->get_right()) * (cellsPerRow - 3) +
                         std::max(m->get_right(), last->get_margin()->get_left()));
        }

        // Lays the cells out row by row from the top left, so the index in the result is the index
        // of the content. The last row may be shorter than the others.
        std::vector<Rect> GridCellRects(Rect rect, std::int32_t count, std::int32_t cellsPerRow, float cellWidth,
                                        float cellHeight, const Ref<GUIStyle>& style, const Ref<GUIStyle>& first,
                                        const Ref<GUIStyle>& middle, const Ref<GUIStyle>& last)
        {
            std::vector<Rect> cells;
            float x = rect.x;
            float y = rect.y;
            std::int32_t column = 0;
            const Ref<GUIStyle> gapStyle = count < 2 ? style : first;
            const std::int32_t right = gapStyle->get_margin()->get_right();
            const std::int32_t vertical =
                std::max(gapStyle->get_margin()->get_top(), gapStyle->get_margin()->get_bottom());
            for (std::int32_t j = 0; j < count; ++j)
            {
                Rect cell(x, y, cellWidth, cellHeight);
                // The width is the distance between the two rounded edges, not the rounded width.
                // A cell at 10.4 that is 20.3 wide ends at 30.7, so it becomes x 10 and width 21.
                // The running x stays unrounded, so rounding errors do not add up along the row.
                cell.width = RoundHalfEven(cell.x + cell.width) - RoundHalfEven(cell.x);
                cell.x = RoundHalfEven(cell.x);
                cells.push_back(cell);
                // After cell count - 2 comes the final cell, so the gap there is measured against
                // the last style's left margin.
                const Ref<GUIStyle> next = j == count - 2 ? last : middle;
                const float gap = float(std::max(right, next->get_margin()->get_left()));
                if (++column < cellsPerRow)
                    x += cellWidth + gap;
                else
                {
                    // The row is full: go back to the left edge and move down by one cell plus the
                    // vertical gap.
                    x = rect.x;
                    column = 0;
                    y += cellHeight + float(vertical);
                }
            }
            return cells;
        }

        // Returns the index of the first cell that holds the point. If there is none, the result
        // is -1, or the closest cell when nearest is set. An empty list gives -1 either way.
        std::int32_t GridCellAtPoint(const std::vector<Rect>& cells, Vector2 point, bool nearest)
        {
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                if (cells[i].Contains(point))
                    return std::int32_t(i);
            }
            if (!nearest)
                return -1;
            std::int32_t best = -1;
            // This is a squared distance, so a point more than about 3162 units from every cell
            // still yields -1.
            float bestDistance = 10000000.0f;
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                const Rect& c = cells[i];
                // Clamping the point to the cell gives the cell's closest point. For a cell from x
                // 0 to 10 and a point level with it at x 13, that is x 10 and a squared distance
                // of 9. On a tie the earlier cell stays.
                const float nx = std::clamp(point.x, c.x, c.x + c.width);
                const float ny = std::clamp(point.y, c.y, c.y + c.height);
                const float d = (point.x - nx) * (point.x - nx) + (point.y - ny) * (point.y - ny);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = std::int32_t(i);
                }
            }
            return best;
        }

        // Shared start of rows and columns, which differ just in the vertical flag. The container
        // opened here stays open until EndRow or EndColumn.
        void BeginLine(bool vertical, Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
        {
            const Ref<GUILayoutContainer> c =
                GUILayoutUtility::BeginContainer(style, options, GUILayoutUtility::ContainerKind::Plain);
            c->vertical = vertical;
            // A plain row or column has nothing to paint and leaves without calling Box, which
            // would take a control id. Both arguments must be the shared none objects for this; a
            // null one does not match them.
            if (style.Get() == GUIStyle::get_none().Get() && content.Get() == GUIContent::get_none().Get())
                return;
            GUI::Box(c->rect, content, style);
        }
    }

    // ---- GUI

    std::int32_t GUI::Hint(const char* text)
    {
        // FNV-1a of our name for the control.
        std::uint32_t hash = 2166136261u;
        // The cast to an unsigned byte keeps characters above 127 from being sign-extended into
        // the hash, and the unsigned product wraps around instead of overflowing. Equal texts give
        // equal hints, which ReserveScrollbarIds relies on.
        for (const char* c = text; *c != 0; ++c)
            hash = (hash ^ std::uint8_t(*c)) * 16777619u;
        return std::int32_t(hash);
    }

    void GUI::set_contentColor(Color value) { GUI_ICALL("INTERNAL_set_contentColor").Call<void>(&value); }
    bool GUI::get_enabled() { return GUI_ICALL("get_enabled").Call<std::int32_t>() != 0; }

    // Checks for OnGUI and then draws. GUILayout::Label goes straight to DoLabel, because
    // reserving its rectangle has already made that check.
    void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        DoLabel(position, content, style);
    }

    void GUI::DoLabel(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        // The style is checked before its native pointer is read, while the content is passed on
        // even when it is null.
        GUI_ICALL("INTERNAL_CALL_DoLabel").Call<void>(&position, Raw(content.Get()), Checked(style)->m_Ptr);
    }

    bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        return DoButton(position, content, style);
    }

    // The native call handles the press and the painting, and its integer answer becomes the click
    // result. It makes no OnGUI check, so callers must have done that.
    bool GUI::DoButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        return GUI_ICALL("INTERNAL_CALL_DoButton").Call<std::int32_t>(&position, Raw(content.Get()), Checked(style)->m_Ptr) != 0;
    }

    void GUI::Label(Rect position, StringRef text, Ref<GUIStyle> style)
    {
        Label(position, GUIContent::TempText(text), style);
    }

    bool GUI::Button(Rect position, StringRef text)
    {
        // Checked here as well as in the overload below, so the check comes before the temporary
        // content and the skin lookup.
        GUIUtility::RequireOnGUI();
        return Button(position, GUIContent::TempText(text), SkinStyle(&GUISkin::get_button));
    }

    void GUI::Box(Rect position, StringRef text)
    {
        GUIUtility::RequireOnGUI();
        Box(position, GUIContent::TempText(text), SkinStyle(&GUISkin::get_box));
    }

    // The new state is returned and not stored, so the caller has to keep it and pass it back as
    // value in the next event.
    bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui toggle"), kFocusKeyboard, position);
        return GUI_ICALL("INTERNAL_CALL_DoToggle")
                   .Call<std::int32_t>(&position, id, std::int32_t(value ? 1 : 0), Raw(content.Get()), Checked(style)->m_Ptr) != 0;
    }

    void GUI::Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        // The id is taken in every event although just the repaint uses it. Ids follow the order
        // of the calls, so skipping one in some events would shift the ids of the controls after
        // it.
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui box"), kFocusPassive);
        if (Current()->get_type() == EventType::Repaint)
            Checked(style)->Draw(position, content, id);
    }

    // Opens a clip area and optionally paints a background behind it. Each call needs a matching
    // EndGroup, or later controls stay clipped and shifted.
    void GUI::BeginGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui group"), kFocusPassive);
        // The comparison is by identity with the shared none objects. A null style therefore
        // counts as something to draw and raises on repaint.
        if (content.Get() != GUIContent::get_none().Get() || style.Get() != GUIStyle::get_none().Get())
        {
            const Ref<Event> event = Current();
            if (event->get_type() == EventType::Repaint)
                Checked(style)->Draw(position, content, id);
            else if (position.Contains(event->get_mousePosition()))
                GUIUtility::set_mouseUsed(true);
        }
        // Both offsets are zero, so controls inside the group count their positions from its top
        // left corner.
        Vector2 zero(0.0f, 0.0f);
        CLIP_ICALL("INTERNAL_CALL_Push").Call<void>(&position, &zero, &zero, std::int32_t(0));
    }

    void GUI::EndGroup()
    {
        GUIUtility::RequireOnGUI();
        // Removes the newest clip area, so anything pushed inside the group must have been popped
        // already.
        CLIP_ICALL("Pop").Call<void>();
    }

    // Uses one style for all cells. A null style falls back to the skin's button style, or to the
    // none style when no skin is set.
    std::int32_t GUI::SelectionGrid(Rect position, std::int32_t selected, Scripting::ArrayRef<Ref<GUIContent>> contents,
                                    std::int32_t cellsPerRow, Ref<GUIStyle> style)
    {
        if (style == nullptr)
            style = s_Skin != nullptr ? s_Skin->get_button() : GUIStyle::get_none();
        return DoSelectionGrid(position, selected, contents, cellsPerRow, style, style, style, style);
    }

    // Picks one cell out of a grid. A press makes the grid the hot control, and the release
    // chooses the cell and returns its index. Other events return selected unchanged, so the
    // caller must store the result each time.
    std::int32_t GUI::DoSelectionGrid(Rect rect, std::int32_t selected, Scripting::ArrayRef<Ref<GUIContent>> contents,
                                      std::int32_t cellsPerRow, Ref<GUIStyle> style, Ref<GUIStyle> first,
                                      Ref<GUIStyle> middle, Ref<GUIStyle> last)
    {
        GUIUtility::RequireOnGUI();
        if (contents == nullptr)
            ThrowScriptingNullReference();
        const std::int32_t count = contents.Length();
        if (count == 0)
            return selected;
        // Tested before the row count is worked out, because that divides by cellsPerRow.
        if (cellsPerRow < 1)
        {
            Debug::LogWarning(Scripting::NewString("A selection grid needs at least one cell per row."));
            return selected;
        }
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui grid"), kFocusKeyboard, rect);
        // Rounds up so that a part-filled row counts: 7 contents at 3 per row give 2 + 1 = 3 rows.
        const std::int32_t rows = count / cellsPerRow + (count % cellsPerRow != 0 ? 1 : 0);
        const float horizontal = GridHorizontalSpacing(cellsPerRow, first, middle, last);
        // Vertical margins overlap as well: top 4 and bottom 6 over 3 rows give 6 * 2 = 12.
        const float vertical =
            float(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom()) * (rows - 1));
        // A fixed size in the style wins. Otherwise the space left after the gaps is shared out:
        // width 320 with 20 of gaps and 3 columns gives cells 100 wide.
        const float cellWidth =
            style->get_fixedWidth() != 0.0f ? style->get_fixedWidth() : (rect.width - horizontal) / float(cellsPerRow);
        const float cellHeight =
            style->get_fixedHeight() != 0.0f ? style->get_fixedHeight() : (rect.height - vertical) / float(rows);
        const Ref<Event> event = Current();
        const Vector2 mouse = event->get_mousePosition();
        // Takes the area as an argument because hit tests use the outer rectangle, while painting
        // uses one that starts at zero inside the clip area.
        auto cells = [&](Rect area) {
            return GridCellRects(area, count, cellsPerRow, cellWidth, cellHeight, style, first, middle, last);
        };
        switch (event->GetTypeForControl(id))
        {
            case EventType::MouseDown:
                // The nearest cell is accepted, so a press in a gap between cells also starts a
                // click. The selection does not change yet.
                if (rect.Contains(mouse) && GridCellAtPoint(cells(rect), mouse, true) != -1)
                {
                    GUIUtility::set_hotControl(id);
                    event->Use();
                }
                return selected;
            case EventType::MouseDrag:
                // The drag is used up while this grid is hot, so that controls drawn after it do
                // not react to it.
                if (GUIUtility::get_hotControl() == id)
                    event->Use();
                return selected;
            case EventType::MouseUp:
                // Whoever was pressed gets the release, even outside the rectangle, where the
                // nearest cell is picked. The change flag is set even if that cell was selected
                // before.
                if (GUIUtility::get_hotControl() == id)
                {
                    GUIUtility::set_hotControl(0);
                    event->Use();
                    const std::int32_t picked = GridCellAtPoint(cells(rect), mouse, true);
                    set_changed(true);
                    return picked;
                }
                return selected;
            case EventType::Repaint:
                break;
            default:
                return selected;
        }
        // rect goes to the native call by address, so the size used afterwards comes from a copy
        // made first.
        const Rect full = rect;
        Vector2 zero(0.0f, 0.0f);
        CLIP_ICALL("INTERNAL_CALL_Push").Call<void>(&rect, &zero, &zero, std::int32_t(0));
        const Rect local(0.0f, 0.0f, full.width, full.height);
        // The mouse is read again because the clip area has moved the origin; the position read
        // earlier belongs to the outer coordinates.
        const Vector2 inside = Current()->get_mousePosition();
        const std::vector<Rect> laid = cells(local);
        const std::int32_t hot = GUIUtility::get_hotControl();
        // While the grid is held, the nearest cell is highlighted, since a release would pick that
        // one. Otherwise the pointer must really be over a cell, and gaps give -1.
        const std::int32_t under = GridCellAtPoint(laid, inside, hot == id);
        // Combined with the old value, so a claim made by an earlier control is not erased.
        GUIUtility::set_mouseUsed(GUIUtility::get_mouseUsed() || local.Contains(inside));
        const bool enabled = get_enabled();
        Ref<GUIStyle> selectedStyle;
        for (std::int32_t i = 0; i < count; ++i)
        {
            // First and last refer to the whole list, not to each row. With 5 cells at 2 per row,
            // cell 0 uses first, cell 4 uses last and cells 1 to 3 use middle.
            const Ref<GUIStyle> cellStyle = count == 1 ? style : (i == count - 1 ? last : (i == 0 ? first : middle));
            // A cell lights up when no control is held or this grid is the one held. Being
            // disabled turns the highlight off unless the grid is already held.
            const bool hover = i == under && (enabled || hot == id) && (hot == id || hot == 0);
            if (i == selected)
            {
                // The selected cell is put off until after the loop, so it is painted over the
                // edges of its neighbours.
                selectedStyle = cellStyle;
                continue;
            }
            cellStyle->Draw(laid[std::size_t(i)], contents[i], hover, hot == id && enabled, false, false);
        }
        // A selection outside the list, such as -1, is allowed and simply paints no cell as
        // selected.
        if (selected >= 0 && selected < count && selectedStyle != nullptr)
        {
            const bool hover = selected == under && (enabled || hot == id) && (hot == id || hot == 0);
            selectedStyle->Draw(laid[std::size_t(selected)], contents[selected], hover, hot == id, true, false);
        }
        if (under >= 0)
            GUI_ICALL("Internal_SetTooltip").Call<void>(contents[under]->get_tooltip().Get());
        // Matches the push above. The other events returned before it, so they have nothing to
        // pop.
        CLIP_ICALL("Pop").Call<void>();
        return selected;
    }

    // ---- GUILayout

    void GUILayout::Label(StringRef text, GUILayoutOptions options)
    {
        Label(GUIContent::TempText(text), SkinStyle(&GUISkin::get_label), options);
    }

    void GUILayout::Label(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        // Reserving checked that this runs inside OnGUI. A label draws
        // only on repaint: in other events the native call does nothing
        // but warn of a null content or refuse a freed style.
        std::int32_t type = 0;
        const Rect position = GUILayoutUtility::DoReserveRect(content, style, options, type);
        // The last three tests send bad arguments to DoLabel in every event, so the warning or
        // exception is not limited to repaints.
        if (type == std::int32_t(EventType::Repaint) || content == nullptr || style == nullptr || style->m_Ptr.m_Value == 0)
            GUI::DoLabel(position, content, style);
    }

    void GUILayout::Box(StringRef text, GUILayoutOptions options)
    {
        Box(GUIContent::TempText(text), SkinStyle(&GUISkin::get_box), options);
    }

    void GUILayout::Box(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        // The rectangle is reserved with the same content and style that are then drawn, so the
        // space taken fits what is painted in it.
        GUI::Box(GUILayoutUtility::ReserveRect(content, style, options), content, style);
    }

    bool GUILayout::Button(StringRef text, GUILayoutOptions options)
    {
        return Button(GUIContent::TempText(text), SkinStyle(&GUISkin::get_button), options);
    }

    bool GUILayout::Button(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        // Reserving checked that this runs inside OnGUI. A used event, which
        // every control after a click sees, leaves a button as it is (its id
        // is -1 there, it neither clicks nor draws): the native call would
        // only warn of a null content or refuse a freed style.
        std::int32_t type = 0;
        const Rect position = GUILayoutUtility::DoReserveRect(content, style, options, type);
        // The short cut is taken just with valid arguments; bad ones go on to DoButton so they are
        // still reported.
        if (type == std::int32_t(EventType::Used) && content != nullptr && style != nullptr && style->m_Ptr.m_Value != 0)
            return false;
        return GUI::DoButton(position, content, style);
    }

    bool GUILayout::Toggle(bool value, StringRef text, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        return Toggle(value, GUIContent::TempText(text), style, options);
    }

    bool GUILayout::Toggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        // As with GUI::Toggle, the caller must keep the returned state.
        return GUI::Toggle(GUILayoutUtility::ReserveRect(content, style, options), value, content, style);
    }

    void GUILayout::BeginRow(GUILayoutOptions options) { BeginRow(GUIContent::get_none(), GUIStyle::get_none(), options); }
    void GUILayout::BeginRow(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        BeginLine(false, content, style, options);
    }
    // Rows and columns end with the same call. It takes no argument to tell them apart, so the
    // caller has to nest the pairs correctly.
    void GUILayout::EndRow() { GUILayoutUtility::EndContainer(); }
    void GUILayout::BeginColumn(GUILayoutOptions options)
    {
        BeginColumn(GUIContent::get_none(), GUIStyle::get_none(), options);
    }
    void GUILayout::BeginColumn(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        BeginLine(true, content, style, options);
    }
    void GUILayout::EndColumn() { GUILayoutUtility::EndContainer(); }

    void GUILayout::BeginFixedArea(Rect screenRect)
    {
        BeginFixedArea(screenRect, GUIContent::get_none(), GUIStyle::get_none());
    }

    // Opens a container at a given rectangle instead of a place the parent container hands out,
    // then a group clipped to it. EndFixedArea closes both.
    void GUILayout::BeginFixedArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        const Ref<GUILayoutContainer> c =
            GUILayoutUtility::BeginFloatingContainer(style, GUILayoutUtility::ContainerKind::Plain);
        if (Current()->get_type() == EventType::Layout)
        {
            c->resetsOrigin = true;
            // Equal minimum and maximum leave the layout no room to change the size.
            c->minWidth = c->maxWidth = screenRect.width;
            c->minHeight = c->maxHeight = screenRect.height;
            // Moves the left and top edges to those of screenRect and keeps the container's former
            // right and bottom edges. The wanted size is carried by the limits set above.
            c->rect = Rect::MinMaxRect(screenRect.x, screenRect.y, c->rect.x + c->rect.width, c->rect.y + c->rect.height);
        }
        GUI::BeginGroup(c->rect, content, style);
    }

    void GUILayout::EndFixedArea()
    {
        GUIUtility::RequireOnGUI();
        if (Current()->get_type() == EventType::Used)
            return;
        GUILayoutUtility::StopReplay();
        const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
        // The closed area has to leave the stack before Peek, so that its parent becomes the
        // active container again. Peeking first would return the area itself. A container must
        // remain below it.
        current->containerStack->Pop();
        current->activeContainer =
            Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(current->containerStack->Peek().Get()));
        GUI::EndGroup();
    }

    // This and the functions after it just build a description of a constraint. It takes effect
    // when passed among the options of a control or container.
    Ref<GUILayoutConstraint> GUILayout::FixedWidth(float width)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::FixedWidth, width);
    }
    Ref<GUILayoutConstraint> GUILayout::FixedHeight(float height)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::FixedHeight, height);
    }
    Ref<GUILayoutConstraint> GUILayout::MinWidth(float width)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::MinWidth, width);
    }
    Ref<GUILayoutConstraint> GUILayout::MaxWidth(float width)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::MaxWidth, width);
    }
    Ref<GUILayoutConstraint> GUILayout::MinHeight(float height)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::MinHeight, height);
    }
    Ref<GUILayoutConstraint> GUILayout::MaxHeight(float height)
    {
        return GUILayoutConstraint::New(GUILayoutConstraint::Kind::MaxHeight, height);
    }
    Ref<GUILayoutConstraint> GUILayout::StretchWidth(bool stretch) { return GUILayoutConstraint::NewStretch(stretch); }

    void RegisterGUIControls(Scripting::ClassBuilder<GUI>& builder)
    {
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        builder.Method<&GUI::set_contentColor>("set_contentColor", kStatic);
        builder.Property("contentColor", "", "set_contentColor");
        builder.Method<&GUI::get_enabled>("get_enabled", kStatic);
        builder.Property("enabled", "get_enabled", "");
        // Overloads share one managed name, and the cast decides which C++ function an entry
        // calls. A changed signature must be changed in the cast too.
        builder.Method<static_cast<void (*)(Rect, Ref<GUIContent>, Ref<GUIStyle>)>(&GUI::Label)>("Label", kStatic);
        builder.Method<static_cast<void (*)(Rect, StringRef, Ref<GUIStyle>)>(&GUI::Label)>("Label", kStatic);
        builder.Method<static_cast<bool (*)(Rect, Ref<GUIContent>, Ref<GUIStyle>)>(&GUI::Button)>("Button", kStatic);
        builder.Method<static_cast<bool (*)(Rect, StringRef)>(&GUI::Button)>("Button", kStatic);
        builder.Method<&GUI::Toggle>("Toggle", kStatic);
        builder.Method<static_cast<void (*)(Rect, Ref<GUIContent>, Ref<GUIStyle>)>(&GUI::Box)>("Box", kStatic);
        builder.Method<static_cast<void (*)(Rect, StringRef)>(&GUI::Box)>("Box", kStatic);
        builder.Method<&GUI::BeginGroup>("BeginGroup", kStatic);
        builder.Method<&GUI::EndGroup>("EndGroup", kStatic);
        builder.Method<&GUI::SelectionGrid>("SelectionGrid", kStatic);
        builder.Method<&GUI::RepeatButton>("RepeatButton", kStatic);
        builder.Method<&GUI::Window>("Window", kStatic);
        builder.Method<&GUI::DragWindow>("DragWindow", kStatic);
        builder.Method<&GUI::HorizontalScrollbar>("HorizontalScrollbar", kStatic);
        builder.Method<&GUI::VerticalScrollbar>("VerticalScrollbar", kStatic);
        builder.Method<&GUI::BeginScrollView>("BeginScrollView", kStatic);
        builder.Method<&GUI::EndScrollView>("EndScrollView", kStatic);
    }

    void RegisterGUILayoutControls(Scripting::ClassBuilder<GUILayout>& builder)
    {
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        using L = GUILayout;
        builder.Method<static_cast<void (*)(StringRef, GUILayoutOptions)>(&L::Label)>("Label", kStatic);
        builder.Method<static_cast<void (*)(Ref<GUIContent>, Ref<GUIStyle>, GUILayoutOptions)>(&L::Label)>("Label", kStatic);
        builder.Method<static_cast<void (*)(StringRef, GUILayoutOptions)>(&L::Box)>("Box", kStatic);
        builder.Method<static_cast<bool (*)(StringRef, GUILayoutOptions)>(&L::Button)>("Button", kStatic);
        builder.Method<static_cast<bool (*)(Ref<GUIContent>, Ref<GUIStyle>, GUILayoutOptions)>(&L::Button)>("Button", kStatic);
        builder.Method<static_cast<bool (*)(bool, StringRef, Ref<GUIStyle>, GUILayoutOptions)>(&L::Toggle)>("Toggle", kStatic);
        builder.Method<static_cast<bool (*)(bool, Ref<GUIContent>, Ref<GUIStyle>, GUILayoutOptions)>(&L::Toggle)>(
            "Toggle", kStatic);
        builder.Method<static_cast<void (*)(Ref<GUIContent>, Ref<GUIStyle>, GUILayoutOptions)>(&L::Box)>("Box", kStatic);
        builder.Method<static_cast<void (*)(GUILayoutOptions)>(&L::BeginRow)>("BeginRow", kStatic);
        builder.Method<&L::EndRow>("EndRow", kStatic);
        builder.Method<static_cast<void (*)(GUILayoutOptions)>(&L::BeginColumn)>("BeginColumn", kStatic);
        builder.Method<&L::EndColumn>("EndColumn", kStatic);
        builder.Method<static_cast<void (*)(Rect)>(&L::BeginFixedArea)>("BeginFixedArea", kStatic);
        builder.Method<&L::EndFixedArea>("EndFixedArea", kStatic);
        builder.Method<&L::FixedWidth>("FixedWidth", kStatic);
        builder.Method<&L::FixedHeight>("FixedHeight", kStatic);
        builder.Method<&L::MinWidth>("MinWidth", kStatic);
        builder.Method<&L::MaxWidth>("MaxWidth", kStatic);
        builder.Method<&L::MinHeight>("MinHeight", kStatic);
        builder.Method<&L::MaxHeight>("MaxHeight", kStatic);
        builder.Method<&L::StretchWidth>("StretchWidth", kStatic);
        builder.Method<&L::Window>("Window", kStatic);
        // The short form is the one registered; it takes the bar and background styles from the
        // skin itself.
        builder.Method<static_cast<Vector2 (*)(Vector2, GUILayoutOptions)>(&L::BeginScrollArea)>("BeginScrollArea", kStatic);
        builder.Method<&L::EndScrollArea>("EndScrollArea", kStatic);
    }
}

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    bool GUI::RepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        return DoRepeatButton(position, content, style, 0);
    }

    // A button that reports true for as long as it is held. While the button is down the answer
    // comes with each repaint, and the press itself returns false. A release inside returns true
    // once more, so one press can be reported many times.
    bool GUI::DoRepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, std::int32_t focusType)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui repeat button"), focusType, position);
        const Ref<Event> event = Event::get_current();
        if (event == nullptr)
            ThrowScriptingNullReference();
        const bool inside = position.Contains(event->get_mousePosition());
        switch (event->GetTypeForControl(id))
        {
            case EventType::MouseDown:
                if (inside)
                {
                    // The button becomes hot, so the release reaches it even if the pointer has
                    // moved away by then.
                    GUIUtility::set_hotControl(id);
                    event->Use();
                }
                return false;
            case EventType::MouseUp:
                if (GUIUtility::get_hotControl() == id)
                {
                    // The hold ends wherever the pointer is, but just a release inside counts.
                    GUIUtility::set_hotControl(0);
                    event->Use();
                    return inside;
                }
                return false;
            case EventType::Repaint:
                // The style is needed for painting alone, so a null one raises on repaint and not
                // in the mouse events.
                if (style == nullptr)
                    ThrowScriptingNullReference();
                style->Draw(position, content, id, false);
                // Moving off the button pauses the reports without ending the hold, and moving
                // back resumes them.
                return GUIUtility::get_hotControl() == id && inside;
            default:
                return false;
        }
    }

    // The returned rectangle can differ from the one passed in, so the caller should store it and
    // pass it in again.
    Rect GUI::Window(std::int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<GUIContent> title,
                     Ref<GUIStyle> style)
    {
        GUIUtility::RequireOnGUI();
        return DoWindow(id, clientRect, function, title, style, get_skin(), true);
    }

    Rect GUI::DoWindow(std::int32_t id, Rect clientRect, Ref<WindowFunction> function, Ref<GUIContent> title,
                       Ref<GUIStyle> style, Ref<GUISkin> skin, bool forceRect)
    {
        // The native call writes the window's rectangle through the last argument.
        Rect result{};
        ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "INTERNAL_CALL_DoWindow")
            .Call<void>(id, &clientRect, Raw(function.Get()), Raw(title.Get()), Raw(style.Get()), Raw(skin.Get()),
                        std::int32_t(forceRect ? 1 : 0), &result);
        return result;
    }

    void GUI::DragWindow(Rect position)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "INTERNAL_CALL_DragWindow").Call<void>(&position);
    }

    Rect GUILayout::Window(std::int32_t id, Rect screenRect, Ref<GUI::WindowFunction> function, StringRef text,
                           GUILayoutOptions options)
    {
        const Ref<GUISkin> skin = GUI::get_skin();
        return DoWindow(id, screenRect, function, GUIContent::TempText(text),
                        skin != nullptr ? skin->get_window() : GUIStyle::get_none(), options);
    }

    // Opens a window whose contents use automatic layout. The function passed to the native side
    // is not the caller's but the adapter's Invoke, which sets up the layout first and then calls
    // the caller's.
    Rect GUILayout::DoWindow(std::int32_t id, Rect screenRect, Ref<GUI::WindowFunction> function,
                             Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutOptions options)
    {
        GUIUtility::RequireOnGUI();
        // A new adapter is made for each call. It holds what Invoke will need, because the window
        // function does not run as part of this function's own code.
        Ref<AutoLayoutWindow> adapter(static_cast<AutoLayoutWindow*>(NewScriptingObject(AutoLayoutWindow::s_ScriptingClass)));
        adapter->m_Function = function;
        adapter->m_ScreenRect = screenRect;
        adapter->m_Options = options;
        adapter->m_Style = style;
        const Ref<GUI::WindowFunction> call =
            Scripting::NewDelegate<GUI::WindowFunction, &AutoLayoutWindow::Invoke>(adapter);
        // The title is the caller's; a temporary would be reset before the
        // window is painted.
        return GUI::Window(id, screenRect, call, GUIContent::New(content), style);
    }

    // Prepares the window's outermost container and then runs the caller's function. A layout
    // event fills in the container. Any other event rewinds its items, so the controls meet the
    // same entries again in the same order.
    void GUILayout::AutoLayoutWindow::Invoke(std::int32_t windowId)
    {
        const Ref<GUILayoutContainer> g = GUILayoutUtility::get_current()->activeContainer;
        const Ref<Event> event = Event::get_current();
        if (event != nullptr && event->get_type() == EventType::Layout)
        {
            g->resetsOrigin = true;
            g->rect = m_ScreenRect;
            // Null options are allowed and add no constraints to the container.
            if (m_Options != nullptr)
                g->ApplyConstraints(m_Options);
            g->isWindowRoot = true;
            g->windowId = windowId;
            g->set_style(m_Style);
        }
        else
            g->RewindItems();
        // A null window function raises here, when the window's contents run, and not when the
        // window is declared.
        if (m_Function == nullptr)
            ThrowScriptingNullReference();
        m_Function->Invoke(windowId);
    }

    void RegisterAutoLayoutWindow(ScriptingImagePtr image, ScriptingClassPtr layout)
    {
        using A = GUILayout::AutoLayoutWindow;
        Scripting::ClassBuilder<A> builder(image, "OrvanEngine", "AutoLayoutWindow", GetScriptingCorlibClasses().m_Object);
        // Registers the adapter as a type nested in the layout class.
        builder.DeclaringType(layout);
        ORVAN_SCRIPTING_FIELD(builder, m_Function);
        ORVAN_SCRIPTING_FIELD(builder, m_ScreenRect);
        ORVAN_SCRIPTING_FIELD(builder, m_Options);
        ORVAN_SCRIPTING_FIELD(builder, m_Style);
        ORVAN_SCRIPTING_METHOD(builder, Invoke);
        builder.Register();
    }
}


namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    namespace
    {
        // Timing of a held scroll button: the first step comes at once, the second after 250 ms,
        // and later ones at least 30 ms apart.
        constexpr std::int64_t kFirstStepMs = 250;
        constexpr std::int64_t kRepeatStepMs = 30;

        System::DateTime After(const System::DateTime& time, std::int64_t milliseconds)
        {
            // A thousandth of the ticks per second is one millisecond. With the 10,000,000 ticks
            // per second of a .NET DateTime that is 10,000 ticks, so 250 ms adds 2,500,000. The
            // kind of time is carried over unchanged.
            return System::DateTime{time.m_Ticks + milliseconds * (System::DateTime::kTicksPerSecond / 1000), time.m_Kind};
        }

        // Finds the style of a scroll bar part by adding a suffix to the bar style's own name and
        // looking that up in the skin. Without a skin it returns the error style and never reads
        // the bar style.
        Ref<GUIStyle> PartStyle(const Ref<GUIStyle>& style, const char* suffix)
        {
            const Ref<GUISkin> skin = GUI::get_skin();
            if (skin == nullptr)
                return GUISkin::get_error();
            const std::string name = ScriptingStringToUTF8(style->get_name().Get()) + suffix;
            return skin->GetStyle(Scripting::NewString(name.c_str()));
        }

        // Takes the ids that one Scroller call would take: one for the slider and one for each
        // step button, in that order. Called when a bar is not drawn, it keeps the ids of later
        // controls the same from event to event. If Scroller takes a different set of ids, this
        // must follow.
        void ReserveScrollbarIds()
        {
            GUIUtility::GetControlID(GUI::Hint("orvan gui slider"), kFocusPassive);
            GUIUtility::GetControlID(GUI::Hint("orvan gui repeat button"), kFocusPassive);
            GUIUtility::GetControlID(GUI::Hint("orvan gui repeat button"), kFocusPassive);
        }

        // The stack is created on first use. BeginScrollView pushes and EndScrollView pops, so
        // nested views close from the inside out.
        Ref<ObjectStack> ScrollViews()
        {
            if (GUI::s_ScrollViewStack == nullptr)
                GUI::s_ScrollViewStack = ObjectStack::New();
            return GUI::s_ScrollViewStack;
        }
    }

    float GUI::Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                      Ref<GUIStyle> thumb, bool horizontal, std::int32_t id)
    {
        GUIUtility::RequireOnGUI();
        // The handler lives for this one call, so it remembers nothing itself between events. The
        // new value is returned.
        SliderHandler handler{};
        handler.Construct(position, value, size, start, end, slider, thumb, horizontal, id);
        return handler.Handle();
    }

    // Tells whether a scroll button should move the bar now. It turns the steady reports of
    // DoRepeatButton into timed steps, using the active scroller id and the repeat time that all
    // scrollers share.
    bool GUI::ScrollerStepButton(std::int32_t scrollerId, Rect position, Ref<GUIStyle> style)
    {
        if (!DoRepeatButton(position, GUIContent::get_none(), style, kFocusPassive))
            return false;
        // An id other than the stored one means a new press. Both buttons of a bar pass the same
        // id, so the caller must reset it on release for the next press to step at once.
        const bool firstPress = s_ActiveScrollerId != scrollerId;
        s_ActiveScrollerId = scrollerId;
        const System::DateTime now = System::DateTime::get_Now();
        bool result = false;
        if (firstPress)
        {
            result = true;
            set_scrollRepeatTime(After(now, kFirstStepMs));
        }
        else if (now.m_Ticks >= get_scrollRepeatTime().m_Ticks)
        {
            result = true;
            set_scrollRepeatTime(After(now, kRepeatStepMs));
        }
        // A held button is reported on repaint events, so the repeat depends on further repaints
        // coming.
        if (Current()->get_type() == EventType::Repaint)
            InternalRepaintEditorWindow();
        return result;
    }

    // Draws a slider between two step buttons and returns the value kept within its range. Size is
    // the length of the visible part in the same units as the value.
    float GUI::Scroller(Rect position, float value, float size, float left, float right, Ref<GUIStyle> slider,
                        Ref<GUIStyle> thumb, Ref<GUIStyle> minusButton, Ref<GUIStyle> plusButton, bool horizontal)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui slider"), kFocusPassive, position);
        Rect track, minus, plus;
        if (horizontal)
        {
            const float l = minusButton->get_fixedWidth();
            const float r = plusButton->get_fixedWidth();
            // The buttons sit at the two ends and the slider gets the rest. With width 200 and
            // buttons 16 wide, the track starts 16 in and is 168 wide.
            track = Rect(position.x + l, position.y, position.width - l - r, position.height);
            minus = Rect(position.x, position.y, l, position.height);
            plus = Rect(position.get_xMax() - r, position.y, r, position.height);
        }
        else
        {
            // The same split along the height, with the minus button on top.
            const float u = minusButton->get_fixedHeight();
            const float d = plusButton->get_fixedHeight();
            track = Rect(position.x, position.y + u, position.width, position.height - u - d);
            minus = Rect(position.x, position.y, position.width, u);
            plus = Rect(position.x, position.get_yMax() - d, position.width, d);
        }
        value = Slider(track, value, size, left, right, slider, thumb, horizontal, id);
        // Remembered from before the buttons run, so it can be seen afterwards whether one of them
        // used the event.
        const EventType afterSlider = Current()->get_type();
        // A bar may run backwards, with left greater than right; the minus button still moves
        // towards left.
        const float direction = left < right ? 1.0f : -1.0f;
        if (ScrollerStepButton(id, minus, minusButton))
            value -= s_ScrollStep * direction;
        if (ScrollerStepButton(id, plus, plusButton))
            value += s_ScrollStep * direction;
        // A mouse release that has turned into a used event was taken by one of the step buttons,
        // inside it or not. Clearing the id makes the next press count as a first one.
        if (afterSlider == EventType::MouseUp && Current()->get_type() == EventType::Used)
            s_ActiveScrollerId = 0;
        // The value marks the start of the visible part, so it stops one size short of the far
        // end. A range of 0 to 100 with size 20 allows 0 to 80, and 100 down to 0 gives the same
        // limits.
        const float lo = left < right ? left : right;
        const float hi = left < right ? right - size : left - size;
        if (value < lo)
            value = lo;
        else if (value > hi)
            value = hi;
        return value;
    }

    float GUI::HorizontalScrollbar(Rect position, float value, float size, float left, float right, Ref<GUIStyle> style)
    {
        // The left button serves as minus and the right one as plus. The style must not be null
        // when a skin is set, since its name is read to find the parts.
        return Scroller(position, value, size, left, right, style, PartStyle(style, GUISkin::kThumbSuffix),
                        PartStyle(style, GUISkin::kLeftButtonSuffix), PartStyle(style, GUISkin::kRightButtonSuffix), true);
    }

    float GUI::VerticalScrollbar(Rect position, float value, float size, float top, float bottom, Ref<GUIStyle> style)
    {
        return Scroller(position, value, size, top, bottom, style, PartStyle(style, GUISkin::kThumbSuffix),
                        PartStyle(style, GUISkin::kUpButtonSuffix), PartStyle(style, GUISkin::kDownButtonSuffix), false);
    }

    // Opens a scrolled, clipped view and draws the bars it needs. It returns the scroll position,
    // which the caller has to store and pass in again. EndScrollView must follow, as the clip area
    // and the view's record stay pushed until then.
    Vector2 GUI::BeginScrollView(Rect rect, Vector2 scroll, Rect view, bool alwaysHorizontal, bool alwaysVertical,
                                 Ref<GUIStyle> hbar, Ref<GUIStyle> vbar, Ref<GUIStyle> background)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t id = GUIUtility::GetControlID(Hint("orvan gui scroll view"), kFocusPassive);
        // The record is tied to the control id, so it is found again in later events.
        const Ref<ScrollViewInfo> info = GUIUtility::GetStateObject<ScrollViewInfo>(id);
        // A wheel turn is handled in EndScrollView, after this function has already returned its
        // position. The new position waits in the record and replaces the caller's value here,
        // once.
        if (info->apply)
        {
            scroll = info->scrollPosition;
            info->apply = false;
        }
        info->position = rect;
        info->scrollPosition = scroll;
        info->viewRect = view;
        // Starts as the whole rectangle and shrinks below when bars take up room.
        info->visibleRect = Rect(view.x, view.y, rect.width, rect.height);
        ScrollViews()->Push(Ref<System::Object>(info.Get()));
        Rect screen = rect;
        const Ref<Event> event = Current();
        const EventType kind = event->get_type();
        if (kind == EventType::Layout)
        {
            // No bars are drawn during layout, but the ids of two scroll bars are still taken, one
            // set for each direction.
            ReserveScrollbarIds();
            ReserveScrollbarIds();
        }
        else if (kind != EventType::Used)
        {
            const Ref<GUIStyle> none = GUIStyle::get_none();
            bool needHorizontal = alwaysHorizontal || view.width > screen.width;
            auto takeHorizontal = [&] {
                info->visibleRect.height = rect.height - hbar->get_fixedHeight() + float(hbar->get_margin()->get_top());
                screen.height -= hbar->get_fixedHeight() + float(hbar->get_margin()->get_top());
            };
            // The horizontal bar is settled first, because it lowers the height that the vertical
            // test compares with.
            if (needHorizontal)
                takeHorizontal();
            const bool needVertical = alwaysVertical || view.height > screen.height;
            if (needVertical)
            {
                info->visibleRect.width = rect.width - vbar->get_fixedWidth() + float(vbar->get_margin()->get_left());
                screen.width -= vbar->get_fixedWidth() + float(vbar->get_margin()->get_left());
                // The vertical bar has made the view narrower, so the width is tested again. A 190
                // by 120 view in a 200 by 100 rectangle fits in width at first. It needs a
                // vertical bar, and if that takes 15, 185 is left and the horizontal bar is needed
                // after all.
                if (!needHorizontal && view.width > screen.width)
                {
                    takeHorizontal();
                    needHorizontal = true;
                }
            }
            if (kind == EventType::Repaint && background.Get() != none.Get())
                background->Draw(rect, rect.Contains(event->get_mousePosition()), false, needHorizontal && needVertical,
                                 false);
            // The visible size passed on is capped at the view's size. A bar forced on for a view
            // of 200 in a space of 300 thus gets size 200 and range 200, which leaves 0 as the one
            // position.
            if (needHorizontal && hbar.Get() != none.Get())
                scroll.x = HorizontalScrollbar(
                    Rect(rect.x, rect.get_yMax() - hbar->get_fixedHeight(), screen.width, hbar->get_fixedHeight()),
                    scroll.x, std::min(screen.width, view.width), 0.0f, view.width, hbar);
            else
            {
                ReserveScrollbarIds();
                // With a real bar style, no bar means the width fits, so the position returns to
                // 0. The none style hides the bar but still allows scrolling: a view of 500 in 300
                // may go from 0 to 200. The inner maximum keeps the upper limit from dropping
                // below the lower one.
                scroll.x = hbar.Get() != none.Get() ? 0.0f : std::clamp(scroll.x, 0.0f, std::max(view.width - rect.width, 0.0f));
            }
            // The bar uses the height left over by the horizontal bar, so the two do not overlap
            // in the corner.
            if (needVertical && vbar.Get() != none.Get())
                scroll.y = VerticalScrollbar(Rect(screen.get_xMax() + float(vbar->get_margin()->get_left()), screen.y,
                                                  vbar->get_fixedWidth(), screen.height),
                                             scroll.y, std::min(screen.height, view.height), 0.0f, view.height, vbar);
            else
            {
                ReserveScrollbarIds();
                scroll.y =
                    vbar.Get() != none.Get() ? 0.0f : std::clamp(scroll.y, 0.0f, std::max(view.height - rect.height, 0.0f));
            }
        }
        // Content moves against the scroll direction, and the view's own origin is taken off too:
        // view x 10 and scroll 30 give -40. Rounding keeps the content at whole units while
        // scrolling.
        Vector2 offset(RoundHalfEven(-scroll.x - view.x), RoundHalfEven(-scroll.y - view.y));
        Vector2 zero(0.0f, 0.0f);
        // The clip area is the space without the bars, so content cannot paint over them.
        CLIP_ICALL("INTERNAL_CALL_Push").Call<void>(&screen, &offset, &zero, std::int32_t(0));
        return scroll;
    }

    void GUI::EndScrollView(bool handleWheel)
    {
        GUIUtility::RequireOnGUI();
        const Ref<System::Object> top = ScrollViews()->Peek();
        // The class is compared before the cast below, because the stack holds plain objects.
        if (top == nullptr || top->GetScriptingClass() != ScrollViewInfo::s_ScriptingClass)
            ThrowScriptingInvalidCast();
        const Ref<ScrollViewInfo> info(static_cast<ScrollViewInfo*>(top.Get()));
        // The clip area goes first, so the mouse position read below is in the same outer
        // coordinates as the stored rectangle.
        CLIP_ICALL("Pop").Call<void>();
        ScrollViews()->Pop();
        const Ref<Event> event = Current();
        // An inner view that handled the wheel has already used the event, so an outer view
        // closing after it does not scroll as well.
        if (handleWheel && event->get_type() == EventType::ScrollWheel && info->position.Contains(event->get_mousePosition()))
        {
            const Vector2 delta = event->get_delta();
            auto clampTo = [](float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); };
            // One unit of wheel movement scrolls by 20, and the end of the content limits it. At
            // 90 with a limit of 100, a delta of 3 asks for 150 and gets 100.
            info->scrollPosition.x =
                clampTo(info->scrollPosition.x + delta.x * 20.0f, info->viewRect.width - info->visibleRect.width);
            info->scrollPosition.y =
                clampTo(info->scrollPosition.y + delta.y * 20.0f, info->viewRect.height - info->visibleRect.height);
            info->apply = true;
            event->Use();
        }
    }

    // Takes the bars and the background from the skin. Without one they are the none style, so no
    // bars are painted but the area still scrolls.
    Vector2 GUILayout::BeginScrollArea(Vector2 scrollPosition, GUILayoutOptions options)
    {
        const Ref<GUISkin> skin = GUI::get_skin();
        const Ref<GUIStyle> none = GUIStyle::get_none();
        return BeginScrollArea(scrollPosition, false, false, skin != nullptr ? skin->get_horizontalScrollbar() : none,
                               skin != nullptr ? skin->get_verticalScrollbar() : none,
                               skin != nullptr ? skin->get_scrollView() : none, options);
    }

    Vector2 GUILayout::BeginScrollArea(Vector2 scrollPosition, bool alwaysHorizontal, bool alwaysVertical,
                                       Ref<GUIStyle> horizontalBar, Ref<GUIStyle> verticalBar, Ref<GUIStyle> background,
                                       GUILayoutOptions options)
    {
        GUIUtility::RequireOnGUI();
        // The options are not passed here; they are applied further down, after the defaults.
        const Ref<GUILayoutContainer> c =
            GUILayoutUtility::BeginContainer(background, nullptr, GUILayoutUtility::ContainerKind::Scroll);
        // The cast below needs a scroll container, so the class is compared first.
        if (c->GetScriptingClass() != GUILayoutScrollContainer::s_ScriptingClass)
            ThrowScriptingInvalidCast();
        auto* scroll = static_cast<GUILayoutScrollContainer*>(c.Get());
        // Settings are written during layout alone. Later events of the frame use the rectangle
        // and view size the container then holds.
        if (Current()->get_type() == EventType::Layout)
        {
            scroll->resetsOrigin = true;
            scroll->vertical = true;
            scroll->stretchWidth = scroll->stretchHeight = 1;
            scroll->horizontalBarStyle = horizontalBar;
            scroll->verticalBarStyle = verticalBar;
            scroll->verticalBarShown = alwaysVertical;
            scroll->horizontalBarShown = alwaysHorizontal;
            // Applied after the stretch defaults, so options that set the same fields take
            // precedence.
            scroll->ApplyConstraints(options);
        }
        return GUI::BeginScrollView(scroll->rect, scrollPosition, Rect(0.0f, 0.0f, scroll->viewWidth, scroll->viewHeight),
                                    alwaysHorizontal, alwaysVertical, horizontalBar, verticalBar, background);
    }

    void GUILayout::EndScrollArea(bool handleWheel)
    {
        // Two things have to be closed: the layout container, and the clip area with the view's
        // record. The wheel is handled by the second call.
        GUILayoutUtility::EndContainer();
        GUI::EndScrollView(handleWheel);
    }

    void RegisterScrollViewInfo(ScriptingImagePtr image, ScriptingClassPtr gui)
    {
        using I = GUI::ScrollViewInfo;
        Scripting::ClassBuilder<I> builder(image, "OrvanEngine", "ScrollViewInfo", GetScriptingCorlibClasses().m_Object);
        // Registers the scroll view's record as a type nested in the GUI class.
        builder.DeclaringType(gui);
        ORVAN_SCRIPTING_FIELD(builder, position);
        ORVAN_SCRIPTING_FIELD(builder, scrollPosition);
        ORVAN_SCRIPTING_FIELD(builder, viewRect);
        ORVAN_SCRIPTING_FIELD(builder, visibleRect);
        ORVAN_SCRIPTING_FIELD(builder, apply);
        builder.Method<&I::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Register();
    }
}
