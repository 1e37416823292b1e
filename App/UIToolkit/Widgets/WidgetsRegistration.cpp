// The classes of "Assembly-CSharp.dll" that the toolkit's widgets folder
// defines, and the generic definition its lists are constructed from.

#include "App/UIToolkit/Widgets/FastList.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIOrthographicCamera.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "App/UIToolkit/Widgets/WidgetsRegistration.h"
#include "App/UIToolkit/Widgets/WidgetsRegistrationInternal.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using Scripting::ClassBuilder;

namespace
{
    // Null until RegisterToolkitWidgetClasses stores the image it is given. The helpers below take
    // no parameter and read it from here, so none of them may run before that assignment;
    // GetToolkitImage also uses null as the sign that the assembly still has to be loaded.
    ScriptingImagePtr s_Image = nullptr;
    // The open generic class that RegisterToolkitWidgetClasses creates before the helpers run. It
    // is null until then, so code that wants it goes through GetFastListDefinition, which loads
    // the assembly first.
    ScriptingClassPtr s_FastListDefinition = nullptr;

    // In the managed metadata format a constructor is a method named .ctor that carries the
    // special-name flag, so each .ctor below is registered with this mask rather than with plain
    // public.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;

    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    // Includes the virtual bit because managed metadata requires an abstract method to be virtual
    // as well. Only UIAnchoredRect uses it here, for the eight operations its concrete subclasses
    // have to supply.
    constexpr std::uint32_t kAbstract = kVirtual | kMethodAttributeAbstract;

