#pragma once
// The one queue of layout and graphic rebuilds ("OrvanEngine.UI.dll"): run
// once a frame on the canvases' will-render notification, layout stages
// first (parents before children), then the clippers, then the graphic
// stages. Setters never rebuild at once: they register here. A failing
// rebuild is logged with its element and the frame goes on. Main thread
// only.

#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

namespace OrvanEngine::UI
{
    class CanvasUpdateRegistry : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CanvasUpdateRegistry)
    public:
        using Queue = Collections::IndexedSet<Scripting::Ref<ICanvasElement>>;

        // Made on first use; it subscribes to the will-render notification.
        static Scripting::Ref<CanvasUpdateRegistry> get_instance();

        static void RegisterCanvasElementForLayoutRebuild(Scripting::Ref<ICanvasElement> element);
        static bool TryRegisterCanvasElementForLayoutRebuild(Scripting::Ref<ICanvasElement> element);
        static void RegisterCanvasElementForGraphicRebuild(Scripting::Ref<ICanvasElement> element);
        // Refused (logged) while the graphic stages run.
        static bool TryRegisterCanvasElementForGraphicRebuild(Scripting::Ref<ICanvasElement> element);
        // Refused (logged) for a queue whose stages run; the completion call
        // is made whether or not the element was queued.
        static void UnRegisterCanvasElementForRebuild(Scripting::Ref<ICanvasElement> element);
        static bool IsRebuildingLayout();
        static bool IsRebuildingGraphics();

        // An element as the queues take it.
        template <class T>
        static Scripting::Ref<ICanvasElement> AsElement(T* element)
        {
            return Scripting::AsInterface<ICanvasElement>(element);
        }

        void PerformUpdate();
        // Forgets the instance and its subscription.
        static void ResetStatics();

        inline static Scripting::Ref<CanvasUpdateRegistry> s_Instance;
        inline static Scripting::Ref<System::Object> s_Subscription;

        Scripting::Bool m_PerformingLayoutUpdate;
        Scripting::Bool m_PerformingGraphicUpdate;
        Scripting::Ref<Queue> m_LayoutRebuildQueue;
        Scripting::Ref<Queue> m_GraphicRebuildQueue;

    private:
        void CleanInvalidItems();
        void RunStages(const Scripting::Ref<Queue>& queue, CanvasUpdate first, CanvasUpdate last);
        bool InternalRegisterCanvasElementForLayoutRebuild(const Scripting::Ref<ICanvasElement>& element);
        bool InternalRegisterCanvasElementForGraphicRebuild(const Scripting::Ref<ICanvasElement>& element);
        void InternalUnRegisterCanvasElementForLayoutRebuild(const Scripting::Ref<ICanvasElement>& element);
        void InternalUnRegisterCanvasElementForGraphicRebuild(const Scripting::Ref<ICanvasElement>& element);
    };

    void RegisterCanvasUpdateRegistry(ScriptingImagePtr image);
}
