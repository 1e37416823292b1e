#include "Runtime/Camera/RenderManager.h"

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
