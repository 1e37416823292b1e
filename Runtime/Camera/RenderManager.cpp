#include "Runtime/Camera/RenderManager.h"

#include <cmath>

namespace
{
ICameraImageFilters* s_CameraImageFilters = nullptr;
} // namespace

RenderManager::~RenderManager()
{
    while (!m_OnRenderObjects.IsEmptyHead())
        m_OnRenderObjects.next->Unlink();
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    node.Unlink();
    node.InsertBefore(m_OnRenderObjects);
}

RenderManager& GetRenderManager()
{
    static RenderManager s_Manager;
    return s_Manager;
}

ICameraImageFilters* GetCameraImageFilters()
{
    return s_CameraImageFilters;
}

void SetCameraImageFilters(ICameraImageFilters* filters)
{
    s_CameraImageFilters = filters;
}

RectInt RoundRectToPixels(const Rectf& rect)
{
    const int x = int(std::lround(rect.x));
    const int y = int(std::lround(rect.y));
    return RectInt{x, y, int(std::lround(rect.x + rect.width)) - x, int(std::lround(rect.y + rect.height)) - y};
}
