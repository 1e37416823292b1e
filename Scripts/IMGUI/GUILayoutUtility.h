#pragma once
// The automatic layout pass ("OrvanEngine.dll"): one layout context per
// script instance and per window, the current context the running code
// works on (a mirror of the selected one), the stack of open containers,
// the free-standing areas, the rectangle reservation of every laid-out
// control, and the measuring and arranging of a tree at the end of the
// layout event. In the events after it the recorded tree is replayed item
// by item. A layout event that records what the one before recorded (the
// same plain controls and groups, styles unedited, the same screen) keeps
// the items and rectangles laid out then; the items of trees left behind
// serve the next layout events. A layout event of a script whose last tree
// was so kept first walks that tree in place, control by control, and
// builds its own tree only where it stops matching (or ends short).
//
// Replay mismatches raise argument errors naming the event type; closing
// one container too many raises the stack's invalid-operation error.
// Contexts live as long as the process. Main thread only, inside OnGUI.

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/IMGUI/GUILayoutItems.h"

#include <cstdint>

namespace OrvanEngine
{
    class ObjectStack;

    class GUILayoutContext : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutContext)
    public:
        // A new column pushed on a new stack, and a new floating list.
        static Scripting::Ref<GUILayoutContext> New();

        Scripting::Ref<GUILayoutContainer> activeContainer;
        Scripting::Ref<ObjectStack> containerStack;
        Scripting::Ref<GUILayoutContainer> floatingContainers;
        // The root the last layout event replaced, until the new tree is
        // laid out: its layout may be taken over, else its items are
        // recycled.
        Scripting::Ref<GUILayoutContainer> previousRoot;
    };

    class GUILayoutUtility : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayoutUtility)
    public:
        enum class ContainerKind
        {
            Plain,
            Scroll,
        };

        static Scripting::Ref<GUILayoutContext> SelectContext(std::int32_t id, bool forWindow);
        static void BeginPass(std::int32_t instanceId);
        static void BeginWindowPass(std::int32_t windowId, Scripting::Ref<GUIStyle> style,
                                    GUILayoutConstraintList constraints);
        static Scripting::Ref<GUILayoutContainer> BeginContainer(Scripting::Ref<GUIStyle> style,
                                                                 GUILayoutConstraintList constraints, ContainerKind kind);
        static Scripting::Ref<GUILayoutContainer> BeginFloatingContainer(Scripting::Ref<GUIStyle> style,
                                                                         ContainerKind kind);
        static void EndContainer();
        static Scripting::Ref<GUILayoutContainer> CreateContainer(ContainerKind kind);
        static Rect ReserveRect(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                                GUILayoutConstraintList constraints);
        static Rect DoReserveRect(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                                  GUILayoutConstraintList constraints);
        // The same, telling the event type it read.
        static Rect DoReserveRect(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                                  GUILayoutConstraintList constraints, std::int32_t& eventType);
        static void PerformLayout();
        // A layout event walking the last tree in place builds its own tree
        // from the controls matched so far; every call that changes the tree
        // other than the reserving of a plain control calls this first.
        static void StopReplay()
        {
            if (s_Replaying != nullptr)
                BuildWalkedTree();
        }
        static void LayoutFloating(Scripting::Ref<GUILayoutContainer> list);
        static void LayoutSingle(Scripting::Ref<GUILayoutContainer> container);
        static Rect Internal_GetWindowRect(std::int32_t windowId);
        static void Internal_MoveWindow(std::int32_t windowId, Rect rect);

        // StopReplay's work, out of line.
        static void BuildWalkedTree();

        // The mirror of the selected context, made on first use.
        static Scripting::Ref<GUILayoutContext> get_current();
        static void ResetStatics()
        {
            scriptContexts = nullptr;
            windowContexts = nullptr;
            s_Current = nullptr;
            s_ItemPool = nullptr;
            s_Replaying = nullptr;
        }

        inline static Scripting::Ref<System::Collections::Hashtable> scriptContexts;
        inline static Scripting::Ref<System::Collections::Hashtable> windowContexts;
        inline static Scripting::Ref<GUILayoutContext> s_Current;
        // Plain items of trees no longer in use, for the next layout events.
        inline static Scripting::Ref<System::Collections::Stack> s_ItemPool;
        // The context whose layout event walks its last tree in place; null
        // outside such an event.
        inline static Scripting::Ref<GUILayoutContext> s_Replaying;
        static constexpr Rect kPlaceholderRect{0.0f, 0.0f, 1.0f, 1.0f};
    };

    void RegisterGUILayoutUtilityClasses(ScriptingImagePtr image);
}
