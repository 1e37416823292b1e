/*
 * Queues UI elements for a layout or a graphic rebuild and works through both queues whenever the
 * canvases are about to render. The static functions reach one shared registry, created on first
 * use and subscribed to Canvas's willRenderCanvases. PerformUpdate drops dead entries, runs the
 * layout stages with parents ahead of children, culls the clippers, then runs the graphic stages.
 * Each queue is emptied once its elements have been told they are complete. Two flags mark the
 * running pass, and requests that would disturb the queue being walked are logged and refused.
 */
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Clipping.h"

#include <string>

namespace OrvanEngine::UI
{
    namespace
    {
        // Counts the live ancestors: 0 for a root, 2 for a grandchild of one. A destroyed or null
        // transform also counts 0 and so sorts with the roots.
        std::int32_t ParentCount(const Scripting::Ref<Transform>& child)
        {
            if (!OrvanEngine::Object::IsAlive(child.Get()))
                return 0;
            std::int32_t count = 0;
            for (Scripting::Ref<Transform> parent = child->get_parent(); OrvanEngine::Object::IsAlive(parent.Get());
                 parent = parent->get_parent())
                ++count;
            return count;
        }

        // An element is never a C++ ICanvasElement: members are reached
        // through the object it is.
        const System::Object* AsObject(const Scripting::Ref<ICanvasElement>& element)
        {
            return element.Get();
        }

        // Negative when x has fewer ancestors, so parents come before their children: depths 1 and
        // 3 give -2. Neither entry is tested for null, so nulls must be out of the queue before it
        // is sorted.
        std::int32_t SortLayoutList(const Scripting::Ref<ICanvasElement>& x, const Scripting::Ref<ICanvasElement>& y)
        {
            return ParentCount(ICanvasElement::Of(x.Get()).transform(x.Get())) - ParentCount(ICanvasElement::Of(y.Get()).transform(y.Get()));
        }

        // Tells whether an element can still be rebuilt. An engine object must be alive; an
        // element of another class has no engine side that could be gone, so being non-null is
        // enough.
        bool ObjectValidForUpdate(const Scripting::Ref<ICanvasElement>& element)
        {
            if (element == nullptr)
                return false;
            // The class test must come before the cast, which is only right for objects derived
            // from the engine's Object.
            if (ScriptingClassIsSubclassOf(AsObject(element)->GetScriptingClass(), OrvanEngine::Object::s_ScriptingClass))
                return OrvanEngine::Object::IsAlive(reinterpret_cast<const OrvanEngine::Object*>(element.Get()));
            return true;
        }

        // Gives the class name, followed by "on" and the transform's name while that transform is
        // alive, so that an error can be traced to its object.
        std::string ElementName(const Scripting::Ref<ICanvasElement>& element)
        {
            const Scripting::Ref<Transform> transform = ICanvasElement::Of(element.Get()).transform(element.Get());
            std::string text = ScriptingClassGetName(AsObject(element)->GetScriptingClass());
            if (OrvanEngine::Object::IsAlive(transform.Get()))
                text += " on " + Scripting::ToUTF8(transform->get_name());
            return text;
        }

        void LogRefusal(const char* what, const Scripting::Ref<ICanvasElement>& element)
        {
            Debug::LogError(Scripting::Ref<System::Object>(Scripting::NewString(std::string(what) + " " + ElementName(element))));
        }
    }

    // Finds the function table through which an object's element members are called. It throws an
    // invalid cast instead of returning null, which is why callers use the result directly.
    const ICanvasElement::Calls& ICanvasElement::Of(const System::Object* element)
    {
        const Calls* calls = InterfaceTables<ICanvasElement>::Of(element);
        if (calls == nullptr)
            ThrowScriptingInvalidCast();
        return *calls;
    }

    Scripting::Ref<CanvasUpdateRegistry> CanvasUpdateRegistry::get_instance()
    {
        if (s_Instance == nullptr)
        {
            // The instance is stored before the delegate is made, because the delegate is bound to
            // it.
            s_Instance = Scripting::Ref<CanvasUpdateRegistry>(
                static_cast<CanvasUpdateRegistry*>(NewScriptingObject(s_ScriptingClass)));
            s_Instance->m_LayoutRebuildQueue = Queue::New();
            s_Instance->m_GraphicRebuildQueue = Queue::New();
            const auto handler =
                Scripting::NewDelegate<Canvas::WillRenderCanvases, &CanvasUpdateRegistry::PerformUpdate>(s_Instance);
            // Kept so that ResetStatics can hand the very same delegate back to the canvas when it
            // unsubscribes.
            s_Subscription = Scripting::Ref<System::Object>(handler);
            Canvas::add_willRenderCanvases(handler);
        }
        return s_Instance;
    }

