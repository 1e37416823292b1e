// The screen helpers of "Assembly-CSharp.dll": wrap content, stretch,
// viewport camera, anchor and the debug overlay.

#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/LoomDebug.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIAnchor.h"
#include "App/UIToolkit/Widgets/UIStretch.h"
#include "App/UIToolkit/Widgets/UIViewportCamera.h"
#include "App/UIToolkit/Widgets/UIWrapContent.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/WidgetsRegistrationInternal.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using Scripting::ClassBuilder;

namespace
{
    // In managed metadata a constructor is an ordinary method with a reserved name, so the
    // special-name flag goes together with the ".ctor" string at each use of this constant.
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // For methods that a script subclass may override. Only OnMove and UpdateItem of the wrap
    // content are registered with it.
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    // For state a component works out while it runs: hidden from other scripts and left out of
    // saved data, unlike the settings registered through ORVAN_SCRIPTING_FIELD.
    constexpr std::uint32_t kRuntimeOnly = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    // For a field other scripts assign at run time but that must not be saved. The wrap content
    // callback is its one user.
    constexpr std::uint32_t kPublicRuntime = kFieldAttributePublic | kFieldAttributeNotSerialized;
    // Used by the two Log overloads, which are registered by hand because their shared name does
    // not say which one is meant.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;

