#pragma once
// Drag and drop of UI elements. UIDragAndDropItem sits on a draggable
// element with a collider: it decides when a drag starts (at once, along one
// axis only, or after a press held still), lifts the element (or a copy)
// out of its layout under the drag root, makes it inert and moves it with
// the pointer that started the drag; on release it goes into the container
// under the pointer or back where it came from, and its grid or table lays
// out again. UIDragAndDropContainer marks where released items go;
// UIDragAndDropRoot the parent of items while they are dragged. Main
// thread only.

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <limits>

class UIButton;
class UIDragScrollView;
class UIGrid;
class UIRoot;
class UITable;
namespace OrvanEngine
{
    class Collider;
    class Collider2D;
    class Transform;
}

class UIDragAndDropItem : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragAndDropItem)
public:
    enum class Restriction : std::int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        PressAndHold = 3,
    };

    // The pointer id of an item nobody drags.
    static constexpr std::int32_t kNoTouch = std::numeric_limits<std::int32_t>::min();

    void Construct();

    void Update();
    void OnPress(bool pressed);
    void OnDragStart();
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnDragEnd();
    void StopDragging(Scripting::Ref<OrvanEngine::GameObject> go);

    // Overridable, in slot order.
    virtual void Start();
    virtual void StartDragging();
    virtual void OnDragDropStart();
    virtual void OnDragDropMove(OrvanEngine::Vector2 delta);
    virtual void OnDragDropRelease(Scripting::Ref<OrvanEngine::GameObject> surface);
    virtual void OnDragDropEnd() {}

    Scripting::Enumerator EnableDragScrollView();

    // Stored.
    Restriction restriction;
    bool cloneOnDrag;
    float pressAndHoldDelay;
    // Run-time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<OrvanEngine::Transform> mParent;
    Scripting::Ref<OrvanEngine::Collider> mCollider;
    Scripting::Ref<OrvanEngine::Collider2D> mCollider2D;
    Scripting::Ref<UIButton> mButton;
    Scripting::Ref<UIRoot> mRoot;
    Scripting::Ref<UIGrid> mGrid;
    Scripting::Ref<UITable> mTable;
    std::int32_t mTouchID;
    float mDragStartTime;
    Scripting::Ref<UIDragScrollView> mDragScrollView;
    bool mPressed;
    bool mDragging;

private:
    void SetInert(bool inert);
    void FindLayouts();
    void RepositionLayouts();
};

class UIDragAndDropContainer : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragAndDropContainer)
public:
    void Construct() {}
    void Start();

    // Stored.
    Scripting::Ref<OrvanEngine::Transform> reparentTarget;
};

class UIDragAndDropRoot : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragAndDropRoot)
public:
    void Construct() {}
    void OnEnable();
    void OnDisable();

    static void ResetStatics() { root = nullptr; }

    inline static Scripting::Ref<OrvanEngine::Transform> root;
};

void RegisterDragAndDropClasses(ScriptingImagePtr image);
