#pragma once
// The base of every toolkit rectangle that can be placed relative to other
// objects (widgets and panels). It owns the four anchor edges and evaluates
// them once per frame, targets first; it keeps the tree of anchored
// rectangles (each one knows its nearest rectangle ancestor, which lists it
// among its children) and caches its game object, transform, camera and
// root. What depends on the concrete shape (corners, alpha, how anchoring
// moves and sizes the object) is left to the subclasses: the base bodies of
// those operations answer neutral values and do nothing.
//
// A missing target leaves its edge unanchored; nothing here logs. Main
// thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIRoot;

class UIAnchoredRect : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIAnchoredRect)
public:
    using Vector3 = OrvanEngine::Vector3;
    using Corners = Scripting::ArrayRef<Vector3>;

    // One anchor edge, owned by its rectangle.
    class Edge : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Edge)
    public:
        void Construct() {}
        void Construct(float relativeValue) { relative = relativeValue; }
        static Scripting::Ref<Edge> New(float relativeValue);

        // absolute becomes floor(abs + 0.5).
        void Set(float rel, float abs);
        void Set(Scripting::Ref<OrvanEngine::Transform> t, float rel, float abs);
        // The candidate whose absolute value is strictly the smallest in
        // magnitude; the third when there is no such first or second.
        void SetToNearest(float abs0, float abs1, float abs2);
        void SetToNearest(float rel0, float rel1, float rel2, float abs0, float abs1, float abs2);
        // absolute so that the edge lands on localPos, in parent's space.
        void SetHorizontal(Scripting::Ref<OrvanEngine::Transform> parent, float localPos);
        void SetVertical(Scripting::Ref<OrvanEngine::Transform> parent, float localPos);
        // The target's sides (left, top, right, bottom), or null.
        Corners GetSides(Scripting::Ref<OrvanEngine::Transform> relativeTo);

        // Settings.
        Scripting::Ref<OrvanEngine::Transform> target;
        float relative;
        std::int32_t absolute;
        // Caches filled by ResetAnchors.
        Scripting::Ref<UIAnchoredRect> rect;
        Scripting::Ref<OrvanEngine::Camera> targetCam;
    };

    enum class AnchorUpdate : std::int32_t
    {
        OnEnable = 0,
        OnUpdate = 1,
        OnStart = 2,
    };

    // The field initialisers.
    void Construct();

    Scripting::Ref<OrvanEngine::GameObject> get_cachedGameObject();
    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    Scripting::Ref<OrvanEngine::Camera> get_anchorCamera();
    bool get_isFullyAnchored();
    bool get_isAnchored();
    // After a SetRect: each edge with a target is moved to the rectangle's
    // side, relative to parent.
    void SetAnchoredEdges(Scripting::Ref<OrvanEngine::Transform> parent, float x, float y, float width, float height);
    Scripting::Ref<UIAnchoredRect> get_parent();
    Scripting::Ref<UIRoot> get_root();
    float get_cameraRayDistance();

    // Overridable operations, in slot order.
    virtual bool get_isAnchoredHorizontally();
    virtual bool get_isAnchoredVertically();
    virtual bool get_canBeAnchored() { return true; }
    virtual float get_alpha() { return 1.0f; }
    virtual void set_alpha(float) {}
    virtual float CalculateFinalAlpha(std::int32_t) { return finalAlpha; }
    virtual Corners get_localCorners() { return nullptr; }
    virtual Corners get_worldCorners() { return nullptr; }
    virtual void Invalidate(bool includeChildren);
    virtual Corners GetSides(Scripting::Ref<OrvanEngine::Transform> relativeTo);
    virtual void OnEnable();
    virtual void OnInit();
    virtual void OnDisable();
    virtual void OnAnchor() {}
    virtual void SetRect(float, float, float, float) {}
    virtual void ParentHasChanged();
    virtual void OnStart() {}
    virtual void OnUpdate() {}

    // A point for an edge whose target is a plain object seen through
    // another camera; this object's local position when either camera is
    // missing.
    Vector3 GetLocalPos(Scripting::Ref<Edge> edge, Scripting::Ref<OrvanEngine::Transform> relativeTo);
    void UpdateAnchors();
    void SetAnchor(Scripting::Ref<OrvanEngine::Transform> t);
    void SetAnchor(Scripting::Ref<OrvanEngine::GameObject> go);
    void SetAnchor(Scripting::Ref<OrvanEngine::GameObject> go, std::int32_t left, std::int32_t bottom,
                   std::int32_t right, std::int32_t top);
    void ResetAnchors();
    void ResetAndUpdateAnchors();

    // Engine messages; Update is also called directly on anchor targets.
    void Start();
    void Update();

    // Forgets the class-wide sides buffer; for a fresh start of the runtime.
    static void ResetStatics() { mSides = nullptr; }

    // Settings, in declaration order.
    Scripting::Ref<Edge> leftAnchor;
    Scripting::Ref<Edge> rightAnchor;
    Scripting::Ref<Edge> bottomAnchor;
    Scripting::Ref<Edge> topAnchor;
    AnchorUpdate updateAnchors;

    // Run time.
    Scripting::Ref<OrvanEngine::GameObject> mGo;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<FastList<Scripting::Ref<UIAnchoredRect>>> children;
    bool changed;
    bool started;
    bool parentFound;
    bool updateAnchorsPending;
    std::int32_t updateFrame;
    bool anchorsCached;
    Scripting::Ref<UIRoot> mRoot;
    Scripting::Ref<UIAnchoredRect> mParent;
    bool rootSet;
    Scripting::Ref<OrvanEngine::Camera> mCam;
    float finalAlpha;

    // Class-wide: the sides GetSides hands out when there is no anchor
    // camera; the next call overwrites it.
    inline static Corners mSides;

private:
    // The nearest anchored rectangle above the transform's parent.
    Scripting::Ref<UIAnchoredRect> FindParentRect();
};