    // Unsubscribes first, while the delegate is still held, then lets go of the registry with
    // whatever its queues contain. The next get_instance builds a new one and subscribes again;
    // without the removal the old registry would go on being called as well.
    void CanvasUpdateRegistry::ResetStatics()
    {
        if (s_Subscription != nullptr)
            Canvas::remove_willRenderCanvases(
                Scripting::Ref<Canvas::WillRenderCanvases>(static_cast<Canvas::WillRenderCanvases*>(s_Subscription.Get())));
        s_Subscription = nullptr;
        s_Instance = nullptr;
    }

    void CanvasUpdateRegistry::CleanInvalidItems()
    {
        // Walks backwards so that a removal shifts only entries already seen: taking out index 2
        // of 4 moves index 3 into its place, and the walk goes on at 1.
        for (std::int32_t i = m_LayoutRebuildQueue->get_Count() - 1; i >= 0; --i)
        {
            const Scripting::Ref<ICanvasElement> item = m_LayoutRebuildQueue->get_Item(i);
            if (item == nullptr)
            {
                m_LayoutRebuildQueue->RemoveAt(i);
                continue;
            }
            if (ICanvasElement::Of(item.Get()).IsDestroyed(item.Get()))
            {
                m_LayoutRebuildQueue->RemoveAt(i);
                // A destroyed element is still told that its layout is complete, though it was
                // never rebuilt. The local reference keeps it at hand after its removal from the
                // queue.
                ICanvasElement::Of(item.Get()).LayoutComplete(item.Get());
            }
        }
        // The same walk for the graphic queue, ending in GraphicUpdateComplete.
        for (std::int32_t i = m_GraphicRebuildQueue->get_Count() - 1; i >= 0; --i)
        {
            const Scripting::Ref<ICanvasElement> item = m_GraphicRebuildQueue->get_Item(i);
            if (item == nullptr)
            {
                m_GraphicRebuildQueue->RemoveAt(i);
                continue;
            }
            if (ICanvasElement::Of(item.Get()).IsDestroyed(item.Get()))
            {
                m_GraphicRebuildQueue->RemoveAt(i);
                ICanvasElement::Of(item.Get()).GraphicUpdateComplete(item.Get());
            }
        }
    }

