#pragma once
// Turns a fixed set of child items into an endless or index-limited list
// inside a scroll view: as the panel's clip moves, an item that leaves one
// end of the window jumps by the list's span to the other end and is
// re-initialised through a callback with its new real index; items outside
// the window may be deactivated. Without a panel carrying a scroll view
// above it the component does nothing, and an item size of 0 or less never
// wraps (the real index divides by it). Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <cstdint>

class UIPanel;
class UIScrollView;

class UIWrapContent : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIWrapContent)
public:
    using TransformList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::Transform>>;

    // (item, wrap index: its place in the list, real index).
    class OnInitializeItem final
        : public Scripting::Delegate<void(Scripting::Ref<OrvanEngine::GameObject>, std::int32_t, std::int32_t)>
    {
        ORVAN_SCRIPTING_CLASS(OnInitializeItem)
    };

    // The field initialisers.
    void Construct();

    // Engine messages.
    void Start();
    void OnValidate();

    // The panel's clip-move callback.
    virtual void OnMove(Scripting::Ref<UIPanel> panel);
    void SortBasedOnScrollMovement();
    void SortAlphabetically();
    // Caches the transform, the panel above and its scroll view; false
    // without a scroll view or when it moves neither way alone.
    bool CacheScrollView();
    void ResetChildPositions();
    void WrapContent();
    virtual void UpdateItem(Scripting::Ref<OrvanEngine::Transform> item, std::int32_t index);

    // Settings, in stored order.
    std::int32_t itemSize;
    bool cullContent;
    std::int32_t minIndex;
    std::int32_t maxIndex;
    Scripting::Ref<OnInitializeItem> onInitializeItem;

    // Run time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UIPanel> mPanel;
    Scripting::Ref<UIScrollView> mScroll;
    bool mHorizontal;
    bool mFirstTime;
    Scripting::Ref<TransformList> mChildren;

private:
    void SortChildren(bool byName);
};
