#pragma once
// Places the child transforms of its object on a grid of fixed cells, in
// rows or columns or snapped where they are, optionally sorted first and
// optionally moved by springs. It lays out once after start and again when
// asked (repositionNow), disabling itself after each layout; a missing
// child or panel is skipped. Main thread only.

#include "App/UIToolkit/Widgets/UIWidget.h"
#include "App/UIToolkit/Widgets/UIWidgetContainer.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"

#include <cstdint>

class UIPanel;

class UIGrid : public UIWidgetContainer
{
    ORVAN_SCRIPTING_CLASS(UIGrid)
public:
    using TransformList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::Transform>>;

    enum class Arrangement : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        CellSnap = 2,
    };

    enum class Sorting : std::int32_t
    {
        None = 0,
        Alphabetic = 1,
        Horizontal = 2,
        Vertical = 3,
        Custom = 4,
    };

    class OnReposition final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnReposition)
    };

    // Compares two children; above zero puts the first after the second.
    class TransformComparison final
        : public Scripting::Delegate<std::int32_t(Scripting::Ref<OrvanEngine::Transform>,
                                                  Scripting::Ref<OrvanEngine::Transform>)>
    {
        ORVAN_SCRIPTING_CLASS(TransformComparison)
    };

    // Springs are interaction components built on this folder: the grid
    // starts them through the panel's spring hook (UIPanel::sBeginSpring)
    // and moves their targets through this one, which the spring component
    // installs. Absent, children move at once and targets are never
    // shifted. Moves the target of go's spring by offset; false when go has
    // none.
    inline static bool (*sShiftSpringTarget)(Scripting::Ref<OrvanEngine::GameObject> go,
                                             OrvanEngine::Vector3 offset) = nullptr;

    static constexpr float kSpringStrength = 15.0f;

    void Construct();

    void set_repositionNow(bool value);
    Scripting::Ref<TransformList> GetChildList();
    // Null when index is past the list.
    Scripting::Ref<OrvanEngine::Transform> GetChild(std::int32_t index);
    std::int32_t GetIndex(Scripting::Ref<OrvanEngine::Transform> trans);
    void AddChild(Scripting::Ref<OrvanEngine::Transform> trans);
    void AddChild(Scripting::Ref<OrvanEngine::Transform> trans, bool sort);
    bool RemoveChild(Scripting::Ref<OrvanEngine::Transform> t);

    virtual void Init();
    virtual void Start();
    virtual void Update();
    virtual void Sort(Scripting::Ref<TransformList> list);
    virtual void Reposition();
    virtual void ResetPosition(Scripting::Ref<TransformList> list);
    void OnValidate();
    void ConstrainWithinPanel();

    Arrangement arrangement;
    Sorting sorting;
    UIWidget::Pivot pivot;
    std::int32_t maxPerLine;
    float cellWidth;
    float cellHeight;
    bool animateSmoothly;
    bool hideInactive;
    bool keepWithinPanel;
    Scripting::Ref<OnReposition> onReposition;
    Scripting::Ref<TransformComparison> onCustomSort;
    bool sorted;
    bool mReposition;
    Scripting::Ref<UIPanel> mPanel;
    bool mInitDone;
};