    // Runs the stages from first to last, both included, with every element taken through one
    // stage before the next begins. An element that joins midway gets the rest of the current
    // stage and the later ones, but not those already over.
    void CanvasUpdateRegistry::RunStages(const Scripting::Ref<Queue>& queue, CanvasUpdate first, CanvasUpdate last)
    {
        for (std::int32_t stage = std::int32_t(first); stage <= std::int32_t(last); ++stage)
        {
            // The count is read at every step: elements registered during a
            // stage are rebuilt in the rest of it.
            for (std::int32_t k = 0; k < queue->get_Count(); ++k)
            {
                const Scripting::Ref<ICanvasElement> element = queue->get_Item(k);
                // Tested again in each stage, since a rebuild may destroy an element that was
                // alive when the queue was cleaned. Such an entry is skipped, not removed, so the
                // indices stay put.
                if (!ObjectValidForUpdate(element))
                    continue;
                try
                {
                    ICanvasElement::Of(element.Get()).Rebuild(element.Get(), CanvasUpdate(stage));
                }
                catch (const ThrownScriptingException& thrown)
                {
                    // A script exception in one rebuild is logged against that element's transform
                    // and does not stop the others. The element stays queued and is called again
                    // in the next stage.
                    const Scripting::Ref<Transform> context = ICanvasElement::Of(element.Get()).transform(element.Get());
                    Debug::LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())),
                                        Scripting::Ref<OrvanEngine::Object>(context));
                }
            }
        }
    }

    void CanvasUpdateRegistry::PerformUpdate()
    {
        // Must come before the sort, whose comparison calls into each entry and cannot take a
        // null.
        CleanInvalidItems();
        // While this is set, elements may still join the layout queue but not leave it.
        m_PerformingLayoutUpdate = true;
        m_LayoutRebuildQueue->Sort(&SortLayoutList);
        RunStages(m_LayoutRebuildQueue, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout);
        // Completion is reported only after all layout stages, so no element hears of it while
        // others are still being laid out.
        for (std::int32_t i = 0; i < m_LayoutRebuildQueue->get_Count(); ++i)
        {
            const Scripting::Ref<ICanvasElement> element = m_LayoutRebuildQueue->get_Item(i);
            ICanvasElement::Of(element.Get()).LayoutComplete(element.Get());
        }
        m_LayoutRebuildQueue->Clear();
        m_PerformingLayoutUpdate = false;

        // Culling sits between the passes: layout has finished by now, and the graphic flag is not
        // yet set, so elements can still be registered for the graphic rebuild that follows.
        ClipperRegistry::Cull();

        // Stricter than the layout flag: from here until the queue is cleared, both adding and
        // removing are refused.
        m_PerformingGraphicUpdate = true;
        RunStages(m_GraphicRebuildQueue, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender);
        for (std::int32_t i = 0; i < m_GraphicRebuildQueue->get_Count(); ++i)
        {
            const Scripting::Ref<ICanvasElement> element = m_GraphicRebuildQueue->get_Item(i);
            ICanvasElement::Of(element.Get()).GraphicUpdateComplete(element.Get());
        }
        // Cleared before the flag drops, so a request made from a completion call is refused with
        // an error instead of being accepted and then wiped.
        m_GraphicRebuildQueue->Clear();
        m_PerformingGraphicUpdate = false;
    }

    // No flag is tested here: an element registered during the layout stages joins the running
    // pass. The result is false if the element was already queued.
    bool CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(const Scripting::Ref<ICanvasElement>& element)
    {
        return m_LayoutRebuildQueue->AddUnique(element);
    }

    // False means either that the element was already queued or that a graphic pass is running;
    // only the second logs an error.
    bool CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(const Scripting::Ref<ICanvasElement>& element)
    {
        if (m_PerformingGraphicUpdate)
        {
            LogRefusal("Trying to add for graphic rebuild while we are already inside a graphic rebuild loop. This is "
                       "not supported:",
                       element);
            return false;
        }
        return m_GraphicRebuildQueue->AddUnique(element);
    }

    void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(const Scripting::Ref<ICanvasElement>& element)
    {
        // Removal would shift the entries under the index loops. With the loop at 2, taking out
        // index 0 moves entry 3 to 2, and the step to 3 would pass it by.
        if (m_PerformingLayoutUpdate)
        {
            LogRefusal("Trying to remove from the layout rebuild list while we are already inside a layout rebuild "
                       "loop. This is not supported:",
                       element);
            return;
        }
        // Called whether or not the element is in the queue, so an element can be told of
        // completion without having been registered.
        ICanvasElement::Of(element.Get()).LayoutComplete(element.Get());
        m_LayoutRebuildQueue->Remove(element);
    }

    // Refuses during the graphic pass for the same reason as its layout counterpart; a running
    // layout pass does not stop it.
    void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(const Scripting::Ref<ICanvasElement>& element)
    {
        if (m_PerformingGraphicUpdate)
        {
            LogRefusal("Trying to remove from the graphic rebuild list while we are already inside a graphic rebuild "
                       "loop. This is not supported:",
                       element);
            return;
        }
        ICanvasElement::Of(element.Get()).GraphicUpdateComplete(element.Get());
        m_GraphicRebuildQueue->Remove(element);
    }

    // Drops the result; callers that need to know whether the element was added use the Try form.
    void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Scripting::Ref<ICanvasElement> element)
    {
        get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
    }

    bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Scripting::Ref<ICanvasElement> element)
    {
        return get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
    }

    void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Scripting::Ref<ICanvasElement> element)
    {
        get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
    }

    bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(Scripting::Ref<ICanvasElement> element)
    {
        return get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
    }

    // The two removals are refused independently. During the layout pass the element stays in the
    // layout queue with an error logged, yet still leaves the graphic queue.
    void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Scripting::Ref<ICanvasElement> element)
    {
        get_instance()->InternalUnRegisterCanvasElementForLayoutRebuild(element);
        get_instance()->InternalUnRegisterCanvasElementForGraphicRebuild(element);
    }

    // Even this query creates and subscribes the registry if there is none yet.
    bool CanvasUpdateRegistry::IsRebuildingLayout()
    {
        return get_instance()->m_PerformingLayoutUpdate;
    }

    // True in the graphic pass alone; it is still false during layout and culling.
    bool CanvasUpdateRegistry::IsRebuildingGraphics()
    {
        return get_instance()->m_PerformingGraphicUpdate;
    }

    // Describes the registry to the scripting runtime under its field and method names. Those
    // strings have to be kept in step with the members when one is renamed.
    void RegisterCanvasUpdateRegistry(ScriptingImagePtr image)
    {
        using C = CanvasUpdateRegistry;
        Scripting::RegisterEnum<CanvasUpdate>(image, "OrvanEngine.UI", "CanvasUpdate");
        Scripting::ClassBuilder<C> builder(image, "OrvanEngine.UI", "CanvasUpdateRegistry", GetScriptingCorlibClasses().m_Object);
        builder.StaticField("s_Instance", &C::s_Instance, kFieldAttributePrivate);
        builder.StaticField("s_Subscription", &C::s_Subscription, kFieldAttributePrivate);
        builder.Field("m_PerformingLayoutUpdate", &C::m_PerformingLayoutUpdate, kFieldAttributePrivate);
        builder.Field("m_PerformingGraphicUpdate", &C::m_PerformingGraphicUpdate, kFieldAttributePrivate);
        builder.Field("m_LayoutRebuildQueue", &C::m_LayoutRebuildQueue, kFieldAttributePrivate);
        builder.Field("m_GraphicRebuildQueue", &C::m_GraphicRebuildQueue, kFieldAttributePrivate);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_instance);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, IsRebuildingLayout);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, IsRebuildingGraphics);
        ORVAN_SCRIPTING_METHOD(builder, PerformUpdate);
        // The property finds its getter by name, so this string must match the method registered
        // above.
        builder.Property("instance", "get_instance");
        builder.Register();
    }
}
