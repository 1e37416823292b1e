#pragma once
// The auto-layout's scheduling and queries ("OrvanEngine.UI.dll"):
// LayoutRebuilder turns "this rectangle's layout is stale" into one queued
// rebuild of the topmost layout root above it and runs that rebuild in four
// passes (horizontal sizes, horizontal placement, vertical sizes, vertical
// placement); LayoutUtility resolves a rectangle's effective sizes from its
// layout elements by priority. Pooled: marking and rebuilding allocate
// nothing once warm. Main thread only.

#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

namespace OrvanEngine::UI
{
    using ComponentList = System::Collections::Generic::List<Scripting::Ref<Component>>;

    // The rectangle's components that implement the interface class, in
    // component order; with enabledOnly, behaviours that are not active and
    // enabled are left out.
    void GetComponentsImplementing(const Scripting::Ref<Component>& on, ScriptingClassPtr interfaceClass,
                                   const Scripting::Ref<ComponentList>& results, bool enabledOnly);

    class LayoutRebuilder final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(LayoutRebuilder)
    public:
        static void MarkLayoutForRebuild(Scripting::Ref<RectTransform> rect);
        static void ForceRebuildLayoutImmediate(Scripting::Ref<RectTransform> layoutRoot);

        void Rebuild(CanvasUpdate executing);
        Scripting::Ref<Transform> get_transform() { return Scripting::Ref<Transform>(m_ToRebuild); }
        bool IsDestroyed() { return !OrvanEngine::Object::IsAlive(m_ToRebuild.Get()); }
        void LayoutComplete();
        void GraphicUpdateComplete() {}
        // One rebuilder per rectangle in the queue.
        const void* QueueKey() const { return m_ToRebuild.Get(); }
        std::int32_t GetHashCode() const { return m_CachedHashFromTransform; }
        Scripting::StringRef ToString();

        static Scripting::Ref<ObjectPool<Scripting::Ref<LayoutRebuilder>>> Pool();
        static void ResetStatics();

        Scripting::Ref<RectTransform> m_ToRebuild;
        std::int32_t m_CachedHashFromTransform;

        inline static Scripting::Ref<ObjectPool<Scripting::Ref<LayoutRebuilder>>> s_Rebuilders;
        inline static Scripting::Ref<System::Object> s_ReapplyHandler;

    private:
        void Initialize(const Scripting::Ref<RectTransform>& controller);
        static void MarkLayoutRootForRebuild(const Scripting::Ref<RectTransform>& controller);
    };

    class LayoutUtility : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(LayoutUtility)
    public:
        using Selector = float (*)(const ILayoutElement::Calls&, System::Object*);

        static float GetMinSize(Scripting::Ref<RectTransform> rect, std::int32_t axis);
        static float GetPreferredSize(Scripting::Ref<RectTransform> rect, std::int32_t axis);
        static float GetFlexibleSize(Scripting::Ref<RectTransform> rect, std::int32_t axis);
        static float GetMinWidth(Scripting::Ref<RectTransform> rect);
        static float GetPreferredWidth(Scripting::Ref<RectTransform> rect);
        static float GetFlexibleWidth(Scripting::Ref<RectTransform> rect);
        static float GetMinHeight(Scripting::Ref<RectTransform> rect);
        static float GetPreferredHeight(Scripting::Ref<RectTransform> rect);
        static float GetFlexibleHeight(Scripting::Ref<RectTransform> rect);
        // The highest priority giving a non-negative value wins; among equal
        // priorities the largest value. source is the element that gave it.
        static float GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue,
                                       Scripting::Ref<Component>& source);
        static float GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue);
    };

    void RegisterLayoutRebuilderClasses(ScriptingImagePtr image);
}
