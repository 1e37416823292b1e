#include "Scripts/IMGUI/GUILayoutUtility.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/ObjectStack.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <algorithm>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        constexpr std::int32_t kLayoutEvent = 8;
        constexpr std::int32_t kUsedEvent = 12;

        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }

        Ref<System::Collections::Hashtable> NewMap()
        {
            return New<System::Collections::Hashtable>();
        }

        std::int32_t CurrentEventType()
        {
            const Ref<Event> event = Event::get_current();
            if (event == nullptr)
                ThrowScriptingNullReference();
            return std::int32_t(event->get_type());
        }

        Ref<System::Object> Key(std::int32_t id)
        {
            return Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &id));
        }

        float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

        // A replayed container where the layout event recorded a control.
        [[noreturn]] void RaiseMismatch()
        {
            const char* kind = EventTypeName(Event::get_current() != nullptr ? Event::get_current()->get_rawType()
                                                                             : EventType::Ignore);
            RaiseArgumentException("GUILayout: a group was asked for where the layout event recorded a control, in the "
                                   "%s event; begin and end the same groups in every event",
                                   kind != nullptr ? kind : "unknown");
        }

        Ref<GUILayoutContainer> AsContainer(const Ref<GUILayoutItem>& item)
        {
            if (item == nullptr || !ScriptingClassIsSubclassOf(item->GetScriptingClass(),
                                                                GUILayoutContainer::s_ScriptingClass))
                RaiseMismatch();
            return Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(item.Get()));
        }

        void Mirror(const Ref<GUILayoutContext>& from)
        {
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            current->activeContainer = from->activeContainer;
            current->containerStack = from->containerStack;
            current->floatingContainers = from->floatingContainers;
        }

        // A fresh tree for the context and the mirror.
        void StartTree(const Ref<GUILayoutContext>& ctx, const Ref<GUILayoutContainer>& root)
        {
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            ctx->activeContainer = root;
            current->activeContainer = root;
            current->containerStack->Clear();
            current->containerStack->Push(Ref<System::Object>(root.Get()));
            const Ref<GUILayoutContainer> floating = GUILayoutContainer::New();
            ctx->floatingContainers = floating;
            current->floatingContainers = floating;
        }
    }

    Ref<GUILayoutContext> GUILayoutContext::New()
    {
        Ref<GUILayoutContext> ctx = OrvanEngine::New<GUILayoutContext>();
        ctx->activeContainer = GUILayoutContainer::New();
        ctx->containerStack = ObjectStack::New();
        ctx->containerStack->Push(Ref<System::Object>(ctx->activeContainer.Get()));
        ctx->floatingContainers = GUILayoutContainer::New();
        return ctx;
    }

    Ref<GUILayoutContext> GUILayoutUtility::get_current()
    {
        if (s_Current == nullptr)
            s_Current = GUILayoutContext::New();
        return s_Current;
    }

    Ref<GUILayoutContext> GUILayoutUtility::SelectContext(std::int32_t id, bool forWindow)
    {
        if (scriptContexts == nullptr)
        {
            scriptContexts = NewMap();
            windowContexts = NewMap();
        }
        const Ref<System::Collections::Hashtable> map = forWindow ? windowContexts : scriptContexts;
        Ref<GUILayoutContext> ctx(static_cast<GUILayoutContext*>(map->get_Item(Key(id)).Get()));
        if (ctx == nullptr)
        {
            ctx = GUILayoutContext::New();
            map->set_Item(Key(id), Ref<System::Object>(ctx.Get()));
        }
        Mirror(ctx);
        return ctx;
    }

    void GUILayoutUtility::BeginPass(std::int32_t instanceId)
    {
        const Ref<GUILayoutContext> ctx = SelectContext(instanceId, false);
        if (CurrentEventType() == kLayoutEvent)
            StartTree(ctx, GUILayoutContainer::New());
        else
            Mirror(ctx);
    }

    void GUILayoutUtility::BeginWindowPass(std::int32_t windowId, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        const Ref<GUILayoutContext> ctx = SelectContext(windowId, true);
        if (CurrentEventType() != kLayoutEvent)
        {
            Mirror(ctx);
            return;
        }
        const Ref<GUILayoutContainer> root = GUILayoutContainer::New();
        root->set_style(style);
        root->windowId = windowId;
        if (constraints != nullptr)
            root->ApplyConstraints(constraints);
        StartTree(ctx, root);
    }

    Ref<GUILayoutContainer> GUILayoutUtility::CreateContainer(ContainerKind kind)
    {
        if (kind == ContainerKind::Scroll)
            return Ref<GUILayoutContainer>(GUILayoutScrollContainer::New().Get());
        return GUILayoutContainer::New();
    }

    Ref<GUILayoutContainer> GUILayoutUtility::BeginContainer(Ref<GUIStyle> style, GUILayoutConstraintList constraints,
                                                             ContainerKind kind)
    {
        const Ref<GUILayoutContext> current = get_current();
        const std::int32_t type = CurrentEventType();
        Ref<GUILayoutContainer> c;
        if (type == kLayoutEvent || type == kUsedEvent)
        {
            c = CreateContainer(kind);
            c->set_style(style);
            if (constraints != nullptr)
                c->ApplyConstraints(constraints);
            current->activeContainer->Add(Ref<GUILayoutItem>(c.Get()));
        }
        else
        {
            c = AsContainer(current->activeContainer->NextItem());
            c->RewindItems();
        }
        current->containerStack->Push(Ref<System::Object>(c.Get()));
        current->activeContainer = c;
        return c;
    }

    Ref<GUILayoutContainer> GUILayoutUtility::BeginFloatingContainer(Ref<GUIStyle> style, ContainerKind kind)
    {
        const Ref<GUILayoutContext> current = get_current();
        const std::int32_t type = CurrentEventType();
        Ref<GUILayoutContainer> c;
        if (type == kLayoutEvent || type == kUsedEvent)
        {
            c = CreateContainer(kind);
            c->set_style(style);
            current->floatingContainers->Add(Ref<GUILayoutItem>(c.Get()));
        }
        else
        {
            c = AsContainer(current->floatingContainers->NextItem());
            c->RewindItems();
        }
        current->containerStack->Push(Ref<System::Object>(c.Get()));
        current->activeContainer = c;
        return c;
    }

    void GUILayoutUtility::EndContainer()
    {
        (void)CurrentEventType();
        const Ref<GUILayoutContext> current = get_current();
        current->containerStack->Pop();
        const Ref<System::Object> top = current->containerStack->Peek();
        if (top == nullptr || !ScriptingClassIsSubclassOf(top->GetScriptingClass(), GUILayoutContainer::s_ScriptingClass))
            ThrowScriptingInvalidCast();
        current->activeContainer = Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(top.Get()));
    }

    Rect GUILayoutUtility::ReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        return DoReserveRect(content, style, constraints);
    }

    Rect GUILayoutUtility::DoReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t type = CurrentEventType();
        if (type == kUsedEvent)
            return kPlaceholderRect;
        const Ref<GUILayoutContext> current = get_current();
        if (type != kLayoutEvent)
            return current->activeContainer->NextItem()->rect;
        if (style == nullptr)
            ThrowScriptingNullReference();
        if (style->get_heightDependsOnWidth())
        {
            current->activeContainer->Add(Ref<GUILayoutItem>(GUILayoutWrappedItem::New(style, content, constraints).Get()));
            return kPlaceholderRect;
        }
        Vector2 limit(0.0f, 0.0f);
        if (constraints != nullptr)
        {
            for (std::int32_t i = 0; i < constraints.Length(); ++i)
            {
                const Ref<GUILayoutConstraint> c = constraints[i];
                if (c == nullptr)
                    ThrowScriptingNullReference();
                if (c->kind == GUILayoutConstraint::Kind::MaxWidth)
                    limit.x = c->value;
                else if (c->kind == GUILayoutConstraint::Kind::MaxHeight)
                    limit.y = c->value;
            }
        }
        const Vector2 size = style->CalcSizeWithConstraints(content, limit);
        current->activeContainer->Add(GUILayoutItem::New(size.x, size.x, size.y, size.y, style, constraints));
        return kPlaceholderRect;
    }

    void GUILayoutUtility::PerformLayout()
    {
        const Ref<GUILayoutContext> current = get_current();
        const Ref<GUILayoutContainer> r = current->activeContainer;
        if (r->windowId == -1)
        {
            const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
            r->MeasureWidth();
            r->ArrangeHorizontally(0.0f, std::min(float(Screen::get_width()) / pixelsPerPoint, r->maxWidth));
            r->MeasureHeight();
            r->ArrangeVertically(0.0f, std::min(float(Screen::get_height()) / pixelsPerPoint, r->maxHeight));
        }
        else
            LayoutSingle(r);
        LayoutFloating(current->floatingContainers);
    }

    void GUILayoutUtility::LayoutFloating(Ref<GUILayoutContainer> list)
    {
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
            LayoutSingle(AsContainer(list->GetItem(i)));
        list->RewindItems();
    }

    void GUILayoutUtility::LayoutSingle(Ref<GUILayoutContainer> c)
    {
        if (c->isWindowRoot)
        {
            c->MeasureWidth();
            const Rect w = Internal_GetWindowRect(c->windowId);
            c->ArrangeHorizontally(w.x, Clamp(w.width, c->minWidth, c->maxWidth));
            c->MeasureHeight();
            c->ArrangeVertically(w.y, Clamp(w.height, c->minHeight, c->maxHeight));
            Internal_MoveWindow(c->windowId, c->rect);
            return;
        }
        float lo = c->minWidth;
        float hi = c->maxWidth;
        c->MeasureWidth();
        c->ArrangeHorizontally(c->rect.x, Clamp(c->maxWidth, lo, hi));
        lo = c->minHeight;
        hi = c->maxHeight;
        c->MeasureHeight();
        c->ArrangeVertically(c->rect.y, Clamp(c->maxHeight, lo, hi));
    }

    Rect GUILayoutUtility::Internal_GetWindowRect(std::int32_t windowId)
    {
        Rect result{};
        ORVAN_ENGINE_ICALL("OrvanEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_GetWindowRect")
            .Call<void>(windowId, &result);
        return result;
    }

    void GUILayoutUtility::Internal_MoveWindow(std::int32_t windowId, Rect rect)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_MoveWindow").Call<void>(windowId, &rect);
    }

    void RegisterGUILayoutUtilityClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            using C = GUILayoutContext;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "GUILayoutContext", object);
            ORVAN_SCRIPTING_FIELD(builder, activeContainer);
            ORVAN_SCRIPTING_FIELD(builder, containerStack);
            ORVAN_SCRIPTING_FIELD(builder, floatingContainers);
            builder.Register();
        }
        {
            using U = GUILayoutUtility;
            Scripting::ClassBuilder<U> builder(image, kNamespace, "GUILayoutUtility", object);
            builder.StaticField("scriptContexts", &U::scriptContexts, kFieldAttributePrivate);
            builder.StaticField("windowContexts", &U::windowContexts, kFieldAttributePrivate);
            builder.StaticField("current", &U::s_Current, kFieldAttributePrivate);
            builder.Method<&U::SelectContext>("SelectContext", kStatic);
            builder.Method<&U::BeginPass>("BeginPass", kStatic);
            builder.Method<&U::EndContainer>("EndContainer", kStatic);
            builder.Method<&U::ReserveRect>("ReserveRect", kStatic);
            builder.Method<&U::PerformLayout>("PerformLayout", kStatic);
            builder.Method<&U::Internal_GetWindowRect>("Internal_GetWindowRect", kStatic);
            builder.Method<&U::Internal_MoveWindow>("Internal_MoveWindow", kStatic);
            builder.Register();
        }
    }
}
