// The scroll view as scripts see it, in the stored field order of scene
// data, and the panel's scroll-bar hook, which only exists once it does.

#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UICenterScrollViewOnChild.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Transform.h"

using namespace OrvanEngine;

// Defined outside this source and called as the last step of the registration below.
void InstallScrollViewHooks();

namespace
{
    // Constructors are looked up in the runtime under the name .ctor together with the
    // special-name flag, so a constructor entry needs both bits.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // For fields that hold working state. The not-serialized bit keeps them out of scene data, so
    // a loaded component has to work their values out again.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
}

// Registers UIScrollView, then the types nested in it, then UIDragScrollView, and installs the
// hook at the end. The s_ScriptingClass handles of MonoBehaviour and MulticastDelegate are read
// here as parents, so those two classes must already be registered when this runs.
void RegisterScrollViewClasses(ScriptingImagePtr image)
{
    using S = UIScrollView;
    Scripting::ClassBuilder<S> view(image, "", "UIScrollView", MonoBehaviour::s_ScriptingClass);
    // Binds the C++ method Construct as the script-side constructor.
    view.Method<&S::Construct>(".ctor", kConstructor);
    // The order of the field entries is part of the data format: it has to match the stored order
    // of scene data. Add, move or remove an entry only together with that data, and this includes
    // the two legacy fields at the end of the run.
    ORVAN_SCRIPTING_FIELD(view, movement);
    ORVAN_SCRIPTING_FIELD(view, dragEffect);
    ORVAN_SCRIPTING_FIELD(view, restrictWithinPanel);
    ORVAN_SCRIPTING_FIELD(view, disableDragIfFits);
    ORVAN_SCRIPTING_FIELD(view, smoothDragStart);
    ORVAN_SCRIPTING_FIELD(view, edgeResistance);
    ORVAN_SCRIPTING_FIELD(view, scrollWheelFactor);
    ORVAN_SCRIPTING_FIELD(view, momentumAmount);
    ORVAN_SCRIPTING_FIELD(view, horizontalScrollBar);
    ORVAN_SCRIPTING_FIELD(view, verticalScrollBar);
    ORVAN_SCRIPTING_FIELD(view, showScrollBars);
    ORVAN_SCRIPTING_FIELD(view, customMovement);
    ORVAN_SCRIPTING_FIELD(view, contentPivot);
    ORVAN_SCRIPTING_FIELD(view, onDragStarted);
    ORVAN_SCRIPTING_FIELD(view, onDragFinished);
    ORVAN_SCRIPTING_FIELD(view, onMomentumMove);
    ORVAN_SCRIPTING_FIELD(view, onStoppedMoving);
    ORVAN_SCRIPTING_FIELD(view, legacyScale);
    ORVAN_SCRIPTING_FIELD(view, legacyResetPosition);
    // Registered by hand instead of through the macro, because these entries need the kRunTime
    // flags.
    view.Field("mTrans", &S::mTrans, kRunTime);
    view.Field("mPanel", &S::mPanel, kRunTime);
    view.Field("mPlane", &S::mPlane, kRunTime);
    view.Field("mLastPos", &S::mLastPos, kRunTime);
    view.Field("mPressed", &S::mPressed, kRunTime);
    view.Field("mMomentum", &S::mMomentum, kRunTime);
    view.Field("mScroll", &S::mScroll, kRunTime);
    view.Field("mBounds", &S::mBounds, kRunTime);
    view.Field("mCalculatedBounds", &S::mCalculatedBounds, kRunTime);
    view.Field("mShouldMove", &S::mShouldMove, kRunTime);
    view.Field("mIgnoreCallbacks", &S::mIgnoreCallbacks, kRunTime);
    view.Field("mDragID", &S::mDragID, kRunTime);
    view.Field("mDragStartOffset", &S::mDragStartOffset, kRunTime);
    view.Field("mDragStarted", &S::mDragStarted, kRunTime);
    view.Field("mStarted", &S::mStarted, kRunTime);
    // This field goes without the kRunTime flags although it follows the run-time fields. Keep it
    // in this place, since its position counts for the field order too.
    ORVAN_SCRIPTING_FIELD(view, centerOnChild);
    // Static, so it is shared by all scroll views and is no part of an instance's layout.
    ORVAN_SCRIPTING_STATIC_FIELD(view, list);
    ORVAN_SCRIPTING_METHOD(view, get_panel);
    ORVAN_SCRIPTING_METHOD(view, get_isDragging);
    ORVAN_SCRIPTING_METHOD(view, get_canMoveHorizontally);
    ORVAN_SCRIPTING_METHOD(view, get_canMoveVertically);
    ORVAN_SCRIPTING_METHOD(view, get_currentMomentum);
    ORVAN_SCRIPTING_METHOD(view, set_currentMomentum);
    ORVAN_SCRIPTING_METHOD(view, get_bounds);
    ORVAN_SCRIPTING_METHOD(view, get_shouldMoveHorizontally);
    ORVAN_SCRIPTING_METHOD(view, get_shouldMoveVertically);
    ORVAN_SCRIPTING_METHOD(view, get_shouldMove);
    ORVAN_SCRIPTING_METHOD(view, UpdateScrollbars);
    ORVAN_SCRIPTING_METHOD(view, SetDragAmount);
    ORVAN_SCRIPTING_METHOD(view, MoveRelative);
    ORVAN_SCRIPTING_METHOD(view, DisableSpring);
    ORVAN_SCRIPTING_METHOD(view, InvalidateBounds);
    ORVAN_SCRIPTING_METHOD(view, ResetPosition);
    ORVAN_SCRIPTING_METHOD(view, RecalculateScrollbars);
    ORVAN_SCRIPTING_METHOD(view, OnScrollBar);
    ORVAN_SCRIPTING_METHOD(view, MoveAbsolute);
    ORVAN_SCRIPTING_METHOD(view, Press);
    ORVAN_SCRIPTING_METHOD(view, Drag);
    ORVAN_SCRIPTING_METHOD(view, Scroll);
    ORVAN_SCRIPTING_METHOD(view, CheckScrollbars);
    ORVAN_SCRIPTING_METHOD(view, Awake);
    ORVAN_SCRIPTING_METHOD(view, OnEnable);
    ORVAN_SCRIPTING_METHOD(view, Start);
    ORVAN_SCRIPTING_METHOD(view, OnDisable);
    ORVAN_SCRIPTING_METHOD(view, LateUpdate);
    // Each property is tied to its accessors by method name, so the strings must match the methods
    // registered above. Only currentMomentum names a setter; the others are read-only to scripts.
    view.Property("panel", "get_panel")
        .Property("isDragging", "get_isDragging")
        .Property("canMoveHorizontally", "get_canMoveHorizontally")
        .Property("canMoveVertically", "get_canMoveVertically")
        .Property("currentMomentum", "get_currentMomentum", "set_currentMomentum")
        .Property("bounds", "get_bounds")
        .Property("shouldMoveHorizontally", "get_shouldMoveHorizontally")
        .Property("shouldMoveVertically", "get_shouldMoveVertically")
        .Property("shouldMove", "get_shouldMove");
    // The class handle exists only once Register has run, and the nested types below need it as
    // their declaring type.
    const ScriptingClassPtr viewClass = view.Register();
    Scripting::RegisterEnum<S::Movement>(image, "", "Movement", viewClass);
    Scripting::RegisterEnum<S::DragEffect>(image, "", "DragEffect", viewClass);
    Scripting::RegisterEnum<S::ShowCondition>(image, "", "ShowCondition", viewClass);
    // A delegate type is a class derived from MulticastDelegate. It gets no fields or methods
    // here, just its parent and the class it is nested in.
    Scripting::ClassBuilder<S::OnDragNotification> n(image, "", "OnDragNotification",
                                                      System::MulticastDelegate::s_ScriptingClass);
    // Must be set before Register, so that the type is created as nested in UIScrollView and not
    // as a top-level one.
    n.DeclaringType(viewClass);
    n.Register();

    using D = UIDragScrollView;
    Scripting::ClassBuilder<D> drag(image, "", "UIDragScrollView", MonoBehaviour::s_ScriptingClass);
    drag.Method<&D::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(drag, scrollView);
    // Private, but still stored: the SerializeField attribute that follows makes scene data
    // include it, which a private field would otherwise miss.
    drag.Field("legacyScrollView", &D::legacyScrollView, kFieldAttributePrivate);
    // Attributes apply to the field added last, so these two calls must stay directly behind the
    // legacyScrollView entry. HideInInspector keeps the stored field out of the editor's
    // inspector.
    drag.Attribute<SerializeField>();
    drag.Attribute<HideInInspector>();
    drag.Field("mTrans", &D::mTrans, kRunTime);
    drag.Field("mScroll", &D::mScroll, kRunTime);
    drag.Field("mAutoFind", &D::mAutoFind, kRunTime);
    drag.Field("mStarted", &D::mStarted, kRunTime);
    ORVAN_SCRIPTING_METHOD(drag, OnEnable);
    ORVAN_SCRIPTING_METHOD(drag, Start);
    ORVAN_SCRIPTING_METHOD(drag, FindScrollView);
    ORVAN_SCRIPTING_METHOD(drag, OnPress);
    ORVAN_SCRIPTING_METHOD(drag, OnDrag);
    ORVAN_SCRIPTING_METHOD(drag, OnScroll);
    drag.Register();

    // Runs last, when every class above has been registered and the hook has a scroll view class
    // to work with.
    InstallScrollViewHooks();
}
