#pragma once
// Places the child transforms of its object in rows and columns whose sizes
// follow the children's widget bounds, with padding, per-cell alignment and
// a direction. It lays out once after start and again when asked
// (repositionNow), disabling itself after each layout; it never animates.
// Main thread only.

#include "App/UIToolkit/Widgets/UIGrid.h"

class UITable : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UITable)
public:
    using TransformList = UIGrid::TransformList;
    using Sorting = UIGrid::Sorting;

    enum class Direction : std::int32_t
    {
        Down = 0,
        Up = 1,
    };

    class OnReposition final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnReposition)
    };

    void Construct();

    void set_repositionNow(bool value);
    Scripting::Ref<TransformList> GetChildList();

    virtual void Sort(Scripting::Ref<TransformList> list);
    virtual void Start();
    virtual void Init();
    virtual void LateUpdate();
    virtual void Reposition();
    void OnValidate();

    std::int32_t columns;
    Direction direction;
    Sorting sorting;
    UIWidget::Pivot pivot;
    UIWidget::Pivot cellAlignment;
    bool hideInactive;
    bool keepWithinPanel;
    OrvanEngine::Vector2 padding;
    Scripting::Ref<OnReposition> onReposition;
    Scripting::Ref<UIGrid::TransformComparison> onCustomSort;
    Scripting::Ref<UIPanel> mPanel;
    bool mInitDone;
    bool mReposition;

private:
    void RepositionVariableSize(Scripting::Ref<TransformList> children);
};
