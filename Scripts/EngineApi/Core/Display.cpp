/*
 * Gives scripts the culling group, cursor and display classes, largely as thin calls into the
 * engine, and registers them with the scripting runtime. SendEvents and FireDisplaysUpdated work
 * towards the scripts instead, passing events on to script delegates. A Display holds a native
 * handle and asks the engine for its sizes on each call. The display list, main display and update
 * event are shared static state: the list is made on first access, replaced by RecreateDisplayList
 * and dropped by ResetStatics.
 */
#include "Scripts/EngineApi/Core/Display.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::Raw;

    void CullingGroup::Dispose()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.CullingGroup", "Dispose").Call<void>(Raw(this));
    }

    void CullingGroup::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] {
            // A handle that is still nonzero at finalisation is reported to the engine; with a
            // zero handle no engine call is made.
            if (m_Ptr.m_Value != 0)
                ORVAN_ENGINE_ICALL("OrvanEngine.CullingGroup", "FinalizerFailure").Call<void>(Raw(this));
        });
    }

    // The address must point to count events lying one after another in the layout of
    // CullingGroupEvent, since they are read in place. The group itself must not be null.
    void CullingGroup::SendEvents(Ref<CullingGroup> group, Scripting::NativeInt firstEvent, std::int32_t count)
    {
        // Returns before the address is used, so it may be anything when there is no listener or
        // the count is zero or negative.
        if (group->m_OnStateChanged == nullptr || count <= 0)
            return;
        const auto* events = reinterpret_cast<const CullingGroupEvent*>(firstEvent.m_Value);
        // One delegate call per event, in memory order: a count of 3 makes three calls.
        for (std::int32_t i = 0; i < count; ++i)
            group->m_OnStateChanged->Invoke(events[i]);
    }

    std::int32_t Cursor::get_lockState()
    {
        // The lock state reaches scripts as the engine's plain integer.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Cursor", "get_lockState").Call<std::int32_t>();
    }

    namespace
    {
        struct Size
        {
            // Starting at zero gives both members a defined value before their addresses go to the
            // engine.
            std::int32_t width = 0;
            std::int32_t height = 0;
        };

        Size RenderingSize(Scripting::NativeInt handle)
        {
            Size size;
            // The engine writes both dimensions through the pointers, so each width or height
            // getter fetches the pair and keeps one half.
            ORVAN_ENGINE_ICALL("OrvanEngine.Display", "GetRenderingExtImpl")
                .Call<void>(handle.m_Value, &size.width, &size.height);
            return size;
        }

        Size SystemSize(Scripting::NativeInt handle)
        {
            Size size;
            ORVAN_ENGINE_ICALL("OrvanEngine.Display", "GetSystemExtImpl")
                .Call<void>(handle.m_Value, &size.width, &size.height);
            return size;
        }

        // The static initialiser's state: the default display alone.
        void EnsureDisplays()
        {
            // A null list means that nothing has been built yet. A list set earlier by
            // RecreateDisplayList is kept.
            if (!Display::displays.IsNull())
                return;
            Display::displays = Display::DisplayArray::New(1);
            // The default display has handle 0, and _mainDisplay refers to this same object, not
            // to a second one.
            Display::displays[0] = Display::New(Scripting::NativeInt{0});
            Display::_mainDisplay = Display::displays[0];
        }
    }

    Ref<Display> Display::New(Scripting::NativeInt handle)
    {
        // Allocation and construction are separate steps; Construct receives the handle that the
        // size getters later pass to the engine.
        auto* made = static_cast<Display*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(handle);
        return made;
    }

    std::int32_t Display::get_renderingWidth()
    {
        // Nothing is cached, so a changed size shows at the next call.
        return RenderingSize(m_DisplayPtr).width;
    }

    std::int32_t Display::get_renderingHeight()
    {
        return RenderingSize(m_DisplayPtr).height;
    }

    std::int32_t Display::get_systemWidth()
    {
        return SystemSize(m_DisplayPtr).width;
    }

    std::int32_t Display::get_systemHeight()
    {
        return SystemSize(m_DisplayPtr).height;
    }

    // Packs three results into one vector: x and y as written by the engine, and its return value
    // in z. If it writes 100 and 50 and returns 1, the result is (100, 50, 1). The input's z is
    // not used.
    Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        // The engine call takes whole numbers, so the coordinates are converted to integers first.
        const std::int32_t display = ORVAN_ENGINE_ICALL("OrvanEngine.Display", "RelativeMouseAtImpl")
                                         .Call<std::int32_t>(Scripting::ConvertToInt32(inputMouseCoordinates.x),
                                                             Scripting::ConvertToInt32(inputMouseCoordinates.y), &x, &y);
        return Vector3{float(x), float(y), float(display)};
    }

    void Display::RecreateDisplayList(Scripting::ArrayRef<Scripting::NativeInt> nativeDisplay)
    {
        displays = DisplayArray::New(nativeDisplay.Length());
        // Each handle gets a new Display, so objects that scripts took from the earlier list are
        // not in this one, even where the handle is the same.
        for (std::int32_t i = 0; i < nativeDisplay.Length(); ++i)
            displays[i] = New(nativeDisplay[i]);
        // An empty list raises here, after the list was replaced.
        _mainDisplay = displays[0];
    }

    // RecreateDisplayList does not call this; replacing the list and telling listeners are
    // separate steps.
    void Display::FireDisplaysUpdated()
    {
        if (onDisplaysUpdated != nullptr)
            onDisplaysUpdated->Invoke();
    }

    Display::DisplayArray Display::get_displays()
    {
        // Must come before the read, as the list stays null until something builds it.
        EnsureDisplays();
        return displays;
    }

    Ref<Display> Display::get_main()
    {
        // Building the list also sets _mainDisplay, so this covers the first access here too.
        EnsureDisplays();
        return _mainDisplay;
    }

    // The list and the main display are cleared together because EnsureDisplays tests only the
    // list; clearing _mainDisplay alone would make get_main return null. Listeners are dropped
    // too, and the next access rebuilds the default display.
    void Display::ResetStatics()
    {
        displays = nullptr;
        _mainDisplay = nullptr;
        onDisplaysUpdated = nullptr;
    }

    // Add and Clear do nothing and the tracker records nothing, yet both are registered so that
    // scripts can call them.
    void DrivenRectTransformTracker::Add(Ref<Object>, Ref<RectTransform>, std::int32_t) {}

    void DrivenRectTransformTracker::Clear() {}

    // Order matters inside: each nested delegate names its outer class through the pointer that
    // the outer class's Register returned, so the outer class comes first.
    void RegisterDisplayClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        // Declared outside the blocks because the StateChanged block needs it after the
        // CullingGroup builder is gone.
        ScriptingClassPtr group;
        {
            Scripting::ClassBuilder<CullingGroupEvent> builder(image, kNamespace, "CullingGroupEvent", nullptr,
                                                               Scripting::ClassKind::ValueType);
            // Declares that the struct holds no managed references; this must change if a
            // reference field is added.
            builder.HasReferences(false);
            builder.Field("m_Index", &CullingGroupEvent::m_Index, kFieldAttributePrivate);
            builder.Field("m_PrevState", &CullingGroupEvent::m_PrevState, kFieldAttributePrivate);
            builder.Field("m_ThisState", &CullingGroupEvent::m_ThisState, kFieldAttributePrivate);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<CullingGroup> builder(image, kNamespace, "CullingGroup", root);
            builder.Field("m_Ptr", &CullingGroup::m_Ptr, kFieldAttributePrivate);
            builder.Field("m_OnStateChanged", &CullingGroup::m_OnStateChanged, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, Dispose);
            // Registered as private, so it is found by name but is not part of the public script
            // interface.
            builder.Method<&CullingGroup::SendEvents>("SendEvents", kMethodAttributePrivate | kMethodAttributeStatic);
            group = builder.Register();
        }
        {
            Scripting::ClassBuilder<CullingGroup::StateChanged> builder(image, kNamespace, "StateChanged",
                                                                        System::MulticastDelegate::s_ScriptingClass);
            // Nests the delegate inside CullingGroup for the runtime.
            builder.DeclaringType(group);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Cursor> builder(image, kNamespace, "Cursor", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_lockState);
            builder.Property("lockState", "get_lockState");
            builder.Register();
        }
        ScriptingClassPtr display;
        {
            Scripting::ClassBuilder<Display> builder(image, kNamespace, "Display", root);
            builder.Field("m_DisplayPtr", &Display::m_DisplayPtr, kFieldAttributePrivate);
            builder.StaticField("displays", &Display::displays);
            builder.StaticField("_mainDisplay", &Display::_mainDisplay, kFieldAttributePrivate);
            builder.StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, kFieldAttributePrivate);
            // Both constructors share the name ".ctor"; the casts pick which Construct overload
            // each registration binds.
            builder.Method<static_cast<void (Display::*)()>(&Display::Construct)>(".ctor");
            builder.Method<static_cast<void (Display::*)(Scripting::NativeInt)>(&Display::Construct)>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, get_renderingWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_renderingHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_systemWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_systemHeight);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, RelativeMouseAt);
            builder.Method<&Display::RecreateDisplayList>("RecreateDisplayList",
                                                          kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated",
                                                          kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&Display::get_main>("get_main", kStatic);
            // Properties refer to their getters by name, so these strings must match the method
            // names registered above.
            builder.Property("renderingWidth", "get_renderingWidth")
                .Property("renderingHeight", "get_renderingHeight")
                .Property("systemWidth", "get_systemWidth")
                .Property("systemHeight", "get_systemHeight")
                .Property("main", "get_main");
            display = builder.Register();
        }
        {
            Scripting::ClassBuilder<Display::DisplaysUpdatedDelegate> builder(
                image, kNamespace, "DisplaysUpdatedDelegate", System::MulticastDelegate::s_ScriptingClass);
            // Uses the pointer from Display's registration, so this block has to stay below it.
            builder.DeclaringType(display);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<DrivenRectTransformTracker> builder(image, kNamespace, "DrivenRectTransformTracker",
                                                                        nullptr, Scripting::ClassKind::ValueType);
            builder.HasReferences(false);
            ORVAN_SCRIPTING_METHOD(builder, Add);
            ORVAN_SCRIPTING_METHOD(builder, Clear);
            builder.Register();
        }
    }
}