    // Works on a builder of any component class. The attribute belongs to the class being built,
    // so callers use it before Register.
    template <class B>
    void Menu(B& builder, const char* path)
    {
        // B is a template parameter, so the word "template" is needed here; without it the
        // compiler would read the following "<" as a comparison.
        builder.template ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(path));
    }

    // A reference kept from older data: stored, not shown.
    template <class B, class M>
    void Hidden(B& builder, const char* name, M member)
    {
        // The field stays private to scripts. On its own that would keep it out of saved data,
        // which is what the first attribute below makes up for.
        builder.Field(name, member, kFieldAttributePrivate);
        // Attribute takes no member name, so it relies on coming straight after the Field call it
        // belongs to. A Field call put in between would move both attributes to the wrong member.
        builder.template Attribute<OrvanEngine::SerializeField>().template Attribute<OrvanEngine::HideInInspector>();
    }

    // Registers the component first and its callback type second, because the callback is nested
    // in the component and needs the finished class handle.
    void RegisterWrapContent(ScriptingImagePtr image)
    {
        using W = UIWrapContent;
        ClassBuilder<W> builder(image, "", "UIWrapContent", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        Menu(builder, ToolkitNames::kWrapContentMenu);
        // C++ does not allow taking the address of a constructor, so an ordinary member function,
        // Construct, stands behind ".ctor". The other component helpers here do the same.
        builder.Method<&W::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, itemSize);
        ORVAN_SCRIPTING_FIELD(builder, cullContent);
        ORVAN_SCRIPTING_FIELD(builder, minIndex);
        ORVAN_SCRIPTING_FIELD(builder, maxIndex);
        // The type of this field is the delegate registered at the end of this function, so the
        // class is built before its callback type exists in the image.
        builder.Field("onInitializeItem", &W::onInitializeItem, kPublicRuntime);
        // From here on the fields are written out with Field, because they pass their own flags.
        // The name strings are typed by hand and have to be kept equal to the member names.
        builder.Field("mTrans", &W::mTrans, kRuntimeOnly);
        builder.Field("mPanel", &W::mPanel, kRuntimeOnly);
        builder.Field("mScroll", &W::mScroll, kRuntimeOnly);
        builder.Field("mHorizontal", &W::mHorizontal, kRuntimeOnly);
        builder.Field("mFirstTime", &W::mFirstTime, kRuntimeOnly);
        builder.Field("mChildren", &W::mChildren, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, OnValidate);
        // Written out instead of using the method macro so that the virtual flag can be passed.
        // UpdateItem below is done this way for the same reason.
        builder.Method<&W::OnMove>("OnMove", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, SortBasedOnScrollMovement);
        ORVAN_SCRIPTING_METHOD(builder, SortAlphabetically);
        ORVAN_SCRIPTING_METHOD(builder, CacheScrollView);
        ORVAN_SCRIPTING_METHOD(builder, ResetChildPositions);
        ORVAN_SCRIPTING_METHOD(builder, WrapContent);
        builder.Method<&W::UpdateItem>("UpdateItem", kVirtual);
        const ScriptingClassPtr wrap = builder.Register();
        // Deriving from MulticastDelegate is what makes this a delegate type, so that several
        // handlers can be combined in onInitializeItem.
        ClassBuilder<W::OnInitializeItem> callback(image, "", "OnInitializeItem",
                                                   System::MulticastDelegate::s_ScriptingClass);
        // Has to be set before Register. It places the type inside the component, so scripts write
        // UIWrapContent.OnInitializeItem.
        callback.DeclaringType(wrap);
        callback.Register();
    }

    // The settings come first, then the one hidden reference, then run-time state. The nested enum
    // follows once the class handle exists.
    void RegisterStretch(ScriptingImagePtr image)
    {
        using S = UIStretch;
        ClassBuilder<S> builder(image, "", "UIStretch", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        Menu(builder, ToolkitNames::kStretchMenu);
        builder.Method<&S::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, uiCamera);
        ORVAN_SCRIPTING_FIELD(builder, container);
        ORVAN_SCRIPTING_FIELD(builder, style);
        ORVAN_SCRIPTING_FIELD(builder, runOnlyOnce);
        ORVAN_SCRIPTING_FIELD(builder, relativeSize);
        ORVAN_SCRIPTING_FIELD(builder, initialSize);
        ORVAN_SCRIPTING_FIELD(builder, borderPadding);
        Hidden(builder, "widgetContainer", &S::widgetContainer);
        builder.Field("mTrans", &S::mTrans, kRuntimeOnly);
        builder.Field("mWidget", &S::mWidget, kRuntimeOnly);
        builder.Field("mSprite", &S::mSprite, kRuntimeOnly);
        builder.Field("mPanel", &S::mPanel, kRuntimeOnly);
        builder.Field("mRoot", &S::mRoot, kRuntimeOnly);
        builder.Field("mAnim", &S::mAnim, kRuntimeOnly);
        builder.Field("mRect", &S::mRect, kRuntimeOnly);
        builder.Field("mStarted", &S::mStarted, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        ORVAN_SCRIPTING_METHOD(builder, ScreenSizeChanged);
        const ScriptingClassPtr stretch = builder.Register();
        // The handle from Register is passed as the declaring type, so this cannot move above it.
        // Nesting also keeps so general a name as Style from standing alone in the image.
        Scripting::RegisterEnum<S::Style>(image, "", "Style", stretch);
    }

    // The plainest of the helpers: there is no nested type, so the handle that Register returns is
    // not kept.
    void RegisterViewportCamera(ScriptingImagePtr image)
    {
        using V = UIViewportCamera;
        ClassBuilder<V> builder(image, "", "UIViewportCamera", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        Menu(builder, ToolkitNames::kViewportCameraMenu);
        builder.Method<&V::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, sourceCamera);
        ORVAN_SCRIPTING_FIELD(builder, topLeft);
        ORVAN_SCRIPTING_FIELD(builder, bottomRight);
        ORVAN_SCRIPTING_FIELD(builder, fullSize);
        builder.Field("mCam", &V::mCam, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, LateUpdate);
        builder.Register();
    }

    // Has the same layout as the stretch helper, including one hidden reference and an enum nested
    // after the class is registered.
    void RegisterAnchor(ScriptingImagePtr image)
    {
        using A = UIAnchor;
        ClassBuilder<A> builder(image, "", "UIAnchor", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        Menu(builder, ToolkitNames::kAnchorMenu);
        builder.Method<&A::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, targetCamera);
        ORVAN_SCRIPTING_FIELD(builder, target);
        ORVAN_SCRIPTING_FIELD(builder, side);
        ORVAN_SCRIPTING_FIELD(builder, runOnce);
        ORVAN_SCRIPTING_FIELD(builder, relativeOffset);
        ORVAN_SCRIPTING_FIELD(builder, pixelOffset);
        Hidden(builder, "widgetTarget", &A::widgetTarget);
        builder.Field("mTrans", &A::mTrans, kRuntimeOnly);
        builder.Field("mAnim", &A::mAnim, kRuntimeOnly);
        builder.Field("mRect", &A::mRect, kRuntimeOnly);
        builder.Field("mRoot", &A::mRoot, kRuntimeOnly);
        builder.Field("mStarted", &A::mStarted, kRuntimeOnly);
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        ORVAN_SCRIPTING_METHOD(builder, HandleScreenResize);
        const ScriptingClassPtr anchor = builder.Register();
        // Side is reached by scripts as UIAnchor.Side, which needs the handle of the class
        // registered just above.
        Scripting::RegisterEnum<A::Side>(image, "", "Side", anchor);
    }

    // Unlike the other components, this one keeps its state in static fields, so all callers share
    // one set of lines and one instance.
    void RegisterDebug(ScriptingImagePtr image)
    {
        using D = LoomDebug;
        ClassBuilder<D> builder(image, "", "LoomDebug", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        Menu(builder, ToolkitNames::kDebugMenu);
        // Statics belong to the class and not to a saved object, so the not-serialized flag used
        // for run-time state elsewhere is not given here.
        builder.StaticField("mRayDebug", &D::mRayDebug, kFieldAttributePrivate);
        builder.StaticField("mLines", &D::mLines, kFieldAttributePrivate);
        builder.StaticField("mInstance", &D::mInstance, kFieldAttributePrivate);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_showLastHit);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_showLastHit);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, EnsureInstance);
        // The cast picks the overload that takes one string. A bare &D::Log names both overloads
        // and could not be used as a template argument.
        builder.Method<static_cast<void (*)(Scripting::StringRef)>(&D::Log)>("Log", kStatic);
        // The second overload takes an array of objects. Both share the managed name "Log" and are
        // told apart by their parameter types alone.
        builder.Method<static_cast<void (*)(Scripting::ArrayRef<Scripting::Ref<System::Object>>)>(&D::Log)>("Log",
                                                                                                         kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Clear);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, DrawBoundsOutline);
        ORVAN_SCRIPTING_METHOD(builder, OnGUI);
        // A property is only metadata that joins two methods. It finds them by name, so both
        // strings must match the accessors registered above.
        builder.Property("showLastHit", "get_showLastHit", "set_showLastHit");
        builder.Register();
    }
}

// The helpers read the class handles of MonoBehaviour and MulticastDelegate at the moment they
// build, so those base classes must be registered before this is called.
void RegisterToolkitScreenHelpers(ScriptingImagePtr image)
{
    RegisterWrapContent(image);
    RegisterStretch(image);
    RegisterViewportCamera(image);
    RegisterAnchor(image);
    RegisterDebug(image);
}
