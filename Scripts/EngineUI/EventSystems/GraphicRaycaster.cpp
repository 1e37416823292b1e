#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"

#include "Platform/ManagedRuntime/ManagedSort.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <climits>
#include <cmath>
#include <limits>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        std::int32_t ByDepthDescending(const Scripting::Ref<Graphic>& g1, const Scripting::Ref<Graphic>& g2)
        {
            const std::int32_t d1 = g1->get_depth();
            const std::int32_t d2 = g2->get_depth();
            return d2 < d1 ? -1 : (d1 < d2 ? 1 : 0);
        }
    }

    void GraphicRaycaster::Construct()
    {
        m_IgnoreReversedGraphics = true;
        m_BlockingObjects = BlockingObjects::None;
        m_BlockingMask = -1;
        m_RaycastResults = Scripting::NewList<Scripting::Ref<Graphic>>();
    }

    Scripting::Ref<Canvas> GraphicRaycaster::get_canvas()
    {
        if (!Alive(m_Canvas.Get()))
            m_Canvas = GetComponent<Canvas>();
        return m_Canvas;
    }

    std::int32_t GraphicRaycaster::get_sortOrderPriority()
    {
        if (get_canvas()->get_renderMode() == RenderMode::ScreenSpaceOverlay)
            return get_canvas()->get_sortingOrder();
        return INT_MIN;
    }

    std::int32_t GraphicRaycaster::get_renderOrderPriority()
    {
        if (get_canvas()->get_renderMode() == RenderMode::ScreenSpaceOverlay)
            return get_canvas()->get_renderOrder();
        return INT_MIN;
    }

    Scripting::Ref<Camera> GraphicRaycaster::get_eventCamera()
    {
        const Scripting::Ref<Canvas> canvas = get_canvas();
        if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay ||
            (canvas->get_renderMode() == RenderMode::ScreenSpaceCamera && !Alive(canvas->get_worldCamera().Get())))
            return nullptr;
        const Scripting::Ref<Camera> world = canvas->get_worldCamera();
        return Alive(world.Get()) ? world : Camera::get_main();
    }

    void GraphicRaycaster::Raycast(Scripting::Ref<Canvas> canvas, Scripting::Ref<Camera> eventCamera,
                                   Vector2 pointerPosition, Scripting::Ref<GraphicList> results)
    {
        if (s_SortedGraphics == nullptr)
            s_SortedGraphics = Scripting::NewList<Scripting::Ref<Graphic>>();
        const auto graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
        for (std::int32_t i = 0; i < graphics->get_Count(); ++i)
        {
            const Scripting::Ref<Graphic> graphic = graphics->get_Item(i);
            if (graphic->get_depth() == -1 || !graphic->get_raycastTarget())
                continue;
            if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, eventCamera))
                continue;
            if (graphic->Raycast(pointerPosition, eventCamera))
                s_SortedGraphics->Add(graphic);
        }
        if (s_SortedGraphics->Count() > 1)
            Scripting::SortRange(s_SortedGraphics->m_Items.Data(), s_SortedGraphics->Count(), &ByDepthDescending);
        for (std::int32_t i = 0; i < s_SortedGraphics->Count(); ++i)
            results->Add((*s_SortedGraphics)[i]);
        s_SortedGraphics->Clear();
    }

    void GraphicRaycaster::Raycast(Scripting::Ref<EventSystems::PointerEventData> eventData,
                                   Scripting::Ref<EventSystems::RaycastResultList> resultAppendList)
    {
        const Scripting::Ref<Canvas> canvas = get_canvas();
        if (!Alive(canvas.Get()))
            return;
        Vector3 eventPosition = Display::RelativeMouseAt(Vector3(eventData->position.x, eventData->position.y, 0.0f));
        const std::int32_t displayIndex = canvas->get_targetDisplay();
        if (std::int32_t(eventPosition.z) != displayIndex)
            return;
        if (eventPosition.z == 0.0f)
            eventPosition = Vector3(eventData->position.x, eventData->position.y, 0.0f);
        const Scripting::Ref<Camera> camera = get_eventCamera();
        Vector2 pos;
        if (!Alive(camera.Get()))
        {
            float w = float(Screen::get_width());
            float h = float(Screen::get_height());
            const auto displays = Display::get_displays();
            if (displayIndex > 0 && !displays.IsNull() && displayIndex < displays.Length())
            {
                w = float(displays[displayIndex]->get_systemWidth());
                h = float(displays[displayIndex]->get_systemHeight());
            }
            pos = Vector2(eventPosition.x / w, eventPosition.y / h);
        }
        else
        {
            const Vector3 viewport = camera->ScreenToViewportPoint(eventPosition);
            pos = Vector2(viewport.x, viewport.y);
        }
        if (pos.x < 0.0f || pos.x > 1.0f || pos.y < 0.0f || pos.y > 1.0f)
            return;

        float hitDistance = std::numeric_limits<float>::max();
        Ray ray{};
        if (Alive(camera.Get()))
            ray = camera->ScreenPointToRay(eventPosition);
        if (canvas->get_renderMode() != RenderMode::ScreenSpaceOverlay && m_BlockingObjects != BlockingObjects::None)
        {
            const float dist = Alive(camera.Get()) ? camera->get_farClipPlane() - camera->get_nearClipPlane() : 100.0f;
            if (m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All)
            {
                RaycastHit hit{};
                if (Physics::Raycast(ray, hit, dist, m_BlockingMask))
                    hitDistance = hit.get_distance();
            }
            if (m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All)
            {
                const RaycastHit2D hit = Physics2D::Raycast(Vector2(ray.origin.x, ray.origin.y),
                                                            Vector2(ray.direction.x, ray.direction.y), dist, m_BlockingMask);
                if (Alive(hit.get_collider().Get()))
                    hitDistance = hit.get_fraction() * dist;
            }
        }

        m_RaycastResults->Clear();
        Raycast(canvas, camera, Vector2(eventPosition.x, eventPosition.y), m_RaycastResults);
        for (std::int32_t index = 0; index < m_RaycastResults->Count(); ++index)
        {
            const Scripting::Ref<GameObject> go = (*m_RaycastResults)[index]->get_gameObject();
            const Scripting::Ref<Transform> transform = go->get_transform();
            if (m_IgnoreReversedGraphics)
            {
                const Vector3 forward(0.0f, 0.0f, 1.0f);
                const Vector3 cameraForward =
                    Alive(camera.Get()) ? Quaternion::op_Multiply(camera->get_transform()->get_rotation(), forward) : forward;
                const Vector3 graphicForward = Quaternion::op_Multiply(transform->get_rotation(), forward);
                if (!(Vector3::Dot(cameraForward, graphicForward) > 0.0f))
                    continue;
            }
            float distance = 0.0f;
            if (Alive(camera.Get()) && canvas->get_renderMode() != RenderMode::ScreenSpaceOverlay)
            {
                const Vector3 normal = transform->get_forward();
                distance = Vector3::Dot(normal, Vector3::op_Subtraction(transform->get_position(), ray.origin)) /
                           Vector3::Dot(normal, ray.direction);
                // An edge-on graphic divides by zero: it cannot be hit.
                if (!std::isfinite(distance) || distance < 0.0f)
                    continue;
            }
            if (distance >= hitDistance)
                continue;
            EventSystems::RaycastResult result{};
            result.m_GameObject = go;
            result.module = Scripting::Ref<EventSystems::BaseRaycaster>(this);
            result.distance = distance;
            result.screenPosition = Vector2(eventPosition.x, eventPosition.y);
            result.index = float(resultAppendList->Count());
            result.depth = (*m_RaycastResults)[index]->get_depth();
            result.sortingLayer = canvas->get_sortingLayerID();
            result.sortingOrder = canvas->get_sortingOrder();
            resultAppendList->Add(result);
        }
    }

    void RegisterGraphicRaycaster(ScriptingImagePtr image)
    {
        using C = GraphicRaycaster;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        Scripting::ClassBuilder<C> builder(image, "OrvanEngine.UI", "GraphicRaycaster",
                                           EventSystems::BaseRaycaster::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Field("m_IgnoreReversedGraphics", &C::m_IgnoreReversedGraphics, kFieldAttributePrivate);
        builder.Field("m_BlockingObjects", &C::m_BlockingObjects, kFieldAttributePrivate);
        builder.Field("m_BlockingMask", &C::m_BlockingMask, kFieldAttributePrivate);
        builder.Field("m_Canvas", &C::m_Canvas, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("m_RaycastResults", &C::m_RaycastResults, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.StaticField("s_SortedGraphics", &C::s_SortedGraphics, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_ignoreReversedGraphics);
        ORVAN_SCRIPTING_METHOD(builder, set_ignoreReversedGraphics);
        ORVAN_SCRIPTING_METHOD(builder, get_blockingObjects);
        ORVAN_SCRIPTING_METHOD(builder, set_blockingObjects);
        builder.Method<&C::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
        builder.Method<&C::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
        builder.Method<&C::get_eventCamera>("get_eventCamera", kVirtual);
        builder.Method<static_cast<void (C::*)(Scripting::Ref<EventSystems::PointerEventData>,
                                               Scripting::Ref<EventSystems::RaycastResultList>)>(&C::Raycast)>("Raycast",
                                                                                                             kVirtual);
        builder.Property("ignoreReversedGraphics", "get_ignoreReversedGraphics", "set_ignoreReversedGraphics")
            .Property("blockingObjects", "get_blockingObjects", "set_blockingObjects");
        const ScriptingClassPtr klass = builder.Register();
        Scripting::RegisterEnum<C::BlockingObjects>(image, "OrvanEngine.UI", "BlockingObjects", klass);
        RegisterFieldRename("GraphicRaycaster", "ignoreReversedGraphics", "m_IgnoreReversedGraphics");
        RegisterFieldRename("GraphicRaycaster", "blockingObjects", "m_BlockingObjects");
    }
}