    // Describes the common base of UIWidget and UIPanel. Both pass its s_ScriptingClass as their
    // parent, so this has to run before RegisterWidget and RegisterPanel. Here and in the other
    // helpers the builder is filled with flags, fields, methods and properties first, and Register
    // comes last because it yields the class handle that nested types need.
    void RegisterAnchoredRect()
    {
        using R = UIAnchoredRect;
        ClassBuilder<R> builder(s_Image, "", "UIAnchoredRect", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        // The abstract bit on the type goes with the abstract methods below: a component of this
        // exact class can't be created, only one of a subclass.
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
        builder.Method<&R::Construct>(".ctor", kConstructor);
        // The macro form takes just the member, so the managed name equals the C++ name. The
        // longer Field calls are for members that need other flags or, like UIPanel's list, a
        // different managed name.
        ORVAN_SCRIPTING_FIELD(builder, leftAnchor);
        ORVAN_SCRIPTING_FIELD(builder, rightAnchor);
        ORVAN_SCRIPTING_FIELD(builder, bottomAnchor);
        ORVAN_SCRIPTING_FIELD(builder, topAnchor);
        ORVAN_SCRIPTING_FIELD(builder, updateAnchors);
        // From here to finalAlpha the fields are run-time state, the public ones included. The
        // not-serialized flag keeps them out of stored scenes and prefabs, so a loaded instance
        // doesn't start with a stale reference or frame number.
        builder.Field("mGo", &R::mGo, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mTrans", &R::mTrans, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("children", &R::children, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("changed", &R::changed, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("started", &R::started, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("parentFound", &R::parentFound, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("updateAnchorsPending", &R::updateAnchorsPending,
                      kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("updateFrame", &R::updateFrame, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("anchorsCached", &R::anchorsCached, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mRoot", &R::mRoot, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mParent", &R::mParent, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("rootSet", &R::rootSet, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mCam", &R::mCam, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("finalAlpha", &R::finalAlpha, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.StaticField("mSides", &R::mSides, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_cachedGameObject);
        ORVAN_SCRIPTING_METHOD(builder, get_cachedTransform);
        ORVAN_SCRIPTING_METHOD(builder, get_anchorCamera);
        ORVAN_SCRIPTING_METHOD(builder, get_isFullyAnchored);
        ORVAN_SCRIPTING_METHOD(builder, get_isAnchored);
        ORVAN_SCRIPTING_METHOD(builder, get_parent);
        ORVAN_SCRIPTING_METHOD(builder, get_root);
        ORVAN_SCRIPTING_METHOD(builder, get_cameraRayDistance);
        // The overridable operations, in slot order.
        builder.Method<&R::get_isAnchoredHorizontally>("get_isAnchoredHorizontally", kVirtual);
        // Because registration order is slot order here, a new overridable operation belongs at
        // the end of the group; one inserted in the middle would shift the slots of those after
        // it.
        builder.Method<&R::get_isAnchoredVertically>("get_isAnchoredVertically", kVirtual);
        builder.Method<&R::get_canBeAnchored>("get_canBeAnchored", kVirtual);
        // The eight abstract entries carry a member pointer like the others, but the flag obliges
        // a concrete subclass to register an override. UIWidget and UIPanel each do so for all
        // eight: the two alpha accessors, CalculateFinalAlpha, the two corner getters, OnAnchor,
        // SetRect and OnStart.
        builder.Method<&R::get_alpha>("get_alpha", kAbstract);
        builder.Method<&R::set_alpha>("set_alpha", kAbstract);
        builder.Method<&R::CalculateFinalAlpha>("CalculateFinalAlpha", kAbstract);
        builder.Method<&R::get_localCorners>("get_localCorners", kAbstract);
        builder.Method<&R::get_worldCorners>("get_worldCorners", kAbstract);
        builder.Method<&R::Invalidate>("Invalidate", kVirtual);
        builder.Method<&R::GetSides>("GetSides", kVirtual);
        builder.Method<&R::OnEnable>("OnEnable", kVirtual);
        builder.Method<&R::OnInit>("OnInit", kVirtual);
        builder.Method<&R::OnDisable>("OnDisable", kVirtual);
        builder.Method<&R::OnAnchor>("OnAnchor", kAbstract);
        builder.Method<&R::SetRect>("SetRect", kAbstract);
        builder.Method<&R::ParentHasChanged>("ParentHasChanged", kVirtual);
        builder.Method<&R::OnStart>("OnStart", kAbstract);
        builder.Method<&R::OnUpdate>("OnUpdate", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, GetLocalPos);
        ORVAN_SCRIPTING_METHOD(builder, UpdateAnchors);
        // The three SetAnchor overloads share one managed name and differ only in their
        // parameters. The cast is needed because the bare &R::SetAnchor is ambiguous, which also
        // rules out the macro. A lookup from managed code has to go by parameter list as well as
        // by name.
        builder.Method<static_cast<void (R::*)(Scripting::Ref<OrvanEngine::Transform>)>(&R::SetAnchor)>("SetAnchor");
        builder.Method<static_cast<void (R::*)(Scripting::Ref<OrvanEngine::GameObject>)>(&R::SetAnchor)>("SetAnchor");
        builder.Method<static_cast<void (R::*)(Scripting::Ref<OrvanEngine::GameObject>, std::int32_t, std::int32_t,
                                               std::int32_t, std::int32_t)>(&R::SetAnchor)>("SetAnchor");
        ORVAN_SCRIPTING_METHOD(builder, ResetAnchors);
        ORVAN_SCRIPTING_METHOD(builder, ResetAndUpdateAnchors);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        // A property is only a name over accessors given as strings, which the C++ compiler can't
        // check: each must match a method registered above letter for letter. alpha is the one
        // property of this class with a setter; the others are read-only to scripts.
        builder.Property("cachedGameObject", "get_cachedGameObject")
            .Property("cachedTransform", "get_cachedTransform")
            .Property("anchorCamera", "get_anchorCamera")
            .Property("isFullyAnchored", "get_isFullyAnchored")
            .Property("isAnchored", "get_isAnchored")
            .Property("parent", "get_parent")
            .Property("root", "get_root")
            .Property("cameraRayDistance", "get_cameraRayDistance")
            .Property("isAnchoredHorizontally", "get_isAnchoredHorizontally")
            .Property("isAnchoredVertically", "get_isAnchoredVertically")
            .Property("canBeAnchored", "get_canBeAnchored")
            .Property("alpha", "get_alpha", "set_alpha")
            .Property("localCorners", "get_localCorners")
            .Property("worldCorners", "get_worldCorners");
        // The handle is kept because the nested types below name this class as their declaring
        // type, so they can be registered only after it.
        const ScriptingClassPtr rect = builder.Register();
        Scripting::RegisterEnum<R::AnchorUpdate>(s_Image, "", "AnchorUpdate", rect);

        using E = R::Edge;
        // Edge derives from the plain managed object class, not from a component. It is marked
        // serializable so that the engine can store an edge's values inside the object that holds
        // it.
        ClassBuilder<E> edge(s_Image, "", "Edge", GetScriptingCorlibClasses().m_Object);
        edge.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        edge.DeclaringType(rect);
        edge.Method<static_cast<void (E::*)()>(&E::Construct)>(".ctor", kConstructor);
        edge.Method<static_cast<void (E::*)(float)>(&E::Construct)>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(edge, target);
        ORVAN_SCRIPTING_FIELD(edge, relative);
        ORVAN_SCRIPTING_FIELD(edge, absolute);
        // rect and targetCam stay public for scripts but aren't stored, in contrast to target,
        // relative and absolute above, which make up the saved part of an edge.
        edge.Field("rect", &E::rect, kFieldAttributePublic | kFieldAttributeNotSerialized);
        edge.Field("targetCam", &E::targetCam, kFieldAttributePublic | kFieldAttributeNotSerialized);
        // Set exists with and without a leading transform, and SetToNearest with three and with
        // six floats. Each pair shares a managed name, so the argument count picks the form at the
        // call.
        edge.Method<static_cast<void (E::*)(float, float)>(&E::Set)>("Set");
        edge.Method<static_cast<void (E::*)(Scripting::Ref<OrvanEngine::Transform>, float, float)>(&E::Set)>("Set");
        edge.Method<static_cast<void (E::*)(float, float, float)>(&E::SetToNearest)>("SetToNearest");
        edge.Method<static_cast<void (E::*)(float, float, float, float, float, float)>(&E::SetToNearest)>(
            "SetToNearest");
        ORVAN_SCRIPTING_METHOD(edge, SetHorizontal);
        ORVAN_SCRIPTING_METHOD(edge, SetVertical);
        ORVAN_SCRIPTING_METHOD(edge, GetSides);
        edge.Register();
    }

    void RegisterRoot()
    {
        ClassBuilder<UIRoot> builder(s_Image, "", "UIRoot", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kRootMenu));
        // Makes the engine call this component's messages in the editor as well as in play, so
        // Awake, OnEnable, OnDisable and Start below have to cope with an object that isn't part
        // of a running game. UIDrawCall carries the same attribute.
        builder.ClassAttribute<OrvanEngine::ExecuteInEditMode>();
        builder.Method<&UIRoot::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, scalingStyle);
        ORVAN_SCRIPTING_FIELD(builder, manualWidth);
        ORVAN_SCRIPTING_FIELD(builder, manualHeight);
        ORVAN_SCRIPTING_FIELD(builder, minimumHeight);
        ORVAN_SCRIPTING_FIELD(builder, maximumHeight);
        ORVAN_SCRIPTING_FIELD(builder, fitWidth);
        ORVAN_SCRIPTING_FIELD(builder, fitHeight);
        ORVAN_SCRIPTING_FIELD(builder, adjustByDPI);
        ORVAN_SCRIPTING_FIELD(builder, shrinkPortraitUI);
        builder.Field("mTrans", &UIRoot::mTrans, kFieldAttributePrivate);
        // No flags are passed, so the builder's default applies. get_list below is registered as a
        // static method, but no property of that name is added for it.
        builder.StaticField("list", &UIRoot::list);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_list);
        ORVAN_SCRIPTING_METHOD(builder, get_constraint);
        ORVAN_SCRIPTING_METHOD(builder, get_activeScaling);
        ORVAN_SCRIPTING_METHOD(builder, get_activeHeight);
        ORVAN_SCRIPTING_METHOD(builder, get_pixelSizeAdjustment);
        // One managed name covers an instance method that takes an integer and a static one that
        // takes a game object. The casts show the difference: UIRoot::* for the instance form, a
        // plain function pointer for the static one. The static form must also pass the static
        // flag by hand, since it doesn't go through the static macro.
        builder.Method<static_cast<float (UIRoot::*)(std::int32_t)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustment");
        builder.Method<static_cast<float (*)(Scripting::Ref<OrvanEngine::GameObject>)>(&UIRoot::GetPixelSizeAdjustment)>(
            "GetPixelSizeAdjustment", kMethodAttributePublic | kMethodAttributeStatic);
        // Both Broadcast forms are static and differ only in the trailing object parameter, so a
        // message without an argument needs just the string.
        builder.Method<static_cast<void (*)(Scripting::StringRef)>(&UIRoot::Broadcast)>(
            "Broadcast", kMethodAttributePublic | kMethodAttributeStatic);
        builder.Method<static_cast<void (*)(Scripting::StringRef, Scripting::Ref<System::Object>)>(&UIRoot::Broadcast)>(
            "Broadcast", kMethodAttributePublic | kMethodAttributeStatic);
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnEnable);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, UpdateScale);
        builder.Property("constraint", "get_constraint")
            .Property("activeScaling", "get_activeScaling")
            .Property("activeHeight", "get_activeHeight")
            .Property("pixelSizeAdjustment", "get_pixelSizeAdjustment");
        const ScriptingClassPtr root = builder.Register();
        Scripting::RegisterEnum<UIRoot::Scaling>(s_Image, "", "Scaling", root);
        Scripting::RegisterEnum<UIRoot::Constraint>(s_Image, "", "Constraint", root);
    }

