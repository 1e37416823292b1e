#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include "Platform/ManagedRuntime/ManagedString.h"

#include <climits>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }

        Scripting::Ref<RectTransform> AsRect(const Scripting::Ref<Transform>& transform)
        {
            return CastAs<RectTransform>(transform);
        }

        using ElementCall = void (*)(const ILayoutElement::Calls&, System::Object*);
        using ControllerCall = void (*)(const ILayoutController::Calls&, System::Object*);

        void PerformLayoutCalculation(const Scripting::Ref<RectTransform>& rect, ElementCall action)
        {
            if (rect == nullptr)
                return;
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

        void PerformLayoutControl(const Scripting::Ref<RectTransform>& rect, ControllerCall action)
        {
            if (rect == nullptr)
                return;
            const auto components = ListPool<Scripting::Ref<Component>>::Get();
            GetComponentsImplementing(Scripting::Ref<Component>(rect), ILayoutController::s_ScriptingClass, components, true);
            if (components->Count() > 0)
            {
                // A rectangle sizes itself before it places its children.
                for (std::int32_t i = 0; i < components->Count(); ++i)
                {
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

        bool HasComponents(const Scripting::Ref<RectTransform>& rect, ScriptingClassPtr interfaceClass,
                           const Scripting::Ref<ComponentList>& components)
        {
            if (!Alive(rect.Get()))
                return false;
            GetComponentsImplementing(Scripting::Ref<Component>(rect), interfaceClass, components, true);
            return components->Count() > 0;
        }

        void ReapplyDriven(Scripting::Ref<RectTransform> driven) { LayoutRebuilder::MarkLayoutForRebuild(driven); }
    }

    void GetComponentsImplementing(const Scripting::Ref<Component>& on, ScriptingClassPtr interfaceClass,
                                   const Scripting::Ref<ComponentList>& results, bool enabledOnly)
    {
        on->GetComponents<Component>(results);
        for (std::int32_t i = results->Count() - 1; i >= 0; --i)
        {
            const Scripting::Ref<Component> component = (*results)[i];
            bool keep = Implements(component.Get(), interfaceClass);
            if (keep && enabledOnly &&
                ScriptingClassIsSubclassOf(component->GetScriptingClass(), Behaviour::s_ScriptingClass))
                keep = static_cast<Behaviour*>(component.Get())->get_isActiveAndEnabled();
            if (!keep)
                results->RemoveAt(i);
        }
    }

    // ---- Rebuilder ----

    namespace
    {
        void ClearRebuilder(Scripting::Ref<LayoutRebuilder> rebuilder)
        {
            rebuilder->m_ToRebuild = nullptr;
            rebuilder->m_CachedHashFromTransform = 0;
        }
    }

    Scripting::Ref<ObjectPool<Scripting::Ref<LayoutRebuilder>>> LayoutRebuilder::Pool()
    {
        if (s_Rebuilders == nullptr)
        {
            s_Rebuilders = ObjectPool<Scripting::Ref<LayoutRebuilder>>::New(
                nullptr, Scripting::NewStaticDelegate<OrvanAction<Scripting::Ref<LayoutRebuilder>>, &ClearRebuilder>());
            const auto handler = Scripting::NewStaticDelegate<ReapplyDrivenProperties, &ReapplyDriven>();
            s_ReapplyHandler = Scripting::Ref<System::Object>(handler);
            RectTransform::add_reapplyDrivenProperties(handler);
        }
        return s_Rebuilders;
    }

    void LayoutRebuilder::ResetStatics()
    {
        if (s_ReapplyHandler != nullptr)
            RectTransform::remove_reapplyDrivenProperties(
                Scripting::Ref<ReapplyDrivenProperties>(static_cast<ReapplyDrivenProperties*>(s_ReapplyHandler.Get())));
        s_ReapplyHandler = nullptr;
        s_Rebuilders = nullptr;
    }

    void LayoutRebuilder::Initialize(const Scripting::Ref<RectTransform>& controller)
    {
        m_ToRebuild = controller;
        m_CachedHashFromTransform = controller->GetHashCode();
    }

    void LayoutRebuilder::Rebuild(CanvasUpdate executing)
    {
        if (executing != CanvasUpdate::Layout)
            return;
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
        Pool()->Release(Scripting::Ref<LayoutRebuilder>(this));
    }

    Scripting::StringRef LayoutRebuilder::ToString()
    {
        std::string text = "(Layout Rebuilder for) ";
        text += m_ToRebuild != nullptr ? Scripting::ToUTF8(m_ToRebuild->ToString()) : std::string("null");
        return Scripting::NewString(text);
    }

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
        while (true)
        {
            const Scripting::Ref<RectTransform> parent = AsRect(layoutRoot->get_parent());
            if (!HasComponents(parent, ILayoutGroup::s_ScriptingClass, components))
                break;
            layoutRoot = parent;
        }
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
        if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(CanvasUpdateRegistry::AsElement(rebuilder.Get())))
            Pool()->Release(rebuilder);
    }

    // ---- Utility ----

    float LayoutUtility::GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue,
                                           Scripting::Ref<Component>& source)
    {
        source = nullptr;
        if (!Alive(rect.Get()))
            return 0.0f;
        float min = defaultValue;
        std::int32_t maxPriority = INT_MIN;
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        GetComponentsImplementing(Scripting::Ref<Component>(rect), ILayoutElement::s_ScriptingClass, components, false);
        for (std::int32_t i = 0; i < components->Count(); ++i)
        {
            const Scripting::Ref<Component> component = (*components)[i];
            if (ScriptingClassIsSubclassOf(component->GetScriptingClass(), Behaviour::s_ScriptingClass) &&
                !static_cast<Behaviour*>(component.Get())->get_isActiveAndEnabled())
                continue;
            const ILayoutElement::Calls& calls = *InterfaceTables<ILayoutElement>::Of(component.Get());
            const std::int32_t priority = calls.layoutPriority(component.Get());
            if (priority < maxPriority)
                continue;
            const float value = property(calls, component.Get());
            if (value < 0.0f)
                continue;
            if (priority > maxPriority)
            {
                min = value;
                maxPriority = priority;
                source = component;
            }
            else if (value > min)
            {
                min = value;
                source = component;
            }
        }
        ListPool<Scripting::Ref<Component>>::Release(components);
        return min;
    }

    float LayoutUtility::GetLayoutProperty(Scripting::Ref<RectTransform> rect, Selector property, float defaultValue)
    {
        Scripting::Ref<Component> source;
        return GetLayoutProperty(rect, property, defaultValue, source);
    }

    namespace
    {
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
}
