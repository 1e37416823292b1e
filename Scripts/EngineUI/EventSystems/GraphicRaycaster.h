#pragma once
// The ray caster of a canvas ("OrvanEngine.UI.dll", namespace
// OrvanEngine.UI): every graphic of its canvas under the pointer, topmost
// first, optionally hidden behind 2D or 3D physics objects; each graphic
// has the last word through its own hit test. Main thread only.

#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/UI/Graphic.h"

namespace OrvanEngine::UI
{
    class GraphicRaycaster : public EventSystems::BaseRaycaster
    {
        ORVAN_SCRIPTING_CLASS(GraphicRaycaster)
    public:
        enum class BlockingObjects : std::int32_t
        {
            None = 0,
            TwoD = 1,
            ThreeD = 2,
            All = 3,
        };
        using GraphicList = System::Collections::Generic::List<Scripting::Ref<Graphic>>;

        void Construct();

        bool get_ignoreReversedGraphics() const { return m_IgnoreReversedGraphics; }
        void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
        BlockingObjects get_blockingObjects() const { return m_BlockingObjects; }
        void set_blockingObjects(BlockingObjects value) { m_BlockingObjects = value; }
        std::int32_t get_sortOrderPriority() override;
        std::int32_t get_renderOrderPriority() override;
        Scripting::Ref<Camera> get_eventCamera() override;
        void Raycast(Scripting::Ref<EventSystems::PointerEventData> eventData,
                     Scripting::Ref<EventSystems::RaycastResultList> resultAppendList) override;
        // The canvas's graphics under the point, deepest first.
        static void Raycast(Scripting::Ref<Canvas> canvas, Scripting::Ref<Camera> eventCamera, Vector2 pointerPosition,
                            Scripting::Ref<GraphicList> results);
        static void ResetStatics() { s_SortedGraphics = nullptr; }

        Scripting::Bool m_IgnoreReversedGraphics;
        BlockingObjects m_BlockingObjects;
        std::int32_t m_BlockingMask;
        Scripting::Ref<Canvas> m_Canvas;
        Scripting::Ref<GraphicList> m_RaycastResults;

        inline static Scripting::Ref<GraphicList> s_SortedGraphics;

    private:
        Scripting::Ref<Canvas> get_canvas();
    };

    void RegisterGraphicRaycaster(ScriptingImagePtr image);
}
