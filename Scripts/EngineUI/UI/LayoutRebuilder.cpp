/*
 * Runs layout for a subtree and answers the size queries it needs. A change request climbs to the
 * topmost enclosing layout group and queues a pooled rebuilder there; when the canvas update
 * reaches its layout stage, the rebuilder makes four passes, calculating from the leaves up and
 * placing from the root down. Both the passes and LayoutUtility find components through a cache
 * keyed by component and interface, which is emptied whenever the component structure version
 * changes. Code that walks a cached list holds an ImplementersScope, so that lists dropped in the
 * meantime stay alive until it ends.
 */
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Objects/ComponentStructureVersion.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace OrvanEngine::UI
{
    namespace
    {
        // Inline: every size query asks it.
        bool Alive(const OrvanEngine::Object* object) { return object != nullptr && object->GetNativePointer() != 0; }

        // The callers test the result, since a parent or child need not be a RectTransform.
        Scripting::Ref<RectTransform> AsRect(const Scripting::Ref<Transform>& transform)
        {
            return CastAs<RectTransform>(transform);
        }

        // A live rectangle without such components: most leaves of a pass,
        // answered without filling a list. A destroyed one takes the usual
        // road, which answers as the engine's search does.
        bool HasNoImplementers(const Scripting::Ref<RectTransform>& rect, ScriptingClassPtr interfaceClass)
        {
            const Implementers* found = FindImplementers(rect.Get(), interfaceClass);
            return found != nullptr && found->entries.empty();
        }

        using ElementCall = void (*)(const ILayoutElement::Calls&, System::Object*);
        using ControllerCall = void (*)(const ILayoutController::Calls&, System::Object*);

        // Works from the bottom up: a group sums the sizes its children report, so their
        // calculation has to be finished before its own runs. A rectangle without an enabled
        // layout element ends the descent, and nothing beneath it is calculated.
        void PerformLayoutCalculation(const Scripting::Ref<RectTransform>& rect, ElementCall action)
        {
            if (rect == nullptr || HasNoImplementers(rect, ILayoutElement::s_ScriptingClass))
                return;
            // Each level of the recursion borrows its own list, so the calls below cannot
            // overwrite the one still in use here. Every path after this point must return it to
            // the pool.
            const auto components = ListPool<Scripting::Ref<Component>>::Get();
            GetComponentsImplementing(Scripting::Ref<Component>(rect), ILayoutElement::s_ScriptingClass, components, true);
            if (components->Count() > 0)
            {
                const std::int32_t children = rect->get_childCount();
                for (std::int32_t i = 0; i < children; ++i)
                    PerformLayoutCalculation(AsRect(rect->GetChild(i)), action);
                for (std::int32_t i = 0; i < components->Count(); ++i)
                {
                    System::Object* element = (*components)[i].Get();
                    action(*InterfaceTables<ILayoutElement>::Of(element), element);
                }
            }
            ListPool<Scripting::Ref<Component>>::Release(components);
        }

        // Works from the top down, the reverse of the calculation: a child group divides the size
        // it has, so its parent must have assigned that size first. The descent ends at a
        // rectangle without an enabled controller.
        void PerformLayoutControl(const Scripting::Ref<RectTransform>& rect, ControllerCall action)
        {
            if (rect == nullptr || HasNoImplementers(rect, ILayoutController::s_ScriptingClass))
                return;
            const auto components = ListPool<Scripting::Ref<Component>>::Get();
            GetComponentsImplementing(Scripting::Ref<Component>(rect), ILayoutController::s_ScriptingClass, components, true);
            if (components->Count() > 0)
            {
                // A rectangle sizes itself before it places its children.
                for (std::int32_t i = 0; i < components->Count(); ++i)
                {
                    // First of two walks over the same list: this one runs the controllers that
                    // change their own rectangle, the next one the others, which then divide the
                    // final size among the children.
                    System::Object* controller = (*components)[i].Get();
                    if (Implements(controller, ILayoutSelfController::s_ScriptingClass))
                        action(*InterfaceTables<ILayoutController>::Of(controller), controller);
                }
                for (std::int32_t i = 0; i < components->Count(); ++i)
                {
                    System::Object* controller = (*components)[i].Get();
                    if (!Implements(controller, ILayoutSelfController::s_ScriptingClass))
                        action(*InterfaceTables<ILayoutController>::Of(controller), controller);
                }
                const std::int32_t children = rect->get_childCount();
                for (std::int32_t i = 0; i < children; ++i)
                    PerformLayoutControl(AsRect(rect->GetChild(i)), action);
            }
            ListPool<Scripting::Ref<Component>>::Release(components);
        }

        // Leaves the matches in the caller's list, replacing what was there, and leaves it
        // untouched if the rectangle is not alive. Disabled behaviours do not count, so a disabled
        // group does not stretch the climb in MarkLayoutForRebuild.
        bool HasComponents(const Scripting::Ref<RectTransform>& rect, ScriptingClassPtr interfaceClass,
                           const Scripting::Ref<ComponentList>& components)
        {
            if (!Alive(rect.Get()))
                return false;
            GetComponentsImplementing(Scripting::Ref<Component>(rect), interfaceClass, components, true);
            return components->Count() > 0;
        }

        // Bound to the RectTransform event in Pool(), so a rectangle whose driven values must be
        // applied again gets them from a new layout.
        void ReapplyDriven(Scripting::Ref<RectTransform> driven) { LayoutRebuilder::MarkLayoutForRebuild(driven); }
    }

    namespace
    {
        // Open addressing over (component, interface): a layout pass looks
        // up several times per child, so a probe must cost little.
        struct ImplementerCache
        {
            // A null component marks a free slot. The value is borrowed; the owned list holds the
            // object.
            struct Slot
            {
                const Component* on;
                ScriptingClassPtr interfaceClass;
                Implementers* value;
            };
            // The component structure version the contents were gathered under; another version
            // makes all of them stale at once.
            std::uint64_t version = 0;
            // The length must stay a power of two, because Probe uses length minus one as a bit
            // mask. It starts at 64 and doubles.
            std::vector<Slot> slots = std::vector<Slot>(64, Slot{nullptr, nullptr, nullptr});
            std::size_t used = 0;
            // Held by pointer so that the lists stay at one address while this vector or the slot
            // table grows; callers keep raw pointers to them.
            std::vector<std::unique_ptr<Implementers>> owned;
            // Dropped while a scope was open; freed when the last one closes.
            std::vector<std::unique_ptr<Implementers>> retired;

            void Retire(std::unique_ptr<Implementers> value)
            {
                retired.push_back(std::move(value));
                // The flag tells code outside this cache that there is something for FreeRetired
                // to do.
                ImplementerCacheState::s_HasRetired = true;
            }

            // Keeps the last answer with its version, so that a repeated question can be met
            // without probing the table.
            static void Remember(const Component* on, ScriptingClassPtr interfaceClass, const Implementers* value,
                                 std::uint64_t version)
            {
                ImplementerCacheState::s_LastOn = on;
                ImplementerCacheState::s_LastInterface = interfaceClass;
                ImplementerCacheState::s_Last = value;
                ImplementerCacheState::s_LastVersion = version;
            }

            static std::size_t Hash(const Component* on, ScriptingClassPtr interfaceClass)
            {
                const auto a = reinterpret_cast<std::uintptr_t>(on);
                const auto b = reinterpret_cast<std::uintptr_t>(interfaceClass);
                // Neighbouring wrappers (siblings made one after another)
                // land in neighbouring slots, so a pass over the children
                // walks the table rather than jumping about in it.
                return std::size_t((a >> 4) + (b >> 4) * 0x9e3779b1u);
            }

            // Returns the matching slot or the free one where the pair belongs, going on from the
            // last slot to the first. The loop ends because at least half the slots are kept free,
            // and slots are not freed one by one, so no gap can hide a later entry.
            Slot& Probe(const Component* on, ScriptingClassPtr interfaceClass)
            {
                const std::size_t mask = slots.size() - 1;
                for (std::size_t i = Hash(on, interfaceClass) & mask;; i = (i + 1) & mask)
                {
                    Slot& slot = slots[i];
                    if (slot.on == nullptr || (slot.on == on && slot.interfaceClass == interfaceClass))
                        return slot;
                }
            }

            void Clear()
            {
                // Someone may still be walking one of these lists, so with a scope open they are
                // moved aside rather than destroyed.
                if (ImplementerCacheState::s_OpenScopes > 0)
                {
                    for (auto& value : owned)
                        Retire(std::move(value));
                }
                owned.clear();
                // The table keeps the length it has grown to, so refilling it after a structure
                // change need not grow it again.
                std::fill(slots.begin(), slots.end(), Slot{nullptr, nullptr, nullptr});
                used = 0;
                // The remembered answer points into the lists just dropped and has to go with
                // them.
                Remember(nullptr, nullptr, nullptr, 0);
            }

            void Grow()
            {
                // After the swap this holds the old table and slots the empty larger one. Every
                // entry must be probed afresh, since a longer mask changes its place. References
                // to slots taken earlier are no longer valid.
                std::vector<Slot> old(slots.size() * 2, Slot{nullptr, nullptr, nullptr});
                old.swap(slots);
                for (const Slot& slot : old)
                {
                    if (slot.on != nullptr)
                        Probe(slot.on, slot.interfaceClass) = slot;
                }
            }
        };

        // Kept for the process: freed at exit, after the engine's heap has
        // ended, it would only be lost.
        ImplementerCache& GetImplementerCache()
        {
            static auto& s_Cache = *new ImplementerCache();
            return s_Cache;
        }

        // Gathers the matching components in the order GetComponents gives them. Disabled ones are
        // included and merely marked as behaviours, so whether they count is decided at each use
        // and enabling one does not make the list wrong.
        std::unique_ptr<Implementers> FillImplementers(Component* on, ScriptingClassPtr interfaceClass)
        {
            auto result = std::make_unique<Implementers>();
            const auto components = ListPool<Scripting::Ref<Component>>::Get();
            on->GetComponents<Component>(components);
            for (std::int32_t i = 0; i < components->Count(); ++i)
            {
                Component* component = (*components)[i].Get();
                if (Implements(component, interfaceClass))
                    result->entries.push_back(
                        {component, ScriptingClassIsSubclassOf(component->GetScriptingClass(), Behaviour::s_ScriptingClass),
                         nullptr});
            }
            ListPool<Scripting::Ref<Component>>::Release(components);
            return result;
        }
    }

    const Implementers* FindImplementersSlow(Component* on, ScriptingClassPtr interfaceClass)
    {
        // A null result means the component is not alive; a live one without matches yields an
        // empty list. Callers rely on that difference.
        if (!Alive(on))
            return nullptr;
        ImplementerCache& cache = GetImplementerCache();
        // Read once, before the search, so that a change made during the search shows as a
        // difference below.
        const std::uint64_t version = ComponentStructure::GetVersion();
        if (cache.version != version)
        {
            cache.Clear();
            cache.version = version;
        }
        ImplementerCache::Slot& slot = cache.Probe(on, interfaceClass);
        // Lists without entries are stored as well, so a plain leaf is searched once per version.
        if (slot.on != nullptr)
        {
            ImplementerCache::Remember(on, interfaceClass, slot.value, version);
            return slot.value;
        }
        std::unique_ptr<Implementers> filled = FillImplementers(on, interfaceClass);
        // Taken before ownership moves away, as the unique_ptr is empty afterwards.
        Implementers* value = filled.get();
        // A search that itself changed the engine's lists is not kept.
        if (ComponentStructure::GetVersion() != version)
        {
            // The slot stays free and the next query searches again, but the caller still needs
            // this answer, so it waits among the retired lists.
            cache.Retire(std::move(filled));
            return value;
        }
        cache.owned.push_back(std::move(filled));
        // Written before the growth check, since Grow replaces the table this reference points
        // into.
        slot = {on, interfaceClass, value};
        ImplementerCache::Remember(on, interfaceClass, value, version);
        // Keeps the table at most half full: the 33rd entry in 64 slots makes 66 > 64 and doubles
        // it to 128. The returned pointer survives, because the lists lie outside the table.
        if (++cache.used * 2 > cache.slots.size())
            cache.Grow();
        return value;
    }

    void ClearImplementerCache()
    {
        GetImplementerCache().Clear();
    }

    // Destroys the lists set aside, so it must run when no scope is open and no pointer to one of
    // them is still in use.
    void ImplementerCacheState::FreeRetired()
    {
        GetImplementerCache().retired.clear();
        s_HasRetired = false;
    }

    void GetComponentsImplementing(const Scripting::Ref<Component>& on, ScriptingClassPtr interfaceClass,
                                   const Scripting::Ref<ComponentList>& results, bool enabledOnly)
    {
        // Opened before the lookup, so the list is covered from the moment it is found until the
        // copying ends.
        const ImplementersScope scope;
        const Implementers* found = FindImplementers(on.Get(), interfaceClass);
        if (found == nullptr)
        {
            // A destroyed component answers as the engine's search does.
            on->GetComponents<Component>(results);
            // The call above is made for how it answers on a destroyed component; whatever it put
            // into the list is not a result.
            results->Clear();
            return;
        }
        results->Clear();
        for (const Implementers::Entry& entry : found->entries)
        {
            // The filter applies to behaviours. Other components cannot be switched off and pass
            // even when enabledOnly is set.
            if (enabledOnly && entry.behaviour && !static_cast<Behaviour*>(entry.component)->get_isActiveAndEnabled())
                continue;
            results->Add(Scripting::Ref<Component>(entry.component));
        }
    }

    // ---- Rebuilder ----

    namespace
    {
        // Handed to the pool as its callback, so that an idle rebuilder does not hold on to the
        // rectangle it last worked for.
        void ClearRebuilder(Scripting::Ref<LayoutRebuilder> rebuilder)
        {
            rebuilder->m_ToRebuild = nullptr;
            rebuilder->m_CachedHashFromTransform = 0;
        }
    }

    Scripting::Ref<ObjectPool<Scripting::Ref<LayoutRebuilder>>> LayoutRebuilder::Pool()
    {
        // The first use also subscribes to the driven-properties event. Both hang on the same null
        // test, so the handler is added once for each pool created.
        if (s_Rebuilders == nullptr)
        {
            s_Rebuilders = ObjectPool<Scripting::Ref<LayoutRebuilder>>::New(
                nullptr, Scripting::NewStaticDelegate<OrvanAction<Scripting::Ref<LayoutRebuilder>>, &ClearRebuilder>());
            const auto handler = Scripting::NewStaticDelegate<ReapplyDrivenProperties, &ReapplyDriven>();
            // Kept because ResetStatics has to remove this very delegate.
            s_ReapplyHandler = Scripting::Ref<System::Object>(handler);
            RectTransform::add_reapplyDrivenProperties(handler);
        }
        return s_Rebuilders;
    }

    // Undoes what Pool() set up. The event must be left before the handler is dropped, or the
    // subscription could no longer be removed; the next use of the pool then subscribes afresh.
    void LayoutRebuilder::ResetStatics()
    {
        if (s_ReapplyHandler != nullptr)
            RectTransform::remove_reapplyDrivenProperties(
                Scripting::Ref<ReapplyDrivenProperties>(static_cast<ReapplyDrivenProperties*>(s_ReapplyHandler.Get())));
        s_ReapplyHandler = nullptr;
        s_Rebuilders = nullptr;
        ClearImplementerCache();
    }

    void LayoutRebuilder::Initialize(const Scripting::Ref<RectTransform>& controller)
    {
        m_ToRebuild = controller;
        // Taken while the rectangle is at hand and stored, so the hash does not have to be asked
        // of it later. The controller must not be null.
        m_CachedHashFromTransform = controller->GetHashCode();
    }

    void LayoutRebuilder::Rebuild(CanvasUpdate executing)
    {
        // The canvas update calls in with several stages; layout work belongs to one of them.
        if (executing != CanvasUpdate::Layout)
            return;
        // The order is fixed: widths are calculated and assigned before heights are calculated,
        // because a height may depend on the width. The flexible grid, for one, reads its new
        // width to count its rows.
        PerformLayoutCalculation(m_ToRebuild, [](const ILayoutElement::Calls& c, System::Object* e) {
            c.CalculateLayoutInputHorizontal(e);
        });
        PerformLayoutControl(m_ToRebuild, [](const ILayoutController::Calls& c, System::Object* e) { c.SetLayoutHorizontal(e); });
        PerformLayoutCalculation(m_ToRebuild, [](const ILayoutElement::Calls& c, System::Object* e) {
            c.CalculateLayoutInputVertical(e);
        });
        PerformLayoutControl(m_ToRebuild, [](const ILayoutController::Calls& c, System::Object* e) { c.SetLayoutVertical(e); });
    }

    void LayoutRebuilder::LayoutComplete()
    {
        // After this the object belongs to the pool, is emptied and may be handed out again, so
        // the caller must not go on using it.
        Pool()->Release(Scripting::Ref<LayoutRebuilder>(this));
    }

    Scripting::StringRef LayoutRebuilder::ToString()
    {
        std::string text = "(Layout Rebuilder for) ";
        text += m_ToRebuild != nullptr ? Scripting::ToUTF8(m_ToRebuild->ToString()) : std::string("null");
        return Scripting::NewString(text);
    }

    // Lays out at once instead of queueing. It starts at the given rectangle and does not climb to
    // an enclosing group, so outer groups keep their layout.
    void LayoutRebuilder::ForceRebuildLayoutImmediate(Scripting::Ref<RectTransform> layoutRoot)
    {
        const Scripting::Ref<LayoutRebuilder> rebuilder = Pool()->Get();
        rebuilder->Initialize(layoutRoot);
        rebuilder->Rebuild(CanvasUpdate::Layout);
        Pool()->Release(rebuilder);
    }

    void LayoutRebuilder::MarkLayoutForRebuild(Scripting::Ref<RectTransform> rect)
    {
        if (!Alive(rect.Get()))
            return;
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        Scripting::Ref<RectTransform> layoutRoot = rect;
        // Climbs while the parent carries an enabled layout group, since a change in size may pass
        // through all of them. For a child in a column inside a row, the row becomes the root. A
        // parent without a group ends the climb, even if there is a group further up.
        while (true)
        {
            const Scripting::Ref<RectTransform> parent = AsRect(layoutRoot->get_parent());
            if (!HasComponents(parent, ILayoutGroup::s_ScriptingClass, components))
                break;
            layoutRoot = parent;
        }
        // If the climb found no group, the rectangle must itself hold an enabled controller;
        // otherwise nothing would respond and no rebuild is queued.
        if (layoutRoot == rect && !HasComponents(layoutRoot, ILayoutController::s_ScriptingClass, components))
        {
            ListPool<Scripting::Ref<Component>>::Release(components);
            return;
        }
        MarkLayoutRootForRebuild(layoutRoot);
        ListPool<Scripting::Ref<Component>>::Release(components);
    }

    void LayoutRebuilder::MarkLayoutRootForRebuild(const Scripting::Ref<RectTransform>& controller)
    {
        if (controller == nullptr)
            return;
        const Scripting::Ref<LayoutRebuilder> rebuilder = Pool()->Get();
        rebuilder->Initialize(controller);
        // Once accepted, the rebuilder stays out of the pool until LayoutComplete returns it; if
        // refused, nobody else would, so it goes back here.
        if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(CanvasUpdateRegistry::AsElement(rebuilder.Get())))
            Pool()->Release(rebuilder);
    }

    // ---- Utility ----

    float LayoutUtility::GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue,
                                           Scripting::Ref<Component>& source)
    {
        // Cleared first, so a caller that gets the default or the answer for a dead rectangle sees
        // no source.
        source = nullptr;
        if (!Alive(rect.Get()))
            return 0.0f;
        float min = defaultValue;
        // The lowest possible start, so that the first usable element replaces the default even
        // when its value is smaller.
        std::int32_t maxPriority = INT_MIN;
        const ImplementersScope scope;
        const Implementers* elements = FindImplementers(rect.Get(), ILayoutElement::s_ScriptingClass);
        for (const Implementers::Entry& entry : elements->entries)
        {
            Component* component = entry.component;
            if (entry.behaviour && !static_cast<Behaviour*>(component)->get_isActiveAndEnabled())
                continue;
            const ILayoutElement::Calls& calls = Implementers::CallsOf<ILayoutElement>(entry);
            const std::int32_t priority = calls.layoutPriority(component);
            // Lower priorities are passed over before their value is asked for.
            if (priority < maxPriority)
                continue;
            const float value = property(calls, component);
            // A negative value means the element has no say. Skipping it before the priority is
            // raised lets lower ones stand: 50 at priority 0 and -1 at priority 1 give 50.
            if (value < 0.0f)
                continue;
            // A higher priority wins even with a smaller value, while within one priority the
            // largest counts: 50 at priority 0, then 30 and 40 at priority 1, give 40.
            if (priority > maxPriority)
            {
                min = value;
                maxPriority = priority;
                source = Scripting::Ref<Component>(component);
            }
            else if (value > min)
            {
                min = value;
                source = Scripting::Ref<Component>(component);
            }
        }
        return min;
    }

    float LayoutUtility::GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue)
    {
        Scripting::Ref<Component> source;
        return GetLayoutProperty(rect, property, defaultValue, source);
    }

    namespace
    {
        // Plain functions, so that one search routine can serve all six properties through a
        // Selector pointer.
        float MinWidthOf(const ILayoutElement::Calls& c, System::Object* e) { return c.minWidth(e); }
        float PreferredWidthOf(const ILayoutElement::Calls& c, System::Object* e) { return c.preferredWidth(e); }
        float FlexibleWidthOf(const ILayoutElement::Calls& c, System::Object* e) { return c.flexibleWidth(e); }
        float MinHeightOf(const ILayoutElement::Calls& c, System::Object* e) { return c.minHeight(e); }
        float PreferredHeightOf(const ILayoutElement::Calls& c, System::Object* e) { return c.preferredHeight(e); }
        float FlexibleHeightOf(const ILayoutElement::Calls& c, System::Object* e) { return c.flexibleHeight(e); }
    }

    float LayoutUtility::GetMinWidth(Scripting::Ref<RectTransform> rect) { return GetLayoutProperty(rect, &MinWidthOf, 0.0f); }
    float LayoutUtility::GetPreferredWidth(Scripting::Ref<RectTransform> rect)
    {
        // An element may report a preferred width below its minimum; the larger one is returned,
        // so callers can count on preferred being at least the minimum.
        return std::max(GetLayoutProperty(rect, &MinWidthOf, 0.0f), GetLayoutProperty(rect, &PreferredWidthOf, 0.0f));
    }
    float LayoutUtility::GetFlexibleWidth(Scripting::Ref<RectTransform> rect)
    {
        return GetLayoutProperty(rect, &FlexibleWidthOf, 0.0f);
    }
    float LayoutUtility::GetMinHeight(Scripting::Ref<RectTransform> rect) { return GetLayoutProperty(rect, &MinHeightOf, 0.0f); }
    float LayoutUtility::GetPreferredHeight(Scripting::Ref<RectTransform> rect)
    {
        return std::max(GetLayoutProperty(rect, &MinHeightOf, 0.0f), GetLayoutProperty(rect, &PreferredHeightOf, 0.0f));
    }
    float LayoutUtility::GetFlexibleHeight(Scripting::Ref<RectTransform> rect)
    {
        return GetLayoutProperty(rect, &FlexibleHeightOf, 0.0f);
    }
    float LayoutUtility::GetMinSize(Scripting::Ref<RectTransform> rect, std::int32_t axis)
    {
        return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
    }
    float LayoutUtility::GetPreferredSize(Scripting::Ref<RectTransform> rect, std::int32_t axis)
    {
        return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
    }
    float LayoutUtility::GetFlexibleSize(Scripting::Ref<RectTransform> rect, std::int32_t axis)
    {
        return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
    }

    // Gives the same answers as the three separate getters in one walk over the elements, with
    // each priority asked once. The groups call this for every child in both calculation and
    // placement.
    LayoutUtility::Sizes LayoutUtility::GetSizes(const Scripting::Ref<RectTransform>& rect, std::int32_t axis)
    {
        if (!Alive(rect.Get()))
            return {0.0f, 0.0f, 0.0f};
        // Each of the three properties picked as GetLayoutProperty picks it.
        const Selector selectors[3] = {axis == 0 ? &MinWidthOf : &MinHeightOf,
                                       axis == 0 ? &PreferredWidthOf : &PreferredHeightOf,
                                       axis == 0 ? &FlexibleWidthOf : &FlexibleHeightOf};
        float values[3] = {0.0f, 0.0f, 0.0f};
        // Kept apart for each property, because an element may set one and leave another. With
        // minimum 10 and preferred 80 at priority 0, and -1 and 60 at priority 1, the result is 10
        // and 60.
        std::int32_t maxPriorities[3] = {INT_MIN, INT_MIN, INT_MIN};
        const ImplementersScope scope;
        const Implementers* elements = FindImplementers(rect.Get(), ILayoutElement::s_ScriptingClass);
        for (const Implementers::Entry& entry : elements->entries)
        {
            Component* component = entry.component;
            // Checked here on each query, since the cached list holds disabled components too.
            if (entry.behaviour && !static_cast<Behaviour*>(component)->get_isActiveAndEnabled())
                continue;
            const ILayoutElement::Calls& calls = Implementers::CallsOf<ILayoutElement>(entry);
            const std::int32_t priority = calls.layoutPriority(component);
            for (int p = 0; p < 3; ++p)
            {
                if (priority < maxPriorities[p])
                    continue;
                const float value = selectors[p](calls, component);
                if (value < 0.0f)
                    continue;
                if (priority > maxPriorities[p])
                {
                    values[p] = value;
                    maxPriorities[p] = priority;
                }
                else if (value > values[p])
                    values[p] = value;
            }
        }
        // Raises preferred to the minimum, as the single getters do; the groups rely on it when
        // they use the pair as bounds or interpolate between them.
        return {values[0], std::max(values[0], values[1]), values[2]};
    }
}
