#pragma once
// The auto-layout's scheduling and queries ("OrvanEngine.UI.dll"):
// LayoutRebuilder turns "this rectangle's layout is stale" into one queued
// rebuild of the topmost layout root above it and runs that rebuild in four
// passes (horizontal sizes, horizontal placement, vertical sizes, vertical
// placement); LayoutUtility resolves a rectangle's effective sizes from its
// layout elements by priority. Pooled: marking and rebuilding allocate
// nothing once warm. Main thread only.

#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

#include <cstdint>
#include <vector>

namespace OrvanEngine::UI
{
    using ComponentList = System::Collections::Generic::List<Scripting::Ref<Component>>;

    // The rectangle's components that implement the interface class, in
    // component order; with enabledOnly, behaviours that are not active and
    // enabled are left out.
    void GetComponentsImplementing(const Scripting::Ref<Component>& on, ScriptingClassPtr interfaceClass,
                                   const Scripting::Ref<ComponentList>& results, bool enabledOnly);

    // The components of on's object that implement an interface class, in
    // component order, whether enabled or not. A layout pass asks for the
    // same ones many times (every size of every child), so they are kept
    // until the engine's component lists, scripts or hierarchy next change;
    // the wrappers held live as long as their engine objects, whose
    // destruction is such a change.
    struct Implementers
    {
        struct Entry
        {
            Component* component;
            bool behaviour;
            // The interface's table of calls for the component, found on
            // first use (InterfaceTables<I>::Of).
            mutable const void* calls;
        };
        std::vector<Entry> entries;

        template <class I>
        static const typename I::Calls& CallsOf(const Entry& entry)
        {
            if (entry.calls == nullptr)
                entry.calls = InterfaceTables<I>::Of(entry.component);
            return *static_cast<const typename I::Calls*>(entry.calls);
        }
    };
    // Class-wide state of the implementer cache read inline by the lookups.
    struct ImplementerCacheState
    {
        // The last answer: a child's sizes are asked one after another.
        inline static std::uint64_t s_LastVersion = 0;
        inline static const Component* s_LastOn = nullptr;
        inline static ScriptingClassPtr s_LastInterface = nullptr;
        inline static const Implementers* s_Last = nullptr;
        inline static std::uint32_t s_OpenScopes = 0;
        inline static bool s_HasRetired = false;
        static void FreeRetired();
    };

    const Implementers* FindImplementersSlow(Component* on, ScriptingClassPtr interfaceClass);

    // Null for a null or destroyed component. What it answers stays valid
    // while an ImplementersScope is open, even when script code called
    // meanwhile changes a component list.
    inline const Implementers* FindImplementers(Component* on, ScriptingClassPtr interfaceClass)
    {
        // A kept answer means its component lives: destruction moves the version.
        if (on != nullptr && on == ImplementerCacheState::s_LastOn &&
            interfaceClass == ImplementerCacheState::s_LastInterface &&
            ImplementerCacheState::s_LastVersion == ComponentStructure::GetVersion())
            return ImplementerCacheState::s_Last;
        return FindImplementersSlow(on, interfaceClass);
    }
    void ClearImplementerCache();

    class ImplementersScope
    {
    public:
        ImplementersScope() { ++ImplementerCacheState::s_OpenScopes; }
        ~ImplementersScope()
        {
            if (--ImplementerCacheState::s_OpenScopes == 0 && ImplementerCacheState::s_HasRetired)
                ImplementerCacheState::FreeRetired();
        }
        ImplementersScope(const ImplementersScope&) = delete;
        ImplementersScope& operator=(const ImplementersScope&) = delete;
    };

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

        // GetMinSize, GetPreferredSize and GetFlexibleSize of one axis in one
        // walk over the elements (their properties are plain reads), for
        // the groups that ask all three of every child.
        struct Sizes
        {
            float min;
            float preferred;
            float flexible;
        };
        static Sizes GetSizes(const Scripting::Ref<RectTransform>& rect, std::int32_t axis);
    };

    void RegisterLayoutRebuilderClasses(ScriptingImagePtr image);
}