    void RegisterOrthographicCamera()
    {
        ClassBuilder<UIOrthographicCamera> builder(s_Image, "", "UIOrthographicCamera",
                                                   OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(
            Scripting::NewString(ToolkitNames::kOrthographicCameraMenu));
        // Tells the engine to add a Camera along with this component, so code that looks one up on
        // the same object can count on finding it. TypeOf needs the engine's classes to be
        // registered, which is one reason why the engine assembly is loaded first.
        builder.ClassAttribute<OrvanEngine::RequireComponent>(OrvanEngine::TypeOf<OrvanEngine::Camera>());
        builder.Field("mCam", &UIOrthographicCamera::mCam, kFieldAttributePrivate);
        builder.Field("mTrans", &UIOrthographicCamera::mTrans, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        builder.Register();
    }

    // Registers a class that scripts see as static: the fields and methods listed here are all
    // static and it gets no constructor. C++ callers don't go through this table: UIWrapContent
    // calls FindInParents and SetActiveState, and neither has an entry here.
    void RegisterTools()
    {
        ClassBuilder<LoomTools> builder(s_Image, "", "LoomTools", GetScriptingCorlibClasses().m_Object);
        // Abstract and sealed together are how managed metadata expresses a static class: it can
        // be neither created nor derived from.
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
        builder.StaticField("mListener", &LoomTools::mListener, kFieldAttributePrivate);
        builder.StaticField("mLoaded", &LoomTools::mLoaded, kFieldAttributePrivate);
        builder.StaticField("mGlobalVolume", &LoomTools::mGlobalVolume, kFieldAttributePrivate);
        builder.StaticField("mSides", &LoomTools::mSides, kFieldAttributePrivate);
        // The attribute call is chained onto the method just registered, so the obsolete marker
        // lands on IsBehaviourActive alone. The method stays callable; the marker only makes a
        // managed compiler warn and show the text.
        builder.Method<static_cast<bool (*)(Scripting::Ref<OrvanEngine::Behaviour>)>(&LoomTools::IsBehaviourActive)>(
                   "IsBehaviourActive", kMethodAttributePublic | kMethodAttributeStatic)
            .Attribute<System::ObsoleteAttribute>("Use LoomTools.GetActive instead");
        ORVAN_SCRIPTING_STATIC_METHOD(builder, EncodeColor)
            .Attribute<System::ObsoleteAttribute>(LoomTools::kEncodeColorDeprecation);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ParseColor)
            .Attribute<System::ObsoleteAttribute>(LoomTools::kParseColorDeprecation);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, StripSymbols)
            .Attribute<System::ObsoleteAttribute>(LoomTools::kStripSymbolsDeprecation);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, NextWidgetDepth);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, AddWidgetCollider);
        builder.Method<static_cast<void (*)(Scripting::Ref<OrvanEngine::GameObject>, bool)>(
                           &LoomTools::UpdateWidgetCollider)>("UpdateWidgetCollider",
                                                               kMethodAttributePublic | kMethodAttributeStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, CreatePanelsBelow);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, MakeHierarchyPixelPerfect);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, RunNamedStepsNow);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_soundVolume);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_soundVolume);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_screenPixelSize);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isFileAccessAllowed);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_clipboardText);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_clipboardText);
        builder.Property("soundVolume", "get_soundVolume", "set_soundVolume")
            .Property("screenPixelSize", "get_screenPixelSize")
            .Property("isFileAccessAllowed", "get_isFileAccessAllowed")
            .Property("clipboardText", "get_clipboardText", "set_clipboardText");
        builder.Register();
    }

    // Describes UIWidget as a subclass of UIAnchoredRect. The methods come in three groups: its
    // own fixed ones, overrides of base operations, and new overridable operations with slots of
    // their own. Keep a method in the right group, since its flags decide whether a call goes
    // through a slot.
    void RegisterWidget()
    {
        using W = UIWidget;
        ClassBuilder<W> builder(s_Image, "", "UIWidget", UIAnchoredRect::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kWidgetMenu));
        builder.Method<&W::Construct>(".ctor", kConstructor);
        // Each private Field and the Attribute call after it form a pair: Attribute applies to the
        // field registered last. A field slipped in between the two would take the SerializeField
        // marker, and mColor would then no longer be stored.
        builder.Field("mColor", &W::mColor, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mPivot", &W::mPivot, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mWidth", &W::mWidth, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mHeight", &W::mHeight, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mDepth", &W::mDepth, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        ORVAN_SCRIPTING_FIELD(builder, autoResizeBoxCollider);
        ORVAN_SCRIPTING_FIELD(builder, hideIfOffScreen);
        ORVAN_SCRIPTING_FIELD(builder, keepAspectRatio);
        ORVAN_SCRIPTING_FIELD(builder, aspectRatio);
        ORVAN_SCRIPTING_FIELD(builder, hitCheck);
        ORVAN_SCRIPTING_FIELD(builder, onChange);
        ORVAN_SCRIPTING_FIELD(builder, onPostFill);
        // Run-time state starts here, apart from mDrawRegion further down. panel, geometry,
        // localToPanel, drawCall and fillGeometry are public so that other code can reach them,
        // and only the not-serialized flag keeps them from being saved with the widget.
        builder.Field("mOnRender", &W::mOnRender, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("panel", &W::panel, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("geometry", &W::geometry, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("localToPanel", &W::localToPanel, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("drawCall", &W::drawCall, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("mOldV0", &W::mOldV0, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mOldV1", &W::mOldV1, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("fillGeometry", &W::fillGeometry, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("playMode", &W::playMode, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        // The exception among these run-time fields: it is private but marked SerializeField, so
        // it is saved like the color, pivot, size and depth above. It must not be given the
        // not-serialized flag of its neighbours.
        builder.Field("mDrawRegion", &W::mDrawRegion, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("isVisibleByAlpha", &W::isVisibleByAlpha, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("isVisibleByPanel", &W::isVisibleByPanel, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("isInFront", &W::isInFront, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("lastAlpha", &W::lastAlpha, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("moved", &W::moved, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mCorners", &W::mCorners, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("alphaFrameID", &W::alphaFrameID, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("matrixFrame", &W::matrixFrame, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        ORVAN_SCRIPTING_METHOD(builder, get_color);
        ORVAN_SCRIPTING_METHOD(builder, set_color);
        ORVAN_SCRIPTING_METHOD(builder, get_width);
        ORVAN_SCRIPTING_METHOD(builder, set_width);
        ORVAN_SCRIPTING_METHOD(builder, get_height);
        ORVAN_SCRIPTING_METHOD(builder, set_height);
        ORVAN_SCRIPTING_METHOD(builder, SetDimensions);
        ORVAN_SCRIPTING_METHOD(builder, get_pivot);
        ORVAN_SCRIPTING_METHOD(builder, set_pivot);
        ORVAN_SCRIPTING_METHOD(builder, get_rawPivot);
        ORVAN_SCRIPTING_METHOD(builder, set_rawPivot);
        ORVAN_SCRIPTING_METHOD(builder, get_pivotOffset);
        ORVAN_SCRIPTING_METHOD(builder, get_depth);
        ORVAN_SCRIPTING_METHOD(builder, get_localCenter);
        ORVAN_SCRIPTING_METHOD(builder, get_worldCenter);
        ORVAN_SCRIPTING_METHOD(builder, get_drawRegion);
        ORVAN_SCRIPTING_METHOD(builder, set_drawRegion);
        ORVAN_SCRIPTING_METHOD(builder, set_depth);
        ORVAN_SCRIPTING_METHOD(builder, get_raycastDepth);
        ORVAN_SCRIPTING_METHOD(builder, get_onRender);
        ORVAN_SCRIPTING_METHOD(builder, set_onRender);
        ORVAN_SCRIPTING_METHOD(builder, CreatePanel);
        ORVAN_SCRIPTING_METHOD(builder, RemoveFromPanel);
        ORVAN_SCRIPTING_METHOD(builder, CheckLayer);
        ORVAN_SCRIPTING_METHOD(builder, SetDirty);
        ORVAN_SCRIPTING_METHOD(builder, UpdateVisibility);
        ORVAN_SCRIPTING_METHOD(builder, get_isVisible);
        ORVAN_SCRIPTING_METHOD(builder, get_hasVertices);
        ORVAN_SCRIPTING_METHOD(builder, CalculateCumulativeAlpha);
        ORVAN_SCRIPTING_METHOD(builder, UpdateFinalAlpha);
        ORVAN_SCRIPTING_METHOD(builder, UpdateTransform);
        ORVAN_SCRIPTING_METHOD(builder, UpdateGeometry);
        ORVAN_SCRIPTING_METHOD(builder, WriteToBuffers);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, PanelCompareFunc);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FullCompareFunc);
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
        ORVAN_SCRIPTING_METHOD(builder, OnApplicationPause);
        ORVAN_SCRIPTING_METHOD(builder, get_hasBoxCollider);
        ORVAN_SCRIPTING_METHOD(builder, ResizeCollider);
        builder.Method<static_cast<OrvanEngine::Bounds (W::*)()>(&W::CalculateBounds)>("CalculateBounds",
                                                                                         kMethodAttributePublic);
        builder.Method<static_cast<OrvanEngine::Bounds (W::*)(Scripting::Ref<OrvanEngine::Transform>)>(
                           &W::CalculateBounds)>("CalculateBounds", kMethodAttributePublic);
        // The obsolete marker sits on the getter; the relativeSize property is still registered at
        // the end, so managed code that uses it goes on resolving.
        ORVAN_SCRIPTING_METHOD(builder, get_relativeSize).Attribute<System::ObsoleteAttribute>(W::kRelativeSizeDeprecation);
        // The base class's overridable operations this class implements.
        builder.Method<&W::get_isAnchoredHorizontally>("get_isAnchoredHorizontally", kVirtual);
        // Overrides repeat the base names exactly. Their order differs from the base's, for
        // example CalculateFinalAlpha comes after SetRect here, so the name and not the position
        // is what ties an override to its slot. get_canBeAnchored and OnEnable aren't listed, so
        // UIWidget keeps the base versions of those two.
        builder.Method<&W::get_isAnchoredVertically>("get_isAnchoredVertically", kVirtual);
        builder.Method<&W::get_alpha>("get_alpha", kVirtual);
        builder.Method<&W::set_alpha>("set_alpha", kVirtual);
        builder.Method<&W::get_localCorners>("get_localCorners", kVirtual);
        builder.Method<&W::get_worldCorners>("get_worldCorners", kVirtual);
        builder.Method<&W::GetSides>("GetSides", kVirtual);
        builder.Method<&W::OnAnchor>("OnAnchor", kVirtual);
        builder.Method<&W::SetRect>("SetRect", kVirtual);
        builder.Method<&W::CalculateFinalAlpha>("CalculateFinalAlpha", kVirtual);
        builder.Method<&W::Invalidate>("Invalidate", kVirtual);
        builder.Method<&W::OnInit>("OnInit", kVirtual);
        builder.Method<&W::OnDisable>("OnDisable", kVirtual);
        builder.Method<&W::ParentHasChanged>("ParentHasChanged", kVirtual);
        builder.Method<&W::OnStart>("OnStart", kVirtual);
        builder.Method<&W::OnUpdate>("OnUpdate", kVirtual);
        // Its own, in slot order.
        builder.Method<&W::get_localSize>("get_localSize", kVirtual);
        // These are operations that UIAnchoredRect doesn't have, so each opens a slot after the
        // inherited ones. As with the base class, a new one goes at the end so that the existing
        // slots keep their positions.
        builder.Method<&W::get_drawingDimensions>("get_drawingDimensions", kVirtual);
        builder.Method<&W::get_material>("get_material", kVirtual);
        builder.Method<&W::set_material>("set_material", kVirtual);
        builder.Method<&W::get_mainTexture>("get_mainTexture", kVirtual);
        builder.Method<&W::set_mainTexture>("set_mainTexture", kVirtual);
        builder.Method<&W::get_shader>("get_shader", kVirtual);
        builder.Method<&W::set_shader>("set_shader", kVirtual);
        builder.Method<&W::MarkAsChanged>("MarkAsChanged", kVirtual);
        builder.Method<&W::MakePixelPerfect>("MakePixelPerfect", kVirtual);
        builder.Method<&W::get_minWidth>("get_minWidth", kVirtual);
        builder.Method<&W::get_minHeight>("get_minHeight", kVirtual);
        builder.Method<&W::UpgradeFromLegacyScale>("UpgradeFromLegacyScale", kVirtual);
        builder.Method<&W::OnFill>("OnFill", kVirtual);
        // alpha, localCorners and worldCorners appear again although the base has them; here the
        // accessor names refer to the overrides registered above. isAnchoredHorizontally and
        // isAnchoredVertically aren't repeated, and reading them through the base property still
        // reaches UIWidget's code because their getters are virtual.
        builder.Property("color", "get_color", "set_color")
            .Property("alpha", "get_alpha", "set_alpha")
            .Property("width", "get_width", "set_width")
            .Property("height", "get_height", "set_height")
            .Property("pivot", "get_pivot", "set_pivot")
            .Property("rawPivot", "get_rawPivot", "set_rawPivot")
            .Property("pivotOffset", "get_pivotOffset")
            .Property("depth", "get_depth", "set_depth")
            .Property("raycastDepth", "get_raycastDepth")
            .Property("material", "get_material", "set_material")
            .Property("mainTexture", "get_mainTexture", "set_mainTexture")
            .Property("shader", "get_shader", "set_shader")
            .Property("onRender", "get_onRender", "set_onRender")
            .Property("isVisible", "get_isVisible")
            .Property("hasVertices", "get_hasVertices")
            .Property("localCorners", "get_localCorners")
            .Property("worldCorners", "get_worldCorners")
            .Property("localCenter", "get_localCenter")
            .Property("worldCenter", "get_worldCenter")
            .Property("localSize", "get_localSize")
            .Property("drawingDimensions", "get_drawingDimensions")
            .Property("drawRegion", "get_drawRegion", "set_drawRegion")
            .Property("minWidth", "get_minWidth")
            .Property("minHeight", "get_minHeight")
            .Property("hasBoxCollider", "get_hasBoxCollider")
            .Property("relativeSize", "get_relativeSize");
        const ScriptingClassPtr widget = builder.Register();
        Scripting::RegisterEnum<UIWidget::Pivot>(s_Image, "", "Pivot", widget);
        Scripting::RegisterEnum<UIWidget::AspectRatioSource>(s_Image, "", "AspectRatioSource", widget);
        // A delegate type is a class derived from the multicast delegate class, so it goes through
        // ClassBuilder and not RegisterEnum. Only the parent and the declaring type are given for
        // it and for the two that follow.
        ClassBuilder<W::OnDimensionsChanged> changedCallback(s_Image, "", "OnDimensionsChanged",
                                                             System::MulticastDelegate::s_ScriptingClass);
        changedCallback.DeclaringType(widget);
        changedCallback.Register();
        ClassBuilder<W::HitCheck> hitCheck(s_Image, "", "HitCheck", System::MulticastDelegate::s_ScriptingClass);
        hitCheck.DeclaringType(widget);
        hitCheck.Register();
        ClassBuilder<W::OnPostFillCallback> postFill(s_Image, "", "OnPostFillCallback",
                                                     System::MulticastDelegate::s_ScriptingClass);
        postFill.DeclaringType(widget);
        postFill.Register();
    }

    // Describes UIPanel, the second subclass of UIAnchoredRect. UIWrapContent works with several
    // of the members listed here, among them the onClipMove delegate and the world corners and
    // clip offset it measures its window with.
    void RegisterPanel()
    {
        using P = UIPanel;
        ClassBuilder<P> builder(s_Image, "", "UIPanel", UIAnchoredRect::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kPanelMenu));
        builder.Method<&P::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, onGeometryUpdated);
        ORVAN_SCRIPTING_FIELD(builder, generateNormals);
        ORVAN_SCRIPTING_FIELD(builder, widgetsAreStatic);
        ORVAN_SCRIPTING_FIELD(builder, cullWhileDragging);
        ORVAN_SCRIPTING_FIELD(builder, alwaysOnScreen);
        ORVAN_SCRIPTING_FIELD(builder, anchorOffset);
        ORVAN_SCRIPTING_FIELD(builder, softBorderPadding);
        ORVAN_SCRIPTING_FIELD(builder, renderQueue);
        ORVAN_SCRIPTING_FIELD(builder, startingRenderQueue);
        builder.Field("widgets", &P::widgets, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("drawCalls", &P::drawCalls, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("worldToLocal", &P::worldToLocal, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("drawCallClipRange", &P::drawCallClipRange, kFieldAttributePublic | kFieldAttributeNotSerialized);
        // A single delegate field, not a list of listeners. It isn't stored, which is why a
        // listener has to attach itself on each run, as UIWrapContent does in Start by assigning
        // its OnMove here.
        builder.Field("onClipMove", &P::onClipMove, kFieldAttributePublic | kFieldAttributeNotSerialized);
        // Eight private fields with SerializeField follow, up to mClipOffset; they are the part of
        // the panel's saved state that sits behind accessors. Scripts change them through
        // properties such as clipping, depth and clipOffset, so a write goes through the setter
        // instead of straight to the field.
        builder.Field("mClipTexture", &P::mClipTexture, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mAlpha", &P::mAlpha, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipping", &P::mClipping, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipRange", &P::mClipRange, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipSoftness", &P::mClipSoftness, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mDepth", &P::mDepth, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mSortingOrder", &P::mSortingOrder, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipOffset", &P::mClipOffset, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mRebuild", &P::mRebuild, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mResized", &P::mResized, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mCullTime", &P::mCullTime, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mUpdateTime", &P::mUpdateTime, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mMatrixFrame", &P::mMatrixFrame, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mAlphaFrameID", &P::mAlphaFrameID, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mLayer", &P::mLayer, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mMin", &P::mMin, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mMax", &P::mMax, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mHalfPixelOffset", &P::mHalfPixelOffset, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mUpdateScroll", &P::mUpdateScroll, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mParentPanel", &P::mParentPanel, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mOnRender", &P::mOnRender, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("mForced", &P::mForced, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        // The managed name is list while the C++ member is mList, so the name has to be written
        // out and the macro can't be used. Managed code knows the field only as list: renaming the
        // C++ member doesn't affect it, but changing the string does.
        builder.StaticField("list", &P::mList, kFieldAttributePublic);
        builder.StaticField("mUpdateFrame", &P::mUpdateFrame, kFieldAttributePrivate);
        builder.StaticField("mCorners", &P::mCorners, kFieldAttributePrivate);
        // The base class's overridable operations this class implements.
        builder.Method<&P::get_canBeAnchored>("get_canBeAnchored", kVirtual);
        // get_isAnchoredHorizontally, get_isAnchoredVertically and OnUpdate aren't among these
        // overrides, so the panel uses the base versions. It does replace get_canBeAnchored and
        // OnEnable, which UIWidget leaves alone.
        builder.Method<&P::get_alpha>("get_alpha", kVirtual);
        builder.Method<&P::set_alpha>("set_alpha", kVirtual);
        builder.Method<&P::CalculateFinalAlpha>("CalculateFinalAlpha", kVirtual);
        builder.Method<&P::get_localCorners>("get_localCorners", kVirtual);
        builder.Method<&P::get_worldCorners>("get_worldCorners", kVirtual);
        builder.Method<&P::Invalidate>("Invalidate", kVirtual);
        builder.Method<&P::GetSides>("GetSides", kVirtual);
        builder.Method<&P::OnEnable>("OnEnable", kVirtual);
        builder.Method<&P::OnInit>("OnInit", kVirtual);
        builder.Method<&P::OnDisable>("OnDisable", kVirtual);
        builder.Method<&P::OnAnchor>("OnAnchor", kVirtual);
        builder.Method<&P::SetRect>("SetRect", kVirtual);
        builder.Method<&P::ParentHasChanged>("ParentHasChanged", kVirtual);
        builder.Method<&P::OnStart>("OnStart", kVirtual);
        // UIAnchoredRect registers no operation of this name, so this one opens a new slot instead
        // of filling an inherited one. A subclass of UIPanel can replace it by registering the
        // same name as virtual.
        builder.Method<&P::CalculateConstrainOffset>("CalculateConstrainOffset", kVirtual);
        builder.Method<static_cast<bool (P::*)(Scripting::Ref<OrvanEngine::Transform>, bool)>(
                           &P::ConstrainTargetToBounds)>("ConstrainTargetToBounds", kMethodAttributePublic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_nextUnusedDepth);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, CompareFunc);
        ORVAN_SCRIPTING_METHOD(builder, get_depth);
        ORVAN_SCRIPTING_METHOD(builder, set_depth);
        ORVAN_SCRIPTING_METHOD(builder, get_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, set_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, get_width);
        ORVAN_SCRIPTING_METHOD(builder, get_height);
        ORVAN_SCRIPTING_METHOD(builder, get_halfPixelOffset);
        ORVAN_SCRIPTING_METHOD(builder, get_usedForUI);
        ORVAN_SCRIPTING_METHOD(builder, get_drawCallOffset);
        ORVAN_SCRIPTING_METHOD(builder, get_clipping);
        ORVAN_SCRIPTING_METHOD(builder, set_clipping);
        ORVAN_SCRIPTING_METHOD(builder, get_parentPanel);
        ORVAN_SCRIPTING_METHOD(builder, get_clipCount);
        ORVAN_SCRIPTING_METHOD(builder, get_hasClipping);
        ORVAN_SCRIPTING_METHOD(builder, get_hasCumulativeClipping);
        ORVAN_SCRIPTING_METHOD(builder, get_clipOffset);
        ORVAN_SCRIPTING_METHOD(builder, set_clipOffset);
        ORVAN_SCRIPTING_METHOD(builder, get_clipTexture);
        ORVAN_SCRIPTING_METHOD(builder, set_clipTexture);
        ORVAN_SCRIPTING_METHOD(builder, get_baseClipRegion);
        ORVAN_SCRIPTING_METHOD(builder, set_baseClipRegion);
        ORVAN_SCRIPTING_METHOD(builder, get_finalClipRegion);
        ORVAN_SCRIPTING_METHOD(builder, get_clipSoftness);
        ORVAN_SCRIPTING_METHOD(builder, set_clipSoftness);
        ORVAN_SCRIPTING_METHOD(builder, GetViewSize);
        ORVAN_SCRIPTING_METHOD(builder, GetWindowSize);
        // IsVisible answers for four points, for one point or for a whole widget. All three share
        // the managed name, and the arguments alone decide which one a call gets.
        builder.Method<static_cast<bool (P::*)(OrvanEngine::Vector3, OrvanEngine::Vector3, OrvanEngine::Vector3,
                                               OrvanEngine::Vector3)>(&P::IsVisible)>("IsVisible");
        builder.Method<static_cast<bool (P::*)(OrvanEngine::Vector3)>(&P::IsVisible)>("IsVisible");
        builder.Method<static_cast<bool (P::*)(Scripting::Ref<UIWidget>)>(&P::IsVisible)>("IsVisible");
        ORVAN_SCRIPTING_METHOD(builder, Affects);
        ORVAN_SCRIPTING_METHOD(builder, RebuildAllDrawCalls);
        ORVAN_SCRIPTING_METHOD(builder, SetDirty);
        ORVAN_SCRIPTING_METHOD(builder, InvalidateClipping);
        // Each Find form adds one parameter to the one before: a transform, then a bool, then an
        // integer. They are separate entries because a function pointer carries no default
        // arguments, so a shorter call needs an entry of its own.
        builder.Method<static_cast<Scripting::Ref<P> (*)(Scripting::Ref<OrvanEngine::Transform>)>(&P::Find)>(
            "Find", kMethodAttributePublic | kMethodAttributeStatic);
        builder.Method<static_cast<Scripting::Ref<P> (*)(Scripting::Ref<OrvanEngine::Transform>, bool)>(&P::Find)>(
            "Find", kMethodAttributePublic | kMethodAttributeStatic);
        builder.Method<static_cast<Scripting::Ref<P> (*)(Scripting::Ref<OrvanEngine::Transform>, bool, std::int32_t)>(
            &P::Find)>("Find", kMethodAttributePublic | kMethodAttributeStatic);
        ORVAN_SCRIPTING_METHOD(builder, AddWidget);
        ORVAN_SCRIPTING_METHOD(builder, RemoveWidget);
        ORVAN_SCRIPTING_METHOD(builder, SortWidgets);
        ORVAN_SCRIPTING_METHOD(builder, FindDrawCall);
        ORVAN_SCRIPTING_METHOD(builder, FillAllDrawCalls);
        ORVAN_SCRIPTING_METHOD(builder, FillDrawCall);
        ORVAN_SCRIPTING_METHOD(builder, UpdateDrawCalls);
        ORVAN_SCRIPTING_METHOD(builder, Refresh);
        // Awake and LateUpdate are engine messages that the base doesn't register. LateUpdate runs
        // after the Update calls of a frame, so the panel's work there sees what Update has
        // already changed on the widgets.
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, LateUpdate);
        // nextUnusedDepth has a static getter, so it is read from the class and not from a panel,
        // although it sits in the same chain as the instance properties.
        builder.Property("nextUnusedDepth", "get_nextUnusedDepth")
            .Property("canBeAnchored", "get_canBeAnchored")
            .Property("alpha", "get_alpha", "set_alpha")
            .Property("depth", "get_depth", "set_depth")
            .Property("sortingOrder", "get_sortingOrder", "set_sortingOrder")
            .Property("width", "get_width")
            .Property("height", "get_height")
            .Property("halfPixelOffset", "get_halfPixelOffset")
            .Property("usedForUI", "get_usedForUI")
            .Property("drawCallOffset", "get_drawCallOffset")
            .Property("clipping", "get_clipping", "set_clipping")
            .Property("parentPanel", "get_parentPanel")
            .Property("clipCount", "get_clipCount")
            .Property("hasClipping", "get_hasClipping")
            .Property("hasCumulativeClipping", "get_hasCumulativeClipping")
            .Property("clipOffset", "get_clipOffset", "set_clipOffset")
            .Property("clipTexture", "get_clipTexture", "set_clipTexture")
            .Property("baseClipRegion", "get_baseClipRegion", "set_baseClipRegion")
            .Property("finalClipRegion", "get_finalClipRegion")
            .Property("clipSoftness", "get_clipSoftness", "set_clipSoftness")
            .Property("localCorners", "get_localCorners")
            .Property("worldCorners", "get_worldCorners");
        const ScriptingClassPtr panel = builder.Register();
        Scripting::RegisterEnum<P::RenderQueue>(s_Image, "", "RenderQueue", panel);
        // The type behind onClipMove: UIWrapContent creates an instance of it around its OnMove
        // method, which receives the panel as its one argument.
        ClassBuilder<P::OnClippingMoved> clipMoved(s_Image, "", "OnClippingMoved",
                                                   System::MulticastDelegate::s_ScriptingClass);
        clipMoved.DeclaringType(panel);
        clipMoved.Register();
        ClassBuilder<P::OnGeometryUpdated> geometryUpdated(s_Image, "", "OnGeometryUpdated",
                                                           System::MulticastDelegate::s_ScriptingClass);
        geometryUpdated.DeclaringType(panel);
        geometryUpdated.Register();
    }

    // Describes a component that stands directly under MonoBehaviour and isn't a rect, so it has
    // no anchors or alpha from UIAnchoredRect. Its instance fields are of three kinds: public
    // settings, public members kept out of storage, and private ones. Its statics serve the class
    // as a whole.
    void RegisterDrawCall()
    {
        using D = UIDrawCall;
        ClassBuilder<D> builder(s_Image, "", "UIDrawCall", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kDrawCallMenu));
        builder.ClassAttribute<OrvanEngine::ExecuteInEditMode>();
        builder.Method<&D::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, widgetCount);
        ORVAN_SCRIPTING_FIELD(builder, depthStart);
        ORVAN_SCRIPTING_FIELD(builder, depthEnd);
        ORVAN_SCRIPTING_FIELD(builder, manager);
        ORVAN_SCRIPTING_FIELD(builder, panel);
        ORVAN_SCRIPTING_FIELD(builder, clipTexture);
        ORVAN_SCRIPTING_FIELD(builder, alwaysOnScreen);
        // verts, norms, tans, uvs and cols can be reached by scripts but aren't stored, so after a
        // load they hold no saved geometry and have to be filled again before they are used.
        builder.Field("verts", &D::verts, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("norms", &D::norms, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("tans", &D::tans, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("uvs", &D::uvs, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("cols", &D::cols, kFieldAttributePublic | kFieldAttributeNotSerialized);
        // From here to mTriangles the fields carry neither the not-serialized flag nor
        // SerializeField. Being private is enough to keep them out of stored data, so none of
        // these references and counters survives a save and load.
        builder.Field("mMaterial", &D::mMaterial, kFieldAttributePrivate);
        builder.Field("mTexture", &D::mTexture, kFieldAttributePrivate);
        builder.Field("mShader", &D::mShader, kFieldAttributePrivate);
        builder.Field("mClipCount", &D::mClipCount, kFieldAttributePrivate);
        builder.Field("mTrans", &D::mTrans, kFieldAttributePrivate);
        builder.Field("mMesh", &D::mMesh, kFieldAttributePrivate);
        builder.Field("mFilter", &D::mFilter, kFieldAttributePrivate);
        builder.Field("mRenderer", &D::mRenderer, kFieldAttributePrivate);
        builder.Field("mDynamicMat", &D::mDynamicMat, kFieldAttributePrivate);
        builder.Field("mSpareMat", &D::mSpareMat, kFieldAttributePrivate);
        builder.Field("mSpareBase", &D::mSpareBase, kFieldAttributePrivate);
        builder.Field("mDynamicBase", &D::mDynamicBase, kFieldAttributePrivate);
        builder.Field("mIndices", &D::mIndices, kFieldAttributePrivate);
        builder.Field("mRebuildMat", &D::mRebuildMat, kFieldAttributePrivate);
        builder.Field("mLegacyShader", &D::mLegacyShader, kFieldAttributePrivate);
        builder.Field("mTextureClip", &D::mTextureClip, kFieldAttributePrivate);
        builder.Field("mRenderQueue", &D::mRenderQueue, kFieldAttributePrivate);
        builder.Field("mTriangles", &D::mTriangles, kFieldAttributePrivate);
        builder.Field("isDirty", &D::isDirty, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("onRender", &D::onRender, kFieldAttributePublic | kFieldAttributeNotSerialized);
        // Five statics shared by all draw calls follow. They are private, so outside managed code
        // gets at the active and inactive lists through static getters such as get_activeList.
        builder.StaticField("mActiveList", &D::mActiveList, kFieldAttributePrivate);
        builder.StaticField("mInactiveList", &D::mInactiveList, kFieldAttributePrivate);
        builder.StaticField("mCache", &D::mCache, kFieldAttributePrivate);
        builder.StaticField("ClipRange", &D::ClipRange, kFieldAttributePrivate);
        builder.StaticField("ClipArgs", &D::ClipArgs, kFieldAttributePrivate);
        // With ExecuteInEditMode above, these engine messages also arrive while the editor isn't
        // playing. OnWillRenderObject comes once for each camera that is about to draw the object,
        // so it can run several times in a frame.
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnEnable);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
        ORVAN_SCRIPTING_METHOD(builder, OnWillRenderObject);
        ORVAN_SCRIPTING_METHOD(builder, UpdateGeometry);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ReleaseAll);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_activeList);
        // get_list stays callable but is marked obsolete, with activeList named as the
        // replacement. The list property is registered below too, so scripts that use either name
        // resolve.
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_list).Attribute<System::ObsoleteAttribute>("Use UIDrawCall.activeList");
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_inactiveList);
        ORVAN_SCRIPTING_METHOD(builder, get_renderQueue);
        ORVAN_SCRIPTING_METHOD(builder, set_renderQueue);
        ORVAN_SCRIPTING_METHOD(builder, get_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, set_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, get_finalRenderQueue);
        ORVAN_SCRIPTING_METHOD(builder, get_cachedTransform);
        ORVAN_SCRIPTING_METHOD(builder, get_baseMaterial);
        ORVAN_SCRIPTING_METHOD(builder, set_baseMaterial);
        ORVAN_SCRIPTING_METHOD(builder, get_dynamicMaterial);
        ORVAN_SCRIPTING_METHOD(builder, get_mainTexture);
        ORVAN_SCRIPTING_METHOD(builder, set_mainTexture);
        ORVAN_SCRIPTING_METHOD(builder, get_shader);
        ORVAN_SCRIPTING_METHOD(builder, set_shader);
        ORVAN_SCRIPTING_METHOD(builder, get_triangles);
        ORVAN_SCRIPTING_METHOD(builder, get_isClipped);
        builder.Property("activeList", "get_activeList")
            .Property("list", "get_list")
            .Property("inactiveList", "get_inactiveList")
            .Property("renderQueue", "get_renderQueue", "set_renderQueue")
            .Property("sortingOrder", "get_sortingOrder", "set_sortingOrder")
            .Property("finalRenderQueue", "get_finalRenderQueue")
            .Property("cachedTransform", "get_cachedTransform")
            .Property("baseMaterial", "get_baseMaterial", "set_baseMaterial")
            .Property("dynamicMaterial", "get_dynamicMaterial")
            .Property("mainTexture", "get_mainTexture", "set_mainTexture")
            .Property("shader", "get_shader", "set_shader")
            .Property("triangles", "get_triangles")
            .Property("isClipped", "get_isClipped");
        const ScriptingClassPtr drawCall = builder.Register();
        Scripting::RegisterEnum<D::Clipping>(s_Image, "", "Clipping", drawCall);
        ClassBuilder<D::OnRenderCallback> callback(s_Image, "", "OnRenderCallback",
                                                   System::MulticastDelegate::s_ScriptingClass);
        callback.DeclaringType(drawCall);
        callback.Register();
    }

    void RegisterGeometry()
    {
        ClassBuilder<UIWidgetGeometry> builder(s_Image, "", "UIWidgetGeometry", GetScriptingCorlibClasses().m_Object);
        builder.Method<&UIWidgetGeometry::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, verts);
        ORVAN_SCRIPTING_FIELD(builder, uvs);
        ORVAN_SCRIPTING_FIELD(builder, cols);
        // These three are private; scripts see verts, uvs and cols directly, and otherwise only
        // Clear and the two read-only properties.
        builder.Field("mRtpVerts", &UIWidgetGeometry::mRtpVerts, kFieldAttributePrivate);
        builder.Field("mRtpNormal", &UIWidgetGeometry::mRtpNormal, kFieldAttributePrivate);
        builder.Field("mRtpTan", &UIWidgetGeometry::mRtpTan, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, Clear);
        ORVAN_SCRIPTING_METHOD(builder, get_hasVertices);
        ORVAN_SCRIPTING_METHOD(builder, get_hasTransformed);
        builder.Property("hasVertices", "get_hasVertices").Property("hasTransformed", "get_hasTransformed");
        builder.Register();
    }

    // Registers three classes: the sprite record, the atlas component and the atlas's nested
    // legacy sprite. The record is a class of its own with no declaring type; the legacy sprite is
    // nested and so waits for the atlas handle.
    void RegisterAtlas()
    {
        constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;

        ClassBuilder<UISpriteRecord> record(s_Image, "", "UISpriteRecord", GetScriptingCorlibClasses().m_Object);
        // Serializable lets records be stored as part of the object that holds them. Without it
        // the engine would skip them when saving, as the class isn't an engine object with its own
        // identity.
        record.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        record.Method<&UISpriteRecord::Construct>(".ctor", kConstructor);
        // These names double as the stored names, because stored data is matched to fields by
        // name; renaming one would leave existing data without a field to go to.
        ORVAN_SCRIPTING_FIELD(record, name);
        ORVAN_SCRIPTING_FIELD(record, x);
        ORVAN_SCRIPTING_FIELD(record, y);
        ORVAN_SCRIPTING_FIELD(record, width);
        ORVAN_SCRIPTING_FIELD(record, height);
        ORVAN_SCRIPTING_FIELD(record, borderLeft);
        ORVAN_SCRIPTING_FIELD(record, borderRight);
        ORVAN_SCRIPTING_FIELD(record, borderTop);
        ORVAN_SCRIPTING_FIELD(record, borderBottom);
        ORVAN_SCRIPTING_FIELD(record, paddingLeft);
        ORVAN_SCRIPTING_FIELD(record, paddingRight);
        ORVAN_SCRIPTING_FIELD(record, paddingTop);
        ORVAN_SCRIPTING_FIELD(record, paddingBottom);
        ORVAN_SCRIPTING_METHOD(record, get_hasBorder);
        ORVAN_SCRIPTING_METHOD(record, get_hasPadding);
        ORVAN_SCRIPTING_METHOD(record, SetRect);
        ORVAN_SCRIPTING_METHOD(record, SetPadding);
        ORVAN_SCRIPTING_METHOD(record, SetBorder);
        ORVAN_SCRIPTING_METHOD(record, CopyFrom);
        ORVAN_SCRIPTING_METHOD(record, CopyBorderFrom);
        record.Property("hasBorder", "get_hasBorder").Property("hasPadding", "get_hasPadding");
        record.Register();

        using A = UIAtlas;
        ClassBuilder<A> builder(s_Image, "", "UIAtlas", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kAtlasMenu));
        builder.Method<&A::Construct>(".ctor", kConstructor);
        builder.Field("mMaterial", &A::mMaterial, kFieldAttributePrivate);
        // Two attributes are chained onto mMaterial: SerializeField has it stored although it is
        // private, and HideInInspector keeps the default inspector from showing it. The next five
        // fields are marked in the same way, each pair of lines again depending on its order.
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        builder.Field("mSprites", &A::mSprites, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        builder.Field("mPixelSize", &A::mPixelSize, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        builder.Field("mReplacement", &A::mReplacement, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        builder.Field("mCoordinates", &A::mCoordinates, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        builder.Field("mLegacySprites", &A::mLegacySprites, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>().Attribute<OrvanEngine::HideInInspector>();
        // mPmaState and the three mIndex fields aren't saved with the atlas, so after a load they
        // hold no earlier result. The index has to be made again at run time, and RebuildNameIndex
        // is the method scripts can call for it.
        builder.Field("mPmaState", &A::mPmaState, kRuntimeOnly);
        builder.Field("mIndexKeys", &A::mIndexKeys, kRuntimeOnly);
        builder.Field("mIndexValues", &A::mIndexValues, kRuntimeOnly);
        builder.Field("mIndexCount", &A::mIndexCount, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, get_spriteMaterial);
        ORVAN_SCRIPTING_METHOD(builder, set_spriteMaterial);
        ORVAN_SCRIPTING_METHOD(builder, get_premultipliedAlpha);
        ORVAN_SCRIPTING_METHOD(builder, get_spriteList);
        ORVAN_SCRIPTING_METHOD(builder, set_spriteList);
        ORVAN_SCRIPTING_METHOD(builder, get_texture);
        ORVAN_SCRIPTING_METHOD(builder, get_pixelSize);
        ORVAN_SCRIPTING_METHOD(builder, set_pixelSize);
        ORVAN_SCRIPTING_METHOD(builder, get_replacement);
        ORVAN_SCRIPTING_METHOD(builder, set_replacement);
        ORVAN_SCRIPTING_METHOD(builder, GetSprite);
        ORVAN_SCRIPTING_METHOD(builder, GetRandomSprite);
        ORVAN_SCRIPTING_METHOD(builder, RebuildNameIndex);
        ORVAN_SCRIPTING_METHOD(builder, SortByName);
        // The return type is part of each cast. Both forms give back a FastList of strings, a
        // class constructed from the generic definition, so that definition has to be registered
        // before this helper runs.
        builder.Method<static_cast<Scripting::Ref<FastList<Scripting::StringRef>> (A::*)()>(&A::ListSpriteNames)>(
            "ListSpriteNames");
        builder.Method<static_cast<Scripting::Ref<FastList<Scripting::StringRef>> (A::*)(Scripting::StringRef)>(
            &A::ListSpriteNames)>("ListSpriteNames");
        ORVAN_SCRIPTING_METHOD(builder, References);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, CheckIfRelated);
        ORVAN_SCRIPTING_METHOD(builder, MarkAsChanged);
        ORVAN_SCRIPTING_METHOD(builder, UpgradeLegacySprites);
        builder.Property("spriteMaterial", "get_spriteMaterial", "set_spriteMaterial")
            .Property("premultipliedAlpha", "get_premultipliedAlpha")
            .Property("spriteList", "get_spriteList", "set_spriteList")
            .Property("texture", "get_texture")
            .Property("pixelSize", "get_pixelSize", "set_pixelSize")
            .Property("replacement", "get_replacement", "set_replacement");
        const ScriptingClassPtr atlas = builder.Register();
        Scripting::RegisterEnum<A::Coordinates>(s_Image, "", "Coordinates", atlas);

        using L = A::LegacySprite;
        // LegacySprite shares name and the four padding fields with UISpriteRecord but has outer
        // and inner in place of x, y, width, height and the borders. It needs the serializable
        // flag as well, since mLegacySprites is stored with the atlas.
        ClassBuilder<L> legacy(s_Image, "", "LegacySprite", GetScriptingCorlibClasses().m_Object);
        legacy.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        legacy.DeclaringType(atlas);
        legacy.Method<&L::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(legacy, name);
        ORVAN_SCRIPTING_FIELD(legacy, outer);
        ORVAN_SCRIPTING_FIELD(legacy, inner);
        ORVAN_SCRIPTING_FIELD(legacy, paddingLeft);
        ORVAN_SCRIPTING_FIELD(legacy, paddingRight);
        ORVAN_SCRIPTING_FIELD(legacy, paddingTop);
        ORVAN_SCRIPTING_FIELD(legacy, paddingBottom);
        ORVAN_SCRIPTING_METHOD(legacy, get_hasPadding);
        legacy.Property("hasPadding", "get_hasPadding");
        legacy.Register();
    }
}

// Loads the assembly on first use. The load is expected to reach RegisterToolkitWidgetClasses,
// which sets s_Image; if it doesn't get there, the result is null. Later calls find the image set
// and return at once. So do calls made while registration is still under way, because the image is
// stored before the helpers run, and they don't start a second load.
ScriptingImagePtr GetToolkitImage()
{
    if (s_Image == nullptr)
        LoadScriptingAssembly("Assembly-CSharp.dll");
    return s_Image;
}

ScriptingClassPtr GetFastListDefinition()
{
    // Called for its side effect only: it makes sure registration has been started before the
    // static is read. The definition is stored a little after s_Image, so a call between the two
    // would still get null.
    GetToolkitImage();
    return s_FastListDefinition;
}

// Registers the widget classes in dependency order: first the engine assembly, then the shared
// image and the generic list, then the classes themselves with parents before children.
void RegisterToolkitWidgetClasses(ScriptingImagePtr image)
{
    // The builders read MonoBehaviour::s_ScriptingClass as a parent and attach engine attributes,
    // so the engine assembly has to be loaded before the first of them runs.
    LoadScriptingAssembly("OrvanEngine.dll");
    // Set before the first helper, since the helpers read s_Image and not the parameter. From here
    // on GetToolkitImage also answers without another load.
    s_Image = image;
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = "";
        // The backtick and 1 follow the managed naming convention for a generic type with one
        // parameter. A FastList of strings, say, is constructed from this one definition.
        definition.m_Name = "FastList`1";
        definition.m_Parent = GetScriptingCorlibClasses().m_Object;
        definition.m_Flags = kTypeAttributePublic;
        definition.m_IsGenericDefinition = true;
        // The definition declares no fields, so its size is just the object header. It has no
        // instances of its own; objects belong to classes constructed with a real type argument.
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        s_FastListDefinition = RegisterScriptingClass(image, definition);
    }
    // LoomMath gets its name and parent only, with no members listed, so the short RegisterClass
    // call is enough and no builder is needed.
    Scripting::RegisterClass<LoomMath>(image, "", "LoomMath", GetScriptingCorlibClasses().m_Object);
    RegisterTools();
    // Has to stay ahead of RegisterWidget and RegisterPanel. The root and the orthographic camera
    // between them derive from MonoBehaviour and don't depend on this step.
    RegisterAnchoredRect();
    RegisterRoot();
    RegisterOrthographicCamera();
    RegisterWidget();
    RegisterPanel();
    RegisterDrawCall();
    RegisterGeometry();
    RegisterAtlas();
    // The last three take the image as an argument because s_Image has internal linkage and can't
    // be named outside this source file. They run last, so a class derived from UIWidget finds its
    // parent already registered.
    RegisterToolkitImageWidgets(image);
    RegisterToolkitLayouts(image);
    RegisterToolkitScreenHelpers(image);
}
