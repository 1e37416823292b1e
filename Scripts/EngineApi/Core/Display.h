#pragma once
// Small script classes over native screen and culling state
// ("OrvanEngine.dll"): culling groups, whose state changes native code
// reports in batches, the cursor lock, the list of displays native code
// rebuilds and announces, and the driven-properties tracker, which does
// nothing in the player.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Object;
    class RectTransform;

    // As native code writes it: 8 bytes a record.
    struct CullingGroupEvent
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t m_Index;
        std::uint8_t m_PrevState;
        std::uint8_t m_ThisState;
    };
    static_assert(sizeof(CullingGroupEvent) == 8);

    class CullingGroup : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CullingGroup)
    public:
        class StateChanged final : public Scripting::Delegate<void(CullingGroupEvent)>
        {
            ORVAN_SCRIPTING_CLASS(StateChanged)
        };

        // Frees the native group; disposing twice is harmless.
        void Dispose();
        // A group still holding its native group logs that it was not
        // disposed and is freed here.
        void Finalize();
        // Called by native code: the handler gets each of count records at
        // firstEvent in place, read again before every call.
        static void SendEvents(Scripting::Ref<CullingGroup> group, Scripting::NativeInt firstEvent, std::int32_t count);

        Scripting::NativeInt m_Ptr;
        Scripting::Ref<StateChanged> m_OnStateChanged;
    };

    class Cursor : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Cursor)
    public:
        // Always 0 (none) on this platform.
        static std::int32_t get_lockState();
    };

    class Display : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Display)
    public:
        class DisplaysUpdatedDelegate final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(DisplaysUpdatedDelegate)
        };
        using DisplayArray = Scripting::ArrayRef<Scripting::Ref<Display>>;

        static Scripting::Ref<Display> New(Scripting::NativeInt handle);
        void Construct() { m_DisplayPtr.m_Value = 0; }
        void Construct(Scripting::NativeInt handle) { m_DisplayPtr = handle; }

        std::int32_t get_renderingWidth();
        std::int32_t get_renderingHeight();
        std::int32_t get_systemWidth();
        std::int32_t get_systemHeight();
        // (relative x, relative y, display index); (0, 0, 0) on this platform.
        static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

        // Called by native code when the set of displays changes: a new
        // display per handle, the first becoming the main display.
        static void RecreateDisplayList(Scripting::ArrayRef<Scripting::NativeInt> nativeDisplay);
        static void FireDisplaysUpdated();

        static DisplayArray get_displays();
        static Scripting::Ref<Display> get_main();
        // Back to the single default display, as at start-up.
        static void ResetStatics();

        Scripting::NativeInt m_DisplayPtr;

        inline static DisplayArray displays;
        inline static Scripting::Ref<Display> _mainDisplay;
        inline static Scripting::Ref<DisplaysUpdatedDelegate> onDisplaysUpdated;
    };

    // Its operations record nothing in the player.
    struct DrivenRectTransformTracker
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        void Add(Scripting::Ref<Object> driver, Scripting::Ref<RectTransform> rectTransform, std::int32_t drivenProperties);
        void Clear();

        std::uint8_t m_Unused;
    };

    void RegisterDisplayClasses(ScriptingImagePtr image);
}
